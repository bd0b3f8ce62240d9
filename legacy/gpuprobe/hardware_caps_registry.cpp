// HardwareCaps: the display driver's registry facts (primary adapter and per
// GPU) and the legacy NVIDIA control panel.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "gpu_record.h"
#include "hardware_caps.h"
#include "nvcpl_library.h"

namespace {

const char kDisplayClassKey[] =
    "SYSTEM\\ControlSet001\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}\\000%d";

// Reads a text value into out; leaves out as it was when the value is missing.
bool ReadText(SystemReader &reader, const char *path, const char *name, char *out, size_t size) {
  RegistryValue value;
  char text[256];
  if (!reader.readValue(path, name, &value) || !CopyRegistryText(value, text, sizeof text))
    return false;
  std::snprintf(out, size, "%s", text);
  return true;
}

bool ReadNumber(SystemReader &reader, const char *path, const char *name, uint64_t *out) {
  RegistryValue value;
  return reader.readValue(path, name, &value) && RegistryNumber(value, out);
}

// The adapter's memory in bytes: HardwareInformation.qwMemorySize when the
// driver gives it (sizes of 4 GB and more), else HardwareInformation.MemorySize.
bool ReadMemorySize(SystemReader &reader, const char *path, uint64_t *bytes) {
  bool found = ReadNumber(reader, path, "HardwareInformation.MemorySize", bytes);
  uint64_t wide;
  if (ReadNumber(reader, path, "HardwareInformation.qwMemorySize", &wide)) {
    *bytes = wide;
    found = true;
  }
  return found;
}

bool KeyNamesDevice(SystemReader &reader, const char *path, int32_t vendorId, int32_t deviceId) {
  char matching[256] = {};
  return ReadText(reader, path, "MatchingDeviceId", matching, sizeof matching) &&
         MatchingDeviceIdIs(matching, vendorId, deviceId);
}

}  // namespace

bool CopyRegistryText(const RegistryValue &value, char *out, size_t size) {
  if (!out || size == 0)
    return false;
  out[0] = '\0';
  const size_t bytes = value.size < sizeof value.data ? value.size : sizeof value.data;
  size_t n = 0;
  switch (value.type) {
  case REG_SZ:
  case REG_EXPAND_SZ:
  case REG_MULTI_SZ:
    // A stored text need not end with a NUL: stop at its size as well.
    for (size_t i = 0; i < bytes && value.data[i] && n + 1 < size; ++i)
      out[n++] = static_cast<char>(value.data[i]);
    break;
  case REG_BINARY:
    // UTF-16 text: keep the non-zero bytes (the low halves of ASCII text).
    for (size_t i = 0; i < bytes && n + 1 < size; ++i) {
      if (value.data[i])
        out[n++] = static_cast<char>(value.data[i]);
    }
    break;
  default:
    return false;
  }
  out[n] = '\0';
  return true;
}

bool RegistryNumber(const RegistryValue &value, uint64_t *out) {
  if (value.type != REG_DWORD && value.type != REG_QWORD && value.type != REG_BINARY)
    return false;
  if (value.size != 4 && value.size != 8)
    return false;
  uint64_t number = 0;
  for (uint32_t i = 0; i < value.size; ++i)
    number |= static_cast<uint64_t>(value.data[i]) << (8 * i);
  *out = number;
  return true;
}

bool MatchingDeviceIdIs(const char *text, int32_t vendorId, int32_t deviceId) {
  if (!text || std::strlen(text) < 21)
    return false;
  return HexQuadToInt(text + 8) == vendorId && HexQuadToInt(text + 17) == deviceId;
}

const char *DriverKeyFromDeviceKey(const char *deviceKey) {
  return deviceKey ? std::strstr(deviceKey, "System") : nullptr;
}

void HardwareCaps::readDriverKey(const char *path, bool nt6) {
  SystemReader &reader = *reader_;
  if (nt6)
    ReadText(reader, path, "OpenGLDriverName", openGLDriverName, sizeof openGLDriverName);
  if (!nt6 || vendorCode == kVendorAmd) {
    ReadText(reader, path, "Catalyst_Version", catalystVersion, sizeof catalystVersion);
    ReadText(reader, path, "ReleaseVersion", releaseVersion, sizeof releaseVersion);
  }
  uint64_t bytes;
  if (ReadMemorySize(reader, path, &bytes))
    registryMemorySize = bytes;
  if (nt6) {
    ReadText(reader, path, "DriverVersion", driverVersion, sizeof driverVersion);
    ReadText(reader, path, "DriverDate", driverDate, sizeof driverDate);
  }
}

void HardwareCaps::queryDriverRegistry() {
  std::snprintf(driverVersion, sizeof driverVersion, "Unknown version");
  registryMemorySize = 0;
  OsVersionFacts os;
  if (!reader_->osVersion(&os) || os.platformId != VER_PLATFORM_WIN32_NT)
    return;

  // The primary device's own driver key, from "System" on.
  char key[256] = {};
  DisplayDeviceFacts device;
  for (uint32_t i = 0; reader_->displayDevice(i, &device); ++i) {
    const char *path = (device.stateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)
                           ? DriverKeyFromDeviceKey(device.deviceKey)
                           : nullptr;
    if (path) {
      std::snprintf(key, sizeof key, "%s", path);
      break;
    }
  }
  char classKey[160];

  if (os.major >= 6) {
    if (key[0] && reader_->keyExists(key)) {
      readDriverKey(key, true);
      return;
    }
    for (int i = 0; i < 4; ++i) {
      std::snprintf(classKey, sizeof classKey, kDisplayClassKey, i);
      if (KeyNamesDevice(*reader_, classKey, primaryVendorId, primaryDeviceId)) {
        readDriverKey(classKey, true);
        return;
      }
    }
    return;
  }

  // Windows 2000 / XP: the video key, from the device or the device map.
  if (!key[0]) {
    char video[512] = {};
    if (!ReadText(*reader_, "HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", video, sizeof video))
      return;
    const char *open = std::strchr(video, '{');
    const char *close = open ? std::strchr(open, '}') : nullptr;
    if (!close)
      return;
    int length = static_cast<int>(close - open - 1);
    if (length > 255)
      length = 255;
    std::snprintf(key, sizeof key, "SYSTEM\\ControlSet001\\Control\\Video\\{%.*s}\\0000", length,
                  open + 1);
  }
  readDriverKey(key, false);
  // The version and date come from the class key that names the primary
  // adapter, and from no other: a second "DriverVersion" read from the last
  // class key opened would give the same text when one matched, and when
  // none did, the version of another device's driver (a key at \0003
  // belongs to whatever adapter Windows put there).
  for (int i = 0; i < 4; ++i) {
    std::snprintf(classKey, sizeof classKey, kDisplayClassKey, i);
    if (KeyNamesDevice(*reader_, classKey, primaryVendorId, primaryDeviceId)) {
      ReadText(*reader_, classKey, "DriverVersion", driverVersion, sizeof driverVersion);
      ReadText(*reader_, classKey, "DriverDate", driverDate, sizeof driverDate);
      break;
    }
  }
}

bool ReadGpuDriverRegistry(GpuRecord *record, SystemReader &reader) {
  if (!record)
    return false;
  DisplayDeviceFacts device;
  for (uint32_t i = 0; reader.displayDevice(i, &device); ++i) {
    const char *path = DriverKeyFromDeviceKey(device.deviceKey);
    if (!path || !reader.keyExists(path))
      continue;
    if (!KeyNamesDevice(reader, path, record->pciVendorId, record->pciDeviceId))
      continue;
    ReadText(reader, path, "DriverVersion", record->driverVersion, sizeof record->driverVersion);
    ReadText(reader, path, "DriverDate", record->driverDate, sizeof record->driverDate);
    ReadText(reader, path, "Catalyst_Version", record->catalystVersion,
             sizeof record->catalystVersion);
    ReadText(reader, path, "ReleaseVersion", record->releaseVersion,
             sizeof record->releaseVersion);
    ReadText(reader, path, "HardwareInformation.AdapterString", record->adapterString,
             sizeof record->adapterString);
    ReadText(reader, path, "HardwareInformation.BiosString", record->biosString,
             sizeof record->biosString);
    uint64_t bytes;
    if (ReadMemorySize(reader, path, &bytes))
      record->memorySizeMb = static_cast<int32_t>(bytes / 1048576u);
    return true;
  }
  return false;
}

bool ReadGpuDriverRegistry(GpuRecord *record) {
  return ReadGpuDriverRegistry(record, Win32SystemReader());
}

// ---- Legacy NVIDIA control panel ----------------------------------------------

bool HardwareCaps::loadNvCpl() {
  nvCplMemoryMb = 0;
  nvCplSliGpuCount = 1;
  if (nvCplModule)
    return true;
  char path[MAX_PATH];
  if (!reader_->controlPanelLibraryPath(path, sizeof path))
    return false;
  nvCplModule = LoadLibraryA(path);
  return nvCplModule != nullptr;
}

void HardwareCaps::queryNvCpl() {
  if (vendorCode != kVendorNvidia)
    return;
  if (!nvCplModule && !loadNvCpl())
    return;
  auto displayInfo = reinterpret_cast<NvGetDisplayInfoFn>(
      reinterpret_cast<void *>(GetProcAddress(nvCplModule, kNvGetDisplayInfoName)));
  if (displayInfo) {
    NvCplDisplayInfo info;
    NvCplInitDisplayInfo(&info);
    char text[sizeof nvCplDriver];
    if (displayInfo("0", &info) && NvCplDriverText(info, text, sizeof text))
      std::snprintf(nvCplDriver, sizeof nvCplDriver, "%s", text);
  }
  auto getDataInt = reinterpret_cast<NvCplGetDataIntFn>(
      reinterpret_cast<void *>(GetProcAddress(nvCplModule, kNvCplGetDataIntName)));
  long memoryMb = 0;
  if (getDataInt && getDataInt(kNvCplDataMemoryMb, &memoryMb))
    nvCplMemoryMb = static_cast<int32_t>(memoryMb);
}
