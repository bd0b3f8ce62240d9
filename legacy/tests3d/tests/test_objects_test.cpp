// The seven test objects as the launcher, the result dialog and a run
// without the GUI see them, and the choice of the current test by id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_app.h"
#include "test_app_gl.h"
#include "test_framework.h"

namespace {

// One row of expected values for a test object, compared field by field against the live object at
// the same index of g_testApps.
struct Expected {
  int id;
  int api;
  const char *name;
  // Holds only the part after the name, so the name is written once per row; the check puts the
  // name and ": " back in front before comparing.
  const char *descriptionTail;  // after "<name>: "
  bool onlineScore;
  const char *presetMsaa;
};

// Launcher order.
const Expected kTests[] = {
    {2201, 4, "GF OC Test (GL4)",
     "this OpenGL 4 test renders a highly tessellated sphere. You can quickly test your OC "
     "settings on GeForce (Fermi and Kepler): this test fails when OC settings are too high. "
     "Online score: N.A.",
     false, "Off"},
    {2204, 4, "Furry and Tessy Test (GL4)",
     "this OpenGL 4 test renders a furry and tessellated object. Requires a lot of GPU processing "
     "power. Online score: N.A.",
     false, "Off"},
    {2002, 2, "Wavy Plane (GL2)",
     "this OpenGL 2 test renders a wavy surface made up of millions faces and vertices. It "
     "requires a lot of vertex processing power. Online score: available.",
     true, "Off"},
    {2101, 3, "Fractal Flame (GL3)",
     "this OpenGL 3 test renders a fractal flame made up of millions of point-sprite particles. "
     "Online score: available.",
     true, "Off"},
    {2203, 4, "Tessy Spheres on Plane v2 (GL4)",
     "this OpenGL 4 test renders tessellated spheres on a tessellated plane with soft shadows. "
     "Requires a lot of tessellation processing power. Online score: available.",
     true, "Off"},
    {2202, 4, "Tessy Spheres on Plane (GL4)",
     "this OpenGL 4 test renders tessellated spheres on a plane with soft shadows. Requires a lot "
     "of tessellation processing power. Online score: N.A.",
     false, "4X MSAA"},
    {2001, 2, "Triangle of Death (GL2)",
     "this OpenGL 2 test draws a simple triangle. Online score: N.A.", false, "Off"},
};

// Builds the app objects anew for each test, so fields one test overwrites, such as minFps, don't
// carry over into the next.
class TestObjects : public ::testing::Test {
protected:
  // A fatal failure here makes gtest skip the test body, so the bodies can index g_testApps
  // without checking that creation worked.
  void SetUp() override { ASSERT_EQ(7, CreateTestApps()); }
  void TearDown() override { DestroyTestApps(); }
};

TEST_F(TestObjects, TextsIdsAndApiCodesInLauncherOrder) {
  // Must stay fatal: the loop below indexes g_testApps up to 6, and a shorter list would be read
  // out of bounds.
  ASSERT_EQ(7u, g_testApps.size());
  for (size_t i = 0; i < 7; ++i) {
    const cVexa_3DTestApp *t = g_testApps[i];
    const Expected &e = kTests[i];
    // Adds the test's name to any failure in this iteration, since the line number alone would not
    // tell which of the seven rows failed.
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.id, t->testId);
    EXPECT_EQ(e.api, t->apiCode);
    EXPECT_STREQ(e.name, t->getName());
    // The std::string on the left makes this a comparison of text, not of pointers.
    EXPECT_EQ(std::string(e.name) + ": " + e.descriptionTail, t->getDescription());
    EXPECT_EQ(e.onlineScore, t->hasOnlineScore());
    EXPECT_STREQ(e.presetMsaa, t->getPresetMsaa());
    // Checks just the 8 characters of the scheme; the rest of the address is not pinned and is
    // printed on failure.
    EXPECT_EQ(0, std::strncmp(t->getInfoUrl(), "https://", 8)) << t->getInfoUrl();
    EXPECT_STREQ("Vexa3DApp", t->windowClass);
    EXPECT_STREQ("Vexa3DApp_fullscreen", t->fullscreenClass);
    // These are the values straight after creation, as nothing has been selected or started in
    // this test.
    EXPECT_EQ(100000, t->minFps);
    EXPECT_EQ(1000, t->graphCapacity);
  }
}

TEST_F(TestObjects, SelectTestById) {
  // The last row uses 2002, a valid id, so its refusal can only come from the test that is already
  // current.
  const struct {
    int id;
    bool currentBefore;
    bool selected;
    const char *note;
  } cases[] = {
      {2001, false, true, "the triangle"},
      {2203, false, true, "the v2 spheres, not their base class's 2202"},
      {2000, false, false, "the base id is no test"},
      {2003, false, false, "a burn-in id"},
      {2002, true, false, "refused while a test is current"},
  };
  for (const auto &c : cases) {
    // Sets the starting state for every row; without it, a successful selection would stay current
    // and make the next one be refused.
    g_currentTest.store(c.currentBefore ? g_testApps[0] : nullptr);
    const bool selected = SelectTestById(c.id);
    EXPECT_EQ(c.selected, selected) << c.note;
    if (c.selected) {
      // Fatal because the next line dereferences the pointer.
      ASSERT_NE(nullptr, g_currentTest.load()) << c.note;
      EXPECT_EQ(c.id, g_currentTest.load()->testId) << c.note;
    } else if (!c.currentBefore) {
      // Checked only for rows that began with no current test; the refused row begins with a
      // non-null pointer.
      EXPECT_EQ(nullptr, g_currentTest.load()) << c.note;
    }
  }
  // The last row stored an object from g_testApps, so the pointer is cleared before TearDown
  // destroys the objects.
  g_currentTest.store(nullptr);
}

TEST_F(TestObjects, StartWithoutACurrentTestDoesNothing) {
  g_currentTest.store(nullptr);
  EXPECT_FALSE(StartSelectedTest(false));
  EXPECT_FALSE(StartTestPreset(1280, 720));
  EXPECT_FALSE(CloseCurrentTest());
}

// The sphere tests' shadow map and inner level by preset (0 settings panel,
// 1 the 1080 preset, 2 the 720 preset) and the information line they make.
TEST_F(TestObjects, TessySpheresInfoLinePerPreset) {
  // Only preset 1 differs: it raises the inner level from 8 to 16 and the shadow map from 1024 to
  // 2048, shown as "1k" and "2k". The outer level stays at 8 throughout.
  const struct {
    int id;
    int preset;
    int shadowMapSize;
    const char *line;
  } cases[] = {
      {2202, 0, 1024, "Tessy Spheres on Plane (GL4) - Tess level: X8 (inner), X8 (outer), 1k shadow-map"},
      {2202, 1, 2048, "Tessy Spheres on Plane (GL4) - Tess level: X16 (inner), X8 (outer), 2k shadow-map"},
      {2202, 2, 1024, "Tessy Spheres on Plane (GL4) - Tess level: X8 (inner), X8 (outer), 1k shadow-map"},
      {2203, 1, 2048, "Tessy Spheres on Plane v2 (GL4) - Tess level: X16 (inner), X8 (outer), 2k shadow-map"},
      {2203, 2, 1024, "Tessy Spheres on Plane v2 (GL4) - Tess level: X8 (inner), X8 (outer), 1k shadow-map"},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(SelectTestById(c.id));
    // The cast is expected to succeed for 2202 and 2203 alike, because the v2 object derives from
    // this class.
    auto *test = dynamic_cast<cVexa_3DTestApp_GL4_TessySpheresOnPlane *>(g_currentTest.load());
    ASSERT_NE(nullptr, test);
    test->setPreset(c.preset);
    // Has to follow setPreset and come before the checks, which read the shadow map size and
    // levels that the preset yields.
    test->applyPresetValues();
    EXPECT_EQ(c.shadowMapSize, test->shadowMapSize) << c.line;
    EXPECT_STREQ(c.line, test->getInfoLine());
    char params[64];
    // Three different numbers, so that swapped fields would show up in the score string.
    test->avgFps = 30;
    test->minFps = 20;
    test->maxFps = 40;
    ASSERT_TRUE(test->getScoreParams(params, sizeof params));
    // The order is average, minimum, maximum, inner level, outer level: preset 1 gives 30, 20, 40,
    // 16, 8.
    EXPECT_STREQ(c.preset == 1 ? "30_20_40_16_8" : "30_20_40_8_8", params);
    // SelectTestById refuses while a test is current, so the next row's selection would fail
    // without this reset.
    g_currentTest.store(nullptr);
  }
}

}  // namespace
