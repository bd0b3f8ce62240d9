// QVX's GPU database getters and the UDID reader.
#include <cstring>

#include "qvx.h"
#include "qvx_db_tables.h"

namespace {

const GpuDbRow *RowAt(int32_t vendorId, int32_t row) { return GpuDbRowAt(kQvxGpuDb, vendorId, row); }

// The database's unknown numbers (-1) read as 0.
int32_t Known(int32_t value) { return value > 0 ? value : 0; }

// Four hex digits at `pos`, or 0 when the text of `length` ends before them
// or they are malformed.
uint64_t HexAt(const char *text, size_t length, size_t pos) {
  if (pos + 4 > length)
    return 0;
  const int32_t value = ParseHex4(text + pos);
  return value < 0 ? 0 : static_cast<uint64_t>(value);
}

}  // namespace

int32_t GpuDb_FindRow(int32_t vendorId, int32_t deviceId) {
  return GpuDbFindRow(kQvxGpuDb, vendorId, deviceId);
}

const char *GpuDb_GetName(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = RowAt(vendorId, row);
  return r && r->fullName ? r->fullName : "";
}

const char *GpuDb_GetCodename(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = RowAt(vendorId, row);
  return r && r->codename ? r->codename : "";
}

int32_t GpuDb_GetTdpWatts(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = RowAt(vendorId, row);
  return r ? Known(r->boardPowerWatts) : 0;
}

int32_t GpuDb_GetCores(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = RowAt(vendorId, row);
  return r ? Known(r->unifiedShaders) : 0;
}

int32_t GpuDb_GetTextureUnits(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = RowAt(vendorId, row);
  return r ? Known(r->textureUnits) : 0;
}

int32_t GpuDb_GetRops(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = RowAt(vendorId, row);
  return r ? Known(r->rops) : 0;
}

QvxPciIds QvxParseUdid(const char *udid, size_t bufferSize) {
  QvxPciIds ids;
  if (!udid || bufferSize == 0)
    return ids;
  // The driver's text need not be terminated within its buffer, and a short
  // one must not be read past its end.
  const size_t length = strnlen(udid, bufferSize);
  ids.vendorId = HexAt(udid, length, 8);
  ids.deviceId = HexAt(udid, length, 17);
  ids.subsystemDeviceId = HexAt(udid, length, 29);
  ids.subsystemVendorId = HexAt(udid, length, 33);
  return ids;
}
