// The OpenGL probe's decisions over plain values: context ladder, pixel
// format choice, extension splitting, version flags.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/wglew.h>

#include <string>
#include <vector>

#include "gl_probe_logic.h"
#include "hardware_caps.h"
#include "ptr_list.h"

namespace {

// Checks the OpenGL probe's decisions on plain values, without a window or a context. A ladder of
// context attempts is built first and then tried through a callback that plays the driver; the
// version reached decides which capability flags are set. Pixel formats and extension names are
// gathered into PtrLists, which the tests empty with the matching Free function. Small helpers
// turn ladders and lists into text or vectors, so that a whole result is compared at once.
std::string LadderText(int32_t major, int32_t minor, bool debug) {
  GLContextAttempt ladder[64];
  int32_t n = BuildContextLadder(major, minor, debug, ladder, 64);
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    // The attribute list value indexes "ABC" directly, so the letters depend on the constants
    // being 0, 1 and 2 in that order.
    text += std::to_string(ladder[i].major) + "." + std::to_string(ladder[i].minor) + "ABC"[ladder[i].attribList];
    if (i + 1 < n)
      text += " ";
  }
  return text;
}

// The first pass steps down from the wanted version to 3.0, going from 4.0 to 3.3; the second
// repeats only the versions of the wanted major without a profile. For 4.3 that makes 8 + 4 = 12
// attempts. A negative minor counts as 0.
TEST(GLProbeLogicTest, ContextLadderOrder) {
  struct Case {
    int32_t major, minor;
    bool debug;
    const char *ladder;  // version and attribute list (A debug, B compat, C version only)
  } const cases[] = {
      {4, 3, false, "4.3B 4.2B 4.1B 4.0B 3.3B 3.2B 3.1B 3.0B 4.3C 4.2C 4.1C 4.0C"},
      {4, 3, true, "4.3A 4.2A 4.1A 4.0A 3.3A 3.2A 3.1A 3.0A 4.3C 4.2C 4.1C 4.0C"},
      {3, 3, false, "3.3B 3.2B 3.1B 3.0B 3.3C 3.2C 3.1C 3.0C"},
      {4, 0, false, "4.0B 3.3B 3.2B 3.1B 3.0B 4.0C"},
      {3, -2, false, "3.0B 3.0C"},
      {2, 1, false, ""},  // below 3: a legacy context only
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    EXPECT_EQ(LadderText(c.major, c.minor, c.debug), c.ladder);
  }
  GLContextAttempt small[5];
  // A full ladder would have 12 attempts; a smaller array gets the first five, and the result is
  // the number written.
  EXPECT_EQ(BuildContextLadder(4, 3, false, small, 5), 5);  // bounded by the caller's room
}

TEST(GLProbeLogicTest, ADriverWithOnly33CompatGrantsTheFifthAttempt) {
  GLContextAttempt ladder[64];
  int32_t n = BuildContextLadder(4, 3, false, ladder, 64);
  ASSERT_EQ(n, 12);
  std::vector<std::string> tried;
  // The callback grants only 3.3 with the compatibility list. The result is a zero-based index, so
  // the fifth attempt is 4, and nothing after it may be tried.
  int32_t granted = TryContextLadder(ladder, n, [&](const GLContextAttempt &a) {
    tried.push_back(std::to_string(a.major) + "." + std::to_string(a.minor));
    return a.major == 3 && a.minor == 3 && a.attribList == kAttribsCompat;
  });
  EXPECT_EQ(granted, 4);
  EXPECT_EQ(tried, (std::vector<std::string>{"4.3", "4.2", "4.1", "4.0", "3.3"}));
  HardwareCaps caps;
  SetVersionCapFlags(caps, 3, 3);
  for (int flag : {23, 42, 43, 44, 45})
    EXPECT_EQ(caps.getCapFlag(flag), 1) << flag;
  for (int flag : {46, 47, 48})
    EXPECT_EQ(caps.getCapFlag(flag), 0) << flag;
  // -1 means that every attempt was refused; 0 would be the first attempt.
  EXPECT_EQ(TryContextLadder(ladder, n, [](const GLContextAttempt &) { return false; }), -1);
}

TEST(GLProbeLogicTest, ContextAttribLists) {
  // The longest list: four pairs of name and value plus the closing 0. Leaving out the flags pair
  // gives 7 values, and leaving out the profile pair too gives 5.
  int32_t attribs[9];
  ASSERT_EQ(BuildContextAttribs({4, 3, kAttribsDebugCompat}, attribs, 9), 9);
  EXPECT_EQ(std::vector<int32_t>(attribs, attribs + 9),
            (std::vector<int32_t>{WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB,
                                  3, WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_DEBUG_BIT_ARB,
                                  WGL_CONTEXT_PROFILE_MASK_ARB,
                                  WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0}));
  ASSERT_EQ(BuildContextAttribs({3, 2, kAttribsCompat}, attribs, 9), 7);
  EXPECT_EQ(attribs[4], WGL_CONTEXT_PROFILE_MASK_ARB);
  ASSERT_EQ(BuildContextAttribs({3, 2, kAttribsVersionOnly}, attribs, 9), 5);
  EXPECT_EQ(attribs[4], 0);
  // When the list does not fit, the result is 0 and not a shortened count, since a list without
  // its closing 0 could not be handed to the driver.
  EXPECT_EQ(BuildContextAttribs({3, 2, kAttribsDebugCompat}, attribs, 4), 0);  // no room
}

// Describes a format that passes the filter for 32 colour, 24 depth and 8 stencil bits, unless
// samples is 0 or another depth is given. The sample buffer count follows from samples.
PixelFormatAttribs Format(int32_t index, int32_t samples, int32_t depth = 24) {
  return PixelFormatAttribs{index, 1, WGL_FULL_ACCELERATION_ARB, 1, 1, WGL_TYPE_RGBA_ARB, depth,
                            8, samples > 0 ? 1 : 0, samples, 32};
}

std::vector<std::pair<int32_t, int32_t>> Entries(const PtrList &list) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (PtrListNode *node = list.first(); node; node = node->next) {
    auto *e = static_cast<MsaaPixelFormat *>(node->item);
    out.push_back({e->pixelFormat, e->samples});
  }
  return out;
}

TEST(GLProbeLogicTest, MsaaFormatSelection) {
  PixelFormatAttribs formats[] = {Format(1, 0), Format(2, 2), Format(3, 4), Format(4, 4),
                                  Format(5, 8), Format(6, 16, 16) /* other depth */};
  PtrList list;
  // The result is the highest sample count listed. Format 4 is dropped because format 3 already
  // offers 4 samples, and format 6 has the wrong depth, so its 16 samples do not raise the maximum
  // above 8.
  EXPECT_EQ(CollectMsaaFormats(formats, 6, 32, 24, 8, list), 8);
  EXPECT_EQ(Entries(list), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {3, 4}, {5, 8}}));

  // The smallest count that is not below the wanted one is chosen: 3 samples lead to format 3 with
  // 4. Asking for 16 finds nothing and gives 0, while -1 asks for the highest count.
  struct Case {
    int32_t samples, format;
  } const finds[] = {{3, 3}, {2, 2}, {4, 3}, {8, 5}, {16, 0}, {-1, 5}, {0, 2}};
  for (const Case &c : finds)
    EXPECT_EQ(FindMsaaPixelFormat(list, c.samples), c.format) << c.samples;
  FreeMsaaFormats(list);
  EXPECT_EQ(FindMsaaPixelFormat(list, -1), 0);

  // Formats that do not qualify are never listed.
  struct Reject {
    const char *note;
    PixelFormatAttribs f;
  } rejects[] = {
      {"not OpenGL", Format(1, 4)}, {"generic", Format(1, 4)},   {"no window", Format(1, 4)},
      {"single", Format(1, 4)},     {"colour index", Format(1, 4)}, {"16 colour bits", Format(1, 4)},
      {"no sample buffer", Format(1, 4)},
  };
  // Each reject starts as an acceptable format with 4 samples and has one field spoiled, so a
  // refusal can only come from that field. The indexes follow the order of the notes above.
  rejects[0].f.supportOpenGL = 0;
  rejects[1].f.acceleration = WGL_GENERIC_ACCELERATION_ARB;
  rejects[2].f.drawToWindow = 0;
  rejects[3].f.doubleBuffer = 0;
  rejects[4].f.pixelType = WGL_TYPE_COLORINDEX_ARB;
  rejects[5].f.colorBits = 16;
  rejects[6].f.sampleBuffers = 0;
  for (const Reject &r : rejects) {
    PtrList none;
    EXPECT_EQ(CollectMsaaFormats(&r.f, 1, 32, 24, 8, none), 0) << r.note;
    EXPECT_EQ(none.getCount(), 0) << r.note;
  }
}

// Copies the names into strings, so the result stays valid after the list is freed.
std::vector<std::string> Names(const PtrList &list) {
  std::vector<std::string> out;
  for (PtrListNode *node = list.first(); node; node = node->next)
    out.push_back(static_cast<const char *>(node->item));
  return out;
}

TEST(GLProbeLogicTest, ExtensionSplitting) {
  using V = std::vector<std::string>;
  struct Case {
    const char *text;
    V names;
  } const cases[] = {
      {"GL_A GL_B GL_C", {"GL_A", "GL_B", "GL_C"}},  // the last name counts without a blank
      {"GL_A GL_B GL_C ", {"GL_A", "GL_B", "GL_C"}},
      {"  GL_A   GL_B  ", {"GL_A", "GL_B"}},
      {"", {}},
      {"   ", {}},
      {nullptr, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    PtrList list;
    // The return value counts the names added by this call; runs of blanks add no empty names.
    EXPECT_EQ(AppendExtensionNames(list, c.text, false), static_cast<int32_t>(c.names.size()));
    EXPECT_EQ(Names(list), c.names);
    FreeExtensionNames(list);
  }
  // A name longer than 127 characters is kept to 127.
  PtrList list;
  std::string longName(200, 'X');
  // The joined text is gone after this statement, so the list must hold its own copies. The cut
  // part of the long name is dropped and does not turn into a second name.
  AppendExtensionNames(list, (longName + " GL_Z").c_str(), false);
  EXPECT_EQ(Names(list), (V{std::string(127, 'X'), "GL_Z"}));
  FreeExtensionNames(list);
}

TEST(GLProbeLogicTest, WglNamesMergeWithoutDuplicates) {
  PtrList list;
  AppendExtensionNames(list, "GL_ARB_multitexture WGL_ARB_pixel_format", false);
  // With true as the last argument, names already listed are skipped and not counted: of these two
  // only WGL_EXT_swap_control is new.
  EXPECT_EQ(AppendExtensionNames(list, "WGL_EXT_swap_control WGL_ARB_pixel_format", true), 1);
  EXPECT_EQ(AppendExtensionNames(list, "WGL_ARB_pixel_format WGL_EXT_swap_control WGL_ARB_create_context", true), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"GL_ARB_multitexture", "WGL_ARB_pixel_format",
                                                   "WGL_EXT_swap_control",
                                                   "WGL_ARB_create_context"}));
  EXPECT_TRUE(ExtensionListed(list, "WGL_ARB_create_context"));
  // A name has to match in full; the beginning of a listed one is not enough.
  EXPECT_FALSE(ExtensionListed(list, "WGL_ARB_create"));
  FreeExtensionNames(list);
}

TEST(GLProbeLogicTest, VersionsAndVendors) {
  EXPECT_TRUE(GLVersionAtLeast(4, 3, 4, 1));
  EXPECT_FALSE(GLVersionAtLeast(3, 3, 3, 4));
  // The minor version matters only when the majors are equal, so 4.0 satisfies 3.4.
  EXPECT_TRUE(GLVersionAtLeast(4, 0, 3, 4));
  EXPECT_TRUE(GLVersionAtLeast(4, 1, 4, 1));

  // Only the major and minor at the very start of the text count: 2.1.2 gives 2.1, and a text that
  // starts with a word gives 0 even if a version follows.
  struct V {
    const char *text;
    float number;
  } const versions[] = {{"4.5 (Compatibility Profile) Mesa 22.3.6", 4.5f},
                        {"2.1.2 NVIDIA 310.90", 2.1f},
                        {"3.3.0", 3.3f},
                        {"", 0.0f},
                        {"OpenGL ES 3.2", 0.0f},
                        {nullptr, 0.0f}};
  for (const V &v : versions)
    EXPECT_FLOAT_EQ(LeadingVersionNumber(v.text), v.number) << (v.text ? v.text : "(null)");

  struct Flags {
    int32_t major, minor;
    std::vector<int> set;
  } const flagCases[] = {
      {1, 1, {}},
      {2, 1, {23}},
      {4, 0, {23, 42, 46}},
      {4, 3, {23, 42, 43, 44, 45, 46, 47, 48}},
  };
  // The flags do not simply add up with the version: 3.3 sets 43 to 45 in the ladder test above,
  // while 4.0 is expected to leave them clear.
  for (const Flags &f : flagCases) {
    HardwareCaps caps;
    SetVersionCapFlags(caps, f.major, f.minor);
    // Goes through all eight flags and not just the expected ones, so a flag set by mistake fails
    // too.
    for (int flag : {23, 42, 43, 44, 45, 46, 47, 48}) {
      bool expected = std::find(f.set.begin(), f.set.end(), flag) != f.set.end();
      EXPECT_EQ(caps.getCapFlag(flag), expected ? 1 : 0)
          << f.major << "." << f.minor << " flag " << flag;
    }
  }

  // Code 5 takes whatever is not recognised, including a null text, so callers get a usable code
  // without a vendor string.
  struct Vendor {
    const char *text;
    int32_t code;
  } const vendors[] = {{"NVIDIA Corporation", 1}, {"ATI Technologies Inc.", 2},
                       {"S3 Graphics", 3},        {"Mesa", 5},
                       {"Intel", 5},              {nullptr, 5}};
  for (const Vendor &v : vendors)
    EXPECT_EQ(VendorCodeFromGLVendor(v.text), v.code) << (v.text ? v.text : "(null)");
}

}  // namespace
