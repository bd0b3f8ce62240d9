// One antialiasing choice of a 3D API as the Settings page lists it
// (msaa_modes.h builds the lists).
#pragma once

struct MsaaMode {
  char name[64];
  int samples;
  int quality;
};
