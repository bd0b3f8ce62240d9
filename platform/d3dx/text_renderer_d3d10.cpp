// Direct3D 10 back end of the text renderer.
#include <cstring>

#include "com_release.h"
#include "d3dx_util.h"
#include "shader_compile.h"
#include "text_renderer.h"

namespace d3dx {

namespace {

}  // namespace

// ---------------------------------------------------------------- create

bool TextRenderer::createObjects10(std::string *error) {
  // Objects go straight into the members, and a failure returns with those already made still
  // there; createD3D10() then releases them. After the shaders, each creation is skipped once hr
  // has failed, so the message reports the first failure.
  const char *text = TextRendererShaderText();
  ID3DBlob *vsCode = nullptr, *psCode = nullptr;
  std::string message;
  // The pixel shader is compiled only when the vertex shader succeeded. If the second compile
  // fails, the first one's code is still held and has to be released here.
  if (FAILED(CompileShader(text, std::strlen(text), "text renderer", "TextVS", "vs_4_0", 0, &vsCode, &message)) ||
      FAILED(CompileShader(text, std::strlen(text), "text renderer", "TextPS", "ps_4_0", 0, &psCode, &message))) {
    if (vsCode) vsCode->Release();
    if (error) *error = message;
    return false;
  }
  HRESULT hr = device10->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &vs10);
  if (SUCCEEDED(hr)) hr = device10->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), &ps10);
  // The byte offsets follow Vertex: two floats of position at 0, two of texture coordinates at 8,
  // four of colour at 16, 32 bytes in all. The names match the semantics of TextVertex in the
  // shader, so a change to one of the three needs the other two changed as well.
  const D3D10_INPUT_ELEMENT_DESC elements[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D10_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D10_INPUT_PER_VERTEX_DATA, 0},
  };
  if (SUCCEEDED(hr))
    hr = device10->CreateInputLayout(elements, 3, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout10);
  // The code blobs are kept until here because the input layout is checked against the input
  // signature inside the vertex shader code.
  vsCode->Release();
  psCode->Release();
  if (FAILED(hr)) {
    if (error) *error = "text shaders or input layout refused (" + HresultText(hr) + ")";
    return false;
  }

  D3D10_BUFFER_DESC bd;
  std::memset(&bd, 0, sizeof bd);
  // Room for one full batch: 512 glyphs * 4 vertices * 32 bytes = 65536 bytes. Dynamic usage with
  // CPU write access is what allows flush10() to map it with discard.
  bd.ByteWidth = kBatchGlyphs * 4 * sizeof(Vertex);
  bd.Usage = D3D10_USAGE_DYNAMIC;
  bd.BindFlags = D3D10_BIND_VERTEX_BUFFER;
  bd.CPUAccessFlags = D3D10_CPU_ACCESS_WRITE;
  hr = device10->CreateBuffer(&bd, nullptr, &vertexBuffer10);

  // Two triangles per glyph over its four corners, the same for every batch, so the indices are
  // made once. Glyph 1 gets 4, 5, 6 and 4, 6, 7. The highest index is 4 * 511 + 3 = 2047, which
  // fits in 16 bits.
  WORD indices[kBatchGlyphs * 6];
  for (int i = 0; i < kBatchGlyphs; ++i) {
    const WORD base = static_cast<WORD>(4 * i);
    const WORD quad[6] = {base, static_cast<WORD>(base + 1), static_cast<WORD>(base + 2),
                          base, static_cast<WORD>(base + 2), static_cast<WORD>(base + 3)};
    std::memcpy(&indices[6 * i], quad, sizeof quad);
  }
  D3D10_SUBRESOURCE_DATA init;
  std::memset(&init, 0, sizeof init);
  init.pSysMem = indices;
  bd.ByteWidth = sizeof indices;
  // An immutable buffer can't be written later, so its contents have to be passed at creation.
  bd.Usage = D3D10_USAGE_IMMUTABLE;
  bd.BindFlags = D3D10_BIND_INDEX_BUFFER;
  bd.CPUAccessFlags = 0;
  if (SUCCEEDED(hr)) hr = device10->CreateBuffer(&bd, &init, &indexBuffer10);

  // One float4, the textScale of the shader; constant buffer sizes must be multiples of 16.
  // Default usage lets begin10() fill it with UpdateSubresource. The CPU access flags are still 0
  // from the index buffer.
  bd.ByteWidth = 16;
  bd.Usage = D3D10_USAGE_DEFAULT;
  bd.BindFlags = D3D10_BIND_CONSTANT_BUFFER;
  if (SUCCEEDED(hr)) hr = device10->CreateBuffer(&bd, nullptr, &constants10);

  D3D10_TEXTURE2D_DESC td;
  std::memset(&td, 0, sizeof td);
  td.Width = static_cast<UINT>(atlas.getWidth());
  td.Height = static_cast<UINT>(atlas.getHeight());
  td.MipLevels = 1;
  td.ArraySize = 1;
  td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  td.SampleDesc.Count = 1;
  td.Usage = D3D10_USAGE_IMMUTABLE;
  td.BindFlags = D3D10_BIND_SHADER_RESOURCE;
  // The same init structure now describes the atlas. The pitch is the bytes per row at four bytes
  // a texel, so a 256 wide atlas has a pitch of 1024.
  init.pSysMem = atlas.getPixels();
  init.SysMemPitch = td.Width * 4;
  if (SUCCEEDED(hr)) hr = device10->CreateTexture2D(&td, &init, &texture10);
  if (SUCCEEDED(hr)) hr = device10->CreateShaderResourceView(texture10, nullptr, &view10);

  D3D10_SAMPLER_DESC sd;
  std::memset(&sd, 0, sizeof sd);
  // Point filtering reads a single texel, so neighbouring texels don't blend into a glyph's edge.
  // The texture has one mip level, hence a MaxLOD of 0.
  sd.Filter = D3D10_FILTER_MIN_MAG_MIP_POINT;
  sd.AddressU = sd.AddressV = sd.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  sd.ComparisonFunc = D3D10_COMPARISON_NEVER;
  sd.MaxLOD = 0.0f;
  if (SUCCEEDED(hr)) hr = device10->CreateSamplerState(&sd, &sampler10);

  // Colour is source * a + target * (1 - a). Alpha uses a source factor of one, so that coverage
  // adds up: 0.25 drawn over 0.5 gives 0.25 + 0.5 * 0.75 = 0.625.
  D3D10_BLEND_DESC blend;
  std::memset(&blend, 0, sizeof blend);
  blend.BlendEnable[0] = TRUE;
  blend.SrcBlend = D3D10_BLEND_SRC_ALPHA;
  blend.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
  blend.BlendOp = D3D10_BLEND_OP_ADD;
  blend.SrcBlendAlpha = D3D10_BLEND_ONE;
  blend.DestBlendAlpha = D3D10_BLEND_INV_SRC_ALPHA;
  blend.BlendOpAlpha = D3D10_BLEND_OP_ADD;
  // The memset left the masks at 0, which would block writing, so each of the eight targets gets
  // its mask set. Blending itself is enabled for target 0.
  for (int i = 0; i < 8; ++i) blend.RenderTargetWriteMask[i] = D3D10_COLOR_WRITE_ENABLE_ALL;
  if (SUCCEEDED(hr)) hr = device10->CreateBlendState(&blend, &blend10);

  D3D10_DEPTH_STENCIL_DESC ds;
  std::memset(&ds, 0, sizeof ds);
  ds.DepthEnable = FALSE;
  ds.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ZERO;
  ds.DepthFunc = D3D10_COMPARISON_ALWAYS;
  if (SUCCEEDED(hr)) hr = device10->CreateDepthStencilState(&ds, &depth10);

  // Without culling the winding of the quads doesn't matter. Scissoring stays off from the memset,
  // so a scissor rectangle of the caller doesn't cut the text.
  D3D10_RASTERIZER_DESC rs;
  std::memset(&rs, 0, sizeof rs);
  rs.FillMode = D3D10_FILL_SOLID;
  rs.CullMode = D3D10_CULL_NONE;
  rs.DepthClipEnable = TRUE;
  if (SUCCEEDED(hr)) hr = device10->CreateRasterizerState(&rs, &rasterizer10);

  if (FAILED(hr)) {
    if (error) *error = "text device objects refused (" + HresultText(hr) + ")";
    return false;
  }
  return true;
}

// ------------------------------------------------------------ state setters

void TextRenderer::begin10() {
  // The Get calls add a reference to each object they return, and end10() drops it. Just slot 0 of
  // the buffers, view and sampler is saved because the text uses no other slot; binding something
  // more below means saving and restoring it as well.
  Saved10 &s = saved10;
  device10->IAGetInputLayout(&s.layout);
  device10->IAGetPrimitiveTopology(&s.topology);
  device10->IAGetVertexBuffers(0, 1, &s.vertexBuffer, &s.stride, &s.offset);
  device10->IAGetIndexBuffer(&s.indexBuffer, &s.indexFormat, &s.indexOffset);
  device10->VSGetShader(&s.vs);
  device10->GSGetShader(&s.gs);
  device10->PSGetShader(&s.ps);
  device10->VSGetConstantBuffers(0, 1, &s.constants);
  device10->PSGetShaderResources(0, 1, &s.view);
  device10->PSGetSamplers(0, 1, &s.sampler);
  device10->OMGetBlendState(&s.blend, s.blendFactor, &s.sampleMask);
  device10->OMGetDepthStencilState(&s.depth, &s.stencilRef);
  device10->RSGetState(&s.rasterizer);

  // The count first: some implementations do not report it back when
  // asked for the viewports themselves.
  s.viewportCount = 0;
  device10->RSGetViewports(&s.viewportCount, nullptr);
  // The saved array has a fixed size, so the count is limited before it is used to fill it.
  if (s.viewportCount > sizeof s.viewports / sizeof s.viewports[0])
    s.viewportCount = sizeof s.viewports / sizeof s.viewports[0];
  if (s.viewportCount > 0) device10->RSGetViewports(&s.viewportCount, s.viewports);
  D3D10_VIEWPORT viewport = s.viewportCount > 0 ? s.viewports[0] : D3D10_VIEWPORT();
  // With a fixed viewport, text positions count from its corner: text at (0, 0) in a viewport at
  // (100, 50) lands on pixel (100, 50) of the target.
  if (fixedViewport[2] > 0) {
    const D3D10_VIEWPORT own = {fixedViewport[0], fixedViewport[1], static_cast<UINT>(fixedViewport[2]),
                                static_cast<UINT>(fixedViewport[3]), 0.0f, 1.0f};
    device10->RSSetViewports(1, &own);
    viewport = own;
  }
  // Falls back to 1 when no viewport is bound or a size is 0, so that the divisions for the scale
  // stay finite.
  viewportWidth = s.viewportCount > 0 || fixedViewport[2] > 0 ? static_cast<float>(viewport.Width) : 1.0f;
  viewportHeight = s.viewportCount > 0 || fixedViewport[2] > 0 ? static_cast<float>(viewport.Height) : 1.0f;
  if (viewportWidth <= 0.0f) viewportWidth = 1.0f;
  if (viewportHeight <= 0.0f) viewportHeight = 1.0f;
  // Factors that take pixels to clip space, where the shader then subtracts 1 from x and flips y.
  // In an 800 x 600 viewport x = 400 gives 400 * 0.0025 - 1 = 0, and y = 150 gives 1 - 150 / 300 =
  // 0.5.
  const float scale[4] = {2.0f / viewportWidth, 2.0f / viewportHeight, 0.0f, 0.0f};
  device10->UpdateSubresource(constants10, 0, nullptr, scale, 0, 0);

  const UINT stride = sizeof(Vertex), offset = 0;
  const FLOAT factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  device10->IASetInputLayout(layout10);
  device10->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  device10->IASetVertexBuffers(0, 1, &vertexBuffer10, &stride, &offset);
  device10->IASetIndexBuffer(indexBuffer10, DXGI_FORMAT_R16_UINT, 0);
  device10->VSSetShader(vs10);
  // A geometry shader left bound by the caller would otherwise receive the text triangles.
  device10->GSSetShader(nullptr);
  device10->PSSetShader(ps10);
  device10->VSSetConstantBuffers(0, 1, &constants10);
  device10->PSSetShaderResources(0, 1, &view10);
  device10->PSSetSamplers(0, 1, &sampler10);
  device10->OMSetBlendState(blend10, factor, 0xFFFFFFFFu);
  device10->OMSetDepthStencilState(depth10, 0);
  device10->RSSetState(rasterizer10);
}

// ---------------------------------------------------------------- draw

void TextRenderer::flush10() {
  // Discard hands back fresh memory, so a batch the GPU is still reading isn't overwritten when
  // several are drawn in one frame. If the map fails, this batch isn't drawn, and flush() still
  // empties the queue.
  void *mapped = nullptr;
  if (FAILED(vertexBuffer10->Map(D3D10_MAP_WRITE_DISCARD, 0, &mapped)) || !mapped) return;
  std::memcpy(mapped, vertices.data(), vertices.size() * sizeof(Vertex));
  vertexBuffer10->Unmap();
  // Six indices for every four vertices: 10 glyphs are 40 vertices and 60 indices. The index
  // buffer starts at glyph 0 for each batch, as the vertices do.
  device10->DrawIndexed(static_cast<UINT>(vertices.size() / 4 * 6), 0, 0);
}

void TextRenderer::end10() {
  // Binds the caller's objects again before dropping the references from begin10(), since those
  // may be the last ones that keep an object alive until the device holds it again.
  Saved10 &s = saved10;
  device10->IASetInputLayout(s.layout);
  device10->IASetPrimitiveTopology(s.topology);
  device10->IASetVertexBuffers(0, 1, &s.vertexBuffer, &s.stride, &s.offset);
  device10->IASetIndexBuffer(s.indexBuffer, s.indexFormat, s.indexOffset);
  device10->VSSetShader(s.vs);
  device10->GSSetShader(s.gs);
  device10->PSSetShader(s.ps);
  device10->VSSetConstantBuffers(0, 1, &s.constants);
  device10->PSSetShaderResources(0, 1, &s.view);
  device10->PSSetSamplers(0, 1, &s.sampler);
  device10->OMSetBlendState(s.blend, s.blendFactor, s.sampleMask);
  device10->OMSetDepthStencilState(s.depth, s.stencilRef);
  device10->RSSetState(s.rasterizer);
  // The viewports were replaced only for a fixed viewport; otherwise the caller's are still bound.
  if (fixedViewport[2] > 0) device10->RSSetViewports(s.viewportCount, s.viewports);
  SafeRelease(s.layout);
  SafeRelease(s.vertexBuffer);
  SafeRelease(s.indexBuffer);
  SafeRelease(s.vs);
  SafeRelease(s.gs);
  SafeRelease(s.ps);
  SafeRelease(s.constants);
  SafeRelease(s.view);
  SafeRelease(s.sampler);
  SafeRelease(s.blend);
  SafeRelease(s.depth);
  SafeRelease(s.rasterizer);
}

// ---------------------------------------------------------------- release

void TextRenderer::release10() {
  // Also reached for a renderer on the other API and after a creation that failed halfway, so
  // these pointers may be null. The device goes last, after the objects made from it.
  SafeRelease(vertexBuffer10);
  SafeRelease(indexBuffer10);
  SafeRelease(constants10);
  SafeRelease(layout10);
  SafeRelease(vs10);
  SafeRelease(ps10);
  SafeRelease(view10);
  SafeRelease(texture10);
  SafeRelease(sampler10);
  SafeRelease(blend10);
  SafeRelease(depth10);
  SafeRelease(rasterizer10);
  SafeRelease(device10);
}

}  // namespace d3dx
