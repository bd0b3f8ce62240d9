/*
 * Keeps one record per GPU, filled through the probe interface, and hands copies to the rest of
 * the program. Detection fills a private table, swaps it into AppState and polls it once; later
 * polls and peak resets copy a record, change the copy and publish it. gpuWriterLock keeps writers
 * apart while they call the probe, and gpuRecordsLock covers the copying and swapping; code that
 * needs both takes gpuWriterLock first. The run recorders read published records and do not call
 * the probe.
 */
#include "gpu_records.h"

#include "app_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

PrimaryGpuFacts g_primaryGpu;
int g_maxViewportSize = 1024;

namespace {

// Turns null into an empty string, since neither %s nor std::string's += may be given a null
// pointer.
const char *Text(const char *text) { return text ? text : ""; }

// N is deduced from the destination array, so the limit matches the field. Longer text is cut and
// still terminated: a 256-byte field keeps at most 255 characters.
template <std::size_t N>
void CopyText(char (&dst)[N], const char *src) {
  std::snprintf(dst, N, "%s", Text(src));
}

void Raise(float &peak, float value) {
  if (value > peak)
    peak = value;
}

// Vexa's boards: subsystem device id and model name.
struct BoardModel {
  int subSystemId;
  const char *name;
};
const BoardModel kVexaBoards[] = {
    {0x5001, "Vexa Ember 450 Solo"},         {0x5002, "Vexa Ember 450 Duo"},
    {0x5003, "Vexa Ember 550 Solo"},         {0x5004, "Vexa Ember 550 Frost"},
    {0x5005, "Vexa Ember 650 Solo"},         {0x5006, "Vexa Ember 650 Frost"},
    {0x5007, "Vexa Ember 650 Inferno"},      {0x5008, "Vexa Ember 750 Solo"},
    {0x5009, "Vexa Ember 750 Frost"},        {0x500A, "Vexa Ember 750 Inferno"},
    {0x500B, "Vexa Ember 850 Solo"},         {0x500C, "Vexa Ember 850 Frost"},
    {0x500D, "Vexa Ember 850 Inferno"},      {0x500E, "Vexa Ember 850 Inferno LE"},
    {0x500F, "Vexa Ember 950 Frost"},        {0x5010, "Vexa Ember 950 Inferno"},
    {0x5011, "Vexa Ember 950 Inferno Max"},  {0x5012, "Vexa Ember 980 Twin"},
    {0x5013, "Vexa Cinder 300 Passive"},     {0x5014, "Vexa Cinder 400 Low Profile"},
    {0x5015, "Vexa Blaze 990 Water"},
};

// Must run before DetectOneGpu, which builds the NVIDIA driver text from the version and branch
// stored here.
void LogPrimaryAndSystem(GpuProbeApi &probe, SystemInfo &system, PrimaryGpuFacts &primary) {
  primary = PrimaryGpuFacts();
  primary.vendorCode = probe.getPrimaryVendorCode();
  primary.vendorId = probe.getPrimaryVendorId();
  primary.deviceId = probe.getPrimaryDeviceId();
  CopyText(primary.name, probe.getPrimaryGpuName());
  CopyText(primary.driverVersion, probe.getDriverVersion());
  CopyText(primary.driverDescription, probe.getDriverDescription());
  CopyText(primary.nvDriverBranch, probe.getNvDriverBranch());
  primary.nvDriverVersion = probe.getNvDriverVersion();
  CopyText(primary.glVersion, probe.getGLVersionString());
  CopyText(primary.glRenderer, probe.getGLRenderer());

  WriteLog(&g_appLog, "Main graphics card device ID: %.4X-%.4X", primary.vendorId, primary.deviceId);
  WriteLog(&g_appLog, "Main OpenGL graphics card: %s", primary.name);
  WriteLog(&g_appLog, "OpenGL: version %d.%d detected.", probe.getGLMajorVersion(), probe.getGLMinorVersion());
  const int textureSize = probe.getMaxTextureSize();
  WriteLog(&g_appLog, "Max texture size supported (OpenGL): %dx%d", textureSize, textureSize);
  g_maxViewportSize = probe.getMaxViewportSize();
  WriteLog(&g_appLog, "Max viewport size: %d px", g_maxViewportSize);
  WriteLog(&g_appLog, "Max tessellation level: %.1f", probe.getMaxTessLevel());

  CopyText(system.renderer, primary.name);
  if (primary.vendorCode == 2) {
    std::string driver = "Catalyst ";
    const char *catalyst = Text(probe.getCatalystVersion());
    // Only the exact text "0" counts as no version; "0.5" would be kept. Version 12.8, release
    // 8.98 and date D give "Catalyst 12.8 - 8.98 (D)", and version 0 gives "Catalyst 8.98 (D)".
    if (std::strncmp(catalyst, "0", 63) != 0) {
      driver += catalyst;
      driver += " - ";
    }
    driver += Text(probe.getReleaseVersion());
    driver += " (";
    driver += Text(probe.getDriverDate());
    driver += ")";
    CopyText(system.driver, driver.c_str());
  } else {
    CopyText(system.driver, primary.driverDescription);
  }
  WriteLog(&g_appLog, "Main graphics drivers: %s", system.driver);

  CopyText(system.cpuName, probe.getCpuName());
  WriteLog(&g_appLog, "CPU: %s", system.cpuName);
  primary.cpuSpeedMhz = probe.getCpuSpeed();
  WriteLog(&g_appLog, "CPU speed: %d MHz", primary.cpuSpeedMhz);
  std::snprintf(system.systemMemoryText, sizeof system.systemMemoryText, "%d MB",
                static_cast<int>(probe.getSystemMemory() / 1024));
  WriteLog(&g_appLog, "System memory: %s", system.systemMemoryText);
  CopyText(system.osName, probe.getOsName());
  WriteLog(&g_appLog, "OS: %s", system.osName);
}

// Fills a record that other threads cannot reach yet, so it writes into g without a lock. The
// probe counts GPUs from 0, the log from 1.
void DetectOneGpu(GpuProbeApi &probe, int i, GpuInfo &g, const PrimaryGpuFacts &primary) {
  CopyText(g.name, probe.getGpuName(i));
  g.nameLength = static_cast<int>(std::strlen(g.name));
  WriteLog(&g_appLog, "- GPU %d: %s", i + 1, g.name);
  CopyText(g.codename, probe.getGpuCodename(i));
  probe.getGpuPciIds(i, &g.vendorId, &g.deviceId, &g.subVendorId, &g.subSystemId);
  if (g.subVendorId == kPciSubVendorVexa) {
    if (const char *model = VexaBoardModelName(g.subSystemId))
      WriteLog(&g_appLog, "  - Vexa model name: %s", model);
  }

  probe.readGpuTemperatures(i, &g.temperature, &g.boardTemperature, nullptr, nullptr);
  // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
  // and C is one.
  if (g.temperature != 0.0f)
    WriteLog(&g_appLog, "  - GPU temperature: %d\xB0" "C", static_cast<int>(g.temperature));
  if (probe.readGpuUsage(i, &g.load, nullptr))
    WriteLog(&g_appLog, "  - GPU load: %d %%", static_cast<int>(g.load));
  if (probe.readGpuFan(i, &g.fanPercent, &g.fanRpm)) {
    if (g.fanPercent != 0.0f)
      WriteLog(&g_appLog, "  - Fan speed: %d %%", static_cast<int>(g.fanPercent));
    if (g.fanRpm != 0.0f)
      WriteLog(&g_appLog, "  - Fan speed: %d RPM", static_cast<int>(g.fanRpm));
  }
  g.tdpWatts = probe.getGpuTdp(i);

  const bool nvidia = g.vendorId == kPciVendorNvidia;
  if (nvidia) {
    // The second argument picks the clock set: 0 for the true clocks, 1 for base and 2 for boost.
    if (probe.readGpuClocks(i, 0, &g.trueCoreClock, &g.trueMemoryClock) &&
        (g.trueCoreClock != 0.0f || g.trueMemoryClock != 0.0f))
      WriteLog(&g_appLog, "  - Current values of true clock speeds: %d MHz (GPU) and %d MHz (memory)",
               static_cast<int>(g.trueCoreClock), static_cast<int>(g.trueMemoryClock));
    float base = 0, boost = 0, target = 0;
    probe.readGpuClocks(i, 1, &base, nullptr);
    probe.readGpuClocks(i, 2, &boost, nullptr);
    probe.readGpuPowerLimit(i, &target, nullptr);
    // The locals start at 0, so a read that fills nothing fails this test. All three values are
    // needed before hasBoostInfo is set, which decides the path that PollOneGpu takes for the
    // clocks.
    if (base > 0 && boost > 0 && target > 0) {
      g.baseClock = base;
      g.boostClock = boost;
      g.powerTarget = target;
      g.hasBoostInfo = 1;
      WriteLog(&g_appLog,
               "  - GTX 600 series - GPU base clock: %dMHz - GPU boost clock: %dMHz - GPU power target: "
               "%.1f %% TDP (%dW)",
               static_cast<int>(base), static_cast<int>(boost), target, g.tdpWatts);
    }
  }
  float volts = 0;
  if (probe.readGpuVoltage(i, &volts) && volts > 0) {
    g.vddc = volts;
    WriteLog(&g_appLog, "  - Current GPU voltage (VDDC): %.3f V", volts);
  }
  const int levels = probe.getGpuPerfLevelCount(i);
  for (int k = 0; k < levels; ++k) {
    uint32_t id = 0;
    float gpuMhz = 0, memoryMhz = 0, levelVolts = 0;
    if (probe.getGpuPerfLevel(i, k, &id, &gpuMhz, &memoryMhz, nullptr, &levelVolts))
      WriteLog(&g_appLog, "  - PState %d - GPU clock: %d MHz - memory clock: %d MHz - GPU voltage: %.3fV",
               static_cast<int>(id), static_cast<int>(gpuMhz), static_cast<int>(memoryMhz), levelVolts);
  }
  g.unifiedShaders = probe.getGpuUnifiedShaders(i);
  g.vertexShaders = probe.getGpuVertexShaders(i);
  g.pixelShaders = probe.getGpuPixelShaders(i);
  g.shaderPipes = probe.getGpuShaderPipeCount(i);
  g.partitions = probe.getGpuPartitionCount(i);
  g.pcieWidth = probe.getGpuPcieWidth(i);
  g.textureUnits = probe.getGpuTextureUnits(i);
  g.rops = probe.getGpuRops(i);
  g.memorySizeMb = probe.getGpuMemorySize(i);
  probe.getGpuMemoryBus(i, &g.memoryBusWidth);
  CopyText(g.memoryType, probe.getGpuMemoryType(i));
  CopyText(g.biosVersion, probe.getGpuBiosString(i));
  // The version number counts hundredths: 30697 is printed as R306.97. Number and branch come from
  // the primary adapter and are the same for each NVIDIA record; the text between them is read per
  // GPU.
  if (nvidia)
    std::snprintf(g.driverText, sizeof g.driverText, "R%.2f (%s - %s)", primary.nvDriverVersion / 100.0,
                  Text(probe.getGpuDriverVersion(i)), primary.nvDriverBranch);
  else
    CopyText(g.driverText, probe.getGpuDriverVersion(i));
  if (g.driverText[0] != '\0')
    WriteLog(&g_appLog, "  - Graphics driver: %s", g.driverText);
  g.busId = probe.getGpuBusId(i);
  probe.getGpuIrq(i, &g.irq);
}

// g arrives as a copy of the last published record, so fields not written here carry over; this is
// how peaks last from poll to poll. Each peak is raised after its reading is refreshed.
void PollOneGpu(GpuProbeApi &probe, int i, GpuInfo &g) {
  probe.readGpuTemperatures(i, &g.temperature, &g.boardTemperature, &g.memoryTemperature, &g.psuTemperature);
  Raise(g.temperatureMax, g.temperature);
  probe.readGpuUsage(i, &g.load, &g.memoryControllerLoad);
  Raise(g.loadMax, g.load);
  probe.readGpuMemoryUsage(i, &g.memoryDedicatedKb, &g.memoryAvailableKb, &g.memoryUsedPercent);
  probe.readGpuFan(i, &g.fanPercent, &g.fanRpm);

  if (g.vendorId == kPciVendorNvidia) {
    float volts = 0;
    // A failed or zero reading leaves the previous voltage and its peak in place.
    if (probe.readGpuVoltage(i, &volts) && volts > 0) {
      g.vddc = volts;
      Raise(g.voltageMax, volts);
    }
    probe.readGpuClocks(i, 0, &g.trueCoreClock, &g.trueMemoryClock);
    if (g.hasBoostInfo) {
      probe.readGpuClocks(i, 1, &g.baseClock, nullptr);
      probe.readGpuClocks(i, 2, &g.boostClock, nullptr);
      probe.readGpuPower(i, &g.powerPercent, &g.powerMilliwatts);
      probe.readGpuPowerLimit(i, &g.powerTarget, nullptr);
      Raise(g.powerPercentMax, g.powerPercent);
      // Boost boards report no performance level clocks: their current
      // clocks are the ones read directly, so that the peaks of a run show.
      g.coreClock = g.trueCoreClock;
      g.memoryClock = g.trueMemoryClock;
      Raise(g.coreClockMax, g.coreClock);
      Raise(g.memoryClockMax, g.memoryClock);
    } else {
      uint32_t level = 0;
      float gpuMhz = 0, memoryMhz = 0, levelVolts = 0;
      // The figures pass through locals, so after a failed read the clocks, voltage and level of
      // the previous poll remain.
      if (probe.readGpuCurrentPerfLevel(i, &level, &gpuMhz, &memoryMhz, nullptr, &levelVolts)) {
        g.perfLevel = static_cast<int>(level);
        g.coreClock = gpuMhz;
        g.memoryClock = memoryMhz;
        g.voltage = levelVolts;
      }
      Raise(g.coreClockMax, g.coreClock);
      Raise(g.memoryClockMax, g.memoryClock);
      Raise(g.voltageMax, g.voltage);
      // The unsigned gap between the level's clock and the true clock: 700 MHz against 650 MHz
      // gives 50. Without a true clock the field keeps its value.
      if (g.trueCoreClock > 0)
        g.throttleMhz = std::fabs(g.coreClock - g.trueCoreClock);
    }
  } else if (g.vendorId == kPciVendorAmd) {
    const int levels = probe.getGpuPerfLevelCount(i);
    float coreMhz = 0, memoryMhz = 0, volts = 0;
    bool any = false;
    // Takes the highest value of each quantity over the readable levels, independently: 300 MHz
    // core with 900 MHz memory and 800 MHz core with 600 MHz memory give 800 and 900.
    for (int k = 0; k < levels; ++k) {
      uint32_t id = 0;
      float levelGpu = 0, levelMemory = 0, levelVolts = 0;
      if (!probe.getGpuPerfLevel(i, k, &id, &levelGpu, &levelMemory, nullptr, &levelVolts))
        continue;
      any = true;
      coreMhz = std::max(coreMhz, levelGpu);
      memoryMhz = std::max(memoryMhz, levelMemory);
      volts = std::max(volts, levelVolts);
    }
    // With no readable level the maxima are still 0, and storing them would wipe out the previous
    // readings.
    if (any) {
      g.coreClock = coreMhz;
      g.memoryClock = memoryMhz;
      g.voltage = volts;
    }
    Raise(g.coreClockMax, g.coreClock);
    Raise(g.memoryClockMax, g.memoryClock);
    Raise(g.voltageMax, g.voltage);
  }
  // MHz times units gives millions per second, and 0.001 makes that billions: 800 MHz with 32 ROPs
  // gives 25.6. Needs the core clock of this poll, so it follows the vendor branches.
  g.pixelFillRate = g.coreClock * static_cast<float>(g.rops) * 0.001f;
  g.texelFillRate = g.coreClock * static_cast<float>(g.textureUnits) * 0.001f;
}

}  // namespace

// Does not look at the subsystem vendor: the caller must match kPciSubVendorVexa first, as
// DetectOneGpu does. The returned text is a literal and must not be freed.
const char *VexaBoardModelName(int subSystemId) {
  for (const BoardModel &board : kVexaBoards) {
    if (board.subSystemId == subSystemId)
      return board.name;
  }
  return nullptr;
}

bool DetectSystemAndGpus(GpuProbeApi &probe, AppState &app, SystemInfo &system, PrimaryGpuFacts &primary) {
  system = SystemInfo();
  LogPrimaryAndSystem(probe, system, primary);

  WriteLog(&g_appLog, "Detecting GPUs...");
  const int count = probe.getGpuCount();
  WriteLog(&g_appLog, "Found %d GPU(s).", count);
  if (count <= 0)
    return false;

  bool allAmd = true;
  for (int i = 0; i < count; ++i) {
    int vendor = 0;
    probe.getGpuPciIds(i, &vendor, nullptr, nullptr, nullptr);
    if (vendor != kPciVendorAmd)
      allAmd = false;
  }
  // Sorting has to come before the records are built, because record i and probe index i must name
  // the same GPU in later polls.
  if (!allAmd)
    probe.sortGpusByBus();

  // The old table goes first, so if the allocation below fails, readers find an empty table.
  FreeGpuTable(app);
  GpuInfo *table = new (std::nothrow) GpuInfo[count];
  if (table == nullptr)
    return false;
  for (int i = 0; i < count; ++i)
    DetectOneGpu(probe, i, table[i], primary);
  {
    // Pointer and count change together, so no reader can pair the new table with an old count.
    // The block must close before PollGpuSensors, which locks gpuWriterLock itself: a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> writer(app.gpuWriterLock);
    std::lock_guard<std::mutex> lock(app.gpuRecordsLock);
    app.gpuInfo = table;
    app.gpuCount = count;
  }
  PollGpuSensors(probe, app);
  return true;
}

namespace {

// Replaces record i with `record` in one step for the readers. The caller
// holds gpuWriterLock.
void PublishRecord(AppState &app, int i, const GpuInfo &record) {
  std::lock_guard<std::mutex> lock(app.gpuRecordsLock);
  app.gpuInfo[i] = record;
}

}  // namespace

// Holding the writer lock for the whole loop keeps FreeGpuTable from removing the table midway.
// Records are published one at a time, so a reader may find GPU 0 refreshed and GPU 1 still from
// the previous poll. True means that there was a table, not that each sensor answered.
bool PollGpuSensors(GpuProbeApi &probe, AppState &app) {
  std::lock_guard<std::mutex> writer(app.gpuWriterLock);
  if (app.gpuInfo == nullptr || app.gpuCount <= 0)
    return false;
  for (int i = 0; i < app.gpuCount; ++i) {
    // Only writers change records, and this one holds the writer lock: the
    // record may be read without the readers' lock.
    GpuInfo next = app.gpuInfo[i];
    PollOneGpu(probe, i, next);
    PublishRecord(app, i, next);
  }
  return true;
}

bool PollGpuSensors() {
  GpuProbeApi *probe = ProgramGpuProbe();
  return probe != nullptr && PollGpuSensors(*probe, g_app);
}

// Temperature, load and, on boost boards, power are read afresh to become the new peaks; the clock
// peaks restart from the clocks of the last poll.
bool ResetGpuSensorPeaks(GpuProbeApi &probe, AppState &app) {
  std::lock_guard<std::mutex> writer(app.gpuWriterLock);
  if (app.gpuInfo == nullptr || app.gpuCount <= 0)
    return false;
  for (int i = 0; i < app.gpuCount; ++i) {
    GpuInfo g = app.gpuInfo[i];
    probe.readGpuTemperatures(i, &g.temperature, nullptr, nullptr, nullptr);
    g.temperatureStart = g.temperatureMax = g.temperature;
    g.coreClockMax = g.coreClock;
    g.memoryClockMax = g.memoryClock;
    probe.readGpuUsage(i, &g.load, nullptr);
    g.loadMax = g.load;
    if (g.hasBoostInfo) {
      probe.readGpuPower(i, &g.powerPercent, &g.powerMilliwatts);
      probe.readGpuPowerLimit(i, &g.powerTarget, nullptr);
      g.powerPercentMax = g.powerPercent;
    }
    PublishRecord(app, i, g);
  }
  return true;
}

bool ResetGpuSensorPeaks() {
  GpuProbeApi *probe = ProgramGpuProbe();
  return probe != nullptr && ResetGpuSensorPeaks(*probe, g_app);
}

// Detaches the table under both locks and deletes it after their release. By then readers find a
// null pointer and no copy is in progress. A second call deletes null, which does nothing.
bool FreeGpuTable(AppState &app) {
  GpuInfo *table = nullptr;
  {
    std::lock_guard<std::mutex> writer(app.gpuWriterLock);
    std::lock_guard<std::mutex> lock(app.gpuRecordsLock);
    table = app.gpuInfo;
    app.gpuInfo = nullptr;
    app.gpuCount = 0;
  }
  delete[] table;
  return true;
}

bool FreeGpuTable() { return FreeGpuTable(g_app); }

// Locks through a const reference, so gpuRecordsLock must stay mutable in AppState.
int GpuRecordCount(const AppState &app) {
  std::lock_guard<std::mutex> lock(app.gpuRecordsLock);
  return app.gpuInfo != nullptr && app.gpuCount > 0 ? app.gpuCount : 0;
}

// The bounds check and the copy share one lock, so the table cannot vanish between them.
bool ReadGpuRecord(const AppState &app, int index, GpuInfo &record) {
  std::lock_guard<std::mutex> lock(app.gpuRecordsLock);
  if (app.gpuInfo == nullptr || index < 0 || index >= app.gpuCount)
    return false;
  record = app.gpuInfo[index];
  return true;
}

int ReadGpuRecords(const AppState &app, GpuInfo *records, int capacity) {
  std::lock_guard<std::mutex> lock(app.gpuRecordsLock);
  if (app.gpuInfo == nullptr || records == nullptr)
    return 0;
  // A negative capacity makes count negative: the loop does not run and the result is 0.
  const int count = std::min(app.gpuCount, capacity);
  for (int i = 0; i < count; ++i)
    records[i] = app.gpuInfo[i];
  return count > 0 ? count : 0;
}

// Clears the fields before looking for a record, so without a GPU they hold 0 and not the figures
// of an earlier run.
void RecordRunSensorsAtStart(RunResults &results, const AppState &app) {
  results.gpuClockMhz = 0;
  results.memoryClockMhz = 0;
  results.gpuTempStart = 0;
  results.gpuTempEnd = 0;
  GpuInfo g;
  if (!ReadGpuRecord(app, 0, g))
    return;
  results.gpuTempStart = g.temperature;
  Raise(results.gpuClockMhz, g.coreClock);
  Raise(results.memoryClockMhz, g.memoryClock);
}

// Sees only what the last poll published. The peaks build on the values set by
// RecordRunSensorsAtStart: readings of 700, 850 and 300 MHz leave 850.
void RecordRunSensorsEachSecond(RunResults &results, const AppState &app) {
  GpuInfo g;
  if (!ReadGpuRecord(app, 0, g))
    return;
  Raise(results.gpuClockMhz, g.coreClock);
  Raise(results.memoryClockMhz, g.memoryClock);
}

// Without a record the end temperature keeps the 0 from the start.
void RecordRunSensorsAtEnd(RunResults &results, const AppState &app) {
  GpuInfo g;
  if (!ReadGpuRecord(app, 0, g))
    return;
  Raise(results.gpuClockMhz, g.coreClock);
  Raise(results.memoryClockMhz, g.memoryClock);
  results.gpuTempEnd = g.temperature;
}

namespace {
// Not owned: nothing here deletes it. While it is null, the no-argument poll and reset return
// false.
GpuProbeApi *g_programGpuProbe = nullptr;
}  // namespace

void SetProgramGpuProbe(GpuProbeApi *probe) { g_programGpuProbe = probe; }
GpuProbeApi *ProgramGpuProbe() { return g_programGpuProbe; }
