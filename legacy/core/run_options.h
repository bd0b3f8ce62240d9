// The legacy program's run options and the records of one run.
//
// StartupOptions is set in three layers at start-up, later layers winning:
// defaults in code (ResetSettingsToDefaults), startup_options.xml in the
// program's folder (ReadStartupOptions), the command line (ParseCommandLine).
// The launcher's pages change it afterwards and the file is written back when
// the launcher closes (WriteStartupOptions).
//
// RunParameters is what the render threads read for one run; RunResults is
// what a run leaves for the result dialog, the score file and the submission.
//
// Threads: only the UI thread writes g_options. A run works on its own copy,
// g_runOptions, which the UI thread takes when it starts the run: the render
// thread may change that copy for its run (forced object, logos, gauge
// positions), and none of it goes back into g_options or the settings file.
// The few fields that the UI thread changes during a run (the hot keys'
// flags and the tone-down delay) are accessed atomically on both sides
// (option_flags.h). The render thread writes RunResults; the UI thread reads
// them once the thread has ended.
#pragma once

#include "text_fields.h"

#include <cstdint>
#include <string>

#include "score_server.h"

// Byte flags hold 0 or 1.
using OptionFlag = unsigned char;

// Sizes of the text fields, terminator included.
constexpr int kAaModeSize = 64;
constexpr int kFurMapPathSize = 1024;

// 3D API codes of the `api3d` option.
enum Api3d : int {
  kApiOpenGL2 = 2,
  kApiOpenGL3 = 3,
  kApiOpenGL4 = 4,
  kApiDirect3D9 = 9,
  kApiDirect3D10 = 10,
  kApiDirect3D11 = 11,
};

// True for 2, 3, 4, 9, 10 and 11.
bool IsKnownApi3d(int api);

// Values of `furry_object`.
enum FurryObject : int {
  kFurryVexa = 1,
  kFurryTorus = 2,
  kFurryBox = 3,
  kFurrySphere = 4,
  kFurryHd6970 = 5,
};

// Values of `run_mode` and RunParameters::runMode.
constexpr int kRunModeBenchmark = 1;
constexpr int kRunModeStability = 2;

struct StartupOptions {
  int test3d = 0;
  int api3d = 0;
  int display_gui = 1;
  int display_menu_bar = 1;
  int display_score = 1;
  int display_version = 0;
  int width = 1280;
  int height = 720;
  OptionFlag custom_viewport_size = 0;
  char aa_mode[kAaModeSize] = "Off";
  int fullscreen = 0;
  int run_mode = kRunModeBenchmark;
  int contest_mode = 0;
  OptionFlag time_based_benchmark = 1;
  int max_time = 60000;  // ms
  int max_frames = 0;    // 0: not used
  int app_thread_priority = 0;
  int rendering_thread_priority = 0;
  int app_process_priority = 32;
  int app_cpu_affinity = 1;
  int rendering_cpu_affinity = 1;
  OptionFlag xtreme_burn_in_file = 0;  // the file's value, written back only
  OptionFlag log_temperature = 0;
  OptionFlag log_score = 0;
  OptionFlag catalyst_warning = 1;
  int furry_object = kFurryVexa;
  OptionFlag enable_vt_osd_fix = 1;
  OptionFlag render_post_fx = 0;
  OptionFlag render_vexa_logo = 1;
  OptionFlag render_e_logo = 1;
  OptionFlag render_temp_graphs = 0;
  OptionFlag render_gpu_monitor = 0;
  OptionFlag render_general_indicators = 1;
  OptionFlag visual_indicators = 1;
  OptionFlag display_tweak_bar = 1;
  OptionFlag enable_zelbench_music = 1;
  OptionFlag gpu_load_meter = 1;
  int gpu_load_meter_x = 10;
  int gpu_load_meter_y = 150;
  float gpu_load_meter_height = 0.5f;  // fraction of the window height
  int gpu_load_meter_spacing = 40;
  OptionFlag gpu_thermometer = 1;
  int gpu_thermometer_x = 150;
  int gpu_thermometer_y = 150;
  float gpu_thermometer_height = 0.5f;
  int gpu_thermometer_spacing = 40;
  OptionFlag wireframe = 0;
  OptionFlag gl3_core_profile = 0;
  OptionFlag xtreme_burn_in = 0;  // the effective flag
  OptionFlag enable_unlock_power_draw = 1;
  int tone_down_delay_ms = 0;         // per-frame sleep of a stability run
  int fullscreen_frequency_hz = -1;   // <= 0: the 3D test chooses
  int dmsize = 4096;                  // Zelbench shadow-map size
  char fur_custom_diffuse_map[kFurMapPathSize] = "";  // UTF-8
  OptionFlag fur_custom_diffuse_map_reload = 1;
  char fur_custom_bkg_map[kFurMapPathSize] = "";      // UTF-8
  OptionFlag fur_custom_bkg_map_reload = 1;
  OptionFlag display_dm = 0;
  OptionFlag log_gl_errors = 0;
  OptionFlag enable_gpu_physx = 0;
  OptionFlag physx_fluid_mode = 1;
  OptionFlag physx_sdk_threads = 1;
  OptionFlag physx_own_threads = 1;
  OptionFlag physx_scene_multithread = 0;
  OptionFlag physx_separate_sim_thread = 0;
  OptionFlag physx_scene_mutex = 0;
  float physx_emitter_size = 0.5f;
  float physx_emitter_velocity = 0.5f;
  OptionFlag physx_fluid_lockstep = 0;
  OptionFlag physx_cloth_lockstep = 0;
  std::string submit_score_user_email;
  // Where the result dialog submits scores, and the record's scrambling
  // key: the same defaults for every user; the settings file names them
  // only when they differ.
  ScoreServer score_server;
};

struct RunParameters {
  int clientWidth = 1280;  // real client size of the burn-in window
  int clientHeight = 1024;
  int width = 1280;        // requested size
  int height = 1024;
  int fullscreen = 1;
  int runMode = kRunModeBenchmark;
  int timeBased = 1;
  int maxTimeMs = 60000;
  int maxFrames = 10000;
  int minFps = 10000;
  char presetName[128] = "";
  float fluidParticleLifetime = 3.0f;  // s
  int fluidEmitterRate = 2000;
  int clothResolution = 50;
  int asteroidCount = 25000;
  float tessLevelSphere = 8.0f;
  float tessLevelSphere2 = 16.0f;
  float tessLevelGround = 16.0f;
  int zelbenchFurShells = 80;
  float zelbenchFurLength = 6.0f;
};

struct RunResults {
  // 1 when a benchmark ended normally; cleared by ShowResultDialog.
  int benchmarkDone = 0;
  // 1 once any benchmark of this program run ended normally; set together
  // with benchmarkDone and never cleared, so that the score line at exit
  // is only written for a benchmark that completed.
  int benchmarkCompleted = 0;
  OptionFlag warmupDone = 0;
  int fullscreenUsed = 0;
  int score = 0;
  int minFps = 0;
  int maxFps = 0;
  int avgFps = 0;
  int lastFps = 0;
  int minFpsShown = 0;
  int maxFpsShown = 0;
  int avgFpsShown = 0;
  float maxGpuTemperature = 0.0f;  // degrees C
  // GPU 0's highest core and memory clocks (MHz) during the run and its
  // temperature at the run's start and end (degrees C); see
  // RecordRunSensorsAtStart and friends in gpu_table.h.
  float gpuClockMhz = 0.0f;
  float memoryClockMhz = 0.0f;
  float gpuTempStart = 0.0f;
  float gpuTempEnd = 0.0f;
};

extern StartupOptions g_options;
extern StartupOptions g_runOptions;
extern RunParameters g_runParams;
extern RunResults g_runResults;
// Contest mode of the burn-in (copied from the option at start-up).
extern int g_contestMode;

// Sets every field to its default. The rendering affinity is 2 on a machine
// with more than one processor (as GetSystemInfo counts them).
void ResetSettingsToDefaults(StartupOptions &options = g_options);
void ResetSettingsToDefaults(StartupOptions &options, int processorCount);

// Accepted ranges of the values that files and command lines bring in; a
// value outside its range is ignored (the field keeps its value).
bool IsValidWindowSize(long long pixels);      // 1 .. 16384
bool IsValidDuration(long long ms);            // 0 .. INT_MAX
bool IsValidRunMode(long long mode);           // 1 or 2
bool IsValidToneDownDelay(long long ms);       // 0 .. 1000
bool IsValidFrequency(long long hz);           // -1 .. 1000
bool IsValidShadowMapSize(long long size);     // 256 .. 8192

// Start-up step that turns the options into the run parameters: fullscreen
// (0 or 1, also into results.fullscreenUsed), size, run mode, limits and the
// time-based flag; a run without a frame limit is time-based, and a
// time-based run without a duration lasts 60000 ms. Returns the contest mode
// for g_contestMode.
int CopyOptionsToRunParameters(const StartupOptions &options, RunParameters &params,
                               RunResults &results);

// The names of `furry_object` in the settings file ("VEXA", "TORUS", "BOX",
// "SPHERE", "HD6970"); null for an unknown value.
const char *FurryObjectName(int object);
// The value of a name (compared over its first 32 characters); 0 when the
// text is none of the five.
int FurryObjectFromName(const char *name);

// Settings file (startup_options.xml).
// ReadStartupOptions: non-zero when the file could be opened and parsed;
// a null path or a missing file changes nothing.
// A file whose markup cannot be read to its end (an open comment, tag,
// processing instruction, CDATA section or attribute value) changes nothing,
// returns 0 and leaves a log line.
int ReadStartupOptions(const char *path, StartupOptions &options = g_options);
// The same for a text in memory (read as far as its first NUL).
int ReadStartupOptionsText(std::string text, StartupOptions &options);
// True when every piece of markup in `text` is closed, so that the XML reader
// reaches its end.
bool IsReadableSettingsText(const char *text);
// WriteStartupOptions: false for a null path or a file that cannot be created.
bool WriteStartupOptions(const char *path, const StartupOptions &options = g_options);
// The file's text with "\n" line ends (the file itself is written in text
// mode, so each becomes CR LF); attribute values are XML-escaped.
std::string FormatStartupOptions(const StartupOptions &options);

// Applies the command line's switches (see command_line.cpp); a null command
// line changes nothing.
void ParseCommandLine(const char *commandLine, StartupOptions &options = g_options);
