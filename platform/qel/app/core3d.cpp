// The 3D kernel of the application object: scene loading, engine windows
// and their scripts. Windows are created, driven and killed by their render
// threads; the list of open windows is guarded by one mutex, and each
// window is touched only by its own thread (input and dropped files are
// handed over through its atomic fields and drop list).

#include "app_engine_impl.h"
#include "scene_window.h"
#include "text_fields.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace qel {

namespace {

// Binary mode keeps line endings as they are on disk. An empty file counts as read and gives an
// empty text.
bool ReadWholeFile(const char *path, std::string *text) {
  if (path == nullptr)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The defaults are what a window that has reported nothing yet shows: 0 percent and no caption.
struct Progress {
  int percent = 0;
  char caption[256] = "";
};

// Held for every access to the list, since growing it moves the entries and would pull them from
// under a reader.
std::mutex g_progressMutex;
std::vector<Progress> g_progress;  // per scene window index

}  // namespace

// The pointer outlives the lock: the list owns windows through unique_ptr, so adding or removing
// others does not move this one. It is valid only until the window itself is killed, and the mutex
// is not recursive, so callers must not hold it already.
SceneWindow *AppEngine::Impl::find_window(int id) const {
  std::lock_guard<std::mutex> hold(windowsMutex);
  for (const auto &window : windows) {
    if (window->id == id)
      return window.get();
  }
  return nullptr;
}

bool AppEngine::core3d_start() {
  // Only a flag and a trace; OpenGL itself is set up window by window in core3d_create_window3d.
  impl_->core3dStarted = true;
  trace_debug("qel::AppEngine::core3d_start - 3D kernel started.");
  return true;
}

void AppEngine::core3d_stop() {
  // The list is emptied under the lock but the windows are destroyed after it is released, so
  // their teardown never runs with the mutex held. They go before the scene they were compiled
  // from is cleared.
  std::vector<std::unique_ptr<SceneWindow>> open;
  {
    std::lock_guard<std::mutex> hold(impl_->windowsMutex);
    open.swap(impl_->windows);
  }
  open.clear();  // kills each window still open
  core3d_cleanup_server_scene_graph();
  if (impl_->core3dStarted)
    trace_debug("qel::AppEngine::core3d_stop - 3D kernel stopped.");
  impl_->core3dStarted = false;
}

bool AppEngine::core3d_is_started() const { return impl_->core3dStarted; }

bool AppEngine::core3d_load_xml_scene_graph(const char *path) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    trace_error("qel::AppEngine::core3d_load_xml_scene_graph - unable to read %s.", path ? path : "(none)");
    return false;
  }
  return core3d_load_xml_scene_graph_from_memory(text.data(), text.size());
}

bool AppEngine::core3d_load_xml_scene_graph_from_memory(const char *text, size_t size) {
  SceneGraph scene;
  std::string error;
  // Parsing fills a local scene, so a malformed document leaves the one already loaded untouched.
  if (!ParseSceneGraph(text, size, impl_->xmlRootNodeName, &scene, &error)) {
    trace_error("qel::AppEngine - XML scene not loaded: %s", error.c_str());
    return false;
  }
  impl_->scene = std::move(scene);
  impl_->sceneLoaded = true;
  // Progress is kept by scene window index, and those indices now refer to the new scene's
  // windows.
  reset_scene_progress();
  trace_info("XML scene loaded: %d window(s), %d GPU program(s), %d script(s).",
             static_cast<int>(impl_->scene.windows.size()), static_cast<int>(impl_->scene.programs.size()),
             static_cast<int>(impl_->scene.scripts.size()));
  return true;
}

bool AppEngine::core3d_is_xml_scene_graph(const char *path) {
  // The host asks this of every file dropped on a window, on its UI thread:
  // only the file's beginning is read, as far as the root element's name.
  if (path == nullptr)
    return false;
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr)
    return false;
  std::string prefix(kSceneRootSearchBytes, '\0');
  // Shrinks the buffer to what was read, so a file shorter than the search limit is not followed
  // by zero bytes.
  prefix.resize(std::fread(&prefix[0], 1, prefix.size(), file));
  std::fclose(file);
  std::string root;
  return XmlRootElementName(prefix.data(), prefix.size(), &root) && root == impl_->xmlRootNodeName;
}

// Open windows stay open, but the scene now has no windows, so connecting one fails until another
// scene is loaded.
void AppEngine::core3d_cleanup_server_scene_graph() {
  impl_->scene = SceneGraph();
  impl_->sceneLoaded = false;
}

int AppEngine::core3d_get_num_window3d() const { return static_cast<int>(impl_->scene.windows.size()); }

bool AppEngine::core3d_get_window3d_attributes(int index, Window3dAttributes *attributes) const {
  if (attributes == nullptr || index < 0 || index >= core3d_get_num_window3d())
    return false;
  *attributes = impl_->scene.windows[size_t(index)];
  return true;
}

// Returns 0 when nothing matches. Windows not yet connected to a scene are passed over, and of
// several with the same name the one created first is found.
int AppEngine::core3d_get_window3d_id(const char *name) const {
  if (name == nullptr || name[0] == '\0')
    return 0;
  std::lock_guard<std::mutex> hold(impl_->windowsMutex);
  for (const auto &window : impl_->windows) {
    if (window->sceneIndex >= 0 && std::strcmp(window->attributes.name, name) == 0)
      return window->id;
  }
  return 0;
}

bool AppEngine::core3d_drop_window3d_render_contex(int id, bool) { return impl_->find_window(id) != nullptr; }

// Returns the new window's id, or 0 on failure. The window joins the list only as the last step,
// so other threads cannot find it while its context is being made.
int AppEngine::core3d_create_window3d(HWND, HWND window, int sharedId, int width, int height,
                                      const char *antialiasing, int glMajor, int glMinor, bool coreProfile,
                                      bool debugProfile, bool softwareRenderer) {
  auto created = std::make_unique<SceneWindow>(*this, qel3d::GenId());
  qel3d::RenderWindow_ExtraData options;
  options.gl_major = glMajor;
  options.gl_minor = glMinor;
  options.core_profile = coreProfile;
  options.debug_profile = debugProfile;
  options.software_renderer = softwareRenderer;
  // An unknown shared id is not an error: the context is then created without sharing.
  SceneWindow *shared = sharedId > 0 ? impl_->find_window(sharedId) : nullptr;
  if (!created->render.create(window, width, height, antialiasing, options, shared ? &shared->render : nullptr)) {
    trace_error("qel::AppEngine::core3d_create_window3d - no OpenGL %d.%d%s context.", glMajor, glMinor,
                coreProfile ? " core" : "");
    return 0;
  }
  // This library's own OpenGL entry points (the kernel has its own copy).
  glewExperimental = GL_TRUE;
  // Loads the entry points of the context current on this thread, so it has to follow
  // render.create. The experimental flag makes GLEW load functions that a core profile does not
  // list in the old extension string.
  glewInit();
  // glewInit can itself raise an OpenGL error on a core profile; reading it here keeps it from
  // being blamed on a later call.
  glGetError();
  created->width = width;
  created->height = height;
  // Read before the move below, after which `created` is null.
  const int id = created->id;
  std::lock_guard<std::mutex> hold(impl_->windowsMutex);
  impl_->windows.push_back(std::move(created));
  return id;
}

// Has to come before core3d_compile_scene_window, which refuses a window without a scene index,
// and before a lookup by name can find the window.
bool AppEngine::core3d_connect_window3d_with_scene3d(int id, int sceneWindowIndex) {
  SceneWindow *w = impl_->find_window(id);
  if (w == nullptr || sceneWindowIndex < 0 || sceneWindowIndex >= core3d_get_num_window3d())
    return false;
  w->sceneIndex = sceneWindowIndex;
  w->attributes = impl_->scene.windows[size_t(sceneWindowIndex)];
  return true;
}

qel3d::RenderWindow *AppEngine::core3d_get_render_window(int id) const {
  SceneWindow *w = impl_->find_window(id);
  return w != nullptr ? &w->render : nullptr;
}

qel3d::Renderer *AppEngine::core3d_get_renderer(int id) const {
  SceneWindow *w = impl_->find_window(id);
  return w != nullptr ? w->renderer : nullptr;
}

bool AppEngine::core3d_compile_scene_window(int id) {
  SceneWindow *w = impl_->find_window(id);
  if (w == nullptr || w->sceneIndex < 0) {
    trace_error("qel::AppEngine::core3d_compile_scene_window - window %d is not connected to a scene.", id);
    return false;
  }
  return w->compile(impl_->scene, impl_->moduleLibPrefix);
}

// Hands the size already stored in the window to its render window again; nothing else is
// refreshed.
void AppEngine::core3d_update_window3d_scene_data(int id) {
  if (SceneWindow *w = impl_->find_window(id))
    w->render.set_size(w->width, w->height);
}

bool AppEngine::core3d_run_scripts_init(int id) {
  SceneWindow *w = impl_->find_window(id);
  if (w == nullptr)
    return false;
  // Restarted before the init scripts, so that their time counts from here and not from the
  // window's creation.
  w->timer.reset();
  return w->run(ScriptStage::kInit);
}

// Runs one frame in a fixed order: mouse scripts, drop scripts, frame scripts, buffer swap. The
// frame scripts thus see the input already handled, and only their result is returned; the buffers
// are swapped even when they fail.
bool AppEngine::core3d_render_frame(int id, float seconds) {
  SceneWindow *w = impl_->find_window(id);
  if (w == nullptr)
    return false;
  w->frameSeconds = seconds;
  // The flag is cleared before the scripts run, so a move that arrives meanwhile sets it again and
  // is handled next frame. Several moves between two frames lead to a single run.
  if (w->mousePending.exchange(false))
    w->run(ScriptStage::kMouse);
  {
    std::lock_guard<std::mutex> hold(w->dropMutex);
    // Takes the waiting files and gives back the previous frame's list, which is then cleared, so
    // each drop is seen for one frame. The lock covers only the swap, so whoever drops files never
    // waits for a script.
    w->droppedFiles.swap(w->pendingDrops);
    w->pendingDrops.clear();
  }
  if (!w->droppedFiles.empty())
    w->run(ScriptStage::kDrop);
  const bool ok = w->run(ScriptStage::kFrame);
  w->render.swap_buffers();
  return ok;
}

void AppEngine::core3d_update_window_size(int id, int width, int height) {
  SceneWindow *w = impl_->find_window(id);
  // A minimised window reports a size of zero; ignoring it keeps the last usable size.
  if (w == nullptr || width <= 0 || height <= 0)
    return;
  w->width = width;
  w->height = height;
  w->render.set_size(width, height);
  w->renderer->set_viewport(0, 0, width, height);
  // Run last, so the size scripts find the new size and viewport in place.
  w->run(ScriptStage::kSize);
}

// The window leaves the list under the lock and is destroyed after it, so it has to be called on
// the thread that owns the window's context. An unknown id, or a second kill, returns false.
bool AppEngine::core3d_kill_window3d(int id) {
  std::unique_ptr<SceneWindow> killed;
  {
    std::lock_guard<std::mutex> hold(impl_->windowsMutex);
    for (size_t i = 0; i < impl_->windows.size(); ++i) {
      if (impl_->windows[i]->id == id) {
        killed = std::move(impl_->windows[i]);
        impl_->windows.erase(impl_->windows.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  return killed != nullptr;  // its destructor kills it on this thread
}

void AppEngine::core3d_stop_window3d_scripts(int id) {
  // Under the lock: the render thread cannot kill the window meanwhile.
  std::lock_guard<std::mutex> hold(impl_->windowsMutex);
  for (const auto &window : impl_->windows) {
    if (window->id == id)
      window->request_stop();
  }
}

void AppEngine::core3d_event_mouse_move(int id, int x, int y, int) {
  if (SceneWindow *w = impl_->find_window(id)) {
    w->mouseX = x;
    w->mouseY = y;
    // Set after the coordinates, so that a render thread that sees the flag finds a position at
    // least as new as this one.
    w->mousePending = true;
  }
}

void AppEngine::core3d_event_mouse_down(int id, int button, int x, int y, int flags) {
  if (SceneWindow *w = impl_->find_window(id)) {
    // `button` is a bit: with 1 held, pressing 2 gives 3, and releasing 1 then leaves 2. The move
    // that follows raises the pending flag, so a click without motion also runs the mouse scripts.
    w->mouseButtons |= button;
    core3d_event_mouse_move(id, x, y, flags);
  }
}

void AppEngine::core3d_event_mouse_up(int id, int button, int x, int y, int flags) {
  if (SceneWindow *w = impl_->find_window(id)) {
    w->mouseButtons &= ~button;
    core3d_event_mouse_move(id, x, y, flags);
  }
}

void AppEngine::core3d_drop_files_add(const char *path) {
  if (path != nullptr)
    impl_->droppedFiles.push_back(path);
}

void AppEngine::core3d_drop_files_notify() {
  std::lock_guard<std::mutex> hold(impl_->windowsMutex);
  for (const auto &window : impl_->windows) {
    // Lock order is the window list first, then a window's drop list; core3d_render_frame takes
    // the second only after letting go of the first.
    std::lock_guard<std::mutex> drops(window->dropMutex);
    // Every open window gets the whole list, appended so that two drops between frames both
    // arrive. With no window open the files are discarded below.
    window->pendingDrops.insert(window->pendingDrops.end(), impl_->droppedFiles.begin(), impl_->droppedFiles.end());
  }
  impl_->droppedFiles.clear();
}

int AppEngine::core3d_get_progress_bar_percent(int sceneWindowIndex) const {
  return get_scene_progress(sceneWindowIndex, nullptr, 0);
}

// Returns the stored caption's length in bytes, not the number copied, so it can be larger than
// what fits in `out`; a null `out` just asks for the length.
int AppEngine::core3d_get_progress_bar_caption(int sceneWindowIndex, char *out, int size) const {
  char caption[256] = "";
  get_scene_progress(sceneWindowIndex, caption, sizeof caption);
  if (out != nullptr && size > 0)
    CopyUtf8Bounded(out, size, caption);
  return static_cast<int>(std::strlen(caption));
}

}  // namespace qel

void set_scene_progress(int sceneIndex, int percent, const char *caption) {
  // Indices from 64 up are ignored, which bounds how far the list can grow.
  if (sceneIndex < 0 || sceneIndex >= 64)
    return;
  std::lock_guard<std::mutex> hold(qel::g_progressMutex);
  // Grows on demand: a first report for index 3 makes four entries, the first three at 0 percent.
  if (qel::g_progress.size() <= size_t(sceneIndex))
    qel::g_progress.resize(size_t(sceneIndex) + 1);
  qel::g_progress[size_t(sceneIndex)].percent = percent;
  CopyUtf8Bounded(qel::g_progress[size_t(sceneIndex)].caption, 256, caption);
}

int get_scene_progress(int sceneIndex, char *caption, int size) {
  std::lock_guard<std::mutex> hold(qel::g_progressMutex);
  // An index that has not reported reads as 0 with an empty caption, the same as work not yet
  // begun.
  if (sceneIndex < 0 || size_t(sceneIndex) >= qel::g_progress.size()) {
    if (caption != nullptr && size > 0)
      caption[0] = '\0';
    return 0;
  }
  if (caption != nullptr && size > 0)
    CopyUtf8Bounded(caption, size, qel::g_progress[size_t(sceneIndex)].caption);
  return qel::g_progress[size_t(sceneIndex)].percent;
}

void reset_scene_progress() {
  std::lock_guard<std::mutex> hold(qel::g_progressMutex);
  qel::g_progress.clear();
}
