// The run-parameter module ("sw_app" with the host's prefix "sw_"): what a
// scene reads of the host's run parameters and how it reports its score.
// Every function reads or writes the qel_app_* store at the time of the call.
//
//   get_run_mode()                         -> 0 benchmark, 1 stress run
//   get_benchmark_duration()               -> ms
//   get_benchmark_params()                 -> width, height, antialiasing name
//   get_descriptor()                       -> text
//   get_tessellation_levels()              -> outer, inner (0 = scene default)
//   get_mem_test_size()                    -> MB
//   get_gpu_monitoring_app_codename()      -> text ("" none)
//   get_benchmark_display_score_state()    -> 0 or 1
//   get_data_dynlib_filename([slot])       -> file name of data library slot (0)
//   set_benchmark_score(frames, avg, min, max)  numbers are cut to integers
//   stop_demo()                            ends the demo (the host sees it)
//   get_stop_demo_state()                  -> 0 or 1

#include "qel_app.h"
#include "script_modules.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <string>

namespace {

// A text getter of the store into a Lua string; texts are short (< 300 bytes).
template <int (*Getter)(char *, int)>
int PushText(lua_State *L) {
  char text[512];
  Getter(text, sizeof text);
  lua_pushstring(L, text);
  return 1;
}

template <int (*Getter)()>
int PushInt(lua_State *L) {
  lua_pushinteger(L, Getter());
  return 1;
}

// A Lua number cut to an int the way C casts it, without undefined
// behaviour for NaN or values out of range.
int ToInt(lua_State *L, int index) {
  const lua_Number n = luaL_checknumber(L, index);
  if (std::isnan(n))
    return 0;
  if (n >= 2147483647.0)
    return 2147483647;
  if (n <= -2147483648.0)
    return -2147483647 - 1;
  return static_cast<int>(n);
}

int GetBenchmarkParams(lua_State *L) {
  int width = 0, height = 0;
  char antialiasing[128];
  qel_app_get_benchmark_params(&width, &height, antialiasing, sizeof antialiasing);
  lua_pushinteger(L, width);
  lua_pushinteger(L, height);
  lua_pushstring(L, antialiasing);
  return 3;
}

int GetTessellationLevels(lua_State *L) {
  float outer = 0.0f, inner = 0.0f;
  qel_app_get_tessellation_levels(&outer, &inner);
  lua_pushnumber(L, outer);
  lua_pushnumber(L, inner);
  return 2;
}

int GetDataDynlibFilename(lua_State *L) {
  const int slot = static_cast<int>(luaL_optinteger(L, 1, 0));
  char name[260];
  qel_app_get_data_dynlib_filename(slot, name, sizeof name);
  lua_pushstring(L, name);
  return 1;
}

int SetBenchmarkScore(lua_State *L) {
  qel_app_set_benchmark_score(ToInt(L, 1), ToInt(L, 2), ToInt(L, 3), ToInt(L, 4));
  return 0;
}

int StopDemo(lua_State *) {
  qel_app_set_stop_demo_state(1);
  return 0;
}

const luaL_Reg kFunctions[] = {
    {"get_run_mode", PushInt<qel_app_get_run_mode>},
    {"get_benchmark_duration", PushInt<qel_app_get_benchmark_duration>},
    {"get_benchmark_params", GetBenchmarkParams},
    {"get_descriptor", PushText<qel_app_get_descriptor>},
    {"get_tessellation_levels", GetTessellationLevels},
    {"get_mem_test_size", PushInt<qel_app_get_mem_test_size>},
    {"get_gpu_monitoring_app_codename", PushText<qel_app_get_gpu_monitoring_app_codename>},
    {"get_benchmark_display_score_state", PushInt<qel_app_get_benchmark_display_score_state>},
    {"get_data_dynlib_filename", GetDataDynlibFilename},
    {"set_benchmark_score", SetBenchmarkScore},
    {"stop_demo", StopDemo},
    {"get_stop_demo_state", PushInt<qel_app_get_stop_demo_state>},
    {nullptr, nullptr},
};

}  // namespace

void RegisterScriptModule(lua_State *L, const char *name, const luaL_Reg *functions) {
  lua_createtable(L, 0, 16);
  luaL_setfuncs(L, functions, 0);
  lua_pushvalue(L, -1);
  lua_setglobal(L, name);
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 2);
}

void OpenAppScriptModule(lua_State *L, const char *prefix) {
  RegisterScriptModule(L, (std::string(prefix ? prefix : "") + "app").c_str(), kFunctions);
}
