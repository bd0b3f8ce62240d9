// The application object: names, traces, start and end, directories and
// plug-ins, engine settings, and script runs.

#include "app_engine_impl.h"
#include "scene_window.h"
#include "script_modules.h"
#include "text_fields.h"

#include <windows.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>
#include <vector>

namespace qel {

namespace {

const int kVersionMajor = 1;
const int kVersionMinor = 4;
const int kVersionPatch = 0;

// The second character is read only when the first is a letter, so an empty string is not read
// past its terminator.
bool IsAbsolutePath(const char *path) {
  return (path[0] == '\\' || path[0] == '/') ||
         (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':');
}

}  // namespace

std::string ProgramDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and reported with the buffer size as its length, hence the
  // test for >= as well as for 0.
  if (length == 0 || length >= MAX_PATH)
    return ".\\";
  std::string directory(path, length);
  const size_t slash = directory.find_last_of("\\/");
  // The slash stays, so a file name can be appended directly: C:\app\run.exe gives C:\app\.
  return slash == std::string::npos ? ".\\" : directory.substr(0, slash + 1);
}

AppEngine::AppEngine() : impl_(new Impl) {}

AppEngine::~AppEngine() {
  core3d_stop();
  if (impl_->initialized)
    cleanup();
  // Plug-ins loaded without an init are freed too: their code must not stay
  // mapped with nobody holding their objects.
  while (!impl_->plugins.empty())
    unload_plugin(impl_->plugins.back().id);
  // Last, because cleanup and unload_plugin both work on impl_.
  delete impl_;
}

void AppEngine::set_app_name(const char *name) { CopyUtf8Bounded(impl_->appName, kNameSize, name); }
const char *AppEngine::get_app_name() const { return impl_->appName; }

void AppEngine::set_xml_root_node_name(const char *name) {
  CopyUtf8Bounded(impl_->xmlRootNodeName, kNameSize, name);
}
const char *AppEngine::get_xml_root_node_name() const { return impl_->xmlRootNodeName; }

void AppEngine::set_scripting_module_lib_prefix(const char *prefix) {
  CopyUtf8Bounded(impl_->moduleLibPrefix, kNameSize, prefix);
}
const char *AppEngine::get_scripting_module_lib_prefix() const { return impl_->moduleLibPrefix; }

bool AppEngine::init_traces(const char *path, int level) { return qel3d::GetKernelLogPtr()->open(path, level); }

void AppEngine::cleanup_traces() { qel3d::GetKernelLogPtr()->close(); }

void AppEngine::send_traces_to_terminal(bool on) { qel3d::GetKernelLogPtr()->set_terminal(on); }

// A variadic function cannot pass its own "..." on to another, so each of these wrappers opens a
// va_list and hands it to vtrace.
void AppEngine::trace(int level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  impl_->vtrace(level, format, args);
  va_end(args);
}

void AppEngine::trace_error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  impl_->vtrace(qel3d::kTraceError, format, args);
  va_end(args);
}

void AppEngine::trace_warning(const char *format, ...) {
  va_list args;
  va_start(args, format);
  impl_->vtrace(qel3d::kTraceWarning, format, args);
  va_end(args);
}

void AppEngine::trace_info(const char *format, ...) {
  va_list args;
  va_start(args, format);
  impl_->vtrace(qel3d::kTraceInfo, format, args);
  va_end(args);
}

void AppEngine::trace_debug(const char *format, ...) {
  va_list args;
  va_start(args, format);
  impl_->vtrace(qel3d::kTraceDebug, format, args);
  va_end(args);
}

// A repeated call changes nothing and still succeeds; after cleanup the engine can be initialized
// again.
bool AppEngine::init() {
  if (impl_->initialized)
    return true;
  trace_debug("qel::AppEngine::init - qel %d.%d.%d (%s)", kVersionMajor, kVersionMinor, kVersionPatch,
              qel3d::Is64BitApp() ? "64-bit" : "32-bit");
  impl_->initialized = true;
  return true;
}

void AppEngine::cleanup() {
  // Plug-ins go in reverse order of loading, so a later one can still rely on an earlier one while
  // it shuts down. Each pass removes the last entry, which ends the loop.
  while (!impl_->plugins.empty())
    unload_plugin(impl_->plugins.back().id);
  if (impl_->initialized)
    trace_debug("qel::AppEngine::cleanup - done.");
  impl_->initialized = false;
}

bool AppEngine::is_initialized() const { return impl_->initialized; }

int AppEngine::get_version_major() const { return kVersionMajor; }
int AppEngine::get_version_minor() const { return kVersionMinor; }
int AppEngine::get_version_patch() const { return kVersionPatch; }

const char *AppEngine::get_app_directory() const { return impl_->appDirectory.c_str(); }

// load_plugin joins directory and file name by plain concatenation, so a separator is added where
// none ends the name: "plugins" becomes "plugins\", while "plugins/" stays. Null or empty leaves
// relative plug-in paths unchanged.
void AppEngine::set_plugins_directory(const char *directory) {
  impl_->pluginsDirectory = directory != nullptr ? directory : "";
  if (!impl_->pluginsDirectory.empty() && impl_->pluginsDirectory.back() != '\\' &&
      impl_->pluginsDirectory.back() != '/')
    impl_->pluginsDirectory += '\\';
}

// The pointer is good until the next set_plugins_directory, which may move the text.
const char *AppEngine::get_plugins_directory() const { return impl_->pluginsDirectory.c_str(); }

// Returns the id that unload_plugin and get_plugin take, or -1. Each failure after the DLL is
// mapped frees it again, so a failed load leaves nothing in the list.
int AppEngine::load_plugin(const char *path) {
  if (path == nullptr || path[0] == '\0') {
    trace_error("qel::AppEngine::load_plugin - no plugin path.");
    return -1;
  }
  const std::string fullPath = IsAbsolutePath(path) ? std::string(path) : impl_->pluginsDirectory + path;
  // The plug-in's own folder is searched for the DLLs it needs.
  HMODULE module = LoadLibraryExA(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    // GetLastError is evaluated as an argument, before trace_error runs and can make system calls
    // that overwrite the code.
    trace_error("qel::AppEngine::load_plugin - unable to load %s (error %lu).", fullPath.c_str(),
                static_cast<unsigned long>(GetLastError()));
    return -1;
  }
  // Through void *: FARPROC has no arguments of its own.
  auto create = reinterpret_cast<qel3d_create_plugin_fn>(
      reinterpret_cast<void *>(GetProcAddress(module, "qel3d_create_plugin")));
  auto destroy = reinterpret_cast<qel3d_destroy_plugin_fn>(
      reinterpret_cast<void *>(GetProcAddress(module, "qel3d_destroy_plugin")));
  // Both entry points are required before anything is created, since the object must later be
  // destroyed by the DLL that made it.
  if (create == nullptr || destroy == nullptr) {
    trace_error("qel::AppEngine::load_plugin - %s is not a plugin (qel3d_create_plugin or "
                "qel3d_destroy_plugin missing).",
                fullPath.c_str());
    FreeLibrary(module);
    return -1;
  }
  qel3d::Plugin *object = create();
  if (object == nullptr) {
    trace_error("qel::AppEngine::load_plugin - %s created no plugin object.", fullPath.c_str());
    FreeLibrary(module);
    return -1;
  }
  // The log is handed over before startup so that the plug-in can already trace from there.
  object->set_kernel_log_ptr(qel3d::GetKernelLogPtr());
  // A failed startup is a warning and not a failed load: the plug-in is still listed and gets an
  // id, and its shutdown is called at unload.
  if (!object->startup())
    trace_warning("qel::AppEngine::load_plugin - plugin %s: startup failed.", object->get_name());
  const int id = qel3d::GenId();
  impl_->plugins.push_back(LoadedPlugin{id, module, object, destroy, fullPath});
  trace_info("Plugin %s loaded (id=%d): %s", object->get_name(), id, fullPath.c_str());
  return id;
}

bool AppEngine::unload_plugin(int id) {
  for (size_t i = 0; i < impl_->plugins.size(); ++i) {
    if (impl_->plugins[i].id != id)
      continue;
    // A copy, because the erase below destroys the entry while its object, destroy function and
    // module are still needed. With the entry gone first, lookups made during shutdown no longer
    // find this plug-in.
    LoadedPlugin plugin = impl_->plugins[i];
    impl_->plugins.erase(impl_->plugins.begin() + static_cast<std::ptrdiff_t>(i));
    // The name is copied because its characters may live in the object or the DLL, and both are
    // gone by the time of the trace.
    std::string name = plugin.object->get_name();
    plugin.object->shutdown();
    plugin.destroy(plugin.object);
    // The DLL goes last: shutdown and destroy run code inside it.
    FreeLibrary(plugin.module);
    trace_info("Plugin %s unloaded (id=%d).", name.c_str(), id);
    return true;
  }
  return false;
}

// The plug-in list keeps ownership; the pointer is dead once that id is unloaded.
qel3d::Plugin *AppEngine::get_plugin(int id) const {
  for (const LoadedPlugin &plugin : impl_->plugins) {
    if (plugin.id == id)
      return plugin.object;
  }
  return nullptr;
}

// If several plug-ins share a type, the one loaded first is returned.
qel3d::Plugin *AppEngine::find_plugin_by_type(int type) const {
  for (const LoadedPlugin &plugin : impl_->plugins) {
    if (plugin.object->get_type() == type)
      return plugin.object;
  }
  return nullptr;
}

int AppEngine::get_num_plugins() const { return static_cast<int>(impl_->plugins.size()); }

void AppEngine::set_forced_buffer_object_usage(int vertexUsage, int indexUsage) {
  // The two values are checked separately, and one outside 0 to 6 becomes 0: (3, 9) stores 3 and
  // 0.
  impl_->vertexUsage = vertexUsage >= 0 && vertexUsage <= 6 ? vertexUsage : 0;
  impl_->indexUsage = indexUsage >= 0 && indexUsage <= 6 ? indexUsage : 0;
}

int AppEngine::get_forced_vertex_buffer_usage() const { return impl_->vertexUsage; }
int AppEngine::get_forced_index_buffer_usage() const { return impl_->indexUsage; }

void AppEngine::set_lua_scripts_share_state(bool shared) { impl_->luaShareState = shared; }
bool AppEngine::get_lua_scripts_share_state() const { return impl_->luaShareState; }

// Runs the code in a fresh Lua state, so globals do not carry over from one call to the next. The
// result buffer receives the first return value as text, or the error message when the call
// returns false.
bool AppEngine::script_run_string(const char *code, char *result, int resultSize) {
  // Cleared first, so a script that returns nothing or nil leaves an empty string.
  if (result != nullptr && resultSize > 0)
    result[0] = '\0';
  lua_State *L = luaL_newstate();
  if (L == nullptr) {
    CopyUtf8Bounded(result, resultSize, "not enough memory for a Lua state");
    return false;
  }
  luaL_openlibs(L);
  OpenAppScriptModule(L, impl_->moduleLibPrefix);
  const int base = lua_gettop(L);
  // One result is requested, so "return 1, 2" yields 1 and a script without a return yields nil.
  // If compiling fails, the call is skipped; either failure leaves its error value on top of the
  // stack.
  bool ok = luaL_loadstring(L, code != nullptr ? code : "") == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK;
  if (!ok) {
    // Null when the error value is neither a string nor a number, as after error({}).
    const char *message = lua_tostring(L, -1);
    CopyUtf8Bounded(result, resultSize, message != nullptr ? message : "unknown Lua error");
    trace_error("qel::AppEngine::script_run_string - %s", message != nullptr ? message : "unknown Lua error");
  } else if (lua_gettop(L) > base && !lua_isnil(L, -1)) {
    // Unlike lua_tostring this also converts booleans and tables, so "return true" gives "true",
    // and it honours __tostring.
    CopyUtf8Bounded(result, resultSize, luaL_tolstring(L, -1, nullptr));
  }
  // Closing frees the strings Lua owns, so the message and the result have to be copied out before
  // this.
  lua_close(L);
  return ok;
}

}  // namespace qel
