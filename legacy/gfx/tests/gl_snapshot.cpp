// Writes a picture of what the library draws, for a person to look at: a
// lit, textured torus, a line of text and a small graph, once in an OpenGL
// 3.3 compatibility context and once in a core-profile one
// ("torus_compatibility.png", "torus_core.png" in the current directory).
// Each picture is read back from its file and looked at: the torus with its
// hole and its two-coloured texture, the yellow title, the green graph and
// the red-to-blue line. Exit code 0 when both pictures were written and
// show all of it.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <stb_image.h>

#include "font.h"
#include "gpu_shader.h"
#include "matrix.h"
#include "mesh.h"
#include "nyx5_gl.h"
#include "polyline.h"
#include "render_window.h"
#include "texture.h"

namespace {

constexpr int kSize = 320;

const char kVertex[] =
    "#version 150\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Normal;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ModelViewMatrix;\n"
    "uniform mat4 WorldViewProjectionMatrix;\n"
    "out vec3 Vertex_Normal;\n"
    "out vec3 Vertex_Eye;\n"
    "out vec2 Vertex_UV;\n"
    "void main() {\n"
    "  gl_Position = WorldViewProjectionMatrix * In_Position;\n"
    "  Vertex_Normal = (ModelViewMatrix * vec4(In_Normal.xyz, 0.0)).xyz;\n"
    "  Vertex_Eye = (ModelViewMatrix * In_Position).xyz;\n"
    "  Vertex_UV = In_UV.xy;\n"
    "}\n";

const char kPixel[] =
    "#version 150\n"
    "uniform sampler2D colorMap;\n"
    "uniform vec4 LightPosition;\n"
    "in vec3 Vertex_Normal;\n"
    "in vec3 Vertex_Eye;\n"
    "in vec2 Vertex_UV;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  vec3 n = normalize(Vertex_Normal);\n"
    "  vec3 l = normalize(LightPosition.xyz - Vertex_Eye);\n"
    "  vec3 h = normalize(l + normalize(-Vertex_Eye));\n"
    "  float diffuse = max(dot(n, l), 0.0);\n"
    "  float specular = pow(max(dot(n, h), 0.0), 32.0);\n"
    "  vec3 colour = texture(colorMap, Vertex_UV * vec2(4.0, 2.0)).rgb;\n"
    "  Out_Color = vec4(colour * (0.15 + 0.85 * diffuse) + vec3(0.5 * specular), 1.0);\n"
    "}\n";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A checkerboard with a soft gradient, so that both the texture
// coordinates and the filtering show.
void MakeTexture(cTexture &texture) {
  texture.allocRGB(256, 256);
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      uint8_t *p = texture.rgb + (y * 256 + x) * 3;
      const bool light = ((x / 32) + (y / 32)) % 2 == 0;
      p[0] = uint8_t(light ? 240 : 30);
      p[1] = uint8_t(light ? 140 + x / 4 : 60);
      p[2] = uint8_t(light ? 40 : 120 + y / 4);
    }
  }
}

// Pixels of an image read from a PNG (RGB, top row first).
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char *at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

// Pixels in the rectangle [x0, x1) x [y0, y1) (y from the top) that pass.
template <class Test>
int Count(const Picture &p, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += test(p.at(x, y)) ? 1 : 0;
  return n;
}

int Distance(const unsigned char *a, const unsigned char *b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// One look at the picture: its measure against the least that passes.
bool Expect(const char *path, const char *what, double actual, double least) {
  const bool ok = actual >= least;
  std::printf("%s: %s %.3f (at least %.3f)%s\n", path, what, actual, least, ok ? "" : " - WRONG");
  return ok;
}

// The picture as written, read back from its file. Sizes and places are
// those Snapshot draws in its 320 x 320 window.
bool LooksRight(const char *path) {
  Picture p;
  int channels = 0;
  unsigned char *pixels = stbi_load(path, &p.w, &p.h, &channels, 3);
  if (!pixels || p.w != kSize || p.h != kSize) {
    std::fprintf(stderr, "%s: cannot be read back as %dx%d\n", path, kSize, kSize);
    if (pixels) stbi_image_free(pixels);
    return false;
  }
  p.rgb.assign(pixels, pixels + size_t(kSize) * kSize * 3);
  stbi_image_free(pixels);
  const unsigned char background[3] = {13, 13, 31};  // the clear colour
  // The torus: most of its box is drawn, its hole is not, and its texture
  // shows both checker colours (warm and cool).
  const int x0 = 40, y0 = 60, x1 = 280, y1 = 250;
  const double box = double(x1 - x0) * (y1 - y0);
  const int drawn = Count(p, x0, y0, x1, y1, [&](const unsigned char *c) { return Distance(c, background) > 40; });
  const int warm = Count(p, x0, y0, x1, y1, [](const unsigned char *c) { return c[0] > c[2] + 60; });
  const int cool = Count(p, x0, y0, x1, y1, [](const unsigned char *c) { return c[2] > c[0] + 40; });
  const int hole = Count(p, 150, 140, 170, 160, [&](const unsigned char *c) { return Distance(c, background) <= 24; });
  // The title in yellow along the top, the graph in green near the bottom,
  // the line red at its left end and blue at its right.
  const int yellow = Count(p, 5, 5, 300, 25, [](const unsigned char *c) { return c[0] > 200 && c[1] > 200 && c[2] < 100; });
  const int green = Count(p, 10, 255, 310, 300, [](const unsigned char *c) { return c[1] > 180 && c[0] < 120 && c[2] < 150; });
  const int red = Count(p, 20, 295, 60, 310, [](const unsigned char *c) { return c[0] > 150 && c[2] < 120; });
  const int blue = Count(p, 260, 295, 300, 310, [](const unsigned char *c) { return c[2] > 150 && c[0] < 150; });
  bool ok = true;
  ok = Expect(path, "torus: drawn share of its box", drawn / box, 0.6) && ok;
  ok = Expect(path, "torus: warm texel share", warm / box, 0.15) && ok;
  ok = Expect(path, "torus: cool texel share", cool / box, 0.15) && ok;
  ok = Expect(path, "torus: background share of the hole", hole / 400.0, 0.9) && ok;
  ok = Expect(path, "title: yellow pixels", yellow, 300) && ok;
  ok = Expect(path, "graph: green pixels", green, 200) && ok;
  ok = Expect(path, "line: red pixels at its left end", red, 40) && ok;
  ok = Expect(path, "line: blue pixels at its right end", blue, 40) && ok;
  return ok;
}

bool Snapshot(HWND hwnd, bool core, const char *path) {
  NYX5_RenderWindow window;
  if (!window.create(0, &hwnd, kSize, kSize, 3, "4X MSAA", core, false, false)) {
    std::fprintf(stderr, "%s: no OpenGL 3 context\n", path);
    return false;
  }
  int major = 0, minor = 0;
  NYX5_RenderWindow::getOpenGLVersion(major, minor);

  cGpuShader shader;
  if (!shader.loadVertexShaderFromMemory(kVertex, int(sizeof(kVertex))) ||
      !shader.loadPixelShaderFromMemory(kPixel, int(sizeof(kPixel))) || !shader.bind()) {
    std::fprintf(stderr, "%s: shader: %s\n", path, shader.getErrorLog() ? shader.getErrorLog() : "?");
    return false;
  }
  cTexture texture;
  MakeTexture(texture);
  texture.createOpenGL(true, true, 8.0f);

  cMesh torus;
  torus.createTorus(1.5f, 0.6f, 48);
  torus.positionLocation = shader.getAttribLocation("In_Position");
  torus.normalLocation = shader.getAttribLocation("In_Normal");
  torus.texcoordLocation = shader.getAttribLocation("In_UV");
  cMeshDrawSettings settings;
  NYX5_InitMeshDrawSettings(&settings);

  Mat44 projection, view, model, modelView, modelViewProjection;
  projection.Mat44Perspective(45.0f, 1.0f, 0.5f, 100.0f, 0.0f);
  const float eye[3] = {0.0f, 2.5f, 6.0f}, target[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
  view.Mat44LookAt(eye, target, up);
  model.Mat44RotationEuler(35.0f, 25.0f, 0.0f);
  view.Mat44Multiply(modelView, model);
  projection.Mat44Multiply(modelViewProjection, modelView);

  glViewport(0, 0, kSize, kSize);
  glClearColor(0.05f, 0.05f, 0.12f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, texture.getGLTexture());
  shader.bind();
  shader.setUniform1i("colorMap", 0);
  shader.setUniform4f("LightPosition", 4.0f, 6.0f, 4.0f, 1.0f);
  shader.setUniformMatrix4fv("ModelViewMatrix", modelView.m);
  shader.setUniformMatrix4fv("WorldViewProjectionMatrix", modelViewProjection.m);
  torus.renderAttribsOpenGL(&settings);
  shader.unbind();

  // Overlays in pixels: a small graph and the render window's line.
  window.setOrthoOpenGL(0.0f, float(kSize), 0.0f, float(kSize), -1.0f, 1.0f);
  glDisable(GL_DEPTH_TEST);
  cPolyline graph;
  graph.setColor(0.1f, 1.0f, 0.3f, 1.0f);
  graph.setNumPoints(60);
  for (uint32_t i = 0; i < 60; ++i) {
    const vec4 p = {20.5f + float(i) * 4.7f, 40.5f + 14.0f * std::sin(float(i) * 0.35f), 0.0f, 1.0f};
    graph.setPoint(i, &p);
  }
  graph.drawOpenGL(0, 0);
  const vec4 from = {20.5f, 18.5f, 0, 1}, to = {300.5f, 18.5f, 0, 1};
  const vec4 red = {1, 0.2f, 0.1f, 1}, blue = {0.2f, 0.4f, 1, 1};
  window.drawLineOpenGL(&from, &red, &to, &blue, 2.0f, 1, 0xFFFF);

  cFont font;
  font.createOpenGL(window.dc, 14, "Arial");
  font.setViewport(0, 0, kSize, kSize);
  font.drawTextOpenGL(10, 10, 1.0f, 1.0f, 0.0f, 1.0f, "Vexa Emberon - OpenGL %d.%d %s", major, minor,
                      core ? "core" : "compatibility");
  font.drawTextOpenGL(10, 30, 1.0f, 1.0f, 1.0f, 1.0f, "Torus: %u vertices, %u triangles",
                      torus.vertexCount, torus.faceCount);
  const GLenum error = glGetError();

  std::vector<unsigned char> pixels(size_t(kSize) * kSize * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  window.swapBuffers();
  font.release();
  torus.release();
  texture.release();
  shader.release();
  window.destroy();

  stbi_flip_vertically_on_write(1);  // OpenGL rows run bottom-up
  if (!stbi_write_png(path, kSize, kSize, 3, pixels.data(), kSize * 3)) {
    std::fprintf(stderr, "%s: not written\n", path);
    return false;
  }
  std::printf("%s: OpenGL %d.%d %s, GL error %u\n", path, major, minor, core ? "core" : "compatibility",
              unsigned(error));
  const bool looksRight = LooksRight(path);
  return error == GL_NO_ERROR && looksRight;
}

}  // namespace

int main() {
  WNDCLASSW windowClass = {};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"NYX5_GfxSnapshot";
  RegisterClassW(&windowClass);
  bool ok = true;
  const struct {
    bool core;
    const char *path;
  } pictures[] = {{false, "torus_compatibility.png"}, {true, "torus_core.png"}};
  for (const auto &picture : pictures) {
    // A window of its own for each context: a window's pixel format is set
    // once.
    HWND hwnd = CreateWindowExW(0, windowClass.lpszClassName, L"nyx5gfx snapshot",
                                WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    ok = Snapshot(hwnd, picture.core, picture.path) && ok;
    DestroyWindow(hwnd);
  }
  return ok ? 0 : 1;
}
