/*
 * Holds three HUD shader texts as raw string literals and hands each one out through a plain
 * accessor. The literals have static storage, so the returned pointers stay valid for the whole
 * run and callers must not free them. Parameter, technique and entry point names inside the
 * strings are looked up at run time, so renaming one still builds here and only fails where the
 * text is used. The comments inside the literals are part of the text too.
 */
#include "reference_effects.h"

namespace d3dx {

namespace {

// The two c0 registers are separate: the vertex shader's c0 starts the matrix, which fills c0 to
// c3, and the pixel shader's c0 is the colour. m4x4 takes the dot product of v0 with each
// register, so each must hold one column of the D3DX matrix. RepeatPS starts from zero and adds
// the colour once per turn: red 0.25 with repeat_count 3 gives 0.75.
const char kEffect9[] = R"(// HUD effect, Direct3D 9 (assembly shaders).
float4x4 g_worldViewProjection : register(vs, c0);
float4 flat_color : register(ps, c0) = {1, 1, 1, 1};
int repeat_count : register(ps, i0) = 1;
sampler2D colorSampler : register(s0);

VertexShader RenderHudVS = asm
{
    vs_2_0
    dcl_position v0
    dcl_texcoord v2
    m4x4 oPos, v0, c0       // mul(position, g_worldViewProjection)
    mov oT0.xy, v2
};

PixelShader RenderHudPS = asm
{
    ps_2_0
    mov oC0, c0
};

PixelShader RenderHudPSTex = asm
{
    ps_2_0
    dcl t0.xy
    dcl_2d s0
    texld r0, t0, s0
    mul r0, r0, c0
    mov oC0, r0
};

VertexShader RepeatVS = asm
{
    vs_3_0
    dcl_position v0
    dcl_texcoord v2
    dcl_position o0
    dcl_texcoord0 o1.xy
    m4x4 o0, v0, c0
    mov o1.xy, v2
};

PixelShader RepeatPS = asm
{
    ps_3_0
    def c1, 0, 0, 0, 0
    mov r0, c1
    rep i0
        add r0, r0, c0
    endrep
    mov oC0, r0
};

technique RenderHud
{
    pass P0 { VertexShader = (RenderHudVS); PixelShader = (RenderHudPS); }
}

technique RenderHudTex
{
    pass P0 { VertexShader = (RenderHudVS); PixelShader = (RenderHudPSTex); }
}

technique RenderRepeat
{
    pass P0 { VertexShader = (RepeatVS); PixelShader = (RepeatPS); }
}
)";

// The position gets w = 1 so that the translation in the matrix's last row takes effect. NORMAL is
// read by no shader here but keeps its place in the signature, from which a 32-byte vertex is
// derived.
const char kEffect10[] = R"(// HUD effect, Direct3D 10.
float4x4 g_worldViewProjection;
float4 flat_color;
Texture2D tex0;

SamplerState samLinear
{
    Filter = MIN_MAG_MIP_POINT;
    AddressU = Wrap;
    AddressV = Wrap;
};

// Accepted and not made: the program sets blending itself.
BlendState UIBlend
{
    BlendEnable[0] = TRUE;
    SrcBlend = SRC_ALPHA;
    DestBlend = INV_SRC_ALPHA;
};

struct VS_INPUT
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
};

struct PS_INPUT
{
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

PS_INPUT RenderHudVS(VS_INPUT i)
{
    PS_INPUT o;
    o.position = mul(float4(i.position, 1.0), g_worldViewProjection);
    o.uv = i.uv;
    return o;
}

float4 RenderHudPS(PS_INPUT i) : SV_Target
{
    return flat_color;
}

float4 RenderHudPSTex(PS_INPUT i) : SV_Target
{
    return tex0.Sample(samLinear, i.uv) * flat_color;
}

technique10 RenderHud
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, RenderHudVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, RenderHudPS()));
    }
}

technique10 RenderHudTex
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, RenderHudVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, RenderHudPSTex()));
    }
}
)";

// No technique or sampler state here: the caller fills b0, t0 and s0 itself. The matrix takes
// bytes 0 to 63 of the buffer and flat_color bytes 64 to 79.
const char kShader11[] = R"(// HUD shaders, Direct3D 11.
cbuffer cbPerObject : register(b0)
{
    float4x4 g_worldViewProjection;
    float4 flat_color;
};

Texture2D tex0 : register(t0);
SamplerState samLinear : register(s0);

struct VS_INPUT
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
};

struct PS_INPUT
{
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

PS_INPUT HudVS(VS_INPUT i)
{
    PS_INPUT o;
    o.position = mul(float4(i.position, 1.0), g_worldViewProjection);
    o.uv = i.uv;
    return o;
}

float4 HudPS(PS_INPUT i) : SV_Target
{
    return flat_color;
}

float4 HudPSTex(PS_INPUT i) : SV_Target
{
    return tex0.Sample(samLinear, i.uv) * flat_color;
}
)";

}  // namespace

const char *ReferenceEffect9Text() {
  return kEffect9;
}

const char *ReferenceEffect10Text() {
  return kEffect10;
}

const char *ReferenceShader11Text() {
  return kShader11;
}

}  // namespace d3dx
