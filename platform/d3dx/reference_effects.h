// One small text per effect layer that shows the contract by example
// (README.md): the same two-technique HUD effect (a flat colour; a texture
// times that colour) written for the Direct3D 9 effect, the Direct3D 10
// effect and plain Direct3D 11 HLSL, plus a Direct3D 9 technique whose pixel
// shader loops over an int parameter. The layer's tests draw with them and
// the program's shader registry compiles them with its other texts.
//
// Names: g_worldViewProjection (float4x4, D3DX convention), flat_color
// (float4), repeat_count (int, Direct3D 9), the texture colorSampler
// (Direct3D 9) or tex0 (Direct3D 10/11). Vertex input: the program's 32-byte
// mesh vertex, POSITION float3, NORMAL float3, TEXCOORD0 float2.
#pragma once

namespace d3dx {

// Techniques RenderHud, RenderHudTex (vs_2_0/ps_2_0) and RenderRepeat
// (vs_3_0/ps_3_0: flat_color added repeat_count times).
const char *ReferenceEffect9Text();
// Techniques RenderHud and RenderHudTex (vs_4_0/ps_4_0).
const char *ReferenceEffect10Text();
// Entry points HudVS, HudPS, HudPSTex (vs_5_0/ps_5_0); constant buffer
// cbPerObject at b0 holds g_worldViewProjection then flat_color.
const char *ReferenceShader11Text();

}  // namespace d3dx
