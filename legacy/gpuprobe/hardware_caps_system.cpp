// HardwareCaps: primary display device, CPU, memory and Windows version.
#include <intrin.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "gpu_db.h"
#include "hardware_caps.h"

namespace {

// N is deduced from the array, so the text is cut to N - 1 characters and terminated whatever the
// length of src; a null src gives an empty text.
template <size_t N> void CopyText(char (&dst)[N], const char *src) {
  std::snprintf(dst, N, "%s", src ? src : "");
}

// Four hex digits at `pos` of text, or -1 when the text ends before them.
int32_t HexQuadAt(const char *text, size_t length, size_t pos) {
  // The whole group has to fit: a group at position 33 needs a text of at least 37 characters.
  return pos + 4 <= length ? HexQuadToInt(text + pos) : -1;
}

// The processor has the identification instruction: always on x86-64; on
// x86 when the ID bit of EFLAGS can be toggled (a test that cannot fault).
bool IsCpuidSupported() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  unsigned long before, after;
  // Flips bit 21 in a copy of the flags, loads the copy and reads the flags back into `after`. The
  // last push and pop put the original flags back. The early-clobber outputs keep the compiler
  // from giving both values one register.
  __asm__ volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl\n\t"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  // The bit differs between the two readings only when the processor let the change stand.
  return ((before ^ after) & 0x200000) != 0;
#else
  return false;
#endif
}

}  // namespace

int32_t HexQuadToInt(const char *fourChars) { return GpuDbParseHex4(fourChars); }

// The fixed offsets fit a device id such as PCI\VEN_10DE&DEV_1B80&SUBSYS_85AA1043: 10DE starts at
// 8, 1B80 at 17, 85AA at 29 and 1043 at 33. Each group is checked against the length by itself, so
// a text that stops after the device id still gives vendor and device and leaves both subsystem
// ids at -1.
PciIdQuad ParsePciIdText(const char *text) {
  PciIdQuad ids = {-1, -1, -1, -1};
  if (!text)
    return ids;
  size_t length = std::strlen(text);
  ids.vendorId = HexQuadAt(text, length, 8);
  ids.deviceId = HexQuadAt(text, length, 17);
  ids.subsystemDeviceId = HexQuadAt(text, length, 29);
  ids.subsystemVendorId = HexQuadAt(text, length, 33);
  return ids;
}

int32_t VendorCodeFromPciVendor(int32_t vendorId) {
  switch (vendorId) {
  case 0x10DE: return kVendorNvidia;
  case 0x1002: return kVendorAmd;
  case 0x5333: return kVendorS3;
  case 0x8086: return kVendorIntel;
  // An id that ParsePciIdText could not reach is -1, and is kept apart from a vendor that was read
  // but has no code of its own.
  case -1: return kVendorNone;
  default: return kVendorOther;
  }
}

void FormatOsVersion(const OsVersionFacts &f, char *out, size_t size) {
  if (!out || size == 0)
    return;
  // Emptied first, so a platform or major version without a branch below gives an empty text and
  // not the buffer's old content.
  out[0] = '\0';
  const int bits = f.is64BitOs ? 64 : 32;
  // Windows 9x keeps its version in the high word of the build number: 0x040A08AE is version 4.10,
  // build 0x08AE = 2222.
  const int build = static_cast<int>(f.build & 0xFFFF);
  const char *sp = f.servicePack[0] ? f.servicePack : "No Service Pack";
  const bool workstation = f.productType == VER_NT_WORKSTATION;

  if (f.platformId == VER_PLATFORM_WIN32s) {
    std::snprintf(out, size, "Windows 3.1x");
  } else if (f.platformId == VER_PLATFORM_WIN32_WINDOWS) {
    const char *name = "Windows 9x";
    if (f.minor == 0) {
      // Builds from 1000 to 1213 other than the three named ones reach the last else and get the
      // plain name.
      if (build < 1000) name = "Windows 95";
      else if (build == 1111) name = "Windows 95 OSR2";
      else if (build == 1212 || build == 1213) name = "Windows 95 OSR2.1";
      else if (build >= 1214) name = "Windows 95 OSR2.5";
      else name = "Windows 95";
    } else if (f.minor == 10) {
      if (build < 2000) name = "Windows 98";
      else if (build < 2222) name = "Windows 98 SP1";
      else name = "Windows 98 SE";
    } else if (f.minor == 90) {
      name = "Windows Me";
    }
    std::snprintf(out, size, "%s", name);
  } else if (f.platformId == VER_PLATFORM_WIN32_NT) {
    const int minor = static_cast<int>(f.minor);
    switch (f.major) {
    case 3: std::snprintf(out, size, "Windows NT3.%d build %d [%s]", minor, build, sp); break;
    case 4: std::snprintf(out, size, "Windows NT4.%d build %d [%s]", minor, build, sp); break;
    case 5:
      if (f.minor == 0)
        std::snprintf(out, size, "Windows 2000 %d-bit build %d [%s]", bits, build, sp);
      else if (f.minor == 1)
        std::snprintf(out, size, "Windows XP %d-bit build %d [%s]", bits, build, sp);
      else if (f.minor == 2)
        std::snprintf(out, size, f.serverR2 ? "Windows Server 2003 R2 %d-bit build %d [%s]"
                                            : "Windows Server 2003 %d-bit build %d [%s]",
                      bits, build, sp);
      else
        std::snprintf(out, size, "Windows post-XP %d-bit ver.%d.%d build %d [%s]", bits, 5,
                      minor, build, sp);
      break;
    case 6:
      // Desktop and server editions share version numbers, so the product type picks the name: 6.1
      // is Windows 7 or Windows Server 2008 R2. Both formats of a pair must take the same
      // arguments in the same order, since one argument list serves them.
      if (f.minor == 0)
        std::snprintf(out, size, workstation ? "Windows Vista %d-bit build %d [%s]"
                                             : "Windows Server 2008 %d-bit build %d [%s]",
                      bits, build, sp);
      else if (f.minor == 1)
        std::snprintf(out, size, workstation ? "Windows 7 %d-bit build %d [%s]"
                                             : "Windows Server 2008 R2 %d-bit build %d [%s]",
                      bits, build, sp);
      else if (f.minor == 2)
        std::snprintf(out, size, workstation ? "Windows 8 %d-bit build %d [%s]"
                                             : "Windows Server 2012 %d-bit build %d [%s]",
                      bits, build, sp);
      else
        std::snprintf(out, size, "Windows post-Win8 %d-bit ver.%d.%d build %d [%s]", bits, 6,
                      minor, build, sp);
      break;
    default:
      break;  // above 6 or below 3: no text
    }
  }
}

// Does its work until it has succeeded once. A failed search leaves primaryFound false, so the
// next call clears the fields and searches again.
void HardwareCaps::queryPrimaryDisplayDevice() {
  if (primaryFound)
    return;
  primaryDeviceName[0] = primaryAdapter[0] = primaryDeviceIdText[0] = '\0';
  primaryVendorId = primaryDeviceId = -1;
  primarySubsystemVendorId = primarySubsystemDeviceId = -1;

  DisplayDeviceFacts device;
  for (uint32_t i = 0; reader_->displayDevice(i, &device); ++i) {
    if (device.stateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) {
      CopyText(primaryDeviceIdText, device.deviceId);
      CopyText(primaryDeviceName, device.deviceName);
      CopyText(primaryAdapter, device.deviceString);
      break;
    }
  }
  // The adapter's description decides: a primary device with an empty one counts as not found, and
  // the ids stay at -1.
  primaryFound = primaryAdapter[0] != '\0';
  if (!primaryFound)
    return;
  PciIdQuad ids = ParsePciIdText(primaryDeviceIdText);
  // queryDriverRegistry compares these two ids with MatchingDeviceId to choose a class key, so
  // they have to be set before it runs.
  primaryVendorId = ids.vendorId;
  primaryDeviceId = ids.deviceId;
  primarySubsystemVendorId = ids.subsystemVendorId;
  primarySubsystemDeviceId = ids.subsystemDeviceId;
}

// When the identification test fails, none of the fields below is touched.
bool HardwareCaps::_queryCPUInfo() {
  if (!IsCpuidSupported())
    return false;
  queryCpuName(cpuName, sizeof cpuName);
  // Divided before the cast, because the byte count may not fit in 32 bits: 16 GB becomes 16777216
  // KB.
  totalMemoryKb = static_cast<int32_t>(reader_->totalPhysicalMemoryBytes() / 1024);
  processorCount = reader_->logicalProcessorCount();
  queryOsVersion();
  return true;
}

void HardwareCaps::queryCpuName(char *text, size_t size) {
  if (!text || size == 0)
    return;
  // Set first, so each early way out leaves a text that can be shown.
  std::snprintf(text, size, "n.a");
  OsVersionFacts os;
  if (!reader_->osVersion(&os) || os.platformId != VER_PLATFORM_WIN32_NT)
    return;
  RegistryValue value;
  char name[256];
  // The name goes through a local buffer, so "n.a" is replaced only after both the read and the
  // conversion have worked.
  if (reader_->readValue("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                         "ProcessorNameString", &value) &&
      CopyRegistryText(value, name, sizeof name))
    std::snprintf(text, size, "%s", name);
}

void HardwareCaps::queryOsVersion() {
  OsVersionFacts os;
  osName[0] = '\0';
  if (reader_->osVersion(&os))
    FormatOsVersion(os, osName, sizeof osName);
}

// Counts time stamp ticks during one second of the performance counter and divides by a million:
// 3,600,000,000 ticks give 3600. The caller is blocked for that whole second.
uint32_t MeasureCpuMhz() {
  HANDLE thread = GetCurrentThread();
  // Mask 1 ties the thread to the first processor, so that both time stamps come from the same
  // counter.
  DWORD_PTR previous = SetThreadAffinityMask(thread, 1);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const unsigned long long tscStart = __rdtsc();
  // The frequency is the counter's ticks per second, so the loop spins until one second has
  // passed.
  do {
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < frequency.QuadPart);
  const unsigned long long tscEnd = __rdtsc();
  // Back to every processor of the process (what the thread had before).
  DWORD_PTR processMask = 0, systemMask = 0;
  // The thread's earlier mask is the fallback when the process mask can't be had; it is zero when
  // the first affinity call failed, and then there is nothing to restore.
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask)
    SetThreadAffinityMask(thread, processMask);
  else if (previous)
    SetThreadAffinityMask(thread, previous);
  return static_cast<uint32_t>((tscEnd - tscStart) / 1000000ull);
}
