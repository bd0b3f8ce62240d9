// One open engine window: its render window, its Lua state with the scripts
// of its scene window, and the OpenGL objects its scripts made. Created,
// used and killed on one render thread.
#pragma once

#include "bitmap_font.h"
#include "data_library_binding.h"
#include "particle_system.h"
#include "qel3d_render.h"
#include "qel_app.h"
#include "scene_graph.h"

#include <GL/glew.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lua_State;

// The data library a window's scripts take meshes and images from: the one
// the host named in slot 0 of the run parameters, loaded on first use.
struct SceneDataLibrary {
  DataLibraryBinding binding;
  ~SceneDataLibrary() { UnbindDataLibrary(&binding); }
};

struct SceneMesh {
  GLuint vertexArray = 0;
  GLuint vertices = 0;
  GLsizei count = 0;  // vertices drawn as triangles
  // Instancing: one position offset per instance (a_instance, location 3).
  GLuint instances = 0;
  GLsizei instanceCount = 0;
  // Positions and faces for a physics plug-in (meshes of the data library
  // only; null for the generated shapes).
  std::shared_ptr<qel3d::MeshData> data;
};

// A particle system of a window's scripts and the buffer its live
// particles are drawn from as points (a_position, location 0).
struct SceneParticles {
  ParticleSystem system;
  std::vector<float> packed;  // capacity x 3 floats, sized once
  GLuint vertexArray = 0;
  GLuint buffer = 0;
};

// An offscreen target of a window's scripts: a colour texture (one of the
// window's textures) and a depth buffer.
struct SceneTarget {
  GLuint framebuffer = 0;
  GLuint depth = 0;
  int width = 0, height = 0;
  int texture = 0;  // texture id of the scripts
};

class SceneWindow {
public:
  SceneWindow(qel::AppEngine &engine, int id);
  ~SceneWindow();  // kill()

  qel::AppEngine &engine;
  const int id;
  int sceneIndex = -1;
  qel::Window3dAttributes attributes = {};
  qel3d::RenderWindow render;
  qel3d::Renderer rendererObject;
  qel3d::Renderer *renderer = &rendererObject;
  int width = 0, height = 0;

  // Scripts, compiled into `L` as functions kept in the registry, per stage.
  lua_State *L = nullptr;
  std::map<ScriptStage, std::vector<std::pair<std::string, int>>> scripts;  // name, registry reference
  bool frameErrorTraced = false;
  // A stop of the run, asked for by another thread (request_stop): the Lua
  // count hook ends the script running then. The rest is the render thread's.
  std::atomic<bool> stopRequested{false};
  ScriptStage runningStage = ScriptStage::kInit;
  int terminateHookCalls = 0;  // since the TERMINATE scripts began
  bool stoppedByHook = false;  // the last script's error is the stop

  std::map<std::string, GLuint> programs;
  GLuint currentProgram = 0;
  std::vector<SceneMesh> meshes;      // id = index + 1
  std::vector<float> instanceScratch;  // the offsets being handed to a mesh
  std::vector<GLuint> textures;       // id = index + 1
  int noiseTexturesMade = 0;          // by create_noise, for the injected out-of-memory
  std::vector<SceneTarget> targets;   // id = index + 1
  std::vector<std::unique_ptr<SceneParticles>> particles;  // id = index + 1
  qel3d::Font *font = nullptr;        // made on the first text drawn
  BitmapFont *bitmapFont = nullptr;   // sw_text.load_font: replaces `font` for the text drawn
  qel3d::Timer timer;                 // reset when the init scripts run
  float frameSeconds = 0.0f;
  // Input from the main thread's window procedure, handed to the scripts
  // at the next frame.
  std::atomic<int> mouseX{0}, mouseY{0}, mouseButtons{0};
  std::atomic<bool> mousePending{false};
  std::mutex dropMutex;
  std::vector<std::string> pendingDrops;  // guarded by dropMutex
  std::vector<std::string> droppedFiles;  // render thread: what the DROP scripts see
  SceneDataLibrary *dataLibrary = nullptr;
  bool dataLibraryTried = false;

  // GPU programs and scripts of scene window `sceneIndex` of `scene`; false
  // with an error trace for the first one that fails.
  bool compile(const SceneGraph &scene, const char *modulePrefix);
  // Runs the scripts of one stage; false (traced) on the first error.
  bool run(ScriptStage stage);
  // Any thread, under the engine's window lock: the running script and any
  // later one are stopped (TERMINATE ones after a grace).
  void request_stop() { stopRequested = true; }
  // TERMINATE scripts, then the window's objects, Lua state and context.
  void kill();
};

// One GPU program of a scene (or of the engine's own drawing, in the same
// form) compiled and linked on the current context, with the scenes' fixed
// attribute locations (a_position 0, a_normal 1, a_texcoord 2, a_instance
// 3) and, when
// `fragDataBinding`, o_color as colour 0. 0 when a stage does not compile
// or the program does not link, with the driver's log traced.
GLuint LinkSceneProgram(qel::AppEngine &engine, const SceneProgram &program, bool fragDataBinding);

// Progress of the scene windows' loading (sw_window.set_progress), read by
// the host's wait screen on another thread. Process-wide: one scene is
// loaded at a time.
void set_scene_progress(int sceneIndex, int percent, const char *caption);
int get_scene_progress(int sceneIndex, char *caption, int size);
void reset_scene_progress();

// The window whose Lua state L is (every module function acts on it).
SceneWindow &SceneWindowOf(lua_State *L);

// The particle and physics modules (<prefix>particles, physx3) for the
// window whose state L is; after OpenSceneScriptModules.
void OpenPhysicsScriptModules(lua_State *L, const char *prefix);

// The scene drawing modules (<prefix>window, gpu_program, mesh, texture,
// state, matrix, text) for the window whose state L is.
void OpenSceneScriptModules(lua_State *L, SceneWindow *window, const char *prefix);
