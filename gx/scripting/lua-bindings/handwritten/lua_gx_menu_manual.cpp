// Menus for scripts: an item's Lua tap handler, items and menus created from argument lists (no native callback:
// a tap reaches only the Lua handler), and rows or columns laid out from counts.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/menu/menu.h"
#include "gx/menu/menu_item.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/variadic_objects.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using Count = LuaArgCountText;

constexpr const char kMenuItem[] = "gx.MenuItem";
constexpr const char kMenu[] = "gx.Menu";
constexpr const char kNode[] = "gx.Node";

constexpr const char kMenuCreate[] = "tolua_gx_Menu_create";

/** An align function's texts: the type check and the count quote other names than the null receiver. */
struct AlignNames
{
    const char* typeName;  // in "#ferror in function '<typeName>'.\n"
    const char* selfName;  // in "invalid 'self' in function '<selfName>'\n"
    const char* quoted;    // "'<quoted>' has wrong number of arguments in <countIn>: …"
    const char* countIn;
    void (Menu::*align)(const ValueVector&);
};

constexpr AlignNames kAlignItemsInRows{"alignItemsInRows", "lua_gx_Menu_alignItemsInRows", "alignItemsInRows",
                                       "tolua_gx_Menu_alignItemsInRows", &Menu::alignItemsInRowsWithArray};
constexpr AlignNames kAlignItemsInColumns{"tolua_gx_Menu_alignItemsInColumns", "tolua_gx_Menu_alignItemsInColumns",
                                          "alignItemsInColumns", "tolua_gx_Menu_alignItemsInColumns",
                                          &Menu::alignItemsInColumnsWithArray};

// Handlers are filed under the item's Ref address, the key its menu-click event names.
Ref* handlerKey(MenuItem* item)
{
    return item;
}

// ---- Section: items

// tolua++'s string check passes numbers (read as their text) and nil (read as "").
std::string stringAt(lua_State* L, int index)
{
    const char* text = lua_tostring(L, index);
    return text ? text : "";
}

bool stringsAt(lua_State* L, int first, int last, tolua_Error* outError)
{
    for (int index = first; index <= last; ++index) {
        if (!tolua_isstring(L, index, 0, outError))
            return false;
    }
    return true;
}

// The node argument at index: nil gives null, which the items take as "no image" or "no label".
bool nodeAt(lua_State* L, int index, Node** outNode, tolua_Error* outError)
{
    if (luaval_to_object(L, index, kNode, outNode))
        return true;
    luaFillError(outError, index, kNode);
    return false;
}

// ---- Section: menus

int alignItems(lua_State* L, const AlignNames& names)
{
    // nil passes the type check and fails as a null receiver, as luaBindingSelf has it.
    if (!lua_isnil(L, 1) && !luaIsUsertype(L, 1, kMenu)) {
        tolua_Error error{};
        luaFillError(&error, 1, kMenu);
        return luaBindingError(L, LuaErrorText::TypeMismatchNewline, names.typeName, &error);
    }
    auto* self = luaBindingSelf<Menu>(L, kMenu, names.selfName, LuaErrorText::InvalidSelfNewline);
    const int argc = luaArgumentCount(L);
    if (argc < 1)
        return luaArgCountError(L, Count::QuotedNameIn, names.quoted, argc, 1, names.countIn);
    ValueVector counts;
    // Counts that do not convert leave the menu as it is.
    if (luavals_variadic_to_gxvaluevector(L, argc, &counts))
        (self->*names.align)(counts);
    return 0;
}

} // namespace

namespace hand {

int gx_MenuItem_registerScriptTapHandler(lua_State* L)
{
    auto* self = luaBindingSelf<MenuItem>(L, kMenuItem, names::gx_MenuItem_registerScriptTapHandler);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gx_MenuItem_registerScriptTapHandler, argc);
    // Replaces (and releases) the item's earlier handler; called with (tag, item) on each activation.
    luaCaptureObjectHandler(L, 2, names::gx_MenuItem_registerScriptTapHandler.cName, handlerKey(self),
                            HandlerType::MENU_CLICKED);
    return 0;
}

int gx_MenuItem_unregisterScriptTapHandler(lua_State* L)
{
    auto* self = luaBindingSelf<MenuItem>(L, kMenuItem, names::gx_MenuItem_unregisterScriptTapHandler);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names::gx_MenuItem_unregisterScriptTapHandler, argc);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(handlerKey(self), HandlerType::MENU_CLICKED);
    return 0;
}

int gx_MenuItemImage_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_MenuItemImage_create;
    luaBindingClassTable(L, "gx.MenuItemImage", names.cName, LuaErrorText::TypeMismatchNewline);
    const int argc = luaArgumentCount(L);
    MenuItemImage* item = nullptr;
    tolua_Error error{};
    if (argc == 0) {
        item = MenuItemImage::create();
    } else if (argc == 2 && stringsAt(L, 2, 3, &error)) {
        item = MenuItemImage::create(stringAt(L, 2), stringAt(L, 3));
    } else if (argc == 3) {
        if (!stringsAt(L, 2, 4, &error))
            return luaBindingError(L, LuaErrorText::TypeMismatchNewline, names.cName, &error);
        item = MenuItemImage::create(stringAt(L, 2), stringAt(L, 3), stringAt(L, 4));
    } else {
        // Two arguments that are not both strings end here too.
        return luaArgCountError(L, names, argc);
    }
    toluafix_push_object(L, item, "gx.MenuItemImage");
    return 1;
}

int gx_MenuItemLabel_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_MenuItemLabel_create;
    luaBindingClassTable(L, "gx.MenuItemLabel", names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    Node* label = nullptr;
    tolua_Error error{};
    if (!nodeAt(L, 2, &label, &error))
        return luaBindingTypeError(L, names, &error);
    toluafix_push_object(L, MenuItemLabel::create(label), "gx.MenuItemLabel");
    return 1;
}

int gx_MenuItemFont_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_MenuItemFont_create;
    luaBindingClassTable(L, "gx.MenuItemFont", names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    tolua_Error error{};
    if (!tolua_isstring(L, 2, 0, &error))
        return luaBindingTypeError(L, names, &error);
    toluafix_push_object(L, MenuItemFont::create(stringAt(L, 2)), "gx.MenuItemFont");
    return 1;
}

int gx_MenuItemSprite_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_MenuItemSprite_create;
    luaBindingClassTable(L, "gx.MenuItemSprite", names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2 && argc != 3)
        return luaArgCountError(L, names, argc);
    Node* images[3] = {};
    tolua_Error error{};
    for (int i = 0; i < argc; ++i) {
        if (!nodeAt(L, i + 2, &images[i], &error))
            return luaBindingTypeError(L, names, &error);
    }
    toluafix_push_object(L, MenuItemSprite::create(images[0], images[1], images[2]), "gx.MenuItemSprite");
    return 1;
}

int gx_MenuItemToggle_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_MenuItemToggle_create;
    luaBindingClassTable(L, "gx.MenuItemToggle", names.cName);
    const int argc = luaArgumentCount(L);
    if (argc < 1)
        return luaArgCountError(L, names, argc);
    Vector<MenuItem*> items;
    tolua_Error error{};
    if (!detail::luaArgumentObjects(L, argc, kMenuItem, &items, &error))
        return luaBindingTypeError(L, names, &error);
    MenuItemToggle* toggle = MenuItemToggle::create();
    if (toggle) {
        for (MenuItem* item : items)
            toggle->addSubItem(item);
        // Past the end when no item was given: the toggle ignores it and selects nothing.
        toggle->setSelectedIndex(0);
    }
    toluafix_push_object(L, toggle, "gx.MenuItemToggle");
    return 1;
}

int gx_Menu_create(lua_State* L)
{
    luaBindingClassTable(L, kMenu, kMenuCreate, LuaErrorText::TypeMismatchNewline);
    const int argc = luaArgumentCount(L);
    if (argc == 0) {
        toluafix_push_object(L, Menu::create(), kMenu);
        return 1;
    }
    Vector<MenuItem*> items;
    tolua_Error error{};
    if (!detail::luaArgumentObjects(L, argc, kMenuItem, &items, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatchNewline, kMenuCreate, &error);
    toluafix_push_object(L, Menu::createWithArray(items), kMenu);
    return 1;
}

int gx_Menu_alignItemsInRows(lua_State* L)
{
    return alignItems(L, kAlignItemsInRows);
}

int gx_Menu_alignItemsInColumns(lua_State* L)
{
    return alignItems(L, kAlignItemsInColumns);
}

} // namespace hand

} // namespace gx
