/*
 * Answers the detection's questions about the machine with Win32 calls made afresh at each
 * request; nothing is cached. Failures come back as false or 0. One reader without state serves
 * the whole process, and a replaceable pointer decides whether the detection gets that one or a
 * substitute.
 */
#include "system_reader.h"

#include <windows.h>

#include <cstring>

namespace {

// Cuts src to N - 1 characters and terminates the copy: a 32-byte deviceName takes at most 31.
// strnlen stops at the same bound, so a source without a terminator is not read beyond it.
template <size_t N> void CopyText(char (&dst)[N], const char *src) {
  size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

class Win32Reader : public SystemReader {
public:
  bool displayDevice(uint32_t index, DisplayDeviceFacts *out) override {
    DISPLAY_DEVICEA dd = {};
    dd.cb = sizeof dd;
    if (!EnumDisplayDevicesA(nullptr, index, &dd, 0))
      return false;
    CopyText(out->deviceName, dd.DeviceName);
    CopyText(out->deviceString, dd.DeviceString);
    out->stateFlags = dd.StateFlags;
    CopyText(out->deviceId, dd.DeviceID);
    CopyText(out->deviceKey, dd.DeviceKey);
    return true;
  }

  bool keyExists(const char *path) override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }

  bool readValue(const char *path, const char *name, RegistryValue *out) override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return false;
    DWORD type = 0;
    // Goes in as the capacity of data, 1024 bytes, and comes out as the bytes stored. A larger
    // value makes the query fail, so no truncated value is returned. Registry strings may lack a
    // terminator: readers must go by size.
    DWORD size = sizeof out->data;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, out->data, &size);
    // Closed before rc is looked at, so that the failure path releases the key too.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
      return false;
    out->type = type;
    out->size = size;
    return true;
  }

  bool osVersion(OsVersionFacts *out) override {
    *out = OsVersionFacts();
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // GetVersionExA is deprecated but is the call whose answer the texts are
    // made of (under a compatibility shim it reports the shimmed version).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&info))) {
      // Second try with the shorter structure, for a system that refuses the extended one.
      // wProductType then keeps the 0 of the initialisation, which means unknown.
      info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
      if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&info)))
        return false;
    }
#pragma GCC diagnostic pop
    out->platformId = info.dwPlatformId;
    out->major = info.dwMajorVersion;
    out->minor = info.dwMinorVersion;
    out->build = info.dwBuildNumber;
    CopyText(out->servicePack, info.szCSDVersion);
    out->productType = info.wProductType;
    out->serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
#if defined(_WIN64)
    out->is64BitOs = true;
#else
    BOOL wow64 = FALSE;
    using IsWow64ProcessFn = BOOL(WINAPI *)(HANDLE, PBOOL);
    // Looked up at run time because an old kernel32 may not export it; without it the system
    // counts as 32-bit.
    auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process")));
    out->is64BitOs = isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
    return true;
  }

  uint64_t totalPhysicalMemoryBytes() override {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
  }

  int32_t logicalProcessorCount() override {
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return static_cast<int32_t>(info.dwNumberOfProcessors);
  }

  bool controlPanelLibraryPath(char *path, size_t size) override {
    static const char kName[] = "\\nvcpl.dll";
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // A length of MAX_PATH or more is the size needed, with folder not filled. sizeof kName
    // includes the terminator: a 19-character folder plus 11 bytes needs a size of at least 30.
    if (length == 0 || length >= MAX_PATH || length + sizeof kName > size)
      return false;
    std::memcpy(path, folder, length);
    std::memcpy(path + length, kName, sizeof kName);
    return true;
  }
};

}  // namespace

SystemReader &Win32SystemReader() {
  static Win32Reader reader;
  return reader;
}

namespace {
SystemReader *g_probeReader = nullptr;
}  // namespace

SystemReader &ProbeSystemReader() { return g_probeReader ? *g_probeReader : Win32SystemReader(); }

void SetProbeSystemReader(SystemReader *reader) { g_probeReader = reader; }
