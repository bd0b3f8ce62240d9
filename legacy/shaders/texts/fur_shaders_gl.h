// GLSL texts of the OpenGL fur demos. Uniform and attribute names are the
// ones the demos set by name.
//
// OpenGL 2 (GLSL 1.20, fixed-function attributes and light state):
//   furShell: projectionMatrix, viewMatrix, modelMatrix, FurLength, UVScale,
//             Layer; samplers t0 (fur colour, unit 0), t1 (fur layer, unit 1)
//   baseMesh: UVScale, projectionMatrix, viewMatrix, modelMatrix; colorMap
//   texturedQuad: WorldViewProjectionMatrix; colorMap
//   color: WorldViewProjectionMatrix; color
//   radialBlur: WorldViewProjectionMatrix; sceneBuffer (unit 0), tileTex,
//               elapsedTime, radial_blur_samples, radial_blur_scale_mul
// OpenGL 3 (GLSL 3.30 for the scene, 1.50 or 1.30 for the quads; inputs
// In_Position, In_Normal, In_UV; output Out_Color):
//   furShell: ModelViewMatrix, WorldViewProjectionMatrix, ViewMatrix,
//             FurLength, UVScale, Layer, elapsedTime; t0, t1
//   baseMesh: ModelViewMatrix, WorldViewProjectionMatrix, ViewMatrix,
//             UVScale; t0
//   texturedQuad: WorldViewProjectionMatrix, UVScale; colorMap
//   color, radialBlur: as OpenGL 2
//
// GL version to GLSL version: 2.0 -> 110, 2.1 -> 120, 3.0 -> 130,
// 3.1 -> 140, 3.2 -> 150, 3.3 -> 330, 4.x -> 4x0.
#pragma once

struct GlslProgramText {
  const char *vertex;
  const char *pixel;
};

extern const GlslProgramText kGL2FurShellProgram;
extern const GlslProgramText kGL2BaseMeshProgram;
extern const GlslProgramText kGL2TexturedQuadProgram;
extern const GlslProgramText kGL2ColorProgram;
extern const GlslProgramText kGL2RadialBlurProgram;

extern const GlslProgramText kGL3FurShellProgram;
extern const GlslProgramText kGL3BaseMeshProgram;
// Index 0: "#version 150" (contexts 3.2 and later), 1: "#version 130".
extern const GlslProgramText kGL3TexturedQuadProgram[2];
extern const GlslProgramText kGL3ColorProgram[2];
extern const GlslProgramText kGL3RadialBlurProgram[2];
