// The soft shadow lookup shared by the GLSL programs that read a shadow map
// (the Zelbench scene and the OpenGL 4 sphere tests): 12 depth comparisons
// of `shadowMap` (a depth-compare sampler) around the projected point,
// taps x 0.001 in shadow-map texture units. shadowFactor is their mean, 1
// for a point behind the light (w <= 0).
#pragma once

#define GLSL_SHADOW_FILTER                                                                \
  "uniform sampler2DShadow shadowMap;\n"                                                  \
  "const vec2 kShadowTaps[12] = vec2[12](\n"                                              \
  "  vec2(0.617481, -0.613392), vec2(-0.040254, 0.170019), vec2(0.791925, -0.299417),\n" \
  "  vec2(0.493210, 0.645680), vec2(0.027070, 0.421003), vec2(-0.271096, -0.817194),\n"  \
  "  vec2(-0.668203, -0.705374), vec2(-0.108615, 0.977050), vec2(0.142369, 0.063326),\n" \
  "  vec2(0.326090, -0.667531), vec2(-0.295755, -0.098422), vec2(0.215369, -0.885922));\n" \
  "float shadowFactor(vec4 coord) {\n"                                                    \
  "  if (coord.w <= 0.0) return 1.0;\n"                                                   \
  "  vec3 p = coord.xyz / coord.w;\n"                                                     \
  "  float sum = 0.0;\n"                                                                  \
  "  for (int i = 0; i < 12; ++i)\n"                                                      \
  "    sum += texture(shadowMap, vec3(p.xy + kShadowTaps[i] * 0.001, p.z));\n"            \
  "  return sum / 12.0;\n"                                                                \
  "}\n"
