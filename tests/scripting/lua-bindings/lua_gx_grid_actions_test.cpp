// The grid and tiled grid effects from scripts, on a node grid in a running scene: effects that move the grid's
// vertices, the amplitude family's single-precision numbers, fixed values and count texts, the fading tiles' own
// variants reached through their base class's entries, the tile entries refusing actions that run on no tiled
// grid and positions outside it, grid sizes no grid can hold, and ended actions outliving their node.
#include "gx/actions/grid_3d.h"
#include "gx/actions/tiled_grid_3d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/scene.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/tile_corners_checks.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using test::isOff;
using test::same;

class LuaGxGridActionsTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(32.0f, 16.0f));
        m_screen->run(Scene::create());
        // ng: a running node grid over the whole 32 × 16 screen; am steps its actions; f32 shows a number with the
        // digits that tell a single-precision value from the double a script gave.
        run("ng = gx.NodeGrid:create({x = 0, y = 0, width = 32, height = 16}) d:getRunningScene():addChild(ng) "
            "am = d:getActionManager() f32 = function(x) return string.format('%.15g', x) end");
    }

    void TearDown() override
    {
        if (m_screen)
            run("if ng then ng:removeFromParent() end ng = nil am = nil f32 = nil");
        LuaScreenTest::TearDown();
    }

    TiledGrid3D* tiles() { return dynamic_cast<TiledGrid3D*>(global<NodeGrid>("ng")->getGrid()); }
};

// ---- Section: effects on a node grid

TEST_F(LuaGxGridActionsTest, AWaveMovesTheNodesVerticesAndGetGridMakesAGridOfItsKind)
{
    run("w = gx.Waves3D:create(1, {width = 10, height = 10}, 5, 20) ng:runAction(w) am:update(0.1)");
    auto* mesh = dynamic_cast<Grid3D*>(global<NodeGrid>("ng")->getGrid());
    ASSERT_NE(mesh, nullptr);
    int moved = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            moved += mesh->getGridVertex(Vec2(i, j)) == mesh->getOriginalGridVertex(Vec2(i, j)) ? 0 : 1;
    EXPECT_GT(moved, 60);
    expectRows({
        // A new grid each call, over the node's rectangle; the node keeps its own.
        {"local g = w:getGrid() local r = g:getGridRect() return tolua.type(g) .. ' ' .. "
         "tostring(rawequal(g, ng:getGrid())) .. ' ' .. g:getGridSize().width .. ' ' .. r.width .. 'x' .. r.height",
         "gx.Grid3D false 10 32x16"},
        {"local r = w:getGridRect() return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height", "0,0,32,16"},
        {"local t = gx.ShakyTiles3D:create(1, {width = 2, height = 2}, 1, false) local before = tostring(t:getGrid()) "
         "ng:runAction(t) am:update(0.1) return before .. ' ' .. tolua.type(t:getGrid()) .. ' ' .. "
         "tolua.type(ng:getGrid())",
         "nil gx.TiledGrid3D gx.TiledGrid3D"},
        {"local p = gx.PageTurn3D:create(1, {width = 2, height = 2}) ng:runAction(p) am:update(0.1) "
         "return tolua.type(p) .. ' ' .. tostring(p:getGrid():getNeedDepthTestForBlit())",
         "gx.PageTurn3D true"},
        // StopGrid switches the node's grid off; ReuseGrid counts on the active one.
        {"ng:runAction(gx.ReuseGrid:create(2)) am:update(0) local n = ng:getGrid():getReuseGrid() "
         "ng:runAction(gx.StopGrid:create()) am:update(0) return n .. ' ' .. tostring(ng:getGrid():isActive())",
         "2 false"},
    });
}

TEST_F(LuaGxGridActionsTest, TheAmplitudeFamilyKeepsSinglePrecisionNumbers)
{
    struct Member
    {
        const char* cls;
        const char* args;
    };
    const Member members[] = {
        {"gx.Waves3D", "1, {width = 2, height = 2}, 3, 0.1"},
        {"gx.Ripple3D", "1, {width = 2, height = 2}, {x = 1, y = 2}, 4, 3, 0.1"},
        {"gx.Liquid", "1, {width = 2, height = 2}, 3, 0.1"},
        {"gx.Waves", "1, {width = 2, height = 2}, 3, 0.1, true, false"},
        {"gx.Twirl", "1, {width = 2, height = 2}, {x = 1, y = 2}, 3, 0.1"},
        {"gx.WavesTiles3D", "1, {width = 2, height = 2}, 3, 0.1"},
        {"gx.JumpTiles3D", "1, {width = 2, height = 2}, 3, 0.1"},
    };
    for (const Member& m : members) {
        const std::string cls = m.cls;
        const std::string args = m.args;
        EXPECT_EQ(outcome("local a = " + cls + ":create(" + args + ") "
                          "local r = {tolua.type(a), f32(a:getAmplitudeRate()), f32(a:getAmplitude())} "
                          "r[#r + 1] = tostring(rawequal(a:setAmplitude(-2.5), a) and "
                          "rawequal(a:setAmplitudeRate(0), a)) "
                          "r[#r + 1] = f32(a:getAmplitude()) .. '/' .. f32(a:getAmplitudeRate()) "
                          "a:setAmplitudeRate(0.3) r[#r + 1] = f32(a:getAmplitudeRate()) "
                          // Made by new: zero amplitude until initialised; initialising sets the rate back to 1.
                          "local n = " + cls + ":new() r[#r + 1] = f32(n:getAmplitude()) n:setAmplitudeRate(0.5) "
                          "r[#r + 1] = tostring(n:initWithDuration(" + args + ")) .. '/' .. f32(n:getAmplitudeRate()) "
                          "return table.concat(r, ' ')"),
                  cls + " 1 0.100000001490116 true -2.5/0 0.300000011920929 0 true/1")
            << cls;
    }
}

TEST_F(LuaGxGridActionsTest, FixedValuesFormsAndCountTexts)
{
    expectRows({
        {"local l = gx.Lens3D:create(1, {width = 2, height = 2}, {x = 3, y = 4}, 5) local a = f32(l:getLensEffect()) "
         "local s = rawequal(l:setLensEffect(0.5), l) and rawequal(l:setConcave(true), l) local p = l:getPosition() "
         "return a .. ' ' .. tostring(s) .. ' ' .. f32(l:getLensEffect()) .. ' ' .. p.x .. ',' .. p.y",
         "0.699999988079071 true 0.5 3,4"},
        {"local l = gx.Lens3D:create(1, {width = 2, height = 2}, {x = 3, y = 4}, 5) "
         "local s = rawequal(l:setPosition({x = 0.25, y = 7}), l) local p = l:getPosition() "
         "return tostring(s) .. ' ' .. p.x .. ',' .. p.y",
         "true 0.25,7"},
        {"local r = gx.Ripple3D:create(1, {width = 2, height = 2}, {x = 5, y = 6}, 10, 2, 3) "
         "local t = gx.Twirl:create(1, {width = 2, height = 2}, {x = 7, y = 8}, 2, 3) "
         "local a, b = r:getPosition(), t:getPosition() return a.x .. ',' .. a.y .. ' ' .. b.x .. ',' .. b.y",
         "5,6 7,8"},
        {"return gx.Twirl:new():getPosition().x .. gx.Ripple3D:new():getPosition().y .. "
         "gx.Lens3D:new():getPosition().x",
         "000"},
        // The flips take a 1 × 1 grid only; FlipY3D reaches both initialisers through its base.
        {"local f = gx.FlipX3D:create(1) return tostring(f:initWithSize({width = 2, height = 1}, 1)) .. ' ' .. "
         "tostring(f:initWithSize({width = 1, height = 1}, 2)) .. ' ' .. f:getDuration()",
         "false true 2"},
        {"local f = gx.FlipY3D:new() return tostring(f:initWithDuration(3)) .. ' ' .. "
         "tostring(f:initWithSize({width = 3, height = 3}, 1)) .. ' ' .. tolua.type(gx.FlipY3D:create(1))",
         "true false gx.FlipY3D"},
        {"return gx.Waves:create(1, {width = 2, height = 2}, 3, 0.1, true)",
         "gx.Waves:create has wrong number of arguments: 5, was expecting 6\n "},
        {"return gx.Twirl:new():initWithDuration(1, {width = 2, height = 2}, {x = 0, y = 0}, 2, 3, 4)",
         "gx.Twirl:initWithDuration has wrong number of arguments: 6, was expecting 5 \n"},
        // Both forms of TurnOffTiles:create; a third argument that is no number leaves only the count error.
        {"return tolua.type(gx.TurnOffTiles:create(1, {width = 2, height = 2})) .. ' ' .. "
         "tolua.type(gx.TurnOffTiles:create(1, {width = 2, height = 2}, 5))",
         "gx.TurnOffTiles gx.TurnOffTiles"},
        {"return gx.TurnOffTiles:create(1)",
         "gx.TurnOffTiles:create has wrong number of arguments: 1, was expecting 2"},
        {"return gx.TurnOffTiles:create(1, {width = 2, height = 2}, 'x')",
         "gx.TurnOffTiles:create has wrong number of arguments: 3, was expecting 2"},
        {"return gx.ShakyTiles3D:create(1, {width = 2, height = 2}, 1)",
         "gx.ShakyTiles3D:create has wrong number of arguments: 3, was expecting 4\n "},
        {"return gx.ShuffleTiles:new(1)",
         "gx.ShuffleTiles:ShuffleTiles has wrong number of arguments: 1, was expecting 0 \n"},
        // The fading tiles initialise through the grid action's two-argument entry.
        {"return tostring(gx.FadeOutUpTiles:new():initWithDuration(2, {width = 3, height = 3}))", "true"},
        {"return gx.FadeOutDownTiles:new():initWithDuration(2, {width = 3, height = 3}, 1)",
         "gx.GridAction:initWithDuration has wrong number of arguments: 3, was expecting 2 \n"},
        {"local r = gx.ReuseGrid:new() return tostring(r:initWithTimes(3)) .. ' ' .. "
         "tolua.type(gx.StopGrid:create()) .. ' ' .. tolua.type(gx.ReuseGrid:create(1))",
         "true gx.StopGrid gx.ReuseGrid"},
        {"local r = {} for _, a in ipairs({gx.Shaky3D:create(1, {width = 2, height = 2}, 2, true), "
         "gx.ShatteredTiles3D:create(1, {width = 2, height = 2}, 2, false), "
         "gx.ShuffleTiles:create(1, {width = 2, height = 2}, 3), gx.SplitRows:create(1, 3), gx.SplitCols:create(1, 4), "
         "gx.FadeOutBLTiles:create(1, {width = 2, height = 2})}) do r[#r + 1] = tolua.type(a) end "
         "return table.concat(r, ' ')",
         "gx.Shaky3D gx.ShatteredTiles3D gx.ShuffleTiles gx.SplitRows gx.SplitCols gx.FadeOutBLTiles"},
        {"local s = gx.SplitRows:new() return tostring(s:initWithDuration(2, 5)) .. ' ' .. s:getDuration()", "true 2"},
    });
}

// ---- Section: the fading tiles' own variants

TEST_F(LuaGxGridActionsTest, TestFuncAndTransformTileComputeTheReceiversOwnVariant)
{
    // Tile (1, 2) of a 4 × 4 grid at time 0.25: 1.5^6 for the top-right and downward rules, 2^6 for the others.
    EXPECT_EQ(outcome("local r = {} for _, c in ipairs({gx.FadeOutTRTiles, gx.FadeOutBLTiles, gx.FadeOutUpTiles, "
                      "gx.FadeOutDownTiles}) do r[#r + 1] = c:create(1, {width = 4, height = 4}):testFunc("
                      "{width = 1, height = 2}, 0.25) end return table.concat(r, ' ')"),
              "11.390625 64 64 11.390625");

    // Half-way shrinking of tile (1, 1) of a 2 × 2 grid over 32 × 16: cells of 16 × 8.
    struct Case
    {
        const char* cls;
        float dx;
        float dy;
    };
    for (const Case& c : {Case{"gx.FadeOutTRTiles", 4.0f, 2.0f}, Case{"gx.FadeOutDownTiles", 0.0f, 2.0f}}) {
        run(std::string("ng:stopAllActions() f = ") + c.cls + ":create(1, {width = 2, height = 2}) ng:runAction(f) "
            "am:update(0.01) assert(rawequal(f:transformTile({x = 1, y = 1}, 0.5), f))");
        ASSERT_NE(tiles(), nullptr) << c.cls;
        const TileCorners rest = tiles()->getOriginalTileQuad(Vec2(1, 1));
        const TileCorners drawn = tiles()->getTileQuad(Vec2(1, 1));
        EXPECT_FLOAT_EQ(drawn.bl.x, rest.bl.x + c.dx) << c.cls;
        EXPECT_FLOAT_EQ(drawn.bl.y, rest.bl.y + c.dy) << c.cls;
        EXPECT_FLOAT_EQ(drawn.tr.x, rest.tr.x - c.dx) << c.cls;
        EXPECT_FLOAT_EQ(drawn.tr.y, rest.tr.y - c.dy) << c.cls;
    }
    run("f = nil");
}

// ---- Section: tile entries and the grid a running action reaches

TEST_F(LuaGxGridActionsTest, TileEntriesWorkOnTheRunningTiledGridOnly)
{
    test::LogCapture log;
    const std::string refusedOff = "invalid arguments in function 'lua_gx_TurnOffTiles_turnOffTile'";
    run("t = gx.TurnOffTiles:create(1, {width = 2, height = 2}, 3) fr = gx.FadeOutTRTiles:create(1, {width = 2, "
        "height = 2}) sh = gx.ShuffleTiles:create(1, {width = 2, height = 2}, 9) "
        "wv = gx.Waves3D:create(1, {width = 2, height = 2}, 1, 1)");
    // Before a start there is no grid to write or read.
    expectRows({
        {"return t:turnOffTile({x = 0, y = 0})", refusedOff},
        {"return fr:turnOnTile({x = 0, y = 0})", "invalid arguments in function 'lua_gx_FadeOutTRTiles_turnOnTile'"},
        {"return fr:transformTile({x = 0, y = 0}, 0.5)",
         "invalid arguments in function 'lua_gx_FadeOutTRTiles_transformTile'"},
        {"return sh:getDelta({width = 0, height = 0})", "invalid arguments in function 'lua_gx_ShuffleTiles_getDelta'"},
        {"return wv:getGridRect()", "invalid arguments in function 'lua_gx_Grid3DAction_getGridRect'"},
        {"return tostring(wv:getGrid())", "nil"},
        // testFunc touches no tile.
        {"return fr:testFunc({width = 0, height = 0}, 0)", "1"},
    });
    EXPECT_NE(log.text().find("lua_gx_TurnOffTiles_turnOffTile: argument 1 is refused (runningTile)"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("lua_gx_Grid3DAction_getGridRect: the receiver is refused (onGridNode)"),
              std::string::npos);

    // Early in its run no tile is off yet; the entries switch one off and on again.
    run("ng:runAction(t) am:update(0.01)");
    ASSERT_NE(tiles(), nullptr);
    EXPECT_EQ(outcome("return rawequal(t:turnOffTile({x = 1, y = 0}), t)"), "true");
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(isOff(tiles()->getTileQuad(Vec2(i, j))), i == 1 && j == 0) << i << "," << j;
    EXPECT_EQ(outcome("return rawequal(t:turnOnTile({x = 1.5, y = 0}), t)"), "true");
    EXPECT_TRUE(same(tiles()->getTileQuad(Vec2(1, 0)), tiles()->getOriginalTileQuad(Vec2(1, 0))));
    for (const char* outside : {"{x = 2, y = 0}", "{x = 0, y = 2}", "{x = -1, y = 0}", "{x = 0, y = -0.5}",
                                "{x = 0 / 0, y = 0}", "{x = 1 / 0, y = 1}"})
        EXPECT_EQ(outcome(std::string("return t:turnOffTile(") + outside + ")"), refusedOff) << outside;

    // A grid of the other kind on the node: nothing for the tile entries to write.
    run("ng:setGrid(gx.Grid3D:create({width = 2, height = 2}))");
    EXPECT_EQ(outcome("return t:turnOnTile({x = 0, y = 0})"),
              "invalid arguments in function 'lua_gx_TurnOffTiles_turnOnTile'");

    // The shuffle's deltas exist once it has started, for cells of its grid size.
    run("ng:stopAllActions() ng:runAction(sh) am:update(0.01)");
    expectRows({
        {"local d = sh:getDelta({width = 1, height = 0}) local c, r = 1 + d.width, 0 + d.height "
         "return tostring(c >= 0 and c <= 1 and r >= 0 and r <= 1 and c == math.floor(c) and r == math.floor(r))",
         "true"},
        {"return sh:getDelta({width = 2, height = 0})", "invalid arguments in function 'lua_gx_ShuffleTiles_getDelta'"},
        {"return sh:getDelta({width = 0, height = 0 / 0})",
         "invalid arguments in function 'lua_gx_ShuffleTiles_getDelta'"},
    });
    run("t = nil fr = nil sh = nil wv = nil");
}

TEST_F(LuaGxGridActionsTest, GridSizesNoGridCanHoldLeaveTheNodeWithoutOne)
{
    const char* makers[] = {
        "gx.Waves3D:create(1, {width = 1e9, height = 1e9}, 1, 1)",
        "gx.Twirl:create(1, {width = 0 / 0, height = 2}, {x = 0, y = 0}, 1, 1)",
        "gx.ShuffleTiles:create(1, {width = 70000, height = 70000}, 1)",
        "gx.TurnOffTiles:create(1, {width = -3, height = 2})",
        "gx.SplitRows:create(1, 4294967295)",
        "gx.PageTurn3D:create(1, {width = 1 / 0, height = 1})",
    };
    for (const char* make : makers) {
        EXPECT_EQ(outcome(std::string("ng:stopAllActions() local a = ") + make +
                          " ng:runAction(a) am:update(0.01) am:update(0.01) return tostring(ng:getGrid()) .. ' ' .. "
                          "tostring(a:getGrid())"),
                  "nil nil")
            << make;
    }
}

TEST_F(LuaGxGridActionsTest, AnEndedActionNoLongerReachesItsNodeGrid)
{
    // The action outlives its node: an ended action must not read the node it ran on.
    run("a = gx.TurnOffTiles:create(0.1, {width = 2, height = 2}) a:retain() "
        "w = gx.Waves3D:create(0.1, {width = 2, height = 2}, 1, 1) w:retain() "
        "local n = gx.NodeGrid:create({x = 0, y = 0, width = 8, height = 8}) d:getRunningScene():addChild(n) "
        "n:runAction(a) n:runAction(w) am:update(0.01) am:update(0.2) n:removeFromParent()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    expectRows({
        {"return tostring(a:getTarget()) .. ' ' .. tostring(a:getGrid()) .. ' ' .. tostring(w:getGrid())",
         "nil nil nil"},
        {"return a:turnOffTile({x = 0, y = 0})", "invalid arguments in function 'lua_gx_TurnOffTiles_turnOffTile'"},
        {"return w:getGridRect()", "invalid arguments in function 'lua_gx_Grid3DAction_getGridRect'"},
    });
    run("a:release() w:release() a = nil w = nil");
}

} // namespace
} // namespace gx
