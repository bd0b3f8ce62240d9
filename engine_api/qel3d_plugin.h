// Engine plug-ins: a DLL that exports
//
//   extern "C" __declspec(dllexport) qel3d::Plugin *qel3d_create_plugin();
//   extern "C" __declspec(dllexport) int qel3d_destroy_plugin(qel3d::Plugin *);
//
// The engine (qel::AppEngine::load_plugin) loads the DLL, creates the one
// object, hands it the kernel log and calls startup(); unload_plugin calls
// shutdown(), qel3d_destroy_plugin and frees the DLL. The create export
// returns null when the object cannot be made; the destroy export deletes
// the object through its virtual destructor and returns 1, or 0 for null.
//
// Every call into a plug-in is made on the engine's calling thread (a render
// thread of the host, or the main thread for load and unload).
#pragma once

#include "qel3d_kernel.h"

namespace qel3d {

// Plug-in types (set_type): what the engine's script modules look for.
enum PluginType {
  kPluginTypeUnknown = 0,
  kPluginTypeRenderer = 1,  // an OpenGL renderer plug-in of the kernel
  kPluginTypePhysics = 11,  // a physics engine behind qel3d::PhysX
};

// The descriptor and life hooks every plug-in object shares. The texts are
// copied into fixed buffers and cut (at a UTF-8 boundary) when too long.
class QEL3D_API Plugin {
public:
  Plugin();
  virtual ~Plugin();
  // Called by the engine after creation and before destruction; the base
  // does nothing and returns true.
  virtual bool startup();
  virtual bool shutdown();

  void set_name(const char *name);                // up to 63 bytes
  void set_description(const char *description);  // up to 255 bytes
  void set_author(const char *author);            // up to 127 bytes
  void set_version(int major, int minor, int patch);
  void set_build_info(const char *info);          // up to 127 bytes
  void set_type(int type);                        // a PluginType

  const char *get_name() const;
  const char *get_description() const;
  const char *get_author() const;
  void get_version(int *major, int *minor, int *patch) const;
  const char *get_build_info() const;
  int get_type() const;

  // The kernel log the plug-in writes to; null until the engine sets it at
  // load time (then it is GetKernelLogPtr()).
  Log *get_kernel_log_ptr() const;
  void set_kernel_log_ptr(Log *log);

private:
  char name_[64];
  char description_[256];
  char author_[128];
  char build_info_[128];
  int version_[3];
  int type_;
  Log *kernel_log_;
};

}  // namespace qel3d

// The two exports' types, for GetProcAddress.
extern "C" {
typedef qel3d::Plugin *(*qel3d_create_plugin_fn)();
typedef int (*qel3d_destroy_plugin_fn)(qel3d::Plugin *plugin);
}
