// Options in their order of evaluation (a later one overrides an earlier one
// where both set a field):
//
//   /nogui                       no main dialog: the test starts at once
//   /demofile="<path>"           scene file (up to the next quote; 1023 bytes)
//   /width=<n>, /height=<n>      window size (1..16384)
//   /verbose                     traces also on a console
//   /fullscreen
//   /antialiasing=<n>            2, 4, 8 -> "2X MSAA" .. "8X MSAA", other -> "Off"
//   /threaded_rendering, /glinfo
//   /tess_level_outer=<n>, /tess_level_inner=<n>   1..64
//   /vbo_usage=<GL name>, /ibo_usage=<GL name>     GL_STATIC_DRAW .. GL_STREAM_READ
//   /benchmark_duration_ms=<ms>  0 or more; above 0 is a benchmark
//   /benchmark_log_score, /benchmark_display_score_box
//   /disable_opengl_support_check
//   /benchmark_preset_p, /benchmark_preset_x_fhd, /benchmark_preset_x_wqhd
//                                (tested in this order: the last one present wins)
//   /connect_to_tachyra_engine
//   /test3d_name=<code>          a catalogue code; an unknown code changes nothing
//
// Accepted without effect: /log_temperature, /polling_interval_micro_sec=,
// /update_gpu_data=, /x_offset=, /y_offset=, /print_num_frames_console,
// /glmajor=, /glminor=, /boxes_transparency=, /x_display_name=, and
// /noload_plugin_opencl, /noload_plugin_physx, /noload_plugin_python27
// (the entry function loads the physics plug-in in any case).

#include "command_line.h"
#include "test_catalog.h"
#include "text_fields.h"

#include <climits>
#include <cstring>

namespace {

bool Present(const char *commandLine, const char *name) { return std::strstr(commandLine, name) != nullptr; }

// Where `name` is first found, the text must go on with "=" (unless `name`
// ends in it); returns the value's start, or null.
const char *ValueAt(const char *commandLine, const char *name) {
  const char *at = std::strstr(commandLine, name);
  if (at == nullptr)
    return nullptr;
  const char *after = at + std::strlen(name);
  if (after[-1] == '=')
    return after;
  return *after == '=' ? after + 1 : nullptr;
}

// An int value as "%d" reads it; false when none reads or it leaves the
// range of int.
bool ReadInt(const char *commandLine, const char *name, int *value) {
  const char *text = ValueAt(commandLine, name);
  if (text == nullptr)
    return false;
  bool ok = false;
  const long long number = ParseIntPrefix(text, &ok);
  if (!ok || number < INT_MIN || number > INT_MAX)
    return false;
  *value = static_cast<int>(number);
  return true;
}

// A word as "%s" reads it (leading blanks skipped, up to the next blank),
// cut to `maxBytes`; false when there is none.
bool ReadWord(const char *commandLine, const char *name, size_t maxBytes, std::string *word) {
  const char *text = ValueAt(commandLine, name);
  if (text == nullptr)
    return false;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
    ++text;
  size_t length = 0;
  while (text[length] != '\0' && std::strchr(" \t\r\n", text[length]) == nullptr)
    ++length;
  if (length == 0)
    return false;
  *word = Utf8Prefix(std::string(text, length).c_str(), maxBytes);
  return true;
}

void ReadWindowSize(const char *commandLine, const char *name, int *field) {
  int value;
  if (ReadInt(commandLine, name, &value) && is_valid_window_size(value))
    *field = value;
}

void ReadTessellationLevel(const char *commandLine, const char *name, float *field) {
  int value;
  if (ReadInt(commandLine, name, &value) && value >= 1 && value <= 64)
    *field = static_cast<float>(value);
}

void ReadBufferUsage(const char *commandLine, const char *name, int *field) {
  std::string glName;
  if (!ReadWord(commandLine, name, 127, &glName))
    return;
  const int code = buffer_usage_code(glName.c_str());
  if (code > 0)
    *field = code;
}

const char *AntialiasingName(int samples) {
  switch (samples) {
    case 2: return "2X MSAA";
    case 4: return "4X MSAA";
    case 8: return "8X MSAA";
    default: return "Off";
  }
}

struct Preset {
  const char *option;
  const char *name;
};

const Preset kPresets[] = {
    {"/benchmark_preset_p", kPresetPerformance},
    {"/benchmark_preset_x_fhd", kPresetExtremeFhd},
    {"/benchmark_preset_x_wqhd", kPresetExtremeWqhd},
};

}  // namespace

void read_trace_level(const char *commandLine, HostSettings &settings) {
  if (commandLine == nullptr || !Present(commandLine, "/tl"))
    return;
  int level;
  if (ReadInt(commandLine, "/tl", &level) && level >= 1 && level <= 4)
    settings.trace_level = level;
}

void parse_command_line(const char *commandLine, HostSettings &s) {
  if (commandLine == nullptr)
    return;
  if (Present(commandLine, "/nogui"))
    s.show_dialog = false;
  if (const char *path = std::strstr(commandLine, "/demofile=\"")) {
    path += std::strlen("/demofile=\"");
    const char *end = std::strchr(path, '"');
    const std::string quoted = end ? std::string(path, end) : std::string(path);
    s.scene_file_path = Utf8Prefix(quoted.c_str(), kMaxSceneFilePath);
  }
  ReadWindowSize(commandLine, "/width", &s.width);
  ReadWindowSize(commandLine, "/height", &s.height);
  if (Present(commandLine, "/verbose"))
    s.verbose = true;
  if (Present(commandLine, "/fullscreen"))
    s.fullscreen = true;
  int samples;
  if (ReadInt(commandLine, "/antialiasing", &samples))
    s.antialiasing = AntialiasingName(samples);
  if (Present(commandLine, "/threaded_rendering"))
    s.threaded = true;
  if (Present(commandLine, "/glinfo"))
    s.opengl_info_dump = true;
  ReadTessellationLevel(commandLine, "/tess_level_outer", &s.tess_level_outer);
  ReadTessellationLevel(commandLine, "/tess_level_inner", &s.tess_level_inner);
  ReadBufferUsage(commandLine, "/vbo_usage", &s.vbo_usage);
  ReadBufferUsage(commandLine, "/ibo_usage", &s.ibo_usage);
  int duration;
  // A negative duration is refused: it would reach the scenes as a run time.
  if (ReadInt(commandLine, "/benchmark_duration_ms", &duration) && duration >= 0) {
    s.benchmark_duration_ms = duration;
    s.benchmark_mode = duration > 0;
  }
  if (Present(commandLine, "/benchmark_log_score"))
    s.log_score = true;
  if (Present(commandLine, "/benchmark_display_score_box"))
    s.score_box = true;
  if (Present(commandLine, "/disable_opengl_support_check"))
    s.opengl_version_check = false;
  for (const Preset &preset : kPresets) {
    if (Present(commandLine, preset.option)) {
      s.preset = preset.name;
      s.benchmark_duration_ms = 60000;
      s.benchmark_mode = true;
    }
  }
  if (Present(commandLine, "/connect_to_tachyra_engine"))
    s.connect_to_monitoring_tool = true;
  std::string code;
  if (ReadWord(commandLine, "/test3d_name", 127, &code)) {
    if (const TestCatalogEntry *row = find_test_by_code(code.c_str()))
      s.run_test_name = row->display_name;
  }
  if (Present(commandLine, "/noload_plugin_physx"))
    s.load_physics_plugin = false;
}

void apply_command_line(const char *commandLine, HostSettings &settings) {
  read_trace_level(commandLine, settings);
  parse_command_line(commandLine, settings);
  settings.load_physics_plugin = true;
}
