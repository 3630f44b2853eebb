// Embedded Lua 5.4 as the interpreter benchmarks' peer: runs a chunk once
// per iteration and checks the number it returns.
#pragma once
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// A chunk loaded once into a state of its own, run as often as asked.
class LuaChunk {
public:
    explicit LuaChunk(const char* program) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        if (luaL_loadstring(L_, program) != LUA_OK) {
            error_ = lua_tostring(L_, -1);
            return;
        }
        chunk_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~LuaChunk() { lua_close(L_); }
    LuaChunk(const LuaChunk&) = delete;
    LuaChunk& operator=(const LuaChunk&) = delete;

    bool Loaded() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // One run; the number the chunk returns.
    double Run() {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, chunk_);
        lua_call(L_, 0, 1);
        const double result = lua_tonumber(L_, -1);
        lua_pop(L_, 1);
        return result;
    }

private:
    lua_State* L_;
    int chunk_ = LUA_NOREF;
    std::string error_;
};

inline void RunLuaChunk(benchmark::State& state, const char* program, double expected) {
    LuaChunk chunk(program);
    if (!chunk.Loaded()) {
        state.SkipWithError(chunk.Error().c_str());
        return;
    }
    double result = 0;
    for (auto _ : state) result = chunk.Run();
    CheckWorkload(state, result == expected ? result : 0, "wrong result");
}
