// gx.SpriteFrameCache, gx.AnimationCache, gx.SpriteBatchNode and gx.ParallaxNode from scripts: renamed entries and
// their texts, which overload a sheet's texture takes, the caches' lifetimes, batch capacities and atlases, the
// refusals of null objects and foreign batch nodes, and a batch and a parallax layer drawn for real.
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/animation_cache.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/scripting/lua/lua_types.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/headless_gl.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace gx {
namespace {

// The plist snippets below use this short name. Inside the texIs lambda of the first test, a
// string parameter of the same name hides it.
constexpr auto& key = test::plistKey;

// The callback ignores its coordinates, so all 64 pixels carry one colour, and a pixel read inside
// a drawn sprite gives the same answer whichever texel it hits.
std::string solidPng(Color4B colour)
{
    return test::rgbaPng(8, 8, [colour](int, int) { return colour; });
}

// A format-1 sheet of two 4 × 4 frames "a" and "b" whose own texture is blue.png.
std::string sheetText()
{
    // Both entries reuse this text, so "a" and "b" have the same rectangle, and only their names
    // tell them apart. The 4 × 4 rectangle fits inside the 8 × 8 images the fixture writes.
    const std::string frame = "<dict>" + key("frame", "string", "{{0,0},{4,4}}") + key("offset", "string", "{0,0}") +
                              key("sourceSize", "string", "{4,4}") + "</dict>";
    // The metadata names blue.png so that a load without a texture argument can be told from one
    // where the caller passes green.png or the red texture.
    return test::plist("<key>frames</key><dict><key>a</key>" + frame + "<key>b</key>" + frame + "</dict>" +
                       "<key>metadata</key><dict>" + key("format", "integer", "1") +
                       key("textureFileName", "string", "blue.png") + "</dict>");
}

// Shared ground for the tests: a small GL screen, three one-colour images and a sheet in a
// temporary directory, and the script globals tex, c and sheetText. The frame and animation caches
// are singletons that outlive a test, so what a test puts into them has to be taken out again in
// TearDown.
class LuaGxCachesTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // The screen comes before the script below, which loads red.png as a texture and so needs
        // GL.
        GX_REQUIRE_GL(openScreen(64, 64));
        // Each colour has one role: red is the texture object held in tex, blue is the sheet's own
        // image, and green is the file named explicitly. A wrong choice of texture therefore shows
        // up as a wrong key or a wrong pixel.
        m_dir.write("red.png", solidPng(Color4B(255, 0, 0, 255)));
        m_dir.write("blue.png", solidPng(Color4B(0, 0, 255, 255)));
        m_dir.write("green.png", solidPng(Color4B(0, 255, 0, 255)));
        m_dir.write("sheet.plist", sheetText());
        // Scripts use bare names such as 'red.png', which resolve through this path, so it must be
        // set before the first addImage.
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // The global c is the cache instance as it stands now. A test that destroys the singleton
        // is left with a dead c and has to call getInstance again.
        run("tex = d:getTextureCache():addImage('red.png') c = gx.SpriteFrameCache:getInstance()");
        // lua_pushstring copies the bytes, so the temporary string may die at the end of the
        // statement.
        lua_pushstring(L, sheetText().c_str());
        lua_setglobal(L, "sheetText");
    }
    void TearDown() override
    {
        // The script's references go first, and the forced collection runs their finalizers now,
        // while the Lua state is still usable. Names a test never set are simply nil already.
        run("sheetText = nil tex = nil c = nil b = nil s = nil p = nil sc = nil a = nil collectgarbage()");
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        // "walk" is the only animation the tests put into the shared cache. The others, such as
        // 'hop' and 'run', go into a cache made with new.
        AnimationCache::getInstance()->removeAnimation("walk");
        LuaScreenTest::TearDown();
    }

    // As a member it outlives TearDown, and a test body can add files to it that scripts then find
    // by name, as is done with anims.plist.
    test::TempDir m_dir;
};

// ---- Section: sprite frame cache

TEST_F(LuaGxCachesTest, SheetTexturesFollowTheOverloadOrder)
{
    // The key is pasted in as Lua source, so callers pass it with its quotes, as in "'blue.png'".
    // rawequal compares identity: it is true only if the frame and the texture cache hand the
    // script the very same object.
    const char* sameTexture = "return tostring(rawequal(c:getSpriteFrame('a'):getTexture(), "
                              "d:getTextureCache():getTextureForKey(%s)))";
    auto texIs = [&](const std::string& key) {
        // The template takes about 100 characters, which leaves room for the short keys used here.
        // snprintf would cut a much longer key and leave a snippet that does not parse.
        char code[256];
        std::snprintf(code, sizeof code, sameTexture, key.c_str());
        return outcome(code);
    };
    run("c:addSpriteFrames('sheet.plist')");
    EXPECT_EQ(texIs("'blue.png'"), "true") << "one argument: the sheet's own texture";
    // The old frames are removed first, so the 'a' that is looked up next can only come from this
    // load and not from the previous one.
    run("c:removeSpriteFrames() c:addSpriteFrames('sheet.plist', 'green.png')");
    EXPECT_EQ(texIs("'green.png'"), "true") << "a string: that texture file";
    run("c:removeSpriteFrames() c:addSpriteFrames('sheet.plist', tex)");
    EXPECT_EQ(texIs("'red.png'"), "true") << "a texture object fails the string trial and is taken as it is";
    // The rows share one cache and depend on their order. The last load used tex, so once 'a' is
    // removed by name, removal by texture still finds 'b'. The text load then brings 'a' back, and
    // the same text serves to remove it again.
    expectRows({
        {"return tostring(c:isSpriteFramesWithFileLoaded('sheet.plist')) .. ' ' .. tostring(c:getSpriteFrame('z'))",
         "true nil"},
        {"c:removeSpriteFrameByName('a') return tostring(c:getSpriteFrame('a')) .. ' ' .. "
         "tolua.type(c:getSpriteFrame('b'))",
         "nil gx.SpriteFrame"},
        {"c:removeSpriteFramesFromTexture(tex) return tostring(c:getSpriteFrame('b'))", "nil"},
        {"c:addSpriteFramesWithFileContent(sheetText, tex) return tolua.type(c:getSpriteFrame('a'))",
         "gx.SpriteFrame"},
        {"c:removeSpriteFramesFromFileContent(sheetText) return tostring(c:getSpriteFrame('a'))", "nil"},
        {"c:addSpriteFrame(gx.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 1, height = 1}), 'one') "
         "return tolua.type(c:getSpriteFrame('one')) .. ' ' .. tostring(c:init())",
         "gx.SpriteFrame true"},
    });
}

// The expected errors name addSpriteFramesWithFile and getSpriteFrameByName although the scripts
// call addSpriteFrames and getSpriteFrame. The first row checks that the longer names are not
// callable from Lua.
TEST_F(LuaGxCachesTest, RenamedEntriesAndNullObjectsRaiseTheEngineMethodsTexts)
{
    // The capture must exist before the rows run, because the line searched for at the end is
    // logged while one of them is refused.
    test::LogCapture log;
    // Counts leave out the receiver: ('sheet.plist', 'green.png', 1) is reported as 3. The space
    // and newline at the end belong to the expected texts.
    expectRows({
        {"return tostring(c.addSpriteFramesWithFile) .. ' ' .. tostring(c.getSpriteFrameByName) .. ' ' .. "
         "tostring(gx.SpriteFrameCache.new) .. ' ' .. tostring(gx.AnimationCache.addAnimationsWithFile)",
         "nil nil nil nil"},
        {"c:addSpriteFrames('sheet.plist', 'green.png', 1)",
         "gx.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 3, was expecting 2 \n"},
        // No trial takes a table: the count text, as for a count no trial has.
        {"c:addSpriteFrames({}, 'x')",
         "gx.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 2, was expecting 2 \n"},
        {"c:getSpriteFrame()",
         "gx.SpriteFrameCache:getSpriteFrameByName has wrong number of arguments: 0, was expecting 1 \n"},
        {"c:getSpriteFrame({})", "invalid arguments in function 'lua_gx_SpriteFrameCache_getSpriteFrameByName'"},
        {"gx.AnimationCache:getInstance():addAnimations()",
         "gx.AnimationCache:addAnimationsWithFile has wrong number of arguments: 0, was expecting 1 \n"},
        // Null objects never reach the engine.
        {"c:addSpriteFramesWithFileContent(sheetText, nil)",
         "invalid arguments in function 'lua_gx_SpriteFrameCache_addSpriteFramesWithFileContent'"},
        {"c:addSpriteFrame(nil, 'x')", "invalid arguments in function 'lua_gx_SpriteFrameCache_addSpriteFrame'"},
        {"c:removeSpriteFramesFromTexture(nil)",
         "invalid arguments in function 'lua_gx_SpriteFrameCache_removeSpriteFramesFromTexture'"},
        {"gx.ParallaxNode:create():addChild(nil, 0, {x = 1, y = 1}, {x = 0, y = 0})",
         "invalid arguments in function 'lua_gx_ParallaxNode_addChild'"},
    });
    // The script's error says only that arguments are invalid, while the log names the argument
    // and the broken rule. Numbering starts after the receiver, so in addSpriteFrame(nil, 'x') the
    // nil is argument 1.
    EXPECT_NE(log.text().find("lua_gx_SpriteFrameCache_addSpriteFrame: argument 1 is refused (nonnull)"),
              std::string::npos)
        << log.text();
}

TEST_F(LuaGxCachesTest, ADestroyedCacheCutsOffTheObjectsScriptsKept)
{
    // Both caches are filled first, so that a nil from a fresh instance later proves it is new and
    // not the old one handed out again.
    run("c:addSpriteFrames('sheet.plist') a = gx.AnimationCache:getInstance() "
        "a:addAnimation(gx.Animation:create(), 'walk')");
    // The order matters: destroyInstance returns the class table itself, then the kept object must
    // fail with a 'cobj' error, and only then is a new instance fetched and compared with the old
    // one.
    expectRows({
        {"return tostring(rawequal(gx.SpriteFrameCache:destroyInstance(), gx.SpriteFrameCache))", "true"},
        {"return c:getSpriteFrame('a')", "invalid 'cobj' in function 'lua_gx_SpriteFrameCache_getSpriteFrameByName'"},
        {"return c:addSpriteFrames('sheet.plist')",
         "invalid 'cobj' in function 'lua_gx_SpriteFrameCache_addSpriteFramesWithFile'"},
        {"local fresh = gx.SpriteFrameCache:getInstance() "
         "return tostring(rawequal(fresh, c)) .. ' ' .. tostring(fresh:getSpriteFrame('a'))",
         "false nil"},
        {"return tostring(rawequal(gx.AnimationCache:destroyInstance(), gx.AnimationCache))", "true"},
        {"return a:getAnimation('walk')", "invalid 'cobj' in function 'lua_gx_AnimationCache_getAnimation'"},
        {"return tostring(gx.AnimationCache:getInstance():getAnimation('walk'))", "nil"},
    });
}

// ---- Section: animation cache

TEST_F(LuaGxCachesTest, AnimationsByNameFileAndDictionary)
{
    // The sheet is loaded first because the animations below refer to its frames by name. new
    // gives a cache apart from the singleton, which the rows below rely on.
    run("c:addSpriteFrames('sheet.plist') a = gx.AnimationCache:new()");
    m_dir.write("anims.plist", test::plist("<key>animations</key><dict><key>walk</key><dict><key>frames</key><array>"
                                           "<string>a</string><string>b</string></array>" +
                                           key("delay", "real", "0.5") + "</dict></dict>"));
    // The third row swaps the arguments, so a string stands where the animation belongs and the
    // call is refused. Removing '' is allowed and does nothing visible. The plist lists frames 'a'
    // and 'b', hence the count of 2.
    expectRows({
        {"local anim = gx.Animation:create() a:addAnimation(anim, 'hop') "
         "return tostring(rawequal(a:getAnimation('hop'), anim)) .. ' ' .. tostring(a:init())",
         "true true"},
        // A cache of one's own, not the singleton.
        {"return tostring(gx.AnimationCache:getInstance():getAnimation('hop'))", "nil"},
        {"a:addAnimation('hop', gx.Animation:create())",
         "invalid arguments in function 'lua_gx_AnimationCache_addAnimation'"},
        {"a:removeAnimation('hop') a:removeAnimation('') return tostring(a:getAnimation('hop'))", "nil"},
        {"gx.AnimationCache:getInstance():addAnimations('anims.plist') "
         "return #gx.AnimationCache:getInstance():getAnimation('walk'):getFrames()",
         "2"},
    });
    // Properties that name neither a format nor sheets: the first format, with the frames already cached.
    const Row dictionaries[] = {
        {"a:addAnimationsWithDictionary({properties = {}, animations = {run = {frames = {'a', 'b'}, delay = 0.1}}}, "
         "'anims.plist') return #a:getAnimation('run'):getFrames()",
         "2"},
        {"a:addAnimationsWithDictionary({properties = {format = 2}, animations = {jump = {frames = "
         "{{spriteframe = 'a', delayUnits = 1}}, delayPerUnit = 0.1}}}, 'anims.plist') "
         "return #a:getAnimation('jump'):getFrames()",
         "1"},
        {"a:addAnimationsWithDictionary({properties = {format = 3}, animations = {skip = {frames = {'a'}, "
         "delay = 0.1}}}, 'anims.plist') return tostring(a:getAnimation('skip'))",
         "nil"},
    };
    // Format 2 describes each frame as a table with its own delayUnits, so one entry gives one
    // frame. Format 3 raises no error, but its animation is not added and the lookup gives nil.
    for (const auto& row : dictionaries)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
}

// ---- Section: sprite batch node

TEST_F(LuaGxCachesTest, BatchCapacitiesAndFailedCreation)
{
    // Each snippet must leave its batch in the global b, where the loop picks it up. A capacity
    // that is omitted or 0 ends up as 29, while 50, 7 and 3 are kept as given.
    struct Case
    {
        const char* create;
        ssize_t capacity;
    } cases[] = {
        {"b = gx.SpriteBatchNode:create('red.png')", 29},
        {"b = gx.SpriteBatchNode:create('red.png', 50)", 50},
        {"b = gx.SpriteBatchNode:create('red.png', 0)", 29},
        {"b = gx.SpriteBatchNode:createWithTexture(tex, 7)", 7},
        {"b = gx.SpriteBatchNode:new() assert(b:initWithFile('red.png'))", 29},
        {"b = gx.SpriteBatchNode:new() assert(b:initWithTexture(tex, 3))", 3},
    };
    for (const Case& c : cases) {
        run(c.create);
        auto* batch = global<SpriteBatchNode>("b");
        // These two checks stop the test, since the pointers are dereferenced right after them.
        ASSERT_NE(batch, nullptr) << c.create;
        ASSERT_NE(batch->getTextureAtlas(), nullptr) << c.create;
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), c.capacity) << c.create;
    }
    // The two count texts end differently: create has the newline before the space,
    // initWithTexture the space before the newline. On a missing file or null texture the create
    // functions give nil, while an init method gives false.
    expectRows({
        {"gx.SpriteBatchNode:create('red.png', 50, 1)",
         "gx.SpriteBatchNode:create has wrong number of arguments: 3, was expecting 1\n "},
        {"gx.SpriteBatchNode:new():initWithTexture()",
         "gx.SpriteBatchNode:initWithTexture has wrong number of arguments: 0, was expecting 1 \n"},
        {"return tostring(gx.SpriteBatchNode:create('missing.png')) .. ' ' .. "
         "tostring(gx.SpriteBatchNode:createWithTexture(nil)) .. ' ' .. "
         "tostring(gx.SpriteBatchNode:new():initWithTexture(nil))",
         "nil nil false"},
        // Without an atlas there is no texture and nothing to draw into.
        {"local n = gx.SpriteBatchNode:new() n:increaseAtlasCapacity() n:reserveCapacity(10) "
         "return tostring(n:getTexture()) .. ' ' .. tostring(n:getTextureAtlas())",
         "nil nil"},
    });
}

TEST_F(LuaGxCachesTest, OwnAtlasChangesNoCountAndAnotherIsKept)
{
    // gx.TextureAtlas has no generated class yet: registered here so atlases can reach the script.
    tolua_module(L, nullptr, 0);
    // A null name opens the global table and "gx" the table inside it. Each begin needs its
    // matching end, or the Lua stack is left unbalanced.
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx");
    // Naming gx.Ref as the parent is what lets the rows call getReferenceCount on an atlas.
    registerLuaClass<TextureAtlas>(L, "gx.TextureAtlas", "TextureAtlas", "gx.Ref");
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Setting the atlas the batch already holds must leave its count as it was. A different atlas
    // gains exactly one reference, the batch's own. Without an atlas the batch has no texture to
    // report either.
    expectRows({
        {"b = gx.SpriteBatchNode:create('red.png') local own = b:getTextureAtlas() "
         "local before = own:getReferenceCount() b:setTextureAtlas(own) "
         "return tolua.type(own) .. ' ' .. tostring(own:getReferenceCount() == before)",
         "gx.TextureAtlas true"},
        {"local other = gx.SpriteBatchNode:create('blue.png'):getTextureAtlas() local count = other:getReferenceCount() "
         "b:setTextureAtlas(other) "
         "return tostring(rawequal(b:getTextureAtlas(), other)) .. ' ' .. (other:getReferenceCount() - count)",
         "true 1"},
        {"b:setTextureAtlas(nil) return tostring(b:getTextureAtlas()) .. ' ' .. tostring(b:getTexture())", "nil nil"},
    });
}

TEST_F(LuaGxCachesTest, BatchEntriesKeepTheTreeAndAtlasWhole)
{
    // The batch starts with s as its only child, at index 0 in both the child list and the atlas.
    // The rows below count from there.
    run("b = gx.SpriteBatchNode:create('red.png') s = gx.Sprite:createWithTexture(tex) b:addChild(s)");
    // State carries over from row to row: t raises the count to 2, and removing index 1 takes t
    // away again and leaves s. For a nil sprite, rebuildIndexInOrder hands back the index it was
    // given, here 4, and lowestAtlasIndexInChild gives -1. The last removal must also clear the
    // batch that s points to.
    expectRows({
        // Out of range: nothing is removed.
        {"b:removeChildAtIndex(1, true) b:removeChildAtIndex(-1, true) return b:getChildrenCount()", "1"},
        {"local t = gx.Sprite:createWithTexture(tex) "
         "return tostring(rawequal(b:addSpriteWithoutQuad(t, 2, 9), b)) .. ' ' .. b:getChildrenCount()",
         "true 2"},
        {"b:removeChildAtIndex(1, true) return b:getChildrenCount()", "1"},
        // Null sprites change nothing.
        {"b:appendChild(nil) b:removeSpriteFromAtlas(nil) b:insertQuadFromSprite(nil, 0) "
         "return b:getChildrenCount() .. ' ' .. b:lowestAtlasIndexInChild(nil) .. ' ' .. "
         "b:atlasIndexForChild(nil, 0) .. ' ' .. b:rebuildIndexInOrder(nil, 4)",
         "1 -1 0 4"},
        {"return b:highestAtlasIndexInChild(s) .. ' ' .. s:getAtlasIndex()", "0 0"},
        {"b:setBlendFunc({src = 1, dst = 771}) local f = b:getBlendFunc() return f.src .. ' ' .. f.dst", "1 771"},
        {"b:setTexture(gx.Sprite:createWithTexture(tex):getTexture()) b:reorderBatch(true) "
         "return tostring(rawequal(b:getTexture(), tex))",
         "true"},
        {"b:removeChildAtIndex(0, true) return b:getChildrenCount() .. ' ' .. tostring(s:getBatchNode())", "0 nil"},
    });
}

TEST_F(LuaGxCachesTest, ASpriteTakesOnlyABatchThatDrawsIt)
{
    // s is deliberately not yet a child of b, although both use the red texture: a matching
    // texture alone does not make the batch acceptable.
    run("b = gx.SpriteBatchNode:create('red.png') s = gx.Sprite:createWithTexture(tex)");
    test::LogCapture log;
    // The same call is refused before b:addChild(s) and accepted after it. A second batch with the
    // same image is refused while s sits in b, and nil is accepted and detaches the sprite.
    expectRows({
        {"s:setBatchNode(b)", "invalid arguments in function 'lua_gx_Sprite_setBatchNode'"},
        {"return tostring(s:getBatchNode())", "nil"},
        {"b:addChild(s) s:setBatchNode(b) return tostring(rawequal(s:getBatchNode(), b))", "true"},
        {"s:setBatchNode(gx.SpriteBatchNode:create('red.png'))",
         "invalid arguments in function 'lua_gx_Sprite_setBatchNode'"},
        {"s:setBatchNode(nil) return tostring(s:getBatchNode())", "nil"},
    });
    // The log gives the rule that failed: the batch passed in must be the one holding the sprite
    // the method is called on.
    EXPECT_NE(log.text().find("lua_gx_Sprite_setBatchNode: argument 1 is refused (batchHoldingReceiver)"),
              std::string::npos)
        << log.text();
    // The refused batch goes away; the sprite must not point at it.
    run("t = gx.Sprite:createWithTexture(tex) t:retain() "
        "pcall(t.setBatchNode, t, gx.SpriteBatchNode:create('red.png')) collectgarbage()");
    // Clearing the pool drops the references it holds now instead of at a later frame, so a
    // pointer left in t would already be stale when it is read. The retain in the script keeps t
    // itself alive through this, and pcall lets that script run on past the refusal.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(outcome("return tostring(t:getBatchNode())"), "nil");
    // This balances the retain above. TearDown does not reset t, so it is dropped here.
    run("t:release() t = nil");
}

// ---- Section: drawn

TEST_F(LuaGxCachesTest, BatchAndParallaxMadeInScriptsDraw)
{
    // The sprite takes its texture from the batch itself, so the two match. The parallax child
    // gets a ratio of 0.5 and an offset of 40, and the node is moved to 16 only after the child is
    // added, so the movement has to reach the child when the frame is drawn.
    run("sc = gx.Scene:create() "
        "b = gx.SpriteBatchNode:create('red.png') s = gx.Sprite:createWithTexture(b:getTexture()) "
        "s:setPosition(16, 16) s:setScale(2) b:addChild(s) sc:addChild(b) "
        // Half the parallax node's movement on top of the offset: the child shows at 40 + 16 / 2.
        "p = gx.ParallaxNode:new() local g = gx.Sprite:createWithTexture(d:getTextureCache():addImage('green.png')) "
        "p:addChild(g, 0, {x = 0.5, y = 0.5}, {x = 40, y = 40}) p:setPosition(16, 16) sc:addChild(p) "
        "d:runWithScene(sc)");
    m_screen->drawFrame();
    EXPECT_EQ(test::readPixel(16, 16), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(test::readPixel(48, 48), (std::array<int, 4>{0, 255, 0, 255}));
    // With the ratio ignored the child would sit at 40 + 16 = 56 and this pixel would be green. At
    // 48 the 8-pixel sprite does not reach it, so the black background shows.
    EXPECT_EQ(test::readPixel(56, 56), (std::array<int, 4>{0, 0, 0, 255}));
    // The parallax node wants all four arguments, so the short addChild(child) form is refused
    // here. The cleanup flag has no default either.
    expectRows({
        {"p:addChild(gx.Node:create())", "gx.ParallaxNode:addChild has wrong number of arguments: 1, was expecting 4 \n"},
        {"p:removeAllChildrenWithCleanup()",
         "gx.ParallaxNode:removeAllChildrenWithCleanup has wrong number of arguments: 0, was expecting 1 \n"},
    });
    // Once the child is gone, a new frame must show the background at 48, which proves that the
    // green pixel came from the parallax layer.
    run("p:removeAllChildrenWithCleanup(true)");
    m_screen->drawFrame();
    EXPECT_EQ(test::readPixel(48, 48), (std::array<int, 4>{0, 0, 0, 255}));
}

} // namespace
} // namespace gx
