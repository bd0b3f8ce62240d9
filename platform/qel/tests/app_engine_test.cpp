// The application object of qel_x64.dll: run parameters read back through
// the script module, plug-ins loaded and unloaded by id, directories.

#include "qel_app.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Exercises the application engine from both sides: the host sets run parameters through the
// qel_app functions, and Lua scripts run by the engine read or change them through the script
// module. Those functions take no engine argument, so their values are shared by the tests, and a
// test sets what it depends on. Further tests cover text truncation, directories, and the plug-in
// life cycle, which is checked through ids, return values and finally the trace file.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the trailing separator, because the engine's directories are expected to end with one:
// "C:\t\a.exe" gives "C:\t\".
std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of("\\/") + 1);
}

// Returns the script's result, or the error text when the run fails. The same text is printed if
// the outcome is not the expected one.
std::string RunLua(qel::AppEngine &engine, const char *code, bool expectOk = true) {
  char result[1024];
  EXPECT_EQ(engine.script_run_string(code, result, sizeof result), expectOk) << result;
  return result;
}

TEST(AppEngine, ScriptModuleReadsBackEveryRunParameter) {
  qel::AppEngine engine;
  // The prefix forms the module's global name, here sw_app.
  engine.set_scripting_module_lib_prefix("sw_");
  qel_app_set_data_dynlib_filename("emberon_data_x64.dll", 0);
  qel_app_set_data_dynlib_filename("extra.dll", 1);
  qel_app_set_run_mode(1);
  qel_app_set_benchmark_duration(3000);
  qel_app_set_benchmark_params(320, 200, "4X MSAA");
  qel_app_set_tessellation_levels(8.0f, 16.5f);
  qel_app_set_descriptor("varaz_udidi | furball");
  qel_app_set_mem_test_size(2048);
  qel_app_set_benchmark_display_score_state(1);
  qel_app_set_gpu_monitoring_app_codename("TCHM");
  qel_app_set_stop_demo_state(0);

  // Joining all values into one string checks their formatting too. The levels 8.0 and 16.5 are
  // exact in binary, so no rounding shows. Reading the library name without an index gives slot 0,
  // and the unused slot 7 gives an empty text, seen as the two adjacent semicolons.
  const std::string all = RunLua(engine, R"(
    local w, h, aa = sw_app.get_benchmark_params()
    local outer, inner = sw_app.get_tessellation_levels()
    return table.concat({
      sw_app.get_run_mode(), sw_app.get_benchmark_duration(), w, h, aa, outer, inner,
      sw_app.get_descriptor(), sw_app.get_mem_test_size(), sw_app.get_gpu_monitoring_app_codename(),
      sw_app.get_benchmark_display_score_state(), sw_app.get_data_dynlib_filename(),
      sw_app.get_data_dynlib_filename(1), sw_app.get_data_dynlib_filename(7), sw_app.get_stop_demo_state()}, ";"))");
  EXPECT_EQ(all, "1;3000;320;200;4X MSAA;8.0;16.5;varaz_udidi | furball;2048;TCHM;1;emberon_data_x64.dll;"
                 "extra.dll;;0");

  // The module is also found by require, under the prefix the host set.
  EXPECT_EQ(RunLua(engine, "return require('sw_app') == sw_app"), "true");
  // Changing the prefix on a live engine must rename the module: the new global appears, the old
  // one is gone, and the parameter values remain.
  engine.set_scripting_module_lib_prefix("xy_");
  EXPECT_EQ(RunLua(engine, "return xy_app.get_mem_test_size()"), "2048");
  EXPECT_EQ(RunLua(engine, "return sw_app == nil"), "true");
}

TEST(AppEngine, ScriptReportsTheScoreAndStopsTheDemo) {
  qel::AppEngine engine;
  engine.set_scripting_module_lib_prefix("sw_");
  qel_app_set_stop_demo_state(0);
  // Clears the score first, so values left by an earlier run cannot satisfy the checks below.
  qel_app_set_benchmark_score(0, 0, 0, 0);
  RunLua(engine, "sw_app.set_benchmark_score(1234, 41.9, 30, 55.5) sw_app.stop_demo()");
  int score, average, minimum, maximum;
  qel_app_get_benchmark_score(&score, &average, &minimum, &maximum);
  EXPECT_EQ(score, 1234);
  EXPECT_EQ(average, 41);  // cut to an integer
  EXPECT_EQ(minimum, 30);
  EXPECT_EQ(maximum, 55);
  EXPECT_EQ(qel_app_get_stop_demo_state(), 1);
  // The stop flag outlives this engine, so it is reset for whatever runs next.
  qel_app_set_stop_demo_state(0);
}

TEST(AppEngine, ScriptErrorsComeBackAsText) {
  qel::AppEngine engine;
  engine.set_scripting_module_lib_prefix("sw_");
  // Three kinds of failure are covered: a syntax error, an error raised by the script, and a wrong
  // argument type in a module function.
  EXPECT_NE(RunLua(engine, "return (", false).find("unexpected symbol"), std::string::npos);
  EXPECT_NE(RunLua(engine, "error('scene broke')", false).find("scene broke"), std::string::npos);
  EXPECT_NE(RunLua(engine, "sw_app.set_benchmark_score('x')", false).find("number expected"), std::string::npos);
  // A script that returns nothing succeeds with an empty text.
  EXPECT_EQ(RunLua(engine, "local x = 1"), "");
  // Four bytes hold three characters and the terminator. A cut result still counts as success.
  char tiny[4];
  EXPECT_TRUE(engine.script_run_string("return 'abcdef'", tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "abc");
}

TEST(RunParameters, TextsAreBoundedAndNullIsEmpty) {
  const std::string longText(300, 'd');
  qel_app_set_descriptor(longText.c_str());
  char out[512];
  // Of the 300 characters set, 255 are kept, so the loss happens when storing and not in the
  // 512-byte output buffer.
  EXPECT_EQ(qel_app_get_descriptor(out, sizeof out), 255);
  EXPECT_EQ(std::string(out), longText.substr(0, 255));
  qel_app_set_descriptor(nullptr);
  EXPECT_EQ(qel_app_get_descriptor(out, sizeof out), 0);
  qel_app_set_gpu_monitoring_app_codename("TCHM");
  char small[3];
  // The return value is the full length of 4 although only two characters and the terminator fit,
  // which lets a caller notice the cut.
  EXPECT_EQ(qel_app_get_gpu_monitoring_app_codename(small, sizeof small), 4);
  EXPECT_STREQ(small, "TC");
  qel_app_set_data_dynlib_filename("ignored.dll", 4);  // no such slot
  EXPECT_EQ(qel_app_get_data_dynlib_filename(4, out, sizeof out), 0);
}

TEST(AppEngine, DirectoriesAndSettings) {
  qel::AppEngine engine;
  EXPECT_EQ(std::string(engine.get_app_directory()), ProgramFolder());
  EXPECT_EQ(std::string(engine.get_plugins_directory()), ProgramFolder());
  // Given without a trailing backslash, the directory must come back with one.
  engine.set_plugins_directory("C:\\plugins");
  EXPECT_STREQ(engine.get_plugins_directory(), "C:\\plugins\\");
  // The first value is for vertex buffers and the second for index buffers. The 3 is kept, while
  // the 9 is expected to read back as 0.
  engine.set_forced_buffer_object_usage(3, 9);
  EXPECT_EQ(engine.get_forced_vertex_buffer_usage(), 3);
  EXPECT_EQ(engine.get_forced_index_buffer_usage(), 0);
  EXPECT_TRUE(engine.init());
  EXPECT_TRUE(engine.is_initialized());
  engine.cleanup();
  EXPECT_FALSE(engine.is_initialized());
}

TEST(AppEngine, PluginsAreLoadedAndUnloadedById) {
  qel::AppEngine engine;
  ASSERT_TRUE(engine.init_traces("plugins_log.txt", 4));
  engine.set_plugins_directory((ProgramFolder() + "testdlls").c_str());
  const std::string dummy = ProgramFolder() + "testdlls\\qel_dummy_plugin.dll";

  // The same DLL is loaded twice, once by full path and once by bare name, and each load must give
  // its own rising id.
  const int first = engine.load_plugin(dummy.c_str());
  const int second = engine.load_plugin("qel_dummy_plugin.dll");  // relative to the plug-ins directory
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  EXPECT_EQ(engine.get_num_plugins(), 2);
  ASSERT_NE(engine.get_plugin(first), nullptr);
  EXPECT_STREQ(engine.get_plugin(first)->get_name(), "Dummy plugin");
  EXPECT_EQ(engine.get_plugin(first)->get_kernel_log_ptr(), qel3d::GetKernelLogPtr());
  // Both ids are positive, so their sum is larger than either and belongs to no plug-in: ids 1 and
  // 2 would give 3.
  EXPECT_EQ(engine.get_plugin(first + second), nullptr);

  EXPECT_TRUE(engine.unload_plugin(first));
  // An id is dead after its first unload, and the other instance of the same DLL must survive.
  EXPECT_FALSE(engine.unload_plugin(first));
  EXPECT_EQ(engine.get_plugin(first), nullptr);
  EXPECT_NE(engine.get_plugin(second), nullptr);
  EXPECT_TRUE(engine.unload_plugin(second));
  EXPECT_EQ(engine.get_num_plugins(), 0);

  // Failures: no such file, a DLL without the exports, an object that is not made.
  EXPECT_EQ(engine.load_plugin("no_such_plugin.dll"), -1);
  EXPECT_EQ(engine.load_plugin((ProgramFolder() + "qel_x64.dll").c_str()), -1);
  // The environment variable makes the dummy plug-in refuse to create its object. It is removed
  // right after, since the later load in this test has to succeed.
  SetEnvironmentVariableA("VEXA_DUMMY_PLUGIN_FAIL", "create");
  EXPECT_EQ(engine.load_plugin(dummy.c_str()), -1);
  SetEnvironmentVariableA("VEXA_DUMMY_PLUGIN_FAIL", nullptr);
  EXPECT_EQ(engine.get_num_plugins(), 0);
  // Windows counts the loads of a DLL, so a null handle shows that every load was matched by a
  // release, the failed creation included.
  EXPECT_EQ(GetModuleHandleA("qel_dummy_plugin.dll"), nullptr);  // nothing stays mapped

  // cleanup unloads what is still loaded.
  ASSERT_GT(engine.load_plugin(dummy.c_str()), 0);
  engine.init();
  engine.cleanup();
  EXPECT_EQ(engine.get_num_plugins(), 0);
  // Closes the trace file before it is read back.
  engine.cleanup_traces();

  const std::string log = ReadFile("plugins_log.txt");
  // ReadFile opens the log in binary mode, so the line ends can be checked as \r\n.
  for (const char *line : {"[INFO] dummy plugin - created\r\n", "[INFO] dummy plugin - startup\r\n",
                           "[INFO] dummy plugin - shutdown\r\n", "[INFO] dummy plugin - destroyed\r\n",
                           "(id=" /* load and unload lines carry the id */, "is not a plugin",
                           "created no plugin object", "unable to load"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // Built from the id received at run time, which ties the load and unload lines to the same
  // plug-in instance.
  const std::string loaded = "Plugin Dummy plugin loaded (id=" + std::to_string(first) + ")";
  const std::string unloaded = "Plugin Dummy plugin unloaded (id=" + std::to_string(first) + ")";
  EXPECT_NE(log.find(loaded), std::string::npos) << log;
  EXPECT_NE(log.find(unloaded), std::string::npos) << log;
}

}  // namespace
