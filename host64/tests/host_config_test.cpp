// conf.xml: written byte for byte, read back, and the failures with their
// trace lines.

#include "host_config.h"
#include "qel3d_kernel.h"

#include <windows.h>
// After windows.h: the DOM interfaces of the system's XML reader.
#include <msxml2.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps the "\r\n" of the log and the "\n" of conf.xml as they are on disk. A file
// that cannot be opened reads as an empty string, so it shows up as a failed comparison in the
// calling test.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file, in binary mode so that bytes such as \xE9 and bare line feeds arrive
// unchanged. The stream closes on return, before load_config opens the same path.
void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The traces of one call, read from the kernel log opened on a file of its own.
class TraceCapture {
public:
  // Construct this before the call under test: the kernel log is shared by the whole process, and
  // opening it here points it at this capture's file.
  explicit TraceCapture(const std::string &name) : path_(name + "_trace.txt") {
    qel3d::GetKernelLogPtr()->open(path_.c_str(), 4);
  }
  // Ends the capture: the log is closed first, so that the file is complete when it is read. Call
  // it once, after the call being traced.
  std::string Lines() {
    qel3d::GetKernelLogPtr()->close();
    return ReadFile(path_);
  }

private:
  std::string path_;
};

// Compared byte for byte, so the blank after "<config", the tabs, the bare line feeds and the
// missing line end after the root's closing tag are all part of the format.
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
  // All rows share one file name, so each save must replace the old content: the last row is
  // shorter than those before it, and leftover bytes would fail the comparison of the whole file.
  for (const Row &r : rows) {
    HostSettings written;
    written.list_test_name = r.testName;
    written.width = r.width;
    written.height = r.height;
    written.antialiasing = r.antialiasing;
    ASSERT_TRUE(save_config("conf_roundtrip.xml", written));
    const std::string file = ReadFile("conf_roundtrip.xml");
    // Only the name has a separate escaped form; antialiasing is inserted as it is, so a row's
    // antialiasing must hold nothing that needs escaping.
    EXPECT_EQ(file, std::string("<?xml version=\"1.0\"?>\n<emberon>\n\t<config \n\t\ttest_name=\"") + r.writtenName +
                        "\"\n\t\twidth=\"" + std::to_string(r.width) + "\"\n\t\theight=\"" +
                        std::to_string(r.height) + "\"\n\t\tantialiasing=\"" + r.antialiasing +
                        "\"\n\t/>\n</emberon>");
    HostSettings read;
    // Makes the row with the empty name meaningful: test_name="" has to overwrite the old text,
    // not count as an absent attribute.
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
    // The null row has to delete the file, since an earlier run leaves the last row's content
    // behind.
    if (r.content)
      WriteFile("conf_failure.xml", r.content);
    else
      std::remove("conf_failure.xml");
    // The running number gives each row its own log file (conf_failure_0_trace.txt and so on), so
    // one row's line cannot be counted for another.
    TraceCapture capture("conf_failure_" + std::to_string(n++));
    HostSettings settings;
    EXPECT_FALSE(load_config("./conf_failure.xml", settings));
    const std::string lines = capture.Lines();
    EXPECT_NE(lines.find(r.trace), std::string::npos) << (r.content ? r.content : "(no file)") << "\n" << lines;
    size_t count = 0;
    // Counts line ends: the condition moves at to the next match and the step skips its two
    // characters. "a\r\nb\r\n" matches at 1 and 4, giving 2. The expected 1 also means that
    // opening and closing the log add no lines.
    for (size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2)
      ++count;
    EXPECT_EQ(count, 1u) << lines;
    // The unclosed row holds width="800" ahead of its error, so the default of 1024 shows that
    // nothing read before a failure reaches the caller's settings.
    EXPECT_EQ(settings.width, 1024);
    EXPECT_EQ(settings.list_test_name, "");
  }
}

TEST(Config, ElementsAndValues) {
  // Attributes are merged one by one: a config element without test_name leaves the earlier "A" in
  // place. A refused value leaves the default, so -3 and 20000 give 1024 and 576, while "320px"
  // stops at the p and gives 320.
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
    // Unusable values are not failures: the load still succeeds for "abc", 0 or 20000.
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
  // A plain cut at 127 bytes would keep \xC3 without its second byte, so the text ends at 126. The
  // single-byte text below fills all 127.
  EXPECT_EQ(settings.list_test_name, std::string(126, 'n'));
  EXPECT_EQ(settings.antialiasing, std::string(127, 'a'));
}

// The system's XML reader (MSXML 3, a conforming, validating-free reader
// that refuses what XML 1.0 does not allow): the attributes of
// /emberon/config, or false when the file is not well-formed.
bool StrictConfigAttributes(const std::string &path, std::wstring *testName, std::wstring *antialiasing) {
  // DOMDocument30.
  static const CLSID kDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
  // S_FALSE, for a thread already initialised, counts as success and also needs its
  // CoUninitialize; a failed call must not get one.
  const bool comStarted = SUCCEEDED(CoInitialize(nullptr));
  IXMLDOMDocument *document = nullptr;
  bool ok = SUCCEEDED(CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                       reinterpret_cast<void **>(&document)));
  EXPECT_TRUE(ok) << "no MSXML 3 document";
  if (ok) {
    // Makes load return only after parsing has ended, so that the query below sees the whole
    // document.
    document->put_async(VARIANT_FALSE);
    const std::wstring widePath(path.begin(), path.end());
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(widePath.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // A document that does not parse can still return S_FALSE, which SUCCEEDED accepts, so the
    // flag has to be checked too.
    ok = SUCCEEDED(document->load(source, &loaded)) && loaded == VARIANT_TRUE;
    VariantClear(&source);
    IXMLDOMNode *node = nullptr;
    BSTR query = SysAllocString(L"/emberon/config");
    // No match returns S_FALSE with a null node, hence the comparison with S_OK. From here on a
    // false ok skips the remaining calls, and the releases below test for null.
    ok = ok && document->selectSingleNode(query, &node) == S_OK && node != nullptr;
    SysFreeString(query);
    IXMLDOMElement *config = nullptr;
    ok = ok && SUCCEEDED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void **>(&config)));
    for (auto attribute : {std::make_pair(L"test_name", testName), std::make_pair(L"antialiasing", antialiasing)}) {
      if (!ok)
        break;
      BSTR name = SysAllocString(attribute.first);
      VARIANT value;
      VariantInit(&value);
      // A missing attribute gives S_FALSE and a VT_NULL value, so both checks are needed before
      // bstrVal is read.
      ok = config->getAttribute(name, &value) == S_OK && value.vt == VT_BSTR;
      // Copied here because VariantClear frees the string.
      if (ok)
        *attribute.second = value.bstrVal;
      VariantClear(&value);
      SysFreeString(name);
    }
    if (config)
      config->Release();
    if (node)
      node->Release();
    document->Release();
  }
  // Comes after the releases, as no interface may be used once COM is shut down.
  if (comStarted)
    CoUninitialize();
  return ok;
}

std::string Utf8(const std::wstring &text) {
  std::string out(static_cast<size_t>(text.size()) * 4 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

// Whatever a conf.xml held (control characters through references, bytes of
// a declared single-byte encoding, bytes that are not UTF-8), the file
// written back is UTF-8 that a strict reader accepts, with the same
// characters where they exist in XML.
TEST(Config, WrittenBackAsWellFormedUtf8WhateverWasRead) {
  // In the first row the line feed, tab and carriage return must be written back as references,
  // because a conforming reader turns literal ones in an attribute into spaces. In the last row
  // the surrogate's three bytes become three U+FFFD, while U+FFFE, a complete sequence that XML
  // forbids, becomes one.
  struct Row {
    const char *declaration;
    const char *testName;  // as it stands in the file read
    const char *antialiasing;
    const wchar_t *expectedName;  // as the strict reader reads the file written back
    const wchar_t *expectedAntialiasing;
    const char *note;
  } rows[] = {
      {"", "A&#1;B&#10;C&#9;D&#13;E", "Off", L"A\uFFFDB\nC\tD\rE", L"Off",
       "a control character XML forbids, line feed, tab and carriage return"},
      {"", "x&#31;&#127;y &amp; &lt;z&gt; &quot;q&quot;", "2X MSAA", L"x\uFFFD\u007Fy & <z> \"q\"", L"2X MSAA",
       "the last C0 control; DEL is allowed; the five entities"},
      {" encoding=\"ISO-8859-1\"", "Caf\xE9 \xC0 la cr\xE8me", "\xC9t\xE9", L"Caf\u00E9 \u00C0 la cr\u00E8me",
       L"\u00C9t\u00E9", "Latin-1 bytes"},
      {" encoding='windows-1252'", "\x80 \x93q\x94 \x81", "Off", L"\u20AC \u201Cq\u201D \u0081", L"Off",
       "Windows-1252 bytes, an unassigned one"},
      {"", "bad \xE9 byte \xC3\xA9 \xED\xA0\x80 \xEF\xBF\xBE", "\xC0\xAF", L"bad \uFFFD byte \u00E9 \uFFFD\uFFFD\uFFFD \uFFFD",
       L"\uFFFD\uFFFD", "bytes that are not UTF-8: a stray byte, a surrogate, U+FFFE, an overlong form"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.note);
    // A declaration brings its own leading blank, and an empty one leaves the encoding at XML's
    // default, UTF-8.
    WriteFile("conf_strict_in.xml", std::string("<?xml version=\"1.0\"") + r.declaration + "?>\n<emberon><config test_name=\"" +
                                        r.testName + "\" width=\"640\" height=\"360\" antialiasing=\"" +
                                        r.antialiasing + "\"/></emberon>");
    HostSettings settings;
    // The host's reader has to be more lenient than the strict one: &#1; and stray bytes must
    // load.
    ASSERT_TRUE(load_config("conf_strict_in.xml", settings));
    ASSERT_TRUE(save_config("conf_strict_out.xml", settings));
    std::wstring name, antialiasing;
    ASSERT_TRUE(StrictConfigAttributes("conf_strict_out.xml", &name, &antialiasing)) << ReadFile("conf_strict_out.xml");
    EXPECT_EQ(name, r.expectedName) << ReadFile("conf_strict_out.xml");
    EXPECT_EQ(antialiasing, r.expectedAntialiasing);
    // And the host reads its own file back to the same texts.
    HostSettings again;
    ASSERT_TRUE(load_config("conf_strict_out.xml", again));
    // Replaced characters stay U+FFFD on the second load, so the texts no longer change.
    EXPECT_EQ(again.list_test_name, Utf8(r.expectedName));
    EXPECT_EQ(again.antialiasing, Utf8(r.expectedAntialiasing));
  }
}

// Relies on no_such_folder being absent from the working directory; the save must return false,
// not create it.
TEST(Config, UnwritableFileIsReported) {
  EXPECT_FALSE(save_config("no_such_folder\\conf.xml", HostSettings()));
}

}  // namespace
