/*
 * Moves the particles of a cloth, keeping velocity only as the gap between x_ and prev_, so code
 * that writes positions also decides the speed carried into the next step. A zero in w_ shields a
 * particle from integration, constraints and contacts; pinning and attaching set it, and releasing
 * restores the value kept in meshW_. Step integrates first, then places the attachments, so that
 * the constraints pull towards their new positions, and resolves contacts last, so that no
 * constraint drags a particle back in afterwards.
 */
#include "cloth.h"

#include <algorithm>
#include <cmath>

namespace physics {

Cloth::Cloth(std::shared_ptr<const ClothMesh> mesh, const Pose &pose, const ClothParams &params)
    : mesh_(std::move(mesh)), params_(params) {
  const std::size_t n = mesh_->VertexCount();
  x_.resize(n);
  for (std::size_t i = 0; i < n; ++i) x_[i] = pose.Apply(mesh_->RestPositions()[i]);
  // Equal positions mean the cloth starts at rest.
  prev_ = x_;
  accel_.resize(n);
  // Each particle carries a third of the area of its triangles.
  std::vector<float> area(n, 0.0f);
  const std::vector<std::uint32_t> &tri = mesh_->Triangles();
  const std::vector<Vec3> &rest = mesh_->RestPositions();
  for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
    const float a = 0.5f * Length(Cross(rest[tri[t + 1]] - rest[tri[t]], rest[tri[t + 2]] - rest[tri[t]]));
    for (int k = 0; k < 3; ++k) area[tri[t + k]] += a / 3;
  }
  meshW_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Zero density, or a vertex without triangle area, falls back to mass 1, which avoids a
    // division by zero. The mesh's own mass multiplies this one: density 2 and area 0.5 give 1, so
    // a mesh inverse mass of 0.25 stays 0.25. A mesh inverse mass of 0 stays immovable.
    const float mass = params_.density > 0 && area[i] > 0 ? params_.density * area[i] : 1.0f;
    meshW_[i] = mesh_->InverseMasses()[i] > 0 ? mesh_->InverseMasses()[i] / mass : 0.0f;
  }
  w_ = meshW_;
}

// Without `alsoPrevious` the jump counts as motion: 0.1 m with a step of 0.01 s reads as 10 m/s.
// Pinned and attached vertices return to their targets in the next Step.
void Cloth::SetPositions(const Vec3 *positions, std::size_t count, bool alsoPrevious) {
  count = std::min(count, x_.size());
  for (std::size_t i = 0; i < count; ++i) {
    x_[i] = positions[i];
    if (alsoPrevious) prev_[i] = positions[i];
  }
}

// A vertex has at most one attachment, because Pin and AttachToCollider replace the entry found
// here instead of adding a second. Returns -1 if there is none.
int Cloth::FindAttachment(std::size_t i) const {
  for (std::size_t a = 0; a < attachments_.size(); ++a)
    if (attachments_[a].vertex == i) return static_cast<int>(a);
  return -1;
}

bool Cloth::Pin(std::size_t i, const Vec3 &world) {
  if (i >= x_.size()) return false;
  const int a = FindAttachment(i);
  const Attachment pin{static_cast<std::uint32_t>(i), nullptr, world};
  if (a >= 0)
    attachments_[a] = pin;
  else
    attachments_.push_back(pin);
  w_[i] = 0;
  x_[i] = prev_[i] = world;
  return true;
}

// Leaves prev_ alone, so a vertex released from a moving collider keeps the motion of its last
// step. A vertex the mesh itself fixes stays fixed, as its meshW_ is 0.
bool Cloth::Free(std::size_t i) {
  if (i >= x_.size()) return false;
  const int a = FindAttachment(i);
  if (a >= 0) attachments_.erase(attachments_.begin() + a);
  w_[i] = meshW_[i];
  return true;
}

int Cloth::AttachToCollider(const Collider *collider, float margin) {
  if (!collider) return 0;
  int attached = 0;
  for (std::size_t i = 0; i < x_.size(); ++i) {
    if (!collider->Contains(x_[i], margin)) continue;
    // Stored in the collider's own frame; Step maps it back through the pose of that moment, so
    // the cloth does not jump when attached.
    const Attachment at{static_cast<std::uint32_t>(i), collider, collider->GetPose().ApplyInv(x_[i])};
    const int a = FindAttachment(i);
    if (a >= 0)
      attachments_[a] = at;
    else
      attachments_.push_back(at);
    w_[i] = 0;
    ++attached;
  }
  return attached;
}

void Cloth::DetachCollider(const Collider *collider) {
  // Runs backwards so that erasing shifts only entries already visited.
  for (std::size_t a = attachments_.size(); a-- > 0;) {
    if (attachments_[a].collider != collider) continue;
    w_[attachments_[a].vertex] = meshW_[attachments_[a].vertex];
    attachments_.erase(attachments_.begin() + a);
  }
}

void Cloth::SetMotionConstraints(float radius) {
  motionRadius_ = radius;
  if (radius < 0) return;
  // The centres are a snapshot in world space and do not follow the cloth. Radius 0 holds each
  // free particle at its centre during the solver passes.
  motionCentre_ = x_;
}

bool Cloth::AddCollisionPlane(const Vec3 &normal, float distance) {
  if (planeCount_ >= kMaxCollisionPlanes || LengthSq(normal) == 0) return false;
  // Only the normal is scaled, so `distance` is in metres along the unit normal: (0, 2, 0) with
  // distance 1 is the plane y = 1.
  planeNormal_[planeCount_] = Normalized(normal);
  planeDistance_[planeCount_] = distance;
  ++planeCount_;
  return true;
}

// Moves both ends along their line, shared by inverse mass. With length 1.2, rest 1, stiffness 1
// and equal weights each end moves 0.1; if one end has weight 0 the other moves the full 0.2. Two
// fixed ends, or ends that coincide and so give no direction, are left alone.
void Cloth::Project(const DistanceConstraint &c, float stiffness) {
  const float wa = w_[c.a], wb = w_[c.b];
  const float wsum = wa + wb;
  if (wsum <= 0) return;
  const Vec3 d = x_[c.b] - x_[c.a];
  const float len = Length(d);
  if (len < 1e-9f) return;
  const Vec3 corr = d * (stiffness * (len - c.rest) / (len * wsum));
  x_[c.a] += corr * wa;
  x_[c.b] -= corr * wb;
}

// Planes and colliders act in turn on the position the previous one left; friction then uses the
// normal of the last contact only.
void Cloth::Collide(std::size_t i, const std::vector<Collider *> &colliders) {
  Vec3 n;
  bool hit = false;
  Vec3 contactNormal;
  for (int p = 0; p < planeCount_; ++p) {
    const float d = Dot(planeNormal_[p], x_[i]) - planeDistance_[p];
    if (d < params_.thickness) {
      x_[i] += planeNormal_[p] * (params_.thickness - d);
      contactNormal = planeNormal_[p];
      hit = true;
    }
  }
  for (const Collider *c : colliders) {
    if (c->PushOut(&x_[i], params_.thickness, &n, &prev_[i])) {
      contactNormal = n;
      hit = true;
    }
  }
  if (!hit) return;
  // Friction: the sliding part of this step's motion shrinks; no bounce.
  const Vec3 d = x_[i] - prev_[i];
  const Vec3 slide = d - contactNormal * Dot(d, contactNormal);
  const float keep = 1.0f - std::clamp(params_.friction, 0.0f, 1.0f);
  // Changes the previous position, not the current one, so friction shows in the next step's
  // velocity. Motion along the normal is dropped, and with friction 0.5 a slide of 0.04 m carries
  // on as 0.02 m.
  prev_[i] = x_[i] - slide * keep;
}

void Cloth::Step(float dt, const Vec3 &gravity, const std::vector<Collider *> &colliders) {
  // Written this way round so that a NaN dt is refused too.
  if (!(dt > 0) || x_.empty()) return;
  const std::size_t n = x_.size();
  // The power makes the loss depend on time, not on the step count: damping 0.1 at 60 steps per
  // second keeps about 0.998 per step, which is 0.9 after a second.
  const float keep = std::pow(1.0f - std::clamp(params_.damping, 0.0f, 0.999f), dt);
  const Vec3 base = (params_.gravity ? gravity : Vec3()) + params_.externalAcceleration;
  const Vec3 wind = params_.windAcceleration;
  for (std::size_t i = 0; i < n; ++i) accel_[i] = base;
  if (LengthSq(wind) > 0) {
    // A quarter of the wind pushes everywhere, the rest along each face's
    // normal, so that a flag edge-on to the wind still ripples.
    const std::vector<std::uint32_t> &tri = mesh_->Triangles();
    for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
      const std::uint32_t a = tri[t], b = tri[t + 1], c = tri[t + 2];
      const Vec3 nrm = Normalized(Cross(x_[b] - x_[a], x_[c] - x_[a]));
      // The sign of the normal cancels out, so winding does not matter. A face square to the wind
      // gets all of it, an edge-on face a quarter, and each corner takes a third. Six square faces
      // give a vertex 6 / 3 * 0.5 = 1 times the wind after the scaling below.
      const Vec3 f = (wind * 0.25f + nrm * (0.75f * Dot(nrm, wind))) * (1.0f / 3.0f);
      accel_[a] += f;
      accel_[b] += f;
      accel_[c] += f;
    }
    // Vertices share several faces: scale back to about one face's push.
    // (A flag vertex touches up to six triangles.)
    for (std::size_t i = 0; i < n; ++i) accel_[i] = base + (accel_[i] - base) * 0.5f;
  }
  const float dt2 = dt * dt;
  for (std::size_t i = 0; i < n; ++i) {
    if (w_[i] == 0) continue;
    const Vec3 v = (x_[i] - prev_[i]) * keep;
    prev_[i] = x_[i];
    x_[i] += v + accel_[i] * dt2;
  }
  for (const Attachment &a : attachments_) {
    const Vec3 target = a.collider ? a.collider->GetPose().Apply(a.local) : a.local;
    // Integration skipped this vertex, so the old position is saved here; Velocity then reports
    // the collider's motion, and zero for a resting pin.
    prev_[a.vertex] = x_[a.vertex];
    x_[a.vertex] = target;
  }
  const int iterations = std::max(1, params_.solverIterations);
  // Spreads the stiffness over the passes so that the total does not depend on their number: 0.5
  // over 5 passes is about 0.129 each, and 0.871 to the fifth leaves half the error.
  const float stretch = 1.0f - std::pow(1.0f - std::clamp(params_.stretchStiffness, 0.0f, 1.0f),
                                        1.0f / iterations);
  const float bend = 1.0f - std::pow(1.0f - std::clamp(params_.bendStiffness, 0.0f, 1.0f),
                                     1.0f / iterations);
  const std::vector<DistanceConstraint> &stretchList = mesh_->Stretch();
  const std::vector<DistanceConstraint> &bendList = mesh_->Bend();
  for (int it = 0; it < iterations; ++it) {
    for (const DistanceConstraint &c : stretchList) Project(c, stretch);
    if (params_.bending && bend > 0)
      for (const DistanceConstraint &c : bendList) Project(c, bend);
    // Inside the loop, so that later passes spread the effect of the clamp to neighbours. A
    // particle outside its sphere moves to the nearest point on the surface.
    if (motionRadius_ >= 0) {
      for (std::size_t i = 0; i < n; ++i) {
        if (w_[i] == 0) continue;
        const Vec3 d = x_[i] - motionCentre_[i];
        const float l2 = LengthSq(d);
        if (l2 > motionRadius_ * motionRadius_)
          x_[i] = motionCentre_[i] + d * (motionRadius_ / std::sqrt(l2));
      }
    }
  }
  if (planeCount_ > 0 || !colliders.empty())
    for (std::size_t i = 0; i < n; ++i)
      if (w_[i] != 0) Collide(i, colliders);
  // Velocity divides the last displacement by this, so it must belong to the step that produced x_
  // and prev_.
  lastDt_ = dt;
}

void Cloth::ComputeNormals(Vec3 *out) const {
  const std::size_t n = x_.size();
  for (std::size_t i = 0; i < n; ++i) out[i] = Vec3();
  const std::vector<std::uint32_t> &tri = mesh_->Triangles();
  for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
    const std::uint32_t a = tri[t], b = tri[t + 1], c = tri[t + 2];
    const Vec3 f = Cross(x_[b] - x_[a], x_[c] - x_[a]);  // length: twice the area
    out[a] += f;
    out[b] += f;
    out[c] += f;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = Normalized(out[i]);
}

}  // namespace physics
