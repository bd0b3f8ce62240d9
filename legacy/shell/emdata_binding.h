// The legacy program's binding of its data library emdata.dll, made at
// start-up and freed at exit; the demos and 3D tests fetch their images and
// meshes through it.
#pragma once

#include "data_library_binding.h"

extern DataLibraryBinding g_emdataBinding;
