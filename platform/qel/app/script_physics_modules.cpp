// The particle and physics modules of a scene window's scripts, on the
// window's render thread.
//
//   <p>particles: create(capacity, lifetime[, seed]) -> id; add_point_emitter(id, rate, speed) -> emitter
//                 (1-based); set_emitter_position(id, emitter, x, y, z); run_emitters(id, dt) (at the
//                 window time); update_lifetimes(id); get_count(id) -> live, in use;
//                 draw(id) (the live particles as points, a_position)
//   <p>physx3:    the physics plug-in's operations that the scenes use, under their own names
//                 (is_loaded() tells whether a plug-in is there; every other call without one is a
//                 script error). Booleans and ids are passed through; actor_get_position and
//                 actor_get_orientation give the numbers, or nil when the plug-in says false.
//                 Engine objects are named by their script ids: create_mesh takes a mesh of the data
//                 library (sw_mesh), the particle calls take a particle system (sw_particles).

#include "qel3d_physx.h"
#include "scene_window.h"
#include "script_modules.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace {

// Lets Lua scripts run particle systems and drive the physics plug-in of the window's engine. The
// script functions take their window from the Lua state through SceneWindowOf, so
// OpenSceneScriptModules must have stored it in that state before a script calls them. They check
// the arguments, forward to the particle system or the plug-in, and push the answer. Particle
// systems sit in the window's particles list and scripts name them by 1-based position, so entries
// must keep their places. The two modules meet in the particle_system calls, which hand a particle
// system's record to the plug-in.
float Float(lua_State *L, int index) { return static_cast<float>(luaL_checknumber(L, index)); }
// Raises a script error for a value without an exact integer form: 2.0 passes as 2, 2.5 does not.
int Int(lua_State *L, int index) { return static_cast<int>(luaL_checkinteger(L, index)); }

// --------------------------------------------------------------- particles

SceneParticles &Particles(lua_State *L, int index) {
  // Id 1 is element 0, so id 0 and size + 1 are refused here, under the script's own argument
  // number. The list holds pointers, so the returned reference stays good when a later create
  // makes the list grow.
  SceneWindow &w = SceneWindowOf(L);
  const lua_Integer id = luaL_checkinteger(L, index);
  luaL_argcheck(L, id >= 1 && id <= lua_Integer(w.particles.size()), index, "no such particle system");
  return *w.particles[size_t(id - 1)];
}

// Builds the CPU-side system first, then the GL buffer that draw fills, and joins the window's
// list last, so a system that could not be made takes up no id.
int ParticlesCreate(lua_State *L) {
  SceneWindow &w = SceneWindowOf(L);
  const lua_Integer capacity = luaL_checkinteger(L, 1);
  const float lifetime = Float(L, 2);
  // Without a seed the value 1 is used, so systems created without one share the same seed.
  const lua_Integer seed = luaL_optinteger(L, 3, 1);
  // The limit is checked before the cast to 32 bits and bounds the buffers below: 1000000
  // particles take 12000000 bytes in the array and as much again in the GL buffer.
  luaL_argcheck(L, capacity >= 1 && capacity <= 1000000, 1, "capacity must be 1..1000000");
  // A NaN lifetime is refused as well, because comparing it with 0 gives false.
  luaL_argcheck(L, lifetime > 0, 2, "lifetime must be above 0 seconds");
  auto p = std::make_unique<SceneParticles>();
  if (!p->system.create(uint32_t(capacity), lifetime, uint32_t(seed)))
    return luaL_error(L, "particle system of %d not made", int(capacity));
  // Room for x, y and z of a full system, since draw packs into this array without resizing it. A
  // capacity of 1000 gives 3000 floats.
  p->packed.assign(size_t(capacity) * 3, 0.0f);
  glGenBuffers(1, &p->buffer);
  glBindBuffer(GL_ARRAY_BUFFER, p->buffer);
  // Null data reserves the storage without filling it. It must have the full size now, because the
  // glBufferSubData in draw cannot enlarge a buffer.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p->packed.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
  // The function pointer is null in a context without vertex array objects. The system can still
  // be created and updated there; draw is the call that refuses it.
  if (glGenVertexArrays != nullptr) {
    glGenVertexArrays(1, &p->vertexArray);
    glBindVertexArray(p->vertexArray);
    glEnableVertexAttribArray(0);
    // Records the buffer bound at this moment in the vertex array, so the buffer has to be bound
    // first and draw need not describe the layout again.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  w.particles.push_back(std::move(p));
  lua_pushinteger(L, lua_Integer(w.particles.size()));
  return 1;
}

// The system counts emitters from 0 and answers with a negative number when it refuses. Scripts
// count from 1, so emitter 0 is handed out as 1.
int ParticlesAddPointEmitter(lua_State *L) {
  const int emitter = Particles(L, 1).system.add_point_emitter(Float(L, 2), Float(L, 3));
  if (emitter < 0)
    return luaL_error(L, "no emitter added (at most %d, rate and speed not negative)", ParticleSystem::kMaxEmitters);
  lua_pushinteger(L, emitter + 1);
  return 1;
}

// Subtracting 1 undoes the shift made by add_point_emitter. The range is judged by the system,
// whose false becomes an error on argument 2.
int ParticlesSetEmitterPosition(lua_State *L) {
  if (!Particles(L, 1).system.set_emitter_position(Int(L, 2) - 1, Float(L, 3), Float(L, 4), Float(L, 5)))
    return luaL_argerror(L, 2, "no such emitter");
  return 0;
}

// The script supplies the time step, but the current time comes from the window's timer, the same
// clock update_lifetimes uses, so emission and ageing agree.
int ParticlesRunEmitters(lua_State *L) {
  Particles(L, 1).system.run_emitters(SceneWindowOf(L).timer.get_seconds(), Float(L, 2));
  return 0;
}

int ParticlesUpdateLifetimes(lua_State *L) {
  Particles(L, 1).system.update_lifetimes(SceneWindowOf(L).timer.get_seconds());
  return 0;
}

int ParticlesGetCount(lua_State *L) {
  SceneParticles &p = Particles(L, 1);
  // The live count comes from the record that is also handed to the physics plug-in; the in-use
  // count comes from the system itself.
  lua_pushinteger(L, lua_Integer(p.system.record()->num_alive));
  lua_pushinteger(L, lua_Integer(p.system.in_use()));
  return 2;
}

// Packs the live positions together, uploads just that part and draws it with whatever program is
// bound. With 250 live particles, 750 floats (3000 bytes) are uploaded and 250 points drawn.
int ParticlesDraw(lua_State *L) {
  SceneParticles &p = Particles(L, 1);
  if (p.vertexArray == 0)
    return luaL_error(L, "particles need a context with vertex array objects");
  const uint32_t count = p.system.pack_live_positions(p.packed.data());
  // With nothing alive the call ends before it touches any GL state.
  if (count == 0)
    return 0;
  // This binding serves the upload alone; the draw finds the buffer through the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * 3 * sizeof(float)), p.packed.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The programs size their points (gl_PointSize).
  glEnable(GL_PROGRAM_POINT_SIZE);
  glBindVertexArray(p.vertexArray);
  glDrawArrays(GL_POINTS, 0, GLsizei(count));
  glBindVertexArray(0);
  glDisable(GL_PROGRAM_POINT_SIZE);
  return 0;
}

// --------------------------------------------------------------- physx3

qel3d::PhysX *FindPhysics(lua_State *L) {
  // The plug-in is looked up again on each call, so no pointer is kept that could outlive it. The
  // cast is unchecked and relies on plug-ins of this type being PhysX objects; a null result stays
  // null.
  qel3d::Plugin *plugin = SceneWindowOf(L).engine.find_plugin_by_type(qel3d::kPluginTypePhysics);
  return static_cast<qel3d::PhysX *>(plugin);
}

// luaL_error does not return, so the dereference below is reached only with a plug-in present.
qel3d::PhysX &Physics(lua_State *L) {
  qel3d::PhysX *physics = FindPhysics(L);
  if (physics == nullptr)
    luaL_error(L, "no physics plug-in is loaded");
  return *physics;
}

// The overload follows the plug-in's return type. A bool has to reach Lua as a boolean, because
// Lua treats the number 0 as true.
int Push(lua_State *L, bool value) {
  lua_pushboolean(L, value);
  return 1;
}

// Numbers go out unchanged, without the 1-based shift that the particle and emitter ids get.
int Push(lua_State *L, int value) {
  lua_pushinteger(L, value);
  return 1;
}

// Uses FindPhysics rather than Physics, so a script can ask without raising the error that the
// other calls give.
int PxIsLoaded(lua_State *L) { return Push(L, FindPhysics(L) != nullptr); }
// Opening the module does not start the plug-in; a script does so with this call.
int PxStart(lua_State *L) { return Push(L, Physics(L).start()); }
int PxStop(lua_State *L) { return Push(L, Physics(L).stop()); }
int PxGpuIsSupported(lua_State *L) { return Push(L, Physics(L).gpu_is_supported()); }

int PxCreateScene(lua_State *L) {
  // The flag follows Lua's truth rules: nil counts as false, but the number 0 counts as true.
  return Push(L, Physics(L).create_scene(lua_toboolean(L, 1) != 0, Float(L, 2)));
}

int PxSetSceneGravity(lua_State *L) {
  return Push(L, Physics(L).set_scene_gravity(Int(L, 1), Float(L, 2), Float(L, 3), Float(L, 4)));
}

int PxRunSimulation(lua_State *L) { return Push(L, Physics(L).run_simulation(Int(L, 1), Float(L, 2), Float(L, 3))); }

int PxCreateMaterial(lua_State *L) { return Push(L, Physics(L).create_material(Float(L, 1), Float(L, 2), Float(L, 3))); }

int PxCreatePlane(lua_State *L) {
  return Push(L, Physics(L).create_plane(Int(L, 1), Float(L, 2), Float(L, 3), Float(L, 4), Float(L, 5), Int(L, 6)));
}

int PxCreateSphere(lua_State *L) {
  return Push(L, Physics(L).create_sphere(Int(L, 1), Float(L, 2), Float(L, 3), Float(L, 4), Float(L, 5), Float(L, 6),
                                          Int(L, 7)));
}

// Turns a script's mesh id into the engine's mesh data. Two kinds of id meet here: argument 2 is a
// position in the window's mesh list, while the other integers go to the plug-in as they are.
int PxCreateMesh(lua_State *L) {
  SceneWindow &w = SceneWindowOf(L);
  const lua_Integer mesh = luaL_checkinteger(L, 2);
  luaL_argcheck(L, mesh >= 1 && mesh <= lua_Integer(w.meshes.size()), 2, "no such mesh");
  // Lends the plug-in a plain pointer; the mesh entry in the window keeps ownership.
  qel3d::MeshData *data = w.meshes[size_t(mesh - 1)].data.get();
  // Generated shapes such as quads and spheres carry no mesh data, so they are refused here.
  luaL_argcheck(L, data != nullptr, 2, "only meshes of the data library can be cooked");
  return Push(L, Physics(L).create_mesh(Int(L, 1), data, Float(L, 3), Float(L, 4), Float(L, 5), Float(L, 6), Int(L, 7)));
}

int PxActorSetPosition(lua_State *L) {
  return Push(L, Physics(L).actor_set_position(Int(L, 1), qel3d::vec3{Float(L, 2), Float(L, 3), Float(L, 4)}));
}

// The quaternion is taken as x, y, z, w, the order in which actor_get_orientation returns it, so
// its results can be passed straight back.
int PxActorSetOrientation(lua_State *L) {
  return Push(L, Physics(L).actor_set_orientation(Int(L, 1),
                                                  qel3d::vec4{Float(L, 2), Float(L, 3), Float(L, 4), Float(L, 5)}));
}

// Returns three numbers or a single nil, so a script has to test the first result before using the
// others. The fourth component is not passed on.
int PxActorGetPosition(lua_State *L) {
  qel3d::vec4 p = {0, 0, 0, 1};
  if (!Physics(L).actor_get_position(Int(L, 1), &p)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, p.x);
  lua_pushnumber(L, p.y);
  lua_pushnumber(L, p.z);
  return 3;
}

// Four numbers in the order that matrix.pose takes after the position, or a single nil.
int PxActorGetOrientation(lua_State *L) {
  qel3d::vec4 q = {0, 0, 0, 1};
  if (!Physics(L).actor_get_orientation(Int(L, 1), &q)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, q.x);
  lua_pushnumber(L, q.y);
  lua_pushnumber(L, q.z);
  lua_pushnumber(L, q.w);
  return 4;
}

int PxActorPutToSleep(lua_State *L) { return Push(L, Physics(L).actor_put_to_sleep(Int(L, 1))); }
int PxActorWakeUp(lua_State *L) { return Push(L, Physics(L).actor_wake_up(Int(L, 1))); }

int PxActorSetSleepThreshold(lua_State *L) {
  return Push(L, Physics(L).actor_set_sleep_threshold(Int(L, 1), Float(L, 2)));
}

int PxActorSetLinearDamping(lua_State *L) {
  return Push(L, Physics(L).actor_set_linear_damping(Int(L, 1), Float(L, 2)));
}

int PxActorSetAngularDamping(lua_State *L) {
  return Push(L, Physics(L).actor_set_angular_damping(Int(L, 1), Float(L, 2)));
}

int PxActorSetLinearVelocity(lua_State *L) {
  return Push(L, Physics(L).actor_set_linear_velocity(Int(L, 1), Float(L, 2), Float(L, 3), Float(L, 4)));
}

int PxActorSetAngularVelocity(lua_State *L) {
  return Push(L, Physics(L).actor_set_angular_velocity(Int(L, 1), Float(L, 2), Float(L, 3), Float(L, 4)));
}

// Arguments 3 and 7 are flags, false when nil; the numbers between them must be given.
int PxCreateParticleFluid(lua_State *L) {
  return Push(L, Physics(L).create_particle_fluid(Int(L, 1), Int(L, 2), lua_toboolean(L, 3) != 0, Float(L, 4),
                                                  Float(L, 5), Float(L, 6), lua_toboolean(L, 7) != 0));
}

// Argument 1 is the plug-in's own id and goes through unchecked; argument 2 is an id from
// particles.create and is checked here.
int PxParticleSystemUpdateParticles(lua_State *L) {
  return Push(L, Physics(L).particle_system_update_particles(Int(L, 1), Particles(L, 2).system.record()));
}

// The positions do not go through Lua: the plug-in gets the system's record, and the script sees
// just the plug-in's answer.
int PxParticleSystemGetPositions(lua_State *L) {
  return Push(L, Physics(L).particle_system_get_positions(Int(L, 1), Particles(L, 2).system.record()));
}

}  // namespace

void OpenPhysicsScriptModules(lua_State *L, const char *prefix) {
  // A null prefix is replaced by an empty one, since a std::string must not be built from null.
  const std::string p = prefix != nullptr ? prefix : "";
  // The null entry marks the end; registration would read past the array without it.
  static const luaL_Reg kParticles[] = {{"create", ParticlesCreate},
                                        {"add_point_emitter", ParticlesAddPointEmitter},
                                        {"set_emitter_position", ParticlesSetEmitterPosition},
                                        {"run_emitters", ParticlesRunEmitters},
                                        {"update_lifetimes", ParticlesUpdateLifetimes},
                                        {"get_count", ParticlesGetCount},
                                        {"draw", ParticlesDraw},
                                        {nullptr, nullptr}};
  static const luaL_Reg kPhysX3[] = {{"is_loaded", PxIsLoaded},
                                     {"start", PxStart},
                                     {"stop", PxStop},
                                     {"gpu_is_supported", PxGpuIsSupported},
                                     {"create_scene", PxCreateScene},
                                     {"set_scene_gravity", PxSetSceneGravity},
                                     {"run_simulation", PxRunSimulation},
                                     {"create_material", PxCreateMaterial},
                                     {"create_plane", PxCreatePlane},
                                     {"create_sphere", PxCreateSphere},
                                     {"create_mesh", PxCreateMesh},
                                     {"actor_set_position", PxActorSetPosition},
                                     {"actor_set_orientation", PxActorSetOrientation},
                                     {"actor_get_position", PxActorGetPosition},
                                     {"actor_get_orientation", PxActorGetOrientation},
                                     {"actor_put_to_sleep", PxActorPutToSleep},
                                     {"actor_wake_up", PxActorWakeUp},
                                     {"actor_set_sleep_threshold", PxActorSetSleepThreshold},
                                     {"actor_set_linear_damping", PxActorSetLinearDamping},
                                     {"actor_set_angular_damping", PxActorSetAngularDamping},
                                     {"actor_set_linear_velocity", PxActorSetLinearVelocity},
                                     {"actor_set_angular_velocity", PxActorSetAngularVelocity},
                                     {"create_particle_fluid", PxCreateParticleFluid},
                                     {"particle_system_update_particles", PxParticleSystemUpdateParticles},
                                     {"particle_system_get_positions", PxParticleSystemGetPositions},
                                     {nullptr, nullptr}};
  RegisterScriptModule(L, (p + "particles").c_str(), kParticles);
  RegisterScriptModule(L, (p + "physx3").c_str(), kPhysX3);
}
