/*
 * Turns the XML text of a scene into a SceneGraph, and can also name a text's root element without
 * parsing the whole of it. ParseSceneGraph lets tinyxml2 build the document, checks the root and
 * walks its direct children once, appending each window, program or script in document order.
 * Small attribute readers supply defaults, so a window needs nothing but a name. The first bad
 * element ends the parse with a message. XmlRootElementName works on the raw characters and shares
 * no state with the parser.
 */
#include "scene_graph.h"

#include "text_fields.h"

#include <tinyxml2.h>

#include <cstring>

namespace {

// The fallback applies only when the attribute is absent. A present value counts as true if it
// starts with a non-zero number or is exactly TRUE or true; "True" matches neither spelling.
bool Flag(const tinyxml2::XMLElement &e, const char *name, bool fallback) {
  const char *text = e.Attribute(name);
  if (text == nullptr)
    return fallback;
  return ParseIntPrefix(text) != 0 || std::strcmp(text, "TRUE") == 0 || std::strcmp(text, "true") == 0;
}

// A value outside low to high is replaced by the fallback, not clamped: width="20000" gives 800,
// not 16384. The range test is made on the long long, before the cast to int could lose digits.
int Number(const tinyxml2::XMLElement &e, const char *name, int fallback, int low, int high) {
  const char *text = e.Attribute(name);
  bool ok = false;
  const long long value = text != nullptr ? ParseIntPrefix(text, &ok) : 0;
  return ok && value >= low && value <= high ? static_cast<int>(value) : fallback;
}

// An attribute that is present but empty stays empty; the fallback stands in only for a missing
// one.
void Text(const tinyxml2::XMLElement &e, const char *name, char *out, int size, const char *fallback) {
  const char *text = e.Attribute(name);
  CopyUtf8Bounded(out, size, text != nullptr ? text : fallback);
}

bool ReadWindow(const tinyxml2::XMLElement &e, qel::Window3dAttributes *w, std::string *error) {
  *w = qel::Window3dAttributes();
  // Programs and scripts refer to their window by name, so a window without one could not be
  // referred to.
  if (e.Attribute("name") == nullptr || e.Attribute("name")[0] == '\0') {
    *error = "window without a name (line " + std::to_string(e.GetLineNum()) + ")";
    return false;
  }
  Text(e, "name", w->name, sizeof w->name, "");
  w->width = Number(e, "width", 800, 1, 16384);
  w->height = Number(e, "height", 600, 1, 16384);
  w->x_offset = Number(e, "x_offset", 0, -16384, 16384);
  w->y_offset = Number(e, "y_offset", 0, -16384, 16384);
  w->fullscreen = Flag(e, "fullscreen", false);
  w->gl_major = Number(e, "gl_version_major", 2, 1, 9);
  w->gl_minor = Number(e, "gl_version_minor", 1, 0, 9);
  w->core_profile = Flag(e, "gl_core_profile", false);
  w->debug_profile = Flag(e, "gl_debug_profile", false);
  w->software_renderer = Flag(e, "software_renderer", false);
  Text(e, "antialiasing", w->antialiasing, sizeof w->antialiasing, "Off");
  Text(e, "title", w->title, sizeof w->title, "");
  w->init_delay_ms = Number(e, "init_delay", 0, 0, 60000);
  w->build_opengl_extensions_list = Flag(e, "build_opengl_extensions_list", true);
  w->display_waitscreen = Flag(e, "display_waitscreen", false);
  Text(e, "shared_window", w->shared_window, sizeof w->shared_window, "");
  return true;
}

// A missing child element and one without text both give an empty string, which AttachShader takes
// as a stage the program does not have.
std::string ChildText(const tinyxml2::XMLElement &e, const char *name) {
  const tinyxml2::XMLElement *child = e.FirstChildElement(name);
  const char *text = child != nullptr ? child->GetText() : nullptr;
  return text != nullptr ? text : "";
}

bool StageOf(const char *text, ScriptStage *stage) {
  static const struct {
    const char *name;
    ScriptStage stage;
  } kStages[] = {{"INIT", ScriptStage::kInit},           {"FRAME", ScriptStage::kFrame},
                 {"SIZE", ScriptStage::kSize},           {"TERMINATE", ScriptStage::kTerminate},
                 {"MOUSE", ScriptStage::kMouse},         {"DROP", ScriptStage::kDrop}};
  for (const auto &s : kStages) {
    // The match is exact, so "frame" is not a stage. A null text, from an absent attribute,
    // matches nothing, and *stage is then left unwritten.
    if (text != nullptr && std::strcmp(text, s.name) == 0) {
      *stage = s.stage;
      return true;
    }
  }
  return false;
}

std::string At(const tinyxml2::XMLElement &e) { return " (line " + std::to_string(e.GetLineNum()) + ")"; }

}  // namespace

// The scene is emptied first and filled as elements are read, so after a failure it can hold the
// elements before the bad one; go by the return value. Names and code are copied into strings
// because the pointers tinyxml2 hands out die with the local document.
bool ParseSceneGraph(const char *text, size_t size, const char *rootName, SceneGraph *scene, std::string *error) {
  *scene = SceneGraph();
  tinyxml2::XMLDocument document;
  if (text == nullptr || document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
    *error = text == nullptr ? "no scene text" : document.ErrorStr();
    return false;
  }
  const tinyxml2::XMLElement *root = document.RootElement();
  if (root == nullptr || std::strcmp(root->Name(), rootName != nullptr ? rootName : "") != 0) {
    *error = std::string("the root element must be <") + (rootName ? rootName : "") + ">";
    return false;
  }
  // Elements with other tags are skipped without an error. Document order matters for scripts:
  // SceneWindow::run calls those of one stage in the order they were appended.
  for (const tinyxml2::XMLElement *e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const std::string tag = e->Name();
    if (tag == "window") {
      qel::Window3dAttributes window;
      if (!ReadWindow(*e, &window, error))
        return false;
      scene->windows.push_back(window);
    } else if (tag == "gpu_program") {
      SceneProgram program;
      program.name = e->Attribute("name") ? e->Attribute("name") : "";
      program.window = e->Attribute("window") ? e->Attribute("window") : "";
      // Whether the named window exists is not checked here. SceneWindow::compile picks programs
      // by window name, so one that names an unknown window is not built by it.
      if (program.name.empty() || program.window.empty()) {
        *error = "gpu_program without a name or window" + At(*e);
        return false;
      }
      program.vertex = ChildText(*e, "vertex_shader");
      program.fragment = ChildText(*e, "pixel_shader");
      program.geometry = ChildText(*e, "geometry_shader");
      program.tess_control = ChildText(*e, "tess_control_shader");
      program.tess_evaluation = ChildText(*e, "tess_evaluation_shader");
      scene->programs.push_back(program);
    } else if (tag == "script") {
      SceneScript script;
      script.name = e->Attribute("name") ? e->Attribute("name") : "";
      script.window = e->Attribute("window") ? e->Attribute("window") : "";
      script.line = e->GetLineNum();
      if (script.name.empty() || script.window.empty()) {
        *error = "script without a name or window" + At(*e);
        return false;
      }
      // SceneScript gives `stage` no initial value, so the script may be appended only after
      // StageOf has succeeded.
      if (!StageOf(e->Attribute("stage"), &script.stage)) {
        *error = "script " + script.name + ": unknown stage" + At(*e);
        return false;
      }
      script.code = e->GetText() != nullptr ? e->GetText() : "";
      scene->scripts.push_back(script);
    }
  }
  // Checked after the loop because a window may stand after the scripts and programs that name it.
  if (scene->windows.empty()) {
    *error = "the scene defines no window";
    return false;
  }
  return true;
}

bool XmlRootElementName(const char *text, size_t size, std::string *name) {
  const std::string t(text != nullptr ? text : "", text != nullptr ? size : 0);
  size_t at = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Each pass skips one construct. For "<?xml?><!-- a --><scene>", the first pass moves `at` from
  // 0 to 7 and the second to 17, where no closing mark applies and the loop ends; the name is then
  // characters 18 to 22, "scene".
  for (;;) {
    at = t.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos || t[at] != '<')
      return false;
    const char *close = nullptr;
    if (t.compare(at, 4, "<!--") == 0)
      close = "-->";
    else if (t.compare(at, 2, "<?") == 0)
      close = "?>";
    else if (t.compare(at, 9, "<!DOCTYPE") == 0)
      close = ">";
    if (close == nullptr)
      break;
    // Starting two characters in keeps the "?" of an opening "<?" from being taken as part of its
    // own "?>". A document type ends at the first ">", so with "[<!ELEMENT a ANY>]>" inside it the
    // next pass meets "]" and returns false.
    at = t.find(close, at + 2);
    if (at == std::string::npos)
      return false;
    at += std::strlen(close);
  }
  const size_t start = at + 1;
  const size_t end = t.find_first_of(" \t\r\n/>", start);
  // A text that breaks off inside the name has no delimiter and is refused, so a partial name is
  // not reported. An empty name, as in "<>" or "</a>", is refused as well.
  if (end == std::string::npos || end == start)
    return false;
  *name = t.substr(start, end - start);
  return true;
}
