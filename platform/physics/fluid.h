// A particle fluid with a fixed number of slots. A particle lives in one
// slot from its creation to its release, and its slot index is its name:
// callers create particles at chosen slots or let an emitter take free
// ones, release them by slot, and read the slot arrays back (a slot is
// valid while its particle lives; ValidRange bounds the valid slots). A
// released slot is the first to be taken again.
//
// Each step: particles past their lifetime are released, emitters add
// particles at their rate, a cheap density term (neighbours counted in a
// uniform hash grid) pushes crowded particles apart, gravity, the extra
// acceleration and damping act, motion is limited per step, and particles
// are pushed out of the world's colliders. Every array, the grid included,
// is sized at creation: a step allocates nothing.
//
// One thread at a time per fluid (the world's stepper).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "collider.h"
#include "live_objects.h"
#include "random.h"
#include "vec.h"

namespace physics {

struct FluidParams {
  std::uint32_t maxParticles = 1000;
  float restParticlesPerMeter = 10;   // rest spacing = 1 / this
  float kernelRadiusMultiplier = 2;   // neighbour radius, in rest spacings
  float motionLimitMultiplier = 3;    // largest move per step, in rest spacings
  float collisionDistanceMultiplier = 0.1f;  // contact margin, in rest spacings
  float stiffness = 20;               // m/s^2 per unit of excess density
  float viscosity = 6;                // 1/s: how fast neighbours share velocity
  float damping = 0;                  // 1/s
  Vec3 externalAcceleration;          // m/s^2, added to gravity
  bool gravity = true;
  float restitution = 0.5f;           // against colliders
  float dynamicFriction = 0.05f;      // 0..1 of sliding speed lost at a contact
  bool density = true;                // the density term on or off
};

class Fluid;

// Emits particles from a rectangle at a constant rate (particles per
// second), moving along the emitter's local +z axis.
class FluidEmitter : public LiveObject {
 public:
  Pose pose;
  float rate = 100;            // particles per second
  float lifetime = 0;          // seconds; 0 or less: particles live until released
  float sizeX = 0.5f, sizeY = 0.5f;  // rectangle, local x and y (full sizes)
  Vec3 randomPosition;         // extra jitter, +- per local axis
  float randomAngle = 0;       // radians of jitter of the direction
  float speed = 1;             // m/s
  std::uint32_t maxParticles = 0;  // alive from this emitter; 0: no limit
  bool enabled = true;

  std::uint32_t Emitted() const { return emitted_; }

 private:
  friend class Fluid;
  float carry_ = 0;  // fraction of a particle carried to the next step
  std::uint32_t emitted_ = 0;
};

class Fluid : public LiveObject {
 public:
  Fluid(const FluidParams &params, std::uint64_t seed);
  ~Fluid();

  FluidParams &Params() { return params_; }
  const FluidParams &Params() const { return params_; }
  float RestSpacing() const { return 1.0f / params_.restParticlesPerMeter; }

  std::uint32_t Capacity() const { return params_.maxParticles; }
  std::uint32_t LiveCount() const { return live_; }
  // One past the highest valid slot.
  std::uint32_t ValidRange() const { return validRange_; }
  bool Valid(std::uint32_t slot) const { return slot < Capacity() && valid_[slot] != 0; }
  const Vec3 *Positions() const { return position_.data(); }
  const Vec3 *Velocities() const { return velocity_.data(); }
  const float *Lives() const { return life_.data(); }      // seconds left; <0: endless
  const float *Densities() const { return density_.data(); }  // relative to rest (1)
  const std::uint8_t *ValidFlags() const { return valid_.data(); }

  // A particle in the first free slot (the last released one first); the
  // slot, or -1 when every slot is taken.
  int Add(const Vec3 &position, const Vec3 &velocity, float lifetime);
  // Particles at the given slots; a slot out of range or already valid is
  // skipped. Returns how many were created. Null velocities mean zero.
  std::uint32_t CreateAt(const std::uint32_t *slots, std::size_t count, const Vec3 *positions,
                         const Vec3 *velocities, float lifetime);
  // Releases the particles at the listed slots; invalid ones are skipped.
  // Returns how many were released.
  std::uint32_t Release(const std::uint32_t *slots, std::size_t count);
  bool Release(std::uint32_t slot) { return Release(&slot, 1) == 1; }
  void ReleaseAll();
  // Moves valid particles (velocities kept).
  void SetPosition(std::uint32_t slot, const Vec3 &position);
  void SetVelocity(std::uint32_t slot, const Vec3 &velocity);

  // Emitters live as long as the fluid, or until released.
  FluidEmitter *CreateEmitter();
  bool ReleaseEmitter(FluidEmitter *emitter);
  std::size_t EmitterCount() const { return emitters_.size(); }

  void Step(float dt, const Vec3 &gravity, const std::vector<Collider *> &colliders);

 private:
  void Emit(std::size_t index, float dt);
  void ApplyDensity(float dt);
  std::uint32_t Cell(int x, int y, int z) const;
  std::uint32_t TakeFree();
  void Kill(std::uint32_t slot);

  FluidParams params_;
  Random random_;
  std::vector<Vec3> position_, velocity_, accel_;
  std::vector<float> life_, density_;
  std::vector<std::uint8_t> valid_, inFreeList_;
  std::vector<std::uint32_t> freeList_;  // stack; may hold slots made valid by CreateAt
  std::uint32_t live_ = 0;
  std::uint32_t validRange_ = 0;
  std::vector<std::uint16_t> emitterOf_;  // emitter index + 1 per slot, 0: none
  std::vector<std::uint32_t> emitterLive_;
  std::vector<std::unique_ptr<FluidEmitter>> emitters_;
  // Hash grid over the kernel radius: a list per bucket (head per bucket,
  // next per slot), then each bucket's particles laid out together in
  // sorted_ (start and count per bucket).
  struct CellKey {
    int x, y, z;
  };
  struct Neighbour {
    Vec3 position, velocity;
    CellKey key;
    float density;
    Vec3 push, share;  // sums over the neighbours
  };
  std::vector<std::uint32_t> cellHead_, cellNext_, cellStart_, cellCount_, order_;
  std::vector<std::int32_t> cellOf_;
  std::vector<CellKey> keyOf_;
  std::vector<Neighbour> sorted_;
  float restKernelSum_ = 1;
  std::uint32_t cellMask_ = 0;
};

}  // namespace physics
