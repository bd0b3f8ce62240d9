// The command line: each switch is looked for by plain substring search
// anywhere in the text (so "/test3d" is also found inside "/test3d_name="),
// in the fixed order below and not in the order the user typed them; of two
// switches that set the same field the one searched later wins. A value is
// read right after the switch's name and "=", as far as it is a number.

#include "msaa_names.h"
#include "run_options.h"

#include <cstdio>
#include <cstring>

namespace {

// Finds `name`; when found and `name` is followed there by "=" (or `name`
// already ends in "="), reads the number after it. Returns false when the
// switch is absent; *hasNumber tells whether a number was read.
bool FindSwitch(const char *commandLine, const char *name, long long *value, bool *hasNumber) {
  const char *at = std::strstr(commandLine, name);
  *hasNumber = false;
  *value = 0;
  if (at == nullptr)
    return false;
  const char *after = at + std::strlen(name);
  if (after[-1] != '=') {
    if (*after != '=')
      return true;
    ++after;
  }
  *value = ParseIntPrefix(after, hasNumber);
  return true;
}

bool Present(const char *commandLine, const char *name) {
  return std::strstr(commandLine, name) != nullptr;
}

// A switch whose number goes straight into an int field: no readable number
// (or one outside `valid`) leaves the field as it is.
void StoreNumber(const char *commandLine, const char *name, int *field,
                 bool (*valid)(long long) = nullptr) {
  long long value;
  bool hasNumber;
  if (!FindSwitch(commandLine, name, &value, &hasNumber) || !hasNumber)
    return;
  if (value < INT32_MIN || value > INT32_MAX)
    return;
  if (valid != nullptr && !valid(value))
    return;
  *field = static_cast<int>(value);
}

// A switch whose number starts at 0: a bare switch counts as 0. Returns
// false when the switch is absent.
bool ReadValue(const char *commandLine, const char *name, long long *value) {
  bool hasNumber;
  return FindSwitch(commandLine, name, value, &hasNumber);
}

// An on/off switch ("/render_post_fx=1"); a bare switch switches off.
void StoreOnOff(const char *commandLine, const char *name, OptionFlag *field) {
  long long value;
  if (ReadValue(commandLine, name, &value))
    *field = value != 0 ? 1 : 0;
}

bool AnyInt(long long) { return true; }

}  // namespace

void ParseCommandLine(const char *commandLine, StartupOptions &o) {
  if (commandLine == nullptr)
    return;
  const char *c = commandLine;
  long long value;

  if (Present(c, "/version"))
    o.display_version = 1;
  if (ReadValue(c, "/display_gui", &value))
    o.display_gui = value == 1 ? 1 : 0;
  if (Present(c, "/nomenubar"))
    o.display_menu_bar = 0;
  if (Present(c, "/noscore"))
    o.display_score = 0;
  if (ReadValue(c, "/fullscreen", &value))
    o.fullscreen = value == 1 ? 1 : 0;
  StoreNumber(c, "/width=", &o.width, IsValidWindowSize);
  StoreNumber(c, "/height=", &o.height, IsValidWindowSize);
  if (ReadValue(c, "/msaa=", &value)) {
    // 0, 2, 4 and 8 samples; other counts leave the mode as it is.
    const char *name = value == 0 ? "Off" : value <= 8 ? NYX5_GetMSAASampleName(value) : nullptr;
    if (name != nullptr)
      CopyUtf8Bounded(o.aa_mode, kAaModeSize, name);
  }
  StoreNumber(c, "/run_mode=", &o.run_mode, IsValidRunMode);
  StoreNumber(c, "/contest_mode=", &o.contest_mode);
  StoreNumber(c, "/max_time=", &o.max_time, IsValidDuration);
  StoreNumber(c, "/max_frames=", &o.max_frames, IsValidDuration);
  // Accepted and stored; nothing reads them.
  StoreNumber(c, "/app_thread_priority=", &o.app_thread_priority, AnyInt);
  StoreNumber(c, "/rendering_thread_priority=", &o.rendering_thread_priority, AnyInt);
  StoreNumber(c, "/app_process_priority=", &o.app_process_priority, AnyInt);
  StoreNumber(c, "/app_cpu_affinity=", &o.app_cpu_affinity, AnyInt);
  StoreNumber(c, "/rendering_cpu_affinity=", &o.rendering_cpu_affinity, AnyInt);
  if (Present(c, "/xtreme_burn_in"))
    o.xtreme_burn_in = 1;
  if (Present(c, "/log_temperature"))
    o.log_temperature = 1;
  if (Present(c, "/log_score"))
    o.log_score = 1;
  if (Present(c, "/disable_catalyst_warning"))
    o.catalyst_warning = 0;
  StoreOnOff(c, "/render_post_fx", &o.render_post_fx);
  StoreOnOff(c, "/render_vexa_logo", &o.render_vexa_logo);
  StoreOnOff(c, "/render_e_logo", &o.render_e_logo);
  StoreOnOff(c, "/render_gpu_monitor", &o.render_gpu_monitor);
  StoreOnOff(c, "/render_temp_graph", &o.render_temp_graphs);
  StoreOnOff(c, "/render_general_indicators", &o.render_general_indicators);
  StoreOnOff(c, "/enable_vt_osd_fix", &o.enable_vt_osd_fix);
  if (Present(c, "/no_visual_indicators"))
    o.visual_indicators = 0;
  if (ReadValue(c, "/dmsize", &value) && IsValidShadowMapSize(value))
    o.dmsize = static_cast<int>(value);
  if (ReadValue(c, "/test3d", &value))
    o.test3d = value >= INT32_MIN && value <= INT32_MAX ? static_cast<int>(value) : 0;
  if (ReadValue(c, "/api3d", &value)) {
    const bool known = value >= INT32_MIN && value <= INT32_MAX && IsKnownApi3d(static_cast<int>(value));
    o.api3d = known ? static_cast<int>(value) : kApiOpenGL2;
  }
  if (Present(c, "/gl3_core_profile"))
    o.gl3_core_profile = 1;
  if (Present(c, "/furry_vexa"))
    o.furry_object = kFurryVexa;
  if (Present(c, "/furry_hd6970"))
    o.furry_object = kFurryHd6970;
  if (Present(c, "/furry_torus"))
    o.furry_object = kFurryTorus;
  if (Present(c, "/display_dm"))
    o.display_dm = 1;
  if (Present(c, "/log_gl_errors"))
    o.log_gl_errors = 1;
  if (Present(c, "/no_music"))
    o.enable_zelbench_music = 0;
}
