// The OpenGL 3 and 4 tests' objects: ids, API codes, names, descriptions,
// online-score flags and preset antialiasing, which the launcher and a run
// without the GUI need from start-up on.
#include <cstdio>

#include "message_boxes.h"
#include "test_app_gl.h"

cVexa_3DTestApp_GL3::cVexa_3DTestApp_GL3() {
  apiCode = 3;
  testId = 2100;
  setTexts("OpenGL 3 Test", "OpenGL 3 skeleton test. Does nothing...");
}

bool cVexa_3DTestApp_GL3::createContext() {
  ShowErrorBox("%s - this test is not part of this build.", name);
  return false;
}

cVexa_3DTestApp_GL3_FractalFlame::cVexa_3DTestApp_GL3_FractalFlame() {
  testId = 2101;
  setTexts("Fractal Flame (GL3)",
           "%s: this OpenGL 3 test renders a fractal flame made up of millions of point-sprite "
           "particles. Online score: available.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/fractal-flame/");
  onlineScore = 1;
}

cVexa_3DTestApp_GL4::cVexa_3DTestApp_GL4() {
  apiCode = 4;
  testId = 2200;
  setTexts("OpenGL 4 Test", "OpenGL 4 skeleton test. Does nothing...");
}

cVexa_3DTestApp_GL4_FurryTessyTest::cVexa_3DTestApp_GL4_FurryTessyTest() {
  testId = 2204;
  setTexts("Furry and Tessy Test (GL4)",
           "%s: this OpenGL 4 test renders a furry and tessellated object. Requires a lot of GPU "
           "processing power. Online score: N.A.");
}

cVexa_3DTestApp_GL4_TessySphere::cVexa_3DTestApp_GL4_TessySphere() {
  testId = 2201;
  setTexts("GF OC Test (GL4)",
           "%s: this OpenGL 4 test renders a highly tessellated sphere. You can quickly test your "
           "OC settings on GeForce (Fermi and Kepler): this test fails when OC settings are too "
           "high. Online score: N.A.");
}

cVexa_3DTestApp_GL4_TessySpheresOnPlane::cVexa_3DTestApp_GL4_TessySpheresOnPlane() {
  testId = 2202;
  setTexts("Tessy Spheres on Plane (GL4)",
           "%s: this OpenGL 4 test renders tessellated spheres on a plane with soft shadows. "
           "Requires a lot of tessellation processing power. Online score: N.A.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/tessy-spheres/");
  onlineScore = 0;
  std::snprintf(presetMsaa, sizeof presetMsaa, "%s", "4X MSAA");
}

cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2::cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2() {
  testId = 2203;
  setTexts("Tessy Spheres on Plane v2 (GL4)",
           "%s: this OpenGL 4 test renders tessellated spheres on a tessellated plane with soft "
           "shadows. Requires a lot of tessellation processing power. Online score: available.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/tessy-spheres-v2/");
  onlineScore = 1;
  std::snprintf(presetMsaa, sizeof presetMsaa, "%s", "Off");
}
