// Shader texts of the Direct3D fur demos, held in the program (no effect
// file is read). Each is listed in the shader registry, whose test compiles
// and draws it under Wine.
//
// Direct3D 9: one effect of assembly shader pairs (platform/d3dx Effect9;
// Wine has no HLSL compiler for Direct3D 9 here). Techniques, each with one
// pass P0: RenderMeshFur_LITE, RenderMeshFur, RenderMeshFur_LITE_Velvet,
// RenderMeshFur_Velvet, RenderMeshFlat, RenderMeshPhong, RenderHud,
// RenderHudTex, PostFx. Registers:
//   vs c0 g_worldViewProjection, c4 g_modelView, c8 g_viewMatrix,
//      c12 g_matWorld, c16 g_projectionMatrix, c20 g_FurLength,
//      c21 g_UVScale, c22 flat_pos_offset
//   ps c0 flat_color, c1 g_Layer, i0 and c2 radial_blur_samples,
//      c3 radial_blur_scale_mul, c4 elapsedTime, c5 matEmissive,
//      c6 matSpecular, c7 matDiffuse; s0 colorSampler, s1 furSampler
//
// Direct3D 10: one HLSL effect (platform/d3dx Effect10, vs_4_0/ps_4_0) with
// the techniques RenderFurFlat, RenderFur, RenderFur_Velvet, RenderFurLite,
// RenderFurLite_Velvet, RenderHud, RenderHudTex, RenderLine, PostFX, Phong.
//
// Direct3D 11: plain HLSL entry points (vs_5_0/ps_5_0) fed by two constant
// buffers the demo fills itself: cbPerObject (b0, 352 bytes) and cbFurPass
// (b1, 16 bytes); layouts in FurConstants11 below.
//
// The HLSL keeps to what Wine's compiler handles here: no sin, frac,
// reflect or loops (the radial blur is unrolled to kFurBlurMaxSamples taps,
// each weighted by whether it is below the sample count).
#pragma once

#include <cstddef>

const char *FurEffectTextD3D9();
const char *FurEffectTextD3D10();
const char *FurShaderTextD3D11();

// Taps of the unrolled Direct3D 10/11 radial blur; larger sample counts
// are cut to it.
constexpr int kFurBlurMaxSamples = 80;

// The Direct3D 11 constant buffers, as the HLSL packing lays them out.
// Matrices are stored transposed (the HLSL reads them column-major).
struct FurPerObject11 {
  float worldViewProjection[16];
  float modelView[16];
  float viewMatrix[16];
  float matWorld[16];
  float matEmissive[4];
  float matSpecular[4];
  float matDiffuse[4];
  float flatColor[4];
  float uvScale;
  float flatPosOffset;
  float elapsedTime;
  int radialBlurSamples;
  float radialBlurScaleMul;
  float dummy10, dummy20, dummy30;
};
static_assert(sizeof(FurPerObject11) == 352, "cbPerObject is 352 bytes");

struct FurPass11 {
  float furLength;
  float layer;
  float dummy11, dummy21;
};
static_assert(sizeof(FurPass11) == 16, "cbFurPass is 16 bytes");

// The Direct3D 11 programs: vertex and pixel entry of each.
struct FurProgram11 {
  const char *vertexEntry;
  const char *pixelEntry;
};
extern const FurProgram11 kFur11PostFx, kFur11HudTex, kFur11HudColor, kFur11Fur, kFur11Lite,
    kFur11LiteVelvet, kFur11Flat, kFur11Phong, kFur11Line;
