// The engine's Lua script modules, opened in every Lua state the engine
// makes (scene scripts, AppEngine::script_run_string).
#pragma once

struct lua_State;

// Registers the run-parameter module as the global table "<prefix>app" and
// as package.loaded["<prefix>app"] (so `require` finds it too).
void OpenAppScriptModule(lua_State *L, const char *prefix);
