// The engine's Lua script modules, opened in every Lua state the engine
// makes (scene scripts, AppEngine::script_run_string).
#pragma once

struct lua_State;
struct luaL_Reg;

// Registers the run-parameter module as the global table "<prefix>app" and
// as package.loaded["<prefix>app"] (so `require` finds it too).
void OpenAppScriptModule(lua_State *L, const char *prefix);

// Registers `functions` (ended by a null entry) as the global table `name`
// and as package.loaded[name].
void RegisterScriptModule(lua_State *L, const char *name, const luaL_Reg *functions);
