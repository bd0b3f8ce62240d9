// Repeated load and unload: nothing stays behind, also when the engine's
// scripts never called stop.
#include "plugin_fixture.h"
#include "test_support/progress_wait.h"

#include <tlhelp32.h>

namespace physx3_test {
namespace {

// Counts this process's threads and the SDK objects inside the DLL around plug-in work, and
// expects both to return to where they began. One test loads the DLL, fills two scenes, steps them
// and destroys the plug-in without stop, fifty times over; the other releases a single scene while
// the plug-in stays started. Baselines are taken before the work, and the final thread counts go
// through SettledThreadCount.
int ProcessThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  // Thread32First fails unless dwSize is set beforehand. The snapshot holds the threads of the
  // whole system, so the loop filters by owner.
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// Joined threads may still be listed for a moment: the count, once it has
// reached `expected` or stopped changing (see progress_wait.h).
int SettledThreadCount(int expected) {
  int count = ProcessThreadCount();
  test_support::Patience patience("the thread count " + std::to_string(expected));
  while (count != expected && patience.goOn(static_cast<uint64_t>(count))) {
    Sleep(20);
    count = ProcessThreadCount();
  }
  return count;
}

TEST(PluginLifecycle, FiftyLoadsWithoutStopLeaveNoThreadsOrObjects) {
  SetEnvironmentVariableA(px::kPxFailVariable, nullptr);
  const int threadsBefore = ProcessThreadCount();
  ASSERT_GT(threadsBefore, 0);
  for (int cycle = 0; cycle < 50; ++cycle) {
    PluginModule module;
    ASSERT_TRUE(module.loaded());
    // Read through the DLL's own export, so both readings have to happen while this cycle's module
    // is loaded; it is unloaded when the loop body ends.
    const int objectsBefore = module.live_objects();
    qel3d::Plugin *plugin = module.create();
    ASSERT_NE(plugin, nullptr);
    auto *physx = static_cast<qel3d::PhysX3 *>(plugin);
    ASSERT_TRUE(physx->start());
    const int first = physx->create_scene(false, 0.2f);
    const int second = physx->create_scene(false, 0.5f);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int material = physx->create_material(0.5f, 0.5f, 0.5f);
    ASSERT_GT(physx->create_plane(second, 0, 1, 0, 0, material), 0);
    ASSERT_GT(physx->create_sphere(second, 1, 0, 5, 0, 1, material), 0);
    ASSERT_GT(physx->create_particle_fluid(first, 200, false, 0.2f, 200, 150, true), 0);
    if (cycle == 0) {
      // The first cycle proves that the workers exist at all: two scenes add at least 8 threads,
      // so the final comparison means something.
      EXPECT_GE(ProcessThreadCount(), threadsBefore + 8);  // 4 workers per scene
    }
    for (int i = 0; i < 4; ++i) {
      physx->run_simulation(first, 0.01f, 0.01f);
      physx->run_simulation(second, 0.01f, 0.01f);
    }
    EXPECT_EQ(module.destroy(plugin), 1);  // without stop
    ASSERT_EQ(module.live_objects(), objectsBefore) << "cycle " << cycle;
  }
  EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
}

TEST(PluginLifecycle, EachScenesDispatcherEndsWithItsScene) {
  PluginModule module;
  ASSERT_TRUE(module.loaded());
  qel3d::Plugin *plugin = module.create();
  auto *physx = static_cast<qel3d::PhysX3 *>(plugin);
  ASSERT_TRUE(physx->start());
  const int threadsBefore = ProcessThreadCount();
  const int scene = physx->create_scene(false, 0.2f);
  // The started plug-in is already in the baseline, so the 4 extra threads belong to the scene.
  EXPECT_EQ(ProcessThreadCount(), threadsBefore + 4);
  EXPECT_TRUE(physx->run_simulation(scene, 0.02f, 0.01f));
  EXPECT_TRUE(physx->release_scene(scene));
  EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
  EXPECT_TRUE(physx->stop());
  EXPECT_EQ(module.destroy(plugin), 1);
}

}  // namespace
}  // namespace physx3_test
