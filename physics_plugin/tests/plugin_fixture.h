// Loads plugin_qel3d_physx3_x64.dll from the test program's folder as the
// engine does (LoadLibrary, the two exports) and gives the object, with the
// kernel log written to a file of the test's own.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "physx3_plugin.h"

namespace physx3_test {

inline std::string ProgramFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// The plug-in module: loaded on construction, freed on destruction.
class PluginModule {
public:
  PluginModule() {
    module_ = LoadLibraryA((ProgramFolder() + "plugin_qel3d_physx3_x64.dll").c_str());
    if (!module_) return;
    create = Export<qel3d_create_plugin_fn>("qel3d_create_plugin");
    destroy = Export<qel3d_destroy_plugin_fn>("qel3d_destroy_plugin");
    live_objects = Export<int (*)()>("qel3d_physx3_live_objects");
  }
  ~PluginModule() {
    if (module_) FreeLibrary(module_);
  }
  PluginModule(const PluginModule &) = delete;
  PluginModule &operator=(const PluginModule &) = delete;
  bool loaded() const { return module_ && create && destroy && live_objects; }

  qel3d_create_plugin_fn create = nullptr;
  qel3d_destroy_plugin_fn destroy = nullptr;
  int (*live_objects)() = nullptr;

private:
  template <typename F>
  F Export(const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
  }
  HMODULE module_ = nullptr;
};

// Sets (or clears, for null) an environment variable for one scope.
class ScopedVariable {
public:
  ScopedVariable(const char *name, const char *value) : name_(name) { SetEnvironmentVariableA(name, value); }
  ~ScopedVariable() { SetEnvironmentVariableA(name_.c_str(), nullptr); }

private:
  std::string name_;
};

// A fixture with one plug-in object whose log goes to <test name>.log.
class PluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetEnvironmentVariableA(px::kPxCudaVariable, nullptr);
    SetEnvironmentVariableA(px::kPxFailVariable, nullptr);
    ASSERT_TRUE(module_.loaded());
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    log_path_ = std::string(info->test_suite_name()) + "_" + info->name() + ".log";
    for (char &c : log_path_) {
      if (c == '/') c = '_';
    }
    ASSERT_TRUE(qel3d::GetKernelLogPtr()->open(log_path_.c_str(), 4));
    qel3d::Plugin *plugin = module_.create();
    ASSERT_NE(plugin, nullptr);
    plugin_ = static_cast<qel3d::PhysX3 *>(plugin);
    plugin_->set_kernel_log_ptr(qel3d::GetKernelLogPtr());
  }
  void TearDown() override {
    if (plugin_) {
      EXPECT_EQ(module_.destroy(plugin_), 1);
    }
    qel3d::GetKernelLogPtr()->close();
  }
  std::string Log() const {
    std::ifstream in(log_path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Logged(const std::string &line) const { return Log().find(line) != std::string::npos; }

  PluginModule module_;
  qel3d::PhysX3 *plugin_ = nullptr;
  std::string log_path_;
};

}  // namespace physx3_test
