// The overlay module with a painter that records what it is asked to draw:
// the rules that do not depend on an API (meter fills, the help display's
// gauge moves, each API's texts and places).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app_state.h"
#include "bare_demo.h"
#include "fur_overlays.h"
#include "gpu_info.h"
#include "nyx5_demo.h"
#include "option_flags.h"
#include "run_options.h"

namespace {

// One recorded quad. Only whether a texture was given is kept, not which one, and the blend mode
// and the final flag are dropped.
struct Quad {
  bool textured;
  float color[4];
  int x, y, width, height;
};

struct Text {
  int x, y;
  std::string text;
  float color[4];
};

// Keeps quads and texts in the order they were drawn and ignores the state calls, so tests see
// what is drawn but not the scissor or viewport around it. Nothing empties the lists, so each draw
// to be judged alone needs a new painter.
class RecordingPainter : public OverlayPainter {
public:
  void quad(cTexture *texture, const float color[4], int x, int y, int width, int height, OverlayBlend,
            bool) override {
    Quad q{texture != nullptr, {0, 0, 0, 0}, x, y, width, height};
    // A quad without a colour keeps zeros, so its alpha of 0 keeps it out of the fill count.
    if (color) std::memcpy(q.color, color, sizeof q.color);
    quads.push_back(q);
  }
  void unbindTextures() override {}
  void scissor(bool, int, int, int, int) override {}
  void multisample(bool) override {}
  void fullViewport() override {}
  void fontViewport(int, int, int, int, int) override {}
  void text(int, int x, int y, const float *color, const char *text) override {
    texts.push_back({x, y, text, {color[0], color[1], color[2], color[3]}});
  }
  // A meter fill is recognised by being untextured, with alpha 0.5 and the given green. Exact
  // float comparison works because the colour is copied unchanged; a new fill colour in the
  // overlay code needs the same value here.
  int fills(float green) const {
    int n = 0;
    for (const Quad &q : quads)
      if (!q.textured && q.color[1] == green && q.color[3] == 0.5f) ++n;
    return n;
  }
  // Returns the first exact match or null. The pointer leads into the vector, so it is good only
  // until another text is recorded or the painter is gone.
  const Text *find(const std::string &text) const {
    for (const Text &t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  std::vector<Quad> quads;
  std::vector<Text> texts;
};

// Gives each test the same run settings and two GPU records, lent to the global application state.
// Load meters are on and thermometers off, so through draw() the meter quads come from the load
// alone.
class Overlay : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingsToDefaults(g_runOptions);
    g_runParams = RunParameters{};
    g_runParams.runMode = kRunModeStability;
    g_runResults = RunResults{};
    StoreFlag(g_runOptions.visual_indicators, 1);
    StoreFlag(g_runOptions.gpu_load_meter, 1);
    StoreFlag(g_runOptions.gpu_thermometer, 0);
    StoreFlag(g_runOptions.render_temp_graphs, 0);
    StoreFlag(g_runOptions.render_gpu_monitor, 1);
    StoreFlag(g_runOptions.render_general_indicators, 1);
    // Both records are cleared first, so a test sees only the values set here or by itself: a name
    // and a clock on GPU 0, a load on GPU 1.
    for (GpuInfo &g : gpus) g = GpuInfo{};
    std::snprintf(gpus[0].name, sizeof gpus[0].name, "%s", "Board A");
    // The length is stored apart from the name and must be changed with it: "Board A" has 7
    // characters.
    gpus[0].nameLength = 7;
    gpus[0].coreClock = 900.0f;
    gpus[1].load = 50.0f;
    g_app.gpuInfo = gpus;
    g_app.gpuCount = 2;
  }
  // The records are members of the fixture, so the global pointer must be cleared before they are
  // destroyed.
  void TearDown() override {
    g_app.gpuInfo = nullptr;
    g_app.gpuCount = 0;
  }
  void draw(BareDemo &demo, RecordingPainter &painter, const FurOverlayStyle &style) {
    // One demo record per GPU, matching the count of 2 set in SetUp; the two numbers have to
    // change together.
    demo.gpuRecords.resize(2);
    DrawFurOverlays(demo, painter, style, 0.0f, 0);
  }
  GpuInfo gpus[2];
};

// GPU 0 reads -5 and GPU 1 reads 50, so one fill is expected while both troughs are still drawn.
// Troughs are told apart by their blue of 0.2.
TEST_F(Overlay, AMeterValueBelowZeroDrawsNoFill) {
  gpus[0].load = -5.0f;  // a failed reading
  BareDemo demo;
  RecordingPainter painter;
  draw(demo, painter, kDirect3D9OverlayStyle);
  EXPECT_EQ(1, painter.fills(0.9f)) << "only GPU 1's load fills its bar";
  int troughs = 0;
  for (const Quad &q : painter.quads)
    if (!q.textured && q.color[2] == 0.2f) ++troughs;
  EXPECT_EQ(2, troughs);
}

// The meter's place lives in the global run options, which outlast the demo. The draw with help
// showing overwrites it, 120 becoming 280, and terminate() must put back both the place and the
// height stored before that draw.
TEST_F(Overlay, GaugesMovedByTheHelpComeBackWhenTheRunEnds) {
  g_runOptions.gpu_load_meter_y = 120;
  g_runOptions.gpu_load_meter_height = 0.2f;
  BareDemo demo;
  demo.toggleHelp();
  RecordingPainter painter;
  draw(demo, painter, kDirect3D11OverlayStyle);
  EXPECT_EQ(280, g_runOptions.gpu_load_meter_y) << "the help display moves the meters";
  demo.terminate();
  EXPECT_EQ(120, g_runOptions.gpu_load_meter_y);
  EXPECT_FLOAT_EQ(0.2f, g_runOptions.gpu_load_meter_height);
}

// Positions follow from the row's start and line step. For Direct3D 11 the list starts at 120, so
// the name is at 133, the clock at 146 and the second GPU at 320; for Direct3D 9 these are 125,
// 135 and 265.
TEST_F(Overlay, EachApiKeepsItsListPlaceAndHelpTexts) {
  const struct {
    const FurOverlayStyle *style;
    const char *name;
    int listX, listY, lineStep;
    const char *escLine, *f5Line;
  } rows[] = {
      {&kDirect3D9OverlayStyle, "Direct3D 9", 320 - 130, 115, 10, "> ESC: quit", "> F5: toggle GPU loadmeter"},
      {&kDirect3D10OverlayStyle, "Direct3D 10", 320 - 130, 115, 10, "> ESC: quit", "> F5: toggle GPU loadmeter"},
      {&kDirect3D11OverlayStyle, "Direct3D 11", 320 - 190, 120, 13, "- ESC: quit", "> F5: toggle GPU loadmeter"},
  };
  // find() returns the first match, so a meter caption could be taken for the list's heading and
  // fail the position checks.
  StoreFlag(g_runOptions.gpu_load_meter, 0);  // its captions also say "GPU1"
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    BareDemo demo;
    demo.toggleHelp();
    RecordingPainter painter;
    draw(demo, painter, *row.style);
    const Text *gpu1 = painter.find("GPU1"), *name = painter.find("Board A"), *core = painter.find("CORE: 900 MHz");
    ASSERT_TRUE(gpu1 && name && core);
    EXPECT_EQ(row.listX, gpu1->x);
    EXPECT_EQ(row.listY, gpu1->y);
    EXPECT_EQ(row.listY + row.lineStep, name->y);
    EXPECT_EQ(row.listY + 2 * row.lineStep, core->y);
    const Text *gpu2 = painter.find("GPU2");
    ASSERT_NE(nullptr, gpu2);
    EXPECT_EQ(row.listY + (row.style == &kDirect3D11OverlayStyle ? 200 : 150), gpu2->y);
    EXPECT_NE(nullptr, painter.find(row.escLine));
    EXPECT_NE(nullptr, painter.find(row.f5Line));
    // Ends the run within the loop, so that gauges moved by the help are back in place in the
    // shared options before the next row draws.
    demo.terminate();
  }
}


// With a per-GPU text cache, a text is formatted again only when the value
// it shows changed: a marker written into the cached text after the first
// draw is what the second draw shows while the value stays, and the fresh
// text replaces it once the value changes.
TEST_F(Overlay, CachedGpuTextsAreFormattedOnlyWhenTheirValueChanges) {
  // Each row names a cached line by member pointer, a change to the one value that line shows, and
  // the text expected afterwards. The last field picks the function to call, since the load's text
  // is drawn by the meter labels and not by the list.
  const struct {
    const char *name;
    HudLine GpuOverlayTexts::*line;
    void (*change)(GpuInfo &);
    const char *changed;
    bool list;  // GPU list, or the load meter's labels
  } rows[] = {
      {"core clock", &GpuOverlayTexts::core, [](GpuInfo &g) { g.coreClock = 950.0f; }, "CORE: 950 MHz", true},
      {"voltage", &GpuOverlayTexts::voltage, [](GpuInfo &g) { g.vddc = 1.05f; }, "VDDC: 1.050 V", true},
      {"power", &GpuOverlayTexts::power, [](GpuInfo &g) { g.powerPercent = 101.0f; }, "POWER: 101 % TPD", true},
      {"load", &GpuOverlayTexts::load, [](GpuInfo &g) { g.load = 73.0f; }, "73%", false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    GpuInfo gpu = gpus[0];
    gpu.hasBoostInfo = true;
    gpu.powerPercent = 80.0f;
    gpu.vddc = 0.9f;
    gpu.load = 40.0f;
    // The cache starts zeroed and lives outside the lambda, so it carries over between draws while
    // each draw gets a new painter.
    GpuOverlayTexts texts[1] = {};
    auto drawOnce = [&] {
      RecordingPainter painter;
      if (row.list)
        DrawGpuInfoList(painter, kDirect3D11OverlayStyle, &gpu, 1, 320, 240, nullptr, texts);
      else
        DrawGpuGaugeLabels(painter, LoadMeterGauge(240, 0), &gpu, 1, 320, 240, texts);
      return painter;
    };
    drawOnce();
    // A reference into the cache itself, so the marker written through it is what the next draw
    // finds there.
    HudLine &cached = texts[0].*row.line;
    ASSERT_NE('\0', cached.text[0]) << "the first draw formats the text";
    std::snprintf(cached.text, sizeof cached.text, "%s", "marker");
    EXPECT_NE(nullptr, drawOnce().find("marker")) << "unchanged value: the text is not formatted again";
    row.change(gpu);
    const RecordingPainter after = drawOnce();
    EXPECT_EQ(nullptr, after.find("marker"));
    EXPECT_NE(nullptr, after.find(row.changed));
  }
}

// Without a cache every call formats its texts from the values it is given.
TEST_F(Overlay, UncachedGpuTextsFollowEveryCall) {
  // The three texts are the GPU's number, its name and its clock. The last pass uses 0, so "CORE:
  // 0 MHz" must be absent and two texts remain.
  for (float mhz : {900.0f, 950.0f, 0.0f}) {
    SCOPED_TRACE(mhz);
    GpuInfo gpu = gpus[0];
    gpu.coreClock = mhz;
    RecordingPainter painter;
    DrawGpuInfoList(painter, kDirect3D9OverlayStyle, &gpu, 1, 320, 240, nullptr, nullptr);
    char expected[32];
    std::snprintf(expected, sizeof expected, "CORE: %d MHz", static_cast<int>(mhz));
    EXPECT_EQ(mhz > 0.0f, painter.find(expected) != nullptr);
    EXPECT_EQ(mhz > 0.0f ? 3u : 2u, painter.texts.size()) << "a clock of 0 leaves its line out";
  }
}

// The Zelbench meters stand 210 pixels below the top and are half the
// window tall; the temperature fill (x 0.009) is not clamped, so 112 degrees
// C or more overflows the trough and 111 stays inside; a failed (negative)
// reading draws no fill at all.
TEST_F(Overlay, ZelbenchMeterFillsAgainstTheirTrough) {
  // Fills are cut to whole pixels: 112 x 0.009 x 240 = 241.92 gives 241, 111 gives 239.76 and so
  // 239, and 120 gives 259.2 and so 259. A load of 50 fills half of 240, which is 120.
  const int h = 480;  // troughs of 240 pixels
  const struct {
    bool temperature;
    float value;
    int fill;  // pixels; 0: no fill quad
  } rows[] = {
      {true, 112.0f, 241}, {true, 111.0f, 239}, {true, 120.0f, 259}, {true, -3.0f, 0},
      {false, 100.0f, 240}, {false, 50.0f, 120}, {false, -1.0f, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.temperature ? "temperature " : "load ") + std::to_string(row.value));
    // Both readings get the row's value, so whichever one the gauge shows is the one under test.
    gpus[0].temperature = gpus[0].load = row.value;
    const OverlayGauge gauge = ZelbenchMeterGauge(row.temperature, h);
    RecordingPainter painter;
    DrawGpuGaugeBars(painter, gauge, gpus, 1, h);
    // Must end the test on a mismatch, because the lines below index the recorded quads.
    ASSERT_EQ(row.fill > 0 ? 2u : 1u, painter.quads.size());
    const Quad &trough = painter.quads[0];
    EXPECT_EQ(row.temperature ? g_runOptions.gpu_thermometer_x : g_runOptions.gpu_load_meter_x, trough.x);
    // A quad's y is its lower edge counted up from the window's bottom: 480 - 240 - 210 = 30,
    // which puts the top at 270, 210 below the window's top. Trough and fill therefore share one y
    // whatever the fill's height.
    EXPECT_EQ(h - 240 - 210, trough.y);
    EXPECT_EQ(240, trough.height);
    if (row.fill > 0) {
      const Quad &fill = painter.quads[1];
      EXPECT_EQ(trough.y, fill.y) << "the fill grows from the trough's bottom";
      EXPECT_EQ(row.fill, fill.height);
      EXPECT_EQ(row.temperature ? 1.0f : 0.0f, fill.color[0]);
    }
  }
}

// One GPU: the meter labels number it from 0, the list from 1; the list's
// power line is red from 100 % on.
TEST_F(Overlay, ZelbenchLabelsAndListNumberTheGpuApartAndColourThePower) {
  const int w = 320, h = 480;
  gpus[0].hasBoostInfo = 1;
  const struct {
    float power;
    bool red;
  } rows[] = {{100.0f, true}, {99.0f, false}, {99.9f, false}, {130.0f, true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.power);
    gpus[0].powerPercent = row.power;
    RecordingPainter painter;
    const OverlayGauge gauge = ZelbenchMeterGauge(false, h);
    DrawGpuGaugeLabels(painter, gauge, gpus, 1, w, h);
    DrawGpuInfoList(painter, kOpenGLOverlayStyle, gpus, 1, w, h, nullptr);
    // Labels and list go to one painter, and their different numbering is what lets find() tell
    // the two captions apart.
    const Text *meter = painter.find("GPU0"), *list = painter.find("GPU1");
    ASSERT_TRUE(meter && list);
    EXPECT_EQ(gauge.x - 2, meter->x);
    // Text is placed from the top, unlike the quads: the trough ends at 210 + 240 = 450 and the
    // caption stands 5 pixels below it.
    EXPECT_EQ(240 + 215, meter->y);
    EXPECT_EQ(20, list->x) << "inside the GPU's box";
    EXPECT_EQ(100, list->y);
    EXPECT_NE(nullptr, painter.find("GPU LOAD"));
    // The text drops the fraction but the colour follows the full value: 99.9 reads "POWER: 99 %
    // TPD" and stays green, while 100 turns red.
    const std::string powerText = "POWER: " + std::to_string(static_cast<int>(row.power)) + " % TPD";
    const Text *power = painter.find(powerText);
    ASSERT_NE(nullptr, power) << powerText;
    EXPECT_EQ(120, power->y);
    EXPECT_EQ(row.red ? 1.0f : 0.0f, power->color[0]);
    EXPECT_EQ(row.red ? 0.0f : 1.0f, power->color[1]);
  }
}

}  // namespace
