// emdata.dll and emberon_data_x64.dll, loaded and bound by name as the
// programs bind them, against the files that the asset generator wrote.
// Each tree tests the libraries it builds: the 32-bit tree has no
// emberon_data_x64.dll (and could not load a 64-bit one), so its cases of
// that library are left out there.

#define STB_IMAGE_IMPLEMENTATION
#include "test_assets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data_library_binding.h"

namespace {

using test_assets::ManifestRow;

// Every blob key of both libraries and what its file is.
struct KeyCase {
  // The same short name serves as the manifest's group, as the prefix of its keys and as the name
  // looked up in kLibrariesInTree.
  const char* library;
  std::string key;
  const char* kind;  // jpeg, xml or lua
};

// Lists both libraries in every tree; tests that call into a library filter the list with InTree.
// A blob added to either library needs its key here, or the comparison with the manifest fails.
std::vector<KeyCase> AllBlobKeys() {
  std::vector<KeyCase> keys;
  for (const char* k : {"001", "002", "003", "004", "VEXA_LOGO_03", "grassy-fissures-diffuse", "grassy-fissures-bump",
                        "grassy-fissures-normal", "microbial-diffuse", "microbial-bump", "microbial-normal", "asphalt"})
    keys.push_back({"emdata", k, "jpeg"});
  // Each number yields three keys, such as "1615-diffuse", "1615-bump" and "1615-normal". These 27
  // and the 12 above make the 39 blobs of this library.
  for (const char* n : {"1615", "2336", "3131", "3969", "4999", "5342", "6133", "9257", "9258"})
    for (const char* m : {"-diffuse", "-bump", "-normal"}) keys.push_back({"emdata", std::string(n) + m, "jpeg"});

  for (const char* k : {"XML_GPU_BURNER_TUFTOR", "XML_GPU_INFO", "XML_HDR_SHADOW_DOF", "XML_DOVAD_ER_EZUVA_V1",
                        "XML_TESSELLATION", "XML_PHYSX3_FLUIDS_V1", "XML_PHYSX3_RIGID_BODY_V1", "DEMO_3155_0",
                        "font_trebuchet"})
    keys.push_back({"emberon_data_x64", k, "xml"});
  keys.push_back({"emberon_data_x64", "qvx_lib_lua", "lua"});
  for (const char* k :
       {"trebuchet_0.jpg", "VEXA_LOGO_01", "VEXA_LOGO_02", "texture_VEXA_ZEPHRA_FINAL", "texture_VEXA_RED_MORLAX",
        "texture_WATER_NORMAL_01", "texture_240_DIFFUSE", "texture_9346_DIFFUSE", "texture_EZUVA_LAKES_DIFFUSE",
        "texture_EZUVA_LAKES_BUMP", "texture_EZUVA_LAKES_NORMAL", "2336-diffuse", "2336-normal", "2336-bump",
        "texture_fur_01", "texture_bkg_07", "texture_bkg_14", "texture_bkg_14_v2", "texture_bkg_18", "texture_bkg_19",
        "texture_cement_cm", "texture_cement_nm", "texture_metal071", "texture_metal_paintyrusty_df_",
        "texture_rust_oldrust_n_paint_df_", "texture_4009_DIFFUSE", "noise_texture_0003",
        "texture_metal_blotchydumpster"})
    keys.push_back({"emberon_data_x64", k, "jpeg"});
  // This library spells its keys differently: "texture_3969_BUMP" here, "3969-bump" in the other
  // one. Lookups are case-sensitive, so neither spelling works in place of the other. The list
  // comes to 9 xml, 1 lua and 49 jpeg keys, 59 in all.
  for (const char* n : {"10767", "1596", "1715", "3969", "4679", "8402", "9257"})
    for (const char* m : {"_BUMP", "_DIFFUSE", "_NORMAL"})
      keys.push_back({"emberon_data_x64", std::string("texture_") + n + m, "jpeg"});
  return keys;
}

struct MeshCase {
  const char* library;
  const char* key;
  int vertices;
  int faces;
};
// Every row has three vertices per face, for example 3 * 3848 = 11544, because no vertex is shared
// between triangles.
const MeshCase kMeshes[] = {
    {"emdata", "VEXA", 11544, 3848},
    {"emdata", "HD6970", 28392, 9464},
    {"emberon_data_x64", "VEXA", 11544, 3848},
};

// The data libraries of this tree, as their programs bind them.
struct LibraryInTree {
  const char* library;
  const char* fileName;
  // The two libraries export the same six functions under different names, so each row carries the
  // name set that BindDataLibrary has to resolve.
  const DataLibraryExportNames* names;
};
const LibraryInTree kLibrariesInTree[] = {
    {"emdata", "emdata.dll", &kEmdataExportNames},
#if defined(VEXA_TREE_BUILDS_EMBERON_DATA_X64)
    {"emberon_data_x64", "emberon_data_x64.dll", &kEmberonDataX64ExportNames},
#endif
};
// Sizes bindings_ and results_, which run parallel to kLibrariesInTree: index i means the same
// library in all three. Without the 64-bit library it is 1.
constexpr size_t kLibraryCount = sizeof kLibrariesInTree / sizeof kLibrariesInTree[0];

// The file of a library of this tree ("emdata" -> "emdata.dll"), or null.
const char* FileOf(const std::string& library) {
  // The comparison is by content, since std::string is on the left; the returned pointer is a
  // literal and stays valid.
  for (const LibraryInTree& l : kLibrariesInTree)
    if (library == l.library) return l.fileName;
  return nullptr;
}
bool InTree(const std::string& library) { return FileOf(library) != nullptr; }

// On Windows a module handle is the address where the image is mapped. The DOS header there leads
// through e_lfanew to the NT headers, whose SizeOfImage gives the mapped length. The end may touch
// the limit: with a base of 0x10000000 and a size of 0x5000, 0x100 bytes at 0x10004F00 pass and
// 0x101 bytes do not.
bool InsideModule(HMODULE module, const void* p, size_t n) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto* q = static_cast<const unsigned char*>(p);
  return q >= base && q + n <= base + nt->OptionalHeader.SizeOfImage;
}

// Binds the libraries once for the whole suite, since loading them and reading the manifest for
// each test would only repeat the work. The tests share that state and only read it. Pointers
// handed out by a library are good until TearDownTestSuite unbinds it.
class DataLibraries : public ::testing::Test {
 protected:
  // The outcome of each binding is stored, not asserted, so that SetUp can report it as a failure
  // of each test that depends on it.
  static void SetUpTestSuite() {
    manifest_ = new std::map<std::string, ManifestRow>(test_assets::LoadManifest());
    for (size_t i = 0; i < kLibraryCount; ++i)
      results_[i] = BindDataLibrary(kLibrariesInTree[i].fileName, *kLibrariesInTree[i].names, &bindings_[i]);
  }
  static void TearDownTestSuite() {
    // Bindings that failed are passed too; UnbindDataLibrary accepts one that has nothing bound.
    for (DataLibraryBinding& b : bindings_) UnbindDataLibrary(&b);
    delete manifest_;
    manifest_ = nullptr;
  }
  void SetUp() override {
    // With an empty manifest each later lookup would fail on its own; stopping here names the
    // folder that was searched instead.
    ASSERT_FALSE(manifest_->empty()) << "no manifest under " << test_assets::AssetDir();
    for (size_t i = 0; i < kLibraryCount; ++i)
      ASSERT_EQ(results_[i], DataLibraryBindResult::kOk) << kLibrariesInTree[i].fileName;
  }
  // The binding of a library of this tree.
  static const DataLibraryBinding& Lib(const std::string& library) {
    for (size_t i = 0; i < kLibraryCount; ++i)
      if (library == kLibrariesInTree[i].library) return bindings_[i];
    // An ASSERT macro returns without a value, so it cannot be used in a function that returns a
    // reference. The failure is recorded and an unbound binding is returned, which is static so
    // that the reference outlives the call. Callers avoid this path by asking InTree first.
    ADD_FAILURE() << library << " is not built in this tree";
    static const DataLibraryBinding none;
    return none;
  }

  // Static, because GoogleTest builds a new fixture object for every test and ordinary members
  // would not survive from one to the next.
  static std::map<std::string, ManifestRow>* manifest_;
  static DataLibraryBinding bindings_[kLibraryCount];
  static DataLibraryBindResult results_[kLibraryCount];
};

std::map<std::string, ManifestRow>* DataLibraries::manifest_ = nullptr;
DataLibraryBinding DataLibraries::bindings_[kLibraryCount];
DataLibraryBindResult DataLibraries::results_[kLibraryCount];

// Follows each key from the manifest row to the generated file and then to the embedded bytes, and
// last checks that the content really is of the stated kind.
TEST_F(DataLibraries, EveryBlobKeyHandsOutItsWholeFile) {
  for (const KeyCase& c : AllBlobKeys()) {
    if (!InTree(c.library)) continue;
    SCOPED_TRACE(std::string(c.library) + " " + c.key);
    // Manifest keys join library and blob key, as in "emdata/001", because a key such as
    // "2336-diffuse" exists in both libraries.
    auto it = manifest_->find(std::string(c.library) + "/" + c.key);
    ASSERT_NE(it, manifest_->end()) << "not in the manifest";
    const ManifestRow& row = it->second;
    EXPECT_EQ(row.kind, c.kind);
    std::vector<unsigned char> file;
    ASSERT_TRUE(test_assets::ReadFile(test_assets::AssetDir() + "/" + row.file, &file)) << row.file;
    // The manifest, the file and the library must agree on the size. Both size checks are fatal,
    // so the memcmp below never runs with a length that the blob was not reported to have.
    ASSERT_EQ(file.size(), row.size);

    const DataLibraryBinding& lib = Lib(c.library);
    int size = lib.blobSize(c.key.c_str());
    const auto* data = static_cast<const unsigned char*>(lib.blobData(c.key.c_str()));
    ASSERT_EQ(size, static_cast<int>(file.size()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, file.data(), file.size()), 0) << "embedded bytes differ from " << row.file;
    // Matching bytes could also sit in a heap copy; this check shows that the pointer leads into
    // the loaded image itself.
    EXPECT_TRUE(InsideModule(lib.module, data, file.size())) << "blob is not in the library's image";
    EXPECT_EQ(lib.blobData(c.key.c_str()), data) << "a second call must hand out the same data";

    if (std::strcmp(c.kind, "jpeg") == 0) {
      test_assets::ExpectJpeg(data, static_cast<size_t>(size), row.width, row.height);
    } else if (std::strcmp(c.kind, "xml") == 0) {
      tinyxml2::XMLDocument doc;
      EXPECT_EQ(doc.Parse(reinterpret_cast<const char*>(data), static_cast<size_t>(size)), tinyxml2::XML_SUCCESS)
          << doc.ErrorStr();
    } else {
      // What is neither jpeg nor xml is treated as script text: the codes 32 to 126, newline and
      // tab. A carriage return (13) or a zero byte fails, with its offset in the message.
      for (int i = 0; i < size; ++i) {
        unsigned char ch = data[i];
        ASSERT_TRUE((ch >= 32 && ch < 127) || ch == '\n' || ch == '\t') << "byte " << i << " is " << int(ch);
      }
    }
  }
}

// Needs no loaded library for its comparison, so it covers the keys of both libraries even in a
// tree that builds just one. Comparing sets catches a missing key as well as a surplus one.
TEST_F(DataLibraries, ManifestListsExactlyTheKeysOfEachLibrary) {
  std::set<std::string> expected, found;
  for (const KeyCase& c : AllBlobKeys()) expected.insert(std::string(c.library) + "/" + c.key);
  for (const MeshCase& m : kMeshes) expected.insert(std::string(m.library) + "/" + m.key);
  for (const auto& entry : *manifest_)
    if (entry.second.group == "emdata" || entry.second.group == "emberon_data_x64") found.insert(entry.first);
  EXPECT_EQ(found, expected);
  // Blobs and meshes of emdata, then blobs and mesh of the 64-bit library, 101 together. A set
  // drops duplicates, so a key listed twice above makes the total fall short.
  EXPECT_EQ(expected.size(), 39u + 2u + 59u + 1u);
}

#if defined(VEXA_TREE_BUILDS_EMBERON_DATA_X64)
// A program that loads the font takes the page name from the descriptor and uses it as the next
// key, so this test walks the same path: descriptor blob, file attribute, page blob.
TEST_F(DataLibraries, FontDescriptorPageIsAKeyOfTheSameLibrary) {
  const DataLibraryBinding& x64 = Lib("emberon_data_x64");
  const char* xml = static_cast<const char*>(x64.blobData("font_trebuchet"));
  ASSERT_NE(xml, nullptr);
  tinyxml2::XMLDocument doc;
  // Blobs are raw file bytes with no promised terminator, so the parser gets the size from the
  // library.
  ASSERT_EQ(doc.Parse(xml, static_cast<size_t>(x64.blobSize("font_trebuchet"))), tinyxml2::XML_SUCCESS);
  const char* page = doc.FirstChildElement("font")->FirstChildElement("pages")->FirstChildElement("page")->Attribute("file");
  ASSERT_NE(page, nullptr);
  const auto* pageData = static_cast<const unsigned char*>(x64.blobData(page));
  ASSERT_NE(pageData, nullptr) << page;
  // ExpectBitmapFont takes the page as a vector, so the embedded bytes are copied, over exactly
  // the length that the library reports for this key.
  std::vector<unsigned char> pageBytes(pageData, pageData + x64.blobSize(page));
  std::string pageFile;
  test_assets::ExpectBitmapFont(xml, static_cast<size_t>(x64.blobSize("font_trebuchet")), pageBytes, &pageFile);
  EXPECT_EQ(pageFile, "trebuchet_0.jpg");
}
#endif

TEST_F(DataLibraries, KeysNotInTheTableGiveZeroAndNull) {
  // Both long keys exceed the 63 characters that are compared: 8 + 62 = 70 here and 12 + 58 = 70
  // below. The second still misses, because at index 12 the table key has ended while this one
  // goes on with 'x'.
  const std::string longMiss = "texture_" + std::string(62, 'x');        // 70 characters
  const std::string longAfterKey = "2336-diffuse" + std::string(58, 'x');  // 70, starts with a real key
  struct Miss {
    const char* library;
    std::string key;
    const char* note;
  };
  // Near misses for the most part: other case, extra characters, or a key that only the other
  // library has. A looser comparison or a mixed-up table would turn one of them into a hit.
  const Miss misses[] = {
      {"emdata", "vexa", "lower case"},
      {"emberon_data_x64", "vexa", "lower case"},
      {"emdata", longMiss, "70 characters"},
      {"emberon_data_x64", longMiss, "70 characters"},
      {"emdata", longAfterKey, "70 characters after a real key"},
      {"emberon_data_x64", longAfterKey, "70 characters after a real key"},
      {"emberon_data_x64", "HD6970", "mesh of the other library"},
      {"emdata", "texture_1715_NORMAL", "key of the other library"},
      {"emberon_data_x64", "001", "key of the other library"},
      {"emdata", "2336-DIFFUSE", "case differs"},
      {"emberon_data_x64", "2336-diffuse ", "trailing blank"},
      {"emdata", "", "empty key"},
  };
  for (const Miss& m : misses) {
    if (!InTree(m.library)) continue;
    // The quotes make the trailing blank and the empty key visible in a failure message.
    SCOPED_TRACE(std::string(m.library) + " \"" + m.key + "\": " + m.note);
    const DataLibraryBinding& lib = Lib(m.library);
    const char* key = m.key.c_str();
    // All six functions are asked for each miss, so that both tables must reject it.
    EXPECT_EQ(lib.blobSize(key), 0);
    EXPECT_EQ(lib.blobData(key), nullptr);
    EXPECT_EQ(lib.meshVertexCount(key), 0);
    EXPECT_EQ(lib.meshFaceCount(key), 0);
    EXPECT_EQ(lib.meshVertices(key), nullptr);
    EXPECT_EQ(lib.meshFaces(key), nullptr);
  }
  // Blobs and meshes are separate tables.
  EXPECT_EQ(Lib("emdata").blobSize("VEXA"), 0);
  // The reverse direction: a real blob key put to the mesh table, where the longer name must not
  // pass for the mesh "VEXA".
  EXPECT_EQ(Lib("emdata").meshFaceCount("VEXA_LOGO_03"), 0);
  if (InTree("emberon_data_x64")) {
    EXPECT_EQ(Lib("emberon_data_x64").blobData("VEXA"), nullptr);
    EXPECT_EQ(Lib("emberon_data_x64").meshVertices("texture_fur_01"), nullptr);
  }
}

// Works in three stages: the index pattern of the faces, equality with the generated files, and
// the plausibility of the shape. The counts are asserted first because every loop and memcmp below
// relies on them as its bounds.
TEST_F(DataLibraries, MeshesAreTriangleSoupsOfTheExactCounts) {
  for (const MeshCase& m : kMeshes) {
    if (!InTree(m.library)) continue;
    SCOPED_TRACE(std::string(m.library) + " " + m.key);
    const DataLibraryBinding& lib = Lib(m.library);
    ASSERT_EQ(lib.meshVertexCount(m.key), m.vertices);
    ASSERT_EQ(lib.meshFaceCount(m.key), m.faces);
    const MeshVertex* v = lib.meshVertices(m.key);
    const MeshFace* f = lib.meshFaces(m.key);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(f, nullptr);
    // The whole array has to lie in the image, not just its start: 32 * 11544 = 369408 bytes for
    // the vertices of "VEXA".
    EXPECT_TRUE(InsideModule(lib.module, v, sizeof(MeshVertex) * m.vertices));
    EXPECT_TRUE(InsideModule(lib.module, f, sizeof(MeshFace) * m.faces));

    int badFaces = 0;
    for (int k = 0; k < m.faces; ++k) {
      // The first index of face k; face 2, for example, must be (6, 7, 8, 0).
      uint32_t b = 3u * static_cast<uint32_t>(k);
      if (f[k].i0 != b || f[k].i1 != b + 1 || f[k].i2 != b + 2 || f[k].unused != 0) {
        // Only the first bad face is printed. A systematic error would otherwise give thousands of
        // messages; the total is checked after the loop.
        if (badFaces++ == 0) ADD_FAILURE() << "face " << k << " is (" << f[k].i0 << ", " << f[k].i1 << ", " << f[k].i2 << ", " << f[k].unused << ")";
      }
    }
    EXPECT_EQ(badFaces, 0);

    // The library's arrays are the generator's files.
    const ManifestRow& row = manifest_->at(std::string(m.library) + "/" + m.key);
    // For a mesh the manifest's width and height columns carry the vertex and face counts.
    EXPECT_EQ(row.width, m.vertices);
    EXPECT_EQ(row.height, m.faces);
    std::vector<unsigned char> vfile, ffile;
    ASSERT_TRUE(test_assets::ReadFile(test_assets::AssetDir() + "/" + row.file, &vfile));
    // The row names only the vertex file. The face file has the same path with everything from the
    // last dot on replaced by ".faces".
    std::string facesFile = row.file.substr(0, row.file.rfind('.')) + ".faces";
    ASSERT_TRUE(test_assets::ReadFile(test_assets::AssetDir() + "/" + facesFile, &ffile));
    // The sizes are asserted before the comparisons so that memcmp reads neither past the files
    // nor past the arrays.
    ASSERT_EQ(vfile.size(), sizeof(MeshVertex) * m.vertices);
    ASSERT_EQ(ffile.size(), sizeof(MeshFace) * m.faces);
    EXPECT_EQ(std::memcmp(v, vfile.data(), vfile.size()), 0);
    EXPECT_EQ(std::memcmp(f, ffile.data(), ffile.size()), 0);

    // Sound geometry: finite, unit normals, triangles with area, wider than tall.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    int badNormals = 0, degenerate = 0;
    for (int i = 0; i < m.vertices; ++i) {
      const float p[3] = {v[i].x, v[i].y, v[i].z};
      for (int a = 0; a < 3; ++a) {
        ASSERT_TRUE(std::isfinite(p[a])) << "vertex " << i;
        // lo and hi start at opposite extremes, so the first vertex replaces both and they end as
        // the bounding box.
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
      }
      float len = std::sqrt(v[i].nx * v[i].nx + v[i].ny * v[i].ny + v[i].nz * v[i].nz);
      // The tolerance of 0.001 leaves room for rounding in the stored floats and in the square
      // root.
      if (std::fabs(len - 1.0f) > 1e-3f) ++badNormals;
    }
    for (int k = 0; k < m.faces; ++k) {
      // Corners are taken straight from the vertex array, since the index check above established
      // that face k uses 3k to 3k + 2.
      const MeshVertex &a = v[3 * k], &b = v[3 * k + 1], &c = v[3 * k + 2];
      float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
      // The cross product of two edges has twice the triangle's area as its length. Edges (1,0,0)
      // and (0,1,0) give (0,0,1), while the parallel edges (1,0,0) and (2,0,0) give zero and count
      // as degenerate.
      float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
      if (cx * cx + cy * cy + cz * cz <= 0.0f) ++degenerate;
    }
    EXPECT_EQ(badNormals, 0);
    EXPECT_EQ(degenerate, 0);
    // Axis 0 is the width, 1 the height and 2 the depth. A mesh exported with swapped axes would
    // fail here although its counts and normals are right.
    EXPECT_GT(hi[0] - lo[0], 2.0f * (hi[1] - lo[1])) << "an emblem and a board are wide shapes";
    EXPECT_GT(hi[1] - lo[1], hi[2] - lo[2]) << "and flatter front to back than top to bottom";
  }
}

#if defined(VEXA_TREE_BUILDS_EMBERON_DATA_X64)
TEST_F(DataLibraries, VexaMeshIsTheSameInBothLibraries) {
  const DataLibraryBinding& emdata = Lib("emdata");
  const DataLibraryBinding& x64 = Lib("emberon_data_x64");
  // Fatal, because the shared count sets how many bytes memcmp reads from both arrays.
  ASSERT_EQ(emdata.meshVertexCount("VEXA"), x64.meshVertexCount("VEXA"));
  EXPECT_EQ(std::memcmp(emdata.meshVertices("VEXA"), x64.meshVertices("VEXA"),
                        sizeof(MeshVertex) * static_cast<size_t>(x64.meshVertexCount("VEXA"))),
            0);
}
#endif

// The programs bind by name; the ordinals are part of the libraries' interface too.
TEST(DataLibraryExports, SixNamesWithTheirOrdinals) {
  struct Export {
    const char* library;
    const char* name;
    WORD ordinal;
  };
  const Export exports[] = {
      {"emdata", "_VEXA_EmData_GetData@4", 1},
      {"emdata", "_VEXA_EmData_GetSize@4", 2},
      {"emdata", "_VEXA_EmData_Mesh_GetFaces@4", 3},
      {"emdata", "_VEXA_EmData_Mesh_GetNumFaces@4", 4},
      {"emdata", "_VEXA_EmData_Mesh_GetNumVertices@4", 5},
      {"emdata", "_VEXA_EmData_Mesh_GetVertices@4", 6},
      {"emberon_data_x64", "data_get_buffer", 1},
      {"emberon_data_x64", "data_get_buffer_size", 2},
      {"emberon_data_x64", "mesh_get_faces", 3},
      {"emberon_data_x64", "mesh_get_num_faces", 4},
      {"emberon_data_x64", "mesh_get_num_vertices", 5},
      {"emberon_data_x64", "mesh_get_vertices", 6},
  };
  for (const Export& e : exports) {
    const char* file = FileOf(e.library);
    if (!file) continue;
    SCOPED_TRACE(std::string(file) + " " + e.name);
    HMODULE m = LoadLibraryA(file);
    ASSERT_NE(m, nullptr);
    FARPROC byName = GetProcAddress(m, e.name);
    FARPROC byOrdinal = GetProcAddress(m, MAKEINTRESOURCEA(e.ordinal));
    // Two null results would compare equal, so the name has to resolve before the comparison with
    // the ordinal means anything.
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
    FreeLibrary(m);
  }
  // Only the decorated names: a program asking for the bare name finds nothing.
  HMODULE m = LoadLibraryA("emdata.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetProcAddress(m, "VEXA_EmData_GetSize"), nullptr);
  // Ordinals 1 to 6 are taken, so 7 is the first that must not exist.
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(7)), nullptr);
  FreeLibrary(m);
}

TEST(DataLibraryBinding, FailuresLeaveNothingBound) {
  DataLibraryBinding b;
  b.module = reinterpret_cast<HMODULE>(1);  // stale contents must be cleared
  EXPECT_EQ(BindDataLibrary("no_such_data_library.dll", kEmdataExportNames, &b), DataLibraryBindResult::kNotLoaded);
  EXPECT_EQ(b.module, nullptr);
  EXPECT_EQ(b.blobSize, nullptr);

  // GetModuleHandleA neither loads the library nor adds a reference. If something else already
  // holds emdata.dll it stays loaded in any case, and the check for its release below is skipped.
  bool loadedBefore = GetModuleHandleA("emdata.dll") != nullptr;
  // The library loads, but the other library's names are not in it. This is the path where
  // BindDataLibrary has to give the module back and clear what it may have stored.
  EXPECT_EQ(BindDataLibrary("emdata.dll", kEmberonDataX64ExportNames, &b), DataLibraryBindResult::kEntryMissing);
  EXPECT_EQ(b.module, nullptr);
  EXPECT_EQ(b.blobData, nullptr);
  EXPECT_EQ(b.meshFaces, nullptr);
  if (!loadedBefore) {
    EXPECT_EQ(GetModuleHandleA("emdata.dll"), nullptr) << "the library was not freed";
  }

  // The same struct is used again after two failures, which shows that they leave it fit for a new
  // binding.
  ASSERT_EQ(BindDataLibrary("emdata.dll", kEmdataExportNames, &b), DataLibraryBindResult::kOk);
  EXPECT_GT(b.blobSize("VEXA_LOGO_03"), 0);
  UnbindDataLibrary(&b);
  EXPECT_EQ(b.module, nullptr);
  UnbindDataLibrary(&b);  // a second call does no harm
}

}  // namespace
