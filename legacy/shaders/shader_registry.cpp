#include "shader_registry.h"

#include "reference_effects.h"
#include "text_renderer.h"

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

// ---------------------------------------------------------------- the table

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
};

}  // namespace

const ShaderText *GetShaderTexts(int *count) {
  *count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
  return kTexts;
}

}  // namespace shaders
