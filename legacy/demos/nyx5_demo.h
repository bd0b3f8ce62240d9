// cNyx5Demo: the base of the demos that the burn-in render thread drives
// (the fur burn-in on each API, the Zelbench benchmark). It holds what they
// share: the render window, camera and object matrices, the background, fur
// and logo textures, the two furry meshes, the fonts, the Zelbench sub-test
// records, the per-GPU temperature history, the hot-key toggles, and the
// common half of init and terminate.
//
// Threads: the render thread creates the object, calls init once, frame many
// times, terminate once and deletes it. The window procedure calls the
// toggles on the UI thread while frames are drawn; they flip single bytes
// (atomic), which the next frame reads.
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "overlay_painter.h"
#include "gpu_info.h"
#include "hud_text.h"
#include "matrix.h"
#include "owned.h"
#include "temperature_graph.h"
#include "vec4.h"
#include "zelbench_sequencer.h"

class NYX5_RenderWindow;
class cGpuShader;
class cTexture;
class cMesh;
class cFont;
class cPolyline;
class cRenderTarget;
class TemperatureXmlStream;
struct FurSceneSetup;

class cNyx5Demo {
public:
  explicit cNyx5Demo(int apiCode);
  virtual ~cNyx5Demo();
  cNyx5Demo(const cNyx5Demo &) = delete;
  cNyx5Demo &operator=(const cNyx5Demo &) = delete;

  // The base part prepares what every demo shares (fur parameters, camera,
  // textures, meshes, fonts); the subclass creates its API on the render
  // window, compiles its programs and uploads. False stops the run: the
  // reason has been shown (error box) and logged. init never cleans up
  // after itself: its caller (the render thread) calls terminate() once,
  // whatever init reached.
  virtual bool init(HWND window, int width, int height);
  // Releases everything init made; safe after a partial init and when
  // called twice. A subclass releases its own API objects (those that need
  // the device or context) and then calls this, which deletes every object
  // the base owns and last the render window.
  virtual void terminate();
  // Clears to the API's clear colour and presents.
  virtual void clearFrame() = 0;
  // Renders and presents one frame; dt in seconds.
  virtual void frame(float dt) = 0;
  // API textures of AppState.furLayersActive; false when no set is active.
  virtual bool uploadFurLayers() = 0;
  virtual bool releaseFurLayers() = 0;
  virtual void swapBuffers() = 0;
  // An orthographic overlay pass centred on the window (x right, y up,
  // pixels from the centre); end2D restores what begin2D changed.
  virtual void begin2D(int width, int height, float zNear, float zFar) = 0;
  virtual void end2D() = 0;
  // The first `count` points of graphPolyline in green (0, 1, 0.2, 1).
  virtual void drawLineStrip(int count) = 0;
  // One line; pattern 0xFFFF is solid, any other stippled.
  virtual void drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1,
                        float width, int stippleFactor, unsigned short stipplePattern) = 0;

  // Hot keys (UI thread).
  void toggleFurryObject();
  void toggleHelp();
  void toggleIndicators();
  void toggleGpuList();
  void toggleTemperatureGraphs();
  void toggleGpuLoadMeter();
  void toggleThermometer();
  void toggleWireframe();
  void togglePostFx();
  // Keyboard camera: forward with Up or W, backward with Down or S, 100 x
  // speed along the view direction.
  void moveCameraByKeys(float speed);

  // Once per frame before the overlays: copies the GPU records as last
  // published into gpuRecords (no allocation); returns how many it copied.
  int refreshGpuRecords();
  // Once per frame after refreshGpuRecords: samples every GPU's temperature once a
  // second into the history, the run's maximum and, when temperature logging
  // is on, "./gpu-temperature.xml".
  void sampleTemperatures(float dt);
  // One GPU's graph through begin2D/drawLineStrip/drawLine/end2D and the
  // API's text call (drawGraphText).
  void drawTemperatureGraph(int gpu, const std::vector<TemperatureSample> &samples, float yOffset);
  void drawGraphFrame(float minY, float lastY, bool marks);
  bool releaseTemperatureHistory();
  // The OpenGL and Direct3D text calls differ; the graph caption goes
  // through this (pixels from the window's top-left).
  virtual void drawGraphText(int x, int y, const char *text);

  // Each frame calls this with its picture complete, right before it
  // presents; it counts the frame (from 1) and hands it to the observer.
  void frameReady();

  // The Zelbench sub-test log lines, then the ZelScore with its partial
  // scores (into g_zelbenchResults) and their log lines; called once each,
  // in this order, by the render thread when an API 4 benchmark ends.
  void logZelbenchResults();
  float computeZelScore();

  bool isFurryObjectVisible() const { return furryObjectVisible.load(std::memory_order_relaxed) != 0; }
  bool isHelpVisible() const { return helpVisible.load(std::memory_order_relaxed) != 0; }

  // ------------------------------------------------------------- fields
  int apiCode;
  float lastTemperatureSample;
  float temperatureClock;
  TemperatureXmlStream *temperatureLog;
  NYX5_RenderWindow *renderWindow;
  int contextMajor, contextMinor;
  float dt;
  std::atomic<unsigned char> furryObjectVisible;
  unsigned char postFxActive;
  unsigned char useFurParameterSets;
  unsigned char keyState[256];
  ZelbenchSubTest subTests[kZelbenchSubTestCount];
  // The render thread's sequencer publishes the index once per switch, and
  // only in range (0..4); the simulation threads read it to count their
  // steps into the current record.
  std::atomic<int> currentSubTest;
  std::atomic<unsigned char> finished;
  int totalClothSimulations;
  int totalFluidSimulations;
  float sceneTime;
  Mat44 projection;
  vec4 cameraPosition, cameraTarget;
  Mat44 view, model, modelView, modelViewProjection, hudMatrix, pixelMatrix;

  cGpuShader *furShellProgram;
  cGpuShader *texturedQuadProgram;
  cGpuShader *colorProgram;
  cGpuShader *baseMeshProgram;
  cGpuShader *radialBlurProgram;

  cTexture *backgroundTexture;
  cTexture *furColorTexture;
  cTexture *vendorLogoTexture;
  cTexture *productLogoTexture;
  cTexture *openGLLogoTexture;
  cTexture *direct3DLogoTexture;
  cTexture *gpuLogoTexture;

  cMesh *furryMesh;   // the shells
  cMesh *furryMesh2;  // the base surface
  cMesh *quadMesh;
  cMesh *quadMesh2;

  cPolyline *graphPolyline;
  cFont *fonts[2];
  cRenderTarget *renderTarget;

  float benchmarkProgress;  // pixels
  int clientWidth, clientHeight;
  int savedLoadMeterY;
  float savedLoadMeterHeight;
  int savedThermometerY;
  float savedThermometerHeight;
  float lastTemperature;
  int gpuCount;
  std::vector<GpuInfo> gpuRecords;  // this frame's copy of the GPU records, gpuCount long
  std::vector<GpuOverlayTexts> gpuTexts;  // their overlay texts, as long; render thread only
  std::vector<std::vector<TemperatureSample>> temperatureHistory;
  std::vector<TemperatureRange> temperatureRange;
  int graphCapacity;
  float graphMax, graphMin;
  GraphGeometry graph;
  std::atomic<unsigned char> helpVisible;
  void *musicPlayer;
  char apiLabel[128];
  uint32_t framesReady;  // frames that reached frameReady
  // The fur HUD's own lines (fur_overlays.cpp), formatted only when what
  // they show changed. Render thread only.
  struct FurHudLines {
    HudLine title, fps, frames, percent, delay;
  } furHud;
  // Set by a frame whose Present failed (device lost or removed): the run
  // cannot go on and ends without a score. Render thread only.
  bool presentFailed;

protected:
  // Loads a texture from the first source that works: the custom path
  // (UTF-8, when not empty), the file under the program folder, the
  // built-in image. Logs the fallback to the built-in image.
  cTexture *loadTextureWithFallbacks(const char *customPath, const char *programFile,
                                     int builtInImage, const char *what);
  // Deletes every texture slot and nulls it.
  void deleteTextures();

private:
  // The steps of init, in its order. applyRunOverrides changes the run's
  // own options only (g_runOptions), never the user's.
  void applyRunOverrides();
  void selectFurParameters(int furryObject);
  void setUpCamera(const FurSceneSetup &scene);
  // The background and fur colour textures; false after the error box.
  bool loadSceneTextures();
  bool loadLogoTextures();
  bool createFurryMeshes(const FurSceneSetup &scene);
};

// Test seam: called on the render thread by every frame right before it
// presents (the back buffer holds the finished picture, the demo's context
// or device is current). Set it only while no run is active.
using DemoFrameObserver = void (*)(cNyx5Demo &demo, uint32_t frame);
void SetDemoFrameObserverForTesting(DemoFrameObserver observer);

// Frees a texture (its API objects and pixels) and nulls the pointer.
void DeleteTexture(cTexture *&texture);
// Decodes the image file at a UTF-8 path into texture; false when the path
// is empty, the file cannot be read or does not decode.
bool LoadTextureFromPath(cTexture *texture, const char *utf8Path);
