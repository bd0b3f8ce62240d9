/*
 * Holds the GLSL 4.00 programs of the tessellation tests as constant sets of stage strings, built
 * from shared macros that the compiler joins with the literals around them. In the tessellated
 * programs the vertex stage moves the mesh to world space, the control stage picks the levels, and
 * the evaluation stage displaces each new point and projects it. Varyings carry the prefix of the
 * stage that writes them (v_, c_, e_), and the next stage must declare the same name and type. The
 * flat programs leave both tessellation entries null and project in the vertex stage, so they are
 * drawn as ordinary triangles, not patches.
 */
#include "test_shaders_gl4.h"

#include "glsl_shadow_filter.h"

// The control stage passes its vertex through and sets the levels; the
// evaluation stage interpolates with the barycentric coordinates, lifts
// the point along the normal by the bump map, projects it (positions are in
// world space already) and hands the light and eye vectors over in the
// tangent frame: of N x (Model x z) and N x (Model x y) the longer one is
// T (the second on a tie), B = N x T, all three taken to eye space. The
// generated triangles keep the patches' counter-clockwise order: the
// library's sphere, torus and plane wind their outer (upper) faces so, and
// back-face culling keeps those.
#define TESS_CONTROL                                               \
  "#version 400\n"                                                 \
  "layout(vertices = 3) out;\n"                                    \
  "uniform float tessLevelInner;\n"                                \
  "uniform float tessLevelOuter;\n"                                \
  "in vec4 v_Position[];\n"                                        \
  "in vec4 v_Color[];\n"                                           \
  "in vec3 v_Normal[];\n"                                          \
  "in vec4 v_UV[];\n"                                              \
  "out vec4 c_Position[];\n"                                       \
  "out vec4 c_Color[];\n"                                          \
  "out vec3 c_Normal[];\n"                                         \
  "out vec4 c_UV[];\n"                                             \
  "void main() {\n"                                                \
  "  c_Position[gl_InvocationID] = v_Position[gl_InvocationID];\n" \
  "  c_Color[gl_InvocationID] = v_Color[gl_InvocationID];\n"       \
  "  c_Normal[gl_InvocationID] = v_Normal[gl_InvocationID];\n"     \
  "  c_UV[gl_InvocationID] = v_UV[gl_InvocationID];\n"             \
  "  if (gl_InvocationID == 0) {\n"                                \
  "    gl_TessLevelInner[0] = tessLevelInner;\n"                   \
  "    gl_TessLevelOuter[0] = tessLevelOuter;\n"                   \
  "    gl_TessLevelOuter[1] = tessLevelOuter;\n"                   \
  "    gl_TessLevelOuter[2] = tessLevelOuter;\n"                   \
  "  }\n"                                                          \
  "}\n"

// Ends without a main: each program appends its own outputs and a main that must call Evaluate()
// before InFrame(), because T, B, N and eyeP are globals which Evaluate() fills. The displacement
// comes before the projection, so the light and eye vectors start from the lifted point; a bump of
// 0.5 with bumpScale 0.2 lifts it by 0.1. With an identity model matrix and n = (0, 0, 1), c1 is
// zero and c2 is (-1, 0, 0), so T is (-1, 0, 0) and B is (0, -1, 0). InFrame() is a true change of
// basis while ViewMatrix keeps right angles.
#define TESS_EVALUATION_HEAD                                                          \
  "#version 400\n"                                                                    \
  "layout(triangles, fractional_even_spacing, ccw) in;\n"                            \
  "uniform mat4 ProjectionMatrix;\n"                                                  \
  "uniform mat4 ViewMatrix;\n"                                                        \
  "uniform mat4 ModelMatrix;\n"                                                       \
  "uniform sampler2D bumpMap;\n"                                                      \
  "uniform float bumpScale;\n"                                                        \
  "in vec4 c_Position[];\n"                                                           \
  "in vec4 c_Color[];\n"                                                              \
  "in vec3 c_Normal[];\n"                                                             \
  "in vec4 c_UV[];\n"                                                                 \
  "out vec4 e_UV;\n"                                                                  \
  "out vec3 e_EyeDir;\n"                                                              \
  "vec3 T, B, N;\n"                                                                   \
  "vec4 eyeP;\n"                                                                      \
  "vec3 InFrame(vec3 v) { return vec3(dot(v, T), dot(v, B), dot(v, N)); }\n"          \
  "void Evaluate() {\n"                                                               \
  "  vec3 w = gl_TessCoord;\n"                                                        \
  "  vec4 p = w.x * c_Position[0] + w.y * c_Position[1] + w.z * c_Position[2];\n"     \
  "  vec3 n = normalize(w.x * c_Normal[0] + w.y * c_Normal[1] + w.z * c_Normal[2]);\n" \
  "  e_UV = w.x * c_UV[0] + w.y * c_UV[1] + w.z * c_UV[2];\n"                         \
  "  vec4 bump = texture(bumpMap, e_UV.xy);\n"                                        \
  "  p.xyz += n * bump.r * bumpScale;\n"                                              \
  "  eyeP = ViewMatrix * p;\n"                                                        \
  "  gl_Position = ProjectionMatrix * eyeP;\n"                                        \
  "  vec3 c1 = cross(n, (ModelMatrix * vec4(0.0, 0.0, 1.0, 0.0)).xyz);\n"             \
  "  vec3 c2 = cross(n, (ModelMatrix * vec4(0.0, 1.0, 0.0, 0.0)).xyz);\n"             \
  "  vec3 t = length(c1) > length(c2) ? c1 : c2;\n"                                   \
  "  vec3 b = cross(n, t);\n"                                                         \
  "  T = normalize((ViewMatrix * vec4(t, 0.0)).xyz);\n"                               \
  "  B = normalize((ViewMatrix * vec4(b, 0.0)).xyz);\n"                               \
  "  N = normalize((ViewMatrix * vec4(n, 0.0)).xyz);\n"                               \
  "  e_EyeDir = InFrame(-eyeP.xyz);\n"                                                \
  "}\n"

#define MESH_VERTEX                                               \
  "#version 400\n"                                                \
  "in vec4 In_Position;\n"                                        \
  "in vec3 In_Normal;\n"                                          \
  "in vec4 In_UV;\n"                                              \
  "uniform mat4 ModelMatrix;\n"                                   \
  "uniform float UVScale;\n"                                      \
  "out vec4 v_Position;\n"                                        \
  "out vec4 v_Color;\n"                                           \
  "out vec3 v_Normal;\n"                                          \
  "out vec4 v_UV;\n"                                              \
  "void main() {\n"                                               \
  "  v_Position = ModelMatrix * In_Position;\n"                   \
  "  v_UV = In_UV * UVScale;\n"                                   \
  "  v_Normal = (ModelMatrix * vec4(In_Normal, 0.0)).xyz;\n"      \
  "  v_Color = vec4(v_Normal, 1.0);\n"                            \
  "}\n"

// The fragment stage lights in the tangent frame, where L.z is the cosine between the light and
// the unbumped normal. Multiplying it into d stops light from behind the surface showing on texels
// whose mapped normal leans towards it: L.z 0.8 and lambert 0.5 give d = 0.4, while any negative
// L.z gives 0. The highlight is scaled by d as well, so it fades out with the diffuse term, and by
// bump.r, so low spots shine less. MatSpecular.a is the exponent and must be above 0, because
// pow(0, 0) is undefined. LightPosition needs w = 1 for the view translation to apply.
const GlslStageTexts kTestTessSphereProgram = {
    MESH_VERTEX,
    TESS_CONTROL,
    TESS_EVALUATION_HEAD
    "uniform vec4 LightPosition;\n"
    "out vec3 e_LightDir;\n"
    "void main() {\n"
    "  Evaluate();\n"
    "  e_LightDir = InFrame((ViewMatrix * LightPosition).xyz - eyeP.xyz);\n"
    "}\n",
    "#version 400\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform sampler2D bumpMap;\n"
    "uniform sampler2D normalMap;\n"
    "uniform vec4 LightAmbient;\n"
    "uniform vec4 LightDiffuse;\n"
    "uniform vec4 LightSpecular;\n"
    "uniform vec4 MatAmbient;\n"
    "uniform vec4 MatDiffuse;\n"
    "uniform vec4 MatSpecular;\n"
    "in vec4 e_UV;\n"
    "in vec3 e_EyeDir;\n"
    "in vec3 e_LightDir;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  vec3 base = texture(diffuseMap, e_UV.xy).rgb;\n"
    "  vec3 bump = texture(bumpMap, e_UV.xy).rgb;\n"
    "  vec3 bN = normalize(texture(normalMap, e_UV.xy).rgb * 2.0 - 1.0);\n"
    "  vec3 color = LightAmbient.rgb * MatAmbient.rgb * base;\n"
    "  vec3 L = normalize(e_LightDir);\n"
    "  float lambert = dot(bN, L);\n"
    "  float d = max(L.z, 0.0) * max(lambert, 0.0);\n"
    "  if (d > 0.0) {\n"
    "    color += LightDiffuse.rgb * MatDiffuse.rgb * d * base;\n"
    "    if (lambert > 0.0 && L.z > 0.0) {\n"
    "      vec3 E = normalize(e_EyeDir);\n"
    "      float s = pow(max(dot(reflect(-L, bN), E), 0.0), MatSpecular.a);\n"
    "      color += LightSpecular.rgb * MatSpecular.rgb * s * d * bump.r;\n"
    "    }\n"
    "  }\n"
    "  Out_Color = vec4(color, 1.0);\n"
    "}\n",
};

// Furry and Tessy: the shell vertex stage pushes the torus out along its
// normal by FurLength before the patch is tessellated; the two lights are
// fixed in world space (50, 20, 50) and (-50, -20, 50).
const GlslStageTexts kTestFurShellProgram = {
    "#version 400\n"
    "in vec4 In_Position;\n"
    "in vec3 In_Normal;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform float UVScale;\n"
    "uniform float FurLength;\n"
    "out vec4 v_Position;\n"
    "out vec4 v_Color;\n"
    "out vec3 v_Normal;\n"
    "out vec4 v_UV;\n"
    "void main() {\n"
    "  vec4 p = In_Position + vec4(In_Normal, 0.0) * FurLength;\n"
    "  v_Position = ModelMatrix * p;\n"
    "  v_UV = In_UV * UVScale;\n"
    "  v_Normal = (ModelMatrix * vec4(In_Normal, 0.0)).xyz;\n"
    "  v_Color = vec4(v_Normal, 1.0);\n"
    "}\n",
    TESS_CONTROL,
    TESS_EVALUATION_HEAD
    "out vec3 e_LightDir0;\n"
    "out vec3 e_LightDir1;\n"
    "void main() {\n"
    "  Evaluate();\n"
    "  e_LightDir0 = InFrame((ViewMatrix * vec4(50.0, 20.0, 50.0, 1.0)).xyz - eyeP.xyz);\n"
    "  e_LightDir1 = InFrame((ViewMatrix * vec4(-50.0, -20.0, 50.0, 1.0)).xyz - eyeP.xyz);\n"
    "}\n",
    "#version 400\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform sampler2D normalMap;\n"
    "uniform sampler2D fur_noise_map;\n"
    "uniform vec4 MatAmbient;\n"
    "uniform vec4 MatDiffuse;\n"
    "uniform vec4 MatSpecular;\n"
    "uniform float Layer;\n"
    "in vec4 e_UV;\n"
    "in vec3 e_EyeDir;\n"
    "in vec3 e_LightDir0;\n"
    "in vec3 e_LightDir1;\n"
    "out vec4 Out_Color;\n"
    "vec3 Diffuse(vec3 lightDir, vec3 lightColor, vec3 bN, vec3 base) {\n"
    "  vec3 L = normalize(lightDir);\n"
    "  float d = max(L.z, 0.0) * max(dot(bN, L), 0.0);\n"
    "  return d > 0.0 ? lightColor * MatDiffuse.rgb * d * base : vec3(0.0);\n"
    "}\n"
    "void main() {\n"
    "  vec3 base = texture(diffuseMap, e_UV.xy).rrr;\n"
    "  vec4 noise = texture(fur_noise_map, e_UV.xy * 2.0);\n"
    "  float alpha = noise.a * pow(1.0 - Layer, 6.0);\n"
    "  vec3 bN = normalize(texture(normalMap, e_UV.xy).rgb * 2.0 - 1.0);\n"
    "  vec3 color = vec3(0.4) * MatAmbient.rgb * base;\n"
    "  color += Diffuse(e_LightDir0, vec3(0.1, 0.5, 0.9), bN, base);\n"
    "  color += Diffuse(e_LightDir1, vec3(0.9, 0.6, 0.6), bN, base);\n"
    "  Out_Color = vec4(color, alpha);\n"
    "}\n",
};

// The opaque inner torus, lit per pixel in eye space by two lights at
// world (50, 20, 50) and (-50, -50, 40).
const GlslStageTexts kTestFurCoreProgram = {
    "#version 400\n"
    "in vec4 In_Position;\n"
    "in vec3 In_Normal;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform float UVScale;\n"
    "out vec4 v_UV;\n"
    "out vec3 v_Normal;\n"
    "out vec3 v_LightDir0;\n"
    "out vec3 v_LightDir1;\n"
    "out vec4 v_EyeDir;\n"
    "void main() {\n"
    "  vec4 eyeP = ViewMatrix * ModelMatrix * vec4(In_Position.xyz, 1.0);\n"
    "  gl_Position = ProjectionMatrix * eyeP;\n"
    "  v_UV = In_UV * UVScale;\n"
    "  v_Normal = (ViewMatrix * ModelMatrix * vec4(In_Normal, 0.0)).xyz;\n"
    "  v_LightDir0 = (ViewMatrix * vec4(50.0, 20.0, 50.0, 1.0)).xyz - eyeP.xyz;\n"
    "  v_LightDir1 = (ViewMatrix * vec4(-50.0, -50.0, 40.0, 1.0)).xyz - eyeP.xyz;\n"
    "  v_EyeDir = vec4(-eyeP.xyz, 0.0);\n"
    "}\n",
    nullptr,
    nullptr,
    "#version 400\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform vec4 MaterialAmbient;\n"
    "uniform vec4 MaterialDiffuse;\n"
    "in vec4 v_UV;\n"
    "in vec3 v_Normal;\n"
    "in vec3 v_LightDir0;\n"
    "in vec3 v_LightDir1;\n"
    "in vec4 v_EyeDir;\n"
    "out vec4 Out_Color;\n"
    "vec3 Diffuse(vec3 lightDir, vec3 lightColor, vec3 N, vec3 base) {\n"
    "  vec3 L = normalize(lightDir);\n"
    "  float d = max(L.z, 0.0) * max(dot(N, L), 0.0);\n"
    "  return d > 0.0 ? lightColor * MaterialDiffuse.rgb * d * base : vec3(0.0);\n"
    "}\n"
    "void main() {\n"
    "  vec3 base = texture(diffuseMap, v_UV.xy).rrr;\n"
    "  vec3 N = normalize(v_Normal);\n"
    "  vec3 color = vec3(0.4) * MaterialAmbient.rgb * base;\n"
    "  color += Diffuse(v_LightDir0, vec3(0.2, 0.4, 0.9), N, base);\n"
    "  color += Diffuse(v_LightDir1, vec3(0.9, 0.4, 0.3), N, base);\n"
    "  Out_Color = vec4(color, 1.0);\n"
    "}\n",
};

// ---------------------------------------------------------------- Tessy Spheres on Plane
//
// The ambient pass lays down the depth that the lighting passes meet with
// depth function GL_EQUAL, so a surface's position comes from the same text
// (SPHERES_DISPLACE for the tessellated meshes, PLANE_POSITION for the flat
// plane) in every program of both passes, with gl_Position invariant: the
// same inputs give bit-identical depths in different programs.
//
// The control stage adapts the levels to the view (the camera's, or the
// light's in a shadow pass): a patch whose three control points all lie
// behind the viewer (eye-space z > 0) gets level 0 and is dropped; one
// whose points all lie farther than tess_thres_params.x gets the level
// tess_thres_params.y; any other the uniform levels. Judging all three
// points keeps a patch that reaches into the view.

#define SPHERES_VERTEX                                                  \
  "#version 400\n"                                                      \
  "in vec4 In_Position;\n"                                              \
  "in vec3 In_Normal;\n"                                                \
  "in vec4 In_UV;\n"                                                    \
  "in vec4 In_Tangent;\n"                                               \
  "uniform mat4 ModelMatrix;\n"                                         \
  "uniform float UVScale;\n"                                            \
  "out vec4 v_Position;\n"                                              \
  "out vec3 v_Normal;\n"                                                \
  "out vec3 v_Tangent;\n"                                               \
  "out vec2 v_UV;\n"                                                    \
  "void main() {\n"                                                     \
  "  v_Position = ModelMatrix * In_Position;\n"                         \
  "  v_UV = In_UV.xy * UVScale;\n"                                      \
  "  v_Normal = (ModelMatrix * vec4(In_Normal, 0.0)).xyz;\n"            \
  "  v_Tangent = (ModelMatrix * vec4(In_Tangent.xyz, 0.0)).xyz;\n"      \
  "}\n"

// The levels belong to the whole patch, so one invocation sets them, reading all three inputs.
// Both flags start true and a single failing point clears them: with tess_thres_params.x = 50,
// distances 60, 55 and 70 select the coarse level, but 60, 55 and 40 keep the uniform ones. A
// distance of exactly 50 is not far, and z = 0 is not behind. The behind test comes first, since
// such a patch is often far too. Passes that must meet at equal depth need the same ViewMatrix,
// thresholds and levels, because another level creates other vertices.
#define SPHERES_CONTROL                                                        \
  "#version 400\n"                                                             \
  "layout(vertices = 3) out;\n"                                                \
  "uniform mat4 ViewMatrix;\n"                                                 \
  "uniform vec4 tess_thres_params;\n"                                          \
  "uniform float tessLevelInner;\n"                                            \
  "uniform float tessLevelOuter;\n"                                            \
  "in vec4 v_Position[];\n"                                                    \
  "in vec3 v_Normal[];\n"                                                      \
  "in vec3 v_Tangent[];\n"                                                     \
  "in vec2 v_UV[];\n"                                                          \
  "out vec4 c_Position[];\n"                                                   \
  "out vec3 c_Normal[];\n"                                                     \
  "out vec3 c_Tangent[];\n"                                                    \
  "out vec2 c_UV[];\n"                                                         \
  "void main() {\n"                                                            \
  "  c_Position[gl_InvocationID] = v_Position[gl_InvocationID];\n"            \
  "  c_Normal[gl_InvocationID] = v_Normal[gl_InvocationID];\n"                \
  "  c_Tangent[gl_InvocationID] = v_Tangent[gl_InvocationID];\n"              \
  "  c_UV[gl_InvocationID] = v_UV[gl_InvocationID];\n"                        \
  "  if (gl_InvocationID == 0) {\n"                                            \
  "    bool behind = true, far = true;\n"                                      \
  "    for (int i = 0; i < 3; ++i) {\n"                                        \
  "      vec4 p = ViewMatrix * v_Position[i];\n"                               \
  "      behind = behind && p.z > 0.0;\n"                                      \
  "      far = far && length(p.xyz) > tess_thres_params.x;\n"                  \
  "    }\n"                                                                    \
  "    float inner = tessLevelInner, outer = tessLevelOuter;\n"                \
  "    if (behind) {\n"                                                        \
  "      inner = 0.0;\n"                                                       \
  "      outer = 0.0;\n"                                                       \
  "    } else if (far) {\n"                                                    \
  "      inner = tess_thres_params.y;\n"                                       \
  "      outer = tess_thres_params.y;\n"                                       \
  "    }\n"                                                                    \
  "    gl_TessLevelInner[0] = inner;\n"                                        \
  "    gl_TessLevelOuter[0] = outer;\n"                                        \
  "    gl_TessLevelOuter[1] = outer;\n"                                        \
  "    gl_TessLevelOuter[2] = outer;\n"                                        \
  "  }\n"                                                                      \
  "}\n"

// Winding as in the sphere test's evaluation stage above. The bump map is
// read at level 0 (no derivatives outside the fragment stage).
#define SPHERES_EVALUATION_HEAD(SPACING)                  \
  "#version 400\n"                                        \
  "layout(triangles, " SPACING ", ccw) in;\n"             \
  "invariant gl_Position;\n"                              \
  "uniform mat4 ProjectionMatrix;\n"                      \
  "uniform mat4 ViewMatrix;\n"                            \
  "uniform sampler2D bumpMap;\n"                          \
  "uniform float bumpScale;\n"                            \
  "in vec4 c_Position[];\n"                               \
  "in vec3 c_Normal[];\n"                                 \
  "in vec3 c_Tangent[];\n"                                \
  "in vec2 c_UV[];\n"                                     \
  "out vec2 e_UV;\n"

// p: the displaced world position, n: the normalised world normal.
#define SPHERES_DISPLACE                                                                    \
  "  vec3 w = gl_TessCoord;\n"                                                              \
  "  vec4 p = w.x * c_Position[0] + w.y * c_Position[1] + w.z * c_Position[2];\n"           \
  "  vec3 n = normalize(w.x * c_Normal[0] + w.y * c_Normal[1] + w.z * c_Normal[2]);\n"      \
  "  e_UV = w.x * c_UV[0] + w.y * c_UV[1] + w.z * c_UV[2];\n"                               \
  "  p.xyz += n * (textureLod(bumpMap, e_UV, 0.0).r * bumpScale);\n"                        \
  "  vec4 eyeP = ViewMatrix * p;\n"                                                         \
  "  gl_Position = ProjectionMatrix * eyeP;\n"

// The untessellated plane of 2202.
#define PLANE_POSITION                                        \
  "  vec4 eyeP = ViewMatrix * (ModelMatrix * In_Position);\n" \
  "  gl_Position = ProjectionMatrix * eyeP;\n"

// Every fragment gets the same grey, so what varies in the result is the depth of the displaced
// surface, bumps in its outline included. The spacing differs from the ambient and shadowed
// lighting programs, which both use equal_spacing and so cut a patch at the same points. At level
// 5 equal_spacing makes five equal segments, while fractional_even_spacing makes six, two of them
// usually shorter. Depths from this program can therefore differ from theirs, and it cannot
// replace the ambient pass ahead of a GL_EQUAL test. The spacing argument must be a string
// literal, since it is joined to its neighbours.
const GlslStageTexts kTestZPassTessProgram = {
    SPHERES_VERTEX,
    SPHERES_CONTROL,
    SPHERES_EVALUATION_HEAD("fractional_even_spacing")
    "void main() {\n" SPHERES_DISPLACE "}\n",
    "#version 400\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = vec4(0.5, 0.5, 0.5, 1.0); }\n",
};

// The bump sample doubles as a fake occlusion term.
const GlslStageTexts kTestAmbientTessProgram = {
    SPHERES_VERTEX,
    SPHERES_CONTROL,
    SPHERES_EVALUATION_HEAD("equal_spacing")
    "void main() {\n" SPHERES_DISPLACE "}\n",
    "#version 400\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform sampler2D bumpMap;\n"
    "uniform vec4 LightAmbient;\n"
    "uniform vec4 MatAmbient;\n"
    "in vec2 e_UV;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  vec3 base = texture(diffuseMap, e_UV).rgb;\n"
    "  float occlusion = texture(bumpMap, e_UV).r;\n"
    "  Out_Color = vec4(LightAmbient.rgb * MatAmbient.rgb * base * occlusion, 1.0);\n"
    "}\n",
};

// Light and eye vectors in the (T, B, N) frame of the displaced point, the
// shadow-map coordinate from its eye-space position. The light only reaches
// light_radius: its contribution falls linearly to 0 there.
const GlslStageTexts kTestShadowTessProgram = {
    SPHERES_VERTEX,
    SPHERES_CONTROL,
    SPHERES_EVALUATION_HEAD("equal_spacing")
    "uniform mat4 TextureMatrix;\n"
    "uniform vec4 LightPosition;\n"
    "out vec3 e_LightDir;\n"
    "out vec3 e_EyeDir;\n"
    "out vec4 e_ProjCoord;\n"
    "void main() {\n" SPHERES_DISPLACE
    "  vec3 t = normalize(w.x * c_Tangent[0] + w.y * c_Tangent[1] + w.z * c_Tangent[2]);\n"
    "  vec3 b = cross(n, t);\n"
    "  vec3 T = normalize((ViewMatrix * vec4(t, 0.0)).xyz);\n"
    "  vec3 B = normalize((ViewMatrix * vec4(b, 0.0)).xyz);\n"
    "  vec3 N = normalize((ViewMatrix * vec4(n, 0.0)).xyz);\n"
    "  vec3 toLight = (ViewMatrix * LightPosition).xyz - eyeP.xyz;\n"
    "  e_LightDir = vec3(dot(toLight, T), dot(toLight, B), dot(toLight, N));\n"
    "  e_EyeDir = vec3(dot(-eyeP.xyz, T), dot(-eyeP.xyz, B), dot(-eyeP.xyz, N));\n"
    "  e_ProjCoord = TextureMatrix * eyeP;\n"
    "}\n",
    "#version 400\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform sampler2D normalMap;\n"
    "uniform vec4 LightDiffuse;\n"
    "uniform vec4 LightSpecular;\n"
    "uniform vec4 MatDiffuse;\n"
    "uniform vec4 MatSpecular;\n"
    "uniform float light_radius;\n"
    "in vec2 e_UV;\n"
    "in vec3 e_LightDir;\n"
    "in vec3 e_EyeDir;\n"
    "in vec4 e_ProjCoord;\n"
    "out vec4 Out_Color;\n" GLSL_SHADOW_FILTER
    "void main() {\n"
    "  float shadow = clamp(shadowFactor(e_ProjCoord), 0.1, 1.0);\n"
    "  float attenuation = clamp(1.0 - length(e_LightDir) / light_radius, 0.0, 1.0);\n"
    "  vec3 base = texture(diffuseMap, e_UV).rgb;\n"
    "  vec3 bN = normalize(texture(normalMap, e_UV).rgb * 2.0 - 1.0);\n"
    "  vec3 L = normalize(e_LightDir);\n"
    "  float lambert = dot(bN, L);\n"
    "  float d = max(L.z, 0.0) * max(lambert, 0.0);\n"
    "  vec3 color = vec3(0.0);\n"
    "  if (d > 0.0) {\n"
    "    color += LightDiffuse.rgb * MatDiffuse.rgb * d * base;\n"
    "    if (lambert > 0.0 && L.z > 0.0) {\n"
    "      vec3 E = normalize(e_EyeDir);\n"
    "      float s = pow(max(dot(reflect(-L, bN), E), 0.0), MatSpecular.a);\n"
    "      color += LightSpecular.rgb * MatSpecular.rgb * s * d;\n"
    "    }\n"
    "  }\n"
    "  Out_Color = vec4(color * shadow * attenuation, 1.0);\n"
    "}\n",
};

// The flat plane's ambient pass. PLANE_POSITION applies the model matrix first and the view matrix
// second; writing the product as (ViewMatrix * ModelMatrix) * In_Position in one program alone
// could change the last bits of the depth, and a later GL_EQUAL pass would then lose pixels. For
// the same reason the matrices must hold the same values in both passes, and the invariant line
// has to stay in each program. The output is a plain product: light 0.5, material 0.4 and texel
// 0.5 give 0.1. Unlike the tessellated ambient program, no occlusion factor is applied.
const GlslStageTexts kTestAmbientProgram = {
    "#version 400\n"
    "invariant gl_Position;\n"
    "in vec4 In_Position;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform float UVScale;\n"
    "out vec2 v_UV;\n"
    "void main() {\n" PLANE_POSITION
    "  v_UV = In_UV.xy * UVScale;\n"
    "}\n",
    nullptr,
    nullptr,
    "#version 400\n"
    "uniform sampler2D diffuseMap;\n"
    "uniform vec4 LightAmbient;\n"
    "uniform vec4 MatAmbient;\n"
    "in vec2 v_UV;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  Out_Color = vec4(LightAmbient.rgb * MatAmbient.rgb * texture(diffuseMap, v_UV).rgb, 1.0);\n"
    "}\n",
};

// PLANE_POSITION relies on In_Position and the three matrices under exactly these names, so each
// program using it has to declare them, even one like this that needs no UV or normal. It also
// leaves eyeP behind as a local, which the lit plane program reads for its light, eye and shadow
// vectors. When this depth serves as the shadow map, the matrices here are the light's, while the
// lighting programs multiply TextureMatrix by a camera eye-space position; that matrix must
// therefore undo the camera view before applying the light's transforms. The constant black output
// does not depend on any light or material.
const GlslStageTexts kTestZPassProgram = {
    "#version 400\n"
    "invariant gl_Position;\n"
    "in vec4 In_Position;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ModelMatrix;\n"
    "void main() {\n" PLANE_POSITION "}\n",
    nullptr,
    nullptr,
    "#version 400\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = vec4(0.0, 0.0, 0.0, 1.0); }\n",
};

// Per-pixel lighting in eye space for the flat plane of 2202.
const GlslStageTexts kTestShadowTexPhongProgram = {
    "#version 400\n"
    "invariant gl_Position;\n"
    "in vec4 In_Position;\n"
    "in vec3 In_Normal;\n"
    "in vec4 In_UV;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 ModelMatrix;\n"
    "uniform mat4 TextureMatrix;\n"
    "uniform vec4 LightPosition;\n"
    "uniform float UVScale;\n"
    "out vec2 v_UV;\n"
    "out vec3 v_Normal;\n"
    "out vec3 v_LightDir;\n"
    "out vec3 v_EyeDir;\n"
    "out vec4 v_ProjCoord;\n"
    "void main() {\n" PLANE_POSITION
    "  v_UV = In_UV.xy * UVScale;\n"
    "  v_Normal = (ViewMatrix * (ModelMatrix * vec4(In_Normal, 0.0))).xyz;\n"
    "  v_LightDir = (ViewMatrix * LightPosition).xyz - eyeP.xyz;\n"
    "  v_EyeDir = -eyeP.xyz;\n"
    "  v_ProjCoord = TextureMatrix * eyeP;\n"
    "}\n",
    nullptr,
    nullptr,
    "#version 400\n"
    "uniform sampler2D tex1;\n"
    "uniform vec4 LightAmbient;\n"
    "uniform vec4 LightDiffuse;\n"
    "uniform vec4 MatDiffuse;\n"
    "uniform vec4 MatEmissive = vec4(0.0);\n"
    "uniform float light_radius;\n"
    "in vec2 v_UV;\n"
    "in vec3 v_Normal;\n"
    "in vec3 v_LightDir;\n"
    "in vec3 v_EyeDir;\n"
    "in vec4 v_ProjCoord;\n"
    "out vec4 Out_Color;\n" GLSL_SHADOW_FILTER
    "void main() {\n"
    "  float shadow = clamp(shadowFactor(v_ProjCoord), 0.1, 1.0);\n"
    "  float attenuation = clamp(1.0 - length(v_LightDir) / light_radius, 0.0, 1.0);\n"
    "  vec3 base = texture(tex1, v_UV).rgb;\n"
    "  vec3 color = LightAmbient.rgb * base;\n"
    "  float lambert = clamp(dot(normalize(v_Normal), normalize(v_LightDir)), 0.0, 1.0);\n"
    "  if (lambert > 0.0) color += LightDiffuse.rgb * MatDiffuse.rgb * lambert * base;\n"
    "  Out_Color = vec4(color * shadow * attenuation + MatEmissive.rgb, 1.0);\n"
    "}\n",
};
