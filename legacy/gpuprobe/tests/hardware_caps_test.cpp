// System facts over a stand-in machine: display devices, registry and
// Windows version come from a FakeSystemReader, so the paths Wine never takes
// (an NVIDIA or AMD primary adapter, old Windows, binary registry strings)
// run too.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "gpu_record.h"
#include "hardware_caps.h"
#include "probe_gpu_state.h"

namespace {

// Feeds HardwareCaps and its helper functions with made-up machine facts and checks what they
// derive. A typical test fills the fake reader, attaches it with setSystemReader, calls init to
// settle the primary adapter and the Windows version, and then runs the registry query under test,
// which builds on what init found. The text and number parsers need no machine and are run
// straight from case tables. GPU records sit in the global g_probeGPUState, which outlives each
// test, so a test that adds records has to release them.
class FakeSystemReader : public SystemReader {
public:
  std::vector<DisplayDeviceFacts> devices;
  // Key path first, then value name. Both are compared exactly, whereas the Windows registry
  // ignores case, so a test must spell a path just as the code asks for it, "System" or "SYSTEM"
  // included.
  std::map<std::string, std::map<std::string, RegistryValue>> keys;
  // The last two flags are 64-bit Windows and the R2 mark of Server 2003, as the expected texts in
  // OsTexts show.
  OsVersionFacts os = {VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1", VER_NT_WORKSTATION,
                       true, false};
  uint64_t memoryBytes = 8ull << 30;
  int32_t processors = 4;
  std::string controlPanelLibrary;  // empty: none

  // Devices are enumerated in the order they are added, so the first call makes index 0. Texts
  // longer than their field are cut by snprintf and still end in a NUL.
  void addDevice(const char *name, const char *adapter, uint32_t flags, const char *id,
                 const char *key) {
    DisplayDeviceFacts d = {};
    std::snprintf(d.deviceName, sizeof d.deviceName, "%s", name);
    std::snprintf(d.deviceString, sizeof d.deviceString, "%s", adapter);
    d.stateFlags = flags;
    std::snprintf(d.deviceId, sizeof d.deviceId, "%s", id);
    std::snprintf(d.deviceKey, sizeof d.deviceKey, "%s", key);
    devices.push_back(d);
  }
  void setText(const std::string &key, const std::string &name, const std::string &text) {
    RegistryValue v = {};
    v.type = REG_SZ;
    // The size includes the NUL, as is usual for REG_SZ data. Text plus NUL has to fit in the data
    // buffer of RegistryValue. For "310" the size is 4.
    v.size = static_cast<uint32_t>(text.size() + 1);
    std::memcpy(v.data, text.c_str(), v.size);
    keys[key][name] = v;
  }
  // Stores the bytes as given, with no NUL added and any type allowed, so a test can build values
  // that are unterminated or of an unexpected type. Setting the same name again replaces the
  // value.
  void setBytes(const std::string &key, const std::string &name, uint32_t type,
                const std::vector<uint8_t> &bytes) {
    RegistryValue v = {};
    v.type = type;
    v.size = static_cast<uint32_t>(bytes.size());
    std::memcpy(v.data, bytes.data(), bytes.size());
    keys[key][name] = v;
  }
  // Writes the low bytes of the value in little-endian order, the layout Windows uses for numbers:
  // 2147483648 in 4 bytes becomes 00 00 00 80. The width may be at most 8, because a shift of 64
  // or more on a 64-bit value is undefined.
  void setNumber(const std::string &key, const std::string &name, uint32_t type, uint64_t value,
                 int bytes) {
    std::vector<uint8_t> b;
    for (int i = 0; i < bytes; ++i)
      b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    setBytes(key, name, type, b);
  }

  bool displayDevice(uint32_t index, DisplayDeviceFacts *out) override {
    // Returning false past the last device is what ends the caller's enumeration.
    if (index >= devices.size())
      return false;
    *out = devices[index];
    return true;
  }
  // A key exists once a value has been set under exactly this path; the parents of that path do
  // not count as existing.
  bool keyExists(const char *path) override { return keys.count(path) != 0; }
  // On a missing key or value the output is left untouched, so the caller has to go by the result.
  bool readValue(const char *path, const char *name, RegistryValue *out) override {
    auto key = keys.find(path);
    if (key == keys.end())
      return false;
    auto value = key->second.find(name);
    if (value == key->second.end())
      return false;
    *out = value->second;
    return true;
  }
  bool osVersion(OsVersionFacts *out) override {
    *out = os;
    return true;
  }
  uint64_t totalPhysicalMemoryBytes() override { return memoryBytes; }
  int32_t logicalProcessorCount() override { return processors; }
  bool controlPanelLibraryPath(char *path, size_t size) override {
    // The comparison is >= because the NUL needs a byte too: a path of 259 characters fits a
    // buffer of 260, one of 260 does not.
    if (controlPanelLibrary.empty() || controlPanelLibrary.size() >= size)
      return false;
    std::memcpy(path, controlPanelLibrary.c_str(), controlPanelLibrary.size() + 1);
    return true;
  }
};

// Widens plain ASCII to UTF-16LE by putting a zero byte after each character, then adds a two-byte
// terminator. "Ge" becomes 47 00 65 00 00 00.
std::vector<uint8_t> Utf16(const char *text) {
  std::vector<uint8_t> bytes;
  for (const char *p = text; *p; ++p) {
    bytes.push_back(static_cast<uint8_t>(*p));
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The same key as kNvDeviceKey without its "\Registry\Machine\" prefix. The display device reports
// the long form, while the registry is read with the short one, so the code under test has to cut
// the path at "System".
const char kNvKey[] = "System\\CurrentControlSet\\Control\\Video\\{A1B2}\\0000";
const char kNvDeviceKey[] = "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{A1B2}\\0000";
// The SUBSYS part holds the subsystem device first and the subsystem vendor second: 0970103C means
// device 0x0970 and vendor 0x103C.
const char kNvId[] = "PCI\\VEN_10DE&DEV_1180&SUBSYS_0970103C&REV_A1";
const uint32_t kPrimary = DISPLAY_DEVICE_PRIMARY_DEVICE | DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;

TEST(HardwareCapsTest, HexQuadToInt) {
  struct Case {
    const char *text;
    int32_t value;
  } const cases[] = {{"10de", 0x10DE}, {"10DE", 0x10DE}, {"0000", 0},   {"FFFF", 0xFFFF},
                     {"10d", -1},      {"", -1},         {"10g0", -1}, {nullptr, -1}};
  // Exactly four hex digits are accepted in either case. Anything else, null included, gives -1,
  // which cannot be confused with a result in 0 to 0xFFFF.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(HexQuadToInt(c.text), c.value);
  }
}

TEST(HardwareCapsTest, PciIdTextParsing) {
  struct Case {
    const char *text;
    PciIdQuad ids;  // vendor, device, subsystem vendor, subsystem device
  } const cases[] = {
      {"PCI\\VEN_10DE&DEV_1180&SUBSYS_0970103C&REV_A1", {0x10DE, 0x1180, 0x103C, 0x0970}},
      {"PCI_VEN_1002&DEV_6719&SUBSYS_31221682&REV_00", {0x1002, 0x6719, 0x1682, 0x3122}},
      {"pci\\ven_8086&dev_0412&subsys_2010103c&rev_06", {0x8086, 0x0412, 0x103C, 0x2010}},
      {"PCI\\VEN_10DE&DEV_1180", {0x10DE, 0x1180, -1, -1}},  // no subsystem part
      {"PCI\\VEN_10DE&DEV_11", {0x10DE, -1, -1, -1}},        // cut inside the device id
      {"ROOT\\BASICDISPLAY", {-1, -1, -1, -1}},
      {"", {-1, -1, -1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Each part is parsed on its own, so a text cut short keeps the ids before the cut: "DEV_11"
    // loses the device id but not the vendor. Letter case and the separator after "PCI" make no
    // difference.
    PciIdQuad ids = ParsePciIdText(c.text);
    EXPECT_EQ(ids.vendorId, c.ids.vendorId);
    EXPECT_EQ(ids.deviceId, c.ids.deviceId);
    EXPECT_EQ(ids.subsystemVendorId, c.ids.subsystemVendorId);
    EXPECT_EQ(ids.subsystemDeviceId, c.ids.subsystemDeviceId);
  }
}

TEST(HardwareCapsTest, VendorCodes) {
  // A vendor outside the four known ones gives 5, even id 0; code 0 is kept for -1, meaning that
  // no vendor id was found.
  const int32_t cases[][2] = {{0x10DE, 1}, {0x1002, 2}, {0x5333, 3}, {0x8086, 4},
                              {0x1106, 5}, {0x0000, 5}, {-1, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(VendorCodeFromPciVendor(c[0]), c[1]) << std::hex << c[0];
}

TEST(HardwareCapsTest, PrimaryDisplayDevice) {
  struct Case {
    const char *note;
    bool secondaryFirst, primaryPresent;
    const char *adapter;
    bool found;
    int32_t vendor, device, subVendor, subDevice, vendorCode;
  } const cases[] = {
      {"NVIDIA primary after a secondary", true, true, "NVIDIA GeForce GTX 680", true, 0x10DE,
       0x1180, 0x103C, 0x0970, 1},
      {"no primary device", true, false, "", false, -1, -1, -1, -1, 0},
      {"primary without an adapter text", false, true, "", false, -1, -1, -1, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    FakeSystemReader reader;
    // Put at index 0 so that detection has to look for the primary flag and cannot simply take the
    // first device.
    if (c.secondaryFirst)
      reader.addDevice("\\\\.\\DISPLAY2", "Other adapter", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP,
                       "PCI\\VEN_1106&DEV_3122&SUBSYS_00000000&REV_00", "");
    // In the last case the device has the flag and a valid id but an empty adapter text. It then
    // counts as not found, and its ids stay -1.
    if (c.primaryPresent)
      reader.addDevice("\\\\.\\DISPLAY1", c.adapter, kPrimary, kNvId, kNvDeviceKey);
    HardwareCaps caps;
    caps.setSystemReader(&reader);
    caps.init();
    EXPECT_EQ(caps.isPrimaryDeviceFound(), c.found);
    EXPECT_STREQ(caps.primaryAdapter, c.adapter);
    EXPECT_EQ(caps.primaryVendorId, c.vendor);
    EXPECT_EQ(caps.primaryDeviceId, c.device);
    EXPECT_EQ(caps.primarySubsystemVendorId, c.subVendor);
    EXPECT_EQ(caps.primarySubsystemDeviceId, c.subDevice);
    EXPECT_EQ(caps.vendorCode, c.vendorCode);
    // Detection goes on without a primary device.
    EXPECT_STREQ(caps.osName, "Windows 7 64-bit build 7601 [Service Pack 1]");
    // 8 GiB is 8ull << 30 bytes, which is 8388608 KB.
    EXPECT_EQ(caps.totalMemoryKb, 8 * 1024 * 1024);
    EXPECT_EQ(caps.processorCount, 4);
    // The count starts at 1 even when the adapter is not from AMD or none was found.
    EXPECT_EQ(caps.amdMultiGpuCount, 1);
  }
}

TEST(HardwareCapsTest, InitDefaultsAndNoGpuRecordsWithoutDrivers) {
  FakeSystemReader reader;
  // A primary device from a vendor outside the four known ones: it is found and gets code 5, but
  // adds no GPU record.
  reader.addDevice("\\\\.\\DISPLAY1", "Some adapter", kPrimary,
                   "PCI\\VEN_1106&DEV_3122&SUBSYS_00000000&REV_00", "");
  HardwareCaps caps;
  caps.setSystemReader(&reader);
  caps.init();
  EXPECT_EQ(caps.vendorCode, 5);
  // No GL context is created here, so the GL numbers below are the starting values that init sets.
  EXPECT_FLOAT_EQ(caps.glVersionNumber, 1.1f);
  EXPECT_EQ(caps.glMajor, 1);
  EXPECT_EQ(caps.glMinor, 1);
  EXPECT_FLOAT_EQ(caps.maxAnisotropy, 1.0f);
  EXPECT_EQ(caps.maxViewportWidth, 1024);
  EXPECT_EQ(caps.maxTextureSize, 1024);
  EXPECT_EQ(caps.colorBits, 32);
  EXPECT_EQ(caps.depthBits, 24);
  EXPECT_EQ(caps.stencilBits, 8);
  EXPECT_STREQ(caps.driverVersion, "Unknown version");
  // The list is global, so this holds only while tests that ran earlier in the process have
  // emptied it.
  EXPECT_EQ(g_probeGPUState.gpus.getCount(), 0);
}

TEST(HardwareCapsTest, OsTexts) {
  const uint32_t NT = VER_PLATFORM_WIN32_NT, W9X = VER_PLATFORM_WIN32_WINDOWS;
  const uint8_t WS = VER_NT_WORKSTATION, SRV = VER_NT_SERVER;
  struct Case {
    // In order: platform, major, minor, build, service pack, product type, 64-bit, R2. The product
    // type separates the client from the server name of the same version: 6.1 is Windows 7 or
    // Server 2008 R2.
    OsVersionFacts os;
    const char *text;
  } const cases[] = {
      {{NT, 6, 1, 7601, "", WS, true, false}, "Windows 7 64-bit build 7601 [No Service Pack]"},
      {{NT, 6, 1, 7601, "Service Pack 1", WS, true, false},
       "Windows 7 64-bit build 7601 [Service Pack 1]"},
      {{NT, 6, 1, 7600, "", WS, false, false}, "Windows 7 32-bit build 7600 [No Service Pack]"},
      {{NT, 6, 1, 7601, "", SRV, true, false},
       "Windows Server 2008 R2 64-bit build 7601 [No Service Pack]"},
      {{NT, 6, 0, 6002, "Service Pack 2", WS, false, false},
       "Windows Vista 32-bit build 6002 [Service Pack 2]"},
      {{NT, 6, 2, 9200, "", WS, true, false}, "Windows 8 64-bit build 9200 [No Service Pack]"},
      {{NT, 6, 2, 9200, "", SRV, true, false},
       "Windows Server 2012 64-bit build 9200 [No Service Pack]"},
      {{NT, 6, 3, 9600, "", WS, true, false},
       "Windows post-Win8 64-bit ver.6.3 build 9600 [No Service Pack]"},
      {{NT, 5, 1, 2600, "Service Pack 3", WS, false, false},
       "Windows XP 32-bit build 2600 [Service Pack 3]"},
      {{NT, 5, 2, 3790, "", SRV, false, true},
       "Windows Server 2003 R2 32-bit build 3790 [No Service Pack]"},
      {{NT, 5, 2, 3790, "", SRV, false, false},
       "Windows Server 2003 32-bit build 3790 [No Service Pack]"},
      {{NT, 5, 0, 2195, "Service Pack 4", WS, false, false},
       "Windows 2000 32-bit build 2195 [Service Pack 4]"},
      {{NT, 4, 0, 1381, "Service Pack 6", WS, false, false},
       "Windows NT4.0 build 1381 [Service Pack 6]"},
      {{NT, 3, 51, 1057, "", WS, false, false}, "Windows NT3.51 build 1057 [No Service Pack]"},
      {{NT, 10, 0, 19045, "", WS, true, false}, ""},  // above 6: no text
      {{W9X, 4, 0, 950, "", 0, false, false}, "Windows 95"},
      {{W9X, 4, 0, 1111, "", 0, false, false}, "Windows 95 OSR2"},
      {{W9X, 4, 0, 1212, "", 0, false, false}, "Windows 95 OSR2.1"},
      {{W9X, 4, 0, 1214, "", 0, false, false}, "Windows 95 OSR2.5"},
      {{W9X, 4, 0, 1100, "", 0, false, false}, "Windows 95"},
      {{W9X, 4, 10, 1998, "", 0, false, false}, "Windows 98"},
      {{W9X, 4, 10, 2183, "", 0, false, false}, "Windows 98 SP1"},
      {{W9X, 4, 10, 2222, "", 0, false, false}, "Windows 98 SE"},
      {{W9X, 4, 90, 3000, "", 0, false, false}, "Windows Me"},
      {{W9X, 4, 3, 0, "", 0, false, false}, "Windows 9x"},
      {{VER_PLATFORM_WIN32s, 3, 10, 0, "", 0, false, false}, "Windows 3.1x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Left uninitialised, so FormatOsVersion has to write a terminated text even in the case where
    // it has no name to give.
    char text[128];
    FormatOsVersion(c.os, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  // The build is the low 16 bits of the build number (Windows 9x keeps the
  // version in the high half).
  OsVersionFacts w98 = {W9X, 4, 10, (4u << 24) | (10u << 16) | 2222u, "", 0, false, false};
  char text[128];
  // The build number is 0x040A08AE; its low 16 bits are 0x08AE, or 2222, which is the SE build.
  // Comparing the whole number would miss it.
  FormatOsVersion(w98, text, sizeof text);
  EXPECT_STREQ(text, "Windows 98 SE");
}

TEST(HardwareCapsTest, RegistryTexts) {
  struct Case {
    const char *note;
    uint32_t type;
    std::vector<uint8_t> bytes;
    // The size of the output field, NUL included: with 4, "abcde" is cut to "abc".
    size_t size;
    bool ok;
    const char *text;
  } const cases[] = {
      {"UTF-16 binary narrowed", REG_BINARY, Utf16("GeForce"), 256, true, "GeForce"},
      {"text with its NUL", REG_SZ, {'3', '1', '0', 0}, 256, true, "310"},
      {"text without a NUL stops at its size", REG_SZ, {'a', 'b', 'c'}, 256, true, "abc"},
      {"long text cut to the field", REG_SZ, {'a', 'b', 'c', 'd', 'e', 0}, 4, true, "abc"},
      {"long binary cut to the field", REG_BINARY, Utf16("Radeon"), 4, true, "Rad"},
      {"a number is not a text", REG_DWORD, {1, 0, 0, 0}, 256, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    RegistryValue value = {};
    value.type = c.type;
    value.size = static_cast<uint32_t>(c.bytes.size());
    std::memcpy(value.data, c.bytes.data(), c.bytes.size());
    // Filled with 'x' so that a missing terminator shows up as extra characters. The refused
    // REG_DWORD case must also leave an empty text, not the old contents.
    std::vector<char> out(c.size, 'x');
    EXPECT_EQ(CopyRegistryText(value, out.data(), out.size()), c.ok);
    EXPECT_STREQ(out.data(), c.text);
  }
  // A value filling the whole buffer is still bounded.
  RegistryValue full = {};
  full.type = REG_SZ;
  full.size = sizeof full.data;
  // No NUL anywhere in the data, so the copy has to stop by the size of the value and of the
  // output.
  std::memset(full.data, 'z', sizeof full.data);
  char out[256];
  EXPECT_TRUE(CopyRegistryText(full, out, sizeof out));
  // 256 bytes of output less one for the NUL.
  EXPECT_EQ(std::strlen(out), 255u);
}

TEST(HardwareCapsTest, CpuName) {
  struct Case {
    const char *note;
    uint32_t platform;
    bool hasValue;
    const char *text;
  } const cases[] = {
      {"NT with the value", VER_PLATFORM_WIN32_NT, true, "Intel(R) Core(TM) i7-3770K CPU @ 3.50GHz"},
      {"NT without the value", VER_PLATFORM_WIN32_NT, false, "n.a"},
      {"Windows 9x", VER_PLATFORM_WIN32_WINDOWS, true, "n.a"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    FakeSystemReader reader;
    reader.os.platformId = c.platform;
    // The Windows 9x case has the value too and still expects "n.a", so the platform decides
    // before the registry is read.
    if (c.hasValue)
      reader.setText("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString",
                     "Intel(R) Core(TM) i7-3770K CPU @ 3.50GHz");
    HardwareCaps caps;
    caps.setSystemReader(&reader);
    char name[128];
    // init has not run, so the query has to work with nothing but the reader attached.
    caps.queryCpuName(name, sizeof name);
    EXPECT_STREQ(name, c.text);
  }
}

// ---- Per-GPU driver facts

TEST(HardwareCapsTest, GpuDriverRegistry) {
  struct Case {
    const char *note;
    int memoryBytesWidth;  // 0: no MemorySize value
    uint64_t memoryBytes;
    // Sizes are stored in bytes and reported in MB: 6442450944 / 1048576 = 6144. When both values
    // are present, the 64-bit one wins.
    uint64_t qwMemoryBytes;  // 0: no qwMemorySize value
    int32_t memoryMb;
  } const cases[] = {
      {"2 GB in 4 bytes", 4, 2147483648ull, 0, 2048},
      {"4 GB only in the 64-bit value", 4, 0, 4294967296ull, 4096},
      {"64-bit value replaces the 32-bit one", 4, 1073741824ull, 6442450944ull, 6144},
      {"8-byte MemorySize kept whole", 8, 12884901888ull, 0, 12288},
      {"no size: unchanged", 0, 0, 0, 4096},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    FakeSystemReader reader;
    reader.addDevice("\\\\.\\DISPLAY1", "NVIDIA GeForce GTX 680", kPrimary, kNvId, kNvDeviceKey);
    // Lower case and without a subsystem part, unlike the device id of the display device. The
    // match needs just the vendor and device ids.
    reader.setText(kNvKey, "MatchingDeviceId", "pci\\ven_10de&dev_1180");
    reader.setText(kNvKey, "DriverVersion", "9.18.13.3165");
    reader.setText(kNvKey, "DriverDate", "10-25-2013");
    reader.setBytes(kNvKey, "HardwareInformation.AdapterString", REG_BINARY,
                    Utf16("GeForce GTX 680"));
    reader.setBytes(kNvKey, "HardwareInformation.BiosString", REG_BINARY,
                    Utf16("Version80.4.2.0.3"));
    // 12884901888 is three times 2^32, so its low 32 bits are all zero; reading only four bytes of
    // the 8-byte value would give 0 MB.
    if (c.memoryBytesWidth)
      reader.setNumber(kNvKey, "HardwareInformation.MemorySize", REG_BINARY, c.memoryBytes,
                       c.memoryBytesWidth);
    if (c.qwMemoryBytes)
      reader.setNumber(kNvKey, "HardwareInformation.qwMemorySize", REG_QWORD, c.qwMemoryBytes, 8);
    GpuRecord record;
    record.pciVendorId = 0x10DE;
    record.pciDeviceId = 0x1180;
    // Set beforehand to show that a registry without any size leaves an earlier figure alone.
    record.memorySizeMb = 4096;
    // The ids in the record select the driver key, so they must be filled in before this call.
    ASSERT_TRUE(ReadGpuDriverRegistry(&record, reader));
    EXPECT_STREQ(record.driverVersion, "9.18.13.3165");
    EXPECT_STREQ(record.driverDate, "10-25-2013");
    EXPECT_STREQ(record.adapterString, "GeForce GTX 680");
    EXPECT_STREQ(record.biosString, "Version80.4.2.0.3");
    EXPECT_STREQ(record.catalystVersion, "");
    EXPECT_EQ(record.memorySizeMb, c.memoryMb);
  }
}

TEST(HardwareCapsTest, GpuDriverRegistryWithoutMatchingKey) {
  struct Case {
    const char *note;
    const char *deviceKey;
    const char *matching;  // null: no value
  } const cases[] = {
      {"other device", kNvDeviceKey, "pci\\ven_10de&dev_1187"},
      {"short MatchingDeviceId", kNvDeviceKey, "pci\\ven_10de&dev"},
      {"no MatchingDeviceId", kNvDeviceKey, nullptr},
      {"no System in the device key", "\\Registry\\Machine\\Other\\0000", "pci\\ven_10de&dev_1180"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    FakeSystemReader reader;
    reader.addDevice("\\\\.\\DISPLAY1", "NVIDIA", kPrimary, kNvId, c.deviceKey);
    // The version is present in every case, so an empty result shows that it was refused for lack
    // of a match and not merely absent.
    reader.setText(kNvKey, "DriverVersion", "9.18.13.3165");
    // With null the value is not created at all, which is a different case from one that is too
    // short to hold both ids.
    if (c.matching)
      reader.setText(kNvKey, "MatchingDeviceId", c.matching);
    GpuRecord record;
    record.pciVendorId = 0x10DE;
    record.pciDeviceId = 0x1180;
    EXPECT_FALSE(ReadGpuDriverRegistry(&record, reader));
    EXPECT_STREQ(record.driverVersion, "");
  }
  // A null record is refused with false, here with the real Windows reader.
  EXPECT_FALSE(ReadGpuDriverRegistry(nullptr, Win32SystemReader()));
}

// ---- Primary driver facts

class DriverRegistryTest : public testing::Test {
protected:
  // Attached while still empty. caps reads through the pointer when it is queried, so tests may
  // fill or change the reader afterwards, even between two queries.
  void SetUp() override { caps.setSystemReader(&reader); }
  // Must be called before init, which is when the display devices are enumerated.
  void primary(const char *id, const char *deviceKey) {
    reader.addDevice("\\\\.\\DISPLAY1", "Adapter", kPrimary, id, deviceKey);
  }
  FakeSystemReader reader;
  HardwareCaps caps;
};

TEST_F(DriverRegistryTest, Nt6ReadsThePrimaryDevicesKey) {
  primary("PCI\\VEN_1002&DEV_6798&SUBSYS_30001002&REV_00", kNvDeviceKey);
  reader.setText(kNvKey, "OpenGLDriverName", "atioglxx.dll");
  reader.setText(kNvKey, "Catalyst_Version", "13.12");
  reader.setText(kNvKey, "ReleaseVersion", "13.251-131206a-166504C-ATI");
  reader.setText(kNvKey, "DriverVersion", "13.251.0.0");
  reader.setText(kNvKey, "DriverDate", "12-6-2013");
  // 3221225472 is 0xC0000000, with the top bit of 32 set, so going through a signed 32-bit number
  // would turn it negative.
  reader.setNumber(kNvKey, "HardwareInformation.MemorySize", REG_DWORD, 3221225472ull, 4);
  caps.init();
  // Relies on the vendor and device key that init stored.
  caps.queryDriverRegistry();
  EXPECT_EQ(caps.vendorCode, 2);
  EXPECT_STREQ(caps.openGLDriverName, "atioglxx.dll");
  EXPECT_STREQ(caps.catalystVersion, "13.12");
  EXPECT_STREQ(caps.releaseVersion, "13.251-131206a-166504C-ATI");
  EXPECT_STREQ(caps.driverVersion, "13.251.0.0");
  EXPECT_STREQ(caps.driverDate, "12-6-2013");
  EXPECT_EQ(caps.registryMemorySize, 3221225472ull);
}

TEST_F(DriverRegistryTest, Nt6CatalystOnlyForAmdAndWideMemorySize) {
  primary(kNvId, kNvDeviceKey);
  // The value exists but must be ignored, because this adapter has the NVIDIA id.
  reader.setText(kNvKey, "Catalyst_Version", "13.12");
  reader.setText(kNvKey, "DriverVersion", "9.18.13.3165");
  // 6442450944 is 0x180000000; its low 32 bits alone would read as 2147483648.
  reader.setNumber(kNvKey, "HardwareInformation.MemorySize", REG_BINARY, 6442450944ull, 8);
  caps.init();
  caps.queryDriverRegistry();
  EXPECT_STREQ(caps.catalystVersion, "");
  EXPECT_STREQ(caps.driverVersion, "9.18.13.3165");
  EXPECT_EQ(caps.registryMemorySize, 6442450944ull);  // above 4 GB, not cut to 32 bits
}

TEST_F(DriverRegistryTest, Nt6FallsBackToTheMatchingClassKey) {
  primary(kNvId, kNvDeviceKey);  // its key does not exist
  // The last digit is left off so that the lines below can append it, giving subkeys 0000 and
  // 0002.
  const char *classKey =
      "SYSTEM\\ControlSet001\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}\\000";
  // Another adapter's key comes first. The search has to pass over it, and over the absent 0001,
  // to reach 0002.
  reader.setText(std::string(classKey) + "0", "MatchingDeviceId", "pci\\ven_8086&dev_0412");
  reader.setText(std::string(classKey) + "0", "DriverVersion", "wrong");
  // Upper case here and lower case in other tests: the ids must match either way.
  reader.setText(std::string(classKey) + "2", "MatchingDeviceId", "PCI\\VEN_10DE&DEV_1180");
  reader.setText(std::string(classKey) + "2", "DriverVersion", "9.18.13.3165");
  caps.init();
  caps.queryDriverRegistry();
  EXPECT_STREQ(caps.driverVersion, "9.18.13.3165");
}

TEST_F(DriverRegistryTest, NothingFoundKeepsUnknownVersion) {
  primary(kNvId, kNvDeviceKey);
  caps.init();
  caps.queryDriverRegistry();
  EXPECT_STREQ(caps.driverVersion, "Unknown version");
  EXPECT_EQ(caps.registryMemorySize, 0u);
  // Changed after init, so the query has to ask the reader for the platform again instead of using
  // what init saw.
  reader.os.platformId = VER_PLATFORM_WIN32_WINDOWS;  // not NT: nothing read at all
  // With the NT 6 platform this value would now be found, so the unchanged text shows that the
  // platform check stops the query.
  reader.setText(kNvKey, "DriverVersion", "9.18.13.3165");
  caps.queryDriverRegistry();
  EXPECT_STREQ(caps.driverVersion, "Unknown version");
}

TEST_F(DriverRegistryTest, Nt5UsesTheDeviceMap) {
  reader.os = {VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3", VER_NT_WORKSTATION, false,
               false};
  primary(kNvId, "");  // no device key: the device map names the video key
  // The braces and what follows them identify the adapter's video key; the query then asks for
  // that key under "SYSTEM\ControlSet001\Control\Video".
  reader.setText("HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0",
                 "\\Registry\\Machine\\System\\ControlSet001\\Control\\Video\\{1234-ABCD}\\0000");
  const std::string video = "SYSTEM\\ControlSet001\\Control\\Video\\{1234-ABCD}\\0000";
  // On NT 5 the facts come from two places: the memory size from the video key, the driver version
  // and date from the class key.
  reader.setNumber(video, "HardwareInformation.MemorySize", REG_BINARY, 536870912ull, 4);
  const std::string classKey =
      "SYSTEM\\ControlSet001\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}\\0001";
  // A subsystem part after the two ids does not prevent the match.
  reader.setText(classKey, "MatchingDeviceId", "pci\\ven_10de&dev_1180&subsys_0970103c");
  reader.setText(classKey, "DriverVersion", "6.14.13.1090");
  reader.setText(classKey, "DriverDate", "1-9-2013");
  caps.init();
  caps.queryDriverRegistry();
  EXPECT_EQ(caps.registryMemorySize, 536870912ull);
  EXPECT_STREQ(caps.driverVersion, "6.14.13.1090");
  EXPECT_STREQ(caps.driverDate, "1-9-2013");
}

TEST_F(DriverRegistryTest, Nt5DeviceMapWithoutBracesStops) {
  reader.os = {VER_PLATFORM_WIN32_NT, 5, 1, 2600, "", VER_NT_WORKSTATION, false, false};
  primary(kNvId, "");
  // Without braces no video key can be derived from this path.
  reader.setText("HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", "\\Registry\\Machine\\X\\0000");
  const std::string classKey =
      "SYSTEM\\ControlSet001\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}\\0000";
  // This class key would match, so the unknown version shows that the query gives up before it
  // searches the class keys.
  reader.setText(classKey, "MatchingDeviceId", "pci\\ven_10de&dev_1180");
  reader.setText(classKey, "DriverVersion", "6.14.13.1090");
  caps.init();
  caps.queryDriverRegistry();
  EXPECT_STREQ(caps.driverVersion, "Unknown version");
}

// ---- Lists, flags and release

TEST(HardwareCapsTest, CapFlagsIgnoreIndicesOutsideTheTable) {
  HardwareCaps caps;
  // The table has 50 entries, so 49 is the last valid index. Writes outside it are dropped, and
  // reads outside it give 0.
  caps.setCapFlag(49, 1);
  caps.setCapFlag(50, 1);
  caps.setCapFlag(-1, 1);
  EXPECT_EQ(caps.getCapFlag(49), 1);
  EXPECT_EQ(caps.getCapFlag(50), 0);
  EXPECT_EQ(caps.getCapFlag(-1), 0);
}

TEST(HardwareCapsTest, ReleaseFreesGpuRecordsAndListsOnce) {
  HardwareCaps caps;
  FakeSystemReader reader;
  caps.setSystemReader(&reader);
  // Everything appended below is allocated with new because release takes ownership and frees it;
  // a stack object in these lists would break it.
  GpuRecord *record = new GpuRecord();
  // The level array belongs to the record and goes with it. The second record has none, which
  // covers the null case.
  record->perfLevels = new PerfLevel[3]();
  record->perfLevelCount = 3;
  g_probeGPUState.gpus.append(record);
  g_probeGPUState.gpus.append(new GpuRecord());
  // Extension names are stored as char arrays from new[], so a string literal must not be
  // appended.
  char *name = new char[128];
  std::strcpy(name, "GL_ARB_multitexture");
  caps.extensions.append(name);
  caps.msaaFormats.append(new MsaaPixelFormat{5, 4});
  EXPECT_TRUE(caps.hasExtension("GL_ARB_multitexture"));
  caps.release();
  // release empties the global record list as well as the lists held by caps itself.
  EXPECT_EQ(g_probeGPUState.gpus.getCount(), 0);
  EXPECT_EQ(caps.extensions.getCount(), 0);
  EXPECT_EQ(caps.msaaFormats.getCount(), 0);
  EXPECT_FALSE(caps.hasExtension("GL_ARB_multitexture"));
  caps.release();  // nothing left: no harm
}

TEST(HardwareCapsTest, GpuRecordDefaults) {
  GpuRecord r;
  EXPECT_EQ(r.type, 0);
  // -1 marks a fact that has not been read, since 0 is a valid bus number, adapter index, fan
  // speed and load.
  EXPECT_EQ(r.busNumber, -1);
  EXPECT_EQ(r.adlAdapterIndex, -1);
  EXPECT_STREQ(r.name, "unknown");
  EXPECT_STREQ(r.codename, "unknown");
  EXPECT_STREQ(r.memoryType, "unknown");
  EXPECT_FLOAT_EQ(r.fanPercent, -1.0f);
  EXPECT_FLOAT_EQ(r.gpuLoad, -1.0f);
  EXPECT_EQ(r.perfLevels, nullptr);
  EXPECT_EQ(r.memorySizeMb, 0);
}

TEST(HardwareCapsTest, NvCplOnlyForNvidia) {
  HardwareCaps caps;
  caps.vendorCode = kVendorAmd;
  // A marker value: it has to survive the query for another vendor and be reset by the one for
  // NVIDIA.
  caps.nvCplMemoryMb = 77;
  caps.queryNvCpl();
  EXPECT_EQ(caps.nvCplModule, nullptr);
  EXPECT_EQ(caps.nvCplMemoryMb, 77);  // not touched
  caps.vendorCode = kVendorNvidia;
  caps.queryNvCpl();  // no control panel here: the facts reset and stay so
  EXPECT_EQ(caps.nvCplModule, nullptr);
  EXPECT_EQ(caps.nvCplMemoryMb, 0);
  EXPECT_EQ(caps.nvCplSliGpuCount, 1);
}

// What the control panel answers becomes the control-panel driver text only
// when it is a printable text ended within its field; the memory is kept
// whenever the library answers.
TEST(HardwareCapsTest, NvCplDriverTextAndMemory) {
  backend_test::NvCplStandIn standIn;
  ASSERT_TRUE(standIn.loaded()) << standIn.path;
  const std::string &path = standIn.path;

  // 255 characters plus the NUL fill the 256-byte field exactly; the case with 256 digits leaves
  // no room for an end.
  const std::string longest(255, '9');
  struct Case {
    const char *note;
    // The cases with a NUL inside a literal pass an explicit length, because std::string would
    // otherwise stop at the first NUL and drop it: "186.18\0" is 7 bytes.
    std::string field;  // the bytes of the driver-version field
    BOOL answers;
    std::string text;
    int32_t memoryMb;
  } const cases[] = {
      {"a version text", std::string("186.18\0", 7), TRUE, "186.18", 1024},
      {"the longest text the field can end", longest + '\0', TRUE, longest, 1024},
      {"not ended within its field", std::string(256, '1'), TRUE, "", 1024},
      {"a control byte", std::string("186\x01.18\0", 8), TRUE, "", 1024},
      {"a byte above ASCII", std::string("186.18 \xB0\0", 9), TRUE, "", 1024},
      {"an empty field", std::string(16, '\0'), TRUE, "", 1024},
      {"the library answers neither call", std::string("186.18\0", 7), FALSE, "", 0},
  };
  // Text and memory are judged separately: a rejected version text becomes empty, while the 1024
  // MB from the same library is kept.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    FakeSystemReader reader;
    reader.controlPanelLibrary = path;
    HardwareCaps caps;
    caps.setSystemReader(&reader);
    caps.vendorCode = kVendorNvidia;
    // Must come before queryNvCpl, which is when the library gives its answers.
    standIn.configure(c.field, 1024, c.answers);
    caps.queryNvCpl();
    // The library stays loaded even when its calls fail; the module pointer says that it was
    // loaded, not that it answered.
    EXPECT_NE(caps.nvCplModule, nullptr);
    EXPECT_EQ(caps.nvCplDriver, c.text);
    EXPECT_EQ(caps.nvCplMemoryMb, c.memoryMb);
    // Gives up the library loaded for this case and clears the pointer, so the next case starts
    // with a fresh load.
    caps.release();
    EXPECT_EQ(caps.nvCplModule, nullptr);
  }

  // A library of that name without either entry point: nothing is taken.
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  FakeSystemReader reader;
  // version.dll is part of Windows, so it loads, but it exports none of the control panel
  // functions.
  reader.controlPanelLibrary = std::string(system) + "\\version.dll";
  HardwareCaps caps;
  caps.setSystemReader(&reader);
  caps.vendorCode = kVendorNvidia;
  caps.queryNvCpl();
  EXPECT_NE(caps.nvCplModule, nullptr);
  EXPECT_STREQ(caps.nvCplDriver, "");
  EXPECT_EQ(caps.nvCplMemoryMb, 0);
  caps.release();
}

// On Windows 2000 and XP only a class key that names the primary adapter
// gives the driver version: with none, another adapter's key gives nothing.
TEST_F(DriverRegistryTest, Nt5WithoutAMatchingClassKeyKeepsUnknownVersion) {
  reader.os = {VER_PLATFORM_WIN32_NT, 5, 1, 2600, "", VER_NT_WORKSTATION, false, false};
  primary(kNvId, kNvDeviceKey);
  const std::string classKey =
      "SYSTEM\\ControlSet001\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}\\000";
  // Fills subkeys 0000 to 0003, each naming a different adapter, so that neither the first nor the
  // last key may serve as a substitute.
  for (int i = 0; i < 4; ++i) {
    reader.setText(classKey + std::to_string(i), "MatchingDeviceId", "pci\\ven_1106&dev_3122");
    reader.setText(classKey + std::to_string(i), "DriverVersion", "6.14.10.0001");
  }
  caps.init();
  caps.queryDriverRegistry();
  EXPECT_STREQ(caps.driverVersion, "Unknown version");
}

}  // namespace
