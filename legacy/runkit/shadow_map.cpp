/*
 * Builds the eye-to-shadow-map lookup matrix from a local copy of the camera view, so the caller's
 * matrices stay unchanged, and derives target aspects.
 */
#include "shadow_map.h"

Mat44 ShadowTextureMatrix(const Mat44 &shadowProjection, const Mat44 &shadowView,
                          const Mat44 &cameraView) {
  // Brings the range -1..1 into 0..1: -1 x 0.5 + 0.5 = 0 and 1 x 0.5 + 0.5 = 1.
  Mat44 bias{};
  bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
  bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
  bias.m[15] = 1.0f;
  Mat44 inverseView = cameraView;
  inverseView.Mat44Inverse();
  Mat44 a, b, result;
  bias.Mat44Multiply(a, shadowProjection);
  a.Mat44Multiply(b, shadowView);
  b.Mat44Multiply(result, inverseView);
  return result;
}

float TargetAspect(int width, int height) {
  if (height <= 0) return 1.0f;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  return aspect == 0.0f ? 1.0f : aspect;
}
