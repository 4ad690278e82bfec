// Entries of the gx module that store an object a script hands in, each given a fresh object nothing else holds:
// once Lua and the autorelease pool let it go, frames, touches and the entry's getters must find it held, forgotten
// or never taken (the entry refused it with a Lua error).
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/files/file_utils.h"
#include "gx/base/math/vec2.h"
#include "gx/platform/gl_view.h"
#include "tests/files/file_test_support.h"
#include "tests/particles/particle_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
namespace {

class LuaGxStoredObjectsTest : public test::LuaScreenTest
{
protected:
    // An entry storing a fresh object into the holder h (kept by the scene or by the script), the outcome of that
    // call, then reads through the entry's getters once the object could have gone, and their outcome.
    struct StoredRow
    {
        const char* stores;
        const char* stored;
        const char* reads;
        const char* read;
    };

    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(480, 320));
        m_dir.write("spot.png", test::solidPng(8, 8, 255, 255, 255, 255));
        m_dir.write("spot.plist",
                    test::plistFile(test::basicEmitter(10) + test::plistString("textureFileName", "spot.png")));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // A touch listener bound to a node puts it in the dispatcher's scene-graph sort.
        run("img = 'spot.png' plist = 'spot.plist' "
            "function watchTouches(node) local l = gx.EventListenerTouchOneByOne:create() "
            "l:registerScriptHandler(function() return true end, 40) "
            "d:getEventDispatcher():addEventListenerWithSceneGraphPriority(l, node) end");
    }

    void TearDown() override
    {
        run("h = nil sb = nil scene = nil img = nil plist = nil watchTouches = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    // Both Lua passes, then frames: each frame empties the autorelease pool.
    void letGo()
    {
        run("collectgarbage() collectgarbage()");
        for (int frame = 0; frame < 3; ++frame)
            m_screen->drawFrame();
    }

    // A finger down, moved and up across the middle of the screen, as the device hands it over.
    static void swipe()
    {
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        intptr_t id = 1;
        const Vec2 points[] = {director->convertToUI(Vec2(240, 160)), director->convertToUI(Vec2(250, 170)),
                               director->convertToUI(Vec2(260, 180))};
        float x = points[0].x;
        float y = points[0].y;
        view->handleTouchesBegin(1, &id, &x, &y);
        x = points[1].x;
        y = points[1].y;
        view->handleTouchesMove(1, &id, &x, &y);
        x = points[2].x;
        y = points[2].y;
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    // Each row stored in a running scene, then let go, touched and drawn before its reads.
    void expectRowsKeepNothing(const std::vector<StoredRow>& rows)
    {
        for (const StoredRow& row : rows) {
            runSceneGlobal();
            EXPECT_EQ(outcome(row.stores), row.stored) << row.stores;
            letGo();
            swipe();
            m_screen->drawFrame();
            EXPECT_EQ(outcome(row.reads), row.read) << row.reads;
            run("h = nil sb = nil");
            letGo();
        }
    }

    test::TempDir m_dir;
};

TEST_F(LuaGxStoredObjectsTest, Issue159_NoEntryKeepsAnObjectNothingHolds)
{
    const std::vector<StoredRow> rows = {
        // A parent is only the node whose children hold this one.
        {"h = gx.Node:create() h:setPosition(240, 160) scene:addChild(h) watchTouches(h) "
         "h:setParent(gx.Node:create())",
         "invalid arguments in function 'lua_gx_Node_setParent'",
         "return tostring(rawequal(h:getParent(), scene)) .. ' ' .. h:convertToWorldSpace({x = 0, y = 0}).x", "true 240"},
        {"h = gx.Node:create() scene:addChild(h) watchTouches(h) h:setParent(nil)",
         "invalid arguments in function 'lua_gx_Node_setParent'", "return tostring(rawequal(h:getParent(), scene))",
         "true"},
        {"local g = gx.NodeGrid:create() scene:addChild(g) h = gx.Node:create() g:addChild(h) watchTouches(h) "
         "h:setParent(gx.NodeGrid:create())",
         "invalid arguments in function 'lua_gx_Node_setParent'",
         "return tostring(rawequal(h:getParent():getParent(), scene))", "true"},
        {"h = gx.Node:create() scene:addChild(h) h:setParent(scene) return tostring(rawequal(h:getParent(), scene))",
         "true", "return h:getNodeToWorldTransform()[13]", "0"},
        // A particle system's batch node is the batch that holds it.
        {"h = gx.ParticleSystemQuad:create(plist) scene:addChild(h) "
         "h:setBatchNode(gx.ParticleBatchNode:create(img, 10))",
         "invalid arguments in function 'lua_gx_ParticleSystem_setBatchNode'", "return tostring(h:getBatchNode())",
         "nil"},
        {"local b = gx.ParticleBatchNode:create(img, 10) scene:addChild(b) h = gx.ParticleSystemQuad:create(plist) "
         "b:addChild(h) h:setBatchNode(nil) h:setBatchNode(b) return tostring(rawequal(h:getBatchNode(), b))",
         "true", "return tostring(rawequal(h:getBatchNode(), h:getParent()))", "true"},
        {"h = gx.Sprite:create(img) scene:addChild(h) h:setBatchNode(gx.SpriteBatchNode:create(img))",
         "invalid arguments in function 'lua_gx_Sprite_setBatchNode'", "return tostring(h:getBatchNode())", "nil"},
        // A sprite stamped into a batch's atlas by hand follows the batch to its next atlas.
        {"h = gx.Sprite:create(img) h:setPosition(240, 160) scene:addChild(h) "
         "sb = gx.SpriteBatchNode:create(img, 4) sb:retain() sb:insertQuadFromSprite(h, 0) sb:setTextureAtlas(nil) "
         "return tostring(rawequal(h:getBatchNode(), sb))",
         "true",
         "h:setTextureRect({x = 0, y = 0, width = 2, height = 2}) h:setPosition(3, 3) sb:release() sb = nil "
         "return tostring(h:getTextureAtlas())",
         "nil"},
        // Menu items hold the nodes they show, also once a script takes them out of the children.
        {"local m = gx.Menu:create() scene:addChild(m) h = gx.MenuItemLabel:create(gx.Sprite:create(img)) "
         "m:addChild(h) h:getLabel():removeFromParent() h:setLabel(gx.Sprite:create(img)) "
         "h:getLabel():removeFromParent() return h:getChildrenCount()",
         "0",
         "h:setEnabled(false) return tostring(h:getLabel() ~= nil) .. ' ' .. tostring((pcall(h.setString, h, 'b')))",
         "true false"},
        {"local m = gx.Menu:create() scene:addChild(m) "
         "h = gx.MenuItemSprite:create(gx.Sprite:create(img), gx.Sprite:create(img), gx.Sprite:create(img)) "
         "m:addChild(h) h:getSelectedImage():removeFromParent() h:getDisabledImage():removeFromParent() "
         "h:setNormalImage(gx.Sprite:create(img)) h:getNormalImage():removeFromParent() return h:getChildrenCount()",
         "0",
         "h:selected() h:setEnabled(false) h:setEnabled(true) h:unselected() "
         "return tostring(h:getNormalImage() ~= nil and h:getSelectedImage() ~= nil and h:getDisabledImage() ~= nil)",
         "true"},
        // An action forgets a node that goes, however a script moved its targets.
        {"h = gx.MoveBy:create(1, {x = 1, y = 1}) h:retain() h:startWithTarget(gx.Node:create()) return 'started'",
         "started", "h:update(0.5) local target = h:getTarget() h:release() return tostring(target)", "nil"},
        {"h = gx.Waves3D:create(1, {width = 4, height = 4}, 1, 1) h:retain() h:startWithTarget(gx.NodeGrid:create()) "
         "h:setTarget(nil) h:setOriginalTarget(nil) return 'started'",
         "started", "h:update(0.5) local grid = h:getGrid() h:release() return tostring(grid)", "nil"},
        {"h = gx.ShakyTiles3D:create(1, {width = 4, height = 4}, 2, false) h:retain() "
         "h:startWithTarget(gx.NodeGrid:create()) h:setTarget(scene) h:setOriginalTarget(scene) return 'started'",
         "started", "h:update(0.5) local grid = h:getGrid() h:release() return tostring(grid)", "nil"},
        {"h = gx.ActionTween:create(1, 'x', 0, 1) h:retain() h:startWithTarget(gx.ScrollView:create()) "
         "return 'started'",
         "started", "h:update(0.5) local target = h:getTarget() h:release() return tostring(target)", "nil"},
        {"h = gx.ProgressTo:create(1, 50) h:retain() h:startWithTarget(gx.ProgressTimer:create(gx.Sprite:create(img))) "
         "return 'started'",
         "started", "h:update(0.5) local target = h:getTarget() h:release() return tostring(target)", "nil"},
        {"local timer = gx.ProgressTimer:create(gx.Sprite:create(img)) scene:addChild(timer) "
         "h = gx.ProgressFromTo:create(1, 0, 100) h:retain() h:startWithTarget(timer) h:setTarget(gx.Node:create()) "
         "h:update(0.5) return timer:getPercentage()",
         "0", "h:update(0.5) local target = h:getTarget() h:release() return tostring(target)", "nil"},
        {"h = gx.Node:create() scene:addChild(h) h:runAction(gx.TargetedAction:create(gx.Node:create(), "
         "gx.MoveBy:create(1, {x = 1, y = 1}))) return h:getNumberOfRunningActions()",
         "1", "return h:getNumberOfRunningActions()", "1"},
        {"h = gx.Node:create() scene:addChild(h) h:runAction(gx.Follow:create(gx.Node:create())) return 'running'",
         "running", "return h:getNumberOfRunningActions()", "0"},
        // Held while stored.
        {"h = gx.ClippingNode:create(gx.DrawNode:create()) scene:addChild(h) h:setStencil(gx.Sprite:create(img)) "
         "return 'set'",
         "set", "return tostring(h:getStencil() ~= nil)", "true"},
        {"h = gx.ProgressTimer:create(gx.Sprite:create(img)) h:setPosition(240, 160) scene:addChild(h) "
         "h:setSprite(gx.Sprite:create(img)) return 'set'",
         "set", "h:setPercentage(50) return tostring(h:getSprite() ~= nil)", "true"},
        {"h = gx.NodeGrid:create() scene:addChild(h) h:setTarget(gx.Sprite:create(img)) return 'set'", "set",
         "return h:getChildrenCount()", "0"},
        {"d:setNotificationNode(gx.Sprite:create(img)) return 'set'", "set", "d:setNotificationNode(nil) return 'gone'",
         "gone"},
        // Forgotten when it goes.
        {"h = gx.Component:create() h:retain() h:setOwner(gx.Node:create())",
         "invalid arguments in function 'lua_gx_Component_setOwner'",
         "local owner = h:getOwner() h:release() return tostring(owner)", "nil"},
        {"h = gx.Camera:create() h:retain() h:setScene(gx.Scene:create()) return 'set'", "set",
         "h:setDepth(2) h:release() return 'released'", "released"},
        {"h = gx.GLProgramState:getOrCreateWithGLProgramName('ShaderPositionTextureColor') "
         "h:setNodeBinding(gx.Node:create()) return 'bound'",
         "bound", "return tostring(h:getNodeBinding())", "nil"},
        {"h = gx.Technique:create(gx.Material:createWithGLStateProgram("
         "gx.GLProgramState:getOrCreateWithGLProgramName('ShaderPositionTextureColor'))) h:retain() return 'made'",
         "made", "local top = h:getTopmost(nil) h:release() return tostring(rawequal(top, h))", "true"},
        {"local l = gx.EventListenerTouchOneByOne:create() l:registerScriptHandler(function() return true end, 40) "
         "d:getEventDispatcher():addEventListenerWithSceneGraphPriority(l, gx.Node:create()) return 'listening'",
         "listening", "return 'touched'", "touched"},
    };
    expectRowsKeepNothing(rows);
}

// Links set by a second road: an event a script builds.
TEST_F(LuaGxStoredObjectsTest, Issue164_LinksSetByASecondRoadKeepNoObjectNothingHolds)
{
    const std::vector<StoredRow> rows = {
        // An event holds the widgets it names.
        {"h = gx.EventFocus:new(gxui.Widget:create(), gxui.Button:create()) h:retain() return 'made'", "made",
         "local seen local l = gx.EventListenerFocus:create() l:registerScriptHandler(function(lost, got) "
         "seen = tolua.type(lost) .. ' ' .. tolua.type(got) end) "
         "d:getEventDispatcher():addEventListenerWithFixedPriority(l, 1) d:getEventDispatcher():dispatchEvent(h) "
         "d:getEventDispatcher():removeEventListener(l) h:release() return seen",
         "gxui.Widget gxui.Button"},
        {"h = gx.EventFocus:new(nil, gxui.Widget:create()) h:retain() return 'made'", "made",
         "local seen local l = gx.EventListenerFocus:create() l:registerScriptHandler(function(lost, got) "
         "seen = tostring(lost) .. ' ' .. tolua.type(got) end) "
         "d:getEventDispatcher():addEventListenerWithFixedPriority(l, 1) d:getEventDispatcher():dispatchEvent(h) "
         "d:getEventDispatcher():removeEventListener(l) h:release() return seen",
         "nil gxui.Widget"},
    };
    expectRowsKeepNothing(rows);
}

} // namespace
} // namespace gx
