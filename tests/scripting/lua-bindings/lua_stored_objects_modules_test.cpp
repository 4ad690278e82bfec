// Entries of the studio, widget, extension and updater modules that store an object a script hands in: each is
// given a fresh object nothing else holds, the objects are collected and the pool drained, frames drawn and touches
// sent, and then the entries' getters run. None reads a freed object; a stored link that would lie is refused.
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/files/file_utils.h"
#include "gx/platform/gl_view.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/loader/scene_reader.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/studio/armature_fixture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
namespace {

class LuaStoredModuleObjectsTest : public test::LuaScreenTest
{
protected:
    /** A snippet that stores a fresh object (it may leave a function `check` for later), the outcome it gives, and
     *  the outcome of `check` once the objects were collected and frames drawn ("" when it leaves none). */
    struct Row
    {
        std::string snippet;
        std::string expected;
        std::string afterwards;
    };

    void TearDown() override
    {
        if (!IsSkipped())
            run("checks = nil check = nil collectgarbage()");
        studio::SceneReader::destroyInstance();
        studio::ArmatureDataManager::destroyInstance();
        SpriteFrameCache::destroyInstance();
        LuaScreenTest::TearDown();
    }

    // Fingers down, along and up over the screen, as the device hands them over.
    void touchAround()
    {
        GLView* view = Director::getInstance()->getOpenGLView();
        intptr_t ids[3] = {1, 2, 3};
        float xs[3] = {240, 40, 400};
        float ys[3] = {160, 40, 280};
        view->handleTouchesBegin(3, ids, xs, ys);
        for (float& x : xs)
            x += 5;
        view->handleTouchesMove(3, ids, xs, ys);
        view->handleTouchesEnd(3, ids, xs, ys);
    }

    // The pool drained and Lua's garbage collected: only the scene and what the entries hold keep anything.
    void collectAndDraw()
    {
        run("collectgarbage() collectgarbage()");
        for (int frame = 0; frame < 3; ++frame) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            m_screen->drawFrame();
        }
    }

    // The hero armature and a scene file in the search paths, a running scene and the table of checks.
    void prepareFiles()
    {
        m_files.write("hero.json", test::heroJson("1.2"));
        m_files.write("hero.plist", test::heroPlist());
        m_files.write("hero.png", test::rgbaPng(8, 8, [](int, int) { return Color4B::WHITE; }));
        m_files.write("scene.json", R"({"classname": "GXNode", "objecttag": 1, "gameobjects": [
        {"classname": "GXNode", "name": "child", "objecttag": 4}]})");
        FileUtils::getInstance()->setSearchPaths({m_files.path()});
        runSceneGlobal();
        run("gxs.ArmatureDataManager:getInstance():addArmatureFileInfo('hero.json') checks = {}");
    }

    // Each row's snippet, then collection, frames and touches, then each row's check.
    void expectRowsKeepNothing(const std::vector<Row>& rows)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            run("check = nil");
            EXPECT_EQ(outcome(rows[i].snippet), rows[i].expected) << rows[i].snippet;
            run("checks[" + std::to_string(i + 1) + "] = check");
        }
        collectAndDraw();
        touchAround();
        collectAndDraw();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].afterwards.empty())
                continue;
            EXPECT_EQ(outcome("return checks[" + std::to_string(i + 1) + "]()"), rows[i].afterwards)
                << rows[i].snippet;
        }
        touchAround();
        collectAndDraw();
    }

    test::TempDir m_files;
};

TEST_F(LuaStoredModuleObjectsTest, Issue159_EntriesKeepNoObjectNothingHolds)
{
    GX_REQUIRE_GL(openScreen(480, 320));
    prepareFiles();

    const std::vector<Row> rows = {
        // A timeline node keeps its root only as a child and forgets it when it leaves; it forgets its action when
        // the action ends.
        {"local t = gxs.ActionTimelineNode:create(gx.Node:create(), nil) scene:addChild(t) "
         "check = function() return tolua.type(t:getRoot()) end t:setRoot(gx.Node:create())",
         "invalid arguments in function 'lua_gx_studio_ActionTimelineNode_setRoot'", "gx.Node"},
        {"local t = gxs.ActionTimelineNode:create(gx.Node:create(), nil) scene:addChild(t) "
         "local other = gx.Node:create() t:addChild(other) t:setRoot(other) other:removeFromParent() "
         "check = function() return tostring(t:getRoot()) end return tostring(t:getRoot())",
         "nil", "nil"},
        {"local t = gxs.ActionTimelineNode:create(gx.Node:create(), nil) scene:addChild(t) t:removeAllChildren() "
         "check = function() return tostring(t:getRoot()) end return tostring(t:getRoot())",
         "nil", "nil"},
        {"local t = gxs.ActionTimelineNode:create(gx.Node:create(), gxs.ActionTimeline:create()) scene:addChild(t) "
         "t:setActionTimeline(gxs.ActionTimeline:create()) "
         "check = function() return tostring(t:getActionTimeline()) end return tolua.type(t:getActionTimeline())",
         "gxs.ActionTimeline", "nil"},
        // A timeline's action and a frame's timeline are back links: only what lists the receiver.
        {"local tl = gxs.Timeline:create() tl:retain() gxs.ActionTimeline:create():addTimeline(tl) "
         "check = function() local r = tostring(tl:getActionTimeline()) tl:release() return r end "
         "tl:setActionTimeline(gxs.ActionTimeline:create())",
         "invalid arguments in function 'lua_gx_studio_Timeline_setActionTimeline'", "nil"},
        {"local f = gxs.EventFrame:create() f:retain() "
         "check = function() local r = tostring(f:getTimeline()) f:release() return r end "
         "f:setTimeline(gxs.Timeline:create())",
         "invalid arguments in function 'lua_gx_studio_Frame_setTimeline'", "nil"},
        {"local tl = gxs.Timeline:create() tl:retain() local f = gxs.PositionFrame:create() tl:addFrame(f) "
         "tl:setNode(gx.Node:create()) check = function() local r = tolua.type(tl:getNode()) .. ' ' .. "
         "tolua.type(f:getNode()) tl:gotoFrame(0) tl:release() return r end",
         "nil", "gx.Node gx.Node"},
        // An armature's animation keeps playing a bone that left, and a movement whose animation data went while
        // a bone's tween plays a track of another movement of it.
        {"local a = gxs.Armature:create('hero') scene:addChild(a) a:getAnimation():play('walk') a:update(0.1) "
         "a:removeBone(a:getBone('arm'), false) "
         "check = function() a:update(0.1) return a:getAnimation():getCurrentMovementID() end",
         "nil", "walk"},
        {"local a = gxs.Armature:create('hero') scene:addChild(a) local animation = a:getAnimation() "
         "local data = gxs.ArmatureDataManager:getInstance():getAnimationData('hero') animation:play('hit') "
         "animation:play('walk') "
         "a:getBone('arm'):getTween():play(data:getMovement('hit'):getMovementBoneData('hand'), 0, 10, 1, 0) "
         "animation:setAnimationData(gxs.AnimationData:create()) "
         "gxs.ArmatureDataManager:getInstance():removeAnimationData('hero') "
         "check = function() a:getBone('arm'):getTween():gotoAndPlay(0) a:update(0.1) animation:gotoAndPlay(1) "
         "animation:setSpeedScale(2) return animation:getCurrentMovementID() end",
         "nil", "walk"},
        // A tween a script makes holds its bone; its animation counts only while it is the armature's.
        {"local a = gxs.Armature:create('hero') a:retain() local t = gxs.Tween:create(a:getBone('hand')) "
         "a:removeBone(a:getBone('hand'), false) local track = gxs.MovementBoneData:create() "
         "track:addFrameData(gxs.FrameData:create()) t:play(track, 0, 10, 1, 0) t:gotoAndPlay(0) a:release() "
         "return tostring(t:getAnimation())",
         "nil", ""},
        {"local a = gxs.Armature:create('hero') a:retain() local t = gxs.Tween:create(a:getBone('arm')) "
         "a:setAnimation(gxs.ArmatureAnimation:create(a)) local r = tostring(t:getAnimation()) a:release() return r",
         "nil", ""},
        // Skins and particles a bone's displays drop, and a bone another of its name displaced, keep no link.
        {"local b = gxs.Bone:create('b') local s1, s2 = gxs.Skin:create(), gxs.Skin:create() s1:retain() "
         "s2:retain() b:addDisplay(s1, 0) b:addDisplay(s2, 1) b:removeDisplay(0) b:addDisplay(gx.Node:create(), 0) "
         "check = function() local r = tostring(s1:getBone()) .. ' ' .. tostring(s2:getBone()) "
         "s1:getNodeToWorldTransformAR() s2:getNodeToWorldTransformAR() s1:release() s2:release() return r end",
         "nil", "nil nil"},
        {"local p = gx.ParticleSystemQuad:createWithTotalParticles(5) p:retain() local a = gxs.Armature:create() "
         "local b = gxs.Bone:create('b') a:addBone(b, '') b:addDisplay(p, 0) "
         "check = function() local r = tostring(p:getParent()) p:convertToWorldSpace({x = 0, y = 0}) p:release() "
         "return r end return tolua.type(p:getParent())",
         "gxs.Armature", "nil"},
        {"local a = gxs.Armature:create() a:addBone(gxs.Bone:create('root'), '') local b = gxs.Bone:create('x') "
         "b:retain() a:addBone(b, 'root') a:addBone(gxs.Bone:create('x'), '') "
         "check = function() local r = tostring(b:getArmature()) b:release() return r end "
         "return tolua.type(b:getArmature())",
         "gxs.Armature", "nil"},
        // Child-bone lists never loop: updates recurse through them.
        {"local a = gxs.Armature:create() scene:addChild(a) local b1, b2, b3 = gxs.Bone:create('b1'), "
         "gxs.Bone:create('b2'), gxs.Bone:create('b3') a:addBone(b1, '') a:addBone(b2, '') b1:addChildBone(b3) "
         "b2:addChildBone(b3) check = function() a:update(0.1) return 'updated' end b3:addChildBone(b1)",
         "ASSERT FAILED ON LUA EXECUTE: Bone::addChildBone: a bone cannot be its own child bone, however deep",
         "updated"},
        // An updater event holds its updater; the scene reader the scene it read last.
        {"local e = gx.EventAssetsManagerEx:new('n', gx.AssetsManagerEx:new(gx.FileUtils:getInstance()"
         ":getWritablePath() .. 'issue159_updater'), 0) e:retain() "
         "check = function() local r = tolua.type(e:getAssetsManagerEx()) e:release() return r end",
         "nil", "gx.AssetsManagerEx"},
        {"local r = gxs.SceneReader:getInstance() r:createNodeWithSceneFile('scene.json') "
         "check = function() return r:getNodeByTag(4):getName() end",
         "nil", "child"},
        // A widget's protected children are its parts: a script may not remove them; a plain protected node's
        // are the script's.
        {"local b = gxui.Button:create() b:setTitleLabel(gx.Label:createWithSystemFont('go', 'Arial', 20)) "
         "b:setPosition({x = 240, y = 160}) scene:addChild(b) "
         "check = function() b:setTitleText('again') return b:getTitleText() end b:removeAllProtectedChildren()",
         "invalid arguments in function 'lua_gx_ProtectedNode_removeAllProtectedChildren'", "again"},
        {"local v = gxui.ScrollView:create() scene:addChild(v) v:removeProtectedChild(v:getInnerContainer())",
         "invalid arguments in function 'lua_gx_ProtectedNode_removeProtectedChild'", ""},
        {"local p = gx.ProtectedNode:create() p:addProtectedChild(gx.Node:create(), 0, 7) "
         "p:removeProtectedChildByTag(7) return tostring(p:getProtectedChildByTag(7))",
         "nil", ""},
        // A rich text's link takes touches inside the node that owns it, and none once a script keeps it past it.
        {"local rt = gxui.RichText:create() rt:setPosition({x = 240, y = 160}) scene:addChild(rt) "
         "local node = gx.Node:create() node:setContentSize({width = 40, height = 40}) "
         "local element = gxui.RichElementCustomNode:create(1, {r = 255, g = 255, b = 255, a = 255}, 255, node, "
         "'http://x') rt:pushBackElement(element) rt:formatText() "
         "local link = node:getComponent('gx_ui_UIRichText_ListenerComponent') link:retain() "
         "rt:removeElement(element) rt:formatText() "
         "check = function() local r = tostring(link:getOwner()) link:release() return r end "
         "return tolua.type(link:getOwner())",
         "gx.Node", "nil"},
        // Already held with a count.
        {"local l = gxui.ListView:create() scene:addChild(l) l:setItemModel(gxui.Button:create()) "
         "check = function() l:pushBackDefaultItem() return #l:getItems() end",
         "nil", "1"},
        {"local n = gx.Node:create() scene:addChild(n) local c = gxs.ComRender:create() n:addComponent(c) "
         "c:setNode(gx.Sprite:create()) check = function() return tolua.type(c:getNode()) end",
         "nil", "gx.Sprite"},
    };

    expectRowsKeepNothing(rows);
}

// Links set by a second road: a batch's addChild, a display manager a script makes or initialises again, a bone given
// new data, and the parts a composite node keeps as ordinary children that a script can remove.
TEST_F(LuaStoredModuleObjectsTest, Issue164_LinksSetByASecondRoadKeepNoObjectNothingHolds)
{
    GX_REQUIRE_GL(openScreen(480, 320));
    prepareFiles();

    const std::vector<Row> rows = {
        // An armature's batch node is the batch that holds it, however it joined or left.
        {"local a = gxs.Armature:create('hero') a:retain() local b = gxs.BatchNode:create() b:addChild(a) "
         "check = function() local r = tostring(a:getBatchNode()) a:release() return r end "
         "return tolua.type(a:getBatchNode())",
         "gxs.BatchNode", "nil"},
        {"local a = gxs.Armature:create('hero') a:retain() local b = gxs.BatchNode:create() b:addChild(a) "
         "b:removeAllChildren() check = function() local r = tostring(a:getBatchNode()) a:release() return r end "
         "return tostring(a:getBatchNode())",
         "nil", "nil"},
        {"local b = gxs.BatchNode:create() scene:addChild(b) local a = gxs.Armature:create('hero') b:addChild(a) "
         "check = function() return tostring(rawequal(a:getBatchNode(), b)) end",
         "nil", "true"},
        // A particle a script's display manager placed in its bone's armature loses it when the armature goes, or
        // when the manager moves to another bone.
        {"local p = gx.ParticleSystemQuad:createWithTotalParticles(5) p:retain() local a = gxs.Armature:create() "
         "local b = gxs.Bone:create('b') a:addBone(b, '') local m = gxs.DisplayManager:create(b) m:retain() "
         "m:addDisplay(p, 0) check = function() local r = tostring(p:getParent()) "
         "p:convertToWorldSpace({x = 0, y = 0}) m:release() p:release() return r end "
         "return tolua.type(p:getParent())",
         "gxs.Armature", "nil"},
        {"local p = gx.ParticleSystemQuad:createWithTotalParticles(5) p:retain() local a = gxs.Armature:create() "
         "local b = gxs.Bone:create('b') a:addBone(b, '') local m = gxs.DisplayManager:create(b) m:retain() "
         "m:addDisplay(p, 0) m:init(gxs.Bone:create('other')) check = function() local r = tostring(p:getParent()) "
         "p:convertToWorldSpace({x = 0, y = 0}) m:release() p:release() return r end "
         "return tostring(p:getParent())",
         "nil", "nil"},
        // A skin let go by a manager initialised again forgets the bone it had.
        {"local m = gxs.DisplayManager:create(gxs.Bone:create('b')) m:retain() local s = gxs.Skin:create() "
         "s:retain() m:addDisplay(s, 0) m:init(gxs.Bone:create('other')) check = function() "
         "local r = tostring(s:getBone()) s:updateArmatureTransform() s:getNodeToWorldTransformAR() m:release() "
         "s:release() return r end return tostring(s:getBone())",
         "nil", "nil"},
        // A bone given new data drops the display it showed with the old list.
        {"local a = gxs.Armature:create('hero') scene:addChild(a) local bone = a:getBone('arm') "
         "local shown = bone:getDisplayManager():getCurrentDisplayIndex() bone:setBoneData(gxs.BoneData:create()) "
         "check = function() a:update(0.1) bone:changeDisplayWithIndex(0, true) "
         "return bone:getDisplayManager():getCurrentDisplayIndex() end return shown",
         "0", "-1"},
        // An edit box's labels and a slider's balls are ordinary children: a script may remove them, and the
        // widget goes on without reading freed parts.
        {"local e = gxui.EditBox:create({width = 100, height = 30}, 'hero.png') e:setPosition({x = 240, y = 160}) "
         "scene:addChild(e) e:setPlaceHolder('name') e:removeAllChildren() check = function() e:setText('x') "
         "e:setPlaceHolder('y') e:setFontSize(12) e:setPlaceholderFontSize(12) "
         "e:setFontColor({r = 1, g = 2, b = 3, a = 255}) e:setTextHorizontalAlignment(1) e:openKeyboard() e:setVisible(false) "
         "e:setVisible(true) local r = e:getText() "
         "e:initWithSizeAndTexture({width = 90, height = 30}, 'hero.png') return r .. ' ' .. e:getChildrenCount() "
         "end",
         "nil", "x 2"},
        {"local s = gxui.Slider:create() s:loadBarTexture('hero.png') "
         "s:loadSlidBallTextures('hero.png', 'hero.png', 'hero.png') s:setPosition({x = 240, y = 160}) "
         "scene:addChild(s) s:getSlidBallRenderer():removeAllChildren() check = function() "
         "s:loadSlidBallTextureNormal('hero.png') s:loadSlidBallTexturePressed('hero.png') "
         "s:loadSlidBallTextureDisabled('hero.png') s:setPercent(50) s:setEnabled(false) s:setEnabled(true) "
         "return tostring(s:getSlidBallNormalRenderer():getParent()) end",
         "nil", "nil"},
    };

    expectRowsKeepNothing(rows);
}

} // namespace
} // namespace gx
