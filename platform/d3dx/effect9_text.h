// The text of a Direct3D 9 effect as this layer reads it: parameters bound to
// shader registers, named assembly shaders and techniques of passes. Pure
// parsing, no device (Effect9 in effect9.h builds the shaders). The format is
// described in README.md; in short:
//
//   float4x4 g_worldViewProjection : register(vs, c0);   // c0..c3
//   float4   flat_color : register(vs, c8) : register(ps, c0) = {1, 1, 1, 1};
//   int      radial_blur_samples : register(ps, i0);     // (n, 0, 1, 0) for rep/loop
//   sampler2D colorSampler : register(s0);
//   VertexShader RenderHudVS = asm { vs_2_0 ... };
//   technique RenderHud { pass P0 { VertexShader = (RenderHudVS);
//                                   PixelShader = asm { ps_2_0 ... }; } }
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace d3dx {

enum class Effect9Type { Float, Float2, Float3, Float4, Float4x4, Int, Texture };

enum Effect9Stage { kEffect9Vertex = 0, kEffect9Pixel = 1 };

// Where a parameter lives while a shader of one stage runs: register set
// 'c' (float4 constants), 'i' (int4 constants) or 's' (sampler) and index.
struct Effect9Binding {
  int stage;
  char set;
  int index;
};

struct Effect9ParamDecl {
  std::string name;
  Effect9Type type;
  bool rowMajor;  // matrices: registers hold rows instead of columns
  std::vector<Effect9Binding> bindings;
  bool hasInit;
  float init[16];  // the initializer's values, zero-filled
  int line;
};

struct Effect9ShaderDecl {
  std::string name;  // "" for a shader written inside a pass
  int stage;
  std::string source;  // the assembly text between the braces
  int line;            // line of the opening brace (for messages)
};

struct Effect9PassDecl {
  std::string name;
  int vertexShader;  // index into shaders, -1 when the pass sets none
  int pixelShader;
  int line;
};

struct Effect9TechniqueDecl {
  std::string name;
  std::vector<Effect9PassDecl> passes;
  int line;
};

struct Effect9Text {
  std::vector<Effect9ParamDecl> params;
  std::vector<Effect9ShaderDecl> shaders;
  std::vector<Effect9TechniqueDecl> techniques;
};

// Number of shader registers a parameter of this type takes (a matrix 4, a
// texture 1 sampler, everything else 1).
int Effect9RegisterCount(Effect9Type type);

// Parses text (size bytes; a terminating zero inside ends it early). False
// with "line N: reason" in error on the first fault: unknown types, register
// sets that do not fit the type, duplicate names, passes naming a shader that
// does not exist or of the wrong stage, states other than the two shaders.
bool ParseEffect9Text(const char *text, size_t size, Effect9Text *out, std::string *error);

}  // namespace d3dx
