// Particle systems and fluids: creation with fixed parameters, the exchange
// with the engine's vertex pools and emitter records, and their release.
#include "physx3_plugin.h"

#include <algorithm>
#include <cstdlib>

namespace qel3d {

// Runs particle systems and fluids through one creation path and moves their positions to and from
// vertex pools and emitter records. Both creators pass create_particles a callback that builds and
// tunes the SDK object, which then joins the scene with its ParticleData buffers through
// add_actor. A particle's slot index is also its vertex index in a pool and its entry in an
// emitter's arrays. Emitters queue slots to release and create, and one update call applies both
// lists and keeps the alive flags in step.
ActorRecord *PhysX3::find_particles(int actorId) {
  ActorRecord *record = find_actor(actorId);
  return record && record->particles && record->actor->isParticleBase() ? record : nullptr;
}

// count particles at slots 0 .. count - 1 from the record's buffers, which
// the caller has filled.
bool PhysX3::make_particles(px::PxParticleBase &actor, ParticleData &data, std::uint32_t count, bool velocities) {
  px::PxParticleCreationData creation;
  creation.numParticles = count;
  creation.indexBuffer = {data.indices.data(), 4, count};
  creation.positionBuffer = {data.positions.data(), 12, count};
  // Systems are created with velocities and fluids without, so the buffer is handed over only on
  // request.
  if (velocities) creation.velocityBuffer = {data.velocities.data(), 12, count};
  return actor.createParticles(creation);
}

// make receives the checked count and returns a configured SDK object, or null. It runs while the
// object is still outside the scene, and nothing here depends on which kind it builds.
template <typename Make>
int PhysX3::create_particles(const char *operation, int sceneId, int maxParticles, bool fill, bool velocities,
                             Make make) {
  if (!physics_) return -1;
  // A script's count: every particle costs buffers here and in the SDK.
  if (maxParticles < 1 || maxParticles > kMaxParticleCount) {
    trace_error("%s: %d particles, out of range (1..%d).", operation, maxParticles, kMaxParticleCount);
    return -1;
  }
  px::PxScene *scene = find_scene_object(sceneId);
  if (!scene) return -1;
  const auto count = static_cast<std::uint32_t>(maxParticles);
  // The record's buffers come first: an allocation that fails leaves nothing
  // of the SDK's behind.
  auto data = std::make_unique<ParticleData>();
  if (fill) {
    data->indices.resize(count);
    data->positions.resize(count);
    data->velocities.assign(count, px::Vec3());
    // A count above 0 records that the particles exist; particle_system_from_vertex_pool then
    // moves them instead of making them. Without fill it stays 0.
    data->count = count;
    for (std::uint32_t i = 0; i < count; ++i) {
      data->indices[i] = i;
      // rand() gives 0..32767: uniform in -5..5 on each axis.
      data->positions[i].x = std::rand() * 5.0f / 16384.0f - 5.0f;
      data->positions[i].y = std::rand() * 5.0f / 16384.0f - 5.0f;
      data->positions[i].z = std::rand() * 5.0f / 16384.0f - 5.0f;
    }
  }
  // The guard owns the new object until add_actor takes it, so a throw in between releases it.
  Held<px::PxActor> actor(make(count));
  if (!actor) return -1;
  if (fill) make_particles(*actor->isParticleBase(), *data, count, velocities);
  // The buffers go along even when they are empty, because find_particles accepts only records
  // that have them.
  return add_actor(scene, std::move(actor), std::move(data));
}

int PhysX3::create_particle_system(int sceneId, int maxParticles, bool gpu, bool fill) {
  const char *operation = "PhysX3::create_particle_system()";
  return guarded(operation, -1, [&] {
    return create_particles(operation, sceneId, maxParticles, fill, true, [&](std::uint32_t count) {
      // The false turns off per-particle rest offsets; one value set below serves the whole
      // system.
      px::PxParticleSystem *system = physics_->createParticleSystem(count, false);
      if (!system) return system;
      system->setGridSize(10.0f);
      system->setMaxMotionDistance(0.5f);
      system->setRestOffset(0.0143f);
      // Twice the rest offset. PhysX needs contacts to begin farther out than the distance at
      // which particles settle.
      system->setContactOffset(0.0286f);
      system->setDamping(0.1f);
      system->setRestitution(0.5f);
      system->setDynamicFriction(0.05f);
      system->setParticleReadDataFlag(px::eVELOCITY_BUFFER, true);
      system->setParticleBaseFlag(px::eGPU, gpu);
      return system;
    });
  });
}

int PhysX3::create_particle_fluid(int sceneId, int maxParticles, bool gpu, float particleSize, float viscosity,
                                  float stiffness, bool fill) {
  const char *operation = "PhysX3::create_particle_fluid()";
  return guarded(operation, -1, [&] {
    return create_particles(operation, sceneId, maxParticles, fill, false, [&](std::uint32_t count) {
      px::PxParticleFluid *fluid = physics_->createParticleFluid(count, false);
      if (!fluid) return fluid;
      fluid->setGridSize(10.0f);
      fluid->setMaxMotionDistance(0.5f);
      // Offsets scale with particle size: size 0.5 gives a rest offset of 0.15 and a contact
      // offset of 0.3, with neighbours settling 0.5 apart.
      fluid->setRestOffset(0.3f * particleSize);
      fluid->setContactOffset(0.6f * particleSize);
      fluid->setDamping(0.05f);
      fluid->setRestitution(0.5f);
      fluid->setDynamicFriction(0.1f);
      fluid->setRestParticleDistance(particleSize);
      fluid->setParticleMass(0.1f);
      fluid->setViscosity(viscosity);
      fluid->setStiffness(stiffness);
      fluid->setParticleReadDataFlag(px::eVELOCITY_BUFFER, false);
      fluid->setParticleBaseFlag(px::eGPU, gpu);
      return fluid;
    });
  });
}

bool PhysX3::particle_system_to_vertex_pool(int actorId, VertexPool *pool) {
  ActorRecord *record = find_particles(actorId);
  if (!record || !pool || pool->get_num_vertices() == 0) return false;
  px::PxParticleBase *particles = record->actor->isParticleBase();
  // Slot i is written to vertex i, so pool and system must be of equal size.
  if (particles->getMaxParticles() != pool->get_num_vertices()) return false;
  px::PxParticleReadData *read = particles->lockParticleReadData();
  if (!read) return false;
  if (read->positionBuffer.ptr()) {
    // The range ends just after the highest valid slot and may have gaps. With particles at 0 and
    // 5 it is 6, and slots 1 to 4 are skipped, leaving their vertices as they were.
    for (std::uint32_t i = 0; i < read->validParticleRange; ++i) {
      if (!(read->flagsBuffer[i] & px::ePARTICLE_VALID)) continue;
      const px::Vec3 &p = read->positionBuffer[i];
      pool->set_vertex_position(i, {p.x, p.y, p.z, 1.0f});
    }
  }
  // The SDK's data stays locked until this call, so the block above must not return early.
  read->unlock();
  return true;
}

// The first call on a system without particles makes one per vertex; later calls only move them.
bool PhysX3::particle_system_from_vertex_pool(int actorId, VertexPool *pool) {
  return guarded("PhysX3::particle_system_from_vertex_pool()", false, [&] {
    ActorRecord *record = find_particles(actorId);
    if (!record || !pool || pool->get_num_vertices() == 0) return false;
    px::PxParticleBase *particles = record->actor->isParticleBase();
    const std::uint32_t n = pool->get_num_vertices();
    if (particles->getMaxParticles() != n) return false;
    ParticleData &data = *record->particles;
    if (data.count == 0) {
      data.indices.resize(n);
      data.positions.resize(n);
      data.velocities.assign(n, px::Vec3());
      data.count = n;
      for (std::uint32_t i = 0; i < n; ++i) {
        const vec4 p = pool->get_vertex_position(i);
        data.indices[i] = i;
        data.positions[i] = px::Vec3(p.x, p.y, p.z);
      }
      // Velocities go only to plain particle systems, matching what the two creators ask for.
      make_particles(*particles, data, n, record->actor->getType() == px::PxActorType::ePARTICLE_SYSTEM);
      return true;
    }
    // Raw positions are packed triples of floats and can be handed over in place. Without them the
    // vertices are first repacked into the record's buffer, dropping w.
    if (const float *raw = pool->get_raw_positions()) {
      particles->setPositions(data.count, data.indices.data(), 4, reinterpret_cast<const px::Vec3 *>(raw), 12);
    } else {
      for (std::uint32_t i = 0; i < data.count && i < n; ++i) {
        const vec4 p = pool->get_vertex_position(i);
        data.positions[i] = px::Vec3(p.x, p.y, p.z);
      }
      particles->setPositions(data.count, data.indices.data(), 4, data.positions.data(), 12);
    }
    return true;
  });
}

// Applies the emitter's queued lists, releases before creations, so a slot freed in this call can
// be filled again in the same call.
bool PhysX3::particle_system_update_particles(int actorId, ParticleEmitterRecord *emitter) {
  return guarded("PhysX3::particle_system_update_particles()", false, [&] {
    ActorRecord *record = find_particles(actorId);
    if (!record || !emitter) return false;
    if (emitter->num_to_release == 0 && emitter->num_to_create == 0) return true;
    px::PxParticleBase *particles = record->actor->isParticleBase();
    if (particles->getMaxParticles() != emitter->capacity) return false;
    ParticleData &data = *record->particles;
    // The record's buffers serve as packed lists; they hold the capacity.
    if (data.indices.size() < emitter->capacity) {
      // Sized to the capacity once, so the loops below can write without checking: neither list is
      // read past that many entries.
      data.indices.resize(emitter->capacity);
      data.positions.resize(emitter->capacity);
    }
    const std::uint64_t capacity = emitter->capacity;

    // The alive flags and the live count move together: a slot counts once it
    // is flagged, and only what was flagged is released and uncounted.
    std::uint32_t released = 0;
    for (std::uint64_t i = 0; i < emitter->num_to_release && i < capacity; ++i) {
      const std::uint64_t slot = emitter->release_indices[i];
      // The range test must come first, as it protects the array read. With capacity 8 and slot 3
      // alive, the list {3, 3, 9} releases one particle: the repeat finds the flag cleared and 9
      // is out of range.
      if (slot >= capacity || emitter->alive[slot] != 1) continue;
      data.indices[released++] = static_cast<std::uint32_t>(slot);
      emitter->alive[slot] = 0;
    }
    // The SDK reads the index buffer here, before the creation loop reuses it from the start.
    if (released > 0) particles->releaseParticles(released, data.indices.data(), 4);
    // Clamped because the count is unsigned and would wrap below zero if it were out of step with
    // the flags.
    emitter->num_alive -= std::min<std::uint64_t>(released, emitter->num_alive);
    emitter->num_to_release = 0;

    // A slot already alive (or listed twice) is not made again: the SDK would
    // refuse the whole list for it.
    std::uint32_t created = 0;
    for (std::uint64_t i = 0; i < emitter->num_to_create && i < capacity; ++i) {
      const std::uint64_t slot = emitter->create_indices[i];
      if (slot >= capacity || emitter->alive[slot] == 1) continue;
      const vec4 &p = emitter->positions[slot];
      data.indices[created] = static_cast<std::uint32_t>(slot);
      data.positions[created] = px::Vec3(p.x, p.y, p.z);
      emitter->alive[slot] = 1;
      ++created;
    }
    // Cleared before the attempt, so a refused list is dropped and not tried again on the next
    // update.
    emitter->num_to_create = 0;
    if (created > 0) {
      px::PxParticleCreationData creation;
      creation.numParticles = created;
      creation.indexBuffer = {data.indices.data(), 4, created};
      creation.positionBuffer = {data.positions.data(), 12, created};
      bool made = false;
      try {
        made = particles->createParticles(creation);
      } catch (const std::bad_alloc &) {
        made = false;  // as a refusal: the flags are put right below
      }
      if (made) {
        emitter->num_alive += created;
      } else {
        // None of the list counts as alive: its slots are free again, and
        // whatever the SDK made of it (or held there before) goes with them.
        particles->releaseParticles(created, data.indices.data(), 4);
        // data.indices still holds exactly the slots flagged above, so the flags can be undone
        // from it.
        for (std::uint32_t k = 0; k < created; ++k) emitter->alive[data.indices[k]] = 0;
        trace_error("PhysX3::particle_system_update_particles(): %u particles could not be created.", created);
      }
    }
    // Also true when creation was refused; the cleared flags and the trace are what show it.
    return true;
  });
}

bool PhysX3::particle_system_get_positions(int actorId, ParticleEmitterRecord *emitter) {
  ActorRecord *record = find_particles(actorId);
  if (!record || !emitter || !emitter->positions) return false;
  px::PxParticleReadData *read = record->actor->isParticleBase()->lockParticleReadData();
  if (!read) return false;
  if (read->positionBuffer.ptr()) {
    // Sizes are not compared beforehand here, so the loop is also bounded by the emitter's
    // capacity.
    for (std::uint32_t i = 0; i < read->validParticleRange && i < emitter->capacity; ++i) {
      if (!(read->flagsBuffer[i] & px::ePARTICLE_VALID)) continue;
      const px::Vec3 &p = read->positionBuffer[i];
      // Only valid slots are written; entries of dead ones keep their last position.
      emitter->positions[i] = {p.x, p.y, p.z, 1.0f};
    }
  }
  read->unlock();
  return true;
}

bool PhysX3::particle_system_set_gpu(int actorId, bool gpu) {
  ActorRecord *record = find_particles(actorId);
  if (!record) return false;
  record->actor->isParticleBase()->setParticleBaseFlag(px::eGPU, gpu);
  return true;
}

// Particles go first, then the record's buffers, then the actor. The null checks and the final
// reset make a second call on the same record do nothing.
void PhysX3::release_particle_actor(ActorRecord &record) {
  if (px::PxParticleBase *particles = record.actor ? record.actor->isParticleBase() : nullptr)
    particles->releaseParticles();
  record.particles.reset();
  if (record.actor) record.actor->release();  // leaves its scene first
  record.actor = nullptr;
}

}  // namespace qel3d
