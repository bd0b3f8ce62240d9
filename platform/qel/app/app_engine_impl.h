// The application object's state, shared by its source files
// (app_engine.cpp: names, traces, plug-ins; core3d.cpp: the 3D kernel).
#pragma once

#include "qel_app.h"
#include "scene_graph.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SceneWindow;

namespace qel {

const int kNameSize = 256;

struct LoadedPlugin {
  int id;
  HMODULE module;
  qel3d::Plugin *object;
  qel3d_destroy_plugin_fn destroy;
  std::string path;
};

std::string ProgramDirectory();

struct AppEngine::Impl {
  char appName[kNameSize] = {};
  char xmlRootNodeName[kNameSize] = {};
  char moduleLibPrefix[kNameSize] = {};
  bool initialized = false;
  std::string appDirectory = ProgramDirectory();
  std::string pluginsDirectory = appDirectory;
  std::vector<LoadedPlugin> plugins;  // main thread only
  int vertexUsage = 0;
  int indexUsage = 0;
  bool luaShareState = false;

  // 3D kernel: the scene is loaded and read on the main thread; the open
  // windows are created and killed by render threads.
  bool core3dStarted = false;
  SceneGraph scene;
  bool sceneLoaded = false;
  mutable std::mutex windowsMutex;
  std::vector<std::unique_ptr<SceneWindow>> windows;
  std::vector<std::string> droppedFiles;  // main thread, until notify

  SceneWindow *find_window(int id) const;

  void vtrace(int level, const char *format, va_list args) {
    qel3d::GetKernelLogPtr()->vtracef(level, format, args);
  }
};

}  // namespace qel
