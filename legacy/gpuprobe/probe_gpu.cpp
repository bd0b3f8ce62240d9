/*
 * Implements the process-wide facade that probes the graphics hardware once and then answers
 * questions about it. instance() creates the render window that startup() needs; startup() gives
 * it a hidden window, and scanGraphicsHardware() copies the detected facts into the shared state
 * that many getters read. Calls that take a GPU position look up its record under g_recordsLock.
 * Live readings also require the started flag, go to the NVIDIA or AMD back end, and hand results
 * to those outputs that are not null. shutdown() undoes all this and deletes the facade object.
 */
#include "probe_gpu.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "amd_backend.h"
#include "gpu_record.h"
#include "hardware_caps.h"
#include "nv_backend.h"
#include "probe_gpu_facts.h"
#include "probe_gpu_state.h"
#include "probe_render_window.h"

namespace {

const char kDummyClass[] = "ProbeGPU_DummyW";

// Null until the first instance() call and again after shutdown(), so a later instance() builds a
// new facade with a new render window.
ProbeGPU *g_instance = nullptr;

// Guards the GPU list, the records and the started flag against the
// threads that read at the same time (monitor, render and UI threads).
// Constant-initialised: usable before and after every other static.
std::mutex g_recordsLock;

ProbeGPUState &State() { return g_probeGPUState; }

// Null before instance() has made a render window and after shutdown() has dropped it, so callers
// test the result.
HardwareCaps *Caps() {
  ProbeGPUnm::RenderWindow *window = State().currentRenderWindow;
  return window ? window->getHardwareCaps() : nullptr;
}

// N is deduced from the member, so text fields of different sizes share this one function. Without
// caps the result is an empty string, never null. Otherwise it points into the caps object itself
// and must not be used once that object is gone.
template <size_t N> const char *CapsText(char (HardwareCaps::*field)[N]) {
  HardwareCaps *caps = Caps();
  return caps ? caps->*field : "";
}

// The record at position n, or null. Call with g_recordsLock held.
GpuRecord *RecordAt(int32_t n) {
  return static_cast<GpuRecord *>(State().gpus.itemAt(n));
}

// The record at n for a live reading: null when not started or n is bad.
GpuRecord *ReadableRecordAt(int32_t n) { return State().started ? RecordAt(n) : nullptr; }

template <typename T> void Put(T *out, T value) {
  if (out)
    *out = value;
}

// Fetches one field of the record at n under the lock, or `bad`.
template <typename T, typename Get> T Field(int32_t n, T bad, Get get) {
  // The callback runs with the lock held. It must not call a facade method that takes
  // g_recordsLock, because std::mutex is not recursive.
  std::lock_guard<std::mutex> lock(g_recordsLock);
  // Stored facts do not need the started flag. After a startup that found no primary display
  // device they can still be fetched, while live readings return false.
  GpuRecord *record = RecordAt(n);
  return record ? get(record) : bad;
}

// The caller holds g_recordsLock. Outputs are written only after the back end succeeds, so a
// failed reading leaves them untouched. On success they come from the record, so a temperature the
// sensors did not report this time is the one stored earlier.
bool ReadTemperaturesLocked(GpuRecord *record, float *gpu, float *board, float *memory,
                            float *powerSupply) {
  bool ok = false;
  if (record->type == kGpuRecordNvapi)
    ok = nvReadThermal(record);
  else if (record->type == kGpuRecordAdl)
    ok = AMD_Display_Library_ReadGpuTemperature(record);
  if (!ok)
    return false;
  Put(gpu, record->gpuTemperature);
  Put(board, record->boardTemperature);
  Put(memory, record->memoryTemperature);
  Put(powerSupply, record->powerSupplyTemperature);
  return true;
}

// A database column cached in the record: looked up again while it is 0.
int32_t CachedDbValue(int32_t n, int32_t GpuRecord::*field,
                      int32_t (*column)(int32_t vendorId, int32_t row)) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = RecordAt(n);
  if (!record)
    return 0;
  // Zero means not known yet. If the row is found and the column gives 180, the field becomes 180
  // and later calls skip the search. A missing row or a value of 0 or less is not stored, so the
  // caller gets 0 and the next call searches again.
  if (record->*field == 0) {
    // The row belongs to this vendor's part of the database, which is why the column function is
    // given the vendor id along with it.
    const int32_t row = HardwareCaps::findGpuRow(record->pciVendorId, record->pciDeviceId);
    if (row >= 0) {
      const int32_t value = column(record->pciVendorId, row);
      if (value > 0)
        record->*field = value;
    }
  }
  return record->*field;
}

}  // namespace

// ---- Lifecycle -------------------------------------------------------------------

ProbeGPU *ProbeGPU::instance() {
  if (g_instance)
    return g_instance;
  // The first call also makes the render window and selects it as current. startup() returns false
  // without one, so instance() has to come first.
  g_instance = new ProbeGPU();
  auto *window = new ProbeGPUnm::RenderWindow();
  State().renderWindows.append(window);
  State().currentRenderWindow = window;
  return g_instance;
}

// Deletes the facade object only. The render windows and the records are released by shutdown(),
// which calls this near its end.
void ProbeGPU::destroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

// True does not promise live readings: it is also returned when a probe already exists or when no
// primary display device was found. isHardwareFound() tells the last case apart. False means that
// there was no render window with caps, or that the hidden window or its initialisation failed.
bool ProbeGPU::startup(int32_t x, int32_t y, int32_t width, int32_t height, int32_t glMajor,
                       int32_t glMinor, uint8_t debug) {
  ProbeGPUState &state = State();
  LogChannel &log = state.log;
  log.write("ProbeGPU::startup()");
  {
    // A probe that found no primary display device keeps its hidden window
    // and records until shutdown: probing again would add every NVIDIA
    // record a second time and lose the first window and its context.
    std::lock_guard<std::mutex> lock(g_recordsLock);
    if (state.started || state.hiddenWindow)
      return true;
  }
  ProbeGPUnm::RenderWindow *window = state.currentRenderWindow;
  if (!window || !window->getHardwareCaps())
    return false;

  log.write("ProbeGPU::startup() - ProbeGPU_DummyW");
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA existing;
  // Registering a class name a second time in the same module fails, so an existing registration
  // is reused. If the registration itself fails, CreateWindowExA below returns null and the error
  // path handles it.
  if (!GetClassInfoA(module, kDummyClass, &existing)) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ProbeGPU_DummyWndProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kDummyClass;
    RegisterClassA(&windowClass);
  }
  // Without WS_VISIBLE the window stays off the screen. The two clip styles are the ones Windows
  // asks for on a window that gets an OpenGL pixel format.
  state.hiddenWindow = CreateWindowExA(0, kDummyClass, "ProbeGPU Dummy Win",
                                       WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width,
                                       height, nullptr, nullptr, module, nullptr);
  // The null test comes first, so init() is called only with a real window.
  if (!state.hiddenWindow ||
      !window->init(state.hiddenWindow, width, height, 32, 24, 8, 0, glMajor, glMinor,
                    debug != 0)) {
    // The window goes before its class, since Windows refuses to unregister a class that still has
    // windows.
    if (state.hiddenWindow)
      DestroyWindow(state.hiddenWindow);
    // Reset so that the next startup() tries again; a leftover handle would make the check at the
    // top report success without probing.
    state.hiddenWindow = nullptr;
    UnregisterClassA(kDummyClass, module);
    return false;
  }
  log.write("ProbeGPU::startup() - ProbeGPU_DummyW OK.");
  HardwareCaps *caps = window->getHardwareCaps();
  caps->dcOwnedByHiddenWindow = 1;

  state.hardwareFound = caps->isPrimaryDeviceFound() ? 1 : 0;
  if (!state.hardwareFound)
    return true;

  log.write("ProbeGPU::startup() - scanGraphicsHardware()");
  scanGraphicsHardware();
  log.write("ProbeGPU::startup() - scanGraphicsHardware() OK.");
  {
    // Readers see the records only from here on.
    std::lock_guard<std::mutex> lock(g_recordsLock);
    state.started = 1;
  }
  log.write("ProbeGPU::startup() OK.");
  return true;
}

// Returns whether live readings had been enabled. False therefore has two meanings: nothing was
// there to release, or a probe without a primary display device was released just now.
bool ProbeGPU::shutdown() {
  ProbeGPUState &state = State();
  bool wasStarted;
  {
    // Waits for a reading in progress; readings after this return false,
    // and no accessor sees the records while they are freed.
    std::lock_guard<std::mutex> lock(g_recordsLock);
    wasStarted = state.started != 0;
    // A probe without a primary display device was never started, but its
    // window, context, records and driver libraries are released all the same.
    if (!wasStarted && !state.hiddenWindow)
      return false;
    state.started = 0;
    // The extension list points into the names that the release frees.
    state.extensions.clear();
    // Deleting the windows leaves the list nodes alone, so node->next stays readable; the list is
    // cleared only after the walk.
    for (PtrListNode *node = state.renderWindows.first(); node; node = node->next) {
      auto *window = static_cast<ProbeGPUnm::RenderWindow *>(node->item);
      window->release();
      delete window;
    }
    state.renderWindows.clear();
    // From here Caps() returns null, so getters that read the caps fall back to their empty
    // values.
    state.currentRenderWindow = nullptr;
  }
  // Destroyed after the render windows have released what they held on it, and outside the lock,
  // because DestroyWindow runs the window procedure before it returns. The class can be
  // unregistered only once the window is gone.
  if (state.hiddenWindow)
    DestroyWindow(state.hiddenWindow);
  state.hiddenWindow = nullptr;
  UnregisterClassA(kDummyClass, GetModuleHandleA(nullptr));
  destroyInstance();
  // The facade object no longer exists and the started flag is already 0, so the result has to
  // come from the local copy.
  return wasStarted;
}

// Copies what detection left in the caps into the shared state. startup() calls it before it sets
// the started flag. Text is copied with snprintf, which cuts it to the size of the target and
// always terminates it.
void ProbeGPU::scanGraphicsHardware() {
  ProbeGPUState &state = State();
  HardwareCaps *caps = Caps();
  if (!caps)
    return;

  // Found first because the name and the shader count below depend on it. A negative row means
  // that the adapter is not in the database; the name then comes from the adapter text of the
  // caps.
  state.primaryDbRow = caps->findPrimaryGpuRow();
  std::snprintf(state.primaryGpuName, sizeof state.primaryGpuName, "%s",
                state.primaryDbRow >= 0 ? caps->getDbFullName(state.primaryDbRow)
                                        : caps->primaryAdapter);

  // Initialised by position, so these values must stay in the order of the struct's fields.
  DriverDescriptionFacts facts = {caps->vendorCode, caps->nvCplDriver, caps->driverDate,
                                  caps->openGLDriverName, caps->driverVersion,
                                  caps->catalystVersion};
  FormatDriverDescription(facts, state.driverDescription, sizeof state.driverDescription);

  // Without a database row the shader count in the state keeps its earlier value.
  if (state.primaryDbRow >= 0)
    state.primaryShaderCount = caps->getDbUnifiedShaders(state.primaryDbRow);

  // The candidates differ in unit: the frame buffer is passed in KB, the control-panel figure in
  // MB. The frame-buffer size is 0 when the NVIDIA enumeration has no GPU at index 0, so the other
  // sources are passed along too.
  state.graphicsMemoryMb = GraphicsMemoryMb(caps->vendorCode, nvPhysicalFrameBufferKb(*caps, 0),
                                            caps->nvCplMemoryMb, caps->registryMemorySize);
  state.primaryVendorId = caps->primaryVendorId;
  state.primaryDeviceId = caps->primaryDeviceId;
  // For any other vendor the count keeps its earlier value.
  if (caps->vendorCode == kVendorNvidia)
    state.logicalGpuCount = caps->nvLogicalGpuCount;
  else if (caps->vendorCode == kVendorAmd)
    state.logicalGpuCount = caps->amdMultiGpuCount;

  std::snprintf(state.cpuName, sizeof state.cpuName, "%s", caps->cpuName);
  std::snprintf(state.osName, sizeof state.osName, "%s", caps->osName);

  state.glMajor = caps->glMajor;
  state.glMinor = caps->glMinor;
  state.maxTextureSize = caps->maxTextureSize;
  state.maxViewportWidth = caps->maxViewportWidth;
  if (caps->glVersion[0])
    std::snprintf(state.glVersion, sizeof state.glVersion, "%s", caps->glVersion);
  state.maxTessLevel = caps->maxTessGenLevel;
  // Emptied first so that another scan replaces the names instead of listing them twice. The items
  // are shared with the caps list, not copied.
  state.extensions.clear();
  for (PtrListNode *node = caps->extensions.first(); node; node = node->next)
    state.extensions.append(node->item);
  state.glExtensionCount = caps->glExtensionCount;
  state.wglExtensionCount = caps->wglExtensionCount;
}

// ---- System and primary adapter ----------------------------------------------------

bool ProbeGPU::isHardwareFound() { return State().hardwareFound != 0; }

int32_t ProbeGPU::getPrimaryVendorCode() {
  HardwareCaps *caps = Caps();
  return caps ? caps->vendorCode : kVendorNone;
}

int32_t ProbeGPU::getPrimaryVendorId() { return State().primaryVendorId; }
int32_t ProbeGPU::getPrimaryDeviceId() { return State().primaryDeviceId; }
const char *ProbeGPU::getPrimaryGpuName() { return State().primaryGpuName; }

// On NVIDIA the driver's core count for the first enumerated GPU is preferred. If that call fails
// it gives 0, and the count taken from the database during the scan is returned instead.
int32_t ProbeGPU::getPrimaryShaderCount() {
  HardwareCaps *caps = Caps();
  if (caps && caps->vendorCode == kVendorNvidia) {
    const int32_t cores = nvGetCoreCount(*caps, 0);
    if (cores > 0)
      return cores;
  }
  return State().primaryShaderCount;
}

int32_t ProbeGPU::getGraphicsMemorySize() { return State().graphicsMemoryMb; }
int32_t ProbeGPU::getLogicalGpuCount() { return State().logicalGpuCount; }
const char *ProbeGPU::getDriverDescription() { return State().driverDescription; }
const char *ProbeGPU::getDriverVersion() { return CapsText(&HardwareCaps::driverVersion); }
const char *ProbeGPU::getDriverDate() { return CapsText(&HardwareCaps::driverDate); }
const char *ProbeGPU::getCatalystVersion() { return CapsText(&HardwareCaps::catalystVersion); }
const char *ProbeGPU::getReleaseVersion() { return CapsText(&HardwareCaps::releaseVersion); }
const char *ProbeGPU::getNvDriverBranch() { return CapsText(&HardwareCaps::nvBranch); }

int32_t ProbeGPU::getNvDriverVersion() {
  HardwareCaps *caps = Caps();
  return caps ? caps->nvDriverVersion : 0;
}

const char *ProbeGPU::getGLRenderer() { return CapsText(&HardwareCaps::glRenderer); }
const char *ProbeGPU::getGLVersionString() { return State().glVersion; }
int32_t ProbeGPU::getGLMajorVersion() { return State().glMajor; }
int32_t ProbeGPU::getGLMinorVersion() { return State().glMinor; }
int32_t ProbeGPU::getMaxTextureSize() { return State().maxTextureSize; }
int32_t ProbeGPU::getMaxViewportSize() { return State().maxViewportWidth; }
float ProbeGPU::getMaxTessLevel() { return static_cast<float>(State().maxTessLevel); }
int32_t ProbeGPU::getExtensionListSize() { return State().extensions.getCount(); }
int32_t ProbeGPU::getGLExtensionCount() { return State().glExtensionCount; }
int32_t ProbeGPU::getWGLExtensionCount() { return State().wglExtensionCount; }

// Measured on the first request and then kept in the caps. Zero stands for not measured, so a
// measurement that yields 0 is repeated on the next call.
uint32_t ProbeGPU::getCpuSpeed() {
  HardwareCaps *caps = Caps();
  if (!caps)
    return 0;
  if (caps->cpuMhz == 0)
    caps->cpuMhz = MeasureCpuMhz();
  return caps->cpuMhz;
}

const char *ProbeGPU::getCpuName() { return State().cpuName; }
const char *ProbeGPU::getOsName() { return State().osName; }

// The size is in KB, unlike the graphics memory sizes, which are in MB.
int32_t ProbeGPU::getSystemMemory() {
  HardwareCaps *caps = Caps();
  return caps ? caps->totalMemoryKb : 0;
}

int32_t ProbeGPU::getProcessorCount() {
  HardwareCaps *caps = Caps();
  return caps ? caps->processorCount : 0;
}

// ---- Per-GPU facts -------------------------------------------------------------------

int32_t ProbeGPU::getGpuCount() {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  return State().gpus.getCount();
}

// Changes which GPU a position stands for, so a position obtained before the call may address
// another GPU afterwards. Returns false only for an empty list; a single record needs no sorting.
bool ProbeGPU::sortGpusByBus() {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  PtrList &gpus = State().gpus;
  const int32_t count = gpus.getCount();
  if (count == 0)
    return false;
  if (count == 1)
    return true;
  // Two parallel arrays: buses[i] is the key of records[i]. The sort receives both so that each
  // record can move with its key.
  std::vector<int32_t> buses;
  std::vector<void *> records;
  for (PtrListNode *node = gpus.first(); node; node = node->next) {
    records.push_back(node->item);
    buses.push_back(static_cast<GpuRecord *>(node->item)->busNumber);
  }
  BubbleSortInts(buses.data(), count, records.data());
  // The vector holds the record pointers while the list is empty. The lock is kept until the list
  // is rebuilt, so no reader that takes it sees a partly filled list.
  gpus.clear();
  for (void *record : records)
    gpus.append(record);
  return true;
}

// -1 marks a missing record because 0 is a valid PCI bus number.
int32_t ProbeGPU::getGpuBusId(int32_t n) {
  return Field(n, -1, [](GpuRecord *r) { return r->busNumber; });
}

const char *ProbeGPU::getGpuName(int32_t n) {
  // The type is spelled out because nullptr alone would be deduced as std::nullptr_t, to which the
  // name cannot be converted. The lock covers fetching the pointer, not the caller's later use of
  // the text.
  return Field<const char *>(n, nullptr, [](GpuRecord *r) { return r->name; });
}

const char *ProbeGPU::getGpuCodename(int32_t n) {
  return Field<const char *>(n, nullptr, [](GpuRecord *r) { return r->codename; });
}

// The ids stored in the record are copied under one lock, so all four belong to the same GPU even
// if another thread sorts the list.
bool ProbeGPU::getGpuPciIds(int32_t n, int32_t *vendorId, int32_t *deviceId,
                            int32_t *subsystemVendorId, int32_t *subsystemDeviceId) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = RecordAt(n);
  if (!record)
    return false;
  Put(vendorId, record->pciVendorId);
  Put(deviceId, record->pciDeviceId);
  Put(subsystemVendorId, record->pciSubsystemVendorId);
  Put(subsystemDeviceId, record->pciSubsystemDeviceId);
  return true;
}

// A missing record gives -1, while a stored 0 is returned as it is; there is no later database
// lookup as for the shader counts.
int32_t ProbeGPU::getGpuTextureUnits(int32_t n) {
  return Field(n, -1, [](GpuRecord *r) { return r->dbTextureUnits; });
}

int32_t ProbeGPU::getGpuRops(int32_t n) {
  return Field(n, -1, [](GpuRecord *r) { return r->dbRops; });
}

// Returns 0 both for a missing record and for a board power that neither the record nor the
// database supplies.
int32_t ProbeGPU::getGpuTdp(int32_t n) {
  return CachedDbValue(n, &GpuRecord::boardPowerWatts, &HardwareCaps::getDbTdp);
}

int32_t ProbeGPU::getGpuUnifiedShaders(int32_t n) {
  return CachedDbValue(n, &GpuRecord::unifiedShaders, &HardwareCaps::getDbUnifiedShaders);
}

int32_t ProbeGPU::getGpuVertexShaders(int32_t n) {
  return CachedDbValue(n, &GpuRecord::vertexShaders, &HardwareCaps::getDbVertexShaders);
}

int32_t ProbeGPU::getGpuPixelShaders(int32_t n) {
  return CachedDbValue(n, &GpuRecord::pixelShaders, &HardwareCaps::getDbPixelShaders);
}

int32_t ProbeGPU::getGpuShaderPipeCount(int32_t n) {
  return Field(n, 0, [](GpuRecord *r) { return r->shaderPipeCount; });
}

int32_t ProbeGPU::getGpuPartitionCount(int32_t n) {
  return Field(n, 0, [](GpuRecord *r) { return r->memoryPartitionCount; });
}

int32_t ProbeGPU::getGpuPcieWidth(int32_t n) {
  return Field(n, 0, [](GpuRecord *r) { return r->pcieLanes; });
}

int32_t ProbeGPU::getGpuMemorySize(int32_t n) {
  return Field(n, 0, [](GpuRecord *r) { return r->memorySizeMb; });
}

// The location text is cut to fit and terminated: a buffer of 4 bytes receives at most 3
// characters. A null buffer or a size of 0 skips the text, and the width is still delivered.
bool ProbeGPU::getGpuMemoryBus(int32_t n, int32_t *width, char *location, size_t locationSize) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = RecordAt(n);
  if (!record)
    return false;
  Put(width, record->memoryBusWidth);
  if (location && locationSize > 0)
    std::snprintf(location, locationSize, "%s", GpuMemoryLocationText(record->memoryLocation));
  return true;
}

const char *ProbeGPU::getGpuMemoryType(int32_t n) {
  return Field<const char *>(n, nullptr, [](GpuRecord *r) { return r->memoryType; });
}

const char *ProbeGPU::getGpuDriverVersion(int32_t n) {
  return Field<const char *>(n, nullptr, [](GpuRecord *r) { return r->driverVersion; });
}

const char *ProbeGPU::getGpuBiosString(int32_t n) {
  return Field<const char *>(n, nullptr, [](GpuRecord *r) { return r->biosString; });
}

int32_t ProbeGPU::getGpuPerfLevelCount(int32_t n) {
  return Field(n, 0, [](GpuRecord *r) { return r->perfLevelCount; });
}

// ---- Live readings ------------------------------------------------------------------

bool ProbeGPU::readGpuTemperatures(int32_t n, float *gpu, float *board, float *memory,
                                   float *powerSupply) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  return record && ReadTemperaturesLocked(record, gpu, board, memory, powerSupply);
}

// A failed reading also gives 0, so a caller that must tell it from a real 0 should use
// readGpuTemperatures().
float ProbeGPU::readGpuTemperature(int32_t n) {
  float gpu = 0.0f;
  return readGpuTemperatures(n, &gpu, nullptr, nullptr, nullptr) ? gpu : 0.0f;
}

// On NVIDIA, success means that at least one of speed and level was read. The other output then
// carries the value already in the record.
bool ProbeGPU::readGpuFan(int32_t n, float *percent, float *rpm) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  if (!record)
    return false;
  bool ok = false;
  if (record->type == kGpuRecordNvapi)
    ok = nvReadFan(record);
  else if (record->type == kGpuRecordAdl)
    ok = AMD_Display_Library_ReadFanSpeed(record);
  if (!ok)
    return false;
  Put(percent, record->fanPercent);
  Put(rpm, record->fanRpm);
  return true;
}

bool ProbeGPU::readGpuUsage(int32_t n, float *gpuLoad, float *memoryControllerLoad) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  if (!record)
    return false;
  bool ok = false;
  if (record->type == kGpuRecordNvapi)
    ok = nvReadUsages(record);
  else if (record->type == kGpuRecordAdl)
    ok = AMD_Display_Library_ReadGpuActivity(record);
  if (!ok)
    return false;
  // Copied under the same lock as the reading, so another thread cannot replace the values in
  // between.
  Put(gpuLoad, record->gpuLoad);
  Put(memoryControllerLoad, record->memoryControllerLoad);
  return true;
}

// Only NVIDIA records are served. When the driver reports 0 KB of dedicated memory, the percentage
// is the one stored earlier.
bool ProbeGPU::readGpuMemoryUsage(int32_t n, uint32_t *dedicatedKb, uint32_t *availableKb,
                                  float *usedPercent) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  if (!record || record->type != kGpuRecordNvapi || !nvReadMemoryUsage(record))
    return false;
  Put(dedicatedKb, record->dedicatedVideoMemoryKb);
  Put(availableKb, record->availableVideoMemoryKb);
  Put(usedPercent, record->memoryUsed);
  return true;
}

bool ProbeGPU::getGpuPerfLevel(int32_t n, int32_t k, uint32_t *id, float *gpuMhz,
                               float *memoryMhz, float *shaderMhz, float *volts) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  if (!record)
    return false;
  if (record->type == kGpuRecordNvapi)
    return nvGetPerfLevel(record, k, id, gpuMhz, memoryMhz, shaderMhz, volts);
  // The AMD reader runs before the range test, so k is checked against the count and the table as
  // they stand after that call. With a count of 3, k may be 0 to 2.
  if (record->type != kGpuRecordAdl || !AMD_Display_Library_ReadPerfLevels(record, true) ||
      k < 0 || k >= record->perfLevelCount || !record->perfLevels)
    return false;
  const PerfLevel &level = record->perfLevels[k];
  Put(id, level.levelId);
  Put(gpuMhz, level.gpuMhz);
  Put(memoryMhz, level.memoryMhz);
  Put(shaderMhz, level.shaderMhz);
  Put(volts, level.coreVolts);
  return true;
}

bool ProbeGPU::readGpuCurrentPerfLevel(int32_t n, int32_t *id, float *gpuMhz, float *memoryMhz,
                                       float *shaderMhz, float *volts) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  if (!record)
    return false;
  if (record->type == kGpuRecordNvapi)
    return nvGetCurrentPerfLevel(record, id, gpuMhz, memoryMhz, shaderMhz, volts);
  // The AMD reader writes the caller's outputs directly and has none for a shader clock, so that
  // one is set to 0 after success.
  if (record->type != kGpuRecordAdl ||
      !AMD_Display_Library_ReadCurrentActivity(record, id, gpuMhz, memoryMhz, volts))
    return false;
  Put(shaderMhz, 0.0f);
  return true;
}

// No type test is needed here: the NVIDIA reader returns false for a record of another back end.
// The same holds for the limit, voltage, clock and interrupt readings below.
bool ProbeGPU::readGpuPower(int32_t n, float *percent, uint32_t *milliwatts) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  return record && nvReadPowerTopology(record, percent, milliwatts);
}

// Differs from readGpuPower() in its source: the driver's power policies, not its power topology.
bool ProbeGPU::readGpuPowerLimit(int32_t n, float *percent, uint32_t *milliwatts) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  return record && nvReadPowerPolicies(record, percent, milliwatts);
}

bool ProbeGPU::readGpuVoltage(int32_t n, float *volts) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  return record && nvReadVoltage(record, volts);
}

// The clock type goes through unchecked, because the back end treats any value other than 0, 1 or
// 2 as a request for the current clocks.
bool ProbeGPU::readGpuClocks(int32_t n, int32_t clockType, int32_t *graphicsMhz,
                             int32_t *memoryMhz) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  return record && nvReadClocks(record, clockType, graphicsMhz, memoryMhz);
}

bool ProbeGPU::getGpuIrq(int32_t n, int32_t *irq) {
  std::lock_guard<std::mutex> lock(g_recordsLock);
  GpuRecord *record = ReadableRecordAt(n);
  if (!record || !nvReadIrq(record))
    return false;
  Put(irq, record->interruptLine);
  return true;
}

// ---- OpenCL ---------------------------------------------------------------------------

namespace {

// The state keeps the table as an untyped pointer, so it is cast before indexing. An entry not
// marked valid is treated like a bad index. Its slot still counts: with three entries and entry 1
// invalid, index 2 remains usable while index 1 gives null.
const OpenCLPlatformEntry *Platform(int32_t j) {
  const ProbeGPUState &state = State();
  if (!state.openClPlatforms || j < 0 || j >= state.openClPlatformCount)
    return nullptr;
  const auto *platform = static_cast<const OpenCLPlatformEntry *>(state.openClPlatforms) + j;
  return platform->valid ? platform : nullptr;
}

// Built on Platform(), so a bad or invalid platform gives null before its device table is touched.
const OpenCLDeviceEntry *Device(int32_t j, int32_t k) {
  const OpenCLPlatformEntry *platform = Platform(j);
  if (!platform || !platform->devices || k < 0 || k >= platform->deviceCount)
    return nullptr;
  return platform->devices + k;
}

}  // namespace

// Counts table slots, including entries not marked valid, so a caller looping up to this number
// must expect a null vendor.
int32_t ProbeGPU::getOpenCLPlatformCount() { return State().openClPlatformCount; }

const char *ProbeGPU::getOpenCLPlatformVendor(int32_t j) {
  const OpenCLPlatformEntry *platform = Platform(j);
  return platform ? platform->vendor : nullptr;
}

int32_t ProbeGPU::getOpenCLDeviceCount(int32_t j) {
  const OpenCLPlatformEntry *platform = Platform(j);
  return platform ? platform->deviceCount : 0;
}

const char *ProbeGPU::getOpenCLDeviceName(int32_t j, int32_t k) {
  const OpenCLDeviceEntry *device = Device(j, k);
  return device ? device->name : nullptr;
}

// The result is a set of type bits; 0, with no bit set, stands for a missing device.
uint64_t ProbeGPU::getOpenCLDeviceType(int32_t j, int32_t k) {
  const OpenCLDeviceEntry *device = Device(j, k);
  return device ? device->typeBits : 0;
}

int32_t ProbeGPU::getOpenCLComputeUnits(int32_t j, int32_t k) {
  const OpenCLDeviceEntry *device = Device(j, k);
  return device ? device->computeUnits : 0;
}

// As with the compute units, 0 is returned when the platform or device index is bad.
int32_t ProbeGPU::getOpenCLClockFrequency(int32_t j, int32_t k) {
  const OpenCLDeviceEntry *device = Device(j, k);
  return device ? device->clockMhz : 0;
}
