// The second SDK façade on the physics core: the version-3 style calls that
// the 64-bit physics plug-in makes, with their SDK names, in namespace px.
// Only what the plug-in uses is declared.
//
// What the façade pretends about the machine is chosen on purpose and read
// from the environment (through Windows, so that a variable a test process
// sets after its start is seen) whenever the object concerned is made:
//   VEXA_PHYSX3_CUDA=N    N CUDA devices for physics (0..16, default 0): with
//                         1 or more a CUDA context manager can be made and
//                         reports a stand-in device; GPU work still runs on
//                         the CPU.
//   VEXA_PHYSX3_FAIL=a,b  injected failures: "foundation", "physics",
//                         "extensions", "cooking", "dispatcher", "scene",
//                         "cuda_context" (the manager's context is not
//                         valid), "lock" (particle and cloth read data
//                         cannot be locked).
//
// Objects are made by the create functions or by their owner and end with
// release(); every object that holds core state counts in
// physics::LiveObjectCount(). A scene steps on the worker threads of its CPU
// dispatcher; everything else runs on the caller's thread. One thread at a
// time per scene and its actors.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cloth.h"
#include "collider.h"
#include "fluid.h"
#include "joint.h"
#include "live_objects.h"
#include "vec.h"
#include "world.h"

namespace px {

using physics::Pose;
using physics::Quat;
using physics::Vec3;

constexpr std::uint32_t kPxPhysicsVersion = 0x03030000;

constexpr char kPxCudaVariable[] = "VEXA_PHYSX3_CUDA";
constexpr char kPxFailVariable[] = "VEXA_PHYSX3_FAIL";

struct PxStandInSettings {
  int cudaDevices = 0;
  bool failFoundation = false, failPhysics = false, failExtensions = false, failCooking = false;
  bool failDispatcher = false, failScene = false, failCudaContext = false, failLock = false;
  bool failParticleMemory = false;
};
// The two variables' texts (null: not set); unknown words and bad counts
// are ignored.
PxStandInSettings ParsePxStandIn(const char *cuda, const char *fail);
PxStandInSettings CurrentPxStandIn();

// ---- callbacks and foundation ----

enum class PxErrorCode { eNO_ERROR = 0, eDEBUG_INFO = 1, eDEBUG_WARNING = 2, eINVALID_PARAMETER = 4,
                         eINVALID_OPERATION = 8, eOUT_OF_MEMORY = 16, eINTERNAL_ERROR = 32 };

class PxAllocatorCallback {
 public:
  virtual ~PxAllocatorCallback() = default;
  // 16-byte aligned blocks.
  virtual void *allocate(std::size_t size, const char *typeName, const char *file, int line) = 0;
  virtual void deallocate(void *ptr) = 0;
};

class PxErrorCallback {
 public:
  virtual ~PxErrorCallback() = default;
  virtual void reportError(PxErrorCode code, const char *message, const char *file, int line) = 0;
};

class PxFoundation : public physics::LiveObject {
 public:
  PxFoundation(PxAllocatorCallback &allocator, PxErrorCallback &errors)
      : allocator_(allocator), errors_(errors) {}
  PxAllocatorCallback &getAllocatorCallback() { return allocator_; }
  PxErrorCallback &getErrorCallback() { return errors_; }
  void error(PxErrorCode code, const char *message) { errors_.reportError(code, message, __FILE__, __LINE__); }
  void release();

 private:
  PxAllocatorCallback &allocator_;
  PxErrorCallback &errors_;
};

// Null for another version or an injected failure.
PxFoundation *PxCreateFoundation(std::uint32_t version, PxAllocatorCallback &allocator,
                                 PxErrorCallback &errors);

class PxProfileZoneManager : public physics::LiveObject {
 public:
  void release();
};
PxProfileZoneManager *PxCreateProfileZoneManager(PxFoundation *foundation);

// ---- CUDA ----

struct PxCudaContextManagerDesc {
  void *ctx = nullptr;             // an existing CUDA context, or none
  void *graphicsDevice = nullptr;  // for interop, or none
  const char *appGUID = nullptr;
  int interopMode = 0;             // 0: no graphics interop
  // Per memory space (device, pinned host, write-combined host, mapped):
  // bytes reserved at once, growth step and cap (0: none).
  std::uint32_t memoryBaseSize[4] = {};
  std::uint32_t memoryPageSize[4] = {2 << 20, 2 << 20, 2 << 20, 2 << 20};
  std::uint32_t maxMemorySize[4] = {};
};

class PxCudaContextManager;

class PxGpuDispatcher {
 public:
  explicit PxGpuDispatcher(PxCudaContextManager &manager) : manager_(manager) {}
  bool hasCudaContextFailed() const;
  PxCudaContextManager &getCudaContextManager() { return manager_; }

 private:
  PxCudaContextManager &manager_;
};

class PxCudaContextManager : public physics::LiveObject {
 public:
  explicit PxCudaContextManager(bool valid) : valid_(valid), dispatcher_(*this) {}
  bool contextIsValid() const { return valid_; }
  const char *getDeviceName() const { return "Vexa stand-in CUDA device"; }
  int getMultiprocessorCount() const { return 8; }
  int getClockRate() const { return 1250000; }  // kHz
  std::size_t getDeviceTotalMemBytes() const { return std::size_t(2048) << 20; }
  bool usingDedicatedPhysXGPU() const { return false; }
  // Compute architecture: 10, 12, 13, 20, 30 or 35 (the stand-in device is
  // of architecture 3.0).
  bool supportsArch(int sm) const { return valid_ && sm <= 30; }
  void setUsingConcurrentStreams(bool on) { concurrentStreams_ = on; }
  bool getUsingConcurrentStreams() const { return concurrentStreams_; }
  PxGpuDispatcher *getGpuDispatcher() { return valid_ ? &dispatcher_ : nullptr; }
  void release();

 private:
  bool valid_;
  bool concurrentStreams_ = true;
  PxGpuDispatcher dispatcher_;
};

// Null without a CUDA device (the default).
PxCudaContextManager *PxCreateCudaContextManager(PxFoundation &foundation, const PxCudaContextManagerDesc &desc,
                                                 PxProfileZoneManager *profiles);

// ---- CPU dispatcher ----

// A task that a dispatcher runs once on one of its workers.
class PxBaseTask {
 public:
  virtual ~PxBaseTask() = default;
  virtual void run() = 0;
};

// Worker threads that run submitted tasks; release() waits for the tasks
// under way and ends the threads.
class PxDefaultCpuDispatcher : public physics::LiveObject {
 public:
  explicit PxDefaultCpuDispatcher(std::uint32_t threads);
  ~PxDefaultCpuDispatcher();
  std::uint32_t getWorkerCount() const { return static_cast<std::uint32_t>(workers_.size()); }
  // The queue holds at most 64 tasks; submit runs a task at once on the
  // caller's thread when it is full.
  void submitTask(PxBaseTask &task);
  void release() { delete this; }

 private:
  void Work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<PxBaseTask *> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Null for an injected failure or when no thread can be started.
PxDefaultCpuDispatcher *PxDefaultCpuDispatcherCreate(std::uint32_t threads);

// ---- materials, geometry, meshes, streams ----

class PxMaterial : public physics::LiveObject {
 public:
  physics::Material values;
  void release() { delete this; }
};

class PxTriangleMesh : public physics::LiveObject {
 public:
  explicit PxTriangleMesh(std::shared_ptr<const physics::TriangleMesh> mesh) : mesh_(std::move(mesh)) {}
  const std::shared_ptr<const physics::TriangleMesh> &core() const { return mesh_; }
  // Drops the caller's reference; shapes keep theirs.
  void release() { delete this; }

 private:
  std::shared_ptr<const physics::TriangleMesh> mesh_;
};

enum class PxGeometryType { eSPHERE, ePLANE, eBOX, eTRIANGLEMESH };

struct PxGeometry {
  PxGeometryType type = PxGeometryType::eSPHERE;
  float radius = 0;                                  // sphere
  Vec3 halfExtents;                                  // box
  std::shared_ptr<const physics::TriangleMesh> mesh;  // triangle mesh, scale 1
};
PxGeometry PxSphereGeometry(float radius);
PxGeometry PxBoxGeometry(const Vec3 &halfExtents);
PxGeometry PxPlaneGeometry();  // the plane x = 0 of its frame, solid towards -x
PxGeometry PxTriangleMeshGeometry(PxTriangleMesh *mesh);

enum PxShapeFlag : std::uint32_t { eSIMULATION_SHAPE = 1, eSCENE_QUERY_SHAPE = 2, eVISUALIZATION = 4 };

struct PxBoundedData {
  const void *data = nullptr;
  std::uint32_t stride = 0;
  std::uint32_t count = 0;
};

enum PxMeshFlag : std::uint32_t { e16_BIT_INDICES = 2 };

struct PxTriangleMeshDesc {
  PxBoundedData points;     // x, y, z floats first
  PxBoundedData triangles;  // three indices each
  std::uint32_t flags = 0;  // e16_BIT_INDICES
  bool isValid() const;
};
using PxClothMeshDesc = PxTriangleMeshDesc;

class PxOutputStream {
 public:
  virtual ~PxOutputStream() = default;
  virtual std::uint32_t write(const void *src, std::uint32_t count) = 0;
};

class PxInputData {
 public:
  virtual ~PxInputData() = default;
  virtual std::uint32_t read(void *dest, std::uint32_t count) = 0;
  virtual std::uint32_t getLength() const = 0;
  virtual void seek(std::uint32_t offset) = 0;
  virtual std::uint32_t tell() const = 0;
};

struct PxTolerancesScale {
  float length = 1, mass = 1000, speed = 10;
};

struct PxCookingParams {
  explicit PxCookingParams(const PxTolerancesScale &scale) : skinWidth(0.025f * scale.length) {}
  float skinWidth;
};

class PxCooking : public physics::LiveObject {
 public:
  explicit PxCooking(const PxCookingParams &params) : params_(params) {}
  // False for an invalid description or when the stream takes less than it
  // was given.
  bool cookTriangleMesh(const PxTriangleMeshDesc &desc, PxOutputStream &stream) const;
  const PxCookingParams &getParams() const { return params_; }
  void release() { delete this; }

 private:
  PxCookingParams params_;
};

PxCooking *PxCreateCooking(std::uint32_t version, PxFoundation &foundation, const PxCookingParams &params);

// ---- actors ----

class PxScene;
class PxRigidActor;
class PxRigidDynamic;
class PxParticleBase;
class PxCloth;

enum class PxActorType { eRIGID_STATIC, eRIGID_DYNAMIC, ePARTICLE_SYSTEM, ePARTICLE_FLUID, eCLOTH };

enum PxActorFlag : std::uint32_t { eVISUALIZATION_ACTOR = 1, eDISABLE_GRAVITY = 2 };

class PxActor : public physics::LiveObject {
 public:
  virtual ~PxActor();
  PxActorType getType() const { return type_; }
  PxScene *getScene() const { return scene_; }
  void setActorFlag(PxActorFlag flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  bool getActorFlag(PxActorFlag flag) const { return (flags_ & flag) != 0; }
  // Leaves its scene first when it is in one.
  void release();

  PxRigidActor *isRigidActor();
  PxRigidDynamic *isRigidDynamic();
  PxParticleBase *isParticleBase();
  PxCloth *isCloth();

 protected:
  explicit PxActor(PxActorType type) : type_(type) {}

 private:
  friend class PxScene;
  PxActorType type_;
  PxScene *scene_ = nullptr;
  std::uint32_t flags_ = eVISUALIZATION_ACTOR;
};

class PxShape {
 public:
  PxGeometry geometry;
  PxMaterial *material = nullptr;  // the actor's material (not owned)
  physics::Material materialValues;
  Pose localPose;
  std::uint32_t flags = 0;
};

class PxRigidActor : public PxActor {
 public:
  Pose getGlobalPose() const { return pose_; }
  // Moves the actor at once; a dynamic one is woken when `wake`.
  void setGlobalPose(const Pose &pose, bool wake = true);
  // One shape per actor here: a second call replaces the first.
  PxShape *createShape(const PxGeometry &geometry, PxMaterial &material, std::uint32_t flags);
  PxShape *getShape() { return shape_.get(); }
  // The core collider that stands for the actor in its scene (null outside one).
  physics::Collider *collider() const { return collider_; }

 protected:
  explicit PxRigidActor(PxActorType type, const Pose &pose) : PxActor(type), pose_(pose) {}
  friend class PxScene;
  Pose pose_;
  std::unique_ptr<PxShape> shape_;
  physics::Collider *collider_ = nullptr;
  virtual void onPoseSet(bool /*wake*/) {}
};

class PxRigidStatic : public PxRigidActor {
 public:
  explicit PxRigidStatic(const Pose &pose) : PxRigidActor(PxActorType::eRIGID_STATIC, pose) {}
};

enum PxRigidBodyFlag : std::uint32_t { eKINEMATIC = 1 };

// A dynamic body integrated by its scene: gravity, damping, free flight
// and contact with the scene's static planes (spheres and boxes by their
// extent along the plane normal), going to sleep when its mass-normalised
// kinetic energy stays below the threshold.
class PxRigidDynamic : public PxRigidActor {
 public:
  explicit PxRigidDynamic(const Pose &pose) : PxRigidActor(PxActorType::eRIGID_DYNAMIC, pose) {}
  void setLinearVelocity(const Vec3 &v, bool wake = true);
  void setAngularVelocity(const Vec3 &w, bool wake = true);
  Vec3 getLinearVelocity() const { return linear_; }
  Vec3 getAngularVelocity() const { return angular_; }
  void setLinearDamping(float d) { linearDamping_ = d; }
  void setAngularDamping(float d) { angularDamping_ = d; }
  float getLinearDamping() const { return linearDamping_; }
  float getAngularDamping() const { return angularDamping_; }
  void setSleepThreshold(float t) { sleepThreshold_ = t; }
  float getSleepThreshold() const { return sleepThreshold_; }
  bool isSleeping() const { return sleeping_; }
  void putToSleep();
  void wakeUp();
  void setRigidBodyFlag(PxRigidBodyFlag flag, bool on);
  bool isKinematic() const { return kinematic_; }
  void setMass(float m) { mass_ = m; }
  float getMass() const { return mass_; }
  void setCMassLocalPose(const Pose &p) { massLocal_ = p; }
  Pose getCMassLocalPose() const { return massLocal_; }

  // One integration step on the scene's worker.
  void integrate(float dt, const Vec3 &gravity, float bounceThreshold,
                 const std::vector<physics::Collider *> &colliders);

 private:
  void onPoseSet(bool wake) override;
  Vec3 linear_, angular_;
  float linearDamping_ = 0, angularDamping_ = 0.05f;
  float sleepThreshold_ = 0.05f;  // (m/s)^2, mass-normalised kinetic energy
  float quietTime_ = 0;           // seconds below the threshold
  bool sleeping_ = false, kinematic_ = false;
  float mass_ = 1;
  Pose massLocal_;
};

struct PxRigidBodyExt {
  // Mass from the shape's volume and the density; the centre of mass at
  // the given local offset (null: the shape's centre).
  static bool updateMassAndInertia(PxRigidDynamic &body, float density, const Vec3 *massLocalPose = nullptr);
};

// ---- particles ----

enum PxParticleFlag : std::uint32_t { ePARTICLE_VALID = 1 };
enum PxParticleBaseFlag : std::uint32_t { eGPU = 1, ePER_PARTICLE_REST_OFFSET = 2 };
enum PxParticleReadDataFlag : std::uint32_t { ePOSITION_BUFFER = 1, eVELOCITY_BUFFER = 2 };

// A strided read-only array; element i at base + i * stride.
template <typename T>
struct PxStrideIterator {
  const T *base = nullptr;
  std::uint32_t stride = sizeof(T);
  const T &operator[](std::uint32_t i) const {
    return *reinterpret_cast<const T *>(reinterpret_cast<const std::uint8_t *>(base) + std::size_t(i) * stride);
  }
  bool ptr() const { return base != nullptr; }
};

class PxParticleReadData {
 public:
  std::uint32_t validParticleRange = 0;
  std::uint32_t nbValidParticles = 0;
  PxStrideIterator<std::uint32_t> flagsBuffer;  // ePARTICLE_VALID per slot
  PxStrideIterator<Vec3> positionBuffer;
  PxStrideIterator<Vec3> velocityBuffer;        // empty without eVELOCITY_BUFFER
  void unlock();

 private:
  friend class PxParticleBase;
  PxParticleBase *owner_ = nullptr;
  std::vector<std::uint32_t> flags_;  // sized at creation, filled at lock
};

struct PxParticleCreationData {
  std::uint32_t numParticles = 0;
  PxBoundedData indexBuffer;     // stride 4
  PxBoundedData positionBuffer;  // stride 12
  PxBoundedData velocityBuffer;  // stride 12, optional
};

class PxParticleBase : public PxActor {
 public:
  PxParticleBase(PxActorType type, std::uint32_t maxParticles, bool perParticleRestOffset);
  ~PxParticleBase() override;
  std::uint32_t getMaxParticles() const { return fluid_->Capacity(); }
  bool createParticles(const PxParticleCreationData &data);
  void releaseParticles(std::uint32_t count, const std::uint32_t *indices, std::uint32_t stride = 4);
  void releaseParticles();  // all
  void setPositions(std::uint32_t count, const std::uint32_t *indices, std::uint32_t indexStride,
                    const Vec3 *positions, std::uint32_t positionStride);
  // Null when the data is already locked or locking is refused.
  PxParticleReadData *lockParticleReadData();

  void setGridSize(float v) { gridSize_ = v; }
  void setMaxMotionDistance(float v);
  void setRestOffset(float v) { restOffset_ = v; }
  void setContactOffset(float v);
  void setDamping(float v) { fluid_->Params().damping = v; }
  void setRestitution(float v) { fluid_->Params().restitution = v; }
  void setDynamicFriction(float v) { fluid_->Params().dynamicFriction = v; }
  void setParticleMass(float v) { particleMass_ = v; }
  void setParticleReadDataFlag(PxParticleReadDataFlag flag, bool on);
  void setParticleBaseFlag(PxParticleBaseFlag flag, bool on);
  float getGridSize() const { return gridSize_; }
  float getMaxMotionDistance() const { return maxMotion_; }
  float getRestOffset() const { return restOffset_; }
  float getContactOffset() const { return contactOffset_; }
  float getDamping() const { return fluid_->Params().damping; }
  float getRestitution() const { return fluid_->Params().restitution; }
  float getDynamicFriction() const { return fluid_->Params().dynamicFriction; }
  float getParticleMass() const { return particleMass_; }
  std::uint32_t getParticleReadDataFlags() const { return readFlags_; }
  std::uint32_t getParticleBaseFlags() const { return baseFlags_; }
  const physics::Fluid &core() const { return *fluid_; }

 protected:
  friend class PxScene;
  friend class PxParticleReadData;
  std::unique_ptr<physics::Fluid> fluid_;
  float gridSize_ = 0.6f, maxMotion_ = 0.06f, restOffset_ = 0.004f, contactOffset_ = 0.008f;
  float particleMass_ = 0.001f;
  std::uint32_t readFlags_ = ePOSITION_BUFFER;
  std::uint32_t baseFlags_ = 0;
  bool locked_ = false;
  PxParticleReadData read_;
  std::vector<std::uint32_t> slots_;  // scratch for strided index lists, capacity-sized
  std::vector<Vec3> points_;
};

class PxParticleSystem : public PxParticleBase {
 public:
  PxParticleSystem(std::uint32_t maxParticles, bool perParticleRestOffset)
      : PxParticleBase(PxActorType::ePARTICLE_SYSTEM, maxParticles, perParticleRestOffset) {}
};

class PxParticleFluid : public PxParticleBase {
 public:
  PxParticleFluid(std::uint32_t maxParticles, bool perParticleRestOffset);
  void setRestParticleDistance(float v);
  void setViscosity(float v) { fluid_->Params().viscosity = v; }
  void setStiffness(float v) { fluid_->Params().stiffness = v; }
  float getRestParticleDistance() const { return 1.0f / fluid_->Params().restParticlesPerMeter; }
  float getViscosity() const { return fluid_->Params().viscosity; }
  float getStiffness() const { return fluid_->Params().stiffness; }
};

// ---- cloth ----

class PxClothFabric : public physics::LiveObject {
 public:
  explicit PxClothFabric(std::shared_ptr<const physics::ClothMesh> mesh) : mesh_(std::move(mesh)) {}
  const std::shared_ptr<const physics::ClothMesh> &core() const { return mesh_; }
  std::uint32_t getNbParticles() const { return static_cast<std::uint32_t>(mesh_->VertexCount()); }
  void release() { delete this; }  // cloths keep their own reference

 private:
  std::shared_ptr<const physics::ClothMesh> mesh_;
};

// Cooks the description (geodesic tethers are the core's stretch
// constraints); null for an invalid one.
PxClothFabric *PxClothFabricCreate(class PxPhysics &physics, const PxClothMeshDesc &desc, const Vec3 &gravityDir,
                                   bool useGeodesicTether);

struct PxClothParticle {
  Vec3 pos;
  float invWeight = 1;
};
static_assert(sizeof(PxClothParticle) == 16, "a cloth particle is four packed floats");

struct PxClothParticleMotionConstraint {
  Vec3 pos;
  float radius = 0;
};

struct PxClothCollisionPlane {
  Vec3 normal;
  float distance = 0;
};

enum PxClothFlag : std::uint32_t { eCLOTH_GPU = 1, eSWEPT_CONTACT = 2, eSCENE_COLLISION = 4 };

struct PxClothStretchConfig {
  float stiffness = 1, stiffnessMultiplier = 1, compressionLimit = 1, stretchLimit = 1;
};
struct PxClothMotionConstraintConfig {
  float scale = 1, bias = 0, stiffness = 1;
};

class PxClothParticleData {
 public:
  PxClothParticle *particles = nullptr;
  PxClothParticle *previousParticles = nullptr;
  void unlock();

 private:
  friend class PxCloth;
  PxCloth *owner_ = nullptr;
};

class PxCloth : public PxActor {
 public:
  PxCloth(const Pose &pose, PxClothFabric &fabric, const PxClothParticle *particles, std::uint32_t flags);
  ~PxCloth() override;
  std::uint32_t getNbParticles() const { return static_cast<std::uint32_t>(cloth_->VertexCount()); }
  // Null when already locked or locking is refused. The particles are a copy
  // written back to the cloth at unlock.
  PxClothParticleData *lockParticleData();
  void setParticles(const PxClothParticle *current, const PxClothParticle *previous);
  void setMotionConstraints(const PxClothParticleMotionConstraint *constraints);
  void addCollisionPlane(const PxClothCollisionPlane &plane);
  void addCollisionConvex(std::uint32_t mask);
  std::uint32_t getNbCollisionConvexes() const { return convexes_; }
  void setClothFlag(PxClothFlag flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  std::uint32_t getClothFlags() const { return flags_; }

  // Settings the engine's forwarding operations reach.
  void setExternalAcceleration(const Vec3 &a) { cloth_->Params().externalAcceleration = a; }
  void setDampingCoefficient(const Vec3 &d) { cloth_->Params().damping = (d.x + d.y + d.z) / 3; }
  void setFrictionCoefficient(float v) { cloth_->Params().friction = v; }
  void setSolverFrequency(float v) { solverFrequency_ = v; cloth_->Params().solverIterations = v >= 60 ? 5 : 3; }
  void setDragCoefficient(float v) { drag_ = v; }
  void setInertiaScale(float v) { inertiaScale_ = v; }
  void setSleepLinearVelocity(float v) { sleepVelocity_ = v; }
  void setTetherConfig(float stiffness, float stretchLimit) { tetherStiffness_ = stiffness; tetherLimit_ = stretchLimit; }
  void setMotionConstraintConfig(const PxClothMotionConstraintConfig &c) { motionConfig_ = c; }
  void setVerticalStretchConfig(const PxClothStretchConfig &c) { verticalStretch_ = c; cloth_->Params().stretchStiffness = c.stiffness; }
  float getSolverFrequency() const { return solverFrequency_; }
  float getTetherStiffness() const { return tetherStiffness_; }
  float getTetherStretchLimit() const { return tetherLimit_; }
  PxClothMotionConstraintConfig getMotionConstraintConfig() const { return motionConfig_; }
  PxClothStretchConfig getVerticalStretchConfig() const { return verticalStretch_; }
  float getDragCoefficient() const { return drag_; }
  float getInertiaScale() const { return inertiaScale_; }
  float getSleepLinearVelocity() const { return sleepVelocity_; }
  const physics::Cloth &core() const { return *cloth_; }

 private:
  friend class PxScene;
  friend class PxClothParticleData;
  std::unique_ptr<physics::Cloth> cloth_;
  std::uint32_t flags_;
  std::uint32_t convexes_ = 0;
  float solverFrequency_ = 60, drag_ = 0, inertiaScale_ = 1, sleepVelocity_ = 0;
  float tetherStiffness_ = 1, tetherLimit_ = 1;
  PxClothMotionConstraintConfig motionConfig_;
  PxClothStretchConfig verticalStretch_;
  bool locked_ = false;
  PxClothParticleData data_;
  std::vector<PxClothParticle> current_, previous_;
  std::vector<Vec3> points_;
};

// ---- joints ----

struct PxJointLinearLimitPair {
  float lower = 0, upper = 0, contactDistance = 0, bounceThreshold = 0;
  float restitution = 0, spring = 0, damping = 0;
};
struct PxJointLimitCone {
  float yAngle = 0, zAngle = 0, contactDistance = 0, bounceThreshold = 0;
  float restitution = 0, spring = 0, damping = 0;
};

// One joint class for the six types; the type's own setters act only on
// joints of that type.
class PxJoint : public physics::LiveObject {
 public:
  PxJoint(physics::JointType type, PxRigidActor *a0, const Pose &f0, PxRigidActor *a1, const Pose &f1);
  physics::JointType getType() const { return joint_.type; }
  PxRigidActor *getActor(int i) const { return actors_[i]; }
  void setBreakForce(float force, float torque) { joint_.limits.breakForce = force; joint_.limits.breakTorque = torque; }
  // Distance joints.
  void setMinDistance(float d) { joint_.limits.minDistance = d; }
  void setMaxDistance(float d) { joint_.limits.maxDistance = d; }
  void setMinDistanceEnabled(bool on) { joint_.limits.minDistanceEnabled = on; }
  void setMaxDistanceEnabled(bool on) { joint_.limits.maxDistanceEnabled = on; }
  void setTolerance(float t) { joint_.limits.tolerance = t; }
  // Prismatic joints.
  void setLinearLimit(const PxJointLinearLimitPair &l);
  void setLinearLimitEnabled(bool on) { joint_.limits.linearLimitEnabled = on; }
  // Revolute joints.
  void setDriveVelocity(float v) { joint_.limits.driveVelocity = v; }
  void setDriveEnabled(bool on) { joint_.limits.driveEnabled = on; }
  // Spherical joints.
  void setLimitCone(const PxJointLimitCone &c);
  void setLimitConeEnabled(bool on) { joint_.limits.coneLimitEnabled = on; }
  const physics::Joint &core() const { return joint_; }
  void release() { delete this; }

 private:
  physics::Joint joint_;
  PxRigidActor *actors_[2];
};

// The extensions' creation functions; null for a missing pair of actors.
PxJoint *PxJointCreate(class PxPhysics &physics, physics::JointType type, PxRigidActor *a0, const Pose &f0,
                       PxRigidActor *a1, const Pose &f1);

// ---- scenes ----

enum class PxVisualizationParameter : int { eJOINT_LOCAL_FRAMES = 21, eJOINT_LIMITS = 22, eCOUNT = 32 };
enum PxSceneFlag : std::uint32_t { eENABLE_ACTIVETRANSFORMS = 1 };

struct PxSceneDesc {
  explicit PxSceneDesc(const PxTolerancesScale &scale) : bounceThresholdVelocity(0.2f * scale.speed) {}
  Vec3 gravity;
  float bounceThresholdVelocity;
  PxDefaultCpuDispatcher *cpuDispatcher = nullptr;
  PxGpuDispatcher *gpuDispatcher = nullptr;
  std::uint32_t flags = 0;
  bool defaultFilterShader = false;
};

// The scene owns a core world for its rigid actors' colliders and steps its
// dynamic bodies, particles and cloths. Without a CPU dispatcher a step runs
// on the caller's thread inside simulate.
class PxScene : public physics::LiveObject, private PxBaseTask {
 public:
  explicit PxScene(const PxSceneDesc &desc);
  ~PxScene();
  bool addActor(PxActor &actor);
  void removeActor(PxActor &actor, bool wakeOnLostTouch = true);
  std::size_t getNbActors() const { return actors_.size(); }
  void setGravity(const Vec3 &g) { world_.SetGravity(g); }
  Vec3 getGravity() const { return world_.Gravity(); }
  bool setVisualizationParameter(PxVisualizationParameter p, float value);
  float getVisualizationParameter(PxVisualizationParameter p) const;
  PxDefaultCpuDispatcher *getCpuDispatcher() const { return cpu_; }
  PxGpuDispatcher *getGpuDispatcher() const { return gpu_; }
  float getBounceThresholdVelocity() const { return bounceThreshold_; }
  std::uint32_t getFlags() const { return flags_; }
  // Starts one step of dt seconds. The scratch block (16-byte aligned, a
  // multiple of 16 KiB) is the step's temporary memory. False while a step
  // is under way or for dt <= 0.
  bool simulate(float dt, PxBaseTask *completion = nullptr, void *scratch = nullptr, std::uint32_t scratchSize = 0,
                bool controlSimulation = true);
  // Waits for the step when `block`; true when its results are in.
  bool fetchResults(bool block);
  std::uint64_t getStepCount() const { return world_.StepCount(); }
  // Releases the scene's actors' place in it (the actors stay) and the
  // scene; waits for a step under way.
  void release() { delete this; }

 private:
  void run() override;  // the step, on a worker
  void WakeTouching(PxRigidActor &actor);
  physics::World world_;
  std::vector<PxActor *> actors_;
  PxDefaultCpuDispatcher *cpu_;
  PxGpuDispatcher *gpu_;
  float bounceThreshold_;
  std::uint32_t flags_;
  float visualization_[static_cast<int>(PxVisualizationParameter::eCOUNT)] = {};
  std::mutex mutex_;
  std::condition_variable done_;
  bool running_ = false, resultsReady_ = false;
  float dt_ = 0;
};

// ---- physics ----

class PxVisualDebuggerConnectionManager;

class PxPhysics : public physics::LiveObject {
 public:
  PxPhysics(PxFoundation &foundation, const PxTolerancesScale &scale) : foundation_(foundation), scale_(scale) {}
  const PxTolerancesScale &getTolerancesScale() const { return scale_; }
  PxFoundation &getFoundation() { return foundation_; }
  PxMaterial *createMaterial(float staticFriction, float dynamicFriction, float restitution);
  // Null for an injected failure.
  PxScene *createScene(const PxSceneDesc &desc);
  PxRigidStatic *createRigidStatic(const Pose &pose);
  PxRigidDynamic *createRigidDynamic(const Pose &pose);
  // Null for damaged cooked bytes.
  PxTriangleMesh *createTriangleMesh(PxInputData &stream);
  PxParticleSystem *createParticleSystem(std::uint32_t maxParticles, bool perParticleRestOffset = false);
  PxParticleFluid *createParticleFluid(std::uint32_t maxParticles, bool perParticleRestOffset = false);
  PxCloth *createCloth(const Pose &pose, PxClothFabric &fabric, const PxClothParticle *particles,
                       std::uint32_t flags);
  // This build has no visual-debugger transport: none.
  PxVisualDebuggerConnectionManager *getPvdConnectionManager() { return nullptr; }
  void release() { delete this; }

  // Registration of the optional modules (all are always there).
  bool modulesRegistered() const { return modules_ == 15; }
  void registerModule(int bit) { modules_ |= 1 << bit; }

 private:
  PxFoundation &foundation_;
  PxTolerancesScale scale_;
  int modules_ = 0;
};

PxPhysics *PxCreatePhysics(std::uint32_t version, PxFoundation &foundation, const PxTolerancesScale &scale,
                           bool trackOutstandingAllocations, PxProfileZoneManager *profiles);
void PxRegisterArticulations(PxPhysics &physics);
void PxRegisterHeightFields(PxPhysics &physics);
void PxRegisterCloth(PxPhysics &physics);
void PxRegisterParticles(PxPhysics &physics);
bool PxInitExtensions(PxPhysics &physics);
void PxCloseExtensions();

// A static actor with a plane shape: points x with Dot(normal, x) + distance
// = 0 on the plane (the version-3 plane equation), solid below. Null for a
// zero normal.
PxRigidStatic *PxCreatePlane(PxPhysics &physics, const Vec3 &normal, float distance, PxMaterial &material);

// Smooth vertex normals of a triangle list, area-weighted; `flip` reverses
// the winding.
void PxComputeSmoothNormals(const Vec3 *positions, std::uint32_t count, const void *triangles,
                            std::uint32_t triangleCount, bool indices16, bool flip, Vec3 *normals);

}  // namespace px
