/*
 * Reads window and test settings from a small XML file into a HostSettings and writes them back in
 * the same form. Loading parses the whole document first, then hands each matching child of the
 * root to the element reader, which overwrites just the settings it finds usable. Attribute texts
 * pass through one conversion to length-limited UTF-8, and saving formats the complete text before
 * a single write. No state is kept between calls.
 */
#include "host_config.h"
#include "host_trace.h"
#include "text_fields.h"

#include <tinyxml2.h>

#include <cctype>
#include <cstdio>
#include <cstring>

const char kConfigFileName[] = "./conf.xml";

namespace {

const char kTracePrefix[] = "XML configuration file - ";

// An attribute read as "%d" reads it: a number as far as it goes ("12px"
// gives 12); false when absent or without a number.
bool ReadInt(const tinyxml2::XMLElement &element, const char *name, long long *value) {
  const char *text = element.Attribute(name);
  if (text == nullptr)
    return false;
  // The value is stored even when no number was found, so callers must test the result before
  // using it.
  bool ok = false;
  *value = ParseIntPrefix(text, &ok);
  return ok;
}

// tinyxml2 takes every file for UTF-8. A file that declares a single-byte
// encoding gets its attribute texts converted, so that what is written back
// (always UTF-8) holds the same characters.
bool DeclaredSingleByte(const tinyxml2::XMLDocument &document, SingleByteEncoding *encoding) {
  const tinyxml2::XMLNode *first = document.FirstChild();
  const tinyxml2::XMLDeclaration *declaration = first != nullptr ? first->ToDeclaration() : nullptr;
  if (declaration == nullptr || declaration->Value() == nullptr)
    return false;
  std::string text = declaration->Value();
  // Lower-casing lets "ISO-8859-1" match the names below. The cast matters because tolower is
  // undefined for negative char values.
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = text.find("encoding");
  if (at == std::string::npos)
    return false;
  const size_t open = text.find_first_of("\"'", at);
  // The closing quote must be the same character as the opening one. For encoding="ISO-8859-1" the
  // text between them becomes iso-8859-1; a missing quote of either kind ends in npos and counts
  // as no declaration.
  const size_t close = open == std::string::npos ? open : text.find(text[open], open + 1);
  if (close == std::string::npos)
    return false;
  const std::string name = text.substr(open + 1, close - open - 1);
  if (name == "iso-8859-1" || name == "iso_8859-1" || name == "latin1" || name == "l1") {
    *encoding = SingleByteEncoding::kLatin1;
    return true;
  }
  if (name == "windows-1252" || name == "cp1252") {
    *encoding = SingleByteEncoding::kWindows1252;
    return true;
  }
  return false;
}

// An attribute's text as UTF-8, cut to the longest kept setting.
std::string SettingText(const tinyxml2::XMLElement &element, const char *text) {
  // Stays unset unless DeclaredSingleByte returns true, so it is read only in that branch.
  SingleByteEncoding encoding;
  if (element.GetDocument() != nullptr && DeclaredSingleByte(*element.GetDocument(), &encoding))
    return Utf8Prefix(SingleByteToUtf8(text, encoding).c_str(), kMaxSettingText);
  return Utf8Prefix(text, kMaxSettingText);
}

}  // namespace

// False means the file could not be opened or parsed, or has the wrong root; settings is then
// untouched, because the first write to it comes after all these checks.
bool load_config(const char *path, HostSettings &settings) {
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    host_trace(qel3d::kTraceError, "%s%s", kTracePrefix, path);
    return false;
  }
  tinyxml2::XMLDocument document;
  const tinyxml2::XMLError result = document.LoadFile(file);
  // LoadFile on a FILE pointer leaves closing to the caller, so this comes before the result is
  // examined and covers both outcomes.
  std::fclose(file);
  if (result != tinyxml2::XML_SUCCESS) {
    const char *error = document.ErrorStr();
    if (error != nullptr && error[0] != '\0')
      host_trace(qel3d::kTraceError, "%s%s", kTracePrefix, error);
    else
      host_trace(qel3d::kTraceError, "%sthe xml has some syntax errors.", kTracePrefix);
    return false;
  }
  const tinyxml2::XMLElement *root = document.FirstChildElement();
  if (root == nullptr) {
    host_trace(qel3d::kTraceError, "%sunable to find the root element <emberon>. Loading aborted.", kTracePrefix);
    return false;
  }
  if (std::strcmp(root->Name(), "emberon") != 0) {
    host_trace(qel3d::kTraceError, "%sroot element must be <emberon>. Loading aborted.", kTracePrefix);
    return false;
  }
  for (const tinyxml2::XMLElement *child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    // The limit of 64 exceeds the literal's length, so this is an exact match: "config2" is
    // skipped. With several config elements, later values replace earlier ones.
    if (std::strncmp(child->Name(), "config", 64) == 0)
      read_config_element(*child, settings);
  }
  return true;
}

// An absent attribute, or a size that is no number or is refused by is_valid_window_size, leaves
// the previous setting in place. Width and height are judged separately, so one can change without
// the other.
void read_config_element(const tinyxml2::XMLElement &element, HostSettings &settings) {
  if (const char *name = element.Attribute("test_name"))
    settings.list_test_name = SettingText(element, name);
  if (const char *antialiasing = element.Attribute("antialiasing"))
    settings.antialiasing = SettingText(element, antialiasing);
  long long value;
  if (ReadInt(element, "width", &value) && is_valid_window_size(value))
    settings.width = static_cast<int>(value);
  if (ReadInt(element, "height", &value) && is_valid_window_size(value))
    settings.height = static_cast<int>(value);
}

// The declaration names no encoding, so a later load takes the texts as UTF-8 and does not convert
// them a second time.
std::string format_config(const HostSettings &settings) {
  std::string text = "<?xml version=\"1.0\"?>";
  text += "\n<emberon>";
  text += "\n\t<config ";
  text += "\n\t\ttest_name=\"" + XmlAttributeUtf8(settings.list_test_name.c_str()) + "\"";
  text += "\n\t\twidth=\"" + std::to_string(settings.width) + "\"";
  text += "\n\t\theight=\"" + std::to_string(settings.height) + "\"";
  text += "\n\t\tantialiasing=\"" + XmlAttributeUtf8(settings.antialiasing.c_str()) + "\"";
  text += "\n\t/>";
  text += "\n</emberon>";
  return text;
}

bool save_config(const char *path, const HostSettings &settings) {
  FILE *file = std::fopen(path, "wb");
  if (file == nullptr)
    return false;
  const std::string text = format_config(settings);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that the file is closed even after a short write. It also flushes
  // buffered data, so its failure makes the save fail.
  return std::fclose(file) == 0 && written;
}
