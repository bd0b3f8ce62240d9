// Scenes, stepping with the time accumulator, and the visual debugger.
#include "physx3_plugin.h"

#include <algorithm>
#include <cmath>

namespace qel3d {

px::PxScene *PhysX3::find_scene_object(int sceneId) {
  if (sceneId == 0) return default_scene_;
  for (auto &record : scenes_)
    if (record->id == sceneId) return record->scene;
  return nullptr;
}

int PhysX3::create_scene(bool gpu, float bounceThresholdVelocity) {
  return guarded("PhysX3::create_scene()", -1, [&] {
    if (!started_) return 0;
    // The record and its place first: nothing can fail once the SDK made
    // the scene.
    auto record = std::make_unique<SceneRecord>();
    scenes_.reserve(scenes_.size() + 1);
    px::PxSceneDesc desc(physics_->getTolerancesScale());
    desc.bounceThresholdVelocity = bounceThresholdVelocity;
    desc.gravity = px::Vec3(0, -9.81f, 0);
    if (gpu && cuda_) desc.gpuDispatcher = cuda_->getGpuDispatcher();
    // Released with its scene; nothing else would ever release it.
    Held<px::PxDefaultCpuDispatcher> dispatcher(px::PxDefaultCpuDispatcherCreate(dispatcher_threads_));
    if (!dispatcher) trace_error("PhysX3::create_scene(): PxDefaultCpuDispatcherCreate failed.");
    desc.cpuDispatcher = dispatcher.get();
    desc.flags |= px::eENABLE_ACTIVETRANSFORMS;
    desc.defaultFilterShader = true;

    px::PxScene *scene = physics_->createScene(desc);
    if (!scene) {
      trace_error("PhysX3::create_scene() failed.");
      return -1;
    }
    dispatcher_ = dispatcher.get();
    record->id = GenId();
    record->scene = scene;
    record->dispatcher = dispatcher.release();
    const int id = record->id;
    scenes_.push_back(std::move(record));
    accumulator_ = 0;
    if (!default_scene_) default_scene_ = scene;
    scene->setVisualizationParameter(px::PxVisualizationParameter::eJOINT_LOCAL_FRAMES, 1.0f);
    scene->setVisualizationParameter(px::PxVisualizationParameter::eJOINT_LIMITS, 1.0f);
    return id;
  });
}

void PhysX3::release_scene_record(SceneRecord &record) {
  if (record.scene == default_scene_) default_scene_ = nullptr;
  if (record.scene) record.scene->release();
  record.scene = nullptr;
  // The scene has waited for its last step: its workers are idle.
  if (record.dispatcher == dispatcher_) dispatcher_ = nullptr;
  if (record.dispatcher) record.dispatcher->release();
  record.dispatcher = nullptr;
}

bool PhysX3::release_scene(int sceneId) {
  px::PxScene *target = nullptr;
  if (sceneId < 1) {
    if (!default_scene_) return false;
    target = default_scene_;
  }
  for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
    if ((target && (*it)->scene == target) || (!target && (*it)->id == sceneId)) {
      release_scene_record(**it);
      scenes_.erase(it);
      return true;
    }
  }
  if (target) {
    // A default scene without a record (not made here): released alone.
    target->release();
    default_scene_ = nullptr;
    return true;
  }
  return false;
}

bool PhysX3::release_all_scenes() {
  for (auto &record : scenes_) release_scene_record(*record);
  scenes_.clear();
  default_scene_ = nullptr;
  return true;
}

void *PhysX3::get_scene(int sceneId) {
  for (auto &record : scenes_)
    if (record->id == sceneId && sceneId != 0) return record.get();
  return nullptr;
}

bool PhysX3::set_scene_gravity(int sceneId, float x, float y, float z) {
  px::PxScene *scene = find_scene_object(sceneId);
  if (!scene) return false;
  scene->setGravity(px::Vec3(x, y, z));
  return true;
}

bool PhysX3::run_simulation(int sceneId, float elapsed, float step) {
  px::PxScene *scene = find_scene_object(sceneId);
  if (!scene) return false;
  // One time that is not a number, negative or infinite would make the
  // accumulator such for good, and every later call would step (or none).
  if (!std::isfinite(elapsed) || elapsed < 0 || !std::isfinite(step) || step <= 0) {
    if (!refused_time_traced_)
      trace_error("PhysX3::run_simulation(): elapsed %g s, step %g s refused (a finite elapsed of 0 or more and a "
                  "finite step above 0 are taken).",
                  static_cast<double>(elapsed), static_cast<double>(step));
    refused_time_traced_ = true;
    return false;
  }
  accumulator_ += elapsed;
  if (accumulator_ < step) return false;
  accumulator_ -= step;
  if (!scratch_) {
    scratch_ = AlignedNew_u32(kScratchWordCount, 16, &scratch_raw_);
    scratch_words_ = scratch_ ? kScratchWordCount : 0;
  }
  return guarded("PhysX3::run_simulation()", false, [&] {
    scene->simulate(step, nullptr, scratch_, scratch_words_ * 4, true);
    if (cuda_) {
      px::PxGpuDispatcher *gpu = cuda_->getGpuDispatcher();
      if (gpu && gpu->hasCudaContextFailed()) trace_warning("GPU PhysX - CUDA context failure detected.");
    }
    return scene->fetchResults(true);
  });
}

bool PhysX3::connect_visual_debugger(const char *host, int port) {
  if (!physics_ || !physics_->getPvdConnectionManager() || !host || port <= 0) return false;
  // A transport would connect here (500 ms time-out; debug, profile and
  // memory information); this build has none.
  return debugger_ != nullptr;
}

bool PhysX3::disconnect_visual_debugger() {
  debugger_ = nullptr;
  return true;
}

}  // namespace qel3d
