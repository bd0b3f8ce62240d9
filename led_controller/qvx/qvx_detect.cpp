// QVX start-up, detection through NVAPI and ADL, and shutdown.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvx.h"
#include "qvx_internal.h"

using namespace gpu_sensors;

// Built closed and disabled during static construction.
QvxLogger g_qvxLogger;

namespace {

// Borrowed, never deleted here. The accessors look at these on each call, so changing a port
// between QvxStart and QvxStop would send the unload to a different port than the one that was
// loaded.
NvPort *g_testNv = nullptr;
AdlPort *g_testAdl = nullptr;

// One missing name from this list makes QvxInitAdl give up on the whole AMD back end; optional
// names are instead noted one by one in QvxAdlEntries.
const char *const kRequiredAdlEntries[] = {
    "ADL_Main_Control_Create",     "ADL_Main_Control_Destroy", "ADL_Adapter_NumberOfAdapters_Get",
    "ADL_Adapter_AdapterInfo_Get", "ADL_Adapter_Active_Get",   "ADL_Overdrive_Caps",
};

// Cuts the text to N - 1 characters and always terminates it; null becomes "". The source must
// itself be terminated, which is why texts filled in by a driver are copied with a "%.*s" bound
// instead.
template <size_t N> void CopyText(char (&dst)[N], const char *src) {
  std::snprintf(dst, N, "%s", src ? src : "");
}

// The library allocates what it hands back through this (standard call).
void *__stdcall AdlMainAlloc(int size) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

// Leaves the name alone because the back ends differ: the NVIDIA path keeps the driver's name, the
// AMD path takes the database's.
void ApplyDbRow(QvxGpuRecord *record, int32_t vendor, int32_t row) {
  // A core count already in the record wins over the database; the fields below are overwritten,
  // with 0 where the database has no number.
  if (record->unifiedShaders == 0)
    record->unifiedShaders = GpuDb_GetCores(vendor, row);
  record->textureUnits = GpuDb_GetTextureUnits(vendor, row);
  record->rops = GpuDb_GetRops(vendor, row);
  record->boardPowerWatts = GpuDb_GetTdpWatts(vendor, row);
  CopyText(record->codename, GpuDb_GetCodename(vendor, row));
}

// An id wider than 16 bits becomes -1 instead of being cut down to some other device's id: 0x11C0
// stays 0x11C0, 0x111C0 gives -1.
int32_t Id32(uint64_t id) { return id > 0xFFFF ? -1 : static_cast<int32_t>(id); }

// The Overdrive version an adapter reports: 5 or 6, else 0 (also when the
// caps call fails or Overdrive is not supported).
int32_t OverdriveVersionOf(AdlPort &port, int adapter) {
  int supported = 0, enabled = 0, version = 0;
  if (port.OverdriveCaps(adapter, &supported, &enabled, &version) != AdlStatus::Ok || !supported)
    return 0;
  // Any other version is reported as unknown, so 7 gives 0.
  return version == 5 || version == 6 ? version : 0;
}

}  // namespace

NvPort &QvxNvPort() { return g_testNv ? *g_testNv : ProcessNvPort(); }
AdlPort &QvxAdlPort() { return g_testAdl ? *g_testAdl : ProcessAdlPort(); }

void QvxSetPorts(NvPort *nv, AdlPort *adl) {
  g_testNv = nv;
  g_testAdl = adl;
}

void QvxLogger_Close() { g_qvxLogger.close(); }

// The list exists from the first call on, so counting and indexing work before QvxStart and after
// QvxStop. The nvapi and adl pointers are null outside that span and must be checked.
QvxMonitor &QvxInstance() {
  // Never freed: the records it points to are freed by QvxStop.
  static QvxMonitor *monitor = [] {
    QvxMonitor *m = new QvxMonitor;
    m->gpus = new QvxGpuList;
    return m;
  }();
  return *monitor;
}

// The list owns the record and its position is the GPU index, so creation order matters. Growing
// the list moves only pointers; a record's address stays valid until QvxFreeGpuRecords.
QvxGpuRecord *QvxNewGpuRecord() {
  QvxGpuRecord *record = new QvxGpuRecord;
  QvxInstance().gpus->push_back(record);
  return record;
}

void QvxFreeGpuRecords() {
  QvxGpuList &gpus = *QvxInstance().gpus;
  for (QvxGpuRecord *record : gpus)
    delete record;
  gpus.clear();
}

int QvxGpuCount() { return static_cast<int>(QvxInstance().gpus->size()); }

QvxGpuRecord *QvxGpu(int index) {
  const QvxGpuList &gpus = *QvxInstance().gpus;
  return index >= 0 && index < static_cast<int>(gpus.size()) ? gpus[index] : nullptr;
}

// Needs the PCI ids filled in and must run after the last ordinary write to the name, or that
// write would undo the override.
void ApplyBoardNameOverrides(QvxGpuRecord *record) {
  if (!record)
    return;
  if (record->pciVendorId == kQvxVendorAmd && record->pciDeviceId == 0x68F9 &&
      record->pciSubsystemDeviceId == 0x2126)
    CopyText(record->name, "AMD Radeon HD 6350");
  if (record->pciVendorId == kQvxVendorNvidia && record->pciDeviceId == 0x11C0 &&
      record->pciSubsystemVendorId == kQvxOwnBoardSubsystemVendor &&
      record->pciSubsystemDeviceId == kQvxOwnBoardSubsystemDevice)
    CopyText(record->name, kQvxOwnBoardName);
}

// ---- Start and stop --------------------------------------------------------------

bool QvxStart() {
  QvxLogger &log = g_qvxLogger;
  log.write("Initializing QVX v%d.%d.%d ...", 0, 1, 5);
  QvxMonitor &monitor = QvxInstance();
  if (!monitor.nvapi)
    monitor.nvapi = new QvxNvapiState;
  // Running before QvxInitAdl is what puts the NVIDIA records first in the list.
  QvxInitNvapi();
  if (!monitor.adl)
    monitor.adl = new QvxAdlState;
  QvxInitAdl();

  const int count = QvxGpuCount();
  log.write("Num GPUs detected: %d", count);
  for (int i = 0; i < count; ++i) {
    const QvxGpuRecord *r = QvxGpu(i);
    log.write("- GPU %d - name: %s", i, r->name);
    log.write("- GPU %d - codename: %s", i, r->codename);
    log.write("- GPU %d - cores: %d", i, r->unifiedShaders);
    log.write("- GPU %d - TDP: %dW", i, r->boardPowerWatts);
  }
  log.write("QVX initialization ok.");
  return true;
}

bool QvxStop() {
  g_qvxLogger.write("Stopping and cleaning up QVX ...");
  // Must come before the adl state is deleted: it reads the loaded flag there and frees the
  // adapter buffer, which QvxAdlState has no destructor to free.
  QvxShutdownAdl();
  QvxNvPort().Unload();
  QvxFreeGpuRecords();
  QvxMonitor &monitor = QvxInstance();
  delete monitor.adl;
  monitor.adl = nullptr;
  delete monitor.nvapi;
  monitor.nvapi = nullptr;
  g_qvxLogger.write("QVX stopped ok.");
  return true;
}

// ---- NVIDIA ------------------------------------------------------------------------

bool QvxInitNvapi() {
  QvxNvapiState *state = QvxInstance().nvapi;
  NvPort &port = QvxNvPort();
  if (!state || !port.Load() || port.Initialize() != NvStatus::Ok)
    return false;

  char text[kNvShortStringSize] = {};
  if (port.GetInterfaceVersionString(text) == NvStatus::Ok)
    g_qvxLogger.write("NVAPI version: %.*s", kNvShortStringSize, text);
  NvDisplayDriverVersion driver{};
  // NVAPI checks the version field of a structure passed in, so it has to be set before the call.
  driver.version = kNvDisplayDriverVersionVersion;
  if (port.GetDisplayDriverVersion(nullptr, &driver) == NvStatus::Ok) {
    // The precision bounds what is read from the driver's array, which may lack a terminator; the
    // size bounds what is written.
    std::snprintf(state->buildBranch, sizeof state->buildBranch, "%.*s", kNvShortStringSize,
                  driver.buildBranch);
    std::snprintf(state->adapter, sizeof state->adapter, "%.*s", kNvShortStringSize, driver.adapter);
    state->driverVersion = static_cast<int32_t>(driver.driverVersion);
    g_qvxLogger.write("NVAPI - driver version: %s --- %d --- %s", state->buildBranch,
                      state->driverVersion, state->adapter);
  }

  // Counts are the driver's: only what the arrays hold is used.
  uint32_t count = 0;
  if (port.EnumPhysicalGpus(state->physicalGpus, &count) == NvStatus::Ok)
    state->physicalGpuCount = std::min<uint32_t>(count, kNvMaxPhysicalGpus);
  count = 0;
  if (port.EnumLogicalGpus(state->logicalGpus, &count) == NvStatus::Ok)
    state->logicalGpuCount = std::min<uint32_t>(count, kNvMaxLogicalGpus);

  for (uint32_t i = 0; i < state->physicalGpuCount; ++i) {
    const NvPhysicalGpuHandle gpu = state->physicalGpus[i];
    QvxGpuRecord *record = QvxNewGpuRecord();
    record->nvHandle = gpu;
    // Set ahead of the id query, so that a GPU whose query fails still counts as NVIDIA's, with
    // device id 0.
    record->pciVendorId = kQvxVendorNvidia;
    uint32_t value = 0;
    if (port.GetBusId(gpu, &value) == NvStatus::Ok)
      record->busNumber = static_cast<int32_t>(value);
    if (port.GetBusSlotId(gpu, &value) == NvStatus::Ok)
      record->busSlot = static_cast<int32_t>(value);
    NvPciIdentifiers ids{};
    if (port.GetPciIdentifiers(gpu, &ids) == NvStatus::Ok) {
      // Each value packs the vendor in its low half and the device in its high half: 0x11C010DE
      // gives vendor 0x10DE and device 0x11C0.
      record->pciVendorId = ids.deviceId & 0xFFFF;
      record->pciDeviceId = ids.deviceId >> 16;
      record->pciSubsystemVendorId = ids.subSystemId & 0xFFFF;
      record->pciSubsystemDeviceId = ids.subSystemId >> 16;
    }
    char name[kNvShortStringSize] = {};
    if (port.GetFullName(gpu, name) == NvStatus::Ok)
      std::snprintf(record->name, sizeof record->name, "%.*s", kNvShortStringSize, name);
    const int32_t vendor = Id32(record->pciVendorId);
    const int32_t row = GpuDb_FindRow(vendor, Id32(record->pciDeviceId));
    if (row >= 0)
      ApplyDbRow(record, vendor, row);  // the name stays NVAPI's
    ApplyBoardNameOverrides(record);
  }
  return true;
}

// ---- AMD ----------------------------------------------------------------------------

bool QvxInitAdl() {
  QvxAdlState *state = QvxInstance().adl;
  AdlPort &port = QvxAdlPort();
  if (!state || !port.Load())
    return false;
  // Set before the first check that can fail, because QvxShutdownAdl unloads the library only when
  // this flag is set.
  state->moduleLoaded = true;
  for (const char *entry : kRequiredAdlEntries) {
    if (!port.HasEntry(entry)) {
      QvxShutdownAdl();
      return false;
    }
  }
  int reported = 0;
  if (port.MainControlCreate(AdlMainAlloc, 1) != AdlStatus::Ok ||
      port.AdapterNumberOfAdaptersGet(&reported) != AdlStatus::Ok || reported <= 0) {
    QvxShutdownAdl();
    return false;
  }
  g_qvxLogger.write("AMD/ADL - number of valid adapters present: %d", reported);
  // The count is the library's: bounded before anything is allocated.
  const int count = std::min(reported, kQvxMaxAdlAdapters);
  // The count is 1 to 256 here; 300 reported adapters would give 256 elements, and the byte size
  // passed to the library below matches that bounded count.
  state->adapterInfo = new AdlAdapterInfo[count];
  std::memset(static_cast<void *>(state->adapterInfo), 0, sizeof(AdlAdapterInfo) * count);
  for (int i = 0; i < count; ++i)
    state->adapterInfo[i].size = static_cast<int>(sizeof(AdlAdapterInfo));
  state->adapterCount = count;
  if (port.AdapterAdapterInfoGet(state->adapterInfo, static_cast<int>(sizeof(AdlAdapterInfo) * count)) !=
      AdlStatus::Ok) {
    QvxShutdownAdl();
    return false;
  }

  for (int i = 0; i < count; ++i) {
    const AdlAdapterInfo &info = state->adapterInfo[i];
    int active = 0;
    // Skipped adapters leave no gap: with two NVIDIA records, an AMD adapter that is the first to
    // pass gets list index 2, whatever its ADL index. ADL calls therefore need adlAdapterIndex,
    // not the list position.
    if (port.AdapterActiveGet(info.adapterIndex, &active) != AdlStatus::Ok || !active ||
        info.vendorId != kAdlVendorAmd)
      continue;
    QvxGpuRecord *record = QvxNewGpuRecord();
    record->adlAdapterIndex = info.adapterIndex;
    // The ids come from the UDID text, so a short or malformed one gives vendor 0 even though the
    // adapter passed the AMD test above.
    const QvxPciIds ids = QvxParseUdid(info.udid, sizeof info.udid);
    record->pciVendorId = ids.vendorId;
    record->pciDeviceId = ids.deviceId;
    record->pciSubsystemVendorId = ids.subsystemVendorId;
    record->pciSubsystemDeviceId = ids.subsystemDeviceId;
    record->busNumber = info.busNumber;
    std::snprintf(record->name, sizeof record->name, "%.*s", kQvxTextSize - 1, info.adapterName);
    const int32_t vendor = Id32(record->pciVendorId);
    const int32_t row = GpuDb_FindRow(vendor, Id32(record->pciDeviceId));
    if (row >= 0) {
      ApplyDbRow(record, vendor, row);
      CopyText(record->name, GpuDb_GetName(vendor, row));
    }
    ApplyBoardNameOverrides(record);
    record->overdriveVersion = OverdriveVersionOf(port, info.adapterIndex);
  }

  // Filled in only after a successful start; after a failed one every flag stays false.
  QvxAdlEntries &e = state->entries;
  e.od5Temperature = port.HasEntry("ADL_Overdrive5_Temperature_Get");
  e.od5FanSpeed = port.HasEntry("ADL_Overdrive5_FanSpeed_Get");
  e.od5CurrentActivity = port.HasEntry("ADL_Overdrive5_CurrentActivity_Get");
  e.od6ThermalControllerCaps = port.HasEntry("ADL_Overdrive6_ThermalController_Caps");
  e.od6Temperature = port.HasEntry("ADL_Overdrive6_Temperature_Get");
  e.od6CurrentStatus = port.HasEntry("ADL_Overdrive6_CurrentStatus_Get");
  e.od6Capabilities = port.HasEntry("ADL_Overdrive6_Capabilities_Get");
  e.od6StateInfo = port.HasEntry("ADL_Overdrive6_StateInfo_Get");
  e.od6PowerControlCaps = port.HasEntry("ADL_Overdrive6_PowerControl_Caps");
  e.od6PowerControlInfo = port.HasEntry("ADL_Overdrive6_PowerControlInfo_Get");
  e.od6PowerControl = port.HasEntry("ADL_Overdrive6_PowerControl_Get");
  return true;
}

// Can be repeated, and can follow a start that failed halfway: the cleared flag and null pointer
// turn a second call into a no-op. The state object itself remains for QvxStop to delete.
void QvxShutdownAdl() {
  QvxAdlState *state = QvxInstance().adl;
  if (!state)
    return;
  if (state->moduleLoaded)
    QvxAdlPort().Unload();
  state->moduleLoaded = false;
  delete[] state->adapterInfo;
  state->adapterInfo = nullptr;
  state->adapterCount = 0;
  state->entries = QvxAdlEntries{};
}
