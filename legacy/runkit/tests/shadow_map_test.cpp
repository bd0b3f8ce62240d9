// The shadow-map passes' pure parts: the lookup matrix and target aspects.
#include "shadow_map.h"

#include <gtest/gtest.h>

#include "vec4.h"

namespace {

// m x (x, y, z, 1), column-major.
vec4 Apply(const Mat44 &m, float x, float y, float z) {
  const float in[4] = {x, y, z, 1.0f};
  float out[4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r] += m.m[4 * c + r] * in[c];
  return vec4{out[0], out[1], out[2], out[3]};
}

// A camera that stands where the light stands sees its own shadow map:
// eye-space points map to the light's texture coordinates.
TEST(ShadowMap, TextureMatrixTakesEyeSpaceToShadowMapSpace) {
  Mat44 lightView, lightProjection;
  const float eye[3] = {50.0f, 200.0f, 50.0f}, target[3] = {0.0f, 0.0f, 0.0f},
              up[3] = {0.0f, 1.0f, 0.0f};
  lightView.Mat44LookAt(eye, target, up);
  lightProjection.Mat44Perspective(130.0f, 1.0f, 100.0f, 500.0f, 1e-5f);

  // The light's target, seen by a camera at the light: the map's centre.
  const Mat44 m = ShadowTextureMatrix(lightProjection, lightView, lightView);
  const vec4 centreEye = Apply(lightView, 0.0f, 0.0f, 0.0f);
  const vec4 c = Apply(m, centreEye.x, centreEye.y, centreEye.z);
  ASSERT_GT(c.w, 0.0f);
  EXPECT_NEAR(0.5f, c.x / c.w, 1e-4);
  EXPECT_NEAR(0.5f, c.y / c.w, 1e-4);
  EXPECT_GT(c.z / c.w, 0.0f);
  EXPECT_LT(c.z / c.w, 1.0f);

  // Another camera: the same world point lands on the same map texel.
  Mat44 cameraView;
  const float cameraEye[3] = {-120.0f, 30.0f, -5.0f}, cameraTarget[3] = {0.0f, -10.0f, 0.0f};
  cameraView.Mat44LookAt(cameraEye, cameraTarget, up);
  const Mat44 m2 = ShadowTextureMatrix(lightProjection, lightView, cameraView);
  for (const vec4 &world : {vec4{0, 0, 0, 1}, vec4{-60, -10, 0, 1}, vec4{30, 15, -40, 1}}) {
    const vec4 inCamera = Apply(cameraView, world.x, world.y, world.z);
    const vec4 inLight = Apply(lightView, world.x, world.y, world.z);
    const vec4 a = Apply(m2, inCamera.x, inCamera.y, inCamera.z);
    const vec4 b = Apply(m, inLight.x, inLight.y, inLight.z);
    EXPECT_NEAR(b.x / b.w, a.x / a.w, 1e-3);
    EXPECT_NEAR(b.y / b.w, a.y / a.w, 1e-3);
    EXPECT_NEAR(b.z / b.w, a.z / a.w, 1e-3);
  }
}

TEST(ShadowMap, TargetAspect) {
  EXPECT_FLOAT_EQ(4.0f / 3.0f, TargetAspect(320, 240));
  EXPECT_FLOAT_EQ(1.0f, TargetAspect(320, 0));
  EXPECT_FLOAT_EQ(1.0f, TargetAspect(0, 240));
}

}  // namespace
