// The Fractal Flame's CPU side: generator, particles, keys and their
// animation, the particle count from the dialog and the presets.
#include <gtest/gtest.h>

#include <windows.h>

#include "fractal_flame.h"
#include "resource_ids.h"
#include "test_app_gl.h"

namespace {

// The exact sequence matters because the particle and key tests below take their expected values
// from it. unit() is one draw divided by 2^32: 636831818 / 4294967296 gives 0.148274.
TEST(FlameGenerator, FirstValuesFromTheSeed) {
  FlameRandom random;
  EXPECT_EQ(random.state(), 23232323u);
  const uint32_t expected[] = {636831818u, 1155891901u, 1512958092u, 728152167u, 2255989950u};
  for (uint32_t e : expected) EXPECT_EQ(random.draw(), e);
  // unit() uses up a draw, so the first value's fraction needs a fresh generator.
  FlameRandom again;
  EXPECT_NEAR(again.unit(), 0.14827396208, 1e-9);
}

// Each particle takes four draws. Three become coordinates as 2u - 1, which maps 0..1 to -1..1,
// and the fourth, 728152167, is kept raw as the seed. The fifth draw, 2255989950 / 2^32 =
// 0.525264, therefore starts the second particle's z.
TEST(FlameGenerator, ParticlesTakeZYXThenTheSeed) {
  FlameRandom random;
  FlameParticle p[2];
  MakeFlameParticles(p, 2, random);
  EXPECT_FLOAT_EQ(p[0].position[2], static_cast<float>(2 * 0.14827396208420396 - 1));
  EXPECT_FLOAT_EQ(p[0].position[1], static_cast<float>(2 * 0.26912705530412495 - 1));
  EXPECT_FLOAT_EQ(p[0].position[0], static_cast<float>(2 * 0.3522630063816905 - 1));
  EXPECT_FLOAT_EQ(p[0].position[3], 1.0f);
  EXPECT_EQ(p[0].seed, 728152167u);
  EXPECT_FLOAT_EQ(p[1].position[2], static_cast<float>(2 * 0.5252635921351612 - 1));
}

// A draw u becomes a translation of 2.8u - 1.4, so the first draw puts z at about -0.985. x
// matches the third draw, the same z, y, x order as the particles.
TEST(FlameKeys, RandomKeyRangesAndDrawOrder) {
  FlameRandom random;
  const FlameKey key = RandomFlameKey(random);
  EXPECT_FLOAT_EQ(key.translation[2], 2.8f * 0.14827396f - 1.4f);  // z takes the first draw
  EXPECT_FLOAT_EQ(key.translation[0], 2.8f * 0.35226300f - 1.4f);
  EXPECT_EQ(key.translation[3], 1.0f);
  FlameRandom many;
  for (int i = 0; i < 200; ++i) {
    const FlameKey k = RandomFlameKey(many);
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(k.translation[a], -1.4f);
      EXPECT_LT(k.translation[a], 1.4f);
      EXPECT_GE(k.scale[a], 0.3f);
      EXPECT_LT(k.scale[a], 1.0f);
      EXPECT_GE(k.rotation[a], 0.0f);
      EXPECT_LT(k.rotation[a], 359.0f);
    }
  }
  // Comparing generator states catches a draw added or left out even when all ranges still hold:
  // 200 keys must use exactly 1800 draws.
  EXPECT_EQ(many.state(), [] {
    FlameRandom r;
    for (int i = 0; i < 200 * 9; ++i) r.draw();
    return r.state();
  }()) << "nine draws per key";
}

// The expected values follow s * s * (3 - 2s) with s held to 0..1: at 0.25 that is 0.0625 * 2.5 =
// 0.15625 of the way from 0 to 10. An s past 1 gives the end key, so overshooting in a step does
// not overshoot the key.
TEST(FlameKeys, SmoothInterpolation) {
  FlameKeyAnimator a{0.0f, 0.8f, IdentityFlameKey(), IdentityFlameKey()};
  a.to.translation[0] = 10.0f;
  const struct {
    float s, x;
  } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 1.5625f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {3.0f, 10.0f}};
  for (const auto &c : cases) {
    a.s = c.s;
    EXPECT_FLOAT_EQ(InterpolateFlameKey(a).translation[0], c.x) << "s " << c.s;
  }
}

TEST(FlameKeys, AnimationReachesTheNextKeyAfterTwelveAndAHalfSeconds) {
  FlameRandom random;
  FlameKeyAnimator a{0.0f, 0.8f, IdentityFlameKey(), RandomFlameKey(random)};
  const FlameKey target = a.to;
  // 60 frames a second; each frame steps by dt x 0.1 as the scene does.
  int frames = 0;
  // A step adds dt times the rate 0.8, here 0.8 * 0.1 / 60 = 1/750, so s reaches 1 after about 750
  // frames. The frame limit ends the loop if s never gets there.
  while (a.s < 1.0f && frames < 10000) {
    StepFlameAnimator(a, (1.0f / 60.0f) * 0.1f, random);
    ++frames;
  }
  EXPECT_NEAR(frames / 60.0, 12.5, 0.05);
  EXPECT_FLOAT_EQ(InterpolateFlameKey(a).translation[1], target.translation[1]);
  // The change to a new key happens in the step after s has reached 1, even with a dt of 0. The
  // loop above depends on this: if s went back to 0 in the same step, it would never see 1.
  StepFlameAnimator(a, 0.0f, random);
  EXPECT_EQ(a.s, 0.0f);
  EXPECT_FLOAT_EQ(a.from.translation[1], target.translation[1]) << "the old end is the new start";
}

TEST(FlameKeys, MatrixIsTranslationRotationScale) {
  FlameKey key = IdentityFlameKey();
  key.translation[0] = 1;
  key.translation[1] = 2;
  key.translation[2] = 3;
  key.scale[0] = 2;
  key.scale[1] = 3;
  key.scale[2] = 4;
  Mat44 m = FlameKeyMatrix(key);
  EXPECT_FLOAT_EQ(m.m[0], 2);
  EXPECT_FLOAT_EQ(m.m[5], 3);
  EXPECT_FLOAT_EQ(m.m[10], 4);
  EXPECT_FLOAT_EQ(m.m[12], 1);
  EXPECT_FLOAT_EQ(m.m[13], 2);
  EXPECT_FLOAT_EQ(m.m[14], 3);
  key.rotation[2] = 90;  // about z: x axis (scaled by 2) onto y
  m = FlameKeyMatrix(key);
  EXPECT_NEAR(m.m[0], 0, 1e-5);
  // m[1] is the y part of the first column, the scaled x axis. Only its size is checked, so either
  // direction of rotation passes.
  EXPECT_NEAR(std::abs(m.m[1]), 2, 1e-5);
  EXPECT_FLOAT_EQ(m.m[12], 1) << "the translation is not rotated";
}

// Parsing skips leading spaces and stops at the first non-digit; no number, a negative one or one
// above 32000000 gives 0. Sizes are 20 bytes a particle, so 32000000 of them take 640000000 bytes,
// while the largest 32-bit count needs a 64-bit result.
TEST(FlameParticleCount, TextsPresetsAndSizes) {
  const struct {
    const char *text;
    uint32_t count;
  } cases[] = {{"0", 0},        {"-5", 0},          {"abc", 0},          {"12abc", 12},
               {"", 0},         {"  300", 300},     {"2000000", 2000000}, {"32000000", 32000000},
               {"32000001", 0}, {"4294967296", 0},  {"99999999999999999999", 0}};
  for (const auto &c : cases) EXPECT_EQ(ParseParticleCount(c.text), c.count) << '"' << c.text << '"';
  EXPECT_EQ(FlameParticleCount(1, 123), 4000000u);
  EXPECT_EQ(FlameParticleCount(2, 123), 2000000u);
  EXPECT_EQ(FlameParticleCount(0, 123), 123u);
  EXPECT_EQ(FlameParticleBytes(0xFFFFFFFFu), 85899345900ull) << "no 32-bit wrap";
  EXPECT_EQ(FlameParticleBytes(kMaxFlameParticles), 640000000ull);
}

// The dialog as the launcher shows it: OK takes a positive count within the
// cap and keeps the last one otherwise.
TEST(FlameParticleCount, DialogKeepsTheLastCountForBadInput) {
  // One object serves every case, so their order matters: "40000000" expects 12 because "12abc"
  // was accepted just before it.
  cVexa_3DTestApp_GL3_FractalFlame flame;
  EXPECT_EQ(flame.requestedCount, 2000000u);
  const struct {
    const char *text;
    uint32_t after;
  } cases[] = {{"0", 2000000}, {"-5", 2000000}, {"abc", 2000000}, {"12abc", 12}, {"40000000", 12}, {"500", 500}};
  for (const auto &c : cases) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PARTICLE_COUNT), nullptr,
                                     ParticleCountDialogProc, reinterpret_cast<LPARAM>(&flame));
    ASSERT_NE(dialog, nullptr);
    char shown[64] = "";
    GetDlgItemTextA(dialog, IDC_PARTICLE_COUNT, shown, sizeof shown);
    EXPECT_EQ(std::to_string(flame.requestedCount), shown) << "the last count is shown";
    char title[128] = "";
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Vexa Emberon - Fractal Flame (GL3) settings");
    SetDlgItemTextA(dialog, IDC_PARTICLE_COUNT, c.text);
    // SendMessage returns only after the dialog has handled OK, so the count can be checked at
    // once. The dialog is modeless, and the test destroys it before the next case creates another.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(flame.requestedCount, c.after) << '"' << c.text << '"';
    DestroyWindow(dialog);
  }
}

}  // namespace
