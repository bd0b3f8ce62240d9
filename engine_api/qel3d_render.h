// The kernel's OpenGL renderer: render windows (an OpenGL context on a
// window of the caller), the renderer that draws into the current one, the
// renderer plug-in that makes both, and bitmap fonts.
//
// Threads: a render window and everything drawn with it belong to the thread
// that created it; a context is current on one thread at a time. The host's
// wait screen makes a second render window on the same native window, on
// its own thread, with its own context.
#pragma once

#include "qel3d_math.h"
#include "qel3d_plugin.h"

#include <windows.h>

#include <cstdint>

namespace qel3d {

// Creation options of a render window.
struct RenderWindow_ExtraData {
  int gl_major = 2;  // requested OpenGL version
  int gl_minor = 1;
  bool core_profile = false;   // 3.2 and later: core instead of compatibility
  bool debug_profile = false;  // a debug context
  bool software_renderer = false;  // accepted; the only renderer here is a software one
  int color_bits = 32;
  int depth_bits = 24;
};

class RenderWindowImpl;

// An OpenGL context on a window of the caller.
class QEL3D_API RenderWindow {
public:
  RenderWindow();
  ~RenderWindow();  // destroy()
  RenderWindow(const RenderWindow &) = delete;
  RenderWindow &operator=(const RenderWindow &) = delete;

  // Sets the window's pixel format (multisampled for "2X MSAA", "4X MSAA",
  // "8X MSAA" when the driver has such a format) and makes a context of the
  // requested version and profile, sharing its objects with `shared` when
  // given (whose context must not be current on another thread). The
  // context is current on this thread afterwards. False, with an error
  // trace, when no context of at least the requested version can be made.
  bool create(HWND window, int width, int height, const char *antialiasing, const RenderWindow_ExtraData &options,
              RenderWindow *shared = nullptr);
  // Deletes the context and gives the device context back; harmless twice.
  void destroy();
  bool is_created() const;

  // The context current on this thread (true) or no context (false).
  bool make_current(bool on);
  bool swap_buffers();
  // wglSwapIntervalEXT; false when the driver has none.
  bool set_swap_interval(int interval);
  bool can_set_swap_interval() const;

  int get_width() const;
  int get_height() const;
  void set_size(int width, int height);
  HWND get_window() const;

  // The context's version, and whether it gives at least major.minor.
  void get_gl_version(int *major, int *minor) const;
  bool supports_gl_version(int major, int minor) const;
  bool is_core_profile() const;
  int get_num_samples() const;
  const char *get_renderer_name() const;  // GL_RENDERER
  const char *get_vendor_name() const;    // GL_VENDOR
  const char *get_version_text() const;   // GL_VERSION
  const char *get_glsl_version_text() const;

  // The extension list, built on request (needs the context current).
  void build_extension_list();
  unsigned long get_num_extensions() const;
  const char *get_extension(unsigned long index) const;

private:
  RenderWindowImpl *impl_;
};

// Draws into the render window whose context is current on the calling
// thread.
class QEL3D_API Renderer {
public:
  Renderer();
  ~Renderer();
  void set_viewport(int x, int y, int width, int height);
  void set_scissor(int x, int y, int width, int height);
  void enable_scissor_test(bool on);
  void clear(float r, float g, float b, float a);  // colour and depth
  // RGBA8 pixels of the back buffer, rows from the bottom; false when no
  // context is current or `out` is null.
  bool read_pixels(int x, int y, int width, int height, uint8_t *out);
  const char *get_name() const;  // "OpenGL renderer"
};

// The OpenGL renderer as a plug-in of the kernel (type kPluginTypeRenderer).
class QEL3D_API RendererPlugin : public Plugin {
public:
  RendererPlugin();
  ~RendererPlugin() override;
  RenderWindow *create_render_window();
  void destroy_render_window(RenderWindow *window);
  Renderer *get_renderer();

private:
  Renderer renderer_;
};

// The kernel's plug-in registry for its renderer plug-ins.
class QEL3D_API Kernel {
public:
  // Loads the OpenGL renderer plug-in (`opengl` true; there is no other) and
  // returns it with its id in *id; null when none can be made.
  static RendererPlugin *load_renderer_plugin(bool opengl, int *id);
  static bool unload_renderer_plugin(int id);
};

// A bitmap font: the glyphs of a GDI face drawn into a texture once, then
// text drawn as textured quads. Made, used and freed on the thread of the
// render window it was made for.
class FontImpl;
class QEL3D_API Font {
public:
  Font();
  ~Font();
  // False when the face cannot be rendered or no context is current.
  bool create(Renderer *renderer, RenderWindow *window, const char *face, int height);
  void set_viewport(int x, int y, int width, int height);
  // Text at (x, y) pixels from the top-left corner of the viewport.
  void draw_text(int x, int y, const vec4 &color, const char *text);
  // Frees the OpenGL objects (context current).
  void release(Renderer *renderer);

private:
  FontImpl *impl_;
};

}  // namespace qel3d
