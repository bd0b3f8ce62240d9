// The Zelbench physics: the SDK (GPU or CPU code path), the cloth scene with
// two flags on poles, the fluid scene with its two moving emitters, the
// steps, copies and wind, the simulation threads and the releases.
//
// Threads: set-up and release on the render thread; steps, copies and wind
// on the simulation threads or inline on the render thread. Each scene has
// one stepper at a time: in own-thread mode the render thread steps a scene
// once, before its thread exists.
#include "nyx5_demo_gl4.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app_log.h"
#include "app_state.h"
#include "mesh.h"
#include "option_flags.h"
#include "run_options.h"

namespace {

// Cooked bytes in memory: the writer appends, the reader returns the same
// bytes in order from the start (zeros past the end).
class MemoryStream : public NxStream {
public:
  NxU8 readByte() const override { return read<NxU8>(); }
  NxU16 readWord() const override { return read<NxU16>(); }
  NxU32 readDword() const override { return read<NxU32>(); }
  NxF32 readFloat() const override { return read<NxF32>(); }
  NxF64 readDouble() const override { return read<NxF64>(); }
  // The copy is clamped to what is left and the rest is filled with zeros, so a short stream never
  // reads out of bounds. With 10 bytes stored and at = 8, a 4-byte read copies 2 bytes, zeroes 2
  // and leaves at at 10; later reads then give zeros only.
  void readBuffer(void *buffer, NxU32 size) const override {
    const size_t n = std::min<size_t>(size, bytes.size() - std::min(bytes.size(), at));
    if (n) std::memcpy(buffer, bytes.data() + at, n);
    if (n < size) std::memset(static_cast<char *>(buffer) + n, 0, size - n);
    at += n;
  }
  NxStream &storeByte(NxU8 b) override { return store(b); }
  NxStream &storeWord(NxU16 w) override { return store(w); }
  NxStream &storeDword(NxU32 d) override { return store(d); }
  NxStream &storeFloat(NxF32 f) override { return store(f); }
  NxStream &storeDouble(NxF64 f) override { return store(f); }
  NxStream &storeBuffer(const void *buffer, NxU32 size) override {
    const char *p = static_cast<const char *>(buffer);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
  }

private:
  // The typed reads and writes all go through readBuffer and storeBuffer as raw bytes in native
  // order. A value comes back right only when it is read with the same width and in the same
  // sequence as it was stored.
  template <typename T>
  T read() const {
    T value{};
    readBuffer(&value, sizeof value);
    return value;
  }
  template <typename T>
  NxStream &store(T value) {
    return storeBuffer(&value, sizeof value);
  }
  std::vector<char> bytes;
  // Mutable because the reading half of NxStream is const. It only moves forward, so a stream can
  // be read through once.
  mutable size_t at = 0;
};

// rand() / 32768: [0, 1).
float Random01() { return static_cast<float>(std::rand()) / 32768.0f; }

// The option alone is not enough: startPhysX must also have found hardware. Even then a scene may
// end up in software, so cloth and fluid test their scene with IsHardwareScene instead.
bool GpuPath(unsigned char physxOnGpu) {
  return g_runOptions.enable_gpu_physx != 0 && physxOnGpu != 0;
}

// A hardware scene takes hardware cloth and fluid; a software scene (also
// the one made when the hardware scene failed) refuses them.
bool IsHardwareScene(const NxScene *scene) {
  return scene != nullptr && scene->getSimType() == NX_SIMULATION_HW;
}

ThreadCreator g_threadCreator = nullptr;

// Whichever route makes the thread, StopThread later waits on the handle and closes it, so an
// installed creator has to return a handle that allows both, or null for failure.
HANDLE CreateSimulationThread(LPTHREAD_START_ROUTINE routine, void *parameter) {
  if (g_threadCreator) return g_threadCreator(routine, parameter);
  return CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
}

DWORD WINAPI ClothSimulationThread(LPVOID parameter) {
  static_cast<cNyx5Demo_OpenGL_4 *>(parameter)->runClothThread();
  return 0;
}

DWORD WINAPI FluidSimulationThread(LPVOID parameter) {
  static_cast<cNyx5Demo_OpenGL_4 *>(parameter)->runFluidThread();
  return 0;
}

// Run flag 0, then wait until the thread has ended (a first bounded wait,
// then as long as it takes: nothing it uses may be freed before), and close
// the handle.
void StopThread(HANDLE &thread, std::atomic<unsigned char> &run, const char *what) {
  // A null handle means the thread was never made or has already been stopped, which makes a
  // repeated stop harmless.
  if (!thread) return;
  // Pairs with the acquire load at the top of both simulation loops. The flag is looked at once
  // per pass, so a thread finishes its current step, or its 100 ms idle sleep, before it leaves.
  run.store(0, std::memory_order_release);
  if (WaitForSingleObject(thread, 1000) != WAIT_OBJECT_0) {
    WriteLog(&g_appLog, "%s did not end within 1000 ms - waiting for it.", what);
    WaitForSingleObject(thread, INFINITE);
  }
  CloseHandle(thread);
  thread = nullptr;
}

}  // namespace

// The pointer is plain and unsynchronised, so set it before any simulation thread is started. Null
// brings back CreateThread.
void SetSimulationThreadCreatorForTesting(ThreadCreator creator) { g_threadCreator = creator; }

// ------------------------------------------------------------------ SDK

bool cNyx5Demo_OpenGL_4::startPhysX(int major, int minor, int bugfix) {
  if (physxSdk) return true;
  // One negative part replaces all three with 2.8.4. The numbers are only written to the log; the
  // version asked of the SDK is NX_PHYSICS_SDK_VERSION.
  if (major < 0 || minor < 0 || bugfix < 0) major = 2, minor = 8, bugfix = 4;
  NxPhysicsSDKDesc desc;
  desc.hwPageSize = 65536;
  desc.hwPageMax = 256;
  desc.hwConvexMax = 2048;
  desc.cookerThreadMask = 0;
  desc.flags = g_runOptions.enable_gpu_physx ? 2 : 3;
  desc.gpuHeapSize = 128;
  desc.meshCacheSize = 0xFFFFFFFFu;
  physxSdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, desc, nullptr,
                                "62D0A4C7-E915-4f3a-9C60-D1A5B7E3F894");
  if (!physxSdk) {
    WriteLog(&g_appLog,
             "NVIDIA PhysX initialization failed. Could not start NVIDIA PhysX Engine version %d.%d.%d",
             major, minor, bugfix);
    return false;
  }
  WriteLog(&g_appLog, "NVIDIA PhysX engine version %d.%d.%d successfully started.", major, minor,
           bugfix);
  const NxU32 units = physxSdk->getNbPPUs();
  const NxHWVersion hardware = physxSdk->getHWVersion();
  // Starts as the CPU path and becomes 1 only when the option is on, a hardware version is
  // reported and at least one unit is counted.
  physxOnGpu = 0;
  if (g_runOptions.enable_gpu_physx) {
    if (hardware != NX_HW_VERSION_NONE && units > 0) {
      physxOnGpu = 1;
      WriteLog(&g_appLog,
               "NVIDIA PhysX engine - PhysX GPU codepath selected - PhysX hardware detected.");
      WriteLog(&g_appLog, "NVIDIA PhysX engine - # of GPUs/PPUs detected: %d.",
               static_cast<int>(units));
    } else {
      WriteLog(&g_appLog,
               "NVIDIA PhysX: PhysX hardware not detected. PhysX CPU codepath will be used.");
    }
  } else {
    WriteLog(&g_appLog, "NVIDIA PhysX engine - PhysX CPU codepath selected.");
  }
  // The application state keeps its own copy of the choice. Whoever changes one must change the
  // other, as createPhysXObjects does when no hardware scene could be made.
  g_app.physxOnGpu = physxOnGpu;
  physxSdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.0225f);
  physxSdk->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.0196f);
  physxSdk->setParameter(NX_SKIN_WIDTH, 0.01f);
  physxSdk->setParameter(NX_CONTINUOUS_CD, 1.0f);
  physxSdk->setParameter(static_cast<NxParameter>(73), 0.01f);
  WriteLog(&g_appLog, "NVIDIA PhysX startup ok.");
  return true;
}

bool cNyx5Demo_OpenGL_4::stopPhysX() {
  if (!physxSdk) return true;
  physxSdk->release();
  physxSdk = nullptr;
  WriteLog(&g_appLog, "NVIDIA PhysX shutdown ok.");
  return true;
}

// Returns a scene with default material and timing set, or null. The type of the scene can differ
// from the one first asked for, and physxOnGpu is not touched here, so callers have to look at the
// scene itself.
NxScene *cNyx5Demo_OpenGL_4::createPhysXScene() {
  if (!physxSdk) return nullptr;
  NxSceneDesc desc;
  desc.gravity = NxVec3(0.0f, -9.8f, 0.0f);
  desc.flags = ZelbenchSceneFlags(g_runOptions.physx_sdk_threads != 0,
                                  g_runOptions.physx_own_threads != 0);
  if (g_runOptions.physx_sdk_threads) desc.internalThreadCount = 0;
  const bool hardware = GpuPath(physxOnGpu);
  desc.simType = hardware ? NX_SIMULATION_HW : NX_SIMULATION_SW;
  NxScene *scene = physxSdk->createScene(desc);
  // The second try reuses the descriptor with only the simulation type changed, so a fallback
  // scene has the same gravity, flags and threading as the hardware scene would have had.
  if (!scene && hardware) {
    desc.simType = NX_SIMULATION_SW;
    scene = physxSdk->createScene(desc);
    if (!scene) return nullptr;
  }
  if (!scene) {
    WriteLog(&g_appLog, "NVIDIA PhysX: could not create PhysX scene!");
    return nullptr;
  }
  // Material 0 is the scene's default, used by shapes that name no other. The ground plane and the
  // flag poles made below therefore get this friction and restitution.
  NxMaterial *material = scene->getMaterialFromIndex(0);
  NxMaterialDesc m;
  m.restitution = 0.5f;
  m.staticFriction = 0.2f;
  m.dynamicFriction = 0.2f;
  m.dynamicFrictionV = 0.0f;
  m.staticFrictionV = 0.0f;
  m.dirOfAnisotropy = NxVec3(1.0f, 0.0f, 0.0f);
  m.flags = 0;
  if (material) material->loadFromDesc(m);
  // Only a starting value: beginPhysXStep sets the timing again before each step, with one substep
  // in place of four.
  scene->setTiming(0.004f, 4, NX_TIMESTEP_FIXED);
  return scene;
}

// ------------------------------------------------------------ set-up

namespace {

// The plane is normal · p = d, so the ground lies at y = -10, the height at which both flag poles
// stand. No body is given, which makes the actor static. The shape is passed by address and must
// live until createActor returns.
NxActor *CreateGround(NxScene *scene) {
  NxPlaneShapeDesc plane;
  plane.normal = NxVec3(0.0f, 1.0f, 0.0f);
  plane.d = -10.0f;
  NxActorDesc actor;
  actor.shapes.pushBack(&plane);
  return scene->createActor(actor);
}

}  // namespace

// Builds in order of dependence: SDK, scenes, then what lives in them. On a false return the
// objects made so far stay in the members, and releasePhysXObjects tests each pointer before it
// frees it. A missing cloth scene is tolerated, a missing fluid scene is not.
bool cNyx5Demo_OpenGL_4::createPhysXObjects() {
  if (!loadFlagTextures()) return false;
  if (!startPhysX(2, 8, 4)) return false;
  clothScene = createPhysXScene();
  if (clothScene) {
    clothGround = CreateGround(clothScene);
    flag1 = addFlag(clothScene, -60.0f, -10.0f, 0.0f, 25.0f, 20.0f);
    flag2 = flag1 ? addFlag(clothScene, 60.0f, -10.0f, -15.0f, 25.0f, 20.0f) : nullptr;
    if (!flag1 || !flag2) return false;
  }
  fluidScene = createPhysXScene();
  if (!fluidScene) return false;
  fluidGround = CreateGround(fluidScene);
  // The GPU path needs a hardware scene: when every hardware scene fell
  // back to software, the run is a CPU run (HUD, result and submission).
  if (physxOnGpu && !IsHardwareScene(clothScene) && !IsHardwareScene(fluidScene)) {
    // One hardware scene out of two is enough to stay on the GPU path. The check has to come after
    // both scenes are made, since either one can fall back alone.
    physxOnGpu = 0;
    g_app.physxOnGpu = 0;
    WriteLog(&g_appLog, "NVIDIA PhysX: no hardware scene could be created. PhysX CPU codepath will be used.");
  }
  fluid = createFluid(fluidScene, ZelbenchFluid::kMaxParticles, g_runParams.fluidParticleLifetime,
                      g_runParams.fluidEmitterRate);
  return fluid != nullptr && loadParticleTexture();
}

ZelbenchFlag *cNyx5Demo_OpenGL_4::addFlag(NxScene *scene, float x, float y, float z, float width,
                                          float height) {
  if (!scene) return nullptr;
  ZelbenchFlag *flag = new ZelbenchFlag();
  flag->position = vec4{x, y, z, 1.0f};
  flag->width = width;
  flag->height = height;
  // The pole is 40 high with its foot at y, and the cloth hangs from its top on the +x side. For
  // the first flag (x -60, y -10, 25 by 20) the centre is (-47.5, 20): the cloth spans x -60 to
  // -35 and y 10 to 30, and the pole also ends at y = 30.
  const vec4 centre{x + width / 2.0f, y + 40.0f - height / 2.0f, z, 1.0f};
  if (!createClothFlag(scene, flag, centre, width, height, g_runParams.clothResolution)) {
    // On failure createClothFlag has already given back its meshes, so only the flag object itself
    // is left to free.
    DeleteOwned(flag);
    return nullptr;
  }
  // The body is given by its centre, hence y + 20 for a 40 high pole. Kinematic keeps gravity and
  // the pull of the cloth from moving it.
  flag->supportActor = createBoxActor(scene, vec4{x, y + 20.0f, z, 1.0f},
                                      vec4{1.0f, 40.0f, 1.0f, 0.0f}, 10.0f, true);
  // Attaches the cloth vertices that touch the shape where they are now, so cloth and pole must
  // already be in place. The cloth edge at x runs through the middle of the 1 wide pole. If the
  // actor could not be made, the flag is kept but hangs on nothing.
  if (flag->supportActor && flag->supportActor->getNbShapes() > 0)
    flag->cloth->attachToShape(flag->supportActor->getShapes()[0], NX_CLOTH_ATTACHMENT_TWOWAY);
  cMesh *pole = new cMesh();
  std::snprintf(pole->name, sizeof pole->name, "%s", "PhysXFlagSupportMesh");
  pole->createBox(1.0f, 40.0f, 1.0f, 4, 10, 4);
  pole->computeNormals();
  pole->smoothNormalsAtSeams();
  pole->drawParams[0] = 4.0f;
  // An identity matrix with the translation in elements 12 to 14. It repeats the centre of the
  // support actor, (-60, 10, 0) for the first flag, so the drawn pole and the colliding one
  // coincide; change both together.
  for (float &v : pole->modelMatrix.m) v = 0.0f;
  pole->modelMatrix.m[0] = pole->modelMatrix.m[5] = pole->modelMatrix.m[10] = 1.0f;
  pole->modelMatrix.m[15] = 1.0f;
  pole->modelMatrix.m[12] = x;
  pole->modelMatrix.m[13] = y + 20.0f;
  pole->modelMatrix.m[14] = z;
  flag->supportMesh = pole;
  return flag;
}

NxActor *cNyx5Demo_OpenGL_4::createBoxActor(NxScene *scene, const vec4 &position,
                                            const vec4 &size, float density, bool kinematic) {
  if (!scene) return nullptr;
  NxBoxShapeDesc box;
  // The SDK wants half extents while size holds full ones: a 40 high pole becomes 20.
  box.dimensions = NxVec3(size.x / 2.0f, size.y / 2.0f, size.z / 2.0f);
  // About a quarter turn around y, which in effect swaps the x and z extents. The pole is 1 by 1
  // in plan, so it still matches its unrotated mesh; a box with unequal sides would not.
  box.localPose.M.rotY(1.57f);
  NxBodyDesc body;
  NxActorDesc actor;
  actor.shapes.pushBack(&box);
  // Density 0 leaves the actor without a body and so static. Body and shape are locals handed over
  // by address, valid until createActor has returned.
  if (density != 0.0f) {
    actor.body = &body;
    actor.density = density;
  }
  actor.globalPose.t = NxVec3(position.x, position.y, position.z);
  NxActor *created = scene->createActor(actor);
  if (created && kinematic) created->raiseBodyFlag(NX_BF_KINEMATIC);
  return created;
}

// Cooks a plane mesh into an SDK cloth mesh, enlarges the render mesh and creates the cloth that
// writes into the flag's receive buffers. On success the flag holds all of it; on failure
// everything made here is released before the return.
bool cNyx5Demo_OpenGL_4::createClothFlag(NxScene *scene, ZelbenchFlag *flag, const vec4 &centre,
                                         float width, float height, int resolution) {
  NxCookingInterface *cooking = NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
  if (!cooking) {
    WriteLog(&g_appLog, "NVIDIA PhysX: could not initialize cooking lib");
    return false;
  }
  cMesh *mesh = new cMesh();
  std::snprintf(mesh->name, sizeof mesh->name, "%s", "PhysXFlagMesh");
  mesh->createPlane(width, height, resolution, resolution, true);

  NxClothMeshDesc desc;
  desc.numVertices = mesh->vertexCount;
  desc.numTriangles = mesh->faceCount;
  desc.pointStrideBytes = sizeof(vec4);
  // indexSize is a code and not a byte count: 2 stands for 32-bit indices, three of which take 12
  // bytes per triangle, while the other case has 16-bit indices and 6 bytes. The pointer and the
  // flag below must follow the same test.
  desc.triangleStrideBytes = mesh->indexSize == 2 ? 12 : 6;
  desc.points = mesh->positions;
  desc.triangles = mesh->indexSize == 2 ? static_cast<const void *>(mesh->indices32)
                                        : static_cast<const void *>(mesh->indices16);
  desc.vertexMassStrideBytes = 4;
  desc.vertexFlagStrideBytes = 4;
  desc.flags = mesh->indexSize == 2 ? 0 : NX_MF_16_BIT_INDICES;
  if (!desc.isValid()) {
    DeleteOwned(mesh);
    return false;
  }
  MemoryStream stream;
  cooking->NxInitCooking();
  if (cooking->NxCookClothMesh(desc, stream))
    flag->physxClothMesh = physxSdk->createClothMesh(stream);
  else
    WriteLog(&g_appLog, "NVIDIA PhysX - cooking mesh %s failed.", mesh->name);
  // Closes the cooking library whether or not cooking worked; the result is judged only
  // afterwards, by the cloth mesh pointer.
  cooking->NxCloseCooking();
  if (!flag->physxClothMesh) {
    DeleteOwned(mesh);
    return false;
  }

  // Receive buffers three times the plane; the render mesh grows with them
  // and keeps its texture coordinates.
  const uint32_t planeVertices = mesh->vertexCount;
  const uint32_t capacity = 3 * planeVertices;
  // Three indices per face, times the same factor of three: 200 faces give room for 1800 indices.
  // The render mesh keeps its 200 faces, so copyClothVertices takes at most 600 of them.
  const uint32_t indexCapacity = 3 * 3 * mesh->faceCount;
  // Texture coordinates and indices are put aside before the mesh arrays are allocated anew and
  // written back afterwards. The cloth delivers positions and normals but no texture coordinates,
  // so they would otherwise be lost.
  std::vector<vec4> uv(mesh->texcoords, mesh->texcoords + planeVertices);
  const uint32_t faces = mesh->faceCount;
  std::vector<uint32_t> indices(3 * faces);
  for (uint32_t f = 0; f < faces; ++f)
    for (int c = 0; c < 3; ++c) indices[3 * f + c] = mesh->getIndex(f, c);
  mesh->allocVertices(capacity);
  mesh->allocFaces(faces, true);
  for (uint32_t f = 0; f < faces; ++f)
    for (int c = 0; c < 3; ++c) mesh->setIndex(f, c, indices[3 * f + c]);
  std::copy(uv.begin(), uv.end(), mesh->texcoords);
  // The SDK writes three floats per vertex at a stride of one vec4, so the fourth component keeps
  // the value given here: 1 for positions, 0 for normals.
  flag->receivePositions.assign(capacity, vec4{0, 0, 0, 1});
  flag->receiveNormals.assign(capacity, vec4{0, 0, 0, 0});
  flag->receiveIndices.assign(indexCapacity, 0);
  flag->clothMesh = mesh;

  NxClothDesc cloth;
  cloth.clothMesh = flag->physxClothMesh;
  // A quarter turn around x stands the flat plane upright before it is moved to its centre.
  cloth.globalPose.M.rotX(1.5707964f);
  cloth.globalPose.t = NxVec3(centre.x, centre.y, centre.z);
  cloth.thickness = 0.02f;
  cloth.density = 0.1f;
  cloth.bendingStiffness = 0.5f;
  cloth.stretchingStiffness = 1.0f;
  cloth.dampingCoefficient = 0.9f;
  cloth.friction = 0.5f;
  cloth.solverIterations = 5;
  cloth.flags = NX_CLF_SELFCOLLISION | NX_CLF_GRAVITY | NX_CLF_BENDING;
  // Asks the scene and not the run option, because a scene that fell back to software refuses
  // hardware cloth.
  if (IsHardwareScene(scene)) cloth.flags |= NX_CLF_HARDWARE;
  NxMeshData &data = flag->meshData;
  // The SDK keeps these addresses and writes through them during the steps. Until the cloth is
  // released, the receive vectors must not be resized and the flag, which also holds the two
  // counters, must stay where it is.
  data.verticesPosBegin = flag->receivePositions.data();
  data.verticesNormalBegin = flag->receiveNormals.data();
  data.verticesPosByteStride = sizeof(vec4);
  data.verticesNormalByteStride = sizeof(vec4);
  data.maxVertices = capacity;
  data.numVerticesPtr = &flag->receivedVertices;
  data.indicesBegin = flag->receiveIndices.data();
  data.indicesByteStride = sizeof(uint32_t);
  data.maxIndices = indexCapacity;
  data.numIndicesPtr = &flag->receivedIndices;
  cloth.meshData = data;
  flag->cloth = scene->createCloth(cloth);
  if (!flag->cloth) {
    WriteLog(&g_appLog, "ERROR - PhysX: unable to create a mesh cloth.");
    physxSdk->releaseClothMesh(*flag->physxClothMesh);
    flag->physxClothMesh = nullptr;
    DeleteOwned(flag->clothMesh);
    return false;
  }
  return true;
}

ZelbenchFluid *cNyx5Demo_OpenGL_4::createFluid(NxScene *scene, int maxParticles,
                                               float particleLifetime, int emitterRate) {
  if (!scene) return nullptr;
  ZelbenchFluid *f = new ZelbenchFluid();
  // Forces the limit into 1 to kMaxParticles: 0 or a negative value becomes 1, a larger one is
  // cut. All buffers below are sized from the result and the SDK gets the same limit, so it cannot
  // write past them.
  f->maxParticles = std::max(1, std::min(maxParticles, ZelbenchFluid::kMaxParticles));
  f->particleLifetime = particleLifetime;
  f->emitterRate = emitterRate;
  const size_t n = static_cast<size_t>(f->maxParticles);
  f->positions.assign(3 * n, 0.0f);
  f->velocities.assign(3 * n, 0.0f);
  // Life uses the stride of a vec3 although it is one float: the value of particle i is at life[3
  // * i], and the two floats after it are unused. Density and ids are packed, one per particle.
  f->life.assign(3 * n, 0.0f);
  f->density.assign(n, 0.0f);
  f->ids.assign(n, 0);
  // Made here rather than at the first copy: the copy then never allocates.
  f->drawPositions.assign(n, vec4{0.0f, 0.0f, 0.0f, 1.0f});
  f->drawColors.assign(n, vec4{0.9f, 0.9f, 0.9f, 1.0f});

  NxFluidDesc desc;
  desc.maxParticles = static_cast<NxU32>(f->maxParticles);
  desc.restParticlesPerMeter = 7.0f;
  desc.restDensity = 500.0f;
  desc.kernelRadiusMultiplier = 3.0f;
  desc.motionLimitMultiplier = 3.0f;
  desc.collisionDistanceMultiplier = 0.12f;
  desc.packetSizeMultiplier = 16;
  desc.stiffness = 50.0f;
  desc.viscosity = 100.0f;
  desc.surfaceTension = 500.0f;
  desc.damping = 0.0f;
  desc.externalAcceleration = NxVec3(0.0f, 5.0f, 0.0f);
  desc.restitutionForStaticShapes = 0.4f;
  desc.dynamicFrictionForStaticShapes = 0.5f;
  desc.restitutionForDynamicShapes = 0.4f;
  desc.simulationMethod = NX_F_SPH;
  if (IsHardwareScene(scene))
    desc.flags |= NX_FF_HARDWARE;
  else
    desc.flags &= ~static_cast<NxU32>(NX_FF_HARDWARE);
  // As with the cloth, these addresses are used by later steps, so the vectors must keep their
  // storage for as long as the fluid exists.
  NxParticleData &data = desc.particlesWriteData;
  data.numParticlesPtr = &f->particleCount;
  data.bufferPos = f->positions.data();
  data.bufferPosByteStride = 3 * sizeof(float);
  data.bufferVel = f->velocities.data();
  data.bufferVelByteStride = 3 * sizeof(float);
  data.bufferLife = f->life.data();
  data.bufferLifeByteStride = 3 * sizeof(float);
  data.bufferDensity = f->density.data();
  data.bufferDensityByteStride = sizeof(float);
  data.bufferId = f->ids.data();
  data.bufferIdByteStride = sizeof(NxU32);
  f->fluid = scene->createFluid(desc);
  if (!f->fluid) {
    WriteLog(&g_appLog, "NVIDIA PhysX: fluid creation failed.");
    DeleteOwned(f);
    return nullptr;
  }
  if (!createFluidEmitters(f, 0.0f, 0.0f)) {
    // The fluid goes first, since the SDK holds pointers into the buffers that are freed next.
    // Emitters belong to their fluid and go with it.
    scene->releaseFluid(*f->fluid);
    DeleteOwned(f);
    return nullptr;
  }
  return f;
}

// Makes both emitters from one descriptor, so they begin at the same place, the origin. They part
// when setGlobalPosition is called for them, in syncFluid or in the fluid thread. With the zero
// angles passed by createFluid the rotation is the identity.
bool cNyx5Demo_OpenGL_4::createFluidEmitters(ZelbenchFluid *f, float angle1, float angle2) {
  if (!f || !f->fluid) return false;
  NxFluidEmitterDesc desc;
  NxMat33 a, b;
  a.rotX(angle1);
  b.rotY(angle2);
  desc.relPose.M = a * b;
  desc.relPose.t = NxVec3(0.0f, 0.0f, 0.0f);
  desc.frameShape = nullptr;
  desc.type = NX_FE_CONSTANT_FLOW_RATE;
  // Zero means no limit per emitter; the particle limit of the fluid still holds.
  desc.maxParticles = 0;
  desc.shape = NX_FE_RECTANGULAR;
  desc.dimensionX = g_runOptions.physx_emitter_size;
  desc.dimensionY = g_runOptions.physx_emitter_size;
  desc.randomPos = NxVec3(0.9f, 0.9f, 0.6f);
  desc.randomAngle = 0.9f;
  desc.fluidVelocityMagnitude = g_runOptions.physx_emitter_velocity;
  // Particles per second. Rate times lifetime gives the level an emitter settles at: 1000 per
  // second living 5 s make about 5000, or 10000 for the two, unless the limit of the fluid is met
  // first.
  desc.rate = static_cast<NxReal>(f->emitterRate);
  desc.particleLifetime = f->particleLifetime;
  desc.repulsionCoefficient = 1.0f;
  desc.flags = NX_FEF_VISUALIZATION | NX_FEF_ENABLED | NX_FEF_ADD_BODY_VELOCITY;
  f->emitter1 = f->fluid->createEmitter(desc);
  f->emitter2 = f->emitter1 ? f->fluid->createEmitter(desc) : nullptr;
  if (!f->emitter1 || !f->emitter2) {
    WriteLog(&g_appLog, "NVIDIA PhysX: fluid emitter creation failed.");
    return false;
  }
  return true;
}

// ------------------------------------------------------ steps and copies

void cNyx5Demo_OpenGL_4::beginPhysXStep(NxScene *scene, float stepSeconds) {
  if (!scene) return;
  // One substep of exactly the given length. simulate only starts the work, so each call must be
  // matched by endPhysXStep before the next one on the same scene.
  scene->setTiming(stepSeconds, 1, NX_TIMESTEP_FIXED);
  scene->simulate(stepSeconds);
}

void cNyx5Demo_OpenGL_4::endPhysXStep(NxScene *scene) {
  if (!scene) return;
  scene->flushStream();
  // Blocks until the step is done. Only after this do the receive buffers and counters hold a
  // finished result, which is why each copy comes after it.
  scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
}

// Draws new wind for each flag. It is called before beginPhysXStep, never while a step is running.
void cNyx5Demo_OpenGL_4::applyRandomWind() {
  if (flag1 && flag1->cloth) {
    const float r1 = Random01(), r2 = Random01(), r3 = Random01();
    // Ranges are x -10 to 100, y -1 to 1 and z -10 to 500, upper ends excluded; three draws of 0.5
    // give (45, 0, 245). The second flag below has the same z range but x -10 to 10 and y -5 to 5.
    flag1->cloth->setWindAcceleration(
        NxVec3(110.0f * r3 - 10.0f, 2.0f * r2 - 1.0f, 510.0f * r1 - 10.0f));
  }
  if (flag2 && flag2->cloth) {
    const float r1 = Random01(), r2 = Random01(), r3 = Random01();
    flag2->cloth->setWindAcceleration(
        NxVec3(20.0f * r3 - 10.0f, 10.0f * r2 - 5.0f, 510.0f * r1 - 10.0f));
  }
}

bool cNyx5Demo_OpenGL_4::copyClothVertices(ZelbenchFlag *flag, bool withIndices) {
  if (!flag || !flag->clothMesh) return false;
  cMesh *mesh = flag->clothMesh;
  // The SDK sets the received count, and the render mesh may hold fewer, so the smaller of the two
  // bounds the copy.
  const uint32_t n = std::min<uint32_t>(flag->receivedVertices, mesh->vertexCount);
  std::copy(flag->receivePositions.begin(), flag->receivePositions.begin() + n, mesh->positions);
  std::copy(flag->receiveNormals.begin(), flag->receiveNormals.begin() + n, mesh->normals);
  if (withIndices) {
    const uint32_t indices = std::min<uint32_t>(flag->receivedIndices, 3 * mesh->faceCount);
    // The flat index is split into face and corner: i = 7 is corner 1 of face 2.
    for (uint32_t i = 0; i < indices; ++i) mesh->setIndex(i / 3, i % 3, flag->receiveIndices[i]);
  }
  // Set after the copy: the renderer that sees it finds the vertices whole.
  flag->copied.store(1, std::memory_order_release);
  return true;
}

bool cNyx5Demo_OpenGL_4::copyFluidParticles(ZelbenchFluid *f) {
  if (!f || !f->copyRequested.load(std::memory_order_acquire)) return false;
  // The copy is finished before ready is set with release order, so a reader that sees ready also
  // sees the whole copy. While ready stays set, the fluid thread makes no further copy.
  CopyFluidParticles(*f);
  f->copyRequested.store(0, std::memory_order_relaxed);
  f->ready.store(1, std::memory_order_release);
  return true;
}

// The render thread's version of the copy. It does not look at ready first, because it runs only
// when no fluid thread does: before that thread starts, or in inline mode. The emitters follow the
// scene time here and not emitterTime.
void cNyx5Demo_OpenGL_4::syncFluid() {
  if (!fluid) return;
  fluid->copyRequested.store(1, std::memory_order_relaxed);
  copyFluidParticles(fluid);
  if (fluid->emitter1) fluid->emitter1->setGlobalPosition(ZelbenchEmitter1Position(sceneTime));
  if (fluid->emitter2) fluid->emitter2->setGlobalPosition(ZelbenchEmitter2Position(sceneTime));
}

int cNyx5Demo_OpenGL_4::fluidParticleCount() const {
  // The fluid thread writes the count while the HUD reads it.
  return fluid ? fluid->copyCount.load(std::memory_order_relaxed) : 0;
}

void cNyx5Demo_OpenGL_4::countClothStep() {
  // Atomic because a simulation thread counts while another thread may read. Relaxed is enough, as
  // no other data depends on the counts. The step goes to whichever sub-test is current at this
  // moment.
  __atomic_fetch_add(&subTests[currentSubTest.load()].clothSimulations, 1, __ATOMIC_RELAXED);
  __atomic_fetch_add(&totalClothSimulations, 1, __ATOMIC_RELAXED);
}

void cNyx5Demo_OpenGL_4::countFluidStep() {
  __atomic_fetch_add(&subTests[currentSubTest.load()].fluidSimulations, 1, __ATOMIC_RELAXED);
  __atomic_fetch_add(&totalFluidSimulations, 1, __ATOMIC_RELAXED);
}

// ------------------------------------------------------------- threads

void cNyx5Demo_OpenGL_4::startClothThread() {
  // Without a cloth scene there is nothing to step: no thread, no counts.
  // One start per demo: a thread that could not be made is not asked for
  // again every frame.
  if (!LoadFlag(drawPhysXClothes) || clothThreadStarted || !clothScene) return;
  clothThreadStarted = true;
  beginPhysXStep(clothScene, 0.016f);
  endPhysXStep(clothScene);
  for (ZelbenchFlag *flag : {flag1, flag2}) {
    if (!flag) continue;
    copyClothVertices(flag, false);
    // Clears the mark left by the copy just made, so the thread may copy after its first step
    // without waiting for the renderer.
    flag->copied.store(0, std::memory_order_relaxed);
  }
  // Set before the thread exists; otherwise the new thread could read 0 and leave its loop at
  // once.
  clothThreadRun.store(1, std::memory_order_release);
  clothThread = CreateSimulationThread(ClothSimulationThread, this);
  if (!clothThread) {
    clothThreadRun.store(0);
    WriteLog(&g_appLog, "PhysX simulation thread - Start failed (error %lu): the cloth is not simulated.",
             static_cast<unsigned long>(GetLastError()));
  }
}

void cNyx5Demo_OpenGL_4::startFluidThread() {
  if (!LoadFlag(drawPhysXParticles) || fluidThreadStarted || !fluidScene) return;
  fluidThreadStarted = true;
  beginPhysXStep(fluidScene, 0.016f);
  endPhysXStep(fluidScene);
  // Leaves ready set, so unlike the cloth thread the fluid thread holds back its first copy until
  // this one has been taken.
  syncFluid();
  fluidThreadRun.store(1, std::memory_order_release);
  fluidThread = CreateSimulationThread(FluidSimulationThread, this);
  if (!fluidThread) {
    fluidThreadRun.store(0);
    WriteLog(&g_appLog,
             "PhysX fluids simulation thread - Start failed (error %lu): the fluid is not simulated.",
             static_cast<unsigned long>(GetLastError()));
  }
}

void cNyx5Demo_OpenGL_4::runClothThread() {
  WriteLog(&g_appLog, "PhysX simulation thread - Start ok.");
  while (clothThreadRun.load(std::memory_order_acquire)) {
    if (!LoadFlag(drawPhysXClothes)) {
      // With drawing switched off the thread idles and nothing is counted, but the run flag is
      // still checked about ten times a second, so a stop stays quick.
      Sleep(100);
      continue;
    }
    applyRandomWind();
    // The loop is not paced: it runs 5 ms steps as fast as the machine allows, so simulated time
    // is steps times 0.005 (1000 steps are 5 s) and not wall-clock time.
    beginPhysXStep(clothScene, 0.005f);
    endPhysXStep(clothScene);
    countClothStep();
    // A new copy only once the renderer has taken both flags' last one.
    const bool taken1 = !flag1 || !flag1->copied.load(std::memory_order_acquire);
    const bool taken2 = !flag2 || !flag2->copied.load(std::memory_order_acquire);
    // If either flag is still waiting for the renderer, both copies are skipped and stepping goes
    // on, so both flags are copied from the same step. A missing second flag counts as taken, and
    // its copy returns at once.
    if (flag1 && taken1 && taken2) {
      copyClothVertices(flag1, false);
      copyClothVertices(flag2, false);
    }
  }
  WriteLog(&g_appLog, "PhysX simulation thread - Exit ok.");
}

void cNyx5Demo_OpenGL_4::runFluidThread() {
  WriteLog(&g_appLog, "PhysX fluids simulation thread - Start ok.");
  while (fluidThreadRun.load(std::memory_order_acquire)) {
    if (!LoadFlag(drawPhysXParticles)) {
      Sleep(100);
      continue;
    }
    beginPhysXStep(fluidScene, 0.005f);
    endPhysXStep(fluidScene);
    countFluidStep();
    if (fluid && !fluid->ready.load(std::memory_order_acquire)) {
      // Advances per copy and not per step: 100 copies move it by 1.0. A slow renderer therefore
      // slows the path of the emitters but not the fluid itself.
      fluid->emitterTime += 0.01f;
      fluid->copyRequested.store(1, std::memory_order_relaxed);
      copyFluidParticles(fluid);
      if (fluid->emitter1)
        fluid->emitter1->setGlobalPosition(ZelbenchEmitter1Position(fluid->emitterTime));
      if (fluid->emitter2)
        fluid->emitter2->setGlobalPosition(ZelbenchEmitter2Position(fluid->emitterTime));
    }
  }
  WriteLog(&g_appLog, "PhysX fluids simulation thread - Exit ok.");
}

// Must have returned before releasePhysXObjects is called, which stops no thread itself. The
// second thread keeps stepping while the first is waited for.
void cNyx5Demo_OpenGL_4::stopSimulationThreads() {
  StopThread(clothThread, clothThreadRun, "PhysX simulation thread");
  StopThread(fluidThread, fluidThreadRun, "PhysX fluids simulation thread");
}

void cNyx5Demo_OpenGL_4::stepClothInline(float stepSeconds) {
  // What is begun here is ended after the present, whatever the panel does
  // to the draw flag in between.
  clothStepBegun = LoadFlag(drawPhysXClothes) && clothScene;
  if (!clothStepBegun) return;
  // The wind is set while no step is running, then the step is started and left to run during the
  // frame. It is counted here at its start, whereas the threads count after the end.
  applyRandomWind();
  beginPhysXStep(clothScene, stepSeconds);
  countClothStep();
}

// The fluid counterpart: remembers that a step was begun, so that finishFluidInline ends exactly
// that one.
void cNyx5Demo_OpenGL_4::stepFluidInline(float stepSeconds) {
  fluidStepBegun = LoadFlag(drawPhysXParticles) && fluidScene;
  if (!fluidStepBegun) return;
  beginPhysXStep(fluidScene, stepSeconds);
  countFluidStep();
}

// Ends the step that stepClothInline began, or does nothing. The copies need no check of the
// copied mark, because in this mode one thread both copies and draws.
void cNyx5Demo_OpenGL_4::finishClothInline() {
  if (!clothStepBegun) return;
  clothStepBegun = false;
  endPhysXStep(clothScene);
  copyClothVertices(flag1, false);
  copyClothVertices(flag2, false);
}

void cNyx5Demo_OpenGL_4::finishFluidInline() {
  if (!fluidStepBegun) return;
  fluidStepBegun = false;
  endPhysXStep(fluidScene);
  // Moves the emitters as well, which has to wait until the step has ended.
  syncFluid();
}

// ------------------------------------------------------------ releases

void cNyx5Demo_OpenGL_4::releaseFlag(NxScene *scene, ZelbenchFlag *&flag) {
  if (!flag) return;
  // The cloth goes before the cloth mesh it was built from, and both go before the flag whose
  // buffers the SDK writes to. The cloth mesh belongs to the SDK and not to the scene, so the SDK
  // must still be running.
  if (scene && flag->cloth) scene->releaseCloth(*flag->cloth);
  if (physxSdk && flag->physxClothMesh) physxSdk->releaseClothMesh(*flag->physxClothMesh);
  if (scene && flag->supportActor) scene->releaseActor(*flag->supportActor);
  for (cMesh **mesh : {&flag->clothMesh, &flag->supportMesh}) {
    if (*mesh) (*mesh)->release();
    DeleteOwned(*mesh);
  }
  DeleteOwned(flag);
}

void cNyx5Demo_OpenGL_4::releaseFluid(NxScene *scene, ZelbenchFluid *&f) {
  if (!f) return;
  if (f->positionBuffer || f->colorBuffer) {
    const GLuint buffers[2] = {f->positionBuffer, f->colorBuffer};
    // OpenGL ignores buffer name 0, so one of the two may be missing. The call needs the GL
    // context, which ties this release to the render thread.
    if (g_nyx5GLEntryPoints.DeleteBuffers) g_nyx5GLEntryPoints.DeleteBuffers(2, buffers);
  }
  if (scene && f->fluid) scene->releaseFluid(*f->fluid);
  DeleteOwned(f);
}

void cNyx5Demo_OpenGL_4::releaseScene(NxScene *&scene) {
  // Everything in the scene has to be released before this, since those releases go through the
  // scene. The caller's pointer is cleared in either case.
  if (scene && physxSdk) physxSdk->releaseScene(*scene);
  scene = nullptr;
}

// Takes things down in the reverse of their dependence: cloth, fluid and ground actors, then the
// scenes, then the SDK. Null members are skipped, so it also cleans up after a set-up that stopped
// halfway.
void cNyx5Demo_OpenGL_4::releasePhysXObjects() {
  releaseFlag(clothScene, flag1);
  releaseFlag(clothScene, flag2);
  releaseFluid(fluidScene, fluid);
  if (clothScene && clothGround) clothScene->releaseActor(*clothGround);
  clothGround = nullptr;
  if (fluidScene && fluidGround) fluidScene->releaseActor(*fluidGround);
  fluidGround = nullptr;
  releaseScene(clothScene);
  releaseScene(fluidScene);
  stopPhysX();
}
