#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "live_objects.h"
#include "memory_stream.h"
#include "nx_physics.h"
#include "nx_standin.h"
#include "test_scenes.h"

namespace physics {
namespace {

using testing::MemoryStream;

// Every test starts from the default machine (no hardware) and checks
// that it released everything it made.
class NxPhysics : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNxStandIn(NxStandInSettings());
    // Taken at the start rather than assumed to be zero, so objects left by an earlier test are
    // not charged to this one.
    liveAtStart_ = LiveObjectCount();
  }
  void TearDown() override {
    ResetNxStandIn();
    EXPECT_EQ(liveAtStart_, LiveObjectCount()) << "core objects leaked";
  }
  int liveAtStart_ = 0;
};

// The descriptor the benchmark starts the SDK with.
NxPhysicsSDKDesc BenchmarkSdkDesc(bool gpuRequested) {
  NxPhysicsSDKDesc d;
  d.hwPageSize = 65536;
  d.hwPageMax = 256;
  d.hwConvexMax = 2048;
  d.cookerThreadMask = 0;
  // 2 and 3 differ in bit 0, the flag that refuses hardware; it is clear when the GPU is
  // requested.
  d.flags = gpuRequested ? 2 : 3;
  d.gpuHeapSize = 128;
  d.meshCacheSize = 0xFFFFFFFF;
  return d;
}

// The launcher's probe: hardware present when both queries answer.
bool ProbeHardware() {
  NxPhysicsSDKDesc d;
  // Bit 0 is clear, so the probe can see hardware even while another SDK was created with hardware
  // refused.
  d.flags = 2;
  d.gpuHeapSize = 32;
  d.meshCacheSize = 0xFFFFFFFF;
  NxPhysicsSDK *sdk = NxCreatePhysicsSDK(0x2080400, nullptr, nullptr, d, nullptr,
                                         "3A91C4E7-5D0B-4e26-9F38-B17E64A2C05D");
  // A failed creation counts as no hardware. Past this point the SDK is released whatever the
  // queries answer.
  if (!sdk) return false;
  const bool present = sdk->getHWVersion() != NX_HW_VERSION_NONE && sdk->getNbPPUs() != 0;
  sdk->release();
  return present;
}

// The benchmark's scene: hardware when asked, else software; a failed
// hardware scene falls back to software.
NxScene *CreateScene(NxPhysicsSDK *sdk, bool hardware, NxU32 flags) {
  NxSceneDesc d;
  d.gravity = NxVec3(0, -9.8f, 0);
  d.flags = flags;
  d.simType = hardware ? NX_SIMULATION_HW : NX_SIMULATION_SW;
  NxScene *scene = sdk->createScene(d);
  if (!scene && hardware) {
    // The same descriptor is used again, so gravity and the caller's flags carry over to the
    // software scene. If this attempt fails too, the caller gets null.
    d.simType = NX_SIMULATION_SW;
    scene = sdk->createScene(d);
  }
  if (!scene) return nullptr;
  NxMaterialDesc m;
  m.restitution = 0.5f;
  m.staticFriction = 0.2f;
  m.dynamicFriction = 0.2f;
  // Material 0 is the scene's default, so changing it in place affects shapes that name no
  // material of their own.
  scene->getMaterialFromIndex(0)->loadFromDesc(m);
  // Step replaces this timing with its own; it holds only until the first Step.
  scene->setTiming(0.004f, 4, NX_TIMESTEP_FIXED);
  return scene;
}

// Advances the scene by one sub-step of dt: the step length equals the elapsed time and the
// iteration limit is 1. The fetch waits for the result, and after it the receive buffers are
// current. A failed ASSERT leaves this helper but not the calling test.
void Step(NxScene *scene, float dt) {
  scene->setTiming(dt, 1, NX_TIMESTEP_FIXED);
  scene->simulate(dt);
  scene->flushStream();
  ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
}

TEST_F(NxPhysics, HardwareSwitchChangesWhatTheSdkReports) {
  struct Case {
    int units;
    bool gpuRequested;  // the no-hardware flag cleared
    NxU32 ppus;
    NxHWVersion version;
    bool probe;
    NxSimulationType sceneType;  // of a scene asked for in hardware
    const char *note;
  };
  // The last row separates the two views: the SDK created with hardware refused reports none and
  // gives a software scene, while the probe, which does not refuse it, still finds the unit.
  const Case cases[] = {
      {0, false, 0, NX_HW_VERSION_NONE, false, NX_SIMULATION_SW, "no hardware, none asked"},
      {0, true, 0, NX_HW_VERSION_NONE, false, NX_SIMULATION_SW, "no hardware, asked"},
      {1, true, 1, NX_HW_VERSION_ATHENA_1_0, true, NX_SIMULATION_HW, "one unit, asked"},
      {2, true, 2, NX_HW_VERSION_ATHENA_1_0, true, NX_SIMULATION_HW, "two units"},
      {1, false, 0, NX_HW_VERSION_NONE, true, NX_SIMULATION_SW, "hardware present but refused"},
  };
  for (const Case &c : cases) {
    NxStandInSettings s;
    s.hardwareUnits = c.units;
    SetNxStandIn(s);
    NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr,
                                           BenchmarkSdkDesc(c.gpuRequested));
    ASSERT_NE(nullptr, sdk) << c.note;
    EXPECT_EQ(c.ppus, sdk->getNbPPUs()) << c.note;
    EXPECT_EQ(c.version, sdk->getHWVersion()) << c.note;
    // The probe creates and releases its own SDK while sdk is alive, and sdk must still work for
    // the scene below.
    EXPECT_EQ(c.probe, ProbeHardware()) << c.note;
    NxScene *scene = CreateScene(sdk, true, 0);
    ASSERT_NE(nullptr, scene) << c.note;
    EXPECT_EQ(c.sceneType, scene->getSimType()) << c.note;
    // The scene is not released by hand. Releasing the SDK must take it along, or the count in
    // TearDown would not match.
    sdk->release();
  }
}

TEST_F(NxPhysics, InjectedFailuresAndWrongVersionsAreRefused) {
  NxSDKCreateError error = NXCE_NO_ERROR;
  // The error variable starts as no error, so the code checked next must have been set by this
  // call.
  EXPECT_EQ(nullptr, NxCreatePhysicsSDK(0x02070600, nullptr, nullptr, NxPhysicsSDKDesc(), &error));
  EXPECT_EQ(NXCE_WRONG_VERSION, error);
  EXPECT_EQ(nullptr, NxGetCookingLib(0x03030000));
  NxPhysicsSDKDesc bad;
  // The page size is the one departure from a default descriptor, so the invalid descriptor error
  // can come from nothing else.
  bad.hwPageSize = 1000;
  EXPECT_EQ(nullptr, NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, bad, &error));
  EXPECT_EQ(NXCE_DESCRIPTOR_INVALID, error);

  NxStandInSettings s;
  s.failSdkCreation = true;
  SetNxStandIn(s);
  EXPECT_EQ(nullptr, NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, NxPhysicsSDKDesc(), &error));
  EXPECT_FALSE(ProbeHardware());

  // A hardware scene that fails falls back; a software one that fails does not.
  s = NxStandInSettings();
  // The settings were just reset, which drops the SDK failure; the SDK must now come up even
  // though the cooking library and hardware scenes fail.
  s.hardwareUnits = 1;
  s.failHardwareScenes = true;
  s.failCookingLib = true;
  SetNxStandIn(s);
  NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, BenchmarkSdkDesc(true));
  ASSERT_NE(nullptr, sdk);
  EXPECT_EQ(nullptr, NxGetCookingLib(NX_PHYSICS_SDK_VERSION));
  NxScene *scene = CreateScene(sdk, true, 0x4C);
  ASSERT_NE(nullptr, scene);
  EXPECT_EQ(NX_SIMULATION_SW, scene->getSimType());
  // The flags must survive the fallback from hardware to software.
  EXPECT_EQ(0x4Cu, scene->getFlags());
  sdk->release();

  // The hardware failure is still set in s, so now both attempts in CreateScene fail.
  s.failSoftwareScenes = true;
  SetNxStandIn(s);
  sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, BenchmarkSdkDesc(true));
  EXPECT_EQ(nullptr, CreateScene(sdk, true, 0));
  // A refused scene must not stay in the SDK's list.
  EXPECT_EQ(0u, sdk->getNbScenes());
  sdk->release();
}

// A plain TEST without the fixture, because ParseNxStandIn returns its settings and this test does
// not install them.
TEST(NxStandIn, EnvironmentTextsAreParsedAndCheckedProperly) {
  struct Case {
    const char *hardware, *fail, *seed;
    int units;
    bool sdk, cooking, hw, sw;
    std::uint64_t seedValue;
    bool error;
  };
  // A bad text sets the error and leaves its own field at the default (no units, seed 1) without
  // spoiling the others: "1x" gives 0 units, yet the seed beside it is read. Sixteen units are
  // accepted and 17 refused. The seed 12345678901234567890 is too large for a signed 64-bit number
  // but fits an unsigned one; twenty nines fit neither.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 0, false, false, false, false, 1, false},
      {"1", nullptr, nullptr, 1, false, false, false, false, 1, false},
      {"16", "", "0", 16, false, false, false, false, 0, false},
      {"17", nullptr, nullptr, 0, false, false, false, false, 1, true},
      {"-1", nullptr, nullptr, 0, false, false, false, false, 1, true},
      {"1x", nullptr, "12345678901234567890", 0, false, false, false, false, 12345678901234567890ull, true},
      {nullptr, "sdk,cooking", nullptr, 0, true, true, false, false, 1, false},
      {nullptr, "hw_scene,,sw_scene", "99999999999999999999", 0, false, false, true, true, 1, true},
      {nullptr, "gpu", nullptr, 0, false, false, false, false, 1, true},
  };
  for (const Case &c : cases) {
    std::string error;
    const NxStandInSettings s = ParseNxStandIn(c.hardware, c.fail, c.seed, &error);
    // Null texts are replaced by a dash, since a std::string must not be built from a null
    // pointer.
    const std::string note = std::string(c.hardware ? c.hardware : "-") + " / " +
                             (c.fail ? c.fail : "-") + " / " + (c.seed ? c.seed : "-");
    EXPECT_EQ(c.units, s.hardwareUnits) << note;
    EXPECT_EQ(c.sdk, s.failSdkCreation) << note;
    EXPECT_EQ(c.cooking, s.failCookingLib) << note;
    EXPECT_EQ(c.hw, s.failHardwareScenes) << note;
    EXPECT_EQ(c.sw, s.failSoftwareScenes) << note;
    EXPECT_EQ(c.seedValue, s.seed) << note;
    EXPECT_EQ(c.error, !error.empty()) << note << ": " << error;
  }
}

// A flag as the benchmark makes it: a plane mesh of 16-byte points cooked
// through a memory stream, stood upright beside a kinematic box pole it is
// attached to, with receive buffers three times its size.
struct Flag {
  // Four floats a vertex make the 16-byte stride that MakeFlag gives to the cooker.
  std::vector<float> points;  // x, y, z, w
  std::vector<std::uint32_t> indices;
  NxClothMesh *mesh = nullptr;
  NxCloth *cloth = nullptr;
  NxActor *pole = nullptr;
  // The cloth is given raw pointers into these vectors and the two counts below. They must not be
  // resized, and the Flag must stay where it is, while the cloth can still write to them.
  std::vector<float> positions, normals;  // 4 floats a vertex
  std::vector<std::uint32_t> receivedIndices;
  NxU32 vertexCount = 0, indexCount = 0;
};

// Builds the flag in the order the objects depend on each other: mesh, cloth, pole, attachment. It
// returns false at the first step that fails and leaves what was already made to the SDK's
// release. Nothing is cleared in f first, so it expects a fresh Flag.
bool MakeFlag(NxPhysicsSDK *sdk, NxScene *scene, float x, float y, float z, int resolution, Flag *f) {
  const float width = 25, height = 20;
  const testing::Grid g = testing::MakeGrid(width, height, resolution, resolution);
  // Centres the sheet on the origin, so x runs from -12.5 to 12.5 and z from -10 to 10. The pose
  // further down relies on that.
  for (const Vec3 &p : g.points) f->points.insert(f->points.end(), {p.x - width / 2, 0, p.z - height / 2, 1});
  f->indices = g.indices;
  NxCookingInterface *cooking = NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
  if (!cooking) return false;
  NxClothMeshDesc md;
  md.numVertices = static_cast<NxU32>(g.points.size());
  md.numTriangles = static_cast<NxU32>(f->indices.size() / 3);
  md.pointStrideBytes = 16;
  md.triangleStrideBytes = 12;
  md.vertexMassStrideBytes = md.vertexFlagStrideBytes = 4;
  md.points = f->points.data();
  md.triangles = f->indices.data();
  if (!md.isValid()) return false;
  MemoryStream stream;
  cooking->NxInitCooking();
  const bool cooked = cooking->NxCookClothMesh(md, stream);
  // Closed before the result is looked at, so that init and close stay paired when cooking fails.
  cooking->NxCloseCooking();
  if (!cooked) return false;
  // No rewind is needed: the stream appends what is stored and keeps a separate read position,
  // still at the start.
  f->mesh = sdk->createClothMesh(stream);
  if (!f->mesh) return false;

  // At resolution 50 this is 3 * 51 * 51 = 7803 vertices. The buffers are sized before their
  // addresses go into the descriptor, as a later resize could move them.
  const std::size_t capacity = 3 * g.points.size();
  f->positions.assign(capacity * 4, 0);
  f->normals.assign(capacity * 4, 0);
  f->receivedIndices.assign(3 * f->indices.size(), 0);
  NxClothDesc cd;
  cd.clothMesh = f->mesh;
  cd.globalPose.M.rotX(1.5707964f);
  // The turn about x sends the sheet's z axis to -y, so the row at z = -10 becomes the top. For x
  // = -60 and y = -10 the centre is (-47.5, 20, 0), and the flag spans x from -60 to -35 and y
  // from 10 to 30.
  cd.globalPose.t = NxVec3(x + width / 2, y + 40 - height / 2, z);
  cd.thickness = 0.02f;
  cd.density = 0.1f;
  cd.bendingStiffness = 0.5f;
  cd.stretchingStiffness = 1;
  cd.dampingCoefficient = 0.9f;
  cd.friction = 0.5f;
  cd.solverIterations = 5;
  cd.flags = NX_CLF_SELFCOLLISION | NX_CLF_GRAVITY | NX_CLF_BENDING;
  cd.meshData.verticesPosBegin = f->positions.data();
  cd.meshData.verticesNormalBegin = f->normals.data();
  // Three floats are written in every 16 bytes; the fourth keeps the 0 it was assigned above.
  cd.meshData.verticesPosByteStride = cd.meshData.verticesNormalByteStride = 16;
  cd.meshData.maxVertices = static_cast<NxU32>(capacity);
  cd.meshData.numVerticesPtr = &f->vertexCount;
  cd.meshData.indicesBegin = f->receivedIndices.data();
  cd.meshData.indicesByteStride = 4;
  cd.meshData.maxIndices = static_cast<NxU32>(f->receivedIndices.size());
  cd.meshData.numIndicesPtr = &f->indexCount;
  f->cloth = scene->createCloth(cd);
  if (!f->cloth) return false;

  NxBodyDesc body;
  NxBoxShapeDesc box;
  // Box dimensions are half sizes, so the pole is 1 wide and 40 tall. Centred at y + 20, it
  // reaches from y to y + 40, level with the top of the flag.
  box.dimensions = NxVec3(0.5f, 20, 0.5f);
  box.localPose.M.rotY(1.57f);
  NxActorDesc ad;
  ad.shapes.pushBack(&box);
  ad.body = &body;
  ad.density = 10;
  ad.globalPose.t = NxVec3(x, y + 20, z);
  f->pole = scene->createActor(ad);
  if (!f->pole) return false;
  // The body makes the actor movable; the kinematic flag then keeps gravity and the cloth's pull
  // from moving it.
  f->pole->raiseBodyFlag(NX_BF_KINEMATIC);
  // Attaching comes last because it picks the vertices that touch the shape at this moment, so
  // cloth and pole must already be in place.
  f->cloth->attachToShape(f->pole->getShapes()[0], NX_CLOTH_ATTACHMENT_TWOWAY);
  return true;
}

// Without a body the actor is static. It still counts as an actor of the scene.
NxActor *AddGround(NxScene *scene) {
  NxPlaneShapeDesc plane;
  plane.normal = NxVec3(0, 1, 0);
  plane.d = -10;
  NxActorDesc ad;
  ad.shapes.pushBack(&plane);
  return scene->createActor(ad);
}

TEST_F(NxPhysics, ClothFlagCooksThroughAStreamAndFillsItsReceiveBuffers) {
  NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, BenchmarkSdkDesc(false));
  ASSERT_NE(nullptr, sdk);
  NxScene *scene = CreateScene(sdk, false, 0x40);
  ASSERT_NE(nullptr, scene);
  ASSERT_NE(nullptr, AddGround(scene));
  Flag flag;
  ASSERT_TRUE(MakeFlag(sdk, scene, -60, -10, 0, 50, &flag));
  EXPECT_EQ(51u * 51u, flag.cloth->getNumberOfParticles());
  EXPECT_EQ(7803u, flag.positions.size() / 4) << "receive buffers of three times the vertices";
  EXPECT_EQ(1u, flag.mesh->getReferenceCount());
  for (int step = 0; step < 400; ++step) {
    flag.cloth->setWindAcceleration(NxVec3(50, 0, 250));
    Step(scene, 0.005f);
  }
  ASSERT_EQ(51u * 51u, flag.vertexCount);
  ASSERT_EQ(flag.indices.size(), flag.indexCount);
  // The indices must come back in the order they were cooked from, so the caller's own triangle
  // list stays usable.
  EXPECT_TRUE(std::equal(flag.indices.begin(), flag.indices.end(), flag.receivedIndices.begin()));
  std::vector<float> now(flag.vertexCount * 3);
  // The two layouts differ: getPositions is asked for packed triples, 12 bytes apart, while the
  // receive buffer holds four floats a vertex. Hence i * 3 on one side and i * 4 on the other.
  flag.cloth->getPositions(now.data(), 12);
  for (NxU32 i = 0; i < flag.vertexCount; ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(now[i * 3 + k], flag.positions[i * 4 + k]) << "vertex " << i;
    EXPECT_EQ(0.0f, flag.positions[i * 4 + 3]) << "w is not written";
    const float nx = flag.normals[i * 4], ny = flag.normals[i * 4 + 1], nz = flag.normals[i * 4 + 2];
    EXPECT_NEAR(1.0f, std::sqrt(nx * nx + ny * ny + nz * nz), 1e-3f) << "vertex " << i;
  }
  // The pole's edge stays on the pole (x = -60, y from 10 to 30); the rest
  // hangs and flutters, below the top of the flag, clear of the ground.
  for (int row = 0; row <= 50; ++row) {
    // Vertices run row by row, 51 to a row, so row * 51 is the vertex at the pole.
    const float *p = &flag.positions[(row * 51) * 4];
    EXPECT_NEAR(-60.0f, p[0], 1e-3f) << "row " << row;
  }
  for (NxU32 i = 0; i < flag.vertexCount; ++i) {
    EXPECT_LE(flag.positions[i * 4 + 1], 30.01f) << "vertex " << i;
    EXPECT_GE(flag.positions[i * 4 + 1], -10.0f) << "vertex " << i;
  }
  // Moving the kinematic pole carries the flag's edge.
  flag.pole->moveGlobalPosition(NxVec3(-50, 10, 0));
  // A kinematic target is reached within the next step, however far away. Here the pole covers 10
  // units in 0.005 s, and vertex 0, its topmost attached vertex, must be there too.
  Step(scene, 0.005f);
  EXPECT_NEAR(-50.0f, flag.positions[0], 1e-3f);

  // Released as the benchmark does: the mesh first, then the cloth.
  sdk->releaseClothMesh(*flag.mesh);
  EXPECT_EQ(nullptr, flag.cloth->getClothMesh());
  // The cloth must go on simulating after its mesh has been released.
  Step(scene, 0.005f);
  scene->releaseCloth(*flag.cloth);
  scene->releaseActor(*flag.pole);
  // The ground is the actor that remains.
  EXPECT_EQ(1u, scene->getNbActors());
  sdk->releaseScene(*scene);
  sdk->release();
}

TEST_F(NxPhysics, DamagedCookedStreamsAreRefused) {
  NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
  ASSERT_NE(nullptr, sdk);
  const float points[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::uint16_t tri[] = {0, 2, 1};
  NxClothMeshDesc md;
  md.numVertices = 3;
  md.numTriangles = 1;
  md.pointStrideBytes = 12;
  md.triangleStrideBytes = 6;
  // The flag and the 6-byte stride belong together: three indices of 2 bytes each.
  md.flags = NX_MF_16_BIT_INDICES;
  md.points = points;
  md.triangles = tri;
  NxCookingInterface *cooking = NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
  MemoryStream good;
  EXPECT_FALSE(cooking->NxCookClothMesh(md, good)) << "outside init and close";
  cooking->NxInitCooking();
  // The refused call above must have left the stream empty, as this one appends to it and the
  // offsets below count from byte 0.
  ASSERT_TRUE(cooking->NxCookClothMesh(md, good));
  NxClothMeshDesc invalid = md;
  // Three 16-bit indices need 6 bytes, so triangles 4 bytes apart would overlap.
  invalid.triangleStrideBytes = 4;
  MemoryStream unused;
  EXPECT_FALSE(cooking->NxCookClothMesh(invalid, unused));
  cooking->NxCloseCooking();
  EXPECT_TRUE(unused.bytes.empty());

  NxClothMesh *mesh = sdk->createClothMesh(good);
  ASSERT_NE(nullptr, mesh);
  struct Case {
    std::size_t offset;  // byte to change, or the size to cut to
    bool cut;
    const char *note;
  };
  // The cooked mesh follows 12 bytes of stream header and has 20 bytes of header itself, so its
  // first vertex fills bytes 32 to 47 and offset 40 falls inside it. A cut at 20 ends 8 bytes into
  // the mesh header.
  const Case cases[] = {
      {0, true, "empty"},
      {0, false, "stream magic"},
      {4, false, "byte count"},
      {8, false, "checksum"},
      {12, false, "mesh magic"},
      {40, false, "a vertex"},
      {20, true, "cut in the header"},
      {good.bytes.size() - 1, true, "one byte short"},
  };
  for (const Case &c : cases) {
    MemoryStream bad;
    // Only the bytes are copied. The new stream reads from its start, whereas the read position of
    // good has already moved on.
    bad.bytes = good.bytes;
    // MemoryStream returns zeros past its end instead of failing, so a cut has to be noticed by
    // the loader itself.
    if (c.cut)
      bad.bytes.resize(c.offset);
    else
      bad.bytes[c.offset] ^= 0x5A;
    EXPECT_EQ(nullptr, sdk->createClothMesh(bad)) << c.note;
  }
  // The mesh made from the good stream is the one counted; refused streams must leave none behind.
  EXPECT_EQ(1u, sdk->getNbClothMeshes());
  sdk->release();  // with the mesh still in it
}

// The benchmark's fluid with its two emitters and write buffers.
struct FluidRecord {
  NxFluid *fluid = nullptr;
  NxFluidEmitter *emitter1 = nullptr, *emitter2 = nullptr;
  NxU32 particleCount = 0;
  // Life values are written 12 bytes apart, so this vector has three floats a particle and the
  // first of them is used. Density has one float a particle.
  std::vector<float> positions, life, velocities, density;
  std::vector<NxU32> ids;
};

// Sizes the buffers, then creates the fluid and two emitters that write into them. The fluid keeps
// pointers into r, so r must outlive it and its vectors must not be resized in the meantime.
// Returns false if the fluid or either emitter is refused.
bool MakeFluid(NxScene *scene, NxU32 maxParticles, float lifetime, float rate, bool hardware,
               FluidRecord *r) {
  r->positions.assign(maxParticles * 3, 0);
  r->life.assign(maxParticles * 3, 0);
  r->velocities.assign(maxParticles * 3, 0);
  r->density.assign(maxParticles, 0);
  r->ids.assign(maxParticles, 0);
  NxFluidDesc d;
  d.maxParticles = maxParticles;
  d.restParticlesPerMeter = 7;
  d.restDensity = 500;
  d.kernelRadiusMultiplier = 3;
  d.motionLimitMultiplier = 3;
  d.collisionDistanceMultiplier = 0.12f;
  d.packetSizeMultiplier = 16;
  d.stiffness = 50;
  d.viscosity = 100;
  d.surfaceTension = 500;
  d.damping = 0;
  d.externalAcceleration = NxVec3(0, 5, 0);
  d.restitutionForStaticShapes = 0.4f;
  d.dynamicFrictionForStaticShapes = 0.5f;
  d.restitutionForDynamicShapes = 0.4f;
  d.simulationMethod = NX_F_SPH;
  // A default descriptor asks for a hardware fluid, so software has to be chosen by clearing the
  // flag.
  if (!hardware) d.flags &= ~static_cast<NxU32>(NX_FF_HARDWARE);
  d.particlesWriteData.numParticlesPtr = &r->particleCount;
  d.particlesWriteData.bufferPos = r->positions.data();
  d.particlesWriteData.bufferPosByteStride = 12;
  d.particlesWriteData.bufferVel = r->velocities.data();
  d.particlesWriteData.bufferVelByteStride = 12;
  d.particlesWriteData.bufferLife = r->life.data();
  d.particlesWriteData.bufferLifeByteStride = 12;
  d.particlesWriteData.bufferDensity = r->density.data();
  d.particlesWriteData.bufferDensityByteStride = 4;
  d.particlesWriteData.bufferId = r->ids.data();
  d.particlesWriteData.bufferIdByteStride = 4;
  r->fluid = scene->createFluid(d);
  if (!r->fluid) return false;
  NxFluidEmitterDesc e;
  e.type = NX_FE_CONSTANT_FLOW_RATE;
  e.shape = NX_FE_RECTANGULAR;
  e.dimensionX = e.dimensionY = 0.5f;
  e.randomPos = NxVec3(0.9f, 0.9f, 0.6f);
  e.randomAngle = 0.9f;
  e.fluidVelocityMagnitude = 0.5f;
  e.rate = rate;
  e.particleLifetime = lifetime;
  e.repulsionCoefficient = 1;
  e.flags = 0x19;
  // Both emitters come from one descriptor and start in the same place; MoveEmitters separates
  // them.
  r->emitter1 = r->fluid->createEmitter(e);
  r->emitter2 = r->fluid->createEmitter(e);
  return r->emitter1 && r->emitter2;
}

// Each emitter circles the y axis at radius 50 while its height swings between 20 and 40. Sine and
// cosine are swapped between the two, so at u = 0 the first is at (0, 40, 50) and the second at
// (50, 30, 0).
void MoveEmitters(FluidRecord *r, float u) {
  r->emitter1->setGlobalPosition(NxVec3(50 * std::sin(0.6f * u), 30 + 10 * std::cos(1.5f * u), 50 * std::cos(0.6f * u)));
  r->emitter2->setGlobalPosition(NxVec3(50 * std::cos(0.6f * u), 30 + 10 * std::sin(1.5f * u), 50 * std::sin(0.6f * u)));
}

TEST_F(NxPhysics, FluidWritesItsLiveParticlesAtFetchTime) {
  NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, BenchmarkSdkDesc(false));
  NxScene *scene = CreateScene(sdk, false, 0);
  AddGround(scene);
  FluidRecord r;
  // Without hardware a hardware fluid is refused.
  EXPECT_FALSE(MakeFluid(scene, 65000, 2, 100, true, &r));
  // The same record can be used again because the refused attempt left no fluid pointing into it.
  ASSERT_TRUE(MakeFluid(scene, 65000, 2, 100, false, &r));
  EXPECT_EQ(0u, r.fluid->getFlags() & NX_FF_HARDWARE);
  float u = 0;
  for (int step = 0; step < 1000; ++step) {
    u += 0.01f;
    MoveEmitters(&r, u);
    Step(scene, 0.005f);
    ASSERT_LE(r.particleCount, 65000u);
  }
  // Two emitters of 100 per second, 2 s each.
  EXPECT_NEAR(400.0, double(r.particleCount), 12.0);
  // 1000 steps are 5 s, and 100 a second make 500. The emitter's total counts expired particles
  // too, unlike the live count above.
  EXPECT_EQ(500u, r.emitter1->getNbParticlesEmitted());
  for (NxU32 i = 0; i < r.particleCount; ++i) {
    // The value is the time left, so it runs down from 2 and a particle that reaches 0 must
    // already be gone from the buffer.
    EXPECT_GT(r.life[i * 3], 0.0f) << i;
    EXPECT_LE(r.life[i * 3], 2.0f) << i;
    EXPECT_GE(r.positions[i * 3 + 1], -10.0f) << i;
    if (i > 0) {
      EXPECT_LT(r.ids[i - 1], r.ids[i]) << "packed in slot order";
    }
  }
  r.fluid->releaseEmitter(*r.emitter2);
  EXPECT_EQ(1u, r.fluid->getNbEmitters());
  r.fluid->removeAllParticles();
  Step(scene, 0.005f);
  // The remaining emitter adds 100 * 0.005 = 0.5 particles a step, so the one step after the
  // removal can bring at most one.
  EXPECT_LE(r.particleCount, 1u);
  scene->releaseFluid(*r.fluid);
  EXPECT_EQ(0u, scene->getNbFluids());
  sdk->release();
}

TEST_F(NxPhysics, TheSameSeedGivesTheSameFluid) {
  auto run = [](std::uint64_t seed) {
    // The seed has to be installed before the SDK and its scene exist.
    NxStandInSettings s;
    s.seed = seed;
    SetNxStandIn(s);
    NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
    NxScene *scene = CreateScene(sdk, false, 0);
    AddGround(scene);
    FluidRecord r;
    EXPECT_TRUE(MakeFluid(scene, 4000, 2, 300, false, &r));
    // 300 steps are 1.5 s, short of the 2 s lifetime, so about 900 particles are alive at the end
    // and none has expired.
    for (int step = 0; step < 300; ++step) {
      MoveEmitters(&r, step * 0.01f);
      Step(scene, 0.005f);
    }
    // Keeps the live particles alone, so that two runs with different counts compare as different.
    r.positions.resize(r.particleCount * 3);
    // Released while r still exists, so the fluid cannot outlive the buffers it writes to.
    sdk->release();
    return r.positions;
  };
  const std::vector<float> a = run(5), b = run(5), c = run(6);
  // Two empty results would compare equal and prove nothing.
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
}

TEST_F(NxPhysics, FixedTimingRunsWholeSteps) {
  NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
  NxScene *scene = CreateScene(sdk, false, 0);
  struct Case {
    float maxTimestep;
    NxU32 maxIter;
    float elapsed;
    NxU32 substeps;
    const char *note;
  };
  // The rows share one scene and depend on their order: the third leaves 0.002 s waiting, and the
  // fourth adds 0.002 to complete a step of 0.004. In the last row 1 s would hold 250 steps, but
  // the limit allows 2.
  const Case cases[] = {
      {0.005f, 1, 0.005f, 1, "one step of exactly the step length"},
      {0.004f, 4, 0.016f, 4, "four sub-steps"},
      {0.004f, 4, 0.002f, 0, "half a step waits"},
      {0.004f, 4, 0.002f, 1, "and runs with the next half"},
      {0.004f, 2, 1.0f, 2, "a long frame is cut at the iteration limit"},
  };
  for (const Case &c : cases) {
    scene->setTiming(c.maxTimestep, c.maxIter, NX_TIMESTEP_FIXED);
    scene->simulate(c.elapsed);
    EXPECT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true)) << c.note;
    NxReal step;
    NxU32 iter, substeps;
    NxTimeStepMethod method;
    scene->getTiming(step, iter, method, &substeps);
    EXPECT_EQ(c.substeps, substeps) << c.note;
  }
  // Each simulate is answered by one successful fetch; the loop has already taken the last.
  EXPECT_FALSE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true)) << "nothing pending";
  EXPECT_TRUE(sdk->setParameter(static_cast<NxParameter>(73), 0.01f));
  EXPECT_FLOAT_EQ(0.01f, sdk->getParameter(static_cast<NxParameter>(73)));
  // The enumerator that gives the number of parameters is one past the last valid index.
  EXPECT_FALSE(sdk->setParameter(NX_PARAMS_NUM_VALUES, 1));
  sdk->release();
}

}  // namespace
}  // namespace physics
