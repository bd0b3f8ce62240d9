// The plug-in through its exported create function, as the engine drives it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "qel3d_mesh.h"

namespace physx3_test {
namespace {

// Drives the plug-in object loaded from the DLL and compares return values, log lines, SDK state
// and live object counts with expected ones, often from tables. Tests on the PluginTest fixture
// get a fresh object and log but call start themselves; ids from the create calls feed the later
// calls, and records from get_actor or get_joint show state that the interface does not return.
// Creation failures and a CUDA device are simulated by environment variables held in a
// ScopedVariable, so the guard has to be alive during the call it should influence. Log text
// accumulates over a test, which matters wherever one test looks for several lines.
const qel3d::vec4 kIdentity{0, 0, 0, 1};
const qel3d::vec3 kOrigin{0, 0, 0};

// A flat grid of n x n vertices (spacing 1) in the xz plane at height y.
void MakeGrid(qel3d::MeshData *mesh, int n, int indexSize, int components, float y) {
  // ASSERT needs a void function and leaves only this helper when it fails; the calling test goes
  // on. For n = 4 this allocates 16 vertices and 3 x 3 x 2 = 18 triangles.
  ASSERT_TRUE(mesh->allocate(n * n, (n - 1) * (n - 1) * 2, indexSize, components));
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) mesh->set_vertex_position(z * n + x, {float(x), y, float(z), 1.0f});
  int f = 0;
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      // Vertex a + 1 is the neighbour in x and a + n the one in z. With n = 4, z = 1 and x = 2, a
      // is 6 and the cell gives the triangles (6, 10, 7) and (7, 10, 11). Both wind the same way,
      // with their right-handed normal along +y; a changed order in one of them would turn its
      // normal over.
      const int a = z * n + x;
      mesh->set_face(f++, a, a + n, a + 1);
      mesh->set_face(f++, a + 1, a + n, a + n + 1);
    }
}

TEST(PluginExports, DestroyOfNullIsZeroAndTheDescriptorIsSet) {
  PluginModule module;
  ASSERT_TRUE(module.loaded());
  // Null gives 0 and a real object gives 1, so a caller can tell from the result whether something
  // was destroyed.
  EXPECT_EQ(module.destroy(nullptr), 0);
  qel3d::Plugin *plugin = module.create();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->get_name(), "QEL3D_Plugin_PhysX3");
  EXPECT_STREQ(plugin->get_description(), "NVIDIA PhysX3 plugin for qel3d.");
  EXPECT_STREQ(plugin->get_build_info(), "BUILD_DATE: [Nov 12 2013] - BUILD_TIME: [16:41:50]");
  EXPECT_EQ(plugin->get_type(), 11);
  // The -1 values show up if get_version leaves an output unwritten: untouched, the sum below
  // would be -111. Version 0.1.0 gives 0 + 10 + 0 = 10.
  int major = -1, minor = -1, patch = -1;
  plugin->get_version(&major, &minor, &patch);
  EXPECT_EQ(major * 100 + minor * 10 + patch, 10);
  EXPECT_EQ(module.destroy(plugin), 1);
}

// ---- start and stop ----

TEST_F(PluginTest, StartWithoutTheRegistryKeyAndWithoutCuda) {
  // The result is not checked because a key that is already absent serves the test equally well.
  // With no key to read, start still succeeds and the version stays 0.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies");
  EXPECT_EQ(plugin_->create_scene(false, 0.2f), 0);  // not started
  ASSERT_TRUE(plugin_->start());
  EXPECT_EQ(plugin_->get_physx_version(), 0u);
  EXPECT_FALSE(Logged("PhysX version detected"));
  // The lack of a CUDA device is logged as an error, yet start returns true and the plug-in runs
  // on the CPU. The GPU getters below then answer with null, 0 or false.
  EXPECT_TRUE(Logged("[ERROR] qel3d::PhysX3 plugin - GPU PhysX init failed, unable to create a CUDA context manager."));
  EXPECT_TRUE(Logged("[INFO] qel3d::PhysX3 plugin - started ok."));
  EXPECT_FALSE(plugin_->gpu_is_supported());
  EXPECT_EQ(plugin_->gpu_get_name(), nullptr);
  EXPECT_EQ(plugin_->gpu_get_num_multiprocessors(), 0);
  EXPECT_EQ(plugin_->gpu_get_clock_frequency_khz(), 0);
  EXPECT_EQ(plugin_->gpu_get_memory_size_kb(), 0);
  EXPECT_FALSE(plugin_->gpu_is_dedicated());
  // Without a device the answer is false for each name, whether it is a full model name, the empty
  // string or the incomplete SM3. The null name after the loop must be answered as well.
  for (const char *sm : {"SM10", "SM12", "SM13", "SM20", "SM30", "SM35", "SM50", "", "SM3"})
    EXPECT_FALSE(plugin_->gpu_supports_sm(sm)) << sm;
  EXPECT_FALSE(plugin_->gpu_supports_sm(nullptr));
  EXPECT_TRUE(plugin_->stop());
  EXPECT_TRUE(Logged("[INFO] qel3d::PhysX3 plugin - stopped ok."));
}

TEST_F(PluginTest, TheRegistryVersionIsRead) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The log prints the value in decimal: 0x09130814 is 152242196, the number looked for at the end
  // of the test.
  const DWORD version = 0x09130814;
  RegSetValueExA(key, "PhysX Version", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&version), sizeof version);
  RegCloseKey(key);
  ASSERT_TRUE(plugin_->start());
  // Deleted right after start, so that the version checked below is the one the plug-in kept from
  // start, and later tests do not find the key.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies");
  EXPECT_EQ(plugin_->get_physx_version(), 0x09130814u);
  EXPECT_TRUE(Logged("PhysX version detected (Windows): 152242196"));
}

TEST_F(PluginTest, ACudaDeviceOnlyWhenTheTestSwitchSaysSo) {
  // Has to be set before start, which creates the CUDA context manager, and stays set until the
  // test ends. SetUp cleared it, so other tests run without a device.
  ScopedVariable cuda(px::kPxCudaVariable, "1");
  ASSERT_TRUE(plugin_->start());
  EXPECT_TRUE(plugin_->gpu_is_supported());
  EXPECT_NE(plugin_->gpu_get_name(), nullptr);
  // The getter counts in kilobytes, the log in megabytes: 2048 x 1024 = 2097152 KB is logged as
  // 2048MB.
  EXPECT_EQ(plugin_->gpu_get_memory_size_kb(), 2048 * 1024);
  EXPECT_TRUE(plugin_->gpu_supports_sm("SM30"));
  EXPECT_FALSE(plugin_->gpu_supports_sm("SM35"));
  // SM31 is not one of the model names used here. It must give false, not the answer of its
  // neighbour SM30.
  EXPECT_FALSE(plugin_->gpu_supports_sm("SM31"));
  EXPECT_TRUE(Logged("GPU PhysX init ok (valid CUDA context manager)."));
  EXPECT_TRUE(Logged("GPU PhysX - CUDA device memory size: 2048MB"));
  EXPECT_TRUE(Logged("GPU PhysX - SM30(GK100):YES"));
  EXPECT_TRUE(Logged("GPU PhysX - SM35(GK110):NO"));
  const int scene = plugin_->create_scene(true, 0.2f);
  EXPECT_GT(scene, 0);
  EXPECT_TRUE(plugin_->run_simulation(scene, 0.02f, 0.01f));
}

// Each injected failure: what start (and create_scene) returns and the line
// it logs.
TEST_F(PluginTest, InjectedCreationFailures) {
  struct Case {
    const char *fail;
    bool started;
    int scene;  // create_scene result after start: 1 for "an id"
    const char *line;
  };
  // The first three failures make start return false, so create_scene answers 0 as on a plug-in
  // that is not started. Extensions and dispatcher failures are logged but survived: a scene is
  // still created and can be stepped. A failure of the scene itself gives -1 on a started plug-in,
  // which keeps the two kinds of refusal apart.
  const Case cases[] = {
      {"foundation", false, 0, "[ERROR] qel3d::PhysX3 plugin - unable to create a PxFoundation instance."},
      {"physics", false, 0, "[ERROR] qel3d::PhysX3 plugin - unable to create a PxPhysics instance."},
      {"cooking", false, 0, "[ERROR] qel3d::PhysX3 plugin - unable to create a PxCooking instance."},
      {"extensions", true, 1, "[ERROR] qel3d::PhysX3 plugin - unable to initialize extensions SDK."},
      {"dispatcher", true, 1,
       "[ERROR] qel3d::PhysX3 plugin - PhysX3::create_scene(): PxDefaultCpuDispatcherCreate failed."},
      {"scene", true, -1, "[ERROR] qel3d::PhysX3 plugin - PhysX3::create_scene() failed."},
  };
  const int before = module_.live_objects();
  for (const Case &c : cases) {
    // Lives for one pass of the loop, so it covers both start and create_scene, and the variable
    // is cleared again before the next case sets its own.
    ScopedVariable fail(px::kPxFailVariable, c.fail);
    EXPECT_EQ(plugin_->start(), c.started) << c.fail;
    const int scene = plugin_->create_scene(false, 0.2f);
    // Ids are not fixed numbers, so a positive one is reduced to 1 for the comparison; 0 and -1
    // are compared as they are.
    EXPECT_EQ(scene > 0 ? 1 : scene, c.scene) << c.fail;
    if (scene > 0) {
      EXPECT_TRUE(plugin_->run_simulation(scene, 0.02f, 0.01f)) << c.fail;
    }
    // The log still holds the lines of earlier cases. The search is conclusive because each case
    // has a different line.
    EXPECT_TRUE(Logged(c.line)) << c.fail;
    // stop succeeds even after a start that failed, and has to release whatever that start had
    // already made. The object count on the next line checks this for each stage of failure.
    EXPECT_TRUE(plugin_->stop());
    EXPECT_EQ(module_.live_objects(), before) << c.fail;
  }
  // This failure needs both variables: with a device present the plug-in gets as far as the
  // context manager, which is then not valid. start still returns true, only without GPU support.
  ScopedVariable cuda(px::kPxCudaVariable, "1");
  ScopedVariable fail(px::kPxFailVariable, "cuda_context");
  EXPECT_TRUE(plugin_->start());
  EXPECT_FALSE(plugin_->gpu_is_supported());
  EXPECT_TRUE(Logged("[ERROR] qel3d::PhysX3 plugin - GPU PhysX init failed, CUDA context manager not valid."));
}

TEST_F(PluginTest, StartStopStart) {
  const int before = module_.live_objects();
  // The second round shows that a stopped object can be started again and that nothing of the
  // first round is left over in the count.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(plugin_->start());
    EXPECT_TRUE(plugin_->is_started());
    const int scene = plugin_->create_scene(false, 0.5f);
    EXPECT_GT(scene, 0);
    const int material = plugin_->create_material(0.5f, 0.5f, 0.5f);
    EXPECT_GT(plugin_->create_sphere(scene, 1, 0, 5, 0, 1, material), 0);
    EXPECT_TRUE(plugin_->stop());
    EXPECT_FALSE(plugin_->is_started());
    // After stop the object behaves as before its first start: creating a scene gives 0, and the
    // old scene id no longer leads to anything.
    EXPECT_EQ(plugin_->create_scene(false, 0.5f), 0);
    EXPECT_EQ(plugin_->get_scene(scene), nullptr);
    // The scene, the material and the sphere were never released one by one; stop alone has to
    // bring the count back.
    EXPECT_EQ(module_.live_objects(), before);
  }
}

// ---- scenes and stepping ----

TEST_F(PluginTest, TheAccumulatorStepsOncePerCallAtMost) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  ASSERT_GT(scene, 0);
  struct Case {
    float elapsed, step;
    bool results[4];
    float accumulatorAfter;
  };
  // Each call adds the elapsed time, and takes one step off if the sum has reached it. In the
  // first row 0.008 is too little, 0.016 is exactly enough and leaves 0, and so on in turn. In the
  // second row each call steps once and carries 0.034 over, so 4 x 0.034 = 0.136 remains; the
  // backlog is not caught up within one call. Zero elapsed time is accepted but never reaches a
  // step.
  const Case cases[] = {
      {0.008f, 0.016f, {false, true, false, true}, 0.0f},
      {0.05f, 0.016f, {true, true, true, true}, 4 * (0.05f - 0.016f)},
      {0.005f, 0.01f, {false, true, false, true}, 0.0f},
      {0.0f, 0.01f, {false, false, false, false}, 0.0f},
  };
  for (const Case &c : cases) {
    // The scene made before the loop goes in the first pass. From here on its id is stale, which
    // is why the calls below use the new one.
    plugin_->release_all_scenes();
    const int id = plugin_->create_scene(false, 0.2f);  // resets the accumulator
    ASSERT_GT(id, 0);
    for (int call = 0; call < 4; ++call)
      EXPECT_EQ(plugin_->run_simulation(id, c.elapsed, c.step), c.results[call])
          << c.elapsed << "/" << c.step << " call " << call;
    // The tolerance absorbs the float rounding of repeated adding and subtracting.
    EXPECT_NEAR(plugin_->time_accumulator(), c.accumulatorAfter, 1e-5f) << c.elapsed << "/" << c.step;
  }
  EXPECT_FALSE(plugin_->run_simulation(12345, 1.0f, 0.01f));  // no such scene
}

TEST_F(PluginTest, TheDefaultSceneIsReleasedOnce) {
  ASSERT_TRUE(plugin_->start());
  const int first = plugin_->create_scene(false, 0.2f);
  const int second = plugin_->create_scene(false, 0.2f);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  // Scene id 0 stands for the default scene, here the first one created.
  EXPECT_TRUE(plugin_->set_scene_gravity(0, 0, -1, 0));
  EXPECT_TRUE(plugin_->release_scene(0));
  // The default role does not pass on to the second scene: once the first is released, id 0 is
  // refused, although the second scene is still there and usable by its own id.
  EXPECT_FALSE(plugin_->set_scene_gravity(0, 0, -1, 0));
  EXPECT_FALSE(plugin_->release_scene(0));
  EXPECT_EQ(plugin_->get_scene(first), nullptr);
  EXPECT_NE(plugin_->get_scene(second), nullptr);
  EXPECT_TRUE(plugin_->set_scene_gravity(second, 0, -2, 0));
  EXPECT_TRUE(plugin_->release_all_scenes());
  EXPECT_FALSE(plugin_->release_scene(second));
}

// ---- materials, actors and shapes ----

TEST_F(PluginTest, TheActorKindTable) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  const int material = plugin_->create_material(0.5f, 0.5f, 0.5f);
  ASSERT_GT(material, 0);
  qel3d::MeshData mesh;
  MakeGrid(&mesh, 4, 32, 4, 1.0f);

  // The flags predict which groups of calls accept the kind. A plane and a static mesh are rigid
  // but not dynamic, so they can be moved but have no velocity or sleep state; cloth and particles
  // are neither.
  struct Kind {
    const char *name;
    int id;
    bool rigid, dynamic, cloth, particles;
  };
  // The actors are created while the table is being filled, in the order of the rows. The
  // kinematic mesh passes scene 0, the default, which is the same scene as in the other rows; its
  // argument 2 in place of 0 is what makes it kinematic instead of static.
  const Kind kinds[] = {
      {"plane", plugin_->create_plane(scene, 0, 1, 0, 0, material), true, false, false, false},
      {"sphere", plugin_->create_sphere(scene, 1, 0, 5, 0, 1, material), true, true, false, false},
      {"box", plugin_->create_box(scene, 1, 2, 3, 0, 8, 0, 1, material, 0, 0, 0), true, true, false, false},
      {"static mesh", plugin_->create_mesh(scene, &mesh, 0, 0, 0, 0, material), true, false, false, false},
      {"kinematic mesh", plugin_->create_mesh(0, &mesh, 0, 0, 0, 2, material), true, true, false, false},
      {"fluid", plugin_->create_particle_fluid(scene, 100, false, 0.2f, 200, 150, true), false, false, false, true},
      {"system", plugin_->create_particle_system(scene, 100, false, false), false, false, false, true},
      {"cloth", plugin_->create_cloth(false, scene, &mesh, kOrigin, kIdentity, {0, -1, 0}), false, false, true,
       false},
  };
  // Sized to the 100 particles of the fluid and the system, because a transfer needs a pool of
  // exactly the same count.
  qel3d::VertexPool pool;
  ASSERT_TRUE(pool.allocate(100, false));
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.name);
    ASSERT_GT(k.id, 0);
    EXPECT_NE(plugin_->get_actor(k.id), nullptr);
    // Filled with 9 so that a w of 1 afterwards can only have been written by the call.
    qel3d::vec4 position{9, 9, 9, 9};
    EXPECT_EQ(plugin_->actor_get_position(k.id, &position), k.rigid);
    if (k.rigid) {
      EXPECT_EQ(position.w, 1.0f);
    }
    EXPECT_EQ(plugin_->actor_set_position(k.id, {0, 3, 0}), k.rigid);
    EXPECT_EQ(plugin_->actor_set_transform(k.id, {0, 3, 0}, kIdentity), k.rigid);
    EXPECT_EQ(plugin_->actor_set_sleep_threshold(k.id, 0.5f), k.dynamic);
    float threshold = 0;
    EXPECT_EQ(plugin_->actor_get_sleep_threshold(k.id, &threshold), k.dynamic);
    EXPECT_FALSE(plugin_->actor_get_sleep_threshold(k.id, nullptr));
    EXPECT_EQ(plugin_->actor_set_linear_velocity(k.id, 1, 0, 0), k.dynamic);
    // Comes after the velocity call, which concerns a moving body, so that the sleep query below
    // finds the body at rest and reports 1. The -1 put there first proves that the query wrote its
    // output.
    EXPECT_EQ(plugin_->actor_put_to_sleep(k.id), k.dynamic);
    int sleeping = -1;
    EXPECT_EQ(plugin_->actor_is_sleeping(k.id, &sleeping), k.dynamic);
    if (k.dynamic) {
      EXPECT_EQ(sleeping, 1);
    }
    // Accepted for the dynamic kinds whether or not they were kinematic; for the kinematic mesh it
    // really changes the state.
    EXPECT_EQ(plugin_->actor_set_kinematic(k.id, false), k.dynamic);
    // Accepted for each kind in the table, cloth and particles included, unlike the type-bound
    // calls around it.
    EXPECT_TRUE(plugin_->actor_disable_gravity(k.id, true));
    EXPECT_EQ(plugin_->cloth_set_gpu(k.id, true), k.cloth);
    // Reports the setting made just before, not the presence of a device: SetUp switched CUDA off,
    // and the cloth still answers true.
    EXPECT_EQ(plugin_->cloth_is_gpu(k.id), k.cloth);
    EXPECT_EQ(plugin_->particle_system_set_gpu(k.id, true), k.particles);
    EXPECT_EQ(plugin_->particle_system_to_vertex_pool(k.id, &pool), k.particles);
  }
  // One step with the kinds side by side, after the loop has moved them and changed their
  // settings.
  EXPECT_TRUE(plugin_->run_simulation(scene, 0.02f, 0.01f));
  EXPECT_TRUE(plugin_->release_actor(kinds[1].id));
  EXPECT_FALSE(plugin_->release_actor(kinds[1].id));
  // Actor id 0 has no default meaning, in contrast to scene id 0.
  EXPECT_EQ(plugin_->get_actor(0), nullptr);
  EXPECT_TRUE(plugin_->release_all_actors());
  for (const Kind &k : kinds) EXPECT_EQ(plugin_->get_actor(k.id), nullptr) << k.name;
}

TEST_F(PluginTest, AnUnknownMaterialIsRefusedAndLogged) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  qel3d::MeshData mesh;
  MakeGrid(&mesh, 3, 16, 3, 0.0f);
  // No material has been created yet, so the id 4242 cannot belong to one. The scene is valid,
  // which leaves the material as the reason for the -1.
  EXPECT_EQ(plugin_->create_sphere(scene, 1, 0, 0, 0, 1, 4242), -1);
  EXPECT_TRUE(Logged("[ERROR] qel3d::PhysX3 plugin - PhysX3::create_sphere(): invalid material."));
  // Material 0 is refused like an unknown id; it does not select a default material.
  EXPECT_EQ(plugin_->create_plane(scene, 0, 1, 0, 0, 0), -1);
  EXPECT_TRUE(Logged("PhysX3::create_plane(): invalid material."));
  EXPECT_EQ(plugin_->create_mesh(scene, &mesh, 0, 0, 0, 0, 4242), -1);
  EXPECT_TRUE(Logged("PhysX3::create_mesh(): invalid material."));
  EXPECT_EQ(plugin_->create_box(scene, 1, 1, 1, 0, 0, 0, 1, 4242, 0, 0, 0), -1);
  const int material = plugin_->create_material(0.5f, 0.5f, 0.5f);
  EXPECT_NE(plugin_->get_material(material), nullptr);
  EXPECT_TRUE(plugin_->release_material(material));
  EXPECT_FALSE(plugin_->release_material(material));
  // The id was valid until the release above, so this checks that a stale id is refused too.
  EXPECT_EQ(plugin_->create_sphere(scene, 1, 0, 0, 0, 1, material), -1);
  // The inner call makes a fresh, valid material, so that only the unknown scene can cause the
  // refusal.
  EXPECT_EQ(plugin_->create_sphere(4242, 1, 0, 0, 0, 1, plugin_->create_material(1, 1, 1)), -1);  // no scene
}

TEST_F(PluginTest, MeshesOfBothIndexSizesAreCooked) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  const int material = plugin_->create_material(0.5f, 0.5f, 0.8f);
  for (int indexSize : {16, 32}) {
    qel3d::MeshData mesh;
    MakeGrid(&mesh, 5, indexSize, 3, 2.0f);
    const int id = plugin_->create_mesh(scene, &mesh, 0, 9.5f, 2, 0, material);
    ASSERT_GT(id, 0) << indexSize;
    // get_actor hands out an untyped pointer to the plug-in's record. The cast is right only for
    // ids of actors; joints have a record type of their own.
    auto *record = static_cast<qel3d::ActorRecord *>(plugin_->get_actor(id));
    const px::PxShape *shape = record->actor->isRigidActor()->getShape();
    ASSERT_NE(shape, nullptr);
    // The 5 x 5 grid has 4 x 4 cells of two triangles, 32 in all, and cooking must keep them for
    // either index size.
    EXPECT_EQ(shape->geometry.mesh->TriangleCount(), 32u) << indexSize;
    EXPECT_EQ(shape->flags, 7u);
  }
}

TEST(MemoryStreams, GrowByTheNeedPlus4096AndReadsStopAtTheEnd) {
  qel3d::MemoryOutputStream out;
  const std::vector<std::uint8_t> bytes(5000, 7);
  EXPECT_EQ(out.write(bytes.data(), 100), 100u);
  // The buffer was empty, so 100 needed bytes plus 4096 give 4196. The second write needs 5100,
  // more than that, and the capacity becomes 5100 + 4096 = 9196. It grows from the size needed,
  // not from the old capacity.
  EXPECT_EQ(out.capacity(), 4196u);
  EXPECT_EQ(out.write(bytes.data(), 5000), 5000u);
  EXPECT_EQ(out.size(), 5100u);
  EXPECT_EQ(out.capacity(), 9196u);
  qel3d::MemoryInputData in(out.data(), out.size());
  std::vector<std::uint8_t> back(6000);
  in.seek(5000);
  EXPECT_EQ(in.tell(), 5000u);
  // Of the 5100 bytes 100 lie behind position 5000, so the read returns 100 although 6000 were
  // asked for. The caller has to look at the result to know how much was filled.
  EXPECT_EQ(in.read(back.data(), 6000), 100u);
  in.seek(99999);
  // A seek beyond the end stops at the length, so the position never passes 5100 here.
  EXPECT_EQ(in.tell(), 5100u);
  EXPECT_EQ(in.getLength(), 5100u);
}

TEST_F(PluginTest, SpheresFallOntoThePlaneAndComeToRest) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.5f);
  plugin_->set_scene_gravity(scene, 0, -9.8f, 0);
  const int ground = plugin_->create_material(0.9f, 0.9f, 0.2f);
  const int ball = plugin_->create_material(0.8f, 0.8f, 0.2f);
  ASSERT_GT(plugin_->create_plane(scene, 0, 1, 0, 0, ground), 0);
  // With a radius of 1.2 the centre must come to rest at height 1.2 on the plane. The box, 2 high,
  // comes to rest with its centre at 1.0.
  const int sphere = plugin_->create_sphere(scene, 1.2f, 0, 20, 0, 1, ball);
  const int box = plugin_->create_box(scene, 2, 2, 2, 5, 10, 0, 1, ball, 0, 0, 0);
  plugin_->actor_set_sleep_threshold(sphere, 0.8f);
  // Elapsed time and step are equal, so each call steps exactly once: 600 x 0.016 = 9.6 s. The
  // fall from 20 to 1.2 takes about 2 s at this gravity, which leaves time for bouncing and
  // falling asleep.
  for (int i = 0; i < 600; ++i) plugin_->run_simulation(scene, 0.016f, 0.016f);
  qel3d::vec4 p{}, q{};
  ASSERT_TRUE(plugin_->actor_get_position(sphere, &p));
  EXPECT_NEAR(p.y, 1.2f, 0.05f);
  int sleeping = 0;
  ASSERT_TRUE(plugin_->actor_is_sleeping(sphere, &sleeping));
  EXPECT_EQ(sleeping, 1);
  ASSERT_TRUE(plugin_->actor_get_position(box, &q));
  EXPECT_NEAR(q.y, 1.0f, 0.05f);
  // A woken, thrown body flies again.
  ASSERT_TRUE(plugin_->actor_set_linear_velocity(sphere, 0, 10, 0));
  // One step at speed 10 lifts the sphere by nearly 0.16. Even from the lowest accepted rest
  // height, 1.15, that passes 1.25, the highest accepted one.
  plugin_->run_simulation(scene, 0.016f, 0.016f);
  ASSERT_TRUE(plugin_->actor_get_position(sphere, &p));
  EXPECT_GT(p.y, 1.25f);
}

// ---- particles ----

TEST_F(PluginTest, AFilledFluidStartsInsideTheCube) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  // The last argument asks for a filled fluid: its 1000 particles exist right after creation. With
  // false, as in the pool and emitter tests, it starts empty.
  const int fluid = plugin_->create_particle_fluid(scene, 1000, false, 0.2f, 200, 150, true);
  ASSERT_GT(fluid, 0);
  auto *record = static_cast<qel3d::ActorRecord *>(plugin_->get_actor(fluid));
  ASSERT_NE(record->particles, nullptr);
  EXPECT_EQ(record->particles->count, 1000u);
  // isParticleBase gives the common base of fluids and plain systems. The downcast holds because
  // this actor was created as a fluid.
  const auto *particles = static_cast<px::PxParticleFluid *>(record->actor->isParticleBase());
  EXPECT_FLOAT_EQ(particles->getRestOffset(), 0.06f);
  EXPECT_FLOAT_EQ(particles->getContactOffset(), 0.12f);
  EXPECT_FLOAT_EQ(particles->getRestParticleDistance(), 0.2f);
  EXPECT_FLOAT_EQ(particles->getParticleMass(), 0.1f);
  EXPECT_EQ(particles->getParticleReadDataFlags() & px::eVELOCITY_BUFFER, 0u);
  qel3d::VertexPool pool;
  ASSERT_TRUE(pool.allocate(1000, false));
  ASSERT_TRUE(plugin_->particle_system_to_vertex_pool(fluid, &pool));
  // No step has run, so these are the positions the particles were created with: inside a cube
  // from -5 to 5 on each axis, with w set to 1.
  for (std::uint32_t i = 0; i < 1000; ++i) {
    const qel3d::vec4 v = pool.get_vertex_position(i);
    ASSERT_TRUE(std::fabs(v.x) <= 5 && std::fabs(v.y) <= 5 && std::fabs(v.z) <= 5) << i;
    ASSERT_EQ(v.w, 1.0f);
  }
}

TEST_F(PluginTest, APoolOfAnotherSizeIsRefusedUntouched) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  const int fluid = plugin_->create_particle_fluid(scene, 64, false, 0.2f, 200, 150, true);
  qel3d::VertexPool pool;
  // One short of the fluid's 64 particles, to show that the counts must match exactly and that a
  // slightly smaller pool is not filled in part.
  ASSERT_TRUE(pool.allocate(63, true));
  // A marker value: if a refused transfer had written into the pool, the 7 would be gone.
  pool.set_vertex_position(5, {7, 7, 7, 1});
  EXPECT_FALSE(plugin_->particle_system_to_vertex_pool(fluid, &pool));
  EXPECT_FALSE(plugin_->particle_system_from_vertex_pool(fluid, &pool));
  EXPECT_EQ(pool.get_vertex_position(5).x, 7.0f);
  // Never allocated, so it holds no vertices; it is refused in the same way as the null pool after
  // it.
  qel3d::VertexPool empty;
  EXPECT_FALSE(plugin_->particle_system_to_vertex_pool(fluid, &empty));
  EXPECT_FALSE(plugin_->particle_system_to_vertex_pool(fluid, nullptr));
  // Read data that cannot be locked leaves the pool alone.
  qel3d::VertexPool same;
  ASSERT_TRUE(same.allocate(64, false));
  same.set_vertex_position(3, {8, 8, 8, 1});
  // Set only now, after the fluid exists. The pool has the right size this time, so the failing
  // lock is the only reason left for a refusal.
  ScopedVariable fail(px::kPxFailVariable, "lock");
  EXPECT_FALSE(plugin_->particle_system_to_vertex_pool(fluid, &same));
  EXPECT_EQ(same.get_vertex_position(3).x, 8.0f);
}

TEST_F(PluginTest, ParticlesComeFromThePoolThenMoveWithIt) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  const int fluid = plugin_->create_particle_fluid(scene, 16, false, 0.2f, 200, 150, false);
  qel3d::VertexPool pool, back;
  ASSERT_TRUE(pool.allocate(16, true));
  ASSERT_TRUE(back.allocate(16, false));
  for (std::uint32_t i = 0; i < 16; ++i) pool.set_vertex_position(i, {float(i), 1, 0, 1});
  // The fluid was created empty, so this first transfer has to create the 16 particles. Both the
  // plug-in's own count and the SDK's live count are checked, because they are kept apart and must
  // agree.
  ASSERT_TRUE(plugin_->particle_system_from_vertex_pool(fluid, &pool));
  auto *record = static_cast<qel3d::ActorRecord *>(plugin_->get_actor(fluid));
  EXPECT_EQ(record->particles->count, 16u);
  EXPECT_EQ(record->actor->isParticleBase()->core().LiveCount(), 16u);
  for (std::uint32_t i = 0; i < 16; ++i) pool.set_vertex_position(i, {float(i), 3, 2, 1});
  ASSERT_TRUE(plugin_->particle_system_from_vertex_pool(fluid, &pool));  // raw array
  // No step runs in between, so the values read must be exactly those written. Vertex 9 went from
  // y 1 and z 0 to y 3 and z 2, so old positions would be noticed.
  ASSERT_TRUE(plugin_->particle_system_to_vertex_pool(fluid, &back));
  EXPECT_EQ(back.get_vertex_position(9).y, 3.0f);
  EXPECT_EQ(back.get_vertex_position(9).z, 2.0f);
}

TEST_F(PluginTest, TheEmitterRecordReleasesOnlyLiveParticles) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  const int fluid = plugin_->create_particle_fluid(scene, 8, false, 0.2f, 200, 150, false);
  std::vector<std::uint64_t> releases(8), creates(8);
  std::vector<std::uint32_t> alive(8, 0);
  std::vector<qel3d::vec4> positions(8, qel3d::vec4{0, 0, 0, 1});
  // The record only points into the vectors, so they must outlive it and must not be resized. The
  // release and create lists hold slot numbers; the alive flags and the positions are indexed by
  // slot.
  qel3d::ParticleEmitterRecord emitter{8, 0, releases.data(), alive.data(), 0, 0, creates.data(), positions.data()};
  EXPECT_TRUE(plugin_->particle_system_update_particles(fluid, &emitter));  // nothing to do
  for (std::uint64_t i = 0; i < 4; ++i) {
    creates[i] = i;
    positions[i] = {float(i), 2, 0, 1};
  }
  emitter.num_to_create = 4;
  ASSERT_TRUE(plugin_->particle_system_update_particles(fluid, &emitter));
  // The call raises the alive count, sets the flags of slots 0 to 3 and resets num_to_create to 0.
  // A caller has to set the list length again before each further list.
  EXPECT_EQ(emitter.num_alive, 4u);
  EXPECT_EQ(emitter.num_to_create, 0u);
  EXPECT_EQ(alive[3], 1u);
  // The list names slots 1, 2 and 3, but slot 1 is flagged dead, so only 2 and 3 are released. The
  // alive count is set to 3 to match the flags (slots 0, 2 and 3) and falls to 1. The SDK never
  // hears about slot 1 and therefore still holds two particles.
  alive[1] = 0;  // no longer alive: must be skipped
  releases[0] = 1;
  releases[1] = 2;
  releases[2] = 3;
  emitter.num_to_release = 3;
  emitter.num_alive = 3;
  ASSERT_TRUE(plugin_->particle_system_update_particles(fluid, &emitter));
  EXPECT_EQ(emitter.num_alive, 1u);
  EXPECT_EQ(emitter.num_to_release, 0u);
  EXPECT_EQ(alive[2] + alive[3], 0u);
  auto *record = static_cast<qel3d::ActorRecord *>(plugin_->get_actor(fluid));
  EXPECT_EQ(record->actor->isParticleBase()->core().LiveCount(), 2u);  // slots 0 and 1 stay
  // Cleared so that the 2 found below must come from the call; it is the height the particle was
  // created at, as no step has run.
  positions[0] = {};
  ASSERT_TRUE(plugin_->particle_system_get_positions(fluid, &emitter));
  EXPECT_EQ(positions[0].y, 2.0f);
  // A record of another capacity is refused.
  qel3d::ParticleEmitterRecord other = emitter;
  other.capacity = 9;
  // Gives the record something to do, so that the refusal comes from the capacity of 9 against the
  // fluid's 8 and not from an idle list.
  other.num_to_create = 1;
  EXPECT_FALSE(plugin_->particle_system_update_particles(fluid, &other));
}

// ---- what a scene script may hand the plug-in ----

// Calls no plug-in can honour as asked (counts no system could hold, memory
// that runs out, a second start or one after a start that failed half-way,
// step times that are no time, emitter lists out of step with their flags).
// Each gives its operation's result with at most one trace line, leaves no
// SDK object behind once stopped, and the plug-in goes on.
TEST_F(PluginTest, CallsThePluginCannotHonourAreRefusedAndItGoesOn) {
  // One refused call or sequence of calls. Building a row runs nothing; the loop at the end starts
  // the plug-in, makes a scene, invokes the call and then checks the new log text against the
  // line.
  struct Row {
    std::string name;
    std::function<void(int scene)> call;  // on a started plug-in with one scene
    std::string line;                      // the one line it traces; empty: no error line
  };
  qel3d::PhysX3 &px3 = *plugin_;
  const int before = module_.live_objects();

  auto tooMany = [&](int count, bool fluid) {
    const char *operation = fluid ? "create_particle_fluid" : "create_particle_system";
    // The inner function runs long after this helper has returned, so it copies count and fluid;
    // only px3, which lives as long as the test, is held by reference.
    return Row{std::string(operation) + " of " + std::to_string(count),
               [&px3, count, fluid](int scene) {
                 EXPECT_EQ(fluid ? px3.create_particle_fluid(scene, count, false, 0.2f, 200, 150, true)
                                 : px3.create_particle_system(scene, count, false, true),
                           -1);
               },
               "[ERROR] qel3d::PhysX3 plugin - PhysX3::" + std::string(operation) + "(): " + std::to_string(count) +
                   " particles, out of range (1..1048576)."};
  };
  auto outOfMemory = [&](bool fluid) {
    const char *operation = fluid ? "create_particle_fluid" : "create_particle_system";
    return Row{std::string(operation) + " out of memory",
               [&px3, fluid](int scene) {
                 // Covers just the creation, so the stop and the next start of the loop run
                 // without an injected failure.
                 ScopedVariable fail(px::kPxFailVariable, "particle_memory");
                 EXPECT_EQ(fluid ? px3.create_particle_fluid(scene, 1000, false, 0.2f, 200, 150, true)
                                 : px3.create_particle_system(scene, 1000, false, true),
                           -1);
               },
               "[ERROR] qel3d::PhysX3 plugin - PhysX3::" + std::string(operation) + "(): out of memory."};
  };
  // Two refused calls (one line), and the accumulator of 4 ms steps on as before.
  auto badTime = [&](float elapsed, float step, const char *shown) {
    return Row{std::string("step time ") + shown,
               [&px3, elapsed, step](int scene) {
                 // Time adds up to 4 ms here, and the two refused calls must leave it at that: 4 +
                 // 4 = 8 ms is still under the 10 ms step, then 12 ms steps once and leaves 2 ms.
                 // The refused call is made twice because its line may be logged only once, which
                 // the loop checks.
                 EXPECT_FALSE(px3.run_simulation(scene, 0.004f, 0.01f));
                 EXPECT_FALSE(px3.run_simulation(scene, elapsed, step));
                 EXPECT_FALSE(px3.run_simulation(scene, elapsed, step));
                 EXPECT_FLOAT_EQ(px3.time_accumulator(), 0.004f);
                 EXPECT_FALSE(px3.run_simulation(scene, 0.004f, 0.01f));
                 EXPECT_TRUE(px3.run_simulation(scene, 0.004f, 0.01f));
                 EXPECT_NEAR(px3.time_accumulator(), 0.002f, 1e-6f);
               },
               std::string("[ERROR] qel3d::PhysX3 plugin - PhysX3::run_simulation(): elapsed ") + shown +
                   " refused"};
  };
  // An emitter record of 8 slots on a fluid (filled: its slots are taken by
  // particles the record does not know); `first` is a list handed over first.
  struct Emitter {
    std::vector<std::uint64_t> releases = std::vector<std::uint64_t>(8), creates = std::vector<std::uint64_t>(8);
    std::vector<std::uint32_t> alive = std::vector<std::uint32_t>(8, 0);
    std::vector<qel3d::vec4> positions = std::vector<qel3d::vec4>(8, qel3d::vec4{0, 0, 0, 1});
    // Declared last because members are initialised in order and this one takes the addresses of
    // the vectors above. A copied Emitter would still point into the original's vectors, so it is
    // only passed by reference.
    qel3d::ParticleEmitterRecord record{8, 0, releases.data(), alive.data(), 0, 0, creates.data(), positions.data()};
    // Counts the alive slots from the flags, each 0 or 1, independently of num_alive; the two must
    // match after each update.
    std::uint64_t Flagged() const { return std::accumulate(alive.begin(), alive.end(), std::uint64_t{0}); }
  };
  auto emitter = [&](const char *name, bool filled, std::function<void(Emitter &)> first,
                     std::vector<std::uint64_t> creates, std::uint64_t aliveAfter, std::string line) {
    return Row{name,
               [&px3, filled, first, creates, aliveAfter](int scene) {
                 const int fluid = px3.create_particle_fluid(scene, 8, false, 0.2f, 200, 150, filled);
                 ASSERT_GT(fluid, 0);
                 Emitter e;
                 // The optional first list goes out in a call of its own. That call returns true
                 // even if the SDK refuses the particles; the refusal shows in the log and the
                 // alive count only.
                 if (first) {
                   first(e);
                   ASSERT_TRUE(px3.particle_system_update_particles(fluid, &e.record));
                 }
                 std::copy(creates.begin(), creates.end(), e.creates.begin());
                 e.record.num_to_create = creates.size();
                 ASSERT_TRUE(px3.particle_system_update_particles(fluid, &e.record));
                 EXPECT_EQ(e.record.num_alive, aliveAfter);
                 EXPECT_EQ(e.Flagged(), e.record.num_alive);
                 // Every listed slot released again: nothing stays counted.
                 std::copy(creates.begin(), creates.end(), e.releases.begin());
                 // Releases the whole list, including slots that were refused or listed twice. For
                 // {7, 7} the first entry takes the count from 1 to 0 and the second must be
                 // skipped, or the count would go below zero.
                 e.record.num_to_release = creates.size();
                 ASSERT_TRUE(px3.particle_system_update_particles(fluid, &e.record));
                 EXPECT_EQ(e.record.num_alive, 0u);
                 EXPECT_EQ(e.Flagged(), 0u);
               },
               line.empty() ? line : "[ERROR] qel3d::PhysX3 plugin - PhysX3::particle_system_update_particles(): " + line};
  };
  // Makes a `first` function that asks for a single slot. The slot is copied, since the function
  // is called after this one has returned.
  auto createOne = [&px3](std::uint64_t slot) {
    return [slot](Emitter &e) {
      e.creates[0] = slot;
      e.record.num_to_create = 1;
    };
  };

  const float nan = std::nanf(""), inf = HUGE_VALF;
  // Assigned anew by the loop for each row, just before its call. The rows hold it by reference
  // and so see the current value, not the 0 of this line.
  int started = 0;  // SDK objects of a start and its scene
  // The particle counts probe both ends of the accepted range 1 to 1048576: the first value above
  // it, the largest int, 0 and a negative one. In the emitter rows slot 5 of a filled fluid is
  // refused at first, but the refusal frees it, so asking a second time succeeds with one alive.
  const Row rows[] = {
      tooMany(2147483647, true),
      tooMany(2147483647, false),
      tooMany(qel3d::PhysX3::kMaxParticleCount + 1, true),
      tooMany(0, true),
      tooMany(-5, false),
      outOfMemory(true),
      outOfMemory(false),
      {"a second start",
       [&](int scene) {
         // A second start returns true with a warning and creates nothing: the scene stays and the
         // object count does not move.
         EXPECT_TRUE(px3.start());
         EXPECT_NE(px3.get_scene(scene), nullptr) << "what the first start made stays usable";
         EXPECT_EQ(module_.live_objects(), started);
       },
       "[WARNING] qel3d::PhysX3 plugin - start(): already started."},
      {"a start after one that failed half-way",
       [&](int) {
         // The loop has already started the plug-in, so it is stopped first to let the injected
         // failure hit a real start.
         EXPECT_TRUE(px3.stop());
         {
           // The braces end the injected failure before the next start, which has to succeed.
           // Inside them the count is above `before`, because the half-finished start still holds
           // its first objects.
           ScopedVariable fail(px::kPxFailVariable, "cooking");  // foundation and physics are made first
           EXPECT_FALSE(px3.start());
           EXPECT_GT(module_.live_objects(), before);
         }
         ASSERT_TRUE(px3.start());
         // A scene is needed for the comparison, since `started` was counted with one. Equal
         // counts show that nothing of the failed start is left beside the new objects.
         EXPECT_GT(px3.create_scene(false, 0.2f), 0);
         EXPECT_EQ(module_.live_objects(), started);
       },
       "[ERROR] qel3d::PhysX3 plugin - unable to create a PxCooking instance."},
      badTime(nan, 0.01f, "nan s, step 0.01 s"),
      badTime(-0.02f, 0.01f, "-0.02 s, step 0.01 s"),
      badTime(inf, 0.01f, "inf s, step 0.01 s"),
      badTime(-inf, 0.01f, "-inf s, step 0.01 s"),
      badTime(0.02f, nan, "0.02 s, step nan s"),
      badTime(0.02f, 0.0f, "0.02 s, step 0 s"),
      badTime(0.02f, -0.01f, "0.02 s, step -0.01 s"),
      badTime(0.02f, inf, "0.02 s, step inf s"),
      emitter("a creation list the SDK refuses (its slots are held)", true, nullptr, {5}, 0,
              "1 particles could not be created."),
      emitter("a slot of a refused list is free again", true, createOne(5), {5}, 1,
              "1 particles could not be created."),
      emitter("a slot listed twice", false, nullptr, {7, 7}, 1, ""),
      emitter("a slot already alive", false, createOne(4), {4, 6}, 2, ""),
      {"a release of a slot flagged but not counted",
       [&px3](int scene) {
         const int fluid = px3.create_particle_fluid(scene, 8, false, 0.2f, 200, 150, false);
         ASSERT_GT(fluid, 0);
         Emitter e;
         // The flag says alive while num_alive is still 0. The release must clear the flag and
         // leave the count at 0 instead of counting below it.
         e.alive[3] = 1;
         e.releases[0] = 3;
         e.record.num_to_release = 1;
         ASSERT_TRUE(px3.particle_system_update_particles(fluid, &e.record));
         EXPECT_EQ(e.record.num_alive, 0u);
         EXPECT_EQ(e.Flagged(), 0u);
       },
       ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(px3.start());
    const int scene = px3.create_scene(false, 0.2f);
    ASSERT_GT(scene, 0);
    started = module_.live_objects();
    // Only text written after this point is judged. start itself logs an error when there is no
    // CUDA device, which would otherwise spoil the rows that expect no error.
    const std::size_t logged = Log().size();
    r.call(scene);
    const std::string log = Log().substr(logged);
    if (r.line.empty()) {
      EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    } else {
      const std::size_t at = log.find(r.line);
      EXPECT_NE(at, std::string::npos) << log;
      if (at != std::string::npos) {
        // Looks for a repetition behind the first hit. The text is cut at the first " - ", so the
        // same message under another level would be found as well; this needs each expected line
        // to contain that separator.
        EXPECT_EQ(log.find(r.line.substr(r.line.find(" - ")), at + r.line.size()), std::string::npos)
            << "one line\n" << log;
      }
    }
    EXPECT_TRUE(px3.stop());
    EXPECT_EQ(module_.live_objects(), before);
  }
  // After the refusals the same object must still take ordinary requests, for both kinds of
  // particle system.
  ASSERT_TRUE(px3.start());
  const int scene = px3.create_scene(false, 0.2f);
  EXPECT_GT(px3.create_particle_fluid(scene, 1000, false, 0.2f, 200, 150, true), 0);
  EXPECT_GT(px3.create_particle_system(scene, 1000, false, true), 0);
}

// ---- cloth and joints ----

TEST_F(PluginTest, ClothWritesItsParticlesIntoTheMesh) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  qel3d::MeshData mesh;
  MakeGrid(&mesh, 6, 16, 4, 5.0f);
  const int cloth = plugin_->create_cloth(false, scene, &mesh, kOrigin, kIdentity, {0, -1, 0});
  ASSERT_GT(cloth, 0);
  for (int i = 0; i < 10; ++i) plugin_->run_simulation(scene, 0.02f, 0.02f);
  // Marks left from building the grid are dropped, so those seen below come from
  // cloth_update_mesh.
  mesh.clear_change_marks();
  // With both switches off the call succeeds but writes nothing; the two switches stand for
  // positions and normals.
  EXPECT_TRUE(plugin_->cloth_update_mesh(cloth, &mesh, false, false));
  EXPECT_FALSE(mesh.positions_changed());
  EXPECT_FALSE(mesh.normals_changed());
  EXPECT_TRUE(plugin_->cloth_update_mesh(cloth, &mesh, true, true));
  EXPECT_TRUE(mesh.positions_changed());
  EXPECT_TRUE(mesh.normals_changed());
  EXPECT_LT(mesh.get_vertex_position(0).y, 5.0f);  // it fell
  // Vertex 14 of the 6 x 6 grid is x = 2, z = 2, an inner one. The cloth falls nearly flat, so its
  // normal stays almost vertical; the sign is left open.
  EXPECT_NEAR(std::fabs(mesh.get_vertex_normal(14).y), 1.0f, 0.1f);
  EXPECT_TRUE(plugin_->cloth_set_stiffness(cloth, 0.7f));
  EXPECT_TRUE(plugin_->cloth_add_collision_plane(cloth, {0, 1, 0, 0}));
  EXPECT_TRUE(plugin_->cloth_set_motion_constraints(cloth, 0.1f));
  EXPECT_TRUE(plugin_->cloth_set_particles_from_mesh(cloth, &mesh));
  EXPECT_FALSE(plugin_->cloth_unsupported_a());
  EXPECT_FALSE(plugin_->cloth_unsupported_b());
  auto *record = static_cast<qel3d::ActorRecord *>(plugin_->get_actor(cloth));
  const px::PxCloth *clothActor = record->actor->isCloth();
  // One stiffness call reaches several SDK settings: the tether and the stretch configuration both
  // hold 0.7.
  EXPECT_FLOAT_EQ(clothActor->getTetherStiffness(), 0.7f);
  EXPECT_FLOAT_EQ(clothActor->getVerticalStretchConfig().stiffness, 0.7f);
  // The single collision plane added above also brings its convex, without which it would have no
  // effect on the cloth.
  EXPECT_EQ(clothActor->getNbCollisionConvexes(), 1u);
  EXPECT_EQ(clothActor->getClothFlags() & (px::eSWEPT_CONTACT | px::eSCENE_COLLISION), 0u);
  EXPECT_FALSE(plugin_->cloth_update_mesh(cloth, nullptr, true, true));
}

TEST_F(PluginTest, JointTypesAndDefaultContactDistances) {
  ASSERT_TRUE(plugin_->start());
  const int scene = plugin_->create_scene(false, 0.2f);
  const int material = plugin_->create_material(0.5f, 0.5f, 0.5f);
  const int a = plugin_->create_sphere(scene, 1, 0, 5, 0, 1, material);
  const int b = plugin_->create_sphere(scene, 1, 0, 8, 0, 1, material);
  int joints[6];
  for (int type = 0; type < 6; ++type) {
    // Types 0 to 5 are passed on unchanged, so the number in the record and the SDK's own type
    // must be equal. The array index is therefore the joint type in the rest of the test.
    joints[type] = plugin_->create_joint(type, a, kOrigin, kIdentity, b, kOrigin, kIdentity);
    ASSERT_GT(joints[type], 0) << type;
    auto *record = static_cast<qel3d::JointRecord *>(plugin_->get_joint(joints[type]));
    EXPECT_EQ(record->type, type);
    EXPECT_EQ(static_cast<int>(record->joint->getType()), type);
  }
  // 6 is the first number beyond the known types. Refused joints give 0, not the -1 of refused
  // actors.
  EXPECT_EQ(plugin_->create_joint(6, a, kOrigin, kIdentity, b, kOrigin, kIdentity), 0);
  // At least one actor has to exist. With both unknown there is no joint; with one valid, the next
  // call ties it to the world.
  EXPECT_EQ(plugin_->create_joint(0, 4242, kOrigin, kIdentity, 4343, kOrigin, kIdentity), 0);
  EXPECT_GT(plugin_->create_joint(2, a, kOrigin, kIdentity, 4343, kOrigin, kIdentity), 0);  // to the world

  // Looks the joint up by its id each time and returns a reference into the SDK joint, so the
  // values are current and must not be used after the joint is released.
  auto limits = [&](int type) -> const physics::JointLimits & {
    return static_cast<qel3d::JointRecord *>(plugin_->get_joint(joints[type]))->joint->core().limits;
  };
  // A minimum of 0 leaves the minimum limit switched off, while the maximum of 2 is switched on.
  ASSERT_TRUE(plugin_->distance_joint_set_limits(joints[3], 0, 2));
  EXPECT_TRUE(limits(3).maxDistanceEnabled);
  EXPECT_FLOAT_EQ(limits(3).maxDistance, 2.0f);
  EXPECT_FALSE(limits(3).minDistanceEnabled);
  EXPECT_EQ(limits(3).tolerance, 0.0f);

  struct ContactCase {
    int type;
    float a, b, contact, expected;
  };
  const ContactCase contacts[] = {
      {4, -1, 1, -1, 0.01f},       // prismatic: 0.49 x 2 = 0.98, at most 0.01
      {4, 0, 0.01f, -1, 0.0049f},  // small range
      {4, -1, 1, 0.3f, 0.3f},      // given: unchanged
      {0, 0.1f, 0.5f, -1, 0.049f}, // spherical: 0.49 x the smaller angle
      {0, 1, 2, -1, 0.1f},         // at most 0.1
      {0, 0.1f, 0.5f, -2, -2},     // only exactly -1 is the default
  };
  // Rows of type 4 pass a lower and an upper limit, rows of type 0 two angles. For 0 to 0.01 the
  // default is 0.49 x 0.01 = 0.0049, under the cap of 0.01; for the angles 1 and 2 it is 0.49, cut
  // to 0.1.
  for (const ContactCase &c : contacts) {
    if (c.type == 4) {
      ASSERT_TRUE(plugin_->prismatic_joint_set_limit(joints[4], c.a, c.b, c.contact));
      EXPECT_FLOAT_EQ(limits(4).linearContactDistance, c.expected) << c.a << " " << c.b << " " << c.contact;
      EXPECT_FLOAT_EQ(limits(4).linearBounceThreshold, 2.0f);
      EXPECT_TRUE(limits(4).linearLimitEnabled);
    } else {
      ASSERT_TRUE(plugin_->spherical_joint_set_limit_cone(joints[0], c.a, c.b, c.contact));
      EXPECT_FLOAT_EQ(limits(0).coneContactDistance, c.expected) << c.a << " " << c.b << " " << c.contact;
      EXPECT_FLOAT_EQ(limits(0).coneBounceThreshold, 0.5f);
      EXPECT_TRUE(limits(0).coneLimitEnabled);
    }
  }
  // Type-bound operations on the wrong type.
  EXPECT_FALSE(plugin_->prismatic_joint_set_limit(joints[1], -1, 1, -1));
  // These joints exist, so the refusal comes from the type and not from the id.
  EXPECT_FALSE(plugin_->spherical_joint_set_limit_cone(joints[4], 0.1f, 0.1f, -1));
  EXPECT_FALSE(plugin_->distance_joint_set_limits(joints[0], 0, 1));
  EXPECT_FALSE(plugin_->revolute_joint_set_drive_velocity(joints[2], 1));
  // Setting the velocity also switches the drive on; no separate call is needed.
  ASSERT_TRUE(plugin_->revolute_joint_set_drive_velocity(joints[1], 3));
  EXPECT_TRUE(limits(1).driveEnabled);
  EXPECT_TRUE(plugin_->joint_set_break_force(joints[5], 10, 20));
  EXPECT_FLOAT_EQ(limits(5).breakTorque, 20.0f);
  EXPECT_FALSE(plugin_->joint_unsupported_a(joints[0]));
  EXPECT_FALSE(plugin_->joint_unsupported_b(joints[0]));

  EXPECT_TRUE(plugin_->release_joint(joints[2]));
  EXPECT_FALSE(plugin_->release_joint(joints[2]));
  // Only the released joint is gone; the others keep their ids until the release of all, which
  // also takes the joint to the world whose id was not kept.
  EXPECT_EQ(plugin_->get_joint(joints[2]), nullptr);
  EXPECT_TRUE(plugin_->release_all_joints());
  EXPECT_EQ(plugin_->get_joint(joints[0]), nullptr);
}

}  // namespace
}  // namespace physx3_test
