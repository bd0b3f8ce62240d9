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
#include "zelbench_physx.h"

class GLOverlayPainter;
class cGpuShader;
class cLight;
class cTexture;

// A diffuse, a bump and a normal texture (owned; made empty by the
// constructor, freed by release and the destructor).
struct DbnTextureSet {
  DbnTextureSet();
  ~DbnTextureSet();
  DbnTextureSet(const DbnTextureSet &) = delete;
  DbnTextureSet &operator=(const DbnTextureSet &) = delete;
  void release();
  cTexture *diffuse;
  cTexture *bump;
  cTexture *normal;
};

// How the simulation threads are created (CreateThread unless a test sets
// another; null puts CreateThread back). Render thread.
using ThreadCreator = HANDLE (*)(LPTHREAD_START_ROUTINE routine, void *parameter);
void SetSimulationThreadCreatorForTesting(ThreadCreator creator);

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
  // The whole set-up: SDK, cloth scene with its ground and two flags (left
  // out when the scene cannot be made), fluid scene with its ground and the
  // fluid. False on a failure, after its log line.
  bool createPhysXObjects();
  // Flags, fluid, ground actors, scenes and the SDK, in that order; the
  // simulation threads must have ended.
  void releasePhysXObjects();
  bool startPhysX(int major, int minor, int bugfix);
  bool stopPhysX();
  NxScene *createPhysXScene();
  ZelbenchFlag *addFlag(NxScene *scene, float x, float y, float z, float width, float height);
  bool createClothFlag(NxScene *scene, ZelbenchFlag *flag, const vec4 &centre, float width,
                       float height, int resolution);
  NxActor *createBoxActor(NxScene *scene, const vec4 &position, const vec4 &size, float density,
                          bool kinematic);
  ZelbenchFluid *createFluid(NxScene *scene, int maxParticles, float particleLifetime,
                             int emitterRate);
  bool createFluidEmitters(ZelbenchFluid *fluid, float angle1, float angle2);
  // One fixed step of dt seconds (begin), then its results (end); nothing
  // for a null scene.
  void beginPhysXStep(NxScene *scene, float stepSeconds);
  void endPhysXStep(NxScene *scene);
  void applyRandomWind();
  bool copyClothVertices(ZelbenchFlag *flag, bool withIndices);
  bool copyFluidParticles(ZelbenchFluid *fluid);
  // Copy and emitter motion by sceneTime.
  void syncFluid();
  void releaseFlag(NxScene *clothScene, ZelbenchFlag *&flag);
  void releaseFluid(NxScene *fluidScene, ZelbenchFluid *&fluid);
  void releaseScene(NxScene *&scene);
  // One step counted into the current record and the run's totals (the
  // simulation threads and the inline steps).
  void countClothStep();
  void countFluidStep();
  // The simulation threads' loops (the thread routines call these).
  void runClothThread();
  void runFluidThread();
  void startClothThread();
  void startFluidThread();
  void stopSimulationThreads();
  void stepClothInline(float stepSeconds);
  void stepFluidInline(float stepSeconds);
  void finishClothInline();
  void finishFluidInline();
  // Live particles of the fluid, 0 without one.
  int fluidParticleCount() const;

  // The flag-pole, flag 1 and flag 2 textures; the particle texture.
  bool loadFlagTextures();
  bool loadParticleTexture();

  // ------------------------------------------------------------ rendering
  void drawScenePasses();
  void drawPostProcessing();
  void drawDepthMap();
  // The passes of drawScenePasses, in their order.
  void drawDepthPrePass();
  void drawShadowPass(cLight *light);
  void drawLitPass(cLight *light);
  void drawAsteroidField();
  void drawParticles();
  void drawFurShells();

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

  // GLSL programs (legacy/shaders/texts/), owned.
  cGpuShader *furProgram;
  cGpuShader *zPassProgram;
  cGpuShader *zPassTessProgram;
  cGpuShader *shadowProgram;
  cGpuShader *shadowTessProgram;
  cGpuShader *asteroidProgram;
  cGpuShader *asteroidZPassProgram;
  cGpuShader *particleProgram;
  cGpuShader *particleShadowProgram;
  cGpuShader *blurVerticalProgram;
  cGpuShader *blurHorizontalProgram;
  cGpuShader *dofProgram;
  cGpuShader *hudProgram;
  cGpuShader *simpleColorProgram;

  // Textures, owned.
  cTexture *groundDiffuse;
  cTexture *groundDiffuse2;
  cTexture *groundBump;
  cTexture *groundNormal;
  DbnTextureSet *dbnSets[4];
  cTexture *flagSupportTexture;
  cTexture *flag1Texture;
  cTexture *flag2Texture;
  cTexture *particleTexture;
  cTexture *noiseTexture;

  NxPhysicsSDK *physxSdk;
  NxScene *clothScene;
  NxActor *clothGround;
  NxScene *fluidScene;
  NxActor *fluidGround;
  unsigned char physxOnGpu;
  ZelbenchFlag *flag1;
  ZelbenchFlag *flag2;
  ZelbenchFluid *fluid;
  // Simulation threads: handle (null until started) and run flag; each is
  // started at most once per demo (the started flag stays set also when
  // the thread could not be made).
  HANDLE clothThread;
  HANDLE fluidThread;
  std::atomic<unsigned char> clothThreadRun;
  std::atomic<unsigned char> fluidThreadRun;
  bool clothThreadStarted;
  bool fluidThreadStarted;
  // Inline mode: the step begun before drawing, ended after the present
  // (render thread).
  bool clothStepBegun;
  bool fluidStepBegun;

private:
  // Mesh draws with the program in use (the caller binds it).
  void drawMeshZPass(cGpuShader *program, cMesh *mesh, bool reupload);
  void drawMeshZPassTess(cGpuShader *program, cMesh *mesh);
  void drawMeshShadowTess(cGpuShader *program, cMesh *mesh);
  void drawMeshShadow(cGpuShader *program, cMesh *mesh, bool reupload);
  void drawAsteroids(cGpuShader *program);
  void drawSpheres(cGpuShader *program, bool lit);
  void drawFlags(cGpuShader *program, bool lit, bool takeCopy = false);
  void drawParticlePoints(cGpuShader *program, bool shadowPass);
  void setCameraMatrices(cGpuShader *program);
  void blurStep(cGpuShader *program, cRenderTarget *target, GLuint source);
  bool flatGround() const;

  bool failInit(const char *message);
  void applyCamera(int kind, float t);
  void drawTextHud();
  bool enterFullscreenOrCentre(HWND window);
  void closeInitBox();
  // The background music ("Audio/zik.ogg" beside the program) at full
  // volume; musicPlayer stays null when OpenAL or the file is missing.
  void startMusic();
  void stopMusic();

  // The overlays' painter over the HUD quad and programs; one meter (load
  // or temperature) and its labels.
  GLOverlayPainter overlayPainter();
  void drawMeter(bool temperature);
  void drawMeterLabels(bool temperature);
  // GPU records copied for this frame (the overlays draw these).
  int frameGpuCount;

  // HUD lines, formatted only when what they show changed.
  HudLine hudPreset, hudSubTest, hudGpu, hudFps, hudFrames, hudFluid, hudProgress;
  HWND window3d;
};
