/*
 * Gives the binding declared extern in the header its single definition.
 */
#include "emdata_binding.h"

DataLibraryBinding g_emdataBinding;
