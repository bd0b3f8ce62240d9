// The antialiasing choices of each 3D API, as the Settings page lists them.
// Only the names are shown and used; each API maps a name to its own sample
// count and quality when it creates its window.
#pragma once

#include <vector>

#include "msaa_mode.h"

// Each builder empties `modes` first, then appends the API's choices in list
// order. The Direct3D builders create a device (or the Direct3D 9 object) to
// ask which sample counts the first adapter supports and return false, with
// an empty list, when that fails. The OpenGL list is fixed.
bool ListMsaaModesGL(std::vector<MsaaMode> &modes);
bool ListMsaaModesD3D9(std::vector<MsaaMode> &modes);
bool ListMsaaModesD3D10(std::vector<MsaaMode> &modes);
bool ListMsaaModesD3D11(std::vector<MsaaMode> &modes);

// The list of the option's API code: 9, 10 and 11 are Direct3D, every other
// code OpenGL.
bool ListMsaaModesForApi(int api3d, std::vector<MsaaMode> &modes);

// The Direct3D lists from the answers of a support query: `qualityLevels`
// gives, for a sample count, the number of quality levels the device has for
// it (0: not supported). Direct3D 9 asks 2, 4 and 8 samples (quality 0);
// Direct3D 10 and 11 ask 2, 4, 8, 16 and 32 (quality 1); "Off" comes first
// with the sample count and quality of its API.
using QualityLevelQuery = int (*)(int samples, void *context);
void BuildMsaaListD3D9(std::vector<MsaaMode> &modes, QualityLevelQuery query, void *context);
void BuildMsaaListD3D10(std::vector<MsaaMode> &modes, QualityLevelQuery query, void *context);
void BuildMsaaListD3D11(std::vector<MsaaMode> &modes, QualityLevelQuery query, void *context);
