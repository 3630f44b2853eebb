// Embedded Lua 5.4 as the interpreter benchmarks' peer: runs a chunk once
// per iteration and checks the number it returns.
#pragma once
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

inline void RunLuaChunk(benchmark::State& state, const char* program, double expected) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, program) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    double result = 0;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1);
        result = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    CheckWorkload(state, result == expected ? result : 0, "wrong result");
    lua_close(L);
}
