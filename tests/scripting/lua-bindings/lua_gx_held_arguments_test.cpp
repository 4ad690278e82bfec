// An entry holds every object it reads from its receiver and arguments until it returns: a later argument's
// metamethod that lets the object go (the only holder removes it) must not leave the entry working on freed memory.
#include "tests/files/file_test_support.h"
#include "tests/particles/particle_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

class LuaGxHeldArgumentsTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(480, 320));
        m_dir.write("spot.png", test::solidPng(8, 8, 255, 255, 255, 255));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // letGo(f): a table whose every field, when first read, runs f (which lets an object go) and reads 2.
        run("function letGo(f) return setmetatable({}, {__index = function() if f then f() f = nil end "
            "return 2 end}) end");
    }

    void TearDown() override
    {
        run("h = nil letGo = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    test::TempDir m_dir;
};

TEST_F(LuaGxHeldArgumentsTest, Issue164_AnObjectAnEntryReadLivesUntilTheEntryReturns)
{
    const struct
    {
        const char* what;
        const char* makes;  // h: an object only the engine holds once the frame's pool is emptied
        const char* calls;  // the entry, given an argument that lets h go while it converts
        const char* answer; // what the call answers, h having lived through it (a receiver goes as it returns)
        const char* after;  // h, once the entry let go of it
        const char* gone;
    } cases[] = {
        {"a generated static entry's first argument", "h = d:getTextureCache():addImage('spot.png')",
         "local s = gx.Sprite:createWithTexture(h, letGo(function() d:getTextureCache():removeAllTextures() end)) "
         "return tolua.type(s) .. ' ' .. s:getTexture():getPixelsWide()",
         "gx.Sprite 8", "return h:getPixelsWide()", "invalid 'cobj' in function 'lua_gx_Texture2D_getPixelsWide'"},
        {"a generated static entry's node argument", "h = gx.Node:create() scene:addChild(h)",
         "local follow = gx.Follow:create(h, letGo(function() h:removeFromParent() end)) "
         "return tolua.type(follow) .. ' ' .. tostring(h:getParent())",
         "gx.Follow nil", "return tostring(h:getParent())",
         "invalid 'cobj' in function 'lua_gx_Node_getParent'"},
        {"a generated method's receiver", "h = gx.Node:create() scene:addChild(h)",
         "return tostring(rawequal(h:setPosition(letGo(function() h:removeFromParent() end)), h))", "true",
         "return h:getPositionX()", "invalid 'cobj' in function 'lua_gx_Node_getPositionX'"},
        {"a hand-written method's receiver", "h = gx.Node:create() scene:addChild(h)",
         "return tostring(rawequal(h:setContentSize(letGo(function() h:removeFromParent() end)), h))", "true",
         "return h:getContentSize().width", "invalid 'cobj' in function 'lua_gx_Node_getContentSize'"},
        {"a hand-written entry's object argument", "h = gx.Node:create() scene:addChild(h)",
         "local view = gx.TableView:create(letGo(function() h:removeFromParent() end), h) "
         "return tolua.type(view) .. ' ' .. view:getViewSize().width",
         "gx.TableView 2", "return tostring(h:getParent())", "invalid 'cobj' in function 'lua_gx_Node_getParent'"},
    };
    for (const auto& c : cases) {
        runSceneGlobal();
        run(c.makes);
        m_screen->drawFrame();
        EXPECT_EQ(outcome(c.calls), c.answer) << c.what;
        m_screen->drawFrame();
        EXPECT_EQ(outcome(c.after), c.gone) << c.what;
        run("h = nil");
    }
}

} // namespace
} // namespace gx
