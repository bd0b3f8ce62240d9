// conf.xml: written byte for byte, read back, and the failures with their
// trace lines.

#include "host_config.h"
#include "qel3d_kernel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The traces of one call, read from the kernel log opened on a file of its own.
class TraceCapture {
public:
  explicit TraceCapture(const std::string &name) : path_(name + "_trace.txt") {
    qel3d::GetKernelLogPtr()->open(path_.c_str(), 4);
  }
  std::string Lines() {
    qel3d::GetKernelLogPtr()->close();
    return ReadFile(path_);
  }

private:
  std::string path_;
};

const char kDefaultsFile[] =
    "<?xml version=\"1.0\"?>\n"
    "<emberon>\n"
    "\t<config \n"
    "\t\ttest_name=\"\"\n"
    "\t\twidth=\"1024\"\n"
    "\t\theight=\"576\"\n"
    "\t\tantialiasing=\"Off\"\n"
    "\t/>\n"
    "</emberon>";

TEST(Config, DefaultsAreWrittenByteForByte) {
  ASSERT_TRUE(save_config("conf_defaults.xml", HostSettings()));
  EXPECT_EQ(ReadFile("conf_defaults.xml"), kDefaultsFile);
}

TEST(Config, WrittenAndReadBack) {
  struct Row {
    const char *testName;
    int width, height;
    const char *antialiasing;
    const char *writtenName;  // as it stands in the file
  } rows[] = {
      {"GPU core burner (Varaz Udidi)", 640, 360, "4X MSAA", "GPU core burner (Varaz Udidi)"},
      {"Dovad er Ezuva v1.0 (let's rock)", 1920, 1080, "Off", "Dovad er Ezuva v1.0 (let's rock)"},
      {"Fur \"deluxe\" & <co>", 320, 200, "8X MSAA", "Fur &quot;deluxe&quot; &amp; &lt;co&gt;"},
      {"", 1, 16384, "", ""},
  };
  for (const Row &r : rows) {
    HostSettings written;
    written.list_test_name = r.testName;
    written.width = r.width;
    written.height = r.height;
    written.antialiasing = r.antialiasing;
    ASSERT_TRUE(save_config("conf_roundtrip.xml", written));
    const std::string file = ReadFile("conf_roundtrip.xml");
    EXPECT_EQ(file, std::string("<?xml version=\"1.0\"?>\n<emberon>\n\t<config \n\t\ttest_name=\"") + r.writtenName +
                        "\"\n\t\twidth=\"" + std::to_string(r.width) + "\"\n\t\theight=\"" +
                        std::to_string(r.height) + "\"\n\t\tantialiasing=\"" + r.antialiasing +
                        "\"\n\t/>\n</emberon>");
    HostSettings read;
    read.list_test_name = "stale";
    ASSERT_TRUE(load_config("conf_roundtrip.xml", read)) << r.testName;
    EXPECT_EQ(read.list_test_name, r.testName);
    EXPECT_EQ(read.width, r.width);
    EXPECT_EQ(read.height, r.height);
    EXPECT_EQ(read.antialiasing, r.antialiasing);
    EXPECT_EQ(read.run_test_name, HostSettings().run_test_name) << "conf.xml only preselects the list";
  }
}

TEST(Config, FailuresAreTracedAndChangeNothing) {
  struct Row {
    const char *content;  // null: no file
    const char *trace;    // the one error line (its start)
  } rows[] = {
      {nullptr, "[ERROR] XML configuration file - ./conf_failure.xml\r\n"},
      {"", "[ERROR] XML configuration file - Error=XML_ERROR_EMPTY_DOCUMENT"},
      {"<emberon><config width=\"800\">", "[ERROR] XML configuration file - Error=XML_ERROR_MISMATCHED_ELEMENT"},
      {"<emberon><config width=800/></emberon>", "[ERROR] XML configuration file - Error=XML_ERROR_PARSING_ATTRIBUTE"},
      {"<?xml version=\"1.0\"?><!-- no element -->",
       "[ERROR] XML configuration file - unable to find the root element <emberon>. Loading aborted.\r\n"},
      {"<settings><config width=\"800\"/></settings>",
       "[ERROR] XML configuration file - root element must be <emberon>. Loading aborted.\r\n"},
  };
  int n = 0;
  for (const Row &r : rows) {
    if (r.content)
      WriteFile("conf_failure.xml", r.content);
    else
      std::remove("conf_failure.xml");
    TraceCapture capture("conf_failure_" + std::to_string(n++));
    HostSettings settings;
    EXPECT_FALSE(load_config("./conf_failure.xml", settings));
    const std::string lines = capture.Lines();
    EXPECT_NE(lines.find(r.trace), std::string::npos) << (r.content ? r.content : "(no file)") << "\n" << lines;
    size_t count = 0;
    for (size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2)
      ++count;
    EXPECT_EQ(count, 1u) << lines;
    EXPECT_EQ(settings.width, 1024);
    EXPECT_EQ(settings.list_test_name, "");
  }
}

TEST(Config, ElementsAndValues) {
  struct Row {
    const char *content;
    const char *listName;
    int width, height;
    const char *antialiasing;
    const char *note;
  } rows[] = {
      {"<emberon><config test_name=\"A\"/><config width=\"800\"/></emberon>", "A", 800, 576, "Off",
       "every config element counts"},
      {"<emberon><config test_name=\"A\"/><config test_name=\"B\"/></emberon>", "B", 1024, 576, "Off",
       "a later element wins"},
      {"<emberon><other width=\"800\"/><configuration width=\"700\"/></emberon>", "", 1024, 576, "Off",
       "other elements are skipped"},
      {"<emberon><config width=\"abc\" height=\"0\"/></emberon>", "", 1024, 576, "Off", "no number, zero"},
      {"<emberon><config width=\"-3\" height=\"20000\"/></emberon>", "", 1024, 576, "Off", "out of range"},
      {"<emberon><config width=\"320px\" height=\" 200\"/></emberon>", "", 320, 200, "Off", "read as %d reads"},
      {"<emberon><config antialiasing=\"2X MSAA\"/></emberon>", "", 1024, 576, "2X MSAA", ""},
      {"<emberon/>", "", 1024, 576, "Off", "an empty root"},
  };
  for (const Row &r : rows) {
    WriteFile("conf_values.xml", r.content);
    HostSettings settings;
    EXPECT_TRUE(load_config("conf_values.xml", settings)) << r.content;
    EXPECT_EQ(settings.list_test_name, r.listName) << r.note;
    EXPECT_EQ(settings.width, r.width) << r.note;
    EXPECT_EQ(settings.height, r.height) << r.note;
    EXPECT_EQ(settings.antialiasing, r.antialiasing) << r.note;
  }
}

TEST(Config, LongTextsAreBoundedAtACharacter) {
  // 126 ASCII bytes then a 2-byte character: the character does not fit in 127.
  const std::string name = std::string(126, 'n') + "\xC3\xA9" + "tail";
  WriteFile("conf_long.xml", "<emberon><config test_name=\"" + name + "\" antialiasing=\"" + std::string(400, 'a') +
                                 "\"/></emberon>");
  HostSettings settings;
  ASSERT_TRUE(load_config("conf_long.xml", settings));
  EXPECT_EQ(settings.list_test_name, std::string(126, 'n'));
  EXPECT_EQ(settings.antialiasing, std::string(127, 'a'));
}

TEST(Config, UnwritableFileIsReported) {
  EXPECT_FALSE(save_config("no_such_folder\\conf.xml", HostSettings()));
}

}  // namespace
