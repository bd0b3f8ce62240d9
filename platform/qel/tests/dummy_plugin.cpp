// A plug-in that does nothing but trace what the engine does with it:
// "dummy plugin - created", "- startup", "- shutdown", "- destroyed".
// With VEXA_DUMMY_PLUGIN_FAIL=create in the environment its create export
// returns null.

#include "qel3d_plugin.h"

#include <windows.h>

#include <cstring>

namespace {

class DummyPlugin : public qel3d::Plugin {
public:
  DummyPlugin() {
    set_name("Dummy plugin");
    set_description("Test plugin of the engine stand-in.");
    set_version(1, 2, 3);
    set_type(qel3d::kPluginTypeUnknown);
    qel3d::GetKernelLogPtr()->trace(qel3d::kTraceInfo, "dummy plugin - created");
  }
  ~DummyPlugin() override { Trace("destroyed"); }
  bool startup() override {
    Trace("startup");
    return true;
  }
  bool shutdown() override {
    Trace("shutdown");
    return true;
  }

private:
  void Trace(const char *what) {
    if (get_kernel_log_ptr() != nullptr)
      get_kernel_log_ptr()->tracef(qel3d::kTraceInfo, "dummy plugin - %s", what);
  }
};

}  // namespace

extern "C" __declspec(dllexport) qel3d::Plugin *qel3d_create_plugin() {
  // Read through Windows: the C runtime's copy of the environment does not
  // see a variable that the test process set after it started.
  char fail[16] = "";
  GetEnvironmentVariableA("VEXA_DUMMY_PLUGIN_FAIL", fail, sizeof fail);
  if (std::strcmp(fail, "create") == 0)
    return nullptr;
  return new DummyPlugin;
}

extern "C" __declspec(dllexport) int qel3d_destroy_plugin(qel3d::Plugin *plugin) {
  if (plugin == nullptr)
    return 0;
  delete plugin;
  return 1;
}
