// The OpenGL 3 and 4 tests: the OpenGL 3 base and the Fractal Flame with
// its particle-count dialog, the OpenGL 4 base, Furry and Tessy and GF OC
// Test. The sphere tests are in test_app_gl4_spheres.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app_log.h"
#include "app_state.h"
#include "builtin_images.h"
#include "demo_data.h"
#include "fur_layer_pixels.h"
#include "font.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "nyx5_gl.h"
#include "render_window.h"
#include "resource_ids.h"
#include "test_app_gl.h"
#include "gl4_scene_helpers.h"
#include "test_shaders_gl3.h"
#include "test_shaders_gl4.h"
#include "texture.h"
#include "unattended.h"

// ---------------------------------------------------------------- OpenGL 3 base

cVexa_3DTestApp_GL3::cVexa_3DTestApp_GL3() {
  // Set in the constructor because createContext passes apiCode to the render window. A test built
  // on this class sets its own testId and texts in its own constructor, which runs later and so
  // replaces these.
  apiCode = 3;
  testId = 2100;
  setTexts("OpenGL 3 Test", "OpenGL 3 skeleton test. Does nothing...");
}

bool cVexa_3DTestApp_GL3::createContext() {
  if (!cVexa_3DTestApp_GL_Common::createContext()) return false;
  // 3.2 is refused, 3.3 and anything from 4.0 up pass. A refusal only returns false: the window
  // and context made by the base call are still there and are left to the usual release.
  if (glMajor > 3 || (glMajor == 3 && glMinor >= 3)) {
    WriteLog(&g_appLog, "%s - OpenGL 3 (%d.%d) context initialization ok.", name, glMajor, glMinor);
    return true;
  }
  ShowErrorBox("%s - this test requires an OpenGL 3.3 support.", name);
  return false;
}

const GlslProgramText &cVexa_3DTestApp_GL3::flatColorProgramText() const { return kGL3ColorProgram[0]; }
const GlslProgramText &cVexa_3DTestApp_GL3::texturedProgramText() const { return kGL3TexturedQuadProgram[0]; }
const GlslProgramText &cVexa_3DTestApp_GL3::backgroundProgramText() const { return kTestGL3VertexColorProgram; }

// Generic attributes, their locations looked up before each draw.
void cVexa_3DTestApp_GL3::renderBackgroundMesh() {
  // The locations are kept in the mesh but belong to colorShader, so they have to be looked up
  // with the program that draws. Normals and texture coordinates get -1, the value GL gives for an
  // attribute that is not there.
  backgroundMesh->positionLocation = colorShader->getAttribLocation("In_Position");
  backgroundMesh->colorLocation = colorShader->getAttribLocation("In_Color");
  backgroundMesh->normalLocation = -1;
  backgroundMesh->texcoordLocation = -1;
  backgroundMesh->renderAttribsOpenGL(&drawSettings);
}

// ---------------------------------------------------------------- Fractal Flame (2101)

namespace {

// Both ends are the identity key, so until createScene puts in random keys there is no movement
// between them.
FlameKeyAnimator IdentityAnimator() {
  return FlameKeyAnimator{0.0f, 0.5f, IdentityFlameKey(), IdentityFlameKey()};
}

// The sprite and the palette: no mipmaps, nearest filtering (the flame's
// sampler filters while it draws), anisotropy 1.
bool LoadFlameImage(int resource, cTexture *&texture) {
  // The member is set before anything can fail, so releaseScene can delete the texture after a
  // failed load.
  texture = new cTexture();
  return LoadBuiltInImage(resource, texture) && texture->createOpenGL(false, false, 1.0f);
}

}  // namespace

cVexa_3DTestApp_GL3_FractalFlame::cVexa_3DTestApp_GL3_FractalFlame() {
  testId = 2101;
  setTexts("Fractal Flame (GL3)",
           "%s: this OpenGL 3 test renders a fractal flame made up of millions of point-sprite "
           "particles. Online score: available.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/fractal-flame/");
  onlineScore = 1;
  std::snprintf(presetMsaa, sizeof presetMsaa, "%s", "Off");
  // Gives all three transforms valid values before createScene has run.
  for (int i = 0; i < 3; ++i) {
    keys[i] = IdentityFlameKey();
    animators[i] = IdentityAnimator();
  }
}

// Frees only plain memory. The GL objects are left to releaseScene, since deleting them needs a
// current context.
cVexa_3DTestApp_GL3_FractalFlame::~cVexa_3DTestApp_GL3_FractalFlame() { delete[] particleData; }

// Asks for the particle count before a start from the launcher; a start from the command line
// skips the question and keeps requestedCount. Anything but IDOK, be it the close box or a dialog
// that could not be made, means that the test does not start.
bool cVexa_3DTestApp_GL3_FractalFlame::confirmStart() {
  if (g_app.startedFromCommandLine) return true;
  HINSTANCE module = instance ? instance : GetModuleHandleA(nullptr);
  return unattended::DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_PARTICLE_COUNT), g_app.mainDialog,
                                     ParticleCountDialogProc, reinterpret_cast<LPARAM>(this)) == IDOK;
}

// One plain function serves the dialog, so the test it belongs to is kept in the dialog's user
// data. That slot is empty until WM_INITDIALOG fills it, which is why each use of test checks for
// null.
INT_PTR CALLBACK ParticleCountDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static HBRUSH brush = nullptr;  // the launcher's dark brush, made once and kept
  auto *test = reinterpret_cast<cVexa_3DTestApp_GL3_FractalFlame *>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      test = reinterpret_cast<cVexa_3DTestApp_GL3_FractalFlame *>(lParam);
      // Only WM_INITDIALOG brings the pointer in lParam; later messages use lParam for other
      // things and read it back from here.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      char text[160];
      std::snprintf(text, sizeof text, "Vexa Emberon - %s settings", test ? test->getName() : "");
      SetWindowTextA(dialog, text);
      std::snprintf(text, sizeof text, "%u", test ? test->requestedCount : 0u);
      SetDlgItemTextA(dialog, IDC_PARTICLE_COUNT, text);
      // TRUE lets the dialog manager give the focus to the first control.
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Empty to begin with, so a failed read is parsed as a text without digits and the former
        // count stays.
        char text[128] = "";
        GetDlgItemTextA(dialog, IDC_PARTICLE_COUNT, text, sizeof text);
        // A count of 0, no digits or above the cap keeps the last count.
        const uint32_t count = ParseParticleCount(text);
        if (count > 0 && test) test->requestedCount = count;
        // OK closes the dialog whether or not the typed count was taken, so createScene may run
        // with the former one.
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape's cancel is ignored (only OK and the close box end the
      // dialog), except in an unattended run, whose dialogs end by it.
      if (LOWORD(wParam) == IDCANCEL && unattended::Enabled()) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return TRUE;
    case WM_CLOSE:
      // 0 is not IDOK, so confirmStart returns false and the start is called off.
      EndDialog(dialog, 0);
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      // These messages come at every repaint. A new brush each time would use up GDI objects, as
      // Windows does not free the brush it is given.
      if (!brush) brush = CreateSolidBrush(RGB(5, 9, 17));
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(255, 255, 255));
      // The same colour as the brush, so no box of another colour shows behind the letters.
      SetBkColor(dc, RGB(5, 9, 17));
      // The colour messages are an exception among dialog messages: the brush itself is the return
      // value, not TRUE or FALSE.
      return reinterpret_cast<INT_PTR>(brush);
    }
    default:
      return FALSE;
  }
}

bool cVexa_3DTestApp_GL3_FractalFlame::createScene() {
  const auto &gl = g_nyx5GLEntryPoints;
  // The aspect ratio falls back to 1 for a height of 0, which would otherwise be a division by
  // zero; 1280 x 720 gives 1.78. The projection is sent to the program only here, so it keeps the
  // client size of this moment.
  projectionMatrix.Mat44Perspective(60.0f, clientHeight > 0 ? static_cast<float>(clientWidth) / clientHeight : 1.0f,
                                    1.0f, 100.0f, 0.0f);
  const float eye[4] = {3, 3, 5, 1}, target[4] = {0, 0, 0, 1}, up[3] = {0, 1, 0};
  std::memcpy(cameraPosition, eye, sizeof eye);
  std::memcpy(cameraTarget, target, sizeof target);
  viewMatrix.Mat44LookAt(cameraPosition, cameraTarget, up);

  static const TestProgramErrors kErrors = {"%s - %s", "%s - %s", "%s - Shader program creation failed: %s"};
  flameProgram = BuildTestProgram(name, kTestFlameProgram.vertex, kTestFlameProgram.pixel, kErrors);
  if (!flameProgram) return false;
  // Uniforms are set on the bound program and stay with it, so values that never change are sent
  // once here. The view matrix is sent again in each frame.
  flameProgram->bind();
  flameProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
  flameProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  // Units 0 and 1 must match the ones renderScene binds the sprite and the palette to.
  flameProgram->setUniform1i("fire_tex", 0);
  flameProgram->setUniform1i("pal_tex", 1);
  // -1 if the linked program has no such attribute; renderScene checks for that before it uses the
  // location.
  positionLocation = flameProgram->getAttribLocation("Position");
  seedLocation = flameProgram->getAttribLocation("Seed");
  flameProgram->unbind();

  if (!LoadFlameImage(IDR_IMAGE_PARTICLE, fireTexture)) {
    ShowErrorBox("%s - texture 1 loading failed", name);
    return false;
  }
  if (!LoadFlameImage(IDR_IMAGE_FLAME_PALETTE, paletteTexture)) {
    ShowErrorBox("%s - texture 2 loading failed", name);
    return false;
  }
  // The flame needs its own sampler because its images have no mipmaps, while the sampler that
  // createSamplers leaves on unit 1 filters between mipmap levels.
  if (gl.GenSamplers) {
    gl.GenSamplers(1, &flameSampler);
    gl.SamplerParameteri(flameSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.SamplerParameteri(flameSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.SamplerParameteri(flameSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.SamplerParameteri(flameSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.SamplerParameterf(flameSampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  }

  particleCount = FlameParticleCount(preset, requestedCount);
  // The count was checked against the cap when it was typed; the sizes are
  // 64-bit all the same, and a failed allocation ends init.
  const uint64_t bytes = FlameParticleBytes(particleCount);
  // At the 20 bytes per particle that renderScene steps by, the limit of 2,147,483,647 bytes is
  // reached at about 107 million particles. Under it the size also fits a 32-bit GLsizeiptr in the
  // cast below.
  if (particleCount == 0 || particleCount > kMaxFlameParticles || bytes > 0x7FFFFFFFu) {
    ShowErrorBox("%s - %u particles are more than this test can take.", name, particleCount);
    return false;
  }
  // Drops the array of an earlier call, so that running createScene twice does not leak it.
  delete[] particleData;
  // The nothrow form returns null instead of throwing, which leaves room for a message and an
  // orderly return.
  particleData = new (std::nothrow) FlameParticle[particleCount];
  if (!particleData) {
    ShowErrorBox("%s - not enough memory for %u particles.", name, particleCount);
    return false;
  }
  // The fixed seed makes runs with the same count start alike, so their scores can be compared.
  // The particles, the keys below and the animation steps all draw from this one stream in turn;
  // an extra draw anywhere changes all that comes after it.
  random = FlameRandom(FlameRandom::kFlameSeed);
  MakeFlameParticles(particleData, particleCount, random);

  // Clears old errors, so that the check after the upload speaks of this buffer alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  gl.GenBuffers(1, &particleBuffer);
  gl.BindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), particleData, GL_STATIC_DRAW);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  if (glGetError() == GL_OUT_OF_MEMORY) {
    ShowErrorBox("%s - not enough GPU memory for %u particles.", name, particleCount);
    return false;
  }

  for (int i = 0; i < 3; ++i) {
    animators[i].from = RandomFlameKey(random);
    animators[i].to = RandomFlameKey(random);
    // The starting keys are worked out on a copy with s at 0, which is the very start of the move,
    // without touching the animator's own s.
    FlameKeyAnimator first = animators[i];
    first.s = 0.0f;
    keys[i] = InterpolateFlameKey(first);
    animators[i].speed = 0.8f;
  }

  static const float kColors[4][4] = {
      {0.1f, 0.2f, 0.4f, 1}, {0.0f, 0.0f, 0.1f, 1}, {0.0f, 0.0f, 0.1f, 1}, {0.1f, 0.2f, 0.4f, 1}};
  std::memcpy(backgroundColors, kColors, sizeof kColors);
  // Marks the colours as changed, so it must follow the copy: code that sees the flag has to find
  // the finished values.
  backgroundDirty.store(1);
  std::snprintf(infoLine, sizeof infoLine, "%s - # points: %u", name, particleCount);
  return true;
}

void cVexa_3DTestApp_GL3_FractalFlame::releaseScene() {
  const auto &gl = g_nyx5GLEntryPoints;
  // The check also keeps DeleteBuffers from being called when no buffer was ever made, for
  // instance after an early failure. Setting the name to 0 makes a second release harmless and
  // makes renderScene return at once.
  if (particleBuffer) gl.DeleteBuffers(1, &particleBuffer);
  particleBuffer = 0;
  DeleteOwnedArray(particleData);
  DeleteOwned(flameProgram);
  DeleteOwned(fireTexture);
  DeleteOwned(paletteTexture);
  if (flameSampler && gl.DeleteSamplers) gl.DeleteSamplers(1, &flameSampler);
  flameSampler = 0;
}

void cVexa_3DTestApp_GL3_FractalFlame::renderScene(float dt) {
  if (!renderPayload.load() || !flameProgram || !particleBuffer) return;
  const auto &gl = g_nyx5GLEntryPoints;
  glPolygonMode(GL_FRONT_AND_BACK, wireframe.load() ? GL_LINE : GL_FILL);
  const float t = static_cast<float>(elapsedMs);
  // The camera circles at radius 5 once in about 31.4 seconds while its height swings twice as
  // fast. At 0 ms it is at (5, 0, 0), at 3927 ms near (3.5, 4, 3.5) and at 7854 ms near (0, 0, 5).
  // It never meets the target at the centre, so the view direction always exists. Going by
  // elapsedMs keeps the path the same at every frame rate.
  cameraPosition[0] = 5.0f * std::cos(0.0002f * t);
  cameraPosition[1] = 4.0f * std::sin(0.0004f * t);
  cameraPosition[2] = 5.0f * std::sin(0.0002f * t);
  cameraPosition[3] = 1.0f;
  const float up[3] = {0, 1, 0};
  viewMatrix.Mat44LookAt(cameraPosition, cameraTarget, up);

  Mat44 matrices[3];
  for (int i = 0; i < 3; ++i) {
    // Taken before the step, so that the frame shows the state reached so far and the step
    // prepares the next one. The step is scaled by dt, so the flame moves by time and not by frame
    // count.
    keys[i] = InterpolateFlameKey(animators[i]);
    StepFlameAnimator(animators[i], dt * 0.1f, random);
  }
  for (int i = 0; i < 3; ++i) matrices[i] = FlameKeyMatrix(keys[i]);

  // For this draw the flame's sampler replaces the ones bound by createSamplers. Unit 0 must get
  // the overlay's back afterwards.
  if (flameSampler) {
    gl.BindSampler(0, flameSampler);
    gl.BindSampler(1, flameSampler);
  }
  // The particles only add light, so none may hide another; with depth testing on, the near ones
  // would cut out those behind them and the result would depend on their order.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_POINT_SPRITE);
  // Lets the vertex shader set the size of each point; without it the fixed point size would be
  // used.
  glEnable(GL_PROGRAM_POINT_SIZE);
  gl.ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fireTexture ? fireTexture->getGLTexture() : 0);
  gl.ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, paletteTexture ? paletteTexture->getGLTexture() : 0);
  glEnable(GL_BLEND);
  // Additive blending: a white particle with alpha 0.1 adds 0.1 to what is there, so ten of them
  // on one spot reach full white.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);

  gl.BindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  if (positionLocation >= 0) {
    // A particle takes 20 bytes: four floats at offset 0 and the 32-bit seed at offset 16. Both
    // attributes step by 20, so a change to the FlameParticle layout has to be made here as well.
    gl.VertexAttribPointer(static_cast<GLuint>(positionLocation), 4, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl.EnableVertexAttribArray(static_cast<GLuint>(positionLocation));
  }
  if (seedLocation >= 0) {
    // The integer form of the call hands the seed to the shader with all its bits; the plain one
    // would turn it into a float.
    gl.VertexAttribIPointer(static_cast<GLuint>(seedLocation), 1, GL_UNSIGNED_INT, 20,
                            reinterpret_cast<const void *>(16));
    gl.EnableVertexAttribArray(static_cast<GLuint>(seedLocation));
  }
  flameProgram->bind();
  flameProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  const GLint trans = flameProgram->getUniformLocation("Trans");
  // All three matrices go out in one call that reads on from the first one's floats. This holds
  // only while Mat44 contains its 16 floats and nothing else, so that the next matrix begins 64
  // bytes later.
  if (trans >= 0) gl.UniformMatrix4fv(trans, 3, GL_FALSE, matrices[0].m);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(particleCount));
  flameProgram->unbind();

  glDisable(GL_BLEND);
  if (positionLocation >= 0) gl.DisableVertexAttribArray(static_cast<GLuint>(positionLocation));
  if (seedLocation >= 0) gl.DisableVertexAttribArray(static_cast<GLuint>(seedLocation));
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  // Unit 1 is cleared before unit 0, so unit 0 is the active one when the overlay is drawn.
  gl.ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_PROGRAM_POINT_SIZE);
  glDisable(GL_POINT_SPRITE);
  glEnable(GL_DEPTH_TEST);
  if (gl.BindSampler) {
    // The overlay's textures have no mipmaps and count on this sampler. Unit 1 is left without
    // one, so a texture bound there uses its own settings.
    gl.BindSampler(0, overlaySampler);
    gl.BindSampler(1, 0);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool cVexa_3DTestApp_GL3_FractalFlame::getScoreParams(char *text, size_t size) {
  if (!text || size == 0) return false;
  // Average, lowest and highest frame rate, then the particle count: 60, 45, 75 and one million
  // give "60_45_75_1000000". The order is part of the format, and snprintf cuts a text that does
  // not fit.
  std::snprintf(text, size, "%d_%d_%d_%u", avgFps, minFps, maxFps, particleCount);
  return true;
}

bool cVexa_3DTestApp_GL3_FractalFlame::getExtraInfo(char *text, size_t size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "\n\r- Num points: %u", particleCount);
  return true;
}

void cVexa_3DTestApp_GL3_FractalFlame::drawTestInfo() {
  if (!font) return;
  font->drawTextOpenGL(10, textCursorY, 1.0f, 0.5f, 0.0f, 1.0f, "%s", infoLine);
  // Moves the shared cursor on, so that the help text starts below this line.
  textCursorY += 20;
}

// ---------------------------------------------------------------- OpenGL 4 base

cVexa_3DTestApp_GL4::cVexa_3DTestApp_GL4() {
  // With 4 the flags in overlayPainter are true, just as for the OpenGL 3 tests.
  apiCode = 4;
  testId = 2200;
  setTexts("OpenGL 4 Test", "OpenGL 4 skeleton test. Does nothing...");
}

bool cVexa_3DTestApp_GL4::createContext() {
  if (!cVexa_3DTestApp_GL_Common::createContext()) return false;
  // Any 4.x context passes and 3.3 is refused. The common createContext is called directly, so the
  // messages of the OpenGL 3 base do not appear.
  if (glMajor > 3) {
    WriteLog(&g_appLog, "%s - OpenGL 4 (%d.%d) context initialization ok.", name, glMajor, glMinor);
    return true;
  }
  ShowErrorBox("%s - this test requires an OpenGL 4.0 support.", name);
  return false;
}

// Stage and link failure texts of GF OC Test's and Furry and Tessy's
// programs.
const TestProgramErrors kSceneErrors = {"%s - %s", "%s - %s", "%s - Shader program creation failed: %s"};

// Loads an image of the demo data into a new texture with mipmaps, which the samplers on units 1
// to 3 need. The texture is handed out even when loading fails, so the caller's releaseScene has
// to delete it. The failure text must hold one %s for the test's name.
bool LoadDataTexture(const char *testName, const char *key, const char *failure, cTexture *&texture) {
  const unsigned char *blob = nullptr;
  int size = 0;
  texture = new cTexture();
  // The order matters: each || stops at the first failure, so loadFromMemory never sees the result
  // of a failed lookup.
  if (!GetDemoBlob(key, &blob, &size) || !texture->loadFromMemory(blob, size) ||
      !texture->createOpenGL(true, true, FurTextureAnisotropy(16.0f))) {
    ShowErrorBox(failure, testName);
    return false;
  }
  return true;
}

void SetUpTessCamera(cVexa_3DTestApp &t, const float eye[4]) {
  t.projectionMatrix.Mat44Perspective(60.0f, t.clientHeight > 0 ? static_cast<float>(t.clientWidth) / t.clientHeight : 1.0f,
                                      1.0f, 500.0f, 0.0f);
  const float target[4] = {0, 0, 0, 1}, up[3] = {0, 1, 0};
  // eye is a pointer here in spite of its [4], so sizeof eye would give the size of a pointer and
  // not that of four floats.
  std::memcpy(t.cameraPosition, eye, 4 * sizeof(float));
  std::memcpy(t.cameraTarget, target, sizeof target);
  t.viewMatrix.Mat44LookAt(t.cameraPosition, t.cameraTarget, up);
  t.modelMatrix = Mat44{};
  // Mat44{} is all zeros; elements 0, 5, 10 and 15 are the diagonal, and setting them to 1 makes
  // the identity.
  t.modelMatrix.m[0] = t.modelMatrix.m[5] = t.modelMatrix.m[10] = t.modelMatrix.m[15] = 1.0f;
}

// Leaves the given unit active, so a caller that goes on to bind textures has to choose its unit
// again. With a null texture nothing changes and the unit keeps what it had.
void BindUnit(int unit, const cTexture *texture) {
  if (!texture) return;
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture->getGLTexture());
}

void UnbindUnits(int count) {
  // Counts down so that unit 0 is cleared last and stays active: a count of 4 clears 3, 2, 1 and
  // 0.
  for (int unit = count - 1; unit >= 0; --unit) {
    g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

// Stores the program's attribute locations in the mesh itself, so they hold for this program only.
// Before the same mesh is drawn with another program, this has to be called again. Colour gets -1
// because these programs are given no vertex colours.
cMeshDrawSettings MeshSettingsFor(cMesh *mesh, cGpuShader *program, bool patches) {
  cMeshDrawSettings settings;
  NYX5_InitMeshDrawSettings(&settings);
  settings.patches = patches ? 1 : 0;
  mesh->positionLocation = program->getAttribLocation("In_Position");
  mesh->normalLocation = program->getAttribLocation("In_Normal");
  mesh->texcoordLocation = program->getAttribLocation("In_UV");
  mesh->colorLocation = -1;
  return settings;
}

int PatchesPerDraw(float maxLevel) {
  // A triangle patch at level n (rounded up to even, as fractional even
  // spacing does; at most 64) makes 3 (n/2) (n/2 + 1) + 1 vertices.
  int n = maxLevel < 1.0f ? 1 : maxLevel > 64.0f ? 64 : static_cast<int>(std::ceil(maxLevel));
  // Odd levels go up by one: 5 becomes 6, 63 becomes 64, and 1 becomes 2. As the cap is even, the
  // result cannot pass 64.
  n += n & 1;
  // Level 8 gives 3 x 4 x 5 + 1 = 61 vertices and level 64 gives 3169, so the size of a batch
  // falls quickly as the level rises.
  const int vertices = 3 * (n / 2) * (n / 2 + 1) + 1;
  // Never less than one patch: a batch of 0 would keep the loop in DrawPatchBatches from moving
  // on.
  return kTessVerticesPerDraw / vertices > 0 ? kTessVerticesPerDraw / vertices : 1;
}

// Splits a mesh into draws of limited vertex output and looks at the stop flag before each one, so
// a stop request waits for one batch at most and not for the whole mesh. A null flag means that it
// is never stopped. The program and the mesh's attributes must be bound already.
void DrawPatchBatches(cMesh *mesh, float maxLevel, const std::atomic<unsigned char> *stop) {
  if (!mesh->indexBuffer || mesh->faceCount == 0) return;
  const uint32_t batch = static_cast<uint32_t>(PatchesPerDraw(maxLevel));
  // indexSize is not a number of bytes: 2 stands for 32-bit indices of 4 bytes, any other value
  // for 16-bit ones.
  const GLenum type = mesh->indexSize == 2 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  const size_t indexBytes = mesh->indexSize == 2 ? 4 : 2;
  for (uint32_t first = 0; first < mesh->faceCount && !(stop && stop->load()); first += batch) {
    // The last batch takes what remains. Ten faces in batches of four are drawn as 4, 4 and 2; the
    // third draw starts at index 24, which is byte 48 with 16-bit indices.
    const uint32_t count = mesh->faceCount - first < batch ? mesh->faceCount - first : batch;
    glDrawElements(GL_PATCHES, static_cast<GLsizei>(3 * count), type,
                   reinterpret_cast<const void *>(static_cast<uintptr_t>(3 * first) * indexBytes));
  }
}

// The program has to be bound by the caller, since only the mesh's attributes are bound here.
// maxLevel should be the higher of the inner and outer levels, or the batches come out larger than
// planned.
void DrawTessMesh(cMesh *mesh, cGpuShader *program, float maxLevel, const std::atomic<unsigned char> *stop) {
  cMeshDrawSettings settings = MeshSettingsFor(mesh, program, true);
  mesh->bindAttribsOpenGL(&settings);
  DrawPatchBatches(mesh, maxLevel, stop);
  mesh->unbindAttribsOpenGL(&settings);
}

// The same steps as DrawTessMesh without patches, for a program that has no tessellation stages.
void DrawMeshTriangles(cMesh *mesh, cGpuShader *program) {
  cMeshDrawSettings settings = MeshSettingsFor(mesh, program, false);
  mesh->bindAttribsOpenGL(&settings);
  mesh->drawAttribsOpenGL(&settings);
  mesh->unbindAttribsOpenGL(&settings);
}

// The levels are cut to whole numbers, not rounded: 7.9 is written as 7. Frame rates of 60, 45 and
// 75 with levels 16 and 8 give "60_45_75_16_8", inner before outer.
bool FormatTessScoreParams(const cVexa_3DTestApp &t, float inner, float outer, char *text, size_t size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "%d_%d_%d_%d_%d", t.avgFps, t.minFps, t.maxFps, static_cast<int>(inner),
                static_cast<int>(outer));
  return true;
}

bool FormatTessExtraInfo(float inner, float outer, char *text, size_t size) {
  if (!text || size == 0) return false;
  std::snprintf(text, size, "\n\r- Tessellation: X%d (inner), X%d (outer)", static_cast<int>(inner),
                static_cast<int>(outer));
  return true;
}

void FormatTessInfoLine(const char *name, float inner, float outer, char *line, size_t size) {
  std::snprintf(line, size, "%s - Tess level: X%d (inner), X%d (outer)", name, static_cast<int>(inner),
                static_cast<int>(outer));
}

// Moves textCursorY down by one line, so what is drawn next does not cover it. Without a font the
// cursor stays where it is.
void DrawInfoLine(cVexa_3DTestApp &t, const char *line) {
  if (!t.font) return;
  t.font->drawTextOpenGL(10, t.textCursorY, 1.0f, 0.5f, 0.0f, 1.0f, "%s", line);
  t.textCursorY += 20;
}

cVexa_3DTestApp_GL4_FurryTessyTest::cVexa_3DTestApp_GL4_FurryTessyTest() {
  testId = 2204;
  setTexts("Furry and Tessy Test (GL4)",
           "%s: this OpenGL 4 test renders a furry and tessellated object. Requires a lot of GPU "
           "processing power. Online score: N.A.");
}

bool cVexa_3DTestApp_GL4_FurryTessyTest::createScene() {
  const float eye[4] = {0, 0, 30, 1};
  SetUpTessCamera(*this, eye);
  furProgram = BuildTestProgram(name, kTestFurShellProgram, kSceneErrors);
  if (!furProgram) return false;
  furProgram->bind();
  furProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
  furProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  furProgram->setUniformMatrix4fv("ModelMatrix", modelMatrix.m);
  // The units must match those in renderScene. The fur layers are on unit 0, whose sampler works
  // without mipmaps, because createFurLayers makes none; the three loaded images have mipmaps and
  // take units 1 to 3.
  furProgram->setUniform1i("diffuseMap", 3);
  furProgram->setUniform1i("bumpMap", 1);
  furProgram->setUniform1i("normalMap", 2);
  furProgram->setUniform1i("fur_noise_map", 0);
  furProgram->setUniform1f("bumpScale", bumpScale);
  // The material colours are sent only here. The bump scale, UV scale, tessellation levels and
  // model matrix are sent again in each frame, so changes to those members take effect while the
  // test runs.
  furProgram->setUniform4f("MatAmbient", 0.8f, 0.8f, 0.8f, 1);
  furProgram->setUniform4f("MatDiffuse", 0.9f, 0.9f, 0.9f, 1);
  furProgram->setUniform4f("MatSpecular", 0.1f, 0.1f, 0.1f, 1);
  furProgram->setUniform1f("UVScale", uvScale);
  furProgram->setUniform1f("tessLevelOuter", tessLevelOuter);
  furProgram->setUniform1f("tessLevelInner", tessLevelInner);
  furProgram->unbind();

  coreProgram = BuildTestProgram(name, kTestFurCoreProgram, kSceneErrors);
  if (!coreProgram) return false;
  coreProgram->bind();
  coreProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
  coreProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  coreProgram->setUniformMatrix4fv("ModelMatrix", modelMatrix.m);
  // The same unit as in the fur program, so one binding of the diffuse texture serves both.
  coreProgram->setUniform1i("diffuseMap", 3);
  coreProgram->setUniform4f("MaterialAmbient", 0.9f, 0.6f, 0.6f, 1);
  coreProgram->setUniform4f("MaterialDiffuse", 0.95f, 0.8f, 0.8f, 1);
  coreProgram->setUniform1f("UVScale", uvScale);
  coreProgram->unbind();

  furMesh = new cMesh();
  furMesh->createTorus(10.0f, 5.0f, 20);
  coreMesh = new cMesh();
  // A little smaller than the fur's torus in both sizes, as this is the solid body that the shells
  // are drawn over.
  coreMesh->createTorus(9.8f, 4.8f, 15);
  // The chain stops at the first image that fails, so a single box is shown. What was made up to
  // then is left for releaseScene.
  if (!LoadDataTexture(name, "6133-diffuse", "%s - Diffuse texture loading failed", diffuseTexture) ||
      !LoadDataTexture(name, "6133-bump", "%s - Bump texture loading failed", bumpTexture) ||
      !LoadDataTexture(name, "6133-normal", "%s - Normal texture loading failed", normalTexture))
    return false;
  if (!createFurLayers()) return false;

  static const float kColors[4][4] = {
      {0.3f, 0.2f, 0.2f, 1}, {0.1f, 0.025f, 0.0f, 1}, {0.1f, 0.025f, 0.0f, 1}, {0.3f, 0.2f, 0.2f, 1}};
  std::memcpy(backgroundColors, kColors, sizeof kColors);
  backgroundDirty.store(1);
  FormatTessInfoLine(name, tessLevelInner, tessLevelOuter, infoLine, sizeof infoLine);
  return true;
}

// Ten layer images of 512 x 512 texels (1 MiB each); an allocation that
// fails ends init with a box instead of drawing with a missing layer.
bool cVexa_3DTestApp_GL4_FurryTessyTest::createFurLayers() {
  // Removes the layers of an earlier call first, which would otherwise leak when the array is
  // replaced.
  releaseFurLayers();
  if (furLayerCount <= 0 || furLayerSize <= 0) return false;
  // The closing () sets all pointers to null, so releasing a half-filled array meets either a
  // layer or null, never a stray value.
  furLayers = new (std::nothrow) cTexture *[furLayerCount]();
  if (!furLayers) {
    ShowErrorBox("%s - fur layer allocation failed", name);
    return false;
  }
  // Set before the loop, so that releaseFurLayers covers every slot even when a later layer fails.
  // It also keeps the real length of the array should furLayerCount change.
  furLayersMade = furLayerCount;
  for (int i = 0; i < furLayerCount; ++i) {
    cTexture *layer = new (std::nothrow) cTexture();
    if (!layer || !layer->allocRGBA(furLayerSize, furLayerSize)) {
      // This layer is not in the array yet, so releaseFurLayers would miss it. Deleting null is
      // harmless if it was the object itself that could not be allocated.
      delete layer;
      ShowErrorBox("%s - fur layer allocation failed", name);
      return false;
    }
    furLayers[i] = layer;
    // The pixels have to be written between the allocation and the upload, as createOpenGL sends
    // what rgba holds at that moment.
    FillTessFurLayer(layer->rgba, furLayerSize, i, furLayerCount, furLayerDots);
    layer->createOpenGL(false, false, 1.0f);
  }
  return true;
}

void cVexa_3DTestApp_GL4_FurryTessyTest::releaseFurLayers() {
  if (!furLayers) return;
  for (int i = 0; i < furLayersMade; ++i) DeleteOwned(furLayers[i]);
  DeleteOwnedArray(furLayers);
  furLayersMade = 0;
}

void cVexa_3DTestApp_GL4_FurryTessyTest::releaseScene() {
  DeleteOwned(furMesh);
  DeleteOwned(coreMesh);
  DeleteOwned(furProgram);
  DeleteOwned(coreProgram);
  DeleteOwned(diffuseTexture);
  DeleteOwned(bumpTexture);
  DeleteOwned(normalTexture);
  releaseFurLayers();
}

void cVexa_3DTestApp_GL4_FurryTessyTest::renderScene(float) {
  // furLayers is used without further checks below, so a scene whose layers could not be made is
  // not drawn at all.
  if (!renderPayload.load() || !furProgram || !coreProgram || !furMesh || !coreMesh || !furLayers) return;
  glPolygonMode(GL_FRONT_AND_BACK, wireframe.load() ? GL_LINE : GL_FILL);
  BindUnit(0, furLayers[0]);
  BindUnit(1, bumpTexture);
  BindUnit(2, normalTexture);
  BindUnit(3, diffuseTexture);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const float t = static_cast<float>(elapsedMs) * 0.001f;
  // The first angle swings between 70 and 110 and the second between -15 and 15, once in about 6.3
  // seconds. At time 0 they are 110 and 0.
  modelMatrix.Mat44RotationEuler(20.0f * std::cos(t) + 90.0f, 15.0f * std::sin(t), 0.0f);

  // The solid core is drawn first and without blending, so that the half-transparent shells have a
  // finished surface to mix with.
  coreProgram->bind();
  coreProgram->setUniformMatrix4fv("ModelMatrix", modelMatrix.m);
  DrawMeshTriangles(coreMesh, coreProgram);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  furProgram->bind();
  furProgram->setUniform1f("bumpScale", bumpScale);
  furProgram->setUniform1f("UVScale", uvScale);
  furProgram->setUniform1f("tessLevelOuter", tessLevelOuter);
  furProgram->setUniform1f("tessLevelInner", tessLevelInner);
  furProgram->setUniformMatrix4fv("ModelMatrix", modelMatrix.m);
  // Done once for all shells: between them only uniforms and the texture on unit 0 change, so the
  // mesh can stay bound.
  cMeshDrawSettings settings = MeshSettingsFor(furMesh, furProgram, true);
  furMesh->bindAttribsOpenGL(&settings);
  // Remembers what unit 0 holds. Neighbouring shells may share a layer, and the texture is bound
  // again only when it changes.
  const cTexture *bound = furLayers[0];
  // A stop request ends the shells (and the draws of the one under way).
  for (int i = 0; i < furPasses && !quitRequested.load(); ++i) {
    // The shells go from the inside out, as this kind of blending needs the farther-in ones drawn
    // first. With 20 passes the length goes from 0.05 of furLength to all of it; the + 1 avoids a
    // first shell of length 0 lying on the surface.
    furProgram->setUniform1f("FurLength", furLength * static_cast<float>(i + 1) / static_cast<float>(furPasses));
    furProgram->setUniform1f("Layer", static_cast<float>(i + 1) / static_cast<float>(furPasses));
    // The number of layers really made is passed, not the wanted one, as the result is used as an
    // index into that array.
    const cTexture *layer = furLayers[FurLayerForShell(i, furPasses, furLayersMade)];
    if (layer != bound) {
      BindUnit(0, layer);
      bound = layer;
    }
    // The higher of the two levels gives the batch size, so neither can push a draw past the
    // planned vertex count.
    DrawPatchBatches(furMesh, std::max(tessLevelInner, tessLevelOuter), &quitRequested);
  }
  furMesh->unbindAttribsOpenGL(&settings);
  furProgram->unbind();

  // Culling, blending and polygon mode go back to what setDefaultStates set up. Left as they are,
  // they would carry over into the overlay, and wireframe mode would turn its quads into outlines.
  glDisable(GL_CULL_FACE);
  UnbindUnits(4);
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool cVexa_3DTestApp_GL4_FurryTessyTest::getScoreParams(char *text, size_t size) {
  return FormatTessScoreParams(*this, tessLevelInner, tessLevelOuter, text, size);
}

bool cVexa_3DTestApp_GL4_FurryTessyTest::getExtraInfo(char *text, size_t size) {
  return FormatTessExtraInfo(tessLevelInner, tessLevelOuter, text, size);
}

void cVexa_3DTestApp_GL4_FurryTessyTest::drawTestInfo() { DrawInfoLine(*this, infoLine); }

// ---------------------------------------------------------------- GF OC Test (2201)

cVexa_3DTestApp_GL4_TessySphere::cVexa_3DTestApp_GL4_TessySphere() {
  testId = 2201;
  setTexts("GF OC Test (GL4)",
           "%s: this OpenGL 4 test renders a highly tessellated sphere. You can quickly test your "
           "OC settings on GeForce (Fermi and Kepler): this test fails when OC settings are too "
           "high. Online score: N.A.");
}

bool cVexa_3DTestApp_GL4_TessySphere::createScene() {
  const float eye[4] = {0, 10, 25, 1};
  SetUpTessCamera(*this, eye);
  sphereProgram = BuildTestProgram(name, kTestTessSphereProgram, kSceneErrors);
  if (!sphereProgram) return false;
  sphereProgram->bind();
  sphereProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
  sphereProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  sphereProgram->setUniformMatrix4fv("ModelMatrix", modelMatrix.m);
  // The numbers must match the BindUnit calls in renderScene. They differ from the fur test, where
  // unit 0 holds a fur layer and the diffuse map is on unit 3.
  sphereProgram->setUniform1i("diffuseMap", 0);
  sphereProgram->setUniform1i("bumpMap", 1);
  sphereProgram->setUniform1i("normalMap", 2);
  sphereProgram->setUniform1f("bumpScale", bumpScale);
  // Only a starting value: renderScene puts the light at the camera before each draw.
  sphereProgram->setUniform4f("LightPosition", 0, 50, 100, 1);
  sphereProgram->setUniform4f("LightAmbient", 0.4f, 0.2f, 0.2f, 1);
  sphereProgram->setUniform4f("LightDiffuse", 0.9f, 0.9f, 0.8f, 1);
  sphereProgram->setUniform4f("LightSpecular", 0.8f, 0.8f, 0.8f, 1);
  sphereProgram->setUniform4f("MatAmbient", 0.9f, 0.6f, 0.6f, 1);
  sphereProgram->setUniform4f("MatDiffuse", 0.95f, 0.8f, 0.8f, 1);
  sphereProgram->setUniform4f("MatSpecular", 0.1f, 0.1f, 0.1f, 1);
  sphereProgram->setUniform1f("UVScale", uvScale);
  sphereProgram->setUniform1f("tessLevelOuter", tessLevelOuter);
  sphereProgram->setUniform1f("tessLevelInner", tessLevelInner);
  sphereProgram->unbind();

  sphereMesh = new cMesh();
  sphereMesh->createSphere(10.0f, 30, 30);
  if (!LoadDataTexture(name, "2336-diffuse", "%s - Diffuse texture loading failed", diffuseTexture) ||
      !LoadDataTexture(name, "2336-bump", "%s - Bump texture loading failed", bumpTexture) ||
      !LoadDataTexture(name, "2336-normal", "%s - Normal texture loading failed", normalTexture))
    return false;

  static const float kColors[4][4] = {
      {0.6f, 0.4f, 0.4f, 1}, {0.2f, 0.05f, 0.0f, 1}, {0.2f, 0.05f, 0.0f, 1}, {0.6f, 0.4f, 0.4f, 1}};
  std::memcpy(backgroundColors, kColors, sizeof kColors);
  backgroundDirty.store(1);
  // Made once from the levels of this moment. renderScene sends the levels in each frame, but this
  // text stays as it is until the scene is created again.
  FormatTessInfoLine(name, tessLevelInner, tessLevelOuter, infoLine, sizeof infoLine);
  return true;
}

void cVexa_3DTestApp_GL4_TessySphere::releaseScene() {
  DeleteOwned(sphereMesh);
  DeleteOwned(sphereProgram);
  DeleteOwned(diffuseTexture);
  DeleteOwned(bumpTexture);
  DeleteOwned(normalTexture);
}

void cVexa_3DTestApp_GL4_TessySphere::renderScene(float) {
  if (!renderPayload.load() || !sphereProgram || !sphereMesh) return;
  glPolygonMode(GL_FRONT_AND_BACK, wireframe.load() ? GL_LINE : GL_FILL);
  BindUnit(0, diffuseTexture);
  BindUnit(1, bumpTexture);
  BindUnit(2, normalTexture);
  // BindUnit has left unit 2 active; choosing unit 0 again keeps a later plain bind from replacing
  // the normal map.
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  sphereProgram->bind();
  sphereProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  // The light hangs 5 units above the camera: with the eye at (0, 10, 25) it is at (0, 15, 25), so
  // the side that faces the viewer is lit.
  sphereProgram->setUniform4f("LightPosition", cameraPosition[0], cameraPosition[1] + 5.0f, cameraPosition[2], 1);
  sphereProgram->setUniform1f("bumpScale", bumpScale);
  sphereProgram->setUniform1f("UVScale", uvScale);
  sphereProgram->setUniform1f("tessLevelOuter", tessLevelOuter);
  sphereProgram->setUniform1f("tessLevelInner", tessLevelInner);
  const float e = static_cast<float>(elapsedMs) * 0.002f;
  // Each axis turns at its own speed, so the sphere tumbles instead of spinning about one line.
  // After 1000 ms e is 2 and the angles are 22, 46 and 14.
  modelMatrix.Mat44RotationEuler(11.0f * e, 23.0f * e, 7.0f * e);
  sphereProgram->setUniformMatrix4fv("ModelMatrix", modelMatrix.m);
  // quitRequested is looked at between batches, so a stop takes effect in the middle of a frame
  // even at high tessellation levels.
  DrawTessMesh(sphereMesh, sphereProgram, std::max(tessLevelInner, tessLevelOuter), &quitRequested);
  sphereProgram->unbind();
  glDisable(GL_CULL_FACE);
  UnbindUnits(3);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool cVexa_3DTestApp_GL4_TessySphere::getScoreParams(char *text, size_t size) {
  return FormatTessScoreParams(*this, tessLevelInner, tessLevelOuter, text, size);
}

bool cVexa_3DTestApp_GL4_TessySphere::getExtraInfo(char *text, size_t size) {
  return FormatTessExtraInfo(tessLevelInner, tessLevelOuter, text, size);
}

void cVexa_3DTestApp_GL4_TessySphere::drawTestInfo() { DrawInfoLine(*this, infoLine); }
