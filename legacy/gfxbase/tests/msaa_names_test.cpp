// The multisampling name of a sample count, as the settings page lists it
// and the command line's /msaa= switch stores it.
#include <gtest/gtest.h>

#include "msaa_names.h"

TEST(MsaaNames, SampleCountsHaveTheirPlainName) {
  const struct {
    int samples;
    const char *name;  // null: no name
  } rows[] = {
      {2, "2X MSAA"},  {4, "4X MSAA"}, {8, "8X MSAA"}, {16, "16X MSAA"}, {32, "32X MSAA"},
      {0, nullptr},    // "Off" is no sample count
      {1, nullptr},    {3, nullptr},  {64, nullptr}, {-2, nullptr},
  };
  for (const auto &row : rows) {
    const char *name = NYX5_GetMSAASampleName(row.samples);
    if (!row.name)
      EXPECT_EQ(nullptr, name) << row.samples;
    else
      EXPECT_STREQ(row.name, name) << row.samples;
  }
}

TEST(MsaaNames, EveryPlainNameReadsBackItsCountOnEachApi) {
  for (int samples : {2, 4, 8}) {
    const char *name = NYX5_GetMSAASampleName(samples);
    EXPECT_EQ(samples, NYX5_GetMSAASamplesOpenGL(name)) << name;
    int count = 0, quality = -1;
    NYX5_GetMSAAModeD3D10(name, &count, &quality);
    EXPECT_EQ(samples, count) << name;
    EXPECT_EQ(0, quality) << name;
  }
  int type = -1, quality = -1;
  NYX5_GetMSAAModeD3D9(NYX5_GetMSAASampleName(8), &type, &quality);
  EXPECT_EQ(0, type) << "no plain 8-sample mode on Direct3D 9";
}
