// The scenes' script library on its own: the benchmark protocol on a
// simulated clock, the memory-size steps, the fur scene's modes, shells and
// layer textures, and the tessellation level rules. Each case runs the
// library as embedded in emberon_data_x64.dll in a fresh Lua state of the
// engine (AppEngine::script_run_string) with the window modules stubbed.

#include "data_library_binding.h"
#include "qel_app.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SceneRules : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(BindDataLibrary("emberon_data_x64.dll", kEmberonDataX64ExportNames, &library_),
              DataLibraryBindResult::kOk);
    const int size = library_.blobSize("qvx_lib_lua");
    ASSERT_GT(size, 0);
    lib_.assign(static_cast<const char *>(library_.blobData("qvx_lib_lua")), size_t(size));
    engine_.set_scripting_module_lib_prefix("sw_");
    qel_app_set_run_mode(0);
    qel_app_set_benchmark_duration(3000);
    qel_app_set_benchmark_params(320, 200, "Off");
    qel_app_set_descriptor("");
    qel_app_set_mem_test_size(0);
    qel_app_set_benchmark_display_score_state(0);
    qel_app_set_stop_demo_state(0);
    qel_app_set_benchmark_score(0, 0, 0, 0);
  }
  void TearDown() override { UnbindDataLibrary(&library_); }

  // Runs `chunk` after the library; its first result as text.
  std::string Run(const std::string &chunk) {
    char result[4096];
    const bool ok = engine_.script_run_string(("(function()\n" + lib_ + "\nend)()\n" + chunk).c_str(), result, sizeof result);
    EXPECT_TRUE(ok) << result;
    return result;
  }

  DataLibraryBinding library_;
  std::string lib_;
  qel::AppEngine engine_;
};

// Frames every `dt` seconds of a simulated clock from 0 for at most
// `seconds`; the result: frames counted when the score was set, the whole
// second samples' sum then, the progress at the end, the state of the last
// frame and how many frames drew the scene after the score.
const char kSimulate[] = R"lua(
local dt, seconds = ...
local b = qvx.bench_init(0, "test", 320, 200)
local t, state, frames_at_score, sum_at_score, after = 0, "", -1, -1, 0
while t <= seconds do
  state = qvx.bench_update(b, t)
  if b.score_pending == 0 and frames_at_score < 0 then
    frames_at_score, sum_at_score = b.frames, b.fps_sum
  elseif b.score_pending == 0 and state == "draw" then
    after = after + 1
  end
  if state == "stopped" then break end
  t = t + dt
end
return string.format("%d %d %s %s %d %s", frames_at_score, sum_at_score, tostring(b.average), state, after,
                     tostring(b.progress >= 100))
)lua";

std::string Simulate(double dt, double seconds) {
  return "return (function(...) " + std::string(kSimulate) + " end)(" + std::to_string(dt) + ", " +
         std::to_string(seconds) + ")";
}

void ExpectScore(int frames, int average, int minimum, int maximum) {
  int s[4] = {-9, -9, -9, -9};
  qel_app_get_benchmark_score(&s[0], &s[1], &s[2], &s[3]);
  EXPECT_EQ(s[0], frames);
  EXPECT_EQ(s[1], average);
  EXPECT_EQ(s[2], minimum);
  EXPECT_EQ(s[3], maximum);
}

TEST_F(SceneRules, ThreeSecondBenchmarkAtFourFramesASecond) {
  // Warm-up until t = 4.0, which is counted; samples at 5.25 (6 frames) and
  // 6.5 (5 frames); 100 % at t = 7.0 after 13 frames: average (6 + 5) / 3.
  EXPECT_EQ(Run(Simulate(0.25, 20)), "13 11 3.6666666666667 stopped 0 true");
  ExpectScore(13, 3, 5, 6);
  EXPECT_EQ(qel_app_get_stop_demo_state(), 1);
}

TEST_F(SceneRules, SixtySecondBenchmarkAverageIsTheSumOfWholeSecondSamplesOverSixty) {
  qel_app_set_benchmark_duration(60000);
  // dt = 1/32 s is exact in binary: the warm-up ends at 4.0, and 100 % is
  // reached at 64.0 after 60 x 32 + 1 frames.
  const std::string r = Run(Simulate(0.03125, 100));
  int frames = 0, sum = 0;
  ASSERT_EQ(std::sscanf(r.c_str(), "%d %d", &frames, &sum), 2) << r;
  EXPECT_EQ(frames, 60 * 32 + 1);
  // Samples every 33 frames (33/32 s is the first step above 1 s); the
  // first also holds the frame that ended the warm-up: 34 + 57 x 33.
  EXPECT_EQ(sum, 34 + 57 * 33);
  int s[4];
  qel_app_get_benchmark_score(&s[0], &s[1], &s[2], &s[3]);
  EXPECT_EQ(s[0], 1921);
  EXPECT_EQ(s[1], sum / 60);
  EXPECT_EQ(s[2], 33);
  EXPECT_EQ(s[3], 34);
  EXPECT_EQ(qel_app_get_stop_demo_state(), 1);
}

TEST_F(SceneRules, ScoreBoxOnShowsTheScoreScreenAndNeverStops) {
  qel_app_set_benchmark_display_score_state(1);
  EXPECT_EQ(Run(Simulate(0.25, 20)), "13 11 3.6666666666667 score 0 true");
  ExpectScore(13, 3, 5, 6);
  EXPECT_EQ(qel_app_get_stop_demo_state(), 0);
  EXPECT_EQ(Run(R"lua(
    local b = qvx.bench_init(0, "Fur Test (GL3)", 320, 200)
    b.score_frames, b.score_average, b.score_min, b.score_max = 1234, 41.7, 38, 45
    return table.concat(qvx.score_lines(b, "llvmpipe"), "|"))lua"),
            "Vexa Emberon|Fur Test (GL3)|SCORE: 1234 points (41 FPS)|Min: 38 FPS, max: 45 FPS|llvmpipe|"
            "320 x 200, AA: Off, 3000 ms");
}

TEST_F(SceneRules, StressRunHasNoWarmUpNoProgressNoAverageAndNoEnd) {
  qel_app_set_run_mode(1);
  qel_app_set_benchmark_duration(0);
  // No score is ever set, the average stays 0 (not a division by zero) and
  // every frame draws.
  EXPECT_EQ(Run(Simulate(0.25, 100)), "-1 -1 0 draw 0 false");
  ExpectScore(0, 0, 0, 0);
  EXPECT_EQ(qel_app_get_stop_demo_state(), 0);
  EXPECT_EQ(Run("local b = qvx.bench_init(0, 't', 1, 1) qvx.bench_update(b, 0.5) return b.frames"), "1");
}

TEST_F(SceneRules, BenchmarkOfZeroDurationEndsAtOnceInsteadOfHanging) {
  qel_app_set_benchmark_duration(0);
  EXPECT_EQ(Run(Simulate(0.25, 20)), "1 0 0 stopped 0 true");
  EXPECT_EQ(qel_app_get_stop_demo_state(), 1);
}

TEST_F(SceneRules, AntialiasingNamesGiveTheirSamples) {
  EXPECT_EQ(Run("return table.concat({qvx.samples_of('Off'), qvx.samples_of('2X MSAA'), qvx.samples_of('4X MSAA'),"
                " qvx.samples_of('8X MSAA'), qvx.samples_of('16X CSAA')}, ' ')"),
            "0 2 4 8 0");
}

TEST_F(SceneRules, MemorySizeStepsStopAtTheBoardAndTheRequest) {
  struct Row {
    int requested, total, expected;
  } rows[] = {{3072, 2048, 2048}, {1024, 2048, 1024}, {2048, 2048, 2048}, {3072, 4096, 3072},
              {2048, 1024, 1024}, {2048, 0, 0},       {0, 2048, 0},       {1500, 4096, 2048}};
  for (const Row &r : rows)
    EXPECT_EQ(Run("return qvx.select_memory_size(" + std::to_string(r.requested) + ", " + std::to_string(r.total) +
                  ")"),
              std::to_string(r.expected))
        << r.requested << " MB on " << r.total << " MB";
}

TEST_F(SceneRules, FurModesShellsAndTextures) {
  struct Row {
    const char *descriptor;
    int mem;
    const char *expected;  // object, shells, textures, size, dots, float, colour, background, camera, fur length
  } rows[] = {
      {"varaz_udidi | furball", 0,
       "torus 1.0/0.25/100 pitch 90, 200 shells, 1 x noise_texture_0003, data/fur_color.jpg on "
       "texture_VEXA_RED_MORLAX, camera 2.5, fur 0.35"},
      {"varaz_udidi", 0,
       "torus 10/3.0/200 pitch 90, 100 shells, 20 x 1024 (500000 dots, 8-bit), data/fur_gpu_core.jpg on "
       "texture_VEXA_RED_MORLAX, camera 20, fur 2.0"},
      {"furry_vexa", 0,
       "mesh VEXA x4 pitch 0, 100 shells, 20 x 1024 (500000 dots, 8-bit), data/fur_gpu_core.jpg on "
       "texture_VEXA_RED_MORLAX, camera 20, fur 0.3"},
      {"furry_vexa", 1024,
       "mesh VEXA x4 pitch 0, 60 shells, 30 x 1024 (500000 dots, float), data/fur_gpu_mem.jpg on texture_bkg_07, "
       "camera 20, fur 0.3"},
      {"furry_vexa", 2048,
       "mesh VEXA x4 pitch 0, 120 shells, 90 x 1024 (500000 dots, float), data/fur_gpu_mem.jpg on texture_bkg_07, "
       "camera 20, fur 0.3"},
      {"furry_vexa", 3072,
       "mesh VEXA x4 pitch 0, 160 shells, 40 x 2048 (1000000 dots, float), data/fur_gpu_mem.jpg on "
       "texture_bkg_07, camera 20, fur 0.3"},
  };
  const std::string describe = R"lua(
    local c = ...
    local object = c.object == "mesh" and string.format("mesh %s x%d", c.mesh_key, c.scale)
                   or string.format("torus %s/%s/%d", tostring(c.radius), tostring(c.tube), c.segments)
    local textures = c.layer_key and string.format("%d x %s", c.texture_count, c.layer_key)
                     or string.format("%d x %d (%d dots, %s)", c.texture_count, c.texture_size, c.dots,
                                      c.float_texels and "float" or "8-bit")
    return string.format("%s pitch %d, %d shells, %s, %s on %s, camera %s, fur %s", object, c.base_pitch,
                         c.shells, textures, c.colour_file, c.background_key, tostring(c.camera_z),
                         tostring(c.fur_length)))lua";
  for (const Row &r : rows)
    EXPECT_EQ(Run("return (function(...) " + describe + " end)(qvx.fur_config('" + r.descriptor + "', " +
                  std::to_string(r.mem) + "))"),
              r.expected)
        << r.descriptor << " " << r.mem;
}

TEST_F(SceneRules, FurShellsSampleTheirLayerTextureAndTheLastForTheOutermost) {
  struct Row {
    int i, n, count;
    const char *expected;  // f, texture
  } rows[] = {{0, 100, 20, "0.0 0"}, {50, 100, 20, "0.50505050505051 10"}, {98, 100, 20, "0.98989898989899 19"},
              {99, 100, 20, "1.0 19"}, {0, 200, 1, "0.0 0"}, {199, 200, 1, "1.0 0"}, {119, 120, 4, "1.0 3"}};
  for (const Row &r : rows)
    EXPECT_EQ(Run("local f, t = qvx.fur_shell(" + std::to_string(r.i) + ", " + std::to_string(r.n) + ", " +
                  std::to_string(r.count) + ") return tostring(f) .. ' ' .. t"),
              r.expected)
        << r.i << " of " << r.n;
}

TEST_F(SceneRules, LayerTextureFillsShadeFromInnerToOuter) {
  struct Row {
    int mem, i;
    const char *expected;  // size, dots, shadow, fur, float
  } rows[] = {
      {0, 0, "1024 500000 0.4 0.4 0.4 0 / 0.4 0.4 0.4 1.0 false"},
      {0, 19, "1024 500000 1.0 1.0 1.0 0 / 1.0 1.0 1.0 0.0 false"},
      {3072, 4, "2048 500000 0.46153846153846 0.46153846153846 0.46153846153846 0 / "
                "0.46153846153846 0.46153846153846 0.46153846153846 0.8974358974359 true"},
      {3072, 5, "2048 1000000 0.47692307692308 0.47692307692308 0.47692307692308 0 / "
                "0.47692307692308 0.47692307692308 0.47692307692308 0.87179487179487 true"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(Run("local c = qvx.fur_config('furry_vexa', " + std::to_string(r.mem) +
                  ") local x = qvx.fur_texture_fill(c, " + std::to_string(r.i) +
                  ", c.texture_count) return string.format('%d %d %s %s %s %s / %s %s %s %s %s', x.width, x.dots,"
                  " tostring(x.shadow[1]), tostring(x.shadow[2]), tostring(x.shadow[3]), tostring(x.shadow[4]),"
                  " tostring(x.fur[1]), tostring(x.fur[2]), tostring(x.fur[3]), tostring(x.fur[4]),"
                  " tostring(x.float))"),
              r.expected)
        << r.mem << " texture " << r.i;
}

TEST_F(SceneRules, TextureCreationStopsAtTheFirstOutOfMemoryWithItsTrace) {
  EXPECT_EQ(Run(R"lua(
    local c = qvx.fur_config("furry_vexa", 3072)
    local calls, traced = 0, {}
    local made = qvx.make_fur_textures(c,
      function(fill) calls = calls + 1 if calls > 25 then return nil, "out of memory" end return calls end,
      function(text, level) traced[#traced + 1] = level .. ": " .. text end)
    return #made .. " made, " .. calls .. " asked; " .. table.concat(traced, "; "))lua"),
            "25 made, 26 asked; 1: *** OpenGL error: no enough GPU memory for fur textures (25) ***");
  EXPECT_EQ(Run(R"lua(
    local c = qvx.fur_config("varaz_udidi", 0)
    local made = qvx.make_fur_textures(c, function() return 1 end, function() error("traced") end)
    return #made)lua"),
            "20");
}

TEST_F(SceneRules, TessellationLevels) {
  struct Row {
    const char *host, *descriptor;
    int fallback;
    const char *expected;
  } rows[] = {
      {"8, 8", "x64", 32, "8 8"},   {"0, 0", "x64", 32, "64 64"}, {"0, 0", "x16", 32, "16 16"},
      {"0, 0", "x32", 16, "32 32"}, {"0, 0", "", 16, "16 16"},    {"0, 0", "", 32, "32 32"},
      {"12, 0", "x32", 16, "12 32"}, {"0, 5", "", 32, "32 5"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(Run(std::string("local o, i = qvx.tess_levels(") + r.host + ", '" + r.descriptor + "', " +
                  std::to_string(r.fallback) + ") return o .. ' ' .. i"),
              r.expected)
        << r.host << " " << r.descriptor;
}

TEST_F(SceneRules, FluidRunsOnTheGpuOnlyWhenAskedAndAvailable) {
  struct Row {
    const char *descriptor, *supported, *expected;
  } rows[] = {
      {"physx_gpu", "true", "true|PhysX 3 fluid - simulated on the GPU.|"},
      {"physx_gpu", "false",
       "false|PhysX 3 fluid - no GPU PhysX here: the fluid is simulated on the CPU.|"
       "PhysX 3 fluid - simulated on the CPU.|"},
      {"physx_cpu", "true", "false|PhysX 3 fluid - simulated on the CPU.|"},
      {"", "false", "false|PhysX 3 fluid - simulated on the CPU.|"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(Run(std::string("local gpu, lines = qvx.fluid_simulation('") + r.descriptor + "', " + r.supported +
                  ") return tostring(gpu) .. '|' .. table.concat(lines, '|') .. '|'"),
              r.expected)
        << r.descriptor << " " << r.supported;
}

TEST_F(SceneRules, SpheresDueAtTenASecondCarryTheirFraction) {
  // 64 frames of 1/64 s (exact in binary) release 10 spheres, one at most
  // a frame; a slow frame of 0.35 s releases 3.
  EXPECT_EQ(Run(R"lua(
    local carry, total, most = 0, 0, 0
    for _ = 1, 64 do
      local n
      n, carry = qvx.due(carry, 10, 1 / 64)
      total, most = total + n, math.max(most, n)
    end
    local slow = qvx.due(0, 10, 0.35)
    return string.format("%d %d %d", total, most, slow))lua"),
            "10 1 3");
  // A damaged scene's carry (huge, negative, not a number) counts as none;
  // a rate times time that is negative or not finite owes nothing.
  EXPECT_EQ(Run(R"lua(
    local out = {}
    for _, c in ipairs({ {0x7FFFFFFF, 10, 0.35}, {-5, 10, 0.35}, {0 / 0, 10, 0.35}, {1, 10, 0.35},
                         {0.5, math.huge, 0.1}, {0.5, 10, 0 / 0}, {0.5, -10, 0.1} }) do
      local n, carry = qvx.due(c[1], c[2], c[3])
      out[#out + 1] = string.format("%d/%.1f", n, carry)
    end
    return table.concat(out, " "))lua"),
            "3/0.5 3/0.5 3/0.5 3/0.5 0/0.0 0/0.0 0/0.0");
}

// The physics scenes step before the frame is counted, on every frame that
// still draws the scene: through the warm-up and the measuring, not on the
// score screen nor after the stop (3 s at 4 frames a second: 13 frames).
TEST_F(SceneRules, PhysicsStepsOnEveryFrameThatDrawsTheScene) {
  const char kSteps[] = R"lua(
    local b = qvx.bench_init(0, "x", 320, 200)
    local steps, t, state = 0, 0, ""
    while t <= 20 and state ~= "stopped" do
      if qvx.bench_running(b) then steps = steps + 1 end
      state = qvx.bench_update(b, t)
      t = t + 0.25
    end
    return string.format("%d %s", steps, state))lua";
  // 16 warm-up frames (t < 4), then 13 counted ones, the last of which finds
  // 100 %.
  EXPECT_EQ(Run(kSteps), "29 stopped");
  qel_app_set_benchmark_display_score_state(1);
  EXPECT_EQ(Run(kSteps), "29 score") << "the score screen (64 more frames here) steps nothing";
}

TEST_F(SceneRules, PhysicsScoreScreensNameTheirRenderer) {
  EXPECT_EQ(Run(R"lua(
    local b = qvx.bench_init(0, "x", 320, 200)
    b.renderer_prefix = "OpenGL: "
    return qvx.score_lines(b, "llvmpipe")[5])lua"),
            "OpenGL: llvmpipe");
}

}  // namespace
