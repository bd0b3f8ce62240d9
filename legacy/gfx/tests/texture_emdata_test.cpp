// A JPEG from the data library, decoded, uploaded and drawn on a quad: the
// picture comes out upright and texel for texel.
#ifdef NYX5GFX_TESTS_WITH_EMDATA

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <string>

#include "data_library_binding.h"
#include "gl_test_support.h"
#include "gpu_shader.h"
#include "mesh.h"
#include "render_target.h"
#include "texture.h"

using namespace gltest;

namespace {

// Stretches positions from 0..1 to clip space -1..1 (0 goes to -1, 0.5 to 0, 1 to 1), so a quad
// spanning 0..1 covers the whole viewport.
const char kVertex[] =
    "#version 330\n"
    "in vec4 In_Position; in vec4 In_UV;\n"
    "out vec2 uv;\n"
    "void main() { gl_Position = vec4(In_Position.xy * 2.0 - 1.0, 0.0, 1.0); uv = In_UV.xy; }\n";
const char kPixel[] =
    "#version 330\n"
    "uniform sampler2D colorMap;\n"
    "in vec2 uv; out vec4 Out_Color;\n"
    "void main() { Out_Color = texture(colorMap, uv); }\n";

// Binds the data library anew for each test. A fatal failure in SetUp skips the test body, but
// TearDown still runs, so the unbind also follows a failed bind.
class EmdataTexture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(DataLibraryBindResult::kOk,
              BindDataLibrary("emdata.dll", kEmdataExportNames, &binding));
  }
  void TearDown() override { UnbindDataLibrary(&binding); }
  DataLibraryBinding binding;
};

TEST_F(EmdataTexture, JpegBlobDrawnOnAQuad) {
  // Declared first so that it is destroyed last: the shader and the target below need a current
  // context while they go.
  GLContext gl(3, true);
  ASSERT_TRUE(gl.ok());
  cGpuShader shader;
  // sizeof counts the terminating zero, so the size passed is one more than the length of the
  // source text.
  ASSERT_TRUE(shader.loadVertexShaderFromMemory(kVertex, int(sizeof(kVertex))));
  ASSERT_TRUE(shader.loadPixelShaderFromMemory(kPixel, int(sizeof(kPixel))));
  ASSERT_TRUE(shader.bind()) << (shader.getErrorLog() ? shader.getErrorLog() : "");
  cRenderTarget target;
  ASSERT_TRUE(target.createColorTargetOpenGL(64, 64));

  for (const char *key : {"2336-diffuse", "VEXA_LOGO_03"}) {
    SCOPED_TRACE(key);
    const int size = binding.blobSize(key);
    const auto *blob = static_cast<const uint8_t *>(binding.blobData(key));
    ASSERT_GT(size, 0);
    ASSERT_NE(nullptr, blob);

    // The oracle: the same bytes decoded here, top row first.
    int w = 0, h = 0, channels = 0;
    // The final 3 forces three bytes per pixel whatever the file holds, which is why the lookup
    // below multiplies by 3 and not by channels.
    stbi_uc *image = stbi_load_from_memory(blob, size, &w, &h, &channels, 3);
    ASSERT_NE(nullptr, image);

    cTexture texture;
    ASSERT_TRUE(texture.loadFromMemory(blob, size));
    EXPECT_EQ(uint32_t(w), texture.width);
    EXPECT_EQ(uint32_t(h), texture.height);
    ASSERT_TRUE(texture.createOpenGL(false, false, 1.0f));  // nearest: texel for texel

    cMesh quad;
    quad.createQuad();
    quad.positionLocation = shader.getAttribLocation("In_Position");
    quad.texcoordLocation = shader.getAttribLocation("In_UV");
    cMeshDrawSettings settings;
    NYX5_InitMeshDrawSettings(&settings);
    settings.useNormals = 0;

    target.bind();
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    shader.bind();
    // Sampler value 0 means texture unit 0, the active unit of a new context, and the one
    // glBindTexture below then fills.
    shader.setUniform1i("colorMap", 0);
    glBindTexture(GL_TEXTURE_2D, texture.getGLTexture());
    ASSERT_TRUE(quad.renderAttribsOpenGL(&settings));
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    // Window pixel (x, y) samples texel (x + 0.5) / 64 of the width, from
    // the bottom; the image's top row is at the top.
    for (int y : {1, 20, 40, 62}) {
      for (int x : {2, 31, 60}) {
        const int tx = int((x + 0.5f) / 64.0f * float(w));
        // ty counts from the bottom and the decoded image from the top, hence h - 1 - ty. For a
        // 128 x 128 image, pixel (31, 1) gives tx = 63 and ty = 3, which is row 124 of the image.
        const int ty = int((y + 0.5f) / 64.0f * float(h));
        const stbi_uc *p = image + (size_t(h - 1 - ty) * size_t(w) + size_t(tx)) * 3;
        // Alpha is 255 because the picture has three channels and sampling supplies 1.0 for the
        // fourth.
        EXPECT_TRUE(PixelNear(x, y, {p[0], p[1], p[2], 255}, 1));
      }
    }
    target.unbind();
    stbi_image_free(image);
    quad.releaseOpenGL();
    texture.releaseOpenGL();
  }
}

}  // namespace

#endif  // NYX5GFX_TESTS_WITH_EMDATA
