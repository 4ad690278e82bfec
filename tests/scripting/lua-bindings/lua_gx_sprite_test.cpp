// gx.Sprite from scripts: creation and identity, the texts of every entry shape, which overload a value takes,
// frames and resources, the refusals that keep null frames and foreign atlas indices away from the engine, and
// sprites drawn for real.
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/animation.h"
#include "gx/scene/animation_cache.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Each test gets a 64 × 64 GL screen, the Lua global tex (a red 8 × 4 texture) and the Lua global
// corner (a 2 × 2 frame cut from it). The two widths, 8 and 2, let a row tell from
// getTextureRect() alone whether a sprite shows the whole texture or the frame.
class LuaGxSpriteTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // The screen has to be open before red.png is loaded below, because making a texture needs
        // a GL context.
        GX_REQUIRE_GL(openScreen(64, 64));
        m_dir.write("red.png", test::rgbaPng(8, 4, [](int, int) { return Color4B(255, 0, 0, 255); }));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        Texture2D* texture = setTextureGlobal("tex", "red.png");
        // A failed load ends SetUp here, so no frame is built on a null texture.
        ASSERT_NE(texture, nullptr);
        SpriteFrame* corner = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2));
        // The same frame is reachable by name through the cache and as an object through the
        // global, so the tests can compare the name and object overloads on one frame.
        SpriteFrameCache::getInstance()->addSpriteFrame(corner, "corner");
        m_stack->pushObject(corner, "gx.SpriteFrame");
        lua_setglobal(L, "corner");
    }
    void TearDown() override
    {
        // Names every global the tests leave behind, whichever test ran; setting an unused one to
        // nil does nothing. The script's references go first, then the caches, then the base
        // fixture.
        run("tex = nil corner = nil s = nil t = nil l = nil sc = nil collectgarbage()");
        // Both caches are singletons, so an entry left here would still be found by the next test.
        // Only one test adds "walk", but the removal runs after each of them.
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        AnimationCache::getInstance()->removeAnimation("walk");
        LuaScreenTest::TearDown();
    }

    test::TempDir m_dir;
};

// The rows build on each other: s, made by the first row, is the child whose identity the second
// row checks. Without a rect a sprite takes the full texture width of 8. A missing frame name or a
// nil frame gives nil from the create calls and false from the init call.
TEST_F(LuaGxSpriteTest, CreatesSpritesOnceAsTheirOwnUserdata)
{
    expectRows({
        {"s = gx.Sprite:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 2}) "
         "return tolua.type(s) .. ' ' .. tostring(s:isTextureRectRotated()) .. ' ' .. s:getTextureRect().width",
         "gx.Sprite false 2"},
        // The same object pushed again is the same userdata.
        {"local p = gx.Node:create() p:addChild(s) return tostring(rawequal(p:getChildren()[1], s))", "true"},
        {"return tostring(gx.Sprite:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 2}, true)"
         ":isTextureRectRotated()) .. ' ' .. gx.Sprite:createWithTexture(tex):getTextureRect().width",
         "true 8"},
        {"return tostring(gx.Sprite:createWithSpriteFrameName('none')) .. ' ' .. "
         "tostring(gx.Sprite:createWithSpriteFrame(nil)) .. ' ' .. "
         "tostring(gx.Sprite:new():initWithSpriteFrame(nil))",
         "nil nil false"},
        {"return tolua.type(gx.Sprite:createWithSpriteFrameName('corner'):getSpriteFrame())", "gx.SpriteFrame"},
        // Methods without results chain.
        {"return tostring(gx.Sprite:new():setFlippedX(true):isFlippedX())", "true"},
    });
}

TEST_F(LuaGxSpriteTest, EveryEntryShapeRaisesItsOwnText)
{
    // Builds a userdata whose C++ object is gone. The count goes from 1 (owned by the pool) to 2
    // with retain(), back to 1 with release(), and to 0 when the pool is cleared, while the global
    // dead still refers to the userdata.
    Sprite* dead = Sprite::create();
    dead->retain();
    m_stack->pushObject(dead, "gx.Sprite");
    lua_setglobal(L, "dead");
    dead->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Texts are compared in full, so the differing line ends and trailing blanks matter. Counts
    // leave out the receiver: a call with a dot and no arguments, as in gx.Sprite.new(), therefore
    // reports -1. A receiver of another class is named in the text, whereas nil and a destroyed
    // object share the 'cobj' text.
    expectRows({
        {"return gx.Sprite.isFlippedX(gx.Node:create())",
         "error in function 'lua_gx_Sprite_isFlippedX'.\n     argument #1 is 'gx.Node'; 'gx.Sprite' expected.\n"},
        {"return gx.Sprite.isFlippedX(nil)", "invalid 'cobj' in function 'lua_gx_Sprite_isFlippedX'"},
        {"return dead:isFlippedX()", "invalid 'cobj' in function 'lua_gx_Sprite_isFlippedX'"},
        {"return gx.Sprite.createWithSpriteFrameName('x')",
         "error in function 'lua_gx_Sprite_createWithSpriteFrameName'.\n     argument #1 is 'string'; "
         "'gx.Sprite' expected.\n"},
        {"return gx.Sprite:createWithSpriteFrameName()",
         "gx.Sprite:createWithSpriteFrameName has wrong number of arguments: 0, was expecting 1\n "},
        {"return gx.Sprite:createWithTexture(tex, 1, 2, 3)",
         "gx.Sprite:createWithTexture has wrong number of arguments: 4, was expecting 1"},
        {"return gx.Sprite:new():setFlippedX()", "gx.Sprite:setFlippedX has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gx.Sprite:new(1)", "gx.Sprite:Sprite has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gx.Sprite.new()", "gx.Sprite:Sprite has wrong number of arguments: -1, was expecting 0 \n"},
        {"return gx.Sprite:new():setCenterRect(5)", "invalid arguments in function 'lua_gx_Sprite_setCenterRect'"},
        // Right count, wrong types: the overloads fall through to the count of the last one tried.
        {"return gx.Sprite:new():initWithTexture(1, 2)",
         "gx.Sprite:initWithTexture has wrong number of arguments: 2, was expecting 3 \n"},
        {"return gx.Sprite:new():initWithTexture(tex, {}, true, 4)",
         "gx.Sprite:initWithTexture has wrong number of arguments: 4, was expecting 3 \n"},
        {"return gx.Sprite:new():setTextureRect({x = 0, y = 0, width = 1, height = 1}, true)",
         "gx.Sprite:setTextureRect has wrong number of arguments: 2, was expecting 1 \n"},
    });
    // TearDown does not clear this global, so the test drops it itself.
    run("dead = nil");
}

// Where an entry takes either an object or a name, nil counts as the object. That is why
// setTexture(nil) succeeds and setSpriteFrame(nil) is refused as an invalid argument, while a
// table fits neither overload and ends in the wrong-count text.
TEST_F(LuaGxSpriteTest, ObjectFormsComeFirstAndNamesTakeTheOthers)
{
    // "walk" holds a single frame, so 0 is its only valid index and the rows can step just outside
    // on both sides with 1 and -1.
    Vector<SpriteFrame*> frames;
    frames.pushBack(SpriteFrameCache::getInstance()->getSpriteFrameByName("corner"));
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames), "walk");
    // The rows share s and t and must stay in this order. For example, setVertexRect gives t a
    // width of 3, which survives the unknown names and the indices 1 and -1; index 0 then shows
    // the corner frame and the width becomes 2.
    expectRows({
        // nil is a texture: the built-in white 2 × 2 one.
        {"s = gx.Sprite:createWithTexture(tex) s:setTexture(nil) local t = s:getTexture() "
         "return t:getPixelsWide() .. 'x' .. t:getPixelsHigh()",
         "2x2"},
        {"s:setTexture('red.png') return tostring(rawequal(s:getTexture(), tex))", "true"},
        {"s:setSpriteFrame('corner') return s:getTextureRect().width .. ' ' .. "
         "tostring(s:isFrameDisplayed(corner))",
         "2 true"},
        // A null frame never reaches the engine.
        {"return s:setSpriteFrame(nil)", "invalid arguments in function 'lua_gx_Sprite_setSpriteFrame'"},
        {"return tostring(s:isFrameDisplayed(nil))", "false"},
        {"return gx.Sprite:new():setSpriteFrame({})",
         "gx.Sprite:setSpriteFrame has wrong number of arguments: 1, was expecting 1 \n"},
        {"t = gx.Sprite:new() return tostring(t:initWithSpriteFrameName('corner')) .. ' ' .. t:getResourceType() .. "
         "' ' .. t:getResourceName()",
         "true 1 corner"},
        {"return tostring(t:initWithFile('red.png')) .. ' ' .. t:getResourceType() .. ' ' .. t:getResourceName()",
         "true 0 red.png"},
        {"return tostring(gx.Sprite:new():initWithFile(''))", "false"},
        {"t:setVertexRect({x = 1, y = 1, width = 3, height = 2}) local r = t:getTextureRect() "
         "return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height",
         "1,1,3,2"},
        // Unknown animations and frame indices leave the sprite as it was.
        {"t:setDisplayFrameWithAnimationName('', 0) t:setDisplayFrameWithAnimationName('none', 0) "
         "return t:getTextureRect().width",
         "3"},
        {"t:setDisplayFrameWithAnimationName('walk', 1) t:setDisplayFrameWithAnimationName('walk', -1) "
         "local w = t:getTextureRect().width t:setDisplayFrameWithAnimationName('walk', 0) "
         "return w .. ' ' .. t:getTextureRect().width",
         "3 2"},
        {"return t:setDisplayFrameWithAnimationName('walk')",
         "gx.Sprite:setDisplayFrameWithAnimationName has wrong number of arguments: 1, was expecting 2 \n"},
    });
}

TEST_F(LuaGxSpriteTest, AtlasesStayOutOfScriptsAndIndicesStayInsideThem)
{
    // Letters of a TrueType label are sprites drawn into the label's atlas.
    run("l = gx.Label:create() l:setTTFConfig({fontFilePath = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', "
        "fontSize = 16}) l:setString('ab') s = l:getLetter(1)");
    // Without that font file there is no letter sprite to test, so the type of s decides whether
    // the rows below can run.
    GX_REQUIRE_FONT(outcome("return tolua.type(s)") == "gx.Sprite");
    // s is the second letter of 'ab' and sits at index 1. Index 2 is already past the two letters
    // and is refused, as are -2 and 1e300, which no int can hold; 0 is accepted. The sprite t
    // belongs to no batch, so 40 is stored as given, until setBatchNode(nil) puts the index back
    // to -1.
    expectRows({
        // No Lua class for atlases: nil, never the receiver.
        {"return tostring(s:getTextureAtlas()) .. ' ' .. s:getAtlasIndex()", "nil 1"},
        {"return s:setAtlasIndex(2)", "invalid arguments in function 'lua_gx_Sprite_setAtlasIndex'"},
        {"return s:setAtlasIndex(-2)", "invalid arguments in function 'lua_gx_Sprite_setAtlasIndex'"},
        {"return s:setAtlasIndex(1e300)", "invalid arguments in function 'lua_gx_Sprite_setAtlasIndex'"},
        {"return s:setAtlasIndex(0):getAtlasIndex()", "0"},
        {"return s:setTextureAtlas(tex)", "invalid arguments in function 'lua_gx_Sprite_setTextureAtlas'"},
        // Out of a batch, an index is harmless: nothing is written through it.
        {"t = gx.Sprite:new() return t:setAtlasIndex(40):getAtlasIndex()", "40"},
        {"return tostring(t:getBatchNode()) .. ' ' .. t:setBatchNode(nil):getAtlasIndex() .. ' ' .. "
         "tostring(t:setTextureAtlas(nil):getTextureAtlas())",
         "nil -1 nil"},
        {"return t:setBatchNode(gx.Node:create())", "invalid arguments in function 'lua_gx_Sprite_setBatchNode'"},
    });
}

TEST_F(LuaGxSpriteTest, SpritesMadeInScriptsDraw)
{
    // At scale 4 the 8 × 4 texture covers 32 × 16 points around (16, 16), which leaves (48, 48) to
    // the uninitialised sprite alone.
    run("sc = gx.Scene:create() "
        "s = gx.Sprite:new() s:initWithTexture(tex) s:setPosition(16, 16) s:setScale(4) sc:addChild(s) "
        // Never initialised: drawn as nothing.
        "t = gx.Sprite:new() t:setPosition(48, 48) sc:addChild(t) "
        "d:runWithScene(sc)");
    m_screen->drawFrame();
    EXPECT_EQ(test::readPixel(16, 16), (std::array<int, 4>{255, 0, 0, 255}));
    // Opaque black is the cleared background, so t added nothing to the frame.
    EXPECT_EQ(test::readPixel(48, 48), (std::array<int, 4>{0, 0, 0, 255}));
    // Both factors are GL_ZERO, so every channel under the sprite becomes source × 0 + target × 0
    // = 0, alpha included. The background keeps alpha 255, so reading 0 there shows that the quad
    // was drawn with the new blend function and not merely skipped.
    run("s:setBlendFunc({src = 0, dst = 0}) local b = s:getBlendFunc() assert(b.src == 0 and b.dst == 0)");
    m_screen->drawFrame();
    EXPECT_EQ(test::readPixel(16, 16), (std::array<int, 4>{0, 0, 0, 0}));
}

} // namespace
} // namespace gx
