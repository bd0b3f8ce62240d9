// The legacy program's one binding of its data library emdata.dll: made at
// start-up and freed at exit by the shell; the demos and 3D tests fetch their
// images and meshes through it (a program without that start-up, such as a
// test program, binds it on first use).
#pragma once

#include "data_library_binding.h"

extern DataLibraryBinding g_emdataBinding;
