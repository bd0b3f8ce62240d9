// QVX readings (usage, temperature) and the logo illumination of NVIDIA
// boards. Called from the UI thread and the LED controller's worker.
#include <algorithm>

#include "qvx.h"
#include "qvx_internal.h"

using namespace gpu_sensors;

namespace {

// Reads load and temperature from the graphics drivers into a QvxGpuRecord, and builds and sends
// the parameter block for the logo brightness. Each reader checks the record's vendor, asks the
// driver port, and writes the record and the caller's optional output only after a successful
// answer; a refusal or failure returns false with both unchanged. NVIDIA functions need a non-null
// driver handle, AMD ones the loaded library state in QvxInstance(). The LED functions that take
// an index look the record up with QvxGpu first.
bool IsNvidia(const QvxGpuRecord *record) {
  return record && record->pciVendorId == kQvxVendorNvidia && record->nvHandle;
}

// The ADL entry points while the library is loaded, or null.
const QvxAdlEntries *AdlEntries(const QvxGpuRecord *record) {
  // Looked up on each call because QvxStop sets it to null. The returned pointer leads into this
  // state, so callers use it at once and don't keep it.
  const QvxAdlState *state = QvxInstance().adl;
  if (!record || record->pciVendorId != kQvxVendorAmd || !state || !state->moduleLoaded)
    return nullptr;
  return &state->entries;
}

// The division is done in float, so fractions survive: 61500 gives 61.5.
float MillidegreesToCelsius(int milliDegrees) { return static_cast<float>(milliDegrees) / 1000.0f; }

}  // namespace

// ---- NVIDIA ----------------------------------------------------------------------------

bool QvxNvReadUsages(QvxGpuRecord *record, float *gpuLoad) {
  if (!IsNvidia(record))
    return false;
  NvDynamicPstatesBlock block{};
  NvInitBlock(block, kNvDynamicPstatesVersion);
  if (QvxNvPort().GetDynamicPstatesInfoEx(record->nvHandle, &block) != NvStatus::Ok)
    return false;
  NvDynamicPstates answer;
  if (!DecodeNvDynamicPstates(block.bytes, sizeof block.bytes, &answer))
    return false;
  // loads[k] receives entries[k], so this order must match the order of the entries in the decoded
  // answer.
  float *loads[] = {&record->gpuLoad, &record->frameBufferLoad, &record->videoEngineLoad,
                    &record->busLoad};
  for (int k = 0; k < 4; ++k) {
    // An entry the driver doesn't mark as present leaves the field at its earlier value instead of
    // setting it to 0.
    if (answer.entries[k].present)
      *loads[k] = static_cast<float>(answer.entries[k].percent);
  }
  // The function can return true without writing *gpuLoad, so a caller should give it a starting
  // value.
  if (gpuLoad && answer.entries[kNvUtilGpu].present)
    *gpuLoad = record->gpuLoad;
  return true;
}

bool QvxNvReadTemperatures(QvxGpuRecord *record, float *gpuTemperature) {
  if (!IsNvidia(record))
    return false;
  NvThermalSettings settings{};
  // NVAPI tells the structure's layout by its version, which must be set before the call.
  settings.version = kNvThermalSettingsVersion;
  if (QvxNvPort().GetThermalSettings(record->nvHandle, kNvThermalAllSensors, &settings) != NvStatus::Ok)
    return false;
  // The count is the driver's: clamped to the sensors the answer holds.
  const uint32_t count = std::min<uint32_t>(settings.count, kNvMaxThermalSensors);
  for (uint32_t i = 0; i < count; ++i) {
    const NvThermalSensor &sensor = settings.sensor[i];
    const float t = static_cast<float>(sensor.currentTemp);
    // The target, not the position, picks the field. Of two sensors with the same target the later
    // one wins, and a field without a sensor keeps its value.
    switch (sensor.target) {
    case kNvThermalTargetGpu:
      record->gpuTemperature = t;
      if (gpuTemperature)
        *gpuTemperature = t;
      break;
    case kNvThermalTargetMemory: record->memoryTemperature = t; break;
    case kNvThermalTargetPowerSupply: record->powerSupplyTemperature = t; break;
    case kNvThermalTargetBoard: record->boardTemperature = t; break;
    default: break;
    }
  }
  return true;
}

// ---- AMD --------------------------------------------------------------------------------

bool QvxAdlReadOd6Temperature(QvxGpuRecord *record, float *gpuTemperature) {
  const QvxAdlEntries *entries = AdlEntries(record);
  if (!entries || !entries->od6ThermalControllerCaps || !entries->od6Temperature)
    return false;
  AdlPort &port = QvxAdlPort();
  AdlOd6ThermalControllerCaps caps{};
  // A board can answer Overdrive 6 calls and still have no thermal controller, so the capability
  // bit is checked before a temperature is asked for.
  if (port.Od6ThermalControllerCaps(record->adlAdapterIndex, &caps) != AdlStatus::Ok ||
      !(caps.capabilities & kAdlOd6CapThermalController))
    return false;
  int milliDegrees = 0;
  if (port.Od6TemperatureGet(record->adlAdapterIndex, &milliDegrees) != AdlStatus::Ok)
    return false;
  record->gpuTemperature = MillidegreesToCelsius(milliDegrees);
  if (gpuTemperature)
    *gpuTemperature = record->gpuTemperature;
  return true;
}

bool QvxAdlReadOd5Temperature(QvxGpuRecord *record, float *gpuTemperature) {
  const QvxAdlEntries *entries = AdlEntries(record);
  if (!entries || !entries->od5Temperature)
    return false;
  AdlTemperature temperature{};
  // ADL expects the caller to fill in the structure's size before the call.
  temperature.size = static_cast<int>(sizeof temperature);
  if (QvxAdlPort().Od5TemperatureGet(record->adlAdapterIndex, 0, &temperature) != AdlStatus::Ok)
    return false;
  record->gpuTemperature = MillidegreesToCelsius(temperature.temperature);
  if (gpuTemperature)
    *gpuTemperature = record->gpuTemperature;
  return true;
}

bool QvxAdlReadOd6Activity(QvxGpuRecord *record, float *gpuLoad) {
  const QvxAdlEntries *entries = AdlEntries(record);
  if (!entries || !entries->od6CurrentStatus)
    return false;
  AdlOd6CurrentStatus status{};
  if (QvxAdlPort().Od6CurrentStatusGet(record->adlAdapterIndex, &status) != AdlStatus::Ok)
    return false;
  record->gpuLoad = static_cast<float>(status.activityPercent);
  if (gpuLoad)
    *gpuLoad = record->gpuLoad;
  return true;
}

bool QvxAdlReadOd5Activity(QvxGpuRecord *record, float *gpuLoad) {
  const QvxAdlEntries *entries = AdlEntries(record);
  if (!entries || !entries->od5CurrentActivity)
    return false;
  AdlPmActivity activity{};
  activity.size = static_cast<int>(sizeof activity);
  if (QvxAdlPort().Od5CurrentActivityGet(record->adlAdapterIndex, &activity) != AdlStatus::Ok)
    return false;
  record->gpuLoad = static_cast<float>(activity.activityPercent);
  if (gpuLoad)
    *gpuLoad = record->gpuLoad;
  return true;
}

// ---- Logo illumination ----------------------------------------------------------------------

void QvxBuildIlluminationBlock(NvPhysicalGpuHandle gpu, uint32_t value, NvIlluminationBlock *block) {
  // Used by both the support query and the setter, so the two send the same layout. It makes no
  // driver call.
  NvIllumination params;
  params.gpuHandle = NvHandleBits(gpu);
  params.attribute = kNvIlluminationLogoBrightness;
  params.value = value;
  NvInitBlock(*block, kNvIlluminationVersion);
  WriteNvIllumination(block->bytes, sizeof block->bytes, params);
}

uint32_t QvxLogoBrightnessValue(float brightness) {
  if (!(brightness > 0.0f))  // negative, zero and NaN
    return 0;
  if (brightness >= 100.0f)
    return 100;
  // Both bounds are handled above because converting an out-of-range float to an unsigned integer
  // is undefined. The cast drops the fraction: 57.8 gives 57.
  return static_cast<uint32_t>(brightness);
}

bool IsGpuLedSupported(int index) {
  const QvxGpuRecord *record = QvxGpu(index);
  if (!IsNvidia(record))
    return false;
  NvIlluminationBlock block{};
  // The value 0 is only a filler here: the driver writes its answer into the same block, and a
  // nonzero value there means supported.
  QvxBuildIlluminationBlock(record->nvHandle, 0, &block);
  if (QvxNvPort().QueryIlluminationSupport(&block) != NvStatus::Ok)
    return false;
  NvIllumination answer;
  return DecodeNvIllumination(block.bytes, sizeof block.bytes, &answer) && answer.value != 0;
}

bool QvxSetLogoBrightness(QvxGpuRecord *record, float brightness) {
  if (!IsNvidia(record))
    return false;
  NvIlluminationBlock block{};
  QvxBuildIlluminationBlock(record->nvHandle, QvxLogoBrightnessValue(brightness), &block);
  return QvxNvPort().SetIllumination(&block) == NvStatus::Ok;
}

bool SetGpuLedBrightness(int index, float brightness) {
  // An index without a GPU gives a null record, which IsNvidia rejects.
  return QvxSetLogoBrightness(QvxGpu(index), brightness);
}
