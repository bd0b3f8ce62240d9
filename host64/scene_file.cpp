/*
 * Puts a file through opening, sizing, reading, XML parsing and a root name check, in that order.
 * The first check that fails writes `reason`, which must not be null then, and returns false; on
 * success `reason` is left untouched.
 */
#include "scene_file.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>

bool check_scene_file(const char *path, const char *rootName, std::string *reason) {
  FILE *file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    *reason = "the file cannot be read";
    return false;
  }
  std::string text;
  const bool sized = std::fseek(file, 0, SEEK_END) == 0;
  // -1 also stands for a failed seek, so both failures take the size < 0 branch; exactly 64 MiB
  // still passes.
  const long long size = sized ? _ftelli64(file) : -1;
  if (size < 0 || size > kMaxSceneFileBytes) {
    std::fclose(file);
    *reason = size < 0 ? "the file cannot be read" : "the file is too large for a scene";
    return false;
  }
  text.resize(static_cast<size_t>(size));
  std::rewind(file);
  // An empty file passes here, 0 bytes read of 0, and is refused by the parser as an empty
  // document.
  const bool read = std::fread(&text[0], 1, text.size(), file) == text.size();
  std::fclose(file);
  if (!read) {
    *reason = "the file cannot be read";
    return false;
  }
  tinyxml2::XMLDocument document;
  if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    *reason = document.ErrorStr() != nullptr ? document.ErrorStr() : "not well-formed XML";
    return false;
  }
  const tinyxml2::XMLElement *root = document.RootElement();
  if (root == nullptr || rootName == nullptr || std::strcmp(root->Name(), rootName) != 0) {
    *reason = std::string("the root element is not <") + (rootName != nullptr ? rootName : "") + ">";
    return false;
  }
  return true;
}
