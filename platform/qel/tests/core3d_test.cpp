// The 3D kernel under Wine: scenes from a text buffer in windows of the
// test, OpenGL 3.2 and 4.0 core contexts, shared contexts, resize and kill,
// failures with their traces, and a read-back of what a script drew.

#include "qel_app.h"
#include "test_support/native_test_window.h"
#include "qel3d_render.h"

#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Takes scenes from text to pixels: the fixture starts an engine with a trace file, a helper
// writes the scene text, and another turns a scene window into a GL window. Each test then
// compiles that window, runs its INIT scripts and renders frames, in this order, because the FRAME
// script draws the quad that INIT created. Scripts hand their pixel values back through the
// benchmark score, which a later script call overwrites, so a check has to follow directly after
// the frame it belongs to. Failures are found by searching the trace file while the engine is
// still running.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An engine with the host's names, its traces in a file of the test.
class Core3d : public ::testing::Test {
protected:
  void SetUp() override {
    // The file is named after the running test, for example ResizeReachesTheScripts_trace.txt, so
    // a test searches only its own lines.
    trace_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_trace.txt";
    // The root name has to match the root element of the scenes below, and the prefix makes the
    // script modules sw_mesh, sw_window and so on. Both are set before a scene is loaded.
    engine.set_xml_root_node_name("shadewright");
    engine.set_scripting_module_lib_prefix("sw_");
    // Traces open before the 3D core starts, so that what the start reports can reach the file. If
    // either step fails, the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(engine.init_traces(trace_.c_str(), 4));
    ASSERT_TRUE(engine.core3d_start());
  }
  // Stops in the reverse order of SetUp, so the trace file is still open while the 3D core shuts
  // down.
  void TearDown() override {
    engine.core3d_stop();
    engine.cleanup_traces();
  }
  // Reads the file anew at each call, so the text holds what the engine has written up to that
  // moment. The tests call it before the traces are closed.
  std::string Trace() const { return ReadFile(trace_); }
  // The length is passed along, so the text is delimited by its size. The result is false for a
  // refused scene.
  bool Load(const std::string &scene) { return engine.core3d_load_xml_scene_graph_from_memory(scene.data(), scene.size()); }
  // Creates, connects and compiles the engine window for scene window `index`.
  int Open(NativeTestWindow &native, int index, int sharedId = 0) {
    // The window is made from the attributes the scene text gave it, so a test chooses version,
    // profile and size in its scene and not here. An index the scene does not have ends in 0.
    qel::Window3dAttributes a;
    if (!engine.core3d_get_window3d_attributes(index, &a))
      return 0;
    // A sharedId of 0 asks for no sharing; otherwise it is the id of a window that is already
    // open.
    const int id = engine.core3d_create_window3d(nullptr, native.handle, sharedId, a.width, a.height, a.antialiasing,
                                                 a.gl_major, a.gl_minor, a.core_profile, a.debug_profile,
                                                 a.software_renderer);
    // The id belongs to the engine window and the index to the scene window; this call ties them
    // together, so that later calls need the id alone.
    if (id > 0 && !engine.core3d_connect_window3d_with_scene3d(id, index))
      return 0;
    // Callers need only test for an id above 0. They call core3d_compile_scene_window themselves,
    // since some of them expect it to fail.
    return id;
  }
  qel::AppEngine engine;
  std::string trace_;
};

// A window drawing a quad of colour (r, g, b) over black with a GLSL 1.50
// program; its FRAME script reads the centre pixel back before the swap and
// reports it as the "score" (r, g, b, a).
std::string QuadWindow(const char *name, int major, int minor, const char *color, const char *extra = "") {
  const std::string n = name;
  // The window name is part of the program and script names: "main" gives flat_main, init_main and
  // frame_main, so two windows can stand in one scene. `extra` lands among the attributes of the
  // window element. In a 96 by 64 window the script reads pixel (48, 32), and the four values of
  // read_pixel become the four arguments of the score.
  return "<window name='" + n + "' width='96' height='64' gl_version_major='" + std::to_string(major) +
         "' gl_version_minor='" + std::to_string(minor) + "' gl_core_profile='1' " + extra +
         "/>"
         "<gpu_program name='flat_" + n + "' window='" + n +
         "'><vertex_shader><![CDATA[#version 150\nin vec3 a_position;\n"
         "void main() { gl_Position = vec4(a_position * 0.5, 1.0); }\n]]></vertex_shader>"
         "<pixel_shader><![CDATA[#version 150\nuniform vec4 u_color;\nout vec4 o_color;\n"
         "void main() { o_color = u_color; }\n]]></pixel_shader></gpu_program>"
         "<script name='init_" + n + "' window='" + n + "' stage='INIT'>quad = sw_mesh.create_quad() "
         "sw_window.set_progress(100, 'ready')</script>"
         "<script name='frame_" + n + "' window='" + n + "' stage='FRAME'><![CDATA[\n"
         "sw_window.clear(0, 0, 0, 1)\n"
         "sw_gpu_program.use('flat_" + n + "')\n"
         "sw_gpu_program.set_uniform_4f('u_color', " + color + ", 1)\n"
         "sw_mesh.draw(quad)\n"
         "local w, h = sw_window.get_size()\n"
         "sw_app.set_benchmark_score(sw_window.read_pixel(w // 2, h // 2))\n"
         "corner = {sw_window.read_pixel(1, 1)}\n"
         "]]></script>";
}

// Each channel may be off by 2, which leaves room for rounding in the driver. Alpha is fetched but
// not compared.
void ExpectScore(int r, int g, int b, const char *what) {
  int pixel[4];
  qel_app_get_benchmark_score(&pixel[0], &pixel[1], &pixel[2], &pixel[3]);
  EXPECT_NEAR(pixel[0], r, 2) << what;
  EXPECT_NEAR(pixel[1], g, 2) << what;
  EXPECT_NEAR(pixel[2], b, 2) << what;
}

TEST_F(Core3d, OneWindowFromATextBufferDrawsWhatItsScriptSays) {
  ASSERT_TRUE(Load("<shadewright>" + QuadWindow("main", 3, 2, "1, 0, 0") + "</shadewright>"));
  // Loading only parses the scene; the GL window comes with Open below.
  ASSERT_EQ(engine.core3d_get_num_window3d(), 1);
  NativeTestWindow native(96, 64);
  const int id = Open(native, 0);
  ASSERT_GT(id, 0) << Trace();
  EXPECT_EQ(engine.core3d_get_window3d_id("main"), id);
  qel3d::RenderWindow *render = engine.core3d_get_render_window(id);
  ASSERT_NE(render, nullptr);
  // Asks whether the context offers at least the version named in the scene; a driver may give a
  // newer one.
  EXPECT_TRUE(render->supports_gl_version(3, 2));
  EXPECT_TRUE(render->is_core_profile());
  EXPECT_STRNE(render->get_renderer_name(), "");
  // The extensions are counted only after the list has been built.
  render->build_extension_list();
  EXPECT_GT(render->get_num_extensions(), 10u);
  ASSERT_TRUE(engine.core3d_compile_scene_window(id)) << Trace();
  // Still 0 after compiling: only the INIT script calls set_progress(100, 'ready'), and compiling
  // does not run it.
  EXPECT_EQ(engine.core3d_get_progress_bar_percent(0), 0);
  ASSERT_TRUE(engine.core3d_run_scripts_init(id)) << Trace();
  EXPECT_EQ(engine.core3d_get_progress_bar_percent(0), 100);
  char caption[32];
  engine.core3d_get_progress_bar_caption(0, caption, sizeof caption);
  EXPECT_STREQ(caption, "ready");
  // Overwrites any older score, so that a frame whose script does not report cannot pass. With -1
  // left in place, green and blue would still be within 2 of 0, but red would be far from 255.
  qel_app_set_benchmark_score(-1, -1, -1, -1);
  ASSERT_TRUE(engine.core3d_render_frame(id, 0.016f)) << Trace();
  ExpectScore(255, 0, 0, "centre of the red quad");

  // A picture to look at: the back buffer after the swap (Wine's swap
  // copies it; its front buffer reads back empty).
  std::vector<unsigned char> pixels(96 * 64 * 4);
  // These GL calls act on the current context, so they have to come before the window is killed.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 96, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL delivers the bottom row first, while a PNG starts at the top.
  stbi_flip_vertically_on_write(1);
  // The last argument is the length of a row in bytes, 96 * 4 = 384. The result is not tested, as
  // the picture is only for viewing.
  stbi_write_png("core3d_one_window.png", 96, 64, 4, pixels.data(), 96 * 4);

  EXPECT_TRUE(engine.core3d_kill_window3d(id));
  // A second kill of the same id is refused, and afterwards neither the name nor the id leads to a
  // window.
  EXPECT_FALSE(engine.core3d_kill_window3d(id));
  EXPECT_EQ(engine.core3d_get_window3d_id("main"), 0);
  EXPECT_EQ(engine.core3d_get_render_window(id), nullptr);
}

TEST_F(Core3d, TwoWindowsOnOpenGl32And40SharingObjects) {
  // The second window names the first in shared_window, so the first has to be open before the
  // second is created. Their versions differ on purpose.
  ASSERT_TRUE(Load("<shadewright>" + QuadWindow("first", 4, 0, "0, 1, 0") +
                   QuadWindow("second", 3, 2, "0, 0, 1", "shared_window='first'") + "</shadewright>"));
  ASSERT_EQ(engine.core3d_get_num_window3d(), 2);
  NativeTestWindow nativeA(96, 64), nativeB(96, 64);
  const int a = Open(nativeA, 0);
  ASSERT_GT(a, 0) << Trace();
  ASSERT_TRUE(engine.core3d_compile_scene_window(a)) << Trace();
  ASSERT_TRUE(engine.core3d_run_scripts_init(a));
  qel::Window3dAttributes attributes;
  engine.core3d_get_window3d_attributes(1, &attributes);
  // The scene knows the partner by name, while creating a window takes an id, so the name is
  // looked up among the open windows.
  const int shared = engine.core3d_get_window3d_id(attributes.shared_window);
  EXPECT_EQ(shared, a);
  const int b = Open(nativeB, 1, shared);
  ASSERT_GT(b, 0) << Trace();
  EXPECT_NE(a, b);
  ASSERT_TRUE(engine.core3d_compile_scene_window(b)) << Trace();
  ASSERT_TRUE(engine.core3d_run_scripts_init(b));
  int major = 0, minor = 0;
  engine.core3d_get_render_window(a)->get_gl_version(&major, &minor);
  // Accepts 4.0 and everything above it, for example 4.6, since a driver may answer with a higher
  // version than the one asked for.
  EXPECT_TRUE(major > 4 || (major == 4 && minor >= 0)) << major << "." << minor;
  // Each window draws with its own context, made current by its frame.
  for (int pass = 0; pass < 3; ++pass) {
    // The windows take turns, so each frame starts after the other context was in use. A green
    // score after the second window's frame would mean that its script had not reported or had
    // drawn with the wrong program.
    engine.core3d_get_render_window(a)->make_current(true);
    ASSERT_TRUE(engine.core3d_render_frame(a, 0.016f));
    ExpectScore(0, 255, 0, "first window");
    engine.core3d_get_render_window(b)->make_current(true);
    ASSERT_TRUE(engine.core3d_render_frame(b, 0.016f));
    ExpectScore(0, 0, 255, "second window");
  }
  // The window that shares goes first, then the one it shares with.
  EXPECT_TRUE(engine.core3d_kill_window3d(b));
  EXPECT_TRUE(engine.core3d_kill_window3d(a));
}

TEST_F(Core3d, ResizeReachesTheScripts) {
  ASSERT_TRUE(Load("<shadewright>" + QuadWindow("main", 3, 2, "1, 1, 0") +
                   "<script name='size' window='main' stage='SIZE'>local w, h = sw_window.get_size() "
                   "sw_app.set_benchmark_score(w, h, 0, 0)</script></shadewright>"));
  NativeTestWindow native(96, 64);
  const int id = Open(native, 0);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(engine.core3d_compile_scene_window(id));
  ASSERT_TRUE(engine.core3d_run_scripts_init(id));
  // 160 by 140 is the outer size with frame and caption, while the engine is told 128 by 96 below.
  // The two differ, so the score shows which of them the scripts see.
  SetWindowPos(native.handle, nullptr, 0, 0, 160, 140, SWP_NOMOVE | SWP_NOZORDER);
  // Handles the messages of the size change before the engine is told of it.
  NativeTestWindow::Pump();
  // The SIZE script runs inside this call: the score is read directly afterwards, with no frame in
  // between.
  engine.core3d_update_window_size(id, 128, 96);
  int w = 0, h = 0;
  qel_app_get_benchmark_score(&w, &h, nullptr, nullptr);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 96);
  // The FRAME script asks for the size again and now reads pixel (64, 48) instead of (48, 32). Its
  // score replaces the one of the SIZE script.
  ASSERT_TRUE(engine.core3d_render_frame(id, 0.016f));
  ExpectScore(255, 255, 0, "centre after the resize");
  EXPECT_TRUE(engine.core3d_kill_window3d(id));
}

TEST_F(Core3d, InstancesOfOneMeshAtTheirOffsets) {
  // Three small quads side by side, one draw: each instance moved by its
  // offset; the colour of each spot tells that it was drawn.
  ASSERT_TRUE(Load(
      "<shadewright><window name='main' width='96' height='64' gl_version_major='3' gl_version_minor='3' "
      "gl_core_profile='1'/>"
      "<gpu_program name='moved' window='main'><vertex_shader><![CDATA[#version 150\nin vec3 a_position;\n"
      "in vec3 a_instance;\nout float v_which;\nvoid main() { v_which = a_instance.z;\n"
      "gl_Position = vec4(a_position * 0.2 + vec3(a_instance.xy, 0.0), 1.0); }\n]]></vertex_shader>"
      "<pixel_shader><![CDATA[#version 150\nin float v_which;\nout vec4 o_color;\n"
      "void main() { o_color = vec4(v_which, 1.0 - v_which, 0.5, 1.0); }\n]]></pixel_shader></gpu_program>"
      "<script name='init' window='main' stage='INIT'>quad = sw_mesh.create_quad() "
      "sw_mesh.set_instances(quad, {-0.6, 0, 0, 0, 0, 0.5, 0.6, 0, 1})</script>"
      "<script name='frame' window='main' stage='FRAME'><![CDATA[\n"
      "sw_window.clear(0, 0, 0, 1)\nsw_gpu_program.use('moved')\nsw_mesh.draw_instanced(quad, 3)\n"
      "local a = {sw_window.read_pixel(19, 32)}\nlocal b = {sw_window.read_pixel(48, 32)}\n"
      "local c = {sw_window.read_pixel(76, 32)}\nlocal gap = {sw_window.read_pixel(33, 32)}\n"
      "sw_app.set_benchmark_score(a[1] * 1000 + a[2], b[1] * 1000 + b[2], c[1] * 1000 + c[2], gap[1] + gap[2])\n"
      "]]></script></shadewright>"));
  NativeTestWindow native(96, 64);
  const int id = Open(native, 0);
  ASSERT_GT(id, 0) << Trace();
  ASSERT_TRUE(engine.core3d_compile_scene_window(id)) << Trace();
  ASSERT_TRUE(engine.core3d_run_scripts_init(id)) << Trace();
  ASSERT_TRUE(engine.core3d_render_frame(id, 0.016f)) << Trace();
  // Starts at values no spot can produce, so an output that was not filled in would show.
  int spots[4] = {-1, -1, -1, -1};
  qel_app_get_benchmark_score(&spots[0], &spots[1], &spots[2], &spots[3]);
  EXPECT_EQ(spots[0], 0 * 1000 + 255);    // offset (-0.6, 0), green
  // Half of 255 is 127.5, which may become 127 or 128 in either channel. One step of red changes
  // the number by 1000 and one of green by 1, hence the tolerance of 1001.
  EXPECT_NEAR(spots[1], 128 * 1000 + 127, 1001);  // centre, half and half
  EXPECT_EQ(spots[2], 255 * 1000 + 0);    // offset (0.6, 0), red
  // Adds red and green, which come to about 255 wherever an instance was drawn, so 0 means
  // background.
  EXPECT_EQ(spots[3], 0);                 // nothing between them
  EXPECT_TRUE(engine.core3d_kill_window3d(id));
}

TEST_F(Core3d, AVersionTheContextCannotGiveFailsWithItsTrace) {
  ASSERT_TRUE(Load("<shadewright>" + QuadWindow("main", 4, 6, "1, 0, 0") + "</shadewright>"));
  NativeTestWindow native(96, 64);
  // Relies on a driver that has no 4.6 core context. No id comes back, so there is nothing to
  // kill.
  EXPECT_EQ(Open(native, 0), 0);
  EXPECT_NE(Trace().find("no OpenGL 4.6 core context"), std::string::npos) << Trace();
}

TEST_F(Core3d, BrokenScriptsAndProgramsFailWithTheirTrace) {
  struct Row {
    const char *extra;       // elements added to a good window
    // The expected results of compiling, of the INIT scripts and of a frame. When compiling fails,
    // the other two are not looked at. A failed INIT script does not stop the frames, so those
    // rows still expect true for the last one.
    bool compiles, inits, frames;
    const char *trace;
  } rows[] = {
      {"<script name='bad_syntax' window='main' stage='FRAME'>x = = 1</script>", false, false, false,
       "Script bad_syntax (window main) - bad_syntax:1: unexpected symbol near '='"},
      {"<script name='bad_init' window='main' stage='INIT'>error('no mesh here')</script>", true, false, true,
       "Script bad_init (INIT, window main) - bad_init:1: no mesh here"},
      {"<script name='bad_frame' window='main' stage='FRAME'>sw_mesh.draw(99)</script>", true, true, false,
       "Script bad_frame (FRAME, window main) - bad_frame:1: bad argument #1 to 'draw' (no such mesh)"},
      // Physics scenes without a physics plug-in stop at their first call.
      {"<script name='no_physics' window='main' stage='INIT'>assert(not sw_physx3.is_loaded()) "
       "sw_physx3.start()</script>",
       true, false, true, "Script no_physics (INIT, window main) - no_physics:1: no physics plug-in is loaded"},
      {"<script name='cook_quad' window='main' stage='INIT'>sw_physx3.create_mesh(0, sw_mesh.create_quad(), 0, 0, "
       "0, 0, 1)</script>",
       true, false, true,
       "Script cook_quad (INIT, window main) - cook_quad:1: bad argument #2 to 'create_mesh' (only meshes of the "
       "data library can be cooked)"},
      {"<script name='bad_emitter' window='main' stage='INIT'>local p = sw_particles.create(10, 1) "
       "sw_particles.set_emitter_position(p, 1, 0, 0, 0)</script>",
       true, false, true,
       "Script bad_emitter (INIT, window main) - bad_emitter:1: bad argument #2 to 'set_emitter_position' (no "
       "such emitter)"},
      {"<gpu_program name='broken' window='main'><vertex_shader>#version 150\nvoid main() { gl_Position = "
       "undefined_thing; }</vertex_shader><pixel_shader>#version 150\nout vec4 o_color; void main() { o_color = "
       "vec4(1.0); }</pixel_shader></gpu_program>",
       false, false, false, "GPU program broken - vertex shader compilation failed"},
  };
  // One engine and one trace file serve all rows, and each load replaces the scene before it. The
  // scripts and programs have distinct names, so each expected line belongs to one row.
  for (const Row &r : rows) {
    ASSERT_TRUE(Load("<shadewright>" + QuadWindow("main", 3, 2, "1, 0, 0") + r.extra + "</shadewright>"));
    NativeTestWindow native(96, 64);
    const int id = Open(native, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(engine.core3d_compile_scene_window(id), r.compiles) << r.extra;
    if (r.compiles) {
      EXPECT_EQ(engine.core3d_run_scripts_init(id), r.inits) << r.extra;
      EXPECT_EQ(engine.core3d_render_frame(id, 0.016f), r.frames) << r.extra;
      // A second frame must give the same result: a failing script keeps failing, and a good one
      // is not disturbed.
      EXPECT_EQ(engine.core3d_render_frame(id, 0.016f), r.frames) << r.extra;
    }
    // A window can be killed even when its scene did not compile.
    EXPECT_TRUE(engine.core3d_kill_window3d(id));
    const std::string trace = Trace();
    EXPECT_NE(trace.find(r.trace), std::string::npos) << r.trace << "\n" << trace;
    // A frame error is traced once per window, not once per frame.
    EXPECT_EQ(trace.find(r.trace), trace.rfind(r.trace)) << r.trace;
  }
}

}  // namespace
