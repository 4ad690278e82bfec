// gxexp.AudioEngine:setFinishCallback(id, f), which calls f(id, path) once when the sound ends, and the fields of
// gxexp.AudioProfile (name, maxInstances, minDelay), read and written on the engine's record; a profile the engine
// freed (AudioEngine:endToLua) raises the receiver text.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_audioengine_manual.h"

#include "gx/audio/engine/audio_engine.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace gx {
namespace {

using experimental::AudioEngine;
using experimental::AudioProfile;

constexpr const char kEngineClass[] = "gxexp.AudioEngine";
constexpr const char kProfileClass[] = "gxexp.AudioProfile";

// The receiver's record, with the variable's texts: "#ferror in function '<cName>'." for a foreign value,
// "invalid 'self' in function '<cName>'\n" for a freed record.
AudioProfile* profileSelf(lua_State* L, const char* cName)
{
    return luaBindingSelf<AudioProfile>(L, kProfileClass, cName, LuaErrorText::InvalidSelfNewline);
}

// A setter acts on exactly one value; the value fails the check with the setter's type text.
bool setterValue(lua_State* L, const char* cName, bool string)
{
    if (lua_gettop(L) != 2)
        return false;
    profileSelf(L, cName);
    tolua_Error error{};
    if (string ? !tolua_isstring(L, 2, 0, &error) : !tolua_isnumber(L, 2, 0, &error))
        luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    return true;
}

} // namespace

namespace hand {

int gxexp_AudioEngine_setFinishCallback(lua_State* L)
{
    luaBindingClassTable(L, kEngineClass, names::gxexp_AudioEngine_setFinishCallback.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names::gxexp_AudioEngine_setFinishCallback, argc);
    int audioID = 0;
    if (!luaval_to_int32(L, 2, &audioID, names::gxexp_AudioEngine_setFinishCallback.luaName))
        return 0;
    const int handler = luaCaptureFunction(L, 3, names::gxexp_AudioEngine_setFinishCallback.cName);
    // The id is released once the callback has run, or when the engine drops it with a sound that never finished
    // (stopped, uncached, or no such sound at all): no id outlives its sound.
    auto owner = std::make_shared<ScopedLuaHandler>(handler);
    if (AudioEngine::getState(audioID) == AudioEngine::AudioState::ERROR)
        return 0;
    AudioEngine::setFinishCallback(audioID, [owner](int id, const std::string& path) {
        const std::shared_ptr<ScopedLuaHandler> held = owner;
        luaCallHandler(held->get(), [id, &path](LuaStack& stack) {
            stack.pushInt(id);
            stack.pushString(path.c_str(), static_cast<int>(path.size()));
            return 2;
        });
    });
    return 0;
}

int gxexp_AudioProfile_name_get(lua_State* L)
{
    lua_pushstring(L, profileSelf(L, "lua_get_AudioProfile_name")->name.c_str());
    return 1;
}

int gxexp_AudioProfile_name_set(lua_State* L)
{
    if (!setterValue(L, "lua_set_AudioProfile_name", true))
        return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    profileSelf(L, "lua_set_AudioProfile_name")->name.assign(text, length);
    return 0;
}

int gxexp_AudioProfile_maxInstances_get(lua_State* L)
{
    lua_pushnumber(L, profileSelf(L, "lua_get_AudioProfile_maxInstances")->maxInstances);
    return 1;
}

int gxexp_AudioProfile_maxInstances_set(lua_State* L)
{
    if (!setterValue(L, "lua_set_AudioProfile_maxInstances", false))
        return 0;
    const double value = lua_tonumber(L, 2);
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    // Truncated toward zero; negatives and NaN give 0, values past the range the largest count.
    profileSelf(L, "lua_set_AudioProfile_maxInstances")->maxInstances =
        !(value > 0.0) ? 0u : value >= kMax ? std::numeric_limits<std::uint32_t>::max()
                                             : static_cast<std::uint32_t>(value);
    return 0;
}

int gxexp_AudioProfile_minDelay_get(lua_State* L)
{
    lua_pushnumber(L, profileSelf(L, "lua_get_AudioProfile_minDelay")->minDelay);
    return 1;
}

int gxexp_AudioProfile_minDelay_set(lua_State* L)
{
    if (!setterValue(L, "lua_set_AudioProfile_minDelay", false))
        return 0;
    profileSelf(L, "lua_set_AudioProfile_minDelay")->minDelay = lua_tonumber(L, 2);
    return 0;
}

} // namespace hand
} // namespace gx

int register_audioengine_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::hand::audioEngineClassExtensions());
    return 1;
}
