// cLight: a plain record of light parameters that demos and tests fill and
// hand to their shaders. The library gives it defaults and can switch the
// light off in the fixed-function state of an API.
#pragma once

#include <cstdint>

#include "matrix.h"
#include "vec4.h"

struct IDirect3DDevice9;

class cLight {
public:
  cLight();  // the defaults below

  // Switches off light index in the fixed-function state (OpenGL
  // GL_LIGHT0 + index; nothing in a core-profile context, which has none),
  // and on the Direct3D 9 device when one is set.
  void disable();
  void disableOpenGL();
  void disableD3D9();  // light_d3d9.cpp

  int32_t index;                // 0
  vec4 position;                // (0, 200, 200, 1)
  vec4 diffuse;                 // (0.8, 0.8, 0.8, 1)
  vec4 ambient;                 // (0.2, 0.2, 0.2, 1)
  vec4 specular;                // (0.6, 0.6, 0.6, 1)
  int32_t type;                 // 1
  vec4 direction;               // (0, 0, -1, 0)
  float range;                  // 10000
  float attenuation[3];         // constant 1, linear 0, quadratic 0
  float parameters[4];          // 30, 40, 30, 30
  float fieldOfView;            // set by the shadow-map callers (0 until then)
  float nearDistance;
  float farDistance;
  Mat44 projection;             // zero; the callers build the light's matrices
  Mat44 view;
  vec4 target;                  // (0, 0, 0, 1)
  IDirect3DDevice9 *device9 = nullptr;  // not owned
};
