/*
 * Turns antialiasing names into the numbers each 3D API takes, and sample counts back into names.
 * Each API has its own constant table; the two Direct3D lookups share one template, while OpenGL,
 * which has no quality value, walks its own. Nothing here changes state, so calls may come in any
 * order.
 */
#include "msaa_names.h"

#include <cstring>

namespace {

struct MsaaSamples {
  const char *name;
  int samples;
};

const MsaaSamples kOpenGLSamples[] = {
    {"Off", 0},
    {"2X MSAA", 2},
    {"4X MSAA", 4},
    {"8X MSAA", 8},
};

struct MsaaModeD3D {
  const char *name;
  int samples;  // Direct3D 9: the multisample type
  int quality;
};

const MsaaModeD3D kMsaaModes9[] = {
    {"Off", 0, 0},
    {"2X MSAA", 2, 0},
    {"4X MSAA", 4, 0},
    {"8X CSAA", 4, 2},
    {"16X CSAA", 4, 4},
    {"8XQ (Quality) CSAA", 8, 0},
    {"16XQ (Quality) CSAA", 8, 2},
};

const MsaaModeD3D kMsaaModes10[] = {
    {"Off", 1, 0},
    {"2X MSAA", 2, 0},
    {"4X MSAA", 4, 0},
    {"8X CSAA", 4, 8},
    {"16X CSAA", 4, 16},
    {"32X CSAA", 4, 32},
    {"8X MSAA", 8, 0},
    {"8XQ (Quality) CSAA", 8, 8},
    {"16XQ (Quality) CSAA", 8, 16},
    {"32XQ (Quality) CSAA", 8, 32},
};

// Row 0 is loaded before the search, so an unknown name ends as 0, 0 with the Direct3D 9 table and
// 1, 0 with the Direct3D 10 one. Row 0 must stay "Off".
template <size_t N>
void FindMode(const MsaaModeD3D (&table)[N], const char *msaaName, int *samples, int *quality) {
  *samples = table[0].samples;
  *quality = table[0].quality;
  if (!msaaName) return;
  for (const MsaaModeD3D &mode : table) {
    if (std::strcmp(mode.name, msaaName) == 0) {
      *samples = mode.samples;
      *quality = mode.quality;
    }
  }
}

}  // namespace

int NYX5_GetMSAASamplesOpenGL(const char *msaaName) {
  if (!msaaName) return 0;
  for (const MsaaSamples &entry : kOpenGLSamples) {
    if (std::strcmp(entry.name, msaaName) == 0) return entry.samples;
  }
  return 0;
}

void NYX5_GetMSAAModeD3D9(const char *msaaName, int *type, int *quality) {
  FindMode(kMsaaModes9, msaaName, type, quality);
}

void NYX5_GetMSAAModeD3D10(const char *msaaName, int *count, int *quality) {
  FindMode(kMsaaModes10, msaaName, count, quality);
}

const char *NYX5_GetMSAASampleName(int samples) {
  // The names for 16 and 32 are in none of the tables above, so the lookups answer them with no
  // multisampling.
  switch (samples) {
    case 2: return "2X MSAA";
    case 4: return "4X MSAA";
    case 8: return "8X MSAA";
    case 16: return "16X MSAA";
    case 32: return "32X MSAA";
    default: return nullptr;
  }
}
