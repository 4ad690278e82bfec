// gx.LayerMultiplex:create from layers given as arguments: values that are not objects skipped, objects that are
// not layers skipped with a log line, nil without any layer, and a Lua error for foreign userdata.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using LuaGxLayerMultiplexManualTest = test::LuaEngineClassTest;

TEST_F(LuaGxLayerMultiplexManualTest, TakesLayersOnlyAndShowsTheFirst)
{
    test::LogCapture log;
    // Each row takes fresh layers: a layer shows in one multiplex at a time.
    run("function layers() return gx.Layer:create(), gx.Layer:create() end");
    const struct
    {
        const char* snippet;
        const char* expected;
    } rows[] = {
        {"local l1, l2 = layers() local m = gx.LayerMultiplex:create(l1, 7, {}, l2) local c = m:getChildren() "
         "return tolua.type(m) .. ' ' .. #c .. ' ' .. tostring(rawequal(c[1], l1))",
         "gx.LayerMultiplex 1 true"},
        // switchTo reaches the second layer: it was taken too.
        {"local l1, l2 = layers() local m = gx.LayerMultiplex:create(gx.Node:create(), l2, l1) m:switchTo(1) "
         "return tostring(rawequal(m:getChildren()[1], l1))",
         "true"},
        {"return tostring(gx.LayerMultiplex:create(gx.Node:create()))", "nil"},
        {"return tostring(gx.LayerMultiplex:create(nil, 7, 'x'))", "nil"},
        {"return gx.LayerMultiplex:create()",
         "gx.LayerMultiplex:create has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.LayerMultiplex:create(gx.Layer:create(), io.stdout)", "error in tolua_gx_LayerMultiplex_create \n"},
        {"return gx.LayerMultiplex.create(gx.Layer:create())",
         "error in function 'tolua_gx_LayerMultiplex_create'.\n     argument #1 is 'gx.Layer'; 'gx.LayerMultiplex' "
         "expected.\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    EXPECT_NE(log.text().find("gx.LayerMultiplex:create: argument 1 is not a layer; skipped"), std::string::npos);
    EXPECT_NE(log.text().find("gx.LayerMultiplex:create: no layers"), std::string::npos);
    run("layers = nil");
}

} // namespace
} // namespace gx
