// Where the time of a large property list goes when a script reads it: the engine's parse of a 5,000-entry plist,
// the conversion of the parsed map to a Lua table, and the whole gx.FileUtils:getValueMapFromData call.

#include "gx/base/value.h"
#include "gx/files/file_utils.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua/lua_basic_conversions.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kEntries = 5000;

// A sprite-sheet-like map: every tenth entry a small nested map, the rest texts and numbers.
gx::ValueMap largeMap()
{
    gx::ValueMap map;
    for (int i = 0; i < kEntries; ++i) {
        const std::string key = "entry_" + std::to_string(i);
        if (i % 10 == 0)
            map[key] = gx::Value(gx::ValueMap{{"x", gx::Value(i)}, {"name", gx::Value(key)}, {"on", gx::Value(true)}});
        else if (i % 2 == 0)
            map[key] = gx::Value(key + ".png");
        else
            map[key] = gx::Value(i * 0.5);
    }
    return map;
}

// The map as the platform writes it, read back as bytes.
const std::string& plistText()
{
    static const std::string text = [] {
        gx::FileUtils* files = gx::FileUtils::getInstance();
        const std::string path = "/tmp/gx_bench_" + std::to_string(::getpid()) + ".plist";
        gx::ValueMap map = largeMap();
        files->writeValueMapToFile(map, path);
        std::string bytes = files->getStringFromFile(path);
        std::remove(path.c_str());
        return bytes;
    }();
    return text;
}

void BM_PlistParse(benchmark::State& state)
{
    const std::string& text = plistText();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    for (auto _ : state) {
        gx::ValueMap map = files->getValueMapFromData(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(map);
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_PlistParse)->Unit(benchmark::kMillisecond);

void BM_ValueMapToLua(benchmark::State& state)
{
    const std::string& text = plistText();
    const gx::ValueMap map = gx::FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        gx::gxvaluemap_to_luaval(L, map);
        lua_settop(L, 0);
    }
    lua_close(L);
}
BENCHMARK(BM_ValueMapToLua)->Unit(benchmark::kMillisecond);

// Parse and conversion together, as a script calls them.
void BM_GetValueMapFromDataFromLua(benchmark::State& state)
{
    const std::string& text = plistText();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    register_core_bindings(L);
    luaL_loadstring(L, "local fu, s = ... return fu:getValueMapFromData(s, #s)"); // stack: chunk
    for (auto _ : state) {
        lua_pushvalue(L, 1);
        gx::object_to_luaval(L, "gx.FileUtils", gx::FileUtils::getInstance());
        lua_pushlstring(L, text.data(), text.size()); // stack: chunk, chunk, fu, text
        if (lua_pcall(L, 2, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_settop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_GetValueMapFromDataFromLua)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
