// The OpenGL test classes: cVexa_3DTestApp_GL_Common (context, samplers,
// overlay resources, the on-screen display and the graph's 2D helpers), the
// OpenGL 2 base with its overlay programs and the two OpenGL 2 tests
// (Triangle 2001, Wavy Plane 2002), and the OpenGL 3 and 4 bases with their
// five tests.
#pragma once

#include "fractal_flame.h"
#include "fur_shaders_gl.h"
#include "gl_overlay_painter.h"
#include "light.h"
#include "owned.h"
#include "render_target.h"
#include "shader_stages.h"
#include "test_app.h"

class cVexa_3DTestApp_GL_Common : public cVexa_3DTestApp {
public:
  bool logContextInfo() override;
  bool setDefaultStates() override;
  void releaseDefaultStates() override;
  bool swapBuffers(float dt) override;
  bool postContextInit() override;
  void terminateGui() override;
  void drawGui() override;
  bool createBackground() override;
  void releaseBackground() override;
  bool createOverlayResources() override;
  void releaseOverlayResources() override;
  bool createContext() override;
  bool finishInit() override;
  void drawOsd(float dt) override;
  void drawGpuList() override;
  void drawLoadMeterLabels() override;
  void drawThermometerLabels() override;
  void drawInfoLines() override;
  void drawHelp() override;
  void begin2D(int width, int height, float zNear, float zFar) override;
  void end2D() override;
  void drawGraphLine(int pointCount) override;
  void drawLine(const vec4 &from, const vec4 &fromColor, const vec4 &to, const vec4 &toColor,
                float width, int factor, unsigned short pattern) override;
  void drawGraphText(int x, int y, const char *text) override;
  cGpuShader *createShaderProgram(const char *programName, const char *vertex,
                                  const char *tessControl, const char *tessEvaluation,
                                  const char *geometry, const char *fragment) override;
  virtual bool createSamplers();
  virtual void releaseSamplers();

protected:
  // The shared overlay painter on this test's overlay programs, unit quad
  // and font (one font for both of the painter's).
  GLOverlayPainter overlayPainter();
  // The first line of the information block, formatted once per run.
  char titleLine[256] = "";
};

// Builds a GLSL program from a vertex and a fragment text, linked by
// binding. On a failure shows "<name> - <vertexError|pixelError|linkError>"
// with the shader's log (formats taking the name and the log) and returns
// null.
struct TestProgramErrors {
  const char *vertex;
  const char *pixel;
  const char *link;
};
extern const TestProgramErrors kTestProgramErrors;  // "Vertex shader creation failed: %s", ...
cGpuShader *BuildTestProgram(const char *testName, const char *vertex, const char *pixel,
                             const TestProgramErrors &errors = kTestProgramErrors);
// The same with tessellation stages (either may be null); a failing
// tessellation stage shows the vertex error's format.
cGpuShader *BuildTestProgram(const char *testName, const GlslStageTexts &stages,
                             const TestProgramErrors &errors);

class cVexa_3DTestApp_GL2 : public cVexa_3DTestApp_GL_Common {
public:
  cVexa_3DTestApp_GL2();
  bool beginFrame(float dt) override;
  bool resolvePostFx() override;
  void drawProgressBar(float dt) override;
  void drawTexturedQuad(int x, int y, int w, int h) override;
  void drawLogos(float dt) override;
  void drawLoadMeter() override;
  void drawThermometer() override;
  bool createBackground() override;
  void releaseBackground() override;
  bool createOverlayResources() override;
  void releaseOverlayResources() override;
  bool createContext() override;
  bool createScene() override;
  void releaseScene() override;
  void renderScene(float dt) override;

protected:
  // The overlay and background programs of this API level, and how the
  // background quad is drawn with the bound background program.
  virtual const GlslProgramText &flatColorProgramText() const;
  virtual const GlslProgramText &texturedProgramText() const;
  virtual const GlslProgramText &backgroundProgramText() const;
  virtual void renderBackgroundMesh();
};

class cVexa_3DTestApp_GL2_Triangle : public cVexa_3DTestApp_GL2 {
public:
  cVexa_3DTestApp_GL2_Triangle();
  bool createScene() override;
  void releaseScene() override;
  void renderScene(float dt) override;

  cGpuShader *triangleProgram = nullptr;
};

class cVexa_3DTestApp_GL2_WavyPlane : public cVexa_3DTestApp_GL2 {
public:
  cVexa_3DTestApp_GL2_WavyPlane();
  bool getScoreParams(char *text, size_t size) override;
  bool getExtraInfo(char *text, size_t size) override;
  bool createScene() override;
  void releaseScene() override;
  void renderScene(float dt) override;
  void drawTestInfo() override;

  cMesh *planeMesh = nullptr;
  cGpuShader *waveProgram = nullptr;
  int32_t planeFaces = 0, planeVertices = 0;
  cMesh *groundMesh = nullptr;
  cGpuShader *groundProgram = nullptr;
  cTexture *groundTexture = nullptr;

private:
  char infoLine[128] = "";
};

// The plane's subdivisions: 2000 for the 1080 preset, 1500 otherwise.
int WavyPlaneSegments(int preset);
// Triangles of the plane drawn at a time (of 4.5 or 8 million).
constexpr uint32_t kWavyPlaneBandFaces = 65536;

// The OpenGL 3 base: a 3.3 context, GLSL 3.30 overlay and background
// programs drawn through generic attributes; the OpenGL 2 base's overlay
// operations otherwise. Its scene is empty.
class cVexa_3DTestApp_GL3 : public cVexa_3DTestApp_GL2 {
public:
  cVexa_3DTestApp_GL3();
  bool createContext() override;

protected:
  const GlslProgramText &flatColorProgramText() const override;
  const GlslProgramText &texturedProgramText() const override;
  const GlslProgramText &backgroundProgramText() const override;
  void renderBackgroundMesh() override;
};

class cVexa_3DTestApp_GL3_FractalFlame : public cVexa_3DTestApp_GL3 {
public:
  cVexa_3DTestApp_GL3_FractalFlame();
  ~cVexa_3DTestApp_GL3_FractalFlame() override;
  // UI thread: the particle-count dialog unless the program was started
  // from the command line; false when it was closed without OK.
  bool confirmStart() override;
  bool getScoreParams(char *text, size_t size) override;
  bool getExtraInfo(char *text, size_t size) override;
  bool createScene() override;
  void releaseScene() override;
  void renderScene(float dt) override;
  void drawTestInfo() override;

  FlameParticle *particleData = nullptr;
  uint32_t particleCount = 2000000;
  cGpuShader *flameProgram = nullptr;
  uint32_t particleBuffer = 0;
  // Written by the dialog on the UI thread before the run starts; kept
  // across runs.
  uint32_t requestedCount = 2000000;
  FlameKey keys[3];
  FlameKeyAnimator animators[3];
  int32_t positionLocation = -1, seedLocation = -1;
  cTexture *fireTexture = nullptr, *paletteTexture = nullptr;
  uint32_t flameSampler = 0;
  FlameRandom random;

private:
  char infoLine[128] = "";
};

// Dialog 175's procedure; lParam of WM_INITDIALOG is the test.
INT_PTR CALLBACK ParticleCountDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The OpenGL 4 base: the OpenGL 3 base on a context of 4.0 or later.
class cVexa_3DTestApp_GL4 : public cVexa_3DTestApp_GL3 {
public:
  cVexa_3DTestApp_GL4();
  bool createContext() override;
};

// Furry and Tessy (2204): a tessellated, bump-displaced torus drawn as a
// hundred growing translucent fur shells around an opaque inner torus.
class cVexa_3DTestApp_GL4_FurryTessyTest : public cVexa_3DTestApp_GL4 {
public:
  cVexa_3DTestApp_GL4_FurryTessyTest();
  bool getScoreParams(char *text, size_t size) override;
  bool getExtraInfo(char *text, size_t size) override;
  bool createScene() override;
  void releaseScene() override;
  void renderScene(float dt) override;
  void drawTestInfo() override;

  cMesh *furMesh = nullptr;
  cMesh *coreMesh = nullptr;
  cGpuShader *furProgram = nullptr;
  cGpuShader *coreProgram = nullptr;
  float tessLevelInner = 12.0f, tessLevelOuter = 8.0f;
  float uvScale = 1.0f, bumpScale = 3.0f;
  cTexture *diffuseTexture = nullptr, *bumpTexture = nullptr, *normalTexture = nullptr;
  cTexture **furLayers = nullptr;
  int32_t furLayerCount = 10;
  int32_t furLayerSize = 512;
  int32_t furLayerDots = 140000;  // also the hair pattern's seed
  float furLength = 3.0f;
  int32_t furPasses = 100;

private:
  bool createFurLayers();
  void releaseFurLayers();
  // The layer count the array was made with.
  int32_t furLayersMade = 0;
  char infoLine[128] = "";
};

// GF OC Test (2201): one sphere tessellated at level 32, bump-displaced
// and normal-mapped, spinning on three axes.
class cVexa_3DTestApp_GL4_TessySphere : public cVexa_3DTestApp_GL4 {
public:
  cVexa_3DTestApp_GL4_TessySphere();
  bool getScoreParams(char *text, size_t size) override;
  bool getExtraInfo(char *text, size_t size) override;
  bool createScene() override;
  void releaseScene() override;
  void renderScene(float dt) override;
  void drawTestInfo() override;

  cMesh *sphereMesh = nullptr;
  cGpuShader *sphereProgram = nullptr;
  float tessLevelInner = 32.0f, tessLevelOuter = 32.0f;
  float uvScale = 4.0f, bumpScale = 5.0f;
  cTexture *diffuseTexture = nullptr, *bumpTexture = nullptr, *normalTexture = nullptr;

private:
  char infoLine[128] = "";
};

// Shadow-map size and inner tessellation level of the sphere tests by
// preset: the 1080 preset doubles both (2048, 16); otherwise 1024 and 8.
struct TessySpheresPresetValues {
  int32_t shadowMapSize;
  float tessLevelInner;
};
TessySpheresPresetValues TessySpheresForPreset(int preset);

// Tessy Spheres on Plane (2202): seven tessellated, bump-displaced,
// normal-mapped spheres on a large plane, lit by two shadow-casting spot
// lights while the camera flies around them. Each frame: an ambient pass
// that lays down depth, then per light a shadow-map pass from the light and
// an additive lighting pass on the visible surface (depth function equal).
class cVexa_3DTestApp_GL4_TessySpheresOnPlane : public cVexa_3DTestApp_GL4 {
public:
  cVexa_3DTestApp_GL4_TessySpheresOnPlane();
  ~cVexa_3DTestApp_GL4_TessySpheresOnPlane() override;
  bool getScoreParams(char *text, size_t size) override;
  bool getExtraInfo(char *text, size_t size) override;
  bool createScene() override;
  void releaseScene() override;
  void renderScene(float dt) override;
  void drawTestInfo() override;

  // Sets the shadow-map size and the inner level of `preset` and formats
  // the information line; createScene starts with it.
  void applyPresetValues();
  const char *getInfoLine() const { return infoLine; }

  virtual bool createShadowTarget(int width, int height);
  virtual bool createAmbientTessProgram();
  virtual bool createZPassTessProgram();
  virtual bool createShadowTessProgram();
  virtual bool createAmbientProgram();
  virtual bool createZPassProgram();
  virtual bool createShadowTexPhongProgram();
  virtual void renderPasses();
  virtual void ambientPass();
  virtual void shadowMapPass(cLight *light);
  virtual void lightingPass(cLight *light, bool additive);
  virtual void drawAmbientTess(cMesh *mesh);
  virtual void drawZPassTess(cMesh *mesh);
  virtual void drawShadowTess(cMesh *mesh);
  virtual void drawAmbient(cMesh *mesh);
  virtual void drawShadowTexPhong(cMesh *mesh);
  // freeSpheres, then n empty slots (textures null, scales 1); false when
  // the arrays cannot be made.
  virtual bool allocSpheres(int n);
  virtual void freeSpheres();

  // One row of a sphere table.
  struct SphereRow {
    float radius;
    int stacks, slices;
    float rx;  // degrees about x
    float position[3];
    float uvScale, bumpScale;
    float specular[3], shininess;
    const char *textureKey;  // images "<key>-diffuse", "-bump", "-normal"
  };
  // One light; a head-light's place is set each frame.
  struct LightRow {
    float position[3], target[3];
    float ambient[3], diffuse[3], specular[3];
    float radius;
  };
  // What tells the two tests' scenes apart.
  struct SceneRecipe {
    float ambientColor[3];
    LightRow lights[2];
    const SphereRow *spheres;
    int sphereCount;
    int groundCells;
    bool plainPrograms;             // the three untessellated programs (flat plane)
    bool texturesAfterEachSphere;   // else all after the plane
    const char *groundKeys[3];      // diffuse, bump, normal (null: not loaded)
  };

  uint8_t groundTessellated = 0;
  cMesh *groundMesh = nullptr;
  int32_t sphereCount = 0;
  cMesh **spheres = nullptr;
  cLight *light1 = nullptr, *light2 = nullptr;
  float ambientColor[4] = {0.3f, 0.4f, 0.4f, 1.0f};
  uint32_t shadowSampler = 0;
  float tessThresholdDistance = 300.0f, tessThresholdLevel = 4.0f;
  cRenderTarget *shadowTarget = nullptr;
  cGpuShader *ambientTessProgram = nullptr, *zPassTessProgram = nullptr, *shadowTessProgram = nullptr;
  cGpuShader *ambientProgram = nullptr, *zPassProgram = nullptr, *shadowTexPhongProgram = nullptr;
  float tessLevelInner = 8.0f, tessLevelOuter = 8.0f;
  float uvScaleFactor = 1.0f, bumpScaleFactor = 1.0f;
  float polygonOffsetFactor = 2.5f, polygonOffsetUnits = 2.5f;
  int32_t shadowMapSize = 1024;
  cTexture **sphereDiffuse = nullptr, **sphereBump = nullptr, **sphereNormal = nullptr;
  float *sphereUvScale = nullptr, *sphereBumpScale = nullptr;
  cTexture *groundDiffuse = nullptr, *groundBump = nullptr, *groundNormal = nullptr;

protected:
  bool buildScene(const SceneRecipe &recipe);
  // The stages through createShaderProgram: a failure names the program
  // and the stage in its box.
  cGpuShader *buildProgram(const char *programName, const GlslStageTexts &stages);
  // Sphere i's three images "<key>-diffuse", "-bump", "-normal".
  bool loadSphereTextures(int i, const char *key);
  // Depth comparison, linear filtering, clamped at the edge.
  bool createShadowSampler();
  // The camera's place at t ms (the two tests fly differently).
  virtual void placeCamera(float t);

  char infoLine[160] = "";
};

// Tessy Spheres on Plane v2 (2203): three spheres on a tessellated,
// displaced plane; the second light follows the camera as a head-light.
class cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2 : public cVexa_3DTestApp_GL4_TessySpheresOnPlane {
public:
  cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2();
  bool createScene() override;

protected:
  void placeCamera(float t) override;
};
