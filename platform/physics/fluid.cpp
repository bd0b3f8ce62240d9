/*
 * Advances a fixed pool of particles that keep their slot for life. Add and CreateAt fill slots
 * and Kill empties them; they share the valid flags, live count and valid range, which must change
 * together. Step ends expired particles, emits new ones, sets the base acceleration, lets
 * ApplyDensity add to it, then moves each particle and pushes it out of the colliders.
 * ApplyDensity sorts particles into hashed cells, sums densities over close pairs, then forces in
 * a second pass.
 */
#include "fluid.h"

#include <algorithm>
#include <cmath>

namespace physics {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Weight of a neighbour at distance r within kernel radius h.
inline float Kernel(float r, float h) {
  // Falls from 1 at r = 0 to 0 at r = h, with 0.25 halfway. Callers keep r below h, because the
  // square would grow again beyond it.
  const float q = 1.0f - r / h;
  return q * q;
}

// Sum of the kernel over the neighbours of one particle in a cubic lattice
// at rest spacing: the density that counts as 1.
float RestKernelSum(float multiplier) {
  // Distances are in rest spacings. For a multiplier of 2, six neighbours at 1 give 0.25 each,
  // twelve at 1.414 about 0.086 and eight at 1.732 about 0.018, so the sum is about 2.67.
  const int reach = static_cast<int>(std::ceil(multiplier));
  float sum = 0;
  for (int x = -reach; x <= reach; ++x)
    for (int y = -reach; y <= reach; ++y)
      for (int z = -reach; z <= reach; ++z) {
        if (x == 0 && y == 0 && z == 0) continue;
        const float r = std::sqrt(float(x * x + y * y + z * z));
        if (r < multiplier) sum += Kernel(r, multiplier);
      }
  return sum > 0 ? sum : 1.0f;
}

inline int CellCoord(float v, float inverseSize) {
  // floor sends -0.5 to cell -1, where a plain cast would fold it into cell 0. The clamp keeps
  // large values within int, even after a neighbour offset.
  return static_cast<int>(std::floor(std::clamp(v * inverseSize, -1e8f, 1e8f)));
}

}  // namespace

Fluid::Fluid(const FluidParams &params, std::uint64_t seed) : params_(params), random_(seed) {
  if (!(params_.restParticlesPerMeter > 0)) params_.restParticlesPerMeter = 10;
  if (!(params_.kernelRadiusMultiplier > 0)) params_.kernelRadiusMultiplier = 2;
  const std::uint32_t n = params_.maxParticles;
  position_.resize(n);
  velocity_.resize(n);
  accel_.resize(n);
  life_.assign(n, -1.0f);
  density_.assign(n, 0.0f);
  valid_.assign(n, 0);
  inFreeList_.assign(n, 1);
  emitterOf_.assign(n, 0);
  freeList_.reserve(n);
  freeList_.resize(n);
  // The stack is filled backwards so that slot 0 is on top and goes first.
  for (std::uint32_t i = 0; i < n; ++i) freeList_[i] = n - 1 - i;
  // A power of two lets Cell pick a bucket with a mask: 1000 particles get 2048 buckets and the
  // mask 2047.
  std::uint32_t cells = 64;
  while (cells < 2 * n) cells <<= 1;
  cellHead_.assign(cells, kNone);
  cellMask_ = cells - 1;
  cellNext_.assign(n, kNone);
  cellOf_.assign(n, -1);
  cellStart_.assign(cells, kNone);
  cellCount_.assign(cells, 0);
  order_.resize(n);
  keyOf_.resize(n);
  sorted_.resize(n);
  restKernelSum_ = RestKernelSum(params_.kernelRadiusMultiplier);
}

Fluid::~Fluid() = default;

std::uint32_t Fluid::TakeFree() {
  // CreateAt fills slots without taking them off the stack, so entries that have become valid are
  // dropped here.
  while (!freeList_.empty()) {
    const std::uint32_t s = freeList_.back();
    freeList_.pop_back();
    inFreeList_[s] = 0;
    if (!valid_[s]) return s;
  }
  return kNone;
}

// The slot must be valid, which the callers check, or live_ would be lowered twice. inFreeList_
// stops a slot that CreateAt filled from being stacked again. The range then shrinks past dead
// slots: with 0, 2 and 5 alive, killing 5 takes it from 6 to 3.
void Fluid::Kill(std::uint32_t slot) {
  valid_[slot] = 0;
  --live_;
  if (emitterOf_[slot]) {
    --emitterLive_[emitterOf_[slot] - 1];
    emitterOf_[slot] = 0;
  }
  if (!inFreeList_[slot]) {
    freeList_.push_back(slot);  // capacity n, reserved: never reallocates
    inFreeList_[slot] = 1;
  }
  while (validRange_ > 0 && !valid_[validRange_ - 1]) --validRange_;
}

int Fluid::Add(const Vec3 &position, const Vec3 &velocity, float lifetime) {
  const std::uint32_t s = TakeFree();
  if (s == kNone) return -1;
  valid_[s] = 1;
  ++live_;
  position_[s] = position;
  velocity_[s] = velocity;
  life_[s] = lifetime > 0 ? lifetime : -1.0f;
  density_[s] = 1.0f;
  validRange_ = std::max(validRange_, s + 1);
  return static_cast<int>(s);
}

std::uint32_t Fluid::CreateAt(const std::uint32_t *slots, std::size_t count,
                              const Vec3 *positions, const Vec3 *velocities, float lifetime) {
  std::uint32_t made = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t s = slots[k];
    // A slot listed twice is skipped the second time, because the first pass made it valid.
    if (s >= Capacity() || valid_[s]) continue;
    valid_[s] = 1;
    ++live_;
    position_[s] = positions[k];
    velocity_[s] = velocities ? velocities[k] : Vec3();
    life_[s] = lifetime > 0 ? lifetime : -1.0f;
    density_[s] = 1.0f;
    validRange_ = std::max(validRange_, s + 1);
    ++made;
  }
  return made;
}

std::uint32_t Fluid::Release(const std::uint32_t *slots, std::size_t count) {
  std::uint32_t released = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (!Valid(slots[k])) continue;
    Kill(slots[k]);
    ++released;
  }
  return released;
}

void Fluid::ReleaseAll() {
  for (std::uint32_t s = validRange_; s-- > 0;)
    if (valid_[s]) Kill(s);
}

void Fluid::SetPosition(std::uint32_t slot, const Vec3 &position) {
  if (Valid(slot)) position_[slot] = position;
}

void Fluid::SetVelocity(std::uint32_t slot, const Vec3 &velocity) {
  if (Valid(slot)) velocity_[slot] = velocity;
}

FluidEmitter *Fluid::CreateEmitter() {
  if (emitters_.size() >= 0xFFFF) return nullptr;
  emitters_.push_back(std::unique_ptr<FluidEmitter>(new FluidEmitter()));
  emitterLive_.push_back(0);
  return emitters_.back().get();
}

bool Fluid::ReleaseEmitter(FluidEmitter *emitter) {
  for (std::size_t e = 0; e < emitters_.size(); ++e) {
    if (emitters_[e].get() != emitter) continue;
    // Its particles stay; later emitters move down one place.
    for (std::uint32_t s = 0; s < validRange_; ++s) {
      // Tags are positions in the emitter list, so they must follow the erase below: when index 1
      // goes, tag 2 becomes 0, tag 3 becomes 2 and tag 1 stays.
      if (emitterOf_[s] == e + 1)
        emitterOf_[s] = 0;
      else if (emitterOf_[s] > e + 1)
        --emitterOf_[s];
    }
    emitters_.erase(emitters_.begin() + e);
    emitterLive_.erase(emitterLive_.begin() + e);
    return true;
  }
  return false;
}

void Fluid::Emit(std::size_t index, float dt) {
  FluidEmitter &e = *emitters_[index];
  if (!e.enabled || !(e.rate > 0)) return;
  const std::uint16_t tag = static_cast<std::uint16_t>(index + 1);
  // The fraction is kept for later: at 100 per second and a step of 1/60, about 1.67 are due, 1 is
  // emitted and 0.67 carried, so the next step emits 2.
  e.carry_ += e.rate * dt;
  int count = static_cast<int>(e.carry_);
  e.carry_ -= static_cast<float>(count);
  for (; count > 0; --count) {
    if (e.maxParticles && emitterLive_[tag - 1] >= e.maxParticles) break;
    // Random draws in a fixed order keep runs with one seed identical.
    const float u = random_.Next01() - 0.5f, v = random_.Next01() - 0.5f;
    const Vec3 jitter(random_.NextSigned() * e.randomPosition.x,
                      random_.NextSigned() * e.randomPosition.y,
                      random_.NextSigned() * e.randomPosition.z);
    const float ax = random_.NextSigned() * e.randomAngle, ay = random_.NextSigned() * e.randomAngle;
    const Vec3 local = Vec3(u * e.sizeX, v * e.sizeY, 0) + jitter;
    const Vec3 dir = e.pose.q.Rotate(Normalized(Vec3(std::tan(ax), std::tan(ay), 1)));
    const int s = Add(e.pose.Apply(local), dir * e.speed, e.lifetime);
    if (s < 0) {
      e.carry_ = 0;  // full: what could not be placed is not owed later
      break;
    }
    emitterOf_[s] = tag;
    ++emitterLive_[tag - 1];
    ++e.emitted_;
  }
}

std::uint32_t Fluid::Cell(int x, int y, int z) const {
  // Unsigned products wrap in a defined way, for negative cells too. Different cells may share a
  // bucket, so forPairs compares keys.
  const std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                          static_cast<std::uint32_t>(y) * 19349663u ^
                          static_cast<std::uint32_t>(z) * 83492791u;
  return h & cellMask_;
}

void Fluid::ApplyDensity(float dt) {
  // Cells are as wide as the kernel radius, so everything within reach lies at most one cell away
  // along each axis. With the default parameters h is 2 * 0.1 = 0.2.
  const float h = params_.kernelRadiusMultiplier * RestSpacing();
  const float inv = 1.0f / h;
  const float h2 = h * h;
  const float restSum = restKernelSum_;
  const std::uint32_t range = validRange_;
  // Bucket the particles by cell (a linked list per hash bucket), then lay
  // each bucket out contiguously, so that the neighbour search reads
  // memory in order. Only the buckets in use are touched and reset.
  for (std::uint32_t i = 0; i < range; ++i) {
    if (!valid_[i]) continue;
    const Vec3 &p = position_[i];
    const CellKey k{CellCoord(p.x, inv), CellCoord(p.y, inv), CellCoord(p.z, inv)};
    const std::uint32_t c = Cell(k.x, k.y, k.z);
    cellOf_[i] = static_cast<std::int32_t>(c);
    cellNext_[i] = cellHead_[c];
    cellHead_[c] = i;
    keyOf_[i] = k;
  }
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < range; ++i) {
    if (!valid_[i]) continue;
    const std::uint32_t c = static_cast<std::uint32_t>(cellOf_[i]);
    if (cellStart_[c] != kNone) continue;
    cellStart_[c] = count;
    for (std::uint32_t j = cellHead_[c]; j != kNone; j = cellNext_[j]) order_[count++] = j;
    cellCount_[c] = count - cellStart_[c];
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t i = order_[k];
    Neighbour &n = sorted_[k];
    n.position = position_[i];
    n.velocity = velocity_[i];
    n.key = keyOf_[i];
  }
  // Each pair of entries within the kernel radius once (from the lower
  // entry), from the 27 cells around. A bucket may hold particles of other
  // cells that hash alike: only those of the cell asked for count.
  auto forPairs = [&](auto &&visit) {
    for (std::uint32_t k = 0; k < count; ++k) {
      const Vec3 p = sorted_[k].position;
      const CellKey key = sorted_[k].key;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dz = -1; dz <= 1; ++dz) {
            const int cx = key.x + dx, cy = key.y + dy, cz = key.z + dz;
            const std::uint32_t c = Cell(cx, cy, cz);
            const std::uint32_t first = cellStart_[c];
            if (first == kNone) continue;
            const std::uint32_t last = first + cellCount_[c];
            for (std::uint32_t m = std::max(first, k + 1); m < last; ++m) {
              const Neighbour &o = sorted_[m];
              // Two of the 27 cells may hash to one bucket; without the key test the pairs in it
              // would be visited twice.
              if (o.key.x != cx || o.key.y != cy || o.key.z != cz) continue;
              const Vec3 d = p - o.position;
              const float r2 = LengthSq(d);
              if (r2 < h2) visit(k, m, d, std::sqrt(r2));
            }
          }
    }
  };
  for (std::uint32_t k = 0; k < count; ++k) {
    sorted_[k].density = 0;
    sorted_[k].push = Vec3();
    sorted_[k].share = Vec3();
  }
  forPairs([&](std::uint32_t k, std::uint32_t m, const Vec3 &, float r) {
    const float w = Kernel(r, h);
    sorted_[k].density += w;
    sorted_[m].density += w;
  });
  // All densities must be complete before the second pass reads them, which is why the forces are
  // not summed in the first.
  for (std::uint32_t k = 0; k < count; ++k) sorted_[k].density /= restSum;
  forPairs([&](std::uint32_t k, std::uint32_t m, const Vec3 &d, float r) {
    Neighbour &a = sorted_[k];
    Neighbour &b = sorted_[m];
    const float w = 1.0f - r / h;
    // Only the excess over rest pushes: densities 1.5 and 0.8 give 0.5 and 0, a mean of 0.25.
    // Sparse particles are never pulled together.
    const float pa = std::max(0.0f, a.density - 1.0f), pb = std::max(0.0f, b.density - 1.0f);
    if (r > 1e-9f) {
      const Vec3 f = d * ((pa + pb) * 0.5f * w / r);
      a.push += f;
      b.push -= f;
    }
    const Vec3 v = (b.velocity - a.velocity) * w;
    a.share += v;
    b.share -= v;
  });
  const float viscosity = std::min(params_.viscosity * dt, 0.5f);
  const float pushScale = params_.stiffness / restSum * 4.0f;
  // Divided by dt because Step multiplies the acceleration by dt again.
  const float shareScale = dt > 0 ? viscosity / (restSum * dt) : 0.0f;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t i = order_[k];
    density_[i] = sorted_[k].density;
    accel_[i] += sorted_[k].push * pushScale + sorted_[k].share * shareScale;
  }
  // A bucket left set would lead the next step to old entries. cellCount_ may stay, as it is read
  // only where a start is set.
  for (std::uint32_t i = 0; i < range; ++i) {
    if (cellOf_[i] < 0) continue;
    const std::uint32_t c = static_cast<std::uint32_t>(cellOf_[i]);
    cellHead_[c] = kNone;
    cellStart_[c] = kNone;
    cellOf_[i] = -1;
  }
}

void Fluid::Step(float dt, const Vec3 &gravity, const std::vector<Collider *> &colliders) {
  if (!(dt > 0)) return;
  // Runs down from a copy of the range, which Kill may shrink meanwhile. Expiry comes before
  // emission so that freed slots can be refilled in the same step.
  for (std::uint32_t s = validRange_; s-- > 0;) {
    if (!valid_[s] || life_[s] < 0) continue;
    life_[s] -= dt;
    if (life_[s] <= 0) Kill(s);
  }
  for (std::size_t e = 0; e < emitters_.size(); ++e) Emit(e, dt);

  const Vec3 base = (params_.gravity ? gravity : Vec3()) + params_.externalAcceleration;
  const std::uint32_t range = validRange_;
  for (std::uint32_t i = 0; i < range; ++i) accel_[i] = base;
  if (params_.density && live_ > 1) ApplyDensity(dt);

  const float keep = std::max(0.0f, 1.0f - params_.damping * dt);
  const float maxMove = params_.motionLimitMultiplier * RestSpacing();
  const float maxSpeed = maxMove / dt;
  const float margin = params_.collisionDistanceMultiplier * RestSpacing();
  const float friction = 1.0f - std::clamp(params_.dynamicFriction, 0.0f, 1.0f);
  for (std::uint32_t i = 0; i < range; ++i) {
    if (!valid_[i]) continue;
    Vec3 v = (velocity_[i] + accel_[i] * dt) * keep;
    const float speed2 = LengthSq(v);
    if (speed2 > maxSpeed * maxSpeed) v *= maxSpeed / std::sqrt(speed2);
    Vec3 p = position_[i] + v * dt;
    Vec3 n;
    for (const Collider *c : colliders) {
      // Colliders act in turn on the same p, so a later one sees the earlier pushes. position_[i]
      // still holds the start of the move, which a mesh needs.
      if (!c->PushOut(&p, margin, &n, &position_[i])) continue;
      const float vn = Dot(v, n);
      // Only motion into the surface is changed. v = (1,-2,0) against n = (0,1,0) with friction
      // 0.95 and restitution 0.5 becomes (0.95,1,0).
      if (vn < 0) {
        const Vec3 tangent = v - n * vn;
        v = tangent * friction - n * (vn * params_.restitution);
      }
    }
    position_[i] = p;
    velocity_[i] = v;
  }
}

}  // namespace physics
