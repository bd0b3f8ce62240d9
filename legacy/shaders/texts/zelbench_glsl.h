// GLSL texts of the Zelbench scene (OpenGL 4): fourteen programs with the
// uniform and attribute names the scene passes set by name.
//
// Attributes: In_Position, In_Normal, In_UV (vec4 each); In_Tex0 in the
// screen-quad programs, In_Color in the particle programs; the instanced
// asteroid programs add In_PositionInstances, In_OrientationInstances and
// In_ScaleInstances. Matrices are column-major 4 x 4.
//
// Passes drawn with depth function GL_EQUAL over an earlier depth pass
// (ZPass_Shader under ShadowMapping_Shader, ZPass_Tessellation_Shader under
// ShadowMapping_Tessellation_Shader, Asteroids_GI_ZPass_Shader under
// Asteroids_GI_Shader) share the very same position text and declare
// gl_Position invariant, so both passes land on equal depths. Both
// tessellated programs use equal spacing for the same reason.
#pragma once

struct ZelbenchGlslText {
  const char *name;
  const char *vertex;
  const char *pixel;
  const char *control;     // null: no tessellation
  const char *evaluation;  // null: no tessellation
};

// All fourteen, in the order of their declaration in the scene.
const ZelbenchGlslText *ZelbenchGlslTexts(int *count);
// One by name; null for an unknown name.
const ZelbenchGlslText *FindZelbenchGlslText(const char *name);
