// Materials, rigid actors and their shapes, mesh cooking through memory
// streams, and the id tables of actors and materials.
#include "physx3_plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qel3d {
namespace {

// Keeps the tables that map integer ids to material and actor records, and builds planes, spheres,
// boxes and triangle meshes as rigid actors. A create call finds its scene and material first, so
// both must exist beforehand. It then makes the SDK actor under a Held guard and ends in
// add_actor, which puts the actor in the scene and hands ownership to a new record. Later calls
// look the record up by id and narrow its actor to the kind they need, returning false when that
// fails.
constexpr std::uint32_t kShapeFlags = px::eSIMULATION_SHAPE | px::eSCENE_QUERY_SHAPE | px::eVISUALIZATION;

px::Pose ToPose(const vec4 &q, const vec3 &p) { return {{q.x, q.y, q.z, q.w}, {p.x, p.y, p.z}}; }

}  // namespace

// ---- materials ----

MaterialRecord *PhysX3::find_material(int materialId) {
  // Zero is what create_material returns on failure, so it must not match a record.
  if (materialId == 0) return nullptr;
  for (auto &record : materials_)
    if (record->id == materialId) return record.get();
  return nullptr;
}

int PhysX3::create_material(float staticFriction, float dynamicFriction, float restitution) {
  return guarded("PhysX3::create_material()", 0, [&] {
    if (!physics_) return 0;
    // The record and its place first: nothing can fail once the SDK made it.
    auto record = std::make_unique<MaterialRecord>();
    materials_.reserve(materials_.size() + 1);
    px::PxMaterial *material = physics_->createMaterial(staticFriction, dynamicFriction, restitution);
    if (!material) return 0;
    record->id = GenId();
    record->material = material;
    // The place was reserved above, so this cannot reallocate or throw and lose track of the SDK
    // material.
    materials_.push_back(std::move(record));
    return materials_.back()->id;
  });
}

bool PhysX3::release_material(int materialId) {
  for (auto it = materials_.begin(); it != materials_.end(); ++it) {
    if ((*it)->id == materialId && materialId != 0) {
      (*it)->material->release();
      // erase invalidates the iterator, so the loop must end here.
      materials_.erase(it);
      return true;
    }
  }
  return false;
}

bool PhysX3::release_all_materials() {
  for (auto &record : materials_) record->material->release();
  materials_.clear();
  return true;
}

// The opaque pointer is the MaterialRecord, not the SDK material. It survives growth of the table,
// because records live behind unique_ptr, but not the release of the material.
void *PhysX3::get_material(int materialId) { return find_material(materialId); }

// ---- the actor table ----

ActorRecord *PhysX3::find_actor(int actorId) {
  if (actorId == 0) return nullptr;
  for (auto &record : actors_)
    if (record->id == actorId) return record.get();
  return nullptr;
}

// Null both for an unknown id and for an actor that is not rigid, such as a cloth, so the pose
// calls need only one test.
px::PxRigidActor *PhysX3::find_rigid(int actorId) {
  ActorRecord *record = find_actor(actorId);
  return record ? record->actor->isRigidActor() : nullptr;
}

px::PxRigidDynamic *PhysX3::find_dynamic(int actorId) {
  ActorRecord *record = find_actor(actorId);
  return record ? record->actor->isRigidDynamic() : nullptr;
}

// Takes ownership of the actor and, for particle actors, of their buffers. If allocating the
// record or its place throws, the guard still holds the actor and releases it.
int PhysX3::add_actor(px::PxScene *scene, Held<px::PxActor> actor, std::unique_ptr<ParticleData> particles) {
  // The record and its place first: nothing can fail once the scene holds
  // the actor.
  auto record = std::make_unique<ActorRecord>();
  actors_.reserve(actors_.size() + 1);
  scene->addActor(*actor);
  record->id = GenId();
  // From here the record owns the actor; release_actor_record gives it back to the SDK.
  record->actor = actor.release();
  record->particles = std::move(particles);
  actors_.push_back(std::move(record));
  return actors_.back()->id;
}

// Ends only the SDK side; the callers remove the record from the table. Particle actors take their
// own path because their particles and buffers have to go as well.
void PhysX3::release_actor_record(ActorRecord &record) {
  if (record.particles) {
    release_particle_actor(record);
    return;
  }
  // release() takes the actor out of its scene first, waking what touched it.
  if (record.actor) record.actor->release();
  record.actor = nullptr;
}

bool PhysX3::release_actor(int actorId) {
  for (auto it = actors_.begin(); it != actors_.end(); ++it) {
    if ((*it)->id == actorId && actorId != 0) {
      // The record leaves the table before its actor is released, so no lookup by id can find it
      // half released.
      std::unique_ptr<ActorRecord> record = std::move(*it);
      actors_.erase(it);
      release_actor_record(*record);
      return true;
    }
  }
  return false;
}

bool PhysX3::release_all_actors() {
  for (auto &record : actors_) release_actor_record(*record);
  actors_.clear();
  return true;
}

void *PhysX3::get_actor(int actorId) { return find_actor(actorId); }

// ---- poses ----

bool PhysX3::actor_set_transform(int actorId, const vec3 &position, const vec4 &orientation) {
  px::PxRigidActor *actor = find_rigid(actorId);
  if (!actor) return false;
  // The true asks the SDK to wake a sleeping dynamic actor, which would otherwise stay asleep in
  // its new place.
  actor->setGlobalPose(ToPose(orientation, position), true);
  return true;
}

bool PhysX3::actor_set_position(int actorId, const vec3 &position) {
  px::PxRigidActor *actor = find_rigid(actorId);
  if (!actor) return false;
  // The SDK sets a whole pose, so the present one is read first to keep the orientation.
  px::Pose pose = actor->getGlobalPose();
  pose.p = px::Vec3(position.x, position.y, position.z);
  actor->setGlobalPose(pose, true);
  return true;
}

bool PhysX3::actor_set_orientation(int actorId, const vec4 &orientation) {
  px::PxRigidActor *actor = find_rigid(actorId);
  if (!actor) return false;
  px::Pose pose = actor->getGlobalPose();
  pose.q = {orientation.x, orientation.y, orientation.z, orientation.w};
  actor->setGlobalPose(pose, true);
  return true;
}

// Writes w as 1, making the result a homogeneous point. On failure the output is left untouched.
bool PhysX3::actor_get_position(int actorId, vec4 *position) {
  px::PxRigidActor *actor = find_rigid(actorId);
  if (!actor || !position) return false;
  const px::Vec3 p = actor->getGlobalPose().p;
  *position = {p.x, p.y, p.z, 1.0f};
  return true;
}

bool PhysX3::actor_get_orientation(int actorId, vec4 *orientation) {
  px::PxRigidActor *actor = find_rigid(actorId);
  if (!actor || !orientation) return false;
  const px::Quat q = actor->getGlobalPose().q;
  *orientation = {q.x, q.y, q.z, q.w};
  return true;
}

// ---- creation ----

int PhysX3::create_plane(int sceneId, float nx, float ny, float nz, float distance, int materialId) {
  // Actor creators report failure as -1, while create_material uses 0.
  return guarded("PhysX3::create_plane()", -1, [&] {
    if (!physics_) return -1;
    px::PxScene *scene = find_scene_object(sceneId);
    if (!scene) return -1;
    MaterialRecord *material = find_material(materialId);
    if (!material) {
      trace_error("PhysX3::create_plane(): invalid material.");
      return -1;
    }
    // The SDK helper returns a static actor that already has its plane shape, so no createShape or
    // mass step follows.
    Held<px::PxActor> actor(px::PxCreatePlane(*physics_, px::Vec3(nx, ny, nz), distance, *material->material));
    if (!actor) {
      trace_error("PhysX3::create_plane(): PxCreatePlane failed.");
      return -1;
    }
    return add_actor(scene, std::move(actor), nullptr);
  });
}

int PhysX3::create_sphere(int sceneId, float radius, float x, float y, float z, float density, int materialId) {
  return guarded("PhysX3::create_sphere()", -1, [&] {
    if (!physics_) return -1;
    px::PxScene *scene = find_scene_object(sceneId);
    if (!scene) return -1;
    MaterialRecord *material = find_material(materialId);
    if (!material) {
      trace_error("PhysX3::create_sphere(): invalid material.");
      return -1;
    }
    px::PxRigidDynamic *actor = physics_->createRigidDynamic(px::Pose{{}, {x, y, z}});
    // The guard takes the actor before the shape is made, so a throw further on cannot leak it.
    Held<px::PxActor> held(actor);
    actor->createShape(px::PxSphereGeometry(radius), *material->material, kShapeFlags);
    // Mass is worked out from the shapes already attached, so this has to follow createShape. A
    // radius of 1 at density 3 gives about 12.57.
    px::PxRigidBodyExt::updateMassAndInertia(*actor, density);
    return add_actor(scene, std::move(held), nullptr);
  });
}

int PhysX3::create_box(int sceneId, float sx, float sy, float sz, float x, float y, float z, float density,
                       int materialId, float cx, float cy, float cz) {
  return guarded("PhysX3::create_box()", -1, [&] {
    if (!physics_) return -1;
    px::PxScene *scene = find_scene_object(sceneId);
    if (!scene) return -1;
    MaterialRecord *material = find_material(materialId);
    if (!material) return -1;
    px::PxRigidDynamic *actor = physics_->createRigidDynamic(px::Pose{{}, {x, y, z}});
    Held<px::PxActor> held(actor);
    // The SDK wants half extents while callers pass full sizes: 2 x 4 x 6 becomes (1, 2, 3).
    actor->createShape(px::PxBoxGeometry(px::Vec3(sx, sy, sz) * 0.5f), *material->material, kShapeFlags);
    const px::Vec3 centre(cx, cy, cz);
    // The centre of mass is given in the actor's own frame, so (0, -1, 0) puts it one unit below
    // the middle of the box.
    px::PxRigidBodyExt::updateMassAndInertia(*actor, density, &centre);
    return add_actor(scene, std::move(held), nullptr);
  });
}

// Cooks the mesh into memory, reads the cooked bytes back as an SDK triangle mesh and hangs that
// on a body whose kind depends on density.
int PhysX3::create_mesh(int sceneId, MeshData *mesh, float x, float y, float z, float density, int materialId) {
  return guarded("PhysX3::create_mesh()", -1, [&] {
    if (!physics_ || !cooking_) return -1;
    px::PxScene *scene = find_scene_object(sceneId);
    if (!scene) return -1;
    MaterialRecord *material = find_material(materialId);
    if (!material) {
      trace_error("PhysX3::create_mesh(): invalid material.");
      return -1;
    }
    if (!mesh || mesh->get_num_vertices() == 0) return -1;

    // build_triangle_mesh_desc: packed points and the mesh's own faces.
    const std::uint32_t vertices = mesh->get_num_vertices();
    std::vector<px::Vec3> points(vertices);
    for (std::uint32_t i = 0; i < vertices; ++i) {
      const vec4 p = mesh->get_vertex_position(i);
      points[i] = px::Vec3(p.x, p.y, p.z);
    }
    px::PxTriangleMeshDesc desc;
    // The descriptor only points at the vector, which must stay alive and unresized until cooking
    // is done. The stride of 12 is three packed floats.
    desc.points = {points.data(), 12, vertices};
    const bool indices16 = mesh->get_index_size() == 16;
    // Index size is in bits and the stride covers one triangle: three 2-byte indices take 6 bytes,
    // three 4-byte ones take 12. The flag below must agree with it.
    desc.triangles = {mesh->get_indices(), indices16 ? 6u : 12u, mesh->get_num_faces()};
    desc.flags = indices16 ? std::uint32_t(px::e16_BIT_INDICES) : 0u;

    MemoryOutputStream cooked;
    if (!cooking_->cookTriangleMesh(desc, cooked)) return -1;
    MemoryInputData input(cooked.data(), cooked.size());
    // The plug-in's reference goes when this ends; the shape keeps its own.
    Held<px::PxTriangleMesh> triangles(physics_->createTriangleMesh(input));
    // Assigning an empty vector gives the memory back, which clear() would not. desc.points
    // dangles from here on, so desc must not be used again.
    points = std::vector<px::Vec3>();
    if (!triangles) return -1;

    const px::Pose pose{{}, {x, y, z}};
    Held<px::PxActor> held;
    // A positive density asks for a dynamic body; zero or a negative value gives a static one, for
    // which mass has no meaning.
    if (density > 0) {
      px::PxRigidDynamic *body = physics_->createRigidDynamic(pose);
      held.reset(body);
      body->createShape(px::PxTriangleMeshGeometry(triangles.get()), *material->material, kShapeFlags);
      px::PxRigidBodyExt::updateMassAndInertia(*body, density);
      // A kinematic body goes where it is put and is not moved by forces, gravity or collisions.
      body->setRigidBodyFlag(px::eKINEMATIC, true);
    } else {
      px::PxRigidStatic *body = physics_->createRigidStatic(pose);
      held.reset(body);
      body->createShape(px::PxTriangleMeshGeometry(triangles.get()), *material->material, kShapeFlags);
    }
    return add_actor(scene, std::move(held), nullptr);
  });
}

// ---- rigid dynamics ----

bool PhysX3::actor_set_sleep_threshold(int actorId, float threshold) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  body->setSleepThreshold(threshold);
  return true;
}

bool PhysX3::actor_get_sleep_threshold(int actorId, float *threshold) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body || !threshold) return false;
  *threshold = body->getSleepThreshold();
  return true;
}

// The return value says whether the body was found; the answer itself goes to the output as 1 or
// 0.
bool PhysX3::actor_is_sleeping(int actorId, int *sleeping) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body || !sleeping) return false;
  *sleeping = body->isSleeping() ? 1 : 0;
  return true;
}

bool PhysX3::actor_put_to_sleep(int actorId) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  // PhysX also clears the velocity here, so a later wake-up does not resume the old motion.
  body->putToSleep();
  return true;
}

bool PhysX3::actor_wake_up(int actorId) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  body->wakeUp();
  return true;
}

bool PhysX3::actor_set_linear_damping(int actorId, float damping) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  body->setLinearDamping(damping);
  return true;
}

bool PhysX3::actor_set_angular_damping(int actorId, float damping) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  body->setAngularDamping(damping);
  return true;
}

bool PhysX3::actor_set_linear_velocity(int actorId, float x, float y, float z) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  // The true wakes a sleeping body, so the velocity takes effect at once. PhysX accepts velocities
  // only on bodies that are not kinematic.
  body->setLinearVelocity(px::Vec3(x, y, z), true);
  return true;
}

bool PhysX3::actor_set_angular_velocity(int actorId, float x, float y, float z) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  body->setAngularVelocity(px::Vec3(x, y, z), true);
  return true;
}

bool PhysX3::actor_set_kinematic(int actorId, bool kinematic) {
  px::PxRigidDynamic *body = find_dynamic(actorId);
  if (!body) return false;
  body->setRigidBodyFlag(px::eKINEMATIC, kinematic);
  return true;
}

bool PhysX3::actor_disable_gravity(int actorId, bool disable) {
  // Looks up the plain record rather than a rigid body, since the gravity flag belongs to actors
  // in general, cloth and particles included.
  ActorRecord *record = find_actor(actorId);
  if (!record) return false;
  record->actor->setActorFlag(px::eDISABLE_GRAVITY, disable);
  return true;
}

}  // namespace qel3d
