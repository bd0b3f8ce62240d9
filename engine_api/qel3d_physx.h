// The engine's physics interface: what the script module sw_physx3 calls on
// a physics plug-in (plugin type kPluginTypePhysics). The operations are
// declared in their fixed order; a plug-in implements every one.
//
// Conventions:
// - Scenes, materials, actors and joints are known by int ids from GenId.
//   Scene id 0 names the default scene (the first one created).
// - Creating operations return the new id, or -1 on failure; materials and
//   joints return 0 on failure.
// - Positions are (x, y, z); orientations are quaternions (x, y, z, w); a
//   pose is an orientation and a position.
// - Operations on an id of the wrong kind (a rigid-body call on a particle
//   actor, a prismatic call on a revolute joint) return false.
// - Records returned by the get_ operations are the plug-in's own; the
//   engine only tests them against null.
#pragma once

#include "qel3d_math.h"
#include "qel3d_mesh.h"
#include "qel3d_plugin.h"

namespace qel3d {

class QEL3D_API PhysX : public Plugin {
public:
  PhysX();
  ~PhysX() override;

  // Start and stop of the physics library; start may run again after stop.
  virtual bool start() = 0;
  virtual bool stop() = 0;

  // Scenes and stepping. create_scene gives 0 while the plug-in is not
  // started. run_simulation adds `elapsed` to an accumulator and simulates
  // one step of `step` seconds once the accumulator reaches it; true when a
  // step was simulated and its results fetched.
  virtual int create_scene(bool gpu, float bounceThresholdVelocity) = 0;
  virtual bool release_scene(int sceneId) = 0;
  virtual bool release_all_scenes() = 0;
  virtual void *get_scene(int sceneId) = 0;
  virtual bool set_scene_gravity(int sceneId, float x, float y, float z) = 0;
  virtual bool run_simulation(int sceneId, float elapsed, float step) = 0;

  // Materials.
  virtual int create_material(float staticFriction, float dynamicFriction, float restitution) = 0;
  virtual bool release_material(int materialId) = 0;
  virtual bool release_all_materials() = 0;
  virtual void *get_material(int materialId) = 0;

  // Actors (rigid, particle and cloth).
  virtual bool release_actor(int actorId) = 0;
  virtual bool release_all_actors() = 0;
  virtual void *get_actor(int actorId) = 0;
  virtual bool actor_set_transform(int actorId, const vec3 &position, const vec4 &orientation) = 0;
  virtual bool actor_set_position(int actorId, const vec3 &position) = 0;
  virtual bool actor_set_orientation(int actorId, const vec4 &orientation) = 0;
  virtual bool actor_get_position(int actorId, vec4 *position) = 0;  // w := 1
  virtual bool actor_get_orientation(int actorId, vec4 *orientation) = 0;

  // Rigid shapes.
  virtual int create_plane(int sceneId, float nx, float ny, float nz, float distance, int materialId) = 0;
  virtual int create_sphere(int sceneId, float radius, float x, float y, float z, float density,
                            int materialId) = 0;
  // Size is the full edge length per axis; the centre of mass sits at the
  // local offset (cx, cy, cz).
  virtual int create_box(int sceneId, float sx, float sy, float sz, float x, float y, float z, float density,
                         int materialId, float cx, float cy, float cz) = 0;

  // Rigid dynamics.
  virtual bool actor_set_sleep_threshold(int actorId, float threshold) = 0;
  virtual bool actor_get_sleep_threshold(int actorId, float *threshold) = 0;
  virtual bool actor_is_sleeping(int actorId, int *sleeping) = 0;  // 1 sleeping, 0 awake
  virtual bool actor_put_to_sleep(int actorId) = 0;
  virtual bool actor_wake_up(int actorId) = 0;
  virtual bool actor_set_linear_damping(int actorId, float damping) = 0;
  virtual bool actor_set_angular_damping(int actorId, float damping) = 0;
  virtual bool actor_set_linear_velocity(int actorId, float x, float y, float z) = 0;
  virtual bool actor_set_angular_velocity(int actorId, float x, float y, float z) = 0;
  virtual bool actor_set_kinematic(int actorId, bool kinematic) = 0;
  virtual bool actor_disable_gravity(int actorId, bool disable) = 0;

  // Visual debugger.
  virtual bool connect_visual_debugger(const char *host, int port) = 0;
  virtual bool disconnect_visual_debugger() = 0;

  // Cloth made from an engine mesh with 4-float positions (w = inverse mass).
  virtual int create_cloth(bool gpu, int sceneId, MeshData *mesh, const vec3 &position,
                           const vec4 &orientation, const vec3 &gravityDirection) = 0;
  virtual bool cloth_is_gpu(int actorId) = 0;
  virtual bool cloth_set_gpu(int actorId, bool gpu) = 0;
  virtual bool cloth_update_mesh(int actorId, MeshData *mesh, bool positions, bool normals) = 0;
  virtual bool cloth_set_particles_from_mesh(int actorId, MeshData *mesh) = 0;
  virtual bool cloth_set_vector_property(int actorId, const vec3 &value) = 0;
  virtual bool cloth_set_uniform_vector_property(int actorId, float value) = 0;
  virtual bool cloth_set_scalar_property_a(int actorId, float value) = 0;
  virtual bool cloth_set_scalar_property_b(int actorId, float value) = 0;
  virtual bool cloth_set_scalar_property_c(int actorId, float value) = 0;
  virtual bool cloth_set_scalar_property_d(int actorId, float value) = 0;
  virtual bool cloth_unsupported_a() = 0;  // false
  virtual bool cloth_set_stiffness(int actorId, float stiffness) = 0;
  virtual bool cloth_add_collision_plane(int actorId, const vec4 &plane) = 0;  // normal xyz, distance w
  virtual bool cloth_unsupported_b() = 0;  // false

  // GPU facts (0, false or null without a GPU for physics).
  virtual bool gpu_is_supported() = 0;
  virtual const char *gpu_get_name() = 0;
  virtual int gpu_get_num_multiprocessors() = 0;
  virtual int gpu_get_clock_frequency_khz() = 0;
  virtual int gpu_get_memory_size_kb() = 0;
  virtual bool gpu_is_dedicated() = 0;
  virtual bool gpu_supports_sm(const char *name) = 0;  // "SM10" .. "SM35"
  virtual unsigned int get_physx_version() = 0;        // 0 = unknown

  // Particles: actors whose positions are exchanged with vertex pools and
  // emitter records (see qel3d_mesh.h for the record's roles).
  virtual int create_particle_system(int sceneId, int maxParticles, bool gpu, bool fill) = 0;
  virtual int create_particle_fluid(int sceneId, int maxParticles, bool gpu, float particleSize, float viscosity,
                                    float stiffness, bool fill) = 0;
  virtual bool particle_system_to_vertex_pool(int actorId, VertexPool *pool) = 0;
  virtual bool particle_system_from_vertex_pool(int actorId, VertexPool *pool) = 0;
  virtual bool particle_system_update_particles(int actorId, ParticleEmitterRecord *emitter) = 0;
  virtual bool particle_system_get_positions(int actorId, ParticleEmitterRecord *emitter) = 0;
  virtual bool particle_system_set_gpu(int actorId, bool gpu) = 0;

  // A triangle-mesh actor: dynamic and kinematic with a density above 0,
  // else static.
  virtual int create_mesh(int sceneId, MeshData *mesh, float x, float y, float z, float density,
                          int materialId) = 0;

  // Joints. Types: 0 spherical, 1 revolute, 2 fixed, 3 distance, 4 prismatic,
  // 5 D6. An actor id that names no rigid actor is the world. A contact
  // distance of exactly -1 asks for the default.
  virtual int create_joint(int type, int actorId0, const vec3 &position0, const vec4 &orientation0, int actorId1,
                           const vec3 &position1, const vec4 &orientation1) = 0;
  virtual bool release_joint(int jointId) = 0;
  virtual bool release_all_joints() = 0;
  virtual void *get_joint(int jointId) = 0;
  virtual bool joint_set_break_force(int jointId, float force, float torque) = 0;
  virtual bool distance_joint_set_limits(int jointId, float minimum, float maximum) = 0;
  virtual bool joint_unsupported_a(int jointId) = 0;  // false
  virtual bool prismatic_joint_set_limit(int jointId, float lower, float upper, float contactDistance) = 0;
  virtual bool joint_unsupported_b(int jointId) = 0;  // false
  virtual bool revolute_joint_set_drive_velocity(int jointId, float velocity) = 0;
  virtual bool spherical_joint_set_limit_cone(int jointId, float yAngle, float zAngle, float contactDistance) = 0;
  virtual bool cloth_set_motion_constraints(int actorId, float radius) = 0;
};

}  // namespace qel3d
