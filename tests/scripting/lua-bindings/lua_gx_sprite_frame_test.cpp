// gx.SpriteFrame, gx.PolygonInfo and gx.AutoPolygon from scripts: frames cut from textures and files in points
// and pixels, set and unset anchors and centres, textures looked up per call, clones, the stated texts, and plain
// objects that Lua's collector deletes.
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Gives each test a small red image on the search path and the same image as the script global
// tex. Frames can so be made from a texture or a file name, and the two can be compared.
class LuaGxSpriteFrameTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // The screen comes before the texture below, which needs a GL context to be created.
        GX_REQUIRE_GL(openScreen(64, 64));
        // The image is 8 × 4, large enough for the rectangles that the tests cut from it.
        m_dir.write("red.png", test::rgbaPng(8, 4, [](int, int) { return Color4B(255, 0, 0, 255); }));
        // With the temporary folder as the only search path, 'red.png' resolves to this file and
        // 'none.png' is certain to be missing.
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // A fatal check: with tex unset, the frames would quietly be made from nil and the rows
        // would fail for a misleading reason.
        ASSERT_NE(setTextureGlobal("tex", "red.png"), nullptr);
    }
    // Script references go first, while the Lua state can still collect them, and the shared
    // director is reset before the base teardown.
    void TearDown() override
    {
        // Setting the globals to nil only makes the values unreachable; the explicit collection is
        // what deletes the plain objects now.
        run("tex = nil f = nil g = nil info = nil poly = nil collectgarbage()");
        // The director is a singleton, so the factor of 2 set by one test would otherwise change
        // the point sizes in the tests after it.
        Director::getInstance()->setContentScaleFactor(1.0f);
        LuaScreenTest::TearDown();
    }

    test::TempDir m_dir;
};

// An unset anchor or centre is stored as NaN, and the has... calls report whether the value is a
// number. A frame straight from new() therefore claims to have both, until an init marks them as
// unset.
TEST_F(LuaGxSpriteFrameTest, AnchorsAndCentresAreSetUntilAnInitClearsThem)
{
    // The rows build on each other through f and g. NaN is the one value unequal to itself, so a.x
    // ~= a.x proves the anchor unset. A later setAnchorPoint makes hasAnchorPoint true again. In
    // the last row the failed init keeps both the rotation and the old width of 2.
    expectRows({
        {"f = gx.SpriteFrame:new() return tolua.type(f) .. ' ' .. tostring(f:hasAnchorPoint()) .. ' ' .. "
         "tostring(f:hasCenterRect()) .. ' ' .. tostring(f:getTexture())",
         "gx.SpriteFrame true true nil"},
        {"return tostring(f:initWithTexture(tex, {x = 0, y = 0, width = 4, height = 4})) .. ' ' .. "
         "tostring(f:hasAnchorPoint()) .. ' ' .. tostring(f:hasCenterRect())",
         "true false false"},
        {"local a = f:getAnchorPoint() return tostring(a.x ~= a.x and a.y ~= a.y)", "true"},
        {"f:setAnchorPoint({x = 0.25, y = 1}) local a = f:getAnchorPoint() "
         "return a.x .. ',' .. a.y .. ' ' .. tostring(f:hasAnchorPoint())",
         "0.25,1 true"},
        {"g = gx.SpriteFrame:new() return tostring(g:initWithTextureFilename('red.png', {x = 0, y = 0, width = 2, "
         "height = 2})) .. ' ' .. tostring(g:hasAnchorPoint()) .. ' ' .. tostring(g:hasCenterRect())",
         "true false false"},
        // A missing file leaves the frame as it was.
        {"g:setRotated(true) return tostring(g:initWithTextureFilename('none.png', {x = 0, y = 0, width = 1, "
         "height = 1}, false, {x = 0, y = 0}, {width = 1, height = 1})) .. ' ' .. tostring(g:isRotated()) .. ' ' .. "
         "g:getRect().width",
         "false true 2"},
    });
}

// Uses a factor of 2 so that a missing or doubled conversion shows up; at 1, points and pixels are
// the same.
TEST_F(LuaGxSpriteFrameTest, PointsAndPixelsFollowTheContentScale)
{
    // The factor is set before any frame exists, so every conversion below uses it.
    run("gx.Director:getInstance():setContentScaleFactor(2)");
    // Pixels are points times 2: a centre of 20 pixels reads as 10 points, the rect 1,2,3,4 as
    // 2,4,6,8 pixels, and an offset of 8,6 pixels as 4,3 points. The original size is the
    // exception: its point and pixel values are kept apart, so setting one leaves the other at 0x0
    // or 3x4. In the five-argument form the rect, offset and size are pixels, so 2, 2 and 8 read
    // back as 1, 1 and 4.
    expectRows({
        {"f = gx.SpriteFrame:new() f:setCenterRectInPixels({x = 0, y = 0, width = 20, height = 20}) "
         "local c = f:getCenterRect() return c.width .. 'x' .. c.height",
         "10x10"},
        {"f:setOriginalSize({width = 3, height = 4}) local p = f:getOriginalSizeInPixels() "
         "f:setOriginalSizeInPixels({width = 50, height = 60}) local s = f:getOriginalSize() "
         "return p.width .. 'x' .. p.height .. ' ' .. s.width .. 'x' .. s.height",
         "0x0 3x4"},
        {"f:setRect({x = 1, y = 2, width = 3, height = 4}) local r = f:getRectInPixels() "
         "f:setOffsetInPixels({x = 8, y = 6}) local o = f:getOffset() "
         "return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height .. ' ' .. o.x .. ',' .. o.y",
         "2,4,6,8 4,3"},
        // Two arguments: a point rectangle; five: pixels as given.
        {"local r = gx.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 1}):getRectInPixels() "
         "local s = gx.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 1}, true, "
         "{x = 2, y = 2}, {width = 8, height = 4}) "
         "return r.width .. 'x' .. r.height .. ' ' .. s:getRect().width .. ' ' .. s:getOffset().x .. ' ' .. "
         "s:getOriginalSize().width .. ' ' .. tostring(s:isRotated())",
         "4x2 1 1 4 true"},
    });
}

// A frame made from a file remembers the name and asks the texture cache on each call. The test
// removes the cached texture twice, first with the file still present and then without it.
TEST_F(LuaGxSpriteFrameTest, TexturesOfFileFramesAreLookedUpOnEveryCall)
{
    // f is retained because the pool is cleared further down and nothing else owns it. While the
    // cache holds the image, the lookup yields the very object that tex refers to. With a missing
    // file the five-argument form returns nil, but the two-argument form returns an empty frame of
    // width 0.
    expectRows({
        {"f = gx.SpriteFrame:create('red.png', {x = 0, y = 0, width = 4, height = 4}) f:retain() "
         "return tolua.type(f:getTexture()) .. ' ' .. tostring(rawequal(f:getTexture(), tex))",
         "gx.Texture2D true"},
        {"return tostring(gx.SpriteFrame:create('none.png', {x = 0, y = 0, width = 4, height = 4}, false, "
         "{x = 0, y = 0}, {width = 4, height = 4}))",
         "nil"},
        // Two arguments still give a frame, one that was never initialised.
        {"g = gx.SpriteFrame:create('none.png', {x = 0, y = 0, width = 4, height = 4}) "
         "return tolua.type(g) .. ' ' .. g:getRect().width .. ' ' .. tostring(g:getTexture())",
         "gx.SpriteFrame 0 nil"},
    });
    // The frame keeps no texture: once the cache lets go of it and the file is gone, there is none.
    run("tex = nil");
    // Emptying the cache and then the pool drops the references they hold, so the next lookup
    // cannot be answered by the old texture.
    Director::getInstance()->getTextureCache()->removeAllTextures();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The file still exists, so the call loads it again and the cache holds a texture once more.
    EXPECT_EQ(outcome("return tolua.type(f:getTexture())"), "gx.Texture2D");
    // Needed a second time because the check above has just refilled the cache.
    Director::getInstance()->getTextureCache()->removeAllTextures();
    ::unlink(m_dir.at("red.png").c_str());
    // File lookups are remembered too; without this purge the deleted file could still be taken as
    // present.
    FileUtils::getInstance()->purgeCachedEntries();
    // With neither a cached texture nor a file left, the call returns nil and raises no error.
    EXPECT_EQ(outcome("return tostring(f:getTexture())"), "nil");
    // Balances the retain in the first row.
    run("f:release()");
}

// A clone is a separate object that shares the texture and copies the values. The content scale is
// 1 here, so the pixel getters return the numbers as they were passed.
TEST_F(LuaGxSpriteFrameTest, ClonesCopyTheFrameIntoANewObject)
{
    // The frame uses a different number for nearly every field, so a swapped or forgotten one
    // changes the text. The last row turns the clone's rotation off and finds the source still
    // rotated, which shows that the two share no state.
    expectRows({
        {"f = gx.SpriteFrame:createWithTexture(tex, {x = 1, y = 2, width = 3, height = 2}, true, {x = 1, y = -1}, "
         "{width = 5, height = 4}) g = f:clone() "
         "return tostring(rawequal(f, g)) .. ' ' .. tostring(rawequal(g:getTexture(), tex)) .. ' ' .. "
         "tostring(g:isRotated())",
         "false true true"},
        {"local r, o, s = g:getRectInPixels(), g:getOffsetInPixels(), g:getOriginalSizeInPixels() "
         "return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height .. ' ' .. o.x .. ',' .. o.y .. ' ' .. "
         "s.width .. 'x' .. s.height",
         "1,2,3,2 1,-1 5x4"},
        {"g:setRotated(false) return tostring(f:isRotated())", "true"},
    });
}

// Pins the exact error texts, including their endings: texts of calls on a frame end in a space
// and a line break, those of the create calls do not.
TEST_F(LuaGxSpriteFrameTest, StatedTextsAndRefusedArguments)
{
    // An entry with several forms reports the argument count even when a wrong type is the cause,
    // so a Node passed as texture reads "2, was expecting 2". setRect has one form and names its
    // wrapper instead.
    expectRows({
        // A fourth argument that is no table: the five-argument form fails, the two-argument one cannot match.
        {"return gx.SpriteFrame:new():initWithTexture(tex, {x = 0, y = 0, width = 1, height = 1}, false, 5, "
         "{width = 1, height = 1})",
         "gx.SpriteFrame:initWithTexture has wrong number of arguments: 5, was expecting 2 \n"},
        {"return gx.SpriteFrame:create('red.png')", "gx.SpriteFrame:create has wrong number of arguments: 1, was "
                                                    "expecting 2"},
        {"return gx.SpriteFrame:createWithTexture(gx.Node:create(), {x = 0, y = 0, width = 1, height = 1})",
         "gx.SpriteFrame:createWithTexture has wrong number of arguments: 2, was expecting 2"},
        {"return gx.SpriteFrame:new():setRect(5)", "invalid arguments in function 'lua_gx_SpriteFrame_setRect'"},
        {"return gx.SpriteFrame:new(1)", "gx.SpriteFrame:SpriteFrame has wrong number of arguments: 1, was "
                                          "expecting 0 \n"},
        // A nil texture is a frame without one.
        {"local f = gx.SpriteFrame:createWithTexture(nil, {x = 0, y = 0, width = 1, height = 1}) "
         "f:setTexture(tex) f:setTexture(nil) return tostring(f:getTexture())",
         "nil"},
    });
}

// These objects have no reference count; the Lua value owns the C++ object, and collecting the
// value deletes it.
TEST_F(LuaGxSpriteFrameTest, PolygonsBelongToTheirLuaValues)
{
    // A new info is empty: no area, vertices, triangles or file name. The name 'a\0b' keeps its
    // length of 3, so strings cross the binding by length and do not stop at the zero byte. The
    // quad and triangle setters refuse what a script can pass, even nil, while a wrong count is
    // reported before any conversion is tried.
    expectRows({
        {"info = gx.PolygonInfo:new() return tolua.type(info) .. ' ' .. info:getArea() .. ' ' .. "
         "info:getVertCount() .. ' ' .. info:getTrianglesCount() .. ' [' .. info:getFilename() .. ']'",
         "gx.PolygonInfo 0 0 0 []"},
        {"info:setFilename('a\\0b') info:setRect({x = 1, y = 2, width = 3, height = 4}) local r = info:getRect() "
         "return #info:getFilename() .. ' ' .. r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height",
         "3 1,2,3,4"},
        {"return info:setQuads(nil, 3)", "invalid arguments in function 'lua_gx_PolygonInfo_setQuads'"},
        {"return info:setQuads(nil)", "gx.PolygonInfo:setQuads has wrong number of arguments: 1, was expecting 2 \n"},
        {"return info:setQuad({})", "invalid arguments in function 'lua_gx_PolygonInfo_setQuad'"},
        {"return info:setTriangles(nil)", "invalid arguments in function 'lua_gx_PolygonInfo_setTriangles'"},
        {"return gx.PolygonInfo:new(1)", "gx.PolygonInfo:PolygonInfo has wrong number of arguments: 1, was "
                                          "expecting 0 \n"},
        {"poly = gx.AutoPolygon:new('red.png') return tolua.type(poly)", "gx.AutoPolygon"},
        // An image that does not load still gives an object (which traces nothing).
        {"return tolua.type(gx.AutoPolygon:new('none.png'))", "gx.AutoPolygon"},
        {"return gx.AutoPolygon:new({})", "invalid arguments in function 'lua_gx_AutoPolygon_constructor'"},
        {"return gx.AutoPolygon:new()", "gx.AutoPolygon:AutoPolygon has wrong number of arguments: 0, was "
                                         "expecting 1 \n"},
    });
    // Many more than the collector's first step: each is deleted (ASan's leak check sees any left behind).
    run("for i = 1, 200 do local p = gx.PolygonInfo:new() p:setFilename(string.rep('x', 100)) end "
        "for i = 1, 20 do gx.AutoPolygon:new('red.png') end info = nil poly = nil collectgarbage() collectgarbage()");
}

} // namespace
} // namespace gx
