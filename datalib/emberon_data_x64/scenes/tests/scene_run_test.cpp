// Each benchmark scene of emberon_data_x64 run on the engine stand-in the
// way the host's render thread runs it: loaded from the data library,
// compiled in a small window of the test (every GPU program of the scene
// compiles and links, or the compile fails), its INIT script, then frames
// on the window timer until the scene stops itself. The picture of a frame
// during the measurement is written as a PNG and checked for content.

#include "data_library_binding.h"
#include "qel_app.h"
#include "test_support/native_test_window.h"
#include "qel3d_physx.h"
#include "qel3d_render.h"

#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 96, kHeight = 64;

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SceneRun {
  const char *name;  // of the picture
  const char *key;
  const char *descriptor;
  int memTestSize;
  float outer, inner;
};

struct Outcome {
  bool stopped = false;
  int frames = 0;  // drawn by the test
  int score[4] = {0, 0, 0, 0};
  int distinctColours = 0;
  double seconds = 0;
};

class SceneRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The test runs in a folder of its own, not the program's: the scenes
    // find their files ("data/...") beside the program all the same.
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    pictures_ = folder;
    ASSERT_NE(pictures_ + "\\", engine_.get_app_directory());
    trace_ = pictures_ + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_trace.txt";
    ASSERT_EQ(BindDataLibrary("emberon_data_x64.dll", kEmberonDataX64ExportNames, &library_),
              DataLibraryBindResult::kOk);
    engine_.set_xml_root_node_name("shadewright");
    engine_.set_scripting_module_lib_prefix("sw_");
    ASSERT_TRUE(engine_.init_traces(trace_.c_str(), 4));
    ASSERT_TRUE(engine_.core3d_start());
    qel_app_set_data_dynlib_filename("emberon_data_x64.dll", 0);
    qel_app_set_run_mode(0);
    qel_app_set_benchmark_duration(1000);
    qel_app_set_benchmark_params(kWidth, kHeight, "Off");
    qel_app_set_benchmark_display_score_state(0);
    qel_app_set_stop_demo_state(0);
    qel_app_set_benchmark_score(0, 0, 0, 0);
    qel_app_set_gpu_monitoring_app_codename("");
  }
  void TearDown() override {
    engine_.core3d_stop();
    engine_.cleanup_traces();
    UnbindDataLibrary(&library_);
  }
  std::string Trace() const { return ReadFile(trace_); }

  // The physics plug-in beside the tests, loaded into the engine as the
  // host loads it; null (a failure) when it does not load.
  qel3d::PhysX *LoadPhysics() {
    const int id = engine_.load_plugin(
        (std::string(engine_.get_app_directory()) + "plugin_qel3d_physx3_x64.dll").c_str());
    EXPECT_GT(id, 0) << Trace();
    return id > 0 ? static_cast<qel3d::PhysX *>(engine_.find_plugin_by_type(qel3d::kPluginTypePhysics)) : nullptr;
  }

  // Runs the scene until it stops itself or `limitSeconds` pass; writes
  // <name>.png of the first frame drawn after `pictureAt` seconds;
  // `beforeKill` runs after the last frame, while the window and its
  // scene's physics still live.
  Outcome Run(const SceneRun &run, double pictureAt, double limitSeconds,
              const std::function<void()> &beforeKill = nullptr) {
    Outcome out;
    qel_app_set_descriptor(run.descriptor);
    qel_app_set_mem_test_size(run.memTestSize);
    qel_app_set_tessellation_levels(run.outer, run.inner);
    const int size = library_.blobSize(run.key);
    const char *text = static_cast<const char *>(library_.blobData(run.key));
    EXPECT_GT(size, 0) << run.key;
    if (size <= 0 || !engine_.core3d_load_xml_scene_graph_from_memory(text, size_t(size))) {
      ADD_FAILURE() << "scene " << run.key << " not loaded\n" << Trace();
      return out;
    }
    qel::Window3dAttributes a;
    EXPECT_TRUE(engine_.core3d_get_window3d_attributes(0, &a));
    NativeTestWindow native(kWidth, kHeight);
    const int id = engine_.core3d_create_window3d(nullptr, native.handle, 0, kWidth, kHeight, a.antialiasing,
                                                  a.gl_major, a.gl_minor, a.core_profile, a.debug_profile,
                                                  a.software_renderer);
    if (id <= 0 || !engine_.core3d_connect_window3d_with_scene3d(id, 0) || !engine_.core3d_compile_scene_window(id)) {
      ADD_FAILURE() << "scene " << run.key << " did not compile\n" << Trace();
      return out;
    }
    // The window timer starts with the init scripts.
    const auto start = std::chrono::steady_clock::now();
    if (!engine_.core3d_run_scripts_init(id)) {
      ADD_FAILURE() << "scene " << run.key << " did not start\n" << Trace();
      return out;
    }
    bool pictured = false;
    auto last = start;
    while (true) {
      const auto now = std::chrono::steady_clock::now();
      out.seconds = std::chrono::duration<double>(now - start).count();
      if (out.seconds > limitSeconds)
        break;
      const float elapsed = static_cast<float>(std::chrono::duration<double>(now - last).count());
      last = now;
      if (!engine_.core3d_render_frame(id, elapsed)) {
        ADD_FAILURE() << "frame failed\n" << Trace();
        break;
      }
      ++out.frames;
      NativeTestWindow::Pump();
      if (!pictured && out.seconds >= pictureAt) {
        pictured = true;
        std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The window shows no alpha; blended scenes leave it below 255.
        for (size_t i = 3; i < pixels.size(); i += 4)
          pixels[i] = 255;
        stbi_flip_vertically_on_write(1);
        stbi_write_png((pictures_ + "\\" + run.name + ".png").c_str(), kWidth, kHeight, 4, pixels.data(), kWidth * 4);
        std::vector<bool> seen(4096, false);
        for (size_t i = 0; i < pixels.size(); i += 4) {
          const int colour = (pixels[i] >> 4) << 8 | (pixels[i + 1] >> 4) << 4 | (pixels[i + 2] >> 4);
          if (!seen[size_t(colour)]) {
            seen[size_t(colour)] = true;
            ++out.distinctColours;
          }
        }
      }
      if (qel_app_get_stop_demo_state() == 1) {
        out.stopped = true;
        break;
      }
    }
    qel_app_get_benchmark_score(&out.score[0], &out.score[1], &out.score[2], &out.score[3]);
    if (beforeKill)
      beforeKill();
    EXPECT_TRUE(engine_.core3d_kill_window3d(id));
    return out;
  }

  DataLibraryBinding library_;
  qel::AppEngine engine_;
  std::string trace_;
  std::string pictures_;
};

void ExpectBenchmarkDone(const Outcome &o, const char *what) {
  EXPECT_TRUE(o.stopped) << what << ": not stopped after " << o.seconds << " s and " << o.frames << " frames";
  // Warm-up of 4 s and 1 s of measurement on the window timer.
  EXPECT_GE(o.seconds, 5.0) << what;
  EXPECT_GT(o.score[0], 0) << what;
  EXPECT_LE(o.score[0], o.frames) << what;
  // Not a black or single-colour frame: the scene, its background and the bar.
  EXPECT_GE(o.distinctColours, 8) << what;
}

TEST_F(SceneRunTest, FurCoreBurnerFurballAndFurryVexa) {
  const SceneRun runs[] = {
      {"scene_fur_furball", "XML_GPU_BURNER_TUFTOR", "varaz_udidi | furball", 0, 0, 0},
      {"scene_fur_core", "XML_GPU_BURNER_TUFTOR", "varaz_udidi", 0, 0, 0},
      {"scene_fur_vexa", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 0, 0, 0},
  };
  for (const SceneRun &r : runs) {
    qel_app_set_stop_demo_state(0);
    ExpectBenchmarkDone(Run(r, 4.5, 60), r.name);
  }
  const std::string trace = Trace();
  EXPECT_NE(trace.find("Fur scene - torus, 200 shells, 1 layer texture(s)."), std::string::npos) << trace;
  EXPECT_NE(trace.find("Fur scene - torus, 100 shells, 20 layer texture(s)."), std::string::npos) << trace;
  EXPECT_NE(trace.find("Fur scene - mesh, 100 shells, 20 layer texture(s)."), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Selected GPU memory test mode"), std::string::npos) << trace;
  // The font and the colour textures were found beside the program.
  EXPECT_EQ(trace.find("[ERROR]"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("[WARNING]"), std::string::npos) << trace;
}

TEST_F(SceneRunTest, FurMemoryBurnerOnA2048MbBoardStopsAtTheInjectedOutOfMemory) {
  SetEnvironmentVariableA("VEXA_GPU_PROFILE", VEXA_GPU_PROFILE_DIR "/full-load.profile");
  SetEnvironmentVariableA("VEXA_QEL_TEXTURE_OOM_AFTER", "4");
  const SceneRun run = {"scene_fur_memory", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 3072, 0, 0};
  ExpectBenchmarkDone(Run(run, 4.5, 60), run.name);
  const std::string trace = Trace();
  EXPECT_NE(trace.find("[INFO] Selected GPU memory test mode: 2048"), std::string::npos) << trace;
  EXPECT_NE(trace.find("[ERROR] *** OpenGL error: no enough GPU memory for fur textures (4) ***"), std::string::npos)
      << trace;
  EXPECT_NE(trace.find("Fur scene - mesh, 120 shells, 4 layer texture(s)."), std::string::npos) << trace;
}

TEST_F(SceneRunTest, FurMemoryBurnerWithoutABoardRunsTheCoreBurner) {
  SetEnvironmentVariableA("VEXA_GPU_PROFILE", nullptr);
  SetEnvironmentVariableA("VEXA_QEL_TEXTURE_OOM_AFTER", "2");
  const SceneRun run = {"scene_fur_memory_no_board", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 1024, 0, 0};
  ExpectBenchmarkDone(Run(run, 4.5, 60), run.name);
  const std::string trace = Trace();
  EXPECT_NE(trace.find("Selected GPU memory test mode: 0"), std::string::npos) << trace;
  EXPECT_NE(trace.find("no enough GPU memory for fur textures (2)"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Fur scene - mesh, 100 shells, 2 layer texture(s)."), std::string::npos) << trace;
}

TEST_F(SceneRunTest, TessellationStressVariantAndHostLevels) {
  const SceneRun runs[] = {
      {"scene_tessellation_x16", "XML_TESSELLATION", "x16", 0, 0, 0},
      {"scene_tessellation_x64", "XML_TESSELLATION", "x64", 0, 8, 8},
  };
  for (const SceneRun &r : runs) {
    qel_app_set_stop_demo_state(0);
    ExpectBenchmarkDone(Run(r, 4.5, 90), r.name);
  }
  const std::string trace = Trace();
  EXPECT_NE(trace.find("Tessellation levels: outer 16, inner 16"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Tessellation levels: outer 8, inner 8"), std::string::npos) << trace;
}

TEST_F(SceneRunTest, DovadErEzuvaTakesItsLevelsFromTheDescriptor) {
  const SceneRun run = {"scene_dovad_er_ezuva", "XML_DOVAD_ER_EZUVA_V1", "x16", 0, 0, 0};
  ExpectBenchmarkDone(Run(run, 4.5, 90), run.name);
  EXPECT_NE(Trace().find("Tessellation levels: outer 16, inner 16"), std::string::npos) << Trace();
}

TEST_F(SceneRunTest, HdrShadowMappingWithDepthOfField) {
  const SceneRun run = {"scene_hdr_shadow_dof", "XML_HDR_SHADOW_DOF", "", 0, 0, 0};
  ExpectBenchmarkDone(Run(run, 4.5, 60), run.name);
}

TEST_F(SceneRunTest, ScoreBoxOnShowsTheScoreScreenInsteadOfStopping) {
  qel_app_set_benchmark_display_score_state(1);
  const SceneRun run = {"scene_score_screen", "XML_DOVAD_ER_EZUVA_V1", "x16", 0, 4, 4};
  const Outcome o = Run(run, 7.0, 8.0);
  EXPECT_FALSE(o.stopped);
  EXPECT_GE(o.seconds, 8.0);
  EXPECT_GT(o.score[0], 0);
  // The score screen's lines in the bitmap font beside the program.
  EXPECT_GE(o.distinctColours, 4);
  EXPECT_EQ(Trace().find("font"), std::string::npos) << Trace();
}

// The ids the plug-in's actors may have: every id handed out so far.
std::vector<int> IdsSoFar() {
  std::vector<int> ids;
  const int last = qel3d::GenId();
  for (int id = 1; id < last; ++id)
    ids.push_back(id);
  return ids;
}

TEST_F(SceneRunTest, RigidBodySpheresComeToRestOnThePlane) {
  qel3d::PhysX *physics = LoadPhysics();
  ASSERT_NE(physics, nullptr);
  const SceneRun run = {"scene_physx3_rigid_body", "XML_PHYSX3_RIGID_BODY_V1", "physx_cpu", 0, 0, 0};
  int released = 0, parked = 0, resting = 0;
  std::string heights;
  const Outcome o = Run(run, 4.5, 60, [&] {
    // A few more seconds of the scene's simulation (one 16 ms step a
    // call), then every sphere's height as the plug-in tells it.
    for (int step = 0; step < 500; ++step)
      physics->run_simulation(0, 0.016f, 0.016f);
    for (int id : IdsSoFar()) {
      int sleeping = 0;
      qel3d::vec4 p = {0, 0, 0, 0};
      if (!physics->actor_is_sleeping(id, &sleeping) || !physics->actor_get_position(id, &p))
        continue;  // not a rigid dynamic actor
      if (p.y > 5000) {
        ++parked;
        continue;
      }
      ++released;
      // Radius 1.2 on the plane y = 0.
      if (std::fabs(p.y - 1.2f) < 0.05f)
        ++resting;
      else
        heights += std::to_string(p.y) + " ";
    }
  });
  ExpectBenchmarkDone(o, run.name);
  EXPECT_EQ(released + parked, 500);
  // Ten a second from the start of the scene, 5 s of it.
  EXPECT_GE(released, 30);
  EXPECT_EQ(resting, released) << "heights off the plane: " << heights;
  EXPECT_NE(Trace().find("Rigid body scene - 500 spheres of radius 1.2, GPU physics: no."), std::string::npos);
  EXPECT_EQ(Trace().find("[WARNING]"), std::string::npos) << Trace();
}

TEST_F(SceneRunTest, FluidFallsOntoTheEmblemAndTheFloorOnTheCpu) {
  qel3d::PhysX *physics = LoadPhysics();
  ASSERT_NE(physics, nullptr);
  const SceneRun run = {"scene_physx3_fluid", "XML_PHYSX3_FLUIDS_V1", "physx_gpu", 0, 0, 0};
  int particles = 0, touchedEmblem = 0, restingOnEmblem = 0, onFloor = 0, belowFloor = 0;
  const Outcome o = Run(run, 4.5, 60, [&] {
    // The fluid is the one actor whose particles fill a pool of its size.
    qel3d::VertexPool pool;
    ASSERT_TRUE(pool.allocate(61000, false));
    const qel3d::vec4 unset = {0, -1000, 0, 1};
    auto read = [&](int id) {
      for (uint32_t i = 0; i < pool.get_num_vertices(); ++i)
        pool.set_vertex_position(i, unset);
      return physics->particle_system_to_vertex_pool(id, &pool);
    };
    int fluid = -1;
    for (int id : IdsSoFar()) {
      if (read(id)) {
        fluid = id;
        break;
      }
    }
    ASSERT_GT(fluid, 0);
    // The emblem stands at (0, 9.5, 2), turned -30 degrees about x, and
    // measures about 8 x 3 x 0.5: a particle within a unit of its slab
    // touches it.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    auto touches = [&](const qel3d::vec4 &p) {
      const float dy = p.y - 9.5f, dz = p.z - 2.0f;
      const float ly = dy * c - dz * s, lz = dy * s + dz * c;
      return std::fabs(p.x) < 4.5f && std::fabs(ly) < 2.0f && std::fabs(lz) < 1.0f;
    };
    // A second and a half more of the scene's fluid (one 10 ms step a
    // call), without new particles: what falls past the emblem has reached
    // the floor by then, what is still on it lies in its letters and frame.
    for (int step = 0; step <= 150; ++step) {
      if (step > 0)
        physics->run_simulation(0, 0.01f, 0.01f);
      if (step % 10 != 0)
        continue;
      ASSERT_TRUE(read(fluid));
      int live = 0, touching = 0;
      onFloor = belowFloor = 0;
      for (uint32_t i = 0; i < pool.get_num_vertices(); ++i) {
        const qel3d::vec4 p = pool.get_vertex_position(i);
        if (p.y < -500)
          continue;
        ++live;
        touching += touches(p) ? 1 : 0;
        onFloor += p.y < 1.0f && p.y >= -0.05f ? 1 : 0;
        belowFloor += p.y < -0.05f ? 1 : 0;
      }
      if (step == 0)
        particles = live;
      if (touching > touchedEmblem)
        touchedEmblem = touching;
      restingOnEmblem = touching;
    }
  });
  ExpectBenchmarkDone(o, run.name);
  // Three jets of 800 a second for 5 s, less the frames cut to 0.1 s.
  EXPECT_GE(particles, 2000);
  // How many stay depends on the frames the scene got (about 30 on a quiet
  // machine, a few under heavy load); a run without the emblem's collision
  // leaves none.
  EXPECT_GT(restingOnEmblem, 0) << "at most " << touchedEmblem << " on the emblem";
  EXPECT_GT(onFloor, particles / 4);
  EXPECT_EQ(belowFloor, 0);
  const std::string trace = Trace();
  EXPECT_NE(trace.find("[INFO] PhysX 3 fluid - no GPU PhysX here: the fluid is simulated on the CPU."),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("[WARNING]"), std::string::npos) << trace;
}

}  // namespace
