// Built-in GPU database: the row format and the lookup, apart from any table
// contents, so that another program (the LED controller's library) can use
// the same code with tables of its own. Header only: nothing to link.
//
// A database is five constant tables: NVIDIA (0x10DE), AMD/ATI (0x1002),
// S3 (0x5333), Intel (0x8086) and the other makers. Each table ends with an
// all-zero row. Rows whose device id is unknown hold 0xFFFFFFFF, which no
// device matches; the other-makers table holds only such rows and is never
// searched. Where an id occurs twice in a table, the first row wins.
#pragma once

#include <cstdint>

struct GpuDbRow {
  uint64_t deviceId;         // PCI device id in the low 32 bits
  const char *codename;      // "G70", "GK104", "Haswell(GT2)"
  const char *shortName;     // "7800 GTX"; may be empty
  const char *fullName;      // "NVIDIA GeForce 7800 GTX"
  int32_t directXLevel;      // DirectX level x 10 (90, 100, 110); 0 or -1 unknown
  int32_t unifiedShaders;    // 0 for chips without unified shaders; -1 unknown
  int32_t vertexShaders;     // 0 for unified chips; -1 unknown
  int32_t pixelShaders;      // 0 for unified chips; -1 unknown
  int32_t textureUnits;      // -1 unknown
  int32_t rops;              // -1 unknown
  int32_t boardPowerWatts;   // 0 unknown
};

struct GpuDbTable {
  const GpuDbRow *rows;
  int32_t rowCount;  // including the end row
};

struct GpuDb {
  GpuDbTable nvidia;
  GpuDbTable amd;
  GpuDbTable s3;
  GpuDbTable intel;
  GpuDbTable other;
};

constexpr int32_t kGpuVendorNvidia = 0x10DE;
constexpr int32_t kGpuVendorAmd = 0x1002;
constexpr int32_t kGpuVendorS3 = 0x5333;
constexpr int32_t kGpuVendorIntel = 0x8086;
constexpr uint64_t kGpuDbUnknownId = 0xFFFFFFFFu;

// The table searched for a vendor, or null for a maker without a table.
inline const GpuDbTable *GpuDbSearchTable(const GpuDb &db, int32_t vendorId) {
  switch (vendorId) {
  case kGpuVendorNvidia: return &db.nvidia;
  case kGpuVendorAmd: return &db.amd;
  case kGpuVendorS3: return &db.s3;
  case kGpuVendorIntel: return &db.intel;
  default: return nullptr;
  }
}

// The table the getters read: the vendor's own, else the other-makers table.
inline const GpuDbTable &GpuDbGetterTable(const GpuDb &db, int32_t vendorId) {
  const GpuDbTable *table = GpuDbSearchTable(db, vendorId);
  return table ? *table : db.other;
}

// Row index of the first row with this device id, or -1: for a maker
// without a table, for a device id outside 16 bits (an absent id is -1 and
// must not meet the 0xFFFFFFFF rows), and for id 0 (only the end row has it).
inline int32_t GpuDbFindRow(const GpuDb &db, int32_t vendorId, int32_t deviceId) {
  const GpuDbTable *table = GpuDbSearchTable(db, vendorId);
  if (!table || deviceId <= 0 || deviceId > 0xFFFF)
    return -1;
  for (int32_t i = 0; i + 1 < table->rowCount && table->rows[i].deviceId != 0; ++i) {
    if (table->rows[i].deviceId == static_cast<uint64_t>(deviceId))
      return i;
  }
  return -1;
}

// The data row `row` of the vendor's getter table, or null for a negative
// row, the end row or beyond.
inline const GpuDbRow *GpuDbRowAt(const GpuDb &db, int32_t vendorId, int32_t row) {
  const GpuDbTable &table = GpuDbGetterTable(db, vendorId);
  if (row < 0 || row + 1 >= table.rowCount)
    return nullptr;
  return &table.rows[row];
}

// The value of the four hexadecimal digits (either case) at `text`, or -1
// when any of them is not a hex digit; a NUL is not a digit, so a text that
// ends early gives -1 without being read past its end.
inline int32_t GpuDbParseHex4(const char *text) {
  if (!text)
    return -1;
  int32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return -1;
    value = value * 16 + digit;
  }
  return value;
}

// One board whose driver names its chip generically: AMD 0x68F9 with
// subsystem device 0x2126. Returns the board's name, or null for any other.
inline const char *GpuDbBoardNameOverride(int32_t vendorId, int32_t deviceId,
                                          int32_t subsystemDeviceId) {
  if (vendorId == kGpuVendorAmd && deviceId == 0x68F9 && subsystemDeviceId == 0x2126)
    return "ATI Radeon HD 6350";
  return nullptr;
}
