// gx.TextureCache's hand-written functions: the purge with a Lua predicate, and asynchronous loads answered to a Lua
// function (and unbound) under keys of their own.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <memory>
#include <string>

namespace gx {

namespace {

using Count = LuaArgCountText;

constexpr const char kTextureCache[] = "gx.TextureCache";
constexpr const char kTexture[] = "gx.Texture2D";
// Keys of loads asked for by scripts, so that unbinding from a script drops only scripts' callbacks.
constexpr const char kLuaKeyPrefix[] = "[lua]";


void pushTexture(LuaStack& stack, Texture2D* texture)
{
    if (texture)
        stack.pushObject(texture, kTexture);
    else
        stack.pushNil();
}

std::string stringAt(lua_State* L, int index)
{
    std::string text;
    luaval_to_std_string(L, index, &text);
    return text;
}

} // namespace

namespace hand {

int gx_TextureCache_removeLongTimeUnusedTexturesWithCallback(lua_State* L)
{
    // The receiver is type-checked; one whose cache is gone purges nothing.
    TextureCache* self = nullptr;
    tolua_Error error{};
    if (!luaval_to_object<TextureCache>(L, 1, kTextureCache, &self)) {
        luaFillError(&error, 1, kTextureCache);
        return luaBindingTypeError(L, names::gx_TextureCache_removeLongTimeUnusedTexturesWithCallback, &error);
    }
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gx_TextureCache_removeLongTimeUnusedTexturesWithCallback, &error);
    const int argc = luaArgumentCount(L);
    int limit = 0;
    double seconds = 600.0;
    if (argc < 1 || argc > 3)
        return luaArgCountError(L, names::gx_TextureCache_removeLongTimeUnusedTexturesWithCallback, argc);
    if ((argc >= 2 &&
         !luaval_to_int32(L, 3, &limit, names::gx_TextureCache_removeLongTimeUnusedTexturesWithCallback.luaName)) ||
        (argc == 3 &&
         !luaval_to_number(L, 4, &seconds, names::gx_TextureCache_removeLongTimeUnusedTexturesWithCallback.luaName)))
        return luaBindingError(L, LuaErrorText::InvalidArguments,
                               names::gx_TextureCache_removeLongTimeUnusedTexturesWithCallback.cName);
    if (!self) {
        lua_pushnumber(L, 0);
        return 1;
    }

    // Owned by the predicate: released when the purge and its repeat at the turn's end are done with it, also when
    // a Lua error unwinds this frame.
    const auto handler = std::make_shared<ScopedLuaHandler>(
        luaCaptureFunction(L, 2, names::gx_TextureCache_removeLongTimeUnusedTexturesWithCallback.cName));
    auto predicate = [handler](float idleSeconds, Texture2D* texture) {
        return luaCallHandler(handler->get(), [idleSeconds, texture](LuaStack& stack) {
                   stack.pushFloat(idleSeconds);
                   pushTexture(stack, texture);
                   return 2;
               }) != 0;
    };
    const int removed =
        self->removeLongTimeUnusedTexturesWithCallback(predicate, limit, static_cast<float>(seconds));
    lua_pushnumber(L, removed);
    return 1;
}

int gx_TextureCache_addImageAsync(lua_State* L)
{
    TextureCache* self = luaBindingSelf<TextureCache>(L, kTextureCache, names::gx_TextureCache_addImageAsync);
    const int argc = luaArgumentCount(L);
    if (argc < 2 || argc > 4)
        return luaArgCountError(L, names::gx_TextureCache_addImageAsync.countText,
                                names::gx_TextureCache_addImageAsync.luaName, argc,
                                names::gx_TextureCache_addImageAsync.expected, "TextureCache");
    tolua_Error error{};
    // nil passes the boolean check and counts as false.
    const bool typed = tolua_isstring(L, 2, 0, &error) && toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error) &&
                       (argc < 3 || tolua_isstring(L, 4, 0, &error)) &&
                       (argc < 4 || tolua_isboolean(L, 5, 0, &error));
    if (!typed)
        return luaBindingTypeError(L, names::gx_TextureCache_addImageAsync, &error);
    const std::string path = stringAt(L, 2);
    const std::string key = kLuaKeyPrefix + (argc >= 3 ? stringAt(L, 4) : path);
    const bool toBack = argc < 4 || lua_toboolean(L, 5) != 0;

    // The load callback owns the id: released once the cache has answered and let the callback go, or when it
    // drops the request unanswered (unbind, quit). Called on the main thread; the stack is fetched then.
    auto handler =
        std::make_shared<ScopedLuaHandler>(luaCaptureFunction(L, 3, names::gx_TextureCache_addImageAsync.cName));
    auto loaded = [handler](Texture2D* texture) {
        luaCallHandler(handler->get(), [texture](LuaStack& stack) {
            pushTexture(stack, texture);
            return 1;
        });
    };
    self->addImageAsync(path, loaded, key, toBack);
    return 0;
}

int gx_TextureCache_unbindImageAsync(lua_State* L)
{
    TextureCache* self = luaBindingSelf<TextureCache>(L, kTextureCache, names::gx_TextureCache_unbindImageAsync);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gx_TextureCache_unbindImageAsync, argc);
    std::string key;
    if (!luaval_to_std_string(L, 2, &key, names::gx_TextureCache_unbindImageAsync.luaName))
        return luaBindingError(L, LuaErrorText::InvalidArguments, names::gx_TextureCache_unbindImageAsync.cName);
    self->unbindImageAsync(kLuaKeyPrefix + key);
    lua_settop(L, 1); // stack: self
    return 1;
}

} // namespace hand

} // namespace gx
