/*
 * Holds the shader texts of a scene as string constants and hands them out as a table of named
 * programs, whole or one entry by name. Position code that two passes must share sits in macros,
 * pasted into each text by joining adjacent string literals, so a depth pass and the surface pass
 * over it work out gl_Position from the same expressions. These macros also leave locals such as
 * eye, p, n and rotation behind for the lines that follow them in main. Nothing here calls OpenGL;
 * compiling, linking and setting uniforms is left to the caller.
 */
#include "zelbench_glsl.h"

#include <cstring>

#include "glsl_shadow_filter.h"

namespace {

// ---------------------------------------------------------------- shared pieces

// World, eye and clip position of a mesh vertex. Every program of a pass
// pair draws its position through this text.
#define ZB_MESH_POSITION                                    \
  "  vec4 world = ModelMatrix * vec4(In_Position.xyz, 1.0);\n" \
  "  vec4 eye = ViewMatrix * world;\n"                      \
  "  gl_Position = ProjectionMatrix * eye;\n"

// Tessellated surfaces: the vertex stage hands world position, world normal
// and scaled UV to the control stage, which sets the levels.
const char kTessVertex[] =
    "#version 400 core\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Normal;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform float UVScale = 1.0;\n"
    "out vec3 vPosition;\n"
    "out vec3 vNormal;\n"
    "out vec2 vUV;\n"
    "void main() {\n"
    "  vPosition = (ModelMatrix * vec4(In_Position.xyz, 1.0)).xyz;\n"
    "  vNormal = mat3(ModelMatrix) * In_Normal.xyz;\n"
    "  vUV = In_UV.xy * UVScale;\n"
    "}\n";

// Passes the three corners through unchanged, one per invocation. The levels belong to the whole
// patch, so invocation 0 alone writes them; a triangle patch uses three outer levels and the first
// inner one. Every edge gets the same outer level, so neighbouring patches split a shared edge at
// the same points and no cracks open. The two level uniforms have no default and start at 0, and
// OpenGL discards a patch whose outer level is 0, so nothing is drawn until they are set.
const char kTessControl[] =
    "#version 400 core\n"
    "layout(vertices = 3) out;\n"
    "in vec3 vPosition[];\n"
    "in vec3 vNormal[];\n"
    "in vec2 vUV[];\n"
    "out vec3 tcPosition[];\n"
    "out vec3 tcNormal[];\n"
    "out vec2 tcUV[];\n"
    "uniform float tessLevelOuter;\n"
    "uniform float tessLevelInner;\n"
    "void main() {\n"
    "  tcPosition[gl_InvocationID] = vPosition[gl_InvocationID];\n"
    "  tcNormal[gl_InvocationID] = vNormal[gl_InvocationID];\n"
    "  tcUV[gl_InvocationID] = vUV[gl_InvocationID];\n"
    "  if (gl_InvocationID == 0) {\n"
    "    gl_TessLevelOuter[0] = tessLevelOuter;\n"
    "    gl_TessLevelOuter[1] = tessLevelOuter;\n"
    "    gl_TessLevelOuter[2] = tessLevelOuter;\n"
    "    gl_TessLevelInner[0] = tessLevelInner;\n"
    "  }\n"
    "}\n";

// The evaluation stage's head and displacement: p (world, displaced along
// the normal by the bump map), n (normalised world normal), uv.
#define ZB_TESS_EVALUATION_HEAD                   \
  "#version 400 core\n"                           \
  "layout(triangles, equal_spacing, ccw) in;\n"   \
  "invariant gl_Position;\n"                      \
  "in vec3 tcPosition[];\n"                       \
  "in vec3 tcNormal[];\n"                         \
  "in vec2 tcUV[];\n"                             \
  "uniform mat4 ViewMatrix;\n"                    \
  "uniform mat4 ProjectionMatrix;\n"              \
  "uniform sampler2D bumpMap;\n"                  \
  "uniform float bumpScale;\n"

// The weights in b add up to 1, so b = (1, 0, 0) gives exactly corner 0. The blended normal is
// shorter than 1 between corners and is normalised first, or the displacement would shrink there.
// A bump value of 0.5 with bumpScale 2 moves the point 1 world unit. textureLod names its level
// because this stage has no screen derivatives to choose one from. The normal is not recalculated
// from the displaced surface. kShadowTessEvaluation goes on to use p, n and uv0, so renaming them
// breaks that text.
#define ZB_TESS_DISPLACE                                                                       \
  "  vec3 b = gl_TessCoord;\n"                                                                 \
  "  vec3 p = b.x * tcPosition[0] + b.y * tcPosition[1] + b.z * tcPosition[2];\n"              \
  "  vec3 n = normalize(b.x * tcNormal[0] + b.y * tcNormal[1] + b.z * tcNormal[2]);\n"         \
  "  vec2 uv0 = b.x * tcUV[0] + b.y * tcUV[1] + b.z * tcUV[2];\n"                              \
  "  p += n * (textureLod(bumpMap, uv0, 0.0).x * bumpScale);\n"                                \
  "  gl_Position = ProjectionMatrix * (ViewMatrix * vec4(p, 1.0));\n"

// Instanced asteroid: rotation from the instance quaternion, component-wise
// scale, translation, and the height wave over the field (angles in
// degrees, pi = 3.14159).
#define ZB_ASTEROID_HEAD                                                               \
  "#version 400\n"                                                                     \
  "invariant gl_Position;\n"                                                           \
  "in vec4 In_Position;\n"                                                             \
  "in vec4 In_Normal;\n"                                                               \
  "in vec4 In_PositionInstances;\n"                                                    \
  "in vec4 In_OrientationInstances;\n"                                                 \
  "in vec4 In_ScaleInstances;\n"                                                       \
  "uniform mat4 ViewMatrix;\n"                                                         \
  "uniform mat4 ProjectionMatrix;\n"                                                   \
  "uniform float elapsedTime;\n"                                                       \
  "mat3 rotationOf(vec4 q) {\n"                                                        \
  "  float x = q.x, y = q.y, z = q.z, w = q.w;\n"                                      \
  "  return mat3(1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y),\n" \
  "              2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x),\n" \
  "              2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y));\n" \
  "}\n"

// Scales in mesh space, then rotates, then moves. The quaternion must have length 1, or rotationOf
// scales and skews as well; (0, 0, 0, 1) gives the identity. The wave reads the instance position,
// not the vertex, so an asteroid rises and falls as a whole. At time 0 an instance at x = 40, z =
// 0 has the angle 40 * 2.25 = 90 degrees and rises by 10 * cos 0 * sin 90 = 10. The time term is
// added in radians. Both asteroid passes need the same elapsedTime, or their depths differ.
#define ZB_ASTEROID_POSITION                                                                    \
  "  mat3 rotation = rotationOf(In_OrientationInstances);\n"                                    \
  "  vec3 world = rotation * (In_Position.xyz * In_ScaleInstances.xyz) + In_PositionInstances.xyz;\n" \
  "  const float kDegree = 3.14159 / 180.0;\n"                                                  \
  "  world.y += 10.0 * cos(In_PositionInstances.z * 4.25 * kDegree + 0.6 * elapsedTime) *\n"     \
  "             sin(In_PositionInstances.x * 2.25 * kDegree + 0.6 * elapsedTime);\n"             \
  "  vec4 eye = ViewMatrix * vec4(world, 1.0);\n"                                               \
  "  gl_Position = ProjectionMatrix * eye;\n"

// Pixel stage of the asteroid depth pass. The colour is a constant; what the later pass depends on
// is the depth, which follows from gl_Position.
const char kGreyPixel[] =
    "#version 400\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = vec4(0.5, 0.5, 0.5, 1.0); }\n";

// Goes with the tessellated depth pass, whose other stages also say core. From GLSL 1.50 on, a
// version line without a profile means core too, so both grey texts behave alike.
const char kGreyPixelCore[] =
    "#version 400 core\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = vec4(0.5, 0.5, 0.5, 1.0); }\n";

// Screen quads: position by WorldViewProjectionMatrix, UV from In_Tex0.
const char kQuadVertex[] =
    "#version 400\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Tex0;\n"
    "uniform mat4 WorldViewProjectionMatrix;\n"
    "uniform float UVScale = 1.0;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  gl_Position = WorldViewProjectionMatrix * vec4(In_Position.xyz, 1.0);\n"
    "  uv = In_Tex0.xy * UVScale;\n"
    "}\n";

// 9-tap Gaussian from 5 bilinear reads along AXIS (x or y) of sceneTex.
#define ZB_BLUR_PIXEL(AXIS)                                                              \
  "#version 400\n"                                                                       \
  "in vec2 uv;\n"                                                                        \
  "uniform sampler2D sceneTex;\n"                                                        \
  "out vec4 Out_Color;\n"                                                                \
  "void main() {\n"                                                                      \
  "  vec2 size = vec2(textureSize(sceneTex, 0));\n"                                      \
  "  vec2 texel = vec2(0.0);\n"                                                           \
  "  texel." AXIS " = 1.0 / size." AXIS ";\n"                                             \
  "  vec4 c = texture(sceneTex, uv) * 0.2270270270;\n"                                   \
  "  c += texture(sceneTex, uv + texel * 1.3846153846) * 0.3162162162;\n"                 \
  "  c += texture(sceneTex, uv - texel * 1.3846153846) * 0.3162162162;\n"                 \
  "  c += texture(sceneTex, uv + texel * 3.2307692308) * 0.0702702703;\n"                 \
  "  c += texture(sceneTex, uv - texel * 3.2307692308) * 0.0702702703;\n"                 \
  "  Out_Color = c;\n"                                                                   \
  "}\n"

// ---------------------------------------------------------------- 1. fur shells

const char kFurVertex[] =
    "#version 400\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Normal;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform float FurLength;\n"
    "uniform float UVScale = 1.0;\n"
    "uniform vec4 LightPosition1;\n"
    "uniform vec4 LightPosition2;\n"
    "out vec2 uv;\n"
    "out vec3 normal;\n"
    "out vec3 toLight1;\n"
    "out vec3 toLight2;\n"
    "void main() {\n"
    "  vec4 shell = vec4(In_Position.xyz + In_Normal.xyz * FurLength, 1.0);\n"
    "  vec4 eye = ViewMatrix * (ModelMatrix * shell);\n"
    "  gl_Position = ProjectionMatrix * eye;\n"
    "  uv = In_UV.xy * UVScale;\n"
    "  normal = mat3(ViewMatrix) * (mat3(ModelMatrix) * In_Normal.xyz);\n"
    "  toLight1 = (ViewMatrix * LightPosition1).xyz - eye.xyz;\n"
    "  toLight2 = (ViewMatrix * LightPosition2).xyz - eye.xyz;\n"
    "}\n";

// Fades the fur towards the tips: with Layer 0.5 the noise alpha is multiplied by 0.5 to the
// fifth, about 0.03, and with Layer 1 the shell is fully transparent. Layer must not exceed 1, as
// pow is undefined for a negative base. The noise texture repeats twice as often as the skin
// texture and tints it as well. Each light adds its own ambient share of 0.16 * base, and its
// light reaches 0 at a distance of about 667, where 0.0015 * distance passes 1.
const char kFurPixel[] =
    "#version 400\n"
    "in vec2 uv;\n"
    "in vec3 normal;\n"
    "in vec3 toLight1;\n"
    "in vec3 toLight2;\n"
    "uniform sampler2D t0;\n"
    "uniform sampler2D t1;\n"
    "uniform float Layer;\n"
    "uniform vec4 LightDiffuse1;\n"
    "uniform vec4 LightDiffuse2;\n"
    "uniform vec4 MatDiffuse;\n"
    "out vec4 Out_Color;\n"
    "vec3 lit(vec3 toLight, vec4 lightDiffuse, vec3 n, vec3 base) {\n"
    "  float att = clamp(1.0 - 0.0015 * length(toLight), 0.0, 1.0);\n"
    "  vec3 ambient = 0.4 * 0.4 * base * att;\n"
    "  float lambert = clamp(dot(n, normalize(toLight)), 0.0, 1.0);\n"
    "  return ambient + lightDiffuse.rgb * MatDiffuse.rgb * lambert * base * att;\n"
    "}\n"
    "void main() {\n"
    "  vec4 c1 = texture(t1, uv * 2.0);\n"
    "  vec4 c0 = texture(t0, uv);\n"
    "  float alpha = c1.a * pow(1.0 - Layer, 5.0);\n"
    "  vec3 base = c0.rgb * c1.rgb;\n"
    "  vec3 n = normalize(normal);\n"
    "  Out_Color = vec4(lit(toLight1, LightDiffuse1, n, base) + lit(toLight2, LightDiffuse2, n, base), alpha);\n"
    "}\n";

// ---------------------------------------------------------------- 2. depth only

const char kZPassVertex[] =
    "#version 400\n"
    "invariant gl_Position;\n"
    "in vec4 In_Position;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "void main() {\n" ZB_MESH_POSITION "}\n";

// Writes no depth of its own, so the depth buffer receives the interpolated depth of
// ZB_MESH_POSITION, the value a later GL_EQUAL pass has to meet.
const char kZPassPixel[] =
    "#version 400\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = vec4(0.0, 0.0, 0.0, 1.0); }\n";

// ---------------------------------------------------------------- 3. depth only, tessellated

const char kZPassTessEvaluation[] =
    ZB_TESS_EVALUATION_HEAD
    "void main() {\n" ZB_TESS_DISPLACE "}\n";

// ---------------------------------------------------------------- 4. shadowed surface

const char kShadowVertex[] =
    "#version 400\n"
    "invariant gl_Position;\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Normal;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform mat4 TextureMatrix;\n"
    "uniform vec4 LightPosition;\n"
    "uniform float UVScale = 1.0;\n"
    "out vec3 toLight;\n"
    "out vec3 normal;\n"
    "out vec2 uv;\n"
    "out vec4 shadowCoord;\n"
    "void main() {\n" ZB_MESH_POSITION
    "  toLight = (ViewMatrix * LightPosition).xyz - eye.xyz;\n"
    "  normal = mat3(ViewMatrix) * (mat3(ModelMatrix) * In_Normal.xyz);\n"
    "  uv = In_UV.xy * UVScale;\n"
    "  shadowCoord = TextureMatrix * eye;\n"
    "}\n";

// GLSL_SHADOW_FILTER is pasted in before main because main calls its shadowFactor. The result is
// held at 0.1 or more, so a fully shadowed surface keeps a tenth of its light. Shadow and
// attenuation scale the ambient part too, while MatEmissive is added afterwards and stays at full
// strength. With the default light_radius of 666, a light 333 away counts half. The radius is a
// divisor and must not be 0.
const char kShadowPixel[] =
    "#version 400\n"
    "in vec3 toLight;\n"
    "in vec3 normal;\n"
    "in vec2 uv;\n"
    "in vec4 shadowCoord;\n"
    "uniform sampler2D tex1;\n"
    "uniform float light_radius = 666.0;\n"
    "uniform vec4 LightAmbient = vec4(0.2, 0.2, 0.2, 1.0);\n"
    "uniform vec4 LightDiffuse;\n"
    "uniform vec4 MatDiffuse;\n"
    "uniform vec4 MatEmissive = vec4(0.0);\n"
    "out vec4 Out_Color;\n" GLSL_SHADOW_FILTER
    "void main() {\n"
    "  float shadow = clamp(shadowFactor(shadowCoord), 0.1, 1.0);\n"
    "  float att = clamp(1.0 - length(toLight) / light_radius, 0.0, 1.0);\n"
    "  vec4 t = texture(tex1, uv);\n"
    "  float lambert = clamp(dot(normalize(normal), normalize(toLight)), 0.0, 1.0);\n"
    "  vec4 colour = LightAmbient * t + LightDiffuse * MatDiffuse * lambert * t;\n"
    "  Out_Color = vec4(colour.rgb * shadow * att + MatEmissive.rgb, 1.0);\n"
    "}\n";

// ---------------------------------------------------------------- 5. shadowed, tessellated, normal-mapped

const char kShadowTessEvaluation[] =
    ZB_TESS_EVALUATION_HEAD
    "uniform mat4 ModelMatrix;\n"
    "uniform mat4 TextureMatrix;\n"
    "uniform vec4 LightPosition;\n"
    "out vec2 uv;\n"
    "out vec3 lightVector;\n"
    "out vec3 eyeVector;\n"
    "out float lightDistance;\n"
    "out vec4 shadowCoord;\n"
    "void main() {\n" ZB_TESS_DISPLACE
    "  uv = uv0;\n"
    "  vec4 eye = ViewMatrix * vec4(p, 1.0);\n"
    "  vec3 alongZ = cross(n, ModelMatrix[2].xyz);\n"
    "  vec3 alongY = cross(n, ModelMatrix[1].xyz);\n"
    "  vec3 t = normalize(length(alongZ) > length(alongY) ? alongZ : alongY);\n"
    "  vec3 bt = cross(n, t);\n"
    "  mat3 toEye = mat3(ViewMatrix);\n"
    "  vec3 te = toEye * t, be = toEye * bt, ne = toEye * n;\n"
    "  vec3 l = (ViewMatrix * LightPosition).xyz - eye.xyz;\n"
    "  lightDistance = length(l);\n"
    "  lightVector = vec3(dot(l, te), dot(l, be), dot(l, ne));\n"
    "  vec3 e = -eye.xyz;\n"
    "  eyeVector = vec3(dot(e, te), dot(e, be), dot(e, ne));\n"
    "  shadowCoord = TextureMatrix * eye;\n"
    "}\n";

// Lights in tangent space, where the surface normal is (0, 0, 1): l.z therefore tells whether the
// light stands above the unperturbed surface, and term drops to 0 when it does not, even if the
// mapped normal leans towards the light. A normal map texel of (0.5, 0.5, 1) decodes to (0, 0, 1).
// The red channel of the bump map doubles as gloss. An exponent of 0 skips pow, which is undefined
// when its base is 0 too. Unlike kShadowPixel, the shadow factor has no lower limit here, so 0
// gives black, ambient included.
const char kShadowTessPixel[] =
    "#version 400 core\n"
    "in vec2 uv;\n"
    "in vec3 lightVector;\n"
    "in vec3 eyeVector;\n"
    "in float lightDistance;\n"
    "in vec4 shadowCoord;\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform sampler2D bumpMap;\n"
    "uniform sampler2D normalMap;\n"
    "uniform vec4 LightDiffuse;\n"
    "uniform vec4 LightSpecular;\n"
    "uniform vec4 MatDiffuse;\n"
    "uniform vec4 MatSpecular;\n"
    "out vec4 Out_Color;\n" GLSL_SHADOW_FILTER
    "void main() {\n"
    "  float shadow = shadowFactor(shadowCoord);\n"
    "  vec3 diffuse = texture(diffuseMap, uv).rgb;\n"
    "  vec3 n = normalize(texture(normalMap, uv).xyz * 2.0 - 1.0);\n"
    "  float gloss = texture(bumpMap, uv).x;\n"
    "  vec3 colour = vec3(0.05, 0.1, 0.2) * diffuse;\n"
    "  float att = clamp(1.0 - 0.0015 * lightDistance, 0.0, 1.0);\n"
    "  vec3 l = normalize(lightVector);\n"
    "  float lambert = dot(n, l);\n"
    "  float term = max(l.z, 0.0) * max(lambert, 0.0);\n"
    "  if (term > 0.0) colour += LightDiffuse.rgb * MatDiffuse.rgb * term * diffuse;\n"
    "  if (lambert > 0.0 && l.z > 0.0) {\n"
    "    vec3 r = reflect(-l, n);\n"
    "    float re = max(dot(r, normalize(eyeVector)), 0.0);\n"
    "    float highlight = MatSpecular.a > 0.0 ? pow(re, MatSpecular.a) : 1.0;\n"
    "    colour += LightSpecular.rgb * MatSpecular.rgb * highlight * term * gloss;\n"
    "  }\n"
    "  Out_Color = vec4(colour * shadow * att, 1.0);\n"
    "}\n";

// ---------------------------------------------------------------- 6., 7. asteroids

const char kAsteroidVertex[] =
    ZB_ASTEROID_HEAD
    "uniform vec4 LightPosition1 = vec4(-200.0, 200.0, 100.0, 1.0);\n"
    "uniform vec4 LightPosition2 = vec4(200.0, 200.0, -100.0, 1.0);\n"
    "out vec3 normal;\n"
    "out vec3 toEye;\n"
    "out vec3 toLight1;\n"
    "out vec3 toLight2;\n"
    "void main() {\n" ZB_ASTEROID_POSITION
    "  normal = mat3(ViewMatrix) * (rotation * In_Normal.xyz);\n"
    "  toEye = -eye.xyz;\n"
    "  toLight1 = (ViewMatrix * LightPosition1).xyz - eye.xyz;\n"
    "  toLight2 = (ViewMatrix * LightPosition2).xyz - eye.xyz;\n"
    "}\n";

// Takes its surface colour from constants, not from a texture. Each light fades linearly to 0 at a
// distance of 400, so one 200 away counts half. The highlight is multiplied by lambert, which
// keeps it off the side turned away from the light. With the default mat_specular the exponent is
// 0 and highlight becomes 1, but the zero colour still removes the term.
const char kAsteroidPixel[] =
    "#version 400\n"
    "in vec3 normal;\n"
    "in vec3 toEye;\n"
    "in vec3 toLight1;\n"
    "in vec3 toLight2;\n"
    "uniform vec4 LightDiffuse1 = vec4(0.9, 0.2, 0.2, 1.0);\n"
    "uniform vec4 LightDiffuse2 = vec4(0.2, 0.9, 0.2, 1.0);\n"
    "uniform vec4 mat_specular = vec4(0.0);\n"  // w: shininess
    "out vec4 Out_Color;\n"
    "const vec3 kAmbient = vec3(0.15, 0.25, 0.3);\n"
    "const vec3 kDiffuse = vec3(0.337, 0.518, 0.663);\n"
    "vec3 lit(vec3 toLight, vec4 lightDiffuse, vec3 n, vec3 e) {\n"
    "  float att = clamp(1.0 - 0.0025 * length(toLight), 0.0, 1.0);\n"
    "  vec3 l = normalize(toLight);\n"
    "  float lambert = clamp(dot(n, l), 0.0, 1.0);\n"
    "  vec3 colour = 0.05 * kAmbient * att + lightDiffuse.rgb * kDiffuse * lambert * att;\n"
    "  float re = max(dot(reflect(-l, n), e), 0.0);\n"
    "  float highlight = mat_specular.w > 0.0 ? pow(re, mat_specular.w) : 1.0;\n"
    "  return colour + 0.9 * mat_specular.rgb * highlight * lambert * att;\n"
    "}\n"
    "void main() {\n"
    "  vec3 n = normalize(normal);\n"
    "  vec3 e = normalize(toEye);\n"
    "  Out_Color = vec4(lit(toLight1, LightDiffuse1, n, e) + lit(toLight2, LightDiffuse2, n, e), 1.0);\n"
    "}\n";

// Built from the same two macros as kAsteroidVertex, so a change to the movement reaches both
// passes. In_Normal is declared but not read here, so the linked program may report no location
// for it.
const char kAsteroidZPassVertex[] =
    ZB_ASTEROID_HEAD
    "void main() {\n" ZB_ASTEROID_POSITION "}\n";

// ---------------------------------------------------------------- 8., 9. particles

const char kParticleVertex[] =
    "#version 400\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Color;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform float pointScale;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "  vec4 eye = ViewMatrix * vec4(In_Position.xyz, 1.0);\n"
    "  gl_PointSize = 0.5 * pointScale / (length(eye.xyz) + 0.001) * In_Color.a;\n"
    "  gl_Position = ProjectionMatrix * eye;\n"
    "  colour = In_Color;\n"
    "}\n";

// gl_PointCoord runs from 0 to 1 across the point, so each particle shows the whole texture. The
// texture's own alpha is ignored; opacity comes from the particle colour. That alpha also scales
// the size in kParticleVertex: with pointScale 800 at a distance of 10, a point is about 40 pixels
// wide at alpha 1 and 20 at alpha 0.5. OpenGL heeds gl_PointSize only while GL_PROGRAM_POINT_SIZE
// is enabled.
const char kParticleTexturedPixel[] =
    "#version 400\n"
    "in vec4 colour;\n"
    "uniform sampler2D tex0;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = vec4(texture(tex0, gl_PointCoord).rgb * colour.rgb, colour.a); }\n";

// Does not look at gl_PointCoord, so every pixel of the point gets the same colour and the
// particle is a plain square.
const char kParticleColourPixel[] =
    "#version 400\n"
    "in vec4 colour;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = colour; }\n";

// ---------------------------------------------------------------- 10., 11. post-processing

const char kBlurVerticalPixel[] = ZB_BLUR_PIXEL("y");
// The axis must be a quoted literal, since the macro joins it to its neighbours. The weights add
// up to 1 (0.227 + 2 * 0.316 + 2 * 0.070), so brightness is kept. Reading at offset 1.3846 lets
// the sampler mix texels 1 and 2 at about 0.615 to 0.385, two taps for one read; this needs linear
// filtering on sceneTex. A blur in both directions takes both programs, the second reading the
// first one's result.
const char kBlurHorizontalPixel[] = ZB_BLUR_PIXEL("x");

// Depth of field (dofParams: focus, range, near, far), then, while uvx < 1,
// the film look (scratches, vignette, sepia) fading out as uvx reaches 1;
// gamma last.
const char kDofPixel[] =
    "#version 400\n"
    "in vec2 uv;\n"
    "uniform sampler2D sceneTex;\n"
    "uniform sampler2D blurSceneTex;\n"
    "uniform sampler2D depthTex;\n"
    "uniform sampler2D noiseTex;\n"
    "uniform vec4 dofParams;\n"
    "uniform float elapsedTime;\n"
    "uniform float Speed1;\n"
    "uniform float Speed2;\n"
    "uniform float ScratchIntensity;\n"
    "uniform float IS;\n"
    "uniform float vignetteInner;\n"
    "uniform float vignetteOuter;\n"
    "uniform float uvx = 1.0;\n"
    "uniform float gamma = 1.4;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  float z = texture(depthTex, uv).x;\n"
    "  float zn = dofParams.z, zf = dofParams.w;\n"
    "  float depth = 2.0 * zn / (zf + zn - z * (zf - zn));\n"
    "  float blur = clamp(abs(depth - dofParams.x) / max(dofParams.y, 1e-6), 0.0, 1.0);\n"
    "  vec3 colour = mix(texture(sceneTex, uv).rgb, texture(blurSceneTex, uv).rgb, blur);\n"
    "  if (uvx < 1.0) {\n"
    "    float noise = texture(noiseTex, vec2(uv.x + elapsedTime * Speed2, elapsedTime * Speed1)).x;\n"
    "    float s = 2.0 * (noise - ScratchIntensity) / IS;\n"
    "    s = max(0.0, 1.0 - abs(1.0 - s));\n"
    "    vec3 film = colour + vec3(s * 0.4);\n"
    "    film *= 1.0 - smoothstep(vignetteInner, 2.0 * vignetteOuter, length(uv * 2.0 - 1.0));\n"
    "    float grey = dot(film, vec3(0.3333, 0.59, 0.11));\n"
    "    colour = mix(grey * vec3(0.9, 0.7, 0.3), colour, uvx);\n"
    "  }\n"
    "  Out_Color = vec4(pow(colour, vec3(1.0 / gamma)), 1.0);\n"
    "}\n";

// ---------------------------------------------------------------- 12., 13. overlays

const char kHudPixel[] =
    "#version 400\n"
    "in vec2 uv;\n"
    "uniform sampler2D colorMap;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = texture(colorMap, uv); }\n";

// Needs only a position, so it can draw meshes without the In_Tex0 that kQuadVertex reads. Setting
// w to 1 ignores whatever In_Position.w holds.
const char kSimpleColorVertex[] =
    "#version 400\n"
    "in vec4 In_Position;\n"
    "uniform mat4 WorldViewProjectionMatrix;\n"
    "void main() { gl_Position = WorldViewProjectionMatrix * vec4(In_Position.xyz, 1.0); }\n";

// The alpha of color is passed on as it is, for blending. Until color is set it is all zeros,
// which is transparent black.
const char kSimpleColorPixel[] =
    "#version 400\n"
    "uniform vec4 color;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = color; }\n";

// The field order is name, vertex, pixel, control, evaluation, so the pixel text comes before the
// tessellation ones. All fields have the same type, and the compiler would accept a swapped pair
// silently. Control and evaluation are either both given or both null. Names must stay unique, as
// the lookup stops at the first match. Programs may share a text: kTessVertex and kTessControl
// serve both tessellated rows, so editing them changes both passes together.
const ZelbenchGlslText kTexts[] = {
    {"Fur_Shader", kFurVertex, kFurPixel, nullptr, nullptr},
    {"ZPass_Shader", kZPassVertex, kZPassPixel, nullptr, nullptr},
    {"ZPass_Tessellation_Shader", kTessVertex, kGreyPixelCore, kTessControl, kZPassTessEvaluation},
    {"ShadowMapping_Shader", kShadowVertex, kShadowPixel, nullptr, nullptr},
    {"ShadowMapping_Tessellation_Shader", kTessVertex, kShadowTessPixel, kTessControl,
     kShadowTessEvaluation},
    {"Asteroids_GI_Shader", kAsteroidVertex, kAsteroidPixel, nullptr, nullptr},
    {"Asteroids_GI_ZPass_Shader", kAsteroidZPassVertex, kGreyPixel, nullptr, nullptr},
    {"Particles_v1_Shader", kParticleVertex, kParticleTexturedPixel, nullptr, nullptr},
    {"Particles_v3_Shader", kParticleVertex, kParticleColourPixel, nullptr, nullptr},
    {"PostFX_Blur_Shader", kQuadVertex, kBlurVerticalPixel, nullptr, nullptr},
    {"PostFX_Blur_Shader2", kQuadVertex, kBlurHorizontalPixel, nullptr, nullptr},
    {"PostFX_DoF_Shader", kQuadVertex, kDofPixel, nullptr, nullptr},
    {"HudShader", kQuadVertex, kHudPixel, nullptr, nullptr},
    {"SimpleColorShader", kSimpleColorVertex, kSimpleColorPixel, nullptr, nullptr},
};

}  // namespace

// The count follows from the array size, so a new row is included without further changes. It is
// written without a check, so count must not be null.
const ZelbenchGlslText *ZelbenchGlslTexts(int *count) {
  *count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
  // The table is static and constant: it stays valid for the whole run and the caller must not
  // free it.
  return kTexts;
}

// Compares whole names, case included, so "PostFX_Blur_Shader" does not also find
// "PostFX_Blur_Shader2".
const ZelbenchGlslText *FindZelbenchGlslText(const char *name) {
  // strcmp must not be given a null pointer, so a null name is answered like an unknown one.
  if (!name) return nullptr;
  // The loop variable has to be a reference: the address returned must point into kTexts, not to a
  // local copy that ends with the loop.
  for (const ZelbenchGlslText &text : kTexts)
    if (std::strcmp(text.name, name) == 0) return &text;
  return nullptr;
}
