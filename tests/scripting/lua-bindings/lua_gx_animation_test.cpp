// gx.Animation and gx.AnimationFrame from scripts: frame counts, total delay units, loops and durations of every
// way of building one, shared and copied parts, lists with foreign elements, frames without pictures, and texts.
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// GoogleTest makes a new fixture for each test, so f1, f2, a1 and a2 start afresh there. Within
// one test the rows share them, so a row that changed one of these objects would alter what later
// rows see.
class LuaGxAnimationTest : public test::LuaScreenTest
{
protected:
    // The steps build on each other: the window, then the image on disk, the search path that
    // finds it, the texture loaded from it, and last the frames cut from that texture. a1 lasts 2
    // delay units and a2 lasts 3, so a list of both totals 5 units, which at 0.5 seconds a unit
    // gives the 2.5 the rows expect.
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        m_dir.write("red.png", test::rgbaPng(8, 4, [](int, int) { return Color4B(255, 0, 0, 255); }));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // A null texture ends SetUp here, and after a fatal failure in SetUp GoogleTest skips the
        // test body, so no row runs without summary and the frames.
        ASSERT_NE(setTextureGlobal("tex", "red.png"), nullptr);
        // summary(a): frames, total delay units, loops, duration (float precision shown to 4 digits).
        run("function summary(a) return #a:getFrames() .. ' ' .. a:getTotalDelayUnits() .. ' ' .. a:getLoops() .. "
            "' ' .. string.format('%.4g', a:getDuration()) end "
            "R = {x = 0, y = 0, width = 2, height = 2} "
            "f1 = gx.SpriteFrame:createWithTexture(tex, R) f2 = gx.SpriteFrame:createWithTexture(tex, R) "
            "a1 = gx.AnimationFrame:create(f1, 2, {}) a2 = gx.AnimationFrame:create(f2, 3, {})");
    }
    void TearDown() override
    {
        // The script's references go before the base fixture is torn down. Setting a name to nil
        // that was never assigned does no harm, so this also suits a SetUp that stopped early.
        run("tex = nil f1 = nil f2 = nil a1 = nil a2 = nil summary = nil R = nil");
        LuaScreenTest::TearDown();
    }

    // A member outlives TearDown, so the directory named in the search paths is still there while
    // the base fixture shuts down.
    test::TempDir m_dir;
};

TEST_F(LuaGxAnimationTest, TotalsOfEveryConstruction)
{
    expectRows({
        {"return summary(gx.Animation:createWithSpriteFrames({f1, f2}, 0.1))", "2 2 1 0.2"},
        {"return summary(gx.Animation:createWithSpriteFrames({f1, f2}))", "2 2 1 0"},
        {"return summary(gx.Animation:createWithSpriteFrames({f1}, 0.5, 3))", "1 1 3 0.5"},
        {"return summary(gx.Animation:createWithSpriteFrames({}))", "0 0 1 0"},
        {"return summary(gx.Animation:create({a1, a2}, 0.5))", "2 5 1 2.5"},
        {"return summary(gx.Animation:create({a1, a2}, 0.5, 4))", "2 5 4 2.5"},
        {"return summary(gx.Animation:new()) .. ' / ' .. summary(gx.Animation:create())", "0 0 0 0 / 0 0 1 0"},
        {"local a = gx.Animation:new() a:setDelayPerUnit(3) return tostring(a:init()) .. ' ' .. summary(a)",
         "true 0 0 1 0"},
        // Replacing the frames leaves the total as it was; adding counts.
        {"local a = gx.Animation:create({a1, a2}, 0.5) a:setFrames({}) return summary(a)", "0 5 1 2.5"},
        {"local a = gx.Animation:create({a1}, 1) a:addSpriteFrame(f1) a:addSpriteFrame(nil) return summary(a) .. ' ' "
         ".. tostring(a:getFrames()[3]:getSpriteFrame())",
         "3 4 1 4 nil"},
        {"local a = gx.Animation:createWithSpriteFrames({f1, f1, f1}, 0.1) "
         "return tostring(a:initWithAnimationFrames({a1, a2}, 0.1, 2)) .. ' ' .. summary(a)",
         "true 2 8 2 0.8"},
        {"local a = gx.Animation:createWithSpriteFrames({f1}, 1) "
         "return tostring(a:initWithSpriteFrames({f2, f2}, 2)) .. ' ' .. summary(a)",
         "true 3 3 1 6"},
        {"local a = gx.Animation:create() a:setLoops(-1) local loops = a:getLoops() a:setLoops(4294967296) "
         "return loops .. ' ' .. a:getLoops()",
         "0 4294967295"},
    });
}

// Frames added one at a time last one unit each, and the duration stays 0 because create() without
// arguments leaves the delay per unit at 0. A file name alone takes the whole 8 x 4 image as its
// rectangle. A nil texture still adds a frame, unlike an image that fails to load, hence two
// frames in the last row.
TEST_F(LuaGxAnimationTest, FramesFromFilesAndTextures)
{
    expectRows({
        {"local a = gx.Animation:create() a:addSpriteFrameWithFile('red.png') "
         "local r = a:getFrames()[1]:getSpriteFrame():getRect() return summary(a) .. ' ' .. r.width .. 'x' .. r.height",
         "1 1 1 0 8x4"},
        // An image that does not load adds nothing.
        {"local a = gx.Animation:create() a:addSpriteFrameWithFile('none.png') return summary(a)", "0 0 1 0"},
        {"local a = gx.Animation:create() a:addSpriteFrameWithTexture(tex, {x = 1, y = 1, width = 3, height = 2}) "
         "a:addSpriteFrameWithTexture(nil, R) local s = a:getFrames()[1]:getSpriteFrame() "
         "return summary(a) .. ' ' .. s:getRect().width .. ' ' .. tostring(rawequal(s:getTexture(), tex))",
         "2 2 1 0 3 true"},
    });
}

TEST_F(LuaGxAnimationTest, ClonesShareAnimationFramesAndCopySpriteFrames)
{
    expectRows({
        {"local a = gx.Animation:create({a1, a2}, 0.25, 3) a:setRestoreOriginalFrame(true) local c = a:clone() "
         "return tostring(rawequal(c, a)) .. ' ' .. tostring(rawequal(c:getFrames()[1], a:getFrames()[1])) .. ' ' .. "
         "summary(c) .. ' ' .. tostring(c:getRestoreOriginalFrame())",
         "false true 2 5 3 1.25 true"},
        {"local c = a1:clone() return tostring(rawequal(c:getSpriteFrame(), a1:getSpriteFrame())) .. ' ' .. "
         "c:getSpriteFrame():getRect().width .. ' ' .. c:getDelayUnits()",
         "false 2 2"},
        // A frame without a picture clones into another.
        {"local c = gx.AnimationFrame:new():clone() return tolua.type(c) .. ' ' .. tostring(c:getSpriteFrame()) .. "
         "' ' .. c:getDelayUnits()",
         "gx.AnimationFrame nil 0"},
        {"local f = gx.AnimationFrame:create(nil, 2, {k = 'v'}) return tostring(f:getSpriteFrame()) .. ' ' .. "
         "f:getUserInfo().k .. ' ' .. tostring(f:initWithSpriteFrame(f1, 4, {})) .. ' ' .. f:getDelayUnits() .. ' ' "
         ".. tostring(next(f:getUserInfo()))",
         "nil v true 4 nil"},
        // The user info comes out as a new table each time.
        {"local f = gx.AnimationFrame:new() f:setUserInfo({a = 1}) local t = f:getUserInfo() t.a = 2 "
         "return f:getUserInfo().a .. ' ' .. tostring(rawequal(t, f:getUserInfo()))",
         "1 false"},
        {"local f = gx.AnimationFrame:new() f:setSpriteFrame(f1) f:setDelayUnits(1.5) f:setSpriteFrame(nil) "
         "return tostring(f:getSpriteFrame()) .. ' ' .. f:getDelayUnits()",
         "nil 1.5"},
    });
}

// Foreign elements are dropped without an error and the rest close up in order: of seven elements
// f1 and f2 remain, at positions 1 and 2. A sprite frame counts as foreign where animation frames
// are wanted, and the other way round.
TEST_F(LuaGxAnimationTest, ListsKeepOnlyObjectsOfTheirClass)
{
    expectRows({
        {"local a = gx.Animation:createWithSpriteFrames({1, f1, 'x', gx.Node:create(), a1, f2, {}}, 1) "
         "local l = a:getFrames() return summary(a) .. ' ' .. tostring(rawequal(l[1]:getSpriteFrame(), f1)) .. ' ' "
         ".. tostring(rawequal(l[2]:getSpriteFrame(), f2))",
         "2 2 1 2 true true"},
        {"local a = gx.Animation:create({f1, a2, 'a1', a1}, 1) local l = a:getFrames() "
         "return summary(a) .. ' ' .. tostring(rawequal(l[1], a2)) .. ' ' .. tostring(rawequal(l[2], a1))",
         "2 5 1 5 true true"},
        {"local a = gx.Animation:create() a:setFrames({a1, f1, a2}) return #a:getFrames()", "2"},
    });
}

// The ending of a count text tells the kind of entry: none for an overloaded static, a newline and
// a space for a single static, a space and a newline for a method. An overloaded entry answers a
// wrong kind with the count text too, as create('x', 1) shows, whereas a single one reports
// invalid arguments.
TEST_F(LuaGxAnimationTest, StatedTexts)
{
    expectRows({
        {"return gx.Animation:create({a1})", "gx.Animation:create has wrong number of arguments: 1, was expecting 0"},
        {"return gx.Animation:create('x', 1)", "gx.Animation:create has wrong number of arguments: 2, was expecting 0"},
        {"return gx.Animation:createWithSpriteFrames({f1}, 'abc')",
         "invalid arguments in function 'lua_gx_Animation_createWithSpriteFrames'"},
        {"return gx.Animation:createWithSpriteFrames()",
         "gx.Animation:createWithSpriteFrames has wrong number of arguments: 0, was expecting 1\n "},
        {"return gx.Animation:new():initWithSpriteFrames({f1}, 1, 1, 1)",
         "gx.Animation:initWithSpriteFrames has wrong number of arguments: 4, was expecting 1 \n"},
        {"return gx.Animation:new():initWithSpriteFrames(5)",
         "invalid arguments in function 'lua_gx_Animation_initWithSpriteFrames'"},
        {"return gx.Animation:new():initWithAnimationFrames({a1}, 1)",
         "gx.Animation:initWithAnimationFrames has wrong number of arguments: 2, was expecting 3 \n"},
        {"return gx.AnimationFrame:new():getUserInfo(1)",
         "gx.AnimationFrame:getUserInfo has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gx.AnimationFrame:create(f1, 'x', {})",
         "invalid arguments in function 'lua_gx_AnimationFrame_create'"},
        {"return gx.AnimationFrame:create(f1, 1)",
         "gx.AnimationFrame:create has wrong number of arguments: 2, was expecting 3\n "},
        {"return gx.Animation:new():setFrames(nil)", "invalid arguments in function 'lua_gx_Animation_setFrames'"},
    });
}

} // namespace
} // namespace gx
