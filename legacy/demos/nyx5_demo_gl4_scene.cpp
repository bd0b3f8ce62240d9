// The Zelbench scene's resources (meshes, lights, programs, textures,
// render targets, fonts) in the order init makes them, and the panel.
#include "nyx5_demo_gl4.h"

#include <algorithm>
#include <cstdio>

#include "app_state.h"
#include "builtin_images.h"
#include "demo_data.h"
#include "font.h"
#include "gpu_shader.h"
#include "light.h"
#include "message_boxes.h"
#include "nyx5_demo_gl.h"
#include "render_target.h"
#include "run_options.h"
#include "texture.h"
#include "tweakbar.h"
#include "zelbench_passes.h"
#include "zelbench_programs.h"

namespace {

// Replaces the whole matrix with identity plus a translation, so a rotation stored earlier is
// lost. The layout is column-major: indices 0, 5, 10 and 15 are the diagonal, and 12 to 14 hold x,
// y and z.
void SetTranslation(Mat44 &m, float x, float y, float z) {
  for (float &v : m.m) v = 0.0f;
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
}

// Makes a light aimed at the origin, with fixed ambient and specular colours. The caller owns it;
// here both lights go into members that releaseSceneResources deletes. The distances are stored
// without a check, so the caller must pass zNear below zFar.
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

// The bound is taken from the name field itself, so a longer name is cut and still ends in a zero
// byte.
void NameMesh(cMesh *mesh, const char *name) {
  std::snprintf(mesh->name, sizeof mesh->name, "%s", name);
}

// Decodes a data-library image into texture and makes its GL texture
// (linear, anisotropy 4).
bool LoadDataTextureInto(cTexture *texture, const char *key, bool mipmaps) {
  const unsigned char *data = nullptr;
  int size = 0;
  // The order matters: find the blob, decode it, then make the GL texture from the decoded pixels.
  // The chain stops at the first failure and leaves the texture object to the caller, who may be
  // filling one that belongs to a DbnTextureSet.
  return GetDemoBlob(key, &data, &size) && texture->loadFromMemory(data, size) &&
         texture->createOpenGL(mipmaps, true, FurTextureAnisotropy(4.0f));
}

// Gives the caller a finished texture to own, or null. The object is deleted on failure, so a
// half-loaded texture does not get out.
cTexture *LoadDataTexture(const char *key, bool mipmaps) {
  cTexture *texture = new cTexture();
  if (LoadDataTextureInto(texture, key, mipmaps)) return texture;
  delete texture;
  return nullptr;
}

// A built-in image with its GL texture (no mipmaps, linear, anisotropy 4).
cTexture *LoadBuiltInTexture(int resourceId) {
  cTexture *texture = new cTexture();
  // Decoding must come first, since createOpenGL works on the image now held by the texture. If
  // either step fails the object is deleted below and the caller sees null.
  if (LoadBuiltInImage(resourceId, texture) &&
      texture->createOpenGL(false, true, FurTextureAnisotropy(4.0f)))
    return texture;
  delete texture;
  return nullptr;
}

}  // namespace

// The three objects exist from the start but are empty. loadSceneTextures decodes into them in
// place, so the pointers stay the same while the set is filled.
DbnTextureSet::DbnTextureSet()
    : diffuse(new cTexture()), bump(new cTexture()), normal(new cTexture()) {}

DbnTextureSet::~DbnTextureSet() { release(); }

// Can run twice on one set: loadSceneTextures calls it after a failed diffuse load, and the
// destructor calls it again when the set is deleted. DeleteTexture therefore has to leave the
// pointer fit for a second call.
void DbnTextureSet::release() {
  DeleteTexture(diffuse);
  DeleteTexture(bump);
  DeleteTexture(normal);
}

// ------------------------------------------------------------ resources

bool cNyx5Demo_OpenGL_4::createSceneObjects() {
  // Here, as in the other create steps, a new object goes into its member before it is set up. An
  // early return then loses nothing, because releaseSceneResources finds the object through the
  // member.
  hudQuad = new cMesh();
  NameMesh(hudQuad, "HudMesh");
  hudQuad->createQuad();

  // Near and far have to enclose the scene as seen from the light. This one stands about 212 units
  // from its target at the origin (the root of 50² + 200² + 50²), inside its range of 100 to 500.
  // The second stands about 158 units away, inside 10 to 1000.
  sceneLight1 = MakeLight(vec4{50.0f, 200.0f, 50.0f, 1.0f}, vec4{0.9f, 1.0f, 1.0f, 1.0f}, 130.0f,
                          100.0f, 500.0f);
  sceneLight2 = MakeLight(vec4{-10.0f, 150.0f, -50.0f, 1.0f}, vec4{1.0f, 1.0f, 1.0f, 1.0f},
                          130.0f, 10.0f, 1000.0f);

  // The furry mesh is not made here and must exist before this call. The quad and the two lights
  // made above stay in their members when this returns false.
  if (!furryMesh) return false;
  SetTranslation(furryMesh->modelMatrix, 0.0f, 10.0f, 0.0f);
  furryMesh->drawParams[0] = 1.0f;
  furryMesh->drawParams[1] = 1.0f;

  groundMesh = new cMesh();
  NameMesh(groundMesh, "GroundMesh");
  groundMesh->createPlane(600.0f, 600.0f, 50, 50, false);
  SetTranslation(groundMesh->modelMatrix, 0.0f, -10.0f, 0.0f);
  // One run parameter fills both drawParams 2 and 3, so the ground has the same level in both. The
  // spheres below use these two slots the same way with their own levels.
  const float ground = g_runParams.tessLevelGround;
  groundMesh->drawParams[0] = 4.0f;
  groundMesh->drawParams[1] = 10.0f;
  groundMesh->drawParams[2] = ground;
  groundMesh->drawParams[3] = ground;
  groundMesh->materialColors[0] = vec4{0.4f, 0.4f, 0.4f, 1.0f};
  groundMesh->materialColors[1] = vec4{0.9f, 0.9f, 0.9f, 1.0f};
  groundMesh->materialColors[2] = vec4{0.0f, 0.0f, 0.0f, 1.0f};

  // One row per sphere, holding the address of the member to fill so that a single loop builds
  // both. The rows are positional: in the first, 8 is the radius, 20 the divisions, 6 the height,
  // 4 the uv factor, 10 the bump factor and 60 the shininess. Reordering the fields means
  // reordering the rows.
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
    // The height is written after the rotation, and into this one element, so the rotation
    // survives; SetTranslation would reset it to identity. With y 6 and radius 8 the first
    // sphere's lowest point is at -2, which is 8 units above the ground plane at -10.
    mesh->modelMatrix.m[13] = s.y;
    mesh->drawParams[0] = s.uv;
    mesh->drawParams[1] = s.bump;
    mesh->drawParams[2] = s.levels;
    mesh->drawParams[3] = s.levels;
    mesh->materialColors[0] = vec4{0.4f, 0.4f, 0.4f, 1.0f};
    mesh->materialColors[1] = vec4{0.9f, 0.9f, 0.9f, 1.0f};
    // The fourth component of the third colour carries the shininess, 60 or 90, rather than an
    // alpha value. The ground mesh keeps 1 in that place.
    mesh->materialColors[2] = vec4{0.2f, 0.2f, 0.2f, s.shininess};
  }
  return true;
}

bool cNyx5Demo_OpenGL_4::createScenePrograms() {
  // Pairs each member with the name its program is looked up by. A program added here also needs
  // an entry in the list in releaseSceneResources, or it is not freed there.
  const struct {
    cGpuShader **program;
    const char *name;
  } programs[] = {
      {&furProgram, "Fur_Shader"},
      {&zPassTessProgram, "ZPass_Tessellation_Shader"},
      {&shadowTessProgram, "ShadowMapping_Tessellation_Shader"},
      {&shadowProgram, "ShadowMapping_Shader"},
      {&hudProgram, "HudShader"},
      {&simpleColorProgram, "SimpleColorShader"},
      {&zPassProgram, "ZPass_Shader"},
  };
  // The result is stored first and tested afterwards. A failure ends the loop, so programs built
  // earlier stay in their members for the later release and the remaining entries are not
  // attempted.
  for (const auto &p : programs)
    if (!(*p.program = CreateZelbenchProgram(p.name))) return false;
  return true;
}

bool cNyx5Demo_OpenGL_4::createShadowMap() {
  // The side length depends on whether this is a benchmark run as well as on the dmsize option, so
  // both are handed over. One number serves as width and height, which makes the map square.
  const int n = ZelbenchShadowMapSize(g_runParams.runMode == kRunModeBenchmark, g_runOptions.dmsize);
  shadowMapTarget = new cRenderTarget();
  return shadowMapTarget->createDepthTargetOpenGL(n, n);
}

bool cNyx5Demo_OpenGL_4::loadSceneTextures() {
  // Mipmaps are chosen per texture: the two diffuse maps and the normal map get them, the bump map
  // does not.
  const struct {
    cTexture **texture;
    const char *key;
    bool mipmaps;
    const char *message;
  } ground[] = {
      {&groundDiffuse, "grassy-fissures-diffuse", true, "Ground diffuse texture loading failed"},
      {&groundDiffuse2, "asphalt", true, "Ground diffuse texture 2 loading failed"},
      {&groundBump, "grassy-fissures-bump", false, "Ground bump texture loading failed"},
      {&groundNormal, "grassy-fissures-normal", true, "Ground normal texture loading failed"},
  };
  for (const auto &g : ground) {
    *g.texture = LoadDataTexture(g.key, g.mipmaps);
    // The first failure shows its own message and stops the load. Ground textures loaded before it
    // remain in their members until releaseSceneResources.
    if (!*g.texture) {
      ShowErrorBox("%s", g.message);
      return false;
    }
  }

  // Sets 1 to 3 name their number in their messages; the fourth is the
  // "Sphere" set.
  const struct {
    const char *prefix;
    int number;
  } sets[4] = {{"2336", 2336}, {"9258", 9258}, {"3131", 3131}, {"microbial", 0}};
  for (int i = 0; i < 4; ++i) {
    DbnTextureSet *set = new DbnTextureSet();
    // Stored before any image is loaded, so the set already has an owner if one of its three
    // textures fails.
    dbnSets[i] = set;
    // These are copies of the set's pointers. Loading fills the objects they point to, so nothing
    // has to be written back to the set.
    cTexture *const textures[3] = {set->diffuse, set->bump, set->normal};
    const char *const parts[3] = {"diffuse", "bump", "normal"};
    for (int k = 0; k < 3; ++k) {
      char key[64];
      // Joins the prefix and the part, as in "2336-diffuse". The longest key, "microbial-diffuse",
      // has 17 characters and fits the buffer easily.
      std::snprintf(key, sizeof key, "%s-%s", sets[i].prefix, parts[k]);
      if (LoadDataTextureInto(textures[k], key, false)) continue;
      // A number of 0 selects the "Sphere" wording. A failed bump map in the second set, for
      // example, reports "DBN bump texture 9258 loading failed".
      if (sets[i].number)
        ShowErrorBox("DBN %s texture %d loading failed", parts[k], sets[i].number);
      else
        ShowErrorBox("Sphere %s texture loading failed", parts[k]);
      // A failed diffuse map empties the set at once. After a failed bump or normal map the set
      // keeps what it has until it is deleted. The local pointer array is stale after this
      // release, so nothing may use it before the return.
      if (k == 0) set->release();
      return false;
    }
  }

  // The fur image must have been decoded before this step, which only adds the GL texture. A null
  // pointer and a failed upload give the same message.
  if (!furColorTexture || !furColorTexture->createOpenGL(false, true, FurTextureAnisotropy(4.0f))) {
    ShowErrorBox("Fur texture loading failed (see the log file for more details).");
    return false;
  }
  // The shells' layer textures (the render thread uploads them for the
  // other OpenGL demos; this one draws shells from its first frame).
  uploadFurLayers();
  return true;
}

bool cNyx5Demo_OpenGL_4::loadFlagTextures() {
  flagSupportTexture = LoadBuiltInTexture(IDR_IMAGE_FLAG_SUPPORT);
  if (!flagSupportTexture) {
    ShowErrorBox("Flag support texture loading failed");
    return false;
  }
  const struct {
    cTexture **texture;
    const char *file;
    const char *message;
  } flags[] = {
      {&flag1Texture, "Graphics/flag01.jpg", "Vexa tex01 texture loading failed"},
      {&flag2Texture, "Graphics/flag02.jpg", "Vexa tex02 texture loading failed"},
  };
  for (const auto &f : flags) {
    char path[1200];
    // No separator is put between the two parts, so programDir has to end with one.
    std::snprintf(path, sizeof path, "%s%s", g_app.programDir, f.file);
    // Kept in a local until both loading and upload succeed, so the member is assigned only a
    // finished texture. If the second flag fails, the first is already in its member and is freed
    // with the scene.
    cTexture *texture = new cTexture();
    if (!texture->loadFromFile(path) ||
        !texture->createOpenGL(false, true, FurTextureAnisotropy(4.0f))) {
      delete texture;
      ShowErrorBox("%s", f.message);
      return false;
    }
    *f.texture = texture;
  }
  return true;
}

bool cNyx5Demo_OpenGL_4::loadParticleTexture() {
  particleTexture = LoadBuiltInTexture(IDR_IMAGE_PARTICLE);
  if (!particleTexture) {
    ShowErrorBox("Particle texture loading failed");
    return false;
  }
  return true;
}

bool cNyx5Demo_OpenGL_4::createAsteroidField() {
  if (!(asteroidProgram = CreateZelbenchProgram("Asteroids_GI_Shader")) ||
      !(asteroidZPassProgram = CreateZelbenchProgram("Asteroids_GI_ZPass_Shader")))
    return false;
  asteroidMesh = new cMesh();
  NameMesh(asteroidMesh, "AsteroidMesh");
  asteroidMesh->createBox(1.5f, 1.5f, 1.5f, 2, 2, 2);
  asteroidMesh->computeNormals();
  // Forces the requested count into 0 to kMaxAsteroids: -3 becomes 0 and anything above the limit
  // becomes the limit. The scale loop and instanceCount both use this value, so they agree on how
  // many entries count.
  const int count = std::max(0, std::min(g_runParams.asteroidCount, kMaxAsteroids));
  ZelbenchPlaceAsteroids(count, kMaxAsteroids, asteroidPositions.data());
  for (int i = 0; i < count; ++i) asteroidScales[i] = vec4{1.0f, 1.0f, 1.0f, 1.0f};
  // The mesh is given the addresses of this demo's arrays. They must stay in place and outlive the
  // mesh's use of them, and later changes to their contents are seen through the same pointers.
  asteroidMesh->instanceArrays[0] = asteroidPositions.data();
  asteroidMesh->instanceArrays[1] = asteroidOrientations.data();
  asteroidMesh->instanceArrays[2] = asteroidScales.data();
  asteroidMesh->instanceCount = count;
  return true;
}

bool cNyx5Demo_OpenGL_4::createParticlePrograms() {
  if (!(particleProgram = CreateZelbenchProgram("Particles_v1_Shader")) ||
      !(particleShadowProgram = CreateZelbenchProgram("Particles_v3_Shader")))
    return false;
  // Worked out from the client height at this moment and stored in both programs. A later change
  // of height does not reach them through this function.
  const float scale = ZelbenchPointScale(clientHeight);
  for (cGpuShader *program : {particleProgram, particleShadowProgram}) {
    // glUniform calls act on the program in use, so each one is bound before its value is set.
    program->bind();
    program->setUniform1f("pointScale", scale);
    program->unbind();
  }
  return true;
}

bool cNyx5Demo_OpenGL_4::createPostProcessing() {
  if (!(blurVerticalProgram = CreateZelbenchProgram("PostFX_Blur_Shader")) ||
      !(blurHorizontalProgram = CreateZelbenchProgram("PostFX_Blur_Shader2")) ||
      !(dofProgram = CreateZelbenchProgram("PostFX_DoF_Shader")))
    return false;
  int blurWidth = 0, blurHeight = 0;
  // The scene target has the full client size, while both blur targets share one size derived from
  // it. The helper writes the two results through pointers.
  ZelbenchBlurTargetSize(clientWidth, clientHeight, &blurWidth, &blurHeight);
  sceneTarget = new cRenderTarget();
  blurTargetA = new cRenderTarget();
  blurTargetB = new cRenderTarget();
  // All three targets are already in their members, so whichever one fails, the release step can
  // delete them all.
  if (!sceneTarget->createColorDepthTargetOpenGL(clientWidth, clientHeight) ||
      !blurTargetA->createColorDepthTargetOpenGL(blurWidth, blurHeight) ||
      !blurTargetB->createColorDepthTargetOpenGL(blurWidth, blurHeight))
    return false;
  noiseTexture = LoadBuiltInTexture(IDR_IMAGE_FILM_NOISE);
  if (!noiseTexture) {
    ShowErrorBox("Noise texture loading failed");
    return false;
  }
  return true;
}

void cNyx5Demo_OpenGL_4::createFonts() { CreateFurFonts(*this); }

// Deletes what the create and load steps of this class stored in members. furryMesh,
// furColorTexture and the fonts are left out because those steps use them without making them. A
// new resource member needs an entry in the matching list.
void cNyx5Demo_OpenGL_4::releaseSceneResources() {
  // GL objects need the context current (terminate makes it so); without
  // one the meshes free only their memory.
  for (cMesh **mesh : {&hudQuad, &groundMesh, &tessSphereMesh, &tessSphereMesh2, &asteroidMesh})
    DeleteOwned(*mesh);
  DeleteOwned(sceneLight1);
  DeleteOwned(sceneLight2);
  for (cRenderTarget **target : {&shadowMapTarget, &sceneTarget, &blurTargetA, &blurTargetB})
    DeleteOwned(*target);
  for (cGpuShader **program :
       {&furProgram, &zPassProgram, &zPassTessProgram, &shadowProgram, &shadowTessProgram,
        &asteroidProgram, &asteroidZPassProgram, &particleProgram, &particleShadowProgram,
        &blurVerticalProgram, &blurHorizontalProgram, &dofProgram, &hudProgram,
        &simpleColorProgram})
    DeleteOwned(*program);
  for (cTexture **texture : {&groundDiffuse, &groundDiffuse2, &groundBump, &groundNormal,
                             &flagSupportTexture, &flag1Texture, &flag2Texture, &particleTexture,
                             &noiseTexture})
    DeleteOwned(*texture);
  // The loop variable is a reference to the array slot, so DeleteOwned works on the slot itself
  // and not on a copy. Deleting a set runs its destructor, which frees its three textures.
  for (DbnTextureSet *&set : dbnSets) DeleteOwned(set);
}

// --------------------------------------------------- panel and overlays

// The panel; null when no bar exists (core profile, or the bar library did
// not start). Built and drawn on the render thread; its clicks arrive on the
// UI thread through the window procedure and flip the bound bytes.
TwBar *g_zelbenchTweakBar = nullptr;

void cNyx5Demo_OpenGL_4::buildTweakBar(int width, int height) {
  // Without the library there is no panel but the demo goes on: the global pointer is not set
  // here, and drawTweakBar draws nothing while it is null.
  if (!TwInit(TW_OPENGL, nullptr)) return;
  TwWindowSize(width, height);
  TwDeleteAllBars();
  TwBar *bar = TwNewBar("VexaEmberon");
  g_zelbenchTweakBar = bar;
  // TwDefine finds the bar by the name at the start of the string, so it must match the name given
  // to TwNewBar above.
  TwDefine("VexaEmberon color='50 50 200' alpha=128 position='320 180' size='300 300'");
  TwDefine("VexaEmberon fontresizable=false resizable=false valueswidth=100");

  // Ties a label to the byte its checkbox flips. The bar keeps the address and writes through it,
  // so the target must be one byte wide, as TW_TYPE_BOOL8 expects, and must live as long as the
  // bar.
  struct Box {
    const char *name;
    unsigned char *byte;
  };
  // A button without a callback does nothing when clicked and serves as a heading for the rows
  // below it.
  TwAddButton(bar, "misc01", nullptr, nullptr, "label='Global controls'");
  const Box global[] = {{"Wireframe (key K)", &g_runOptions.wireframe},
                        {"PostFX (key P)", &g_runOptions.render_post_fx},
                        {"All info (key I)", &g_runOptions.visual_indicators},
                        {"GPU loadmeter (key F5)", &g_runOptions.gpu_load_meter},
                        {"GPU thermometer (key F6)", &g_runOptions.gpu_thermometer},
                        {"GPU list (key G)", &g_runOptions.render_gpu_monitor},
                        {"GPU temp. graphs (key T)", &g_runOptions.render_temp_graphs}};
  for (const Box &box : global) TwAddVarRW(bar, box.name, TW_TYPE_BOOL8, box.byte, "");
  TwAddSeparator(bar, nullptr, "");
  TwAddButton(bar, "misc02", nullptr, nullptr, "label='Toggle objects rendering'");
  // These bytes are members of the demo, unlike the global options above, so their addresses are
  // valid only while this object exists.
  const Box objects[] = {{"Cube Field", &drawCubeField},
                         {"PhysX Particles", &drawPhysXParticles},
                         {"PhysX Clothes", &drawPhysXClothes},
                         {"Furry Vexa", &drawFurryObject},
                         {"Tessellated Spheres", &drawTessSpheres},
                         {"Tessellated Ground", &drawTessGround}};
  for (const Box &box : objects) TwAddVarRW(bar, box.name, TW_TYPE_BOOL8, box.byte, "");
  TwAddSeparator(bar, nullptr, "");
  TwAddButton(bar, "misc03", nullptr, nullptr, "label='Vexa Emberon burn-in suite'");
  TwWindowSize(width, height);
  TwDraw();
}

void cNyx5Demo_OpenGL_4::drawTweakBar() {
  if (g_zelbenchTweakBar) TwDraw();
}

void cNyx5Demo_OpenGL_4::shutdownTweakBar() {
  // The window procedure stops offering messages to a bar once none exists;
  // the bound draw flags die with this demo, so the bar goes first.
  g_zelbenchTweakBar = nullptr;
  TwTerminate();
}
