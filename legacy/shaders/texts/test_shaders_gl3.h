// GLSL 3.30 texts of the OpenGL 3 tests (generic inputs only).
//   vertexColor: In_Position, In_Color; WorldViewProjectionMatrix
//                (background)
//   flame: Position (vec4), Seed (uint); ProjectionMatrix, ViewMatrix,
//          Trans[3]; fire_tex, pal_tex. Each particle runs ten steps of a
//          random pick of the three transforms and a swirl; the colour
//          coordinate records the picks.
// The flat-colour and textured overlay programs are the fur demos' OpenGL 3
// quad programs (fur_shaders_gl.h, the "#version 150" ones): In_Position,
// In_UV, WorldViewProjectionMatrix, UVScale, colorMap, color.
#pragma once

#include "fur_shaders_gl.h"

extern const GlslProgramText kTestGL3VertexColorProgram;
extern const GlslProgramText kTestFlameProgram;
