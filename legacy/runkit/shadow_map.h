// The shadow-map passes' pure parts that the Zelbench scene and the sphere
// tests share: the lookup matrix from the camera's eye space into the
// shadow map and the aspect of a target.
#pragma once

#include "matrix.h"

// Eye space of the camera to shadow-map texture space:
// bias x shadowProjection x shadowView x inverse(cameraView), bias a scale
// of 0.5 and a translation of 0.5 on x, y and z.
Mat44 ShadowTextureMatrix(const Mat44 &shadowProjection, const Mat44 &shadowView,
                          const Mat44 &cameraView);

// Aspect of a w x h target; 1 for a non-positive height or a zero ratio.
float TargetAspect(int width, int height);
