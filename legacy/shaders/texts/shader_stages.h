// The stages of a GLSL program as its owner holds them (null: no such
// stage).
#pragma once

struct GlslStageTexts {
  const char *vertex;
  const char *tessControl;
  const char *tessEvaluation;
  const char *fragment;
};
