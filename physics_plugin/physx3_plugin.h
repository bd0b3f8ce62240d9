// The engine's physics plug-in on the version-3 SDK façade (px_physics.h):
// one qel3d::PhysX3 object per loaded plug-in, made by the export
// qel3d_create_plugin. Scenes, materials, actors and joints are records
// in the object's lists, known to the engine by ids from qel3d::GenId.
//
// Every operation runs on the engine's calling thread; the only threads are
// the workers of the scenes' CPU dispatchers, each released with its scene.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "px_physics.h"
#include "qel3d_physx.h"

namespace qel3d {

// 16-byte aligned blocks for the SDK.
class PluginAllocatorCallback : public px::PxAllocatorCallback {
public:
  void *allocate(std::size_t size, const char *typeName, const char *file, int line) override;
  void deallocate(void *ptr) override;
};

// SDK messages go to the engine's kernel log at level 1.
class PluginErrorCallback : public px::PxErrorCallback {
public:
  void reportError(px::PxErrorCode code, const char *message, const char *file, int line) override;
};

// A growable byte buffer that cooking writes into.
class MemoryOutputStream : public px::PxOutputStream {
public:
  ~MemoryOutputStream() override;
  std::uint32_t write(const void *src, std::uint32_t count) override;
  const std::uint8_t *data() const { return data_; }
  std::uint32_t size() const { return size_; }
  std::uint32_t capacity() const { return capacity_; }

private:
  std::uint8_t *data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

// A read-only view of a byte block.
class MemoryInputData : public px::PxInputData {
public:
  MemoryInputData(const std::uint8_t *data, std::uint32_t length) : data_(data), length_(length) {}
  std::uint32_t read(void *dest, std::uint32_t count) override;
  std::uint32_t getLength() const override { return length_; }
  void seek(std::uint32_t offset) override { position_ = offset < length_ ? offset : length_; }
  std::uint32_t tell() const override { return position_; }

private:
  const std::uint8_t *data_;
  std::uint32_t length_;
  std::uint32_t position_ = 0;
};

// An SDK object that no record holds yet: released when the operation that
// made it ends early (an exception on the way).
template <typename T>
struct SdkRelease {
  void operator()(T *object) const { object->release(); }
};
template <typename T>
using Held = std::unique_ptr<T, SdkRelease<T>>;

struct SceneRecord {
  int id = 0;
  px::PxScene *scene = nullptr;
  // The dispatcher made for this scene; released right after it.
  px::PxDefaultCpuDispatcher *dispatcher = nullptr;
};

struct MaterialRecord {
  int id = 0;
  px::PxMaterial *material = nullptr;
};

struct ParticleData {
  std::uint32_t count = 0;
  std::vector<std::uint32_t> indices;
  std::vector<px::Vec3> positions;
  std::vector<px::Vec3> velocities;
};

struct ActorRecord {
  int id = 0;
  px::PxActor *actor = nullptr;
  std::unique_ptr<ParticleData> particles;
  std::vector<px::Vec3> clothPositions;  // cloth: particle positions
  std::vector<px::Vec3> clothNormals;    // cloth: smoothed normals
  int reserved = 0;
};

struct JointRecord {
  int id = 0;
  int type = 0;
  px::PxJoint *joint = nullptr;
  px::PxRigidActor *actors[2] = {nullptr, nullptr};  // null: the world
};

class PhysX3 : public PhysX {
public:
  PhysX3();
  // Stops the plug-in when it is still started.
  ~PhysX3() override;

  bool start() override;
  bool stop() override;

  int create_scene(bool gpu, float bounceThresholdVelocity) override;
  bool release_scene(int sceneId) override;
  bool release_all_scenes() override;
  void *get_scene(int sceneId) override;
  bool set_scene_gravity(int sceneId, float x, float y, float z) override;
  bool run_simulation(int sceneId, float elapsed, float step) override;

  int create_material(float staticFriction, float dynamicFriction, float restitution) override;
  bool release_material(int materialId) override;
  bool release_all_materials() override;
  void *get_material(int materialId) override;

  bool release_actor(int actorId) override;
  bool release_all_actors() override;
  void *get_actor(int actorId) override;
  bool actor_set_transform(int actorId, const vec3 &position, const vec4 &orientation) override;
  bool actor_set_position(int actorId, const vec3 &position) override;
  bool actor_set_orientation(int actorId, const vec4 &orientation) override;
  bool actor_get_position(int actorId, vec4 *position) override;
  bool actor_get_orientation(int actorId, vec4 *orientation) override;

  int create_plane(int sceneId, float nx, float ny, float nz, float distance, int materialId) override;
  int create_sphere(int sceneId, float radius, float x, float y, float z, float density, int materialId) override;
  int create_box(int sceneId, float sx, float sy, float sz, float x, float y, float z, float density, int materialId,
                 float cx, float cy, float cz) override;

  bool actor_set_sleep_threshold(int actorId, float threshold) override;
  bool actor_get_sleep_threshold(int actorId, float *threshold) override;
  bool actor_is_sleeping(int actorId, int *sleeping) override;
  bool actor_put_to_sleep(int actorId) override;
  bool actor_wake_up(int actorId) override;
  bool actor_set_linear_damping(int actorId, float damping) override;
  bool actor_set_angular_damping(int actorId, float damping) override;
  bool actor_set_linear_velocity(int actorId, float x, float y, float z) override;
  bool actor_set_angular_velocity(int actorId, float x, float y, float z) override;
  bool actor_set_kinematic(int actorId, bool kinematic) override;
  bool actor_disable_gravity(int actorId, bool disable) override;

  bool connect_visual_debugger(const char *host, int port) override;
  bool disconnect_visual_debugger() override;

  int create_cloth(bool gpu, int sceneId, MeshData *mesh, const vec3 &position, const vec4 &orientation,
                   const vec3 &gravityDirection) override;
  bool cloth_is_gpu(int actorId) override;
  bool cloth_set_gpu(int actorId, bool gpu) override;
  bool cloth_update_mesh(int actorId, MeshData *mesh, bool positions, bool normals) override;
  bool cloth_set_particles_from_mesh(int actorId, MeshData *mesh) override;
  bool cloth_set_vector_property(int actorId, const vec3 &value) override;
  bool cloth_set_uniform_vector_property(int actorId, float value) override;
  bool cloth_set_scalar_property_a(int actorId, float value) override;
  bool cloth_set_scalar_property_b(int actorId, float value) override;
  bool cloth_set_scalar_property_c(int actorId, float value) override;
  bool cloth_set_scalar_property_d(int actorId, float value) override;
  bool cloth_unsupported_a() override { return false; }
  bool cloth_set_stiffness(int actorId, float stiffness) override;
  bool cloth_add_collision_plane(int actorId, const vec4 &plane) override;
  bool cloth_unsupported_b() override { return false; }

  bool gpu_is_supported() override;
  const char *gpu_get_name() override;
  int gpu_get_num_multiprocessors() override;
  int gpu_get_clock_frequency_khz() override;
  int gpu_get_memory_size_kb() override;
  bool gpu_is_dedicated() override;
  bool gpu_supports_sm(const char *name) override;
  unsigned int get_physx_version() override { return physx_version_; }

  int create_particle_system(int sceneId, int maxParticles, bool gpu, bool fill) override;
  int create_particle_fluid(int sceneId, int maxParticles, bool gpu, float particleSize, float viscosity,
                            float stiffness, bool fill) override;
  bool particle_system_to_vertex_pool(int actorId, VertexPool *pool) override;
  bool particle_system_from_vertex_pool(int actorId, VertexPool *pool) override;
  bool particle_system_update_particles(int actorId, ParticleEmitterRecord *emitter) override;
  bool particle_system_get_positions(int actorId, ParticleEmitterRecord *emitter) override;
  bool particle_system_set_gpu(int actorId, bool gpu) override;

  int create_mesh(int sceneId, MeshData *mesh, float x, float y, float z, float density, int materialId) override;

  int create_joint(int type, int actorId0, const vec3 &position0, const vec4 &orientation0, int actorId1,
                   const vec3 &position1, const vec4 &orientation1) override;
  bool release_joint(int jointId) override;
  bool release_all_joints() override;
  void *get_joint(int jointId) override;
  bool joint_set_break_force(int jointId, float force, float torque) override;
  bool distance_joint_set_limits(int jointId, float minimum, float maximum) override;
  bool joint_unsupported_a(int) override { return false; }
  bool prismatic_joint_set_limit(int jointId, float lower, float upper, float contactDistance) override;
  bool joint_unsupported_b(int) override { return false; }
  bool revolute_joint_set_drive_velocity(int jointId, float velocity) override;
  bool spherical_joint_set_limit_cone(int jointId, float yAngle, float zAngle, float contactDistance) override;
  bool cloth_set_motion_constraints(int actorId, float radius) override;

  // Log helpers: "qel3d::PhysX3 plugin - <text>" at levels 1 to 4.
  void trace_error(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void trace_warning(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void trace_info(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void trace_debug(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));

  bool is_started() const { return started_; }
  // Simulation scratch memory, made by the first step: 1 MiB.
  static constexpr std::uint32_t kScratchWordCount = 262144;
  float time_accumulator() const { return accumulator_; }
  // Particle systems and fluids hold 1 .. this many particles.
  static constexpr int kMaxParticleCount = 1 << 20;

private:
  // Runs `body` and gives its result; an exception (an allocation that found
  // no memory, here or in the SDK) becomes `failed` and an error line naming
  // `operation`. The engine calls every operation from another module: an
  // exception crossing into it would end the whole process.
  template <typename R, typename Body>
  R guarded(const char *operation, R failed, Body &&body) noexcept {
    try {
      return body();
    } catch (const std::bad_alloc &) {
      trace_error("%s: out of memory.", operation);
    } catch (const std::exception &e) {
      trace_error("%s: %s", operation, e.what());
    } catch (...) {
      trace_error("%s: failed.", operation);
    }
    return failed;
  }
  // The SDK objects and every record, released (stop, and a start after one
  // that failed half-way).
  void release_sdk();
  bool start_sdk();
  // A particle system or fluid of `maxParticles` (1..kMaxParticleCount),
  // made by `make` (count → the SDK actor with its parameters set, or null),
  // filled when asked, in the scene: its id or -1.
  template <typename Make>
  int create_particles(const char *operation, int sceneId, int maxParticles, bool fill, bool velocities, Make make);
  void vtrace(int level, const char *format, va_list args);
  void read_physx_version();
  px::PxScene *find_scene_object(int sceneId);
  ActorRecord *find_actor(int actorId);
  px::PxRigidActor *find_rigid(int actorId);
  px::PxRigidDynamic *find_dynamic(int actorId);
  px::PxCloth *find_cloth(int actorId);
  ActorRecord *find_particles(int actorId);
  JointRecord *find_joint(int jointId);
  MaterialRecord *find_material(int materialId);
  // The scene takes the actor and a new record holds it; its id.
  int add_actor(px::PxScene *scene, Held<px::PxActor> actor, std::unique_ptr<ParticleData> particles);
  void release_actor_record(ActorRecord &record);
  void release_particle_actor(ActorRecord &record);
  void release_scene_record(SceneRecord &record);
  bool make_particles(px::PxParticleBase &actor, ParticleData &data, std::uint32_t count, bool velocities);

  char *message_ = nullptr;  // 4096 bytes, made on first use
  unsigned int physx_version_ = 0;
  px::PxFoundation *foundation_ = nullptr;
  px::PxPhysics *physics_ = nullptr;
  px::PxCooking *cooking_ = nullptr;
  PluginAllocatorCallback allocator_;
  PluginErrorCallback errors_;
  std::uint32_t *scratch_ = nullptr;
  void *scratch_raw_ = nullptr;
  std::uint32_t scratch_words_ = 0;
  px::PxProfileZoneManager *profiles_ = nullptr;
  void *debugger_ = nullptr;  // no transport in this build: stays null
  px::PxCudaContextManager *cuda_ = nullptr;
  px::PxDefaultCpuDispatcher *dispatcher_ = nullptr;  // the latest; owned by its scene record
  px::PxScene *default_scene_ = nullptr;
  int dispatcher_threads_ = 4;
  float accumulator_ = 0;
  bool refused_time_traced_ = false;  // one line per start for a scene script's bad step times
  std::vector<std::unique_ptr<MaterialRecord>> materials_;
  std::vector<std::unique_ptr<ActorRecord>> actors_;
  std::vector<std::unique_ptr<SceneRecord>> scenes_;
  std::vector<std::unique_ptr<JointRecord>> joints_;
  bool started_ = false;
};

}  // namespace qel3d
