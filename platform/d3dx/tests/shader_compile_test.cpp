// Compilation checks and constant-buffer writes.
#include <gtest/gtest.h>

#include <cstring>

#include "reference_effects.h"
#include "shader_compile.h"

namespace {

using d3dx::ShaderVariableInfo;
using d3dx::VariableClass;

TEST(CompileShader, ReferenceEntriesGiveProgramsAndReflectTheirBuffer) {
  const char *text = d3dx::ReferenceShader11Text();
  // HudVS appears with two profiles, so the same source has to compile and reflect alike for
  // shader models 4 and 5.
  const struct {
    const char *entry, *profile;
  } entries[] = {{"HudVS", "vs_5_0"}, {"HudPS", "ps_5_0"}, {"HudPSTex", "ps_5_0"}, {"HudVS", "vs_4_0"}};
  for (const auto &e : entries) {
    ID3DBlob *code = nullptr;
    std::string error;
    // The compiler's message is carried into the assertion, so a broken reference text explains
    // itself.
    ASSERT_HRESULT_SUCCEEDED(d3dx::CompileShader(text, std::strlen(text), "ref", e.entry, e.profile, 0, &code, &error))
        << e.entry << ": " << error;
    EXPECT_TRUE(d3dx::HasShaderProgram(code->GetBufferPointer(), code->GetBufferSize()));
    d3dx::ShaderInfo info;
    ASSERT_TRUE(d3dx::ReflectShader(code->GetBufferPointer(), code->GetBufferSize(), &info, &error)) << error;
    ASSERT_EQ(info.buffers.size(), 1u) << e.entry;
    EXPECT_EQ(info.buffers[0].name, "cbPerObject");
    // The 4x4 matrix takes 64 bytes and the float4 after it 16, which makes 80 in total and puts
    // flat_color at offset 64.
    EXPECT_EQ(info.buffers[0].size, 80u);
    ASSERT_EQ(info.buffers[0].variables.size(), 2u);
    EXPECT_EQ(info.buffers[0].variables[1].name, "flat_color");
    EXPECT_EQ(info.buffers[0].variables[1].offset, 64u);
    // HLSL stores matrices by columns unless told otherwise, and WriteMatrix depends on this class
    // to choose its layout.
    EXPECT_EQ(info.buffers[0].variables[0].cls, VariableClass::MatrixColumns);
    code->Release();
  }
}

TEST(CompileShader, FailuresKeepTheCompilersText) {
  // An unknown entry point must be named in the message, and an empty text must give a message of
  // its own.
  const struct {
    const char *text, *entry, *reason;
  } cases[] = {
      {"float4 PS() : SV_Target { return frac(1.5); }", "PS", "frac"},
      {"float4 PS() : SV_Target { return 1; }", "Missing", "Missing"},
      {"", "PS", "no shader text"},
  };
  for (const auto &c : cases) {
    // The pointer starts as a non-null dummy that is never followed. Only a CompileShader that
    // clears its output on failure can pass the null check below.
    ID3DBlob *code = reinterpret_cast<ID3DBlob *>(1);
    std::string error;
    EXPECT_TRUE(FAILED(d3dx::CompileShader(c.text, std::strlen(c.text), nullptr, c.entry, "ps_4_0", 0, &code, &error)));
    EXPECT_EQ(code, nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(CompileShader, ProgramCheckRefusesWhatIsNoShader) {
  // The block opens with the DXBC container tag and is zero after it, so a check that looked at
  // the tag alone would wrongly accept it.
  uint8_t garbage[64] = {'D', 'X', 'B', 'C'};
  EXPECT_FALSE(d3dx::HasShaderProgram(garbage, sizeof garbage));
  EXPECT_FALSE(d3dx::HasShaderProgram(nullptr, 0));
  EXPECT_FALSE(d3dx::HasShaderProgram("short", 5));
}

// Describes a variable at byte offset 16, so its first float is image[4] and writes in front of
// the variable can be noticed. The size is in bytes.
ShaderVariableInfo Var(VariableClass cls, uint32_t rows, uint32_t columns, uint32_t size, bool integer = false) {
  return ShaderVariableInfo{"v", 16, size, cls, rows, columns, integer};
}

TEST(ConstantWrites, MatricesAreStoredForMulOfARowVector) {
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);  // m[4r + c]
  // With columns stored, index 1 is row 1 of column 0, so m[4] = 4. With rows stored, it is M(0,1)
  // = 1. A 3x3 matrix fills three registers but leaves out the last padding float: 16 + 16 + 12 =
  // 44 bytes, with M(2,2) = m[10] at index 8 + 2.
  const struct {
    ShaderVariableInfo var;
    int floatIndex;  // in the image, after the 16-byte offset
    float expected;
    const char *note;
  } rows[] = {
      {Var(VariableClass::MatrixColumns, 4, 4, 64), 1, 4.0f, "column 0 holds M(1,0) second"},
      {Var(VariableClass::MatrixColumns, 4, 4, 64), 4, 1.0f, "column 1 starts with M(0,1)"},
      {Var(VariableClass::MatrixRows, 4, 4, 64), 1, 1.0f, "row_major keeps the rows"},
      {Var(VariableClass::MatrixColumns, 3, 3, 44), 10, 10.0f, "3x3: M(2,2) in the third register"},
      {Var(VariableClass::MatrixColumns, 3, 3, 44), 11, -7.0f, "3x3: register padding untouched"},
  };
  for (const auto &row : rows) {
    float image[32];
    // The filler -7 does not occur in m, so any float still holding it was not written.
    for (float &f : image) f = -7.0f;
    ASSERT_TRUE(d3dx::WriteMatrix(reinterpret_cast<uint8_t *>(image), row.var, m));
    EXPECT_FLOAT_EQ(image[4 + row.floatIndex], row.expected) << row.note;
    EXPECT_FLOAT_EQ(image[3], -7.0f) << row.note << ": nothing before the offset";
  }
  float image[32] = {};
  // A vector variable must be refused, since WriteMatrix takes matrix classes only.
  EXPECT_FALSE(d3dx::WriteMatrix(reinterpret_cast<uint8_t *>(image), Var(VariableClass::Vector, 1, 4, 16), m));
}

TEST(ConstantWrites, ScalarsAndVectorsConvertForIntegerVariables) {
  float image[8];
  for (float &f : image) f = -1.0f;
  const float values[4] = {1.5f, 2.5f, 3.5f, 4.5f};
  // Four values are offered, but the variable's 12 bytes hold three, so image[4] to image[6]
  // change and image[7] keeps its filler.
  ASSERT_TRUE(d3dx::WriteFloats(reinterpret_cast<uint8_t *>(image), Var(VariableClass::Vector, 1, 3, 12), values, 4));
  EXPECT_FLOAT_EQ(image[4], 1.5f);
  EXPECT_FLOAT_EQ(image[6], 3.5f);
  EXPECT_FLOAT_EQ(image[7], -1.0f);  // a float3 takes three

  int32_t ints[8] = {};
  // An integer variable receives a converted number, not the float's bits, and 1.5 becomes 1
  // because the fraction is dropped.
  ASSERT_TRUE(d3dx::WriteFloats(reinterpret_cast<uint8_t *>(ints), Var(VariableClass::Scalar, 1, 1, 4, true), values, 4));
  EXPECT_EQ(ints[4], 1);
  const int seven = 7;
  float floats[8] = {};
  // The opposite direction: an int written to a float variable must arrive as 7.0f.
  ASSERT_TRUE(d3dx::WriteInts(reinterpret_cast<uint8_t *>(floats), Var(VariableClass::Scalar, 1, 1, 4), &seven, 1));
  EXPECT_FLOAT_EQ(floats[4], 7.0f);
  // WriteFloats turns matrices down, just as WriteMatrix turns down vectors.
  EXPECT_FALSE(d3dx::WriteFloats(reinterpret_cast<uint8_t *>(floats), Var(VariableClass::MatrixRows, 4, 4, 64), values, 4));
}

TEST(InputElements, OneTightVertexInSignatureOrder) {
  // The third field is a component mask: 0x7 means three components, 0xF four and 0x3 two. The
  // last field marks a value that the system generates, such as SV_VertexID.
  const std::vector<d3dx::ShaderInputInfo> inputs = {
      {"POSITION", 0, 0x7, D3D_REGISTER_COMPONENT_FLOAT32, false},
      {"SV_VertexID", 0, 0x1, D3D_REGISTER_COMPONENT_UINT32, true},
      {"COLOR", 0, 0xF, D3D_REGISTER_COMPONENT_FLOAT32, false},
      {"BLENDINDICES", 0, 0x3, D3D_REGISTER_COMPONENT_SINT32, false},
  };
  uint32_t stride = 0;
  std::vector<d3dx::InputElement> elements = d3dx::InputElementsFromSignature(inputs, &stride);
  // SV_VertexID takes no room in the vertex buffer, so three of four inputs remain. At four bytes
  // per component they need 12, 16 and 8 bytes, which puts COLOR at 12, BLENDINDICES at 28 and the
  // stride at 36.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].format, DXGI_FORMAT_R32G32B32_FLOAT);
  EXPECT_EQ(elements[1].semantic, "COLOR");
  EXPECT_EQ(elements[1].offset, 12u);
  EXPECT_EQ(elements[2].format, DXGI_FORMAT_R32G32_SINT);
  EXPECT_EQ(stride, 36u);
}

}  // namespace
