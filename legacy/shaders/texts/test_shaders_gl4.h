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
//   Tessy Spheres on Plane, tessellated (In_Tangent too): ModelMatrix,
//     UVScale; ViewMatrix, tess_thres_params (distance, level, -, -),
//     tessLevelInner, tessLevelOuter; ProjectionMatrix, bumpMap, bumpScale.
//     Depth pass: nothing more. Ambient pass: diffuseMap, LightAmbient,
//     MatAmbient. Shadowed lighting: TextureMatrix, LightPosition,
//     shadowMap (depth compare), diffuseMap, normalMap, LightDiffuse,
//     LightSpecular, MatDiffuse, MatSpecular, light_radius.
//   Tessy Spheres on Plane, flat plane: ProjectionMatrix, ViewMatrix,
//     ModelMatrix. Ambient: UVScale, diffuseMap, LightAmbient, MatAmbient.
//     Shadowed lighting: TextureMatrix, LightPosition, UVScale, shadowMap,
//     tex1, LightAmbient, LightDiffuse, MatDiffuse, MatEmissive (0 unless
//     set), light_radius.
#pragma once

#include "shader_stages.h"

extern const GlslStageTexts kTestTessSphereProgram;
extern const GlslStageTexts kTestFurShellProgram;
extern const GlslStageTexts kTestFurCoreProgram;
extern const GlslStageTexts kTestZPassTessProgram;
extern const GlslStageTexts kTestAmbientTessProgram;
extern const GlslStageTexts kTestShadowTessProgram;
extern const GlslStageTexts kTestAmbientProgram;
extern const GlslStageTexts kTestZPassProgram;
extern const GlslStageTexts kTestShadowTexPhongProgram;
