/*
 * Checks the MSAA mode lists built per graphics API, first for fake devices and then for the
 * machine's own. A fake device is a std::set of sample counts that travels through the list
 * builder's void pointer to the Supports callback. Names flattens a finished list into one string,
 * so a single comparison covers order, name, sample count and quality.
 */
#include "msaa_modes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Names(const std::vector<MsaaMode> &modes) {
  std::string out;
  for (const MsaaMode &m : modes)
    out += std::string(out.empty() ? "" : ", ") + m.name + " " + std::to_string(m.samples) + "/" +
           std::to_string(m.quality);
  return out;
}

// A device that supports the sample counts in the set (quality levels 1).
int Supports(int samples, void *context) {
  return static_cast<std::set<int> *>(context)->count(samples) ? 1 : 0;
}

TEST(MsaaModes, ListsPerApi) {
  std::vector<MsaaMode> modes;
  ASSERT_TRUE(ListMsaaModesGL(modes));
  EXPECT_EQ(Names(modes), "Off 0/1, 2X MSAA 2/1, 4X MSAA 4/1, 8X MSAA 8/1");

  // 6 is supported yet yields no entry, and without 8 the list ends at 4X.
  std::set<int> noEight = {2, 4, 6};
  BuildMsaaListD3D9(modes, Supports, &noEight);
  EXPECT_EQ(Names(modes), "Off 0/0, 2X MSAA 2/0, 4X MSAA 4/0");

  std::set<int> many = {2, 4, 8, 16, 32};
  BuildMsaaListD3D10(modes, Supports, &many);
  EXPECT_EQ(Names(modes), "Off 0/1, 2X MSAA 2/1, 4X MSAA 4/1, 8X MSAA 8/1, 16X MSAA 16/1, 32X MSAA 32/1");

  std::set<int> four = {4};
  BuildMsaaListD3D11(modes, Supports, &four);
  EXPECT_EQ(Names(modes), "Off 1/0, 4X MSAA 4/1");
}

// The real devices under this machine's Direct3D: every list starts with
// "Off" and offers only names the window creation knows.
TEST(MsaaModes, RealDeviceListsAreWellFormed) {
  const std::set<std::string> known = {"Off", "2X MSAA", "4X MSAA", "8X MSAA", "16X MSAA", "32X MSAA"};
  for (int api : {2, 9, 10, 11}) {
    SCOPED_TRACE(api);
    // The stale entry proves that a failing call empties the list instead of leaving it untouched.
    std::vector<MsaaMode> modes = {MsaaMode{"stale", 1, 1}};
    if (!ListMsaaModesForApi(api, modes)) {
      EXPECT_TRUE(modes.empty());
      continue;
    }
    ASSERT_FALSE(modes.empty());
    EXPECT_STREQ(modes[0].name, "Off");
    for (const MsaaMode &m : modes)
      EXPECT_TRUE(known.count(m.name)) << m.name;
  }
}

}  // namespace
