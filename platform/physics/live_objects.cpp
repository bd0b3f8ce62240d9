/*
 * Keeps one process-wide atomic tally that construction, copying included, raises and destruction
 * lowers, so balanced lifetimes cancel out.
 */
#include "live_objects.h"

#include <atomic>

namespace physics {
namespace {
std::atomic<int> g_liveObjects{0};
}  // namespace

int LiveObjectCount() { return g_liveObjects.load(); }

LiveObject::LiveObject() { ++g_liveObjects; }
LiveObject::LiveObject(const LiveObject &) { ++g_liveObjects; }
LiveObject::~LiveObject() { --g_liveObjects; }

}  // namespace physics
