#include "shader_registry.h"

#include "fur_shaders_d3d.h"
#include "fur_shaders_gl.h"
#include "reference_effects.h"
#include "test_shaders_gl2.h"
#include "test_shaders_gl3.h"
#include "test_shaders_gl4.h"
#include "text_renderer.h"
#include "zelbench_glsl.h"

namespace shaders {

namespace {

template <class T, int N>
constexpr int Count(const T (&)[N]) {
  return N;
}

// ---------------------------------------------------------------- platform/d3dx

const ShaderProbe kReference9Probes[] = {
    {"RenderHud", nullptr, nullptr, "g_worldViewProjection = quad; flat_color = 0.2 0.4 0.6 1", {0.2f, 0.4f, 0.6f}},
    {"RenderHudTex", nullptr, nullptr,
     "g_worldViewProjection = quad; flat_color = 1 1 1 1; colorSampler = texture 1 0.5 0 1", {1.0f, 0.5f, 0.0f}},
    {"RenderRepeat", nullptr, nullptr,
     "g_worldViewProjection = quad; flat_color = 0.1 0.2 0.05 0; repeat_count = 3", {0.3f, 0.6f, 0.15f}},
};

const ShaderProbe kReference10Probes[] = {
    {"RenderHud", nullptr, nullptr, "g_worldViewProjection = quad; flat_color = 0.2 0.4 0.6 1", {0.2f, 0.4f, 0.6f}},
    {"RenderHudTex", nullptr, nullptr,
     "g_worldViewProjection = quad; flat_color = 1 0.5 1 1; tex0 = texture 0 1 1 1", {0.0f, 0.5f, 1.0f}},
};

const HlslEntry kReference11Entries[] = {{"HudVS", "vs_5_0"}, {"HudPS", "ps_5_0"}, {"HudPSTex", "ps_5_0"}};

const ShaderProbe kReference11Probes[] = {
    {nullptr, "HudVS", "HudPS", "g_worldViewProjection = quad; flat_color = 0.6 0.4 0.2 1", {0.6f, 0.4f, 0.2f}},
    {nullptr, "HudVS", "HudPSTex", "g_worldViewProjection = quad; flat_color = 0.5 0.5 0.5 1; tex0 = texture 1 0 1 1",
     {0.5f, 0.0f, 0.5f}},
};

// The text renderer runs the same shaders on both APIs. Its positions are
// pixels; a scale of 2 maps the unit quad onto the window.
const HlslEntry kTextEntries[] = {{"TextVS", "vs_4_0"}, {"TextPS", "ps_4_0"}};

const ShaderProbe kTextProbes[] = {
    {nullptr, "TextVS", "TextPS", "textScale = 2 2 0 0; glyphAtlas = texture 1 1 1 1", {1.0f, 1.0f, 1.0f}},
};

// ---------------------------------------------------------------- fur demos
//
// The lit techniques see the unit quad facing away from both lights, so
// they show the ambient part alone: 0.32 x the colour map. Techniques the
// demos compile but never draw only have to draw something.

#define FUR_SCENE9 "g_matWorld = quad; g_viewMatrix = identity; g_projectionMatrix = identity; g_UVScale = 1; "
#define FUR_SCENE10 "g_worldViewProjection = quad; g_modelView = quad; g_viewMatrix = identity; g_UVScale = 1; "
#define FUR_LAYER9 "g_FurLength = 0; g_Layer = 0; colorSampler = texture 1 1 1 1; furSampler = texture 1 1 1 1"
#define FUR_LAYER10 "g_FurLength = 0; g_Layer = 0; tex0 = texture 1 1 1 1; tex1 = texture 1 1 1 1"
#define FUR_BLUR "radial_blur_samples = 4; radial_blur_scale_mul = 0.99; elapsedTime = 100"

const ShaderProbe kFur9Probes[] = {
    {"RenderHud", nullptr, nullptr, "g_worldViewProjection = quad; flat_color = 0.2 0.4 0.6 1", {0.2f, 0.4f, 0.6f}},
    {"RenderHudTex", nullptr, nullptr,
     "g_worldViewProjection = quad; flat_color = 1 0.5 1 1; colorSampler = texture 1 1 0.5 1", {1.0f, 0.5f, 0.5f}},
    {"RenderMeshFlat", nullptr, nullptr, FUR_SCENE9 "colorSampler = texture 1 1 1 1", {0.32f, 0.32f, 0.32f}},
    {"RenderMeshFur", nullptr, nullptr, FUR_SCENE9 FUR_LAYER9, {0.32f, 0.32f, 0.32f}},
    {"PostFx", nullptr, nullptr, "g_worldViewProjection = quad; colorSampler = texture 1 0.5 0 1; " FUR_BLUR,
     {1.0f, 0.5f, 0.0f}},
    {"RenderMeshFur_LITE", nullptr, nullptr, FUR_SCENE9 FUR_LAYER9, {-1.0f, 0.0f, 0.0f}},
    {"RenderMeshFur_LITE_Velvet", nullptr, nullptr, FUR_SCENE9 FUR_LAYER9, {-1.0f, 0.0f, 0.0f}},
    {"RenderMeshFur_Velvet", nullptr, nullptr, FUR_SCENE9 FUR_LAYER9, {-1.0f, 0.0f, 0.0f}},
    {"RenderMeshPhong", nullptr, nullptr, FUR_SCENE9 "matDiffuse = 0.9 0.9 0.09 1", {-1.0f, 0.0f, 0.0f}},
};

const ShaderProbe kFur10Probes[] = {
    {"RenderHud", nullptr, nullptr, "g_worldViewProjection = quad; flat_color = 0.2 0.4 0.6 1", {0.2f, 0.4f, 0.6f}},
    {"RenderHudTex", nullptr, nullptr, "g_worldViewProjection = quad; tex0 = texture 0 1 1 1", {0.0f, 1.0f, 1.0f}},
    {"RenderFurFlat", nullptr, nullptr, FUR_SCENE10 "tex0 = texture 1 1 1 1", {0.32f, 0.32f, 0.32f}},
    {"RenderFur", nullptr, nullptr, FUR_SCENE10 FUR_LAYER10, {0.32f, 0.32f, 0.32f}},
    {"RenderLine", nullptr, nullptr, "g_worldViewProjection = quad", {1.0f, 1.0f, 1.0f}},
    {"PostFX", nullptr, nullptr, "g_worldViewProjection = quad; tex0 = texture 1 0.5 0 1; " FUR_BLUR,
     {1.0f, 0.5f, 0.0f}},
    {"RenderFur_Velvet", nullptr, nullptr, FUR_SCENE10 FUR_LAYER10, {-1.0f, 0.0f, 0.0f}},
    {"RenderFurLite", nullptr, nullptr, FUR_SCENE10 FUR_LAYER10, {-1.0f, 0.0f, 0.0f}},
    {"RenderFurLite_Velvet", nullptr, nullptr, FUR_SCENE10 FUR_LAYER10, {-1.0f, 0.0f, 0.0f}},
    {"Phong", nullptr, nullptr, FUR_SCENE10 "matDiffuse = 0.9 0.9 0.09 1", {-1.0f, 0.0f, 0.0f}},
};

const HlslEntry kFur11Entries[] = {
    {"PostFxVS", "vs_5_0"},          {"PostFxPS", "ps_5_0"},
    {"D3D11RenderHudVS", "vs_5_0"},  {"D3D11RenderHudPSTex", "ps_5_0"},
    {"D3D11RenderHudPS", "ps_5_0"},  {"Fur_VS_D3D11", "vs_5_0"},
    {"Fur_PS_D3D11", "ps_5_0"},      {"FurVS_LITE", "vs_5_0"},
    {"FurPS_LITE", "ps_5_0"},        {"FurPS_LITE_Velvet", "ps_5_0"},
    {"FurPS_Velvet", "ps_5_0"},      {"TwoLightsTex_VS_D3D11", "vs_5_0"},
    {"TwoLightsTex_PS_D3D11", "ps_5_0"}, {"PhongVS", "vs_5_0"},
    {"PhongPS", "ps_5_0"},           {"D3D11RenderLineVS", "vs_5_0"},
    {"D3D11RenderLinePS", "ps_5_0"}, {"FurVS_FLAT", "vs_5_0"},
    {"FurPS_FLAT", "ps_5_0"},
};

const ShaderProbe kFur11Probes[] = {
    {nullptr, "D3D11RenderHudVS", "D3D11RenderHudPS", "g_worldViewProjection = quad; flat_color = 0.6 0.4 0.2 1",
     {0.6f, 0.4f, 0.2f}},
    {nullptr, "D3D11RenderHudVS", "D3D11RenderHudPSTex", "g_worldViewProjection = quad; tex0 = texture 1 0 1 1",
     {1.0f, 0.0f, 1.0f}},
    {nullptr, "TwoLightsTex_VS_D3D11", "TwoLightsTex_PS_D3D11", FUR_SCENE10 "tex0 = texture 1 1 1 1",
     {0.32f, 0.32f, 0.32f}},
    {nullptr, "Fur_VS_D3D11", "Fur_PS_D3D11", FUR_SCENE10 FUR_LAYER10, {0.32f, 0.32f, 0.32f}},
    {nullptr, "D3D11RenderLineVS", "D3D11RenderLinePS", "g_worldViewProjection = quad", {1.0f, 1.0f, 1.0f}},
    {nullptr, "PostFxVS", "PostFxPS", "g_worldViewProjection = quad; tex0 = texture 1 0.5 0 1; " FUR_BLUR,
     {1.0f, 0.5f, 0.0f}},
    {nullptr, "FurVS_LITE", "FurPS_LITE", FUR_SCENE10 FUR_LAYER10, {-1.0f, 0.0f, 0.0f}},
    {nullptr, "FurVS_LITE", "FurPS_LITE_Velvet", FUR_SCENE10 FUR_LAYER10, {-1.0f, 0.0f, 0.0f}},
    {nullptr, "PhongVS", "PhongPS", FUR_SCENE10 "matDiffuse = 0.9 0.9 0.09 1", {-1.0f, 0.0f, 0.0f}},
    {nullptr, "FurVS_FLAT", "FurPS_FLAT", FUR_SCENE10 "tex0 = texture 0.5 1 0 1", {0.5f, 1.0f, 0.0f}},
};

// ---------------------------------------------------------------- 3D tests (OpenGL)
//
// The wave program lifts each vertex by a wave of its distance to the
// centre in x and z; at that time the wave passes zero at the quad's centre,
// so the centre pixel stays covered.

#define WAVE_LIGHTS                                                                               \
  "Light1Position = -20 20 -20 1; Light2Position = 20 20 20 1; Light1Diffuse = 0.6 0.6 0.6 1; "  \
  "Light1Specular = 0.7 0.7 0.7 1; Light2Diffuse = 0.6 0.6 0.6 1; Light2Specular = 0.7 0.7 0.7 1; " \
  "MaterialDiffuse = 0.4 0.6 0.8 1; MaterialSpecular = 0.9 0.9 0.9 1; MaterialShininess = 100"

const ShaderProbe kTestVertexColorProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad", {1.0f, 1.0f, 1.0f}},
};
const ShaderProbe kTestWaveProbes[] = {
    {nullptr, nullptr, nullptr,
     "ProjectionMatrix = quad; ViewMatrix = identity; ModelMatrix = identity; centerPosition = 0 0 0 1; "
     "time = 0.045; freq = 3; " WAVE_LIGHTS,
     {-1.0f, 0.0f, 0.0f}},
};
const ShaderProbe kTestGroundProbes[] = {
    {nullptr, nullptr, nullptr,
     "ProjectionMatrix = quad; ViewMatrix = identity; ModelMatrix = identity; colorMap = texture 0.2 0.6 0.4 1",
     {0.2f, 0.6f, 0.4f}},
};

const ShaderProbe kTestGL3VertexColorProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad", {1.0f, 1.0f, 1.0f}},
};
// With identity transforms each particle only swirls: the quad's corners
// turn about the origin, (0, 0) stays, and the first triangle's centroid
// lands at (-0.026, -0.517), which the projection moves to the centre. The
// sprite times the palette gives the colour.
const ShaderProbe kTestFlameProbes[] = {
    {nullptr, nullptr, nullptr,
     "ProjectionMatrix = 1 0 0 0  0 1 0 0  0 0 1 0  0.026 0.517 0 1; ViewMatrix = identity; "
     "Trans[0] = identity; Trans[1] = identity; Trans[2] = identity; "
     "fire_tex = texture 1 1 1 1; pal_tex = texture 1 0.5 0 1",
     {1.0f, 0.5f, 0.0f}},
};

// The unit quad as two flat patches facing a light in front of it (its
// normal from the probe, (0, 0, 1)), a flat normal map and no bump: the
// ambient and the diffuse part, d = 0.995 at the centre.
const ShaderProbe kTestTessSphereProbes[] = {
    {nullptr, nullptr, nullptr,
     "ProjectionMatrix = quad; ViewMatrix = identity; ModelMatrix = identity; UVScale = 1; "
     "tessLevelInner = 2; tessLevelOuter = 2; bumpScale = 0; LightPosition = 0 0 10 1; "
     "LightAmbient = 0.2 0.2 0.2 1; MatAmbient = 1 1 1 1; LightDiffuse = 0.5 0.3 0.1 1; MatDiffuse = 1 1 1 1; "
     "LightSpecular = 0 0 0 1; MatSpecular = 0 0 0 1; "
     "diffuseMap = texture 1 1 1 1; bumpMap = texture 0 0 0 1; normalMap = texture 0.5 0.5 1 1",
     {0.7f, 0.5f, 0.3f}},
};

// The fur programs see the unit quad flat (normal (0, 0, 1)) with their
// fixed lights in front of it, half ambient, a flat normal map and a first
// layer of opaque hair: ambient 0.2 plus both lights' diffuse part
// (d = L.z squared at the centre).
const ShaderProbe kTestFurShellProbes[] = {
    {nullptr, nullptr, nullptr,
     "ProjectionMatrix = quad; ViewMatrix = identity; ModelMatrix = identity; UVScale = 1; "
     "tessLevelInner = 2; tessLevelOuter = 2; bumpScale = 0; FurLength = 0; Layer = 0; "
     "MatAmbient = 0.5 0.5 0.5 1; MatDiffuse = 1 1 1 1; "
     "diffuseMap = texture 1 0 0 1; bumpMap = texture 0 0 0 1; normalMap = texture 0.5 0.5 1 1; "
     "fur_noise_map = texture 0 0 0 1",
     {0.658f, 0.709f, 0.896f}},
};

const ShaderProbe kTestFurCoreProbes[] = {
    {nullptr, nullptr, nullptr,
     "ProjectionMatrix = quad; ViewMatrix = identity; ModelMatrix = identity; UVScale = 1; "
     "MaterialAmbient = 0.5 0.5 0.5 1; MaterialDiffuse = 1 1 1 1; diffuseMap = texture 1 0 0 1",
     {0.509f, 0.483f, 0.694f}},
};

// ---------------------------------------------------------------- fur demos (GLSL, OpenGL 2 and 3)
//
// The scene programs see the unit quad at z 0, facing +z, under a view
// and model of identity: at the window's centre (0.5, 0.5, 0) the light at
// (100, 20, 50) lies at cos 0.442 to the normal and the one at
// (-100, -20, 50) at cos 0.438. OpenGL 2 takes its lights and material from
// the fixed-function state, here the defaults (light 0 white, light 1
// dark; material ambient 0.2, diffuse 0.8): 0.8 x 0.442. OpenGL 3 has its
// own red and blue lights: 0.32 ambient plus (0.81 x 0.442, 0.36 x 0.438,
// 0.9 x 0.438). The base mesh shows 0.35 of that.

#define FUR_GL2_SCENE "projectionMatrix = quad; viewMatrix = identity; modelMatrix = identity; UVScale = 1; "
#define FUR_GL3_SCENE "WorldViewProjectionMatrix = quad; ModelViewMatrix = identity; ViewMatrix = identity; UVScale = 1; "

const ShaderProbe kFurGL2ShellProbes[] = {
    {nullptr, nullptr, nullptr, FUR_GL2_SCENE "FurLength = 0; Layer = 0; t0 = texture 1 1 1 1; t1 = texture 1 1 1 1",
     {0.354f, 0.354f, 0.354f}},
    // The fur layer's colour darkens the shell.
    {nullptr, nullptr, nullptr, FUR_GL2_SCENE "FurLength = 0; Layer = 0; t0 = texture 1 1 1 1; t1 = texture 0.5 0.5 0.5 1",
     {0.177f, 0.177f, 0.177f}},
};
const ShaderProbe kFurGL2BaseProbes[] = {
    {nullptr, nullptr, nullptr, FUR_GL2_SCENE "colorMap = texture 1 1 1 1", {0.124f, 0.124f, 0.124f}},
};
const ShaderProbe kFurGL3ShellProbes[] = {
    {nullptr, nullptr, nullptr, FUR_GL3_SCENE "FurLength = 0; Layer = 0; t0 = texture 1 1 1 1; t1 = texture 1 1 1 1",
     {0.678f, 0.478f, 0.714f}},
};
const ShaderProbe kFurGL3BaseProbes[] = {
    {nullptr, nullptr, nullptr, FUR_GL3_SCENE "t0 = texture 1 1 1 1", {0.237f, 0.167f, 0.25f}},
};
const ShaderProbe kFurTexturedQuadProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad; colorMap = texture 1 0.5 0 1", {1.0f, 0.5f, 0.0f}},
};
const ShaderProbe kFurGL3TexturedQuadProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad; UVScale = 1; colorMap = texture 1 0.5 0 1",
     {1.0f, 0.5f, 0.0f}},
};
const ShaderProbe kFurColorProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad; color = 0.2 0.4 0.6 1", {0.2f, 0.4f, 0.6f}},
};
// A flat picture stays as it is however many samples the blur averages.
const ShaderProbe kFurRadialBlurProbes[] = {
    {nullptr, nullptr, nullptr,
     "WorldViewProjectionMatrix = quad; sceneBuffer = texture 0.2 0.6 1 1; radial_blur_samples = 4; "
     "radial_blur_scale_mul = 0.9",
     {0.2f, 0.6f, 1.0f}},
};

#define FUR_GL_ROW(NAME, API, PROBES, PROGRAM)                                          \
  {"fur " NAME, ShaderTextKind::Glsl, nullptr, API, nullptr, 0, PROBES, Count(PROBES), \
   [] { return Stages(PROGRAM); }}

// The sphere tests' programs on the unit quad. The depth-pass program's
// constant grey shows whether the view-adaptive control stage keeps the
// patches: a table of views and thresholds, magenta where they are dropped.
// ViewMatrix moves the quad along z (identity projection: x and y stay).
#define TSP_QUAD "ModelMatrix = quad; ProjectionMatrix = identity; UVScale = 1; bumpScale = 0; " \
                 "tessLevelInner = 3; tessLevelOuter = 3; "
#define TSP_FRONT "ViewMatrix = 1 0 0 0  0 1 0 0  0 0 1 0  0 0 -0.5 1; "
#define TSP_BEHIND "ViewMatrix = 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0.5 1; "
const ShaderProbe kTestZPassTessProbes[] = {
    {nullptr, nullptr, nullptr, TSP_QUAD TSP_FRONT "tess_thres_params = 300 4 0 0; bumpMap = texture 0 0 0 1",
     {0.5f, 0.5f, 0.5f}},
    {nullptr, nullptr, nullptr, TSP_QUAD TSP_BEHIND "tess_thres_params = 300 4 0 0; bumpMap = texture 0 0 0 1",
     {1.0f, 0.0f, 1.0f}},
    // Corners 1.1 to 1.5 away: beyond a threshold of 0.5 they take its
    // level, and a level of 0 drops them too.
    {nullptr, nullptr, nullptr, TSP_QUAD TSP_FRONT "tess_thres_params = 0.5 1 0 0; bumpMap = texture 0 0 0 1",
     {0.5f, 0.5f, 0.5f}},
    {nullptr, nullptr, nullptr, TSP_QUAD TSP_FRONT "tess_thres_params = 0.5 0 0 0; bumpMap = texture 0 0 0 1",
     {1.0f, 0.0f, 1.0f}},
    {nullptr, nullptr, nullptr, TSP_QUAD TSP_FRONT "tess_thres_params = 3 0 0 0; bumpMap = texture 0 0 0 1",
     {0.5f, 0.5f, 0.5f}},
};
const ShaderProbe kTestAmbientTessProbes[] = {
    {nullptr, nullptr, nullptr,
     TSP_QUAD TSP_FRONT "tess_thres_params = 300 4 0 0; LightAmbient = 0.5 0.5 0.5 1; MatAmbient = 1 0.5 1 1; "
     "diffuseMap = texture 1 1 0.5 1; bumpMap = texture 0.8 0 0 1",
     {0.4f, 0.2f, 0.2f}},
};
// The quad's tangent input is zero here, so the lit result only has to be
// drawn.
const ShaderProbe kTestShadowTessProbes[] = {
    {nullptr, nullptr, nullptr,
     TSP_QUAD TSP_FRONT "tess_thres_params = 300 4 0 0; TextureMatrix = 0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0; "
     "LightPosition = 0 0 10 1; LightDiffuse = 1 1 1 1; LightSpecular = 0 0 0 1; MatDiffuse = 1 1 1 1; "
     "MatSpecular = 0 0 0 1; light_radius = 1000; bumpMap = texture 0 0 0 1; diffuseMap = texture 1 1 1 1; "
     "normalMap = texture 0.5 0.5 1 1; shadowMap = texture 1 1 1 1",
     {-1.0f, 0.0f, 0.0f}},
};
const ShaderProbe kTestAmbientProbes[] = {
    {nullptr, nullptr, nullptr,
     "ModelMatrix = quad; ViewMatrix = identity; ProjectionMatrix = identity; UVScale = 1; "
     "LightAmbient = 0.5 0.5 0.5 1; MatAmbient = 1 0.5 1 1; diffuseMap = texture 1 1 0.5 1",
     {0.5f, 0.25f, 0.25f}},
};
const ShaderProbe kTestZPassProbes[] = {
    {nullptr, nullptr, nullptr, "ModelMatrix = quad; ViewMatrix = identity; ProjectionMatrix = identity",
     {0.0f, 0.0f, 0.0f}},
};
// The quad in eye space (the projection puts it on the window) under a
// light 10 units in front of its centre (attenuation 0.99, lambert 0.998),
// no shadow (a zero texture matrix puts every point behind the light).
const ShaderProbe kTestShadowTexPhongProbes[] = {
    {nullptr, nullptr, nullptr,
     "ModelMatrix = identity; ViewMatrix = identity; ProjectionMatrix = quad; UVScale = 1; "
     "TextureMatrix = 0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0; LightPosition = 0.5 0.5 10 1; light_radius = 1000; "
     "LightAmbient = 0.2 0.2 0.2 1; LightDiffuse = 0.5 0.3 0.1 1; MatDiffuse = 1 1 1 1; "
     "tex1 = texture 1 1 1 1; shadowMap = texture 1 1 1 1",
     {0.693f, 0.495f, 0.297f}},
};

GlslStages TessStages(const GlslStageTexts &p) {
  return GlslStages{p.vertex, p.tessControl, p.tessEvaluation, nullptr, p.fragment};
}

GlslStages Stages(const GlslProgramText &p) { return GlslStages{p.vertex, nullptr, nullptr, nullptr, p.pixel}; }

// ---------------------------------------------------------------- Zelbench (GLSL, OpenGL 4)
//
// Scene programs see the unit quad put onto the window by their model (or
// view) matrix. The asteroid programs' instance position is the corner and
// their orientation and scale are zero (an identity rotation of a point):
// the quad again, bent a little by the height wave. Lit programs whose
// result hangs on several lights and maps only have to draw something.

#define ZB_FLAT "ViewMatrix = identity; ProjectionMatrix = identity; "
#define ZB_TESS "ModelMatrix = quad; " ZB_FLAT "bumpScale = 0; tessLevelOuter = 3; tessLevelInner = 3; "

// Ambient only: 0.4 x 0.4 of white for each of two lights one unit away.
const ShaderProbe kZelbenchFurProbes[] = {
    {nullptr, nullptr, nullptr,
     "ModelMatrix = quad; " ZB_FLAT "FurLength = 0; Layer = 0; UVScale = 1; t0 = texture 1 1 1 1; "
     "t1 = texture 1 1 1 1; MatDiffuse = 1 1 1 1; LightDiffuse1 = 0 0 0 1; LightDiffuse2 = 0 0 0 1; "
     "LightPosition1 = 0 0 1 1; LightPosition2 = 0 0 1 1",
     {0.32f, 0.32f, 0.32f}},
};
const ShaderProbe kZelbenchZPassProbes[] = {
    {nullptr, nullptr, nullptr, "ModelMatrix = quad; " ZB_FLAT, {0.0f, 0.0f, 0.0f}},
};
const ShaderProbe kZelbenchZPassTessProbes[] = {
    {nullptr, nullptr, nullptr, ZB_TESS "bumpMap = texture 1 1 1 1", {0.5f, 0.5f, 0.5f}},
};
const ShaderProbe kZelbenchShadowTessProbes[] = {
    {nullptr, nullptr, nullptr,
     ZB_TESS "TextureMatrix = identity; bumpMap = texture 1 1 1 1; diffuseMap = texture 1 1 1 1; "
     "normalMap = texture 0.5 0.5 1 1; LightPosition = 0 0 1 1; LightDiffuse = 1 1 1 1; "
     "MatDiffuse = 1 1 1 1",
     {-1.0f, 0.0f, 0.0f}},
};
const ShaderProbe kZelbenchShadowProbes[] = {
    {nullptr, nullptr, nullptr,
     "ModelMatrix = quad; " ZB_FLAT "TextureMatrix = identity; tex1 = texture 1 1 1 1; "
     "LightPosition = 0 0 1 1; LightDiffuse = 1 1 1 1; MatDiffuse = 1 1 1 1",
     {-1.0f, 0.0f, 0.0f}},
};
const ShaderProbe kZelbenchAsteroidProbes[] = {
    {nullptr, nullptr, nullptr, "ViewMatrix = quad; ProjectionMatrix = identity; elapsedTime = 0",
     {-1.0f, 0.0f, 0.0f}},
};
const ShaderProbe kZelbenchAsteroidZPassProbes[] = {
    {nullptr, nullptr, nullptr, "ViewMatrix = quad; ProjectionMatrix = identity; elapsedTime = 0",
     {0.5f, 0.5f, 0.5f}},
};
const ShaderProbe kZelbenchParticleProbes[] = {
    {nullptr, nullptr, nullptr, "ViewMatrix = quad; ProjectionMatrix = identity; pointScale = 1; tex0 = texture 1 1 1 1",
     {-1.0f, 0.0f, 0.0f}},
};
const ShaderProbe kZelbenchParticleColourProbes[] = {
    {nullptr, nullptr, nullptr, "ViewMatrix = quad; ProjectionMatrix = identity; pointScale = 1",
     {1.0f, 1.0f, 1.0f}},
};
// The Gaussian's weights add up to 1: a flat picture stays as it is.
const ShaderProbe kZelbenchBlurProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad; sceneTex = texture 1 0.5 0 1",
     {1.0f, 0.5f, 0.0f}},
};
// No film look (uvx stays 1), gamma 1.4: 0.5 becomes 0.5^(1/1.4).
const ShaderProbe kZelbenchDofProbes[] = {
    {nullptr, nullptr, nullptr,
     "WorldViewProjectionMatrix = quad; sceneTex = texture 0.5 0.5 0.5 1; "
     "blurSceneTex = texture 0.5 0.5 0.5 1; depthTex = texture 1 1 1 1; dofParams = 0.08 0.02 1 2000",
     {0.61f, 0.61f, 0.61f}},
};
const ShaderProbe kZelbenchHudProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad; colorMap = texture 1 0.5 0 1",
     {1.0f, 0.5f, 0.0f}},
};
const ShaderProbe kZelbenchColourProbes[] = {
    {nullptr, nullptr, nullptr, "WorldViewProjectionMatrix = quad; color = 0.2 0.4 0.6 1",
     {0.2f, 0.4f, 0.6f}},
};

GlslStages ZelbenchStages(const char *name) {
  const ZelbenchGlslText *t = FindZelbenchGlslText(name);
  if (!t) return GlslStages{};
  return GlslStages{t->vertex, t->control, t->evaluation, nullptr, t->pixel};
}

#define ZELBENCH_ROW(NAME, PROBES)                                                              \
  {"Zelbench " NAME " (OpenGL 4)", ShaderTextKind::Glsl, nullptr, 4, nullptr, 0, PROBES,        \
   Count(PROBES), [] { return ZelbenchStages(NAME); }}

// ---------------------------------------------------------------- the table

// ---------------------------------------------------------------- 64-bit host scenes

const char *FurBurnerScene() { return "XML_GPU_BURNER_TUFTOR"; }
const char *HdrShadowDofScene() { return "XML_HDR_SHADOW_DOF"; }
const char *DovadErEzuvaScene() { return "XML_DOVAD_ER_EZUVA_V1"; }
const char *TessellationScene() { return "XML_TESSELLATION"; }
const char *FluidScene() { return "XML_PHYSX3_FLUIDS_V1"; }
const char *RigidBodyScene() { return "XML_PHYSX3_RIGID_BODY_V1"; }

const ShaderText kTexts[] = {
    {"d3dx reference effect (Direct3D 9)", ShaderTextKind::Effect9, d3dx::ReferenceEffect9Text, 9, nullptr, 0,
     kReference9Probes, Count(kReference9Probes)},
    {"d3dx reference effect (Direct3D 10)", ShaderTextKind::Effect10, d3dx::ReferenceEffect10Text, 10, nullptr, 0,
     kReference10Probes, Count(kReference10Probes)},
    {"d3dx reference shaders (Direct3D 11)", ShaderTextKind::Hlsl, d3dx::ReferenceShader11Text, 11,
     kReference11Entries, Count(kReference11Entries), kReference11Probes,
     Count(kReference11Probes)},
    {"text renderer (Direct3D 10)", ShaderTextKind::Hlsl, d3dx::TextRendererShaderText, 10, kTextEntries,
     Count(kTextEntries), kTextProbes, Count(kTextProbes)},
    {"text renderer (Direct3D 11)", ShaderTextKind::Hlsl, d3dx::TextRendererShaderText, 11, kTextEntries,
     Count(kTextEntries), kTextProbes, Count(kTextProbes)},
    {"fur effect (Direct3D 9)", ShaderTextKind::Effect9, FurEffectTextD3D9, 9, nullptr, 0, kFur9Probes,
     Count(kFur9Probes)},
    {"fur effect (Direct3D 10)", ShaderTextKind::Effect10, FurEffectTextD3D10, 10, nullptr, 0, kFur10Probes,
     Count(kFur10Probes)},
    {"fur shaders (Direct3D 11)", ShaderTextKind::Hlsl, FurShaderTextD3D11, 11, kFur11Entries,
     Count(kFur11Entries), kFur11Probes, Count(kFur11Probes)},
    {"3D tests vertex-colour program (OpenGL 2)", ShaderTextKind::Glsl, nullptr, 2, nullptr, 0,
     kTestVertexColorProbes, Count(kTestVertexColorProbes), [] { return Stages(kTestVertexColorProgram); }},
    {"3D tests wave program (OpenGL 2)", ShaderTextKind::Glsl, nullptr, 2, nullptr, 0, kTestWaveProbes,
     Count(kTestWaveProbes), [] { return Stages(kTestWaveProgram); }},
    {"3D tests ground program (OpenGL 2)", ShaderTextKind::Glsl, nullptr, 2, nullptr, 0, kTestGroundProbes,
     Count(kTestGroundProbes), [] { return Stages(kTestGroundProgram); }},
    {"scene XML_GPU_BURNER_TUFTOR (GLSL)", ShaderTextKind::GlslScene, FurBurnerScene, 0, nullptr, 0, nullptr, 0, nullptr},
    {"scene XML_HDR_SHADOW_DOF (GLSL)", ShaderTextKind::GlslScene, HdrShadowDofScene, 0, nullptr, 0, nullptr, 0, nullptr},
    {"scene XML_DOVAD_ER_EZUVA_V1 (GLSL)", ShaderTextKind::GlslScene, DovadErEzuvaScene, 0, nullptr, 0, nullptr, 0, nullptr},
    {"scene XML_TESSELLATION (GLSL)", ShaderTextKind::GlslScene, TessellationScene, 0, nullptr, 0, nullptr, 0, nullptr},
    {"scene XML_PHYSX3_FLUIDS_V1 (GLSL)", ShaderTextKind::GlslScene, FluidScene, 0, nullptr, 0, nullptr, 0, nullptr},
    {"scene XML_PHYSX3_RIGID_BODY_V1 (GLSL)", ShaderTextKind::GlslScene, RigidBodyScene, 0, nullptr, 0, nullptr, 0,
     nullptr},
    ZELBENCH_ROW("Fur_Shader", kZelbenchFurProbes),
    ZELBENCH_ROW("ZPass_Shader", kZelbenchZPassProbes),
    ZELBENCH_ROW("ZPass_Tessellation_Shader", kZelbenchZPassTessProbes),
    ZELBENCH_ROW("ShadowMapping_Shader", kZelbenchShadowProbes),
    ZELBENCH_ROW("ShadowMapping_Tessellation_Shader", kZelbenchShadowTessProbes),
    ZELBENCH_ROW("Asteroids_GI_Shader", kZelbenchAsteroidProbes),
    ZELBENCH_ROW("Asteroids_GI_ZPass_Shader", kZelbenchAsteroidZPassProbes),
    ZELBENCH_ROW("Particles_v1_Shader", kZelbenchParticleProbes),
    ZELBENCH_ROW("Particles_v3_Shader", kZelbenchParticleColourProbes),
    ZELBENCH_ROW("PostFX_Blur_Shader", kZelbenchBlurProbes),
    ZELBENCH_ROW("PostFX_Blur_Shader2", kZelbenchBlurProbes),
    ZELBENCH_ROW("PostFX_DoF_Shader", kZelbenchDofProbes),
    ZELBENCH_ROW("HudShader", kZelbenchHudProbes),
    ZELBENCH_ROW("SimpleColorShader", kZelbenchColourProbes),
    FUR_GL_ROW("shell program (OpenGL 2)", 2, kFurGL2ShellProbes, kGL2FurShellProgram),
    FUR_GL_ROW("base mesh program (OpenGL 2)", 2, kFurGL2BaseProbes, kGL2BaseMeshProgram),
    FUR_GL_ROW("textured quad program (OpenGL 2)", 2, kFurTexturedQuadProbes, kGL2TexturedQuadProgram),
    FUR_GL_ROW("colour program (OpenGL 2)", 2, kFurColorProbes, kGL2ColorProgram),
    FUR_GL_ROW("radial blur program (OpenGL 2)", 2, kFurRadialBlurProbes, kGL2RadialBlurProgram),
    FUR_GL_ROW("shell program (OpenGL 3)", 3, kFurGL3ShellProbes, kGL3FurShellProgram),
    FUR_GL_ROW("base mesh program (OpenGL 3)", 3, kFurGL3BaseProbes, kGL3BaseMeshProgram),
    FUR_GL_ROW("textured quad program (OpenGL 3, GLSL 1.50)", 3, kFurGL3TexturedQuadProbes, kGL3TexturedQuadProgram[0]),
    FUR_GL_ROW("colour program (OpenGL 3, GLSL 1.50)", 3, kFurColorProbes, kGL3ColorProgram[0]),
    FUR_GL_ROW("radial blur program (OpenGL 3, GLSL 1.50)", 3, kFurRadialBlurProbes, kGL3RadialBlurProgram[0]),
    FUR_GL_ROW("textured quad program (OpenGL 3, GLSL 1.30)", 3, kFurGL3TexturedQuadProbes, kGL3TexturedQuadProgram[1]),
    FUR_GL_ROW("colour program (OpenGL 3, GLSL 1.30)", 3, kFurColorProbes, kGL3ColorProgram[1]),
    FUR_GL_ROW("radial blur program (OpenGL 3, GLSL 1.30)", 3, kFurRadialBlurProbes, kGL3RadialBlurProgram[1]),
    {"3D tests vertex-colour program (OpenGL 3)", ShaderTextKind::Glsl, nullptr, 3, nullptr, 0,
     kTestGL3VertexColorProbes, Count(kTestGL3VertexColorProbes), [] { return Stages(kTestGL3VertexColorProgram); }},
    {"fractal flame particle program (OpenGL 3)", ShaderTextKind::Glsl, nullptr, 3, nullptr, 0, kTestFlameProbes,
     Count(kTestFlameProbes), [] { return Stages(kTestFlameProgram); }},
    {"GF OC Test sphere program (OpenGL 4)", ShaderTextKind::Glsl, nullptr, 4, nullptr, 0,
     kTestTessSphereProbes, Count(kTestTessSphereProbes), [] { return TessStages(kTestTessSphereProgram); }},
    {"Furry and Tessy shell program (OpenGL 4)", ShaderTextKind::Glsl, nullptr, 4, nullptr, 0, kTestFurShellProbes,
     Count(kTestFurShellProbes), [] { return TessStages(kTestFurShellProgram); }},
    {"Furry and Tessy core program (OpenGL 4)", ShaderTextKind::Glsl, nullptr, 4, nullptr, 0, kTestFurCoreProbes,
     Count(kTestFurCoreProbes), [] { return TessStages(kTestFurCoreProgram); }},
#define TSP_ROW(NAME, PROBES, PROGRAM)                                                               \
  {"Tessy Spheres on Plane " NAME " (OpenGL 4)", ShaderTextKind::Glsl, nullptr, 4, nullptr, 0, PROBES, \
   Count(PROBES), [] { return TessStages(PROGRAM); }}
    TSP_ROW("ZPass_Tess_Shader", kTestZPassTessProbes, kTestZPassTessProgram),
    TSP_ROW("AmbientPass_Tess_Shader", kTestAmbientTessProbes, kTestAmbientTessProgram),
    TSP_ROW("ShadowMapping_Tess_Shader", kTestShadowTessProbes, kTestShadowTessProgram),
    TSP_ROW("Ambient_Shader", kTestAmbientProbes, kTestAmbientProgram),
    TSP_ROW("ZPass_Shader", kTestZPassProbes, kTestZPassProgram),
    TSP_ROW("ShadowMapping_TexPhong_Shader", kTestShadowTexPhongProbes, kTestShadowTexPhongProgram),
};

}  // namespace

const ShaderText *GetShaderTexts(int *count) {
  *count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
  return kTexts;
}

}  // namespace shaders
