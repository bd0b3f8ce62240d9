// Helpers of the data-library tests: where the generated files are, the
// generator's manifest, file reading and a few content checks.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test_assets {

// The folder of the test program: the tree's bin folder, where the DLLs and
// the files beside the programs are.
inline std::string BinDir() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}

// The generator writes into <tree>/assets, beside <tree>/bin.
inline std::string AssetDir() { return BinDir() + "/../assets"; }

inline bool ReadFile(const std::string& path, std::vector<unsigned char>* out) {
  out->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

struct ManifestRow {
  std::string group, key, kind, file;
  size_t size = 0;
  int width = 0, height = 0, channels = 0;
};

// Rows of <assets>/manifest.tsv keyed by "group/key".
inline std::map<std::string, ManifestRow> LoadManifest() {
  std::map<std::string, ManifestRow> rows;
  std::vector<unsigned char> bytes;
  if (!ReadFile(AssetDir() + "/manifest.tsv", &bytes)) return rows;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream ls(line);
    std::string field;
    while (std::getline(ls, field, '\t')) f.push_back(field);
    if (f.size() != 8) continue;
    ManifestRow r{f[0], f[1], f[2], f[3], std::strtoul(f[4].c_str(), nullptr, 10), std::atoi(f[5].c_str()),
                  std::atoi(f[6].c_str()), std::atoi(f[7].c_str())};
    rows[r.group + "/" + r.key] = r;
  }
  return rows;
}

// Decodes a JPEG fully and checks its size and channel count.
inline void ExpectJpeg(const unsigned char* data, size_t size, int width, int height) {
  int w = 0, h = 0, channels = 0;
  ASSERT_TRUE(stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) << stbi_failure_reason();
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(channels, 3);
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3);
  EXPECT_NE(pixels, nullptr) << stbi_failure_reason();
  stbi_image_free(pixels);
}

// A bitmap-font descriptor: 95 printable characters, each box inside its
// page, and the page image (`pageBytes`) of the size the descriptor gives.
inline void ExpectBitmapFont(const char* xml, size_t size, const std::vector<unsigned char>& pageBytes,
                             std::string* pageFile) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(xml, size), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  const tinyxml2::XMLElement* font = doc.FirstChildElement("font");
  ASSERT_NE(font, nullptr);
  const tinyxml2::XMLElement* common = font->FirstChildElement("common");
  const tinyxml2::XMLElement* page = font->FirstChildElement("pages") ? font->FirstChildElement("pages")->FirstChildElement("page") : nullptr;
  const tinyxml2::XMLElement* chars = font->FirstChildElement("chars");
  ASSERT_TRUE(common && page && chars);
  *pageFile = page->Attribute("file") ? page->Attribute("file") : "";
  int pw = common->IntAttribute("scaleW"), ph = common->IntAttribute("scaleH");
  ExpectJpeg(pageBytes.data(), pageBytes.size(), pw, ph);
  std::vector<bool> seen(128, false);
  int count = 0;
  for (const tinyxml2::XMLElement* c = chars->FirstChildElement("char"); c; c = c->NextSiblingElement("char")) {
    int id = c->IntAttribute("id"), x = c->IntAttribute("x"), y = c->IntAttribute("y");
    int w = c->IntAttribute("width"), h = c->IntAttribute("height");
    ASSERT_TRUE(id >= 32 && id < 127) << id;
    seen[id] = true;
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= pw && y + h <= ph) << "char " << id;
    EXPECT_GT(c->IntAttribute("xadvance"), 0) << "char " << id;
    ++count;
  }
  EXPECT_EQ(count, 95);
  EXPECT_EQ(chars->IntAttribute("count"), 95);
  for (int id = 32; id < 127; ++id) EXPECT_TRUE(seen[id]) << "char " << id << " missing";
}

}  // namespace test_assets
