// The catalogue of the host's 16 GPU tests: a code (for "/test3d_name=")
// and the display name shown in the main dialog's list, in list order. The
// table ends with a row whose code is null.
#pragma once

struct TestCatalogEntry {
  const char *code;
  const char *display_name;
};

extern const TestCatalogEntry TestCatalog[];

// Number of rows before the end row (16).
int test_catalog_size();

// The first row whose code equals `code` over 127 characters, or null.
const TestCatalogEntry *find_test_by_code(const char *code);

// What a test start hands the engine for one display name: the scene key in
// the data library, the descriptor (null: the engine keeps its value) and the
// GPU memory test size in MB (-1: the engine keeps its value).
struct TestScene {
  const char *display_name;
  const char *scene_key;
  const char *descriptor;
  int mem_test_size;
};

// The row for `displayName` (compared over 63 characters) in the order a
// test start tries them; null for a name outside the catalogue.
const TestScene *find_test_scene(const char *displayName);

// The window presets of the main dialog and the command line.
extern const char kPresetCustom[];       // "Custom"
extern const char kPresetPerformance[];  // "Performance (1280x720 FS, AA:off)"
extern const char kPresetExtremeFhd[];   // "Extreme FHD (1920x1080 FS, AA:4X MSAA)"
extern const char kPresetExtremeWqhd[];  // "Extreme WQHD (2560x1440 FS, AA:8X MSAA)"
