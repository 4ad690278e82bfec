// Files, user defaults, labels and tile maps for scripts: a file's text and bytes, the user-default store, both
// createWithTTF forms of labels, tile properties by GID and a layer's GIDs read one by one or set from a table.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/boxed_string.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"
#include "gx/files/file_utils.h"
#include "gx/scene/label.h"
#include "gx/scene/ttf_config.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/services/user_default.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_tiled_map.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>
#include <vector>

namespace gx {

namespace {

using Count = LuaArgCountText;

constexpr const char kFileUtils[] = "gx.FileUtils";
constexpr const char kLabel[] = "gx.Label";
constexpr const char kTMXTiledMap[] = "gx.TMXTiledMap";
constexpr const char kTMXLayer[] = "gx.TMXLayer";


// ---- Section: files and user defaults

// The receiver is only checked: the file layer's singleton does the work. A name that does not convert raises the
// wrong-count text too.
std::string fileNameArgument(lua_State* L, const LuaBindingNames& names)
{
    luaBindingSelf<FileUtils>(L, kFileUtils, names);
    const int argc = luaArgumentCount(L);
    std::string name;
    if (argc != 1 || !luaval_to_std_string(L, 2, &name, names.luaName))
        luaArgCountError(L, names, argc);
    return name;
}

// ---- Section: labels

int optionalInt(lua_State* L, int index, int absent)
{
    return lua_isnoneornil(L, index) ? absent : static_cast<int>(lua_tointeger(L, index));
}

// (ttfConfig, text [, hAlignment [, maxLineWidth]])
int createWithTTFConfig(lua_State* L)
{
    const LuaBindingNames& names = hand::names::gx_Label_createWithTTF;
    luaBindingClassTable(L, kLabel, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc < 2 || argc > 4)
        return luaArgCountError(L, names, argc);
    tolua_Error error{};
    if (!tolua_istable(L, 2, 0, &error) || !tolua_isstring(L, 3, 0, &error) || !tolua_isnumber(L, 4, 1, &error) ||
        !tolua_isnumber(L, 5, 1, &error))
        return luaBindingTypeError(L, names, &error);
    TTFConfig config;
    std::string text;
    if (!luaval_to_ttfconfig(L, 2, &config, names.luaName) || !luaval_to_std_string(L, 3, &text, names.luaName))
        return 0;
    const auto hAlignment = static_cast<TextHAlignment>(optionalInt(L, 4, 1));
    toluafix_push_object(L, Label::createWithTTF(config, text, hAlignment, optionalInt(L, 5, 0)), kLabel);
    return 1;
}

} // namespace

namespace hand {

int gx_FileUtils_getStringFromFile(lua_State* L)
{
    const std::string name = fileNameArgument(L, names::gx_FileUtils_getStringFromFile);
    // A missing or empty file gives "".
    const __String* text = __String::createWithContentsOfFile(FileUtils::getInstance()->fullPathForFilename(name));
    lua_pushstring(L, text ? text->getCString() : "");
    return 1;
}

int gx_FileUtils_getDataFromFile(lua_State* L)
{
    const std::string name = fileNameArgument(L, names::gx_FileUtils_getDataFromFile);
    const Data data = FileUtils::getInstance()->getDataFromFile(name);
    if (data.isNull())
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    return 1;
}

int gx_UserDefault_getInstance(lua_State* L)
{
    const LuaBindingNames& names = names::gx_UserDefault_getInstance;
    luaBindingClassTable(L, "gx.UserDefault", names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    // The store is no Ref: pushed as it is, never owned by Lua.
    gx::luaPushBorrowed(L, UserDefault::getInstance(), "gx.UserDefault");
    return 1;
}

int gx_TMXTiledMap_getPropertiesForGID(lua_State* L)
{
    const LuaBindingNames& names = names::gx_TMXTiledMap_getPropertiesForGID;
    auto* self = luaBindingSelf<TMXTiledMap>(L, kTMXTiledMap, names);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    int gid = 0;
    if (!luaval_to_int32(L, 2, &gid, names.luaName))
        return 0;
    const Value properties = self->getPropertiesForGID(gid);
    if (properties.getType() == Value::Type::NONE)
        lua_pushnil(L);
    else
        gxvalue_to_luaval(L, properties);
    return 1;
}

int gx_TMXLayer_getTileGIDAt(lua_State* L)
{
    return detail::luaTileGIDAt(L, kTMXLayer, names::gx_TMXLayer_getTileGIDAt,
                                [](void* layer, const Vec2& cell, uint32_t* flags) {
                                    return static_cast<TMXLayer*>(static_cast<Ref*>(layer))->getTileGIDAt(cell, flags);
                                });
}

int gx_TMXLayer_setTiles(lua_State* L)
{
    const LuaBindingNames& names = names::gx_TMXLayer_setTiles;
    auto* self = luaBindingSelf<TMXLayer>(L, kTMXLayer, names);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    tolua_Error error{};
    if (!tolua_istable(L, 2, 0, &error))
        return luaBindingTypeError(L, names, &error);
    const size_t length = lua_objlen(L, 2);
    if (length == 0)
        return luaL_error(L, "Table's len equal 0");
    // The layer reads one GID per cell: a shorter table would leave it reading past the array.
    uint32_t cells = 0;
    if (!TMXLayerInfo::cellCount(self->getLayerSize(), &cells) || length < cells)
        return luaBindingError(L, LuaErrorText::InvalidArguments, names.cName);
    // The layer frees its tiles with the memory pool.
    auto* tiles = static_cast<uint32_t*>(MemoryPool::allocate(length * sizeof(uint32_t)));
    if (!tiles)
        return luaL_error(L, "Allocate uint32_t array in the %s failed!", names.cName);
    for (size_t i = 0; i < length; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1)); // stack: ... gid
        unsigned int gid = 0;
        if (!lua_isnil(L, -1))
            luaval_to_uint32(L, lua_gettop(L), &gid, names.luaName);
        lua_pop(L, 1);
        tiles[i] = gid;
    }
    self->setTiles(tiles);
    lua_settop(L, 1);
    return 1;
}

// (text, fontFile, fontSize [, dimensions [, hAlignment [, vAlignment]]]); every other call is the configuration
// form's.
int gx_Label_createWithTTF(lua_State* L)
{
    const int argc = luaArgumentCount(L);
    tolua_Error error{};
    const bool plain = tolua_isusertable(L, 1, kLabel, 0, &error) && argc >= 3 && argc <= 6 &&
                       tolua_isstring(L, 2, 0, &error) && tolua_isstring(L, 3, 0, &error) &&
                       tolua_isnumber(L, 4, 0, &error) && tolua_istable(L, 5, 1, &error) &&
                       tolua_isnumber(L, 6, 1, &error) && tolua_isnumber(L, 7, 1, &error);
    if (!plain)
        return createWithTTFConfig(L);
    Size dimensions = Size::ZERO;
    if (lua_istable(L, 5))
        luaval_to_size(L, 5, &dimensions, names::gx_Label_createWithTTF.luaName);
    Label* label = Label::createWithTTF(lua_tostring(L, 2), lua_tostring(L, 3), static_cast<float>(lua_tonumber(L, 4)),
                                        dimensions, static_cast<TextHAlignment>(optionalInt(L, 6, 0)),
                                        static_cast<TextVAlignment>(optionalInt(L, 7, 0)));
    toluafix_push_object(L, label, kLabel);
    return 1;
}

} // namespace hand

namespace detail {

// A coordinate outside the layer reads 0 with no flags: the layer checks it.
int luaTileGIDAt(lua_State* L, const char* luaClass, const LuaBindingNames& names, TileGIDReader read)
{
    Ref* self = luaBindingSelf<Ref>(L, luaClass, names.cName, names.selfText);
    const int argc = luaArgumentCount(L);
    if (argc != 1 && argc != 2)
        return luaArgCountError(L, names, argc);
    Vec2 coordinate;
    if (!luaval_to_vec2(L, 2, &coordinate, names.luaName))
        return 0;
    uint32_t flags = 0;
    if (argc == 2) {
        // Only converted: the value is not used.
        int unused = 0;
        if (!luaval_to_int32(L, 3, &unused, names.luaName))
            return 0;
    }
    const uint32_t gid = read(self, coordinate, &flags);
    lua_pushnumber(L, gid);
    lua_pushnumber(L, argc == 2 ? static_cast<int32_t>(flags) : 0);
    return 2;
}

} // namespace detail

} // namespace gx
