// Direct3D 11 back end of the text renderer.
#include <cstring>

#include "com_release.h"
#include "d3dx_util.h"
#include "shader_compile.h"
#include "text_renderer.h"

namespace d3dx {

namespace {

}  // namespace

// ---------------------------------------------------------------- create

bool TextRenderer::createObjects11(std::string *error) {
  // Creation goes through the device; the immediate context comes into use from begin11() on. As
  // in the other back end, a failure leaves the finished objects in the members for createD3D11()
  // to release.
  const char *text = TextRendererShaderText();
  ID3DBlob *vsCode = nullptr, *psCode = nullptr;
  std::string message;
  if (FAILED(CompileShader(text, std::strlen(text), "text renderer", "TextVS", "vs_4_0", 0, &vsCode, &message)) ||
      FAILED(CompileShader(text, std::strlen(text), "text renderer", "TextPS", "ps_4_0", 0, &psCode, &message))) {
    // Reached with vertex shader code in hand when the pixel shader was the one that failed to
    // compile.
    if (vsCode) vsCode->Release();
    if (error) *error = message;
    return false;
  }
  HRESULT hr = device11->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs11);
  if (SUCCEEDED(hr)) hr = device11->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps11);
  // Describes the Vertex structure that both back ends share: 8 bytes of position, 8 of texture
  // coordinates, 16 of colour. A field added to or moved in Vertex has to be followed here and in
  // the Direct3D 10 table.
  const D3D11_INPUT_ELEMENT_DESC elements[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
  };
  // Needs the vertex shader's code and not just the shader object, so both blobs are released
  // after this call.
  if (SUCCEEDED(hr))
    hr = device11->CreateInputLayout(elements, 3, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout11);
  vsCode->Release();
  psCode->Release();
  if (FAILED(hr)) {
    if (error) *error = "text shaders or input layout refused (" + HresultText(hr) + ")";
    return false;
  }

  D3D11_BUFFER_DESC bd;
  std::memset(&bd, 0, sizeof bd);
  // Sized for the most vertices flush11() can copy, since queue() flushes at 2048 of them. The map
  // with discard there requires dynamic usage and CPU write access.
  bd.ByteWidth = kBatchGlyphs * 4 * sizeof(Vertex);
  bd.Usage = D3D11_USAGE_DYNAMIC;
  bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
  bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  hr = device11->CreateBuffer(&bd, nullptr, &vertexBuffer11);

  // The corners of glyph i are vertices 4i to 4i + 3, joined as two triangles that share the
  // diagonal from top left to bottom right. Glyph 2 gets 8, 9, 10 and 8, 10, 11. WORD matches the
  // R16_UINT format given when the buffer is bound.
  WORD indices[kBatchGlyphs * 6];
  for (int i = 0; i < kBatchGlyphs; ++i) {
    const WORD base = static_cast<WORD>(4 * i);
    const WORD quad[6] = {base, static_cast<WORD>(base + 1), static_cast<WORD>(base + 2),
                          base, static_cast<WORD>(base + 2), static_cast<WORD>(base + 3)};
    std::memcpy(&indices[6 * i], quad, sizeof quad);
  }
  D3D11_SUBRESOURCE_DATA init;
  std::memset(&init, 0, sizeof init);
  init.pSysMem = indices;
  // The descriptor is reused from the vertex buffer, so size, usage, bind flags and CPU access are
  // each set anew; immutable usage doesn't allow CPU access.
  bd.ByteWidth = sizeof indices;
  bd.Usage = D3D11_USAGE_IMMUTABLE;
  bd.BindFlags = D3D11_BIND_INDEX_BUFFER;
  bd.CPUAccessFlags = 0;
  if (SUCCEEDED(hr)) hr = device11->CreateBuffer(&bd, &init, &indexBuffer11);

  // Holds the four floats written by begin11(), of which the shader reads the first two. It isn't
  // mapped, so default usage without CPU access is enough.
  bd.ByteWidth = 16;
  bd.Usage = D3D11_USAGE_DEFAULT;
  bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  if (SUCCEEDED(hr)) hr = device11->CreateBuffer(&bd, nullptr, &constants11);

  D3D11_TEXTURE2D_DESC td;
  std::memset(&td, 0, sizeof td);
  td.Width = static_cast<UINT>(atlas.getWidth());
  td.Height = static_cast<UINT>(atlas.getHeight());
  td.MipLevels = 1;
  td.ArraySize = 1;
  td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  td.SampleDesc.Count = 1;
  td.Usage = D3D11_USAGE_IMMUTABLE;
  td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  // The pixels are uploaded once, here; a different font needs a new create call. Rows are read as
  // tightly packed, width * 4 bytes each. The pixel shader uses just the alpha of a texel, and the
  // colour comes from the vertices.
  init.pSysMem = atlas.getPixels();
  init.SysMemPitch = td.Width * 4;
  if (SUCCEEDED(hr)) hr = device11->CreateTexture2D(&td, &init, &texture11);
  if (SUCCEEDED(hr)) hr = device11->CreateShaderResourceView(texture11, nullptr, &view11);

  D3D11_SAMPLER_DESC sd;
  std::memset(&sd, 0, sizeof sd);
  sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
  // Clamping keeps a coordinate on the border of the atlas from wrapping round to the opposite
  // side.
  sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
  sd.MaxLOD = 0.0f;
  if (SUCCEEDED(hr)) hr = device11->CreateSamplerState(&sd, &sampler11);

  D3D11_BLEND_DESC blend;
  std::memset(&blend, 0, sizeof blend);
  // Independent blending is off from the memset, so the settings of target 0 apply to every bound
  // target, and one write mask is enough.
  D3D11_RENDER_TARGET_BLEND_DESC &target = blend.RenderTarget[0];
  target.BlendEnable = TRUE;
  target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
  target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
  target.BlendOp = D3D11_BLEND_OP_ADD;
  // Source alpha counts in full here instead of being multiplied by itself: alpha 0.5 over an
  // empty target leaves 0.5, where a SRC_ALPHA factor would leave 0.25.
  target.SrcBlendAlpha = D3D11_BLEND_ONE;
  target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
  target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
  target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  if (SUCCEEDED(hr)) hr = device11->CreateBlendState(&blend, &blend11);

  // Text is drawn over whatever is there and leaves the depth buffer as it was. Stencil stays
  // disabled from the memset.
  D3D11_DEPTH_STENCIL_DESC ds;
  std::memset(&ds, 0, sizeof ds);
  ds.DepthEnable = FALSE;
  ds.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
  ds.DepthFunc = D3D11_COMPARISON_ALWAYS;
  if (SUCCEEDED(hr)) hr = device11->CreateDepthStencilState(&ds, &depth11);

  D3D11_RASTERIZER_DESC rs;
  std::memset(&rs, 0, sizeof rs);
  rs.FillMode = D3D11_FILL_SOLID;
  rs.CullMode = D3D11_CULL_NONE;
  // Doesn't cut the text, because the vertex shader puts it at depth 0, which is inside the clip
  // range.
  rs.DepthClipEnable = TRUE;
  if (SUCCEEDED(hr)) hr = device11->CreateRasterizerState(&rs, &rasterizer11);

  if (FAILED(hr)) {
    if (error) *error = "text device objects refused (" + HresultText(hr) + ")";
    return false;
  }
  return true;
}

// ------------------------------------------------------------ state setters

void TextRenderer::begin11() {
  // Each object returned by a Get call carries a new reference that stays in saved11 until
  // end11(). A second run before end11() would overwrite these pointers and lose both the
  // references and the caller's state; the depth count in begin() prevents that.
  Saved11 &s = saved11;
  context11->IAGetInputLayout(&s.layout);
  context11->IAGetPrimitiveTopology(&s.topology);
  context11->IAGetVertexBuffers(0, 1, &s.vertexBuffer, &s.stride, &s.offset);
  context11->IAGetIndexBuffer(&s.indexBuffer, &s.indexFormat, &s.indexOffset);
  context11->VSGetShader(&s.vs, nullptr, nullptr);
  context11->GSGetShader(&s.gs, nullptr, nullptr);
  // Hull and domain shaders are stages that Direct3D 10 doesn't have, so they are saved here in
  // addition.
  context11->HSGetShader(&s.hs, nullptr, nullptr);
  context11->DSGetShader(&s.ds, nullptr, nullptr);
  context11->PSGetShader(&s.ps, nullptr, nullptr);
  context11->VSGetConstantBuffers(0, 1, &s.constants);
  context11->PSGetShaderResources(0, 1, &s.view);
  context11->PSGetSamplers(0, 1, &s.sampler);
  context11->OMGetBlendState(&s.blend, s.blendFactor, &s.sampleMask);
  context11->OMGetDepthStencilState(&s.depth, &s.stencilRef);
  context11->RSGetState(&s.rasterizer);

  // The count first: some implementations do not report it back when
  // asked for the viewports themselves.
  s.viewportCount = 0;
  context11->RSGetViewports(&s.viewportCount, nullptr);
  // Keeps the next call from writing past the end of the saved array.
  if (s.viewportCount > sizeof s.viewports / sizeof s.viewports[0])
    s.viewportCount = sizeof s.viewports / sizeof s.viewports[0];
  if (s.viewportCount > 0) context11->RSGetViewports(&s.viewportCount, s.viewports);
  // The first viewport sets the scale of the text, or an all-zero one when none is bound, which
  // the checks below turn into a size of 1 x 1.
  D3D11_VIEWPORT viewport = s.viewportCount > 0 ? s.viewports[0] : D3D11_VIEWPORT();
  if (fixedViewport[2] > 0) {
    // Viewport fields are floats in Direct3D 11, hence the casts. The depth range is the full 0 to
    // 1.
    const D3D11_VIEWPORT own = {static_cast<float>(fixedViewport[0]), static_cast<float>(fixedViewport[1]),
                                static_cast<float>(fixedViewport[2]), static_cast<float>(fixedViewport[3]),
                                0.0f, 1.0f};
    context11->RSSetViewports(1, &own);
    viewport = own;
  }
  viewportWidth = s.viewportCount > 0 || fixedViewport[2] > 0 ? static_cast<float>(viewport.Width) : 1.0f;
  viewportHeight = s.viewportCount > 0 || fixedViewport[2] > 0 ? static_cast<float>(viewport.Height) : 1.0f;
  if (viewportWidth <= 0.0f) viewportWidth = 1.0f;
  if (viewportHeight <= 0.0f) viewportHeight = 1.0f;
  // In a 1280 x 720 viewport x = 320 becomes 320 * 2 / 1280 - 1 = -0.5 and y = 180 becomes 1 - 180
  // * 2 / 720 = 0.5. The scale is written once per outermost begin(), so it holds for all batches
  // up to the matching end().
  const float scale[4] = {2.0f / viewportWidth, 2.0f / viewportHeight, 0.0f, 0.0f};
  context11->UpdateSubresource(constants11, 0, nullptr, scale, 0, 0);

  // The stride is the distance between vertices, 32 bytes, and has to agree with the offsets in
  // the input layout.
  const UINT stride = sizeof(Vertex), offset = 0;
  const FLOAT factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  context11->IASetInputLayout(layout11);
  context11->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  context11->IASetVertexBuffers(0, 1, &vertexBuffer11, &stride, &offset);
  context11->IASetIndexBuffer(indexBuffer11, DXGI_FORMAT_R16_UINT, 0);
  context11->VSSetShader(vs11, nullptr, 0);
  context11->GSSetShader(nullptr, nullptr, 0);
  // With a hull or domain shader still bound, a triangle list couldn't be drawn, since
  // tessellation takes patches as input.
  context11->HSSetShader(nullptr, nullptr, 0);
  context11->DSSetShader(nullptr, nullptr, 0);
  context11->PSSetShader(ps11, nullptr, 0);
  context11->VSSetConstantBuffers(0, 1, &constants11);
  context11->PSSetShaderResources(0, 1, &view11);
  context11->PSSetSamplers(0, 1, &sampler11);
  // The mask lets every sample be written, whatever mask the caller had set. The blend factor
  // isn't read by the chosen blend modes.
  context11->OMSetBlendState(blend11, factor, 0xFFFFFFFFu);
  context11->OMSetDepthStencilState(depth11, 0);
  context11->RSSetState(rasterizer11);
}

// ---------------------------------------------------------------- draw

void TextRenderer::flush11() {
  // Mapping goes through the context here, not through the buffer. Discard gives new memory for
  // each batch, so the GPU can go on reading the previous one. After a failed map there is nothing
  // to unmap and the batch isn't drawn.
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (FAILED(context11->Map(vertexBuffer11, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) || !mapped.pData)
    return;
  std::memcpy(mapped.pData, vertices.data(), vertices.size() * sizeof(Vertex));
  // The buffer has to be unmapped before the draw, since the GPU can't read it while it is mapped.
  context11->Unmap(vertexBuffer11, 0);
  // vertices holds whole quads, so the division leaves no remainder; a full batch is 2048 / 4 * 6
  // = 3072 indices, the whole index buffer.
  context11->DrawIndexed(static_cast<UINT>(vertices.size() / 4 * 6), 0, 0);
}

void TextRenderer::end11() {
  // Mirrors begin11(): what was read there is bound again, including null where the caller had
  // nothing bound, which takes the text objects off the pipeline.
  Saved11 &s = saved11;
  context11->IASetInputLayout(s.layout);
  context11->IASetPrimitiveTopology(s.topology);
  context11->IASetVertexBuffers(0, 1, &s.vertexBuffer, &s.stride, &s.offset);
  context11->IASetIndexBuffer(s.indexBuffer, s.indexFormat, s.indexOffset);
  context11->VSSetShader(s.vs, nullptr, 0);
  context11->GSSetShader(s.gs, nullptr, 0);
  context11->HSSetShader(s.hs, nullptr, 0);
  context11->DSSetShader(s.ds, nullptr, 0);
  context11->PSSetShader(s.ps, nullptr, 0);
  context11->VSSetConstantBuffers(0, 1, &s.constants);
  context11->PSSetShaderResources(0, 1, &s.view);
  context11->PSSetSamplers(0, 1, &s.sampler);
  context11->OMSetBlendState(s.blend, s.blendFactor, s.sampleMask);
  context11->OMSetDepthStencilState(s.depth, s.stencilRef);
  context11->RSSetState(s.rasterizer);
  // Tests the same width as begin11(), where the viewports were replaced under this condition.
  if (fixedViewport[2] > 0) context11->RSSetViewports(s.viewportCount, s.viewports);
  // Binding gave the context its own references, so those taken by the Get calls can go now. Kept,
  // they would add up with every begin/end pair.
  SafeRelease(s.layout);
  SafeRelease(s.vertexBuffer);
  SafeRelease(s.indexBuffer);
  SafeRelease(s.vs);
  SafeRelease(s.gs);
  SafeRelease(s.hs);
  SafeRelease(s.ds);
  SafeRelease(s.ps);
  SafeRelease(s.constants);
  SafeRelease(s.view);
  SafeRelease(s.sampler);
  SafeRelease(s.blend);
  SafeRelease(s.depth);
  SafeRelease(s.rasterizer);
}

// ---------------------------------------------------------------- release

void TextRenderer::release11() {
  // Runs after release() has closed any open pair, so the pipeline state has been given back by
  // then. The context and the device come last because the other objects were made with them, and
  // the device pointer is what isCreated() looks at.
  SafeRelease(vertexBuffer11);
  SafeRelease(indexBuffer11);
  SafeRelease(constants11);
  SafeRelease(layout11);
  SafeRelease(vs11);
  SafeRelease(ps11);
  SafeRelease(view11);
  SafeRelease(texture11);
  SafeRelease(sampler11);
  SafeRelease(blend11);
  SafeRelease(depth11);
  SafeRelease(rasterizer11);
  SafeRelease(context11);
  SafeRelease(device11);
}

}  // namespace d3dx
