// The fur burn-in on an OpenGL 3.3 context (API code 3), core or
// compatibility profile: the scene of the OpenGL 2 demo with generic
// attributes, uniforms and shader constants instead of fixed-function state.
#include "nyx5_demo_gl.h"

#include <cstdio>

#include "app_log.h"
#include "app_state.h"
#include "fur_layers.h"
#include "fur_shaders_gl.h"
#include "gpu_info.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "render_window.h"
#include "run_options.h"
#include "texture.h"

namespace {

// The quad programs take In_Position and In_UV at fixed locations.
const AttribBinding kQuadBindings[] = {{"In_Position", 0}, {"In_UV", 2}, {nullptr, 0}};

}  // namespace

// -1 is what OpenGL reports for an attribute that isn't in a program, so until buildPrograms has
// run every location reads as absent.
cNyx5Demo_OpenGL_3::cNyx5Demo_OpenGL_3()
    : cNyx5Demo_OpenGL(3, "OpenGL 3", "GL3"),
      furPositionLocation(-1),
      furNormalLocation(-1),
      furUVLocation(-1),
      baseMeshPositionLocation(-1),
      baseMeshNormalLocation(-1),
      baseMeshUVLocation(-1),
      quadPositionLocation(-1),
      quadUVLocation(-1),
      blurPositionLocation(-1),
      blurUVLocation(-1),
      colorPositionLocation(-1),
      saved2D{} {}

cNyx5Demo_OpenGL_3::~cNyx5Demo_OpenGL_3() {}

// ------------------------------------------------------------------ init

bool cNyx5Demo_OpenGL_3::createContext(HWND window, int width, int height) {
  HWND target = window;
  // Unlike the OpenGL 2 path, the core profile flag follows the user's option here. What was
  // really obtained is read back further down.
  if (!renderWindow->create(0, &target, width, height, 3, g_runOptions.aa_mode,
                            g_runOptions.gl3_core_profile != 0, g_runParams.fullscreen != 0,
                            g_runOptions.render_post_fx != 0)) {
    ShowErrorBox("OpenGL 3 window creation failed!");
    return false;
  }
  renderWindow->setSwapInterval(false);

  int major = 1, minor = 0;
  // The return value is not tested. The starting value of 1.0 fails the check below, so a query
  // that writes nothing still ends in the error box.
  NYX5_RenderWindow::getOpenGLVersion(major, minor);
  // The minor version matters only for major 3: 3.2 is refused, while 3.3 and 4.0 pass.
  if (major < 3 || (major == 3 && minor < 3)) {
    ShowErrorBox("This test requires at least an OpenGL 3.3 support.");
    return false;
  }
  contextMajor = major;
  contextMinor = minor;
  // The window is asked for the profile it has, since that can differ from the option. This flag
  // then decides which calls setInitialState, begin2D and end2D may make.
  coreProfile = renderWindow->isCoreProfileOpenGL();
  // The label given in the constructor is replaced by the real version, for example "OpenGL 3.3".
  std::snprintf(apiLabel, sizeof apiLabel, "OpenGL %d.%d", major, minor);
  WriteLog(&g_appLog, "OpenGL 3 (%d.%d) context with %s profile init ok.", major, minor,
           coreProfile ? "core" : "compatibility");
  if (cMesh::isVaoSupported())
    WriteLog(&g_appLog, "OpenGL 3 VAO (Vertex Array Objects) supported. VAO will be used for furry mesh rendering.");
  g_systemInfo.msaaSamples = NYX5_RenderWindow::getNumSamples();
  return true;
}

bool cNyx5Demo_OpenGL_3::buildPrograms(int width, int height) {
  // 3.2 and later take the "#version 150" quads, older contexts "#version 130".
  const int quadVariant = (contextMajor > 3 || contextMinor >= 2) ? 0 : 1;
  setUpPostFx(width, height, kGL3RadialBlurProgram[quadVariant], kQuadBindings);
  // The blur program is optional. Without it both locations stay -1 and the setup goes on.
  if (radialBlurProgram) {
    blurPositionLocation = radialBlurProgram->getAttribLocation("In_Position");
    blurUVLocation = radialBlurProgram->getAttribLocation("In_UV");
  }

  // The programs are built as a chain in which a failure leaves the later pointers null. The base
  // mesh program is last, so testing it covers all four.
  furShellProgram = BuildFurProgram(kGL3FurShellProgram, nullptr);
  texturedQuadProgram =
      furShellProgram ? BuildFurProgram(kGL3TexturedQuadProgram[quadVariant], kQuadBindings) : nullptr;
  colorProgram =
      texturedQuadProgram ? BuildFurProgram(kGL3ColorProgram[quadVariant], kQuadBindings) : nullptr;
  baseMeshProgram = colorProgram ? BuildFurProgram(kGL3BaseMeshProgram, nullptr) : nullptr;
  if (!baseMeshProgram) return false;
  setUpShellProgram();
  // The view matrix is fixed from here on. The projection reaches this shader later, multiplied
  // into the matrix that drawFurryObject uploads per frame.
  furShellProgram->setUniformMatrix4fv("ViewMatrix", view.m);
  // No bindings were passed for this program, so the linker chose the attribute slots and they
  // have to be looked up after the build.
  furPositionLocation = furShellProgram->getAttribLocation("In_Position");
  furNormalLocation = furShellProgram->getAttribLocation("In_Normal");
  furUVLocation = furShellProgram->getAttribLocation("In_UV");
  texturedQuadProgram->bind();
  texturedQuadProgram->setUniform1f("UVScale", 1.0f);
  texturedQuadProgram->setUniform1i("colorMap", 0);
  texturedQuadProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  quadPositionLocation = texturedQuadProgram->getAttribLocation("In_Position");
  quadUVLocation = texturedQuadProgram->getAttribLocation("In_UV");
  colorProgram->bind();
  colorProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  // The colour program draws without a texture, so a position is the one attribute it needs.
  colorPositionLocation = colorProgram->getAttribLocation("In_Position");
  baseMeshProgram->bind();
  baseMeshProgram->setUniform1f("UVScale", 1.0f);
  baseMeshProgram->setUniformMatrix4fv("ViewMatrix", view.m);
  baseMeshProgram->setUniform1i("t0", 0);
  baseMeshUniforms = ReadFurUniforms(baseMeshProgram);
  baseMeshPositionLocation = baseMeshProgram->getAttribLocation("In_Position");
  baseMeshNormalLocation = baseMeshProgram->getAttribLocation("In_Normal");
  baseMeshUVLocation = baseMeshProgram->getAttribLocation("In_UV");
  baseMeshProgram->unbind();
  return true;
}

void cNyx5Demo_OpenGL_3::setInitialState() {
  glDisable(GL_CULL_FACE);
  // glShadeModel was removed from the core profile and would raise a GL error there.
  if (!coreProfile) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
  }
}

// ---------------------------------------------------------- small operations

void cNyx5Demo_OpenGL_3::begin2D(int width, int height, float zNear, float zFar) {
  // This saves the state that the 2D pass changes, and end2D puts it back. There is a single save
  // slot, so the two calls must come in pairs and must not be nested.
  GLint value = 0;
  saved2D.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  saved2D.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
  glGetIntegerv(GL_CURRENT_PROGRAM, &value);
  saved2D.program = value;
  // The active unit is recorded before the code switches units. Read later, it would give the unit
  // selected here and not the caller's.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
  saved2D.activeTexture = value;
  // GL_TEXTURE_BINDING_2D reports on the active unit, so each unit is selected before its binding
  // is read.
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  saved2D.texture1 = value;
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  saved2D.texture0 = value;

  // Without the depth test the overlay can't be hidden behind the scene drawn before it.
  glDisable(GL_DEPTH_TEST);
  BindTextureUnit(1, 0, coreProfile);
  BindTextureUnit(0, 0, coreProfile);
  glDisable(GL_BLEND);
  g_nyx5GLEntryPoints.UseProgram(0);

  // The projection is centred on the origin: a width of 1280 gives x from -640 to 640.
  const float w = static_cast<float>(width) * 0.5f, h = static_cast<float>(height) * 0.5f;
  if (!coreProfile) {
    // The compatibility helpers draw through the fixed-function matrices.
    glDisable(GL_LIGHTING);
    // The two pushes are matched by the two pops in end2D. Leaving one out would fill the matrix
    // stack after some frames.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
  }
  renderWindow->setOrthoOpenGL(-w, w, -h, h, zNear, zFar);
  if (coreProfile) {
    // What glTranslatef(0, 0, -1) does in the compatibility profile.
    Mat44 moved = renderWindow->getOrthoMatrixOpenGL();
    // Matrices are stored by columns, so elements 12 to 15 are the translation and 8 to 11 the z
    // axis. Moving by -1 along z subtracts the z column: with m[10] = -1 and m[14] = 0, m[14]
    // becomes 1.
    for (int r = 0; r < 4; ++r) moved.m[12 + r] -= moved.m[8 + r];
    renderWindow->setOrthoMatrixOpenGL(moved);
  } else {
    glTranslatef(0.0f, 0.0f, -1.0f);
  }
}

void cNyx5Demo_OpenGL_3::end2D() {
  if (!coreProfile) {
    // The pops undo the pushes of begin2D. This relies on coreProfile being the same in both
    // calls, which holds because it is set once at context creation.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  // Both bindings are restored first and the caller's active unit last, since glBindTexture acts
  // on whichever unit is active.
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved2D.texture1));
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved2D.texture0));
  g_nyx5GLEntryPoints.ActiveTexture(static_cast<GLenum>(saved2D.activeTexture));
  g_nyx5GLEntryPoints.UseProgram(static_cast<GLuint>(saved2D.program));
  if (saved2D.blend)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  if (saved2D.depthTest)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
}

// ------------------------------------------------------------------ frame

void cNyx5Demo_OpenGL_3::drawScreenQuad(cGpuShader *program, bool blur) {
  cMeshDrawSettings quad;
  NYX5_InitMeshDrawSettings(&quad);
  quad.useNormals = 0;
  // The same quad mesh serves several programs whose attribute slots can differ, so its locations
  // are set again before each draw. The caller must pass blur as true together with the blur
  // program, or the vertices go to the wrong slots.
  quadMesh->positionLocation = blur ? blurPositionLocation : quadPositionLocation;
  quadMesh->texcoordLocation = blur ? blurUVLocation : quadUVLocation;
  // -1 marks the normal as absent, in line with useNormals being 0.
  quadMesh->normalLocation = -1;
  program->bind();
  quadMesh->renderAttribsOpenGL(&quad);
}

void cNyx5Demo_OpenGL_3::drawFurryObject() {
  placeFurryObject();
  // The product is written to the first argument. It depends on modelView, so it has to follow
  // placeFurryObject.
  projection.Mat44Multiply(modelViewProjection, modelView);
  BindTextureUnit(0, furColorTexture ? furColorTexture->glTexture : 0, coreProfile);

  // Base surface.
  setBaseSurfaceState();
  baseMeshProgram->bind();
  SetUniform1f(baseMeshUniforms.uvScale, 1.0f);
  SetUniformMatrix4(baseMeshUniforms.modelViewMatrix, modelView.m);
  SetUniformMatrix4(baseMeshUniforms.worldViewProjectionMatrix, modelViewProjection.m);
  // The locations are stored in the mesh before it is bound, because the vertex setup needs to
  // know which slots to feed. The base and shell programs may have different ones, which is why
  // the shell pass repeats this for its own mesh.
  furryMesh2->positionLocation = baseMeshPositionLocation;
  furryMesh2->normalLocation = baseMeshNormalLocation;
  furryMesh2->texcoordLocation = baseMeshUVLocation;
  drawSettings.useNormals = 1;
  drawSettings.useTexcoords = 1;
  // One instance and no patches gives a plain draw. The shells reuse these settings further down.
  drawSettings.instanceCount = 1;
  drawSettings.patches = 0;
  // The answer is read once so that bind, draw and unbind take the same route for the whole frame.
  // A core profile can't draw without a vertex array object.
  const bool vao = cMesh::isVaoSupported();
  if (vao) {
    furryMesh2->bindVAO(&drawSettings);
    furryMesh2->drawVAO(&drawSettings);
    furryMesh2->unbindVAO();
  } else {
    furryMesh2->renderAttribsOpenGL(&drawSettings);
  }

  // Shells.
  glEnable(GL_BLEND);
  // The shells cover the base surface by their alpha, so they come after it.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  furryMesh->positionLocation = furPositionLocation;
  furryMesh->normalLocation = furNormalLocation;
  furryMesh->texcoordLocation = furUVLocation;
  furShellProgram->bind();
  SetUniform1f(furShellUniforms.uvScale, 1.0f);
  SetUniformMatrix4(furShellUniforms.modelViewMatrix, modelView.m);
  SetUniformMatrix4(furShellUniforms.worldViewProjectionMatrix, modelViewProjection.m);
  SetUniform1f(furShellUniforms.elapsedTime, sceneTime);
  // The mesh is bound once outside the loop, which leaves the loop with little more than uniforms
  // and draw calls even at high shell counts.
  if (vao)
    furryMesh->bindVAO(&drawSettings);
  else
    furryMesh->bindAttribsOpenGL(&drawSettings);
  const int shells = g_app.furShellCount;
  const int layers = ActiveFurLayerCount();
  // No texture has been bound for the shells yet, and 0 stands for that, so the first one binds
  // its layer.
  GLuint bound = 0;
  for (int i = 0; i < shells; ++i) {
    setUpShell(i, shells, layers, bound);
    if (vao)
      furryMesh->drawVAO(&drawSettings);
    else
      furryMesh->drawAttribsOpenGL(&drawSettings);
  }
  if (vao)
    furryMesh->unbindVAO();
  else
    furryMesh->unbindAttribsOpenGL(&drawSettings);
  furShellProgram->unbind();
  glDisable(GL_BLEND);
  BindTextureUnit(1, 0, coreProfile);
}
