// The rigid-body, cloth and fluid SDK calls of the legacy Zelbench demo and
// the launcher's hardware probe, answered by the physics core.
//
// Only what those callers use is declared, with the SDK's names and call
// shapes. Flag values are the ones the callers pass as numbers. Objects are
// made and released through their owners (SDK -> scenes and cloth meshes,
// scene -> actors, cloths, fluids, fluid -> emitters); releasing an owner
// releases what it still holds.
//
// There is no physics hardware: the hardware queries answer none and
// hardware scenes cannot be made, unless the stand-in settings
// (nx_standin.h) say otherwise; a "hardware" scene is then simulated on the
// CPU like any other. Rigid actors are static or kinematic: a dynamic actor
// keeps its pose until its owner moves it.
//
// Threads: one SDK may be used from several threads as long as each scene
// (and what it holds) is used by one thread at a time; simulate runs the
// whole step on the calling thread, whatever the scene flags ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::uint8_t NxU8;
typedef std::uint16_t NxU16;
typedef std::uint32_t NxU32;
typedef std::int32_t NxI32;
typedef float NxF32;
typedef double NxF64;
typedef float NxReal;
typedef NxU16 NxMaterialIndex;

// 2.8.4: major in the top byte, minor next, then the bug-fix number.
constexpr NxU32 NX_PHYSICS_SDK_VERSION = 0x02080400;

class NxUserAllocator;     // never called: the SDK allocates on its own
class NxUserOutputStream;  // never called: the stand-in reports nothing

// --- Math ---------------------------------------------------------------------

class NxVec3 {
 public:
  NxReal x, y, z;
  NxVec3() : x(0), y(0), z(0) {}
  NxVec3(NxReal a, NxReal b, NxReal c) : x(a), y(b), z(c) {}
  explicit NxVec3(NxReal v) : x(v), y(v), z(v) {}
  void set(NxReal a, NxReal b, NxReal c) { x = a; y = b; z = c; }
  void zero() { x = y = z = 0; }
  NxVec3 operator+(const NxVec3 &v) const { return NxVec3(x + v.x, y + v.y, z + v.z); }
  NxVec3 operator-(const NxVec3 &v) const { return NxVec3(x - v.x, y - v.y, z - v.z); }
  NxVec3 operator*(NxReal s) const { return NxVec3(x * s, y * s, z * s); }
  NxReal dot(const NxVec3 &v) const { return x * v.x + y * v.y + z * v.z; }
};

// Row-major 3x3 rotation.
class NxMat33 {
 public:
  NxReal m[3][3];
  NxMat33() { id(); }
  void id();
  // Rotations about one axis, in radians.
  void rotX(NxReal angle);
  void rotY(NxReal angle);
  void rotZ(NxReal angle);
  NxVec3 operator*(const NxVec3 &v) const;
  NxMat33 operator*(const NxMat33 &o) const;
};

// A rigid pose: rotation M, then translation t.
class NxMat34 {
 public:
  NxMat33 M;
  NxVec3 t;
  NxMat34() {}
  NxVec3 operator*(const NxVec3 &v) const { return M * v + t; }
};

// --- Streams --------------------------------------------------------------------

// Byte stream of cooked data, written and read by the caller's own class.
// The reads are const like the SDK's; a reader keeps its place in a
// mutable member.
class NxStream {
 public:
  virtual ~NxStream() {}
  virtual NxU8 readByte() const = 0;
  virtual NxU16 readWord() const = 0;
  virtual NxU32 readDword() const = 0;
  virtual NxF32 readFloat() const = 0;
  virtual NxF64 readDouble() const = 0;
  virtual void readBuffer(void *buffer, NxU32 size) const = 0;
  virtual NxStream &storeByte(NxU8 b) = 0;
  virtual NxStream &storeWord(NxU16 w) = 0;
  virtual NxStream &storeDword(NxU32 d) = 0;
  virtual NxStream &storeFloat(NxF32 f) = 0;
  virtual NxStream &storeDouble(NxF64 f) = 0;
  virtual NxStream &storeBuffer(const void *buffer, NxU32 size) = 0;
};

// A growable array as the descriptors hold them.
template <class T>
class NxArray {
 public:
  void pushBack(const T &v) { items_.push_back(v); }
  NxU32 size() const { return static_cast<NxU32>(items_.size()); }
  void clear() { items_.clear(); }
  T &operator[](NxU32 i) { return items_[i]; }
  const T &operator[](NxU32 i) const { return items_[i]; }

 private:
  std::vector<T> items_;
};

// --- SDK --------------------------------------------------------------------------

enum NxSDKCreateError {
  NXCE_NO_ERROR = 0,
  NXCE_PHYSX_NOT_FOUND = 1,
  NXCE_WRONG_VERSION = 2,
  NXCE_DESCRIPTOR_INVALID = 3,
};

enum NxSDKDescFlag {
  NX_SDKF_NO_HARDWARE = 1 << 0,  // never use physics hardware
};

class NxPhysicsSDKDesc {
 public:
  NxU32 hwPageSize;        // bytes
  NxU32 hwPageMax;
  NxU32 hwConvexMax;
  NxU32 cookerThreadMask;
  NxU32 flags;             // NxSDKDescFlag bits; other bits are accepted and kept
  NxU32 gpuHeapSize;       // MiB
  NxU32 meshCacheSize;     // bytes
  NxPhysicsSDKDesc() { setToDefault(); }
  void setToDefault();
  bool isValid() const;
};

enum NxHWVersion {
  NX_HW_VERSION_NONE = 0,
  NX_HW_VERSION_ATHENA_1_0 = 0x00010000,
};

// SDK parameters by number. The callers set 1, 2, 3, 8 and 73; any value
// below NX_PARAMS_NUM_VALUES is stored and read back.
enum NxParameter {
  NX_SKIN_WIDTH = 1,
  NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
  NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
  NX_CONTINUOUS_CD = 8,
  NX_PARAMS_NUM_VALUES = 128,
};

// --- Scenes ---------------------------------------------------------------------

enum NxSimulationType { NX_SIMULATION_SW = 0, NX_SIMULATION_HW = 1 };

enum NxSceneFlags {
  NX_SF_SIMULATE_SEPARATE_THREAD = 0x04,
  NX_SF_ENABLE_MULTITHREAD = 0x08,
  NX_SF_DISABLE_SCENE_MUTEX = 0x40,
};

enum NxTimeStepMethod { NX_TIMESTEP_FIXED = 0, NX_TIMESTEP_VARIABLE = 1 };

enum NxSimulationStatus { NX_RIGID_BODY_FINISHED = 1 << 0, NX_ALL_FINISHED = 1 << 0 };

class NxSceneDesc {
 public:
  NxVec3 gravity;
  NxU32 flags;
  NxU32 internalThreadCount;
  NxSimulationType simType;
  NxReal maxTimestep;  // seconds
  NxU32 maxIter;
  NxTimeStepMethod timeStepMethod;
  NxSceneDesc() { setToDefault(); }
  void setToDefault();
  bool isValid() const;
};

class NxMaterialDesc {
 public:
  NxReal dynamicFriction, staticFriction, restitution;
  NxReal dynamicFrictionV, staticFrictionV;
  NxVec3 dirOfAnisotropy;
  NxU32 flags;
  NxMaterialDesc() { setToDefault(); }
  void setToDefault();
};

class NxMaterial {
 public:
  virtual NxMaterialIndex getMaterialIndex() const = 0;
  virtual void loadFromDesc(const NxMaterialDesc &desc) = 0;
  virtual void saveToDesc(NxMaterialDesc &desc) const = 0;
  virtual void setRestitution(NxReal r) = 0;
  virtual NxReal getRestitution() const = 0;
  virtual void setStaticFriction(NxReal f) = 0;
  virtual NxReal getStaticFriction() const = 0;
  virtual void setDynamicFriction(NxReal f) = 0;
  virtual NxReal getDynamicFriction() const = 0;

 protected:
  virtual ~NxMaterial() {}
};

// --- Actors and shapes ------------------------------------------------------------

enum NxShapeType { NX_SHAPE_PLANE = 0, NX_SHAPE_SPHERE = 1, NX_SHAPE_BOX = 2 };

class NxShapeDesc {
 public:
  NxShapeType getType() const { return type_; }
  NxMat34 localPose;
  NxMaterialIndex materialIndex = 0;
  virtual ~NxShapeDesc() {}

 protected:
  explicit NxShapeDesc(NxShapeType type) : type_(type) {}

 private:
  NxShapeType type_;
};

// Points x with normal . x = d, solid below; in the actor's frame.
class NxPlaneShapeDesc : public NxShapeDesc {
 public:
  NxVec3 normal{0, 1, 0};
  NxReal d = 0;
  NxPlaneShapeDesc() : NxShapeDesc(NX_SHAPE_PLANE) {}
};

class NxSphereShapeDesc : public NxShapeDesc {
 public:
  NxReal radius = 1;
  NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
};

class NxBoxShapeDesc : public NxShapeDesc {
 public:
  NxVec3 dimensions{1, 1, 1};  // half extents
  NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
};

enum NxBodyFlag {
  NX_BF_DISABLE_GRAVITY = 1 << 0,
  NX_BF_KINEMATIC = 1 << 7,
};

class NxBodyDesc {
 public:
  NxReal mass = 0;
  NxVec3 linearVelocity, angularVelocity;
  NxReal linearDamping = 0, angularDamping = 0.05f;
  NxU32 flags = 0;  // NxBodyFlag bits
  NxBodyDesc() {}
  void setToDefault() { *this = NxBodyDesc(); }
};

class NxActorDesc {
 public:
  NxArray<NxShapeDesc *> shapes;
  const NxBodyDesc *body = nullptr;  // none: a static actor
  NxReal density = 0;
  NxMat34 globalPose;
  NxActorDesc() {}
  bool isValid() const;
};

class NxActor;

class NxShape {
 public:
  virtual NxShapeType getType() const = 0;
  virtual NxActor &getActor() const = 0;
  virtual NxMat34 getGlobalPose() const = 0;

 protected:
  virtual ~NxShape() {}
};

class NxActor {
 public:
  virtual NxU32 getNbShapes() const = 0;
  virtual NxShape *const *getShapes() const = 0;
  virtual bool isDynamic() const = 0;
  virtual void raiseBodyFlag(NxBodyFlag flag) = 0;
  virtual void clearBodyFlag(NxBodyFlag flag) = 0;
  virtual bool readBodyFlag(NxBodyFlag flag) const = 0;
  virtual void setGlobalPose(const NxMat34 &pose) = 0;
  virtual void setGlobalPosition(const NxVec3 &position) = 0;
  virtual NxMat34 getGlobalPose() const = 0;
  virtual NxVec3 getGlobalPosition() const = 0;
  // Kinematic actors: the pose they reach at the next step.
  virtual void moveGlobalPose(const NxMat34 &pose) = 0;
  virtual void moveGlobalPosition(const NxVec3 &position) = 0;

 protected:
  virtual ~NxActor() {}
};

// --- Cloth ------------------------------------------------------------------------

enum NxMeshFlags {
  NX_MF_16_BIT_INDICES = 1 << 1,
};

class NxClothMeshDesc {
 public:
  NxU32 numVertices, numTriangles;
  NxU32 pointStrideBytes, triangleStrideBytes;
  const void *points, *triangles;
  NxU32 vertexMassStrideBytes, vertexFlagStrideBytes;
  const void *vertexMasses, *vertexFlags;  // masses: 0 pins a vertex
  NxU32 flags;                              // NxMeshFlags bits
  NxClothMeshDesc() { setToDefault(); }
  void setToDefault();
  bool isValid() const;
};

class NxClothMesh {
 public:
  virtual NxU32 getReferenceCount() const = 0;  // cloths made from it

 protected:
  virtual ~NxClothMesh() {}
};

enum NxMeshDataFlags { NX_MDF_16_BIT_INDICES = 1 << 0 };

// Where fetchResults writes a cloth's vertices (positions and normals, 3
// floats at each stride), its vertex count, its triangle indices and their
// count. A buffer that is null is left out; counts are clamped to the
// capacities.
class NxMeshData {
 public:
  void *verticesPosBegin;
  void *verticesNormalBegin;
  NxI32 verticesPosByteStride;
  NxI32 verticesNormalByteStride;
  NxU32 maxVertices;
  NxU32 *numVerticesPtr;
  void *indicesBegin;
  NxI32 indicesByteStride;
  NxU32 maxIndices;
  NxU32 *numIndicesPtr;
  void *parentIndicesBegin;
  NxI32 parentIndicesByteStride;
  NxU32 maxParentIndices;
  NxU32 *numParentIndicesPtr;
  NxU32 *dirtyBufferFlagsPtr;
  NxU32 flags;  // NxMeshDataFlags bits
  const char *name;
  NxMeshData() { setToDefault(); }
  void setToDefault();
};

enum NxClothFlag {
  NX_CLF_SELFCOLLISION = 1 << 3,  // accepted; cloth does not collide with itself here
  NX_CLF_GRAVITY = 1 << 5,
  NX_CLF_BENDING = 1 << 6,
  NX_CLF_HARDWARE = 1 << 13,      // needs a hardware scene
};

class NxClothDesc {
 public:
  NxClothMesh *clothMesh;
  NxMat34 globalPose;  // places the cooked mesh
  NxReal thickness, density, bendingStiffness, stretchingStiffness;
  NxReal dampingCoefficient, friction;
  NxU32 solverIterations;
  NxVec3 externalAcceleration, windAcceleration;
  NxU32 flags;  // NxClothFlag bits
  NxMeshData meshData;
  NxClothDesc() { setToDefault(); }
  void setToDefault();
  bool isValid() const;
};

enum NxClothAttachmentFlag { NX_CLOTH_ATTACHMENT_TWOWAY = 1 << 0 };

class NxCloth {
 public:
  // Every vertex inside the shape then follows it; a shape of another
  // scene is refused.
  virtual void attachToShape(const NxShape *shape, NxU32 attachmentFlags) = 0;
  virtual void attachVertexToGlobalPosition(NxU32 vertexId, const NxVec3 &position) = 0;
  virtual void freeVertex(NxU32 vertexId) = 0;
  virtual void setWindAcceleration(const NxVec3 &acceleration) = 0;
  virtual NxVec3 getWindAcceleration() const = 0;
  virtual void setExternalAcceleration(const NxVec3 &acceleration) = 0;
  virtual NxU32 getFlags() const = 0;
  virtual NxU32 getNumberOfParticles() const = 0;
  // Current positions, 3 floats at each stride.
  virtual void getPositions(void *buffer, NxU32 byteStride = sizeof(NxVec3)) const = 0;
  virtual void setMeshData(NxMeshData &meshData) = 0;
  virtual NxMeshData getMeshData() const = 0;
  virtual NxClothMesh *getClothMesh() const = 0;  // null once the mesh was released

 protected:
  virtual ~NxCloth() {}
};

// --- Fluid ------------------------------------------------------------------------

enum NxFluidSimulationMethod {
  NX_F_SPH = 1 << 0,
  NX_F_NO_PARTICLE_INTERACTION = 1 << 1,
};

enum NxFluidFlag {
  NX_FF_VISUALIZATION = 1 << 0,
  NX_FF_DISABLE_GRAVITY = 1 << 1,
  NX_FF_ENABLED = 1 << 3,
  NX_FF_HARDWARE = 1 << 4,  // needs a hardware scene
};

// Where fetchResults writes the live particles, packed: their count, and
// per particle position and velocity (3 floats), life left (1 float,
// seconds), density (1 float) and id (1 word: the particle's slot), each
// at its own stride. A buffer that is null is left out; at most the
// fluid's maximum count is written.
class NxParticleData {
 public:
  NxU32 *numParticlesPtr;
  NxF32 *bufferPos;
  NxU32 bufferPosByteStride;
  NxF32 *bufferVel;
  NxU32 bufferVelByteStride;
  NxF32 *bufferLife;
  NxU32 bufferLifeByteStride;
  NxF32 *bufferDensity;
  NxU32 bufferDensityByteStride;
  NxU32 *bufferId;
  NxU32 bufferIdByteStride;
  const char *name;
  NxParticleData() { setToDefault(); }
  void setToDefault();
  bool isValid() const;
};

class NxFluidDesc {
 public:
  NxU32 maxParticles;
  NxReal restParticlesPerMeter, restDensity;
  NxReal kernelRadiusMultiplier, motionLimitMultiplier, collisionDistanceMultiplier;
  NxU32 packetSizeMultiplier;
  NxReal stiffness, viscosity, surfaceTension, damping;
  NxVec3 externalAcceleration;
  NxReal restitutionForStaticShapes, dynamicFrictionForStaticShapes;
  NxReal restitutionForDynamicShapes, dynamicFrictionForDynamicShapes;
  NxU32 simulationMethod;  // NxFluidSimulationMethod
  NxU32 flags;             // NxFluidFlag bits
  NxParticleData particlesWriteData;
  NxFluidDesc() { setToDefault(); }
  void setToDefault();
  bool isValid() const;
};

enum NxEmitterType { NX_FE_CONSTANT_PRESSURE = 1 << 0, NX_FE_CONSTANT_FLOW_RATE = 1 << 1 };
enum NxEmitterShape { NX_FE_RECTANGULAR = 1 << 0, NX_FE_ELLIPSE = 1 << 1 };
enum NxFluidEmitterFlag {
  NX_FEF_VISUALIZATION = 1 << 0,
  NX_FEF_ENABLED = 1 << 3,
  NX_FEF_ADD_BODY_VELOCITY = 1 << 4,
};

// Emits along the local +z axis of its pose.
class NxFluidEmitterDesc {
 public:
  NxMat34 relPose;
  NxShape *frameShape;  // none: relPose is global
  NxU32 type;           // NxEmitterType (both emit at `rate` here)
  NxU32 maxParticles;   // alive from this emitter; 0: no limit
  NxU32 shape;          // NxEmitterShape
  NxReal dimensionX, dimensionY;  // metres
  NxVec3 randomPos;     // jitter, +- metres per local axis
  NxReal randomAngle;   // radians
  NxReal fluidVelocityMagnitude;  // m/s
  NxReal rate;          // particles per second
  NxReal particleLifetime;  // seconds; 0: until removed
  NxReal repulsionCoefficient;
  NxU32 flags;          // NxFluidEmitterFlag bits
  NxFluidEmitterDesc() { setToDefault(); }
  void setToDefault();
  bool isValid() const;
};

class NxFluid;

class NxFluidEmitter {
 public:
  virtual void setGlobalPose(const NxMat34 &pose) = 0;
  virtual void setGlobalPosition(const NxVec3 &position) = 0;
  virtual NxMat34 getGlobalPose() const = 0;
  virtual NxVec3 getGlobalPosition() const = 0;
  virtual void setRate(NxReal rate) = 0;
  virtual NxReal getRate() const = 0;
  virtual NxU32 getNbParticlesEmitted() const = 0;
  virtual NxFluid &getFluid() const = 0;

 protected:
  virtual ~NxFluidEmitter() {}
};

class NxFluid {
 public:
  virtual NxFluidEmitter *createEmitter(const NxFluidEmitterDesc &desc) = 0;
  virtual void releaseEmitter(NxFluidEmitter &emitter) = 0;
  virtual NxU32 getNbEmitters() const = 0;
  virtual NxU32 getMaxParticles() const = 0;
  virtual NxU32 getFlags() const = 0;
  virtual void setParticlesWriteData(const NxParticleData &data) = 0;
  virtual const NxParticleData &getParticlesWriteData() const = 0;
  virtual void setExternalAcceleration(const NxVec3 &acceleration) = 0;
  virtual void removeAllParticles() = 0;

 protected:
  virtual ~NxFluid() {}
};

// --- Scene and SDK ------------------------------------------------------------------

class NxPhysicsSDK;

class NxScene {
 public:
  virtual NxPhysicsSDK &getPhysicsSDK() = 0;
  virtual NxSimulationType getSimType() const = 0;
  virtual NxU32 getFlags() const = 0;
  virtual void setGravity(const NxVec3 &gravity) = 0;
  virtual void getGravity(NxVec3 &gravity) const = 0;
  // Index 0 is the default material, which every shape uses.
  virtual NxMaterial *getMaterialFromIndex(NxMaterialIndex index) = 0;
  virtual NxU32 getNbMaterials() const = 0;

  virtual NxActor *createActor(const NxActorDesc &desc) = 0;
  virtual void releaseActor(NxActor &actor) = 0;
  virtual NxU32 getNbActors() const = 0;
  virtual NxCloth *createCloth(const NxClothDesc &desc) = 0;
  virtual void releaseCloth(NxCloth &cloth) = 0;
  virtual NxU32 getNbCloths() const = 0;
  virtual NxFluid *createFluid(const NxFluidDesc &desc) = 0;
  virtual void releaseFluid(NxFluid &fluid) = 0;
  virtual NxU32 getNbFluids() const = 0;

  // Fixed: simulate advances by whole steps of maxTimestep, at most maxIter
  // a call, carrying the rest of the elapsed time to the next call.
  // Variable: one step of the elapsed time.
  virtual void setTiming(NxReal maxTimestep = 1.0f / 60.0f, NxU32 maxIter = 8,
                         NxTimeStepMethod method = NX_TIMESTEP_FIXED) = 0;
  virtual void getTiming(NxReal &maxTimestep, NxU32 &maxIter, NxTimeStepMethod &method,
                         NxU32 *numSubSteps = nullptr) const = 0;
  // Runs the step; a second simulate before fetchResults is ignored.
  virtual void simulate(NxReal elapsedTime) = 0;
  virtual void flushStream() = 0;
  virtual bool checkResults(NxSimulationStatus status, bool block = false) = 0;
  // Writes the cloth and fluid results into their buffers; false when no
  // simulate is pending.
  virtual bool fetchResults(NxSimulationStatus status, bool block = false,
                            NxU32 *errorState = nullptr) = 0;

 protected:
  virtual ~NxScene() {}
};

class NxPhysicsSDK {
 public:
  // Releases every scene and cloth mesh left, then the SDK.
  virtual void release() = 0;
  virtual bool setParameter(NxParameter parameter, NxReal value) = 0;
  virtual NxReal getParameter(NxParameter parameter) const = 0;
  virtual NxU32 getNbPPUs() const = 0;
  virtual NxHWVersion getHWVersion() const = 0;
  virtual NxScene *createScene(const NxSceneDesc &desc) = 0;
  virtual void releaseScene(NxScene &scene) = 0;
  virtual NxU32 getNbScenes() const = 0;
  // From bytes that NxCookClothMesh wrote; null when they are damaged.
  virtual NxClothMesh *createClothMesh(const NxStream &stream) = 0;
  virtual void releaseClothMesh(NxClothMesh &mesh) = 0;
  virtual NxU32 getNbClothMeshes() const = 0;

 protected:
  virtual ~NxPhysicsSDK() {}
};

// Null when the version is not 2.8.x, the descriptor is invalid or the
// stand-in settings refuse (with the reason in *errorCode when given).
// `applicationId` names the calling program; it changes nothing.
NxPhysicsSDK *NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator *allocator = nullptr,
                                 NxUserOutputStream *outputStream = nullptr,
                                 const NxPhysicsSDKDesc &desc = NxPhysicsSDKDesc(),
                                 NxSDKCreateError *errorCode = nullptr,
                                 const char *applicationId = nullptr);
void NxReleasePhysicsSDK(NxPhysicsSDK *sdk);

// --- Cooking ------------------------------------------------------------------------

class NxCookingInterface {
 public:
  virtual bool NxInitCooking(NxUserAllocator *allocator = nullptr,
                             NxUserOutputStream *outputStream = nullptr) = 0;
  virtual void NxCloseCooking() = 0;
  // Cooks a cloth mesh into the stream; false for an invalid descriptor or
  // outside NxInitCooking .. NxCloseCooking.
  virtual bool NxCookClothMesh(const NxClothMeshDesc &desc, NxStream &stream) = 0;

 protected:
  virtual ~NxCookingInterface() {}
};

// The process's cooking library; null for a version other than 2.8.x.
NxCookingInterface *NxGetCookingLib(NxU32 sdkVersion);
