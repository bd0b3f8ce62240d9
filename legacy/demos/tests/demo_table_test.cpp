#include "demo_table.h"
#include "nx_standin.h"
#include "physx_probe.h"
#include "run_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(DemoTable, ByTestIdThenApi) {
  struct Row {
    int testId, api;
    DemoClass demo;
    const char *name;
    DemoOptionChange change;
  };
  const Row rows[] = {
      {0, 2, DemoClass::OpenGL2, "Fur GL2", DemoOptionChange::None},
      {0, 3, DemoClass::OpenGL3, "Fur GL3", DemoOptionChange::None},
      {0, 4, DemoClass::OpenGL4, "Zelbench GL2", DemoOptionChange::None},
      {0, 9, DemoClass::D3D9, "Fur D3D9", DemoOptionChange::None},
      {0, 10, DemoClass::D3D10, "Fur D3D10", DemoOptionChange::None},
      {0, 11, DemoClass::D3D11, "Fur D3D11", DemoOptionChange::None},
      {0, 7, DemoClass::OpenGL2, "Fur GL2", DemoOptionChange::None},
      {0, 0, DemoClass::OpenGL2, "Fur GL2", DemoOptionChange::None},
      {2003, 11, DemoClass::OpenGL2, "Furry Vexa GL2", DemoOptionChange::FurryVexa},
      {2102, 2, DemoClass::OpenGL3, "Furry Vexa GL3", DemoOptionChange::FurryVexa},
      {2006, 2, DemoClass::D3D9, "Furry Vexa D3D9", DemoOptionChange::FurryVexa},
      {2010, 2, DemoClass::D3D10, "Furry Vexa D3D10", DemoOptionChange::FurryVexa},
      {2015, 2, DemoClass::D3D11, "Furry Vexa D3D11", DemoOptionChange::FurryVexa},
      {2205, 2, DemoClass::OpenGL4, "Zelbench GL4 GPU PhysX", DemoOptionChange::ZelbenchGpuPhysx},
      {2206, 9, DemoClass::OpenGL4, "Zelbench GL4 CPU PhysX", DemoOptionChange::ZelbenchCpuPhysx},
      // 3D tests and unknown ids make no demo.
      {2001, 2, DemoClass::None, "", DemoOptionChange::None},
      {2101, 3, DemoClass::None, "", DemoOptionChange::None},
      {2204, 4, DemoClass::None, "", DemoOptionChange::None},
      {-1, 2, DemoClass::None, "", DemoOptionChange::None},
  };
  for (const Row &row : rows) {
    DemoChoice choice = SelectDemo(row.testId, row.api);
    SCOPED_TRACE(testing::Message() << "test id " << row.testId << ", api " << row.api);
    EXPECT_EQ(row.demo, choice.demoClass);
    EXPECT_EQ(std::string(row.name), choice.testName);
    EXPECT_EQ(row.change, choice.optionChange);
  }
}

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
    if (e.setsBlur) {
      EXPECT_EQ(e.blurSamples, p.blurSamples);
      EXPECT_FLOAT_EQ(e.blurScale, p.blurScale);
    }
    EXPECT_EQ(e.genericLayers, p.genericLayers);
  }
}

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
  ApplyDemoOptionChange(DemoOptionChange::FurryVexa, o, true);
  EXPECT_EQ(kFurryVexa, o.furry_object);
  EXPECT_EQ(0, o.enable_gpu_physx) << "the fur rows leave physics alone";
}

TEST(PhysxProbe, FollowsThePhysicsHardware) {
  struct Case {
    int units;
    bool failSdk;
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
