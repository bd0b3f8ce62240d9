/*
 * Turns what a graphics API reports about multisampling into a list of named modes that starts
 * with "Off". For Direct3D 10 and 11, a List function creates a device, hands it with a query
 * callback to the matching Build function, and releases it afterwards. The Build functions call no
 * graphics API themselves, so they work with any callback that keeps the same contract. Direct3D 9
 * collects its answers first, and its callback only looks them up.
 */
#include "msaa_modes.h"

#include "app_log.h"
#include "msaa_names.h"

#include <d3d10.h>
#include <d3d11.h>
#include <d3d9.h>

#include <cstdio>

namespace {

void Add(std::vector<MsaaMode> &modes, const char *name, int samples, int quality) {
  MsaaMode mode;
  std::snprintf(mode.name, sizeof mode.name, "%s", name);
  mode.samples = samples;
  mode.quality = quality;
  modes.push_back(mode);
}

// The two APIs differ only in their "Off" entry: (0, 1) for Direct3D 10 and (1, 0) for Direct3D
// 11. If a Direct3D 11 query accepts just 2 and 4, the list is Off (1, 0), then 2 and 4 samples,
// each with quality 1.
void BuildD3D10Style(std::vector<MsaaMode> &modes, int offSamples, int offQuality,
                     QualityLevelQuery query, void *context) {
  modes.clear();
  Add(modes, "Off", offSamples, offQuality);
  for (int samples : {2, 4, 8, 16, 32}) {
    if (query(samples, context) > 0)
      Add(modes, NYX5_GetMSAASampleName(samples), samples, 1);
  }
}

// Direct3D 9: the answers of the five queries, by sample count.
struct D3D9Answers {
  // Nine slots let the sample count itself be the index; slots that no query filled stay 0, which
  // reads as not supported.
  int levels[9];  // index: sample count 2, 4 or 8
};

int D3D9Lookup(int samples, void *context) {
  const D3D9Answers *answers = static_cast<const D3D9Answers *>(context);
  return samples >= 0 && samples < 9 ? answers->levels[samples] : 0;
}

int QueryD3D10(int samples, void *context) {
  ID3D10Device *device = static_cast<ID3D10Device *>(context);
  UINT levels = 0;
  // A failed call counts as no support, so the builder just leaves that sample count out.
  if (FAILED(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, samples, &levels)))
    return 0;
  if (levels > 0)
    WriteLog(&g_appLog, "Direct3D 10 - sample count=%d - num of quality levels=%d", samples,
             static_cast<int>(levels));
  return static_cast<int>(levels);
}

int QueryD3D11(int samples, void *context) {
  ID3D11Device *device = static_cast<ID3D11Device *>(context);
  UINT levels = 0;
  if (FAILED(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, samples, &levels)))
    return 0;
  if (levels > 0)
    WriteLog(&g_appLog, "Direct3D 11 - sample count=%d - num of quality levels=%d", samples,
             static_cast<int>(levels));
  return static_cast<int>(levels);
}

}  // namespace

bool ListMsaaModesGL(std::vector<MsaaMode> &modes) {
  modes.clear();
  Add(modes, "Off", 0, 1);
  for (int samples : {2, 4, 8}) Add(modes, NYX5_GetMSAASampleName(samples), samples, 1);
  return true;
}

void BuildMsaaListD3D9(std::vector<MsaaMode> &modes, QualityLevelQuery query, void *context) {
  modes.clear();
  Add(modes, "Off", 0, 0);
  for (int samples : {2, 4, 8}) {
    if (query(samples, context) > 0)
      Add(modes, NYX5_GetMSAASampleName(samples), samples, 0);
  }
}

void BuildMsaaListD3D10(std::vector<MsaaMode> &modes, QualityLevelQuery query, void *context) {
  BuildD3D10Style(modes, 0, 1, query, context);
}

void BuildMsaaListD3D11(std::vector<MsaaMode> &modes, QualityLevelQuery query, void *context) {
  BuildD3D10Style(modes, 1, 0, query, context);
}

bool ListMsaaModesD3D9(std::vector<MsaaMode> &modes) {
  modes.clear();
  IDirect3D9 *d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (d3d == nullptr)
    return false;
  struct Query {
    D3DMULTISAMPLE_TYPE type;
    int samples;  // 0: asked and logged, never listed
    const char *text;
  };
  // This order shapes the log only; the list order comes from BuildMsaaListD3D9. Each text is
  // passed as the format string, so it needs exactly one %d.
  static const Query kQueries[] = {
      {D3DMULTISAMPLE_NONMASKABLE, 0, "Direct3D 9 - D3DMULTISAMPLE_NONMASKABLE - num of quality levels=%d"},
      {D3DMULTISAMPLE_2_SAMPLES, 2, "Direct3D 9 - D3DMULTISAMPLE_2_SAMPLES - num of quality levels=%d"},
      {D3DMULTISAMPLE_6_SAMPLES, 0, "Direct3D 9 - D3DMULTISAMPLE_6_SAMPLES - num of quality levels=%d"},
      {D3DMULTISAMPLE_4_SAMPLES, 4, "Direct3D 9 - D3DMULTISAMPLE_4_SAMPLES - num of quality levels=%d"},
      {D3DMULTISAMPLE_8_SAMPLES, 8, "Direct3D 9 - D3DMULTISAMPLE_8_SAMPLES - num of quality levels=%d"},
  };
  D3D9Answers answers = {};
  for (const Query &q : kQueries) {
    DWORD levels = 0;
    if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                  TRUE, q.type, &levels))) {
      WriteLog(&g_appLog, q.text, static_cast<int>(levels));
      // Success alone means the type is supported, so a reported 0 is stored as 1 to keep the
      // mode: for 4 samples, 0 levels gives levels[4] = 1 and 3 levels gives 3.
      if (q.samples > 0)
        answers.levels[q.samples] = levels > 0 ? static_cast<int>(levels) : 1;
    }
  }
  // The answers are plain numbers by now, so the lookup below no longer needs the object.
  d3d->Release();
  BuildMsaaListD3D9(modes, D3D9Lookup, &answers);
  return true;
}

bool ListMsaaModesD3D10(std::vector<MsaaMode> &modes) {
  modes.clear();
  ID3D10Device *device = nullptr;
  if (FAILED(D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION,
                               &device)) ||
      device == nullptr) {
    WriteLog(&g_appLog, "Direct3D 10 - device creation failed.");
    return false;
  }
  // The query uses the device during this call, so Release has to follow it.
  BuildMsaaListD3D10(modes, QueryD3D10, device);
  device->Release();
  return true;
}

bool ListMsaaModesD3D11(std::vector<MsaaMode> &modes) {
  modes.clear();
  ID3D11Device *device = nullptr;
  // No immediate context is requested, so the device is the one reference to release.
  if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                               D3D11_SDK_VERSION, &device, nullptr, nullptr)) ||
      device == nullptr) {
    WriteLog(&g_appLog, "Direct3D 11 - device creation failed.");
    return false;
  }
  BuildMsaaListD3D11(modes, QueryD3D11, device);
  device->Release();
  return true;
}

bool ListMsaaModesForApi(int api3d, std::vector<MsaaMode> &modes) {
  switch (api3d) {
    case 9: return ListMsaaModesD3D9(modes);
    case 10: return ListMsaaModesD3D10(modes);
    case 11: return ListMsaaModesD3D11(modes);
    default: return ListMsaaModesGL(modes);
  }
}
