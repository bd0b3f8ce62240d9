// probegpu_diag: runs the GPU detection library's start-up steps on this
// machine (hidden window, detection, OpenGL 4.3 probe) and prints what it
// found. Exit code 0 when the probe context came up and was probed.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "gl_limit_list.h"
#include "gpu_db_tables.h"
#include "hardware_caps.h"
#include "probe_gpu_state.h"
#include "probe_render_window.h"
#include "ptr_list.h"

// Probes the machine once and prints the result as a plain text report. One RenderWindow does the
// work on a hidden window, and nearly all values come from its HardwareCaps; the CPU clock and the
// GPU record count come from outside it. The report goes from adapter and system data to the GL
// context, extensions, multisampling, limits and flags. The exit code is worked out before the
// probe is deleted, since it reads those caps.
int main() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ProbeGPU_DummyWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = "ProbeGPU_DummyW";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "ProbeGPU_DummyW", "ProbeGPU Dummy Win",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 32, 32,
                                nullptr, nullptr, instance, nullptr);
  // Covers a failed class registration as well. Only the class may exist by now, and Windows drops
  // it when the process ends.
  if (!window) {
    std::printf("no hidden window\n");
    return 1;
  }

  auto *probe = new ProbeGPUnm::RenderWindow();
  // The return value is not used; glReady and the limit count decide the exit code at the end.
  probe->init(window, 32, 32, 32, 24, 8, 0, 4, 3, false);
  HardwareCaps &caps = *probe->getHardwareCaps();
  caps.dcOwnedByHiddenWindow = 1;
  probe->queryGLSamples();

  std::printf("adapter:          %s\n", caps.primaryFound ? caps.primaryAdapter : "(no primary display device)");
  std::printf("device id text:   %s\n", caps.primaryDeviceIdText);
  // The masks keep each id to four hex digits: a stored -1 prints as FFFF, not FFFFFFFF.
  std::printf("pci ids:          vendor %04X device %04X subsystem %04X:%04X\n",
              caps.primaryVendorId & 0xFFFF, caps.primaryDeviceId & 0xFFFF,
              caps.primarySubsystemVendorId & 0xFFFF, caps.primarySubsystemDeviceId & 0xFFFF);
  std::printf("vendor code:      %d\n", caps.vendorCode);
  int32_t row = caps.findPrimaryGpuRow();
  std::printf("database row:     %d (%s)\n", row, caps.getDbFullName(row));
  std::printf("driver:           %s (%s) GL driver '%s', registry memory %llu bytes\n",
              caps.driverVersion, caps.driverDate, caps.openGLDriverName,
              static_cast<unsigned long long>(caps.registryMemorySize));
  std::printf("os:               %s\n", caps.osName);
  std::printf("cpu:              %s, %d logical processors\n", caps.cpuName, caps.processorCount);
  std::printf("memory:           %d KB\n", caps.totalMemoryKb);
  std::printf("cpu clock:        %u MHz\n", MeasureCpuMhz());
  std::printf("gpu records:      %d\n", g_probeGPUState.gpus.getCount());
  // Ready 1 with 0 in the brackets means the probe runs on a legacy context.
  std::printf("gl ready:         %d (context from attributes: %d)\n", caps.glReady,
              probe->contextFromAttributes());
  std::printf("gl version:       %d.%d (%.1f) \"%s\"\n", caps.glMajor, caps.glMinor,
              caps.glVersionNumber, caps.glVersion);
  std::printf("gl vendor:        %s\n", caps.glVendor);
  std::printf("gl renderer:      %s\n", caps.glRenderer);
  std::printf("glsl:             %s\n", caps.glslVersion);
  // Stays "" for an empty list. The last name is worth printing because it is the one lost if a
  // string's end without a blank is mishandled.
  const char *last = "";
  for (PtrListNode *node = caps.extensions.first(); node; node = node->next)
    last = static_cast<const char *>(node->item);
  std::printf("extensions:       %d (GL %d, WGL %d), last \"%s\"\n", caps.extensions.getCount(),
              caps.glExtensionCount, caps.wglExtensionCount, last);
  std::printf("msaa formats:     %d, highest %d samples; GL_SAMPLES %d\n",
              caps.msaaFormats.getCount(), caps.maxMsaaSamples, caps.glSamples);
  // A separator of -1 in the report means the list has none, for example because it is empty.
  int separator = -1, index = 0;
  for (PtrListNode *node = caps.glLimits.first(); node; node = node->next, ++index) {
    if (static_cast<GLLimitEntry *>(node->item)->kind == kGLLimitSeparator)
      separator = index;
  }
  std::printf("limit entries:    %d (separator at %d)\n", caps.glLimits.getCount(), separator);
  std::printf("limits:           texture %d, viewport %d, tess level %d, anisotropy %.1f, "
              "draw buffers %d\n",
              caps.maxTextureSize, caps.maxViewportWidth, caps.maxTessGenLevel,
              caps.maxAnisotropy, caps.maxDrawBuffers);
  std::printf("caps flags:      ");
  // Prints the indices of the set flags on one line: flags 2 and 42 give " 2 42", and the newline
  // follows after the loop.
  for (int i = 0; i < kCapFlagCount; ++i) {
    if (caps.getCapFlag(i))
      std::printf(" %d", i);
  }
  std::printf("\n");

  // A context alone is not enough: without limit entries the run counts as failed and returns 1.
  const bool probed = caps.glReady && caps.glLimits.getCount() > 0;
  // The probe is deleted while its window still exists, and the class goes last because it cannot
  // be unregistered while a window uses it.
  delete probe;
  DestroyWindow(window);
  UnregisterClassA("ProbeGPU_DummyW", instance);
  return probed ? 0 : 1;
}
