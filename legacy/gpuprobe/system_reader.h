// What the detection reads from Windows about the machine: display devices,
// registry values under HKEY_LOCAL_MACHINE, the Windows version, memory and
// processors. HardwareCaps reads through this interface so that tests can
// stand in machines that Wine cannot show (an NVIDIA primary adapter, an old
// Windows, driver keys with binary strings).
#pragma once

#include <cstddef>
#include <cstdint>

// One display device as EnumDisplayDevicesA describes it. Texts terminated.
struct DisplayDeviceFacts {
  char deviceName[32];
  char deviceString[128];
  uint32_t stateFlags;  // DISPLAY_DEVICE_* bits
  char deviceId[128];
  char deviceKey[128];
};

// One registry value: its type (REG_*) and its bytes.
struct RegistryValue {
  uint32_t type;
  uint32_t size;  // bytes in data
  uint8_t data[1024];
};

// The Windows version and the facts its texts depend on.
struct OsVersionFacts {
  uint32_t platformId;  // VER_PLATFORM_WIN32s, _WINDOWS, _NT
  uint32_t major;
  uint32_t minor;
  uint32_t build;
  char servicePack[128];  // CSD version text
  uint8_t productType;    // VER_NT_WORKSTATION, ...; 0 when unknown
  bool is64BitOs;         // a 64-bit process, or a 32-bit one under WOW64
  bool serverR2;          // GetSystemMetrics(SM_SERVERR2) != 0
};

class SystemReader {
public:
  virtual ~SystemReader() = default;
  // The index-th display device of the whole system; false when there is none.
  virtual bool displayDevice(uint32_t index, DisplayDeviceFacts *out) = 0;
  // True when HKLM\path can be opened for reading.
  virtual bool keyExists(const char *path) = 0;
  // Reads HKLM\path\name; false when the key or value is missing or the value
  // does not fit.
  virtual bool readValue(const char *path, const char *name, RegistryValue *out) = 0;
  virtual bool osVersion(OsVersionFacts *out) = 0;
  virtual uint64_t totalPhysicalMemoryBytes() = 0;
  virtual int32_t logicalProcessorCount() = 0;
  // Full path of NVIDIA's legacy control-panel library (nvcpl.dll in the
  // system folder, never one from elsewhere); false when there is none.
  virtual bool controlPanelLibraryPath(char *path, size_t size) = 0;
};

// The reader of this machine (Win32 calls); lives for the whole process.
SystemReader &Win32SystemReader();

// The reader a new HardwareCaps starts with (and so ProbeGPU::startup's
// detection): this machine's unless a test set another, which stands in a
// machine Wine cannot show to the whole library. Not owned; null restores
// this machine's. Set it before startup, on the UI thread.
SystemReader &ProbeSystemReader();
void SetProbeSystemReader(SystemReader *reader);
