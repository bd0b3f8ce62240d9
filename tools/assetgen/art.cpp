/*
 * Paints the program's logos, badges, backgrounds, flags, buttons and launcher skin into
 * float-coloured images, chosen by name. BuildArt makes a blank image and hands it to one painter,
 * which sizes its shapes mostly as fractions of the image so that the same art works at several
 * resolutions. Shapes are written as signed distances, gathered into a mask and then composited in
 * a flat or shaded colour; later layers cover earlier ones, so the order of the calls is part of
 * each design. Random parts use fixed seeds.
 */
#include "art.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "noise.h"

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265358979f;

// The ember: a drop whose tip points up and leans a little to the right,
// centred on (cx, cy), `size` pixels high, as a polygon.
std::vector<float> EmberOutline(float cx, float cy, float size) {
  // The round body reaches cy + 0.5 size and the tip cy - 0.5 size, which together make the full
  // height. For size 100 the radius is 30, the body's centre lies 20 below cy, and the tip is 50
  // above it and 8 to the right.
  float r = size * 0.3f;
  float bodyY = cy + size * 0.2f;
  float tipX = cx + size * 0.08f, tipY = cy - size * 0.5f;
  float dx = tipX - cx, dy = tipY - bodyY;
  float dist = std::sqrt(dx * dx + dy * dy);
  float toTip = std::atan2(dx, -dy);       // direction of the tip, measured from "up"
  // Centre, tangent point and tip form a right-angled triangle, so cos(phi) = r / dist. The ratio
  // is about 0.43 whatever the size, which keeps acos in range; only a size of 0 would make it
  // undefined.
  float phi = std::acos(r / dist);          // tangent points lie phi either side of it
  // Flat x, y pairs: the tip first, then the arc. The tip is not repeated at the end.
  std::vector<float> pts = {tipX, tipY};
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    // Runs the long way round, from one tangent point through the bottom to the other, so the
    // straight edges to the tip touch the circle without a kink. That gives 49 arc points and 50
    // in all.
    float a = toTip + phi + (2.0f * kPi - 2.0f * phi) * static_cast<float>(i) / steps;
    // Angles count clockwise from "up" and y grows downwards, so sine gives x and minus cosine
    // gives y.
    pts.push_back(cx + r * std::sin(a));
    pts.push_back(bodyY - r * std::cos(a));
  }
  return pts;
}

// Ember with an inner flame cut out of it.
void DrawEmber(Image& img, float cx, float cy, float size, Rgb outer, Rgb inner) {
  Mask m(img.width(), img.height());
  std::vector<float> outline = EmberOutline(cx, cy, size);
  m.AddSdf([&](float x, float y) { return SdPolygon(x, y, outline); });
  CompositeShaded(img, m, [&](float, float y) {
    // 0 at the tip and 1 at the bottom, so the ember runs from the inner colour down to the outer
    // one.
    float t = Clamp01((y - (cy - size * 0.5f)) / size);
    return Mix(inner, outer, t);
  });
  Mask core(img.width(), img.height());
  // The smaller drops are moved down so that they sit low in the body: with size 100 the bottoms
  // lie 50, 43 and 38 below cy.
  std::vector<float> coreOutline = EmberOutline(cx, cy + size * 0.18f, size * 0.5f);
  core.AddSdf([&](float x, float y) { return SdPolygon(x, y, coreOutline); });
  Composite(img, core, Hex(0x1a0a04));
  Mask spark(img.width(), img.height());
  std::vector<float> sparkOutline = EmberOutline(cx, cy + size * 0.25f, size * 0.26f);
  spark.AddSdf([&](float x, float y) { return SdPolygon(x, y, sparkOutline); });
  Composite(img, spark, inner);
}

// Largest pixel height up to `px` at which `text` fits in `maxWidth`.
float FitText(const Font& font, const std::string& text, float px, float tracking, float maxWidth) {
  float w = font.Measure(text, px, tracking);
  return w > maxWidth ? px * maxWidth / w : px;
}

Rgb EmberOrange() { return Hex(0xe8501a); }
Rgb EmberYellow() { return Hex(0xffd24a); }

// x is the middle of the text when centred is set, otherwise its left start.
void GlowText(Image& img, const Font& font, const std::string& text, float x, float baseline, float px,
              float tracking, Rgb colour, Rgb glow, bool centred) {
  Mask m(img.width(), img.height());
  if (centred)
    font.DrawCentred(m, text, x, baseline, px, tracking);
  else
    font.Draw(m, text, x, baseline, px, tracking);
  // The glow is a blurred copy of the same mask and goes underneath, so the letters stay sharp.
  // The blur grows with the text, px 70 giving 5, and is held at 1 or more for small sizes.
  Composite(img, m.Blurred(std::max(1, static_cast<int>(px / 14.0f))), glow, 0.6f);
  Composite(img, m, colour);
}

void LogoWide(Image& img, const Fonts& f) {
  float h = static_cast<float>(img.height()), w = static_cast<float>(img.width());
  DrawEmber(img, h * 0.55f, h * 0.5f, h * 0.82f, EmberOrange(), EmberYellow());
  float px = h * 0.86f;
  float textW = f.bold.Measure("VEXA", px, h * 0.06f);
  // Centres the word in the space right of the ember. With h 100, w 400 and a word 200 wide, x is
  // 105 + (400 - 110 - 200) / 2 = 150.
  float x = h * 1.05f + (w - h * 1.1f - textW) * 0.5f;
  // A baseline 0.36 px below the middle centres capitals that are about 0.72 px high.
  GlowText(img, f.bold, "VEXA", x, h * 0.5f + px * 0.36f, px, h * 0.06f, Grey(0.97f), EmberOrange(), false);
}

void LogoStacked(Image& img, const Fonts& f) {
  float h = static_cast<float>(img.height()), w = static_cast<float>(img.width());
  DrawEmber(img, w * 0.5f, h * 0.3f, h * 0.42f, EmberOrange(), EmberYellow());
  GlowText(img, f.bold, "VEXA EMBERON", w * 0.5f, h * 0.8f, h * 0.2f, h * 0.01f, Grey(0.97f), EmberOrange(),
           true);
}

void LogoBadge(Image& img, const Fonts& f) {
  // The shorter side sets the scale, so the ring stays round and inside an image that is not
  // square.
  float s = static_cast<float>(std::min(img.width(), img.height()));
  float cx = img.width() * 0.5f, cy = img.height() * 0.5f;
  Mask ring(img.width(), img.height());
  // The absolute distance to the circle less 0.025 s leaves a band of twice that width, from
  // radius 0.395 s to 0.445 s.
  ring.AddSdf([&](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy, s * 0.42f)) - s * 0.025f; });
  Composite(img, ring.Blurred(static_cast<int>(s / 40.0f)), EmberOrange(), 0.7f);
  Composite(img, ring, Grey(0.9f));
  DrawEmber(img, cx, cy - s * 0.06f, s * 0.5f, EmberOrange(), EmberYellow());
  GlowText(img, f.bold, "VEXA", cx, cy + s * 0.33f, s * 0.13f, s * 0.01f, Grey(0.95f), EmberOrange(), true);
}

void LogoProduct(Image& img, const Fonts& f) {
  float h = static_cast<float>(img.height()), w = static_cast<float>(img.width());
  DrawEmber(img, h * 0.5f, h * 0.5f, h * 0.8f, EmberOrange(), EmberYellow());
  // Both words share one pixel height, chosen so that they fill the width.
  float avail = w - h * 1.0f - h * 0.1f;
  float px1 = h * 0.5f;
  // Both words and the gap are measured at a trial height first, then scaled together if they are
  // too wide. With h 100, w 400 and a total of 400 against 290 available, px drops from 50 to
  // 36.25.
  float total = f.bold.Measure("VEXA", px1, h * 0.02f) + h * 0.12f + f.regular.Measure("EMBERON", px1, h * 0.03f);
  float px = total > avail ? px1 * avail / total : px1;
  float baseline = h * 0.5f + px * 0.36f;
  Mask m(img.width(), img.height());
  f.bold.Draw(m, "VEXA", h * 0.95f, baseline, px, h * 0.02f);
  float vexaW = f.bold.Measure("VEXA", px, h * 0.02f);
  // The second word has its own mask because it gets a gradient, while the first is plain grey
  // over a glow.
  Mask m2(img.width(), img.height());
  // The gap shrinks by the same factor as the letters, from 12 to 8.7 in that example.
  f.regular.Draw(m2, "EMBERON", h * 0.95f + vexaW + h * 0.12f * px / px1, baseline, px, h * 0.03f);
  Composite(img, m.Blurred(2), EmberOrange(), 0.5f);
  Composite(img, m, Grey(0.97f));
  CompositeShaded(img, m2, [&](float, float y) { return Mix(EmberYellow(), EmberOrange(), Clamp01(y / h)); });
  (void)w;
}

void BadgeApi(Image& img, const Fonts& f, const std::string& big) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  float s = std::min(w, h);
  Mask frame(img.width(), img.height());
  frame.AddSdf([&](float x, float y) {
    // The band straddles the edge of the same rounded box that the fill uses. It is composited
    // after the fill, otherwise its inner half would be hidden.
    return std::fabs(SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.45f, h * 0.42f, s * 0.12f)) - s * 0.02f;
  });
  Mask fill(img.width(), img.height());
  fill.AddSdf([&](float x, float y) { return SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.45f, h * 0.42f, s * 0.12f); });
  CompositeShaded(img, fill, [&](float, float y) { return Mix(Hex(0x1c3a5c), Hex(0x0a1424), Clamp01(y / h)); });
  Composite(img, frame, Hex(0x8ab8e0));
  Mask text(img.width(), img.height());
  // The box is 0.9 w wide and the text is held to 0.74 w, so longer API names shrink instead of
  // touching the frame.
  f.bold.DrawCentred(text, big, w * 0.5f, h * 0.62f, FitText(f.bold, big, s * 0.48f, s * 0.01f, w * 0.74f),
                     s * 0.01f);
  Composite(img, text, Grey(0.97f));
  Mask sub(img.width(), img.height());
  f.regular.DrawCentred(sub, "3D API", w * 0.5f, h * 0.84f, s * 0.16f, s * 0.01f);
  Composite(img, sub, Hex(0x8ab8e0));
}

void BadgeGpu(Image& img, const Fonts& f) {
  // Width sets both axes and the centre, so the art expects a square image.
  float s = static_cast<float>(img.width());
  float c = s * 0.5f;
  Mask pins(img.width(), img.height());
  for (int i = 0; i < 6; ++i) {
    // Six positions from 0.27 s to 0.73 s, symmetric about the middle.
    float t = s * (0.27f + 0.092f * static_cast<float>(i));
    pins.AddSdf([&](float x, float y) {
      // The smaller of two distances joins the shapes: one vertical and one horizontal bar, each
      // running right across the chip. The body drawn later covers 0.17 s to 0.83 s, so only the
      // ends remain visible as pins.
      float d = std::min(SdRoundBox(x, y, t, c, s * 0.022f, s * 0.42f, 1.0f),
                         SdRoundBox(x, y, c, t, s * 0.42f, s * 0.022f, 1.0f));
      return d;
    });
  }
  Composite(img, pins, Hex(0xc8a040));
  Mask body(img.width(), img.height());
  body.AddSdf([&](float x, float y) { return SdRoundBox(x, y, c, c, s * 0.33f, s * 0.33f, s * 0.04f); });
  Composite(img, body, Hex(0x1e5a2a));
  Mask die(img.width(), img.height());
  die.AddSdf([&](float x, float y) { return SdRoundBox(x, y, c, c, s * 0.22f, s * 0.22f, s * 0.02f); });
  Composite(img, die, Hex(0x6a747e));
  Mask text(img.width(), img.height());
  f.bold.DrawCentred(text, "GPU", c, c + s * 0.065f, s * 0.19f, 0.0f);
  Composite(img, text, Grey(0.98f));
}

// Dark background with a radial glow from `centre` colour to `edge`, clouds
// of `cloud` colour and an optional hexagon lattice.
void Background(Image& img, Rgb centre, Rgb edge, Rgb cloud, uint32_t seed, float hexAmount) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // Sampled at pixel centres, with u and v running from 0 to 1.
      float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
      // Height is measured in units of the width, so the glow is round in an image of any shape.
      // The edge colour is reached at a distance of 0.625 widths.
      float dx = u - 0.5f, dy = (v - 0.5f) * h / w;
      float r = std::sqrt(dx * dx + dy * dy) * 1.6f;
      Rgb c = Mix(centre, edge, Clamp01(r));
      float n = Fbm(u, v, 3, 6, seed, 0.55f);
      // Only the noise above a threshold adds cloud, and the clouds lose half their strength
      // towards the edge.
      c = Add(c, Scale(cloud, Clamp01(n * 1.3f + 0.15f) * 1.1f * (1.0f - 0.5f * Clamp01(r))));
      if (hexAmount > 0.0f) {
        // Hexagon outlines from the distance to the nearest lattice point.
        float gx = u * 24.0f, gy = v * 24.0f * h / w / 0.866f;
        int row = static_cast<int>(std::floor(gy));
        float best = 9.0f, second = 9.0f;
        // Three rows of four columns around the pixel are enough to hold its two nearest lattice
        // points.
        for (int j = row - 1; j <= row + 1; ++j) {
          float off = (j & 1) ? 0.5f : 0.0f;
          int col = static_cast<int>(std::floor(gx - off));
          for (int i = col - 1; i <= col + 2; ++i) {
            float px = static_cast<float>(i) + off, py = static_cast<float>(j);
            float ddx = gx - px, ddy = (gy - py) * 0.866f;
            float d = std::sqrt(ddx * ddx + ddy * ddy);
            // The old best must move to second before it is overwritten, or the runner-up would be
            // lost.
            if (d < best) { second = best; best = d; } else if (d < second) { second = d; }
          }
        }
        // On the border between two cells both nearest points are equally far, so the difference
        // is 0 there and grows towards the cell's centre.
        float line = SmoothStep(0.06f, 0.0f, second - best);
        c = Add(c, Scale(Mix(centre, Grey(1.0f), 0.3f), line * hexAmount * (1.0f - 0.7f * Clamp01(r))));
      }
      img.at(x, y) = c;
    }
}

void GreenRays(Image& img) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      float u = (static_cast<float>(x) + 0.5f) / w - 0.5f, v = (static_cast<float>(y) + 0.5f) / h - 0.5f;
      float r = std::sqrt(u * u + v * v);
      float a = std::atan2(v, u);
      // The angle jumps from pi to -pi on the left side. A whole number of rays and periodic noise
      // make both ends meet; a factor such as 18.5 would leave a visible seam.
      float rays = 0.5f + 0.5f * std::sin(a * 18.0f + 2.0f * PeriodicNoise(a / (2.0f * kPi), 0.0f, 6, 401));
      Rgb c = Mix(Hex(0x1c5a2a), Hex(0x020a04), Clamp01(r * 1.8f));
      // The rays fade out completely at a distance of 0.625 from the centre.
      c = Add(c, Scale(Hex(0x3aa050), rays * 0.18f * Clamp01(1.0f - r * 1.6f)));
      img.at(x, y) = c;
    }
}

void TitleAurora(Image& img, const Fonts& f) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  // The fixed seed gives the same stars on each run. Every star takes three numbers in turn (x, y,
  // brightness), so an extra draw would move all the stars after it.
  Rng rng(4242);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
      Rgb sky = Mix(Hex(0x02040c), Hex(0x0a1a34), v);
      // Curtains: bright where a wavy line passes, streaked vertically.
      for (int band = 0; band < 2; ++band) {
        // The two curtains lie around 0.3 and 0.42 of the height, and each gets its own wave
        // count, phase and noise seed so that they do not run in parallel.
        float centre = 0.3f + 0.12f * band + 0.08f * std::sin(u * 2.0f * kPi * (1.5f + band) + band) +
                       0.05f * Fbm(u, 0.3f * band, 4, 3, 411 + band);
        float d = v - centre;
        // A soft bell across the curtain: full on the line, about 0.64 at a distance of 0.05 and
        // 0.17 at 0.1.
        float curtain = std::exp(-d * d * 180.0f);
        float streak = 0.6f + 0.4f * FbmAniso(u, v, 64, 2, 2, 421 + band);
        Rgb col = band == 0 ? Hex(0x2af09a) : Hex(0x8a4af0);
        sky = Add(sky, Scale(col, curtain * streak * 0.8f));
      }
      img.at(x, y) = sky;
    }
  for (int i = 0; i < 500; ++i) {
    // Stars fill the upper 80 percent. Some can fall below the ridge line, which is why the
    // mountains are painted after them.
    int x = static_cast<int>(rng.Unit() * w), y = static_cast<int>(rng.Unit() * h * 0.8f);
    float b = 0.3f + 0.7f * rng.Unit();
    img.at(x, y) = Add(img.at(x, y), Grey(b));
  }
  // Mountain ridge in front.
  for (int x = 0; x < img.width(); ++x) {
    float u = (static_cast<float>(x) + 0.5f) / w;
    float ridge = 0.78f + 0.1f * Fbm(u, 0.5f, 3, 5, 431, 0.55f);
    // Everything from the ridge down to the last row is overwritten, not blended.
    for (int y = static_cast<int>(ridge * h); y < img.height(); ++y) img.at(x, y) = Hex(0x030508);
  }
  GlowText(img, f.bold, "VEXA EMBERON", w * 0.5f, h * 0.66f, h * 0.13f, h * 0.01f, Grey(0.96f), Hex(0x2af09a),
           true);
}

void FlagVexa(Image& img, const Fonts& f) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  img.Shade([&](float u, float v) {
    // Horizontal distance is in units of the height, so the dividing line runs at 45 degrees: it
    // crosses the top at 1.15 h and would reach the bottom at 2.15 h.
    float diag = u * w / h - v;
    Rgb c = diag < 1.15f ? Hex(0x12284a) : Hex(0xe8501a);
    // Overwrites both fields with a light stripe where they meet.
    if (std::fabs(diag - 1.15f) < 0.04f) c = Grey(0.95f);
    return c;
  });
  DrawEmber(img, h * 0.32f, h * 0.5f, h * 0.6f, EmberOrange(), EmberYellow());
  Mask m(img.width(), img.height());
  f.bold.DrawCentred(m, "VEXA", w * 0.53f, h * 0.62f, h * 0.3f, h * 0.01f);
  Composite(img, m, Grey(0.98f));
}

void FlagEmberon(Image& img, const Fonts& f) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  img.Shade([&](float u, float v) {
    float x = u * w / h;
    // Equal values form arrowheads pointing right, because a point farther from the middle line
    // reaches the same value at a smaller x.
    float chevron = std::fabs(v - 0.5f) + x * 0.5f;
    // Six stripe periods per unit, green in the first half of each. On the middle line the first
    // green stripe ends where x * 0.5 * 6 = 0.5, at x = 1/6. Beyond 1.2 heights the field stays
    // plain.
    bool band = std::fmod(chevron * 6.0f, 1.0f) < 0.5f && x < 1.2f;
    return band ? Hex(0x1a7a4a) : Hex(0xf0f0ea);
  });
  Mask m(img.width(), img.height());
  f.bold.DrawCentred(m, "EMBERON", w * 0.66f, h * 0.6f, h * 0.2f, h * 0.01f);
  Composite(img, m, Hex(0x12284a));
}

void Particle(Image& img) {
  img.Shade([](float u, float v) {
    float dx = u - 0.5f, dy = v - 0.5f;
    float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
    // The bell alone still leaves about 0.018 at r = 1, the middle of each side. The second factor
    // takes it to zero there, so the square outline of the image does not show.
    float a = std::exp(-r * r * 4.0f) * SmoothStep(1.0f, 0.8f, r);
    return Grey(a);
  });
}

// A fire palette along u: black, deep red, orange, yellow, white-blue.
void FlamePalette(Image& img) {
  img.Shade([](float u, float) {
    const Rgb stops[5] = {Hex(0x200408), Hex(0xb01808), Hex(0xf07010), Hex(0xffd040), Hex(0xc0e0ff)};
    const float t = u * 4.0f;
    // Picks the segment between two stops: u = 0.3 gives t = 1.2, a fifth of the way from stop 1
    // to stop 2. The cap at 3 keeps i + 1 inside the table when u is 1.
    const int i = t >= 4.0f ? 3 : static_cast<int>(t);
    return Mix(stops[i], stops[i + 1], t - static_cast<float>(i));
  });
}

void Calibration(Image& img, const Fonts& f) {
  // Only the width is used for the markers, so the image should be square.
  float w = static_cast<float>(img.width());
  img.Shade([](float u, float v) {
    // An 8 by 8 checkerboard: the sum of column and row is odd on every other field.
    int cx = static_cast<int>(u * 8.0f), cy = static_cast<int>(v * 8.0f);
    return Grey(((cx + cy) & 1) ? 0.35f : 0.55f);
  });
  const Rgb colours[4] = {Hex(0xd03030), Hex(0x30b040), Hex(0x3060d0), Hex(0xe0c030)};
  for (int i = 0; i < 4; ++i) {
    Mask m(img.width(), img.height());
    // The low bit of i picks the column and the next bit the row, so i = 2 is bottom left.
    float cx = w * (0.25f + 0.5f * static_cast<float>(i & 1)), cy = w * (0.25f + 0.5f * static_cast<float>(i >> 1));
    // Ring and cross share one mask and are composited once, in one colour per quadrant. The arms
    // reach 0.2 w, a little past the ring's 0.16 w.
    m.AddSdf([&](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy, w * 0.16f)) - w * 0.012f; });
    m.AddSdf([&](float x, float y) { return SdSegment(x, y, cx - w * 0.2f, cy, cx + w * 0.2f, cy, w * 0.004f); });
    m.AddSdf([&](float x, float y) { return SdSegment(x, y, cx, cy - w * 0.2f, cx, cy + w * 0.2f, w * 0.004f); });
    Composite(img, m, colours[i]);
  }
  Mask t(img.width(), img.height());
  f.bold.DrawCentred(t, "001", w * 0.5f, w * 0.53f, w * 0.1f, 0.0f);
  Composite(img, t, Grey(1.0f));
}

void Sunset(Image& img) {
  img.Shade([](float u, float v) {
    Rgb sky = Mix(Hex(0x2a1a5a), Hex(0xf08a3a), SmoothStep(0.0f, 0.65f, v));
    float dx = u - 0.5f, dy = v - 0.62f;
    float sun = SmoothStep(0.13f, 0.12f, std::sqrt(dx * dx + dy * dy));
    sky = Mix(sky, Hex(0xffe08a), sun);
    // The ground comes after the sun and replaces it: the sun's centre at 0.62 is just above the
    // horizon at 0.66, so its lower part is cut off.
    if (v > 0.66f) sky = Mix(Hex(0x2a1020), Hex(0x0a0408), (v - 0.66f) / 0.34f);
    return sky;
  });
}

void Rings(Image& img) {
  img.Shade([](float u, float v) {
    float dx = u - 0.5f, dy = v - 0.5f;
    float r = std::sqrt(dx * dx + dy * dy);
    // One ring for each 1/12 of the width, so six between the centre and the middle of a side. The
    // contrast fades from radius 0.3 on, so the corners go dark.
    float t = 0.5f + 0.5f * std::cos(r * 2.0f * kPi * 12.0f);
    return Mix(Hex(0x1a2a4a), Hex(0x8ac0e0), t * SmoothStep(0.7f, 0.3f, r));
  });
}

// A push-button face: a dark red rounded plate with a light rim and its
// label centred in bold.
void ButtonFace(Image& img, const Fonts& f, const std::string& label) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  Mask fill(img.width(), img.height());
  // The plate is inset by one pixel so that its edge is not cut by the image border.
  fill.AddSdf([&](float x, float y) { return SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.5f - 1.0f, h * 0.5f - 1.0f, h * 0.25f); });
  CompositeShaded(img, fill, [&](float, float y) { return Mix(Hex(0x8a2020), Hex(0x3a0808), Clamp01(y / h)); });
  Mask rim(img.width(), img.height());
  rim.AddSdf([&](float x, float y) {
    return std::fabs(SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.5f - 1.5f, h * 0.5f - 1.5f, h * 0.25f)) - 0.7f;
  });
  Composite(img, rim, Hex(0xe0a040));
  Mask text(img.width(), img.height());
  // Starts at half the button's height and shrinks only for labels wider than 86 percent of the
  // button, so short labels share one size.
  f.bold.DrawCentred(text, label, w * 0.5f, h * 0.68f, FitText(f.bold, label, h * 0.5f, 0.0f, w * 0.86f), 0.0f);
  Composite(img, text, Grey(0.97f));
}

// The legacy launcher's skin: a dark panel with rounded corners, a header
// band carrying the product name, and an ember-coloured rim. Everything
// outside the panel is exactly RGB(255, 0, 255), the colour the launcher
// makes transparent, with no blended edge that would show a pink fringe.
void LauncherSkin(Image& img, const Fonts& f) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  const float radius = 16.0f, header = h * 0.14f;
  // The background and the header band run into the square corners; the last loop cuts the panel's
  // shape out of them.
  Background(img, Hex(0x0e2240), Hex(0x020510), Hex(0x0a1a30), 561, 0.08f);
  Mask band(img.width(), img.height());
  band.AddSdf([&](float x, float y) { return SdRoundBox(x, y, w * 0.5f, header * 0.5f, w * 0.5f, header * 0.5f, 1.0f); });
  CompositeShaded(img, band, [&](float, float y) { return Mix(Hex(0x1c3c66), Hex(0x0a1830), Clamp01(y / header)); });
  Mask line(img.width(), img.height());
  line.AddSdf([&](float x, float y) { return SdRoundBox(x, y, w * 0.5f, header, w * 0.46f, 1.0f, 0.5f); });
  Composite(img, line, EmberOrange());
  DrawEmber(img, header * 0.55f, header * 0.5f, header * 0.62f, EmberOrange(), EmberYellow());
  Mask name(img.width(), img.height());
  const std::string title = "VEXA EMBERON";
  // Limited to 0.45 w, because the title shares the band with the ember on its left.
  const float px = FitText(f.bold, title, header * 0.42f, header * 0.02f, w * 0.45f);
  f.bold.DrawCentred(name, title, header * 1.05f + w * 0.2f, header * 0.64f, px, header * 0.02f);
  Composite(img, name, Grey(0.96f));
  Mask rim(img.width(), img.height());
  rim.AddSdf([&](float x, float y) {
    // A line from 1 to 3 pixels inside the border. Its corner radius is smaller by the same 2
    // pixels as its inset, so it follows the panel's rounding.
    return std::fabs(SdRoundBox(x, y, w * 0.5f, h * 0.5f, w * 0.5f - 2.0f, h * 0.5f - 2.0f, radius - 2.0f)) - 1.0f;
  });
  Composite(img, rim, EmberOrange());
  // This must stay the last step: anything composited later could tint the key colour, and the
  // launcher would then show those pixels.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const float px2 = static_cast<float>(x) + 0.5f, py2 = static_cast<float>(y) + 0.5f;
      // A hard test per pixel centre, with no coverage in between. On a straight side the
      // outermost centre, at 0.5, has distance 0 and stays panel; the corner pixel (0, 0) is about
      // 6.6 outside the radius of 16 and gets the key colour.
      if (SdRoundBox(px2, py2, w * 0.5f, h * 0.5f, w * 0.5f - 0.5f, h * 0.5f - 0.5f, radius) > 0.0f)
        img.at(x, y) = Rgb{1.0f, 0.0f, 1.0f};
    }
}

}  // namespace

// The output image is replaced before the name is looked up, so an unknown name returns false and
// still leaves a black image of the requested size.
bool BuildArt(const std::string& name, int width, int height, const Fonts& fonts, Image* out) {
  *out = Image(width, height, Grey(0.0f));
  Image& img = *out;
  // Names must match exactly. Variants share a painter and differ only in arguments; the two
  // nebula backgrounds also pass the same seed and so differ only in their colours.
  if (name == "logo_vexa_wide") LogoWide(img, fonts);
  else if (name == "logo_vexa_stacked") LogoStacked(img, fonts);
  else if (name == "logo_vexa_badge") LogoBadge(img, fonts);
  else if (name == "logo_product") LogoProduct(img, fonts);
  else if (name == "badge_api_gl") BadgeApi(img, fonts, "GL");
  else if (name == "badge_api_d3d") BadgeApi(img, fonts, "D3D");
  else if (name == "badge_gpu") BadgeGpu(img, fonts);
  else if (name == "button_run") ButtonFace(img, fonts, "RUN");
  else if (name == "button_benchmark") ButtonFace(img, fonts, "BENCHMARK");
  else if (name == "button_gpu_monitoring") ButtonFace(img, fonts, "GPU monitoring");
  else if (name == "button_led_controller") ButtonFace(img, fonts, "GTX LED controller");
  else if (name == "button_cpu_burner") ButtonFace(img, fonts, "CPU burner");
  else if (name == "button_about") ButtonFace(img, fonts, "About...");
  else if (name == "launcher_skin") LauncherSkin(img, fonts);
  else if (name == "bg_burnin") Background(img, Hex(0x10284a), Hex(0x010308), Hex(0x0c2038), 501, 0.12f);
  else if (name == "bg_red") Background(img, Hex(0x5a0c0c), Hex(0x080101), Hex(0x3a0606), 511, 0.0f);
  else if (name == "bg_blue") Background(img, Hex(0x0c2a5a), Hex(0x01040a), Hex(0x0a2448), 521, 0.0f);
  else if (name == "bg_nebula") Background(img, Hex(0x143a44), Hex(0x05030c), Hex(0x3a1a5a), 531, 0.0f);
  else if (name == "bg_nebula_warm") Background(img, Hex(0x3a2a14), Hex(0x0a0304), Hex(0x5a1a3a), 531, 0.0f);
  else if (name == "bg_graphite") Background(img, Hex(0x2a2c30), Hex(0x060606), Hex(0x101214), 541, 0.25f);
  else if (name == "bg_green_rays") GreenRays(img);
  else if (name == "title_aurora") TitleAurora(img, fonts);
  else if (name == "flag_vexa") FlagVexa(img, fonts);
  else if (name == "flag_emberon") FlagEmberon(img, fonts);
  else if (name == "particle") Particle(img);
  else if (name == "flame_palette") FlamePalette(img);
  else if (name == "calibration") Calibration(img, fonts);
  else if (name == "sunset") Sunset(img);
  else if (name == "rings") Rings(img);
  else return false;
  return true;
}

}  // namespace assetgen
