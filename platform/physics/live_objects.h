// The count of core objects alive in the process: worlds, colliders,
// meshes, cloths, fluids, emitters and joints each add one while they
// exist. Callers that own core objects (the façades, their tests) compare
// the count before creating and after releasing to find leaks.
//
// Any thread; the count is atomic.
#pragma once

namespace physics {

int LiveObjectCount();

// Base of every counted core object (also counted when copied).
class LiveObject {
 protected:
  LiveObject();
  LiveObject(const LiveObject &);
  LiveObject &operator=(const LiveObject &) = default;
  ~LiveObject();
};

}  // namespace physics
