/*
 * Implements the part of a fur demo that does not depend on the graphics API. init applies the
 * run's overrides, then picks parameters, camera, textures and meshes. During the run,
 * sampleTemperatures fills the histories from the GPU records and drawTemperatureGraph turns them
 * into lines through the demo's drawing calls. terminate releases what init made, while the
 * destructor finishes the temperature log. Much of the state is shared: options, run results and
 * the fur layers live in globals, so the order of the steps in init matters.
 */
#include "nyx5_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <cstdint>

#include "app_log.h"
#include "app_state.h"
#include "builtin_images.h"
#include "demo_data.h"
#include "fur_overlays.h"
#include "demo_table.h"
#include "font.h"
#include "fur_layers.h"
#include "gpu_records.h"
#include "gpu_shader.h"
#include "graphics_card_name.h"
#include "mesh.h"
#include "message_boxes.h"
#include "option_flags.h"
#include "polyline.h"
#include "render_target.h"
#include "render_window.h"
#include "run_options.h"
#include "temperature_log.h"
#include "texture.h"
#include "zelbench_results.h"
#include "zelbench_score.h"

namespace {

// Reads a whole file named by a UTF-8 path (the launcher stores custom map
// paths as UTF-8; the narrow file calls would read them as ANSI).
bool ReadFileUtf8(const char *path, std::vector<unsigned char> &bytes) {
  // With a length of -1 the count includes the terminating null, so the buffer below ends up
  // terminated. A result of 0 means that the conversion failed.
  int wide = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  if (wide <= 0) return false;
  std::vector<wchar_t> name(wide);
  MultiByteToWideChar(CP_UTF8, 0, path, -1, name.data(), wide);
  HANDLE file = CreateFileW(name.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // Refuses empty files and those of 256 MiB or more, which also keeps the size within the DWORD
  // and int casts made later.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (256LL << 20);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as a failure, so a partly filled buffer is never decoded.
    ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
         read == bytes.size();
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

bool LoadTextureFromPath(cTexture *texture, const char *utf8Path) {
  if (!texture || !utf8Path || !utf8Path[0]) return false;
  std::vector<unsigned char> bytes;
  if (!ReadFileUtf8(utf8Path, bytes)) return false;
  return texture->loadFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

namespace {
// One observer for the whole process; while it is null, frameReady only counts.
DemoFrameObserver g_frameObserver = nullptr;
}

void SetDemoFrameObserverForTesting(DemoFrameObserver observer) { g_frameObserver = observer; }

void DeleteTexture(cTexture *&texture) { DeleteOwned(texture); }

void cNyx5Demo::frameReady() {
  // Counted before the observer runs, so it receives 1 for the first frame.
  ++framesReady;
  if (g_frameObserver) g_frameObserver(*this, framesReady);
}

// Nulls the resource pointers, so that terminate can run after an init that stopped half way. It
// also copies the four gauge settings out of g_runOptions; the demo must therefore be created
// before the help display moves them, or the moved values would be the ones restored.
cNyx5Demo::cNyx5Demo(int api)
    : apiCode(api),
      lastTemperatureSample(0.0f),
      temperatureClock(0.0f),
      temperatureLog(nullptr),
      renderWindow(nullptr),
      contextMajor(1),
      contextMinor(1),
      dt(0.016f),
      furryObjectVisible(1),
      postFxActive(0),
      useFurParameterSets(1),
      currentSubTest(0),
      finished(0),
      totalClothSimulations(0),
      totalFluidSimulations(0),
      sceneTime(0.0f),
      furShellProgram(nullptr),
      texturedQuadProgram(nullptr),
      colorProgram(nullptr),
      baseMeshProgram(nullptr),
      radialBlurProgram(nullptr),
      backgroundTexture(nullptr),
      furColorTexture(nullptr),
      vendorLogoTexture(nullptr),
      productLogoTexture(nullptr),
      openGLLogoTexture(nullptr),
      direct3DLogoTexture(nullptr),
      gpuLogoTexture(nullptr),
      furryMesh(nullptr),
      furryMesh2(nullptr),
      quadMesh(nullptr),
      quadMesh2(nullptr),
      graphPolyline(nullptr),
      fonts{nullptr, nullptr},
      renderTarget(nullptr),
      benchmarkProgress(0.0f),
      clientWidth(0),
      clientHeight(0),
      savedLoadMeterY(g_runOptions.gpu_load_meter_y),
      savedLoadMeterHeight(g_runOptions.gpu_load_meter_height),
      savedThermometerY(g_runOptions.gpu_thermometer_y),
      savedThermometerHeight(g_runOptions.gpu_thermometer_height),
      lastTemperature(0.0f),
      gpuCount(0),
      graphCapacity(kGraphCapacity),
      graphMax(0.0f),
      graphMin(0.0f),
      graph{0, 0, 0, 0},
      helpVisible(0),
      musicPlayer(nullptr),
      framesReady(0),
      furHud(),
      presentFailed(false) {
  std::memset(keyState, 0, sizeof keyState);
  ResetZelbenchSubTests(subTests);
  std::memset(&projection, 0, sizeof projection);
  std::memset(&view, 0, sizeof view);
  std::memset(&model, 0, sizeof model);
  std::memset(&modelView, 0, sizeof modelView);
  std::memset(&modelViewProjection, 0, sizeof modelViewProjection);
  std::memset(&hudMatrix, 0, sizeof hudMatrix);
  std::memset(&pixelMatrix, 0, sizeof pixelMatrix);
  cameraPosition = vec4{0, 0, 0, 1};
  cameraTarget = vec4{0, 0, 0, 1};
  apiLabel[0] = '\0';
}

// The temperature log is finished here and not in terminate, so its end is written when the demo
// object is deleted. writeEnd has to come before close, while the stream can still be written.
cNyx5Demo::~cNyx5Demo() {
  if (temperatureLog) {
    temperatureLog->writeEnd();
    temperatureLog->close();
    DeleteOwned(temperatureLog);
  }
  temperatureHistory.clear();
  temperatureRange.clear();
}

// Tries the custom path, then the file in the program's folder, then the built-in image, reusing
// one texture object for all three. The caller owns the result. Null means that all three failed,
// and the callers then abort init.
cTexture *cNyx5Demo::loadTextureWithFallbacks(const char *customPath, const char *programFile,
                                              int builtInImage, const char *what) {
  cTexture *texture = new cTexture();
  if (customPath && customPath[0] && LoadTextureFromPath(texture, customPath)) return texture;
  char path[1200];
  // The two parts are joined without a separator, so programDir has to end with one.
  std::snprintf(path, sizeof path, "%s%s", g_app.programDir, programFile);
  if (LoadTextureFromPath(texture, path)) return texture;
  WriteLog(&g_appLog, "Trying to load default %s image...", what);
  if (LoadBuiltInImage(builtInImage, texture)) {
    WriteLog(&g_appLog, "Default %s image loaded OK.", what);
    return texture;
  }
  delete texture;
  return nullptr;
}

namespace {

// One of the built-in logos into a new texture; null when it does not load.
cTexture *LoadBuiltIn(int image) {
  cTexture *texture = new cTexture();
  if (LoadBuiltInImage(image, texture)) return texture;
  delete texture;
  return nullptr;
}

}  // namespace

// Works in a fixed order, because later steps read what earlier ones store. On false the resources
// made so far stay in place, and terminate is what releases them.
bool cNyx5Demo::init(HWND /*window*/, int width, int height) {
  clientWidth = width;
  clientHeight = height;
  // Made first because terminate takes a null renderWindow to mean that there is nothing to
  // release.
  renderWindow = new NYX5_RenderWindow();
  gpuCount = GpuRecordCount(g_app);
  gpuRecords.assign(static_cast<size_t>(gpuCount), GpuInfo());
  gpuTexts.assign(static_cast<size_t>(gpuCount), GpuOverlayTexts());
  // Must come before furry_object is read on the next line, since for API 4 it replaces the kind.
  applyRunOverrides();
  // Kept in a local because createFurryMeshes overwrites the option in a benchmark, while the
  // parameters and camera follow the kind that was set. With kind 3 set, a benchmark uses the
  // torus-independent row for kind 3 but draws mesh 1.
  const int kind = g_runOptions.furry_object;
  if (useFurParameterSets) selectFurParameters(kind);
  const FurSceneSetup scene = SelectFurScene(apiCode, kind, g_runParams.runMode, width, height);
  setUpCamera(scene);
  quadMesh = new cMesh();
  quadMesh->createQuad();
  quadMesh2 = new cMesh();
  quadMesh2->createQuad();
  benchmarkProgress = 0.0f;
  if (!loadSceneTextures() || !loadLogoTextures() || !createFurryMeshes(scene)) return false;
  fonts[0] = new cFont();
  fonts[1] = new cFont();
  lastTemperatureSample = -3.0f;
  temperatureClock = 0.0f;
  return true;
}

// Writes straight into g_runOptions, so these changes outlast the demo. The first two apply to any
// run mode and the rest to benchmarks.
void cNyx5Demo::applyRunOverrides() {
  g_runOptions.gpu_thermometer_x = 150;
  if (apiCode == 4) g_runOptions.furry_object = kFurryVexa;
  if (g_runParams.runMode != kRunModeBenchmark) return;
  // A benchmark always shows the logos and indicators, never logs
  // temperatures and always runs in the compatibility profile.
  g_runOptions.log_temperature = 0;
  g_runOptions.gl3_core_profile = 0;
  g_runOptions.render_vexa_logo = 1;
  g_runOptions.render_e_logo = 1;
  StoreFlag(g_runOptions.visual_indicators, 1);
}

void cNyx5Demo::selectFurParameters(int kind) {
  FurParameters p = SelectFurParameters(apiCode, kind, g_runOptions.xtreme_burn_in != 0);
  // The sets are freed at every run's end, so parameters change only while
  // no set exists (the frees also remember the count each set was built
  // with).
  g_app.furShellCount = p.shellCount;
  g_app.furLength = p.length;
  g_app.furLayerCount = p.layerCount;
  g_app.furLayerSize = p.layerSize;
  g_app.furHairDots = p.hairDots;
  if (p.setsBlur) {
    g_app.radialBlurSamples = p.blurSamples;
    g_app.radialBlurScale = p.blurScale;
  }
  if (p.genericLayers) {
    // A set that already exists is reused as it is, without a check that it matches the new
    // parameters.
    if (!g_app.furLayersGeneric) BuildGenericFurLayers();
    // Set after the build, which may have replaced the array. If the array could not be allocated
    // this is null, and ActiveFurLayerCount then gives 0.
    g_app.furLayersActive = g_app.furLayersGeneric;
  } else {
    if (!g_app.furLayersStandard) BuildFurLayers();
    g_app.furLayersActive = g_app.furLayersStandard;
  }
}

// Builds the starting matrices by hand: projection, a view from the scene's camera towards the
// origin with y up, and an identity model.
void cNyx5Demo::setUpCamera(const FurSceneSetup &scene) {
  projection.Mat44Perspective(scene.fovY, scene.aspect, 1.0f, 10000.0f, 1e-5f);
  cameraPosition = vec4{scene.camera[0], scene.camera[1], scene.camera[2], 1.0f};
  cameraTarget = vec4{0.0f, 0.0f, 0.0f, 1.0f};
  const float eye[3] = {cameraPosition.x, cameraPosition.y, cameraPosition.z};
  const float target[3] = {0.0f, 0.0f, 0.0f};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  view.Mat44LookAt(eye, target, up);
  std::memset(&model, 0, sizeof model);
  model.m[0] = model.m[5] = model.m[10] = model.m[15] = 1.0f;
  // modelView has to be filled before the next line uses it. As the model is the identity, it
  // equals the view here.
  view.Mat44Multiply(modelView, model);
  projection.Mat44Multiply(modelViewProjection, modelView);
}

// API 4 gets no background, and a demo that clears useFurParameterSets gets no fur texture, so
// these pointers can be null after success.
bool cNyx5Demo::loadSceneTextures() {
  if (apiCode != 4) {
    backgroundTexture = loadTextureWithFallbacks(g_runOptions.fur_custom_bkg_map, "Graphics/bg.jpg",
                                                 IDR_IMAGE_BACKGROUND, "background");
    if (!backgroundTexture) {
      ShowErrorBox("Background texture loading failed");
      return false;
    }
    // The custom map has just been read, so a reload request still pending is dropped.
    StoreFlag(g_runOptions.fur_custom_bkg_map_reload, 0);
  }
  if (useFurParameterSets) {
    furColorTexture = loadTextureWithFallbacks(g_runOptions.fur_custom_diffuse_map, "Graphics/fur.jpg",
                                               IDR_IMAGE_FUR, "fur");
    if (!furColorTexture) {
      ShowErrorBox("Fur texture loading failed");
      return false;
    }
    StoreFlag(g_runOptions.fur_custom_diffuse_map_reload, 0);
  }
  return true;
}

// Stops at the first logo that fails. The logos loaded before it stay in their members until
// deleteTextures runs.
bool cNyx5Demo::loadLogoTextures() {
  const unsigned char *blob = nullptr;
  int blobSize = 0;
  vendorLogoTexture = new cTexture();
  if (!GetDemoBlob("VEXA_LOGO_03", &blob, &blobSize) ||
      !vendorLogoTexture->loadFromMemory(blob, blobSize)) {
    ShowErrorBox("Texture 03 loading failed");
    return false;
  }
  // Done first so that there is an alpha channel for the next call to fill.
  vendorLogoTexture->rgbToRgba(nullptr, 0);
  vendorLogoTexture->setAlphaFromLuminance(60);

  // API 4 skips this logo and the Direct3D one and leaves both null, which is why DrawLogos tests
  // the pointers before drawing.
  if (apiCode != 4) {
    productLogoTexture = LoadBuiltIn(IDR_IMAGE_PRODUCT_LOGO);
    if (!productLogoTexture) {
      ShowErrorBox("Texture Logo E loading failed");
      return false;
    }
  }
  openGLLogoTexture = LoadBuiltIn(IDR_IMAGE_OPENGL_LOGO);
  if (!openGLLogoTexture) {
    ShowErrorBox("OpenGL logo loading failed");
    return false;
  }
  gpuLogoTexture = LoadBuiltIn(IDR_IMAGE_GPU_LOGO);
  if (!gpuLogoTexture) {
    ShowErrorBox("GPU logo loading failed");
    return false;
  }
  // The OpenGL logo above is loaded for Direct3D demos too, but this one is not loaded for API 4.
  if (apiCode != 4) {
    direct3DLogoTexture = LoadBuiltIn(IDR_IMAGE_DIRECT3D_LOGO);
    if (!direct3DLogoTexture) {
      ShowErrorBox("Direct3D logo loading failed");
      return false;
    }
  }
  return true;
}

// Builds two meshes of the same shape. For the torus and sphere the second is slightly smaller and
// much coarser; for the box and the data meshes both get the same size.
bool cNyx5Demo::createFurryMeshes(const FurSceneSetup &scene) {
  const float s = scene.meshScale;
  furryMesh = new cMesh();
  std::snprintf(furryMesh->name, sizeof furryMesh->name, "%s", "FurryMesh");
  furryMesh2 = new cMesh();
  std::snprintf(furryMesh2->name, sizeof furryMesh2->name, "%s", "FurryMesh2");

  // A benchmark always renders the vendor logo; the parameters, camera and
  // scale chosen before keep the kind that was set.
  if (g_runParams.runMode == kRunModeBenchmark) g_runOptions.furry_object = kFurryVexa;
  switch (scene.meshKind) {
    case kFurryVexa:
    case kFurryHd6970: {
      const char *key = FurMeshKey(scene.meshKind);
      // FurMeshKey gives a key for just the two kinds handled by this case. A further data mesh
      // needs an entry there as well, or key would be null here.
      if (!FillMeshFromData(furryMesh, key, s) || !FillMeshFromData(furryMesh2, key, s)) {
        ShowErrorBox("Mesh %s loading failed", key);
        return false;
      }
      if (scene.meshKind == kFurryHd6970) furryMesh->smoothNormalsAtSeams();
      break;
    }
    case kFurryTorus:
      // The second torus has a main size of 58 against 60 and a detail value of 20 against 200, so
      // it lies just inside the first.
      furryMesh->createTorus(60.0f, 30.0f, 200);
      furryMesh2->createTorus(58.0f, 30.0f, 20);
      break;
    case kFurrySphere:
      furryMesh->createSphere(70.0f, 50, 50);
      furryMesh2->createSphere(69.0f, 20, 20);
      break;
    case kFurryBox:
      for (cMesh *mesh : {furryMesh, furryMesh2}) {
        // Normals are computed before they are smoothed, since the smoothing works on the result.
        mesh->createBox(90.0f, 90.0f, 90.0f, 4, 4, 4);
        mesh->computeNormals();
        mesh->smoothNormalsAtSeams();
      }
      break;
    default:
      // An unknown kind adds no geometry and still counts as success.
      break;
  }
  const vec4 color{0.0f, 0.36f, 0.67f, 1.0f};
  furryMesh->setColor(&color);
  furryMesh2->setColor(&color);
  return true;
}

// Covers the seven texture pointers that the constructor nulls; a new one has to be added to both.
void cNyx5Demo::deleteTextures() {
  DeleteTexture(backgroundTexture);
  DeleteTexture(furColorTexture);
  DeleteTexture(vendorLogoTexture);
  DeleteTexture(productLogoTexture);
  DeleteTexture(openGLLogoTexture);
  DeleteTexture(direct3DLogoTexture);
  DeleteTexture(gpuLogoTexture);
}

void cNyx5Demo::terminate() {
  // Placed before the early return, so the gauge settings are restored even when init never ran.
  RestoreGaugeSettings(*this);
  if (!renderWindow) return;
  for (cGpuShader **program :
       {&furShellProgram, &texturedQuadProgram, &colorProgram, &baseMeshProgram, &radialBlurProgram})
    DeleteOwned(*program);
  DeleteOwned(renderTarget);
  for (cMesh **mesh : {&furryMesh, &furryMesh2, &quadMesh, &quadMesh2}) DeleteOwned(*mesh);
  deleteTextures();
  releaseTemperatureHistory();
  // The layer sets are global, not members. Freeing them here is what makes the next run's
  // selectFurParameters build new ones with its own parameters.
  FreeAllFurLayers();
  for (cFont *&font : fonts) DeleteOwned(font);
  // The window goes last, after the programs, render target, meshes, textures and fonts.
  renderWindow->destroy();
  DeleteOwned(renderWindow);
}

// ---------------------------------------------------------------- toggles

void cNyx5Demo::toggleFurryObject() { furryObjectVisible.store(furryObjectVisible.load() ? 0 : 1); }
void cNyx5Demo::toggleHelp() { helpVisible.store(helpVisible.load() ? 0 : 1); }
// From here on the toggles flip flags in g_runOptions and not in the demo, so their state carries
// over to later runs.
void cNyx5Demo::toggleIndicators() { FlipFlag(g_runOptions.visual_indicators); }
void cNyx5Demo::toggleGpuList() { FlipFlag(g_runOptions.render_gpu_monitor); }
void cNyx5Demo::toggleTemperatureGraphs() { FlipFlag(g_runOptions.render_temp_graphs); }
void cNyx5Demo::toggleGpuLoadMeter() { FlipFlag(g_runOptions.gpu_load_meter); }
void cNyx5Demo::toggleThermometer() { FlipFlag(g_runOptions.gpu_thermometer); }
void cNyx5Demo::toggleWireframe() { FlipFlag(g_runOptions.wireframe); }
void cNyx5Demo::togglePostFx() { FlipFlag(g_runOptions.render_post_fx); }

void cNyx5Demo::moveCameraByKeys(float speed) {
  // Windows reports the key state as seen by the calling thread's message queue, so this belongs
  // on the thread that receives the window's key messages.
  if (!GetKeyboardState(keyState)) return;
  float dx = cameraTarget.x - cameraPosition.x;
  float dy = cameraTarget.y - cameraPosition.y;
  float dz = cameraTarget.z - cameraPosition.z;
  float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // With the camera exactly on its target there is no direction to move in, and the divisions
  // below would be by zero.
  if (length == 0.0f) return;
  dx /= length;
  dy /= length;
  dz /= length;
  // The high bit of a key's byte is set while the key is held down.
  auto down = [this](int key) { return (keyState[key] & 0x80) != 0; };
  auto move = [&](float step) {
    cameraPosition.x += dx * step;
    cameraPosition.y += dy * step;
    cameraPosition.z += dz * step;
  };
  // Moves along the line to the target. From (0, 0, 150) with a speed of 0.016 the step is 1.6,
  // giving z = 148.4. Only cameraPosition changes, so the view matrix must be rebuilt by the
  // caller.
  if (down(VK_UP) || down('W')) move(100.0f * speed);
  if (down(VK_DOWN) || down('S')) move(-100.0f * speed);
}

// ------------------------------------------------------------ temperatures

int cNyx5Demo::refreshGpuRecords() {
  // Empty before init and again after releaseTemperatureHistory, so callers then see no GPUs.
  if (gpuRecords.empty()) return 0;
  return ReadGpuRecords(g_app, gpuRecords.data(), static_cast<int>(gpuRecords.size()));
}

void cNyx5Demo::sampleTemperatures(float frameDt) {
  if (gpuCount <= 0) return;
  if (!TemperatureSampleDue(temperatureClock, lastTemperatureSample, frameDt)) return;
  // The histories are made with the first sample. The range starts at 1000 and 0, so that the
  // first ordinary reading replaces both ends: 45 degrees gives a minimum and a maximum of 45.
  if (temperatureHistory.empty()) {
    temperatureRange.assign(gpuCount, TemperatureRange{1000.0f, 0.0f});
    temperatureHistory.assign(gpuCount, {});
    // An hour of samples before the first reallocation.
    for (auto &history : temperatureHistory) history.reserve(3600);
  }
  const bool logging = g_runOptions.log_temperature != 0;
  // The log is opened with the first sample taken while logging is on. If logging is switched off
  // later, the stream stays open until the destructor, without new entries.
  if (logging && !temperatureLog) {
    temperatureLog = new TemperatureXmlStream("./gpu-temperature.xml", GraphicsCardNameForLog());
  }
  for (int i = 0; i < gpuCount; ++i) {
    // Uses the demo's copy of the records, so refreshGpuRecords has to run earlier in the frame,
    // as DrawFurOverlays does.
    const float t = gpuRecords[i].temperature;
    lastTemperature = t;
    if (t > g_runResults.maxGpuTemperature) g_runResults.maxGpuTemperature = t;
    temperatureHistory[i].push_back(TemperatureSample{t, temperatureClock});
    // If the file could not be opened, the history and the maximum are still kept and just the
    // writing is skipped.
    if (logging && temperatureLog && temperatureLog->good()) {
      temperatureLog->writeTemperature(i, t, temperatureClock, g_runParams.clientWidth,
                                       g_runParams.clientHeight, g_systemInfo.msaaSamples);
    }
  }
}

void cNyx5Demo::drawTemperatureGraph(int gpu, const std::vector<TemperatureSample> &samples,
                                     float yOffset) {
  const int n = static_cast<int>(samples.size());
  // Returns before begin2D, so that the begin2D and end2D calls stay paired.
  if (n == 0) return;
  const int w = clientWidth, h = clientHeight;
  // The polyline is shared by the graphs of all GPUs and refilled for each, so its points must be
  // drawn before the next graph starts.
  if (!graphPolyline) {
    graphPolyline = new cPolyline();
    graphPolyline->setScreenSize(w, h);
    graphPolyline->setNumPoints(graphCapacity);
    graphPolyline->setColor(1.0f, 0.7f, 0.2f, 1.0f);
    graphMax = 0.0f;
    graphMin = samples[0].temperature;
  }
  graph = TemperatureGraphGeometry(w, h, LoadFlag(g_runOptions.gpu_thermometer) != 0, yOffset);
  begin2D(w, h, 0.1f, 10.0f);

  const int first = TemperatureGraphFirstSample(n);
  float highest = 0.0f;
  float lastY = graph.y0;
  // Bounded by the samples and by the polyline's capacity, and the line drawn below uses the
  // smaller of the two as well.
  for (int k = 0; first + k < n && k < graphCapacity; ++k) {
    const float t = samples[first + k].temperature;
    lastY = TemperatureGraphY(graph, t);
    const vec4 p{TemperatureGraphX(graph, k), lastY, -1.0f, 1.0f};
    graphPolyline->setPoint(k, &p);
    highest = std::max(highest, t);
  }
  // A history of zeros, as from a card without a reading, gets no trace.
  if (highest > 1.0f) drawLineStrip(std::min(n, graphCapacity));

  const float last = samples[n - 1].temperature;
  graphMin = std::min(graphMin, last);
  // Places the minimum's mark at two pixels per degree with 20 degrees on the axis: a minimum of
  // 45 lies 50 pixels above y0. graphMin has to be updated first, or the mark would lag by a
  // sample.
  drawGraphFrame(graph.y0 + (graphMin - 20.0f) * 2.0f, lastY, highest > 0.0f);
  graphMax = std::max(graphMax, last);

  char caption[128];
  // The literal is split after \xB0 because C is also a hex digit and would be read as part of the
  // escape. The casts cut off fractions, so 71.9 is shown as 71.
  std::snprintf(caption, sizeof caption, "GPU %d: %d\xB0" "C (min:%d\xB0" "C, max:%d\xB0" "C)",
                gpu + 1, static_cast<int>(last), static_cast<int>(graphMin),
                static_cast<int>(graphMax));
  int x = 0, y = 0;
  TemperatureCaptionPosition(graph, lastY, w, h, &x, &y);
  drawGraphText(x, y, caption);
  end2D();
}

void cNyx5Demo::drawGraphFrame(float minY, float lastY, bool marks) {
  const vec4 axisStart{1.0f, 0.8f, 0.0f, 1.0f};
  const vec4 xEnd{0.0f, 1.0f, 0.2f, 1.0f};
  const vec4 yEnd{1.0f, 0.0f, 0.0f, 1.0f};
  const vec4 grey{0.5f, 0.5f, 0.5f, 1.0f};
  const vec4 origin{graph.x0, graph.y0, -1.0f, 1.0f};
  drawLine(origin, axisStart, vec4{graph.x1, graph.y0, -1.0f, 1.0f}, xEnd, 1.0f, 1, 0xFFFF);
  drawLine(origin, axisStart, vec4{graph.x0, graph.yTop, -1.0f, 1.0f}, yEnd, 1.0f, 1, 0xFFFF);
  // Without a reading above zero the axes are drawn alone, without the minimum and current marks.
  if (!marks) return;
  drawLine(vec4{graph.x0, minY, -1.0f, 1.0f}, grey, vec4{graph.x1, minY, -1.0f, 1.0f}, grey, 1.0f,
           1, 0xF0F0);
  drawLine(vec4{graph.x0, lastY, -1.0f, 1.0f}, grey, vec4{graph.x1, lastY, -1.0f, 1.0f}, grey,
           1.0f, 1, 0xF0F0);
}

// Draws nothing at this level; drawTemperatureGraph calls it with the finished caption before
// end2D.
void cNyx5Demo::drawGraphText(int, int, const char *) {}

bool cNyx5Demo::releaseTemperatureHistory() {
  temperatureHistory.clear();
  // clear keeps the capacity, which is at least an hour of samples per GPU, so this asks for the
  // memory back.
  temperatureHistory.shrink_to_fit();
  temperatureRange.clear();
  DeleteOwned(graphPolyline);
  // With a count of 0, sampleTemperatures returns at once and does not index the emptied
  // gpuRecords.
  gpuCount = 0;
  gpuRecords.clear();
  gpuTexts.clear();
  return true;
}

// ---------------------------------------------------------------- Zelbench

void cNyx5Demo::logZelbenchResults() {
  // The lines go through "%s", so a percent sign in one is printed and not taken as a format.
  for (const std::string &line :
       ZelbenchSubTestLogLines(subTests, totalClothSimulations, totalFluidSimulations))
    WriteLog(&g_appLog, "%s", line.c_str());
}

// Scores the sub-tests with the preset's competition status and logs the lines that the
// calculation hands back. Calling it again logs them again.
float cNyx5Demo::computeZelScore() {
  std::vector<std::string> lines;
  const float score = ComputeZelScoreOf(subTests, IsZelbenchCompetitionPreset(g_zelbenchPreset),
                                        g_zelbenchResults, &lines);
  for (const std::string &line : lines) WriteLog(&g_appLog, "%s", line.c_str());
  return score;
}
