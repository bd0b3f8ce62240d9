/*
 * Checks the fur layer images texel by texel against an independent replay of the random picks.
 * Each fill seeds its generator with its number of picks, so PickedTexels can predict where hair
 * must land, and HairTexels reads the actual places back from the alpha channel. One hair texel
 * and one background texel are then compared by exact colour for selected layers. The generator,
 * the coordinate scaling and the choice of a layer for a shell have their own checks, and the
 * replay relies on the first two.
 */
#include "fur_layer_pixels.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Channels are int rather than uint8_t, so a failed comparison deals in numbers and the table rows
// need no casts.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Rgba At(const std::vector<uint8_t> &image, int size, int x, int y) {
  // Four bytes a texel, rows stored one after the other without padding.
  const uint8_t *p = image.data() + 4 * (y * size + x);
  return Rgba{p[0], p[1], p[2], p[3]};
}

// Texel indices whose alpha is not 0 (the hair).
std::set<int> HairTexels(const std::vector<uint8_t> &image) {
  // This works only while hair alpha stays above 0; the faintest hair tested has alpha 12.
  std::set<int> hair;
  for (size_t i = 0; i < image.size() / 4; ++i)
    if (image[4 * i + 3] != 0) hair.insert(static_cast<int>(i));
  return hair;
}

// Where `picks` picks seeded with `picks` land.
std::set<int> PickedTexels(int picks, int size) {
  // The draw order matters: x takes the first number of each pair and y the second. Swapping them
  // would mirror the expected places. Picks that hit the same texel collapse in the set, so it can
  // hold fewer entries than picks.
  FurRandom random;
  random.seed(static_cast<uint32_t>(picks));
  std::set<int> texels;
  for (int k = 0; k < picks; ++k) {
    int x = FurTexelCoordinate(random.next(), size);
    int y = FurTexelCoordinate(random.next(), size);
    texels.insert(y * size + x);
  }
  return texels;
}

TEST(FurRandom, FollowsTheRunTimeLibraryRule) {
  FurRandom random;
  // 41, 18467 and 6334 are what rand() of the Windows C run time returns after srand(1).
  random.seed(1);
  EXPECT_EQ(41, random.next());
  EXPECT_EQ(18467, random.next());
  EXPECT_EQ(6334, random.next());
  random.seed(1);
  EXPECT_EQ(41, random.next()) << "the same seed gives the same sequence";
  // Coordinates: draw x size / 32768, truncated, always inside the image.
  EXPECT_EQ(0, FurTexelCoordinate(0, 512));
  // 63 x 512 / 32768 is 0.98 and truncates to 0; 64 is the first draw to reach 1.
  EXPECT_EQ(0, FurTexelCoordinate(63, 512));
  EXPECT_EQ(1, FurTexelCoordinate(64, 512));
  EXPECT_EQ(511, FurTexelCoordinate(32767, 512));
  EXPECT_EQ(255, FurTexelCoordinate(32767, 256));
  EXPECT_EQ(99, FurTexelCoordinate(32767, 100));
}

TEST(FurLayerPixels, StandardSetXtreme) {
  const int size = 512, layers = 20, dots = 150000;
  struct Row {
    int layer;
    Rgba hair, background;
  };
  // The rows fit alpha = 1 - layer / layers and a background of layer / layers with a floor of
  // 0.2, truncated to bytes: layer 2 gives 0.9 x 255 = 229 and 0.2 x 255 = 51, layer 19 gives 12
  // and 242.
  const Row rows[] = {
      {0, {150, 150, 150, 255}, {51, 51, 51, 0}},
      {2, {150, 150, 150, 229}, {51, 51, 51, 0}},
      {10, {150, 150, 150, 127}, {127, 127, 127, 0}},
      {19, {150, 150, 150, 12}, {242, 242, 242, 0}},
  };
  const std::set<int> expectedHair = PickedTexels(dots, size);
  std::vector<uint8_t> image(size * size * 4);
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "layer " << row.layer);
    FillStandardFurLayer(image.data(), size, row.layer, layers, dots, true);
    EXPECT_EQ(expectedHair, HairTexels(image)) << "same hair places on every layer";
    // The set is ordered, so this is the lowest hair index; % size and / size turn it back into x
    // and y.
    int hair = *expectedHair.begin();
    EXPECT_EQ(row.hair, At(image, size, hair % size, hair / size));
    // The search for a bare texel must end: 150000 picks cannot cover 512 x 512 = 262144 texels.
    int y = 0, x = 0;
    while (expectedHair.count(y * size + x)) ++x;
    EXPECT_EQ(row.background, At(image, size, x, y));
  }
  FillStandardFurLayer(image.data(), size, 0, layers, dots, false);
  int hair = *expectedHair.begin();
  EXPECT_EQ((Rgba{240, 240, 240, 255}), At(image, size, hair % size, hair / size))
      << "grey 240 without Xtreme";
}

TEST(FurLayerPixels, GenericSetThinsOut) {
  const int size = 256, layers = 12, dots = 30000;
  struct Row {
    int layer;
    int picks;  // also the seed
    Rgba hair, background;
  };
  // Fewer picks also mean another seed, so hair places differ between layers: layer 6 has 30000 x
  // (1 - 6/12) = 15000. Hair grey follows layer / layers down to 0, while the background stops at
  // 0.1 x 255 = 25.
  const Row rows[] = {
      {0, 30000, {0, 0, 0, 255}, {25, 25, 25, 0}},
      {6, 15000, {127, 127, 127, 127}, {127, 127, 127, 0}},
      // 30000 x (1 - 11/12) is 2499.9995 in float: 2499 picks.
      {11, 2499, {233, 233, 233, 21}, {233, 233, 233, 0}},
  };
  // The image is reused for the rows, so a fill that left texels of the layer before it would show
  // up as extra hair.
  std::vector<uint8_t> image(size * size * 4);
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "layer " << row.layer);
    FillGenericFurLayer(image.data(), size, row.layer, layers, dots);
    const std::set<int> expected = PickedTexels(row.picks, size);
    EXPECT_EQ(expected, HairTexels(image));
    int hair = *expected.begin();
    EXPECT_EQ(row.hair, At(image, size, hair % size, hair / size));
    int x = 0;
    while (expected.count(x)) ++x;
    EXPECT_EQ(row.background, At(image, size, x, 0));
  }
}

TEST(FurLayerPixels, TessSetDarkOpaqueHairInsideBrightTransparentOutside) {
  const int size = 512, layers = 10, dots = 140000;
  struct Row {
    int layer;
    Rgba hair, background;
  };
  // Hair takes the grey layer / layers and alpha 1 - layer / layers: layer 9 gives 229 and 25.
  // Unlike the hair, the background is held at 51 or above.
  const Row rows[] = {
      {0, {0, 0, 0, 255}, {51, 51, 51, 0}},
      {1, {25, 25, 25, 229}, {51, 51, 51, 0}},
      // c = 1 - 0.8 is 0.19999999 in float: hair grey 50 below the 0.2 floor.
      {2, {50, 50, 50, 204}, {51, 51, 51, 0}},
      {5, {127, 127, 127, 127}, {127, 127, 127, 0}},
      {9, {229, 229, 229, 25}, {229, 229, 229, 0}},
  };
  const std::set<int> expectedHair = PickedTexels(dots, size);
  std::vector<uint8_t> image(size * size * 4);
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "layer " << row.layer);
    FillTessFurLayer(image.data(), size, row.layer, layers, dots);
    EXPECT_EQ(expectedHair, HairTexels(image)) << "every pick on every layer";
    const int hair = *expectedHair.begin();
    EXPECT_EQ(row.hair, At(image, size, hair % size, hair / size));
    int x = 0;
    while (expectedHair.count(x)) ++x;
    EXPECT_EQ(row.background, At(image, size, x, 0));
  }
}

TEST(FurLayerPixels, ShellToLayer) {
  struct Row {
    int shell, shells, layers, expected;
  };
  // The layer is shell x layers / shells, truncated: 3 x 40 / 100 = 1.2 gives 1, and 199 x 20 /
  // 200 = 19.9 gives 19. A shell count of 0 must give layer 0 instead of dividing.
  const Row rows[] = {
      {0, 200, 20, 0},   {9, 200, 20, 0},   {10, 200, 20, 1}, {19, 200, 20, 1},
      {199, 200, 20, 19}, {0, 100, 40, 0},  {1, 100, 40, 0},  {3, 100, 40, 1},
      {99, 100, 40, 39}, {59, 60, 20, 19},  {5, 0, 20, 0},
      // The tessellated torus: 100 shells over 10 layers, ten shells each.
      {9, 100, 10, 0},   {10, 100, 10, 1},  {29, 100, 10, 2}, {30, 100, 10, 3},
      {69, 100, 10, 6},  {70, 100, 10, 7},  {99, 100, 10, 9},
  };
  for (const Row &row : rows)
    EXPECT_EQ(row.expected, FurLayerForShell(row.shell, row.shells, row.layers))
        << row.shell << " of " << row.shells << " over " << row.layers;
}

}  // namespace
