// assetgen: makes every asset of Vexa Emberon that is not source code.
//
//   assetgen --out DIR --fonts DIR [--jobs N]
//
// Writes, under DIR:
//   emdata/, emberon_data_x64/   one file per blob key of each data library
//   meshes/                      <key>.vertices and <key>.faces of each mesh
//   resources/                   the images VexaEmberon and the LED controller carry
//                                in their resources
//   program/                     the files the programs read from their own
//                                folder (Graphics/, Audio/, data/, media/)
//   gen/<library>_blobs.S        assembler source that embeds a library's files
//   gen/<library>_table.inc      that library's lookup table (C++)
//   manifest.tsv                 one line per file: what it is and its size
//
// The output depends only on the program and the font files: no clock, no
// unseeded random numbers, no thread-order effects. Two runs give the same
// bytes (a test checks it).

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "art.h"
#include "materials.h"
#include "meshes.h"
#include "music.h"
#include "texts.h"

namespace assetgen {
namespace {

// --- Key tables of the libraries ---------------------------------------------

struct KeyEntry {
  const char* key;
  bool mesh;
};

// The key lists are written as calls of these two macros, so both must be defined before the
// includes. The order of a list matters: a key's index becomes part of its symbol name in the
// generated sources.
#define VEXA_DATA_BLOB(k) {k, false},
#define VEXA_DATA_MESH(k) {k, true},
const KeyEntry kEmdataKeys[] = {
#include "emdata/emdata_keys.inc"
};
const KeyEntry kEmberonDataX64Keys[] = {
#include "emberon_data_x64/emberon_data_x64_keys.inc"
};
#undef VEXA_DATA_BLOB
#undef VEXA_DATA_MESH

struct Library {
  const char* name;
  const KeyEntry* keys;
  // Taken from the array size, so a key added to the list is picked up without a change here.
  size_t count;
};
const Library kLibraries[] = {
    {"emdata", kEmdataKeys, sizeof kEmdataKeys / sizeof kEmdataKeys[0]},
    {"emberon_data_x64", kEmberonDataX64Keys, sizeof kEmberonDataX64Keys / sizeof kEmberonDataX64Keys[0]},
};

// --- Recipes -------------------------------------------------------------------
//
// A recipe names one product:
//   set/<style>/<size>/<diffuse|bump|normal>   member of a material set
//   surface/<style>/<w>/<h>                    single surface image
//   art/<name>/<w>/<h>[/bmp|/ico]              logo, badge, background, flag
//                                              (JPEG unless a file type is named)
//   font/page, font/desc/<page file>           bitmap font
//   scene/<key>, lua                           host texts
//   mesh/<shape>/<faces>                       mesh
//   music                                      the music loop

// Material style of each numbered texture set.
const char* StyleOfSet(const std::string& number) {
  // A number that is not listed gives null, which leaves the key without a recipe unless another
  // table names it.
  static const std::map<std::string, const char*> kStyles = {
      {"1615", "woven"},  {"2336", "bricks"}, {"3131", "cobbles"}, {"3969", "rock"},   {"4999", "lava"},
      {"5342", "scales"}, {"6133", "hex"},    {"9257", "dunes"},   {"9258", "plates"}, {"10767", "panels"},
      {"1596", "bark"},   {"1715", "tread"},  {"4679", "blobs"},   {"8402", "slabs"},
  };
  auto it = kStyles.find(number);
  return it == kStyles.end() ? nullptr : it->second;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test comes first because the unsigned subtraction would wrap for a string shorter
  // than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "2336-diffuse" or "texture_1715_NORMAL" -> set recipe; empty otherwise.
std::string NumberedSetRecipe(const std::string& key) {
  // Each row holds the suffix after a bare number, the suffix after a "texture_" key, and the
  // member name used in the recipe.
  static const char* kMembers[3][3] = {{"-diffuse", "_DIFFUSE", "diffuse"},
                                       {"-bump", "_BUMP", "bump"},
                                       {"-normal", "_NORMAL", "normal"}};
  for (const auto& m : kMembers) {
    std::string number;
    // "2336-diffuse" leaves "2336", style bricks, and gives "set/bricks/512/diffuse".
    // "texture_1715_NORMAL" drops 8 characters in front and 7 behind, leaving "1715", and gives
    // "set/tread/512/normal".
    if (EndsWith(key, m[0])) number = key.substr(0, key.size() - std::strlen(m[0]));
    else if (key.rfind("texture_", 0) == 0 && EndsWith(key, m[1]))
      number = key.substr(8, key.size() - 8 - std::strlen(m[1]));
    if (number.empty()) continue;
    const char* style = StyleOfSet(number);
    if (style) return std::string("set/") + style + "/512/" + m[2];
  }
  return {};
}

// Being listed in kScenes is what turns a key into a scene recipe. The title, size and GL version
// are used only for the placeholder that RunProducer makes when the scene has no source file.
struct SceneWindow {
  const char* key;
  const char* title;
  int width, height, glMajor, glMinor;
};
const SceneWindow kScenes[] = {
    {"XML_GPU_BURNER_TUFTOR", "Vexa Emberon - Fur Test (GL3)", 800, 500, 3, 2},
    {"XML_HDR_SHADOW_DOF", "Vexa Emberon, HDR ShadowMapping DoF (GL3)", 1280, 720, 3, 2},
    {"XML_DOVAD_ER_EZUVA_V1", "Dovad er Ezuva v1.0", 1280, 720, 4, 0},
    {"XML_TESSELLATION", "GL4 Tessellation", 1280, 720, 4, 0},
    {"XML_PHYSX3_FLUIDS_V1", "Vexa Emberon, PhysX 3 Fluids, HDR, Soft Shadow and DoF (GL3)", 1280, 720, 3, 2},
    {"XML_PHYSX3_RIGID_BODY_V1", "Vexa Emberon, 500balls - PhysX 3 Rigid Body v1 (GL3)", 1280, 720, 3, 2},
    {"XML_GPU_INFO", "", 0, 0, 0, 0},
    {"DEMO_3155_0", "", 0, 0, 0, 0},
};

// Face counts of the meshes, fixed by the programs that draw them.
const std::map<std::string, std::string> kMeshRecipes = {
    {"VEXA", "mesh/emblem/3848"},
    {"HD6970", "mesh/board/9464"},
};

// Chooses the recipe of one key; an empty string means there is none, and Run then stops. Mesh
// keys are looked up only in the mesh table. Other keys are tried as scenes, then as exact names,
// then as numbered sets. The library does not affect the choice, so a key present in both
// libraries shares one product.
std::string RecipeForKey(const std::string& library, const std::string& key, bool mesh) {
  if (mesh) {
    auto it = kMeshRecipes.find(key);
    return it == kMeshRecipes.end() ? std::string() : it->second;
  }
  static const std::map<std::string, std::string> kCommon = {
      {"grassy-fissures-diffuse", "set/grassy/1024/diffuse"},
      {"grassy-fissures-bump", "set/grassy/1024/bump"},
      {"grassy-fissures-normal", "set/grassy/1024/normal"},
      {"microbial-diffuse", "set/microbial/512/diffuse"},
      {"microbial-bump", "set/microbial/512/bump"},
      {"microbial-normal", "set/microbial/512/normal"},
      {"asphalt", "surface/asphalt/1024/1024"},
      {"001", "art/calibration/512/512"},
      {"002", "art/sunset/512/512"},
      {"003", "art/rings/512/512"},
      {"004", "surface/paving/1024/1024"},
      {"VEXA_LOGO_03", "art/logo_vexa_wide/512/128"},
      {"qvx_lib_lua", "lua"},
      {"font_trebuchet", "font/desc/trebuchet_0.jpg"},
      {"trebuchet_0.jpg", "font/page"},
      {"VEXA_LOGO_01", "art/logo_vexa_stacked/512/256"},
      {"VEXA_LOGO_02", "art/logo_vexa_badge/256/256"},
      {"texture_VEXA_ZEPHRA_FINAL", "art/title_aurora/1024/512"},
      {"texture_VEXA_RED_MORLAX", "art/bg_red/1024/1024"},
      {"texture_WATER_NORMAL_01", "set/water/512/normal"},
      {"texture_240_DIFFUSE", "surface/mossrock/512/512"},
      {"texture_9346_DIFFUSE", "surface/planks/512/512"},
      {"texture_EZUVA_LAKES_DIFFUSE", "set/lakes/1024/diffuse"},
      {"texture_EZUVA_LAKES_BUMP", "set/lakes/1024/bump"},
      {"texture_EZUVA_LAKES_NORMAL", "set/lakes/1024/normal"},
      {"texture_fur_01", "surface/fur_warm/512/512"},
      {"texture_bkg_07", "art/bg_blue/1024/1024"},
      {"texture_bkg_14", "art/bg_nebula/1024/1024"},
      {"texture_bkg_14_v2", "art/bg_nebula_warm/1024/1024"},
      {"texture_bkg_18", "art/bg_graphite/1024/1024"},
      {"texture_bkg_19", "art/bg_green_rays/1024/1024"},
      {"texture_cement_cm", "set/cement/512/diffuse"},
      {"texture_cement_nm", "set/cement/512/normal"},
      {"texture_metal071", "surface/brushed/512/512"},
      {"texture_metal_paintyrusty_df_", "surface/paintrust/512/512"},
      {"texture_rust_oldrust_n_paint_df_", "surface/oldrust/512/512"},
      {"texture_4009_DIFFUSE", "surface/ceramic/512/512"},
      {"noise_texture_0003", "surface/noise/512/512"},
      {"texture_metal_blotchydumpster", "surface/dumpster/512/512"},
  };
  (void)library;
  for (const SceneWindow& s : kScenes)
    if (key == s.key) return std::string("scene/") + key;
  auto it = kCommon.find(key);
  if (it != kCommon.end()) return it->second;
  return NumberedSetRecipe(key);
}

// Files beside the programs and in their resources: (path under the group, recipe).
struct NamedFile {
  // The path is relative to the group's output folder. Several paths may name the same recipe, as
  // the two 32 x 32 icons do; it is then built once and written to each path.
  const char* path;
  const char* recipe;
};
const NamedFile kResourceFiles[] = {
    {"background.jpg", "art/bg_burnin/1024/1024"},
    {"fur.jpg", "surface/fur_blue/512/512"},
    {"product_logo.jpg", "art/logo_product/512/128"},
    {"api_badge_gl.jpg", "art/badge_api_gl/256/128"},
    {"api_badge_d3d.jpg", "art/badge_api_d3d/128/128"},
    {"gpu_badge.jpg", "art/badge_gpu/128/128"},
    // The 3D windows' large and small icons.
    {"window_icon.ico", "art/logo_vexa_badge/32/32/ico"},
    {"window_icon_small.ico", "art/logo_vexa_badge/16/16/ico"},
    // Zelbench: the flag poles, the fluid's particle sprite, the film noise.
    {"flag_support.jpg", "surface/brushed/256/256"},
    {"particle.jpg", "art/particle/64/64"},
    {"film_noise.jpg", "surface/noise/512/512"},
    // The legacy launcher's skin (the dialog's size at 96 DPI).
    {"launcher_skin.bmp", "art/launcher_skin/540/470/bmp"},
    // The fractal flame's colour palette.
    {"flame_palette.jpg", "art/flame_palette/256/8"},
    // The LED controller's header bitmap and icon.
    {"led_header.bmp", "art/logo_product/210/45/bmp"},
    {"led_icon.ico", "art/logo_vexa_badge/32/32/ico"},
    // The 64-bit host's main dialog: background and button faces.
    {"host_background.bmp", "art/bg_red/704/456/bmp"},
    {"host_run.bmp", "art/button_run/120/36/bmp"},
    {"host_benchmark.bmp", "art/button_benchmark/120/36/bmp"},
    {"host_gpu_monitoring.bmp", "art/button_gpu_monitoring/120/24/bmp"},
    {"host_led_controller.bmp", "art/button_led_controller/120/24/bmp"},
    {"host_cpu_burner.bmp", "art/button_cpu_burner/120/24/bmp"},
    {"host_about.bmp", "art/button_about/120/24/bmp"},
};
// The last part of a font/desc recipe is the page's file name, so it has to match the name under
// which font/page is written beside the descriptor.
const NamedFile kProgramFiles[] = {
    {"Graphics/flag01.jpg", "art/flag_vexa/512/256"},
    {"Graphics/flag02.jpg", "art/flag_emberon/512/256"},
    {"Audio/zik.ogg", "music"},
    {"data/trebuchet_32px.fnt", "font/desc/trebuchet_32px_0.jpg"},
    {"data/trebuchet_32px_0.jpg", "font/page"},
    {"data/fur_gpu_core.jpg", "surface/fur_core/512/512"},
    {"data/fur_color.jpg", "surface/fur_multi/512/512"},
    {"data/fur_gpu_mem.jpg", "surface/fur_mem/512/512"},
    {"data/plastic_bluethingroove_df_.jpg", "surface/plastic_grooves/512/512"},
    {"media/particule.jpg", "art/particle/128/128"},
};

// --- Products ------------------------------------------------------------------

struct Product {
  // Also bmp and ico. It selects the file extension and is printed in the manifest.
  std::string kind;  // jpeg, xml, lua, mesh, ogg
  // The whole file content, or the vertex array alone for a mesh.
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> faces;  // meshes only
  // Pixels and channels for images. For ogg the width is the length in milliseconds. Text leaves
  // them at zero, and so do meshes, which use the two counts below.
  int width = 0, height = 0, channels = 0;
  uint32_t vertexCount = 0, faceCount = 0;
};

// Returns at least one part, even for an empty string, so callers may read the first one
// unchecked. "set/bricks/512/bump" gives four parts.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = s.find('/', start);
    // When no slash is left, npos - start is still at least the remaining length, and substr stops
    // at the end of the string.
    parts.push_back(s.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

const int kJpegQuality = 90;

Product JpegProduct(const Image& img) {
  Product p;
  p.kind = "jpeg";
  p.bytes = EncodeJpeg(img, kJpegQuality);
  p.width = img.width();
  p.height = img.height();
  p.channels = 3;
  return p;
}

Product TextProduct(const std::string& kind, const std::string& text) {
  Product p;
  p.kind = kind;
  p.bytes.assign(text.begin(), text.end());
  return p;
}

// The hand-written scene files and script library (datalib's
// emberon_data_x64/scenes folder). False when there is no such file.
bool ReadSceneSource(const std::string& name, std::string* text) {
  // Read in binary mode so that the bytes, line endings included, reach the product unchanged. The
  // folder is a macro set at build time, but the file is read each time the generator runs.
  FILE* f = std::fopen((std::string(VEXA_SCENE_DIR) + "/" + name).c_str(), "rb");
  if (f == nullptr) return false;
  // Cleared only once the file is open, so a missing file leaves the caller's string as it was.
  text->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  std::fclose(f);
  return true;
}

// A producer makes one or more recipes at once (the three maps of a set, the
// page and both descriptors of the font).
struct Producer {
  std::vector<std::string> recipes;
  std::vector<Product> products;  // same order as recipes
  // Empty means success. A worker thread sets it, and Run reads it after the threads are joined.
  std::string error;
};

// Makes all products of one job on a worker thread. The first recipe picks the branch for the
// whole job, which works because ProducerOf groups only recipes of the same kind. The branches
// index the recipe parts without checking their number, so a new table entry must have every part
// its kind needs.
void RunProducer(Producer& job, const Fonts& fonts) {
  const std::string& first = job.recipes.front();
  std::vector<std::string> r = Split(first);
  job.products.resize(job.recipes.size());
  // Records the reason instead of printing it, so that Run can report errors in a fixed order. It
  // returns void, which lets a branch leave with "return fail(...)".
  auto fail = [&](const std::string& why) { job.error = first + ": " + why; };
  if (r[0] == "set") {
    // The three maps are built together once; the loop then encodes just the ones that were asked
    // for.
    MaterialSet set;
    if (!BuildMaterialSet(r[1], std::atoi(r[2].c_str()), &set)) return fail("unknown material style");
    for (size_t i = 0; i < job.recipes.size(); ++i) {
      std::string member = Split(job.recipes[i])[3];
      // A member that is neither diffuse nor bump is taken as the normal map.
      const Image& img = member == "diffuse" ? set.diffuse : member == "bump" ? set.bump : set.normal;
      job.products[i] = JpegProduct(img);
    }
  } else if (r[0] == "surface") {
    Image img;
    if (!BuildSurface(r[1], std::atoi(r[2].c_str()), std::atoi(r[3].c_str()), &img)) return fail("unknown surface");
    job.products[0] = JpegProduct(img);
  } else if (r[0] == "art") {
    Image img;
    if (!BuildArt(r[1], std::atoi(r[2].c_str()), std::atoi(r[3].c_str()), fonts, &img)) return fail("unknown art");
    // The optional fifth part names the file type: "art/logo_vexa_badge/32/32/ico" gives ico,
    // while "art/particle/64/64" has four parts and becomes a JPEG.
    const std::string type = r.size() > 4 ? r[4] : "jpeg";
    if (type == "jpeg") {
      job.products[0] = JpegProduct(img);
    } else if (type == "bmp" || type == "ico") {
      Product& p = job.products[0];
      p.kind = type;
      // EncodeIco returns nothing for a side above 256; the check at the end of this function
      // turns that into an error.
      p.bytes = type == "bmp" ? EncodeBmp(img) : EncodeIco(img);
      p.width = img.width();
      p.height = img.height();
      p.channels = type == "bmp" ? 3 : 4;
    } else {
      return fail("unknown file type");
    }
  } else if (r[0] == "font") {
    Image page;
    for (size_t i = 0; i < job.recipes.size(); ++i) {
      std::vector<std::string> parts = Split(job.recipes[i]);
      // Each descriptor carries its own page name, so the font is baked once per recipe with the
      // same settings. The font/page recipe has no third part and keeps only the image, so its
      // name does not matter.
      std::string pageFile = parts.size() > 2 ? parts[2] : "unused.jpg";
      std::string xml;
      if (!BakeBitmapFont(fonts.regular, "DejaVu Sans", 32, 512, 256, pageFile, &page, &xml))
        return fail("characters do not fit the font page");
      job.products[i] = parts[1] == "page" ? JpegProduct(page) : TextProduct("xml", xml);
    }
  } else if (r[0] == "scene") {
    std::string text;
    // A scene file on disk takes precedence. Otherwise the key's row in kScenes supplies the
    // placeholder, and the row exists because RecipeForKey makes scene recipes only from that
    // table.
    if (ReadSceneSource(r[1] + ".xml", &text)) {
      job.products[0] = TextProduct("xml", text);
    } else {
      for (const SceneWindow& s : kScenes)
        if (r[1] == s.key)
          job.products[0] =
              TextProduct("xml", PlaceholderScene(s.key, s.title, s.width, s.height, s.glMajor, s.glMinor));
    }
  } else if (r[0] == "lua") {
    std::string text;
    // The script library has no placeholder, so a missing source is an error here.
    if (!ReadSceneSource("qvx_lib.lua", &text)) return fail("the script library's source cannot be read");
    job.products[0] = TextProduct("lua", text);
  } else if (r[0] == "mesh") {
    MeshSoup soup;
    if (!BuildMesh(r[1], static_cast<uint32_t>(std::atoi(r[2].c_str())), &soup)) return fail("mesh cannot be built");
    Product& p = job.products[0];
    p.kind = "mesh";
    // Vertices and faces are copied as they lie in memory, so the layout of MeshVertex and
    // MeshFace and the host's byte order are the file format. The generated tables declare the
    // embedded data as arrays of these same types.
    const auto* vb = reinterpret_cast<const uint8_t*>(soup.vertices.data());
    const auto* fb = reinterpret_cast<const uint8_t*>(soup.faces.data());
    p.bytes.assign(vb, vb + soup.vertices.size() * sizeof(MeshVertex));
    p.faces.assign(fb, fb + soup.faces.size() * sizeof(MeshFace));
    p.vertexCount = static_cast<uint32_t>(soup.vertices.size());
    p.faceCount = static_cast<uint32_t>(soup.faces.size());
  } else if (r[0] == "music") {
    MusicInfo info;
    Product& p = job.products[0];
    p.kind = "ogg";
    p.bytes = BuildMusicLoop(&info);
    if (p.bytes.empty()) return fail("the Vorbis encoder failed");
    p.width = static_cast<int>(info.seconds * 1000.0);  // milliseconds, for the manifest
    p.channels = info.channels;
  } else {
    return fail("unknown recipe");
  }
  if (job.products.front().bytes.empty()) fail("nothing was made");
}

// Groups recipes so that each producer runs once: set members by set, font
// products together.
std::string ProducerOf(const std::string& recipe) {
  // "set/water/512/normal" gives "set/water/512". The size stays in the name, so one style at two
  // sizes is two jobs. A recipe that is neither a set nor a font is a job of its own.
  std::vector<std::string> r = Split(recipe);
  if (r[0] == "set") return r[0] + "/" + r[1] + "/" + r[2];
  if (r[0] == "font") return "font";
  return recipe;
}

// --- Output ----------------------------------------------------------------------

bool MakeDirs(const std::string& path) {
  // Creates each parent in turn: "a/b/c" makes a, a/b and a/b/c. Starting at 1 keeps the leading
  // slash of an absolute path from producing an empty name. A folder that already exists is not an
  // error.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string dir = path.substr(0, i);
      if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && !MakeDirs(path.substr(0, slash))) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose is called first so that the file is closed even after a short write. Its result counts
  // too, because buffered data may fail to reach the disk only at that point.
  return std::fclose(f) == 0 && ok;
}

bool WriteText(const std::string& path, const std::string& text) { return WriteFile(path, text.data(), text.size()); }

// Meshes do not come through here, since Run names their two files itself.
std::string Extension(const std::string& kind) {
  if (kind == "jpeg") return ".jpg";
  if (kind == "xml") return ".xml";
  if (kind == "ogg") return ".ogg";
  if (kind == "lua") return ".lua";
  if (kind == "bmp") return ".bmp";
  if (kind == "ico") return ".ico";
  return ".bin";
}

// The fields follow the manifest's columns, and Run fills them by position, so their order must
// not change on its own.
struct ManifestLine {
  std::string group, key, kind, file;
  size_t size;
  int width, height, channels;
};

std::string Row(const ManifestLine& m) {
  // Large enough: a 20-digit size, three 11-character integers, four tabs and the newline take 58
  // characters.
  char nums[96];
  std::snprintf(nums, sizeof nums, "\t%zu\t%d\t%d\t%d\n", m.size, m.width, m.height, m.channels);
  return m.group + "\t" + m.key + "\t" + m.kind + "\t" + m.file + nums;
}

// Makes a C string literal for the generated table. Only quotes and backslashes are escaped; other
// characters pass through as they are.
std::string CString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Loads the fonts, gathers recipes, groups them into jobs, runs the jobs on threads, and then
// writes everything from this one thread. No output is written until all jobs have succeeded.
// Returns 0, or 1 after printing a message.
int Run(const std::string& outDir, const std::string& fontDir, unsigned jobs) {
  Fonts fonts;
  if (!fonts.bold.Load(fontDir + "/DejaVuSans-Bold.ttf") || !fonts.regular.Load(fontDir + "/DejaVuSans.ttf")) {
    std::fprintf(stderr, "assetgen: cannot read DejaVuSans.ttf and DejaVuSans-Bold.ttf in %s\n", fontDir.c_str());
    return 1;
  }

  // Every recipe that some output needs.
  std::map<std::string, std::string> keyRecipe;  // "library\tkey" -> recipe
  // The set removes duplicates and sorts, so the jobs and the recipes inside each job come in the
  // same order on every run. For a set of three maps the order is bump, diffuse, normal.
  std::set<std::string> recipes;
  for (const Library& lib : kLibraries) {
    for (size_t i = 0; i < lib.count; ++i) {
      std::string recipe = RecipeForKey(lib.name, lib.keys[i].key, lib.keys[i].mesh);
      // Every key must have a recipe, because each row of the generated table refers to data
      // embedded for it. The check comes before any costly work.
      if (recipe.empty()) {
        std::fprintf(stderr, "assetgen: no recipe for key \"%s\" of %s\n", lib.keys[i].key, lib.name);
        return 1;
      }
      keyRecipe[std::string(lib.name) + "\t" + lib.keys[i].key] = recipe;
      recipes.insert(recipe);
    }
  }
  for (const NamedFile& f : kResourceFiles) recipes.insert(f.recipe);
  for (const NamedFile& f : kProgramFiles) recipes.insert(f.recipe);

  // Holds positions instead of pointers because the vector may move its elements as it grows.
  std::map<std::string, size_t> producerIndex;
  std::vector<Producer> producers;
  for (const std::string& r : recipes) {
    std::string id = ProducerOf(r);
    auto it = producerIndex.find(id);
    if (it == producerIndex.end()) {
      producerIndex[id] = producers.size();
      producers.push_back(Producer{{r}, {}, {}});
    } else {
      producers[it->second].recipes.push_back(r);
    }
  }

  // Producers are independent: each writes only its own slot.
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < jobs; ++t)
    threads.emplace_back([&] {
      // Each thread claims the next unclaimed job through the atomic counter, so long jobs do not
      // hold up the others. A thread ends when its index passes the last job. The vector must not
      // be resized while the threads run.
      for (size_t i = next++; i < producers.size(); i = next++) RunProducer(producers[i], fonts);
    });
  // All results are complete and visible to this thread only after the joins.
  for (std::thread& t : threads) t.join();

  // Points into the producers' own products, so producers must stay unchanged until the last file
  // is written.
  std::map<std::string, const Product*> made;
  for (const Producer& p : producers) {
    // Jobs are checked in their fixed order, so the error reported does not depend on which thread
    // failed first.
    if (!p.error.empty()) {
      std::fprintf(stderr, "assetgen: %s\n", p.error.c_str());
      return 1;
    }
    for (size_t i = 0; i < p.recipes.size(); ++i) made[p.recipes[i]] = &p.products[i];
  }

  std::string manifest =
      "# Vexa Emberon assets. Columns: group, key, kind, file (under this folder), size in bytes,\n"
      "# width, height, channels. jpeg: pixels and colour channels. mesh: width = vertex count,\n"
      "# height = face count, file = the vertex array (the face array is the same name with\n"
      "# .faces), size = the vertex array's bytes. ogg: width = length in ms, channels.\n";
  // A failed write does not stop the loops; it is remembered here and reported once at the end.
  bool ok = true;
  for (const Library& lib : kLibraries) {
    // This source must go through the C preprocessor. The two-step VEXA_CAT expands
    // __USER_LABEL_PREFIX__ before pasting, so the symbols get the prefix the target's C compiler
    // expects. The .rdata section with these flags is read-only data in a PE/COFF object.
    std::string S =
        "// Generated by assetgen: the data of " + std::string(lib.name) +
        ", embedded by the assembler.\n"
        "#define VEXA_CAT2(a, b) a##b\n#define VEXA_CAT(a, b) VEXA_CAT2(a, b)\n"
        "#define VEXA_SYM(name) VEXA_CAT(__USER_LABEL_PREFIX__, name)\n"
        "\t.section .rdata,\"dr\"\n";
    std::string decls = "// Generated by assetgen from " + std::string(lib.name) + "_keys.inc.\n";
    std::string blobRows, meshRows;
    for (size_t i = 0; i < lib.count; ++i) {
      const KeyEntry& k = lib.keys[i];
      const Product& p = *made[keyRecipe[std::string(lib.name) + "\t" + k.key]];
      // Symbols use the key's index because keys such as "2336-diffuse" or "trebuchet_0.jpg" are
      // not valid identifiers. The fourth key of emdata becomes vexa_emdata_3.
      std::string sym = "vexa_" + std::string(lib.name) + "_" + std::to_string(i);
      if (k.mesh) {
        // Both libraries write to the same meshes folder. A shared mesh key cannot conflict, since
        // it leads to the same recipe and so to the same bytes.
        std::string stem = std::string("meshes/") + k.key;
        ok &= WriteFile(outDir + "/" + stem + ".vertices", p.bytes.data(), p.bytes.size());
        ok &= WriteFile(outDir + "/" + stem + ".faces", p.faces.data(), p.faces.size());
        manifest += Row({lib.name, k.key, "mesh", stem + ".vertices", p.bytes.size(), static_cast<int>(p.vertexCount),
                         static_cast<int>(p.faceCount), 0});
        for (const char* part : {"vertices", "faces"}) {
          // Aligns the data to 2^4 = 16 bytes.
          S += "\t.p2align 4\n\t.globl VEXA_SYM(" + sym + "_" + part + ")\nVEXA_SYM(" + sym + "_" + part + "):\n";
          // The path is relative to the output folder, so the assembler must be able to search
          // there.
          S += "\t.incbin \"" + stem + "." + part + "\"\n";
        }
        decls += "extern \"C\" const MeshVertex " + sym + "_vertices[];\n";
        decls += "extern \"C\" const MeshFace " + sym + "_faces[];\n";
        // The values stand in the order key, vertices, faces, vertex count, face count, and
        // initialise a datalib::MeshEntry by position.
        meshRows += "    {" + CString(k.key) + ", " + sym + "_vertices, " + sym + "_faces, " +
                    std::to_string(p.vertexCount) + "u, " + std::to_string(p.faceCount) + "u},\n";
      } else {
        std::string file = std::string(lib.name) + "/" + k.key;
        // A key that already ends in the extension keeps its name: "trebuchet_0.jpg" stays, while
        // "asphalt" becomes "asphalt.jpg".
        if (!EndsWith(file, Extension(p.kind))) file += Extension(p.kind);
        ok &= WriteFile(outDir + "/" + file, p.bytes.data(), p.bytes.size());
        manifest += Row({lib.name, k.key, p.kind, file, p.bytes.size(), p.width, p.height, p.channels});
        S += "\t.p2align 4\n\t.globl VEXA_SYM(" + sym + ")\nVEXA_SYM(" + sym + "):\n\t.incbin \"" + file + "\"\n";
        decls += "extern \"C\" const unsigned char " + sym + "[];\n";
        // The size is written as a number because the array is declared without a bound, so sizeof
        // cannot supply it.
        blobRows += "    {" + CString(k.key) + ", " + sym + ", " + std::to_string(p.bytes.size()) + "u},\n";
      }
    }
    // The declarations come first because the rows use their symbols. The code that includes this
    // table must already have the datalib entry types and the mesh types in scope.
    std::string table = decls + "\nstatic const datalib::BlobEntry kBlobs[] = {\n" + blobRows + "};\n";
    table += "static const datalib::MeshEntry kMeshes[] = {\n" + meshRows + "};\n";
    ok &= WriteText(outDir + "/gen/" + lib.name + "_blobs.S", S);
    ok &= WriteText(outDir + "/gen/" + lib.name + "_table.inc", table);
  }
  for (const NamedFile& f : kResourceFiles) {
    // Looked up by recipe and not by path, so files that share a recipe get identical bytes. The
    // lookup finds an entry because these recipes were put into the set above.
    const Product& p = *made[f.recipe];
    std::string file = std::string("resources/") + f.path;
    ok &= WriteFile(outDir + "/" + file, p.bytes.data(), p.bytes.size());
    manifest += Row({"resources", f.path, p.kind, file, p.bytes.size(), p.width, p.height, p.channels});
  }
  for (const NamedFile& f : kProgramFiles) {
    const Product& p = *made[f.recipe];
    std::string file = std::string("program/") + f.path;
    ok &= WriteFile(outDir + "/" + file, p.bytes.data(), p.bytes.size());
    manifest += Row({"program", f.path, p.kind, file, p.bytes.size(), p.width, p.height, p.channels});
  }
  ok &= WriteText(outDir + "/manifest.tsv", manifest);
  if (!ok) {
    std::fprintf(stderr, "assetgen: cannot write under %s: %s\n", outDir.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace assetgen

int main(int argc, char** argv) {
  std::string out, fonts;
  // This may be 0 when the number of cores is unknown; the limits below then make it 1.
  unsigned jobs = std::thread::hardware_concurrency();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given last without its value fails this test and those after it, and so ends in
    // the usage message.
    if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--fonts" && i + 1 < argc) fonts = argv[++i];
    else if (a == "--jobs" && i + 1 < argc) jobs = static_cast<unsigned>(std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: assetgen --out DIR --fonts DIR [--jobs N]\n");
      return 2;
    }
  }
  if (out.empty() || fonts.empty()) {
    std::fprintf(stderr, "usage: assetgen --out DIR --fonts DIR [--jobs N]\n");
    return 2;
  }
  // Text that is not a number is read as 0 and runs one thread. A negative count wraps to a huge
  // unsigned value, so -1 ends up as 64. The thread count changes the speed only, not the output.
  if (jobs == 0) jobs = 1;
  if (jobs > 64) jobs = 64;
  // The exit status is 0 on success and 1 when the generation fails; wrong arguments have already
  // returned 2.
  return assetgen::Run(out, fonts, jobs);
}
