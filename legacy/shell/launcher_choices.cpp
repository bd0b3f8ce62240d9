/*
 * Converts between what the launcher's lists show and the option values behind them, and formats
 * the primary GPU's facts as text. The value-to-line functions return positions in the text
 * tables, and the text-to-value functions compare whole strings, so table order, wording and codes
 * must change together. Unknown values and texts fall back to a default entry, while
 * ReadSizeChoice reports failure and leaves its outputs untouched.
 */
#include "launcher_choices.h"

#include "gpu_info.h"
#include "result_text.h"
#include "run_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// "Custom" has to stay at index 0 to match kCustomResolutionLine. A missing initialiser would
// leave a null pointer at the end for the strcmp in ResolutionLineOf.
const char *const kResolutionLines[kResolutionLineCount] = {
    "Custom",
    "", "-------- [ 16/10 ]-",
    "640x400", "960x600", "1024x640", "1280x800", "1440x900", "1680x1050", "1920x1200", "2560x1600",
    "", "-------- [ 16/9 ]-",
    "640x360", "960x540", "1024x576", "1280x720", "1366x768", "1600x900", "1920x1080", "3840x1080",
    "5760x1080", "2560x1440", "5120x1440", "7680x1440",
    "", "-------- [ 4/3 ]-",
    "400x300", "512x384", "640x480", "800x600", "1024x768", "1280x960", "1280x1024", "1600x1200",
    "1920x1440", "2048x1536", "2560x1920",
};

const char *const kBurnInApiTexts[kBurnInApiCount] = {"OpenGL 2", "OpenGL 3", "Direct3D 9", "Direct3D 10",
                                                      "Direct3D 11"};
const char *const kFurryObjectTexts[kFurryObjectLineCount] = {"VEXA", "Torus", "Sphere", "Box"};

namespace {

// A whole decimal number and nothing else; false otherwise.
bool ReadDecimal(const char *text, int *value) {
  if (text == nullptr || *text == '\0')
    return false;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Trailing characters fail through *end, so "1280px" is no number; the range is checked before
  // the cast to int.
  if (end == text || *end != '\0' || errno == ERANGE || !IsValidWindowSize(v))
    return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

int ResolutionLineOf(int width, int height) {
  char text[32];
  std::snprintf(text, sizeof text, "%dx%d", width, height);
  // 1280 x 720 becomes "1280x720" and is found at index 16; 1000 x 700 matches nothing and selects
  // "Custom".
  for (int i = 0; i < kResolutionLineCount; ++i)
    if (std::strcmp(kResolutionLines[i], text) == 0)
      return i;
  return kCustomResolutionLine;
}

bool ReadSizeChoice(const char *line, const char *customWidth, const char *customHeight, int *width,
                    int *height) {
  if (line == nullptr)
    return false;
  // Locals hold the values until both pass, so a failure cannot leave a half-changed size. Heading
  // lines start with dashes and give sscanf no number.
  int w = 0, h = 0;
  if (std::strcmp(line, kResolutionLines[kCustomResolutionLine]) == 0) {
    if (!ReadDecimal(customWidth, &w) || !ReadDecimal(customHeight, &h))
      return false;
  } else if (std::sscanf(line, "%dx%d", &w, &h) != 2 || !IsValidWindowSize(w) || !IsValidWindowSize(h)) {
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

int BurnInApiLine(int api3d) {
  switch (api3d) {
    case kApiOpenGL3: return 1;
    case kApiDirect3D9: return 2;
    case kApiDirect3D10: return 3;
    case kApiDirect3D11: return 4;
    // kApiOpenGL4, which the Zelbench starts set, has no entry in this combo and lands here.
    default: return 0;
  }
}

int ApiCodeOfText(const char *text) {
  // Parallel to kBurnInApiTexts: the same index must mean the same API in both.
  static const int kCodes[kBurnInApiCount] = {kApiOpenGL2, kApiOpenGL3, kApiDirect3D9, kApiDirect3D10,
                                              kApiDirect3D11};
  for (int i = 0; text != nullptr && i < kBurnInApiCount; ++i)
    if (std::strcmp(text, kBurnInApiTexts[i]) == 0)
      return kCodes[i];
  return kApiOpenGL2;
}

int FurryObjectLine(int furryObject) {
  switch (furryObject) {
    case kFurryTorus: return 1;
    case kFurrySphere: return 2;
    case kFurryBox: return 3;
    default: return 0;
  }
}

int FurryObjectOfText(const char *text) {
  // "HD6970" is accepted as a text although the combo does not offer it; FurryObjectLine shows its
  // code as "VEXA".
  static const struct {
    const char *text;
    int object;
  } kObjects[] = {{"VEXA", kFurryVexa}, {"HD6970", kFurryHd6970}, {"Torus", kFurryTorus},
                  {"Sphere", kFurrySphere}, {"Box", kFurryBox}};
  for (const auto &o : kObjects)
    if (text != nullptr && std::strncmp(text, o.text, 63) == 0)
      return o.object;
  return kFurryVexa;
}

int MsaaSamplesOfName(const char *name) {
  if (name == nullptr)
    return 0;
  if (std::strcmp(name, "2X MSAA") == 0) return 2;
  if (std::strcmp(name, "4X MSAA") == 0) return 4;
  if (std::strcmp(name, "8X MSAA") == 0) return 8;
  return 0;
}

float LauncherScaleFactor(int dpi) { return dpi > 96 ? static_cast<float>(dpi) / 96.0f : 1.0f; }

// Adding 0.5 rounds to the nearest pixel: 1.25 gives 3.75 and so 4, 1.5 gives 4.5 and so 5.
int LauncherTabMarkHeight(float factor) { return factor > 1.0f ? static_cast<int>(3.0f * factor + 0.5f) : 3; }

bool IsTestListed(int testApiCode, int glMajor) { return testApiCode != kApiOpenGL4 || glMajor > 3; }

void BuildLauncherGpuFacts(const ResultSystemFacts &s, char *text, int size) {
  if (text == nullptr || size <= 0)
    return;
  text[0] = '\0';
  int used = 0;
  // Appends one formatted piece; what does not fit is cut, the text stays
  // terminated.
  auto append = [&](const char *format, auto... values) {
    if (used >= size - 1)
      return;
    // snprintf returns the length it needed, not what it wrote. Clamping to size - 1 keeps the
    // remaining size positive and makes later appends return at once.
    const int n = std::snprintf(text + used, static_cast<size_t>(size - used), format, values...);
    if (n > 0)
      used = used + n < size ? used + n : size - 1;
  };
  const GpuInfo *gpu = s.gpu0;
  append("- Primary graphics card: %s", gpu != nullptr ? gpu->name : s.primaryGpuName);
  if (gpu != nullptr)
    append("\n\r- Device ID: %.4X-%.4X, sub: %.4X-%.4X", gpu->vendorId, gpu->deviceId, gpu->subVendorId,
           gpu->subSystemId);
  else
    append("\n\r- Device ID: %.4X-%.4X", s.primaryVendorId, s.primaryDeviceId);
  if (gpu != nullptr && gpu->memorySizeMb > 0)
    append("\n\r- Memory size: %dMB", gpu->memorySizeMb);
  // The NVIDIA version is an integer in hundredths: 53141 prints as R531.41.
  if (s.primaryIsNvidia) {
    if (s.driverVersion[0] != '\0')
      append("\n\r- Driver: R%.2f (%s - %s)", s.nvDriverVersion / 100.0, s.driverVersion, s.nvDriverBranch);
    else
      append("\n\r- Driver: R%.2f (%s)", s.nvDriverVersion / 100.0, s.nvDriverBranch);
  } else if (s.driverDescription[0] != '\0') {
    append("\n\r- Driver: %s", s.driverDescription);
  }
  append("\n\r- OpenGL: %s", s.glVersion);
}
