// The Zelbench plan without a window: presets, sub-test looks, the
// sequencer over synthetic frame times, camera and lights, HUD texts.
#include "zelbench_sequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The first two fields are the inputs, the rest what SelectZelbenchPreset must return for them.
// SCOPED_TRACE prints the note with a failing check, so the note is what tells the rows apart.
struct PresetCase {
  int preset;
  int height;
  const char *name;
  float ground, sphere, sphere2;
  int asteroids, cloth;
  float life;
  int rate, shells;
  const char *note;
};

TEST(ZelbenchPreset, ChosenByPresetAndClientHeight) {
  const char *demo = "Zelbench demo mode";
  const char *contest = "Vexa Emberon Competition Dec 2011 preset";
  const PresetCase cases[] = {
      {0, 720, demo, 8, 8, 16, 40000, 80, 7, 4000, 70, "stress run: demo mode at any height"},
      {1, 1080, demo, 8, 8, 16, 40000, 80, 7, 4000, 70, "any other preset value"},
      {-3, 0, demo, 8, 8, 16, 40000, 80, 7, 4000, 70, "a negative preset"},
      {5, 720, contest, 8, 8, 8, 40000, 50, 5, 3000, 70, "P-score at 720: the lighter set"},
      {4, 720, contest, 8, 8, 8, 40000, 50, 5, 3000, 70, "X-score at 720 likewise"},
      {4, 1080, contest, 16, 16, 16, 80000, 80, 6, 4000, 100, "X-score at 1080: the heavier set"},
      {5, 719, contest, 16, 16, 16, 80000, 80, 6, 4000, 100, "one pixel off 720"},
      {5, 240, contest, 16, 16, 16, 80000, 80, 6, 4000, 100, "a small window"},
  };
  // The expected floats are whole numbers, which a float holds exactly, so plain EXPECT_EQ is
  // enough here.
  for (const PresetCase &c : cases) {
    SCOPED_TRACE(c.note);
    ZelbenchPresetValues v = SelectZelbenchPreset(c.preset, c.height);
    EXPECT_STREQ(c.name, v.name);
    EXPECT_EQ(c.ground, v.tessLevelGround);
    EXPECT_EQ(c.sphere, v.tessLevelSphere);
    EXPECT_EQ(c.sphere2, v.tessLevelSphere2);
    EXPECT_EQ(c.asteroids, v.asteroidCount);
    EXPECT_EQ(c.cloth, v.clothResolution);
    EXPECT_EQ(c.life, v.fluidParticleLifetime);
    EXPECT_EQ(c.rate, v.fluidEmitterRate);
    EXPECT_EQ(c.shells, v.zelbenchFurShells);
    // The fur length is 2 in each row, so it is checked as a constant instead of taking a table
    // column.
    EXPECT_EQ(2.0f, v.zelbenchFurLength);
  }
}

TEST(ZelbenchLook, EachKindSwitchesItsParts) {
  struct Case {
    int kind;
    bool tess, postFx, cubes, particles, fur, spheres, ground, clothes;
    float focus, range;
  } cases[] = {
      {0, false, false, false, false, true, false, true, false, 0.075f, 0.02f},
      {1, true, true, false, false, false, true, true, false, 0.06f, 0.02f},
      {2, false, true, false, true, false, false, true, true, 0.06f, 0.03f},
      {3, false, false, true, false, false, false, true, false, 0.075f, 0.02f},
      {4, true, true, true, true, true, true, true, true, 0.075f, 0.02f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    ZelbenchSubTestLook look = ZelbenchLookOfKind(c.kind);
    EXPECT_EQ(c.tess, look.tessellatedGround);
    // Both ground scales are derived from the tess column: a tessellated ground expects bump 10
    // and UV 4, a flat one bump 1 and UV 6.
    EXPECT_EQ(c.tess ? 10.0f : 1.0f, look.groundBumpScale);
    EXPECT_EQ(c.tess ? 4.0f : 6.0f, look.groundUVScale);
    EXPECT_EQ(c.postFx, look.postFx);
    EXPECT_EQ(c.cubes, look.drawCubeField);
    EXPECT_EQ(c.particles, look.drawPhysXParticles);
    EXPECT_EQ(c.fur, look.drawFurryObject);
    EXPECT_EQ(c.spheres, look.drawTessSpheres);
    EXPECT_EQ(c.ground, look.drawTessGround);
    EXPECT_EQ(c.clothes, look.drawPhysXClothes);
    // Exact comparison with a decimal literal holds only while the look returns that same float. A
    // focus or range computed by arithmetic could differ in the last bit and would need a
    // tolerance.
    EXPECT_EQ(c.focus, look.dofFocus);
    EXPECT_EQ(c.range, look.dofRange);
  }
  // The light colours are only sampled, one component each for kinds 0, 1 and 3.
  EXPECT_EQ(0.6f, ZelbenchLookOfKind(0).light1Color.z);
  EXPECT_EQ(0.5f, ZelbenchLookOfKind(1).light1Color.x);
  EXPECT_EQ(0.9f, ZelbenchLookOfKind(3).light1Color.z);
}

// Runs the sequencer the way the demo does: each frame advances the scene
// clock by dt, then steps; a switch enters the next record at that time.
struct RunOutcome {
  int frames;          // frames drawn (not the finishing one)
  int switches;
  // The scene time of the step that returned Finished. It stays 0 when no record is enabled or the
  // frame cap is reached.
  float endTime;
  bool finished;
  // The next index of the finishing step. With no enabled record no step is made and this keeps
  // its initial 0.
  int index;
};

// The array is taken by reference, so the caller can read the frame counts, averages and start
// times left in the records. A jitter makes even frames dt - jitter long and odd frames dt +
// jitter, which keeps the mean at dt.
RunOutcome RunSequencer(ZelbenchSubTest (&tests)[kZelbenchSubTestCount], float dt, float jitter = 0) {
  int current = ZelbenchNextEnabled(tests, 0);
  // An index equal to the record count means that nothing is enabled. The return below must come
  // before tests[current] is used, which would otherwise lie past the end of the array.
  RunOutcome out{0, 0, 0.0f, current >= kZelbenchSubTestCount, 0};
  if (out.finished) return out;
  // No switch leads into the first record, so its start is set by hand; later records get theirs
  // from the step that switches to them.
  tests[current].startTime = 0.0f;
  // The scene clock is held at 0 through the warm-up, so the first
  // sequencer step sees t = 0.
  float t = 0.0f;
  // The cap ends the loop if the sequencer never reports Finished; finished then stays false and
  // the callers' checks fail.
  for (int frame = 0; frame < 10000000; ++frame) {
    ZelbenchAdvance a = ZelbenchSequencerStep(tests, current, t);
    // These are EXPECT checks because the ASSERT macros return without a value, which does not
    // compile in a function returning RunOutcome.
    EXPECT_GE(a.next, 0);
    EXPECT_LT(a.next, kZelbenchSubTestCount) << "never published out of range";
    // Returning before ++out.frames keeps the finishing step out of the number of drawn frames.
    if (a.step == ZelbenchStep::Finished) {
      out.finished = true;
      out.index = a.next;
      out.endTime = t;
      return out;
    }
    // A switching frame raises both counters, so frames minus switches is the number of frames
    // that were counted in a record.
    if (a.step == ZelbenchStep::Switched) ++out.switches;
    current = a.next;
    ++out.frames;
    t += dt + ((frame % 2) ? jitter : -jitter);
  }
  return out;
}

TEST(ZelbenchSequencer, StandardRecordsRun130SecondsAndFinishAtIndexZero) {
  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  // Four records of 20 s and one of 50 s make 130 s.
  EXPECT_EQ(130000, ZelbenchTotalMs(tests));
  // dt = 1/64 s is exact in binary, so the switch frames are exact too.
  const float dt = 1.0f / 64.0f;
  RunOutcome out = RunSequencer(tests, dt);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(0, out.index);
  EXPECT_EQ(4, out.switches);
  EXPECT_FLOAT_EQ(130.0f, out.endTime);
  // The first record counts every frame of its 20 s; each later one loses
  // the frame that switched to it.
  const int expected[] = {20 * 64, 20 * 64 - 1, 20 * 64 - 1, 20 * 64 - 1, 50 * 64 - 1};
  // The average is cut to a whole number: 1280 / 20 is 64, but 1279 / 20 = 63.95 and 3199 / 50 =
  // 63.98 both give 63.
  const int averages[] = {64, 63, 63, 63, 63};
  const float starts[] = {0, 20, 40, 60, 80};
  int counted = 0;
  for (int i = 0; i < kZelbenchSubTestCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i], tests[i].frames);
    EXPECT_EQ(averages[i], tests[i].avgFps);
    EXPECT_FLOAT_EQ(starts[i], tests[i].startTime);
    counted += tests[i].frames;
  }
  // Every frame but the four switching ones counts in some record.
  EXPECT_EQ(out.frames - out.switches, counted);
}

TEST(ZelbenchSequencer, SwitchingFrameCountsForNeitherRecord) {
  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  tests[0].durationSeconds = 1.0f;
  tests[0].startTime = 0.0f;
  // Starting from 7 shows that a counted frame adds to the record instead of setting it.
  tests[0].frames = 7;
  // Not yet over: counts.
  ZelbenchAdvance a = ZelbenchSequencerStep(tests, 0, 0.99f);
  EXPECT_EQ(ZelbenchStep::Counted, a.step);
  EXPECT_EQ(8, tests[0].frames);
  // Over at 1.25 s: record 0 keeps 8, record 1 starts at 1.25 with 0.
  a = ZelbenchSequencerStep(tests, 0, 1.25f);
  EXPECT_EQ(ZelbenchStep::Switched, a.step);
  EXPECT_EQ(1, a.next);
  EXPECT_EQ(8, tests[0].frames);
  // The average divides by the planned second, not by the 1.25 s that passed, which would give 6.
  EXPECT_EQ(8, tests[0].avgFps);
  EXPECT_EQ(0, tests[1].frames);
  // The new record starts at the time of the step, not at the planned end of 1 s, so a late switch
  // moves the later records back as well.
  EXPECT_FLOAT_EQ(1.25f, tests[1].startTime);
}

TEST(ZelbenchSequencer, DisabledRecordsAreSkipped) {
  struct Case {
    unsigned char enabled[5];
    // The first enabled index, or 5, the record count, when there is none.
    int first;
    int totalMs;
    int switches;
    const char *note;
  } cases[] = {
      {{1, 1, 1, 1, 1}, 0, 130000, 4, "all"},
      {{0, 1, 0, 1, 0}, 1, 40000, 1, "tessellation and instancing only"},
      {{0, 0, 0, 0, 1}, 4, 50000, 0, "only the combined test"},
      {{1, 0, 0, 0, 0}, 0, 20000, 0, "only the fur test"},
      {{0, 0, 0, 0, 0}, 5, 0, 0, "none: finished before the first frame"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    ZelbenchSubTest tests[kZelbenchSubTestCount];
    ResetZelbenchSubTests(tests);
    for (int i = 0; i < 5; ++i) tests[i].enabled = c.enabled[i];
    EXPECT_EQ(c.first, ZelbenchNextEnabled(tests, 0));
    EXPECT_EQ(c.totalMs, ZelbenchTotalMs(tests));
    // A step of 0.25 s is exact in binary and divides each duration evenly, so no record overruns
    // and the end time can equal the planned total.
    RunOutcome out = RunSequencer(tests, 0.25f);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(0, out.index);
    // One switch fewer than there are enabled records, and 0 when there is none.
    EXPECT_EQ(c.switches, out.switches);
    // The clock starts at 0 whichever record comes first: records 1 and 3 alone end at 40 s.
    EXPECT_FLOAT_EQ(c.totalMs / 1000.0f, out.endTime);
    for (int i = 0; i < 5; ++i) {
      // A skipped record must not have been given a frame on the way past it.
      if (!c.enabled[i]) {
        EXPECT_EQ(0, tests[i].frames) << i;
      }
    }
  }
}

TEST(ZelbenchSequencer, UnevenFramesLoseAtMostOneFramePerSwitch) {
  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  // Frames alternate between 0.022 s and 0.044 s, so the ends of the records seldom fall on a
  // frame.
  RunOutcome out = RunSequencer(tests, 0.033f, 0.011f);
  ASSERT_TRUE(out.finished);
  EXPECT_GE(out.endTime, 130.0f);
  // All five record ends can be late, each by less than the longest frame, which allows 5 x 0.044
  // = 0.22 s in total.
  EXPECT_LT(out.endTime, 130.0f + 5 * 0.044f) << "each switch late by less than a frame";
  for (int i = 1; i < 5; ++i) {
    const float planned = i == 0 ? 0.0f : 20.0f * i;
    EXPECT_GE(tests[i].startTime, planned);
    // Delays add up, because each record starts when the one before it really ended. Record 3
    // follows three switches and may start from 60 s up to 60.132 s.
    EXPECT_LT(tests[i].startTime, planned + i * 0.044f);
  }
}

TEST(ZelbenchSequencer, OutOfRangeIndexAndShortRecords) {
  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  // One below the first index, one past the last, and one far outside; each has to finish with an
  // index that is valid again.
  for (int bad : {-1, 5, 99}) {
    ZelbenchAdvance a = ZelbenchSequencerStep(tests, bad, 0.0f);
    EXPECT_EQ(ZelbenchStep::Finished, a.step) << bad;
    EXPECT_EQ(0, a.next) << bad;
  }
  // A record shorter than a second has no average instead of a division by 0.
  tests[4].durationSeconds = 0.5f;
  // Record 4 is the last one, so its end has to report Finished and not a switch.
  tests[4].startTime = 0.0f;
  tests[4].frames = 30;
  // The elapsed time equals the duration exactly, which pins the limit as inclusive: a record is
  // over at its duration, not only after it.
  ZelbenchAdvance a = ZelbenchSequencerStep(tests, 4, 0.5f);
  EXPECT_EQ(ZelbenchStep::Finished, a.step);
  EXPECT_EQ(0, tests[4].avgFps);
}

TEST(ZelbenchCamera, PathPerKind) {
  struct Case {
    int kind;
    float t;
    vec4 eye;
    float targetY, fov;
  };
  const float pi = 3.14159265f;
  // t = 5 pi: a = pi/2 (eye on +x), b = pi (cos b = -1).
  const float t = 5.0f * pi;
  // Kinds 0 and 4 appear at both times. At t = 0 the eye is on +z at its highest; at 5 pi it is on
  // +x and 10 lower, 25 to 15 and 45 to 35.
  const Case cases[] = {
      {0, 0.0f, {0, 25, 70, 1}, 5, 40},
      {0, t, {70, 15, 0, 1}, 5, 40},
      {1, t, {90, 40, 0, 1}, 10, 40},
      {2, t, {-120, 30, -5, 1}, -10, 50},
      {3, t, {200, 30, 0, 1}, 0, 70},
      {4, t, {150, 35, 0, 1}, -15, 40},
      {4, 0.0f, {0, 45, 150, 1}, -15, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    ZelbenchCamera cam = ZelbenchCameraOfKind(c.kind, c.t);
    // The eye comes from sines and cosines of a rounded pi, so it needs a tolerance. The w, target
    // and field of view checked below are constants and are compared exactly.
    EXPECT_NEAR(c.eye.x, cam.eye.x, 1e-3);
    EXPECT_NEAR(c.eye.y, cam.eye.y, 1e-3);
    EXPECT_NEAR(c.eye.z, cam.eye.z, 1e-3);
    EXPECT_EQ(1.0f, cam.eye.w);
    EXPECT_EQ(c.targetY, cam.target.y);
    EXPECT_EQ(0.0f, cam.target.x);
    EXPECT_EQ(c.fov, cam.fovY);
  }
}

TEST(ZelbenchCamera, ProjectionNearOneFarAbout2001) {
  float m[16];
  // A field of view of 90 degrees has 1 / tan(45) = 1, which is m[5]. The aspect 320 / 160 = 2
  // halves that for m[0].
  ZelbenchProjection(90.0f, 320, 160, m);
  EXPECT_NEAR(0.5f, m[0], 1e-6);
  EXPECT_NEAR(1.0f, m[5], 1e-6);
  // With near 1 and far 2001 the usual OpenGL terms are -(2001 + 1) / 2000 = -1.001 here and -2 x
  // 2001 / 2000 = -2.001 in m[14], the matrix being stored by columns.
  EXPECT_EQ(-1.001f, m[10]);
  EXPECT_EQ(-1.0f, m[11]);
  EXPECT_EQ(-2.001f, m[14]);
  EXPECT_EQ(0.0f, m[15]);
  // A height of 0 or less gives no usable ratio, so the aspect falls back to 1 and m[0] equals
  // m[5].
  for (int h : {0, -10}) {
    ZelbenchProjection(90.0f, 320, h, m);
    EXPECT_NEAR(1.0f, m[0], 1e-6) << "aspect 1 for height " << h;
  }
  // A width of 0 gives the ratio 0, by which m[0] could not be divided, so it takes the same
  // fallback.
  ZelbenchProjection(90.0f, 0, 100, m);
  EXPECT_NEAR(1.0f, m[0], 1e-6) << "aspect 1 for a ratio of 0";
}

TEST(ZelbenchLights, FollowTheCameraOrCircle) {
  const vec4 eye{10, 20, 30, 1};
  ZelbenchLightMove stress = ZelbenchLightsOfKind(4, 3.0f, eye);
  EXPECT_FALSE(stress.moveLight1) << "a stress run moves only light 2";
  // Light 2 sits at the eye plus (1, 5, 0): 10 becomes 11, 20 becomes 25 and 30 stays.
  EXPECT_EQ(11.0f, stress.light2Position.x);
  EXPECT_EQ(25.0f, stress.light2Position.y);
  EXPECT_EQ(30.0f, stress.light2Position.z);
  EXPECT_EQ(0.0f, stress.light2Target.y);
  EXPECT_FALSE(ZelbenchLightsOfKind(3, 3.0f, eye).moveLight1);
  ZelbenchLightMove tess = ZelbenchLightsOfKind(1, 3.0f, eye);
  EXPECT_FALSE(tess.moveLight1);
  // In the tessellation sub-test the height is 12, not the eye's 20 plus 5.
  EXPECT_EQ(12.0f, tess.light2Position.y);
  EXPECT_EQ(10.0f, tess.light2Target.y);
  // Time 0 puts light 1 at z 100 and light 2 at x 100. The circling coordinates get a tolerance,
  // the heights are compared exactly.
  for (int kind : {0, 2}) {
    ZelbenchLightMove m = ZelbenchLightsOfKind(kind, 0.0f, eye);
    EXPECT_TRUE(m.moveLight1);
    EXPECT_NEAR(0.0f, m.light1Position.x, 1e-5);
    EXPECT_EQ(250.0f, m.light1Position.y);
    EXPECT_NEAR(100.0f, m.light1Position.z, 1e-5);
    EXPECT_NEAR(100.0f, m.light2Position.x, 1e-5);
    EXPECT_EQ(200.0f, m.light2Position.y);
  }
}

TEST(ZelbenchHud, Texts) {
  char line[256];
  struct MsaaCase {
    const char *aa;
    bool on;
  } msaa[] = {{"Off", false}, {"MSAA 4X", true}, {"off", true}, {"", true}, {"Off ", true}};
  // Only the exact text "Off" disables MSAA. Another case, a trailing space or an empty text all
  // count as enabled.
  for (const MsaaCase &c : msaa) EXPECT_EQ(c.on, ZelbenchMsaaEnabled(c.aa)) << "'" << c.aa << "'";

  // "Off" leaves msaaSamples 0.
  FormatZelbenchGpuLine(line, sizeof line, "Vexa Test Board", 320, 240,
                        ZelbenchMsaaEnabled("Off") ? 4 : 0);
  EXPECT_STREQ("Vexa Test Board - 320x240, 0X MSAA", line);
  FormatZelbenchGpuLine(line, sizeof line, "Board", 1920, 1080, 4);
  EXPECT_STREQ("Board - 1920x1080, 4X MSAA", line);

  // Preset 4 shows its name alone, while preset 0 gets the program name in front; the last
  // argument picks GPU or CPU in the suffix.
  FormatZelbenchPresetLine(line, sizeof line, 4, "Vexa Emberon Competition Dec 2011 preset", false);
  EXPECT_STREQ("Vexa Emberon Competition Dec 2011 preset (CPU PhysX)", line);
  FormatZelbenchPresetLine(line, sizeof line, 0, "Zelbench demo mode", true);
  EXPECT_STREQ("Vexa Emberon - Zelbench demo mode (GPU PhysX)", line);

  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  // The combined record lasts 50 s, so starting at 80 it is 25 / 50 = 50.0% done at 105.
  tests[4].startTime = 80.0f;
  FormatZelbenchSubTestLine(line, sizeof line, tests[4], 105.0f);
  EXPECT_STREQ("COMBINED TEST: 50.0%", line);
  FormatZelbenchSubTestLine(line, sizeof line, tests[0], 0.0f);
  EXPECT_STREQ("GRAPHICS TEST 1 (fur rendering): 0.0%", line);

  // 3723000 ms is 3600 + 120 + 3 seconds. In the next case 999 ms is cut to 0 s, not rounded up.
  FormatZelbenchFramesLine(line, sizeof line, 1234, 3723000);
  EXPECT_STREQ("Frames=1234 - Time=01:02:03", line);
  FormatZelbenchFramesLine(line, sizeof line, 0, 999);
  EXPECT_STREQ("Frames=0 - Time=00:00:00", line);
  FormatZelbenchFluidLine(line, sizeof line, 6500);
  EXPECT_STREQ("PhysX fluid: 6500 particles", line);

  struct ProgressCase {
    uint32_t elapsed, max;
    const char *text;
  } progress[] = {{0, 130000, "0 %"}, {64999, 130000, "49 %"}, {130000, 130000, "100 %"},
                  {100, 0, "0 %"}, {4000000000u, 4000000000u, "100 %"}};
  // Percentages are cut, so 64999 of 130000 (49.999) reads 49, and a maximum of 0 reads 0 instead
  // of dividing. In the last row elapsed x 100 does not fit 32 bits, so the formatter may not
  // multiply in uint32_t.
  for (const ProgressCase &c : progress) {
    FormatZelbenchProgress(line, sizeof line, c.elapsed, c.max);
    EXPECT_STREQ(c.text, line) << c.elapsed << "/" << c.max;
  }
}

}  // namespace
