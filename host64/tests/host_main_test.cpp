// The "/help" box text.

#include "host_main.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the help text built for one product name: the opening and closing are compared exactly,
// the option lines between them by searching for fragments, trailing blanks included.
TEST(HelpText, LinesAndPadding) {
  const std::string text = help_text("Vexa Emberon");
  const std::string head = "Vexa Emberon: Vexa Graphics Cards Burn-in and Benchmarking Utility\r\n" +
                           std::string(49, '=') + "\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  for (const char *piece : {
           "\r\nSyntax: VexaEmberon.exe [options]\r\nOptions:\r\n/demofile=\"demo_file_name\"       \r\n",
           "\r\n/polling_interval_micro_sec=<interval>       \r\n/update_gpu_data={0|1}       \r\n",
           "\r\n/y_offset       \r\n/antialiasing=<aa_samples>      \r\n/threaded_rendering      \r\n"
           "/glinfo\t  \r\n/glmajor=<opengl_major_version>      \r\n",
       }) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  // The last option has CR LF before it and a lone LF after it; comparing from the end of the text
  // also proves that nothing follows.
  const std::string tail = "\r\n/print_num_frames_console>      \n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "CR LF inside, a lone LF only at the end";
}

}  // namespace
