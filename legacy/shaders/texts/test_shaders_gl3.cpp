/*
 * Supplies the source text of two GLSL 3.30 programs, each a vertex and a pixel string in one
 * constant pair. In both, the vertex stage hands one interpolated value to the pixel stage: a
 * colour in the first, a palette coordinate in the second. The linker matches these by name and
 * type, so an output in one string and the input in its partner have to change together.
 */
#include "test_shaders_gl3.h"

// The matrix stands on the left, so it has to be set up for column vectors. A position array with
// three components still works, since OpenGL fills a missing w with 1. The colour is not lit or
// clamped here, and its alpha reaches Out_Color as interpolated, for the blend state to use or
// ignore.
const GlslProgramText kTestGL3VertexColorProgram = {
    "#version 330\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Color;\n"
    "uniform mat4 WorldViewProjectionMatrix;\n"
    "out vec4 Vertex_Color;\n"
    "void main() {\n"
    "  gl_Position = WorldViewProjectionMatrix * In_Position;\n"
    "  Vertex_Color = In_Color;\n"
    "}\n",
    "#version 330\n"
    "in vec4 Vertex_Color;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  Out_Color = Vertex_Color;\n"
    "}\n",
};

// The generator is the CPU's (fractal_flame.h), run per particle from its
// seed; the swirl turns x and y by the squared length (w included). The
// sprite shrinks with the eye distance d: 2 / (0.01 d + 0.01 d^2) pixels.
const GlslProgramText kTestFlameProgram = {
    "#version 330\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform mat4 ViewMatrix;\n"
    "uniform mat4 Trans[3];\n"
    "in vec4 Position;\n"
    "in uint Seed;\n"
    "out float Texcoord;\n"
    "void main() {\n"
    "  vec4 p = Position;\n"
    "  uint r = Seed;\n"
    "  float c = 0.0;\n"
    "  for (int i = 0; i < 10; ++i) {\n"
    "    r = r * 196314165u + 907633515u;\n"
    "    uint k = r % 3u;\n"
    "    c = (c + float(k)) * 0.5;\n"
    "    p = Trans[k] * p;\n"
    "    float rad = length(p);\n"
    "    float a = rad * rad;\n"
    "    float s = sin(a), co = cos(a);\n"
    "    p = vec4(p.x * s - p.y * co, p.x * co + p.y * s, p.z, p.w);\n"
    "  }\n"
    "  vec4 eye = ViewMatrix * p;\n"
    "  gl_Position = ProjectionMatrix * eye;\n"
    "  Texcoord = c;\n"
    "  float d = length(eye);\n"
    "  gl_PointSize = 2.0 / (0.01 * d + 0.01 * d * d);\n"
    "}\n",
    "#version 330\n"
    "uniform sampler2D fire_tex;\n"
    "uniform sampler2D pal_tex;\n"
    "in float Texcoord;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  vec3 pal = texture(pal_tex, vec2(Texcoord, 0.0)).rgb;\n"
    "  vec3 sprite = texture(fire_tex, gl_PointCoord).rgb;\n"
    "  Out_Color = vec4(sprite * pal, 0.015);\n"
    "}\n",
};
