/*
 * Cooks small grid sheets into cloth meshes, then checks both the mesh data and cloths simulated
 * from it. A grid goes through CookGrid into a ClothMesh, a World turns that into a Cloth, and the
 * tests step the world by 0.005 s and compare vertex positions with limits worked out from the
 * grid's size. The ClothMesh tests need no world: they count constraints, write and read back the
 * bytes, and feed in damaged copies. Vertices are looked up by column and row through Grid::Index,
 * so the position checks rely on cooking keeping the grid's vertex order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cloth.h"
#include "cloth_mesh.h"
#include "test_scenes.h"
#include "world.h"

namespace physics {
namespace {

using testing::CookGrid;
using testing::Grid;
using testing::MakeGrid;

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. A failed cook is
// therefore reported here, but the caller still gets the mesh and runs on.
std::shared_ptr<ClothMesh> CookedGrid(const Grid &g) {
  auto mesh = std::make_shared<ClothMesh>();
  EXPECT_TRUE(CookGrid(g, mesh.get()));
  return mesh;
}

// A grid stood upright (its z axis turned to -y) with its top row at y = 0.
Pose Upright() { return {Quat::FromAxisAngle({1, 0, 0}, 1.5707964f), {0, 0, 0}}; }

TEST(ClothMesh, CookingFindsEdgesAndBendPairs) {
  // One 2 x 1 strip: 6 vertices, 4 triangles, 9 edges of which 3 inner.
  const Grid g = MakeGrid(2, 1, 2, 1);
  ClothMesh mesh;
  ASSERT_TRUE(CookGrid(g, &mesh));
  EXPECT_EQ(6u, mesh.VertexCount());
  EXPECT_EQ(4u, mesh.TriangleCount());
  EXPECT_EQ(9u, mesh.Stretch().size());
  // The inner edges are the two cell diagonals and the upright edge the two cells share. Each
  // joins two triangles and so gives one bend constraint.
  EXPECT_EQ(3u, mesh.Bend().size());
  for (const DistanceConstraint &c : mesh.Stretch())
    EXPECT_FLOAT_EQ(Length(g.points[c.a] - g.points[c.b]), c.rest);
}

TEST(ClothMesh, CookedBytesRoundTrip) {
  const Grid g = MakeGrid(3, 2, 6, 4);
  ClothMesh mesh;
  ASSERT_TRUE(CookGrid(g, &mesh));
  std::vector<std::uint8_t> bytes;
  mesh.Write(&bytes);
  ClothMesh back;
  ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(mesh.RestPositions(), back.RestPositions());
  EXPECT_EQ(mesh.Triangles(), back.Triangles());
  EXPECT_EQ(mesh.InverseMasses(), back.InverseMasses());
  ASSERT_EQ(mesh.Stretch().size(), back.Stretch().size());
  ASSERT_EQ(mesh.Bend().size(), back.Bend().size());
  for (std::size_t i = 0; i < mesh.Bend().size(); ++i) {
    EXPECT_EQ(mesh.Bend()[i].a, back.Bend()[i].a);
    EXPECT_EQ(mesh.Bend()[i].rest, back.Bend()[i].rest);
  }
  // Writing the copy again also covers what the comparisons above leave out, such as the stretch
  // constraints' contents: a field lost in Read would change the bytes.
  std::vector<std::uint8_t> again;
  back.Write(&again);
  EXPECT_EQ(bytes, again);
}

TEST(ClothMesh, DamagedInputIsRefused) {
  const Grid g = MakeGrid(1, 1, 1, 1);
  ClothMesh mesh;
  ASSERT_TRUE(CookGrid(g, &mesh));
  std::vector<std::uint8_t> good;
  mesh.Write(&good);
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char *note;
  };
  std::vector<Case> cases = {
      {{}, "empty"},
      {std::vector<std::uint8_t>(good.begin(), good.end() - 1), "one byte short"},
      {good, "wrong magic"},
      {good, "huge vertex count"},
      {good, "index out of range"},
      {good, "trailing byte"},
  };
  // Each case from here on spoils one thing in a good copy. The vertex count becomes 4294967295,
  // which times 16 bytes no longer fits 32 bits. The first index, at byte 20 + 16 * 4 = 84,
  // becomes 0x7F7F7F7F where 3 is the highest vertex.
  cases[2].bytes[0] ^= 0xFF;
  std::memset(&cases[3].bytes[4], 0xFF, 4);
  // The first triangle index sits after the header (20 bytes) and the
  // vertices (16 bytes each).
  std::memset(&cases[4].bytes[20 + 16 * g.points.size()], 0x7F, 4);
  cases[5].bytes.push_back(0);
  for (const Case &c : cases) {
    ClothMesh back;
    EXPECT_FALSE(back.Read(c.bytes.data(), c.bytes.size())) << c.note;
    // A refused read must also leave the mesh empty, not half filled.
    EXPECT_EQ(0u, back.VertexCount()) << c.note;
  }
  // Cooking input.
  const std::uint32_t repeated[] = {0, 0, 1};
  const std::uint32_t outside[] = {0, 1, 9};
  // The three refusals are a triangle naming vertex 0 twice, an index of 9 with four vertices, and
  // a vertex count of zero.
  EXPECT_FALSE(mesh.Cook(g.points.data(), g.points.size(), 12, nullptr, 0, repeated, 1, 12, false));
  EXPECT_FALSE(mesh.Cook(g.points.data(), g.points.size(), 12, nullptr, 0, outside, 1, 12, false));
  EXPECT_FALSE(mesh.Cook(g.points.data(), 0, 12, nullptr, 0, g.indices.data(), 1, 12, false));
}

TEST(Cloth, PinnedClothStaysFiniteAndHangsBelowItsPins) {
  const Grid g = MakeGrid(4, 3, 16, 12);
  World world;
  ClothParams params;
  params.damping = 0.9f;
  params.bendStiffness = 0.5f;
  params.thickness = 0.02f;
  Cloth *cloth = world.CreateCloth(CookedGrid(g), Upright(), params);
  ASSERT_NE(nullptr, cloth);
  // The top row (z = 0 before turning, y = 0 after).
  for (int c = 0; c <= g.cols; ++c) {
    const std::uint32_t i = g.Index(c, 0);
    ASSERT_TRUE(cloth->Pin(i, cloth->Positions()[i]));
  }
  // Gusts across the cloth, changing every 100 steps, then 10 s of calm.
  Random random(7);
  // 10000 steps are 50 s: 80 gusts over the first 40 s, then the calm in which the sheet settles
  // for the checks below.
  for (int step = 0; step < 10000; ++step) {
    if (step % 100 == 0 && step < 8000)
      cloth->Params().windAcceleration = {random.NextSigned() * 10, random.NextSigned() * 2,
                                          random.NextSigned() * 30};
    // The wind stays as last set, so it has to be cleared or the final gust would blow on to the
    // end.
    if (step == 8000) cloth->Params().windAcceleration = {};
    world.Simulate(0.005f);
    if (step % 1000 == 0) {
      for (std::size_t i = 0; i < cloth->VertexCount(); ++i)
        ASSERT_TRUE(IsFinite(cloth->Positions()[i])) << "step " << step << ", vertex " << i;
    }
  }
  float lowest = 0, sumY = 0;
  for (std::size_t i = 0; i < cloth->VertexCount(); ++i) {
    const Vec3 &p = cloth->Positions()[i];
    ASSERT_TRUE(IsFinite(p)) << "vertex " << i;
    EXPECT_LE(p.y, 1e-3f) << "vertex " << i << " above the pins";
    lowest = std::fmin(lowest, p.y);
    // Rows hanging evenly over a height of 3 average about -1.5. A mean below -1 therefore shows
    // that the sheet as a whole hangs, which the lowest vertex alone could not.
    sumY += p.y;
  }
  for (int c = 0; c <= g.cols; ++c) {
    const Vec3 &p = cloth->Positions()[g.Index(c, 0)];
    // Pins sit 4 / 16 = 0.25 apart, so column 5 must still be at x = 1.25 after all the gusts.
    EXPECT_NEAR(4.0f * c / g.cols, p.x, 1e-5f);
    EXPECT_NEAR(0.0f, p.y, 1e-5f);
  }
  // Hanging: the bottom row is about a cloth's height below, stretched by
  // at most a few per cent.
  EXPECT_LT(sumY / cloth->VertexCount(), -1.0f);
  // The lowest vertex must end between -3.15 and -2.85.
  EXPECT_GT(lowest, -3.0f * 1.05f);
  EXPECT_LT(lowest, -3.0f * 0.95f);
}

TEST(Cloth, FollowsTheKinematicColliderItIsAttachedTo) {
  const Grid g = MakeGrid(2, 2, 8, 8);
  World world;
  Collider *pole =
      world.AddCollider(Collider::MakeBox({0.05f, 2, 0.05f}, {Quat(), {0, -1, 0}}));
  pole->SetKinematic(true);
  Cloth *cloth = world.CreateCloth(CookedGrid(g), Upright(), ClothParams());
  // The left column (x = 0) lies inside the pole.
  EXPECT_EQ(g.rows + 1, cloth->AttachToCollider(pole, 0.01f));
  for (int step = 0; step < 400; ++step) {
    // The pole moves 0.005 a step from x = 0, and its last pose is step 399, hence 1.995 and not 2
    // in the check.
    pole->SetPose({Quat(), {step * 0.005f, -1, 0}});
    world.Simulate(0.005f);
  }
  for (int r = 0; r <= g.rows; ++r)
    EXPECT_NEAR(399 * 0.005f, cloth->Positions()[g.Index(0, r)].x, 1e-4f) << "row " << r;
  // Released, the pole lets go.
  ASSERT_TRUE(world.ReleaseCollider(pole));
  // Nothing is pinned here, so the corner that started at y = 0 has to fall once the attachment is
  // gone. The 200 steps give it 1 s.
  for (int step = 0; step < 200; ++step) world.Simulate(0.005f);
  EXPECT_LT(cloth->Positions()[g.Index(0, 0)].y, -0.5f);
}

TEST(Cloth, CollisionPlanesAndMotionConstraintsHold) {
  const Grid g = MakeGrid(1, 1, 4, 4);
  struct Case {
    bool plane;
    float radius;
    float floor;  // lowest y allowed
    const char *note;
  };
  const Case cases[] = {
      {true, -1, -0.5f - 0.02f - 1e-4f, "a cloth plane at y = -0.5 (thickness 0.02)"},
      {false, 0.25f, -0.25f - 1e-4f, "motion constraints of 0.25 around the start"},
  };
  for (const Case &c : cases) {
    World world;
    ClothParams params;
    params.thickness = 0.02f;
    Cloth *cloth = world.CreateCloth(CookedGrid(g), Pose(), params);  // flat at y = 0
    if (c.plane) {
      ASSERT_TRUE(cloth->AddCollisionPlane({0, 1, 0}, -0.5f));
    }
    cloth->SetMotionConstraints(c.radius);
    // 5 s leave the sheet time to drop from y = 0 to the limit under test.
    for (int step = 0; step < 1000; ++step) world.Simulate(0.005f);
    for (std::size_t i = 0; i < cloth->VertexCount(); ++i)
      EXPECT_GE(cloth->Positions()[i].y, c.floor) << c.note << ", vertex " << i;
  }
}

TEST(Cloth, RestsOnATriangleMeshCollider) {
  // A cloth dropped on a large two-triangle floor at y = -1.
  const float floor[] = {-5, -1, -5, 5, -1, -5, 5, -1, 5, -5, -1, 5};
  // Both triangles are wound so that (b - a) x (c - a) points up, towards the cloth. Their shared
  // edge runs along x = z, so the sheet, spanning 0 to 1 in x and z, lands across it.
  const std::uint32_t tris[] = {0, 2, 1, 0, 3, 2};
  auto floorMesh = std::make_shared<TriangleMesh>();
  ASSERT_TRUE(floorMesh->Build(floor, 4, 12, tris, 2, 12, false));
  World world;
  world.AddCollider(Collider::MakeMesh(floorMesh, Pose()));
  ClothParams params;
  params.thickness = 0.05f;
  Cloth *cloth = world.CreateCloth(CookedGrid(MakeGrid(1, 1, 4, 4)), Pose(), params);
  // After 10 s the sheet should lie one thickness above the floor: -1 + 0.05 = -0.95.
  for (int step = 0; step < 2000; ++step) world.Simulate(0.005f);
  for (std::size_t i = 0; i < cloth->VertexCount(); ++i)
    EXPECT_NEAR(-0.95f, cloth->Positions()[i].y, 0.02f) << "vertex " << i;
}

}  // namespace
}  // namespace physics
