#include "graphics_card_name.h"

#include <windows.h>

#include <GL/gl.h>

#include "gpu_info.h"
#include "gpu_probe_api.h"

const char *PrimaryGpuNameForHud() {
  const char *name = ProcessGpuProbe().getPrimaryGpuName();
  return name ? name : "";
}

const char *GraphicsCardNameForLog() {
  // The OpenGL renderer text. On a machine with one OpenGL driver the
  // context current here (the fur demo's) has the renderer of the GPU
  // library's probe context; without a current context (the Direct3D
  // demos) the primary GPU's name stands in.
  if (wglGetCurrentContext()) {
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    if (renderer && renderer[0]) return renderer;
  }
  const char *name = ProcessGpuProbe().getPrimaryGpuName();
  return name && name[0] ? name : nullptr;
}
