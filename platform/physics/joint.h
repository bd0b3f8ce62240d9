// Joints between two rigid bodies (or a body and the world) kept as
// records: their type, frames and limits are stored and read back; the
// solver does not act on them.
#pragma once

#include <limits>

#include "collider.h"
#include "live_objects.h"
#include "vec.h"

namespace physics {

enum class JointType { Spherical = 0, Revolute = 1, Fixed = 2, Distance = 3, Prismatic = 4, D6 = 5 };

struct JointLimits {
  // Distance joints (m).
  float minDistance = 0, maxDistance = 0;
  bool minDistanceEnabled = false, maxDistanceEnabled = false;
  float tolerance = 0;
  // Prismatic joints: a linear limit pair (m).
  float lower = 0, upper = 0, linearContactDistance = 0, linearBounceThreshold = 0;
  bool linearLimitEnabled = false;
  // Spherical joints: a limit cone (radians).
  float coneY = 0, coneZ = 0, coneContactDistance = 0, coneBounceThreshold = 0;
  bool coneLimitEnabled = false;
  // Revolute joints: a velocity drive (rad/s).
  float driveVelocity = 0;
  bool driveEnabled = false;
  float breakForce = std::numeric_limits<float>::max();
  float breakTorque = std::numeric_limits<float>::max();
};

class Joint : public LiveObject {
 public:
  JointType type = JointType::Spherical;
  const Collider *body[2] = {nullptr, nullptr};  // null: the world
  Pose frame[2];                                 // in each body's frame
  JointLimits limits;
};

}  // namespace physics
