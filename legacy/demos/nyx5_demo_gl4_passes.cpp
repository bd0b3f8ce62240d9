// The Zelbench frame's drawing: depth pre-pass, a shadow-map pass and an
// additive lit pass per light, the instanced asteroid field, the fluid's
// particles, the fur shells, then the blur and depth-of-field chain and the
// shadow-map display. Render thread only; nothing here allocates.
//
// The lit passes draw with depth function GL_EQUAL over the pre-pass, so
// every mesh goes through the same position text in both (see
// zelbench_glsl.h) and each pixel is shaded once per light.
#include "nyx5_demo_gl4.h"

#include <algorithm>

#include "app_state.h"
#include "gpu_shader.h"
#include "light.h"
#include "nyx5_demo_gl.h"
#include "option_flags.h"
#include "render_target.h"
#include "run_options.h"
#include "shadow_map.h"
#include "texture.h"
#include "zelbench_passes.h"

namespace {

bool IsBenchmark() { return g_runParams.runMode == kRunModeBenchmark; }

// Used around the two depth-only passes, where colour writes are masked off and interpolated
// shading would be wasted.
void ShadeFlat(bool flat) {
  // Shading models are fixed-function state, absent from a core context.
  if (!NYX5_IsCoreProfileOpenGL()) glShadeModel(flat ? GL_FLAT : GL_SMOOTH);
}

// Leaves the given unit active, and drawLitPass depends on that: its glTexParameteri calls act on
// the texture last bound here. Name 0 unbinds the unit.
void BindUnit(int unit, GLuint texture) {
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

// A missing texture yields 0, so its unit is emptied instead of keeping the texture of the
// previous draw.
GLuint TextureName(const cTexture *texture) { return texture ? texture->getGLTexture() : 0; }

void SetVec4(cGpuShader *program, const char *name, const vec4 &v) {
  program->setUniform4f(name, v.x, v.y, v.z, v.w);
}

// The mesh's attribute locations in the program in use.
void PointMesh(cGpuShader *program, cMesh *mesh, const char *uvName = "In_UV") {
  // Locations differ between programs but are stored in the mesh, so this must run again whenever
  // a mesh is drawn with another program. The HUD quad's programs name their texture coordinate
  // In_Tex0, hence the parameter.
  mesh->positionLocation = program->getAttribLocation("In_Position");
  mesh->normalLocation = program->getAttribLocation("In_Normal");
  mesh->texcoordLocation = program->getAttribLocation(uvName);
}

}  // namespace

// The pre-pass and the lit pass both ask this, so they pick the same ground variant; a mismatch
// would leave the ground without matching depths under GL_EQUAL.
bool cNyx5Demo_OpenGL_4::flatGround() const { return ZelbenchFlatGround(IsBenchmark(), sceneKind()); }

// Reads the view and projection members, which drawShadowPass swaps for the light's. The same mesh
// draws therefore serve the camera and the shadow map without knowing which one they fill.
void cNyx5Demo_OpenGL_4::setCameraMatrices(cGpuShader *program) {
  program->setUniformMatrix4fv("ViewMatrix", view.m);
  program->setUniformMatrix4fv("ProjectionMatrix", projection.m);
}

// ------------------------------------------------------------ mesh draws

void cNyx5Demo_OpenGL_4::drawMeshZPass(cGpuShader *program, cMesh *mesh, bool reupload) {
  setCameraMatrices(program);
  program->setUniformMatrix4fv("ModelMatrix", mesh->modelMatrix.m);
  PointMesh(program, mesh);
  // A re-upload refreshes the normals too (the lit pass reads them).
  drawSettings.useNormals = reupload ? 1 : 0;
  drawSettings.useTexcoords = 0;
  drawSettings.patches = 0;
  drawSettings.instanceCount = 1;
  // Set for a cloth whose new vertices must reach the buffers during this draw; otherwise the
  // buffers keep what an earlier draw uploaded.
  drawSettings.dirtyPositions = reupload ? 1 : 0;
  drawSettings.dirtyNormals = reupload ? 1 : 0;
  mesh->renderAttribsOpenGL(&drawSettings);
  // drawSettings is shared by the passes, and the lit draws do not set these two switches
  // themselves. Left at 0, they would lose normals and texture coordinates.
  drawSettings.useNormals = 1;
  drawSettings.useTexcoords = 1;
}

// Draws a tessellated mesh into depth only, for the camera or for a light. The caller binds the
// bump map to unit 0. drawParams holds, in order, UV scale, bump scale, outer and inner
// tessellation level; drawMeshShadowTess sends the same four, so both passes produce the same
// surface for the GL_EQUAL test.
void cNyx5Demo_OpenGL_4::drawMeshZPassTess(cGpuShader *program, cMesh *mesh) {
  setCameraMatrices(program);
  program->setUniformMatrix4fv("ModelMatrix", mesh->modelMatrix.m);
  program->setUniform1i("bumpMap", 0);
  program->setUniform1f("UVScale", mesh->drawParams[0]);
  program->setUniform1f("bumpScale", mesh->drawParams[1]);
  program->setUniform1f("tessLevelOuter", mesh->drawParams[2]);
  program->setUniform1f("tessLevelInner", mesh->drawParams[3]);
  PointMesh(program, mesh);
  drawSettings.patches = 1;
  drawSettings.instanceCount = 1;
  mesh->renderInstancedOpenGL(&drawSettings);
  // Back to ordinary primitives, because the shared settings are next used by meshes drawn without
  // tessellation.
  drawSettings.patches = 0;
}

// Lit counterpart of drawMeshZPassTess. Only per-mesh values are set here; drawLitPass has already
// given the program its camera, light, shadow matrix and sampler units.
void cNyx5Demo_OpenGL_4::drawMeshShadowTess(cGpuShader *program, cMesh *mesh) {
  program->setUniformMatrix4fv("ModelMatrix", mesh->modelMatrix.m);
  SetVec4(program, "MatDiffuse", mesh->materialColors[1]);
  SetVec4(program, "MatSpecular", mesh->materialColors[2]);
  program->setUniform1f("UVScale", mesh->drawParams[0]);
  program->setUniform1f("bumpScale", mesh->drawParams[1]);
  program->setUniform1f("tessLevelOuter", mesh->drawParams[2]);
  program->setUniform1f("tessLevelInner", mesh->drawParams[3]);
  PointMesh(program, mesh);
  drawSettings.patches = 1;
  drawSettings.instanceCount = 1;
  mesh->renderInstancedOpenGL(&drawSettings);
  drawSettings.patches = 0;
}

void cNyx5Demo_OpenGL_4::drawMeshShadow(cGpuShader *program, cMesh *mesh, bool reupload) {
  program->setUniformMatrix4fv("ModelMatrix", mesh->modelMatrix.m);
  program->setUniform1f("UVScale", mesh->drawParams[0]);
  // The caller binds the diffuse texture to unit 1, since unit 0 holds the shadow map throughout
  // the lit pass.
  program->setUniform1i("tex1", 1);
  PointMesh(program, mesh);
  drawSettings.patches = 0;
  drawSettings.instanceCount = 1;
  drawSettings.dirtyPositions = reupload ? 1 : 0;
  drawSettings.dirtyNormals = reupload ? 1 : 0;
  mesh->renderAttribsOpenGL(&drawSettings);
}

// Serves the depth pre-pass, the shadow passes and the lit pass. The layout depends only on run
// mode and scene kind, so these passes place the same copies. The caller binds the program.
void cNyx5Demo_OpenGL_4::drawSpheres(cGpuShader *program, bool lit) {
  if (!LoadFlag(drawTessSpheres)) return;
  int count = 0;
  bool large = false;
  const ZelbenchSphereCopy *copies = ZelbenchSphereLayout(IsBenchmark(), sceneKind(), &count, &large);
  cMesh *mesh = large ? tessSphereMesh2 : tessSphereMesh;
  if (!mesh) return;
  for (int i = 0; i < count; ++i) {
    const ZelbenchSphereCopy &c = copies[i];
    const DbnTextureSet *set = dbnSets[c.textureSet];
    // A copy without its texture set is left out of depth and lit passes alike, so they stay in
    // step.
    if (!set) continue;
    // The small spheres share one mesh, which is moved before each draw. Elements 12 and 14 of the
    // column-major matrix are the x and z translation; the height in element 13 stays as it was.
    // The large mesh keeps its own placement and UV scale.
    if (!large) {
      mesh->drawParams[0] = c.uvScale;
      mesh->modelMatrix.m[12] = c.x;
      mesh->modelMatrix.m[14] = c.z;
    }
    if (lit) {
      BindUnit(1, TextureName(set->diffuse));
      BindUnit(2, TextureName(set->bump));
      BindUnit(3, TextureName(set->normal));
      drawMeshShadowTess(program, mesh);
    } else {
      // The depth program reads the bump map from unit 0, while the lit program reads it from unit
      // 2.
      BindUnit(0, TextureName(set->bump));
      drawMeshZPassTess(program, mesh);
    }
  }
}

// The poles and cloths of both flags. Only the depth pre-pass takes a new
// hand-off copy (takeCopy): every later pass of the frame must draw the
// same cloth, or the lit pass's GL_EQUAL test would miss it. A cloth with
// no copy taken yet is left out rather than uploaded while the simulation
// may still write it.
void cNyx5Demo_OpenGL_4::drawFlags(cGpuShader *program, bool lit, bool takeCopy) {
  for (ZelbenchFlag *flag : {flag1, flag2}) {
    if (!flag || !flag->clothMesh || !flag->supportMesh) continue;
    cMesh *cloth = flag->clothMesh;
    // The acquire load makes the vertices written before the flag was raised visible here; the
    // release store after the draw hands the copy back.
    const bool take = takeCopy && flag->copied.load(std::memory_order_acquire) == 1;
    // A non-zero buffer name means the cloth has been uploaded at least once, so it can be redrawn
    // from its buffers when no new copy is waiting.
    const bool uploaded = cloth->attribBuffers[cMesh::kPositions] != 0;
    if (lit) {
      BindUnit(1, TextureName(flagSupportTexture));
      glEnable(GL_CULL_FACE);
      drawMeshShadow(program, flag->supportMesh, false);
      if (!uploaded) continue;
      BindUnit(1, TextureName(flag == flag1 ? flag1Texture : flag2Texture));
      // A cloth is a single sheet seen from both sides, so culling is off for it and back on for
      // the closed meshes that follow.
      glDisable(GL_CULL_FACE);
      drawMeshShadow(program, cloth, false);
      glEnable(GL_CULL_FACE);
      continue;
    }
    drawMeshZPass(program, flag->supportMesh, false);
    if (!uploaded && !take) continue;
    glDisable(GL_CULL_FACE);
    drawMeshZPass(program, cloth, take);
    glEnable(GL_CULL_FACE);
    // Cleared only after the draw has uploaded the vertices; clearing it earlier would let the
    // simulation overwrite them during the upload.
    if (take) flag->copied.store(0, std::memory_order_release);
  }
}

// Draws the whole field as one instanced call, for the depth, shadow and colour passes. All three
// send the same sceneTime, so the animated rocks stand in the same place in each.
void cNyx5Demo_OpenGL_4::drawAsteroids(cGpuShader *program) {
  if (!asteroidMesh || asteroidMesh->instanceCount <= 0) return;
  program->setUniform1f("elapsedTime", sceneTime);
  setCameraMatrices(program);
  asteroidMesh->positionLocation = program->getAttribLocation("In_Position");
  asteroidMesh->normalLocation = program->getAttribLocation("In_Normal");
  // The asteroids are drawn without texture coordinates; -1 marks the attribute as absent.
  asteroidMesh->texcoordLocation = -1;
  const char *const instanceNames[3] = {"In_PositionInstances", "In_OrientationInstances",
                                        "In_ScaleInstances"};
  for (int i = 0; i < 3; ++i)
    asteroidMesh->instanceLocations[i] = program->getAttribLocation(instanceNames[i]);
  drawSettings.patches = 0;
  drawSettings.instanceCount = asteroidMesh->instanceCount;
  asteroidMesh->renderInstancedOpenGL(&drawSettings);
}

// ------------------------------------------------------------ passes

void cNyx5Demo_OpenGL_4::drawScenePasses() {
  drawDepthPrePass();
  // There is one shadow map for both lights, so each light's lit pass must follow its own shadow
  // pass before the next light overwrites the map.
  for (cLight *light : {sceneLight1, sceneLight2}) {
    if (!light) continue;
    drawShadowPass(light);
    drawLitPass(light);
  }
  if (LoadFlag(drawCubeField)) drawAsteroidField();
  // Read once, because the tweak bar can flip the flag from the UI thread between the two particle
  // draws.
  const bool particles = LoadFlag(drawPhysXParticles) != 0;
  // Particles are drawn on both sides of the fur. The first draw lets the half-transparent shells
  // blend over those behind; the second, tested against the depth the shells wrote, adds those in
  // front. Blending is additive, so a particle clear of the fur counts twice in brightness.
  if (particles) drawParticles();
  if (furryMesh && LoadFlag(drawFurryObject)) drawFurShells();
  if (particles) drawParticles();
  // drawParticles leaves depth writes off, and glClear obeys the depth mask, so it is restored for
  // whatever draws next.
  glDepthMask(GL_TRUE);
  g_nyx5GLEntryPoints.UseProgram(0);
}

// Lays down the nearest depth of the scene without writing colour. The lit passes then shade only
// pixels that match it exactly, so a mesh they draw must be drawn here under the same conditions.
// The furry object and the asteroids are included so that they hide what lies behind them.
void cNyx5Demo_OpenGL_4::drawDepthPrePass() {
  ShadeFlat(true);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  // Must come before the clear, which would otherwise leave the old depths in place.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);

  if (LoadFlag(drawTessGround) && groundMesh) {
    if (flatGround()) {
      zPassProgram->bind();
      drawMeshZPass(zPassProgram, groundMesh, false);
    } else {
      zPassTessProgram->bind();
      BindUnit(0, TextureName(groundBump));
      drawMeshZPassTess(zPassTessProgram, groundMesh);
    }
  }
  zPassTessProgram->bind();
  drawSpheres(zPassTessProgram, false);
  zPassProgram->bind();
  if (LoadFlag(drawFurryObject) && furryMesh) drawMeshZPass(zPassProgram, furryMesh, false);
  // The one draw of the frame that may take new cloth vertices; the shadow and lit passes reuse
  // what it uploaded.
  if (LoadFlag(drawPhysXClothes)) drawFlags(zPassProgram, false, true);
  if (LoadFlag(drawCubeField)) {
    asteroidZPassProgram->bind();
    drawAsteroids(asteroidZPassProgram);
  }
  ShadeFlat(false);
  // Without this the lit passes would add no colour.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

// Renders the shadow casters as the light sees them. It also rebuilds the light's view and
// projection from its current position and target, which drawLitPass needs for its texture matrix,
// so it has to run first for the same light.
void cNyx5Demo_OpenGL_4::drawShadowPass(cLight *light) {
  if (!shadowMapTarget) return;
  shadowMapTarget->bind();
  glViewport(0, 0, shadowMapTarget->getWidth(), shadowMapTarget->getHeight());
  const float eye[3] = {light->position.x, light->position.y, light->position.z};
  const float target[3] = {light->target.x, light->target.y, light->target.z};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  light->view.Mat44LookAt(eye, target, up);
  light->projection.Mat44Perspective(
      light->fieldOfView, TargetAspect(shadowMapTarget->getWidth(), shadowMapTarget->getHeight()),
      light->nearDistance, light->farDistance, 1e-5f);
  // The camera is saved and replaced by the light for the draws below; nothing returns early
  // between here and the restore.
  const Mat44 cameraView = view, cameraProjection = projection;
  view = light->view;
  projection = light->projection;

  ShadeFlat(true);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Pushes stored depths away from the light so that surfaces do not shadow themselves through
  // rounding. The offset is 2.5 times the polygon's depth slope plus 2.5 of the smallest
  // resolvable depth steps: slope 0 gives just those steps, slope 2 adds 5 more in depth units.
  glPolygonOffset(2.5f, 2.5f);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);

  // The ground is not drawn into the map: it receives shadows but casts none.
  zPassTessProgram->bind();
  drawSpheres(zPassTessProgram, false);
  zPassProgram->bind();
  if (LoadFlag(drawFurryObject) && furryMesh) drawMeshZPass(zPassProgram, furryMesh, false);
  if (LoadFlag(drawPhysXClothes)) drawFlags(zPassProgram, false);
  if (LoadFlag(drawCubeField)) {
    asteroidZPassProgram->bind();
    drawAsteroids(asteroidZPassProgram);
  }
  // This is also where a new particle copy reaches the vertex buffers, so the visible particle
  // draws later in the frame depend on it.
  if (LoadFlag(drawPhysXParticles)) drawParticlePoints(particleShadowProgram, true);

  glDisable(GL_POLYGON_OFFSET_FILL);
  ShadeFlat(false);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  shadowMapTarget->unbind();
  // With post-processing on, the scene is being collected in sceneTarget, so it must be bound
  // again after the shadow map or the lit pass would draw elsewhere.
  if (LoadFlag(g_runOptions.render_post_fx) && sceneTarget) {
    if (sceneTarget->isMultisample())
      sceneTarget->bindMultisample();
    else
      sceneTarget->bind();
  }
  view = cameraView;
  projection = cameraProjection;
  glViewport(0, 0, clientWidth, clientHeight);
}

// Adds one light's contribution to the colour buffer. The furry object and the asteroids have no
// draw here; their own programs apply both lights later.
void cNyx5Demo_OpenGL_4::drawLitPass(cLight *light) {
  if (!shadowMapTarget) return;
  const bool core = NYX5_IsCoreProfileOpenGL();
  glEnable(GL_DEPTH_TEST);
  // Depth is already final from the pre-pass. GL_EQUAL keeps only the front surface, and ONE, ONE
  // sums the lights: 0.3 from the first and 0.5 from the second give 0.8.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_EQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  // Uses the camera's view, which drawShadowPass has put back by now.
  const Mat44 textureMatrix = ShadowTextureMatrix(light->projection, light->view, view);
  BindUnit(0, TextureName(shadowMapTarget->getDepthTexture()));
  // Sampling now returns the result of a depth comparison instead of the depth itself. It is
  // switched off again below because drawDepthMap shows the same texture as plain values.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  if (!core) glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);

  const vec4 position{light->position.x, light->position.y, light->position.z, 1.0f};
  const bool flat = flatGround();
  // Uniforms belong to a program, so the light and matrices are sent to both. The first draws the
  // tessellated ground and the spheres, the second the flat ground and the flags; exactly one of
  // the two can draw the ground.
  for (cGpuShader *program : {shadowTessProgram, shadowProgram}) {
    program->bind();
    program->setUniformMatrix4fv("TextureMatrix", textureMatrix.m);
    setCameraMatrices(program);
    program->setUniform1i("shadowMap", 0);
    SetVec4(program, "LightPosition", position);
    SetVec4(program, "LightDiffuse", light->diffuse);
    SetVec4(program, "LightSpecular", light->specular);
    if (program == shadowTessProgram) {
      program->setUniform1i("diffuseMap", 1);
      program->setUniform1i("bumpMap", 2);
      program->setUniform1i("normalMap", 3);
      if (!flat && LoadFlag(drawTessGround) && groundMesh) {
        BindUnit(1, TextureName(groundDiffuse));
        BindUnit(2, TextureName(groundBump));
        BindUnit(3, TextureName(groundNormal));
        drawMeshShadowTess(program, groundMesh);
      }
      drawSpheres(program, true);
    } else {
      program->setUniform4f("MatDiffuse", 1.0f, 1.0f, 1.0f, 1.0f);
      program->setUniform4f("MatSpecular", 0.8f, 0.8f, 0.8f, 1.0f);
      if (flat && LoadFlag(drawTessGround) && groundMesh) {
        BindUnit(1, TextureName(groundDiffuse2));
        drawMeshShadow(program, groundMesh, false);
      }
      if (LoadFlag(drawPhysXClothes)) drawFlags(program, true);
    }
  }
  for (int unit = 3; unit >= 1; --unit) BindUnit(unit, 0);
  // The depth texture is bound again so that unit 0 is the active one when the comparison is
  // turned off.
  BindUnit(0, TextureName(shadowMapTarget->getDepthTexture()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  BindUnit(0, 0);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

void cNyx5Demo_OpenGL_4::drawAsteroidField() {
  if (!asteroidMesh || !asteroidProgram) return;
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  // The pre-pass has already written these rocks' depths, so GL_LESS would reject their own
  // surfaces.
  glDepthFunc(GL_LEQUAL);
  // Both lights are handled in one opaque draw that replaces the colour beneath, unlike the
  // additive pass per light.
  glDisable(GL_BLEND);
  asteroidProgram->bind();
  const vec4 p1{sceneLight1->position.x, sceneLight1->position.y, sceneLight1->position.z, 1.0f};
  const vec4 p2{sceneLight2->position.x, sceneLight2->position.y, sceneLight2->position.z, 1.0f};
  const vec4 d1{sceneLight1->diffuse.x, sceneLight1->diffuse.y, sceneLight1->diffuse.z, 1.0f};
  const vec4 d2{sceneLight2->diffuse.x, sceneLight2->diffuse.y, sceneLight2->diffuse.z, 1.0f};
  SetVec4(asteroidProgram, "LightPosition1", p1);
  SetVec4(asteroidProgram, "LightDiffuse1", d1);
  SetVec4(asteroidProgram, "LightPosition2", p2);
  SetVec4(asteroidProgram, "LightDiffuse2", d2);
  drawAsteroids(asteroidProgram);
  glDepthFunc(GL_LESS);
}

// Particles are hidden by the scene but not by one another, as they test depth without writing it.
// Depth writes stay off on return; drawFurShells and drawScenePasses turn them on themselves.
void cNyx5Demo_OpenGL_4::drawParticles() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LESS);
  drawParticlePoints(particleProgram, false);
}

// The fluid's points. The shadow-pass draw takes a new hand-off copy into
// the vertex buffers first (when the fluid has one ready) and draws it
// untextured, without blending; the visible draws reuse the buffers.
void cNyx5Demo_OpenGL_4::drawParticlePoints(cGpuShader *program, bool shadowPass) {
  if (!fluid || !program) return;
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  ZelbenchFluid &f = *fluid;
  // Created on the first draw, at full capacity, so later copies only refill the front of the
  // buffers.
  if (!f.positionBuffer || !f.colorBuffer) {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(f.maxParticles) * sizeof(vec4);
    GLuint names[2] = {0, 0};
    gl.GenBuffers(2, names);
    f.positionBuffer = names[0];
    f.colorBuffer = names[1];
    for (GLuint name : names) {
      gl.BindBuffer(GL_ARRAY_BUFFER, name);
      gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    }
  }
  program->bind();
  if (shadowPass && f.ready.load(std::memory_order_acquire) == 1) {
    // Keeps the upload within both the buffers and the arrays: with room for 1000 particles, a
    // count of 1200 becomes 1000 and a negative one becomes 0.
    f.drawCount = std::max(0, std::min(f.copyCount.load(std::memory_order_relaxed), f.maxParticles));
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(f.drawCount) * sizeof(vec4);
    gl.BindBuffer(GL_ARRAY_BUFFER, f.positionBuffer);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, f.drawPositions.data());
    gl.BindBuffer(GL_ARRAY_BUFFER, f.colorBuffer);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, f.drawColors.data());
    // Released after both uploads, since glBufferSubData has taken its copy by the time it
    // returns.
    f.ready.store(0, std::memory_order_release);
  }
  // Kept from the last copy taken, so a frame without a new one redraws the previous particles.
  const int count = f.drawCount;
  if (count <= 0) {
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    return;
  }
  const bool core = NYX5_IsCoreProfileOpenGL();
  setCameraMatrices(program);
  glEnable(GL_PROGRAM_POINT_SIZE);
  if (!shadowPass) {
    if (!core) {
      // A compatibility context needs this for texture coordinates across each point; a core
      // context always supplies them and lacks the switch.
      glEnable(GL_POINT_SPRITE);
      glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    }
    glEnable(GL_BLEND);
    // Each particle adds its colour weighted by its alpha, so the points need no sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    BindUnit(0, TextureName(particleTexture));
    program->setUniform1i("tex0", 0);
  }
  f.positionLocation = program->getAttribLocation("In_Position");
  f.colorLocation = program->getAttribLocation("In_Color");
  GLuint vertexArray = 0;
  // A core context cannot draw without a vertex array object, so one is made for this draw and
  // deleted after it.
  if (core && gl.GenVertexArrays) {
    gl.GenVertexArrays(1, &vertexArray);
    gl.BindVertexArray(vertexArray);
  }
  const struct {
    int location;
    GLuint buffer;
  } arrays[2] = {{f.positionLocation, f.positionBuffer}, {f.colorLocation, f.colorBuffer}};
  for (const auto &a : arrays) {
    // A negative location means the program does not use that attribute.
    if (a.location < 0) continue;
    gl.BindBuffer(GL_ARRAY_BUFFER, a.buffer);
    gl.VertexAttribPointer(static_cast<GLuint>(a.location), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.EnableVertexAttribArray(static_cast<GLuint>(a.location));
  }
  glDrawArrays(GL_POINTS, 0, count);
  for (const auto &a : arrays)
    if (a.location >= 0) gl.DisableVertexAttribArray(static_cast<GLuint>(a.location));
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  if (vertexArray) {
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(1, &vertexArray);
  }
  if (!shadowPass) {
    BindUnit(0, 0);
    glDisable(GL_BLEND);
    if (!core) glDisable(GL_POINT_SPRITE);
  }
  glDisable(GL_PROGRAM_POINT_SIZE);
}

// Builds the fur from copies of the mesh at growing distances, each textured with a slice of the
// hair. Drawn from the skin outwards, every shell blends over the ones beneath it.
void cNyx5Demo_OpenGL_4::drawFurShells() {
  if (!furProgram || !furryMesh || !g_app.furLayersActive) return;
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  BindUnit(0, TextureName(furColorTexture));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  cGpuShader *program = furProgram;
  program->bind();
  setCameraMatrices(program);
  SetVec4(program, "LightPosition1", sceneLight1->position);
  SetVec4(program, "LightDiffuse1", sceneLight1->diffuse);
  SetVec4(program, "LightPosition2", sceneLight2->position);
  SetVec4(program, "LightDiffuse2", sceneLight2->diffuse);
  program->setUniform4f("MatDiffuse", 0.8f, 0.8f, 0.7f, 1.0f);
  program->setUniform1i("t0", 0);
  program->setUniform1i("t1", 1);
  program->setUniformMatrix4fv("ModelMatrix", furryMesh->modelMatrix.m);
  program->setUniform1f("UVScale", furryMesh->drawParams[0]);
  PointMesh(program, furryMesh);
  drawSettings.patches = 0;
  drawSettings.instanceCount = 1;
  const int shells = g_runParams.zelbenchFurShells;
  const int layers = g_app.furLayerCount;
  // Matches no layer index, so the first shell binds its texture.
  int boundLayer = -1;
  for (int i = 0; i < shells; ++i) {
    // Runs from 1/shells to 1. With 20 shells and a length of 2, the first lies at 0.1, clear of
    // the skin, and the last at 2. Zero shells draw nothing.
    const float l = static_cast<float>(i + 1) / static_cast<float>(shells);
    program->setUniform1f("FurLength", g_runParams.zelbenchFurLength * l);
    program->setUniform1f("Layer", l);
    const int layer = ZelbenchFurLayerIndex(i, shells, layers);
    // Neighbouring shells can map to the same layer, in which case the texture is not bound again.
    if (layer != boundLayer) {
      BindUnit(1, TextureName(g_app.furLayersActive[layer]));
      boundLayer = layer;
    }
    furryMesh->renderAttribsOpenGL(&drawSettings);
  }
  BindUnit(1, 0);
  BindUnit(0, 0);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

// ------------------------------------------------------------ post-processing

void cNyx5Demo_OpenGL_4::blurStep(cGpuShader *program, cRenderTarget *target, GLuint source) {
  // Filters source into the whole of target with one program. The source must not be the target's
  // own texture. Viewport, target and program stay as set here, for the caller to restore.
  target->bind();
  glViewport(0, 0, target->getWidth(), target->getHeight());
  BindUnit(0, source);
  program->bind();
  program->setUniform1f("UVScale", 1.0f);
  program->setUniform1i("sceneTex", 0);
  program->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  PointMesh(program, hudQuad, "In_Tex0");
  // Comes after PointMesh, which would set the location again; the quad is drawn without normals.
  hudQuad->normalLocation = -1;
  drawSettings.patches = 0;
  drawSettings.instanceCount = 1;
  hudQuad->renderAttribsOpenGL(&drawSettings);
}

void cNyx5Demo_OpenGL_4::drawPostProcessing() {
  if (!LoadFlag(g_runOptions.render_post_fx) || !sceneTarget) return;
  // A multisampled scene must be resolved before its colour and depth can be read as ordinary
  // textures.
  if (sceneTarget->isMultisample()) {
    sceneTarget->unbindMultisample();
    sceneTarget->resolveMultisample();
  }
  sceneTarget->unbind();
  if (!blurTargetA || !blurTargetB || !hudQuad || !blurVerticalProgram || !blurHorizontalProgram ||
      !dofProgram)
    return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Two rounds of vertical and horizontal blur alternate between the targets: scene to A, A to B,
  // B to A, A to B. No step reads the target it writes, and the result ends in B, which the
  // depth-of-field pass samples.
  blurStep(blurVerticalProgram, blurTargetA, sceneTarget->getColorTextureId());
  blurStep(blurHorizontalProgram, blurTargetB, blurTargetA->getColorTextureId());
  blurStep(blurVerticalProgram, blurTargetA, blurTargetB->getColorTextureId());
  blurStep(blurHorizontalProgram, blurTargetB, blurTargetA->getColorTextureId());
  blurTargetB->unbind();
  glViewport(0, 0, clientWidth, clientHeight);

  BindUnit(0, sceneTarget->getColorTextureId());
  BindUnit(1, blurTargetB->getColorTextureId());
  BindUnit(2, sceneTarget->getDepthTextureId());
  BindUnit(3, TextureName(noiseTexture));
  cGpuShader *program = dofProgram;
  program->bind();
  program->setUniform1f("UVScale", 1.0f);
  program->setUniform1i("sceneTex", 0);
  program->setUniform1i("blurSceneTex", 1);
  program->setUniform1i("depthTex", 2);
  // The film effect's uniforms are sent only when its noise texture exists; its strength follows
  // the scene time and the current sub-test's start and duration.
  if (noiseTexture) {
    const bool benchmark = IsBenchmark();
    const ZelbenchSubTest &record = subTests[currentSubTest.load()];
    program->setUniform1i("noiseTex", 3);
    program->setUniform1f("Speed1", 0.06f);
    program->setUniform1f("Speed2", 0.01f);
    program->setUniform1f("ScratchIntensity", 0.05f);
    program->setUniform1f("IS", 0.09f);
    program->setUniform1f("vignetteInner", 0.7f);
    program->setUniform1f("vignetteOuter", 0.6f);
    program->setUniform1f("uvx", ZelbenchFilmAmount(benchmark, sceneKind(), sceneTime,
                                                    record.startTime, record.durationSeconds));
  }
  program->setUniform4f("dofParams", dofFocus, dofRange, 1.0f, 2000.0f);
  program->setUniform1f("elapsedTime", sceneTime);
  program->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  PointMesh(program, hudQuad, "In_Tex0");
  hudQuad->normalLocation = -1;
  // Relies on the settings left by the last blurStep: no patches, one instance.
  hudQuad->renderAttribsOpenGL(&drawSettings);
  for (int unit = 3; unit >= 0; --unit) BindUnit(unit, 0);
  g_nyx5GLEntryPoints.UseProgram(0);
  glViewport(0, 0, clientWidth, clientHeight);
}

// Shows the shadow map in a 512 by 512 viewport, 20 pixels in from the lower left corner. The
// lights share one map, so the picture is that of the light drawn last.
void cNyx5Demo_OpenGL_4::drawDepthMap() {
  if (!shadowMapTarget || !hudProgram || !hudQuad) return;
  glViewport(20, 20, 512, 512);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  BindUnit(0, TextureName(shadowMapTarget->getDepthTexture()));
  hudProgram->bind();
  hudProgram->setUniform1f("UVScale", 1.0f);
  hudProgram->setUniform1i("colorMap", 0);
  hudProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  PointMesh(hudProgram, hudQuad, "In_Tex0");
  hudQuad->normalLocation = -1;
  drawSettings.patches = 0;
  drawSettings.instanceCount = 1;
  hudQuad->renderAttribsOpenGL(&drawSettings);
  BindUnit(0, 0);
  g_nyx5GLEntryPoints.UseProgram(0);
  // The overlay must not touch scene depth, so both switches were off; they and the full viewport
  // are put back here.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glViewport(0, 0, clientWidth, clientHeight);
}
