/*
 * Builds the GLSL source of the OpenGL 2 and OpenGL 3 fur scenes out of string macros, which the
 * compiler joins into one vertex text and one fragment text per program. Each scene comes as a
 * shell program that pushes the mesh out along its normals, a darker base mesh program, and quad
 * programs for a texture, a flat colour and a zoom blur. The macros are joined by names alone: the
 * scene vertex bodies expect a local P, the light sums expect c0 and leave colour, and the blur
 * body leaves sum and samples. A fragment must therefore finish changing c0 before its light sum,
 * and varyings must keep the same names in both stages.
 */
#include "fur_shaders_gl.h"

// ------------------------------------------------------------ OpenGL 2

// The two lights of the fur scene sit at (100, 20, 50) and (-100, -20, 50)
// in world space (upper right and lower left); their colours and the
// material come from the fixed-function state the frame sets (red and
// blue). The normal stays in model space while the light vectors are in eye
// space: that is the look of this scene, not an oversight to fix here.
#define GL2_LIGHT_SUM                                                                      \
  "  vec3 n = normalize(bgt);\n"                                                           \
  "  vec3 colour = vec3(0.0);\n"                                                           \
  "  for (int i = 0; i < NUM_HD; ++i) {\n"                                                 \
  "    float d = clamp(dot(n, normalize(hd[i])), 0.0, 1.0);\n"                             \
  "    colour += gl_LightSource[i].ambient.rgb * gl_FrontMaterial.ambient.rgb * c0.rgb\n"  \
  "            + gl_LightSource[i].diffuse.rgb * gl_FrontMaterial.diffuse.rgb * d * c0.rgb;\n" \
  "  }\n"

// NUM_HD must be defined earlier in the text, because it sizes the array here. Both stages paste
// this block, which keeps their declarations identical, as linking requires.
#define GL2_LIGHT_VARYINGS \
  "varying vec3 bgt;\n"    \
  "varying vec3 ev;\n"     \
  "varying vec3 hd[NUM_HD];\n"

// Needs P, the model-space position with w 1. The lights are given in world space, so they go
// through viewMatrix only, while the vertex goes through modelView; both end in eye space and can
// be subtracted. With identity matrices and P at the origin, hd[0] is (100, 20, 50). The vectors
// stay unnormalised so that they interpolate correctly, and the light sum normalises them for each
// fragment. The normal has w 0, which keeps the translation out of it. Only hd[0] and hd[1] are
// written, so a larger NUM_HD also needs more lines here.
#define GL2_SCENE_VERTEX_BODY                                        \
  "  gl_TexCoord[0] = gl_MultiTexCoord0 * UVScale;\n"                \
  "  mat4 modelView = viewMatrix * modelMatrix;\n"                   \
  "  gl_Position = projectionMatrix * modelView * P;\n"              \
  "  vec4 v = modelView * P;\n"                                      \
  "  ev = -v.xyz;\n"                                                 \
  "  vec4 l0 = viewMatrix * vec4(100.0, 20.0, 50.0, 1.0);\n"         \
  "  vec4 l1 = viewMatrix * vec4(-100.0, -20.0, 50.0, 1.0);\n"       \
  "  hd[0] = l0.xyz - v.xyz;\n"                                      \
  "  hd[1] = l1.xyz - v.xyz;\n"                                      \
  "  bgt = (modelMatrix * vec4(gl_Normal, 0.0)).xyz;\n"

// The comma after the first closing brace text is what separates the vertex text from the fragment
// text; without it the two would join into one string. FurLength moves the vertex along gl_Normal
// as supplied, so a normal that is not unit length changes the shell distance, and 0 puts the
// shell on the base mesh. The fur map t1 repeats twice as often as the colour map t0. Its alpha
// fades by (1 - Layer)^5: 1 at Layer 0, about 0.031 at 0.5 and 0 at 1. Layer must not exceed 1,
// since pow is undefined for a negative base.
const GlslProgramText kGL2FurShellProgram = {
    // No version line: the text begins with the light count.
    "#define NUM_HD 2\n"
    "uniform mat4 projectionMatrix;\n"
    "uniform mat4 viewMatrix;\n"
    "uniform mat4 modelMatrix;\n"
    "uniform float FurLength;\n"
    "uniform float UVScale;\n"
    "uniform float Layer;\n" GL2_LIGHT_VARYINGS
    "void main() {\n"
    "  vec4 P = vec4(gl_Vertex.xyz + gl_Normal * FurLength, 1.0);\n" GL2_SCENE_VERTEX_BODY
    "}\n",

    "#define NUM_HD 2\n"
    "uniform sampler2D t0;\n"
    "uniform sampler2D t1;\n"
    "uniform float Layer;\n" GL2_LIGHT_VARYINGS
    "void main() {\n"
    "  vec4 c1 = texture2D(t1, gl_TexCoord[0].xy * 2.0);\n"
    "  float k = pow(1.0 - Layer, 5.0);\n"
    "  vec4 c0 = texture2D(t0, gl_TexCoord[0].xy);\n"
    "  c1.a *= k;\n"
    "  c0.rgb *= c1.rgb;\n" GL2_LIGHT_SUM
    "  gl_FragColor = vec4(colour, c1.a);\n"
    "}\n",
};

// Draws the mesh at its own surface, with the same vertex body as the shells so that both line up.
// The lit colour is cut to 0.35 of its value, so 0.8 becomes 0.28, which keeps the skin darker
// than the fur above it. Alpha is fixed at 1, whatever the texture holds.
const GlslProgramText kGL2BaseMeshProgram = {
    "#version 120\n"
    "#define NUM_HD 2\n"
    "uniform mat4 projectionMatrix;\n"
    "uniform mat4 viewMatrix;\n"
    "uniform mat4 modelMatrix;\n"
    "uniform float UVScale;\n" GL2_LIGHT_VARYINGS
    "void main() {\n"
    "  vec4 P = vec4(gl_Vertex.xyz, 1.0);\n" GL2_SCENE_VERTEX_BODY
    "}\n",

    "#version 120\n"
    "#define NUM_HD 2\n"
    "uniform sampler2D colorMap;\n" GL2_LIGHT_VARYINGS
    "void main() {\n"
    "  vec4 c0 = texture2D(colorMap, gl_TexCoord[0].xy);\n" GL2_LIGHT_SUM
    "  gl_FragColor = vec4(colour * 0.35, 1.0);\n"
    "}\n",
};

// Shared by the three OpenGL 2 quad programs. The matrix arrives already multiplied together,
// unlike in the scene programs, and the texture coordinates pass through without UVScale.
#define GL2_QUAD_VERTEX                                      \
  "#version 120\n"                                           \
  "uniform mat4 WorldViewProjectionMatrix;\n"                \
  "void main() {\n"                                          \
  "  gl_Position = WorldViewProjectionMatrix * gl_Vertex;\n" \
  "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"                  \
  "}\n"

// The texture's alpha is passed on unchanged, so under blending it decides how much of the quad
// shows.
const GlslProgramText kGL2TexturedQuadProgram = {
    GL2_QUAD_VERTEX,
    "#version 120\n"
    "uniform sampler2D colorMap;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(colorMap, gl_TexCoord[0].xy);\n"
    "}\n",
};

// Reads no texture, so the coordinates from the shared vertex text have no effect here. The alpha
// of color goes straight to the output.
const GlslProgramText kGL2ColorProgram = {
    GL2_QUAD_VERTEX,
    "#version 120\n"
    "uniform vec4 color;\n"
    "void main() {\n"
    "  gl_FragColor = color;\n"
    "}\n",
};

// A zoom blur toward the centre: samples at scales 1, m, m^2, ... averaged.
// tileTex and elapsedTime are part of the program's interface but unused.
#define RADIAL_BLUR_UNIFORMS                \
  "uniform sampler2D sceneBuffer;\n"        \
  "uniform sampler2D tileTex;\n"            \
  "uniform float elapsedTime;\n"            \
  "uniform int radial_blur_samples;\n"      \
  "uniform float radial_blur_scale_mul;\n"

#define RADIAL_BLUR_BODY(uv, sample)                                        \
  "  vec2 centred = " uv " - vec2(0.5, 0.5);\n"                              \
  "  vec4 sum = vec4(0.0);\n"                                               \
  "  float scale = 1.0;\n"                                                  \
  "  int samples = max(radial_blur_samples, 1);\n"                          \
  "  for (int i = 0; i < samples; ++i) {\n"                                 \
  "    sum += " sample "(sceneBuffer, centred * scale + vec2(0.5, 0.5));\n" \
  "    scale *= radial_blur_scale_mul;\n"                                   \
  "  }\n"

// The uniforms have to stand between the version line and main. Dividing by the clamped samples
// rather than by the uniform keeps the brightness level for any count.
const GlslProgramText kGL2RadialBlurProgram = {
    GL2_QUAD_VERTEX,
    "#version 120\n" RADIAL_BLUR_UNIFORMS
    "void main() {\n" RADIAL_BLUR_BODY("gl_TexCoord[0].xy", "texture2D")
    "  gl_FragColor = sum / float(samples);\n"
    "}\n",
};

// ------------------------------------------------------------ OpenGL 3

// Light and material constants of the OpenGL 2 scene's fixed-function
// state. Here the normal is in eye space like the light vectors.
#define GL3_LIGHT_CONSTANTS                                                   \
  "const vec4 light0Ambient = vec4(0.2, 0.2, 0.2, 1.0);\n"                    \
  "const vec4 light0Diffuse = vec4(0.9, 0.0, 0.0, 1.0);\n"                    \
  "const vec4 light1Ambient = vec4(0.2, 0.2, 0.2, 1.0);\n"                    \
  "const vec4 light1Diffuse = vec4(0.0, 0.4, 1.0, 1.0);\n"                    \
  "const vec4 materialAmbient = vec4(0.8, 0.8, 0.8, 1.0);\n"                  \
  "const vec4 materialDiffuse = vec4(0.9, 0.9, 0.9, 1.0);\n"                  \
  "in vec4 EyeVec;\n"                                                         \
  "in vec4 ld[2];\n"                                                          \
  "in vec4 Vertex_Normal;\n"                                                  \
  "in vec4 Vertex_UV;\n"                                                      \
  "out vec4 Out_Color;\n"

// Needs c0 set beforehand and leaves the result in colour. The clamp stops a light behind the
// surface from subtracting. Both ambient terms are always added, so a surface facing away from
// both lights still keeps 2 * 0.2 * 0.8 = 0.32 of c0. The sum itself is not clamped: with white c0
// and both lights head on, red reaches 0.32 + 0.81 = 1.13.
#define GL3_LIGHT_SUM                                                              \
  "  vec3 n = normalize(Vertex_Normal.xyz);\n"                                     \
  "  float d0 = clamp(dot(n, normalize(ld[0].xyz)), 0.0, 1.0);\n"                  \
  "  float d1 = clamp(dot(n, normalize(ld[1].xyz)), 0.0, 1.0);\n"                  \
  "  vec3 colour = light0Ambient.rgb * materialAmbient.rgb * c0.rgb\n"             \
  "              + light0Diffuse.rgb * materialDiffuse.rgb * d0 * c0.rgb\n"        \
  "              + light1Ambient.rgb * materialAmbient.rgb * c0.rgb\n"             \
  "              + light1Diffuse.rgb * materialDiffuse.rgb * d1 * c0.rgb;\n"

// Begins with the version line, so it must be the first piece of a vertex text; a program adds its
// own uniforms after it and before main. The inputs carry no layout locations, so the caller has
// to bind them by name before linking or query them afterwards.
#define GL3_SCENE_VERTEX_HEAD                   \
  "#version 330\n"                              \
  "in vec4 In_Position;\n"                      \
  "in vec4 In_Normal;\n"                        \
  "in vec4 In_UV;\n"                            \
  "uniform mat4 ModelViewMatrix;\n"             \
  "uniform mat4 WorldViewProjectionMatrix;\n"   \
  "uniform mat4 ViewMatrix;\n"                  \
  "uniform float UVScale;\n"                    \
  "out vec4 EyeVec;\n"                          \
  "out vec4 ld[2];\n"                           \
  "out vec4 Vertex_Normal;\n"                   \
  "out vec4 Vertex_UV;\n"

// Needs P with w 1. The position uses WorldViewProjectionMatrix while the lighting uses
// ModelViewMatrix and ViewMatrix, so the caller must set all three from the same camera and model,
// or the light will not match the drawn place. The normal goes through ModelViewMatrix with w 0,
// which drops the translation; any length change from uniform scaling is removed when the fragment
// normalises it.
#define GL3_SCENE_VERTEX_BODY                                                   \
  "  Vertex_UV = In_UV * UVScale;\n"                                            \
  "  vec4 l0 = ViewMatrix * vec4(100.0, 20.0, 50.0, 1.0);\n"                    \
  "  vec4 l1 = ViewMatrix * vec4(-100.0, -20.0, 50.0, 1.0);\n"                  \
  "  vec4 v = ModelViewMatrix * P;\n"                                           \
  "  ld[0] = vec4(l0.xyz - v.xyz, 0.0);\n"                                      \
  "  ld[1] = vec4(l1.xyz - v.xyz, 0.0);\n"                                      \
  "  Vertex_Normal = ModelViewMatrix * vec4(In_Normal.xyz, 0.0);\n"             \
  "  gl_Position = WorldViewProjectionMatrix * P;\n"                            \
  "  EyeVec = vec4(-v.xyz, 0.0);\n"

// Same shell method as the OpenGL 2 program, with generic inputs in place of the built-in ones. At
// Layer 0.2 the fur alpha is multiplied by 0.8^5, about 0.33. The tint of c0 by the fur map comes
// before the light sum because the sum reads c0; placed after it, the tint would be lost.
const GlslProgramText kGL3FurShellProgram = {
    GL3_SCENE_VERTEX_HEAD
    "uniform float FurLength;\n"
    "uniform float Layer;\n"
    "uniform float elapsedTime;\n"
    "void main() {\n"
    "  vec4 P = vec4(In_Position.xyz + In_Normal.xyz * FurLength, 1.0);\n" GL3_SCENE_VERTEX_BODY
    "}\n",

    "#version 330\n"
    "uniform sampler2D t0;\n"
    "uniform sampler2D t1;\n"
    "uniform float Layer;\n" GL3_LIGHT_CONSTANTS
    "void main() {\n"
    "  vec4 c0 = texture(t0, Vertex_UV.xy);\n"
    "  vec4 c1 = texture(t1, Vertex_UV.xy * 2.0);\n"
    "  c1.a *= pow(1.0 - Layer, 5.0);\n"
    "  c0.rgb *= c1.rgb;\n" GL3_LIGHT_SUM
    "  Out_Color = vec4(colour, c1.a);\n"
    "}\n",
};

const GlslProgramText kGL3BaseMeshProgram = {
    GL3_SCENE_VERTEX_HEAD
    "void main() {\n"
    "  vec4 P = vec4(In_Position.xyz, 1.0);\n" GL3_SCENE_VERTEX_BODY
    "}\n",

    "#version 330\n"
    "uniform sampler2D t0;\n" GL3_LIGHT_CONSTANTS
    "void main() {\n"
    "  vec4 c0 = texture(t0, Vertex_UV.xy);\n" GL3_LIGHT_SUM
    "  Out_Color = vec4(colour * 0.35, 1.0);\n"
    "}\n",
};

// The version is a string literal because it is pasted into the text before compilation. UVScale
// must be set by the caller: a uniform starts at 0, which would make the whole quad sample a
// single point of the texture.
#define GL3_QUAD_VERTEX(version)                               \
  "#version " version "\n"                                     \
  "in vec4 In_Position;\n"                                     \
  "in vec4 In_UV;\n"                                           \
  "uniform mat4 WorldViewProjectionMatrix;\n"                  \
  "uniform float UVScale;\n"                                   \
  "out vec4 Vertex_UV;\n"                                      \
  "void main() {\n"                                            \
  "  gl_Position = WorldViewProjectionMatrix * In_Position;\n" \
  "  Vertex_UV = In_UV * UVScale;\n"                           \
  "}\n"

// The colour and blur quads take their coordinates unscaled.
#define GL3_PLAIN_QUAD_VERTEX(version)                         \
  "#version " version "\n"                                     \
  "in vec4 In_Position;\n"                                     \
  "in vec4 In_UV;\n"                                           \
  "uniform mat4 WorldViewProjectionMatrix;\n"                  \
  "out vec4 Vertex_UV;\n"                                      \
  "void main() {\n"                                            \
  "  gl_Position = WorldViewProjectionMatrix * In_Position;\n" \
  "  Vertex_UV = In_UV;\n"                                     \
  "}\n"

// The in and out variables and texture() exist from GLSL 1.30 on, so one body serves both
// versions. Vertex_UV has to match the vertex text in name and type.
#define GL3_TEXTURED_QUAD_PIXEL(version) \
  "#version " version "\n"               \
  "uniform sampler2D colorMap;\n"        \
  "in vec4 Vertex_UV;\n"                 \
  "out vec4 Out_Color;\n"                \
  "void main() {\n"                      \
  "  Out_Color = texture(colorMap, Vertex_UV.xy);\n" \
  "}\n"

// Does not declare Vertex_UV; a vertex output that the fragment stage leaves unread still links.
#define GL3_COLOR_PIXEL(version) \
  "#version " version "\n"       \
  "uniform vec4 color;\n"        \
  "out vec4 Out_Color;\n"        \
  "void main() {\n"              \
  "  Out_Color = color;\n"       \
  "}\n"

// Passes "texture" to the shared blur body because texture2D is not part of core GLSL 1.50. The
// uniforms are the same as in the OpenGL 2 blur, so a caller can set both by the same names.
#define GL3_RADIAL_BLUR_PIXEL(version)                                  \
  "#version " version "\n" RADIAL_BLUR_UNIFORMS                         \
  "in vec4 Vertex_UV;\n"                                                \
  "out vec4 Out_Color;\n"                                               \
  "void main() {\n" RADIAL_BLUR_BODY("Vertex_UV.xy", "texture")         \
  "  Out_Color = sum / float(samples);\n"                               \
  "}\n"

// Index 0 holds the GLSL 1.50 texts and index 1 the 1.30 ones. Both halves of an entry carry the
// same version and should be changed together. This is the only quad program here that uses
// UVScale.
const GlslProgramText kGL3TexturedQuadProgram[2] = {
    {GL3_QUAD_VERTEX("150"), GL3_TEXTURED_QUAD_PIXEL("150")},
    {GL3_QUAD_VERTEX("130"), GL3_TEXTURED_QUAD_PIXEL("130")},
};

// Keeps the same version order as the textured quad, so one index picks matching programs from all
// three arrays.
const GlslProgramText kGL3ColorProgram[2] = {
    {GL3_PLAIN_QUAD_VERTEX("150"), GL3_COLOR_PIXEL("150")},
    {GL3_PLAIN_QUAD_VERTEX("130"), GL3_COLOR_PIXEL("130")},
};

// Pairs the blur with the unscaled vertex text because its centre is fixed at (0.5, 0.5); scaled
// coordinates would move the point the blur zooms toward away from the middle of the quad.
const GlslProgramText kGL3RadialBlurProgram[2] = {
    {GL3_PLAIN_QUAD_VERTEX("150"), GL3_RADIAL_BLUR_PIXEL("150")},
    {GL3_PLAIN_QUAD_VERTEX("130"), GL3_RADIAL_BLUR_PIXEL("130")},
};
