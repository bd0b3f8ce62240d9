// GLSL 4.00 texts of the OpenGL 4 tests: triangle patches of three control
// points through vertex, tessellation-control, tessellation-evaluation and
// fragment stages; generic inputs In_Position, In_Normal, In_UV.
//   sphere (GF OC Test): ModelMatrix, UVScale; tessLevelInner,
//     tessLevelOuter; ProjectionMatrix, ViewMatrix, bumpMap, bumpScale,
//     LightPosition; diffuseMap, normalMap, LightAmbient, LightDiffuse,
//     LightSpecular, MatAmbient, MatDiffuse, MatSpecular.
//   fur shell (Furry and Tessy): the sphere's uniforms without the light
//     ones, plus FurLength, fur_noise_map (layer texture) and Layer (0..1).
//   fur core: vertex and fragment only; ProjectionMatrix, ViewMatrix,
//     ModelMatrix, UVScale, diffuseMap, MaterialAmbient, MaterialDiffuse.
#pragma once

#include "shader_stages.h"

extern const GlslStageTexts kTestTessSphereProgram;
extern const GlslStageTexts kTestFurShellProgram;
extern const GlslStageTexts kTestFurCoreProgram;
