// The registry of the program's embedded shader texts: every effect,
// shader or GLSL program text a part of the program compiles at run time
// has one row here,
// so that one test (tests/shader_registry_d3d_test.cpp) can compile or
// assemble each under Wine and draw with it. Wine's compilers can report
// success while emitting nothing useful; the read-backs catch that.
//
// A text joins by adding a row to the table in shader_registry.cpp (the
// text itself lives in texts/ beside it, or with the platform stand-in
// that owns it; the row points at it). The test takes
// every row; it needs no change for a new text of a kind it knows.
#pragma once

namespace shaders {

enum class ShaderTextKind {
  Effect9,   // Direct3D 9 effect of assembly shaders (d3dx::Effect9)
  Effect10,  // Direct3D 10 HLSL effect with technique10 blocks (d3dx::Effect10)
  Hlsl,      // plain HLSL entry points (Direct3D 10 or 11)
  Glsl,      // one OpenGL program: the stages of `glsl`, linked
  // The GLSL programs of a scene of the 64-bit host: `text` gives the
  // scene's key in emberon_data_x64; each <gpu_program> of it is compiled
  // and linked on an OpenGL 4.1 core context. The scenes draw them in
  // their own tests (emberon_scenes_tests), so such a row has no probes.
  GlslScene,
};

// The stages of a GLSL program (null: the program has no such stage).
// The probe draws the unit quad as two triangles (as patches of three
// vertices when there are tessellation stages) with the fixed-function
// inputs (gl_Vertex the corner, gl_MultiTexCoord0 the corner, gl_Normal
// (0, 0, 1), gl_Color white) and every generic input named like them
// ("...Position..."/"...Vertex...", "...UV..."/"...TexCoord..."/"...Tex0",
// "...Normal...", "...Color..."; others zero).
struct GlslStages {
  const char *vertex;
  const char *tessControl;
  const char *tessEvaluation;
  const char *geometry;
  const char *fragment;
};

// An entry point of an HLSL text and its profile ("vs_5_0", "ps_4_0", ...).
struct HlslEntry {
  const char *entry;
  const char *profile;
};

// One draw of the test: the program's unit quad (0..1 in x and y, the
// 32-byte mesh vertex; HLSL inputs are made from the vertex shader's
// signature: POSITION the corner, NORMAL (0, 0, 1), TEXCOORD the corner,
// COLOR white) drawn over the whole window, cleared to magenta before.
struct ShaderProbe {
  // Effect9/Effect10: the technique. Hlsl: the vertex and pixel entries.
  const char *technique;
  const char *vertexEntry;
  const char *pixelEntry;
  // Values to set first, "name = value; ..." (probe_settings.h): a matrix
  // ("quad" maps the unit quad onto the window, "identity"), numbers, or
  // "texture r g b a" (a small texture of that colour). A GLSL program
  // takes one to four numbers as a float or vecN uniform (one number as an
  // int uniform, rounded), sixteen as a
  // mat4 (column-major, as written), a texture on the next free unit.
  const char *settings;
  // The colour expected at the window's centre (red, green, blue in 0..1,
  // compared within 0.05). A negative red means: any colour but magenta.
  float expected[3];
};

struct ShaderText {
  const char *name;  // for messages
  ShaderTextKind kind;
  const char *(*text)();  // the text as its owner holds it (null for Glsl)
  // Hlsl: 10 or 11, the device the shaders go on. Glsl: the OpenGL API code
  // of the context (2 compatibility, 3 core or compatibility, 4).
  int api;
  const HlslEntry *entries;  // Hlsl: every entry point, each compiled
  int entryCount;
  const ShaderProbe *probes;
  int probeCount;
  GlslStages (*glsl)();  // Glsl: the program's stages as their owner holds them
};

// The whole table, in no particular order.
const ShaderText *GetShaderTexts(int *count);

}  // namespace shaders
