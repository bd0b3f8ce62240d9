// GLSL 1.20 texts of the OpenGL 2 tests (fixed-function vertex inputs:
// gl_Vertex, gl_Color, gl_Normal, gl_MultiTexCoord0).
//   vertexColor: WorldViewProjectionMatrix (background, triangle)
//   wave: ProjectionMatrix, ViewMatrix, ModelMatrix, centerPosition, time,
//         freq, Light1/2Position, Light1/2Diffuse, Light1/2Specular,
//         MaterialDiffuse, MaterialSpecular, MaterialShininess
//   ground: ProjectionMatrix, ViewMatrix, ModelMatrix; colorMap
// The flat-colour and textured overlay programs are the fur demos' quad
// programs (fur_shaders_gl.h), which have the same interface.
#pragma once

#include "fur_shaders_gl.h"

extern const GlslProgramText kTestVertexColorProgram;
extern const GlslProgramText kTestWaveProgram;
extern const GlslProgramText kTestGroundProgram;
