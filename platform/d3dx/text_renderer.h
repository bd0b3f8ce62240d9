// Text for Direct3D 10 and 11 in place of the D3DX10 font and the DXUT text
// helper (Wine's D3DX10 font draws nothing here): a GDI glyph atlas drawn as
// alpha-blended quads. One object serves one device of one API.
//
// Positions are pixels from the top-left corner of the first viewport bound
// when begin() runs (y down), the top of the text line. begin() saves every
// pipeline state the drawing replaces and end() puts it back, so callers can
// draw text between their own draws. Glyphs are queued and drawn in batches
// at end() (or when the batch is full); nothing is allocated per frame.
//
// Use from the render thread that owns the device only.
#pragma once

#include <d3d10.h>
#include <d3d11.h>

#include <string>
#include <vector>

#include "glyph_atlas.h"

namespace d3dx {

// The renderer's HLSL (entry points TextVS and TextPS, profiles vs_4_0 and
// ps_4_0 on both APIs), for the program's shader registry.
const char *TextRendererShaderText();

class TextRenderer {
public:
  // Glyphs per batch: a longer text is drawn in several batches.
  static const int kBatchGlyphs = 512;

  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer &) = delete;
  TextRenderer &operator=(const TextRenderer &) = delete;

  // Builds the atlas of the font (cell height in pixels, bold when weight is
  // 700) and the device objects. False with a reason in error (when not
  // null) when any of them fails; what was made is released.
  bool createD3D10(ID3D10Device *device, int height, int weight, const char *face,
                   std::string *error);
  bool createD3D11(ID3D11Device *device, int height, int weight, const char *face,
                   std::string *error);
  // Frees everything (harmless when nothing was made).
  void release();

  bool isCreated() const { return device10 != nullptr || device11 != nullptr; }
  const GlyphAtlas &getAtlas() const { return atlas; }

  // A viewport of its own for the text (pixels; a width or height of 0
  // goes back to the caller's current viewport, the default). begin() binds
  // it and end() puts the caller's viewports back.
  void setFixedViewport(int x, int y, int width, int height);

  // Saves the pipeline state and sets the text state. Calls nest: only the
  // outermost pair saves and restores.
  void begin();
  // Queues text at (x, y) in the colour (red, green, blue, alpha). Outside a
  // begin/end pair it draws at once with its own pair.
  void draw(int x, int y, const float color[4], const char *text);
  // Draws what is queued and restores the saved state.
  void end();

private:
  struct Vertex {
    float x, y;
    float u, v;
    float r, g, b, a;
  };
  struct Saved10 {
    ID3D10InputLayout *layout;
    D3D10_PRIMITIVE_TOPOLOGY topology;
    ID3D10Buffer *vertexBuffer;
    UINT stride, offset;
    ID3D10Buffer *indexBuffer;
    DXGI_FORMAT indexFormat;
    UINT indexOffset;
    ID3D10VertexShader *vs;
    ID3D10GeometryShader *gs;
    ID3D10PixelShader *ps;
    ID3D10Buffer *constants;
    ID3D10ShaderResourceView *view;
    ID3D10SamplerState *sampler;
    ID3D10BlendState *blend;
    FLOAT blendFactor[4];
    UINT sampleMask;
    ID3D10DepthStencilState *depth;
    UINT stencilRef;
    ID3D10RasterizerState *rasterizer;
    D3D10_VIEWPORT viewports[D3D10_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE];
    UINT viewportCount;
  };
  struct Saved11 {
    ID3D11InputLayout *layout;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    ID3D11Buffer *vertexBuffer;
    UINT stride, offset;
    ID3D11Buffer *indexBuffer;
    DXGI_FORMAT indexFormat;
    UINT indexOffset;
    ID3D11VertexShader *vs;
    ID3D11GeometryShader *gs;
    ID3D11HullShader *hs;
    ID3D11DomainShader *ds;
    ID3D11PixelShader *ps;
    ID3D11Buffer *constants;
    ID3D11ShaderResourceView *view;
    ID3D11SamplerState *sampler;
    ID3D11BlendState *blend;
    FLOAT blendFactor[4];
    UINT sampleMask;
    ID3D11DepthStencilState *depth;
    UINT stencilRef;
    ID3D11RasterizerState *rasterizer;
    D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE];
    UINT viewportCount;
  };

  bool prepare(int height, int weight, const char *face, std::string *error);
  void queue(int x, int y, const float color[4], const char *text);
  void flush();

  // Direct3D 10 back end (text_renderer_d3d10.cpp).
  bool createObjects10(std::string *error);
  void begin10();
  void flush10();
  void end10();
  void release10();
  // Direct3D 11 back end (text_renderer_d3d11.cpp).
  bool createObjects11(std::string *error);
  void begin11();
  void flush11();
  void end11();
  void release11();

  GlyphAtlas atlas;
  std::vector<Vertex> vertices;  // capacity kBatchGlyphs * 4, made at creation
  std::vector<GlyphQuad> quads;  // scratch for one draw call
  int depth;                     // begin/end nesting
  float viewportWidth, viewportHeight;
  int fixedViewport[4];          // x, y, width, height; width 0: none

  ID3D10Device *device10;
  ID3D10Buffer *vertexBuffer10, *indexBuffer10, *constants10;
  ID3D10InputLayout *layout10;
  ID3D10VertexShader *vs10;
  ID3D10PixelShader *ps10;
  ID3D10Texture2D *texture10;
  ID3D10ShaderResourceView *view10;
  ID3D10SamplerState *sampler10;
  ID3D10BlendState *blend10;
  ID3D10DepthStencilState *depth10;
  ID3D10RasterizerState *rasterizer10;
  Saved10 saved10;

  ID3D11Device *device11;
  ID3D11DeviceContext *context11;
  ID3D11Buffer *vertexBuffer11, *indexBuffer11, *constants11;
  ID3D11InputLayout *layout11;
  ID3D11VertexShader *vs11;
  ID3D11PixelShader *ps11;
  ID3D11Texture2D *texture11;
  ID3D11ShaderResourceView *view11;
  ID3D11SamplerState *sampler11;
  ID3D11BlendState *blend11;
  ID3D11DepthStencilState *depth11;
  ID3D11RasterizerState *rasterizer11;
  Saved11 saved11;
};

}  // namespace d3dx
