/*
 * Gives a light record its default values and switches the light off through the OpenGL and
 * Direct3D 9 back ends in turn.
 */
#include "light.h"

cLight::cLight()
    : index(0), position{0, 200, 200, 1}, diffuse{0.8f, 0.8f, 0.8f, 1}, ambient{0.2f, 0.2f, 0.2f, 1},
      specular{0.6f, 0.6f, 0.6f, 1}, type(1), direction{0, 0, -1, 0}, range(10000),
      attenuation{1, 0, 0}, parameters{30, 40, 30, 30}, fieldOfView(0), nearDistance(0),
      farDistance(0), projection(), view(), target{0, 0, 0, 1} {}

void cLight::disable() {
  disableOpenGL();
  disableD3D9();
}
