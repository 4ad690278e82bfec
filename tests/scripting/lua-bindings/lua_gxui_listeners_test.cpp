// Script functions on widget events: taps through the dispatcher reach them with their arguments, a second
// listener replaces the first while the widget keeps both alive, disable stops the calls; the focus listener and
// its clone, rich-text links, edit-box events, the margin table and the entries' error texts.
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_focus.h"
#include "gx/platform/gl_view.h"
#include "gx/director/director.h"
#include "gx/base/autorelease_pool.h"
#include "gx/ui/edit_box.h"
#include "gx/ui/edit_box_impl_common.h"
#include "gx/ui/rich_text.h"
#include "gx/ui/widget.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gx {
namespace {

class LuaGxuiListenersTest : public test::LuaScreenTest
{
protected:
    // One finger down and up at a GL point, as the device hands it over.
    void tap(float x, float y)
    {
        Director* director = Director::getInstance();
        const Vec2 ui = director->convertToUI(Vec2(x, y));
        GLView* view = director->getOpenGLView();
        intptr_t id = 1;
        view->handleTouchesBegin(1, &id, &ui.x, &ui.y);
        view->handleTouchesEnd(1, &id, &ui.x, &ui.y);
    }
};

TEST_F(LuaGxuiListenersTest, TapsReachTheLatestListenerAndTheWidgetHoldsEveryFunctionUntilItDies)
{
    GX_REQUIRE_GL(openScreen(480, 320));
    runSceneGlobal();
    run("calls = {} held = setmetatable({}, {__mode = 'k'}) "
        "cb = gxui.CheckBox:create() cb:ignoreContentAdaptWithSize(false) cb:setContentSize({width = 100, "
        "height = 100}) "
        "cb:setPosition({x = 300, y = 200}) scene:addChild(cb) "
        "local first = function(sender, kind) calls[#calls + 1] = 'first ' .. tostring(rawequal(sender, cb)) .. ' ' "
        ".. kind end held[first] = true cb:addEventListener(first) "
        "lv = gxui.ListView:create() lv:setContentSize({width = 200, height = 100}) scene:addChild(lv) "
        "local item = gxui.Widget:create() item:setTouchEnabled(true) item:ignoreContentAdaptWithSize(false) "
        "item:setContentSize({width = 200, height = 50}) lv:pushBackCustomItem(item) "
        "lv:addEventListener(function(sender, kind) calls[#calls + 1] = 'list ' .. tolua.type(sender) .. ' ' "
        ".. kind end)");
    // The list lays its one item out at its top. Only the scene holds the widgets from here on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    m_screen->drawFrame();

    tap(300, 200);
    EXPECT_EQ(outcome("return table.concat(calls, ',')"), "first true 0");
    run("calls = {} cb:addEventListener(function(sender, kind) calls[#calls + 1] = 'second ' .. kind end)");
    tap(300, 200);
    EXPECT_EQ(outcome("return table.concat(calls, ',')"), "second 1");

    // The replaced function stays referenced by the widget, and goes with it.
    EXPECT_EQ(outcome("collectgarbage() return tostring(next(held) ~= nil)"), "true");
    run("cb:removeFromParent() cb = nil");
    EXPECT_EQ(outcome("collectgarbage() collectgarbage() return tostring(next(held) ~= nil)"), "false");

    run("calls = {}");
    tap(100, 75);
    EXPECT_EQ(outcome("return table.concat(calls, ',')"), "list gxui.ListView 0,list gxui.ListView 1");
    run("calls = {} lv:disableEventListener()");
    tap(100, 75);
    EXPECT_EQ(outcome("return #calls"), "0");
}

TEST_F(LuaGxuiListenersTest, FocusListenerAndItsCloneCallTheSameFunctionWithBothWidgets)
{
    run("seen = {} w1 = gxui.Widget:create() w1:retain() w2 = gxui.Widget:create() w2:retain() "
        "l = gx.EventListenerFocus:create() "
        "l:registerScriptHandler(function(lost, got) seen[#seen + 1] = 'old' end) "
        "l:registerScriptHandler(function(lost, got) seen[#seen + 1] = tostring(rawequal(lost, w1)) .. ' ' .. "
        "tostring(rawequal(got, w2)) end) "
        "c = l:clone() d:getEventDispatcher():addEventListenerWithFixedPriority(c, 1)");
    auto* lost = global<ui::Widget>("w1");
    auto* got = global<ui::Widget>("w2");
    ASSERT_NE(lost, nullptr);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    lost->setFocused(true);
    lost->dispatchFocusEvent(lost, got);
    // Only the clone is in the dispatcher: it calls the latest function, under its own id.
    EXPECT_EQ(outcome("return table.concat(seen, ',')"), "true true");
    run("seen = {} l = nil collectgarbage()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    lost->dispatchFocusEvent(nullptr, got);
    EXPECT_EQ(outcome("return table.concat(seen, ',')"), "false true");
    run("d:getEventDispatcher():removeEventListener(c) w1:release() w2:release()");
    dispatcher->setEnabled(wasEnabled);
}

TEST_F(LuaGxuiListenersTest, LinksAndEditBoxEventsReachTheirFunctions)
{
    run("urls = {} r = gxui.RichText:create() r:retain() "
        "r:setOpenUrlHandler(function(url) urls[#urls + 1] = #url .. ':' .. url end) "
        "events = {} eb = gxui.EditBox:create({width = 100, height = 20}, 'box.png') eb:retain() "
        "eb:registerScriptEditBoxHandler(function(name, box) events[#events + 1] = 'old' end) "
        "eb:registerScriptEditBoxHandler(function(name, box) events[#events + 1] = name .. "
        "tostring(rawequal(box, eb)) end)");
    global<ui::RichText>("r")->openUrl(std::string("a\0b", 3));
    EXPECT_EQ(outcome("return urls[1]:sub(1, 3) .. #urls"), "3:a1");

    auto* box = global<ui::EditBox>("eb");
    ASSERT_NE(box, nullptr);
    auto* impl = dynamic_cast<ui::EditBoxImplCommon*>(box->getImpl());
    ASSERT_NE(impl, nullptr);
    impl->editBoxEditingDidBegin();
    impl->editBoxEditingChanged("x");
    impl->editBoxEditingDidEnd("x", ui::EditBoxDelegate::EditBoxEndAction::RETURN);
    EXPECT_EQ(outcome("return table.concat(events, ',')"), "begantrue,changedtrue,endedtrue,returntrue");
    run("events = {} eb:unregisterScriptEditBoxHandler()");
    impl->editBoxEditingDidBegin();
    EXPECT_EQ(outcome("return #events"), "0");
    run("r:release() eb:release()");
}

TEST_F(LuaGxuiListenersTest, MarginTablesAndHitTest)
{
    run("p = gxui.LinearLayoutParameter:create() p:retain() w = gxui.Widget:create() w:retain()");
    expectRows({
        // Plain reads: a metatable field counts, nil and non-numbers give 0.
        {"p:setMargin(setmetatable({left = 1, top = '2', right = {}}, {__index = {bottom = 4}})) "
         "local m = p:getMargin() return m.left .. ' ' .. m.top .. ' ' .. m.right .. ' ' .. m.bottom",
         "1 2 0 4"},
        {"p:setMargin({}) local m = p:getMargin() return m.left + m.top + m.right + m.bottom", "0"},
        // No camera is being visited outside a frame: nothing is hit, and nothing breaks.
        {"w:setContentSize({width = 10, height = 10}) return tostring(w:hitTest({x = 1, y = 1}))", "false"},
    });
    run("p:release() w:release()");
}

TEST_F(LuaGxuiListenersTest, EntriesRefuseBadCallsWithTheirTexts)
{
    run("cb = gxui.CheckBox:create() cb:retain() lv = gxui.ListView:create() lv:retain() "
        "p = gxui.LinearLayoutParameter:create() p:retain() eb = gxui.EditBox:create({width = 10, height = "
        "10}, 'b.png') "
        "eb:retain() r = gxui.RichText:create() r:retain() l = gx.EventListenerFocus:create() l:retain()");
    expectRows({
        {"return cb:addEventListener()",
         "'addEventListener' function of CheckBox has wrong number of arguments: 0, was expecting 1\n"},
        {"return cb:addEventListener(1)",
         "error in function 'addEventListener'.\n     argument #2 is 'number'; '[not function]' expected.\n"},
        {"return gxui.CheckBox.addEventListener(lv, print)",
         "error in function 'addEventListener'.\n     argument #1 is 'gxui.ListView'; 'gxui.CheckBox' expected.\n"},
        {"return gxui.CheckBox.addEventListener(nil, print)",
         "invalid 'self' in function 'lua_gx_CheckBox_addEventListener'\n"},
        {"return cb:addTouchEventListener(print, 1)",
         "'addTouchEventListener' function of Widget has wrong number of arguments: 2, was expecting 1\n"},
        {"return lv:addScrollViewEventListener('f')",
         "error in function 'addScrollViewEventListener'.\n     argument #2 is 'string'; '[not function]' "
         "expected.\n"},
        {"return lv:disableScrollViewEventListener(1)",
         "'disableScrollViewEventListener' function of ListView has wrong number of arguments: 1, was expecting 0\n"},
        {"return cb:hitTest(5)", "invalid arguments in function 'lua_gx_ui_Widget_hitTest'"},
        {"return cb:hitTest({x = 0, y = 0}, nil, nil)",
         "gxui.Widget:hitTest has wrong number of arguments: 3, was expecting 1 \n"},
        {"return p:setMargin(3)", "error in function 'setMargin'.\n     argument #2 is 'number'; 'table' expected.\n"},
        {"return p:getMargin(1)",
         "'getMargin' function of LayoutParameter has wrong number of arguments: 1, was expecting 0\n"},
        {"return eb:registerScriptEditBoxHandler()",
         "gxui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was "
         "expecting 1\n"},
        {"return eb:unregisterScriptEditBoxHandler(1)",
         "gxui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was "
         "expecting 0\n"},
        {"return eb:registerScriptEditBoxHandler(0)",
         "error in function 'tolua_gx_EditBox_registerScriptEditBoxHandler'.\n     argument #2 is 'number'; "
         "'[not function]' expected.\n"},
        {"return r:setOpenUrlHandler()",
         "gxui.RichText:setOpenUrlHandler has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gxui.RichText.setOpenUrlHandler(nil, print)",
         "invalid 'cobj' in function 'lua_gx_ui_RichText_setOpenUrlHandler'"},
        {"return gx.EventListenerFocus:create(1)",
         "gx.EventListenerFocus:create has wrong number of arguments: 1, was expecting 0\n"},
        {"return l:registerScriptHandler()",
         "gx.EventListenerFocus:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"return l:clone(1)", "gx.EventListenerFocus:clone has wrong number of arguments: 1, was expecting 0\n"},
        {"return gx.EventListenerFocus.clone(nil)", "invalid 'self' in function 'tolua_gx_EventListenerFocus_clone'\n"},
    });
    run("cb:release() lv:release() p:release() eb:release() r:release() l:release()");
}

} // namespace
} // namespace gx
