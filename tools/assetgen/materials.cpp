/*
 * Turns a style name into procedural texture images. Two tables map names to functions that
 * compute one point of a pattern from its (u, v) position in the unit square: the first kind gives
 * height and colour, the second colour alone. BuildMaterialSet evaluates a function of the first
 * kind at each pixel, keeps the heights, and then makes a second pass that turns height
 * differences into normals, so the first pass must be complete before it starts. BuildSurface
 * hands a function of the second kind to the image. The pattern functions keep no state between
 * points, and where they work in grid cells they reduce cell indices modulo the grid size before
 * hashing, so that a cell cut by the texture edge looks the same on both sides.
 */
#include "materials.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "noise.h"

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265358979f;

// The result of a relief pattern at one point. Patterns may let h stray slightly outside the
// range, because BuildMaterialSet clamps it before storing it.
struct Surface {
  float h;  // 0 low .. 1 high
  Rgb c;
};

// floor rounds towards minus infinity, so negative input wraps too: -0.25 gives 0.75.
float Frac(float x) { return x - std::floor(x); }
// The % operator keeps the sign of a, so n is added and the remainder taken again: Mod(-1, 8) goes
// -1, 7, 7. n must be positive.
int Mod(int a, int n) { return ((a % n) + n) % n; }

// Distance from (lx, ly) in [0, 1)^2 to the cell border, in texture units for
// a grid of cols x rows cells.
float EdgeDistance(float lx, float ly, int cols, int rows) {
  // Dividing by the cell counts gives joints equal width in both directions even when cells are
  // not square. With 4 columns and 8 rows, 0.1 of a cell is 0.025 from a side but 0.0125 from the
  // top.
  return std::min(std::min(lx, 1.0f - lx) / static_cast<float>(cols),
                  std::min(ly, 1.0f - ly) / static_cast<float>(rows));
}

Surface Woven(float u, float v) {
  const int n = 8;  // cells per side; strands alternate direction per cell
  float x = u * n, y = v * n;
  int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  float lx = x - cx, ly = y - cy;
  bool horizontal = ((cx + cy) & 1) == 0;
  float across = horizontal ? ly : lx;   // position across the strands
  float along = horizontal ? lx : ly;    // position along them
  // The absolute sine falls to 0 at 0, 1/3, 2/3 and 1 across the cell, which leaves a gap on both
  // sides of each strand. It also keeps the base of the pow below from going negative.
  float strand = std::fabs(std::sin(across * 3.0f * kPi));  // three strands per cell
  float over = 0.55f + 0.45f * std::sin(along * kPi);      // dips under the crossing strands
  // The two frequencies swap with the strand direction so that the fibres turn with the strands.
  float fibre = FbmAniso(u, v, horizontal ? 8 : 128, horizontal ? 128 : 8, 3, 21);
  float h = std::pow(strand, 0.6f) * over * (0.9f + 0.1f * fibre);
  Rgb straw = Mix(Hex(0x9c7a45), Hex(0xd8bd82), Clamp01(0.5f + 0.6f * fibre));
  Rgb c = Mix(Hex(0x2c2214), straw, SmoothStep(0.05f, 0.5f, h));
  return {h, c};
}

Surface Bricks(float u, float v) {
  const int rows = 8, cols = 4;
  float y = v * rows;
  int r = static_cast<int>(std::floor(y));
  // Odd rows start half a brick later, so x can reach 4.5 and c can be 4. Mod(4, 4) below then
  // gives that half brick the hash of column 0, whose other half lies at the left edge.
  float x = u * cols + ((r & 1) ? 0.5f : 0.0f);
  int c = static_cast<int>(std::floor(x));
  float e = EdgeDistance(x - c, y - r, cols, rows);
  // 0 in the mortar and 1 on the brick. The limits are in texture units, where a brick is 0.25
  // wide and 0.125 high.
  float body = SmoothStep(0.005f, 0.011f, e);
  uint32_t id = Hash2(Mod(c, cols), Mod(r, rows), 11);
  float n = Fbm(u, v, 16, 4, 12);
  float grit = Fbm(u, v, 64, 2, 13);
  float h = body * (0.78f + 0.1f * n + 0.05f * grit) + (1.0f - body) * (0.12f + 0.05f * grit);
  Rgb brick = Mix(Hex(0x7d3320), Hex(0xb8683a), HashUnit(id));
  brick = Mix(brick, Hex(0x4a2318), Clamp01(0.4f * n + 0.1f));
  brick = Scale(brick, 0.9f + 0.2f * grit);
  Rgb mortar = Grey(0.55f + 0.12f * grit);
  return {h, Mix(mortar, brick, body)};
}

Surface Cobbles(float u, float v) {
  // Shifting the lookup point by noise bends the otherwise straight borders between cells.
  Cell cell = Worley(u + 0.02f * Fbm(u, v, 8, 2, 31), v + 0.02f * Fbm(u, v, 8, 2, 32), 10, 33);
  // The nearest and second nearest feature points are equally far away on a cell border, so this
  // is 0 there and grows towards the inside.
  float edge = cell.f2 - cell.f1;
  float stone = SmoothStep(0.04f, 0.3f, edge);
  // The square root makes the sides steep and the top flat: a quarter of the way in, the stone
  // already has half its height.
  float dome = std::sqrt(stone);
  float grain = Fbm(u, v, 32, 3, 34);
  float h = dome * (0.85f + 0.1f * grain);
  Rgb base = Mix(Hex(0x6e6a62), Hex(0xa39a88), HashUnit(cell.id));
  base = Scale(base, 0.85f + 0.25f * grain);
  Rgb gap = Hex(0x2e2618);
  return {h, Mix(gap, base, SmoothStep(0.0f, 0.25f, stone))};
}

Surface Rock(float u, float v) {
  Cell cell = Worley(u, v, 6, 41, 1.0f);
  float n = Fbm(u, v, 8, 6, 42, 0.6f);
  float seams = SmoothStep(0.0f, 0.08f, cell.f2 - cell.f1);
  float h = Clamp01((1.0f - cell.f1 * 0.7f) * (0.75f + 0.25f * seams) + 0.25f * n);
  Rgb c = Mix(Hex(0x3d4550), Hex(0x8c96a0), Clamp01(h * 0.9f + 0.15f * n));
  // Negative noise clamps to 0, so the brown tint shows up in patches and leaves the rest grey.
  c = Mix(c, Hex(0x5c5244), Clamp01(0.5f * Fbm(u, v, 4, 3, 43)));
  return {h, c};
}

Surface Lava(float u, float v) {
  Cell cell = Worley(u + 0.03f * Fbm(u, v, 6, 2, 51), v, 7, 52);
  // 0 in the middle of a crack and 1 on the plates, so h is lowest where the glow is brightest.
  float crack = SmoothStep(0.0f, 0.09f, cell.f2 - cell.f1);
  float n = Fbm(u, v, 16, 4, 53);
  float h = crack * (0.75f + 0.25f * n);
  Rgb plate = Mix(Hex(0x1b1614), Hex(0x4a3b33), Clamp01(0.5f + 0.8f * n));
  // From the crack outwards the colour runs yellow to red, and the plate colour takes over between
  // 0.2 and 0.7. The two ranges overlap, so the red fades into the plate without a hard edge.
  Rgb glow = Mix(Hex(0xffd040), Hex(0xd02808), SmoothStep(0.0f, 0.6f, crack));
  return {h, Mix(glow, plate, SmoothStep(0.2f, 0.7f, crack))};
}

Surface Scales(float u, float v) {
  const int n = 10;  // scales per row and rows per unit (even: offset rows wrap)
  float x = u * n, y = v * n;
  int ry = static_cast<int>(std::floor(y));
  // 2 means that nothing has been found yet. An accepted distance is below 0.72, so the test for
  // more than 1 passes only until the first hit.
  float bestD = 2.0f;
  int bestRow = 0, bestCol = 0;
  // Rows further down the image overlap the rows above: take the lowest scale
  // that covers the point.
  for (int j = ry - 1; j <= ry + 1; ++j) {
    // j can be -1, for which j % 2 would be -1 and the row would lose its offset; Mod gives 1.
    float off = (Mod(j, 2) == 1) ? 0.5f : 0.0f;
    int rx = static_cast<int>(std::floor(x - off));
    for (int i = rx - 1; i <= rx + 1; ++i) {
      float cx = static_cast<float>(i) + 0.5f + off, cy = static_cast<float>(j);
      float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      // A radius of 0.72 leaves no holes: in the nearest row a centre is at most 0.5 away both
      // across and down, which is 0.707 in all. Rows are visited in rising order, so a later row
      // that covers the point replaces an earlier one.
      if (d < 0.72f && (j > bestRow || bestD > 1.0f)) {
        bestD = d;
        bestRow = j;
        bestCol = i;
      }
    }
  }
  float t = Clamp01(bestD / 0.72f);
  // Height runs from 1 at the centre to 0 at the rim. The clamp on t keeps the square root's
  // argument from going below 0.
  float h = std::sqrt(1.0f - t * t) * 0.8f + 0.2f * (1.0f - t);
  uint32_t id = Hash2(Mod(bestCol, n), Mod(bestRow, n), 61);
  Rgb c = Mix(Hex(0x2f5a3a), Hex(0xb09a3c), Clamp01(0.25f + 0.6f * t + 0.25f * HashUnit(id)));
  // The edges are given high to low to make a falling step: 1 up to 0.85, 0 from 0.98. This and
  // similar calls rely on SmoothStep accepting that order.
  c = Mix(Hex(0x10180f), c, SmoothStep(0.98f, 0.85f, t));
  return {h, c};
}

Surface HexTiles(float u, float v) {
  const int cols = 8, rows = 10;  // rows even, so the half-offset rows wrap
  float x = u * cols, y = v * rows;
  // The factor 0.866 cancels out in dy, leaving cols / rows: rows lie 0.8 column widths apart,
  // close to the 0.866 of regular hexagons.
  const float sy = 0.866f * static_cast<float>(rows) / static_cast<float>(cols);  // keeps cells near regular
  float f1 = 1e9f, f2 = 1e9f;
  int bc = 0, br = 0;
  int ry = static_cast<int>(std::floor(y));
  for (int j = ry - 1; j <= ry + 2; ++j) {
    float off = (Mod(j, 2) == 1) ? 0.5f : 0.0f;
    int rx = static_cast<int>(std::floor(x - off));
    for (int i = rx - 1; i <= rx + 2; ++i) {
      float dx = x - (static_cast<float>(i) + off), dy = (y - static_cast<float>(j)) / sy * 0.866f;
      float d = std::sqrt(dx * dx + dy * dy);
      // f1 must move to f2 before it is overwritten, or the second nearest distance would be lost.
      // The hexagon borders are where the two are equal.
      if (d < f1) {
        f2 = f1;
        f1 = d;
        bc = i;
        br = j;
      } else if (d < f2) {
        f2 = d;
      }
    }
  }
  float edge = f2 - f1;
  float tile = SmoothStep(0.04f, 0.12f, edge);
  float grain = Fbm(u, v, 32, 3, 71);
  uint32_t id = Hash2(Mod(bc, cols), Mod(br, rows), 72);
  float h = tile * (0.8f + 0.1f * HashUnit(id) + 0.05f * grain) + (1.0f - tile) * 0.1f;
  Rgb c = Mix(Hex(0x1f6f78), Hex(0x58b8b0), Clamp01(HashUnit(id) * 0.7f + 0.3f * grain));
  return {h, Mix(Hex(0x15191c), c, tile)};
}

Surface Dunes(float u, float v) {
  float warp = Fbm(u, v, 3, 3, 81);
  // Twelve whole ripples fit along v, so the phase advances by a whole number from one edge to the
  // other.
  float phase = Frac(v * 12.0f + 0.6f * warp + 0.05f * Fbm(u, v, 12, 2, 82));
  // Both branches give 1 at phase 0.7, and the ends give 0, so the height does not jump when the
  // phase wraps. Phases 0.35 and 0.85 both lie halfway up.
  float ripple = phase < 0.7f ? phase / 0.7f : (1.0f - phase) / 0.3f;  // gentle windward, steep lee side
  ripple = ripple * ripple * (3.0f - 2.0f * ripple);
  float speck = Fbm(u, v, 128, 2, 83);
  float h = 0.85f * ripple + 0.15f * (0.5f + 0.5f * Fbm(u, v, 4, 3, 84));
  Rgb c = Mix(Hex(0xb8925a), Hex(0xe8cf98), Clamp01(0.3f + 0.6f * ripple + 0.2f * speck));
  return {h, c};
}

Surface Plates(float u, float v) {
  const int n = 4;
  float x = u * n, y = v * n;
  float lx = Frac(x), ly = Frac(y);
  float e = EdgeDistance(lx, ly, n, n);
  float seam = SmoothStep(0.002f, 0.007f, e);
  // Rivets near the panel corners.
  float rivet = 0.0f;
  for (float cx : {0.08f, 0.92f})
    for (float cy : {0.08f, 0.92f}) {
      // Division by n brings the distance into texture units to match the radius of 0.007. A rivet
      // centre is 0.08 / 4 = 0.02 from the panel edge, so the rivet stays clear of the seam.
      float dx = (lx - cx) / n, dy = (ly - cy) / n;
      float d = std::sqrt(dx * dx + dy * dy);
      rivet = std::max(rivet, Clamp01(1.0f - d / 0.007f));
    }
  // Turns the cone into a rounded head: halfway out, 0.5 becomes 0.71.
  rivet = std::sqrt(rivet);
  float brushed = FbmAniso(u, v, 4, 96, 3, 91);
  uint32_t id = Hash2(Mod(static_cast<int>(std::floor(x)), n), Mod(static_cast<int>(std::floor(y)), n), 92);
  float h = 0.15f + 0.6f * seam + 0.25f * rivet + 0.02f * brushed;
  Rgb steel = Mix(Hex(0x6d7278), Hex(0xa9afb5), Clamp01(0.5f + 0.5f * brushed + 0.2f * (HashUnit(id) - 0.5f)));
  steel = Mix(steel, Grey(0.85f), rivet * 0.6f);
  return {h, Mix(Hex(0x202326), steel, seam)};
}

// Rectangular panels from a fixed recursive split of the unit square.
Surface Panels(float u, float v) {
  float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
  // Panels are numbered like a binary heap: the root is 1 and the children of k are 2k and 2k + 1.
  // Five splits end in a number from 32 to 63 that is unique to the panel.
  uint32_t node = 1;
  for (int depth = 0; depth < 5; ++depth) {
    // The hash takes only the node and depth, not u or v, so points in the same part get the same
    // cut and agree on the panel's borders.
    uint32_t h = Hash2(static_cast<int>(node), depth, 101);
    float t = 0.3f + 0.4f * HashUnit(h);
    // The split direction would alternate with depth, but a hash bit can flip it.
    bool splitX = ((depth + (h >> 3)) & 1U) == 0;
    if (splitX) {
      float m = x0 + (x1 - x0) * t;
      if (u < m) { x1 = m; node = node * 2; } else { x0 = m; node = node * 2 + 1; }
    } else {
      float m = y0 + (y1 - y0) * t;
      if (v < m) { y1 = m; node = node * 2; } else { y0 = m; node = node * 2 + 1; }
    }
  }
  float e = std::min(std::min(u - x0, x1 - u), std::min(v - y0, y1 - v));
  float groove = SmoothStep(0.003f, 0.008f, e);
  uint32_t id = Hash(node * 2654435761U);
  float level = 0.55f + 0.4f * HashUnit(id);
  float grain = Fbm(u, v, 32, 3, 102);
  float h = groove * level + 0.03f * grain;
  Rgb c = Mix(Hex(0x1e3b2c), Hex(0x4f7a5c), Clamp01(HashUnit(id) * 0.8f + 0.2f * grain));
  // Thin light trace lines along some panels.
  float trace = SmoothStep(0.0015f, 0.0f, std::fabs(v - (y0 + y1) * 0.5f)) * ((id >> 5) & 1U);
  c = Mix(c, Hex(0xc8a850), trace * groove);
  return {h + 0.05f * trace, Mix(Hex(0x0b120e), c, groove)};
}

Surface Bark(float u, float v) {
  float warp = Fbm(u, v, 2, 4, 111);
  // Fourteen ridges across u, a whole number so that they meet at the edges. The noise bends them,
  // and the square root in h widens the crests and narrows the furrows.
  float ridges = std::fabs(std::sin(kPi * (u * 14.0f + 0.8f * warp)));
  float fibres = FbmAniso(u, v, 24, 3, 3, 112);
  float h = Clamp01(std::pow(ridges, 0.5f) * 0.8f + 0.2f * (0.5f + 0.5f * fibres));
  Rgb c = Mix(Hex(0x2a1c12), Hex(0x7a5a3e), Clamp01(h * 0.9f + 0.2f * fibres));
  return {h, c};
}

Surface Tread(float u, float v) {
  const int n = 12;
  float x = u * n, y = v * n;
  int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  float lx = x - cx - 0.5f, ly = y - cy - 0.5f;
  bool flip = ((cx + cy) & 1) != 0;
  // An elongated diamond along one diagonal, the next cell along the other.
  float ax = flip ? lx : -lx;
  float along = (ax + ly) * 0.7071f, across = (ax - ly) * 0.7071f;
  // d is 1 on the outline of a diamond 0.4 long and 0.13 wide, each measured from the centre in
  // cell units.
  float d = std::fabs(along) / 0.4f + std::fabs(across) / 0.13f;
  float bump = SmoothStep(1.15f, 0.85f, d);
  float brushed = FbmAniso(u, v, 8, 128, 2, 121);
  float h = 0.2f + 0.7f * bump + 0.03f * brushed;
  Rgb c = Mix(Hex(0x6a7076), Hex(0xd4d9dd), Clamp01(0.3f + 0.35f * brushed + 0.5f * bump));
  float rim = 4.0f * bump * (1.0f - bump);  // the diamonds' flanks catch less light
  return {h, Scale(c, 1.0f - 0.35f * rim)};
}

Surface Blobs(float u, float v) {
  Cell a = Worley(u, v, 9, 131);
  Cell b = Worley(u + 0.37f, v + 0.21f, 14, 132);
  // Where centres of both layers coincide the sum is 0.75 + 0.35 = 1.1, hence the clamp.
  float h = Clamp01(std::exp(-a.f1 * a.f1 * 5.0f) * 0.75f + std::exp(-b.f1 * b.f1 * 6.0f) * 0.35f);
  float n = Fbm(u, v, 16, 3, 133);
  Rgb c = Mix(Hex(0x2a1438), Hex(0xb067c0), Clamp01(h + 0.15f * n));
  return {h, c};
}

Surface Slabs(float u, float v) {
  Cell cell = Worley(u, v, 4, 141, 0.7f);
  float grout = SmoothStep(0.015f, 0.06f, cell.f2 - cell.f1);
  float n = Fbm(u, v, 8, 5, 142);
  // One constant per slab, between -0.05 and 0.05, so it raises or lowers the slab as a whole
  // rather than sloping it. Doubled, it also makes higher slabs lighter.
  float tilt = 0.1f * (HashUnit(cell.id) - 0.5f);
  float h = grout * (0.75f + 0.12f * n + tilt) + (1.0f - grout) * 0.1f;
  Rgb c = Mix(Hex(0x9a7a56), Hex(0xd4b88c), Clamp01(0.5f + 0.6f * n + tilt * 2.0f));
  return {h, Mix(Hex(0x3a3026), c, grout)};
}

Surface Microbial(float u, float v) {
  Cell cell = Worley(u, v, 8, 151);
  float wall = SmoothStep(0.12f, 0.0f, cell.f2 - cell.f1);
  float nucleus = SmoothStep(0.2f, 0.08f, cell.f1);
  float n = Fbm(u, v, 16, 3, 152);
  float h = Clamp01(0.35f + 0.45f * wall + 0.35f * nucleus + 0.1f * n);
  Rgb inside = Mix(Hex(0x3f6a1c), Hex(0x8fbf3a), Clamp01(0.5f + 0.5f * n));
  Rgb c = Mix(inside, Hex(0xd8e070), wall * 0.8f);
  // Applied after the wall colour so that the nucleus tint lies on top.
  c = Mix(c, Hex(0x6a2a50), nucleus * 0.7f);
  return {h, c};
}

Surface Grassy(float u, float v) {
  float wu = u + 0.03f * Fbm(u, v, 4, 3, 161), wv = v + 0.03f * Fbm(u, v, 4, 3, 162);
  Cell cell = Worley(wu, wv, 5, 163);
  float fissure = SmoothStep(0.0f, 0.05f, cell.f2 - cell.f1);
  float blades = Fbm(u, v, 128, 2, 164);
  float clumps = Fbm(u, v, 8, 4, 165);
  float h = fissure * (0.7f + 0.15f * clumps + 0.1f * blades) + (1.0f - fissure) * 0.05f;
  Rgb grass = Mix(Hex(0x3f5a1a), Hex(0x8fa03a), Clamp01(0.5f + 0.6f * clumps + 0.3f * blades));
  grass = Mix(grass, Hex(0x9c8a4a), Clamp01(Fbm(u, v, 6, 3, 166)));  // dry patches
  return {h, Mix(Hex(0x2a1f14), grass, fissure)};
}

Surface Lakes(float u, float v) {
  float t = 0.5f + 0.5f * Fbm(u, v, 4, 6, 171, 0.52f);
  const float water = 0.45f;
  // Everything below the water level is raised to it, which gives a flat surface and straight
  // normals there. The colour still uses t, so it can darken with depth.
  float h = std::max(t, water);
  Rgb c;
  if (t < water) {
    c = Mix(Hex(0x0c3048), Hex(0x2f7a8a), SmoothStep(water - 0.15f, water, t));
  } else if (t < water + 0.02f) {
    c = Hex(0xc8b47c);  // shore
  } else {
    float g = SmoothStep(water, 0.75f, t);
    c = Mix(Hex(0x4a7a2a), Hex(0x6a5a40), g);
    c = Mix(c, Hex(0xb0aca0), SmoothStep(0.72f, 0.85f, t));
    c = Scale(c, 0.9f + 0.2f * Fbm(u, v, 64, 2, 172));
  }
  return {h, c};
}

Surface Cement(float u, float v) {
  float n = Fbm(u, v, 8, 6, 181);
  Cell pores = Worley(u, v, 48, 182);
  // Only pores whose hash is above 0.6 become pits; the others leave the surface unchanged.
  float pit = SmoothStep(0.18f, 0.05f, pores.f1) * (HashUnit(pores.id) > 0.6f ? 1.0f : 0.0f);
  float h = Clamp01(0.6f + 0.2f * n - 0.4f * pit);
  Rgb c = Mix(Hex(0x8a8984), Hex(0xc4c2bb), Clamp01(0.5f + 0.7f * n));
  c = Mix(c, Hex(0x55534e), pit * 0.8f);
  return {h, c};
}

Surface Water(float u, float v) {
  // Waves with whole numbers of crests per unit, so they tile.
  static const float kWaves[][4] = {{3, 1, 0.30f, 0.0f}, {-2, 3, 0.22f, 1.3f}, {5, -4, 0.12f, 2.1f},
                                    {7, 6, 0.08f, 0.7f}, {-9, 4, 0.05f, 2.9f}};
  float h = 0.0f;
  // Each row holds the crests along u, the crests along v, the amplitude and the phase offset.
  for (const auto& w : kWaves) h += w[2] * std::sin(2.0f * kPi * (w[0] * u + w[1] * v) + w[3]);
  h += 0.06f * Fbm(u, v, 16, 3, 191);
  // The amplitudes add up to 0.77, so the waves alone stay within 0.5 plus or minus 0.462 and the
  // clamps rarely have to cut a crest.
  h = 0.5f + 0.6f * h;
  return {Clamp01(h), Mix(Hex(0x103850), Hex(0x3a8aa0), Clamp01(h))};
}

struct Style {
  const char* name;
  Surface (*fn)(float, float);
  float relief;  // normal-map steepness
};

// The names accepted by BuildMaterialSet, matched exactly and with case.
const Style kStyles[] = {
    {"woven", Woven, 1.2f},   {"bricks", Bricks, 1.5f},  {"cobbles", Cobbles, 1.4f},
    {"rock", Rock, 1.2f},     {"lava", Lava, 1.4f},      {"scales", Scales, 1.3f},
    {"hex", HexTiles, 1.5f},       {"dunes", Dunes, 0.8f},    {"plates", Plates, 1.5f},
    {"panels", Panels, 1.6f}, {"bark", Bark, 1.3f},      {"tread", Tread, 1.4f},
    {"blobs", Blobs, 1.1f},   {"slabs", Slabs, 1.2f},    {"microbial", Microbial, 1.2f},
    {"grassy", Grassy, 1.2f}, {"lakes", Lakes, 1.8f},    {"cement", Cement, 0.9f},
    {"water", Water, 0.8f},
};

}  // namespace

// Fills the three square images of one material. An unknown style returns false and leaves out
// untouched. size must not be negative, since it is converted to size_t.
bool BuildMaterialSet(const std::string& style, int size, MaterialSet* out) {
  const Style* s = nullptr;
  for (const Style& st : kStyles)
    if (style == st.name) s = &st;
  if (!s) return false;
  // The heights are kept separately because a normal needs neighbours on all four sides, including
  // ones the first pass has not reached yet. The cast comes before the multiplication so that a
  // large size does not overflow int.
  std::vector<float> height(static_cast<size_t>(size) * size);
  out->diffuse = Image(size, size);
  out->bump = Image(size, size);
  out->normal = Image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples pixel centres: a size of 4 gives 0.125, 0.375, 0.625 and 0.875. No sample falls on
      // the edge, so the first and last columns are not duplicates when the texture repeats.
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      Surface sf = s->fn(u, v);
      // Some styles can go past 1: a Panels trace may add 0.05 to a level near 0.95.
      height[static_cast<size_t>(y) * size + x] = Clamp01(sf.h);
      out->diffuse.at(x, y) = sf.c;
      out->bump.at(x, y) = Grey(Clamp01(sf.h));
    }
  // Slopes per pixel, scaled so that the steepness does not depend on the size.
  float k = s->relief * static_cast<float>(size) / 16.0f;
  // Reads wrap around, so x = -1 returns the last column and the normals continue across the seam
  // of a repeated texture.
  auto H = [&](int x, int y) { return height[static_cast<size_t>(Mod(y, size)) * size + Mod(x, size)]; };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = (H(x + 1, y) - H(x - 1, y)) * 0.5f;
      float dyUp = (H(x, y - 1) - H(x, y + 1)) * 0.5f;  // rows run down the image
      // The normal leans away from the rise: ground climbing to the right gives a negative nx.
      // With nz fixed at 1 the length is at least 1, so the division below cannot be by zero.
      float nx = -dx * k, ny = -dyUp * k, nz = 1.0f;
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      // Maps components from -1..1 to 0..1; flat ground becomes (0.5, 0.5, 1).
      out->normal.at(x, y) = Rgb{nx / len * 0.5f + 0.5f, ny / len * 0.5f + 0.5f, nz / len * 0.5f + 0.5f};
    }
  return true;
}

namespace {

Rgb Asphalt(float u, float v) {
  Cell stones = Worley(u, v, 96, 201);
  float n = Fbm(u, v, 8, 4, 202);
  float stone = SmoothStep(0.45f, 0.25f, stones.f1);
  Rgb base = Grey(0.18f + 0.05f * n);
  Rgb aggregate = Grey(0.25f + 0.35f * HashUnit(stones.id));
  Rgb c = Mix(base, aggregate, stone * 0.8f);
  // Subtracting 0.2 before clamping limits the stains to the strongest noise, and the factor 0.5
  // keeps them half transparent at most.
  return Mix(c, Hex(0x101010), Clamp01(Fbm(u, v, 4, 3, 203) - 0.2f) * 0.5f);  // oil stains
}

Rgb Paving(float u, float v) {
  const int n = 6;
  float x = u * n, y = v * n;
  int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  float e = EdgeDistance(x - cx, y - cy, n, n);
  float tile = SmoothStep(0.003f, 0.008f, e);
  uint32_t id = Hash2(Mod(cx, n), Mod(cy, n), 211);
  float grain = Fbm(u, v, 32, 4, 212);
  Rgb stone = Mix(Hex(0x7a746a), Hex(0xb4ab98), Clamp01(HashUnit(id) * 0.6f + 0.4f + 0.4f * grain));
  return Mix(Hex(0x3a362f), stone, tile);
}

Rgb MossRock(float u, float v) {
  float rock = Fbm(u, v, 6, 6, 221);
  float moss = SmoothStep(0.0f, 0.25f, Fbm(u, v, 4, 4, 222) + 0.1f * rock);
  Rgb r = Mix(Hex(0x4e4a46), Hex(0x9a948a), Clamp01(0.5f + 0.8f * rock));
  Rgb m = Mix(Hex(0x2f4a18), Hex(0x6a8a2a), Clamp01(0.5f + Fbm(u, v, 32, 2, 223)));
  return Mix(r, m, moss);
}

Rgb Planks(float u, float v) {
  const int n = 6;
  float x = u * n;
  int plank = static_cast<int>(std::floor(x));
  // Each plank slides by its own amount, so the end joints do not line up. The second hash
  // argument, 0 here and 1 for the tone, keeps the two values independent.
  float shift = HashUnit(Hash2(Mod(plank, n), 0, 231));
  float y = Frac(v + shift);
  // A product, so either joint alone is enough to darken the point. The first width is in texture
  // units and the second in plank widths: 0.02 / 6 is about 0.0033, close to 0.004.
  float joint = SmoothStep(0.0f, 0.004f, std::min(y, 1.0f - y)) *
                SmoothStep(0.0f, 0.02f, std::min(Frac(x), 1.0f - Frac(x)));
  float grain = std::sin((Frac(x) * 22.0f + 3.0f * FbmAniso(u, v, 6, 1, 3, 232)) * kPi);
  float tone = HashUnit(Hash2(Mod(plank, n), 1, 233));
  Rgb wood = Mix(Hex(0x6a4222), Hex(0xb07a44), Clamp01(0.3f + 0.4f * tone + 0.2f * grain));
  return Mix(Hex(0x1e140c), wood, joint);
}

Rgb Ceramic(float u, float v) {
  const int n = 8;
  float x = u * n, y = v * n;
  int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  float e = EdgeDistance(x - cx, y - cy, n, n);
  float tile = SmoothStep(0.002f, 0.005f, e);
  // The even cell count lets the two colours keep alternating across the texture edge.
  Rgb glaze = ((cx + cy) & 1) ? Hex(0x2a5a9a) : Hex(0xe6e8ea);
  float sheen = 0.08f * Fbm(u, v, 16, 2, 241);
  return Mix(Grey(0.75f), Add(glaze, Grey(sheen)), tile);
}

Rgb Brushed(float u, float v) {
  float b = FbmAniso(u, v, 2, 128, 4, 251);
  float swirl = Fbm(u, v, 4, 3, 252);
  return Mix(Hex(0x72787e), Hex(0xc8ced4), Clamp01(0.5f + 0.6f * b + 0.2f * swirl));
}

Rgb PaintRust(float u, float v) {
  float n = Fbm(u, v, 4, 6, 261);
  float rust = SmoothStep(0.15f, 0.3f, n);
  float scratches = SmoothStep(0.6f, 0.9f, std::fabs(FbmAniso(u, v, 3, 40, 3, 262))) * 0.8f;
  Rgb paint = Mix(Hex(0x234a7a), Hex(0x3a6aa0), Clamp01(0.5f + Fbm(u, v, 32, 2, 263)));
  Rgb r = Mix(Hex(0x5a2a10), Hex(0xa8581c), Clamp01(0.5f + 0.8f * Fbm(u, v, 24, 3, 264)));
  // Scratches count less where rust is already present, and the larger value wins, so the blend
  // stays within 0..1.
  Rgb c = Mix(paint, r, std::max(rust, scratches * (1.0f - rust)));
  return c;
}

Rgb OldRust(float u, float v) {
  float n = Fbm(u, v, 6, 6, 271);
  Rgb r = Mix(Hex(0x3c1a0a), Hex(0xb0622a), Clamp01(0.5f + 0.9f * n));
  // Full paint where the noise is below -0.12 and none above -0.05; the rest is bare rust.
  float paint = SmoothStep(0.25f, 0.18f, Fbm(u, v, 3, 5, 272) + 0.3f);
  Rgb red = Mix(Hex(0x8a1a14), Hex(0xb03020), Clamp01(0.5f + Fbm(u, v, 32, 2, 273)));
  return Mix(r, red, paint);
}

Rgb Dumpster(float u, float v) {
  float blotch = Fbm(u, v, 5, 5, 281);
  Rgb paint = Mix(Hex(0x1e4a2a), Hex(0x2f6a3c), Clamp01(0.5f + Fbm(u, v, 24, 2, 282)));
  Rgb stain = Mix(Hex(0x2a2a1c), Hex(0x4a3a24), Clamp01(0.5f + Fbm(u, v, 16, 2, 283)));
  float streaks = SmoothStep(0.3f, 0.7f, 0.5f + FbmAniso(u, v, 24, 2, 3, 284));
  // Blotches and streaks can add up to 0.8 + 0.25 = 1.05, hence the clamp.
  return Mix(paint, stain, Clamp01(SmoothStep(0.05f, 0.35f, blotch) * 0.8f + streaks * 0.25f));
}

Rgb NoiseGrey(float u, float v) { return Grey(Clamp01(0.5f + 0.9f * Fbm(u, v, 8, 6, 291, 0.55f))); }

Rgb PlasticGrooves(float u, float v) {
  // The value is 0 in the middle of each of the 24 bands and 1 at its ends, so the dark groove
  // runs along the middle.
  float groove = SmoothStep(0.15f, 0.35f, std::fabs(Frac(v * 24.0f) - 0.5f) * 2.0f);
  float n = Fbm(u, v, 16, 3, 301);
  Rgb plastic = Mix(Hex(0x1c4a9a), Hex(0x3a78d0), Clamp01(0.5f + 0.3f * n));
  return Mix(Scale(plastic, 0.45f), plastic, groove);
}

// Shared by the two-colour furs. The patches use seed + 7 to differ from the streaks, so callers'
// seeds must be spaced to avoid meeting that number.
Rgb FurTone(float u, float v, Rgb dark, Rgb light, uint32_t seed) {
  float streaks = FbmAniso(u, v, 6, 48, 4, seed);
  float patches = Fbm(u, v, 3, 4, seed + 7);
  return Mix(dark, light, Clamp01(0.5f + 0.7f * streaks + 0.5f * patches));
}

Rgb FurWarm(float u, float v) { return FurTone(u, v, Hex(0x5a2e10), Hex(0xe0a050), 311); }
Rgb FurCore(float u, float v) { return FurTone(u, v, Hex(0x6a1a08), Hex(0xff8a20), 321); }
Rgb FurMem(float u, float v) { return FurTone(u, v, Hex(0x0e3a1a), Hex(0x5ae070), 331); }
Rgb FurBlue(float u, float v) { return FurTone(u, v, Hex(0x0a1a3a), Hex(0x6ac0f0), 351); }
Rgb FurMulti(float u, float v) {
  float hue = Fbm(u, v, 2, 3, 341);
  Rgb a = Mix(Hex(0xd02a6a), Hex(0x2a8ad0), Clamp01(0.5f + hue));
  // The dark tone is the same hue at 35 percent, so streaks change the brightness and not the
  // colour.
  return Mix(Scale(a, 0.35f), a, Clamp01(0.5f + 0.8f * FbmAniso(u, v, 6, 48, 3, 342)));
}

struct Flat {
  const char* name;
  Rgb (*fn)(float, float);
};

// Colour-only styles for BuildSurface. Names here are separate from those in kStyles, and neither
// function looks in the other's table.
const Flat kFlats[] = {
    {"asphalt", Asphalt},     {"paving", Paving},     {"mossrock", MossRock},   {"planks", Planks},
    {"ceramic", Ceramic},     {"brushed", Brushed},   {"paintrust", PaintRust}, {"oldrust", OldRust},
    {"dumpster", Dumpster},   {"noise", NoiseGrey},   {"plastic_grooves", PlasticGrooves},
    {"fur_warm", FurWarm},    {"fur_core", FurCore},  {"fur_mem", FurMem},      {"fur_multi", FurMulti},
    {"fur_blue", FurBlue},
};

}  // namespace

// Fills one colour image, which need not be square. The first matching name ends the search, and
// an unknown style returns false with out unchanged.
bool BuildSurface(const std::string& style, int width, int height, Image* out) {
  for (const Flat& f : kFlats) {
    if (style == f.name) {
      *out = Image(width, height);
      // The image must already have its final size here, since Shade is given only the function.
      out->Shade(f.fn);
      return true;
    }
  }
  return false;
}

}  // namespace assetgen
