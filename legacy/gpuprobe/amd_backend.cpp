/*
 * Detects AMD boards through the display library, builds a record for each accepted one and
 * refreshes its readings later. ATI_Init asks the display driver for the multi-GPU count, then
 * AMD_Display_Library_Init loads the library, lists the adapters and creates the records, calling
 * some of the readers on the way. Detection and readers share g_adl, whose flags say which entry
 * points may be called; they are set before the first reader runs and cleared at shutdown. After a
 * successful detection, another one fails until AMD_Display_Library_Shutdown has run.
 */
#include "amd_backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adl_escape.h"
#include "adl_port.h"
#include "amd_decode.h"
#include "gpu_record.h"
#include "hardware_caps.h"
#include "log_channel.h"
#include "probe_gpu_state.h"
#include "system_reader.h"

using namespace gpu_sensors;

// The ADL channel: built closed and disabled, like every channel here.
LogChannel g_adlLog("adl.log", false, false);
// Bus numbers of the adapters tested by the current detection.
AdlBusList g_adlSeenBuses;

namespace {

AdlPort *g_testPort = nullptr;
AtiEscapeTransport *g_testTransport = nullptr;

// What is bound once the library is created. Written by detection and
// shutdown on the UI thread while no reader runs; read by the readers.
struct AdlBinding {
  // Written after the other flags in LoadAdl and before them in UnbindAll. While it is false,
  // AdapterOf refuses every record.
  std::atomic<bool> loaded{false};
  bool memoryInfo = false;
  bool temperature = false;
  bool fanSpeed = false;
  bool odParameters = false;
  bool levelsGet = false;
  bool levelsSet = false;
  bool activity = false;
};
AdlBinding g_adl;

const char *const kRequiredEntries[] = {
    "ADL_Main_Control_Create",        "ADL_Main_Control_Destroy",
    "ADL_Main_Control_Refresh",       "ADL_Adapter_NumberOfAdapters_Get",
    "ADL_Adapter_AdapterInfo_Get",    "ADL_Adapter_Active_Get",
    "ADL_Overdrive_Caps",
};

bool Ok(AdlStatus status) { return status == AdlStatus::Ok; }

// The adapter index of an AMD record while the library is usable, or -1.
int AdapterOf(const GpuRecord *record, bool bound) {
  // Each reader passes the flag of its entry point as bound, so this one test covers a null
  // record, another vendor's record, an unloaded library and a missing entry point.
  if (!record || record->type != kGpuRecordAdl || !g_adl.loaded.load() || !bound)
    return -1;
  return record->adlAdapterIndex;
}

void UnbindAll() {
  g_adl.loaded = false;
  g_adl.memoryInfo = g_adl.temperature = g_adl.fanSpeed = false;
  g_adl.odParameters = g_adl.levelsGet = g_adl.levelsSet = g_adl.activity = false;
}

// For failures after port.Load() but before the end of LoadAdl, where loaded is still false and
// AMD_Display_Library_Shutdown would return at once.
void ShutdownOnError(HardwareCaps *caps) {
  g_adl.loaded = true;  // loaded, so that the shutdown unloads it
  AMD_Display_Library_Shutdown(caps);
}

}  // namespace

void SetAdlBackendPort(AdlPort *port) { g_testPort = port; }

AdlPort &AdlBackendPort() { return g_testPort ? *g_testPort : ProcessAdlPort(); }

void SetAtiEscapeTransport(AtiEscapeTransport *transport) { g_testTransport = transport; }

// A negative size would turn into a huge size_t, so sizes of 0 and below give null. The memory
// comes from malloc and must be released with free.
void *__stdcall AdlMemoryAlloc(int size) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

// This call changes state: it notes the bus number, so asking twice about the same adapter gives
// false the second time.
bool AdlAcceptAdapter(const AdlAdapterInfo &info) { return g_adlSeenBuses.accept(info); }

// ---- Detection ----------------------------------------------------------------

bool ATI_Init(HardwareCaps *caps) {
  if (!caps)
    return false;
  LogChannel &log = g_probeGPUState.log;
  log.write("ATI_Init() START");
  caps->adlModule = nullptr;
  caps->adlAdapterCount = 0;
  caps->amdGpuCount = 0;
  caps->amdMultiGpuCount = 1;
  // A detection finds every board again, whatever an earlier one saw.
  g_adlSeenBuses.clear();

  AtiEscapeTransport &transport = g_testTransport ? *g_testTransport : Win32AtiEscapeTransport();
  caps->amdMultiGpuCount = AtiMultiGPUAdapters(caps->systemReader(), transport);
  if (caps->amdMultiGpuCount < 1)
    caps->amdMultiGpuCount = 1;
  log.write("AtiMultiGPUAdapters = %d", caps->amdMultiGpuCount);

  // The multi-GPU count stays in caps even when this fails, because it came from the display
  // driver and not from the library.
  if (!AMD_Display_Library_Init(caps))
    return false;
  log.write("ATI_Init() END OK.");
  return true;
}

namespace {

// The steps of AMD_Display_Library_Init, in its order.

// The library, its required entry points and its main control, then which
// optional readings it offers; false (the library shut down again) when
// any required part is missing.
bool LoadAdl(HardwareCaps *caps, AdlPort &port, LogChannel &log) {
  if (!port.Load())
    return false;

  log.write("AMD_Display_Library_Init - function pointers.");
  // Every required name is checked before ADL_Main_Control_Create, so the library is not started
  // when one of them is missing.
  for (const char *entry : kRequiredEntries) {
    if (!port.HasEntry(entry)) {
      log.write("AMD_Display_Library_Init - function pointers error.");
      ShutdownOnError(caps);
      return false;
    }
  }

  log.write("AMD_Display_Library_Init - ADL_Main_Control_Create()");
  if (!Ok(port.MainControlCreate(AdlMemoryAlloc, 1))) {
    ShutdownOnError(caps);
    return false;
  }
  log.write("AMD_Display_Library_Init - ADL_Main_Control_Create() OK.");
  // A missing optional entry point does not stop detection; it leaves its flag false, and the code
  // that needs it skips its call.
  g_adl.memoryInfo = port.HasEntry("ADL_Adapter_MemoryInfo_Get");
  g_adl.temperature = port.HasEntry("ADL_Overdrive5_Temperature_Get");
  g_adl.fanSpeed = port.HasEntry("ADL_Overdrive5_FanSpeed_Get");
  g_adl.odParameters = port.HasEntry("ADL_Overdrive5_ODParameters_Get");
  g_adl.levelsGet = port.HasEntry("ADL_Overdrive5_ODPerformanceLevels_Get");
  g_adl.levelsSet = port.HasEntry("ADL_Overdrive5_ODPerformanceLevels_Set");
  g_adl.activity = port.HasEntry("ADL_Overdrive5_CurrentActivity_Get");
  g_adl.loaded = true;
  return true;
}

// The adapter list, kept in caps (adlAdapterInfo, adlAdapterCount); false
// (the library shut down) when there is none or it cannot be read.
bool ListAdlAdapters(HardwareCaps *caps, AdlPort &port, LogChannel &log) {
  int reported = 0;
  // A failed call counts as no adapters, whatever it left in reported.
  if (!Ok(port.AdapterNumberOfAdaptersGet(&reported)))
    reported = 0;
  // The count is bounded before it sizes the array: 300 reported adapters give 256, and -1 gives
  // 0.
  const int count = AdlAdapterCount(reported);
  if (count == 0) {
    AMD_Display_Library_Shutdown(caps);
    return false;
  }
  if (count != reported)
    log.write("AMD_Display_Library_Init -  %d adapters reported, %d listed", reported, count);
  log.write("AMD_Display_Library_Init -  Found: %d adapters", count);

  AdlAdapterInfo *infos = new AdlAdapterInfo[count];
  // Zeroed first, so that a field the library leaves alone reads as 0; then each element is
  // stamped with its structure size.
  std::memset(static_cast<void *>(infos), 0, sizeof(AdlAdapterInfo) * count);
  for (int i = 0; i < count; ++i)
    infos[i].size = static_cast<int>(sizeof(AdlAdapterInfo));
  // Stored in caps before the call that can fail, so that the shutdown on failure finds the array
  // and frees it.
  caps->adlAdapterInfo = infos;
  caps->adlAdapterCount = count;
  if (!Ok(port.AdapterAdapterInfoGet(infos, static_cast<int>(sizeof(AdlAdapterInfo) * count)))) {
    AMD_Display_Library_Shutdown(caps);
    return false;
  }
  return true;
}

// The GPU record of accepted adapter i: ids, name and database facts,
// driver registry, first readings and memory type.
void AddAdlGpuRecord(HardwareCaps *caps, AdlPort &port, LogChannel &log, const AdlAdapterInfo &info,
                     int i) {
  const PciIdQuad ids = ParseAdlUdid(info.udid, sizeof info.udid);
  GpuRecord *record = new GpuRecord();
  // The record joins the list before it is filled and stays there even if every reading below
  // fails.
  g_probeGPUState.gpus.append(record);
  record->type = kGpuRecordAdl;
  // This is the library's own index, not the position i in the list, and the readers hand it back
  // to the library. Both type and index must be set before the first reader call below, since
  // AdapterOf checks the one and returns the other.
  record->adlAdapterIndex = info.adapterIndex;
  record->busNumber = info.busNumber;
  record->pciVendorId = ids.vendorId;
  record->pciDeviceId = ids.deviceId;
  record->pciSubsystemVendorId = ids.subsystemVendorId;
  record->pciSubsystemDeviceId = ids.subsystemDeviceId;

  const int32_t row = HardwareCaps::findGpuRow(ids.vendorId, ids.deviceId);
  AdlRecordName(ids, row, info.adapterName, record->name, sizeof record->name);
  // Without a database row, the codename, texture units and ROPs keep the values the new record
  // started with.
  if (row >= 0) {
    std::snprintf(record->codename, sizeof record->codename, "%s",
                  HardwareCaps::getDbCodename(ids.vendorId, row));
    record->dbTextureUnits = HardwareCaps::getDbTextureUnits(ids.vendorId, row);
    record->dbRops = HardwareCaps::getDbRops(ids.vendorId, row);
  }

  ReadGpuDriverRegistry(record, caps->systemReader());

  log.write("AMD_Display_Library_Init -  adapter %d - AMD_Display_Library_ReadGpuTemperature()", i);
  AMD_Display_Library_ReadGpuTemperature(record);
  log.write("AMD_Display_Library_Init -  adapter %d - AMD_Display_Library_ReadGpuTemperature() OK.", i);
  AMD_Display_Library_ReadFanSpeed(record);
  // Besides reading the levels in force, this first call creates the record's level table.
  AMD_Display_Library_ReadPerfLevels(record, true);

  AdlMemoryInfo memory{};
  if (g_adl.memoryInfo && Ok(port.AdapterMemoryInfoGet(info.adapterIndex, &memory))) {
    // The precision of 127 limits how much of the library's text is read, even if it has no
    // terminator.
    std::snprintf(record->memoryType, sizeof record->memoryType, "%.*s", 127, memory.memoryType);
    log.write("AMD_Display_Library_Init - memory info: size:%llu, bandwidth:%llu, "
              "memoryInfo.strMemoryType:%s",
              static_cast<unsigned long long>(memory.memorySize),
              static_cast<unsigned long long>(memory.memoryBandwidth), record->memoryType);
  }
}

}  // namespace

bool AMD_Display_Library_Init(HardwareCaps *caps) {
  if (!caps)
    return false;
  LogChannel &log = g_probeGPUState.log;
  AdlPort &port = AdlBackendPort();
  log.write("AMD_Display_Library_Init - START");
  caps->amdGpuCount = 0;
  caps->adlAdapterCount = 0;
  // A library still loaded from an earlier detection is left loaded and the new detection refused.
  if (g_adl.loaded.load()) {
    log.write("AMD_Display_Library_Init - END ERROR.");
    return false;
  }
  if (!LoadAdl(caps, port, log) || !ListAdlAdapters(caps, port, log))
    return false;
  const auto *infos = static_cast<const AdlAdapterInfo *>(caps->adlAdapterInfo);
  for (int i = 0; i < caps->adlAdapterCount; ++i) {
    const AdlAdapterInfo &info = infos[i];
    log.write("AMD_Display_Library_Init -  adapter %d - vendor ID: %d", i, info.vendorId);
    // The order of the two tests matters: AdlAcceptAdapter must see every listed adapter, other
    // vendors' included, to note its bus. A present AMD board on a new bus with three outputs is
    // listed three times; the first entry is accepted, the other two are skipped, and amdGpuCount
    // rises by 1.
    if (!AdlAcceptAdapter(info) || info.vendorId != kAdlVendorAmd)
      continue;
    ++caps->amdGpuCount;
    AddAdlGpuRecord(caps, port, log, info, i);
  }
  log.write("AMD_Display_Library_Init - END OK.");
  // True even when no AMD adapter was accepted; amdGpuCount is then 0.
  return true;
}

void AMD_Display_Library_Shutdown(HardwareCaps *caps) {
  // A repeated call returns here, so the array is freed and the library unloaded once per load.
  if (!g_adl.loaded.load())
    return;
  if (caps) {
    // The cast must name the type that ListAdlAdapters allocated, because delete[] needs the real
    // element type.
    delete[] static_cast<AdlAdapterInfo *>(caps->adlAdapterInfo);
    caps->adlAdapterInfo = nullptr;
    caps->adlAdapterCount = 0;
    caps->adlModule = nullptr;
  }
  // The flags are cleared before the unload, so that none of them still vouches for an entry point
  // that is gone.
  UnbindAll();
  AdlBackendPort().Unload();
}

// ---- Readers ---------------------------------------------------------------------

bool AMD_Display_Library_ReadGpuTemperature(GpuRecord *record) {
  const int adapter = AdapterOf(record, g_adl.temperature);
  if (adapter < 0)
    return false;
  AdlTemperature temperature{};
  temperature.size = static_cast<int>(sizeof temperature);
  if (!Ok(AdlBackendPort().Od5TemperatureGet(adapter, 0, &temperature)))
    return false;
  record->gpuTemperature = AdlMillidegreesToCelsius(temperature.temperature);
  return true;
}

bool AMD_Display_Library_ReadFanSpeed(GpuRecord *record) {
  const int adapter = AdapterOf(record, g_adl.fanSpeed);
  if (adapter < 0)
    return false;
  bool any = false;
  AdlFanSpeedValue value{};
  value.size = static_cast<int>(sizeof value);
  value.speedType = kAdlFanSpeedTypePercent;
  if (Ok(AdlBackendPort().Od5FanSpeedGet(adapter, 0, &value))) {
    record->fanPercent = static_cast<float>(value.fanSpeed);
    any = true;
  }
  // The first answer was written into this same structure, so it is cleared and stamped again;
  // nothing of the percent reading then reaches the RPM request.
  value = AdlFanSpeedValue{};
  value.size = static_cast<int>(sizeof value);
  value.speedType = kAdlFanSpeedTypeRpm;
  if (Ok(AdlBackendPort().Od5FanSpeedGet(adapter, 0, &value))) {
    record->fanRpm = static_cast<float>(value.fanSpeed);
    any = true;
  }
  return any;
}

namespace {

// Shared by the two activity readers. When AdapterOf refuses the record, *activity is not written
// at all, so callers may use it only after true.
bool ReadActivity(const GpuRecord *record, AdlPmActivity *activity) {
  const int adapter = AdapterOf(record, g_adl.activity);
  if (adapter < 0)
    return false;
  *activity = AdlPmActivity{};
  activity->size = static_cast<int>(sizeof *activity);
  return Ok(AdlBackendPort().Od5CurrentActivityGet(adapter, activity));
}

}  // namespace

bool AMD_Display_Library_ReadGpuActivity(GpuRecord *record) {
  AdlPmActivity activity;
  if (!ReadActivity(record, &activity))
    return false;
  record->gpuLoad = static_cast<float>(activity.activityPercent);
  return true;
}

// The record serves only to find the adapter; the readings go to the out parameters, and null ones
// are skipped. An engine clock of 85000 arrives as 850 MHz, and a vddc of 1100 as 1.1 V.
bool AMD_Display_Library_ReadCurrentActivity(GpuRecord *record, int32_t *id, float *gpuMhz,
                                             float *memoryMhz, float *volts) {
  AdlPmActivity activity;
  if (!ReadActivity(record, &activity))
    return false;
  if (id) *id = activity.currentPerformanceLevel;
  if (gpuMhz) *gpuMhz = AdlClockMhz(activity.engineClock);
  if (memoryMhz) *memoryMhz = AdlClockMhz(activity.memoryClock);
  if (volts) *volts = AdlVolts(activity.vddc);
  return true;
}

bool AMD_Display_Library_ReadPerfLevels(GpuRecord *record, bool current) {
  // Passes true instead of a flag because two entry points are involved, each tested where it is
  // needed: odParameters to create the table, levelsGet to read it.
  const int adapter = AdapterOf(record, true);
  if (adapter < 0)
    return false;
  AdlPort &port = AdlBackendPort();
  // The level count is asked for once; later calls reuse the table and its length.
  if (!record->perfLevels) {
    if (!g_adl.odParameters)
      return false;
    AdlOdParameters parameters{};
    parameters.size = static_cast<int>(sizeof parameters);
    if (!Ok(port.Od5ParametersGet(adapter, &parameters)))
      return false;
    const int count = AdlPerfLevelCount(parameters.numberOfPerformanceLevels);
    if (count == 0)
      return false;
    // The empty parentheses zero the levels, so an entry that no answer has filled yet reads as 0.
    record->perfLevels = new PerfLevel[count]();
    record->perfLevelCount = count;
  }
  if (!g_adl.levelsGet)
    return false;

  // Sized for the most levels a table can have: no allocation per reading.
  alignas(AdlOdPerformanceLevels) unsigned char buffer[AdlOdPerformanceLevelsBytes(kAdlMaxPerfLevels)];
  std::memset(buffer, 0, sizeof buffer);
  auto *levels = reinterpret_cast<AdlOdPerformanceLevels *>(buffer);
  // Claims room for the table's own levels only: a table of 3 asks for 3, although the buffer
  // holds 32. AdlPerfLevelCount keeps the table within those 32.
  levels->size = static_cast<int>(AdlOdPerformanceLevelsBytes(record->perfLevelCount));
  // The library takes 0 for the levels in force and 1 for the defaults.
  if (!Ok(port.Od5PerformanceLevelsGet(adapter, current ? 0 : 1, levels)))
    return false;

  if (g_adlLog.isEnabled())
    g_adlLog.write("AMD_Display_Library_ReadPerfLevels( %s ) - %s", current ? "CURRENT" : "DEFAULT",
                   record->name);
  // The answer's own size field is kept only when it does not claim more
  // than was asked for.
  if (levels->size > static_cast<int>(AdlOdPerformanceLevelsBytes(record->perfLevelCount)))
    levels->size = static_cast<int>(AdlOdPerformanceLevelsBytes(record->perfLevelCount));
  const int filled = AdlDecodePerfLevels(levels, record->perfLevels, record->perfLevelCount);
  for (int k = 0; k < filled && g_adlLog.isEnabled(); ++k) {
    g_adlLog.write("--> gpu clock=%.1fMHz - mem clock=%.1fMHz - vddc=%.3fV",
                   record->perfLevels[k].gpuMhz, record->perfLevels[k].memoryMhz,
                   record->perfLevels[k].coreVolts);
  }
  return true;
}

// ---- Multi-GPU escape ----------------------------------------------------------------

int AtiMultiGPUAdapters(SystemReader &reader, AtiEscapeTransport &transport) {
  DisplayDeviceFacts primary{};
  bool found = false;
  // Testing found first stops the loop before another displayDevice call can overwrite the primary
  // device's facts.
  for (uint32_t i = 0; !found && reader.displayDevice(i, &primary); ++i)
    found = (primary.stateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
  if (!found)
    return 1;
  // Both texts are used as C strings below, so a terminator is forced in case one fills its array.
  primary.deviceId[sizeof primary.deviceId - 1] = '\0';
  primary.deviceName[sizeof primary.deviceName - 1] = '\0';
  if (ParsePciIdText(primary.deviceId).vendorId != 0x1002)
    return 1;

  OsVersionFacts os{};
  // Vista is version 6.0 and XP 5.1, so a major above 5 selects D3DKMTEscape. If the version
  // cannot be read, the ExtEscape way is taken.
  const bool vista = reader.osVersion(&os) && os.major > 5;
  int answered = 0;
  bool ok = false;
  if (vista) {
    uint8_t block[kAtiEscapePrivateSize];
    BuildAtiMultiGpuPrivateBlock(block);
    long status = -1;
    // The block carries the request out and the answer back. It is read only if the escape was
    // sent and its NTSTATUS is not negative, negative values being errors.
    ok = transport.kmtEscape(primary.deviceName, block, sizeof block, &status) && status >= 0 &&
         ReadAtiMultiGpuCountFromPrivate(block, sizeof block, &answered);
  } else {
    uint8_t input[kAtiEscapeInputSize];
    BuildAtiMultiGpuInput(input);
    uint8_t output[kAtiEscapeOutputSize] = {};
    int result = -1;
    ok = transport.extEscape(kAtiEscapeCode, input, sizeof input, output, sizeof output,
                             &result) &&
         result == 0 && ReadAtiMultiGpuCountFromOutput(output, sizeof output, &answered);
  }
  return AtiMultiGpuCountFrom(ok, answered);
}

// Always goes to Windows: a transport set with SetAtiEscapeTransport is used by ATI_Init but not
// here.
int AtiMultiGPUAdapters() {
  return AtiMultiGPUAdapters(Win32SystemReader(), Win32AtiEscapeTransport());
}
