/*
 * Holds the GPU program text for a scene drawn as a base mesh with layered fur, plus HUD quads,
 * lines and a radial blur, for three Direct3D generations. String macros carry the shared steps,
 * and the compiler joins the neighbouring literals into three constant texts. In the lit programs
 * the vertex part produces view-space light and eye vectors, which the pixel part normalises and
 * turns into colour. The Direct3D 9 and 10 texts expose techniques, while Direct3D 11 code picks
 * entry points through name pairs. The lighting exists in both assembly and HLSL, so a change to
 * the look has to be made in each.
 */
#include "fur_shaders_d3d.h"

// ================================================================ Direct3D 9
//
// The scene's two lights sit at (100, 20, 50) (red key light) and
// (-100, -20, 50) (blue fill light), given in the view's world frame and
// moved into view space by g_viewMatrix. Per light: ambient 0.2 x 0.8 x C
// plus diffuse x 0.9 x saturate(N . L) x C, so the sum is
// C x (0.32 + N.L0 x (0.81, 0, 0) + N.L1 x (0, 0.36, 0.9)).

namespace {

// Vertex part shared by the lit shaders: r0 holds the object-space position
// (w = 1), v1 the normal. Writes clip position, texture coordinates, view
// normal (oT1), the two light vectors (oT2, oT3) and the eye vector (oT4).
#define D3D9_SCENE_VERTEX_TAIL                                        \
  "    m4x4 r1, r0, c12          // world\n"                          \
  "    m4x4 r2, r1, c8           // view-space vertex v\n"            \
  "    m4x4 oPos, r2, c16        // clip\n"                           \
  "    mul oT0.xy, v2, c21.x     // texture coordinates x g_UVScale\n" \
  "    mov r3.xyz, v1\n"                                              \
  "    mov r3.w, c32.x\n"                                             \
  "    m4x4 r4, r3, c12\n"                                            \
  "    m4x4 r5, r4, c8\n"                                             \
  "    mov oT1.xyz, r5           // normal, view space\n"             \
  "    mov r6, c30\n"                                                 \
  "    m4x4 r7, r6, c8\n"                                             \
  "    add oT2.xyz, r7, -r2      // light 0 - v\n"                    \
  "    mov r6, c31\n"                                                 \
  "    m4x4 r7, r6, c8\n"                                             \
  "    add oT3.xyz, r7, -r2      // light 1 - v\n"                    \
  "    mov oT4.xyz, -r2          // eye vector\n"

// Must open the shader, because the version instruction comes before everything else and
// declarations come before arithmetic. The light positions carry w = 1 so that the view matrix
// also translates them; c32.x supplies w = 0 for the normal, which must only be rotated. The shell
// shader borrows c30.w as the 1 for its position. These constants start at c30 to stay clear of
// the effect parameters bound to c0 through c22, since a def overrides whatever the program sets
// in that register. Each line needs its newline, or a comment in the assembly would swallow the
// next instruction.
#define D3D9_SCENE_VERTEX_HEAD              \
  "    vs_2_0\n"                            \
  "    def c30, 100, 20, 50, 1\n"           \
  "    def c31, -100, -20, 50, 1\n"         \
  "    def c32, 0, 0, 0, 1\n"               \
  "    dcl_position v0\n"                   \
  "    dcl_normal v1\n"                     \
  "    dcl_texcoord v2\n"

// Pixel part: the two-light sum of the colour in r0.xyz into r3.xyz.
#define D3D9_TWO_LIGHTS                                   \
  "    nrm r4.xyz, t1\n"                                  \
  "    nrm r5.xyz, t2\n"                                  \
  "    dp3_sat r6.x, r4, r5\n"                            \
  "    nrm r5.xyz, t3\n"                                  \
  "    dp3_sat r6.y, r4, r5\n"                            \
  "    mad r7.xyz, r6.x, c10, c12\n"                      \
  "    mad r7.xyz, r6.y, c11, r7\n"                       \
  "    mul r3.xyz, r0, r7\n"

// The two-light formula folded into registers: 0.32 is 0.2 x 0.8 for two lights, and c10 and c11
// already include the 0.9 diffuse factor. A normal facing light 0 and square to light 1 multiplies
// the colour by (1.13, 0.32, 0.32); with both dot products at 0.5 the factor is (0.725, 0.5,
// 0.77). c12.w doubles as the opaque alpha of the base mesh. c13.x is the 1 in 1 - g_Layer and in
// the velvet terms, and c13.z is the zero that clears the velvet sum. Numbering starts at c10
// because the effect parameters use c0 through c7.
#define D3D9_LIGHT_CONSTANTS            \
  "    def c10, 0.81, 0, 0, 0\n"        \
  "    def c11, 0, 0.36, 0.9, 0\n"      \
  "    def c12, 0.32, 0.32, 0.32, 1\n"  \
  "    def c13, 1, 2, 0, 0\n"

// Inputs t0 to t3 line up with the outputs oT0 to oT3 of the scene vertex shaders, so both sides
// change together; the velvet shaders declare t4 for the eye vector themselves. Interpolation
// shortens unit vectors, hence the nrm before each dot product. Extra def lines have to go ahead
// of D3D9_FUR_SAMPLE, which already contains instructions. c14 and c15 are defined per shader with
// different meanings: c14.x is the exponent 1.6 in the lite shader but 0.8 in the velvet ones, so
// D3D9_VELVET_LIGHT works only beside its own constants and after r3.xyz has been cleared.
#define D3D9_PIXEL_HEAD   \
  "    ps_2_0\n"          \
  "    dcl t0.xy\n"       \
  "    dcl t1.xyz\n"      \
  "    dcl t2.xyz\n"      \
  "    dcl t3.xyz\n"

// Fur sampling: C (r0) from the colour map, F (r1) from the fur layer at
// twice the coordinates, C x= F.rgb; leaves 1 - g_Layer in r2.x.
#define D3D9_FUR_SAMPLE                               \
  "    dcl_2d s0\n"                                   \
  "    dcl_2d s1\n"                                   \
  "    texld r0, t0, s0\n"                            \
  "    add r1.xy, t0, t0\n"                           \
  "    texld r1, r1, s1\n"                            \
  "    add r2.x, c13.x, -c1.x     // 1 - g_Layer\n"   \
  "    mul r0.xyz, r0, r1\n"

// Velvet: per light an inverted Lambert term il = 1 - saturate(N . L), a
// sheen 0.8 x (1.57 - d)^4 with d = R . E, R the mirrored light direction,
// and colour += amb x C + 0.9 x il x C + (1 - d) x 0.8 x C x sheen x 0.4 x il.
// r4 normal, r8 eye (both normalised), r0 colour, the light vector in t#;
// accumulates into r3.xyz. c14 = (0.8, 0.32, 1.57, 0.9), c15.x = ambient.
#define D3D9_VELVET_LIGHT(t)                                   \
  "    nrm r5.xyz, " t "\n"                                    \
  "    dp3 r6.x, r4, r5            // N . L\n"                 \
  "    mov_sat r6.y, r6.x\n"                                   \
  "    add r6.y, c13.x, -r6.y      // il\n"                    \
  "    add r6.z, r6.x, r6.x\n"                                 \
  "    mad r7.xyz, r4, r6.z, -r5   // R = 2 (N . L) N - L\n"   \
  "    dp3 r6.w, r7, r8            // d\n"                     \
  "    add r9.x, c14.z, -r6.w      // 1.57 - d\n"              \
  "    mul r9.x, r9.x, r9.x\n"                                 \
  "    mul r9.x, r9.x, r9.x\n"                                 \
  "    mul r9.x, r9.x, c14.y       // sheen x 0.8 x 0.4\n"     \
  "    add r9.y, c13.x, -r6.w      // 1 - d\n"                 \
  "    mul r9.x, r9.x, r9.y\n"                                 \
  "    mul r9.x, r9.x, r6.y\n"                                 \
  "    mad r9.x, r6.y, c14.w, r9.x  // + 0.9 il\n"             \
  "    add r9.x, r9.x, c15.x       // + ambient\n"             \
  "    mad r3.xyz, r0, r9.x, r3\n"

// Scene shaders multiply by world, view and projection in turn, so those three matrices must be
// set; HUD and blur quads use only g_worldViewProjection. The blur count is bound twice: i0 drives
// the loop and c2 the divisor, held at 1 or more so that zero samples gives black instead of a
// division by zero. For the sine, time 4 becomes frac(0.637 + 0.5) = 0.137, then 0.137 x 2 pi - pi
// = -2.283, which is 4 - 2 pi. Clearing r5 also sets its w to 0, so texldl reads the top mip
// level.
const char kEffect9[] =
    "// Fur burn-in effect, Direct3D 9 (assembly shader pairs).\n"
    "float4x4 g_worldViewProjection : register(vs, c0);\n"
    "float4x4 g_modelView : register(vs, c4);\n"
    "float4x4 g_viewMatrix : register(vs, c8);\n"
    "float4x4 g_matWorld : register(vs, c12);\n"
    "float4x4 g_projectionMatrix : register(vs, c16);\n"
    "sampler2D colorSampler : register(s0);\n"
    "sampler2D furSampler : register(s1);\n"
    "float g_FurLength : register(vs, c20);\n"
    "float g_UVScale : register(vs, c21) = 1;\n"
    "float g_Layer : register(ps, c1);\n"
    "float4 matEmissive : register(ps, c5);\n"
    "float4 matSpecular : register(ps, c6) = {0.8, 0.8, 0.8, 1};\n"
    "float4 matDiffuse : register(ps, c7) = {0.9, 0.9, 0.09, 1};\n"
    "float flat_pos_offset : register(vs, c22);\n"
    "float4 flat_color : register(ps, c0) = {1, 1, 1, 1};\n"
    "float elapsedTime : register(ps, c4);\n"
    "int radial_blur_samples : register(ps, i0) : register(ps, c2) = 1;\n"
    "float radial_blur_scale_mul : register(ps, c3) = 1;\n"
    "\n"
    // ---- shells
    "VertexShader Fur_VS_D3D9 = asm\n{\n" D3D9_SCENE_VERTEX_HEAD
    "    mad r0.xyz, v1, c20.x, v0   // P = position + normal x g_FurLength\n"
    "    mov r0.w, c30.w\n" D3D9_SCENE_VERTEX_TAIL "};\n\n"
    "PixelShader Fur_PS_D3D9 = asm\n{\n" D3D9_PIXEL_HEAD D3D9_LIGHT_CONSTANTS D3D9_FUR_SAMPLE
    "    mul r2.y, r2.x, r2.x\n"
    "    mul r2.y, r2.y, r2.y\n"
    "    mul r2.y, r2.y, r2.x        // (1 - g_Layer)^5\n"
    "    mul r3.w, r1.w, r2.y\n" D3D9_TWO_LIGHTS
    "    mov oC0, r3\n"
    "};\n\n"
    // ---- opaque base mesh
    "VertexShader TwoLightsTex_VS_D3D9 = asm\n{\n" D3D9_SCENE_VERTEX_HEAD
    "    mov r0, v0\n" D3D9_SCENE_VERTEX_TAIL "};\n\n"
    "PixelShader TwoLightsTex_PS_D3D9 = asm\n{\n" D3D9_PIXEL_HEAD D3D9_LIGHT_CONSTANTS
    "    dcl_2d s0\n"
    "    texld r0, t0, s0\n"
    "    mov r3.w, c12.w\n" D3D9_TWO_LIGHTS
    "    mov oC0, r3\n"
    "};\n\n"
    // ---- lite: one white light at (0, 100, 200), normal by g_matWorld only
    "VertexShader RenderSceneVS_LITE = asm\n{\n"
    "    vs_2_0\n"
    "    def c30, 0, 100, 200, 1\n"
    "    def c32, 0, 0, 0, 1\n"
    "    dcl_position v0\n"
    "    dcl_normal v1\n"
    "    dcl_texcoord v2\n"
    "    mad r0.xyz, v1, c20.x, v0\n"
    "    mov r0.w, c30.w\n"
    "    m4x4 r1, r0, c12\n"
    "    m4x4 r2, r1, c8\n"
    "    m4x4 oPos, r2, c16\n"
    "    mul oT0.xy, v2, c21.x\n"
    "    mov r3.xyz, v1\n"
    "    mov r3.w, c32.x\n"
    "    m4x4 r4, r3, c12\n"
    "    mov oT1.xyz, r4\n"
    "    mov r6, c30\n"
    "    m4x4 r7, r6, c8\n"
    "    add oT2.xyz, r7, -r2\n"
    "    mov oT3.xyz, c32\n"
    "    mov oT4.xyz, -r2\n"
    "};\n\n"
    "PixelShader RenderScenePS_LITE = asm\n{\n" D3D9_PIXEL_HEAD D3D9_LIGHT_CONSTANTS
    "    def c14, 1.6, 0.64, 0.81, 0\n" D3D9_FUR_SAMPLE
    "    pow r2.y, r2.x, c14.x       // (1 - g_Layer)^1.6\n"
    "    mul r3.w, r1.w, r2.y\n"
    "    nrm r4.xyz, t1\n"
    "    nrm r5.xyz, t2\n"
    "    dp3_sat r6.x, r4, r5\n"
    "    mad r6.x, r6.x, c14.z, c14.y\n"
    "    mul r3.xyz, r0, r6.x\n"
    "    mov oC0, r3\n"
    "};\n\n"
    // ---- velvet
    "PixelShader RenderScenePS_Velvet = asm\n{\n" D3D9_PIXEL_HEAD "    dcl t4.xyz\n" D3D9_LIGHT_CONSTANTS
    "    def c14, 0.8, 0.32, 1.57, 0.9\n"
    "    def c15, 0.6, 0, 0, 0\n" D3D9_FUR_SAMPLE
    "    mul r2.y, r2.x, r2.x\n"
    "    mul r2.y, r2.y, r2.y\n"
    "    mul r2.y, r2.y, r2.x\n"
    "    mul r3.w, r1.w, r2.y\n"
    "    mov r3.xyz, c13.z\n"
    "    nrm r4.xyz, t1\n"
    "    nrm r8.xyz, t4\n" D3D9_VELVET_LIGHT("t2") D3D9_VELVET_LIGHT("t3")
    "    mov oC0, r3\n"
    "};\n\n"
    "PixelShader RenderScenePS_LITE_Velvet = asm\n{\n" D3D9_PIXEL_HEAD "    dcl t4.xyz\n" D3D9_LIGHT_CONSTANTS
    "    def c14, 0.8, 0.32, 1.57, 0.9\n"
    "    def c15, 0.8, 1.6, 0, 0\n" D3D9_FUR_SAMPLE
    "    pow r2.y, r2.x, c15.y\n"
    "    mul r3.w, r1.w, r2.y\n"
    "    mov r3.xyz, c13.z\n"
    "    nrm r4.xyz, t1\n"
    "    nrm r8.xyz, t4\n" D3D9_VELVET_LIGHT("t2")
    "    mov oC0, r3\n"
    "};\n\n"
    // ---- flat (in no technique)
    "VertexShader RenderSceneVS_FLAT = asm\n{\n"
    "    vs_2_0\n"
    "    dcl_position v0\n"
    "    dcl_texcoord v2\n"
    "    m4x4 r1, v0, c12\n"
    "    m4x4 r2, r1, c8\n"
    "    m4x4 oPos, r2, c16\n"
    "    mul oT0.xy, v2, c21.x\n"
    "};\n\n"
    "PixelShader RenderScenePS_FLAT = asm\n{\n"
    "    ps_2_0\n"
    "    dcl t0.xy\n"
    "    dcl_2d s0\n"
    "    texld r0, t0, s0\n"
    "    mov oC0, r0\n"
    "};\n\n"
    // ---- Phong: light at (0, 50, 0)
    "VertexShader PhongVS = asm\n{\n"
    "    vs_2_0\n"
    "    def c30, 0, 50, 0, 1\n"
    "    def c32, 0, 0, 0, 1\n"
    "    dcl_position v0\n"
    "    dcl_normal v1\n"
    "    dcl_texcoord v2\n"
    "    m4x4 r1, v0, c12\n"
    "    m4x4 r2, r1, c8\n"
    "    m4x4 oPos, r2, c16\n"
    "    mul oT0.xy, v2, c21.x\n"
    "    mov r3.xyz, v1\n"
    "    mov r3.w, c32.x\n"
    "    m4x4 r4, r3, c12\n"
    "    m4x4 r5, r4, c8\n"
    "    mov oT1.xyz, r5\n"
    "    mov r6, c30\n"
    "    m4x4 r7, r6, c8\n"
    "    add oT2.xyz, r7, -r2\n"
    "    mov oT4.xyz, -r2\n"
    "};\n\n"
    "PixelShader PhongPS = asm\n{\n"
    "    ps_2_0\n"
    "    def c10, 0.12, 0.12, 0.04, 1   // ambient (0.3, 0.3, 0.1) x 0.4\n"
    "    def c11, 0.9, 40, 0, 1\n"
    "    dcl t1.xyz\n"
    "    dcl t2.xyz\n"
    "    dcl t4.xyz\n"
    "    nrm r0.xyz, t1\n"
    "    nrm r1.xyz, t2\n"
    "    nrm r2.xyz, t4\n"
    "    dp3 r3.x, r0, r1\n"
    "    mov_sat r3.y, r3.x           // Lambert\n"
    "    add r3.z, r3.x, r3.x\n"
    "    mad r4.xyz, r0, r3.z, -r1     // R\n"
    "    dp3_sat r3.w, r4, r2\n"
    "    pow r5.x, r3.w, c11.y\n"
    "    mul r5.x, r5.x, c11.x\n"
    "    mul r3.y, r3.y, c11.x\n"
    "    mad r6.xyz, c7, r3.y, c10\n"
    "    mad r6.xyz, c6, r5.x, r6\n"
    "    add r6.xyz, r6, c5\n"
    "    mov r6.w, c11.w\n"
    "    mov oC0, r6\n"
    "};\n\n"
    // ---- HUD quads
    "VertexShader RenderHudVS = asm\n{\n"
    "    vs_2_0\n"
    "    dcl_position v0\n"
    "    dcl_texcoord v2\n"
    "    m4x4 oPos, v0, c0\n"
    "    mov oT0.xy, v2\n"
    "};\n\n"
    "PixelShader RenderHudPS = asm\n{\n"
    "    ps_2_0\n"
    "    mov oC0, c0\n"
    "};\n\n"
    "PixelShader RenderHudPSTex = asm\n{\n"
    "    ps_2_0\n"
    "    dcl t0.xy\n"
    "    dcl_2d s0\n"
    "    texld r0, t0, s0\n"
    "    mul r1.xyz, r0, c0\n"
    "    mov r1.w, r0.w\n"
    "    mov oC0, r1\n"
    "};\n\n"
    // ---- radial blur towards the centre. sincos needs its argument in
    // -pi..pi: elapsedTime is wrapped first.
    "VertexShader PostFxVS = asm\n{\n"
    "    vs_3_0\n"
    "    dcl_position v0\n"
    "    dcl_texcoord v2\n"
    "    dcl_position o0\n"
    "    dcl_texcoord0 o1.xy\n"
    "    m4x4 o0, v0, c0\n"
    "    mov o1.xy, v2\n"
    "};\n\n"
    "PixelShader PostFxPS = asm\n{\n"
    "    ps_3_0\n"
    "    def c20, 0.159154943, 0.5, 6.283185307, -3.141592654\n"
    "    def c21, 0.0005, 1, 0, 0.5\n"
    "    dcl_texcoord0 v0.xy\n"
    "    dcl_2d s0\n"
    "    mad r0.x, c4.x, c20.x, c20.y\n"
    "    frc r0.x, r0.x\n"
    "    mad r0.x, r0.x, c20.z, c20.w\n"
    "    sincos r1.y, r0.x\n"
    "    mad r1.x, r1.y, c21.x, c3.x   // m\n"
    "    add r2.x, v0.x, -c21.w        // u.x - 0.5\n"
    "    add r2.y, -v0.y, c21.w        // u.y + 0.5 with v negated\n"
    "    mov r3, c21.z\n"
    "    mov r4.x, c21.y               // s\n"
    "    mov r5, c21.z\n"
    "    rep i0\n"
    "        mad r5.xy, r2, r4.x, c21.w\n"
    "        texldl r6, r5, s0\n"
    "        add r3, r3, r6\n"
    "        mul r4.x, r4.x, r1.x\n"
    "    endrep\n"
    "    max r7.x, c2.x, c21.y\n"
    "    rcp r7.x, r7.x\n"
    "    mul oC0, r3, r7.x\n"
    "};\n\n"
    // ---- techniques
    "technique RenderMeshFur_LITE\n{\n"
    "    pass P0 { VertexShader = (RenderSceneVS_LITE); PixelShader = (RenderScenePS_LITE); }\n}\n"
    "technique RenderMeshFur\n{\n"
    "    pass P0 { VertexShader = (Fur_VS_D3D9); PixelShader = (Fur_PS_D3D9); }\n}\n"
    "technique RenderMeshFur_LITE_Velvet\n{\n"
    "    pass P0 { VertexShader = (RenderSceneVS_LITE); PixelShader = (RenderScenePS_LITE_Velvet); }\n}\n"
    "technique RenderMeshFur_Velvet\n{\n"
    "    pass P0 { VertexShader = (Fur_VS_D3D9); PixelShader = (RenderScenePS_Velvet); }\n}\n"
    "technique RenderMeshFlat\n{\n"
    "    pass P0 { VertexShader = (TwoLightsTex_VS_D3D9); PixelShader = (TwoLightsTex_PS_D3D9); }\n}\n"
    "technique RenderMeshPhong\n{\n"
    "    pass P0 { VertexShader = (PhongVS); PixelShader = (PhongPS); }\n}\n"
    "technique RenderHud\n{\n"
    "    pass P0 { VertexShader = (RenderHudVS); PixelShader = (RenderHudPS); }\n}\n"
    "technique RenderHudTex\n{\n"
    "    pass P0 { VertexShader = (RenderHudVS); PixelShader = (RenderHudPSTex); }\n}\n"
    "technique PostFx\n{\n"
    "    pass P0 { VertexShader = (PostFxVS); PixelShader = (PostFxPS); }\n}\n";

// ================================================================ Direct3D 10 and 11
//
// One HLSL body for both; the declarations, the sampler's name and the
// entry names of the API-specific shaders come from the text's head.

#define HLSL_STRUCTS                                            \
  "struct VS_INPUT\n{\n"                                        \
  "    float3 position : POSITION;\n"                           \
  "    float3 normal : NORMAL;\n"                               \
  "    float2 uv : TEXCOORD0;\n"                                \
  "};\n"                                                        \
  "struct VS_OUTPUT\n{\n"                                       \
  "    float4 position : SV_POSITION;\n"                        \
  "    float2 uv : TEXCOORD0;\n"                                \
  "    float3 normal : TEXCOORD1;\n"                            \
  "    float3 light0 : TEXCOORD2;\n"                            \
  "    float3 light1 : TEXCOORD3;\n"                            \
  "    float3 eye : TEXCOORD4;\n"                               \
  "};\n"                                                        \
  "struct HUD_OUTPUT\n{\n"                                      \
  "    float4 position : SV_POSITION;\n"                        \
  "    float2 uv : TEXCOORD0;\n"                                \
  "    float4 color : COLOR0;\n"                                \
  "};\n"                                                        \
  "struct LINE_INPUT\n{\n"                                      \
  "    float3 position : POSITION;\n"                           \
  "    float4 color : COLOR0;\n"                                \
  "};\n"                                                        \
  "struct LINE_OUTPUT\n{\n"                                     \
  "    float4 position : SV_POSITION;\n"                        \
  "    float4 color : COLOR0;\n"                                \
  "};\n\n"

// The blur: kFurBlurMaxSamples (80) taps, ten lines of eight.
#define HLSL_TAP "TAP "
// Eight copies of the word TAP, which the HLSL preprocessor later expands; the trailing space in
// the literal keeps the words apart. They have to follow the shader's TAP define and the locals u,
// m, n, s, k and sum. All 80 taps run whatever the count, and saturate(n - k) gives the surplus
// ones no weight: with n = 3, taps 0, 1 and 2 weigh 1 and tap 3 onwards weighs 0, so dividing by n
// gives a true average. A larger maximum needs more of these lines as well as a higher clamp in
// PostFxPS.
#define HLSL_TAP8 HLSL_TAP HLSL_TAP HLSL_TAP HLSL_TAP HLSL_TAP HLSL_TAP HLSL_TAP HLSL_TAP "\n    "

// Wine's HLSL compiler cannot call user-defined functions from an entry
// point: what the shaders share is written as macros.
#define HLSL_BODY                                                                              \
  HLSL_STRUCTS                                                                                 \
  "// Two lights in the view's world frame; per light ambient 0.2 x 0.8 and\n"                 \
  "// diffuse x 0.9 of the colour.\n"                                                          \
  "#define TWO_LIGHTS(i, c) ((c) * (0.32 \\\n"                                                 \
  "    + saturate(dot(normalize(i.normal), normalize(i.light0))) * float3(0.81, 0.0, 0.0) \\\n" \
  "    + saturate(dot(normalize(i.normal), normalize(i.light1))) * float3(0.0, 0.36, 0.9)))\n\n" \
  "// Inverted Lambert with a sheen, added to colour; the mirrored light is\n"                 \
  "// written out (no reflect).\n"                                                             \
  "#define VELVET_LIGHT(n, e, l, c, ambient) { \\\n"                                           \
  "    float3 L_ = normalize(l); \\\n"                                                         \
  "    float nl_ = dot(n, L_); \\\n"                                                           \
  "    float il_ = 1.0 - saturate(nl_); \\\n"                                                  \
  "    float3 r_ = 2.0 * nl_ * n - L_; \\\n"                                                   \
  "    float d_ = dot(r_, e); \\\n"                                                            \
  "    float k_ = 1.57 - d_; \\\n"                                                             \
  "    float sheen_ = 0.8 * k_ * k_ * k_ * k_; \\\n"                                           \
  "    colour += ambient * c + 0.9 * il_ * c + (1.0 - d_) * 0.8 * c * sheen_ * 0.4 * il_; }\n\n" \
  "// The lit vertex: clip position, scaled coordinates, view-space normal,\n"                 \
  "// light and eye vectors.\n"                                                                \
  "#define SCENE_VERTEX(o, p, n, tc) { \\\n"                                                   \
  "    float4 P_ = float4(p, 1.0); \\\n"                                                       \
  "    float4 v_ = mul(P_, g_modelView); \\\n"                                                 \
  "    o.position = mul(P_, g_worldViewProjection); \\\n"                                      \
  "    o.uv = (tc) * g_UVScale; \\\n"                                                          \
  "    o.normal = mul(float4(n, 0.0), g_modelView).xyz; \\\n"                                  \
  "    o.light0 = mul(float4(100.0, 20.0, 50.0, 1.0), g_viewMatrix).xyz - v_.xyz; \\\n"        \
  "    o.light1 = mul(float4(-100.0, -20.0, 50.0, 1.0), g_viewMatrix).xyz - v_.xyz; \\\n"      \
  "    o.eye = -v_.xyz; }\n\n"                                                                 \
  "// Colour c from the colour map times the fur layer f, read at twice the\n"                 \
  "// coordinates.\n"                                                                          \
  "#define FUR_LAYER(i, c, f) \\\n"                                                            \
  "    float3 c = tex0.Sample(SAMPLER, i.uv).rgb; \\\n"                                        \
  "    float4 f = tex1.Sample(SAMPLER, i.uv * 2.0); \\\n"                                      \
  "    c *= f.rgb;\n\n"                                                                        \
  "#define HUD_VERTEX(o, i) \\\n"                                                              \
  "    o.position = mul(float4(i.position, 1.0), g_worldViewProjection); \\\n"                 \
  "    o.uv = i.uv; \\\n"                                                                      \
  "    o.color = float4(1.0, 1.0, 1.0, 1.0);\n\n"                                              \
  "VS_OUTPUT FUR_VS(VS_INPUT i)\n{\n"                                                          \
  "    VS_OUTPUT o;\n"                                                                         \
  "    SCENE_VERTEX(o, i.position + i.normal * g_FurLength, i.normal, i.uv)\n"                 \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "float4 FUR_PS(VS_OUTPUT i) : SV_Target\n{\n"                                                \
  "    FUR_LAYER(i, c, f)\n"                                                                   \
  "    float k = 1.0 - g_Layer;\n"                                                             \
  "    return float4(TWO_LIGHTS(i, c), f.a * k * k * k * k * k);\n"                            \
  "}\n\n"                                                                                      \
  "float4 FurPS_Velvet(VS_OUTPUT i) : SV_Target\n{\n"                                          \
  "    FUR_LAYER(i, c, f)\n"                                                                   \
  "    float k = 1.0 - g_Layer;\n"                                                             \
  "    float3 n = normalize(i.normal);\n"                                                      \
  "    float3 e = normalize(i.eye);\n"                                                         \
  "    float3 colour = float3(0.0, 0.0, 0.0);\n"                                               \
  "    VELVET_LIGHT(n, e, i.light0, c, 0.6)\n"                                                 \
  "    VELVET_LIGHT(n, e, i.light1, c, 0.6)\n"                                                 \
  "    return float4(colour, f.a * k * k * k * k * k);\n"                                      \
  "}\n\n"                                                                                      \
  "VS_OUTPUT FLAT_VS(VS_INPUT i)\n{\n"                                                         \
  "    VS_OUTPUT o;\n"                                                                         \
  "    SCENE_VERTEX(o, i.position, i.normal, i.uv)\n"                                          \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "float4 FLAT_PS(VS_OUTPUT i) : SV_Target\n{\n"                                               \
  "    float3 c = tex0.Sample(SAMPLER, i.uv).rgb;\n"                                           \
  "    return float4(TWO_LIGHTS(i, c), 1.0);\n"                                                \
  "}\n\n"                                                                                      \
  "// One white light at (0, 100, 200); the normal by g_matWorld only.\n"                      \
  "VS_OUTPUT FurVS_LITE(VS_INPUT i)\n{\n"                                                      \
  "    VS_OUTPUT o;\n"                                                                         \
  "    float3 p = i.position + i.normal * g_FurLength;\n"                                      \
  "    SCENE_VERTEX(o, p, i.normal, i.uv)\n"                                                   \
  "    float4 v = mul(float4(p, 1.0), g_modelView);\n"                                         \
  "    o.normal = mul(float4(i.normal, 0.0), g_matWorld).xyz;\n"                               \
  "    o.light0 = mul(float4(0.0, 100.0, 200.0, 1.0), g_viewMatrix).xyz - v.xyz;\n"            \
  "    o.light1 = float3(0.0, 0.0, 0.0);\n"                                                    \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "float4 FurPS_LITE(VS_OUTPUT i) : SV_Target\n{\n"                                            \
  "    FUR_LAYER(i, c, f)\n"                                                                   \
  "    float d = saturate(dot(normalize(i.normal), normalize(i.light0)));\n"                   \
  "    return float4(c * (0.64 + 0.81 * d), f.a * pow(1.0 - g_Layer, 1.6));\n"                \
  "}\n\n"                                                                                      \
  "float4 FurPS_LITE_Velvet(VS_OUTPUT i) : SV_Target\n{\n"                                     \
  "    FUR_LAYER(i, c, f)\n"                                                                   \
  "    float3 n = normalize(i.normal);\n"                                                      \
  "    float3 e = normalize(i.eye);\n"                                                         \
  "    float3 colour = float3(0.0, 0.0, 0.0);\n"                                               \
  "    VELVET_LIGHT(n, e, i.light0, c, 0.8)\n"                                                 \
  "    return float4(colour, f.a * pow(1.0 - g_Layer, 1.6));\n"                                \
  "}\n\n"                                                                                      \
  "VS_OUTPUT FurVS_FLAT(VS_INPUT i)\n{\n"                                                      \
  "    VS_OUTPUT o;\n"                                                                         \
  "    SCENE_VERTEX(o, i.position, i.normal, i.uv)\n"                                          \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "float4 FurPS_FLAT(VS_OUTPUT i) : SV_Target\n{\n"                                            \
  "    return float4(tex0.Sample(SAMPLER, i.uv).rgb, 1.0);\n"                                  \
  "}\n\n"                                                                                      \
  "// Light at (0, 50, 0): ambient, diffuse and specular of the material.\n"                   \
  "VS_OUTPUT PhongVS(VS_INPUT i)\n{\n"                                                         \
  "    VS_OUTPUT o;\n"                                                                         \
  "    SCENE_VERTEX(o, i.position, i.normal, i.uv)\n"                                          \
  "    float4 v = mul(float4(i.position, 1.0), g_modelView);\n"                                \
  "    o.light0 = mul(float4(0.0, 50.0, 0.0, 1.0), g_viewMatrix).xyz - v.xyz;\n"               \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "float4 PhongPS(VS_OUTPUT i) : SV_Target\n{\n"                                               \
  "    float3 n = normalize(i.normal);\n"                                                      \
  "    float3 l = normalize(i.light0);\n"                                                      \
  "    float nl = dot(n, l);\n"                                                                \
  "    float3 r = 2.0 * nl * n - l;\n"                                                         \
  "    float s = pow(saturate(dot(r, normalize(i.eye))), 40.0);\n"                             \
  "    float3 colour = float3(0.12, 0.12, 0.04) + 0.9 * matDiffuse.rgb * saturate(nl)\n"       \
  "                  + 0.9 * matSpecular.rgb * s + matEmissive.rgb;\n"                         \
  "    return float4(colour, 1.0);\n"                                                          \
  "}\n\n"                                                                                      \
  "HUD_OUTPUT HUD_VS(VS_INPUT i)\n{\n"                                                         \
  "    HUD_OUTPUT o;\n"                                                                        \
  "    HUD_VERTEX(o, i)\n"                                                                     \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "float4 HUD_PS(HUD_OUTPUT i) : SV_Target\n{\n"                                               \
  "    return flat_color;\n"                                                                   \
  "}\n\n"                                                                                      \
  "float4 HUD_PS_TEX(HUD_OUTPUT i) : SV_Target\n{\n"                                           \
  "    return tex0.Sample(SAMPLER, i.uv);\n"                                                   \
  "}\n\n"                                                                                      \
  "LINE_OUTPUT LINE_VS(LINE_INPUT i)\n{\n"                                                     \
  "    LINE_OUTPUT o;\n"                                                                       \
  "    o.position = mul(float4(i.position, 1.0), g_worldViewProjection);\n"                    \
  "    o.color = i.color;\n"                                                                   \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "float4 LINE_PS(LINE_OUTPUT i) : SV_Target\n{\n"                                             \
  "    return i.color;\n"                                                                      \
  "}\n\n"                                                                                      \
  "HUD_OUTPUT PostFxVS(VS_INPUT i)\n{\n"                                                       \
  "    HUD_OUTPUT o;\n"                                                                        \
  "    HUD_VERTEX(o, i)\n"                                                                     \
  "    return o;\n"                                                                            \
  "}\n\n"                                                                                      \
  "// Radial blur towards the centre, unrolled: tap k reads at scale m^k and\n"                \
  "// counts while k is below the sample count.\n"                                             \
  "#define TAP sum += tex0.Sample(SAMPLER, u * s + 0.5) * saturate(n - k); s *= m; k += 1.0;\n" \
  "float4 PostFxPS(HUD_OUTPUT i) : SV_Target\n{\n"                                             \
  "    float2 u = float2(i.uv.x - 0.5, 0.5 - i.uv.y);\n"                                       \
  "    float m = radial_blur_scale_mul;\n"                                                     \
  "    float n = clamp((float)radial_blur_samples, 1.0, 80.0);\n"                              \
  "    float s = 1.0;\n"                                                                       \
  "    float k = 0.0;\n"                                                                       \
  "    float4 sum = float4(0.0, 0.0, 0.0, 0.0);\n"                                             \
  "    " HLSL_TAP8 HLSL_TAP8 HLSL_TAP8 HLSL_TAP8 HLSL_TAP8                                     \
  HLSL_TAP8 HLSL_TAP8 HLSL_TAP8 HLSL_TAP8 HLSL_TAP8 "\n"                                       \
  "    return sum / n;\n"                                                                      \
  "}\n"

// Builds a one-pass Direct3D 10 technique. The arguments must be string literals, because they are
// joined to their neighbours by the compiler; a char pointer would not build. The macro adds the
// empty parentheses itself, so pass \"PhongVS\" and not \"PhongVS()\". The geometry stage is set
// to NULL explicitly, since a shader left bound by earlier drawing would otherwise stay active and
// process these triangles. The pass sets no blend or depth state, so applying it leaves whatever
// the caller has bound, and the fur shells depend on that for their transparency.
#define HLSL_PASS(name, vs, ps)                                  \
  "technique10 " name "\n{\n"                                    \
  "    pass P0\n    {\n"                                         \
  "        SetVertexShader(CompileShader(vs_4_0, " vs "()));\n"  \
  "        SetGeometryShader(NULL);\n"                           \
  "        SetPixelShader(CompileShader(ps_4_0, " ps "()));\n"   \
  "    }\n}\n"

// The parameters and the API-specific defines have to precede HLSL_BODY, which refers to SAMPLER,
// FUR_VS and the other aliases, and the techniques have to follow it because they name its
// functions. Wrap addressing matters for the fur layer, which is read at doubled coordinates: u =
// 0.75 becomes 1.5 and reads at 0.5. Parameters have no initial values here, unlike g_UVScale and
// the materials in the Direct3D 9 text, so the program has to set them; a zero g_UVScale would
// make the whole mesh sample a single point. g_modelView and g_worldViewProjection must agree with
// g_viewMatrix, as lighting mixes them.
const char kEffect10[] =
    "// Fur burn-in effect, Direct3D 10.\n"
    "float4x4 g_worldViewProjection;\n"
    "float4x4 g_modelView;\n"
    "float4x4 g_viewMatrix;\n"
    "float4x4 g_matWorld;\n"
    "float elapsedTime;\n"
    "Texture2D tex0;\n"
    "Texture2D tex1;\n"
    "float g_FurLength;\n"
    "float g_UVScale;\n"
    "float g_Layer;\n"
    "float4 matEmissive;\n"
    "float4 matSpecular;\n"
    "float4 matDiffuse;\n"
    "float flat_pos_offset;\n"
    "float4 flat_color;\n"
    "int radial_blur_samples;\n"
    "float radial_blur_scale_mul;\n\n"
    "// Declared for the effect's users; the program sets blending and depth\n"
    "// with the render window's state objects.\n"
    "BlendState UIBlend\n{\n"
    "    BlendEnable[0] = TRUE;\n"
    "    SrcBlend = SRC_ALPHA;\n"
    "    DestBlend = INV_SRC_ALPHA;\n"
    "    BlendOp = ADD;\n"
    "    SrcBlendAlpha = ONE;\n"
    "    DestBlendAlpha = ZERO;\n"
    "    BlendOpAlpha = ADD;\n"
    "    RenderTargetWriteMask[0] = 0x0F;\n"
    "};\n"
    "DepthStencilState DisableDepth\n{\n"
    "    DepthEnable = FALSE;\n"
    "};\n\n"
    "SamplerState samLinear\n{\n"
    "    Filter = MIN_MAG_MIP_LINEAR;\n"
    "    AddressU = Wrap;\n"
    "    AddressV = Wrap;\n"
    "};\n\n"
    "#define SAMPLER samLinear\n"
    "#define FUR_VS Fur_VS_D3D10\n"
    "#define FUR_PS Fur_PS_D3D10\n"
    "#define FLAT_VS TwoLightsTex_VS_D3D10\n"
    "#define FLAT_PS TwoLightsTex_PS_D3D10\n"
    "#define HUD_VS D3D10RenderHudVS\n"
    "#define HUD_PS D3M43SltujuHnoNE\n"
    "#define HUD_PS_TEX D3V13AholrpKoaVRKzf\n"
    "#define LINE_VS D3D10RenderLineVS\n"
    "#define LINE_PS D3D10RenderLinePS\n\n" HLSL_BODY "\n"
    HLSL_PASS("RenderFurFlat", "TwoLightsTex_VS_D3D10", "TwoLightsTex_PS_D3D10")
    HLSL_PASS("RenderFur", "Fur_VS_D3D10", "Fur_PS_D3D10")
    HLSL_PASS("RenderFur_Velvet", "Fur_VS_D3D10", "FurPS_Velvet")
    HLSL_PASS("RenderFurLite", "FurVS_LITE", "FurPS_LITE")
    HLSL_PASS("RenderFurLite_Velvet", "FurVS_LITE", "FurPS_LITE_Velvet")
    HLSL_PASS("RenderHud", "D3D10RenderHudVS", "D3M43SltujuHnoNE")
    HLSL_PASS("RenderHudTex", "D3D10RenderHudVS", "D3V13AholrpKoaVRKzf")
    HLSL_PASS("RenderLine", "D3D10RenderLineVS", "D3D10RenderLinePS")
    HLSL_PASS("PostFX", "PostFxVS", "PostFxPS")
    HLSL_PASS("Phong", "PhongVS", "PhongPS");

// The buffer layouts are a byte contract with the program's structures. Four matrices take 256
// bytes and four vectors 64, so g_UVScale sits at 320, radial_blur_samples at 332 and the buffer
// ends at 352; the dummy fields round both buffers up to multiples of 16, as constant buffers
// require. The sample count must be stored as an integer: the bits of the float 8.0 would read as
// 1090519040 and be clamped to 80. Vectors are multiplied on the left, so with HLSL's default
// column-major packing, matrices stored by rows must be transposed before upload.
const char kShader11[] =
    "// Fur burn-in shaders, Direct3D 11.\n"
    "cbuffer cbPerObject : register(b0)\n{\n"
    "    float4x4 g_worldViewProjection;\n"
    "    float4x4 g_modelView;\n"
    "    float4x4 g_viewMatrix;\n"
    "    float4x4 g_matWorld;\n"
    "    float4 matEmissive;\n"
    "    float4 matSpecular;\n"
    "    float4 matDiffuse;\n"
    "    float4 flat_color;\n"
    "    float g_UVScale;\n"
    "    float flat_pos_offset;\n"
    "    float elapsedTime;\n"
    "    int radial_blur_samples;\n"
    "    float radial_blur_scale_mul;\n"
    "    float dummy10;\n"
    "    float dummy20;\n"
    "    float dummy30;\n"
    "};\n\n"
    "cbuffer cbFurPass : register(b1)\n{\n"
    "    float g_FurLength;\n"
    "    float g_Layer;\n"
    "    float dummy11;\n"
    "    float dummy21;\n"
    "};\n\n"
    "SamplerState g_samLinear : register(s0);\n"
    "Texture2D tex0 : register(t0);\n"
    "Texture2D tex1 : register(t1);\n\n"
    "#define SAMPLER g_samLinear\n"
    "#define FUR_VS Fur_VS_D3D11\n"
    "#define FUR_PS Fur_PS_D3D11\n"
    "#define FLAT_VS TwoLightsTex_VS_D3D11\n"
    "#define FLAT_PS TwoLightsTex_PS_D3D11\n"
    "#define HUD_VS D3D11RenderHudVS\n"
    "#define HUD_PS D3D11RenderHudPS\n"
    "#define HUD_PS_TEX D3D11RenderHudPSTex\n"
    "#define LINE_VS D3D11RenderLineVS\n"
    "#define LINE_PS D3D11RenderLinePS\n\n" HLSL_BODY;

}  // namespace

// Returns a pointer to static, null-terminated text: it stays valid for the whole run and must not
// be freed. The text has no include directives, so the effect compiler needs no include handler.
// Its technique names differ from the Direct3D 10 ones, for example RenderMeshFur against
// RenderFur, and RenderMeshFlat against RenderFurFlat, so a lookup by name has to be chosen per
// API. RenderMeshFlat is the lit, opaque base mesh.
const char *FurEffectTextD3D9() { return kEffect9; }
// Same ownership as the Direct3D 9 text: static storage, nothing to free. It has to be compiled as
// an effect, because the technique10 blocks and the state objects are effect syntax. Names are
// spelled differently even where the job is the same: the blur is PostFX here but PostFx in the
// Direct3D 9 text, and the material shader is Phong, not RenderMeshPhong. RenderLine has no
// counterpart among the Direct3D 9 techniques.
const char *FurEffectTextD3D10() { return kEffect10; }
// The text contains no techniques, so each shader is compiled on its own by entry name, using the
// pairs defined below. One source serves every pair; the entry name alone decides which function
// is built. Parameters reach the shaders through the two constant buffers in slots b0 and b1, the
// textures through t0 and t1, and the sampler through s0, so the caller has to bind these slots
// itself. The pointer refers to static storage and is not to be freed.
const char *FurShaderTextD3D11() { return kShader11; }

// Each pair lists the vertex entry first and the pixel entry second, spelled as the functions are
// called after the preprocessor has replaced aliases such as HUD_VS. A misspelt name passes the
// C++ compiler and fails only when the shader is compiled. For the blur, tap k reads at scale m^k
// around the centre: m = 0.9 gives 1, 0.9, 0.81 and so on, while m = 1 reads the same point each
// time and leaves the picture sharp. The v coordinate is flipped on the way, so v = 0.25 reads at
// 0.75.
const FurProgram11 kFur11PostFx = {"PostFxVS", "PostFxPS"};
// Returns the texture's colour and alpha unchanged, so setting flat_color has no effect on this
// pair; the Direct3D 9 version, by contrast, multiplies the texture's rgb by it. The quad's
// corners go through g_worldViewProjection, so that matrix has to hold the screen projection while
// the HUD is drawn and be set again before the scene meshes. The texture coordinates are passed on
// without g_UVScale, which keeps the mesh's texture scale from affecting the HUD. The image must
// be bound to t0.
const FurProgram11 kFur11HudTex = {"D3D11RenderHudVS", "D3D11RenderHudPSTex"};
// Shares its vertex entry with the textured HUD pair, so both take the same vertex layout,
// including the normal and coordinates that this pixel shader does not use. The result is
// flat_color as it stands, alpha included, and no texture is read. Since flat_color lives in
// cbPerObject, changing the colour between two quads means updating that buffer before the second
// draw. Whether an alpha below 1 shows through depends on the blend state bound by the caller.
const FurProgram11 kFur11HudColor = {"D3D11RenderHudVS", "D3D11RenderHudPS"};
// Draws one shell per call: the vertices move out along the normal by g_FurLength, and g_Layer
// thins the alpha. Both values sit in cbFurPass, so stepping to the next shell rewrites 16 bytes
// and leaves the per-object data alone. Alpha is the fur map's alpha times (1 - g_Layer)^5: layer
// 0 keeps it whole, 0.25 leaves about 0.237 of it and 1 leaves none. Keep g_Layer within 0 to 1,
// as a larger value makes the odd power negative. The colour map belongs in t0 and the fur layer
// in t1.
const FurProgram11 kFur11Fur = {"Fur_VS_D3D11", "Fur_PS_D3D11"};
// The vertex entry runs SCENE_VERTEX first and then overwrites the normal and both light vectors,
// so that order must stay. It sets light1 to zero, which cannot be normalised, so it must not be
// paired with a pixel shader that lights from light1, such as the full fur one. Alpha falls more
// gently than in the full version: at layer 0.25 the factor is 0.75^1.6, about 0.63, against
// 0.237. g_Layer must not exceed 1, because pow is undefined for a negative base. Colour is scaled
// by 0.64 in shadow and up to 1.45 when facing the light.
const FurProgram11 kFur11Lite = {"FurVS_LITE", "FurPS_LITE"};
// Applies VELVET_LIGHT once, with ambient 0.8, where the full velvet shader applies it twice with
// 0.6. The macro adds to a local that must be called colour and start at zero; its own variables
// are enclosed in braces, so it can be repeated in one function. With the normal, light and eye
// aligned, the inverted term is 0 and only 0.8 x c remains. With the light at a right angle and
// the eye along the normal, d is 0 and the sum is 0.8 + 0.9 + 1.555, about 3.26 x c: edges glow
// and lit faces stay dull.
const FurProgram11 kFur11LiteVelvet = {"FurVS_LITE", "FurPS_LITE_Velvet"};
// Selects the two-light base mesh, not the unlit FurVS_FLAT and FurPS_FLAT functions, despite the
// similar name. It uses the same lights and formula as the full fur pair, so the skin and the
// shells above it are shaded alike. Alpha is fixed at 1 and the position is not moved along the
// normal, so nothing here depends on cbFurPass, and values left there from an earlier shell do no
// harm. Only the colour map in t0 is read.
const FurProgram11 kFur11Flat = {"TwoLightsTex_VS_D3D11", "TwoLightsTex_PS_D3D11"};
const FurProgram11 kFur11Phong = {"PhongVS", "PhongPS"};
// The one pair whose vertices are a position and a four-component colour, without normal or
// texture coordinates. It therefore needs an input layout of its own: one made for the mesh
// vertices lacks the COLOR element this vertex entry asks for. Points are transformed by
// g_worldViewProjection alone, so lines given in the mesh's object space follow the mesh while
// that matrix is bound. The colour is interpolated between the end points and written out unlit,
// with its alpha, and neither textures nor cbFurPass are read.
const FurProgram11 kFur11Line = {"D3D11RenderLineVS", "D3D11RenderLinePS"};
