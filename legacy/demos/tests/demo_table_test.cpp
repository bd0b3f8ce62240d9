#include "demo_table.h"
#include "nx_standin.h"
#include "physx_probe.h"
#include "run_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The API a demo class draws with, as the score file's test names spell it.
const char *ApiSuffix(DemoClass c) {
  // None gives an empty suffix, which EndsWith accepts for any name, so a caller must rule None
  // out before it relies on the check.
  switch (c) {
    case DemoClass::OpenGL2: return " GL2";
    case DemoClass::OpenGL3: return " GL3";
    case DemoClass::OpenGL4: return " GL4";
    case DemoClass::D3D9: return " D3D9";
    case DemoClass::D3D10: return " D3D10";
    case DemoClass::D3D11: return " D3D11";
    case DemoClass::None: break;
  }
  return "";
}

// The size test has to come first: for a name shorter than the tail the unsigned subtraction would
// wrap and compare would throw. "GL2" against " GL2" stops at 3 >= 4.
bool EndsWith(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The id test takes the first code's result as the reference and holds the result under each code
// against it.
const int kApiCodes[] = {kApiOpenGL2, kApiOpenGL3, kApiOpenGL4, kApiDirect3D9, kApiDirect3D10, kApiDirect3D11};

// Test id 0 is the launcher's run: the API code picks the demo, and a code
// no demo draws with falls back to OpenGL 2 instead of ending the run.
TEST(DemoTable, TheLaunchersRunFollowsTheApiCode) {
  const struct {
    int api;
    DemoClass demo;
  } rows[] = {
      {kApiOpenGL2, DemoClass::OpenGL2}, {kApiOpenGL3, DemoClass::OpenGL3},
      {kApiOpenGL4, DemoClass::OpenGL4}, {kApiDirect3D9, DemoClass::D3D9},
      {kApiDirect3D10, DemoClass::D3D10}, {kApiDirect3D11, DemoClass::D3D11},
      {0, DemoClass::OpenGL2},           {7, DemoClass::OpenGL2},
      {-1, DemoClass::OpenGL2},          {12, DemoClass::OpenGL2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << "api " << row.api);
    const DemoChoice c = SelectDemo(0, row.api);
    EXPECT_EQ(row.demo, c.demoClass);
    EXPECT_EQ(DemoOptionChange::None, c.optionChange) << "the launcher's own options hold";
    // An assertion that ends the test, because building a std::string from a null pointer on the
    // next line is undefined.
    ASSERT_NE(nullptr, c.testName);
    EXPECT_NE(std::string(c.testName).find(row.demo == DemoClass::OpenGL4 ? "Zelbench" : "Fur"), std::string::npos)
        << c.testName;
  }
}

// A GUI-less id fixes its demo whatever API the settings hold, and its test
// name (the score file's first column) tells the runs apart and names the
// API and the object the run really draws.
TEST(DemoTable, AGuiLessIdNamesWhatItRuns) {
  std::vector<std::string> names;
  int ids = 0;
  // The scan covers a whole range rather than a list of known ids, so an id added to the table
  // within it changes the count checked at the end. An id above 3000 would go unseen.
  for (int id = 1; id <= 3000; ++id) {
    const DemoChoice first = SelectDemo(id, kApiCodes[0]);
    for (int api : kApiCodes) {
      const DemoChoice c = SelectDemo(id, api);
      EXPECT_EQ(first.demoClass, c.demoClass) << "id " << id << ", api " << api;
      EXPECT_EQ(first.optionChange, c.optionChange) << "id " << id << ", api " << api;
    }
    // The skip comes after the API loop, so an id that runs nothing must also give the same answer
    // under each API code.
    if (first.demoClass == DemoClass::None) continue;
    ++ids;
    // A null name becomes an empty one, which then fails the suffix check instead of crashing the
    // test.
    const std::string name = first.testName ? first.testName : "";
    SCOPED_TRACE(testing::Message() << "id " << id << ": " << name);
    // A fur name ends with its API. A Zelbench name may carry it in the middle, as in "Zelbench
    // GL4 CPU PhysX", hence the second condition.
    EXPECT_TRUE(EndsWith(name, ApiSuffix(first.demoClass)) ||
                (first.demoClass == DemoClass::OpenGL4 && name.find(" GL4 ") != std::string::npos));
    const bool zelbench = first.demoClass == DemoClass::OpenGL4;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(zelbench, name.rfind("Zelbench", 0) == 0);
    if (zelbench) {
      EXPECT_TRUE(first.optionChange == DemoOptionChange::ZelbenchGpuPhysx ||
                  first.optionChange == DemoOptionChange::ZelbenchCpuPhysx);
      EXPECT_EQ(first.optionChange == DemoOptionChange::ZelbenchGpuPhysx,
                name.find("GPU PhysX") != std::string::npos);
    } else {
      EXPECT_EQ(DemoOptionChange::FurryVexa, first.optionChange);
      EXPECT_EQ(0u, name.rfind("Furry Vexa", 0));
    }
    for (const std::string &other : names) EXPECT_NE(other, name) << "two ids share a score name";
    names.push_back(name);
  }
  EXPECT_EQ(7, ids) << "five fur APIs and two Zelbench physics paths";
  // A negative id is not treated like id 0: it chooses no demo, and its name is an empty string
  // rather than null.
  const DemoChoice none = SelectDemo(-1, kApiOpenGL2);
  EXPECT_EQ(DemoClass::None, none.demoClass);
  EXPECT_STREQ("", none.testName);
}

// The rows pair up to show what is ignored: API 4 gives one result for kinds 1 and 9 with either
// xtreme value, and kinds 0 and 6 share the generic layers. Under xtreme, kinds 1 and 4 agree and
// kind 5 differs only in length, 8 instead of 12.
TEST(DemoTable, FurParametersByApiKindAndXtreme) {
  struct Row {
    int api, kind;
    bool xtreme;
    FurParameters expected;
  };
  const Row rows[] = {
      {4, 1, false, {80, 4.0f, 10, 512, 200000, false, 0, 0, false}},
      {4, 9, true, {80, 4.0f, 10, 512, 200000, false, 0, 0, false}},
      {2, 0, false, {160, 20.0f, 12, 256, 30000, false, 0, 0, true}},
      {2, 6, true, {160, 20.0f, 12, 256, 30000, false, 0, 0, true}},
      {2, 1, true, {200, 12.0f, 20, 512, 150000, true, 70, 0.998f, false}},
      {3, 4, true, {200, 12.0f, 20, 512, 150000, true, 70, 0.998f, false}},
      {2, 5, true, {200, 8.0f, 20, 512, 150000, true, 70, 0.998f, false}},
      {2, 1, false, {100, 10.0f, 40, 512, 180000, true, 50, 0.9975f, false}},
      {9, 2, false, {100, 15.0f, 50, 512, 100000, true, 50, 0.9975f, false}},
      {3, 3, false, {80, 10.0f, 20, 256, 50000, true, 50, 0.9975f, false}},
      {2, 4, false, {60, 10.0f, 20, 512, 150000, true, 50, 0.9975f, false}},
      {11, 5, false, {80, 10.0f, 20, 512, 200000, true, 50, 0.9975f, false}},
  };
  for (const Row &row : rows) {
    FurParameters p = SelectFurParameters(row.api, row.kind, row.xtreme);
    const FurParameters &e = row.expected;
    SCOPED_TRACE(testing::Message() << "api " << row.api << ", kind " << row.kind
                                    << ", xtreme " << row.xtreme);
    EXPECT_EQ(e.shellCount, p.shellCount);
    EXPECT_FLOAT_EQ(e.length, p.length);
    EXPECT_EQ(e.layerCount, p.layerCount);
    EXPECT_EQ(e.layerSize, p.layerSize);
    EXPECT_EQ(e.hairDots, p.hairDots);
    EXPECT_EQ(e.setsBlur, p.setsBlur);
    // Where a row expects no blur, its two zeros are fillers and the returned blur values are left
    // unchecked.
    if (e.setsBlur) {
      EXPECT_EQ(e.blurSamples, p.blurSamples);
      EXPECT_FLOAT_EQ(e.blurScale, p.blurScale);
    }
    EXPECT_EQ(e.genericLayers, p.genericLayers);
  }
}

// In the wide rows the expected angle fits 80 / aspect: 800x400 gives 80 / 2 = 40 and 640x480
// gives 80 / (4/3) = 60. The other rows keep 60 even at aspect 1, with the camera at 20, 140
// instead of 0, 150.
TEST(DemoTable, SceneByKindAndRunMode) {
  struct Row {
    int api, kind, runMode, width, height;
    bool wide;
    float fovY, aspect, cameraY, cameraZ, scale;
    int meshKind;
    const char *note;
  };
  const Row rows[] = {
      {2, 1, 2, 800, 400, true, 40.0f, 2.0f, 0, 150, 34.0f, 1, "vendor logo"},
      {2, 5, 2, 640, 480, true, 60.0f, 4.0f / 3.0f, 0, 150, 1.2f, 5, "board"},
      {2, 2, 1, 320, 240, false, 60.0f, 4.0f / 3.0f, 20, 140, 34.0f, 1,
       "a torus benchmark draws the vendor logo with the torus's camera"},
      {3, 4, 2, 320, 0, false, 60.0f, 1.0f, 20, 140, 34.0f, 4, "height 0 gives aspect 1"},
      {2, 1, 2, 0, 240, true, 80.0f, 1.0f, 0, 150, 34.0f, 1, "width 0 gives aspect 1"},
      {4, 1, 1, 320, 320, true, 80.0f, 1.0f, 0, 150, 10.0f, 1, "Zelbench scale"},
      {4, 5, 2, 320, 320, true, 80.0f, 1.0f, 0, 150, 1.2f, 5, "kind 5 wins over Zelbench"},
      {2, 7, 2, 320, 320, false, 60.0f, 1.0f, 20, 140, 34.0f, 7, "unknown kind: empty meshes"},
  };
  for (const Row &row : rows) {
    FurSceneSetup s = SelectFurScene(row.api, row.kind, row.runMode, row.width, row.height);
    SCOPED_TRACE(row.note);
    EXPECT_EQ(row.wide, s.wideView);
    EXPECT_FLOAT_EQ(row.fovY, s.fovY);
    EXPECT_FLOAT_EQ(row.aspect, s.aspect);
    EXPECT_FLOAT_EQ(0.0f, s.camera[0]);
    EXPECT_FLOAT_EQ(row.cameraY, s.camera[1]);
    EXPECT_FLOAT_EQ(row.cameraZ, s.camera[2]);
    EXPECT_FLOAT_EQ(row.scale, s.meshScale);
    EXPECT_EQ(row.meshKind, s.meshKind);
  }
  EXPECT_STREQ("VEXA", FurMeshKey(1));
  EXPECT_STREQ("HD6970", FurMeshKey(5));
  // A kind without a stored mesh yields null, not an empty key.
  EXPECT_EQ(nullptr, FurMeshKey(2));
}

}  // namespace

namespace {

TEST(DemoTable, ZelbenchRowsChangeTheRunOptions) {
  struct Case {
    DemoOptionChange change;
    bool probe;
    int gpuPhysx;
    const char *note;
  } cases[] = {
      {DemoOptionChange::ZelbenchGpuPhysx, true, 1, "2205 with physics hardware"},
      {DemoOptionChange::ZelbenchGpuPhysx, false, 0, "2205 without: the CPU path"},
      {DemoOptionChange::ZelbenchCpuPhysx, true, 0, "2206 ignores the probe"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    StartupOptions o;
    // The thread flags and the antialiasing mode start opposite to what is expected, so those
    // checks pass only if the change writes them. GPU physics starts on, so the last two cases
    // prove it is switched off.
    o.enable_gpu_physx = 1;
    o.physx_own_threads = 1;
    o.physx_sdk_threads = 0;
    std::snprintf(o.aa_mode, sizeof o.aa_mode, "%s", "MSAA 4X");
    ApplyDemoOptionChange(c.change, o, c.probe);
    EXPECT_EQ(kApiOpenGL4, o.api3d);
    EXPECT_EQ(c.gpuPhysx, o.enable_gpu_physx);
    EXPECT_EQ(1, o.physx_sdk_threads);
    EXPECT_EQ(0, o.physx_own_threads);
    EXPECT_STREQ("Off", o.aa_mode);
  }
  StartupOptions o;
  o.furry_object = kFurryTorus;
  // The probe is passed as true so that a fur row that wrongly followed it would show up. The 0
  // expected below is the value StartupOptions starts with.
  ApplyDemoOptionChange(DemoOptionChange::FurryVexa, o, true);
  EXPECT_EQ(kFurryVexa, o.furry_object);
  EXPECT_EQ(0, o.enable_gpu_physx) << "the fur rows leave physics alone";
}

TEST(PhysxProbe, FollowsThePhysicsHardware) {
  struct Case {
    int units;
    bool failSdk;
    // The last case has two units but a failing SDK, and expects no hardware: the unit count alone
    // is not enough.
    bool present;
  } cases[] = {{0, false, false}, {1, false, true}, {4, false, true}, {2, true, false}};
  for (const Case &c : cases) {
    physics::NxStandInSettings settings;
    settings.hardwareUnits = c.units;
    settings.failSdkCreation = c.failSdk;
    physics::SetNxStandIn(settings);
    EXPECT_EQ(c.present, IsGpuPhysxAvailable()) << c.units << " units, sdk fails " << c.failSdk;
  }
  physics::ResetNxStandIn();
}

}  // namespace
