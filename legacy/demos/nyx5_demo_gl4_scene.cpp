// The Zelbench scene's objects, physics, passes and panel as the frame and
// init call them. What this build draws is the cleared scene with the text
// HUD; the meshes and lights below are made so that the sequencer's choices
// (light colour, ground surface) and the camera have their targets.
#include "nyx5_demo_gl4.h"

#include <cstdio>

#include "font.h"
#include "light.h"
#include "nyx5_demo_gl.h"
#include "render_target.h"
#include "run_options.h"

namespace {

void SetTranslation(Mat44 &m, float x, float y, float z) {
  for (float &v : m.m) v = 0.0f;
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
}

cLight *MakeLight(const vec4 &position, const vec4 &diffuse, float fov, float zNear, float zFar) {
  cLight *light = new cLight();
  light->position = position;
  light->diffuse = diffuse;
  light->ambient = vec4{0.1f, 0.1f, 0.1f, 1.0f};
  light->specular = vec4{0.9f, 0.9f, 0.9f, 1.0f};
  light->fieldOfView = fov;
  light->nearDistance = zNear;
  light->farDistance = zFar;
  light->target = vec4{0.0f, 0.0f, 0.0f, 1.0f};
  return light;
}

void NameMesh(cMesh *mesh, const char *name) {
  std::snprintf(mesh->name, sizeof mesh->name, "%s", name);
}

}  // namespace

// ------------------------------------------------------------ resources

bool cNyx5Demo_OpenGL_4::createSceneObjects() {
  hudQuad = new cMesh();
  NameMesh(hudQuad, "HudMesh");
  hudQuad->createQuad();

  sceneLight1 = MakeLight(vec4{50.0f, 200.0f, 50.0f, 1.0f}, vec4{0.9f, 1.0f, 1.0f, 1.0f}, 130.0f,
                          100.0f, 500.0f);
  sceneLight2 = MakeLight(vec4{-10.0f, 150.0f, -50.0f, 1.0f}, vec4{1.0f, 1.0f, 1.0f, 1.0f},
                          130.0f, 10.0f, 1000.0f);

  if (!furryMesh) return false;
  SetTranslation(furryMesh->modelMatrix, 0.0f, 10.0f, 0.0f);
  furryMesh->drawParams[0] = 1.0f;
  furryMesh->drawParams[1] = 1.0f;

  groundMesh = new cMesh();
  NameMesh(groundMesh, "GroundMesh");
  groundMesh->createPlane(600.0f, 600.0f, 50, 50, false);
  SetTranslation(groundMesh->modelMatrix, 0.0f, -10.0f, 0.0f);
  const float ground = g_runParams.tessLevelGround;
  groundMesh->drawParams[0] = 4.0f;
  groundMesh->drawParams[1] = 10.0f;
  groundMesh->drawParams[2] = ground;
  groundMesh->drawParams[3] = ground;
  groundMesh->materialColors[0] = vec4{0.4f, 0.4f, 0.4f, 1.0f};
  groundMesh->materialColors[1] = vec4{0.9f, 0.9f, 0.9f, 1.0f};
  groundMesh->materialColors[2] = vec4{0.0f, 0.0f, 0.0f, 1.0f};

  struct SphereSpec {
    cMesh **mesh;
    const char *name;
    float radius;
    int divisions;
    float y, uv, bump, levels, shininess;
  } spheres[] = {
      {&tessSphereMesh, "TessSphereMesh", 8.0f, 20, 6.0f, 4.0f, 10.0f,
       g_runParams.tessLevelSphere, 60.0f},
      {&tessSphereMesh2, "TessSphereMesh_v2", 12.0f, 30, 20.0f, 3.0f, 20.0f,
       g_runParams.tessLevelSphere2, 90.0f},
  };
  for (const SphereSpec &s : spheres) {
    cMesh *mesh = new cMesh();
    *s.mesh = mesh;
    NameMesh(mesh, s.name);
    mesh->createSphere(s.radius, s.divisions, s.divisions);
    mesh->modelMatrix.Mat44RotationEuler(90.0f, 0.0f, 0.0f);
    mesh->modelMatrix.m[13] = s.y;
    mesh->drawParams[0] = s.uv;
    mesh->drawParams[1] = s.bump;
    mesh->drawParams[2] = s.levels;
    mesh->drawParams[3] = s.levels;
    mesh->materialColors[0] = vec4{0.4f, 0.4f, 0.4f, 1.0f};
    mesh->materialColors[1] = vec4{0.9f, 0.9f, 0.9f, 1.0f};
    mesh->materialColors[2] = vec4{0.2f, 0.2f, 0.2f, s.shininess};
  }
  return true;
}

bool cNyx5Demo_OpenGL_4::createScenePrograms() { return true; }

bool cNyx5Demo_OpenGL_4::createShadowMap() { return true; }

bool cNyx5Demo_OpenGL_4::loadSceneTextures() { return true; }

bool cNyx5Demo_OpenGL_4::createAsteroidField() { return true; }

bool cNyx5Demo_OpenGL_4::createParticlePrograms() { return true; }

bool cNyx5Demo_OpenGL_4::createPostProcessing() { return true; }

void cNyx5Demo_OpenGL_4::createFonts() { CreateFurFonts(*this); }

void cNyx5Demo_OpenGL_4::releaseSceneResources() {
  // GL objects need the context current (terminate makes it so); without
  // one the meshes free only their memory.
  for (cMesh **mesh : {&hudQuad, &groundMesh, &tessSphereMesh, &tessSphereMesh2, &asteroidMesh})
    DeleteOwned(*mesh);
  DeleteOwned(sceneLight1);
  DeleteOwned(sceneLight2);
  for (cRenderTarget **target : {&shadowMapTarget, &sceneTarget, &blurTargetA, &blurTargetB})
    DeleteOwned(*target);
}

// ------------------------------------------------------------ rendering

void cNyx5Demo_OpenGL_4::drawScenePasses() {}

void cNyx5Demo_OpenGL_4::drawPostProcessing() {}

void cNyx5Demo_OpenGL_4::drawDepthMap() {}

// --------------------------------------------------- panel and overlays

void cNyx5Demo_OpenGL_4::buildTweakBar(int, int) {}

void cNyx5Demo_OpenGL_4::drawTweakBar() {}

void cNyx5Demo_OpenGL_4::shutdownTweakBar() {}

void cNyx5Demo_OpenGL_4::drawProgressBar(float) {}

void cNyx5Demo_OpenGL_4::drawGpuLogos() {}

void cNyx5Demo_OpenGL_4::drawLoadMeter() {}

void cNyx5Demo_OpenGL_4::drawLoadMeterLabels() {}

void cNyx5Demo_OpenGL_4::drawThermometer() {}

void cNyx5Demo_OpenGL_4::drawThermometerLabels() {}

void cNyx5Demo_OpenGL_4::drawVendorLogo() {}

void cNyx5Demo_OpenGL_4::drawGpuList() {}

void cNyx5Demo_OpenGL_4::drawTemperatureGraphs() {}
