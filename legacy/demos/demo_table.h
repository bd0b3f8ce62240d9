// Which demo a burn-in run creates, and the fur parameters, camera and mesh
// that its init chooses: pure tables of the test id, the API code, the fur
// object kind, the Xtreme flag and the run mode.
#pragma once

struct StartupOptions;

enum class DemoClass {
  None,
  OpenGL2,
  OpenGL3,
  OpenGL4,  // Zelbench
  D3D9,
  D3D10,
  D3D11,
};

// Option changes a row of the demo table makes before the demo's init.
enum class DemoOptionChange {
  None,
  FurryVexa,        // furry_object := 1 (the vendor logo mesh)
  ZelbenchGpuPhysx, // api3d := 4, GPU PhysX from the hardware probe, SDK threads, AA off
  ZelbenchCpuPhysx, // the same with GPU PhysX off
};

struct DemoChoice {
  DemoClass demoClass;
  const char *testName;  // AppState.testName: the score file's first column
  DemoOptionChange optionChange;
};

// The demo of test id `testId` (0: the run of API code `api`). A test id
// outside the table gives DemoClass::None (the thread then ends the run as
// after a failed init). An unknown API code with test id 0 runs OpenGL 2.
DemoChoice SelectDemo(int testId, int api);

// Makes a row's option change in a run's options (g_runOptions). The GPU
// physics row turns GPU physics on only when `gpuPhysxPresent` (the
// hardware probe's answer, asked only for that row).
void ApplyDemoOptionChange(DemoOptionChange change, StartupOptions &options,
                           bool gpuPhysxPresent);

// The fur parameters of one run, written into AppState by the demo's init.
struct FurParameters {
  int shellCount;
  float length;
  int layerCount;
  int layerSize;
  int hairDots;
  bool setsBlur;        // the two blur values below apply; else they stay as they are
  int blurSamples;
  float blurScale;
  bool genericLayers;   // the generic layer set, else the standard one
};

// The parameter set of the API code, the object kind as set before init, and
// the Xtreme burn-in flag (first matching row: Zelbench, unknown kind,
// Xtreme kinds 1-4, Xtreme kind 5, then one row per kind).
FurParameters SelectFurParameters(int api, int objectKind, bool xtreme);

// Camera and mesh of the fur scene. The wide view (vendor logo and board,
// kinds 1 and 5) keeps the horizontal extent fixed: a vertical field of view
// of 80 / aspect degrees from (0, 0, 150); the others look from (0, 20, 140)
// with 60 degrees.
struct FurSceneSetup {
  bool wideView;
  float fovY;        // degrees
  float aspect;
  float camera[3];
  float meshScale;
  int meshKind;      // the mesh drawn: 1 in every benchmark, else the object kind
};

// aspect = width / height, 1 when the height is 0 or the ratio is 0. The
// camera and the scale follow the kind set before init; only the mesh of a
// benchmark (runMode 1) becomes the vendor logo.
FurSceneSetup SelectFurScene(int api, int objectKind, int runMode, int width, int height);
float AspectRatio(int width, int height);

// The data-library mesh key of a mesh kind ("VEXA" for 1, "HD6970" for 5),
// null for the generated kinds.
const char *FurMeshKey(int meshKind);
