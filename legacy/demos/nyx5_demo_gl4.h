// cNyx5Demo_OpenGL_4: the Zelbench benchmark (API code 4). One OpenGL 4
// scene (tessellated ground, a furry object, tessellated spheres, an
// instanced asteroid field, cloth flags and a fluid) and, in a benchmark,
// five timed sub-tests that switch parts of the scene on and off, move the
// camera and lights their own way and count their frames. The render thread
// ends the run when `finished` is set, then asks for the sub-test log and
// the ZelScore.
//
// nyx5_demo_gl4.cpp holds the class's life (init in its order, the frame,
// the sequencer, camera, lights, text HUD, terminate); the scene's
// resources, programs, passes, physics and panel are the further members
// declared below.
//
// Threads: everything runs on the render thread except the draw flags
// (the tweak bar flips them from the UI thread) and the sub-test index and
// counts (the simulation threads count their steps into the current record).
#pragma once

#include <cstdint>
#include <vector>

#include "mesh.h"
#include "nyx5_demo.h"

class cLight;

class cNyx5Demo_OpenGL_4 : public cNyx5Demo {
public:
  cNyx5Demo_OpenGL_4();
  ~cNyx5Demo_OpenGL_4() override;

  bool init(HWND window, int width, int height) override;
  void terminate() override;
  void clearFrame() override;
  void frame(float dt) override;
  bool uploadFurLayers() override;
  bool releaseFurLayers() override;
  void swapBuffers() override;
  void begin2D(int width, int height, float zNear, float zFar) override;
  void end2D() override;
  void drawLineStrip(int count) override;
  void drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1, float width,
                int stippleFactor, unsigned short stipplePattern) override;
  void drawGraphText(int x, int y, const char *text) override;

  // Sets the light colour, ground surface, post-processing byte, draw flags
  // and depth-of-field values of a sub-test kind.
  void enterSubTest(int kind);
  // The kind whose camera, lights and ground the frame uses: the current
  // record's in a benchmark, 4 (combined) in a stress run.
  int sceneKind() const;

  // ------------------------------------------------------ scene resources
  // The HUD quad, the two lights, the furry object's placement, the ground
  // and the tessellated spheres.
  bool createSceneObjects();
  // The seven programs built before the shadow map.
  bool createScenePrograms();
  // Depth-only target of n x n (4096 in a benchmark, else dmsize).
  bool createShadowMap();
  // Ground textures, the four texture sets and the fur texture.
  bool loadSceneTextures();
  // The asteroid programs and field, the particle programs, the
  // post-processing targets, programs and noise texture.
  bool createAsteroidField();
  bool createParticlePrograms();
  bool createPostProcessing();
  // The base's two fonts (Arial 12) over the client area.
  void createFonts();
  void releaseSceneResources();

  // --------------------------------------------------------------- physics
  bool createPhysXObjects();
  void releasePhysXObjects();
  void startClothThread();
  void startFluidThread();
  void stopSimulationThreads();
  void stepClothInline(float stepSeconds);
  void stepFluidInline(float stepSeconds);
  void finishClothInline();
  void finishFluidInline();
  // Live particles of the fluid, 0 without one.
  int fluidParticleCount() const;

  // ------------------------------------------------------------ rendering
  void drawScenePasses();
  void drawPostProcessing();
  void drawDepthMap();

  // ------------------------------------------------- panel and overlays
  void buildTweakBar(int width, int height);
  void drawTweakBar();
  void shutdownTweakBar();
  void drawProgressBar(float frameDt);
  void drawGpuLogos();
  void drawLoadMeter();
  void drawLoadMeterLabels();
  void drawThermometer();
  void drawThermometerLabels();
  void drawVendorLogo();
  void drawGpuList();
  void drawTemperatureGraphs();

  // ---------------------------------------------------------------- fields
  bool msaaEnabled;
  int msaaSamples;

  cMesh *hudQuad;
  cMesh *groundMesh;
  cMesh *tessSphereMesh;
  cMesh *tessSphereMesh2;
  cMesh *asteroidMesh;
  cLight *sceneLight1;
  cLight *sceneLight2;
  cRenderTarget *shadowMapTarget;
  cRenderTarget *sceneTarget;
  cRenderTarget *blurTargetA;
  cRenderTarget *blurTargetB;

  // Draw flags (1 after construction); the sequencer sets them per
  // sub-test, the tweak bar flips them in a stress run.
  unsigned char drawCubeField;
  unsigned char drawPhysXParticles;
  unsigned char drawFurryObject;
  unsigned char drawTessSpheres;
  unsigned char drawTessGround;
  unsigned char drawPhysXClothes;

  // Depth-of-field focus and range of the post-processing chain.
  float dofFocus;
  float dofRange;

  // Asteroid instances: positions, orientations (quaternions), scales;
  // kMaxAsteroids entries each, (0, 0, 0, 1) until the field is placed.
  static constexpr int kMaxAsteroids = 100000;
  std::vector<vec4> asteroidPositions;
  std::vector<vec4> asteroidOrientations;
  std::vector<vec4> asteroidScales;

  cMeshDrawSettings drawSettings;

private:
  bool failInit(const char *message);
  void applyCamera(int kind, float t);
  void drawTextHud();
  bool enterFullscreenOrCentre(HWND window);
  void closeInitBox();

  // HUD lines, formatted only when what they show changed.
  struct HudLine {
    char text[192];
    int64_t key;
  };
  HudLine hudPreset, hudSubTest, hudGpu, hudFps, hudFrames, hudFluid, hudProgress;
  HWND window3d;
};
