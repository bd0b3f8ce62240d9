/*
 * Collects facts about NVIDIA GPUs through an NvPort and stores them in HardwareCaps and in one
 * GpuRecord per physical GPU. NVAPI_Init has to run first: it initializes the port, gathers the
 * handles into caps and appends the records to g_probeGPUState.gpus. The readers that take a
 * record get the driver handle back from it through HandleOf, and return false when it has none.
 * Versioned driver structures are zeroed and stamped before a call, and the raw blocks are decoded
 * after it, before any field is changed.
 */
#include "nv_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gpu_record.h"
#include "hardware_caps.h"
#include "log_channel.h"
#include "nv_decode.h"
#include "nv_port.h"
#include "probe_gpu_state.h"

using namespace gpu_sensors;

// The NVIDIA channel: built closed and disabled, like every channel here.
LogChannel g_nvLog("_p.log", false, false);

namespace {

// While set, this port takes the place of the process port. It is borrowed: nothing here deletes
// it, so it has to outlive its use.
NvPort *g_testPort = nullptr;

// A driver text (at most its buffer, terminated or not) into a field,
// cut to at most `limit` characters.
template <size_t N>
void CopyDriverText(char (&dst)[N], const char *src, size_t srcSize, size_t limit) {
  // The scan stops at the smaller of buffer size and limit, so a text without a terminator is not
  // read past its end. With srcSize 64, limit 127 and N 32, at most 64 bytes are scanned and 31
  // copied.
  const size_t length = strnlen(src, std::min(srcSize, limit));
  const size_t n = std::min(length, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The stored handle is an untyped pointer, so the record's type is checked before the cast. A null
// result is how the readers learn that a record is not theirs.
NvPhysicalGpuHandle HandleOf(const GpuRecord *record) {
  if (!record || record->type != kGpuRecordNvapi || !record->nvPhysicalGpu)
    return nullptr;
  return static_cast<NvPhysicalGpuHandle>(record->nvPhysicalGpu);
}

bool Ok(NvStatus status) { return status == NvStatus::Ok; }

bool QueryPstates20(NvPhysicalGpuHandle gpu, NvPstates20 *pstates) {
  *pstates = NvPstates20{};
  // NVAPI tells the layout of a structure by its version field, so it has to be set after the
  // clearing and before the call.
  pstates->version = kNvPstates20Version;
  return Ok(NvBackendPort().GetPstates20(gpu, pstates));
}

// Asks for the other performance state table, to which the callers turn when QueryPstates20 gives
// them nothing usable.
bool QueryPstatesInfo(NvPhysicalGpuHandle gpu, NvPstatesInfo *pstates) {
  *pstates = NvPstatesInfo{};
  pstates->version = kNvPstatesInfoVersion;
  return Ok(NvBackendPort().GetPstatesInfo(gpu, pstates));
}

// The first display, in enumeration order, that this GPU drives.
void *FirstDisplayOf(const HardwareCaps &caps, NvPhysicalGpuHandle gpu) {
  for (int32_t d = 0; d < caps.nvDisplayCount; ++d) {
    NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus] = {};
    uint32_t count = 0;
    auto display = static_cast<NvDisplayHandle>(caps.nvDisplays[d]);
    // A display that can't be queried is skipped, so it does not hide a later one that this GPU
    // drives.
    if (!Ok(NvBackendPort().GetPhysicalGpusFromDisplay(display, gpus, &count)))
      continue;
    // The driver's count is cut to the array's size before it bounds the loop.
    const uint32_t n = std::min<uint32_t>(count, kNvMaxPhysicalGpus);
    for (uint32_t g = 0; g < n; ++g) {
      if (gpus[g] == gpu)
        return caps.nvDisplays[d];
    }
  }
  // With no display, nvReadMemoryUsage returns false for the record.
  return nullptr;
}

// Clocks and voltage start at zero, so a value that a decoder does not set is zero and not
// leftover stack content.
PerfLevel ToPerfLevel(uint32_t id) { return PerfLevel{id, 0, 0, 0, 0}; }

// A null pointer means the caller does not want that value. With withShader false, *shaderMhz
// keeps what the caller had in it.
void CopyLevel(const PerfLevel &level, bool withShader, uint32_t *id, float *gpuMhz,
               float *memoryMhz, float *shaderMhz, float *volts) {
  if (id) *id = level.levelId;
  if (gpuMhz) *gpuMhz = level.gpuMhz;
  if (memoryMhz) *memoryMhz = level.memoryMhz;
  if (withShader && shaderMhz) *shaderMhz = level.shaderMhz;
  if (volts) *volts = level.coreVolts;
}

// Serves both power readers, since the two driver calls fill the same kind of block; `policies`
// chooses the call and the log text.
bool ReadPowerStatus(const GpuRecord *record, bool policies, float *percent,
                     uint32_t *milliwatts) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  NvPowerStatusBlock block{};
  NvInitBlock(block, kNvPowerStatusVersion);
  NvStatus status = policies ? NvBackendPort().PowerPoliciesGetStatus(gpu, &block)
                             : NvBackendPort().PowerTopologyGetStatus(gpu, &block);
  NvPowerStatus power;
  if (!Ok(status) || !DecodeNvPowerStatus(block.bytes, sizeof block.bytes, &power))
    return false;
  // Every decoded entry goes to the log, but only entry 0 is handed to the caller.
  for (int e = 0; e < power.count; ++e) {
    g_nvLog.write(policies ? "- GPU %d - Power limit %d - mp=%d, mW=%d"
                           : "- GPU %d - Power channel %d - mp=%d, mW=%d",
                  record->busNumber, e, static_cast<int>(power.entries[e].milliPercent),
                  static_cast<int>(power.entries[e].milliwatts));
  }
  return NvPowerEntry0(power, percent, milliwatts);
}

}  // namespace

// Null brings back the process port. Set the port before NVAPI_Init: the handles kept in caps and
// in the records belong to the port that gave them, and later readers pass them to whichever port
// is current.
void SetNvBackendPort(NvPort *port) { g_testPort = port; }

NvPort &NvBackendPort() { return g_testPort ? *g_testPort : ProcessNvPort(); }

// ---- Detection ----------------------------------------------------------------

namespace {

// The steps of NVAPI_Init, in its order.

void ResetNvFacts(HardwareCaps *caps) {
  // EnumerateHandles appends at these counts, so they must be zero before it runs. The handle
  // arrays need no clearing, as only entries below the counts are used.
  caps->nvDisplayCount = 0;
  caps->nvPhysicalGpuCount = 0;
  caps->nvLogicalGpuCount = 0;
  caps->nvAdapter[0] = '\0';
  caps->nvBranch[0] = '\0';
  caps->nvDriverVersion = 0;
  // Zeroed because ReadFrameBufferSizes writes a size only when its call succeeds; a failed one
  // then reads as 0.
  std::memset(caps->nvGpus, 0, sizeof caps->nvGpus);
  // No module of our own to keep: the driver library is the port's.
  g_probeGPUState.nvapiModule = nullptr;
}

void ReadDriverVersion(NvPort &port, HardwareCaps *caps) {
  char text[kNvShortStringSize] = {};
  // The precision bounds the print to the buffer, even if the text fills it without a terminator.
  if (Ok(port.GetInterfaceVersionString(text)))
    g_nvLog.write("NVAPI version: %.*s", kNvShortStringSize, text);

  NvDisplayDriverVersion driver{};
  driver.version = kNvDisplayDriverVersionVersion;
  if (Ok(port.GetDisplayDriverVersion(nullptr, &driver))) {
    CopyDriverText(caps->nvAdapter, driver.adapter, sizeof driver.adapter, 127);
    CopyDriverText(caps->nvBranch, driver.buildBranch, sizeof driver.buildBranch, 127);
    caps->nvDriverVersion = static_cast<int32_t>(driver.driverVersion);
    g_nvLog.write("NVAPI - driver version: %s --- %d --- %s", caps->nvBranch,
                  caps->nvDriverVersion, caps->nvAdapter);
  }
  // This second source replaces the version number read above when it succeeds; otherwise the
  // first number stays. Its branch text is not kept.
  uint32_t version = 0;
  char branch[kNvShortStringSize] = {};
  if (Ok(port.GetDriverAndBranchVersion(&version, branch)))
    caps->nvDriverVersion = static_cast<int32_t>(version);
}

// Display, logical and physical GPU handles, each list bounded by its array.
void EnumerateHandles(NvPort &port, HardwareCaps *caps) {
  const int32_t maxDisplays = static_cast<int32_t>(sizeof caps->nvDisplays / sizeof caps->nvDisplays[0]);
  for (int32_t d = 0; d < maxDisplays; ++d) {
    NvDisplayHandle display = nullptr;
    // The first index without a handle ends the list, which is how NVAPI enumerates displays.
    if (!Ok(port.EnumNvidiaDisplayHandle(static_cast<uint32_t>(d), &display)))
      break;
    caps->nvDisplays[caps->nvDisplayCount++] = display;
  }

  NvLogicalGpuHandle logical[kNvMaxLogicalGpus] = {};
  uint32_t count = 0;
  if (Ok(port.EnumLogicalGpus(logical, &count))) {
    const uint32_t n = std::min<uint32_t>(count, kNvMaxLogicalGpus);
    for (uint32_t i = 0; i < n; ++i) {
      // Null handles are dropped and the rest move up: A, null, B is stored as A, B with a count
      // of 2.
      if (logical[i])
        caps->nvLogicalGpus[caps->nvLogicalGpuCount++] = logical[i];
    }
  }
  NvPhysicalGpuHandle physical[kNvMaxPhysicalGpus] = {};
  count = 0;
  if (Ok(port.EnumPhysicalGpus(physical, &count))) {
    // A count beyond the array, or beyond the handles really written,
    // would make records of no GPU.
    const uint32_t n = std::min<uint32_t>(count, kNvMaxPhysicalGpus);
    for (uint32_t i = 0; i < n; ++i) {
      if (physical[i])
        caps->nvPhysicalGpus[caps->nvPhysicalGpuCount++] = physical[i];
    }
  }
}

void ReadFrameBufferSizes(NvPort &port, HardwareCaps *caps) {
  for (int32_t i = 0; i < caps->nvPhysicalGpuCount; ++i) {
    auto gpu = static_cast<NvPhysicalGpuHandle>(caps->nvPhysicalGpus[i]);
    // Entry i of nvGpus describes entry i of nvPhysicalGpus. AddGpuRecord and
    // nvPhysicalFrameBufferKb rely on the shared index.
    NvGpuFacts &facts = caps->nvGpus[i];
    facts.handle = gpu;
    uint32_t kb = 0;
    if (Ok(port.GetPhysicalFrameBufferSize(gpu, &kb)))
      facts.physicalFrameBufferKb = kb;
    kb = 0;
    if (Ok(port.GetVirtualFrameBufferSize(gpu, &kb)))
      facts.virtualFrameBufferKb = kb;
  }
}

// The database's name, code name and units for a known board; the
// driver's name otherwise.
void NameGpuRecord(NvPort &port, GpuRecord *record) {
  // The lookup goes by the PCI ids, so nvReadPciIds must have filled them before.
  const int32_t row = HardwareCaps::findGpuRow(record->pciVendorId, record->pciDeviceId);
  if (row >= 0) {
    std::snprintf(record->name, sizeof record->name, "%s",
                  HardwareCaps::getDbFullName(record->pciVendorId, row));
    std::snprintf(record->codename, sizeof record->codename, "%s",
                  HardwareCaps::getDbCodename(record->pciVendorId, row));
    record->dbTextureUnits = HardwareCaps::getDbTextureUnits(record->pciVendorId, row);
    record->dbRops = HardwareCaps::getDbRops(record->pciVendorId, row);
  } else {
    // For a board without a row, only the name is set; code name and unit counts keep what the new
    // record had.
    char name[kNvShortStringSize] = {};
    if (Ok(port.GetFullName(HandleOf(record), name)))
      CopyDriverText(record->name, name, sizeof name, sizeof name);
  }
}

// Memory bus, RAM type, unit counts, PCIe lanes and performance states.
void ReadGpuLayout(NvPort &port, GpuRecord *record) {
  // The calls below stand alone: one that fails leaves its own field as it was and does not stop
  // the others.
  const NvPhysicalGpuHandle gpu = HandleOf(record);
  uint32_t width = 0, location = 0;
  if (Ok(port.GetFbWidthAndLocation(gpu, &width, &location))) {
    record->memoryBusWidth = static_cast<int32_t>(width);
    record->memoryLocation = static_cast<int32_t>(location);
  }
  nvReadRamType(record);
  uint32_t count = 0;
  if (Ok(port.GetGpuCoreCount(gpu, &count)))
    record->unifiedShaders = static_cast<int32_t>(count);
  count = 0;
  if (Ok(port.GetShaderPipeCount(gpu, &count)))
    record->shaderPipeCount = static_cast<int32_t>(count);
  count = 0;
  if (Ok(port.GetPartitionCount(gpu, &count)))
    record->memoryPartitionCount = static_cast<int32_t>(count);
  count = 0;
  if (Ok(port.GetCurrentPcieDownstreamWidth(gpu, &count)))
    record->pcieLanes = static_cast<int32_t>(count);
  nvReadPstates(record);
}

// The record of physical GPU i, appended to the program's GPU list.
void AddGpuRecord(NvPort &port, HardwareCaps *caps, int32_t i) {
  auto gpu = static_cast<NvPhysicalGpuHandle>(caps->nvPhysicalGpus[i]);
  GpuRecord *record = new GpuRecord();
  // The list holds the record from here on, before it is filled, so a GPU whose reads fail still
  // has its entry.
  g_probeGPUState.gpus.append(record);
  // Type and handle come before any reader is called, because HandleOf returns null without them
  // and each nvRead function would then do nothing.
  record->type = kGpuRecordNvapi;
  record->nvPhysicalGpu = gpu;
  record->nvDisplay = FirstDisplayOf(*caps, gpu);

  uint32_t bus = 0;
  if (Ok(port.GetBusId(gpu, &bus)))
    record->busNumber = static_cast<int32_t>(bus);
  // The ids come before the name and the registry: NameGpuRecord looks up its row by them, and
  // ReadGpuDriverRegistry uses them to find the matching driver key.
  nvReadPciIds(record);
  NameGpuRecord(port, record);
  nvReadThermal(record);
  ReadGpuLayout(port, record);

  record->physicalFrameBufferKb = caps->nvGpus[i].physicalFrameBufferKb;
  // A provisional size: ReadGpuDriverRegistry below replaces it when the driver key holds a memory
  // size, for example 8589934592 bytes as 8192 MB.
  record->memorySizeMb = NvFrameBufferMb(record->physicalFrameBufferKb);
  record->virtualFrameBufferKb = caps->nvGpus[i].virtualFrameBufferKb;

  ReadGpuDriverRegistry(record, caps->systemReader());

  // Read after the registry, so the driver's own BIOS version wins over the registry's BiosString,
  // which stays when this call fails.
  char bios[kNvShortStringSize] = {};
  if (Ok(port.GetVbiosVersionString(gpu, bios)))
    CopyDriverText(record->biosString, bios, sizeof bios, sizeof bios);
  nvReadIrq(record);
}

}  // namespace

void NVAPI_Init(HardwareCaps *caps) {
  if (!caps)
    return;
  NvPort &port = NvBackendPort();
  // Cleared before loading, so when the library is absent or does not initialize, the caller finds
  // zero counts and not the facts of an earlier run.
  ResetNvFacts(caps);
  if (!port.Load() || !Ok(port.Initialize()))
    return;
  ReadDriverVersion(port, caps);
  EnumerateHandles(port, caps);
  ReadFrameBufferSizes(port, caps);
  // Records come last, because each one needs the display list to find its display and the frame
  // buffer sizes already read.
  for (int32_t i = 0; i < caps->nvPhysicalGpuCount; ++i)
    AddGpuRecord(port, caps, i);
}

// ---- Record readers -------------------------------------------------------------

bool nvReadThermal(GpuRecord *record) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  NvThermalSettings settings{};
  settings.version = kNvThermalSettingsVersion;
  if (!Ok(NvBackendPort().GetThermalSettings(gpu, kNvThermalAllSensors, &settings)))
    return false;
  // Reached only after a successful call, so a failed one leaves the record's temperatures alone.
  ApplyNvThermal(settings, record);
  return true;
}

bool nvReadFan(GpuRecord *record) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  // Speed and level come from separate calls, and either may fail alone. The result is true when
  // at least one answered, so true does not promise that both fields are fresh.
  bool any = false;
  uint32_t rpm = 0;
  if (Ok(NvBackendPort().GetTachReading(gpu, &rpm))) {
    record->fanRpm = static_cast<float>(rpm);
    any = true;
  }
  NvCoolerSettingsBlock block{};
  NvInitBlock(block, kNvCoolerSettingsVersion);
  NvCoolerSettings coolers;
  if (Ok(NvBackendPort().GetCoolerSettings(gpu, 1, &block)) &&
      DecodeNvCoolerSettings(block.bytes, sizeof block.bytes, &coolers)) {
    NvFanLevel(coolers, &record->fanPercent);
    any = true;
  }
  return any;
}

bool nvReadUsages(GpuRecord *record) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  NvUsagesBlock block{};
  NvInitBlock(block, kNvUsagesVersion);
  NvUsages usages;
  // Decoding is tried only on a block the driver has filled, and the loads change only when both
  // steps succeed; after a failure the record keeps its previous readings.
  if (!Ok(NvBackendPort().GetUsages(gpu, &block)) ||
      !DecodeNvUsages(block.bytes, sizeof block.bytes, &usages))
    return false;
  record->gpuLoad = static_cast<float>(usages.gpuLoad);
  record->memoryControllerLoad = static_cast<float>(usages.memoryControllerLoad);
  record->videoEngineLoad = static_cast<float>(usages.videoEngineLoad);
  // Asked once here, so a disabled log costs no pass over the words.
  if (g_nvLog.isEnabled()) {
    g_nvLog.write("*********************** GPU Usages *********************");
    for (int w = 0; w < kNvUsageWords; ++w)
      g_nvLog.write("Usage[%d] = %d", w, static_cast<int>(usages.words[w]));
  }
  return true;
}

bool nvReadMemoryUsage(GpuRecord *record) {
  // The driver is asked about memory through a display handle, so a GPU that drives no display
  // gets no figures here.
  if (!HandleOf(record) || !record->nvDisplay)
    return false;
  NvMemoryInfoBlock block{};
  NvInitBlock(block, kNvMemoryInfoVersion);
  NvMemoryInfo info;
  if (!Ok(NvBackendPort().GetDisplayDriverMemoryInfo(
          static_cast<NvDisplayHandle>(record->nvDisplay), &block)) ||
      !DecodeNvMemoryInfo(block.bytes, sizeof block.bytes, &info))
    return false;
  record->dedicatedVideoMemoryKb = info.dedicatedKb;
  record->availableVideoMemoryKb = info.availableDedicatedKb;
  // The percentage is worked out from the same two figures just stored, so the three fields belong
  // to one reading.
  NvMemoryUsedPercent(info.dedicatedKb, info.availableDedicatedKb, &record->memoryUsed);
  return true;
}

bool nvReadPciIds(GpuRecord *record) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  NvPciIdentifiers ids{};
  if (!Ok(NvBackendPort().GetPciIdentifiers(gpu, &ids)))
    return false;
  // The two combined words are split into four ids for matching, and are also kept whole in the
  // record below.
  const PciIdQuad quad = SplitNvPciIds(ids.deviceId, ids.subSystemId);
  record->pciVendorId = quad.vendorId;
  record->pciDeviceId = quad.deviceId;
  record->pciSubsystemVendorId = quad.subsystemVendorId;
  record->pciSubsystemDeviceId = quad.subsystemDeviceId;
  record->nvDeviceIdWord = ids.deviceId;
  record->nvSubsystemIdWord = ids.subSystemId;
  record->nvRevisionId = ids.revisionId;
  record->nvExtDeviceId = ids.extDeviceId;
  return true;
}

bool nvReadRamType(GpuRecord *record) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  uint32_t type = 0;
  if (!Ok(NvBackendPort().GetRamType(gpu, &type)))
    return false;
  std::snprintf(record->memoryType, sizeof record->memoryType, "%s", NvRamTypeText(type));
  return true;
}

bool nvReadIrq(GpuRecord *record) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  uint32_t irq = 0;
  if (!Ok(NvBackendPort().GetIrq(gpu, &irq)))
    return false;
  record->interruptLine = static_cast<int32_t>(irq);
  return true;
}

bool nvReadPstates(GpuRecord *record) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  // Either table may fill this array, so it has room for the larger of the two.
  PerfLevel levels[std::max(kNvMaxPstates20, kNvMaxPstatesInfo)];
  int count = 0;
  NvPstates20 pstates20;
  // A successful call with no states counts as no answer, and the other table is tried as well.
  if (QueryPstates20(gpu, &pstates20) && NvPstates20Count(pstates20) > 0) {
    count = NvPstates20Count(pstates20);
    for (int k = 0; k < count; ++k) {
      levels[k] = ToPerfLevel(0);
      NvPerfLevelFromPstates20(pstates20, k, true, &levels[k]);
    }
  } else {
    NvPstatesInfo info;
    if (!QueryPstatesInfo(gpu, &info) || NvPstatesInfoCount(info) == 0)
      return false;
    count = NvPstatesInfoCount(info);
    for (int k = 0; k < count; ++k) {
      levels[k] = ToPerfLevel(0);
      NvPerfLevelFromPstatesInfo(info, k, &levels[k]);
    }
  }
  // The record owns its table. The new one is complete before the old one is deleted, and the
  // failing path returned earlier, so the record keeps a valid table throughout. Pointers into the
  // old table are invalid after this.
  PerfLevel *table = new PerfLevel[count];
  std::copy(levels, levels + count, table);
  delete[] record->perfLevels;
  record->perfLevels = table;
  record->perfLevelCount = count;
  return true;
}

// ---- Readers into out parameters ---------------------------------------------------

int32_t nvGetCoreCount(const HardwareCaps &caps, int32_t i) {
  // Zero stands for a bad index as well as for a failed call.
  if (i < 0 || i >= caps.nvPhysicalGpuCount)
    return 0;
  uint32_t count = 0;
  auto gpu = static_cast<NvPhysicalGpuHandle>(caps.nvPhysicalGpus[i]);
  return Ok(NvBackendPort().GetGpuCoreCount(gpu, &count)) ? static_cast<int32_t>(count) : 0;
}

// Asks the driver anew on each call and does not use record->perfLevels. When the first table has
// no level k, the second is tried.
bool nvGetPerfLevel(const GpuRecord *record, int32_t k, uint32_t *id, float *gpuMhz,
                    float *memoryMhz, float *shaderMhz, float *volts) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu || k < 0)
    return false;
  PerfLevel level = ToPerfLevel(0);
  NvPstates20 pstates20;
  if (QueryPstates20(gpu, &pstates20) && NvPerfLevelFromPstates20(pstates20, k, false, &level)) {
    // This path passes false for the shader clock, so *shaderMhz is not written although the
    // result is true; callers should set it beforehand.
    CopyLevel(level, false, id, gpuMhz, memoryMhz, shaderMhz, volts);
    return true;
  }
  NvPstatesInfo info;
  if (QueryPstatesInfo(gpu, &info) && NvPerfLevelFromPstatesInfo(info, k, &level)) {
    CopyLevel(level, true, id, gpuMhz, memoryMhz, shaderMhz, volts);
    return true;
  }
  return false;
}

// The driver names the current state by id, which the find helpers turn into a table index. On
// failure *id becomes -1 and the other outputs are not written.
bool nvGetCurrentPerfLevel(const GpuRecord *record, int32_t *id, float *gpuMhz, float *memoryMhz,
                           float *shaderMhz, float *volts) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  uint32_t current = 0;
  if (!gpu || !Ok(NvBackendPort().GetCurrentPstate(gpu, &current))) {
    if (id) *id = -1;
    return false;
  }
  PerfLevel level = ToPerfLevel(0);
  bool found = false;
  NvPstates20 pstates20;
  if (QueryPstates20(gpu, &pstates20))
    found = NvPerfLevelFromPstates20(pstates20, NvFindPstate20(pstates20, current), true, &level);
  // Also taken when the first table was read but does not yield the current state.
  if (!found) {
    NvPstatesInfo info;
    if (QueryPstatesInfo(gpu, &info))
      found = NvPerfLevelFromPstatesInfo(info, NvFindPstateInfo(info, current), &level);
  }
  if (!found) {
    if (id) *id = -1;
    return false;
  }
  if (id) *id = static_cast<int32_t>(level.levelId);
  // The id is already written, as a signed value that CopyLevel's unsigned pointer can't take, so
  // null is passed for it.
  CopyLevel(level, true, nullptr, gpuMhz, memoryMhz, shaderMhz, volts);
  return true;
}

bool nvReadVoltage(const GpuRecord *record, float *volts) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  NvVoltageDomainsBlock block{};
  NvInitBlock(block, kNvVoltageDomainsVersion);
  NvVoltageDomains domains;
  // The order matters: the block is decoded only after a successful call, and the voltage is
  // picked only from decoded domains.
  return Ok(NvBackendPort().GetVoltageDomainsStatus(gpu, &block)) &&
         DecodeNvVoltageDomains(block.bytes, sizeof block.bytes, &domains) &&
         NvCoreVoltage(domains, volts);
}

bool nvReadClocks(const GpuRecord *record, int32_t clockType, int32_t *graphicsMhz,
                  int32_t *memoryMhz) {
  NvPhysicalGpuHandle gpu = HandleOf(record);
  if (!gpu)
    return false;
  NvClockFrequencies clocks{};
  clocks.version = kNvClockFrequenciesVersion;
  // The clock type is an input to the driver call, so it has to be in the structure beforehand.
  clocks.clockType = NvClockTypeFor(clockType);
  if (!Ok(NvBackendPort().GetAllClockFrequencies(gpu, &clocks)))
    return false;
  NvClocksMhz(clocks, graphicsMhz, memoryMhz);
  return true;
}

bool nvReadPowerTopology(const GpuRecord *record, float *percent, uint32_t *milliwatts) {
  return ReadPowerStatus(record, false, percent, milliwatts);
}

bool nvReadPowerPolicies(const GpuRecord *record, float *percent, uint32_t *milliwatts) {
  return ReadPowerStatus(record, true, percent, milliwatts);
}

// Answers from what NVAPI_Init stored, without a driver call. Zero means a bad index or a size
// that could not be read.
uint32_t nvPhysicalFrameBufferKb(const HardwareCaps &caps, int32_t i) {
  return i >= 0 && i < caps.nvPhysicalGpuCount ? caps.nvGpus[i].physicalFrameBufferKb : 0;
}
