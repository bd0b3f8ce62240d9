// The fur burn-in on an OpenGL 2.0 context (API code 2).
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

// The light and material colours are RGBA. Light 0 is a red lamp and light 1 a mostly blue one,
// while the material stays a neutral grey, so the hue of the fixed-function lighting comes from
// the lights.
const float kLight0Ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float kLight0Diffuse[4] = {0.9f, 0.0f, 0.0f, 1.0f};
const float kLight1Ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float kLight1Diffuse[4] = {0.0f, 0.4f, 1.0f, 1.0f};
const float kMaterialAmbient[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const float kMaterialDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};

}  // namespace

cNyx5Demo_OpenGL_2::cNyx5Demo_OpenGL_2() : cNyx5Demo_OpenGL(2, "OpenGL 2", "GL2") {}

cNyx5Demo_OpenGL_2::~cNyx5Demo_OpenGL_2() {}

// ------------------------------------------------------------------ init

bool cNyx5Demo_OpenGL_2::createContext(HWND window, int width, int height) {
  // The window class takes a pointer to the handle, so it gets the address of a local copy. The
  // false after the antialiasing mode is the core profile flag: this path loads matrices and
  // lights through fixed-function calls, which a core profile doesn't have.
  HWND target = window;
  if (!renderWindow->create(0, &target, width, height, 2, g_runOptions.aa_mode, false,
                            g_runParams.fullscreen != 0, g_runOptions.render_post_fx != 0)) {
    ShowErrorBox("OpenGL 2 window creation failed!");
    return false;
  }
  // With vertical sync off, the frame rate is not held to the display's refresh.
  renderWindow->setSwapInterval(false);

  int major = 1, minor = 0;
  // The driver may return another version than the one requested, so the live context is asked.
  // 2.1 passes, 1.5 is turned away.
  if (!NYX5_RenderWindow::getOpenGLVersion(major, minor) || major < 2) {
    ShowErrorBox("This test requires at least an OpenGL 2.0 support.");
    return false;
  }
  contextMajor = major;
  contextMinor = minor;
  WriteLog(&g_appLog, "OpenGL 2 (%d.%d) context init ok.", major, minor);
  // glGetString returns null on failure, so each string is tested before it reaches a %s.
  if (const GLubyte *s = glGetString(GL_VERSION)) WriteLog(&g_appLog, "OpenGL version: %s", s);
  if (const GLubyte *s = glGetString(GL_VENDOR)) WriteLog(&g_appLog, "OpenGL vendor: %s", s);
  if (const GLubyte *s = glGetString(GL_RENDERER)) WriteLog(&g_appLog, "OpenGL renderer: %s", s);
  g_systemInfo.msaaSamples = NYX5_RenderWindow::getNumSamples();
  return true;
}

bool cNyx5Demo_OpenGL_2::buildPrograms(int width, int height) {
  // The result of the post-processing setup isn't checked here: a missing blur program does not
  // stop the demo, while a missing fur program does.
  setUpPostFx(width, height, kGL2RadialBlurProgram, nullptr);

  // Each program is built only if the one before it succeeded, so the last pointer answers for all
  // four. If the base mesh program fails, the two after it stay null and the test on colorProgram
  // ends the setup.
  furShellProgram = BuildFurProgram(kGL2FurShellProgram, nullptr);
  baseMeshProgram = furShellProgram ? BuildFurProgram(kGL2BaseMeshProgram, nullptr) : nullptr;
  texturedQuadProgram = baseMeshProgram ? BuildFurProgram(kGL2TexturedQuadProgram, nullptr) : nullptr;
  colorProgram = texturedQuadProgram ? BuildFurProgram(kGL2ColorProgram, nullptr) : nullptr;
  if (!colorProgram) return false;
  setUpShellProgram();
  // View and projection are uploaded once, so both must be final before this method runs.
  // drawFurryObject sends the model matrix again for each frame.
  furShellProgram->setUniformMatrix4fv("projectionMatrix", projection.m);
  furShellProgram->setUniformMatrix4fv("viewMatrix", view.m);
  baseMeshProgram->bind();
  baseMeshProgram->setUniform1f("UVScale", 1.0f);
  baseMeshProgram->setUniform1i("colorMap", 0);
  baseMeshProgram->setUniformMatrix4fv("projectionMatrix", projection.m);
  baseMeshProgram->setUniformMatrix4fv("viewMatrix", view.m);
  baseMeshUniforms = ReadFurUniforms(baseMeshProgram);
  texturedQuadProgram->bind();
  // A sampler uniform holds a texture unit number, not a texture name, so 0 means whatever is
  // bound to unit 0 at draw time.
  texturedQuadProgram->setUniform1i("colorMap", 0);
  texturedQuadProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  colorProgram->bind();
  colorProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  colorProgram->unbind();
  return true;
}

void cNyx5Demo_OpenGL_2::setInitialState() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
}

// ---------------------------------------------------------- small operations

void cNyx5Demo_OpenGL_2::begin2D(int width, int height, float zNear, float zFar) {
  Begin2DCompatOpenGL(renderWindow, width, height, zNear, zFar);
}

void cNyx5Demo_OpenGL_2::end2D() { End2DCompatOpenGL(); }

// ------------------------------------------------------------------ frame

void cNyx5Demo_OpenGL_2::beginFrame(int msaaSamples) {
  // A count of 0 or 1 means no multisampling and leaves the GL state as it was.
  if (msaaSamples > 1) glEnable(GL_MULTISAMPLE);
}

// The blur flag is unused because this mesh path needs no attribute locations. The OpenGL 3
// version uses the flag to choose between two sets of them.
void cNyx5Demo_OpenGL_2::drawScreenQuad(cGpuShader *program, bool /*blur*/) {
  program->bind();
  cMeshDrawSettings quad;
  NYX5_InitMeshDrawSettings(&quad);
  quad.useNormals = 0;
  quadMesh->renderOpenGL(&quad);
}

void cNyx5Demo_OpenGL_2::drawFurryObject() {
  // The object is placed first, because the matrices loaded and uploaded below depend on its
  // current position.
  placeFurryObject();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection.m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelView.m);

  BindTextureUnit(0, furColorTexture ? furColorTexture->glTexture : 0, false);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  // Only colours are set, no GL_POSITION, so the model-view matrix loaded above doesn't transform
  // anything here.
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLight0Ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLight0Diffuse);
  glLightfv(GL_LIGHT1, GL_AMBIENT, kLight1Ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, kLight1Diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kMaterialAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kMaterialDiffuse);

  // Base surface.
  setBaseSurfaceState();
  drawSettings.useNormals = 1;
  drawSettings.useTexcoords = 1;
  baseMeshProgram->bind();
  SetUniformMatrix4(baseMeshUniforms.modelMatrix, model.m);
  SetUniform1f(baseMeshUniforms.uvScale, 1.0f);
  furryMesh2->renderOpenGL(&drawSettings);

  // Shells: the mesh is bound once, each shell sets two uniforms and, when
  // its layer differs from the last one, the layer texture.
  glEnable(GL_BLEND);
  // The shells are blended over what is already in the colour buffer, so the base surface has to
  // be drawn before them.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  furryMesh->bindOpenGL(&drawSettings);
  furShellProgram->bind();
  SetUniformMatrix4(furShellUniforms.modelMatrix, model.m);
  SetUniform1f(furShellUniforms.elapsedTime, sceneTime);
  SetUniform1f(furShellUniforms.uvScale, 1.0f);
  const int shells = g_app.furShellCount;
  const int layers = ActiveFurLayerCount();
  // Zero is not a name glGenTextures hands out, so the first shell's layer counts as a change and
  // gets bound. With no shells the loop is skipped and the bare base surface remains.
  GLuint bound = 0;
  for (int i = 0; i < shells; ++i) {
    setUpShell(i, shells, layers, bound);
    furryMesh->drawOpenGL(&drawSettings);
  }
  furryMesh->unbindOpenGL(&drawSettings);
  furShellProgram->unbind();
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // Texture unit 1 and both lights are cleared again, so that later fixed-function drawing of
  // overlays doesn't inherit them.
  BindTextureUnit(1, 0, false);
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHT1);
}
