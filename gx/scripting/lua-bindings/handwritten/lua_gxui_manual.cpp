/*
 * Connects gxui widgets to Lua: script functions become widget callbacks, and a few calls that
 * need hand-made argument conversion are served here too. A listener entry checks its receiver,
 * captures the function at stack index 2 as an integer id held by the widget, and installs a C++
 * callback that carries just that id; when the event fires, the callback pushes its arguments and
 * calls the function through the id. The edit box takes the id itself instead. Disabling a
 * listener swaps in an empty callback and leaves captured ids alone. The two register functions at
 * the end pass the entry lists to luaPatchClasses.
 */
#include "gx/scripting/lua-bindings/handwritten/lua_gxui_manual.h"

#include "gx/scene/camera.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_member_names.h"
#include "gx/scripting/lua-bindings/handwritten/internal/member_checks.h"
#include "gx/scripting/lua-bindings/handwritten/internal/sender_callbacks.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/ui/check_box.h"
#include "gx/ui/edit_box.h"
#include "gx/ui/layout_parameter.h"
#include "gx/ui/list_view.h"
#include "gx/ui/page_view.h"
#include "gx/ui/radio_button.h"
#include "gx/ui/rich_text.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/slider.h"
#include "gx/ui/text_field.h"
#include "gx/ui/widget.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

namespace gx {

namespace {

using Count = LuaArgCountText;

// ---- Section: the listener family

using detail::LuaMemberNames;
using detail::luaMemberSelf;

/**
 * Checks a listener entry and captures its function on the widget (way D): the id lives until the widget dies,
 * also after a later listener or a disable replaced the callback. 0 when nothing was captured.
 */
template <typename T>
int captureListener(lua_State* L, const LuaMemberNames& names, T** self)
{
    *self = luaMemberSelf<T>(L, names);
    // Self has to be resolved first because it becomes the owner of the id. Index 1 holds the
    // receiver, so the script's function is at index 2. The caller's pointer is set even when the
    // result is 0.
    return luaCaptureCustomHandler(L, 2, names.typeName, static_cast<Ref*>(*self));
}

// Callbacks hold only the id; the stack is the engine's at the time of the event.

using detail::luaSenderAndType;

// ---- Section: the listener entries

/** The entries whose callback takes (sender, event type): one per widget class and its event enumeration. */
template <typename T, typename Event, const LuaMemberNames& Names>
int addSenderAndTypeListener(lua_State* L)
{
    T* self = nullptr;
    const int handler = captureListener(L, Names, &self);
    // With id 0 the widget is not touched, so a callback installed earlier stays in place. The
    // std::function is spelled out to fix the signature as (Ref*, Event), with Event being the
    // widget class's own enumeration.
    if (handler != 0)
        self->addEventListener(std::function<void(Ref*, Event)>(luaSenderAndType<Event>(handler)));
    return 0;
}

// ---- Section: hit test and margin

constexpr const char* kMarginFields[] = {"left", "top", "right", "bottom"};

// ---- Section: rich-text links

} // namespace

namespace hand {

// The names constant is a template argument, so each of these entries is an instantiation of its
// own that checks and reports under its own names. Class, event enumeration and names must be
// changed together.
int gxui_CheckBox_addEventListener(lua_State* L)
{
    return addSenderAndTypeListener<ui::CheckBox, ui::CheckBox::EventType, names::gxui_CheckBox_addEventListener>(L);
}

int gxui_Slider_addEventListener(lua_State* L)
{
    return addSenderAndTypeListener<ui::Slider, ui::Slider::EventType, names::gxui_Slider_addEventListener>(L);
}

int gxui_TextField_addEventListener(lua_State* L)
{
    return addSenderAndTypeListener<ui::TextField, ui::TextField::EventType, names::gxui_TextField_addEventListener>(L);
}

int gxui_PageView_addEventListener(lua_State* L)
{
    return addSenderAndTypeListener<ui::PageView, ui::PageView::EventType, names::gxui_PageView_addEventListener>(L);
}

int gxui_ScrollView_addEventListener(lua_State* L)
{
    return addSenderAndTypeListener<ui::ScrollView, ui::ScrollView::EventType, names::gxui_ScrollView_addEventListener>(
        L);
}

// Installs the callback for the list's own events; scroll events of the same list are taken by
// gxui_ListView_addScrollViewEventListener.
int gxui_ListView_addEventListener(lua_State* L)
{
    return addSenderAndTypeListener<ui::ListView, ui::ListView::EventType, names::gxui_ListView_addEventListener>(L);
}

int gxui_RichText_setOpenUrlHandler(lua_State* L)
{
    auto* self = luaBindingSelf<ui::RichText>(L, "gxui.RichText", names::gxui_RichText_setOpenUrlHandler);
    // The count leaves out the receiver: text:setOpenUrlHandler(f) gives 1, with f at index 2.
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gxui_RichText_setOpenUrlHandler, argc);
    // Owned by the rich text, so that it dies with it rather than living for the state's life.
    const int handler =
        luaCaptureCustomHandler(L, 2, names::gxui_RichText_setOpenUrlHandler.cName, static_cast<Ref*>(self));
    if (handler == 0)
        return 0;
    // The lambda keeps the id and neither L nor self, so it does not depend on the Lua thread that
    // made this call.
    self->setOpenUrlHandler([handler](const std::string& url) {
        luaCallHandler(handler, [&url](LuaStack& stack) {
            stack.pushString(url.data(), static_cast<int>(url.size()));
            // The result tells how many values were pushed as arguments, so it must change along
            // with the pushes; the same holds for the other callbacks here.
            return 1;
        });
    });
    return 0;
}

int gxui_Widget_addTouchEventListener(lua_State* L)
{
    ui::Widget* self = nullptr;
    const int handler = captureListener(L, names::gxui_Widget_addTouchEventListener, &self);
    if (handler != 0)
        self->addTouchEventListener(luaSenderAndType<ui::Widget::TouchEventType>(handler));
    return 0;
}

// A click has no event type, so the function gets the sender alone, pushed as a gx.Ref.
int gxui_Widget_addClickEventListener(lua_State* L)
{
    ui::Widget* self = nullptr;
    const int handler = captureListener(L, names::gxui_Widget_addClickEventListener, &self);
    if (handler == 0)
        return 0;
    self->addClickEventListener([handler](Ref* sender) {
        luaCallHandler(handler, [sender](LuaStack& stack) {
            stack.pushObject(sender, "gx.Ref");
            return 1;
        });
    });
    return 0;
}

int gxui_Widget_hitTest(lua_State* L)
{
    auto* self = luaBindingSelf<ui::Widget>(L, "gxui.Widget", names::gxui_Widget_hitTest);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gxui_Widget_hitTest, argc);
    Vec2 point;
    if (!luaval_to_vec2(L, 2, &point, names::gxui_Widget_hitTest.luaName))
        return luaBindingError(L, LuaErrorText::InvalidArguments, names::gxui_Widget_hitTest.cName);
    // The test uses the camera being visited at the moment of the call, so the answer can depend
    // on when the script asks. The null last argument means that no hit position is requested; the
    // script receives just the boolean.
    lua_pushboolean(L, self->hitTest(point, Camera::getVisitingCamera(), nullptr));
    return 1;
}

// This callback receives a RadioButton* rather than a Ref*, so it is written out here instead of
// using luaSenderAndType, and the button is pushed under its own class name.
int gxui_RadioButton_addEventListener(lua_State* L)
{
    ui::RadioButton* self = nullptr;
    const int handler = captureListener(L, names::gxui_RadioButton_addEventListener, &self);
    if (handler == 0)
        return 0;
    self->addEventListener([handler](ui::RadioButton* button, ui::RadioButton::EventType type) {
        luaCallHandler(handler, [button, type](LuaStack& stack) {
            stack.pushObject(button, "gxui.RadioButton");
            stack.pushInt(static_cast<int>(type));
            return 2;
        });
    });
    return 0;
}

// The function receives (button, index, event type). The index is passed on as the group gives it,
// with no shift to Lua's counting from 1: an index of 0 arrives as 0.
int gxui_RadioButtonGroup_addEventListener(lua_State* L)
{
    ui::RadioButtonGroup* self = nullptr;
    const int handler = captureListener(L, names::gxui_RadioButtonGroup_addEventListener, &self);
    if (handler == 0)
        return 0;
    self->addEventListener([handler](ui::RadioButton* button, int index, ui::RadioButtonGroup::EventType type) {
        luaCallHandler(handler, [button, index, type](LuaStack& stack) {
            stack.pushObject(button, "gxui.RadioButton");
            stack.pushInt(index);
            stack.pushInt(static_cast<int>(type));
            return 3;
        });
    });
    return 0;
}

// Ids captured earlier stay with the widget until it dies.
int gxui_ScrollView_disableEventListener(lua_State* L)
{
    luaMemberSelf<ui::ScrollView>(L, names::gxui_ScrollView_disableEventListener)
        ->addEventListener(ui::ScrollView::ScrollViewCallback());
    return 0;
}

int gxui_ListView_addScrollViewEventListener(lua_State* L)
{
    ui::ListView* self = nullptr;
    const int handler = captureListener(L, names::gxui_ListView_addScrollViewEventListener, &self);
    // The cast selects ScrollView's addEventListener; called on the ListView pointer, the name
    // would find the list's own listener function.
    if (handler != 0)
        static_cast<ui::ScrollView*>(self)->addEventListener(luaSenderAndType<ui::ScrollView::EventType>(handler));
    return 0;
}

// Empties the list's own callback; the scroll callback has a separate entry for that.
int gxui_ListView_disableEventListener(lua_State* L)
{
    luaMemberSelf<ui::ListView>(L, names::gxui_ListView_disableEventListener)
        ->addEventListener(ui::ListView::ListViewCallback());
    return 0;
}

int gxui_ListView_disableScrollViewEventListener(lua_State* L)
{
    // The receiver is checked as a ListView, then held as a ScrollView so that the next call
    // reaches the base class's listener function.
    ui::ScrollView* self = luaMemberSelf<ui::ListView>(L, names::gxui_ListView_disableScrollViewEventListener);
    self->addEventListener(ui::ScrollView::ScrollViewCallback());
    return 0;
}

// Replaces the whole margin: a side missing from the table becomes 0 instead of keeping its old
// value. For {left = 5, top = "3"} the values are 5, 3, 0, 0, since lua_tonumber also converts
// numeric strings.
int gxui_LayoutParameter_setMargin(lua_State* L)
{
    auto* self = luaMemberSelf<ui::LayoutParameter>(L, names::gxui_LayoutParameter_setMargin);
    tolua_Error error{};
    if (!tolua_istable(L, 2, 0, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, names::gxui_LayoutParameter_setMargin.typeName, &error);
    float values[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Plain reads: a field from a metatable counts; nil and values without a number give 0.
        lua_getfield(L, 2, kMarginFields[i]);
        values[i] = static_cast<float>(lua_tonumber(L, -1));
        // Drops the value just read, so the stack is level again before the next field.
        lua_pop(L, 1);
    }
    // The argument order relies on kMarginFields being left, top, right, bottom.
    self->setMargin(ui::Margin(values[0], values[1], values[2], values[3]));
    return 0;
}

// Builds a new table on each call, so changing it in the script does not move the widget until it
// is handed to setMargin.
int gxui_LayoutParameter_getMargin(lua_State* L)
{
    const ui::Margin& margin =
        luaMemberSelf<ui::LayoutParameter>(L, names::gxui_LayoutParameter_getMargin)->getMargin();
    // Must follow the order of kMarginFields, because the loop pairs names and values by position.
    const float values[4] = {margin.left, margin.top, margin.right, margin.bottom};
    lua_newtable(L);
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, kMarginFields[i]);
        lua_pushnumber(L, values[i]);
        // With key and value on top, the table sits at -3; lua_rawset pops both, leaving the table
        // as the result.
        lua_rawset(L, -3);
    }
    return 1;
}

// Uses luaCaptureFunction and not the widget-bound capture of the listeners, so that the id has
// one owner, the box.
int gxui_EditBox_registerScriptEditBoxHandler(lua_State* L)
{
    auto* self = luaMemberSelf<ui::EditBox>(L, names::gxui_EditBox_registerScriptEditBoxHandler);
    // The box owns the id: it releases it on the next registration, on unregister and when it dies.
    self->registerScriptEditBoxHandler(
        luaCaptureFunction(L, 2, names::gxui_EditBox_registerScriptEditBoxHandler.cName));
    return 0;
}

int gxui_EditBox_unregisterScriptEditBoxHandler(lua_State* L)
{
    luaMemberSelf<ui::EditBox>(L, names::gxui_EditBox_unregisterScriptEditBoxHandler)->unregisterScriptEditBoxHandler();
    return 0;
}

} // namespace hand

} // namespace gx

int register_ui_manual_extensions(lua_State* L)
{
    if (!L)
        return 0;
    using namespace gx;
    luaPatchClasses(L, hand::uiClassExtensions());
    return 1;
}

int register_richtext_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::hand::richTextClassExtensions());
    return 1;
}
