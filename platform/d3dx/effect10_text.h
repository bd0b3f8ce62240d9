// The text of a Direct3D 10 effect as this layer reads it: plain HLSL (the
// subset Wine's compiler takes, README.md) plus the effect constructs that
// compiler does not know, which are read here and cut out of the text handed
// to D3DCompile (blanked with spaces, so line numbers stay):
//
//   technique10 Name { pass P0 {
//       SetVertexShader(CompileShader(vs_4_0, VertexEntry()));
//       SetGeometryShader(NULL);
//       SetPixelShader(CompileShader(ps_4_0, PixelEntry())); } }
//   SamplerState samLinear { Filter = MIN_MAG_MIP_LINEAR; AddressU = Wrap; };
//   BlendState / DepthStencilState / RasterizerState Name { ... };
//
// Sampler blocks become sampler state objects; blend, depth-stencil and
// rasterizer blocks are accepted and not made (passes cannot set them: the
// program sets those states itself). Pure parsing, no device.
#pragma once

#include <d3d10.h>

#include <string>
#include <vector>

namespace d3dx {

struct Effect10SamplerDecl {
  std::string name;
  D3D10_SAMPLER_DESC desc;  // defaults of a sampler without a block
  int line;
};

struct Effect10PassDecl {
  std::string name;
  std::string vertexEntry, vertexProfile;  // empty: no vertex shader
  std::string pixelEntry, pixelProfile;    // empty: no pixel shader
  int line;
};

struct Effect10TechniqueDecl {
  std::string name;
  std::vector<Effect10PassDecl> passes;
  int line;
};

struct Effect10Text {
  std::string hlsl;  // the text for D3DCompile
  std::vector<Effect10SamplerDecl> samplers;
  std::vector<Effect10TechniqueDecl> techniques;
  std::vector<std::string> stateBlocks;  // names of the blocks not made
};

// The defaults of a sampler declared without a block: linear filtering,
// clamp addressing, LOD 0 to the largest float.
D3D10_SAMPLER_DESC DefaultSamplerDesc10();

// Parses text (size bytes; a zero inside ends it). False with "line N:
// reason" on the first fault: a technique without passes, a pass state other
// than the three Set*Shader calls (geometry shaders must be NULL), an entry
// called with arguments, an unknown sampler field or value.
bool ParseEffect10Text(const char *text, size_t size, Effect10Text *out, std::string *error);

}  // namespace d3dx
