// Tessy Spheres on Plane (2202) and its v2 (2203): tessellated spheres on a
// plane, two shadow-casting spot lights, a flying camera. Scene creation,
// the frame's passes and the release run on the render thread with the
// test's context current; nothing in a frame allocates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app_log.h"
#include "gl4_scene_helpers.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "nyx5_gl.h"
#include "shadow_map.h"
#include "test_app_gl.h"
#include "test_shaders_gl4.h"
#include "texture.h"

namespace {

// Shading models are fixed-function state, absent from a core context.
void ShadeFlat(bool flat) {
  if (!NYX5_IsCoreProfileOpenGL()) glShadeModel(flat ? GL_FLAT : GL_SMOOTH);
}

void SetVec4(cGpuShader *program, const char *name, const vec4 &v) {
  program->setUniform4f(name, v.x, v.y, v.z, v.w);
}

// Also used for light positions and targets, where the fourth component of 1 makes the vector a
// point that a matrix can translate.
vec4 Rgb1(const float c[3]) { return vec4{c[0], c[1], c[2], 1.0f}; }

// Attribute locations of the mesh in `program` (tangents only when asked:
// another program's tangent location could name one of this program's
// inputs) and the mesh drawn once: as patches at the levels of its draw
// parameters (or the far level, when that is higher; ended early by `stop`,
// see DrawPatchBatches), else as triangles.
void DrawPatches(cMesh *mesh, cGpuShader *program, bool patches, bool tangents, float farLevel,
                 const std::atomic<unsigned char> *stop) {
  cMeshDrawSettings settings = MeshSettingsFor(mesh, program, patches);
  // The location is stored in the mesh itself, so it is rewritten for every draw; the same mesh is
  // drawn by several programs and would otherwise keep the location of the previous one.
  mesh->tangentLocation = tangents ? program->getAttribLocation("In_Tangent") : -1;
  settings.useTangents = tangents ? 1 : 0;
  settings.instanceCount = 1;
  mesh->bindAttribsOpenGL(&settings);
  // The highest level in play is handed to the batching. With an outer level of 8, an inner level
  // of 16 and a far level of 4 it is 16; a far level of 32 would raise it to 32.
  if (patches)
    DrawPatchBatches(mesh, std::max({mesh->drawParams[2], mesh->drawParams[3], farLevel}), stop);
  else
    mesh->drawAttribsOpenGL(&settings);
  // Reached after a stopped patch draw as well, so the attribute bindings never outlive the call.
  mesh->unbindAttribsOpenGL(&settings);
}

// The row count is repeated by hand in kScene2202, and buildScene reads exactly that many rows;
// adding or removing a sphere means changing both.
const cVexa_3DTestApp_GL4_TessySpheresOnPlane::SphereRow kSpheres2202[] = {
    {5, 20, 20, 90, {0, 9.5f, 10}, 4, 5, {0.4f, 0.4f, 0.4f}, 20, "2336"},
    {3, 40, 40, 90, {-8, 7, -8}, 2, 4, {0.9f, 0.9f, 0.9f}, 90, "4999"},
    {6, 40, 40, 90, {10, 8.5f, -10}, 4, 3, {0.6f, 0.6f, 0.6f}, 60, "6133"},
    {2, 30, 30, 90, {-16, 5, 5}, 4, 3, {0.9f, 0.9f, 0.9f}, 90, "3969"},
    {2, 50, 50, 130, {-25, 3.5f, -2}, 5, 2, {0.2f, 0.2f, 0.2f}, 20, "9257"},
    {3, 30, 30, 70, {-20, 5, -12}, 2, 2, {0.8f, 0.8f, 0.2f}, 60, "5342"},
    {3, 20, 20, 70, {16, 5, 5}, 4, 2, {0.9f, 0.9f, 0.9f}, 90, "1615"},
};

// Three rows, matching the count in kScene2203. Texture keys may repeat between rows or tables,
// since each sphere loads into its own slots.
const cVexa_3DTestApp_GL4_TessySpheresOnPlane::SphereRow kSpheres2203[] = {
    {5, 20, 20, 90, {0, 9.5f, 10}, 4, 5, {0.4f, 0.4f, 0.4f}, 20, "2336"},
    {5, 40, 40, 90, {-8, 8.5f, -8}, 4, 4, {0.9f, 0.9f, 0.9f}, 90, "3969"},
    {6, 40, 40, 90, {10, 8.5f, -10}, 4, 3, {0.6f, 0.6f, 0.6f}, 60, "6133"},
};

// Only the diffuse ground texture has a key. buildScene skips null keys, and the branches that
// draw an untessellated ground bind groundDiffuse alone.
const cVexa_3DTestApp_GL4_TessySpheresOnPlane::SceneRecipe kScene2202 = {
    {0.3f, 0.4f, 0.4f},
    {{{50, 100, -50}, {0, 0, 0}, {0.3f, 0.4f, 0.35f}, {0.7f, 0.7f, 0.95f}, {0.9f, 0.9f, 0.9f}, 300},
     {{-50, 100, 50}, {0, 10, 0}, {0.3f, 0.4f, 0.35f}, {0.7f, 0.95f, 0.7f}, {0.9f, 0.9f, 0.9f}, 300}},
    kSpheres2202,
    7,
    10,
    true,
    false,
    {"004", nullptr, nullptr},
};

// The head-light's place is set each frame from the camera.
const cVexa_3DTestApp_GL4_TessySpheresOnPlane::SceneRecipe kScene2203 = {
    {0.2f, 0.1f, 0.1f},
    {{{50, 100, -50}, {0, 0, 0}, {0.4f, 0.2f, 0.2f}, {0.6f, 0.3f, 0.1f}, {0.4f, 0.2f, 0.2f}, 300},
     {{0, 0, 0}, {0, 0, 0}, {0.3f, 0.4f, 0.35f}, {0.6f, 0.9f, 0.6f}, {0.9f, 0.9f, 0.9f}, 50}},
    kSpheres2203,
    3,
    80,
    false,
    true,
    {"grassy-fissures-diffuse", "grassy-fissures-bump", "grassy-fissures-normal"},
};

}  // namespace

// Preset 1 selects the larger map and the higher inner level; every other number falls back to
// 1024 and 8.
TessySpheresPresetValues TessySpheresForPreset(int preset) {
  return preset == 1 ? TessySpheresPresetValues{2048, 16.0f} : TessySpheresPresetValues{1024, 8.0f};
}

// ---------------------------------------------------------------- objects

cVexa_3DTestApp_GL4_TessySpheresOnPlane::cVexa_3DTestApp_GL4_TessySpheresOnPlane() {
  testId = 2202;
  setTexts("Tessy Spheres on Plane (GL4)",
           "%s: this OpenGL 4 test renders tessellated spheres on a plane with soft shadows. "
           "Requires a lot of tessellation processing power. Online score: N.A.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/tessy-spheres/");
  onlineScore = 0;
  std::snprintf(presetMsaa, sizeof presetMsaa, "%s", "4X MSAA");
}

// The scene was released with the run; only empty slots can be left.
cVexa_3DTestApp_GL4_TessySpheresOnPlane::~cVexa_3DTestApp_GL4_TessySpheresOnPlane() { freeSpheres(); }

cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2::cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2() {
  testId = 2203;
  setTexts("Tessy Spheres on Plane v2 (GL4)",
           "%s: this OpenGL 4 test renders tessellated spheres on a tessellated plane with soft "
           "shadows. Requires a lot of tessellation processing power. Online score: available.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/tessy-spheres-v2/");
  onlineScore = 1;
  std::snprintf(presetMsaa, sizeof presetMsaa, "%s", "Off");
  // Selects the tessellated ground branch in renderScene, ambientPass and lightingPass, which also
  // frees the test from needing the plain ground programs.
  groundTessellated = 1;
  const float ambient[4] = {0.2f, 0.1f, 0.1f, 1.0f};
  std::memcpy(ambientColor, ambient, sizeof ambient);
  // These slots are provisional: buildScene calls allocSpheres again with the recipe's count,
  // which releases them first. A failed allocation here leaves the count at zero.
  allocSpheres(3);
}

// Must run before anything that depends on the preset: buildScene takes the shadow target's size
// and the spheres' first levels from the members set here. Preset 1 yields "X16 (inner), X8
// (outer), 2k shadow-map", the last from 2048 / 1024.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::applyPresetValues() {
  const TessySpheresPresetValues values = TessySpheresForPreset(preset);
  shadowMapSize = values.shadowMapSize;
  tessLevelInner = values.tessLevelInner;
  tessLevelOuter = 8.0f;
  std::snprintf(infoLine, sizeof infoLine, "%s - Tess level: X%d (inner), X%d (outer), %dk shadow-map", name,
                static_cast<int>(tessLevelInner), static_cast<int>(tessLevelOuter), shadowMapSize / 1024);
}

// Replaces whatever spheres exist, so even a call that returns false has already released the old
// ones. On success the pointer slots are all null and both scale arrays hold 1; the caller fills
// them.
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::allocSpheres(int n) {
  freeSpheres();
  if (n <= 0) return false;
  // The trailing parentheses zero the pointer arrays. freeSpheres can then walk a partly filled
  // set, as happens when a texture fails to load halfway through the scene.
  spheres = new (std::nothrow) cMesh *[n]();
  sphereDiffuse = new (std::nothrow) cTexture *[n]();
  sphereBump = new (std::nothrow) cTexture *[n]();
  sphereNormal = new (std::nothrow) cTexture *[n]();
  sphereUvScale = new (std::nothrow) float[n];
  sphereBumpScale = new (std::nothrow) float[n];
  // Set before the null check because freeSpheres loops by this count; it skips any array that
  // could not be allocated.
  sphereCount = n;
  if (!spheres || !sphereDiffuse || !sphereBump || !sphereNormal || !sphereUvScale || !sphereBumpScale) {
    freeSpheres();
    return false;
  }
  for (int i = 0; i < n; ++i) sphereUvScale[i] = sphereBumpScale[i] = 1.0f;
  return true;
}

// Deletes the objects in the slots before the arrays that hold them. The arrays are tested one by
// one because allocSpheres calls this when only some of them were allocated.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::freeSpheres() {
  for (int i = 0; i < sphereCount; ++i) {
    if (spheres) DeleteOwned(spheres[i]);
    if (sphereDiffuse) DeleteOwned(sphereDiffuse[i]);
    if (sphereBump) DeleteOwned(sphereBump[i]);
    if (sphereNormal) DeleteOwned(sphereNormal[i]);
  }
  DeleteOwnedArray(spheres);
  DeleteOwnedArray(sphereDiffuse);
  DeleteOwnedArray(sphereBump);
  DeleteOwnedArray(sphereNormal);
  DeleteOwnedArray(sphereUvScale);
  DeleteOwnedArray(sphereBumpScale);
  // With the count at zero, a second call, such as the destructor's after releaseScene, visits no
  // slots.
  sphereCount = 0;
}

// ---------------------------------------------------------------- scene

bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createShadowTarget(int width, int height) {
  // Stored in the member before the depth target is attempted, so after a failure releaseScene
  // still finds the object and deletes it.
  shadowTarget = new cRenderTarget();
  if (shadowTarget->createDepthTargetOpenGL(width, height)) return true;
  ShowErrorBox("%s - shadow map creation failed", name);
  return false;
}

bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createAmbientTessProgram() {
  // The result goes into the member and is tested in the same expression: a null program makes the
  // step fail, and buildScene stops there. The five functions below follow the same pattern.
  return (ambientTessProgram = buildProgram("AmbientPass_Tess_Shader", kTestAmbientTessProgram)) != nullptr;
}
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createZPassTessProgram() {
  return (zPassTessProgram = buildProgram("ZPass_Tess_Shader", kTestZPassTessProgram)) != nullptr;
}
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createShadowTessProgram() {
  return (shadowTessProgram = buildProgram("ShadowMapping_Tess_Shader", kTestShadowTessProgram)) != nullptr;
}
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createAmbientProgram() {
  return (ambientProgram = buildProgram("Ambient_Shader", kTestAmbientProgram)) != nullptr;
}
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createZPassProgram() {
  return (zPassProgram = buildProgram("ZPass_Shader", kTestZPassProgram)) != nullptr;
}
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createShadowTexPhongProgram() {
  return (shadowTexPhongProgram = buildProgram("ShadowMapping_TexPhong_Shader", kTestShadowTexPhongProgram)) != nullptr;
}

cGpuShader *cVexa_3DTestApp_GL4_TessySpheresOnPlane::buildProgram(const char *programName,
                                                                 const GlslStageTexts &stages) {
  return createShaderProgram(programName, stages.vertex, stages.tessControl, stages.tessEvaluation, nullptr,
                             stages.fragment);
}

// The two tests share buildScene and differ in the recipe they pass, in groundTessellated and in
// their camera flight.
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createScene() { return buildScene(kScene2202); }

bool cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2::createScene() { return buildScene(kScene2203); }

// Builds everything a frame needs and stops at the first failure. Objects made up to then stay in
// their members, where releaseScene picks them up, so new steps should also store what they create
// before they can return false.
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::buildScene(const SceneRecipe &recipe) {
  // 40 degrees, near 1, far 1000; the camera flies from (0, 60, 40).
  projectionMatrix.Mat44Perspective(40.0f, clientHeight > 0 ? static_cast<float>(clientWidth) / clientHeight : 1.0f,
                                    1.0f, 1000.0f, 0.0f);
  // placeCamera replaces the position and the target each frame, but nothing in the frame sets
  // cameraUp, so the up vector given here lasts for the whole run.
  const float eye[4] = {0, 60, 40, 1}, target[4] = {0, 10, 0, 1}, up[4] = {0, 1, 0, 0};
  std::memcpy(cameraPosition, eye, sizeof eye);
  std::memcpy(cameraTarget, target, sizeof target);
  std::memcpy(cameraUp, up, sizeof up);
  viewMatrix.Mat44LookAt(cameraPosition, cameraTarget, cameraUp);
  modelMatrix = Mat44{};
  modelMatrix.m[0] = modelMatrix.m[5] = modelMatrix.m[10] = modelMatrix.m[15] = 1.0f;

  // The recipe's color has three components, so only three floats are copied and alpha is set
  // separately.
  std::memcpy(ambientColor, recipe.ambientColor, 3 * sizeof(float));
  ambientColor[3] = 1.0f;
  // Pointers to the members let one loop create both lights directly in light1 and light2.
  cLight **lights[2] = {&light1, &light2};
  for (int i = 0; i < 2; ++i) {
    const LightRow &row = recipe.lights[i];
    cLight *light = *lights[i] = new cLight();
    light->position = Rgb1(row.position);
    light->target = Rgb1(row.target);
    light->ambient = Rgb1(row.ambient);
    light->diffuse = Rgb1(row.diffuse);
    light->specular = Rgb1(row.specular);
    // The range reaches the shaders as light_radius only. The shadow projection uses the three
    // values below instead, so changing the range does not move the shadow map's far plane.
    light->range = row.radius;
    light->fieldOfView = 100.0f;
    // Casters closer than this to the light are clipped out of its shadow map. A larger near
    // distance spends depth precision better but loses more of the close casters.
    light->nearDistance = 20.0f;
    light->farDistance = 500.0f;
  }

  // Called here because the shadow target just below needs shadowMapSize, and the draw parameters
  // further down need the tessellation levels.
  applyPresetValues();
  if (!createShadowTarget(shadowMapSize, shadowMapSize) || !createAmbientTessProgram() ||
      !createZPassTessProgram() || !createShadowTessProgram())
    return false;
  if (recipe.plainPrograms && (!createAmbientProgram() || !createZPassProgram() || !createShadowTexPhongProgram()))
    return false;

  if (!allocSpheres(recipe.sphereCount)) {
    ShowErrorBox("%s - sphere allocation failed", name);
    return false;
  }
  for (int i = 0; i < recipe.sphereCount; ++i) {
    const SphereRow &row = recipe.spheres[i];
    cMesh *sphere = spheres[i] = new cMesh();
    sphere->createSphere(row.radius, row.stacks, row.slices);
    sphere->computeFaceNormals();
    sphere->computeTangents();
    // The rotation is written first and the translation then goes into elements 12 to 14, the
    // fourth column of a column-major matrix. The sphere therefore turns about its own center and
    // is moved afterwards.
    sphere->modelMatrix.Mat44RotationEuler(row.rx, 0.0f, 0.0f);
    sphere->modelMatrix.m[12] = row.position[0];
    sphere->modelMatrix.m[13] = row.position[1];
    sphere->modelMatrix.m[14] = row.position[2];
    // The draw functions read these slots by index: 0 is sent as MatAmbient, 1 as MatDiffuse and 2
    // as MatSpecular, with the shininess carried in the fourth component of the last.
    sphere->materialColors[0] = vec4{0.4f, 0.4f, 0.4f, 1.0f};
    sphere->materialColors[1] = vec4{0.9f, 0.9f, 0.9f, 1.0f};
    sphere->materialColors[2] = vec4{row.specular[0], row.specular[1], row.specular[2], row.shininess};
    // The unscaled values are kept apart from drawParams, because renderScene recomputes the
    // mesh's parameters from them every frame.
    sphereUvScale[i] = row.uvScale;
    sphereBumpScale[i] = row.bumpScale;
    // The order is fixed by SetMeshTessParams: UV scale, bump scale, outer level, inner level.
    const float params[4] = {row.uvScale, row.bumpScale, tessLevelOuter, tessLevelInner};
    std::memcpy(sphere->drawParams, params, sizeof params);
    // Logs a sample of the meshes, not all of them; a recipe with three spheres reports only the
    // first.
    if (i == 0 || i == 4)
      WriteLog(&g_appLog, "Sphere %d: %df / %dv", i, static_cast<int>(sphere->faceCount),
               static_cast<int>(sphere->vertexCount));
    // Recipes differ in when sphere textures load: either here, right after each mesh, or in a
    // loop of their own once the ground mesh exists. Exactly one of the two places runs.
    if (recipe.texturesAfterEachSphere && !loadSphereTextures(i, row.textureKey)) return false;
  }

  groundMesh = new cMesh();
  groundMesh->createPlane(800.0f, 800.0f, recipe.groundCells, recipe.groundCells, false);
  groundMesh->computeFaceNormals();
  groundMesh->computeTangents();
  groundMesh->modelMatrix = modelMatrix;  // identity
  groundMesh->materialColors[0] = vec4{0.4f, 0.4f, 0.4f, 1.0f};
  groundMesh->materialColors[1] = vec4{0.9f, 0.9f, 0.9f, 1.0f};
  groundMesh->materialColors[2] = vec4{0.6f, 0.6f, 0.6f, 60.0f};
  // Both level entries start at the inner level. For a tessellated ground renderScene overwrites
  // them each frame; a plain ground is drawn as triangles and uses only the UV scale. The first
  // two entries are not affected by the UV and bump factors.
  const float groundParams[4] = {8.0f, 5.0f, tessLevelInner, tessLevelInner};
  std::memcpy(groundMesh->drawParams, groundParams, sizeof groundParams);

  if (!recipe.texturesAfterEachSphere)
    for (int i = 0; i < recipe.sphereCount; ++i)
      if (!loadSphereTextures(i, recipe.spheres[i].textureKey)) return false;
  static const char *const kGroundFailures[3] = {"%s - ground diffuse texture loading failed",
                                                 "%s - ground bump texture loading failed",
                                                 "%s - ground normal texture loading failed"};
  // Keys, failure texts and slots run in parallel: diffuse, bump, normal. A null key skips its
  // slot without counting as a failure.
  cTexture **ground[3] = {&groundDiffuse, &groundBump, &groundNormal};
  for (int i = 0; i < 3; ++i)
    if (recipe.groundKeys[i] && !LoadDataTexture(name, recipe.groundKeys[i], kGroundFailures[i], *ground[i]))
      return false;

  std::memset(backgroundColors, 0, sizeof backgroundColors);
  for (auto &c : backgroundColors) c[3] = 1.0f;
  // Raised only after the colors are complete, so whoever reacts to the flag finds finished
  // values.
  backgroundDirty.store(1);
  return createShadowSampler();
}

// Builds three image names from one key, for example "2336-diffuse", "2336-bump" and
// "2336-normal", and stops at the first that fails to load. Textures already loaded stay in their
// slots for freeSpheres.
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::loadSphereTextures(int i, const char *key) {
  char image[64];
  std::snprintf(image, sizeof image, "%s-diffuse", key);
  if (!LoadDataTexture(name, image, "%s - Diffuse texture loading failed", sphereDiffuse[i])) return false;
  std::snprintf(image, sizeof image, "%s-bump", key);
  if (!LoadDataTexture(name, image, "%s - Bump texture loading failed", sphereBump[i])) return false;
  std::snprintf(image, sizeof image, "%s-normal", key);
  return LoadDataTexture(name, image, "%s - Normal texture loading failed", sphereNormal[i]);
}

// Both tests filter their shadow lookups linearly inside the map and clamp
// them at its edge. (A repeating, mipmapped minification would make the
// mipmap-less depth texture incomplete and wrap shadows around the map.)
bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::createShadowSampler() {
  const auto &gl = g_nyx5GLEntryPoints;
  // Sampler objects come as a group, with OpenGL 3.3 or ARB_sampler_objects, so one missing entry
  // point means the feature is absent and the scene cannot be built.
  if (!gl.GenSamplers) {
    ShowErrorBox("%s - shadow map creation failed", name);
    return false;
  }
  gl.GenSamplers(1, &shadowSampler);
  gl.SamplerParameteri(shadowSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.SamplerParameteri(shadowSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.SamplerParameteri(shadowSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.SamplerParameteri(shadowSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.SamplerParameterf(shadowSampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  // A lookup compares instead of returning depth: it yields 1 where the reference is at most the
  // stored value. With 0.52 stored, a reference of 0.50 is lit and 0.54 is shadowed. Linear
  // filtering blends the results of neighboring comparisons, which softens the edge.
  gl.SamplerParameteri(shadowSampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl.SamplerParameteri(shadowSampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  return true;
}

void cVexa_3DTestApp_GL4_TessySpheresOnPlane::releaseScene() {
  freeSpheres();
  DeleteOwned(groundMesh);
  DeleteOwned(light1);
  DeleteOwned(light2);
  // The list holds the addresses of the members, so DeleteOwned works on the members themselves
  // and not on copies of the pointers.
  for (cGpuShader **program : {&ambientTessProgram, &zPassTessProgram, &shadowTessProgram, &ambientProgram,
                               &zPassProgram, &shadowTexPhongProgram})
    DeleteOwned(*program);
  DeleteOwned(groundDiffuse);
  DeleteOwned(groundBump);
  DeleteOwned(groundNormal);
  DeleteOwned(shadowTarget);
  // Zero is never a sampler's name in OpenGL, so it marks that none was created; resetting it
  // below keeps a repeated release from deleting the name twice.
  if (shadowSampler && g_nyx5GLEntryPoints.DeleteSamplers) g_nyx5GLEntryPoints.DeleteSamplers(1, &shadowSampler);
  shadowSampler = 0;
}

// ---------------------------------------------------------------- frame

void cVexa_3DTestApp_GL4_TessySpheresOnPlane::placeCamera(float t) {
  // The path depends on the time in milliseconds alone, so it is the same at any frame rate. The
  // three rates are 1, 2 and 3 times 0.0002, so the whole flight repeats after 2 pi / 0.0002,
  // about 31.4 seconds. At t = 0 the camera is at (60, 20, 0) looking at (10, 15, 0), and its
  // height stays between 5 and 35.
  cameraPosition[0] = 60.0f * std::cos(0.0004f * t);
  cameraPosition[1] = 15.0f * std::sin(0.0006f * t) + 20.0f;
  cameraPosition[2] = 80.0f * std::sin(0.0002f * t);
  cameraPosition[3] = 1.0f;
  cameraTarget[0] = 10.0f * std::cos(0.0004f * t);
  cameraTarget[1] = 5.0f * std::cos(0.0006f * t) + 10.0f;
  cameraTarget[2] = 10.0f * std::sin(0.0002f * t);
  cameraTarget[3] = 1.0f;
  viewMatrix.Mat44LookAt(cameraPosition, cameraTarget, cameraUp);
}

// The head-light rides just above and beside the camera, aimed where it
// looks.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2::placeCamera(float t) {
  // Same rates as the base flight but a wider sweep in x, a narrower one in z and a height between
  // 20 and 40. At t = 0 the camera is at (70, 40, 0).
  cameraPosition[0] = 70.0f * std::cos(0.0004f * t);
  cameraPosition[1] = 10.0f * std::cos(0.0006f * t) + 30.0f;
  cameraPosition[2] = 50.0f * std::sin(0.0002f * t);
  cameraPosition[3] = 1.0f;
  cameraTarget[0] = 10.0f * std::cos(0.0004f * t);
  cameraTarget[1] = 5.0f * std::cos(0.0006f * t) + 10.0f;
  cameraTarget[2] = 10.0f * std::sin(0.0002f * t);
  cameraTarget[3] = 1.0f;
  viewMatrix.Mat44LookAt(cameraPosition, cameraTarget, cameraUp);
  if (!light2) return;
  // At t = 0 this gives (72, 42, 0). The offset matters: from a light exactly at the eye, every
  // shadow would hide behind its caster. shadowMapPass derives the light's view from these values,
  // so they must be set before the passes run.
  light2->position = vec4{cameraPosition[0] + 2.0f, cameraPosition[1] + 2.0f, cameraPosition[2], 1.0f};
  light2->target = vec4{cameraTarget[0], cameraTarget[1], cameraTarget[2], 1.0f};
}

// The frame time argument is ignored; the animation follows elapsedMs. The frame is skipped
// entirely unless all objects its passes dereference exist.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::renderScene(float) {
  if (!renderPayload.load() || !ambientTessProgram || !zPassTessProgram || !shadowTessProgram || !groundMesh ||
      !shadowTarget || !light1 || !light2)
    return;
  // An untessellated ground is drawn by two further programs, which must exist only in that case.
  if (!groundTessellated && (!ambientProgram || !shadowTexPhongProgram)) return;
  // Read once for the whole frame. The lighting passes accept only fragments whose depth equals
  // that of the ambient pass, so the polygon mode must not change between them.
  glPolygonMode(GL_FRONT_AND_BACK, wireframe.load() ? GL_LINE : GL_FILL);
  for (int i = 0; i < sphereCount; ++i) {
    float *params = spheres[i]->drawParams;
    // Computed from the stored base and not from the previous frame's value, so a factor does not
    // accumulate: a base of 4 with a factor of 1.5 stays at 6 instead of growing to 9 and beyond.
    params[0] = sphereUvScale[i] * uvScaleFactor;
    params[1] = sphereBumpScale[i] * bumpScaleFactor;
    params[2] = tessLevelOuter;
    params[3] = tessLevelInner;
  }
  if (groundTessellated) {
    groundMesh->drawParams[2] = tessLevelOuter;
    groundMesh->drawParams[3] = tessLevelInner;
  }
  placeCamera(static_cast<float>(elapsedMs));
  renderPasses();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The order carries the result. The ambient pass lays down the depth that both lighting passes
// test against. Each light's shadow pass must come directly before its lighting pass, because the
// two lights share one shadow target and the second overwrites the first one's map. The image is
// the sum of ambient, light1 and light2.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::renderPasses() {
  // A stop request ends the draws of the pass under way (DrawPatchBatches);
  // every pass restores what it changed, so the frame may end between two.
  ambientPass();
  if (quitRequested.load()) return;
  shadowMapPass(light1);
  if (quitRequested.load()) return;
  lightingPass(light1, true);
  if (quitRequested.load()) return;
  shadowMapPass(light2);
  if (quitRequested.load()) return;
  lightingPass(light2, true);
}

namespace {

// The camera and the view-adaptive tessellation's inputs of a tessellated
// program (the matrices are the light's during a shadow pass).
void SetTessView(cGpuShader *program, const cVexa_3DTestApp_GL4_TessySpheresOnPlane &t) {
  program->setUniformMatrix4fv("ViewMatrix", t.viewMatrix.m);
  program->setUniformMatrix4fv("ProjectionMatrix", t.projectionMatrix.m);
  // This remains the camera's position during a shadow pass, although the matrices are then the
  // light's. View-dependent levels are thus chosen from the same point in every pass, and the
  // casters keep the shape that is seen on screen.
  program->setUniform4f("cameraPosition", t.cameraPosition[0], t.cameraPosition[1], t.cameraPosition[2], 1.0f);
  program->setUniform4f("tess_thres_params", t.tessThresholdDistance, t.tessThresholdLevel, 0.0f, 0.0f);
}

// A mesh's draw parameters: UV scale, bump scale, outer and inner level.
void SetMeshTessParams(cGpuShader *program, const cMesh *mesh) {
  program->setUniformMatrix4fv("ModelMatrix", mesh->modelMatrix.m);
  program->setUniform1f("UVScale", mesh->drawParams[0]);
  program->setUniform1f("bumpScale", mesh->drawParams[1]);
  program->setUniform1f("tessLevelOuter", mesh->drawParams[2]);
  program->setUniform1f("tessLevelInner", mesh->drawParams[3]);
}

}  // namespace

// Draws all surfaces with blending off and depth writes on, giving the base color that the lights
// are added to and the depth they compare with.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::ambientPass() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  ambientTessProgram->bind();
  SetTessView(ambientTessProgram, *this);
  ambientTessProgram->setUniform1i("diffuseMap", 0);
  ambientTessProgram->setUniform1i("bumpMap", 1);
  ambientTessProgram->setUniform4f("LightAmbient", ambientColor[0], ambientColor[1], ambientColor[2], 1.0f);
  if (groundTessellated) {
    BindUnit(0, groundDiffuse);
    BindUnit(1, groundBump);
    drawAmbientTess(groundMesh);
  } else {
    ambientProgram->bind();
    ambientProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
    ambientProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
    ambientProgram->setUniform1i("diffuseMap", 0);
    ambientProgram->setUniform4f("LightAmbient", ambientColor[0], ambientColor[1], ambientColor[2], 1.0f);
    BindUnit(0, groundDiffuse);
    // The plain ground is drawn from both sides. lightingPass turns culling off for it too; the
    // two must agree, or one side would get ambient color but no light.
    glDisable(GL_CULL_FACE);
    drawAmbient(groundMesh);
    glEnable(GL_CULL_FACE);
    // The ground branch left another program bound. The uniforms set on this one above survive the
    // switch, since they belong to the program object, so only the binding has to be renewed.
    ambientTessProgram->bind();
  }
  for (int i = 0; i < sphereCount; ++i) {
    BindUnit(0, sphereDiffuse[i]);
    BindUnit(1, sphereBump[i]);
    drawAmbientTess(spheres[i]);
  }
  ambientTessProgram->unbind();
  UnbindUnits(2);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

void cVexa_3DTestApp_GL4_TessySpheresOnPlane::drawAmbientTess(cMesh *mesh) {
  SetMeshTessParams(ambientTessProgram, mesh);
  SetVec4(ambientTessProgram, "MatAmbient", mesh->materialColors[0]);
  // tessThresholdLevel is passed as the far level so the batches allow for it when it exceeds the
  // mesh's own levels. The stop flag lets a quit request interrupt a heavy mesh partway.
  DrawPatches(mesh, ambientTessProgram, true, false, tessThresholdLevel, &quitRequested);
}

void cVexa_3DTestApp_GL4_TessySpheresOnPlane::drawAmbient(cMesh *mesh) {
  ambientProgram->setUniformMatrix4fv("ModelMatrix", mesh->modelMatrix.m);
  ambientProgram->setUniform1f("UVScale", mesh->drawParams[0]);
  SetVec4(ambientProgram, "MatAmbient", mesh->materialColors[0]);
  // Triangles take neither a far level nor a stop flag; the mesh is drawn in one call.
  DrawPatches(mesh, ambientProgram, false, false, 0.0f, nullptr);
}

// Renders the spheres' depth as seen from the light, and leaves the light's view and projection in
// the light, where lightingPass reads them.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::shadowMapPass(cLight *light) {
  shadowTarget->bind();
  glViewport(0, 0, shadowTarget->getWidth(), shadowTarget->getHeight());
  const float eye[3] = {light->position.x, light->position.y, light->position.z};
  const float target[3] = {light->target.x, light->target.y, light->target.z};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  // The up vector must not be parallel to the light's direction, or the view has no defined
  // sideways axis; a light aimed straight down would need another one.
  light->view.Mat44LookAt(eye, target, up);
  light->projection.Mat44Perspective(light->fieldOfView,
                                     TargetAspect(shadowTarget->getWidth(), shadowTarget->getHeight()),
                                     light->nearDistance, light->farDistance, 0.00001f);
  // SetTessView reads these members, so swapping them is what turns the sphere draws toward the
  // light. They are put back at the end, and any return added in between would leave the camera
  // with the light's matrices.
  const Mat44 cameraProjection = projectionMatrix, cameraView = viewMatrix;
  projectionMatrix = light->projection;
  viewMatrix = light->view;

  ShadeFlat(true);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  // Needed before the clear as well as for the draws: glClear leaves the depth buffer untouched
  // while depth writes are masked.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Shifts the stored depth by the surface's slope and a constant, to keep a lit surface from
  // shadowing itself through rounding.
  glPolygonOffset(polygonOffsetFactor, polygonOffsetUnits);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  // The plane casts no shadow.
  for (int i = 0; i < sphereCount; ++i) {
    // The bump map sits on unit 0 here, unlike in the other passes, to match the bumpMap uniform
    // in drawZPassTess.
    BindUnit(0, sphereBump[i]);
    drawZPassTess(spheres[i]);
  }
  UnbindUnits(1);

  glDisable(GL_POLYGON_OFFSET_FILL);
  ShadeFlat(false);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  shadowTarget->unbind();
  projectionMatrix = cameraProjection;
  viewMatrix = cameraView;
  // The viewport was set to the shadow map's size; without this the lighting pass would cover the
  // wrong area of the window.
  glViewport(0, 0, clientWidth, clientHeight);
}

void cVexa_3DTestApp_GL4_TessySpheresOnPlane::drawZPassTess(cMesh *mesh) {
  zPassTessProgram->bind();
  SetTessView(zPassTessProgram, *this);
  zPassTessProgram->setUniform1i("bumpMap", 0);
  SetMeshTessParams(zPassTessProgram, mesh);
  DrawPatches(mesh, zPassTessProgram, true, false, tessThresholdLevel, &quitRequested);
  zPassTessProgram->unbind();
}

// Adds one light to the image. It expects the depth from ambientPass and the map and matrices from
// shadowMapPass for this same light.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::lightingPass(cLight *light, bool additive) {
  const auto &gl = g_nyx5GLEntryPoints;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  // Only the visible surface passes an equality test, so hidden layers add no light. The positions
  // must come out bit for bit as in the ambient pass, so the transforms, draw parameters and
  // levels have to match it exactly.
  glDepthFunc(GL_EQUAL);
  if (additive) {
    glEnable(GL_BLEND);
    // Source and target are added unweighted: 0.1 of ambient, 0.3 from the first light and 0.2
    // from the second give 0.6.
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glDisable(GL_BLEND);
  }
  // Uses the camera's view, which shadowMapPass has restored by now, together with the light's own
  // two matrices.
  const Mat44 textureMatrix = ShadowTextureMatrix(light->projection, light->view, viewMatrix);
  // A bound sampler object overrides the texture's own filtering and wrapping, and it does so for
  // this unit only; the material textures on units 1 to 3 are unaffected.
  gl.BindSampler(0, shadowSampler);
  BindUnit(0, shadowTarget->getDepthTexture());
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const vec4 position{light->position.x, light->position.y, light->position.z, 1.0f};

  if (!groundTessellated) {
    cGpuShader *program = shadowTexPhongProgram;
    program->bind();
    program->setUniformMatrix4fv("TextureMatrix", textureMatrix.m);
    program->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
    program->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
    program->setUniform1i("shadowMap", 0);
    program->setUniform1i("tex1", 1);
    SetVec4(program, "LightPosition", position);
    // The plain ground is given no ambient from the light, while the tessellated program below
    // receives the light's own ambient color.
    program->setUniform4f("LightAmbient", 0.0f, 0.0f, 0.0f, 1.0f);
    SetVec4(program, "LightDiffuse", light->diffuse);
    SetVec4(program, "LightSpecular", light->specular);
    program->setUniform1f("light_radius", light->range);
    BindUnit(1, groundDiffuse);
    glDisable(GL_CULL_FACE);
    drawShadowTexPhong(groundMesh);
    glEnable(GL_CULL_FACE);
  }

  cGpuShader *program = shadowTessProgram;
  program->bind();
  program->setUniformMatrix4fv("TextureMatrix", textureMatrix.m);
  SetTessView(program, *this);
  program->setUniform1i("shadowMap", 0);
  program->setUniform1i("diffuseMap", 1);
  program->setUniform1i("bumpMap", 2);
  program->setUniform1i("normalMap", 3);
  SetVec4(program, "LightPosition", position);
  SetVec4(program, "LightAmbient", light->ambient);
  SetVec4(program, "LightDiffuse", light->diffuse);
  SetVec4(program, "LightSpecular", light->specular);
  program->setUniform1f("light_radius", light->range);
  if (groundTessellated) {
    BindUnit(1, groundDiffuse);
    BindUnit(2, groundBump);
    BindUnit(3, groundNormal);
    drawShadowTess(groundMesh);
  }
  for (int i = 0; i < sphereCount; ++i) {
    BindUnit(1, sphereDiffuse[i]);
    BindUnit(2, sphereBump[i]);
    BindUnit(3, sphereNormal[i]);
    drawShadowTess(spheres[i]);
  }
  program->unbind();

  UnbindUnits(4);
  // Takes the comparison sampler off unit 0; left there, it would govern whatever texture is bound
  // to that unit next.
  gl.BindSampler(0, overlaySampler);
  // Depth writes must be on again before the next clear or ambient pass. Culling is left off, and
  // the passes that need it enable it themselves.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

void cVexa_3DTestApp_GL4_TessySpheresOnPlane::drawShadowTess(cMesh *mesh) {
  SetMeshTessParams(shadowTessProgram, mesh);
  SetVec4(shadowTessProgram, "MatDiffuse", mesh->materialColors[1]);
  SetVec4(shadowTessProgram, "MatSpecular", mesh->materialColors[2]);
  // The one draw that asks for tangents; this is also the program that receives a normal map.
  DrawPatches(mesh, shadowTessProgram, true, true, tessThresholdLevel, &quitRequested);
}

void cVexa_3DTestApp_GL4_TessySpheresOnPlane::drawShadowTexPhong(cMesh *mesh) {
  shadowTexPhongProgram->setUniformMatrix4fv("ModelMatrix", mesh->modelMatrix.m);
  shadowTexPhongProgram->setUniform1f("UVScale", mesh->drawParams[0]);
  SetVec4(shadowTexPhongProgram, "MatDiffuse", mesh->materialColors[1]);
  SetVec4(shadowTexPhongProgram, "MatSpecular", mesh->materialColors[2]);
  DrawPatches(mesh, shadowTexPhongProgram, false, false, 0.0f, nullptr);
}

// ---------------------------------------------------------------- texts

bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::getScoreParams(char *text, size_t size) {
  // The levels are passed inner first, the reverse of their order in drawParams.
  return FormatTessScoreParams(*this, tessLevelInner, tessLevelOuter, text, size);
}

bool cVexa_3DTestApp_GL4_TessySpheresOnPlane::getExtraInfo(char *text, size_t size) {
  return FormatTessExtraInfo(tessLevelInner, tessLevelOuter, text, size);
}

// Shows the line composed by applyPresetValues, so it reflects the levels and map size at the time
// the preset was applied.
void cVexa_3DTestApp_GL4_TessySpheresOnPlane::drawTestInfo() { DrawInfoLine(*this, infoLine); }
