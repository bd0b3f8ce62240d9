// The OpenGL 3 and 4 tests: the OpenGL 3 base and the Fractal Flame with
// its particle-count dialog; the OpenGL 4 objects' texts, ids and preset
// antialiasing, which the launcher and a run without the GUI need from
// start-up on.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app_log.h"
#include "app_state.h"
#include "builtin_images.h"
#include "font.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "nyx5_gl.h"
#include "render_window.h"
#include "resource_ids.h"
#include "test_app_gl.h"
#include "test_shaders_gl3.h"
#include "texture.h"
#include "unattended.h"

// ---------------------------------------------------------------- OpenGL 3 base

cVexa_3DTestApp_GL3::cVexa_3DTestApp_GL3() {
  apiCode = 3;
  testId = 2100;
  setTexts("OpenGL 3 Test", "OpenGL 3 skeleton test. Does nothing...");
}

bool cVexa_3DTestApp_GL3::createContext() {
  if (!cVexa_3DTestApp_GL_Common::createContext()) return false;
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
  backgroundMesh->positionLocation = colorShader->getAttribLocation("In_Position");
  backgroundMesh->colorLocation = colorShader->getAttribLocation("In_Color");
  backgroundMesh->normalLocation = -1;
  backgroundMesh->texcoordLocation = -1;
  backgroundMesh->renderAttribsOpenGL(&drawSettings);
}

// ---------------------------------------------------------------- Fractal Flame (2101)

namespace {

FlameKeyAnimator IdentityAnimator() {
  return FlameKeyAnimator{0.0f, 0.5f, IdentityFlameKey(), IdentityFlameKey()};
}

// The sprite and the palette: no mipmaps, nearest filtering (the flame's
// sampler filters while it draws), anisotropy 1.
bool LoadFlameImage(int resource, cTexture *&texture) {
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
  for (int i = 0; i < 3; ++i) {
    keys[i] = IdentityFlameKey();
    animators[i] = IdentityAnimator();
  }
}

cVexa_3DTestApp_GL3_FractalFlame::~cVexa_3DTestApp_GL3_FractalFlame() { delete[] particleData; }

bool cVexa_3DTestApp_GL3_FractalFlame::confirmStart() {
  if (g_app.startedFromCommandLine) return true;
  HINSTANCE module = instance ? instance : GetModuleHandleA(nullptr);
  return unattended::DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_PARTICLE_COUNT), g_app.mainDialog,
                                     ParticleCountDialogProc, reinterpret_cast<LPARAM>(this)) == IDOK;
}

INT_PTR CALLBACK ParticleCountDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static HBRUSH brush = nullptr;  // the launcher's dark brush, made once and kept
  auto *test = reinterpret_cast<cVexa_3DTestApp_GL3_FractalFlame *>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      test = reinterpret_cast<cVexa_3DTestApp_GL3_FractalFlame *>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      char text[160];
      std::snprintf(text, sizeof text, "Vexa Emberon - %s settings", test ? test->getName() : "");
      SetWindowTextA(dialog, text);
      std::snprintf(text, sizeof text, "%u", test ? test->requestedCount : 0u);
      SetDlgItemTextA(dialog, IDC_PARTICLE_COUNT, text);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char text[128] = "";
        GetDlgItemTextA(dialog, IDC_PARTICLE_COUNT, text, sizeof text);
        // A count of 0, no digits or above the cap keeps the last count.
        const uint32_t count = ParseParticleCount(text);
        if (count > 0 && test) test->requestedCount = count;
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
      EndDialog(dialog, 0);
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      if (!brush) brush = CreateSolidBrush(RGB(5, 9, 17));
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, RGB(5, 9, 17));
      return reinterpret_cast<INT_PTR>(brush);
    }
    default:
      return FALSE;
  }
}

bool cVexa_3DTestApp_GL3_FractalFlame::createScene() {
  const auto &gl = g_nyx5GLEntryPoints;
  projectionMatrix.Mat44Perspective(60.0f, clientHeight > 0 ? static_cast<float>(clientWidth) / clientHeight : 1.0f,
                                    1.0f, 100.0f, 0.0f);
  const float eye[4] = {3, 3, 5, 1}, target[4] = {0, 0, 0, 1}, up[3] = {0, 1, 0};
  std::memcpy(cameraPosition, eye, sizeof eye);
  std::memcpy(cameraTarget, target, sizeof target);
  viewMatrix.Mat44LookAt(cameraPosition, cameraTarget, up);

  static const TestProgramErrors kErrors = {"%s - %s", "%s - %s", "%s - Shader program creation failed: %s"};
  flameProgram = BuildTestProgram(name, kTestFlameProgram.vertex, kTestFlameProgram.pixel, kErrors);
  if (!flameProgram) return false;
  flameProgram->bind();
  flameProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
  flameProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  flameProgram->setUniform1i("fire_tex", 0);
  flameProgram->setUniform1i("pal_tex", 1);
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
  if (particleCount == 0 || particleCount > kMaxFlameParticles || bytes > 0x7FFFFFFFu) {
    ShowErrorBox("%s - %u particles are more than this test can take.", name, particleCount);
    return false;
  }
  delete[] particleData;
  particleData = new (std::nothrow) FlameParticle[particleCount];
  if (!particleData) {
    ShowErrorBox("%s - not enough memory for %u particles.", name, particleCount);
    return false;
  }
  random = FlameRandom(FlameRandom::kFlameSeed);
  MakeFlameParticles(particleData, particleCount, random);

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
    FlameKeyAnimator first = animators[i];
    first.s = 0.0f;
    keys[i] = InterpolateFlameKey(first);
    animators[i].speed = 0.8f;
  }

  static const float kColors[4][4] = {
      {0.1f, 0.2f, 0.4f, 1}, {0.0f, 0.0f, 0.1f, 1}, {0.0f, 0.0f, 0.1f, 1}, {0.1f, 0.2f, 0.4f, 1}};
  std::memcpy(backgroundColors, kColors, sizeof kColors);
  backgroundDirty.store(1);
  std::snprintf(infoLine, sizeof infoLine, "%s - # points: %u", name, particleCount);
  return true;
}

void cVexa_3DTestApp_GL3_FractalFlame::releaseScene() {
  const auto &gl = g_nyx5GLEntryPoints;
  if (particleBuffer) gl.DeleteBuffers(1, &particleBuffer);
  particleBuffer = 0;
  delete[] particleData;
  particleData = nullptr;
  DeleteTestProgram(flameProgram);
  DeleteTestTexture(fireTexture);
  DeleteTestTexture(paletteTexture);
  if (flameSampler && gl.DeleteSamplers) gl.DeleteSamplers(1, &flameSampler);
  flameSampler = 0;
}

void cVexa_3DTestApp_GL3_FractalFlame::renderScene(float dt) {
  if (!renderPayload.load() || !flameProgram || !particleBuffer) return;
  const auto &gl = g_nyx5GLEntryPoints;
  glPolygonMode(GL_FRONT_AND_BACK, wireframe.load() ? GL_LINE : GL_FILL);
  const float t = static_cast<float>(elapsedMs);
  cameraPosition[0] = 5.0f * std::cos(0.0002f * t);
  cameraPosition[1] = 4.0f * std::sin(0.0004f * t);
  cameraPosition[2] = 5.0f * std::sin(0.0002f * t);
  cameraPosition[3] = 1.0f;
  const float up[3] = {0, 1, 0};
  viewMatrix.Mat44LookAt(cameraPosition, cameraTarget, up);

  Mat44 matrices[3];
  for (int i = 0; i < 3; ++i) {
    keys[i] = InterpolateFlameKey(animators[i]);
    StepFlameAnimator(animators[i], dt * 0.1f, random);
  }
  for (int i = 0; i < 3; ++i) matrices[i] = FlameKeyMatrix(keys[i]);

  if (flameSampler) {
    gl.BindSampler(0, flameSampler);
    gl.BindSampler(1, flameSampler);
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_POINT_SPRITE);
  glEnable(GL_PROGRAM_POINT_SIZE);
  gl.ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fireTexture ? fireTexture->getGLTexture() : 0);
  gl.ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, paletteTexture ? paletteTexture->getGLTexture() : 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);

  gl.BindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  if (positionLocation >= 0) {
    gl.VertexAttribPointer(static_cast<GLuint>(positionLocation), 4, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl.EnableVertexAttribArray(static_cast<GLuint>(positionLocation));
  }
  if (seedLocation >= 0) {
    gl.VertexAttribIPointer(static_cast<GLuint>(seedLocation), 1, GL_UNSIGNED_INT, 20,
                            reinterpret_cast<const void *>(16));
    gl.EnableVertexAttribArray(static_cast<GLuint>(seedLocation));
  }
  flameProgram->bind();
  flameProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  const GLint trans = flameProgram->getUniformLocation("Trans");
  if (trans >= 0) gl.UniformMatrix4fv(trans, 3, GL_FALSE, matrices[0].m);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(particleCount));
  flameProgram->unbind();

  glDisable(GL_BLEND);
  if (positionLocation >= 0) gl.DisableVertexAttribArray(static_cast<GLuint>(positionLocation));
  if (seedLocation >= 0) gl.DisableVertexAttribArray(static_cast<GLuint>(seedLocation));
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_PROGRAM_POINT_SIZE);
  glDisable(GL_POINT_SPRITE);
  glEnable(GL_DEPTH_TEST);
  if (gl.BindSampler) {
    gl.BindSampler(0, overlaySampler);
    gl.BindSampler(1, 0);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool cVexa_3DTestApp_GL3_FractalFlame::getScoreParams(char *text, size_t size) {
  if (!text || size == 0) return false;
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
  textCursorY += 20;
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
