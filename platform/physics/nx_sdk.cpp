// The SDK objects of nx_physics.h over the physics core.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "cloth_mesh.h"
#include "live_objects.h"
#include "nx_physics.h"
#include "nx_standin.h"
#include "world.h"

using physics::Pose;
using physics::Quat;
using physics::Vec3;

namespace {

constexpr NxU32 kCookedClothMagic = 0x4D43584E;  // "NXCM"
// Both ends keep this 256 MiB limit: cooking refuses to write more, and loading checks it before
// it allocates a buffer from a size read out of the stream.
constexpr NxU32 kMaxCookedBytes = 256u << 20;

// FNV-1a over the cooked bytes: a stream cannot report a short read, and a
// cut stream reads as zeros.
NxU32 Checksum(const std::vector<std::uint8_t> &bytes) {
  // The xor comes before the multiply, and the product wraps modulo 2^32 as unsigned arithmetic
  // does. Empty input returns the starting value unchanged.
  NxU32 h = 2166136261u;
  for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

Vec3 ToVec(const NxVec3 &v) { return {v.x, v.y, v.z}; }
NxVec3 ToNx(const Vec3 &v) { return NxVec3(v.x, v.y, v.z); }

// Rotation matrix to quaternion (Shepperd's method).
Quat ToQuat(const NxMat33 &r) {
  const auto &m = r.m;
  Quat q;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  // Each branch divides by a component known to be large, so s stays well away from zero. The
  // identity has trace 3, giving s = 4 and (0, 0, 0, 1). A half turn about x has diagonal (1, -1,
  // -1) and trace -1, so the next branch takes it: s is again 4 and x comes out as 1.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
    q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
  } else if (m[1][1] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
    q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
  } else {
    const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
    q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
  }
  // Normalising absorbs rounding and slight scale in the matrix. A zero or NaN length fails the n
  // > 0 test and yields a default Quat instead of a division by zero.
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0 ? Quat{q.x / n, q.y / n, q.z / n, q.w / n} : Quat();
}

Pose ToPose(const NxMat34 &m) { return {ToQuat(m.M), ToVec(m.t)}; }

// The inverse of ToPose. The columns of a rotation matrix are the images of the three axes, so
// rotating the unit vectors gives the matrix without expanding the quaternion formula.
NxMat34 ToMat(const Pose &p) {
  NxMat34 m;
  const Vec3 cx = p.q.Rotate({1, 0, 0}), cy = p.q.Rotate({0, 1, 0}), cz = p.q.Rotate({0, 0, 1});
  const Vec3 cols[3] = {cx, cy, cz};
  for (int c = 0; c < 3; ++c) {
    m.M.m[0][c] = cols[c].x;
    m.M.m[1][c] = cols[c].y;
    m.M.m[2][c] = cols[c].z;
  }
  m.t = ToNx(p.p);
  return m;
}

// Addresses element index of an interleaved buffer, with the stride counted in bytes, not in
// elements of T. The caller must supply a stride and a base that suit T's size and alignment.
template <typename T>
T *At(void *base, std::size_t index, std::size_t stride) {
  return reinterpret_cast<T *>(static_cast<std::uint8_t *>(base) + index * stride);
}

// Writes 12 bytes as x, y, z and leaves the rest of the stride untouched, so other vertex data
// between the elements survives. memcpy means the target need not be aligned for float.
void Store3(void *base, std::size_t index, std::size_t stride, const Vec3 &v) {
  const float f[3] = {v.x, v.y, v.z};
  std::memcpy(At<std::uint8_t>(base, index, stride), f, sizeof f);
}

// Finds an item by address and destroys it. An item that is not in the list gives false and
// changes nothing, which callers use as an ownership test. Some callers pass the interface
// pointer, so the Nx interface must stay the first base of the listed classes: otherwise its
// address would differ from that of the whole object.
template <typename T>
bool EraseOwned(std::vector<std::unique_ptr<T>> *list, const void *item) {
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (static_cast<const void *>(it->get()) == item) {
      list->erase(it);
      return true;
    }
  }
  return false;
}

class Sdk;
class Scene;
class Actor;

// --- Materials ---------------------------------------------------------------------

class Material : public NxMaterial, public physics::LiveObject {
 public:
  explicit Material(NxMaterialIndex index) : index_(index) {}
  NxMaterialIndex getMaterialIndex() const override { return index_; }
  // Replaces every stored property but not the index, which is fixed at construction because it is
  // the material's position in the scene's list.
  void loadFromDesc(const NxMaterialDesc &desc) override { desc_ = desc; }
  void saveToDesc(NxMaterialDesc &desc) const override { desc = desc_; }
  // Applies to actors created afterwards. createActor copies the three values into each collider,
  // so colliders that already exist keep their old ones.
  void setRestitution(NxReal r) override { desc_.restitution = r; }
  NxReal getRestitution() const override { return desc_.restitution; }
  void setStaticFriction(NxReal f) override { desc_.staticFriction = f; }
  NxReal getStaticFriction() const override { return desc_.staticFriction; }
  void setDynamicFriction(NxReal f) override { desc_.dynamicFriction = f; }
  NxReal getDynamicFriction() const override { return desc_.dynamicFriction; }
  ~Material() override = default;

 private:
  NxMaterialIndex index_;
  NxMaterialDesc desc_;
};

// --- Shapes and actors ----------------------------------------------------------------

class Shape : public NxShape {
 public:
  Shape(Actor *actor, NxShapeType type, physics::Collider *collider, const Pose &local,
        const Vec3 &planeNormal, float planeDistance)
      : actor_(actor), type_(type), collider_(collider), local_(local),
        planeNormal_(planeNormal), planeDistance_(planeDistance) {}
  ~Shape() override = default;
  NxShapeType getType() const override { return type_; }
  NxActor &getActor() const override;
  NxMat34 getGlobalPose() const override;

  physics::Collider *collider() const { return collider_; }
  // Places the collider for the actor's pose.
  void Place(const Pose &actorPose) {
    // A plane has no pose, so its equation is moved instead. With normal (0, 1, 0), distance 2 and
    // an unrotated actor at (0, 5, 0), the new distance is 2 + 5 = 7. The dot product uses the
    // unit normal so that the actor's offset counts in plain length. The local pose plays no part
    // for planes.
    if (type_ == NX_SHAPE_PLANE) {
      const Vec3 n = actorPose.q.Rotate(planeNormal_);
      collider_->SetPlane(n, planeDistance_ + physics::Dot(physics::Normalized(n), actorPose.p));
    } else {
      // The local pose applies first, then the actor's. Starting from the stored local pose each
      // time keeps rounding from building up over many moves.
      collider_->SetPose(actorPose * local_);
    }
  }

 private:
  // A plain back pointer: the actor owns its shapes, so it outlives them.
  Actor *actor_;
  NxShapeType type_;
  physics::Collider *collider_;  // owned by the scene's world
  Pose local_;
  // Kept in the actor's frame and not updated by Place, so each placement starts from the original
  // plane.
  Vec3 planeNormal_;
  float planeDistance_;
};

class Actor : public NxActor, public physics::LiveObject {
 public:
  Actor(Scene *scene, bool dynamic, const Pose &pose) : scene_(scene), dynamic_(dynamic), pose_(pose) {}
  ~Actor() override = default;

  NxU32 getNbShapes() const override { return static_cast<NxU32>(shapePointers_.size()); }
  NxShape *const *getShapes() const override { return shapePointers_.data(); }
  bool isDynamic() const override { return dynamic_; }
  void raiseBodyFlag(NxBodyFlag flag) override {
    // Static actors ignore body flags. Their flags therefore stay 0, and the move calls below,
    // which need the kinematic flag, have no effect on them.
    if (!dynamic_) return;
    bodyFlags_ |= flag;
    // The flag is read back from the combined set, so raising some other flag passes on the
    // current kinematic state instead of changing it.
    for (auto &s : shapes_) s->collider()->SetKinematic(readBodyFlag(NX_BF_KINEMATIC));
  }
  void clearBodyFlag(NxBodyFlag flag) override {
    if (!dynamic_) return;
    bodyFlags_ &= ~static_cast<NxU32>(flag);
    for (auto &s : shapes_) s->collider()->SetKinematic(readBodyFlag(NX_BF_KINEMATIC));
  }
  bool readBodyFlag(NxBodyFlag flag) const override { return (bodyFlags_ & flag) != 0; }
  // Teleports static and dynamic actors alike, and the colliders follow at once.
  void setGlobalPose(const NxMat34 &pose) override { Place(ToPose(pose)); }
  // Keeps the current rotation and replaces the position.
  void setGlobalPosition(const NxVec3 &position) override {
    Pose p = pose_;
    p.p = ToVec(position);
    Place(p);
  }
  NxMat34 getGlobalPose() const override { return ToMat(pose_); }
  NxVec3 getGlobalPosition() const override { return ToNx(pose_.p); }
  // Works for kinematic actors and is ignored for others. The pose is taken over immediately, not
  // spread over the next step.
  void moveGlobalPose(const NxMat34 &pose) override {
    if (readBodyFlag(NX_BF_KINEMATIC)) Place(ToPose(pose));
  }
  void moveGlobalPosition(const NxVec3 &position) override {
    if (readBodyFlag(NX_BF_KINEMATIC)) setGlobalPosition(position);
  }

  // The collider is placed before the shape is listed, so a listed shape already matches the
  // actor's pose. The raw pointer has to be taken before the move, which leaves the unique_ptr
  // empty.
  void AddShape(std::unique_ptr<Shape> shape) {
    shape->Place(pose_);
    shapePointers_.push_back(shape.get());
    shapes_.push_back(std::move(shape));
  }
  const std::vector<std::unique_ptr<Shape>> &shapes() const { return shapes_; }
  Scene *scene() const { return scene_; }
  // Stores the flags without telling the colliders. createActor sets their kinematic state itself
  // once the shapes exist.
  void SetBodyFlags(NxU32 flags) { bodyFlags_ = flags; }

 private:
  void Place(const Pose &pose) {
    pose_ = pose;
    for (auto &s : shapes_) s->Place(pose_);
  }
  Scene *scene_;
  bool dynamic_;
  Pose pose_;
  NxU32 bodyFlags_ = 0;
  std::vector<std::unique_ptr<Shape>> shapes_;
  // The same shapes in the same order as shapes_, held as interface pointers because getShapes
  // returns a contiguous array. Both lists must grow together, and adding a shape may move the
  // array.
  std::vector<NxShape *> shapePointers_;
};

NxActor &Shape::getActor() const { return *actor_; }
NxMat34 Shape::getGlobalPose() const {
  // The collider of a plane holds a normal and a distance, so the actor's pose stands in. Other
  // shapes report the collider's world pose, which already includes the local pose.
  if (type_ == NX_SHAPE_PLANE) return actor_->getGlobalPose();
  return ToMat(collider_->GetPose());
}

// --- Cloth meshes and cloths ---------------------------------------------------------

class ClothMesh : public NxClothMesh, public physics::LiveObject {
 public:
  explicit ClothMesh(std::shared_ptr<const physics::ClothMesh> mesh) : mesh_(std::move(mesh)) {}
  ~ClothMesh() override = default;
  NxU32 getReferenceCount() const override { return references_; }
  const std::shared_ptr<const physics::ClothMesh> &core() const { return mesh_; }
  // Counts the Cloth objects that still hold this handle: their constructor raises it and their
  // destructor lowers it. It does not keep the handle alive.
  NxU32 references_ = 0;

 private:
  // Shared with the core cloths made from it, so the cooked data can outlast this handle.
  std::shared_ptr<const physics::ClothMesh> mesh_;
};

class Cloth : public NxCloth, public physics::LiveObject {
 public:
  Cloth(Scene *scene, ClothMesh *mesh, physics::Cloth *core, const NxClothDesc &desc)
      : scene_(scene), mesh_(mesh), core_(core), flags_(desc.flags), meshData_(desc.meshData),
        normals_(core->VertexCount()) {
    ++mesh_->references_;
  }
  ~Cloth() override {
    // The mesh is null once its handle has been released. Without the test this would write to a
    // destroyed ClothMesh.
    if (mesh_) --mesh_->references_;
  }

  void attachToShape(const NxShape *shape, NxU32 attachmentFlags) override;
  void attachVertexToGlobalPosition(NxU32 vertexId, const NxVec3 &position) override {
    core_->Pin(vertexId, ToVec(position));
  }
  void freeVertex(NxU32 vertexId) override { core_->Free(vertexId); }
  void setWindAcceleration(const NxVec3 &acceleration) override {
    core_->Params().windAcceleration = ToVec(acceleration);
  }
  NxVec3 getWindAcceleration() const override { return ToNx(core_->Params().windAcceleration); }
  void setExternalAcceleration(const NxVec3 &acceleration) override {
    core_->Params().externalAcceleration = ToVec(acceleration);
  }
  NxU32 getFlags() const override { return flags_; }
  NxU32 getNumberOfParticles() const override { return static_cast<NxU32>(core_->VertexCount()); }
  void getPositions(void *buffer, NxU32 byteStride) const override {
    // A stride under 12 would make neighbouring positions overlap, so nothing is written.
    if (!buffer || byteStride < 12) return;
    for (std::size_t i = 0; i < core_->VertexCount(); ++i)
      Store3(buffer, i, byteStride, core_->Positions()[i]);
  }
  // Copies the description, not the buffers. The memory it points to must stay valid for as long
  // as fetchResults may write through it.
  void setMeshData(NxMeshData &meshData) override { meshData_ = meshData; }
  NxMeshData getMeshData() const override { return meshData_; }
  NxClothMesh *getClothMesh() const override { return mesh_; }

  // Called before the mesh handle is destroyed. Cloths made from another mesh are left as they
  // are.
  void ForgetMesh(const ClothMesh *mesh) {
    if (mesh_ == mesh) mesh_ = nullptr;
  }
  physics::Cloth *core() const { return core_; }

  // Results into the receive buffers (fetch time).
  void WriteMeshData() {
    const NxMeshData &d = meshData_;
    const std::size_t n = core_->VertexCount();
    // Clamps to the room in the receive buffer: 100 vertices with maxVertices 64 write 64. The
    // same count limits the normals and the parent indices and is what the caller is told, even
    // when there is no position buffer.
    const NxU32 vertices = static_cast<NxU32>(std::min<std::size_t>(n, d.maxVertices));
    if (d.verticesPosBegin && d.verticesPosByteStride >= 12)
      for (NxU32 i = 0; i < vertices; ++i)
        Store3(d.verticesPosBegin, i, d.verticesPosByteStride, core_->Positions()[i]);
    if (d.verticesNormalBegin && d.verticesNormalByteStride >= 12) {
      // Normals are computed for the whole cloth into the scratch array, which has one entry per
      // vertex, and the clamped part is copied out. The work is skipped when no normals are
      // wanted.
      core_->ComputeNormals(normals_.data());
      for (NxU32 i = 0; i < vertices; ++i)
        Store3(d.verticesNormalBegin, i, d.verticesNormalByteStride, normals_[i]);
    }
    if (d.numVerticesPtr) *d.numVerticesPtr = vertices;
    const std::vector<std::uint32_t> &tri = core_->Mesh().Triangles();
    const bool small = (d.flags & NX_MDF_16_BIT_INDICES) != 0;
    // Smallest stride that keeps elements apart: 2 bytes for 16-bit indices, 4 for 32-bit. Strides
    // are signed, so a negative one fails the comparisons below too.
    const NxI32 minStride = small ? 2 : 4;
    NxU32 indices = 0;
    if (d.indicesBegin && d.indicesByteStride >= minStride) {
      // Whole triangles only.
      indices = static_cast<NxU32>(std::min<std::size_t>(tri.size(), d.maxIndices / 3 * 3));
      for (NxU32 i = 0; i < indices; ++i) {
        if (small)
          *At<std::uint16_t>(d.indicesBegin, i, d.indicesByteStride) = static_cast<std::uint16_t>(tri[i]);
        else
          *At<std::uint32_t>(d.indicesBegin, i, d.indicesByteStride) = tri[i];
      }
    }
    // Written even when the index buffer is absent or refused. It then reports 0, so the caller
    // does not read stale indices.
    if (d.numIndicesPtr) *d.numIndicesPtr = indices;
    // The cloth never tears: every vertex is its own parent.
    NxU32 parents = 0;
    if (d.parentIndicesBegin && d.parentIndicesByteStride >= minStride) {
      parents = std::min(vertices, d.maxParentIndices);
      for (NxU32 i = 0; i < parents; ++i) {
        if (small)
          *At<std::uint16_t>(d.parentIndicesBegin, i, d.parentIndicesByteStride) = static_cast<std::uint16_t>(i);
        else
          *At<std::uint32_t>(d.parentIndicesBegin, i, d.parentIndicesByteStride) = i;
      }
    }
    if (d.numParentIndicesPtr) *d.numParentIndicesPtr = parents;
    if (d.dirtyBufferFlagsPtr) *d.dirtyBufferFlagsPtr = 0;
  }

 private:
  Scene *scene_;
  ClothMesh *mesh_;
  physics::Cloth *core_;  // owned by the scene's world
  NxU32 flags_;
  NxMeshData meshData_;
  // Scratch space for WriteMeshData, sized once to the vertex count so that a fetch does not
  // allocate.
  std::vector<Vec3> normals_;
};

// --- Fluids and emitters -------------------------------------------------------------

class Fluid;

// A thin handle over the core emitter. It keeps no copy of pose or rate, so setters change the
// values the simulation holds and getters read them back.
class Emitter : public NxFluidEmitter {
 public:
  Emitter(Fluid *fluid, physics::FluidEmitter *core) : fluid_(fluid), core_(core) {}
  ~Emitter() override = default;
  void setGlobalPose(const NxMat34 &pose) override { core_->pose = ToPose(pose); }
  void setGlobalPosition(const NxVec3 &position) override { core_->pose.p = ToVec(position); }
  NxMat34 getGlobalPose() const override { return ToMat(core_->pose); }
  NxVec3 getGlobalPosition() const override { return ToNx(core_->pose.p); }
  // A negative rate becomes 0. So does NaN, because std::max returns its first argument when the
  // comparison is false.
  void setRate(NxReal rate) override { core_->rate = std::max(0.0f, rate); }
  NxReal getRate() const override { return core_->rate; }
  NxU32 getNbParticlesEmitted() const override { return core_->Emitted(); }
  NxFluid &getFluid() const override;
  physics::FluidEmitter *core() const { return core_; }

 private:
  Fluid *fluid_;
  physics::FluidEmitter *core_;  // owned by the core fluid
};

class Fluid : public NxFluid, public physics::LiveObject {
 public:
  Fluid(Scene *scene, physics::Fluid *core, const NxFluidDesc &desc)
      : scene_(scene), core_(core), flags_(desc.flags), write_(desc.particlesWriteData) {}
  ~Fluid() override = default;

  NxFluidEmitter *createEmitter(const NxFluidEmitterDesc &desc) override;
  void releaseEmitter(NxFluidEmitter &emitter) override {
    // The core emitter is released while the wrapper still exists, since erasing the list entry
    // destroys e. An emitter of another fluid is not found, and the call does nothing.
    Emitter &e = static_cast<Emitter &>(emitter);
    for (auto it = emitters_.begin(); it != emitters_.end(); ++it) {
      if (it->get() != &e) continue;
      core_->ReleaseEmitter(e.core());
      emitters_.erase(it);
      return;
    }
  }
  NxU32 getNbEmitters() const override { return static_cast<NxU32>(emitters_.size()); }
  NxU32 getMaxParticles() const override { return core_->Capacity(); }
  NxU32 getFlags() const override { return flags_; }
  void setParticlesWriteData(const NxParticleData &data) override {
    // Invalid data is ignored and the previous buffers stay in use.
    if (data.isValid()) write_ = data;
  }
  const NxParticleData &getParticlesWriteData() const override { return write_; }
  void setExternalAcceleration(const NxVec3 &acceleration) override {
    core_->Params().externalAcceleration = ToVec(acceleration);
  }
  void removeAllParticles() override { core_->ReleaseAll(); }

  physics::Fluid *core() const { return core_; }

  // Live particles, packed in slot order, into the write buffers.
  void WriteParticles() {
    const NxParticleData &d = write_;
    NxU32 count = 0;
    // Slots may have gaps, so s walks the slots while count walks the output rows. With slots 0, 2
    // and 5 live, rows 0, 1 and 2 receive ids 0, 2 and 5. Each buffer is optional but needs room
    // for every live particle, because count is not capped here.
    const std::uint32_t range = core_->ValidRange();
    for (std::uint32_t s = 0; s < range; ++s) {
      if (!core_->Valid(s)) continue;
      if (d.bufferPos) Store3(d.bufferPos, count, d.bufferPosByteStride, core_->Positions()[s]);
      if (d.bufferVel) Store3(d.bufferVel, count, d.bufferVelByteStride, core_->Velocities()[s]);
      if (d.bufferLife) {
        // A negative remaining life is reported as 0.
        const float life = core_->Lives()[s];
        *At<float>(d.bufferLife, count, d.bufferLifeByteStride) = life < 0 ? 0.0f : life;
      }
      if (d.bufferDensity)
        *At<float>(d.bufferDensity, count, d.bufferDensityByteStride) = core_->Densities()[s];
      // The id is the slot number, which lets the caller match a particle between fetches even
      // when its row changes.
      if (d.bufferId) *At<NxU32>(d.bufferId, count, d.bufferIdByteStride) = s;
      ++count;
    }
    if (d.numParticlesPtr) *d.numParticlesPtr = count;
  }

 private:
  Scene *scene_;
  physics::Fluid *core_;  // owned by the scene's world
  NxU32 flags_;
  NxParticleData write_;
  std::vector<std::unique_ptr<Emitter>> emitters_;
};

NxFluid &Emitter::getFluid() const { return *fluid_; }

NxFluidEmitter *Fluid::createEmitter(const NxFluidEmitterDesc &desc) {
  // Returns null for an invalid description, and also when the core does not supply an emitter.
  if (!desc.isValid()) return nullptr;
  physics::FluidEmitter *e = core_->CreateEmitter();
  if (!e) return nullptr;
  // A frame shape carries the emitter along; here its pose is taken once.
  Pose frame;
  if (desc.frameShape) frame = ToPose(desc.frameShape->getGlobalPose());
  // The relative pose is applied inside the frame. An unrotated frame at (0, 2, 0) and a relative
  // position of (1, 0, 0) put the emitter at (1, 2, 0).
  e->pose = frame * ToPose(desc.relPose);
  e->rate = desc.rate;
  e->lifetime = desc.particleLifetime;
  e->sizeX = desc.dimensionX;
  e->sizeY = desc.dimensionY;
  e->randomPosition = ToVec(desc.randomPos);
  e->randomAngle = desc.randomAngle;
  e->speed = desc.fluidVelocityMagnitude;
  e->maxParticles = desc.maxParticles;
  e->enabled = (desc.flags & NX_FEF_ENABLED) != 0;
  emitters_.push_back(std::make_unique<Emitter>(this, e));
  return emitters_.back().get();
}

// --- Scenes ---------------------------------------------------------------------------

class Scene : public NxScene, public physics::LiveObject {
 public:
  Scene(Sdk *sdk, const NxSceneDesc &desc, std::uint64_t seed, int stepDelayMs, int fluidStepDelayMs)
      : sdk_(sdk), simType_(desc.simType), flags_(desc.flags), stepDelayMs_(stepDelayMs),
        fluidStepDelayMs_(fluidStepDelayMs),
        world_(physics::WorldDesc{ToVec(desc.gravity), seed}),
        maxTimestep_(desc.maxTimestep), maxIter_(desc.maxIter), method_(desc.timeStepMethod) {
    // Material 0 exists from the start. createActor relies on this when a shape names an index
    // outside the list.
    materials_.push_back(std::make_unique<Material>(0));
  }
  ~Scene() override {
    // Façade objects first: they point into the world.
    fluids_.clear();
    cloths_.clear();
    actors_.clear();
  }

  NxPhysicsSDK &getPhysicsSDK() override;
  NxSimulationType getSimType() const override { return simType_; }
  NxU32 getFlags() const override { return flags_; }
  void setGravity(const NxVec3 &gravity) override { world_.SetGravity(ToVec(gravity)); }
  void getGravity(NxVec3 &gravity) const override { gravity = ToNx(world_.Gravity()); }
  NxMaterial *getMaterialFromIndex(NxMaterialIndex index) override {
    return index < materials_.size() ? materials_[index].get() : nullptr;
  }
  NxU32 getNbMaterials() const override { return static_cast<NxU32>(materials_.size()); }

  // A body in the description makes the actor dynamic. Shapes are built one by one and their
  // colliders enter the world at once, so a failure halfway has to undo the earlier ones.
  NxActor *createActor(const NxActorDesc &desc) override {
    if (!desc.isValid()) return nullptr;
    const bool dynamic = desc.body != nullptr;
    auto actor = std::make_unique<Actor>(this, dynamic, ToPose(desc.globalPose));
    for (NxU32 i = 0; i < desc.shapes.size(); ++i) {
      const NxShapeDesc &sd = *desc.shapes[i];
      const Pose local = ToPose(sd.localPose);
      std::unique_ptr<physics::Collider> collider;
      Vec3 planeNormal;
      float planeDistance = 0;
      // Shape types without a case leave the collider null, which makes the whole call fail below.
      switch (sd.getType()) {
        case NX_SHAPE_PLANE: {
          const auto &plane = static_cast<const NxPlaneShapeDesc &>(sd);
          planeNormal = ToVec(plane.normal);
          planeDistance = plane.d;
          collider = physics::Collider::MakePlane(planeNormal, planeDistance);
          break;
        }
        case NX_SHAPE_SPHERE:
          collider = physics::Collider::MakeSphere(static_cast<const NxSphereShapeDesc &>(sd).radius, local);
          break;
        case NX_SHAPE_BOX:
          collider = physics::Collider::MakeBox(ToVec(static_cast<const NxBoxShapeDesc &>(sd).dimensions), local);
          break;
      }
      if (!collider) {
        // The world owns the colliders added so far, and destroying the actor would not remove
        // them, so they are released by hand first.
        for (auto &s : actor->shapes()) world_.ReleaseCollider(s->collider());
        return nullptr;
      }
      const NxMaterial *m = sd.materialIndex < materials_.size() ? materials_[sd.materialIndex].get()
                                                                   : materials_[0].get();
      // Copied by value at creation, so there is no lasting link from the collider to the
      // material.
      collider->GetMaterial() = {m->getRestitution(), m->getStaticFriction(), m->getDynamicFriction()};
      physics::Collider *c = world_.AddCollider(std::move(collider));
      // AddShape places the collider straight away, replacing the local pose it was made with by
      // the actor's pose times the local one.
      actor->AddShape(std::make_unique<Shape>(actor.get(), sd.getType(), c, local, planeNormal, planeDistance));
    }
    if (desc.body) {
      actor->SetBodyFlags(desc.body->flags);
      for (auto &s : actor->shapes()) s->collider()->SetKinematic((desc.body->flags & NX_BF_KINEMATIC) != 0);
    }
    actors_.push_back(std::move(actor));
    return actors_.back().get();
  }

  void releaseActor(NxActor &actor) override {
    Actor &a = static_cast<Actor &>(actor);
    // An actor of another scene is refused, because its colliders belong to that scene's world.
    if (a.scene() != this) return;
    // Colliders go first: the list of them is held by the actor and disappears with it.
    for (auto &s : a.shapes()) world_.ReleaseCollider(s->collider());
    EraseOwned(&actors_, &a);
  }
  NxU32 getNbActors() const override { return static_cast<NxU32>(actors_.size()); }

  NxCloth *createCloth(const NxClothDesc &desc) override {
    if (!desc.isValid()) return nullptr;
    // A cloth flagged for hardware can live only in a hardware scene. Fluids follow the same rule.
    if ((desc.flags & NX_CLF_HARDWARE) && simType_ != NX_SIMULATION_HW) return nullptr;
    ClothMesh *mesh = static_cast<ClothMesh *>(desc.clothMesh);
    physics::ClothParams params;
    params.thickness = desc.thickness;
    params.density = desc.density;
    params.stretchStiffness = desc.stretchingStiffness;
    params.bendStiffness = desc.bendingStiffness;
    params.damping = desc.dampingCoefficient;
    params.friction = desc.friction;
    // Capped before the cast, so 200 becomes 64 and a huge unsigned value cannot turn into a
    // negative int.
    params.solverIterations = static_cast<int>(std::min<NxU32>(desc.solverIterations, 64));
    params.gravity = (desc.flags & NX_CLF_GRAVITY) != 0;
    params.bending = (desc.flags & NX_CLF_BENDING) != 0;
    params.externalAcceleration = ToVec(desc.externalAcceleration);
    params.windAcceleration = ToVec(desc.windAcceleration);
    physics::Cloth *core = world_.CreateCloth(mesh->core(), ToPose(desc.globalPose), params);
    if (!core) return nullptr;
    cloths_.push_back(std::make_unique<Cloth>(this, mesh, core, desc));
    return cloths_.back().get();
  }
  void releaseCloth(NxCloth &cloth) override {
    Cloth &c = static_cast<Cloth &>(cloth);
    // The core pointer is read first because EraseOwned destroys the wrapper. The core cloth is
    // released only if the wrapper was found here, so a cloth of another scene is left alone.
    physics::Cloth *core = c.core();
    if (EraseOwned(&cloths_, &c)) world_.ReleaseCloth(core);
  }
  NxU32 getNbCloths() const override { return static_cast<NxU32>(cloths_.size()); }

  NxFluid *createFluid(const NxFluidDesc &desc) override {
    if (!desc.isValid()) return nullptr;
    if ((desc.flags & NX_FF_HARDWARE) && simType_ != NX_SIMULATION_HW) return nullptr;
    physics::FluidParams p;
    p.maxParticles = desc.maxParticles;
    p.restParticlesPerMeter = desc.restParticlesPerMeter;
    p.kernelRadiusMultiplier = desc.kernelRadiusMultiplier;
    p.motionLimitMultiplier = desc.motionLimitMultiplier;
    p.collisionDistanceMultiplier = desc.collisionDistanceMultiplier;
    p.stiffness = desc.stiffness;
    p.viscosity = desc.viscosity;
    p.damping = desc.damping;
    p.externalAcceleration = ToVec(desc.externalAcceleration);
    // The sense is reversed from cloth: a fluid has gravity unless the flag turns it off, while a
    // cloth has it only when its flag is set.
    p.gravity = (desc.flags & NX_FF_DISABLE_GRAVITY) == 0;
    p.restitution = desc.restitutionForStaticShapes;
    p.dynamicFriction = desc.dynamicFrictionForStaticShapes;
    p.density = (desc.simulationMethod & NX_F_SPH) != 0;
    physics::Fluid *core = world_.CreateFluid(p);
    fluids_.push_back(std::make_unique<Fluid>(this, core, desc));
    return fluids_.back().get();
  }
  void releaseFluid(NxFluid &fluid) override {
    Fluid &f = static_cast<Fluid &>(fluid);
    // Same order as releaseCloth: read the core pointer, erase the wrapper, then release the core.
    physics::Fluid *core = f.core();
    if (EraseOwned(&fluids_, &f)) world_.ReleaseFluid(core);
  }
  NxU32 getNbFluids() const override { return static_cast<NxU32>(fluids_.size()); }

  void setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod method) override {
    // Written as a negated comparison so that NaN is rejected too. Bad values leave all three
    // settings unchanged, which keeps the step loop in simulate able to advance.
    if (!(maxTimestep > 0) || maxIter == 0) return;
    maxTimestep_ = maxTimestep;
    maxIter_ = maxIter;
    method_ = method;
  }
  void getTiming(NxReal &maxTimestep, NxU32 &maxIter, NxTimeStepMethod &method,
                 NxU32 *numSubSteps) const override {
    maxTimestep = maxTimestep_;
    maxIter = maxIter_;
    method = method_;
    if (numSubSteps) *numSubSteps = lastSubSteps_;
  }
  void simulate(NxReal elapsedTime) override {
    // One simulate per fetch: a second call before fetchResults is ignored, and its time is not
    // added. The negated test rejects NaN as well as negative time.
    if (pending_ || !(elapsedTime >= 0)) return;
    pending_ = true;
    lastSubSteps_ = 0;
    if (method_ == NX_TIMESTEP_VARIABLE) {
      // Zero time runs no step but still leaves results pending, so the matching fetchResults
      // succeeds.
      if (elapsedTime > 0) {
        world_.Simulate(elapsedTime);
        lastSubSteps_ = 1;
      }
      return;
    }
    // A step of exactly maxTimestep must run even when float sums fall a
    // hair short of it.
    accumulator_ += elapsedTime;
    const float tolerance = maxTimestep_ * 1e-4f;
    // With maxTimestep 0.02 and maxIter 8, an elapsed 0.05 runs two steps and carries 0.01 over.
    // With maxIter 2, an elapsed 0.1 runs two steps and leaves 0.06, which is then cut to 0.02, so
    // one step is still due next time.
    while (lastSubSteps_ < maxIter_ && accumulator_ + tolerance >= maxTimestep_) {
      world_.Simulate(maxTimestep_);
      // A step let through by the tolerance can leave a tiny negative remainder, which is raised
      // to 0.
      accumulator_ = std::max(0.0f, accumulator_ - maxTimestep_);
      ++lastSubSteps_;
    }
    // Time beyond maxIter steps is dropped, so a slow frame cannot start a
    // spiral of ever longer catch-up.
    accumulator_ = std::min(accumulator_, maxTimestep_);
  }
  // Nothing is queued: simulate has already run its steps by the time it returns.
  void flushStream() override {}
  // Results are ready as soon as simulate returns, so this neither waits nor looks at its
  // arguments.
  bool checkResults(NxSimulationStatus, bool) override { return pending_; }
  bool fetchResults(NxSimulationStatus, bool, NxU32 *errorState) override {
    if (errorState) *errorState = 0;
    if (!pending_) return false;
    // The fluid delay replaces the general one when the scene has a fluid and the setting is
    // positive. With settings 5 and 20, a scene with a fluid sleeps 20 ms and one without sleeps 5
    // ms.
    const int delayMs = !fluids_.empty() && fluidStepDelayMs_ > 0 ? fluidStepDelayMs_ : stepDelayMs_;
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    pending_ = false;
    // The receive buffers are filled here and not in simulate, so the caller's memory stays
    // unchanged between the two calls.
    for (auto &c : cloths_) c->WriteMeshData();
    for (auto &f : fluids_) f->WriteParticles();
    return true;
  }

  bool Owns(const NxShape *shape) const {
    // Compares addresses without reading through the pointer, so a shape from another scene simply
    // is not found.
    for (const auto &a : actors_)
      for (const auto &s : a->shapes())
        if (s.get() == shape) return true;
    return false;
  }
  void ForgetMesh(const ClothMesh *mesh) {
    for (auto &c : cloths_) c->ForgetMesh(mesh);
  }

 private:
  Sdk *sdk_;
  NxSimulationType simType_;
  NxU32 flags_;
  int stepDelayMs_;  // test settings: a slow fetchResults
  int fluidStepDelayMs_;
  // Declared before the object lists, so it is destroyed after them.
  physics::World world_;
  NxReal maxTimestep_;
  NxU32 maxIter_;
  NxTimeStepMethod method_;
  // Simulated time still owed in fixed-step mode. It is at most one maxTimestep when simulate
  // returns.
  float accumulator_ = 0;
  NxU32 lastSubSteps_ = 0;
  bool pending_ = false;
  std::vector<std::unique_ptr<Material>> materials_;
  std::vector<std::unique_ptr<Actor>> actors_;
  std::vector<std::unique_ptr<Cloth>> cloths_;
  std::vector<std::unique_ptr<Fluid>> fluids_;
};

// Defined down here because it needs the complete Scene. The ownership test comes before the cast:
// a shape in this scene's list is known to be a Shape. The attachment flags are ignored.
void Cloth::attachToShape(const NxShape *shape, NxU32) {
  if (!shape || !scene_->Owns(shape)) return;
  core_->AttachToCollider(static_cast<const Shape *>(shape)->collider(), core_->Params().thickness);
}

// --- SDK ----------------------------------------------------------------------------

class Sdk : public NxPhysicsSDK, public physics::LiveObject {
 public:
  Sdk(const NxPhysicsSDKDesc &desc, const physics::NxStandInSettings &standIn)
      : standIn_(standIn),
        hardware_(standIn.hardwareUnits > 0 && (desc.flags & NX_SDKF_NO_HARDWARE) == 0) {
    std::fill(std::begin(parameters_), std::end(parameters_), 0.0f);
  }
  ~Sdk() override {
    // Scenes go before meshes: destroying a cloth lowers the count in its mesh handle, which must
    // still exist.
    scenes_.clear();
    meshes_.clear();
  }

  // The object must come from new, as in NxCreatePhysicsSDK. Its scenes and meshes are destroyed
  // with it, so pointers to them become invalid.
  void release() override { delete this; }
  bool setParameter(NxParameter parameter, NxReal value) override {
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES) return false;
    parameters_[parameter] = value;
    return true;
  }
  NxReal getParameter(NxParameter parameter) const override {
    return parameter >= 0 && parameter < NX_PARAMS_NUM_VALUES ? parameters_[parameter] : 0.0f;
  }
  NxU32 getNbPPUs() const override { return hardware_ ? static_cast<NxU32>(standIn_.hardwareUnits) : 0; }
  NxHWVersion getHWVersion() const override {
    return hardware_ ? NX_HW_VERSION_ATHENA_1_0 : NX_HW_VERSION_NONE;
  }
  NxScene *createScene(const NxSceneDesc &desc) override {
    if (!desc.isValid()) return nullptr;
    if (desc.simType == NX_SIMULATION_HW && (!hardware_ || standIn_.failHardwareScenes))
      return nullptr;
    if (desc.simType == NX_SIMULATION_SW && standIn_.failSoftwareScenes) return nullptr;
    // Scenes of one SDK differ in seed, each run alike.
    const std::uint64_t seed = standIn_.seed + 0x632BE59BD9B4E019ull * ++scenesMade_;
    scenes_.push_back(std::make_unique<Scene>(this, desc, seed, standIn_.stepDelayMs,
                                                      standIn_.fluidStepDelayMs));
    return scenes_.back().get();
  }
  void releaseScene(NxScene &scene) override { EraseOwned(&scenes_, &scene); }
  NxU32 getNbScenes() const override { return static_cast<NxU32>(scenes_.size()); }

  NxClothMesh *createClothMesh(const NxStream &stream) override {
    // Reads the layout NxCookClothMesh writes: magic, size, checksum, then the data. The order of
    // the reads has to match.
    if (stream.readDword() != kCookedClothMagic) return nullptr;
    const NxU32 size = stream.readDword();
    const NxU32 checksum = stream.readDword();
    // Checked before the allocation, since the size comes straight from the stream.
    if (size == 0 || size > kMaxCookedBytes) return nullptr;
    std::vector<std::uint8_t> bytes(size);
    stream.readBuffer(bytes.data(), size);
    // Catches a cut stream or altered bytes before the core tries to parse them.
    if (Checksum(bytes) != checksum) return nullptr;
    auto core = std::make_shared<physics::ClothMesh>();
    if (!core->Read(bytes.data(), bytes.size())) return nullptr;
    meshes_.push_back(std::make_unique<ClothMesh>(std::move(core)));
    return meshes_.back().get();
  }
  void releaseClothMesh(NxClothMesh &mesh) override {
    // Cloths made from it keep the cooked data; they just lose the handle.
    for (auto &s : scenes_) s->ForgetMesh(static_cast<ClothMesh *>(&mesh));
    EraseOwned(&meshes_, &mesh);
  }
  NxU32 getNbClothMeshes() const override { return static_cast<NxU32>(meshes_.size()); }

 private:
  physics::NxStandInSettings standIn_;
  bool hardware_;
  NxReal parameters_[NX_PARAMS_NUM_VALUES];
  std::uint64_t scenesMade_ = 0;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<std::unique_ptr<ClothMesh>> meshes_;
};

NxPhysicsSDK &Scene::getPhysicsSDK() { return *sdk_; }

// Compares the upper 16 bits and ignores the lower ones: 0x02080100 shifts to 0x0208 and passes,
// while 0x02070300 gives 0x0207 and fails.
bool Is28(NxU32 version) { return (version >> 16) == 0x0208; }

// --- Cooking ---------------------------------------------------------------------------

class Cooking : public NxCookingInterface {
 public:
  bool NxInitCooking(NxUserAllocator *, NxUserOutputStream *) override {
    // Opens are counted, so with nested users cooking stays available until the last one closes.
    ++open_;
    return true;
  }
  void NxCloseCooking() override {
    // An extra close is ignored. A negative count would make a later open fail to enable cooking.
    if (open_ > 0) --open_;
  }
  bool NxCookClothMesh(const NxClothMeshDesc &desc, NxStream &stream) override {
    // Cooking works only between NxInitCooking and NxCloseCooking.
    if (open_ <= 0 || !desc.isValid()) return false;
    physics::ClothMesh mesh;
    const bool small = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    if (!mesh.Cook(desc.points, desc.numVertices, desc.pointStrideBytes, desc.vertexMasses,
                   desc.vertexMassStrideBytes, desc.triangles, desc.numTriangles,
                   desc.triangleStrideBytes, small))
      return false;
    // The data is built in memory first because the header carries its size and checksum. This
    // also means a failed cook leaves the stream untouched.
    std::vector<std::uint8_t> bytes;
    mesh.Write(&bytes);
    if (bytes.size() > kMaxCookedBytes) return false;
    stream.storeDword(kCookedClothMagic);
    stream.storeDword(static_cast<NxU32>(bytes.size()));
    stream.storeDword(Checksum(bytes));
    stream.storeBuffer(bytes.data(), static_cast<NxU32>(bytes.size()));
    return true;
  }
  ~Cooking() override = default;

 private:
  // One Cooking object serves all callers, so the count is atomic.
  std::atomic<int> open_{0};
};

}  // namespace

NxPhysicsSDK *NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator *, NxUserOutputStream *,
                                 const NxPhysicsSDKDesc &desc, NxSDKCreateError *errorCode,
                                 const char *) {
  // The Sdk keeps its own copy of these settings, so a later change affects SDKs created
  // afterwards and not this one.
  const physics::NxStandInSettings standIn = physics::CurrentNxStandIn();
  NxSDKCreateError error = NXCE_NO_ERROR;
  // The first failing test decides the code: a forced failure wins over a wrong version, and that
  // over an invalid description.
  if (standIn.failSdkCreation)
    error = NXCE_PHYSX_NOT_FOUND;
  else if (!Is28(sdkVersion))
    error = NXCE_WRONG_VERSION;
  else if (!desc.isValid())
    error = NXCE_DESCRIPTOR_INVALID;
  // Set on success too, so the caller need not clear it beforehand.
  if (errorCode) *errorCode = error;
  if (error != NXCE_NO_ERROR) return nullptr;
  // The caller owns the result and gives it back through release or NxReleasePhysicsSDK.
  return new Sdk(desc, standIn);
}

void NxReleasePhysicsSDK(NxPhysicsSDK *sdk) {
  if (sdk) sdk->release();
}

NxCookingInterface *NxGetCookingLib(NxU32 sdkVersion) {
  // Built once, on the first call, and shared from then on. Callers must not delete it.
  static Cooking cooking;
  // The settings are read on each call, so a forced failure can be switched on or off between
  // calls.
  if (!Is28(sdkVersion) || physics::CurrentNxStandIn().failCookingLib) return nullptr;
  return &cooking;
}
