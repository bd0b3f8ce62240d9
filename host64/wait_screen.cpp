/*
 * Draws the loading screen from a thread that has its own plug-in, render window and font. The
 * thread sets these up, then repaints from the engine's progress values until the slot's stop flag
 * is set, and takes everything down in an order that keeps the context usable while the font is
 * released. The bar's geometry and the caption text are computed by two functions that touch
 * neither window nor engine.
 */
#include "wait_screen.h"

#include "demo.h"
#include "host_context.h"
#include "host_trace.h"
#include "text_fields.h"

#include <cstdio>

WaitScreenBar wait_screen_bar(int width, int height, int percent) {
  if (percent < 0)
    percent = 0;
  if (percent > 100)
    percent = 100;
  // The product is formed in 64 bits, since width * percent could overflow an int; the division
  // then cuts, so 101 at 33 % gives 33.
  return {0, height / 2 - 10, static_cast<int>(static_cast<long long>(width) * percent / 100), 20};
}

void wait_screen_text(char *out, size_t size, const char *caption, const char *title) {
  if (size == 0)
    return;
  // At most 256 bytes are used, even when the caller's buffer is larger.
  const size_t limit = size < 256 ? size : 256;
  int written;
  if (caption != nullptr && caption[0] != '\0')
    written = std::snprintf(out, limit, "%s", caption);
  else
    written = std::snprintf(out, limit, "%s - loading and initializing in progress...", title);
  // snprintf returns the length the full text needs, so a value at or above the limit means it was
  // cut. The cut may have split a UTF-8 character, whose remains are removed from the limit - 1
  // bytes kept.
  if (written >= static_cast<int>(limit))
    DropIncompleteUtf8Tail(out, limit - 1);
}

DWORD WINAPI wait_screen_thread_proc(void *argument) {
  Window3dSlot *slot = static_cast<Window3dSlot *>(argument);
  int pluginId = 0;
  qel3d::RendererPlugin *plugin = qel3d::Kernel::load_renderer_plugin(true, &pluginId);
  if (plugin == nullptr)
    return 0;
  qel3d::RenderWindow *window = plugin->create_render_window();
  qel3d::RenderWindow_ExtraData options;
  options.gl_major = 2;
  options.gl_minor = 1;
  options.color_bits = 32;
  options.depth_bits = 32;
  // Read once: the bar and the viewport keep this size for the life of the thread.
  const int width = slot->width;
  const int height = slot->height;
  if (window == nullptr || !window->create(slot->native_window, width, height, slot->antialiasing, options)) {
    host_trace(qel3d::kTraceWarning, "Window %s - no render window for the wait screen.", slot->name.c_str());
    // The window may exist although its creation failed; it goes back to the plug-in before the
    // plug-in is unloaded.
    if (window != nullptr)
      plugin->destroy_render_window(window);
    qel3d::Kernel::unload_renderer_plugin(pluginId);
    return 0;
  }
  // OpenGL calls act on the context current on the calling thread, so this comes before startup
  // and the font.
  window->make_current(true);
  plugin->startup();
  window->set_swap_interval(1);
  qel3d::Renderer *renderer = plugin->get_renderer();
  qel3d::Font *font = new qel3d::Font;
  const bool haveFont = font->create(renderer, window, "Arial", 16);
  font->set_viewport(0, 0, width, height);

  char caption[256];
  char text[256];
  while (!slot->wait_screen_stop) {
    renderer->set_viewport(0, 0, width, height);
    renderer->clear(0.0f, 0.0f, 0.0f, 1.0f);
    // Read again in each pass, so a scene index set after the thread started is picked up.
    const int index = static_cast<int>(slot->scene_window_index);
    const int percent = g_host.engine->core3d_get_progress_bar_percent(index);
    g_host.engine->core3d_get_progress_bar_caption(index, caption, sizeof caption);
    const WaitScreenBar bar = wait_screen_bar(width, height, percent);
    // A clear ignores the viewport but obeys the scissor box, which is what limits the red to the
    // bar.
    if (bar.width > 0) {
      renderer->enable_scissor_test(true);
      renderer->set_scissor(bar.x, bar.y, bar.width, bar.height);
      renderer->set_viewport(bar.x, bar.y, bar.width, bar.height);
      renderer->clear(1.0f, 0.0f, 0.0f, 1.0f);
      renderer->enable_scissor_test(false);
      renderer->set_viewport(0, 0, width, height);
    }
    wait_screen_text(text, sizeof text, caption, slot->title.c_str());
    // Without a font the bar is still drawn.
    if (haveFont)
      font->draw_text(10, height / 2 - 40, qel3d::vec4{1.0f, 1.0f, 0.0f, 1.0f}, text);
    // The swap interval of 1 paces the loop.
    window->swap_buffers();
  }

  // The font is released while the context is still current; the window follows, and the plug-in
  // that made it is unloaded last.
  font->release(renderer);
  delete font;
  window->make_current(false);
  plugin->destroy_render_window(window);
  qel3d::Kernel::unload_renderer_plugin(pluginId);
  return 0;
}
