// The launcher's antialiasing request: 2, 4 or 8 when the settings page
// named that many MSAA samples, else 0. The fur frames switch multisampling
// on and off around the overlays when it is above 1.
#pragma once

extern int g_msaaRequestedSamples;
