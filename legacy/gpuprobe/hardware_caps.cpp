/*
 * Runs the detection sequence for one HardwareCaps, cleans up after it and answers lookups in the
 * GPU database. Construction sets usable defaults, init gathers the machine's facts and calls both
 * vendor back ends, and release undoes what was acquired. The GPU records live in the global
 * g_probeGPUState rather than in the object, while the format, extension and limit lists are its
 * own members. Database lookups go in two steps: find a row index from the PCI ids, then read
 * columns by that row.
 */
#include "hardware_caps.h"

#include <cstring>

#include "gl_limit_list.h"
#include "gl_probe_logic.h"
#include "gpu_backends.h"
#include "gpu_db_tables.h"
#include "gpu_record.h"
#include "probe_gpu_state.h"

// Members not set here start at zero through their initializers in the class.
HardwareCaps::HardwareCaps() {
  std::strcpy(driverVersion, "Unknown version");
  glVersionNumber = 1.1f;
  glMajor = 1;
  glMinor = 1;
  maxAnisotropy = 1.0f;
  maxViewportWidth = 1024;
  maxTextureSize = 1024;
  primaryVendorId = primaryDeviceId = -1;
  primarySubsystemVendorId = primarySubsystemDeviceId = -1;
  amdMultiGpuCount = 1;
  nvCplSliGpuCount = 1;
  colorBits = 32;
  depthBits = 24;
  stencilBits = 8;
  reader_ = &ProbeSystemReader();
}

// Frees only the three member lists; loaded modules and the global GPU records are left to
// release, which must run before.
HardwareCaps::~HardwareCaps() { clearLists(); }

void HardwareCaps::init() {
  LogChannel &log = g_probeGPUState.log;
  log.write("HardwareCaps::init() - START");
  queryPrimaryDisplayDevice();
  // Derived from primaryVendorId, so it has to follow the display device query.
  vendorCode = VendorCodeFromPciVendor(primaryVendorId);

  // Repeats the constructor's defaults so that a second init does not start from an earlier
  // context's values.
  glVersionNumber = 1.1f;
  glMajor = 1;
  glMinor = 1;
  maxAnisotropy = 1.0f;
  maxViewportWidth = 1024;
  maxTextureSize = 1024;

  log.write("HardwareCaps::init() - _queryCPUInfo()");
  _queryCPUInfo();
  log.write("HardwareCaps::init() - _queryCPUInfo() OK.");
  log.write("HardwareCaps::init() - NVAPI_Init()");
  NVAPI_Init(this);
  log.write("HardwareCaps::init() - NVAPI_Init() OK.");
  log.write("HardwareCaps::init() - ATI_Init()");
  ATI_Init(this);
  log.write("HardwareCaps::init() - ATI_Init() OK.");
  log.write("HardwareCaps::init() - END OK.");
}

void HardwareCaps::clearLists() {
  FreeMsaaFormats(msaaFormats);
  FreeExtensionNames(extensions);
  FreeGLLimitList(glLimits);
}

void HardwareCaps::release() {
  // Clearing the handle keeps a second release from unloading the library twice.
  if (nvCplModule) {
    FreeLibrary(nvCplModule);
    nvCplModule = nullptr;
  }
  AMD_Display_Library_Shutdown(this);
  freeGpuRecords();
  clearLists();
  glExtensionCount = 0;
  wglExtensionCount = 0;
}

void HardwareCaps::freeGpuRecords() {
  PtrList &gpus = g_probeGPUState.gpus;
  // The nodes hold untyped pointers; the cast makes the GpuRecord destructor run, which frees the
  // performance levels. Clearing the list afterwards leaves no pointers to deleted records.
  for (PtrListNode *node = gpus.first(); node; node = node->next)
    delete static_cast<GpuRecord *>(node->item);
  gpus.clear();
}

// An index outside 0 to 49 is ignored here and reads as 0 in getCapFlag.
void HardwareCaps::setCapFlag(int index, uint8_t value) {
  if (index >= 0 && index < kCapFlagCount)
    capFlags[index] = value;
}

uint8_t HardwareCaps::getCapFlag(int index) const {
  return index >= 0 && index < kCapFlagCount ? capFlags[index] : 0;
}

bool HardwareCaps::hasExtension(const char *name) const {
  return name && ExtensionListed(extensions, name);
}

// ---- GPU database -----------------------------------------------------------

int32_t HardwareCaps::findGpuRow(int32_t vendorId, int32_t deviceId) {
  return GpuDbFindRow(kProbeGpuDb, vendorId, deviceId);
}

const char *HardwareCaps::getDbFullName(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = GpuDbRowAt(kProbeGpuDb, vendorId, row);
  return r ? r->fullName : "Unknown";
}

const char *HardwareCaps::getDbCodename(int32_t vendorId, int32_t row) {
  const GpuDbRow *r = GpuDbRowAt(kProbeGpuDb, vendorId, row);
  return r ? r->codename : "Unknown";
}

// Each use defines two overloads: a static one for a given vendor, returning 0 when the row does
// not exist, and a member one that passes primaryVendorId to it. A row is only meaningful with the
// vendor it was found for.
#define DB_COLUMN_GETTER(method, field)                                  \
  int32_t HardwareCaps::method(int32_t vendorId, int32_t row) {          \
    const GpuDbRow *r = GpuDbRowAt(kProbeGpuDb, vendorId, row);          \
    return r ? r->field : 0;                                             \
  }                                                                      \
  int32_t HardwareCaps::method(int32_t row) const { return method(primaryVendorId, row); }

DB_COLUMN_GETTER(getDbTdp, boardPowerWatts)
DB_COLUMN_GETTER(getDbUnifiedShaders, unifiedShaders)
DB_COLUMN_GETTER(getDbVertexShaders, vertexShaders)
DB_COLUMN_GETTER(getDbPixelShaders, pixelShaders)
DB_COLUMN_GETTER(getDbTextureUnits, textureUnits)
DB_COLUMN_GETTER(getDbRops, rops)
#undef DB_COLUMN_GETTER

int32_t HardwareCaps::findPrimaryGpuRow() const {
  return findGpuRow(primaryVendorId, primaryDeviceId);
}

const char *HardwareCaps::getDbFullName(int32_t row) const {
  // The board name is looked up by the primary device's ids, not by row, so any row of 0 or more
  // can return it. A row of -1 skips it and gives "Unknown".
  if (row >= 0) {
    if (const char *board =
            GpuDbBoardNameOverride(primaryVendorId, primaryDeviceId, primarySubsystemDeviceId))
      return board;
  }
  return getDbFullName(primaryVendorId, row);
}

const char *HardwareCaps::getDbCodename(int32_t row) const {
  return getDbCodename(primaryVendorId, row);
}
