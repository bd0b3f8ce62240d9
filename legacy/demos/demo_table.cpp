/*
 * Turns the numbers that describe a run (test id, API code, object kind, run mode, window size)
 * into the demo, fur parameters, camera and mesh it uses. SelectDemo searches a constant table,
 * and the row it returns carries the option change that ApplyDemoOptionChange then writes into the
 * caller's options. The scene and parameter functions are plain case tables in which the order of
 * the tests decides the result. Apart from those options nothing is written, so the same arguments
 * give the same answer.
 */
#include "demo_table.h"

#include <cstdio>

#include "run_options.h"

namespace {

struct TableRow {
  int testId;
  int api;  // -1: any
  DemoChoice choice;
};

// Test id 0 picks by API code; the other ids fix the demo whatever the API.
const TableRow kDemoTable[] = {
    {0, 2, {DemoClass::OpenGL2, "Fur GL2", DemoOptionChange::None}},
    {0, 3, {DemoClass::OpenGL3, "Fur GL3", DemoOptionChange::None}},
    {0, 4, {DemoClass::OpenGL4, "Zelbench GL2", DemoOptionChange::None}},
    {0, 9, {DemoClass::D3D9, "Fur D3D9", DemoOptionChange::None}},
    {0, 10, {DemoClass::D3D10, "Fur D3D10", DemoOptionChange::None}},
    {0, 11, {DemoClass::D3D11, "Fur D3D11", DemoOptionChange::None}},
    {0, -1, {DemoClass::OpenGL2, "Fur GL2", DemoOptionChange::None}},
    {2003, -1, {DemoClass::OpenGL2, "Furry Vexa GL2", DemoOptionChange::FurryVexa}},
    {2102, -1, {DemoClass::OpenGL3, "Furry Vexa GL3", DemoOptionChange::FurryVexa}},
    {2006, -1, {DemoClass::D3D9, "Furry Vexa D3D9", DemoOptionChange::FurryVexa}},
    {2010, -1, {DemoClass::D3D10, "Furry Vexa D3D10", DemoOptionChange::FurryVexa}},
    {2015, -1, {DemoClass::D3D11, "Furry Vexa D3D11", DemoOptionChange::FurryVexa}},
    {2205, -1, {DemoClass::OpenGL4, "Zelbench GL4 GPU PhysX", DemoOptionChange::ZelbenchGpuPhysx}},
    {2206, -1, {DemoClass::OpenGL4, "Zelbench GL4 CPU PhysX", DemoOptionChange::ZelbenchCpuPhysx}},
};

}  // namespace

// The first matching row wins, so the any-API row of test id 0 has to stay below its API rows.
// Moved above them, it would turn SelectDemo(0, 11) from "Fur D3D11" into "Fur GL2".
DemoChoice SelectDemo(int testId, int api) {
  for (const TableRow &row : kDemoTable) {
    if (row.testId == testId && (row.api == -1 || row.api == api)) return row.choice;
  }
  return DemoChoice{DemoClass::None, "", DemoOptionChange::None};
}

void ApplyDemoOptionChange(DemoOptionChange change, StartupOptions &options,
                           bool gpuPhysxPresent) {
  switch (change) {
    case DemoOptionChange::FurryVexa:
      options.furry_object = kFurryVexa;
      break;
    case DemoOptionChange::ZelbenchGpuPhysx:
    case DemoOptionChange::ZelbenchCpuPhysx:
      options.api3d = kApiOpenGL4;
      // The CPU row gives 0 here even when gpuPhysxPresent is true, because both rows share this
      // case.
      options.enable_gpu_physx =
          change == DemoOptionChange::ZelbenchGpuPhysx && gpuPhysxPresent ? 1 : 0;
      options.physx_sdk_threads = 1;
      options.physx_own_threads = 0;
      std::snprintf(options.aa_mode, sizeof options.aa_mode, "%s", "Off");
      break;
    case DemoOptionChange::None:
      break;
  }
}

FurParameters SelectFurParameters(int api, int objectKind, bool xtreme) {
  //                     shells length layers size  dots  blur?  samples scale  generic
  if (api == 4) return {80, 4.0f, 10, 512, 200000, false, 0, 0.0f, false};
  // Tested before xtreme, so an unknown kind gets the generic layers even in an Xtreme run.
  if (objectKind < 1 || objectKind > 5) return {160, 20.0f, 12, 256, 30000, false, 0, 0.0f, true};
  if (xtreme) {
    float length = objectKind == 5 ? 8.0f : 12.0f;
    return {200, length, 20, 512, 150000, true, 70, 0.998f, false};
  }
  switch (objectKind) {
    case 1: return {100, 10.0f, 40, 512, 180000, true, 50, 0.9975f, false};
    case 2: return {100, 15.0f, 50, 512, 100000, true, 50, 0.9975f, false};
    case 3: return {80, 10.0f, 20, 256, 50000, true, 50, 0.9975f, false};
    case 4: return {60, 10.0f, 20, 512, 150000, true, 50, 0.9975f, false};
    // Reached by kind 5 alone, since kinds outside 1 to 5 have returned above.
    default: return {80, 10.0f, 20, 512, 200000, true, 50, 0.9975f, false};
  }
}

float AspectRatio(int width, int height) {
  if (height == 0) return 1.0f;
  float aspect = static_cast<float>(width) / static_cast<float>(height);
  // A width of 0 gives a ratio of 0, which SelectFurScene would divide by.
  return aspect == 0.0f ? 1.0f : aspect;
}

FurSceneSetup SelectFurScene(int api, int objectKind, int runMode, int width, int height) {
  FurSceneSetup setup{};
  setup.aspect = AspectRatio(width, height);
  setup.wideView = objectKind == 1 || objectKind == 5;
  if (setup.wideView) {
    // At 1280 x 720 the aspect is 1.778 and the vertical field of view 45 degrees.
    setup.fovY = 80.0f / setup.aspect;
    setup.camera[0] = 0.0f;
    setup.camera[1] = 0.0f;
    setup.camera[2] = 150.0f;
  } else {
    setup.fovY = 60.0f;
    setup.camera[0] = 0.0f;
    setup.camera[1] = 20.0f;
    setup.camera[2] = 140.0f;
  }
  setup.meshScale = 34.0f;
  if (api == 4) setup.meshScale = 10.0f;
  // Comes after the API test on purpose: kind 5 keeps 1.2 under API 4 too.
  if (objectKind == 5) setup.meshScale = 1.2f;
  setup.meshKind = runMode == 1 ? 1 : objectKind;
  return setup;
}

const char *FurMeshKey(int meshKind) {
  if (meshKind == 1) return "VEXA";
  if (meshKind == 5) return "HD6970";
  return nullptr;
}
