/*
 * Builds, runs and tears down what one window takes from a parsed scene. SceneWindow::compile
 * links the programs that name the window, then creates a Lua state and keeps each matching script
 * as a compiled function under its stage. SceneWindow::run calls the functions of one stage in
 * order and stops at the first failure. SceneWindow::kill runs the TERMINATE scripts while
 * everything still exists, then releases the OpenGL objects, the Lua state and the context. A stop
 * asked for by another thread arrives through one atomic flag, which StopHook polls while a script
 * runs.
 */
#include "scene_window.h"

#include "script_modules.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

namespace {

// Used for trace messages only. A stage added to the enum without a case here would be reported as
// DROP.
const char *StageName(ScriptStage stage) {
  switch (stage) {
    case ScriptStage::kInit: return "INIT";
    case ScriptStage::kFrame: return "FRAME";
    case ScriptStage::kSize: return "SIZE";
    case ScriptStage::kTerminate: return "TERMINATE";
    case ScriptStage::kMouse: return "MOUSE";
    default: return "DROP";
  }
}

// The count hook that stops a window's script once the run is to end: called
// every kHookInstructions VM instructions, so a frame pays nothing measurable.
// After the first stop it fires on every instruction: a script that catches
// the error with pcall is stopped at its next instruction outside the pcall.
// The TERMINATE scripts, which release what the scene made, get a grace of
// about a million instructions first.
const int kHookInstructions = 4096;
// 256 calls at 4096 instructions each are 1,048,576 instructions; the 257th call raises the error.
const int kTerminateGraceCalls = 256;

void StopHook(lua_State *L, lua_Debug *) {
  SceneWindow &w = SceneWindowOf(L);
  // Relaxed order is enough because no other data is published through the flag; seeing it late
  // only delays the stop to a later hook call.
  if (!w.stopRequested.load(std::memory_order_relaxed))
    return;
  // Calls are counted only once a stop is requested, so without a request the TERMINATE scripts
  // have no limit.
  if (w.runningStage == ScriptStage::kTerminate && ++w.terminateHookCalls <= kTerminateGraceCalls)
    return;
  // luaL_error does not return, so the mark for run() and the new hook interval have to be set
  // before it.
  w.stoppedByHook = true;
  lua_sethook(L, StopHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "stopped: the run ends");
}

// One shader of a program; false with the driver's log traced.
bool AttachShader(qel::AppEngine &engine, GLuint program, GLenum type, const std::string &source,
                  const std::string &programName, const char *kind) {
  // An empty source means the program lacks this stage, which counts as success.
  if (source.empty())
    return true;
  GLuint shader = glCreateShader(type);
  const char *text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    engine.trace_error("GPU program %s - %s shader compilation failed: %s", programName.c_str(), kind, log);
    glDeleteShader(shader);
    return false;
  }
  glAttachShader(program, shader);
  glDeleteShader(shader);  // deleted with the program
  return true;
}

}  // namespace

SceneWindow::SceneWindow(qel::AppEngine &e, int windowId) : engine(e), id(windowId) {}

SceneWindow::~SceneWindow() { kill(); }

GLuint LinkSceneProgram(qel::AppEngine &engine, const SceneProgram &p, bool fragDataBinding) {
  GLuint program = glCreateProgram();
  // The chain stops at the first stage that fails, so one failure is traced. Shaders attached
  // before it are already marked for deletion and go when the program is deleted below.
  bool ok = AttachShader(engine, program, GL_VERTEX_SHADER, p.vertex, p.name, "vertex") &&
            AttachShader(engine, program, GL_TESS_CONTROL_SHADER, p.tess_control, p.name, "tessellation control") &&
            AttachShader(engine, program, GL_TESS_EVALUATION_SHADER, p.tess_evaluation, p.name,
                         "tessellation evaluation") &&
            AttachShader(engine, program, GL_GEOMETRY_SHADER, p.geometry, p.name, "geometry") &&
            AttachShader(engine, program, GL_FRAGMENT_SHADER, p.fragment, p.name, "pixel");
  if (ok) {
    // The scenes' fixed attribute and output names.
    glBindAttribLocation(program, 0, "a_position");
    // Attribute and output bindings take effect at the next link, so they must come before
    // glLinkProgram.
    glBindAttribLocation(program, 1, "a_normal");
    glBindAttribLocation(program, 2, "a_texcoord");
    glBindAttribLocation(program, 3, "a_instance");
    if (fragDataBinding)
      glBindFragDataLocation(program, 0, "o_color");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[2048] = "";
      glGetProgramInfoLog(program, sizeof log, nullptr, log);
      engine.trace_error("GPU program %s - link failed: %s", p.name.c_str(), log);
      ok = false;
    }
  }
  if (!ok) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Needs the window's context current. On failure, what was built so far stays in the members,
// where kill() finds and frees it.
bool SceneWindow::compile(const SceneGraph &scene, const char *modulePrefix) {
  const std::string windowName = attributes.name;
  for (const SceneProgram &p : scene.programs) {
    if (p.window != windowName)
      continue;
    // glBindFragDataLocation belongs to OpenGL 3.0 and later, so older contexts link without the
    // output binding.
    const GLuint program =
        LinkSceneProgram(engine, p, render.is_core_profile() || render.supports_gl_version(3, 0));
    if (program == 0)
      return false;
    programs[p.name] = program;
    engine.trace_debug("GPU program %s compiled (window %s).", p.name.c_str(), windowName.c_str());
  }

  L = luaL_newstate();
  if (L == nullptr) {
    engine.trace_error("Window %s - not enough memory for a Lua state.", windowName.c_str());
    return false;
  }
  luaL_openlibs(L);
  lua_sethook(L, StopHook, LUA_MASKCOUNT, kHookInstructions);
  OpenAppScriptModule(L, modulePrefix);
  OpenSceneScriptModules(L, this, modulePrefix);
  OpenPhysicsScriptModules(L, modulePrefix);
  for (const SceneScript &s : scene.scripts) {
    if (s.window != windowName)
      continue;
    // The leading "=" makes Lua use the name as it stands in messages: "intro:3:" instead of
    // [string "intro"]:3:.
    const std::string chunk = "=" + s.name;
    if (luaL_loadbuffer(L, s.code.data(), s.code.size(), chunk.c_str()) != LUA_OK) {
      engine.trace_error("Script %s (window %s) - %s", s.name.c_str(), windowName.c_str(), lua_tostring(L, -1));
      lua_pop(L, 1);
      return false;
    }
    // Loading compiles the script without running it. luaL_ref pops the function and keeps it in
    // the registry, so it is not collected and the stack stays level.
    scripts[s.stage].push_back({s.name, luaL_ref(L, LUA_REGISTRYINDEX)});
  }
  return true;
}

bool SceneWindow::run(ScriptStage stage) {
  if (L == nullptr)
    return false;
  auto found = scripts.find(stage);
  // A stage without scripts is a success; only a missing Lua state or a failing script gives
  // false.
  if (found == scripts.end())
    return true;
  runningStage = stage;
  if (stage == ScriptStage::kTerminate) {
    terminateHookCalls = 0;
    // An earlier stop may have left the hook firing on every instruction, which would use up the
    // grace of 256 calls after 256 instructions.
    lua_sethook(L, StopHook, LUA_MASKCOUNT, kHookInstructions);
  }
  for (const auto &script : found->second) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, script.second);
    // Cleared for each script, so that an ordinary error is not mistaken for a stop seen earlier.
    stoppedByHook = false;
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      if (stoppedByHook) {
        engine.trace_warning("Script %s (%s, window %s) stopped: the run was asked to end while it ran.",
                             script.first.c_str(), StageName(stage), attributes.name);
        lua_pop(L, 1);
        return false;
      }
      // A broken FRAME script would fail again on each frame, so only the window's first FRAME
      // error is traced. Errors of other stages are traced each time.
      const bool quiet = stage == ScriptStage::kFrame && frameErrorTraced;
      if (!quiet)
        engine.trace_error("Script %s (%s, window %s) - %s", script.first.c_str(), StageName(stage),
                           attributes.name, lua_tostring(L, -1));
      if (stage == ScriptStage::kFrame)
        frameErrorTraced = true;
      lua_pop(L, 1);
      return false;
    }
  }
  return true;
}

void SceneWindow::kill() {
  if (render.is_created()) {
    // OpenGL calls act on the current context, so this must precede the TERMINATE scripts and all
    // the deletes below.
    render.make_current(true);
    run(ScriptStage::kTerminate);
    for (auto &program : programs)
      glDeleteProgram(program.second);
    for (SceneMesh &mesh : meshes) {
      if (mesh.vertexArray != 0)
        glDeleteVertexArrays(1, &mesh.vertexArray);
      glDeleteBuffers(1, &mesh.vertices);
      if (mesh.instances != 0)
        glDeleteBuffers(1, &mesh.instances);
    }
    for (auto &p : particles) {
      if (p->vertexArray != 0)
        glDeleteVertexArrays(1, &p->vertexArray);
      if (p->buffer != 0)
        glDeleteBuffers(1, &p->buffer);
    }
    // A script may have left one of its targets bound. The targets' colour textures are not
    // deleted in the loop, because they are in `textures` and go with the rest.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (SceneTarget &target : targets) {
      glDeleteFramebuffers(1, &target.framebuffer);
      glDeleteRenderbuffers(1, &target.depth);
    }
    if (!textures.empty())
      glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    if (font != nullptr)
      font->release(renderer);
    if (bitmapFont != nullptr)
      ReleaseBitmapFont(*bitmapFont);
  }
  delete bitmapFont;
  bitmapFont = nullptr;
  programs.clear();
  meshes.clear();
  particles.clear();
  textures.clear();
  targets.clear();
  delete font;
  font = nullptr;
  // lua_close runs the remaining finalizers, so it comes before the render window is destroyed.
  // The registry references in `scripts` mean nothing once the state is closed.
  if (L != nullptr)
    lua_close(L);
  L = nullptr;
  scripts.clear();
  render.destroy();
  // Deleting the object unbinds the library. This comes after the meshes, which can hold data
  // taken from it, and the Lua state are gone.
  delete dataLibrary;
  dataLibrary = nullptr;
}
