// HardwareCaps: everything the GPU detection library learns about the
// machine: the primary display adapter and its PCI ids, the CPU, memory and
// Windows version, the display driver's registry facts, the legacy NVIDIA
// control panel's facts, the back ends' state and the OpenGL facts of the
// probe context. One belongs to each ProbeGPUnm::RenderWindow; everything
// runs on the UI thread during start-up and shutdown.
//
// Texts are fixed-size and terminated; every copy into one is bounded.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "gpu_db.h"
#include "ptr_list.h"
#include "system_reader.h"

struct GpuRecord;

// Vendor codes of the primary adapter.
enum GpuVendorCode : int32_t {
  kVendorNone = 0,
  kVendorNvidia = 1,
  kVendorAmd = 2,
  kVendorS3 = 3,
  kVendorIntel = 4,
  kVendorOther = 5,
};

constexpr int kCapFlagCount = 50;

// One multisample pixel format found on the probe window.
struct MsaaPixelFormat {
  int32_t pixelFormat;
  int32_t samples;
};

// Per physical NVIDIA GPU, as the NVIDIA back end enumerates them.
struct NvGpuFacts {
  void *handle;
  uint32_t physicalFrameBufferKb;
  uint32_t virtualFrameBufferKb;
};

class HardwareCaps {
public:
  HardwareCaps();
  ~HardwareCaps();
  HardwareCaps(const HardwareCaps &) = delete;
  HardwareCaps &operator=(const HardwareCaps &) = delete;

  // Where display devices, registry values and the Windows version come from
  // (this machine's unless a test sets another; not owned).
  void setSystemReader(SystemReader *reader) { reader_ = reader; }
  SystemReader &systemReader() { return *reader_; }

  // The detection sequence: primary display device and vendor code, GL
  // defaults, CPU, memory and OS facts, then the NVIDIA and AMD back ends.
  void init();

  void queryPrimaryDisplayDevice();
  bool isPrimaryDeviceFound() const { return primaryFound != 0; }
  // CPU name, memory, processors and OS text; false (and nothing gathered)
  // when the processor has no identification instruction.
  bool _queryCPUInfo();
  void queryCpuName(char *text, size_t size);
  void queryOsVersion();
  // Primary driver facts from the registry (after the probe context is up).
  void queryDriverRegistry();
  // The legacy NVIDIA control panel (vendor code 1 only).
  bool loadNvCpl();
  void queryNvCpl();

  // Frees what detection acquired; a second call finds nothing to free.
  void release();
  // Deletes every GpuRecord of the GPU list and empties the list.
  void freeGpuRecords();

  void setCapFlag(int index, uint8_t value);
  uint8_t getCapFlag(int index) const;
  // True when the first 127 characters of name equal a listed extension name.
  bool hasExtension(const char *name) const;

  // GPU database (the library's own tables). Rows are indices into the
  // vendor's table; -1 is "not in the database".
  static int32_t findGpuRow(int32_t vendorId, int32_t deviceId);
  static const char *getDbFullName(int32_t vendorId, int32_t row);  // "Unknown" for no row
  static const char *getDbCodename(int32_t vendorId, int32_t row);  // "Unknown" for no row
  static int32_t getDbTdp(int32_t vendorId, int32_t row);            // 0 for no row
  static int32_t getDbUnifiedShaders(int32_t vendorId, int32_t row);
  static int32_t getDbVertexShaders(int32_t vendorId, int32_t row);
  static int32_t getDbPixelShaders(int32_t vendorId, int32_t row);
  static int32_t getDbTextureUnits(int32_t vendorId, int32_t row);
  static int32_t getDbRops(int32_t vendorId, int32_t row);
  // The same for the primary display device's vendor; the full name applies
  // the board-name override of the primary device.
  int32_t findPrimaryGpuRow() const;
  const char *getDbFullName(int32_t row) const;
  const char *getDbCodename(int32_t row) const;
  int32_t getDbTdp(int32_t row) const;
  int32_t getDbUnifiedShaders(int32_t row) const;
  int32_t getDbVertexShaders(int32_t row) const;
  int32_t getDbPixelShaders(int32_t row) const;
  int32_t getDbTextureUnits(int32_t row) const;
  int32_t getDbRops(int32_t row) const;

  // ---- record (public: the back ends, the probe and the facade fill and read it)
  uint8_t capFlags[kCapFlagCount] = {};
  int32_t vendorCode = {};  // GpuVendorCode
  char glVendor[256] = {};
  char glRenderer[256] = {};
  // Primary display driver, from the registry.
  char driverVersion[256] = {};  // "Unknown version" until found
  char driverDate[256] = {};
  char openGLDriverName[256] = {};
  char catalystVersion[256] = {};
  char releaseVersion[256] = {};
  float glVersionNumber = {};  // leading number of GL_VERSION; 1.1 by default
  char glVersion[128] = {};
  int32_t glMajor = {};
  int32_t glMinor = {};
  char glslVersion[256] = {};
  // The adapter's memory in bytes; 64-bit because the registry gives sizes
  // above 4 GB (HardwareInformation.qwMemorySize).
  uint64_t registryMemorySize = {};
  // OpenGL limits the facade and the caps flags use.
  float maxAnisotropy = {};
  int32_t maxTextureSize = {};
  int32_t maxViewportWidth = {};
  int32_t maxTessGenLevel = {};
  int32_t maxTessControlTextureImageUnits = {};
  int32_t maxTessEvaluationTextureImageUnits = {};
  int32_t maxTessControlUniformComponents = {};
  int32_t maxTessEvaluationUniformComponents = {};
  int32_t maxTextureUnits = {};
  int32_t maxDrawBuffers = {};
  // Legacy NVIDIA control panel.
  HMODULE nvCplModule = {};
  char nvCplDriver[256] = {};
  int32_t nvCplMemoryMb = {};
  int32_t nvCplSliGpuCount = {};
  // CPU, memory, OS.
  char cpuName[128] = {};
  int32_t processorCount = {};
  uint32_t cpuMhz = {};  // 0 until measured
  int32_t totalMemoryKb = {};
  char osName[128] = {};
  // Primary display device.
  uint8_t primaryFound = {};
  char primaryDeviceName[64] = {};
  char primaryAdapter[256] = {};
  char primaryDeviceIdText[256] = {};
  int32_t primaryVendorId = {};  // -1 when absent
  int32_t primaryDeviceId = {};
  int32_t primarySubsystemVendorId = {};
  int32_t primarySubsystemDeviceId = {};
  // NVIDIA back end.
  void *nvDisplays[128] = {};
  int32_t nvDisplayCount = {};
  void *nvPhysicalGpus[64] = {};
  int32_t nvPhysicalGpuCount = {};
  void *nvLogicalGpus[64] = {};
  int32_t nvLogicalGpuCount = {};
  NvGpuFacts nvGpus[64] = {};
  char nvAdapter[128] = {};
  char nvBranch[128] = {};
  int32_t nvDriverVersion = {};  // version x 100
  // Lists: GLLimitEntry*, MsaaPixelFormat*, char* (extension names); owned.
  PtrList glLimits;
  PtrList msaaFormats;
  PtrList extensions;
  int32_t glExtensionCount = {};
  int32_t wglExtensionCount = {};
  // AMD back end.
  HMODULE adlModule = {};
  void *adlAdapterInfo = {};
  int32_t adlAdapterCount = {};
  int32_t amdGpuCount = {};
  int32_t amdMultiGpuCount = {};
  // OpenGL context request and state.
  uint8_t glReady = {};
  int32_t windowWidth = {};
  int32_t windowHeight = {};
  int32_t colorBits = {};    // 32
  int32_t depthBits = {};    // 24
  int32_t stencilBits = {};  // 8
  int32_t msaaSamplesRequested = {};
  int32_t maxMsaaSamples = {};
  int32_t glSamples = {};
  HWND window = {};
  HDC deviceContext = {};
  HGLRC glContext = {};
  uint8_t dcOwnedByHiddenWindow = {};

private:
  void clearLists();
  void readDriverKey(const char *keyPath, bool withOpenGLName);
  SystemReader *reader_ = nullptr;
};

// ---- Pure helpers (no handles, no globals): used above and by tests.

// The 16-bit value of four hexadecimal digits (either case); -1 when any of
// the four characters is missing or not a digit.
int32_t HexQuadToInt(const char *fourChars);

struct PciIdQuad {
  int32_t vendorId;
  int32_t deviceId;
  int32_t subsystemVendorId;
  int32_t subsystemDeviceId;
};
// Ids of a PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr text (also the UDID
// form PCI_VEN_...): four hex digits at 8, 17, 29 (subsystem device) and 33
// (subsystem vendor). An id whose digits are missing or malformed is -1.
PciIdQuad ParsePciIdText(const char *text);

// 0x10DE -> 1, 0x1002 -> 2, 0x5333 -> 3, 0x8086 -> 4, -1 -> 0, else 5.
int32_t VendorCodeFromPciVendor(int32_t vendorId);

// The OS full text ("Windows 7 64-bit build 7601 [Service Pack 1]"); empty
// for an NT major version above 6 or below 3.
void FormatOsVersion(const OsVersionFacts &facts, char *out, size_t size);

// A registry text into out (size bytes, terminated): REG_SZ-like values up to
// their first NUL; REG_BINARY values hold UTF-16 and are narrowed by
// skipping zero bytes. Returns false (out empty) for other types.
bool CopyRegistryText(const RegistryValue &value, char *out, size_t size);

// A 4- or 8-byte little-endian number (REG_DWORD, REG_QWORD, REG_BINARY).
bool RegistryNumber(const RegistryValue &value, uint64_t *out);

// True when a MatchingDeviceId text ("pci\ven_10de&dev_1180...") names this
// vendor and device.
bool MatchingDeviceIdIs(const char *text, int32_t vendorId, int32_t deviceId);

// The registry path of a DeviceKey text: from "System" on; null without it.
const char *DriverKeyFromDeviceKey(const char *deviceKey);

// CPU clock in MHz: time-stamp counter ticks over one second of the
// performance counter, on processor 0. Busy-waits one second.
uint32_t MeasureCpuMhz();

// Per-GPU driver facts from the display driver's registry key whose
// MatchingDeviceId names the record's vendor and device; false when none.
bool ReadGpuDriverRegistry(GpuRecord *record, SystemReader &reader);
bool ReadGpuDriverRegistry(GpuRecord *record);
