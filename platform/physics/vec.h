// Small value types of the physics core: vectors, quaternions and rigid
// poses. Units are the caller's (the programs use metres and seconds); y is
// up only by the callers' convention, the core has no preferred axis.
#pragma once

#include <cmath>

namespace physics {

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 &operator+=(const Vec3 &o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3 &operator-=(const Vec3 &o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3 &operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const Vec3 &o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vec3 &o) const { return !(*this == o); }
};

inline float Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSq(const Vec3 &v) { return Dot(v, v); }
inline float Length(const Vec3 &v) { return std::sqrt(Dot(v, v)); }
// The unit vector along v, or zero for a (nearly) zero vector.
inline Vec3 Normalized(const Vec3 &v) {
  const float l = Length(v);
  return l > 1e-20f ? v * (1.0f / l) : Vec3();
}
inline Vec3 Min(const Vec3 &a, const Vec3 &b) {
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vec3 Max(const Vec3 &a, const Vec3 &b) {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
inline bool IsFinite(const Vec3 &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Unit quaternion (x, y, z, w) for rotations.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  // Rotation by `radians` about `axis` (need not be unit length).
  static Quat FromAxisAngle(const Vec3 &axis, float radians) {
    const Vec3 a = Normalized(axis);
    const float s = std::sin(radians * 0.5f);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
  }

  Vec3 Rotate(const Vec3 &v) const {
    const Vec3 q(x, y, z);
    const Vec3 t = Cross(q, v) * 2.0f;
    return v + t * w + Cross(q, t);
  }
  Vec3 RotateInv(const Vec3 &v) const { return Conjugate().Rotate(v); }
  Quat Conjugate() const { return {-x, -y, -z, w}; }
  Quat operator*(const Quat &o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
};

// A rigid transform: first the rotation, then the translation.
struct Pose {
  Quat q;
  Vec3 p;

  Vec3 Apply(const Vec3 &v) const { return q.Rotate(v) + p; }
  Vec3 ApplyInv(const Vec3 &v) const { return q.RotateInv(v - p); }
  Pose operator*(const Pose &o) const { return {q * o.q, Apply(o.p)}; }
};

}  // namespace physics
