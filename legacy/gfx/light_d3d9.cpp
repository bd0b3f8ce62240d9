/*
 * Turns the light off on the Direct3D 9 device, if set.
 */
#include <d3d9.h>

#include "light.h"

void cLight::disableD3D9() {
  if (device9) device9->LightEnable(static_cast<DWORD>(index), FALSE);
}
