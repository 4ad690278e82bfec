// Sprites and the plain objects scripts own: the sprite's creation forms and polygon setters, polygon infos traced
// from images (owned by Lua, with their rect and filename fields), property files owned by Lua, and a batch
// node's descendants as a list.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/scene/auto_polygon.h"
#include "gx/scene/polygon_info.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/services/properties.h"

#include <lua.hpp>
#include <tolua++.h>

#include <new>
#include <string>
#include <vector>

namespace gx {

namespace {


constexpr const char kSprite[] = "gx.Sprite";
constexpr const char kPolygonInfo[] = "gx.PolygonInfo";
constexpr const char kAutoPolygon[] = "gx.AutoPolygon";
constexpr const char kProperties[] = "gx.Properties";
constexpr const char kSpriteBatchNode[] = "gx.SpriteBatchNode";

// The type check and the null receiver of getDescendants quote different C names.
constexpr const char kGetDescendantsSelf[] = "tolua_gx_SpriteBatchNode_getDescendants";

/** Pushes a new plain object for Lua to own: its class's collector deletes it. Nil (and the object deleted) when
 *  no class is registered for it. */
template <typename T>
void pushOwned(lua_State* L, T* object, const char* defaultName)
{
    luaPushOwned(L, object, defaultName); // stack: ... object
    if (lua_isnil(L, -1))
        delete object;
}

// The polygon info at index: userdata of its class holding an object; nil and anything else are refused.
PolygonInfo* polygonInfoAt(lua_State* L, int index)
{
    if (!luaIsUsertype(L, index, kPolygonInfo))
        return nullptr;
    return static_cast<PolygonInfo*>(tolua_tousertype(L, index, nullptr));
}

// ---- Section: sprites

// Receiver, count and the polygon info of initWithPolygon and setPolygonInfo.
PolygonInfo* polygonArgument(lua_State* L, const LuaBindingNames& names, Sprite** outSelf)
{
    *outSelf = luaBindingSelf<Sprite>(L, kSprite, names);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        luaArgCountError(L, names, argc);
    PolygonInfo* info = polygonInfoAt(L, 2);
    if (!info)
        luaBindingError(L, LuaErrorText::InvalidArguments, names.cName);
    return info;
}

// ---- Section: polygon infos

// A setter reads its receiver again once its value is converted: the conversion may run a script (a table's
// __index) that ran the info's finalizer, and a finalized info is a Lua error from then on.
PolygonInfo* polygonInfoSelf(lua_State* L, const char* cName)
{
    return luaBindingSelf<PolygonInfo>(L, kPolygonInfo, cName, LuaErrorText::InvalidSelfNewline);
}

} // namespace

namespace hand {

int gx_Sprite_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_Sprite_create;
    luaBindingClassTable(L, kSprite, names.cName);
    const int argc = luaArgumentCount(L);
    Sprite* sprite = nullptr;
    std::string file;
    Rect rect;
    if (argc == 1 && luaval_to_std_string(L, 2, &file, names.luaName)) {
        sprite = Sprite::create(file);
    } else if (argc == 0) {
        sprite = Sprite::create();
    } else if (PolygonInfo* info = argc == 1 ? polygonInfoAt(L, 2) : nullptr) {
        sprite = Sprite::create(*info);
    } else if (argc == 2 && luaval_to_std_string(L, 2, &file, names.luaName) &&
               luaval_to_rect(L, 3, &rect, names.luaName)) {
        sprite = Sprite::create(file, rect);
    } else {
        return luaArgCountError(L, names, argc);
    }
    toluafix_push_object(L, sprite, kSprite);
    return 1;
}

int gx_Sprite_initWithPolygon(lua_State* L)
{
    Sprite* self = nullptr;
    const PolygonInfo* info = polygonArgument(L, names::gx_Sprite_initWithPolygon, &self);
    lua_pushboolean(L, self->initWithPolygon(*info));
    return 1;
}

int gx_Sprite_setPolygonInfo(lua_State* L)
{
    Sprite* self = nullptr;
    const PolygonInfo* info = polygonArgument(L, names::gx_Sprite_setPolygonInfo, &self);
    // The sprite copies the info: collecting the userdata later leaves the sprite as it is.
    self->setPolygonInfo(*info);
    lua_settop(L, 1);
    return 1;
}

int gx_AutoPolygon_generatePolygon(lua_State* L)
{
    const LuaBindingNames& names = names::gx_AutoPolygon_generatePolygon;
    luaBindingClassTable(L, kAutoPolygon, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc < 1 || argc > 4)
        return luaArgCountError(L, names, argc);
    std::string file;
    Rect rect = Rect::ZERO;
    double epsilon = 2.0;
    double threshold = 0.05;
    const bool ok = luaval_to_std_string(L, 2, &file, names.luaName) &&
                    (argc < 2 || luaval_to_rect(L, 3, &rect, names.luaName)) &&
                    (argc < 3 || luaval_to_number(L, 4, &epsilon, names.luaName)) &&
                    (argc < 4 || luaval_to_number(L, 5, &threshold, names.luaName));
    if (!ok)
        return luaBindingError(L, LuaErrorText::InvalidArguments, names.cName);
    auto* info = new (std::nothrow)
        PolygonInfo(AutoPolygon::generatePolygon(file, rect, static_cast<float>(epsilon), static_cast<float>(threshold)));
    if (!info)
        return 0;
    pushOwned(L, info, kPolygonInfo);
    return 1;
}

int gx_PolygonInfo_rect_get(lua_State* L)
{
    rect_to_luaval(L, polygonInfoSelf(L, "lua_gx_get_PolygonInfo_rect")->getRect());
    return 1;
}

int gx_PolygonInfo_rect_set(lua_State* L)
{
    constexpr const char* cName = "lua_gx_set_PolygonInfo_rect";
    polygonInfoSelf(L, cName);
    if (lua_gettop(L) != 2)
        return 0;
    tolua_Error error{};
    if (!tolua_istable(L, 2, 0, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    Rect rect;
    luaval_to_rect(L, 2, &rect, cName);
    polygonInfoSelf(L, cName)->setRect(rect);
    return 0;
}

int gx_PolygonInfo_filename_get(lua_State* L)
{
    const std::string& filename = polygonInfoSelf(L, "lua_gx_get_PolygonInfo_filename")->getFilename();
    lua_pushlstring(L, filename.data(), filename.size());
    return 1;
}

int gx_PolygonInfo_filename_set(lua_State* L)
{
    constexpr const char* cName = "lua_gx_set_PolygonInfo_filename";
    polygonInfoSelf(L, cName);
    if (lua_gettop(L) != 2)
        return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    polygonInfoSelf(L, cName)->setFilename(text ? std::string(text, length) : std::string());
    return 0;
}

int gx_Properties_createNonRefCounted(lua_State* L)
{
    const LuaBindingNames& names = names::gx_Properties_createNonRefCounted;
    luaBindingClassTable(L, kProperties, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    std::string path;
    if (!luaval_to_std_string(L, 2, &path, names.luaName))
        return luaBindingError(L, LuaErrorText::InvalidArguments, names.cName);
    Properties* properties = Properties::createNonRefCounted(path);
    if (!properties) {
        lua_pushnil(L);
        return 1;
    }
    pushOwned(L, properties, kProperties);
    return 1;
}

int gx_SpriteBatchNode_getDescendants(lua_State* L)
{
    const LuaBindingNames& names = names::gx_SpriteBatchNode_getDescendants;
    if (!lua_isnil(L, 1) && !luaIsUsertype(L, 1, kSpriteBatchNode)) {
        tolua_Error error{};
        luaFillError(&error, 1, kSpriteBatchNode);
        return luaBindingTypeError(L, names, &error);
    }
    auto* self = luaBindingSelf<SpriteBatchNode>(L, kSpriteBatchNode, kGetDescendantsSelf);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    // A copy: pushing a sprite may run script code that changes the batch. Pushed without a retain, as every
    // other push: the list holds no reference of its own.
    const std::vector<Sprite*> descendants = self->getDescendants();
    lua_createtable(L, static_cast<int>(descendants.size()), 0); // stack: ... list
    int index = 1;
    for (Sprite* sprite : descendants) {
        if (!sprite)
            continue;
        toluafix_push_object(L, sprite, kSprite); // stack: ... list, sprite
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// Objects of these classes that Lua owns are deleted when collected.
void gx_Properties_collect(void* object)
{
    luaCollectorDelete<Properties>(object);
}

void gx_AutoPolygon_collect(void* object)
{
    luaCollectorDelete<AutoPolygon>(object);
}

void gx_PolygonInfo_collect(void* object)
{
    luaCollectorDelete<PolygonInfo>(object);
}

} // namespace hand

} // namespace gx
