/*
 * Implements the px API on top of the physics core, where each rigid shape becomes a collider and
 * particles and cloth wrap a core solver. A scene holds raw actor pointers. simulate hands the
 * scene to the CPU dispatcher as a task, or runs it in place without one; run then steps every
 * actor and the world, and fetchResults collects the outcome. Create and lock calls consult
 * settings read from environment variables, which can make chosen steps fail. Since run walks the
 * actor list without holding the scene mutex, actors must not be added, removed or changed until
 * the step has finished.
 */
#include "px_physics.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "blob.h"
#include "cloth_mesh.h"

namespace px {
namespace {

// Read through Windows: the C runtime's copy of the environment misses what
// the process set after it started.
bool ReadVariable(const char *name, char *out, std::size_t size) {
#ifdef _WIN32
  // On success the call returns the length without the terminator, on a short buffer the size it
  // needs, and on failure 0, so both tests are required. An empty variable counts as unset here,
  // while the other branch returns it as an empty string; ParsePxStandIn treats the two alike.
  const DWORD n = GetEnvironmentVariableA(name, out, static_cast<DWORD>(size));
  return n > 0 && n < size;
#else
  const char *v = std::getenv(name);
  // The >= keeps one byte for the terminator: a 32-byte buffer takes at most 31 characters. A
  // longer value is refused whole rather than cut short.
  if (!v || std::strlen(v) >= size) return false;
  std::strcpy(out, v);
  return true;
#endif
}

// Builds the core collider for a shape placed at the actor's pose combined with the shape's local
// pose, and hands its ownership to the world. The pointer is dereferenced right after the switch,
// so any new geometry type needs its own case here.
physics::Collider *NewCollider(physics::World &world, const PxShape &shape, const Pose &pose) {
  std::unique_ptr<physics::Collider> c;
  const Pose at = pose * shape.localPose;
  switch (shape.geometry.type) {
    case PxGeometryType::ePLANE: {
      // The plane x = 0 of the actor's frame, solid towards -x.
      const Vec3 n = at.q.Rotate({1, 0, 0});
      // The core wants a normal and a distance along it. If the pose turns +x to +y and sits at
      // (0, 2, 0), this gives normal (0, 1, 0) and distance 2.
      c = physics::Collider::MakePlane(n, physics::Dot(n, at.p));
      break;
    }
    case PxGeometryType::eSPHERE: c = physics::Collider::MakeSphere(shape.geometry.radius, at); break;
    case PxGeometryType::eBOX: c = physics::Collider::MakeBox(shape.geometry.halfExtents, at); break;
    case PxGeometryType::eTRIANGLEMESH: c = physics::Collider::MakeMesh(shape.geometry.mesh, at); break;
  }
  c->GetMaterial() = shape.materialValues;
  return world.AddCollider(std::move(c));
}

// Pushes the actor's pose to its collider. It does nothing before the actor joins a scene, because
// addActor is what creates the collider, from the pose current at that time. Planes have no pose
// in the core, so their normal and distance are worked out again as in NewCollider.
void SyncCollider(PxRigidActor &actor) {
  physics::Collider *c = actor.collider();
  PxShape *shape = actor.getShape();
  if (!c || !shape) return;
  const Pose at = actor.getGlobalPose() * shape->localPose;
  if (shape->geometry.type == PxGeometryType::ePLANE) {
    const Vec3 n = at.q.Rotate({1, 0, 0});
    c->SetPlane(n, physics::Dot(n, at.p));
  } else {
    c->SetPose(at);
  }
}

// A rotation that takes +x to the unit vector n.
Quat RotationFromX(const Vec3 &n) {
  const Vec3 x(1, 0, 0);
  const float d = physics::Dot(x, n);
  // Near the opposite direction the cross product and 1 + d both go to zero and the normalization
  // below would divide by almost nothing. A half turn about y, which is perpendicular to x, is
  // used instead.
  if (d < -0.99999f) return Quat::FromAxisAngle({0, 1, 0}, 3.14159265f);
  const Vec3 c = physics::Cross(x, n);
  // The cross product with 1 + cos as w is an unnormalized quaternion for the rotation between two
  // unit vectors, with no trigonometry. For n = (0, 1, 0) it is (0, 0, 1, 1), which normalizes to
  // a quarter turn about z.
  Quat q{c.x, c.y, c.z, 1 + d};
  const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}

}  // namespace

// Turns the two variable texts into settings; null or empty text leaves the defaults. The failure
// text is a comma-separated list matched word by word, so "physics,lock" sets two flags. Words
// must match exactly, spaces and case included, and unknown ones are ignored.
PxStandInSettings ParsePxStandIn(const char *cuda, const char *fail) {
  PxStandInSettings s;
  if (cuda && *cuda) {
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(cuda, &end, 10);
    // The whole text must be a number from 0 to 16. "4" is taken, while "17", "-1" and "4x" leave
    // the default, as does a value that overflows long, which strtol reports through errno.
    if (errno == 0 && end && *end == '\0' && n >= 0 && n <= 16) s.cudaDevices = static_cast<int>(n);
  }
  for (const char *p = fail; p && *p;) {
    const char *end = std::strchr(p, ',');
    const std::string word(p, end ? end - p : std::strlen(p));
    if (word == "foundation") s.failFoundation = true;
    else if (word == "physics") s.failPhysics = true;
    else if (word == "extensions") s.failExtensions = true;
    else if (word == "cooking") s.failCooking = true;
    else if (word == "dispatcher") s.failDispatcher = true;
    else if (word == "scene") s.failScene = true;
    else if (word == "cuda_context") s.failCudaContext = true;
    else if (word == "lock") s.failLock = true;
    else if (word == "particle_memory") s.failParticleMemory = true;
    if (!end) break;
    p = end + 1;
  }
  return s;
}

// Reads the environment again on every call and caches nothing, so a change made while the process
// runs applies from the next create or lock call.
PxStandInSettings CurrentPxStandIn() {
  char cuda[32], fail[256];
  const bool hasCuda = ReadVariable(kPxCudaVariable, cuda, sizeof cuda);
  const bool hasFail = ReadVariable(kPxFailVariable, fail, sizeof fail);
  return ParsePxStandIn(hasCuda ? cuda : nullptr, hasFail ? fail : nullptr);
}

// ---- foundation, profiles, CUDA ----

void PxFoundation::release() { delete this; }
void PxProfileZoneManager::release() { delete this; }
void PxCudaContextManager::release() { delete this; }

bool PxGpuDispatcher::hasCudaContextFailed() const { return !manager_.contextIsValid(); }

PxFoundation *PxCreateFoundation(std::uint32_t version, PxAllocatorCallback &allocator, PxErrorCallback &errors) {
  if (version != kPxPhysicsVersion || CurrentPxStandIn().failFoundation) return nullptr;
  return new PxFoundation(allocator, errors);
}

PxProfileZoneManager *PxCreateProfileZoneManager(PxFoundation *foundation) {
  return foundation ? new PxProfileZoneManager : nullptr;
}

// No devices means no manager at all. With devices present, the context failure setting still
// returns a manager, but one constructed with false, so callers have to check the context as well
// as the pointer.
PxCudaContextManager *PxCreateCudaContextManager(PxFoundation &, const PxCudaContextManagerDesc &,
                                                 PxProfileZoneManager *) {
  const PxStandInSettings s = CurrentPxStandIn();
  if (s.cudaDevices <= 0) return nullptr;
  return new PxCudaContextManager(!s.failCudaContext);
}

// ---- CPU dispatcher ----

PxDefaultCpuDispatcher::PxDefaultCpuDispatcher(std::uint32_t threads) {
  // Done before any worker starts, since the workers use the queue. submitTask treats the capacity
  // as the queue's limit, so this call also fixes how many tasks can wait, and push_back never has
  // to reallocate.
  queue_.reserve(64);
  for (std::uint32_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

PxDefaultCpuDispatcher::~PxDefaultCpuDispatcher() {
  {
    // The flag changes under the mutex so that a worker cannot test the wait condition, miss the
    // change and then sleep through the notification. Workers leave only once the queue is empty,
    // so tasks already queued still run before the joins return.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread &t : workers_) t.join();
}

// Queues the task for a worker, or runs it on the calling thread when there are no workers or the
// queue is full. Callers must therefore expect the task to be finished by the time this returns,
// and must not hold a lock that the task takes. The queue stores a bare pointer, so the task has
// to outlive its run.
void PxDefaultCpuDispatcher::submitTask(PxBaseTask &task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!workers_.empty() && queue_.size() < queue_.capacity()) {
      queue_.push_back(&task);
      wake_.notify_one();
      return;
    }
  }
  task.run();
}

void PxDefaultCpuDispatcher::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    PxBaseTask *task = queue_.front();
    queue_.erase(queue_.begin());
    // The task runs without the lock so that other workers can take tasks and submitTask does not
    // block for its whole duration.
    lock.unlock();
    task->run();
    lock.lock();
  }
}

PxDefaultCpuDispatcher *PxDefaultCpuDispatcherCreate(std::uint32_t threads) {
  if (CurrentPxStandIn().failDispatcher) return nullptr;
  try {
    return new PxDefaultCpuDispatcher(threads);
  } catch (...) {
    return nullptr;
  }
}

// ---- geometry, meshes, cooking ----

PxGeometry PxSphereGeometry(float radius) {
  PxGeometry g;
  g.type = PxGeometryType::eSPHERE;
  g.radius = radius;
  return g;
}

PxGeometry PxBoxGeometry(const Vec3 &halfExtents) {
  PxGeometry g;
  g.type = PxGeometryType::eBOX;
  g.halfExtents = halfExtents;
  return g;
}

PxGeometry PxPlaneGeometry() {
  PxGeometry g;
  g.type = PxGeometryType::ePLANE;
  return g;
}

PxGeometry PxTriangleMeshGeometry(PxTriangleMesh *mesh) {
  PxGeometry g;
  g.type = PxGeometryType::eTRIANGLEMESH;
  // A null mesh gives a geometry without one, which createShape later refuses.
  if (mesh) g.mesh = mesh->core();
  return g;
}

// Each point needs 12 bytes for three floats, and each triangle needs three indices: 6 bytes with
// 16-bit indices, 12 with 32-bit ones. A stride of zero is refused, not read as tightly packed.
bool PxTriangleMeshDesc::isValid() const {
  const std::uint32_t indexBytes = (flags & e16_BIT_INDICES) ? 2 : 4;
  return points.data && points.count > 0 && points.stride >= 12 && triangles.data && triangles.count > 0 &&
         triangles.stride >= 3 * indexBytes;
}

// Builds the core mesh and writes its serialized form, which createTriangleMesh reads back. A
// stream that takes fewer bytes than offered counts as a failure, though part of the data may
// already be in it.
bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc &desc, PxOutputStream &stream) const {
  if (!desc.isValid()) return false;
  physics::TriangleMesh mesh;
  if (!mesh.Build(desc.points.data, desc.points.count, desc.points.stride, desc.triangles.data,
                  desc.triangles.count, desc.triangles.stride, (desc.flags & e16_BIT_INDICES) != 0))
    return false;
  std::vector<std::uint8_t> bytes;
  mesh.Write(&bytes);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  return stream.write(bytes.data(), size) == size;
}

PxCooking *PxCreateCooking(std::uint32_t version, PxFoundation &, const PxCookingParams &params) {
  if (version != kPxPhysicsVersion || CurrentPxStandIn().failCooking) return nullptr;
  return new PxCooking(params);
}

// ---- actors ----

PxActor::~PxActor() = default;

void PxActor::release() {
  // The scene keeps a raw pointer, so the actor has to leave it before being deleted. Passing true
  // wakes the bodies near a removed rigid actor, which could otherwise stay asleep with their
  // support gone.
  if (scene_) scene_->removeActor(*this, true);
  delete this;
}

// The casts in this group rest on the type tag alone, so the type given to the PxActor constructor
// must match the real class.
PxRigidActor *PxActor::isRigidActor() {
  return type_ == PxActorType::eRIGID_STATIC || type_ == PxActorType::eRIGID_DYNAMIC
             ? static_cast<PxRigidActor *>(this) : nullptr;
}
PxRigidDynamic *PxActor::isRigidDynamic() {
  return type_ == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidDynamic *>(this) : nullptr;
}
PxParticleBase *PxActor::isParticleBase() {
  return type_ == PxActorType::ePARTICLE_SYSTEM || type_ == PxActorType::ePARTICLE_FLUID
             ? static_cast<PxParticleBase *>(this) : nullptr;
}
PxCloth *PxActor::isCloth() { return type_ == PxActorType::eCLOTH ? static_cast<PxCloth *>(this) : nullptr; }

void PxRigidActor::setGlobalPose(const Pose &pose, bool wake) {
  pose_ = pose;
  SyncCollider(*this);
  onPoseSet(wake);
}

// Holds one shape per actor: a second call replaces the first and invalidates the pointer returned
// earlier. The material's values are copied, so later edits to the material do not reach this
// shape. Returns null once the actor is in a scene or when a mesh geometry has no mesh.
PxShape *PxRigidActor::createShape(const PxGeometry &geometry, PxMaterial &material, std::uint32_t flags) {
  // Shapes are made before the actor joins a scene.
  if (getScene() || (geometry.type == PxGeometryType::eTRIANGLEMESH && !geometry.mesh)) return nullptr;
  shape_ = std::make_unique<PxShape>();
  shape_->geometry = geometry;
  shape_->material = &material;
  shape_->materialValues = material.values;
  shape_->flags = flags;
  return shape_.get();
}

// Without wake, a sleeping body keeps the new velocity but does not move, as integrate skips it
// until something wakes it.
void PxRigidDynamic::setLinearVelocity(const Vec3 &v, bool wake) {
  linear_ = v;
  if (wake) wakeUp();
}

void PxRigidDynamic::setAngularVelocity(const Vec3 &w, bool wake) {
  angular_ = w;
  if (wake) wakeUp();
}

// Clears both velocities, so a body woken later starts from rest unless it is given a new
// velocity.
void PxRigidDynamic::putToSleep() {
  sleeping_ = true;
  linear_ = angular_ = Vec3();
}

void PxRigidDynamic::wakeUp() {
  sleeping_ = false;
  // Restarts the quiet timer; otherwise a slow body could fall asleep again on its very next step.
  quietTime_ = 0;
}

void PxRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag flag, bool on) {
  if (flag == eKINEMATIC) kinematic_ = on;
  if (collider_) collider_->SetKinematic(on);
}

void PxRigidDynamic::onPoseSet(bool wake) {
  if (wake) wakeUp();
}

// Advances one body by dt: velocity first, then position from the new velocity, then contact with
// planes, then the sleep test. Other collider kinds are not resolved here. Kinematic, sleeping and
// shapeless bodies are left as they are.
void PxRigidDynamic::integrate(float dt, const Vec3 &gravity, float bounceThreshold,
                               const std::vector<physics::Collider *> &colliders) {
  if (kinematic_ || sleeping_ || !shape_) return;
  if (!getActorFlag(eDISABLE_GRAVITY)) linear_ += gravity * dt;
  // Dividing by 1 + damping * dt shrinks the velocity without ever reversing it, however long the
  // step, for damping of zero or more. With damping 0.5 and dt 0.02 the factor is 1 / 1.01, about
  // 0.99.
  linear_ *= 1.0f / (1.0f + linearDamping_ * dt);
  angular_ *= 1.0f / (1.0f + angularDamping_ * dt);
  pose_.p += linear_ * dt;
  const float spin = physics::Length(angular_);
  // Below this spin there is no usable rotation axis, so the orientation stays put. Otherwise the
  // quaternion is normalized after each product to stop rounding errors from building up over many
  // steps.
  if (spin > 1e-6f) {
    pose_.q = Quat::FromAxisAngle(angular_, spin * dt) * pose_.q;
    const float l = std::sqrt(pose_.q.x * pose_.q.x + pose_.q.y * pose_.q.y + pose_.q.z * pose_.q.z +
                              pose_.q.w * pose_.q.w);
    pose_.q = {pose_.q.x / l, pose_.q.y / l, pose_.q.z / l, pose_.q.w / l};
  }
  // Contact with static planes: the body's extent along the plane normal.
  for (const physics::Collider *c : colliders) {
    if (c->Kind() != physics::ShapeKind::Plane || c == collider_) continue;
    const Vec3 n = c->PlaneNormal();
    float extent = shape_->geometry.radius;
    if (shape_->geometry.type == PxGeometryType::eBOX) {
      const Vec3 h = shape_->geometry.halfExtents;
      // Half the box's width along the normal, as the sum of its three rotated half axes projected
      // on it. An unrotated box with half extents (1, 2, 3) on a +y plane has extent 2.
      extent = std::fabs(physics::Dot(n, pose_.q.Rotate({h.x, 0, 0}))) +
               std::fabs(physics::Dot(n, pose_.q.Rotate({0, h.y, 0}))) +
               std::fabs(physics::Dot(n, pose_.q.Rotate({0, 0, h.z})));
    }
    // Positive when the body reaches past the plane. A sphere of radius 0.5 whose centre is 0.3
    // above the plane has depth 0.2 and is moved out by that much along the normal.
    const float depth = extent - (physics::Dot(n, pose_.p) - c->PlaneDistance());
    if (depth <= 0) continue;
    pose_.p += n * depth;
    const float vn = physics::Dot(linear_, n);
    // Only a body moving into the plane loses speed; one already leaving keeps its velocity and
    // just gets the position correction.
    if (vn < 0) {
      const physics::Material &a = shape_->materialValues, &b = c->GetMaterial();
      const float restitution = 0.5f * (a.restitution + b.restitution);
      const float friction = std::clamp(0.5f * (a.dynamicFriction + b.dynamicFriction), 0.0f, 1.0f);
      const Vec3 tangent = linear_ - n * vn;
      // The two restitutions are averaged: 0.5 and 0.1 give 0.3, so an impact at speed 3 rebounds
      // at 0.9. Impacts no faster than the threshold do not rebound, which lets a body settle
      // instead of bouncing in ever smaller hops.
      const float bounce = -vn > bounceThreshold ? -vn * restitution : 0.0f;
      // Friction takes away up to a tenth of the sliding speed per contact and step, whatever dt
      // is. An averaged friction of 0.5 leaves 95 percent.
      linear_ = tangent * (1.0f - friction * 0.1f) + n * bounce;
      angular_ *= 1.0f - friction * 0.1f;
    }
  }
  const float energy = 0.5f * (physics::LengthSq(linear_) + physics::LengthSq(angular_));
  // Energy here leaves out mass. The body must stay below the threshold for more than 0.4 seconds
  // in a row, about 25 steps at 1/60 s, and one livelier step starts the count again.
  quietTime_ = energy < sleepThreshold_ ? quietTime_ + dt : 0;
  if (quietTime_ > 0.4f) putToSleep();
  // Comes last so that the collider gets the pose after the plane corrections.
  SyncCollider(*this);
}

// Sets the mass to volume times density and stores the centre of mass, taken from massLocalPose if
// given. A box with half extents (1, 1, 0.5) has volume 4, so density 1000 gives mass 4000. A
// shape without a volume formula counts as volume 1. Writing the test as !(density > 0) also
// rejects NaN.
bool PxRigidBodyExt::updateMassAndInertia(PxRigidDynamic &body, float density, const Vec3 *massLocalPose) {
  const PxShape *shape = body.getShape();
  if (!shape || !(density > 0)) return false;
  float volume = 1;
  const PxGeometry &g = shape->geometry;
  if (g.type == PxGeometryType::eSPHERE) volume = 4.18879f * g.radius * g.radius * g.radius;
  if (g.type == PxGeometryType::eBOX) volume = 8 * g.halfExtents.x * g.halfExtents.y * g.halfExtents.z;
  if (g.type == PxGeometryType::eTRIANGLEMESH && g.mesh) {
    const Vec3 e = g.mesh->BoundsMax() - g.mesh->BoundsMin();
    // A mesh is measured by its bounding box, not its true volume. The lower bound keeps a flat
    // mesh from getting zero mass.
    volume = std::max(e.x * e.y * e.z, 1e-6f);
  }
  body.setMass(volume * density);
  Pose local;
  if (massLocalPose) local.p = *massLocalPose;
  body.setCMassLocalPose(local);
  return true;
}

// ---- particles ----

PxParticleBase::PxParticleBase(PxActorType type, std::uint32_t maxParticles, bool perParticleRestOffset)
    : PxActor(type) {
  // As an allocation of the particle buffers that finds no memory would.
  if (CurrentPxStandIn().failParticleMemory) throw std::bad_alloc();
  physics::FluidParams params;
  params.maxParticles = maxParticles;
  params.density = type == PxActorType::ePARTICLE_FLUID;
  fluid_ = std::make_unique<physics::Fluid>(params, 0x5eed0000ull + maxParticles);
  read_.owner_ = this;
  // The flag and scratch arrays get their full size once, so the calls below can fill them without
  // growing them, provided they stay within maxParticles.
  read_.flags_.resize(maxParticles);
  slots_.resize(maxParticles);
  points_.resize(maxParticles);
  if (perParticleRestOffset) baseFlags_ |= ePER_PARTICLE_REST_OFFSET;
}

PxParticleBase::~PxParticleBase() = default;

// Copies strided caller data into packed scratch arrays and asks the fluid to create particles in
// the given slots. Input beyond maxParticles is dropped, and success means that every remaining
// particle was created. Velocities are optional; indices and positions are not.
bool PxParticleBase::createParticles(const PxParticleCreationData &data) {
  const std::uint32_t n = std::min(data.numParticles, getMaxParticles());
  if (!data.indexBuffer.data || !data.positionBuffer.data) return false;
  const auto *ib = static_cast<const std::uint8_t *>(data.indexBuffer.data);
  const auto *pb = static_cast<const std::uint8_t *>(data.positionBuffer.data);
  const auto *vb = static_cast<const std::uint8_t *>(data.velocityBuffer.data);
  // A zero stride means tightly packed: 4 bytes per index, 12 per vector. The indices are copied
  // with memcpy because a caller's stride need not keep them aligned.
  const std::uint32_t is = data.indexBuffer.stride ? data.indexBuffer.stride : 4;
  const std::uint32_t ps = data.positionBuffer.stride ? data.positionBuffer.stride : 12;
  const std::uint32_t vs = data.velocityBuffer.stride ? data.velocityBuffer.stride : 12;
  std::vector<Vec3> velocities(vb ? n : 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::memcpy(&slots_[i], ib + std::size_t(i) * is, 4);
    points_[i] = physics::ReadStridedPoint(pb, ps, i);
    if (vb) velocities[i] = physics::ReadStridedPoint(vb, vs, i);
  }
  return fluid_->CreateAt(slots_.data(), n, points_.data(), vb ? velocities.data() : nullptr, -1.0f) == n;
}

// The stride is used exactly as given; unlike in createParticles, zero does not mean packed and
// would read the first index again and again.
void PxParticleBase::releaseParticles(std::uint32_t count, const std::uint32_t *indices, std::uint32_t stride) {
  if (!indices) return;
  count = std::min(count, getMaxParticles());
  const auto *ib = reinterpret_cast<const std::uint8_t *>(indices);
  for (std::uint32_t i = 0; i < count; ++i) std::memcpy(&slots_[i], ib + std::size_t(i) * stride, 4);
  fluid_->Release(slots_.data(), count);
}

void PxParticleBase::releaseParticles() { fluid_->ReleaseAll(); }

void PxParticleBase::setPositions(std::uint32_t count, const std::uint32_t *indices, std::uint32_t indexStride,
                                  const Vec3 *positions, std::uint32_t positionStride) {
  if (!indices || !positions) return;
  const auto *ib = reinterpret_cast<const std::uint8_t *>(indices);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t slot;
    std::memcpy(&slot, ib + std::size_t(i) * indexStride, 4);
    fluid_->SetPosition(slot, physics::ReadStridedPoint(positions, positionStride, i));
  }
}

// Gives out one view at a time and returns null until the previous one is unlocked. Flags are
// rebuilt on each lock for slots up to the valid range, which can contain gaps, so readers must
// test each slot's flag. Position and velocity bases are null unless their read flag was set
// before the lock.
PxParticleReadData *PxParticleBase::lockParticleReadData() {
  if (locked_ || CurrentPxStandIn().failLock) return nullptr;
  locked_ = true;
  const std::uint32_t range = fluid_->ValidRange();
  for (std::uint32_t i = 0; i < range; ++i) read_.flags_[i] = fluid_->Valid(i) ? std::uint32_t(ePARTICLE_VALID) : 0u;
  read_.validParticleRange = range;
  read_.nbValidParticles = fluid_->LiveCount();
  read_.flagsBuffer.base = read_.flags_.data();
  read_.positionBuffer.base = (readFlags_ & ePOSITION_BUFFER) ? fluid_->Positions() : nullptr;
  read_.velocityBuffer.base = (readFlags_ & eVELOCITY_BUFFER) ? fluid_->Velocities() : nullptr;
  return &read_;
}

void PxParticleReadData::unlock() {
  if (owner_) owner_->locked_ = false;
}

void PxParticleBase::setMaxMotionDistance(float v) {
  maxMotion_ = v;
  // The core stores this limit as a multiple of the rest spacing: 0.02 m at a spacing of 0.1 m
  // becomes 0.2. The value in metres is kept as well, so it can be converted again when the
  // spacing changes.
  fluid_->Params().motionLimitMultiplier = v / fluid_->RestSpacing();
}

void PxParticleBase::setContactOffset(float v) {
  contactOffset_ = v;
  fluid_->Params().collisionDistanceMultiplier = v / fluid_->RestSpacing();
}

void PxParticleBase::setParticleReadDataFlag(PxParticleReadDataFlag flag, bool on) {
  readFlags_ = on ? readFlags_ | flag : readFlags_ & ~flag;
}

void PxParticleBase::setParticleBaseFlag(PxParticleBaseFlag flag, bool on) {
  baseFlags_ = on ? baseFlags_ | flag : baseFlags_ & ~flag;
}

PxParticleFluid::PxParticleFluid(std::uint32_t maxParticles, bool perParticleRestOffset)
    : PxParticleBase(PxActorType::ePARTICLE_FLUID, maxParticles, perParticleRestOffset) {}

void PxParticleFluid::setRestParticleDistance(float v) {
  if (!(v > 0)) return;
  // Offsets given in metres stay in metres.
  const float motion = maxMotion_, contact = contactOffset_;
  // Has to come before the two setters, because they divide by the spacing this line changes. A
  // distance of 0.05 m becomes 20 particles per metre.
  fluid_->Params().restParticlesPerMeter = 1.0f / v;
  setMaxMotionDistance(motion);
  setContactOffset(contact);
}

// ---- cloth ----

PxClothFabric *PxClothFabricCreate(PxPhysics &, const PxClothMeshDesc &desc, const Vec3 &, bool) {
  if (!desc.isValid()) return nullptr;
  auto mesh = std::make_shared<physics::ClothMesh>();
  if (!mesh->Cook(desc.points.data, desc.points.count, desc.points.stride, nullptr, 0, desc.triangles.data,
                  desc.triangles.count, desc.triangles.stride, (desc.flags & e16_BIT_INDICES) != 0))
    return nullptr;
  return new PxClothFabric(std::move(mesh));
}

PxCloth::PxCloth(const Pose &pose, PxClothFabric &fabric, const PxClothParticle *particles, std::uint32_t flags)
    : PxActor(PxActorType::eCLOTH), flags_(flags) {
  cloth_ = std::make_unique<physics::Cloth>(fabric.core(), pose, physics::ClothParams());
  const std::size_t n = cloth_->VertexCount();
  current_.resize(n);
  previous_.resize(n);
  points_.resize(n);
  data_.owner_ = this;
  // The same pointer for both states tells setParticles that there is no separate earlier state.
  // The array needs one entry per vertex of the fabric.
  if (particles) setParticles(particles, particles);
}

PxCloth::~PxCloth() = default;

// Copies the cloth's state into arrays owned by this object, with the previous particles equal to
// the current ones. Unlocking writes nothing back; changes reach the cloth through setParticles. A
// second lock before the unlock returns null.
PxClothParticleData *PxCloth::lockParticleData() {
  if (locked_ || CurrentPxStandIn().failLock) return nullptr;
  locked_ = true;
  for (std::size_t i = 0; i < current_.size(); ++i) {
    current_[i].pos = cloth_->Positions()[i];
    current_[i].invWeight = cloth_->InverseMass(i);
    previous_[i] = current_[i];
  }
  data_.particles = current_.data();
  data_.previousParticles = previous_.data();
  return &data_;
}

void PxClothParticleData::unlock() {
  if (!owner_ || !owner_->locked_) return;
  owner_->locked_ = false;
}

void PxCloth::setParticles(const PxClothParticle *current, const PxClothParticle *previous) {
  if (!current) return;
  for (std::size_t i = 0; i < points_.size(); ++i) points_[i] = current[i].pos;
  cloth_->SetPositions(points_.data(), points_.size(), previous == nullptr || previous == current);
  if (previous && previous != current) {
    for (std::size_t i = 0; i < points_.size(); ++i) points_[i] = previous[i].pos;
    // The previous positions go in first and the current ones after them, with the flag off this
    // time. The order matters, since the last call decides where the particles end up.
    cloth_->SetPositions(points_.data(), points_.size(), true);
    for (std::size_t i = 0; i < points_.size(); ++i) points_[i] = current[i].pos;
    cloth_->SetPositions(points_.data(), points_.size(), false);
  }
}

void PxCloth::setMotionConstraints(const PxClothParticleMotionConstraint *constraints) {
  if (!constraints || points_.empty()) {
    cloth_->SetMotionConstraints(-1);
    return;
  }
  // The core binds every particle to one radius around where it is.
  for (std::size_t i = 0; i < points_.size(); ++i) points_[i] = constraints[i].pos;
  // The particles are moved to the constraint positions first, because the core measures the
  // radius from where they are when the constraint is set. Null constraints pass -1 instead and
  // move nothing.
  cloth_->SetPositions(points_.data(), points_.size(), true);
  cloth_->SetMotionConstraints(constraints[0].radius);
}

// The core takes the distance along the normal, hence the sign change. Normal (0, 1, 0) with
// distance -2 describes the plane y = 2, and 2 is what gets passed on.
void PxCloth::addCollisionPlane(const PxClothCollisionPlane &plane) {
  // The version-3 plane equation Dot(n, x) + d = 0.
  cloth_->AddCollisionPlane(plane.normal, -plane.distance);
}

void PxCloth::addCollisionConvex(std::uint32_t mask) {
  if (mask != 0) ++convexes_;
}

// ---- joints ----

PxJoint::PxJoint(physics::JointType type, PxRigidActor *a0, const Pose &f0, PxRigidActor *a1, const Pose &f1)
    : actors_{a0, a1} {
  joint_.type = type;
  // A rigid actor has a collider only while it is in a scene. One that has not been added yet
  // gives a null body, just like a missing actor, so add the actors before creating the joint.
  joint_.body[0] = a0 ? a0->collider() : nullptr;
  joint_.body[1] = a1 ? a1->collider() : nullptr;
  joint_.frame[0] = f0;
  joint_.frame[1] = f1;
}

void PxJoint::setLinearLimit(const PxJointLinearLimitPair &l) {
  joint_.limits.lower = l.lower;
  joint_.limits.upper = l.upper;
  joint_.limits.linearContactDistance = l.contactDistance;
  joint_.limits.linearBounceThreshold = l.bounceThreshold;
}

void PxJoint::setLimitCone(const PxJointLimitCone &c) {
  joint_.limits.coneY = c.yAngle;
  joint_.limits.coneZ = c.zAngle;
  joint_.limits.coneContactDistance = c.contactDistance;
  joint_.limits.coneBounceThreshold = c.bounceThreshold;
}

PxJoint *PxJointCreate(PxPhysics &, physics::JointType type, PxRigidActor *a0, const Pose &f0, PxRigidActor *a1,
                       const Pose &f1) {
  if (!a0 && !a1) return nullptr;
  return new PxJoint(type, a0, f0, a1, f1);
}

// ---- scenes ----

PxScene::PxScene(const PxSceneDesc &desc)
    : world_(physics::WorldDesc{desc.gravity, 1}),
      cpu_(desc.cpuDispatcher),
      gpu_(desc.gpuDispatcher),
      bounceThreshold_(desc.bounceThresholdVelocity),
      flags_(desc.flags) {}

PxScene::~PxScene() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A worker may still be stepping these actors, so wait for it before taking them out. The
    // actors are detached but not deleted; each still needs its own release.
    done_.wait(lock, [this] { return !running_; });
  }
  while (!actors_.empty()) removeActor(*actors_.back(), false);
}

// Refuses an actor that already belongs to a scene and a rigid actor without a shape. Colliders
// are made here and live until removeActor releases them.
bool PxScene::addActor(PxActor &actor) {
  if (actor.scene_) return false;
  if (PxRigidActor *rigid = actor.isRigidActor()) {
    if (!rigid->getShape()) return false;
    rigid->collider_ = NewCollider(world_, *rigid->getShape(), rigid->getGlobalPose());
    // Dynamic bodies are moved by their scene, never pushed by contacts.
    if (actor.isRigidDynamic()) rigid->collider_->SetKinematic(true);
  }
  actor.scene_ = this;
  actors_.push_back(&actor);
  return true;
}

void PxScene::WakeTouching(PxRigidActor &actor) {
  const physics::Collider *c = actor.collider();
  if (!c) return;
  for (PxActor *other : actors_) {
    PxRigidDynamic *body = other->isRigidDynamic();
    if (!body || body == &actor || !body->getShape()) continue;
    // Radius plus half diagonal bounds a sphere or a box in any orientation without a case for
    // each. Half extents (1, 2, 2) contribute 3, and the extra 0.01 also catches bodies that rest
    // just short of contact.
    const float reach = body->getShape()->geometry.radius +
                        physics::Length(body->getShape()->geometry.halfExtents) + 0.01f;
    if (c->Contains(body->getGlobalPose().p, reach)) body->wakeUp();
  }
}

void PxScene::removeActor(PxActor &actor, bool wakeOnLostTouch) {
  auto it = std::find(actors_.begin(), actors_.end(), &actor);
  if (it == actors_.end()) return;
  if (PxRigidActor *rigid = actor.isRigidActor()) {
    // Must happen before the collider is released, because the search for touching bodies uses it.
    // Clearing the pointer afterwards makes later pose changes skip the collider.
    if (wakeOnLostTouch) WakeTouching(*rigid);
    world_.ReleaseCollider(rigid->collider_);
    rigid->collider_ = nullptr;
  }
  actors_.erase(it);
  actor.scene_ = nullptr;
}

bool PxScene::setVisualizationParameter(PxVisualizationParameter p, float value) {
  const int i = static_cast<int>(p);
  if (i < 0 || i >= static_cast<int>(PxVisualizationParameter::eCOUNT)) return false;
  visualization_[i] = value;
  return true;
}

float PxScene::getVisualizationParameter(PxVisualizationParameter p) const {
  const int i = static_cast<int>(p);
  return i >= 0 && i < static_cast<int>(PxVisualizationParameter::eCOUNT) ? visualization_[i] : 0.0f;
}

// Starts one step and returns false if dt is not positive or a step is still running. The step may
// already be complete on return, when there is no dispatcher or it ran the task in place.
bool PxScene::simulate(float dt, PxBaseTask *, void *, std::uint32_t, bool) {
  if (!(dt > 0)) return false;
  {
    // The state is set before the task is handed over, so a fetchResults call right after this one
    // sees a running step. The lock ends before the hand-over because run takes the same mutex,
    // possibly on this very thread.
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return false;
    running_ = true;
    resultsReady_ = false;
    dt_ = dt;
  }
  if (cpu_)
    cpu_->submitTask(*this);
  else
    run();
  return true;
}

void PxScene::run() {
  const Vec3 g = world_.Gravity();
  const std::vector<physics::Collider *> &colliders = world_.Colliders();
  // Actors are stepped in the order they were added. Each body updates its collider at once, so
  // particles and cloth meet the new pose of bodies added before them and the old pose of those
  // added after.
  for (PxActor *actor : actors_) {
    if (PxRigidDynamic *body = actor->isRigidDynamic()) {
      body->integrate(dt_, g, bounceThreshold_, colliders);
    } else if (PxParticleBase *particles = actor->isParticleBase()) {
      const bool gravity = !actor->getActorFlag(eDISABLE_GRAVITY);
      // Copied from the actor flag on every step, so a change to the flag takes effect with the
      // next step.
      particles->fluid_->Params().gravity = gravity;
      particles->fluid_->Step(dt_, g, colliders);
    } else if (PxCloth *cloth = actor->isCloth()) {
      cloth->cloth_->Step(dt_, g, colliders);
    }
  }
  world_.Simulate(dt_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    resultsReady_ = true;
  }
  done_.notify_all();
}

// Reports each finished step once, as reading the result clears it. Without block it returns false
// while a step is running. With block it waits for that step, but returns false at once if none
// was started.
bool PxScene::fetchResults(bool block) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (block) done_.wait(lock, [this] { return !running_; });
  const bool ready = resultsReady_;
  resultsReady_ = false;
  return ready;
}

// ---- physics ----

PxMaterial *PxPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution) {
  auto *m = new PxMaterial;
  m->values.staticFriction = staticFriction;
  m->values.dynamicFriction = dynamicFriction;
  m->values.restitution = restitution;
  return m;
}

PxScene *PxPhysics::createScene(const PxSceneDesc &desc) {
  if (CurrentPxStandIn().failScene) return nullptr;
  return new PxScene(desc);
}

PxRigidStatic *PxPhysics::createRigidStatic(const Pose &pose) { return new PxRigidStatic(pose); }
PxRigidDynamic *PxPhysics::createRigidDynamic(const Pose &pose) { return new PxRigidDynamic(pose); }

// Reads the whole stream from its start, and a short read is a failure. For an empty stream the
// read is skipped and the core's Read decides on the empty data.
PxTriangleMesh *PxPhysics::createTriangleMesh(PxInputData &stream) {
  std::vector<std::uint8_t> bytes(stream.getLength());
  stream.seek(0);
  if (!bytes.empty() && stream.read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size())
    return nullptr;
  auto mesh = std::make_shared<physics::TriangleMesh>();
  if (!mesh->Read(bytes.data(), bytes.size())) return nullptr;
  return new PxTriangleMesh(std::move(mesh));
}

// Returns null for zero particles. An allocation failure in the constructor is not caught here and
// reaches the caller as std::bad_alloc.
PxParticleSystem *PxPhysics::createParticleSystem(std::uint32_t maxParticles, bool perParticleRestOffset) {
  return maxParticles ? new PxParticleSystem(maxParticles, perParticleRestOffset) : nullptr;
}

PxParticleFluid *PxPhysics::createParticleFluid(std::uint32_t maxParticles, bool perParticleRestOffset) {
  return maxParticles ? new PxParticleFluid(maxParticles, perParticleRestOffset) : nullptr;
}

PxCloth *PxPhysics::createCloth(const Pose &pose, PxClothFabric &fabric, const PxClothParticle *particles,
                                std::uint32_t flags) {
  if (!particles || fabric.getNbParticles() == 0) return nullptr;
  return new PxCloth(pose, fabric, particles, flags);
}

PxPhysics *PxCreatePhysics(std::uint32_t version, PxFoundation &foundation, const PxTolerancesScale &scale,
                           bool, PxProfileZoneManager *) {
  if (version != kPxPhysicsVersion || CurrentPxStandIn().failPhysics) return nullptr;
  return new PxPhysics(foundation, scale);
}

void PxRegisterArticulations(PxPhysics &physics) { physics.registerModule(0); }
void PxRegisterHeightFields(PxPhysics &physics) { physics.registerModule(1); }
void PxRegisterCloth(PxPhysics &physics) { physics.registerModule(2); }
void PxRegisterParticles(PxPhysics &physics) { physics.registerModule(3); }
bool PxInitExtensions(PxPhysics &) { return !CurrentPxStandIn().failExtensions; }
void PxCloseExtensions() {}

// Makes a static actor for the plane Dot(n, x) + distance = 0: normal (0, 1, 0) with distance 2
// puts the origin at (0, -2, 0). A normal without length returns null. The caller still has to add
// the actor to a scene.
PxRigidStatic *PxCreatePlane(PxPhysics &physics, const Vec3 &normal, float distance, PxMaterial &material) {
  const Vec3 n = physics::Normalized(normal);
  if (physics::LengthSq(n) == 0) return nullptr;
  // The plane shape is x = 0 of its actor: turn +x onto the normal and put
  // the origin on the plane.
  PxRigidStatic *actor = physics.createRigidStatic(Pose{RotationFromX(n), n * -distance});
  actor->createShape(PxPlaneGeometry(), material, eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE | eVISUALIZATION);
  return actor;
}

void PxComputeSmoothNormals(const Vec3 *positions, std::uint32_t count, const void *triangles,
                            std::uint32_t triangleCount, bool indices16, bool flip, Vec3 *normals) {
  for (std::uint32_t i = 0; i < count; ++i) normals[i] = Vec3();
  for (std::uint32_t t = 0; t < triangleCount; ++t) {
    std::uint32_t v[3];
    for (int k = 0; k < 3; ++k)
      v[k] = indices16 ? static_cast<const std::uint16_t *>(triangles)[t * 3 + k]
                       : static_cast<const std::uint32_t *>(triangles)[t * 3 + k];
    // A triangle with an index outside the vertex array is skipped whole, so it neither reads nor
    // writes past the ends.
    if (v[0] >= count || v[1] >= count || v[2] >= count) continue;
    // The cross product is left unnormalized on purpose of weighting: its length is twice the
    // triangle's area, so large triangles pull the shared normals more. The corners (0, 0, 0), (1,
    // 0, 0), (0, 1, 0) give (0, 0, 1), or (0, 0, -1) with flip.
    Vec3 n = physics::Cross(positions[v[1]] - positions[v[0]], positions[v[2]] - positions[v[0]]);
    if (flip) n = -n;
    for (std::uint32_t k : v) normals[k] += n;
  }
  for (std::uint32_t i = 0; i < count; ++i) normals[i] = physics::Normalized(normals[i]);
}

}  // namespace px
