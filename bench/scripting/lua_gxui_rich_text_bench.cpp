// Rich text made from about 10 KB of markup: gxui.RichText:createWithXML from a script beside the same call made
// from C++, with the same defaults. The gap is what the binding adds, the defaults table's conversion among it.

#include "bench/scripting/bench_lua_engine.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/value.h"
#include "gx/ui/rich_text.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Styled runs, links and breaks repeated to about 10 KB.
std::string markup()
{
    const std::string piece = "<font face=\"Mono\" size=\"14\" color=\"#ff8800\">Gold <b>bold</b> and <i>italic</i>"
                              "</font> <a href=\"http://example.com/\">a link</a><br/><u>under</u> "
                              "<outline color=\"#000000\" size=\"1\">edge</outline> plain words follow.<br/>";
    std::string text;
    // Only whole pieces are added, so each tag stays closed and the text ends at or just above
    // 10,240 bytes.
    while (text.size() < 10 * 1024)
        text += piece;
    return text;
}

struct Bench
{
    Bench() : xml(markup())
    {
        lua_pushlstring(L, xml.data(), xml.size());
        lua_setglobal(L, "markup");
        // These defaults and the C++ map below must stay equal, or the two benchmarks would do
        // different work. made() returns a boolean and not the rich text, so the caller has one
        // plain value to pop.
        luaL_dostring(L, "defaults = {KEY_FONT_FACE = 'Sans', KEY_FONT_SIZE = 18, KEY_FONT_COLOR_STRING = '#ffffff', "
                         "KEY_ANCHOR_FONT_COLOR_STRING = '#0000ff', KEY_ANCHOR_TEXT_LINE = 'VALUE_TEXT_LINE_UNDER'} "
                         "function made() return gxui.RichText:createWithXML(markup, defaults) ~= nil end");
        defaults[gx::ui::RichText::KEY_FONT_FACE] = gx::Value("Sans");
        defaults[gx::ui::RichText::KEY_FONT_SIZE] = gx::Value(18.0);
        defaults[gx::ui::RichText::KEY_FONT_COLOR_STRING] = gx::Value("#ffffff");
        defaults[gx::ui::RichText::KEY_ANCHOR_FONT_COLOR_STRING] = gx::Value("#0000ff");
        defaults[gx::ui::RichText::KEY_ANCHOR_TEXT_LINE] = gx::Value("VALUE_TEXT_LINE_UNDER");
    }

    gx::bench::BenchLuaEngine engine;
    // Members are initialised in the order they are declared, so engine has to stay above L, and
    // both are ready when the constructor body uses them.
    lua_State* L = engine.L;
    const std::string xml;
    gx::ValueMap defaults;
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

void BM_CreateWithXML_FromLua(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        lua_getglobal(b.L, "made");
        // The result is only looked at when the call succeeded. On an error the string on top is
        // the message; a false result is no string and gets the fixed text.
        if (lua_pcall(b.L, 0, 1, 0) != 0 || !lua_toboolean(b.L, -1)) {
            state.SkipWithError(lua_isstring(b.L, -1) ? lua_tostring(b.L, -1) : "the markup did not parse");
            lua_settop(b.L, 0);
            break;
        }
        lua_pop(b.L, 1);
        // Releases the pass's objects before the next pass; the C++ side does so inside its timed
        // loop too.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void BM_CreateWithXML_FromCpp(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        // A null result means failure and ends the run; otherwise the object is left to the pool.
        if (!gx::ui::RichText::createWithXML(b.xml, b.defaults)) {
            state.SkipWithError("the markup did not parse");
            break;
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

BENCHMARK(BM_CreateWithXML_FromLua)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateWithXML_FromCpp)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
