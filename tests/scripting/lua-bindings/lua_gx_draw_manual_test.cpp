// The draw node's point-list calls and setBlendFunc(source, destination) from scripts: pixels drawn from point
// tables, counts checked against the table before anything is allocated, the fixed texts, and the two-number
// setter on all eight drawable classes beside their one-table form.
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace gx {
namespace {

using LuaGxDrawManualTest = test::LuaScreenTest;

constexpr std::array<int, 4> kRed{255, 0, 0, 255};
constexpr std::array<int, 4> kGreen{0, 255, 0, 255};
constexpr std::array<int, 4> kBlue{0, 0, 255, 255};

TEST_F(LuaGxDrawManualTest, PolygonsFromPointTablesDrawTheirPixels)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run("d:getOpenGLView():setDesignResolutionSize(16, 16, 2) d:setClearColor({r = 0, g = 0, b = 1, a = 1}) "
        "red = {r = 1, g = 0, b = 0, a = 1} green = {r = 0, g = 1, b = 0, a = 1} "
        "s = gx.Scene:create() n = gx.DrawNode:create() s:addChild(n) d:runWithScene(s)");
    // A red quad on the left half (entries past the count are not read), a green solid polygon at the top right.
    EXPECT_EQ(outcome("n:drawPolygon({{x = 0, y = 0}, {x = 8, y = 0}, {x = 8, y = 16}, {x = 0, y = 16}, 'extra'}, "
                      "4, red, 0, red) "
                      "n:drawSolidPoly({{x = 9, y = 9}, {x = 16, y = 9}, {x = 16, y = 16}, {x = 9, y = 16}}, 4, green) "
                      "return 'drawn'"),
              "drawn");
    // A count above the table's length raises and draws nothing: nothing at the bottom right.
    EXPECT_EQ(outcome("n:drawPoly({{x = 9, y = 0}, {x = 16, y = 0}, {x = 16, y = 8}}, 4, true, red)"),
              "error in function 'lua_gx_DrawNode_drawPoly'.\n     argument #6 is 'nil'; 'table' expected.\n");
    m_screen->drawFrame();
    EXPECT_EQ(kRed, test::readPixel(4, 8));
    EXPECT_EQ(kGreen, test::readPixel(12, 12));
    EXPECT_EQ(kBlue, test::readPixel(12, 4));
    run("red, green, s, n = nil");
}

TEST_F(LuaGxDrawManualTest, CountsAreCheckedBeforeAnythingIsAllocated)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run("n = gx.DrawNode:create() c = {r = 1, g = 1, b = 1, a = 1} p = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 4, y = 4}}");
    expectRows({
        {"return n:drawSolidPoly(p, 0, c)", "gx.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
        {"return n:drawSolidPoly(p, 'x', c)",
         "gx.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
        // 2^32 - 1 points are never allocated: the table has three.
        {"return n:drawSolidPoly(p, 4294967295, c)",
         "error in function 'lua_gx_DrawNode_drawSolidPoly'.\n     argument #5 is 'nil'; 'table' expected.\n"},
        {"return n:drawPoints({{x = 1, y = 1}, 5}, 2, c)",
         "error in function 'lua_gx_DrawNode_drawPoints'.\n     argument #5 is 'number'; 'table' expected.\n"},
        {"return n:drawPolygon(p, 0, c, 1, c)", "gx.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n"},
        {"return n:drawPolygon(p, -3, c, 1, c)", "gx.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n"},
        {"return n:drawPolygon(p, 1e300, c, 1, c)",
         "error in function 'tolua_gx_DrawNode_drawPolygon'.\n     argument #7 is 'nil'; 'table' expected.\n"},
        {"return n:drawPolygon(p, 3, 'c', 1, c)",
         "error in function 'tolua_gx_DrawNode_drawPolygon'.\n     argument #4 is 'string'; 'table' expected.\n"},
        {"return n:drawPoly(p, 3, true)", "gx.DrawNode:drawPoly has wrong number of arguments: 3, was expecting 4 \n"},
        {"return gx.DrawNode.drawPoly(nil, p, 3, true, c)", "invalid 'self' in function 'lua_gx_DrawNode_drawPoly'"},
        {"return gx.DrawNode.drawPolygon(nil, p, 3, c, 1, c)",
         "invalid 'self' in function 'tolua_gx_DrawNode_drawPolygon'\n"},
        // Three arguments take the engine's point size, four the given one; a failed colour draws nothing.
        {"return select('#', n:drawPoints(p, 3, c)) + select('#', n:drawPoints(p, 3, 4, c)) + "
         "select('#', n:drawPoints(p, 3, 4, 5))",
         "0"},
        {"return n:drawPoints(p, 3, 4, c, 5)", "gx.DrawNode:drawPoints has wrong number of arguments: 5, was expecting 3 \n"},
        {"return select('#', n:drawCardinalSpline(p, 0.5, 8, c)) + select('#', n:drawCatmullRom(p, 8, c)) + "
         "select('#', n:drawCatmullRom({}, 8, c)) + select('#', n:drawCatmullRom(5, 8, c))",
         "0"},
        {"return n:drawCatmullRom(p, 8)", "gx.DrawNode:drawCatmullRom has wrong number of arguments: 2, was expecting 3 \n"},
    });
    run("n, c, p = nil");
}

// A point list that was not a table was read as one (a string or userdata crashed the client): it raises the
// type-check text naming the list, and the node goes on drawing.
TEST_F(LuaGxDrawManualTest, APointListThatIsNotATableRaises)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run("n = gx.DrawNode:create() c = {r = 1, g = 1, b = 1, a = 1} "
        "p = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 4, y = 4}}");
    const char* const kLists[][2] = {
        {"'abc'", "string"}, {"7", "number"}, {"true", "boolean"}, {"n", "gx.DrawNode"}, {"print", "function"},
        {"nil", "nil"},
    };
    for (const auto& [list, type] : kLists) {
        const std::string tail = std::string("argument #2 is '") + type + "'; 'table' expected.\n";
        expectRows({
            {std::string("return n:drawSolidPoly(") + list + ", 3, c)",
             "error in function 'lua_gx_DrawNode_drawSolidPoly'.\n     " + tail},
            {std::string("return n:drawPoly(") + list + ", 3, true, c)",
             "error in function 'lua_gx_DrawNode_drawPoly'.\n     " + tail},
            {std::string("return n:drawPoints(") + list + ", 3, c)",
             "error in function 'lua_gx_DrawNode_drawPoints'.\n     " + tail},
            {std::string("return n:drawPoints(") + list + ", 3, 2, c)",
             "error in function 'lua_gx_DrawNode_drawPoints'.\n     " + tail},
        });
    }
    EXPECT_EQ(outcome("n:drawSolidPoly(p, 3, c) n:drawPoly(p, 3, false, c) n:drawPoints(p, 3, c) return 'drawn'"),
              "drawn");
    run("n, c, p = nil");
}

TEST_F(LuaGxDrawManualTest, TwoNumberBlendFunctionsOnTheEightClasses)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    // Each class's node, and whether its generated one-table setter still answers other counts.
    const char* makers[] = {
        "gx.DrawNode:create()",
        "gx.Sprite:create()",
        "gx.LayerColor:create()",
        "gx.ParticleSystemQuad:create()",
        "gx.SpriteBatchNode:new()",
        "gx.MotionStreak:new()",
        "gx.AtlasNode:new()",
        "gx.ParticleBatchNode:new()",
    };
    for (const char* maker : makers) {
        const std::string node = std::string("local o = ") + maker + " ";
        EXPECT_EQ(outcome(node + "o:setBlendFunc(770, 771) local b = o:getBlendFunc() return b.src .. ' ' .. b.dst"),
                  "770 771")
            << maker;
        EXPECT_EQ(outcome(node + "o:setBlendFunc({src = 1, dst = 0}) local b = o:getBlendFunc() "
                                 "return b.src .. ' ' .. b.dst"),
                  "1 0")
            << maker;
        // A value that does not convert leaves the blend function as it was.
        EXPECT_EQ(outcome(node + "o:setBlendFunc(1, 0) o:setBlendFunc('x', 5) local b = o:getBlendFunc() "
                                 "return b.src .. ' ' .. b.dst"),
                  "1 0")
            << maker;
    }
    expectRows({
        {"return gx.Sprite.setBlendFunc(gx.Node:create(), 1, 2)",
         "error in function 'tolua_gx_setBlendFunc'.\n     argument #1 is 'gx.Node'; 'gx.Sprite' expected.\n"},
        {"return gx.Sprite.setBlendFunc(nil, 1, 2)", "nil"},
        {"return gx.Sprite:create():setBlendFunc(1, 2, 3)",
         "gx.Sprite:setBlendFunc has wrong number of arguments: 3, was expecting 1 \n"},
    });
}

} // namespace
} // namespace gx
