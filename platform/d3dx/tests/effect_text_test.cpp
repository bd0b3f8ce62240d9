// Reading the two effect text formats, without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "effect10_text.h"
#include "effect9_text.h"
#include "reference_effects.h"

namespace {

using d3dx::Effect10Text;
using d3dx::Effect9Text;

TEST(Effect9Text, ReferenceEffectReadsAsDeclared) {
  Effect9Text text;
  std::string error;
  const char *source = d3dx::ReferenceEffect9Text();
  ASSERT_TRUE(d3dx::ParseEffect9Text(source, std::strlen(source), &text, &error)) << error;
  // Sizes are asserted before elements are read, because an index past the end of a vector would
  // crash the run instead of failing one test.
  ASSERT_EQ(text.params.size(), 4u);
  EXPECT_EQ(text.params[0].name, "g_worldViewProjection");
  EXPECT_EQ(text.params[0].type, d3dx::Effect9Type::Float4x4);
  ASSERT_EQ(text.params[0].bindings.size(), 1u);
  EXPECT_EQ(text.params[0].bindings[0].stage, d3dx::kEffect9Vertex);
  // The set is the register letter from the text: 'c' for float registers, 'i' for the integer
  // register of the loop count.
  EXPECT_EQ(text.params[0].bindings[0].set, 'c');
  EXPECT_EQ(text.params[1].name, "flat_color");
  EXPECT_TRUE(text.params[1].hasInit);
  EXPECT_FLOAT_EQ(text.params[1].init[3], 1.0f);
  EXPECT_EQ(text.params[2].bindings[0].set, 'i');
  EXPECT_EQ(text.params[3].type, d3dx::Effect9Type::Texture);
  EXPECT_EQ(text.params[3].bindings[0].stage, d3dx::kEffect9Pixel);
  EXPECT_EQ(text.shaders.size(), 5u);
  ASSERT_EQ(text.techniques.size(), 3u);
  EXPECT_EQ(text.techniques[1].name, "RenderHudTex");
  ASSERT_EQ(text.techniques[1].passes.size(), 1u);
  // A pass stores an index into text.shaders, not a copy of the shader, so the name is found by
  // going through that vector.
  EXPECT_EQ(text.shaders[text.techniques[1].passes[0].pixelShader].name, "RenderHudPSTex");
}

TEST(Effect9Text, InlineShadersAndBothStages) {
  // Covers what the reference text may not: a comment in front, one parameter bound in both
  // stages, an explicit row_major, and shaders written inside the pass instead of being named.
  const char *source =
      "/* header */ float4 c : register(vs, c4) : register(ps, c1);\n"
      "row_major float4x4 m : register(vs, c0);\n"
      "technique T { pass { VertexShader = asm { vs_2_0\n mov oPos, c4 }; PixelShader = asm { ps_2_0\n mov oC0, c1 }; } }";
  Effect9Text text;
  std::string error;
  ASSERT_TRUE(d3dx::ParseEffect9Text(source, std::strlen(source), &text, &error)) << error;
  ASSERT_EQ(text.params[0].bindings.size(), 2u);
  // Bindings keep their order in the text, so the second one is the pixel stage's c1.
  EXPECT_EQ(text.params[0].bindings[1].index, 1);
  EXPECT_TRUE(text.params[1].rowMajor);
  // Inline shaders join the same list as named ones, in the order in which they appear, so entry 0
  // is the vertex shader and entry 1 the pixel shader.
  ASSERT_EQ(text.shaders.size(), 2u);
  EXPECT_NE(text.shaders[0].source.find("mov oPos, c4"), std::string::npos);
  EXPECT_EQ(text.shaders[1].line, 4);  // its brace follows the first shader's line break
  // An int in an integer and a float register of one stage.
  const char *both = "int n : register(ps, i0) : register(ps, c3);";
  // The limit is one register per set and stage. i0 and c3 belong to different sets and are
  // accepted, while c0 with c1 in one stage is a fault in the table below.
  ASSERT_TRUE(d3dx::ParseEffect9Text(both, std::strlen(both), &text, &error)) << error;
  EXPECT_EQ(text.params[0].bindings.size(), 2u);
}

// A row shared by the Direct3D 9 and Direct3D 10 fault tables. The reason is only a fragment, so
// the wording around it may change.
struct BadText {
  const char *text;
  const char *reason;  // expected in the message
};

TEST(Effect9Text, FaultsNameTheLineAndTheReason) {
  const BadText cases[] = {
      {"float5 x : register(vs, c0);", "line 1: unknown type 'float5'"},
      {"float4 x;", "has no register"},
      {"float4 x : register(c0);", "needs a stage"},
      {"float4 x : register(vs, s0);", "sampler registers hold textures only"},
      {"sampler2D t : register(vs, c0);", "a texture takes a sampler register"},
      {"float4 x : register(vs, i0);", "integer registers hold int parameters only"},
      {"float4 x : register(vs, c0) : register(vs, c1);", "two registers of one set in one stage"},
      {"float4 x : register(vs, c0);\nfloat x : register(ps, c0);", "line 2: 'x' is declared twice"},
      {"float4 x : register(vs, c0) = {1, 2, 3, 4, 5};", "too many values"},
      {"row_major float4 x : register(vs, c0);", "row_major applies to matrices only"},
      {"technique T { }", "has no pass"},
      {"technique T { pass { VertexShader = (Missing); } }", "unknown shader 'Missing'"},
      {"PixelShader P = asm { ps_2_0 };\ntechnique T { pass { VertexShader = (P); } }",
       "line 2: 'P' is not a vertex shader"},
      {"technique T { pass { AlphaBlendEnable = true; } }", "unsupported pass state 'AlphaBlendEnable'"},
      {"VertexShader V = asm { vs_2_0", "without its closing"},
      {"technique T { pass {", "pass without its closing"},
  };
  // Text and error are made afresh for each row, so a message left by an earlier row cannot
  // satisfy a later one.
  for (const BadText &c : cases) {
    Effect9Text text;
    std::string error;
    EXPECT_FALSE(d3dx::ParseEffect9Text(c.text, std::strlen(c.text), &text, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n  gave: " << error;
  }
}

TEST(Effect9Text, StopsAtTheTerminatorOrTheSize) {
  // A data-library text carries no terminator: the size bounds it.
  const char source[] = "float4 x : register(ps, c0); garbage";
  Effect9Text text;
  std::string error;
  // The first 28 characters end exactly at the semicolon. Reading one word further would meet
  // garbage and fail.
  EXPECT_TRUE(d3dx::ParseEffect9Text(source, 28, &text, &error)) << error;
  const char withZero[] = "float4 x : register(ps, c0);\0 garbage";
  // Here sizeof covers the garbage and the final terminator too, so only the zero embedded after
  // the semicolon can end the parse.
  EXPECT_TRUE(d3dx::ParseEffect9Text(withZero, sizeof withZero, &text, &error)) << error;
  // A null text is refused even though the size claims ten characters.
  EXPECT_FALSE(d3dx::ParseEffect9Text(nullptr, 10, &text, &error));
}

TEST(Effect10Text, ReferenceEffectLosesOnlyTheEffectConstructs) {
  const char *source = d3dx::ReferenceEffect10Text();
  Effect10Text text;
  std::string error;
  ASSERT_TRUE(d3dx::ParseEffect10Text(source, std::strlen(source), &text, &error)) << error;
  ASSERT_EQ(text.techniques.size(), 2u);
  EXPECT_EQ(text.techniques[0].name, "RenderHud");
  ASSERT_EQ(text.techniques[1].passes.size(), 1u);
  // A pass keeps the entry point and profile of each stage as plain strings taken from its
  // CompileShader calls.
  const d3dx::Effect10PassDecl &pass = text.techniques[1].passes[0];
  EXPECT_EQ(pass.name, "P0");
  EXPECT_EQ(pass.vertexEntry, "RenderHudVS");
  EXPECT_EQ(pass.vertexProfile, "vs_4_0");
  EXPECT_EQ(pass.pixelEntry, "RenderHudPSTex");
  ASSERT_EQ(text.samplers.size(), 1u);
  // The sampler's fields become a D3D10 sampler description. Fields that the text leaves out keep
  // a default, as AddressW shows.
  EXPECT_EQ(text.samplers[0].desc.Filter, D3D10_FILTER_MIN_MAG_MIP_POINT);
  EXPECT_EQ(text.samplers[0].desc.AddressU, D3D10_TEXTURE_ADDRESS_WRAP);
  EXPECT_EQ(text.samplers[0].desc.AddressW, D3D10_TEXTURE_ADDRESS_CLAMP);  // the default
  ASSERT_EQ(text.stateBlocks.size(), 1u);
  EXPECT_EQ(text.stateBlocks[0], "UIBlend");

  // Same length and lines, so the compiler's line numbers still fit.
  ASSERT_EQ(text.hlsl.size(), std::strlen(source));
  // Equal length and an equal number of line breaks mean that the removed constructs are blanked
  // in place, not cut out.
  EXPECT_EQ(std::count(text.hlsl.begin(), text.hlsl.end(), '\n'),
            std::count(source, source + std::strlen(source), '\n'));
  // The technique, the blend state and the sampler's field list must be gone, as they are effect
  // syntax. The two checks after them make sure that the sampler's declaration and the shader
  // functions survive.
  EXPECT_EQ(text.hlsl.find("technique10"), std::string::npos);
  EXPECT_EQ(text.hlsl.find("UIBlend"), std::string::npos);
  EXPECT_EQ(text.hlsl.find("Filter"), std::string::npos);
  EXPECT_NE(text.hlsl.find("SamplerState samLinear"), std::string::npos);
  EXPECT_NE(text.hlsl.find("float4 RenderHudPS(PS_INPUT i)"), std::string::npos);
}

TEST(Effect10Text, SamplersAsParametersAndInBodiesAreLeftAlone) {
  const char *source =
      "SamplerState s : register(s2);\n"
      "float4 f(SamplerState t, Texture2D x) { return x.Sample(t, float2(0, 0)); }\n";
  Effect10Text text;
  std::string error;
  ASSERT_TRUE(d3dx::ParseEffect10Text(source, std::strlen(source), &text, &error)) << error;
  // Only the global s counts. The parameter t is a SamplerState too, but it sits in a function's
  // parameter list and declares no sampler of its own.
  ASSERT_EQ(text.samplers.size(), 1u);
  EXPECT_EQ(text.samplers[0].name, "s");
  // With no effect construct to blank, the text must come back unchanged, register(s2) included.
  EXPECT_EQ(text.hlsl, source);
}

TEST(Effect10Text, FaultsNameTheLineAndTheReason) {
  const BadText cases[] = {
      {"technique10 T { }", "has no pass"},
      {"technique10 T { pass P0 { SetBlendState(B, float4(0,0,0,0), 0xFFFFFFFF); } }",
       "unsupported pass state 'SetBlendState'"},
      {"technique10 T { pass P0 { SetGeometryShader(CompileShader(gs_4_0, G())); } }",
       "geometry shaders are not supported"},
      {"technique10 T { pass P0 { SetPixelShader(CompileShader(ps_4_0, P(1))); } }",
       "called with arguments"},
      {"\nSamplerState s { Filter = BILINEAR; };", "line 2: unknown value 'BILINEAR' for Filter"},
      {"SamplerState s { Colour = 1; };", "unknown sampler field 'Colour'"},
      {"SamplerState s[2];", "sampler arrays are not supported"},
      {"technique10 A { pass { SetPixelShader(NULL); } }\ntechnique10 A { pass { SetPixelShader(NULL); } }",
       "line 2: technique A is declared twice"},
  };
  for (const BadText &c : cases) {
    Effect10Text text;
    std::string error;
    EXPECT_FALSE(d3dx::ParseEffect10Text(c.text, std::strlen(c.text), &text, &error)) << c.text;
    // The offending text and the message received are both printed, because the loop would
    // otherwise not tell which row failed.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n  gave: " << error;
  }
}

}  // namespace
