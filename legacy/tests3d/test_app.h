// cVexa_3DTestApp: the abstract base of the seven OpenGL test scenes. It
// owns everything a run needs apart from the drawing: the test window and
// its two window classes, the fullscreen display-mode switch, the texts the
// launcher and the result dialog read, the per-GPU temperature history and
// the key toggles. The render thread and the start and stop functions are
// in test_framework.h; cVexa_3DTestApp_GL_Common and the OpenGL bases
// (test_app_gl.h) implement the drawing operations.
//
// Threads: the UI thread creates and destroys the window, starts and stops
// the run and flips the toggles; the render thread runs init, the frames and
// terminate and owns every OpenGL object. Fields without a note belong to
// the render thread during a run.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "overlay_painter.h"
#include "gpu_info.h"
#include "matrix.h"
#include "mesh.h"
#include "temperature_graph.h"
#include "timer.h"

class NYX5_RenderWindow;
class cFont;
class cGpuShader;
class cPolyline;
class cTexture;
class TemperatureXmlStream;
struct vec4;

// The product's default information page of a test (a test with a page of
// its own sets its infoUrl); the launcher links it for tests without an
// online score.
extern const char kDefaultTestInfoUrl[];

class cVexa_3DTestApp {
public:
  cVexa_3DTestApp();
  virtual ~cVexa_3DTestApp();
  cVexa_3DTestApp(const cVexa_3DTestApp &) = delete;
  cVexa_3DTestApp &operator=(const cVexa_3DTestApp &) = delete;

  // ---------------------------------------------------------------- run
  // Closes the temperature log, frees the histories, the render window and
  // the window. True.
  virtual bool releaseResources();
  // Called before the window is made; false cancels the start.
  virtual bool confirmStart();
  // UI thread: registers the classes, switches the display mode when
  // fullscreen, creates and shows the window. False when the mode switch or
  // the window failed (the mode is restored then).
  virtual bool createWindow(int width, int height, bool fullscreen);
  // UI thread: destroys the window and restores a switched display mode.
  virtual void destroyWindow();
  // UI thread: asks the render thread to stop and waits for its end while
  // handling sent messages. False when no thread was running.
  virtual bool stopRenderThread();
  // Render thread: the context and every resource; false on the first
  // failure (already reported).
  virtual bool init();
  // Render thread (the one that ran init): releases what init made.
  virtual bool terminate();
  virtual bool logContextInfo() = 0;
  virtual bool setDefaultStates() = 0;
  virtual void releaseDefaultStates() = 0;
  // One frame of dt seconds.
  virtual void renderFrame(float dt);
  virtual bool beginFrame(float dt) = 0;
  virtual bool swapBuffers(float dt) = 0;
  // The score parameters (avg_min_max and what the test adds); false for a
  // null buffer. `size` bytes.
  virtual bool getScoreParams(char *text, size_t size);
  // The result dialog's extra lines; nothing in the base.
  virtual bool getExtraInfo(char *text, size_t size);
  virtual bool postContextInit() = 0;
  virtual void terminateGui() = 0;
  virtual void drawGui() = 0;
  virtual bool resolvePostFx() = 0;
  virtual void drawProgressBar(float dt) = 0;
  virtual void drawTexturedQuad(int x, int y, int w, int h) = 0;
  virtual void drawLogos(float dt) = 0;
  virtual void drawLoadMeter() = 0;
  virtual void drawThermometer() = 0;
  virtual bool createBackground() = 0;
  virtual void releaseBackground() = 0;
  virtual bool createOverlayResources() = 0;
  virtual void releaseOverlayResources() = 0;
  virtual bool createScene() = 0;
  virtual void releaseScene() = 0;
  virtual void renderScene(float dt) = 0;
  // The test's own lines of the information block (advancing textCursorY).
  virtual void drawTestInfo();
  virtual bool createContext() = 0;
  virtual bool finishInit() = 0;
  virtual void drawOsd(float dt) = 0;
  virtual void drawGpuList() = 0;
  virtual void drawLoadMeterLabels() = 0;
  virtual void drawThermometerLabels() = 0;
  virtual void drawInfoLines() = 0;
  virtual void drawHelp() = 0;
  virtual void begin2D(int width, int height, float zNear, float zFar) = 0;
  virtual void end2D() = 0;
  virtual void drawGraphLine(int pointCount) = 0;
  virtual void drawLine(const vec4 &from, const vec4 &fromColor, const vec4 &to,
                        const vec4 &toColor, float width, int factor, unsigned short pattern) = 0;
  virtual cGpuShader *createShaderProgram(const char *name, const char *vertex,
                                          const char *tessControl, const char *tessEvaluation,
                                          const char *geometry, const char *fragment) = 0;
  // Once per frame: the temperature history and the temperature log.
  virtual void sampleTemperatures(float dt);
  virtual void drawTemperatureGraph(int gpu, const std::vector<TemperatureSample> &samples,
                                    float yOffset);
  virtual void drawGraphFrame(float y1, float y2, bool marks);
  // A text of the graph at (x, y) pixels from the window's top-left, white.
  virtual void drawGraphText(int x, int y, const char *text) = 0;

  // ---------------------------------------------------------------- keys (UI thread)
  // Each returns the new value of its flag.
  virtual bool requestCounterReset();
  virtual bool togglePayload();
  virtual bool togglePostFx();
  virtual bool toggleOsi();
  virtual bool toggleInfoBlock();
  virtual bool toggleLoadMeter();
  virtual bool toggleThermometer();
  virtual bool toggleGpuList();
  virtual bool toggleTempGraphs();
  virtual bool toggleHelp();
  // Wireframe on gives the background a blue-grey gradient, off makes it
  // black; the render thread uploads the new colours at its next frame.
  virtual bool toggleWireframe();

  // ---------------------------------------------------------------- shell accessors
  const char *getName() const { return name; }
  const char *getDescription() const { return description; }
  const char *getInfoUrl() const { return infoUrl; }
  bool hasOnlineScore() const { return onlineScore != 0; }
  const char *getPresetMsaa() const { return presetMsaa; }
  void setPreset(int value) { preset = value; }
  void setInstance(HINSTANCE value) { instance = value; }

  // Render thread, at the start of each frame: copies the GPU records as
  // last published into gpuRecords (no allocation); returns how many.
  int refreshGpuRecords();

  // Render thread: closes the temperature log with its end element (after
  // each run, so that the next run, of any test, starts a well-formed file).
  void closeTemperatureLog();

  // ---------------------------------------------------------------- fields
  int32_t clientWidth = 0, clientHeight = 0;
  HINSTANCE instance = nullptr;
  HWND window = nullptr;  // UI thread
  uint32_t gpuCount = 0;  // GPUs shown and sampled: the GPU records' count at init
  DWORD initThreadId = 0;
  HANDLE renderThread = nullptr;  // UI thread
  int32_t glMajor = 1, glMinor = 0;
  int32_t msaaSamples = 0;
  int32_t textCursorY = 10;
  int32_t testId = 2000;
  int32_t apiCode = 2;
  NYX5_RenderWindow *renderWindow;
  cFont *font = nullptr;
  cMeshDrawSettings drawSettings;
  uint32_t samplers[4] = {0, 0, 0, 0};
  uint32_t overlaySampler = 0;
  Mat44 projectionMatrix = {}, viewMatrix = {}, modelMatrix = {};
  float cameraPosition[4] = {0, 0, 2, 1}, cameraTarget[4] = {0, 0, 0, 1};
  float cameraUp[4] = {0, 1, 0, 0};
  Mat44 overlayMatrix = {};
  cMesh *quadMesh = nullptr, *texturedQuadMesh = nullptr, *backgroundMesh = nullptr;
  cGpuShader *colorShader = nullptr, *flatColorShader = nullptr, *texturedShader = nullptr;
  cTexture *gpuLogo = nullptr, *openglLogo = nullptr, *vendorLogo = nullptr;
  // This frame's copy of the GPU records, gpuCount long; every per-GPU
  // loop and array below uses this one count.
  std::vector<GpuInfo> gpuRecords;
  std::vector<GpuOverlayTexts> gpuTexts;  // their overlay texts, as long
  // Per GPU, sized to gpuCount at the first sample and indexed only below
  // that size. Kept across runs of this object.
  std::vector<std::vector<TemperatureSample>> temperatureHistory;
  std::vector<TemperatureRange> graphRange;  // drawn so far
  cPolyline *graphLine = nullptr;
  int32_t graphCapacity = kGraphCapacity;
  TemperatureXmlStream *temperatureLog = nullptr;
  float graphMax = 0.0f, graphMin = 1000.0f;
  float graphFrame[8] = {};  // time axis start, end; temperature axis start, end (centred px)
  cTimer timer;
  uint32_t elapsedMs = 0;  // ms of the run, restarted after the warm-up and by R
  uint32_t lastSampleMs = 0;
  int32_t fps = 0;
  int32_t maxFps = 0, minFps = 100000, avgFps = 0;
  std::atomic<int32_t> frames{0};  // read by the UI thread for the result
  float progressWidth = 0.0f;
  int32_t preset = 0;  // 0 settings panel, 1 preset 1080, 2 preset 720
  unsigned char onlineScore = 0;
  // Toggles and run flags: written by one thread, read by the other.
  std::atomic<unsigned char> resetRequested{0};
  std::atomic<unsigned char> renderPayload{1};
  std::atomic<unsigned char> wireframe{0};
  std::atomic<unsigned char> showHelp{0};
  std::atomic<unsigned char> threadDone{0};
  std::atomic<unsigned char> quitRequested{0};
  unsigned char fullscreen = 0;  // UI thread
  std::atomic<unsigned char> backgroundDirty{0};
  char windowClass[64] = "", fullscreenClass[64] = "";
  wchar_t windowClassW[64] = L"", fullscreenClassW[64] = L"";
  wchar_t windowTitleW[128] = L"";
  char name[128] = "";
  char description[256] = "";
  char infoUrl[256] = "";
  char presetMsaa[64] = "";
  int32_t savedLoadMeterY = 0;
  float savedLoadMeterHeight = 0.0f;
  int32_t savedThermometerY = 0;
  float savedThermometerHeight = 0.0f;
  // The background's vertex colours (four RGBA) that toggleWireframe wrote
  // and beginFrame uploads; UI thread writes before setting backgroundDirty.
  float backgroundColors[4][4] = {};

protected:
  // Writes name and description (the description formatted with the name).
  void setTexts(const char *testName, const char *descriptionFormat);
  bool registerClasses();
  bool classRegistered[2] = {false, false};
  friend void DestroyTestApps();
};
