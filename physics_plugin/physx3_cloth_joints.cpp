// Cloth made from engine meshes, and the joint table.
#include "physx3_plugin.h"

#include <algorithm>
#include <cstring>

namespace qel3d {
namespace {

// Turns engine meshes into cloth actors, copies simulated particles back into meshes, and keeps
// the table of joints. Creating a cloth packs the mesh into a descriptor, cooks a fabric from it
// and joins that with one particle per vertex; the result goes through add_actor and is then found
// by actor id. Particle i and vertex i stand for the same point throughout, and transfers stop at
// the smaller of the two counts. Joints have their own ids and records, whose stored type decides
// which limit and drive calls are accepted.
px::Pose ToPose(const vec4 &q, const vec3 &p) { return {{q.x, q.y, q.z, q.w}, {p.x, p.y, p.z}}; }

// build_cloth_mesh_desc: packed points (12-byte stride) and the mesh's faces.
bool BuildClothMeshDesc(MeshData &mesh, std::vector<px::Vec3> *points, px::PxClothMeshDesc *desc) {
  const std::uint32_t n = mesh.get_num_vertices();
  if (n == 0 || mesh.get_num_faces() == 0) return false;
  // The descriptor will point into this vector, so the caller must keep it alive and unresized for
  // as long as desc is in use.
  points->resize(n);
  // Three-component positions are already packed triples and can be copied in one block: 100
  // vertices are 1200 bytes. Others go one by one, dropping w.
  if (mesh.get_position_components() == 3) {
    std::memcpy(static_cast<void *>(points->data()), mesh.get_positions(), std::size_t(n) * 12);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) {
      const vec4 p = mesh.get_vertex_position(i);
      (*points)[i] = px::Vec3(p.x, p.y, p.z);
    }
  }
  const bool indices16 = mesh.get_index_size() == 16;
  desc->points = {points->data(), 12, n};
  // The stride covers one triangle: 3 x 2 bytes for 16-bit indices, 3 x 4 for 32-bit. The faces
  // are read straight from the mesh, not copied.
  desc->triangles = {mesh.get_indices(), indices16 ? 6u : 12u, mesh.get_num_faces()};
  desc->flags = indices16 ? std::uint32_t(px::e16_BIT_INDICES) : 0u;
  return desc->isValid();
}

// build_cloth_particles: one particle per vertex from its 4-float position.
void BuildClothParticles(MeshData &mesh, std::vector<px::PxClothParticle> *particles) {
  particles->resize(mesh.get_num_vertices());
  for (std::uint32_t i = 0; i < particles->size(); ++i) {
    // In a four-component mesh w is the particle's inverse weight, and 0 pins the particle in
    // place. Three-component meshes have no such channel, so their particles get 1 and move
    // freely.
    const vec4 p = mesh.get_vertex_position(i);
    (*particles)[i].pos = px::Vec3(p.x, p.y, p.z);
    (*particles)[i].invWeight = mesh.get_position_components() == 4 ? p.w : 1.0f;
  }
}

}  // namespace

px::PxCloth *PhysX3::find_cloth(int actorId) {
  ActorRecord *record = find_actor(actorId);
  return record ? record->actor->isCloth() : nullptr;
}

int PhysX3::create_cloth(bool gpu, int sceneId, MeshData *mesh, const vec3 &position, const vec4 &orientation,
                         const vec3 &gravityDirection) {
  return guarded("PhysX3::create_cloth()", -1, [&] {
    if (!physics_ || !mesh) return -1;
    px::PxScene *scene = find_scene_object(sceneId);
    if (!scene) return -1;
    // Declared out here because desc refers to it until the fabric has been cooked.
    std::vector<px::Vec3> points;
    px::PxClothMeshDesc desc;
    if (!BuildClothMeshDesc(*mesh, &points, &desc)) return -1;
    std::vector<px::PxClothParticle> particles;
    BuildClothParticles(*mesh, &particles);
    if (particles.empty()) return -1;
    // The cloth keeps the fabric; the plug-in's reference goes when this ends.
    Held<px::PxClothFabric> fabric(px::PxClothFabricCreate(
        *physics_, desc, px::Vec3(gravityDirection.x, gravityDirection.y, gravityDirection.z), true));
    if (!fabric) return -1;
    // The pose places the whole cloth, so the particle positions stay in the mesh's local space.
    px::PxCloth *cloth = physics_->createCloth(ToPose(orientation, position), *fabric, particles.data(), 0);
    if (!cloth) return -1;
    // From here a throw in add_actor releases the cloth instead of leaking it.
    Held<px::PxActor> held(cloth);
    cloth->setClothFlag(px::eCLOTH_GPU, gpu);
    cloth->setClothFlag(px::eSWEPT_CONTACT, false);
    // With this off the cloth ignores the rigid shapes of the scene and collides only with shapes
    // given to the cloth itself.
    cloth->setClothFlag(px::eSCENE_COLLISION, false);
    // A starting value only; cloth_set_scalar_property_b replaces it.
    cloth->setSolverFrequency(10.0f);
    cloth->setInertiaScale(1.0f);
    return add_actor(scene, std::move(held), nullptr);
  });
}

// False also when the id is not a cloth, so the result alone does not tell the two cases apart.
bool PhysX3::cloth_is_gpu(int actorId) {
  px::PxCloth *cloth = find_cloth(actorId);
  return cloth && (cloth->getClothFlags() & px::eCLOTH_GPU) != 0;
}

bool PhysX3::cloth_set_gpu(int actorId, bool gpu) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->setClothFlag(px::eCLOTH_GPU, gpu);
  return true;
}

// Writes the simulated state back into the mesh. Positions and normals are chosen separately, and
// normals are computed from the particles even when positions are not copied.
bool PhysX3::cloth_update_mesh(int actorId, MeshData *mesh, bool positions, bool normals) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth || !mesh) return false;
  ActorRecord *record = find_actor(actorId);
  // Sized before the particle data is locked: nothing between the lock and
  // its unlock allocates.
  if (normals && !guarded("PhysX3::cloth_update_mesh()", false, [&] {
        record->clothPositions.resize(cloth->getNbParticles());
        record->clothNormals.resize(cloth->getNbParticles());
        return true;
      }))
    return false;
  px::PxClothParticleData *data = cloth->lockParticleData();
  if (!data) return false;
  // The two counts may differ; with 100 particles and 80 vertices only the first 80 are written.
  const std::uint32_t n = std::min(cloth->getNbParticles(), mesh->get_num_vertices());
  if (positions) {
    // A particle is a position and an inverse weight, 16 bytes, the same layout as a four-float
    // vertex. The block copy therefore puts the weight in w, where cloth_set_particles_from_mesh
    // looks for it.
    if (mesh->get_position_components() == 4)
      std::memcpy(mesh->get_positions(), data->particles, std::size_t(n) * 16);
    else
      for (std::uint32_t i = 0; i < n; ++i) {
        const px::Vec3 &p = data->particles[i].pos;
        mesh->set_vertex_position(i, {p.x, p.y, p.z, 1.0f});
      }
    mesh->mark_positions_changed();
  }
  if (normals) {
    const std::uint32_t count = cloth->getNbParticles();
    // The normal computation wants packed positions, while the particles have a weight between
    // them.
    for (std::uint32_t i = 0; i < count; ++i) record->clothPositions[i] = data->particles[i].pos;
    px::PxComputeSmoothNormals(record->clothPositions.data(), count, mesh->get_indices(), mesh->get_num_faces(),
                               mesh->get_index_size() == 16, true, record->clothNormals.data());
    for (std::uint32_t i = 0; i < n; ++i) {
      const px::Vec3 &v = record->clothNormals[i];
      mesh->set_vertex_normal(i, {v.x, v.y, v.z});
    }
    mesh->mark_normals_changed();
  }
  // Each path after a successful lock has to come through here, so a return added above must
  // unlock first.
  data->unlock();
  return true;
}

bool PhysX3::cloth_set_particles_from_mesh(int actorId, MeshData *mesh) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth || !mesh) return false;
  px::PxClothParticleData *data = cloth->lockParticleData();
  if (!data) return false;
  // Particles beyond the last vertex keep the values they had when locked.
  const std::uint32_t n = std::min(cloth->getNbParticles(), mesh->get_num_vertices());
  for (std::uint32_t i = 0; i < n; ++i) {
    const vec4 p = mesh->get_vertex_position(i);
    data->particles[i].pos = px::Vec3(p.x, p.y, p.z);
    data->particles[i].invWeight = mesh->get_position_components() == 4 ? p.w : 1.0f;
  }
  // The same array serves as current and previous positions. The solver takes velocity from their
  // difference, so the cloth restarts at rest instead of being flung to its new shape.
  cloth->setParticles(data->particles, data->particles);
  data->unlock();
  return true;
}

bool PhysX3::cloth_set_vector_property(int actorId, const vec3 &value) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->setExternalAcceleration(px::Vec3(value.x, value.y, value.z));
  return true;
}

bool PhysX3::cloth_set_uniform_vector_property(int actorId, float value) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  // The SDK damps each axis separately; one value is spread over the three, so 0.2 becomes (0.2,
  // 0.2, 0.2).
  cloth->setDampingCoefficient(px::Vec3(value, value, value));
  return true;
}

bool PhysX3::cloth_set_scalar_property_a(int actorId, float value) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->setFrictionCoefficient(value);
  return true;
}

bool PhysX3::cloth_set_scalar_property_b(int actorId, float value) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->setSolverFrequency(value);
  return true;
}

bool PhysX3::cloth_set_scalar_property_c(int actorId, float value) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->setDragCoefficient(value);
  return true;
}

bool PhysX3::cloth_set_scalar_property_d(int actorId, float value) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->setSleepLinearVelocity(value);
  return true;
}

// One number drives the tethers, the motion constraints and the vertical stretch. The other fabric
// directions keep their own settings.
bool PhysX3::cloth_set_stiffness(int actorId, float stiffness) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->setTetherConfig(stiffness, 1.0f);
  px::PxClothMotionConstraintConfig motion;
  // The SDK uses radius * scale + bias, so 1 and 0 leave the radii of cloth_set_motion_constraints
  // as given: 0.5 * 1 + 0 = 0.5.
  motion.scale = 1;
  motion.bias = 0;
  motion.stiffness = stiffness;
  cloth->setMotionConstraintConfig(motion);
  px::PxClothStretchConfig vertical;
  vertical.stiffness = stiffness;
  vertical.stiffnessMultiplier = 1;
  vertical.compressionLimit = 1;
  vertical.stretchLimit = 1;
  cloth->setVerticalStretchConfig(vertical);
  return true;
}

bool PhysX3::cloth_add_collision_plane(int actorId, const vec4 &plane) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  cloth->addCollisionPlane({px::Vec3(plane.x, plane.y, plane.z), plane.w});
  cloth->addCollisionConvex(1);
  return true;
}

bool PhysX3::cloth_set_motion_constraints(int actorId, float radius) {
  px::PxCloth *cloth = find_cloth(actorId);
  if (!cloth) return false;
  px::PxClothParticleData *data = cloth->lockParticleData();
  if (!data) return false;
  std::vector<px::PxClothParticleMotionConstraint> constraints(cloth->getNbParticles());
  // Each sphere is centred where its particle is now. With a radius of 0.1 the cloth may move 0.1
  // from its shape at the time of this call, so call again to follow a new shape.
  for (std::uint32_t i = 0; i < constraints.size(); ++i) constraints[i] = {data->particles[i].pos, radius};
  data->unlock();
  cloth->setMotionConstraints(constraints.data());
  return true;
}

// ---- joints ----

JointRecord *PhysX3::find_joint(int jointId) {
  if (jointId == 0) return nullptr;
  for (auto &record : joints_)
    if (record->id == jointId) return record.get();
  return nullptr;
}

int PhysX3::create_joint(int type, int actorId0, const vec3 &position0, const vec4 &orientation0, int actorId1,
                         const vec3 &position1, const vec4 &orientation1) {
  return guarded("PhysX3::create_joint()", 0, [&] {
    if (!physics_) return 0;
    ActorRecord *record0 = find_actor(actorId0);
    ActorRecord *record1 = find_actor(actorId1);
    // One side may be missing: a null actor ties the joint to the world, and that side's pose is
    // then a world frame.
    if (!record0 && !record1) return 0;
    px::PxRigidActor *a0 = record0 ? record0->actor->isRigidActor() : nullptr;
    px::PxRigidActor *a1 = record1 ? record1->actor->isRigidActor() : nullptr;
    // Keeps the cast to JointType below within the values 0 to 5.
    if (type < 0 || type > 5) return 0;
    // The record and its place first: nothing can fail once the SDK made it.
    auto record = std::make_unique<JointRecord>();
    joints_.reserve(joints_.size() + 1);
    px::PxJoint *joint = px::PxJointCreate(*physics_, static_cast<physics::JointType>(type), a0,
                                           ToPose(orientation0, position0), a1, ToPose(orientation1, position1));
    if (!joint) return 0;
    // With no tolerance the distance limits act as soon as they are passed.
    if (type == static_cast<int>(physics::JointType::Distance)) joint->setTolerance(0.0f);
    record->id = GenId();
    // The type-specific calls below compare against this before they touch the joint.
    record->type = type;
    record->joint = joint;
    record->actors[0] = a0;
    record->actors[1] = a1;
    joints_.push_back(std::move(record));
    return joints_.back()->id;
  });
}

bool PhysX3::release_joint(int jointId) {
  for (auto it = joints_.begin(); it != joints_.end(); ++it) {
    if ((*it)->id == jointId && jointId != 0) {
      (*it)->joint->release();
      joints_.erase(it);
      return true;
    }
  }
  return false;
}

bool PhysX3::release_all_joints() {
  for (auto &record : joints_) record->joint->release();
  joints_.clear();
  return true;
}

void *PhysX3::get_joint(int jointId) { return find_joint(jointId); }

bool PhysX3::joint_set_break_force(int jointId, float force, float torque) {
  JointRecord *record = find_joint(jointId);
  if (!record) return false;
  // Either value alone can break the joint: too much force or too much torque.
  record->joint->setBreakForce(force, torque);
  return true;
}

bool PhysX3::distance_joint_set_limits(int jointId, float minimum, float maximum) {
  JointRecord *record = find_joint(jointId);
  if (!record || record->type != static_cast<int>(physics::JointType::Distance)) return false;
  // A limit of zero or less is switched off. A minimum of 0 with a maximum of 5 keeps the actors
  // within 5 units but lets them come together.
  record->joint->setMaxDistance(maximum > 0 ? maximum : 0.0f);
  record->joint->setMaxDistanceEnabled(maximum > 0);
  record->joint->setMinDistance(minimum > 0 ? minimum : 0.0f);
  record->joint->setMinDistanceEnabled(minimum > 0);
  return true;
}

bool PhysX3::prismatic_joint_set_limit(int jointId, float lower, float upper, float contactDistance) {
  JointRecord *record = find_joint(jointId);
  if (!record || record->type != static_cast<int>(physics::JointType::Prismatic)) return false;
  // Exactly -1 asks for a default. Taking 0.49 of the range keeps the contact zones of the two
  // ends from meeting: limits -1 and 1 give min(0.98, 0.01) = 0.01, while 0 and 0.01 give 0.0049.
  if (contactDistance == -1.0f) contactDistance = std::min(0.49f * upper - 0.49f * lower, 0.01f);
  px::PxJointLinearLimitPair limit;
  limit.lower = lower;
  limit.upper = upper;
  limit.contactDistance = contactDistance;
  limit.bounceThreshold = 2.0f;
  record->joint->setLinearLimit(limit);
  record->joint->setLinearLimitEnabled(true);
  return true;
}

bool PhysX3::revolute_joint_set_drive_velocity(int jointId, float velocity) {
  JointRecord *record = find_joint(jointId);
  if (!record || record->type != static_cast<int>(physics::JointType::Revolute)) return false;
  record->joint->setDriveVelocity(velocity);
  // The drive is enabled even for velocity 0, which then holds the joint back rather than letting
  // it turn freely.
  record->joint->setDriveEnabled(true);
  return true;
}

bool PhysX3::spherical_joint_set_limit_cone(int jointId, float yAngle, float zAngle, float contactDistance) {
  JointRecord *record = find_joint(jointId);
  if (!record || record->type != static_cast<int>(physics::JointType::Spherical)) return false;
  // Same rule for -1, based on the narrower angle: 0.5 and 0.1 give 0.049, while two angles of 1
  // are capped at 0.1.
  if (contactDistance == -1.0f) contactDistance = std::min(0.49f * std::min(yAngle, zAngle), 0.1f);
  px::PxJointLimitCone cone;
  cone.yAngle = yAngle;
  cone.zAngle = zAngle;
  cone.contactDistance = contactDistance;
  cone.bounceThreshold = 0.5f;
  record->joint->setLimitCone(cone);
  record->joint->setLimitConeEnabled(true);
  return true;
}

}  // namespace qel3d
