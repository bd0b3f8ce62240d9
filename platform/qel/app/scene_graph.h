// A scene as loaded from its XML text: windows with their attributes, GPU
// programs and Lua scripts, each program and script bound to one window by
// name. The format is described in platform/qel/SCENES.md. Pure data: no
// OpenGL, no Lua.
#pragma once

#include "qel_app.h"

#include <string>
#include <vector>

// When a script runs.
enum class ScriptStage { kInit, kFrame, kSize, kTerminate, kMouse, kDrop };

struct SceneScript {
  std::string name;
  std::string window;  // the window's name
  ScriptStage stage;
  std::string code;
  int line;  // of the element in the scene text, for error messages
};

struct SceneProgram {
  std::string name;
  std::string window;
  std::string vertex, fragment, geometry, tess_control, tess_evaluation;
};

struct SceneGraph {
  std::vector<qel::Window3dAttributes> windows;
  std::vector<SceneProgram> programs;
  std::vector<SceneScript> scripts;
};

// Parses a scene text whose root element must be `rootName`. False with
// `error` set when the text is not well-formed, the root differs, an element
// lacks its name or window, a stage is unknown, or there is no window.
bool ParseSceneGraph(const char *text, size_t size, const char *rootName, SceneGraph *scene, std::string *error);

// How far into a file core3d_is_xml_scene_graph looks for the root element.
const size_t kSceneRootSearchBytes = 64 * 1024;

// The name of the first element of an XML text, found by skipping what may
// stand before it (a byte order mark, the declaration, processing
// instructions, comments, a document type without an internal subset, white
// space). False when the text ends first or holds anything else there. Says
// nothing about the rest of the text.
bool XmlRootElementName(const char *text, size_t size, std::string *name);
