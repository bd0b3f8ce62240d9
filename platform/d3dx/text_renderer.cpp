// API-neutral part of the text renderer: atlas, glyph queue, begin/end
// nesting. The device work is in text_renderer_d3d10.cpp and _d3d11.cpp.
#include "text_renderer.h"

#include <cstring>

namespace d3dx {

namespace {

// Positions arrive in pixels of the viewport (y down); textScale holds
// 2 / width and 2 / height. Kept to the subset Wine's compiler takes.
const char kTextShader[] = R"(
cbuffer TextParams : register(b0)
{
    float4 textScale;
};

Texture2D glyphAtlas : register(t0);
SamplerState glyphSampler : register(s0);

struct TextVertex
{
    float2 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

struct TextPixel
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

TextPixel TextVS(TextVertex v)
{
    TextPixel o;
    o.position = float4(v.position.x * textScale.x - 1.0, 1.0 - v.position.y * textScale.y, 0.0, 1.0);
    o.uv = v.uv;
    o.color = v.color;
    return o;
}

float4 TextPS(TextPixel p) : SV_Target
{
    float4 c = p.color;
    c.a = c.a * glyphAtlas.Sample(glyphSampler, p.uv).a;
    return c;
}
)";

}  // namespace

const char *TextRendererShaderText() {
  return kTextShader;
}

TextRenderer::TextRenderer()
    : depth(0), viewportWidth(1.0f), viewportHeight(1.0f), fixedViewport(), device10(nullptr), vertexBuffer10(nullptr),
      indexBuffer10(nullptr), constants10(nullptr), layout10(nullptr), vs10(nullptr), ps10(nullptr),
      texture10(nullptr), view10(nullptr), sampler10(nullptr), blend10(nullptr), depth10(nullptr),
      rasterizer10(nullptr), saved10(), device11(nullptr), context11(nullptr),
      vertexBuffer11(nullptr), indexBuffer11(nullptr), constants11(nullptr), layout11(nullptr),
      vs11(nullptr), ps11(nullptr), texture11(nullptr), view11(nullptr), sampler11(nullptr),
      blend11(nullptr), depth11(nullptr), rasterizer11(nullptr), saved11() {}

TextRenderer::~TextRenderer() {
  release();
}

// Steps common to both APIs, run before a device is stored. Releasing first lets a second create
// call replace an earlier font or device. The vertex list gets room for 512 * 4 = 2048 entries
// here, and since queue() flushes before going past that, it doesn't grow while drawing.
bool TextRenderer::prepare(int height, int weight, const char *face, std::string *error) {
  release();
  if (!atlas.build(height, weight, face)) {
    if (error) *error = "the GDI font or its bitmap could not be made";
    return false;
  }
  vertices.clear();
  vertices.reserve(kBatchGlyphs * 4);
  quads.assign(kBatchGlyphs, GlyphQuad());
  return true;
}

bool TextRenderer::createD3D10(ID3D10Device *device, int height, int weight, const char *face,
                               std::string *error) {
  if (!device) {
    if (error) *error = "no device";
    return false;
  }
  if (!prepare(height, weight, face, error)) return false;
  // The renderer holds its own reference to the device from here on, given back in release10().
  // From this point a failure has to go through release(), which also drops the objects made
  // before the failing one.
  device10 = device;
  device10->AddRef();
  if (!createObjects10(error)) {
    release();
    return false;
  }
  return true;
}

bool TextRenderer::createD3D11(ID3D11Device *device, int height, int weight, const char *face,
                               std::string *error) {
  if (!device) {
    if (error) *error = "no device";
    return false;
  }
  if (!prepare(height, weight, face, error)) return false;
  device11 = device;
  device11->AddRef();
  // GetImmediateContext adds a reference to the context, which release11() gives back.
  device11->GetImmediateContext(&context11);
  if (!createObjects11(error)) {
    release();
    return false;
  }
  return true;
}

// An open begin/end pair is closed first, while the device objects still exist: end() needs them
// to draw the queue, and it puts back the caller's state and drops the references held in the
// saved state.
void TextRenderer::release() {
  while (depth > 0) end();
  release10();
  release11();
  vertices.clear();
}

void TextRenderer::setFixedViewport(int x, int y, int width, int height) {
  // Both sizes must be positive. With width 640 and height 0 all four values become 0, so the back
  // ends can test the width alone.
  const bool use = width > 0 && height > 0;
  fixedViewport[0] = use ? x : 0;
  fixedViewport[1] = use ? y : 0;
  fixedViewport[2] = use ? width : 0;
  fixedViewport[3] = use ? height : 0;
}

void TextRenderer::begin() {
  if (!isCreated()) return;
  // The depth rises before the test, so a nested call is counted but leaves the queue and the
  // saved state as they are.
  if (depth++ > 0) return;
  vertices.clear();
  if (device10) begin10();
  else begin11();
}

// Turns one piece of text into four vertices per glyph, in the order top left, top right, bottom
// right, bottom left. The index buffers of both back ends rely on that order.
void TextRenderer::queue(int x, int y, const float color[4], const char *text) {
  int count = atlas.layout(text, x, y, quads.data(), kBatchGlyphs);
  for (int i = 0; i < count; ++i) {
    // Makes room before a glyph is added, so a quad is never split between two batches.
    if (vertices.size() + 4 > static_cast<size_t>(kBatchGlyphs) * 4) flush();
    const GlyphQuad &q = quads[i];
    vertices.push_back(Vertex{q.x0, q.y0, q.u0, q.v0, color[0], color[1], color[2], color[3]});
    vertices.push_back(Vertex{q.x1, q.y0, q.u1, q.v0, color[0], color[1], color[2], color[3]});
    vertices.push_back(Vertex{q.x1, q.y1, q.u1, q.v1, color[0], color[1], color[2], color[3]});
    vertices.push_back(Vertex{q.x0, q.y1, q.u0, q.v1, color[0], color[1], color[2], color[3]});
  }
}

void TextRenderer::draw(int x, int y, const float color[4], const char *text) {
  if (!isCreated() || !text || !color) return;
  bool own = depth == 0;
  if (own) begin();
  // A long text goes in pieces of at most one batch of characters, each
  // laid out where the pen stopped after the previous one.
  const char *p = text;
  // The pen repeats the advance of the layout over the piece just queued, so that the next piece
  // starts in the right place. "AB\nC" goes as "AB\n" at (x, y) and "C" at (x, y + line height).
  int penX = x, penY = y;
  while (*p) {
    // A piece ends after a line break, so that the break returns to x.
    char piece[kBatchGlyphs + 1];
    // strcspn gives the index of the newline, or of the terminator when there is none. A line of
    // 600 characters without a break goes as 512 and then 88.
    size_t length = std::strcspn(p, "\n");
    length = p[length] == '\n' ? length + 1 : length;
    if (length > static_cast<size_t>(kBatchGlyphs)) length = kBatchGlyphs;
    std::memcpy(piece, p, length);
    piece[length] = '\0';
    queue(penX, penY, color, piece);
    for (size_t i = 0; i < length; ++i) {
      // Unsigned, so that characters from 128 up don't turn negative and fail the test against 32
      // below.
      unsigned char c = static_cast<unsigned char>(piece[i]);
      if (c == '\n') {
        penX = x;
        penY += atlas.getLineHeight();
      } else if (c >= 32) {
        penX += atlas.getGlyph(c).advance;
      }
    }
    p += length;
  }
  if (own) end();
}

void TextRenderer::flush() {
  if (vertices.empty()) return;
  if (device10) flush10();
  else if (device11) flush11();
  vertices.clear();
}

// An end() without a begin() does nothing, which also covers a begin() refused because no device
// was set. The queue is drawn before the back end restores the caller's state, since the batch
// needs the text shaders and buffers still bound.
void TextRenderer::end() {
  if (depth == 0) return;
  if (--depth > 0) return;
  flush();
  if (device10) end10();
  else if (device11) end11();
}

}  // namespace d3dx
