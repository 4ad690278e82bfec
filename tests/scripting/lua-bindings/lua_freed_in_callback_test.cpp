// Script functions the engine calls on behalf of a widget, control, view, armature or timeline that free that object
// (the scene held it, the script holds no reference), or change the list the engine walks, from inside the call:
// the engine reads nothing freed afterwards. Run under AddressSanitizer, a read of freed memory ends the test.
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/extension/control_colour_picker.h"
#include "gx/platform/gl_view.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/studio/armature_fixture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/colour_picker_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
namespace {

// A 480 × 320 screen running a scene (the script global scene) over a folder with a white 16 × 16 "w.png", the
// colour picker's sheet and the armature files "hero.json"; sprite() makes a sprite of the white image, and every
// row starts with ran = 0.
class LuaFreedInCallbackTest : public test::LuaScreenTest
{
protected:
    enum class Drive
    {
        Later,   // the snippet's function later() runs
        Drag,    // a finger down at the centre, 5 points along and up
        Frames,  // a second of frames
    };

    struct Row
    {
        const char* what;
        std::string snippet;
        Drive drive;
        std::string ran; // what ran holds after the drive
    };

    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(480, 320));
        m_dir.write("w.png", test::rgbaPng(16, 16, [](int, int) { return Color4B::WHITE; }));
        ASSERT_TRUE(test::writeColourPickerSheet(m_dir));
        test::writeHero(m_dir, "");
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(extension::ControlColourPicker::kSheetPlist);
        runSceneGlobal();
        run("function sprite() return gx.Sprite:create('w.png') end "
            "gxs.ArmatureDataManager:getInstance():addArmatureFileInfo('hero.json') "
            "errors = {} function __G__TRACKBACK__(message) errors[#errors + 1] = tostring(message) end");
    }

    void TearDown() override
    {
        if (!IsSkipped())
            run("scene = nil sprite = nil errors = nil __G__TRACKBACK__ = nil collectgarbage()");
        studio::ArmatureDataManager::destroyInstance();
        SpriteFrameCache::destroyInstance();
        LuaScreenTest::TearDown();
    }

    void drag()
    {
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        intptr_t id = 1;
        Vec2 at = director->convertToUI(Vec2(240, 160));
        view->handleTouchesBegin(1, &id, &at.x, &at.y);
        at = director->convertToUI(Vec2(245, 160));
        view->handleTouchesMove(1, &id, &at.x, &at.y);
        view->handleTouchesEnd(1, &id, &at.x, &at.y);
    }

    // Each row on a fresh scene, after the pool let go of what the snippet made: only the scene holds its objects.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            Scene* scene = runSceneGlobal();
            run("ran = 0 errors = {}");
            EXPECT_EQ(outcome(row.snippet), "nil") << row.snippet;
            PoolManager::getInstance()->getCurrentPool()->clear();
            if (row.drive == Drive::Later)
                run("later() later = nil");
            if (row.drive == Drive::Drag)
                drag();
            for (int frame = 0; frame < (row.drive == Drive::Frames ? 60 : 1); ++frame)
                m_screen->drawFrame();
            EXPECT_EQ(outcome("return ran"), row.ran) << row.snippet;
            EXPECT_EQ(outcome("return table.concat(errors, '\\n')"), "") << row.snippet;
            EXPECT_EQ(scene, Director::getInstance()->getRunningScene());
        }
    }

    test::TempDir m_dir;
};

// A colour picker whose value handler removes it went on to move its hue ring (its hue picker's action held only the
// sender), and a table view whose cell handler removes it during an animated scroll went on placing the cell (the
// timer and the container's action hold no table); both read freed memory. The other rows' roads held already.
TEST_F(LuaFreedInCallbackTest, Issue164_AnObjectFreedByItsOwnCallbackIsNotReadAfterTheCall)
{
    const std::string centred = ":setPosition({x = 240, y = 160}) scene:addChild(";
    const std::vector<Row> rows = {
        {"control slider",
         "local s = gx.ControlSlider:create(sprite(), sprite(), sprite()) s" + centred + "s) "
         "s:registerControlEventHandler(function() ran = ran + 1 if ran == 3 then s:removeFromParent() end end, 256)",
         Drive::Drag, "3"},
        {"potentiometer",
         "local p = gx.ControlPotentiometer:create('w.png', 'w.png', 'w.png') p" + centred + "p) "
         "p:registerControlEventHandler(function() ran = ran + 1 p:removeFromParent() end, 256)",
         Drive::Drag, "1"},
        {"colour picker told by its hue picker",
         "local cp = gx.ControlColourPicker:create() scene:addChild(cp) "
         "cp:registerControlEventHandler(function() ran = ran + 1 cp:removeFromParent() end, 256) "
         "later = function() cp:getHuePicker():sendActionsForControlEvents(256) end",
         Drive::Later, "1"},
        {"control button",
         "local b = gx.ControlButton:create(gxui.Scale9Sprite:create('w.png')) b:setPreferredSize({width = 40, "
         "height = 40}) b" + centred + "b) "
         "b:registerControlEventHandler(function() ran = ran + 1 b:removeFromParent() end, 1 + 32)",
         Drive::Drag, "1"},
        {"stepper",
         "local s = gx.ControlStepper:create(sprite(), sprite()) s:setMaximumValue(10) s" + centred + "s) "
         "s:registerControlEventHandler(function() ran = ran + 1 s:removeFromParent() end, 256)",
         Drive::Drag, "1"},
        {"table view whose cell handler removes it while an animated scroll shows cells",
         "local t = gx.TableView:create({width = 100, height = 40}) scene:addChild(t) "
         "t:registerScriptHandler(function() return 100, 40 end, 6) "
         "t:registerScriptHandler(function() return 50 end, 8) "
         "local armed = false "
         "t:registerScriptHandler(function(view) if armed then armed = false ran = ran + 1 t:removeFromParent() end "
         "return view:dequeueCell() or gx.TableViewCell:create() end, 7) "
         "t:reloadData() armed = true t:setContentOffsetInDuration({x = 0, y = 0}, 0.25)",
         Drive::Frames, "1"},
        {"widget touch listener",
         "local b = gxui.Button:create('w.png') b" + centred + "b) "
         "b:addTouchEventListener(function(sender, kind) ran = ran + 1 if kind == 2 then b:removeFromParent() end end)",
         Drive::Drag, "3"},
        {"widget click listener",
         "local b = gxui.Button:create('w.png') b" + centred + "b) "
         "b:addClickEventListener(function() ran = ran + 1 b:removeFromParent() end)",
         Drive::Drag, "1"},
        {"check box",
         "local c = gxui.CheckBox:create() c:ignoreContentAdaptWithSize(false) "
         "c:setContentSize({width = 40, height = 40}) c" + centred + "c) "
         "c:addEventListener(function() ran = ran + 1 c:removeFromParent() end)",
         Drive::Drag, "1"},
        {"armature movement listener",
         "local a = gxs.Armature:create('hero') a" + centred + "a) "
         "a:getAnimation():setMovementEventCallFunc(function() if ran == 0 then ran = 1 a:removeFromParent() end end) "
         "a:getAnimation():play('hit')",
         Drive::Frames, "1"},
        {"armature frame listener",
         "local a = gxs.Armature:create('hero') a" + centred + "a) "
         "a:getAnimation():setFrameEventCallFunc(function() if ran == 0 then ran = 1 a:removeFromParent() end end) "
         "a:getAnimation():play('walk')",
         Drive::Frames, "1"},
    };
    expectRows(rows);
}

// A nested armature (the display of a bone) whose listener takes bones out of the armature updating it, or takes
// itself off its bone from one more level down: the bone walks went on over the freed bone and past the end of their
// lists, and the display update over the freed display.
TEST_F(LuaFreedInCallbackTest, Issue164_ListsWalkedWhileTheirCallsRunSurviveWhatTheCallsChange)
{
    const std::string nested =
        "local a = gxs.Armature:create('hero') a:setPosition({x = 240, y = 160}) scene:addChild(a) "
        "a:getAnimation():play('walk') local child = gxs.Armature:create('hero') local arm = a:getBone('arm') "
        "arm:addDisplay(child, 2) arm:changeDisplayWithIndex(2, true) child:getAnimation():play('walk') ";
    const std::vector<Row> rows = {
        {"the bone the nested armature is shown on",
         nested + "child:getAnimation():setFrameEventCallFunc(function() if ran == 0 then ran = 1 "
                  "a:removeBone(a:getBone('arm'), true) end end)",
         Drive::Frames, "1"},
        {"every bone of the outer armature",
         nested + "child:getAnimation():setFrameEventCallFunc(function() if ran == 0 then ran = 1 "
                  "a:removeBone(a:getBone('root'), true) end end)",
         Drive::Frames, "1"},
        {"the nested armature itself",
         nested + "child:getAnimation():setFrameEventCallFunc(function() if ran == 0 then ran = 1 "
                  "arm:removeDisplay(2) end end)",
         Drive::Frames, "1"},
        {"the nested armature, by one nested in it",
         nested + "local grand = gxs.Armature:create('hero') local childArm = child:getBone('arm') "
                  "childArm:addDisplay(grand, 2) childArm:changeDisplayWithIndex(2, true) "
                  "grand:getAnimation():play('walk') grand:getAnimation():setFrameEventCallFunc(function() "
                  "if ran == 0 then ran = 1 arm:removeDisplay(2) end end)",
         Drive::Frames, "1"},
        {"bones added to the outer armature on every event",
         nested + "child:getAnimation():setFrameEventCallFunc(function() if ran < 2 then ran = ran + 1 "
                  "a:addBone(gxs.Bone:create('b' .. ran), '') a:addBone(gxs.Bone:create('c' .. ran), 'root') end end)",
         Drive::Frames, "2"},
        {"a table view's cells recycled and reloaded from its will-recycle handler",
         "local t = gx.TableView:create({width = 100, height = 40}) scene:addChild(t) "
         "t:registerScriptHandler(function() return 100, 40 end, 6) "
         "t:registerScriptHandler(function() return 50 end, 8) "
         "t:registerScriptHandler(function(view) return view:dequeueCell() or gx.TableViewCell:create() end, 7) "
         "t:setDelegate() t:registerScriptHandler(function(view, cell) if ran == 0 then ran = 1 "
         "view:removeAllChildren() view:reloadData() end end, 5) "
         "t:reloadData() t:setContentOffsetInDuration({x = 0, y = 0}, 0.25)",
         Drive::Frames, "1"},
    };
    expectRows(rows);
}

// Destructors that call out to scripts ran outside any turn: a cleanup handler a destructor called found the dying
// object as its node's parent, at count 0, and a retain and a release destroyed it a second time (a use after free).
// Each probe adds 1 when its cleanup finds a living parent (the removal's own cleanup), 100 when it finds nil and
// 10000 when it finds a parent at count 0, which it then revives and keeps: the destructors' cleanups find nil.
TEST_F(LuaFreedInCallbackTest, Issue173_ADestructorsCallsOutCannotHandItsObjectBack)
{
    run("function probe(node) node:registerScriptHandler(function(ev)\n"
        "  if ev ~= 'cleanup' then return end\n"
        "  local p = node:getParent()\n"
        "  if p == nil then ran = ran + 100\n"
        "  elseif p:getReferenceCount() == 0 then ran = ran + 10000 p:retain() p:release() p:retain() kept = p\n"
        "  else ran = ran + 1 end\n"
        "end) end");
    const std::vector<Row> rows = {
        {"a layer multiplex cleaning up its layers",
         "local a, b = gx.Layer:create(), gx.Layer:create() local m = gx.LayerMultiplex:create(a, b) "
         "scene:addChild(m) probe(a) probe(b) later = function() m:removeFromParent() end",
         Drive::Later, "201"},
        {"a char-map label cleaning up its children",
         "local l = gx.Label:createWithCharMap('w.png', 16, 16, 48) l:setString('00') scene:addChild(l) "
         "local c = gx.Node:create() l:addChild(c) probe(c) later = function() l:removeFromParent() end",
         Drive::Later, "101"},
        {"a colour picker's hue part cleaning up its children",
         "local cp = gx.ControlColourPicker:create() scene:addChild(cp) local c = gx.Node:create() "
         "cp:getHuePicker():addChild(c) probe(c) later = function() cp:removeFromParent() end",
         Drive::Later, "101"},
        // The armature goes a round before its bones: its display, its child, no longer has a parent to be removed
        // from when the bone's display manager lets it go.
        {"an armature's bone letting go of its display, shown as the armature's child",
         "local arm = gxs.Armature:create('hero') scene:addChild(arm) "
         "local shown = arm:getBone('arm'):getDisplayRenderNode() arm:addChild(shown) probe(shown) "
         "later = function() arm:removeFromParent() end",
         Drive::Later, "1"},
    };
    expectRows(rows);
    run("kept = nil probe = nil");
}

} // namespace
} // namespace gx
