// The renderer, the renderer plug-in and the kernel's registry of renderer
// plug-ins.

#include "qel3d_render.h"

#include <GL/glew.h>

#include <mutex>
#include <vector>

namespace qel3d {

// Wraps basic OpenGL calls in a renderer and offers it, together with render windows, through a
// plug-in that the kernel registers under an id. The renderer keeps no context of its own: its
// calls act on the one current on the calling thread, so a render window must be made current
// first. The registry owns the loaded plug-ins, and its list is guarded by a mutex.
Renderer::Renderer() = default;
Renderer::~Renderer() = default;

void Renderer::set_viewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void Renderer::set_scissor(int x, int y, int width, int height) { glScissor(x, y, width, height); }

void Renderer::enable_scissor_test(bool on) {
  if (on)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
}

// With the scissor test enabled, only the scissor rectangle is cleared.
void Renderer::clear(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The buffer must hold width * height * 4 bytes. Rows arrive bottom first, as OpenGL orders them.
bool Renderer::read_pixels(int x, int y, int width, int height, uint8_t *out) {
  if (out == nullptr || wglGetCurrentContext() == nullptr)
    return false;
  // Rows are packed without padding: 3 pixels take 12 bytes, where an alignment of 8 would make it
  // 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  return glGetError() == GL_NO_ERROR;
}

const char *Renderer::get_name() const { return "OpenGL renderer"; }

RendererPlugin::RendererPlugin() {
  set_name("QEL3D_Plugin_RendererOpenGL");
  set_description("OpenGL renderer of the qel3d kernel.");
  set_version(1, 0, 0);
  set_type(kPluginTypeRenderer);
  set_kernel_log_ptr(GetKernelLogPtr());
}

RendererPlugin::~RendererPlugin() = default;

RenderWindow *RendererPlugin::create_render_window() { return new RenderWindow; }

void RendererPlugin::destroy_render_window(RenderWindow *window) { delete window; }

// The renderer is a member of the plug-in, so this pointer ends when the plug-in is unloaded.
Renderer *RendererPlugin::get_renderer() { return &renderer_; }

namespace {

struct LoadedRenderer {
  int id;
  RendererPlugin *plugin;
};

std::mutex g_renderersMutex;
std::vector<LoadedRenderer> g_renderers;

}  // namespace

// The id is zeroed first, so a refused request leaves 0 there. The plug-in stays owned by the
// registry; callers give it back through unload_renderer_plugin and do not delete it.
RendererPlugin *Kernel::load_renderer_plugin(bool opengl, int *id) {
  if (id != nullptr)
    *id = 0;
  if (!opengl)
    return nullptr;
  RendererPlugin *plugin = new RendererPlugin;
  plugin->startup();
  const int newId = GenId();
  {
    std::lock_guard<std::mutex> hold(g_renderersMutex);
    g_renderers.push_back({newId, plugin});
  }
  if (id != nullptr)
    *id = newId;
  return plugin;
}

bool Kernel::unload_renderer_plugin(int id) {
  RendererPlugin *plugin = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_renderersMutex);
    for (size_t i = 0; i < g_renderers.size(); ++i) {
      if (g_renderers[i].id == id) {
        plugin = g_renderers[i].plugin;
        g_renderers.erase(g_renderers.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  if (plugin == nullptr)
    return false;
  // The entry is already out of the list, so shutdown and deletion run without holding the lock,
  // and a second unload with the same id returns false.
  plugin->shutdown();
  delete plugin;
  return true;
}

}  // namespace qel3d
