/*
 * Checks cTexture in three stages: operations on its pixel buffers in memory, decoding of encoded
 * images into them, and uploads to OpenGL that are read back and compared. The first two stages
 * need no context, while the upload tests open a GLContext before they touch a texture. Two
 * buffers, rgb and rgba, share one width and height, and much of the checking concerns which of
 * them survives a call and which one an upload reads. Source images are encoded in memory by
 * stb_image_write, so the expected texels are known without image files.
 */
#include "texture.h"

#include <stb_image.h>

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <string>
#include <vector>

#include "gl_test_support.h"

using namespace gltest;

namespace {

// Encodes tightly packed RGB, top row first, and returns the file's bytes. PNG gives the exact
// pixels back; JPEG is lossy even at quality 100, so its callers must compare with a tolerance.
std::vector<uint8_t> Encode(bool jpeg, int w, int h, const std::vector<uint8_t> &rgb) {
  std::vector<uint8_t> out;
  // The writers may call this several times for one image, so each piece is appended. It captures
  // nothing, as it must convert to a plain function pointer; the output vector travels through
  // context instead.
  auto sink = [](void *context, void *data, int size) {
    auto *bytes = static_cast<std::vector<uint8_t> *>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
  };
  if (jpeg) {
    stbi_write_jpg_to_func(sink, &out, w, h, 3, rgb.data(), 100);
  } else {
    stbi_write_png_to_func(sink, &out, w, h, 3, rgb.data(), w * 3);
  }
  return out;
}

std::vector<uint8_t> Bytes(const uint8_t *p, size_t n) {
  return std::vector<uint8_t>(p, p + n);
}

// The pixel operations, one table: the buffer each starts from, the
// operation, and the bytes (and result) expected.
TEST(TexturePixels, Operations) {
  // op is a plain function pointer, so the lambdas in the table cannot capture and each holds its
  // own key colour. result is what op must return, and endRGBA says which buffer must hold the
  // expected bytes afterwards.
  struct Case {
    const char *note;
    uint32_t w, h;
    bool startRGBA;
    std::vector<uint8_t> start;
    bool (*op)(cTexture &);
    bool result;
    bool endRGBA;
    std::vector<uint8_t> expected;
  };
  // The key tolerance is inclusive per channel: a difference of 10 is keyed, 11 is not. In byte
  // arithmetic 250 + 10 would wrap to 4 and 5 - 10 to 251, which the two wrap rows rule out.
  // Luminance (0 + 10 + 20) / 3 = 10 is below 11, so it replaces alpha 200; at the limit itself
  // alpha stays. Fill turns 0.5 into 127.5, cut to 127, and clamps 1.2 to 255 and -0.3 to 0.
  const Case cases[] = {
      {"key (0,0,0) tolerance 10: (5,10,0) keyed, (5,11,0) not", 2, 1, false,
       {5, 10, 0, 5, 11, 0},
       [](cTexture &t) { static const uint8_t k[3] = {0, 0, 0}; return t.rgbToRgba(k, 10); },
       true, true, {5, 10, 0, 0, 5, 11, 0, 255}},
      {"no key: everything opaque", 2, 1, false, {0, 0, 0, 9, 9, 9},
       [](cTexture &t) { return t.rgbToRgba(nullptr, 10); }, true, true,
       {0, 0, 0, 255, 9, 9, 9, 255}},
      {"key near 255 does not wrap", 1, 1, false, {255, 255, 255},
       [](cTexture &t) { static const uint8_t k[3] = {250, 250, 250}; return t.rgbToRgba(k, 10); },
       true, true, {255, 255, 255, 0}},
      {"key near 0 does not wrap", 2, 1, false, {0, 0, 0, 16, 0, 0},
       [](cTexture &t) { static const uint8_t k[3] = {5, 5, 5}; return t.rgbToRgba(k, 10); },
       true, true, {0, 0, 0, 0, 16, 0, 0, 255}},
      {"already RGBA: unchanged", 1, 1, true, {1, 2, 3, 4},
       [](cTexture &t) { return t.rgbToRgba(nullptr, 0); }, true, true, {1, 2, 3, 4}},
      {"alpha from luminance 64: 60 below, 64 not", 2, 1, true, {60, 60, 60, 255, 64, 64, 64, 255},
       [](cTexture &t) { return t.setAlphaFromLuminance(64); }, true, true,
       {60, 60, 60, 60, 64, 64, 64, 255}},
      {"luminance is the integer mean", 1, 1, true, {0, 10, 20, 200},
       [](cTexture &t) { return t.setAlphaFromLuminance(11); }, true, true, {0, 10, 20, 10}},
      {"flip height 0", 2, 0, false, {},
       [](cTexture &t) { return t.flipVertical(); }, true, false, {}},
      {"flip height 1", 2, 1, false, {1, 2, 3, 4, 5, 6},
       [](cTexture &t) { return t.flipVertical(); }, true, false, {1, 2, 3, 4, 5, 6}},
      {"flip height 2", 1, 2, false, {1, 2, 3, 4, 5, 6},
       [](cTexture &t) { return t.flipVertical(); }, true, false, {4, 5, 6, 1, 2, 3}},
      {"flip height 3 keeps the middle row", 1, 3, false, {1, 1, 1, 2, 2, 2, 3, 3, 3},
       [](cTexture &t) { return t.flipVertical(); }, true, false, {3, 3, 3, 2, 2, 2, 1, 1, 1}},
      {"flip needs the RGB buffer", 1, 1, true, {1, 2, 3, 4},
       [](cTexture &t) { return t.flipVertical(); }, false, true, {1, 2, 3, 4}},
      {"swap red and blue RGB", 1, 1, false, {1, 2, 3},
       [](cTexture &t) { return t.swapRedBlueRGB(); }, true, false, {3, 2, 1}},
      {"swap red and blue RGBA", 1, 1, true, {1, 2, 3, 4},
       [](cTexture &t) { return t.swapRedBlueRGBA(); }, true, true, {3, 2, 1, 4}},
      {"fill truncates and clamps", 1, 1, true, {0, 0, 0, 0},
       [](cTexture &t) { return t.fillRGBA(0.5f, 1.2f, -0.3f, 1.0f); }, true, true,
       {127, 255, 0, 255}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    cTexture t;
    if (c.startRGBA) {
      ASSERT_TRUE(t.allocRGBA(c.w, c.h));
      if (!c.start.empty()) std::memcpy(t.rgba, c.start.data(), c.start.size());
    } else {
      // The height 0 row needs this to succeed with a non-null buffer even for no pixels, since
      // rgb is checked against null after the operation.
      ASSERT_TRUE(t.allocRGB(c.w, c.h));
      // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
      if (!c.start.empty()) std::memcpy(t.rgb, c.start.data(), c.start.size());
    }
    EXPECT_EQ(c.result, c.op(t));
    if (c.endRGBA) {
      ASSERT_NE(nullptr, t.rgba);
      EXPECT_EQ(GLenum(GL_RGBA), t.pixelFormat);
      EXPECT_EQ(c.expected, Bytes(t.rgba, c.expected.size()));
      // Only rows that began with RGB can show the conversion freeing its source; the others never
      // had an RGB buffer.
      if (!c.startRGBA) {
        EXPECT_EQ(nullptr, t.rgb) << "the RGB buffer is freed";
      }
    } else {
      ASSERT_NE(nullptr, t.rgb);
      EXPECT_EQ(c.expected, Bytes(t.rgb, c.expected.size()));
    }
  }
}

// Runs in sequence on one texture: the state before any allocation, the operations refused without
// a buffer, then the pixel format following the latest allocation until freePixels clears
// everything.
TEST(TexturePixels, BuffersAndMissingBuffers) {
  cTexture t;
  EXPECT_EQ(GLenum(GL_BGRA), t.pixelFormat);
  EXPECT_EQ(GLenum(GL_RGBA), t.internalFormat);
  EXPECT_FALSE(t.flipVertical());
  EXPECT_FALSE(t.swapRedBlueRGB());
  EXPECT_FALSE(t.swapRedBlueRGBA());
  EXPECT_FALSE(t.fillRGBA(1, 1, 1, 1));
  EXPECT_FALSE(t.setAlphaFromLuminance(10));
  EXPECT_FALSE(t.rgbToRgba(nullptr, 0));
  // 2^16 x 2^18 pixels of 4 bytes make 2^36 bytes, or 64 GiB. In 32-bit arithmetic that product
  // would wrap to 0 and look like a tiny request.
  EXPECT_FALSE(t.allocRGBA(0x10000, 0x10000 * 4)) << "more than memory can hold: refused";
  EXPECT_EQ(nullptr, t.rgba);
  ASSERT_TRUE(t.allocRGB(3, 2));
  EXPECT_EQ(GLenum(GL_RGB), t.pixelFormat);
  ASSERT_TRUE(t.allocRGBA(3, 2));
  EXPECT_EQ(GLenum(GL_RGBA), t.pixelFormat);
  EXPECT_NE(nullptr, t.rgb) << "allocRGBA leaves the RGB buffer";
  t.freePixels();
  EXPECT_EQ(nullptr, t.rgb);
  EXPECT_EQ(nullptr, t.rgba);
  EXPECT_EQ(0u, t.width);
}

// Both buffers may be present (the OpenGL upload takes the RGB one, the
// Direct3D uploads the RGBA one), but only at the image's size: a buffer of
// another size goes, else an upload would read width x height pixels past
// its end. A refused size changes nothing.
TEST(TexturePixels, ANewSizeDropsTheOtherBuffer) {
  // 48 bytes are 4 x 4 pixels of 3 channels. The size differs from the 2 x 2 start below, so
  // decoding this image has to drop the RGBA buffer.
  const std::vector<uint8_t> png = Encode(false, 4, 4, std::vector<uint8_t>(48, 90));
  // second is the call made once both buffers exist; width, rgb and rgba describe the state after
  // it. In the last row 2^31 x 2^31 pixels of 4 bytes are 2^64 bytes, which a 64-bit count would
  // wrap to 0, so the refusal has to come from a check made before or without that product.
  const struct {
    const char *note;
    bool (*second)(cTexture &, const std::vector<uint8_t> &);
    bool result;
    uint32_t width;
    bool rgb, rgba;
  } cases[] = {
      {"RGBA of the same size: both stay",
       [](cTexture &t, const std::vector<uint8_t> &) { return t.allocRGBA(2, 2); }, true, 2, true, true},
      {"RGBA of another size: the RGB buffer goes",
       [](cTexture &t, const std::vector<uint8_t> &) { return t.allocRGBA(8, 2); }, true, 8, false, true},
      {"RGB of another size: the RGBA buffer goes",
       [](cTexture &t, const std::vector<uint8_t> &) { return t.allocRGB(2, 8); }, true, 2, true, false},
      {"a decoded image of another size: the RGBA buffer goes",
       [](cTexture &t, const std::vector<uint8_t> &image) { return t.loadFromMemory(image.data(), int(image.size())); },
       true, 4, true, false},
      {"a size beyond memory: refused, both stay",
       [](cTexture &t, const std::vector<uint8_t> &) { return t.allocRGBA(0x10000, 0x10000 * 4); }, false, 2, true,
       true},
      {"a size whose byte count wraps past 2^64: refused, both stay",
       [](cTexture &t, const std::vector<uint8_t> &) { return t.allocRGBA(0x80000000u, 0x80000000u); }, false, 2,
       true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    cTexture t;
    ASSERT_TRUE(t.allocRGB(2, 2));
    // The same size as the RGB buffer, so both are present when the call under test runs.
    ASSERT_TRUE(t.allocRGBA(2, 2));
    EXPECT_EQ(c.result, c.second(t, png));
    EXPECT_EQ(c.width, t.width);
    EXPECT_EQ(c.rgb, t.rgb != nullptr);
    EXPECT_EQ(c.rgba, t.rgba != nullptr);
  }
}

// Decoders deliver the top row first, while OpenGL takes the first row as the bottom one, so
// loading has to flip the rows. The texture t keeps its decoded image to the end, where the
// failing loads must leave it as it was.
TEST(TextureDecoding, FromMemoryBottomRowFirst) {
  // Top row red, bottom row blue, lossless.
  const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
  std::vector<uint8_t> png = Encode(false, 2, 2, pixels);
  png.resize(png.size() + 100, 0);  // padding after the image, as some blobs carry
  cTexture t;
  ASSERT_TRUE(t.loadFromMemory(png.data(), int(png.size())))
      << png.size() << " bytes: " << stbi_failure_reason();
  EXPECT_EQ(2u, t.width);
  EXPECT_EQ(2u, t.height);
  EXPECT_EQ(GLenum(GL_RGB), t.pixelFormat);
  // The blue bottom row comes first and the red top row second, each pixel still in red, green,
  // blue order.
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}), Bytes(t.rgb, 12));

  // A 1 x 1 JPEG is 3 bytes; the flip leaves it alone.
  const std::vector<uint8_t> jpeg = Encode(true, 1, 1, {200, 100, 50});
  cTexture one;
  ASSERT_TRUE(one.loadFromMemory(jpeg.data(), int(jpeg.size())))
      << jpeg.size() << " bytes: " << stbi_failure_reason();
  EXPECT_EQ(1u, one.width);
  EXPECT_EQ(1u, one.height);
  // JPEG's colour conversion and rounding shift the values slightly, hence a margin of 6 and not
  // equality.
  EXPECT_NEAR(200, one.rgb[0], 6);
  EXPECT_NEAR(100, one.rgb[1], 6);
  EXPECT_NEAR(50, one.rgb[2], 6);

  // The bytes not listed are zero, and the whole matches no image signature.
  const uint8_t junk[16] = {1, 2, 3};
  EXPECT_FALSE(t.loadFromMemory(junk, sizeof(junk)));
  EXPECT_FALSE(t.loadFromMemory(nullptr, 10));
  EXPECT_FALSE(t.loadFromMemory(png.data(), 0));
  EXPECT_FALSE(t.loadFromFile(nullptr));
  EXPECT_FALSE(t.loadFromFile("no such file.jpg"));
  EXPECT_EQ(2u, t.width) << "a failed load keeps the image";
}

// Uploads: the unpack alignment chosen for the width, and the texels read
// back equal to the pixels. The RGB-and-RGBA row uploads the RGB buffer with
// its own format (reading it as RGBA would run past its end).
TEST(TextureOpenGL, UploadsWhatTheBufferHolds) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  // The alignment is the largest of 4, 2 and 1 that divides the row's bytes: 3 RGB pixels are 9
  // bytes, so 1; 6 are 18, so 2; 8 are 24, so 4. The 5 pixel row has both buffers and expects 1,
  // from 15 RGB bytes; its 20 RGBA bytes would give 4.
  const struct {
    uint32_t w, h;
    bool rgb, rgba;
    GLint alignment;
  } cases[] = {
      {3, 2, true, false, 1}, {6, 2, true, false, 2}, {8, 2, true, false, 4},
      {5, 3, true, true, 1},  {4, 2, false, true, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.rgb ? " rgb" : "") +
                 (c.rgba ? " rgba" : ""));
    cTexture t;
    if (c.rgb) {
      ASSERT_TRUE(t.allocRGB(c.w, c.h));
      // The two buffers get different patterns, so an upload from the wrong one shows up in the
      // comparison. Values past 255 wrap, which does no harm here.
      for (uint32_t i = 0; i < c.w * c.h * 3; ++i) t.rgb[i] = uint8_t(i * 7 + 1);
    }
    if (c.rgba) {
      ASSERT_TRUE(t.allocRGBA(c.w, c.h));
      for (uint32_t i = 0; i < c.w * c.h * 4; ++i) t.rgba[i] = uint8_t(i * 5 + 3);
    }
    ASSERT_TRUE(t.createOpenGL(false, true, 4.0f));
    EXPECT_NE(0u, t.getGLTexture());
    // Read straight after the upload, which leaves the alignment it chose in the context's state.
    EXPECT_EQ(c.alignment, GetInteger(GL_UNPACK_ALIGNMENT));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    const bool fromRGB = c.rgb;
    std::vector<uint8_t> texels(c.w * c.h * (fromRGB ? 3 : 4));
    // With the default pack alignment of 4, each 9-byte row of the 3 x 2 image would start on a
    // multiple of 4, and the second would end at byte 21 of an 18-byte vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads whichever texture is bound, so it relies on createOpenGL leaving the new one bound.
    glGetTexImage(GL_TEXTURE_2D, 0, fromRGB ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(Bytes(fromRGB ? t.rgb : t.rgba, texels.size()), texels);
    EXPECT_TRUE(t.releaseOpenGL());
    EXPECT_EQ(0u, t.getGLTexture());
  }
}

// An RGB buffer of an earlier, smaller size is not what the upload takes
// once an RGBA buffer of the new size is made.
TEST(TextureOpenGL, UploadAfterANewSizeTakesTheNewBuffer) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  cTexture t;
  ASSERT_TRUE(t.allocRGB(2, 2));
  // Drops the 2 x 2 RGB buffer of 12 bytes. Were it kept, an upload that prefers RGB would read 16
  // x 16 x 3 = 768 bytes from it.
  ASSERT_TRUE(t.allocRGBA(16, 16));
  for (uint32_t i = 0; i < 16 * 16 * 4; ++i) t.rgba[i] = uint8_t(i * 3 + 1);
  ASSERT_TRUE(t.createOpenGL(false, false, 1.0f));
  std::vector<uint8_t> texels(16 * 16 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(Bytes(t.rgba, texels.size()), texels);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST(TextureOpenGL, RefusesImagesAboveTheSizeLimit) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  // Must exist before createOpenGL runs, as the refusal's message is looked up in what it
  // captured.
  LogCapture log;
  const GLint limit = GetInteger(GL_MAX_TEXTURE_SIZE);
  cTexture t;
  // One pixel over the limit in width alone is enough to be refused, and a height of 1 keeps the
  // buffer small: for a limit of 16384 it is 16385 x 3 = 49155 bytes.
  ASSERT_TRUE(t.allocRGB(uint32_t(limit) + 1, 1));
  EXPECT_FALSE(t.createOpenGL(false, true, 1.0f));
  EXPECT_EQ(0u, t.getGLTexture());
  const std::string line = "OpenGL - texture loading failed (texture size must be <= " +
                           std::to_string(limit) + "x" + std::to_string(limit) + ")";
  EXPECT_TRUE(log.contains(line)) << log.text();
  EXPECT_NE(nullptr, t.rgb) << "the pixels stay for another API";
}

// A core-profile context refuses the legacy component count as internal
// format; an RGBA upload must still make an RGBA texture there.
TEST(TextureOpenGL, RgbaUploadInACoreContext) {
  GLContext gl(3, true);
  ASSERT_TRUE(gl.ok());
  cTexture t;
  ASSERT_TRUE(t.allocRGBA(2, 2));
  // The fill cuts fractions, so each pixel becomes 255, 127, 63, 255: four distinct enough values
  // to reveal swapped or missing channels, save for red against alpha.
  ASSERT_TRUE(t.fillRGBA(1.0f, 0.5f, 0.25f, 1.0f));
  ASSERT_TRUE(t.createOpenGL(true, true, 16.0f));
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  GLint internal = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
  EXPECT_EQ(GL_RGBA, internal);
  // 2 x 2 pixels of 4 bytes. Rows of 8 bytes already suit the default pack alignment of 4, so it
  // needs no change here.
  std::vector<uint8_t> texels(16);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(Bytes(t.rgba, 16), texels);
  // The lambda is called on the spot, which lets the query's output variable sit inside the
  // expectation.
  EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, [] {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    return v;
  }());
}

}  // namespace
