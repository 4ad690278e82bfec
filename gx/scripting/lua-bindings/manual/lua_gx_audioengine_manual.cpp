// gxexp.AudioProfile's fields: profile.name, profile.maxInstances and profile.minDelay read and write the engine's
// value; a profile the engine freed (AudioEngine:endToLua) raises the receiver text.
#include "gx/scripting/lua-bindings/manual/lua_gx_audioengine_manual.h"

#include "gx/audio/audio_engine.h"
#include "gx/scripting/lua/lua_binding_checks.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace gx {
namespace {

using experimental::AudioProfile;

// Must be the full name of the class whose table is opened as gxexp, then AudioProfile, in the
// registration below; otherwise the receiver check would not recognise the profiles.
constexpr const char kProfileClass[] = "gxexp.AudioProfile";

// Finds the native profile behind slot 1, naming the calling accessor in the error. The accessors
// use the pointer at once without a null test, so a profile that is gone has to end in the raised
// error.
AudioProfile* profileSelf(lua_State* L, const char* cName)
{
    return luaBindingSelf<AudioProfile>(L, kProfileClass, cName);
}

int lua_gx_audioengine_AudioProfile_get_name(lua_State* L)
{
    lua_pushstring(L, profileSelf(L, "lua_gx_audioengine_AudioProfile_get_name")->name.c_str());
    return 1;
}

int lua_gx_audioengine_AudioProfile_set_name(lua_State* L)
{
    AudioProfile* profile = profileSelf(L, "lua_gx_audioengine_AudioProfile_set_name");
    // lua_type is stricter than lua_isstring, which also accepts numbers: profile.name = 5 is an
    // error instead of storing "5".
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "#ferror in function 'lua_gx_audioengine_AudioProfile_set_name': name is a string");
    // The length is taken along so that a name containing a zero byte is stored whole.
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    profile->name.assign(text, length);
    return 0;
}

int lua_gx_audioengine_AudioProfile_get_maxInstances(lua_State* L)
{
    lua_pushnumber(L, profileSelf(L, "lua_gx_audioengine_AudioProfile_get_maxInstances")->maxInstances);
    return 1;
}

int lua_gx_audioengine_AudioProfile_set_maxInstances(lua_State* L)
{
    AudioProfile* profile = profileSelf(L, "lua_gx_audioengine_AudioProfile_set_maxInstances");
    // Anything but a number becomes -1 and fails the same range test as a negative count. That
    // test is written as a negated comparison so that NaN fails too. 4294967295 passes, while
    // 4294967296 and 2.5 are refused.
    const double value = lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) : -1.0;
    // A script's count reaches the engine only as a whole number it can hold.
    if (!(value >= 0.0) || value > std::numeric_limits<std::uint32_t>::max() || std::floor(value) != value)
        return luaL_error(L, "#ferror in function 'lua_gx_audioengine_AudioProfile_set_maxInstances': "
                             "maxInstances is a whole number from 0");
    // The cast is exact here, since the value has been shown to be whole and within 32 bits.
    profile->maxInstances = static_cast<std::uint32_t>(value);
    return 0;
}

int lua_gx_audioengine_AudioProfile_get_minDelay(lua_State* L)
{
    lua_pushnumber(L, profileSelf(L, "lua_gx_audioengine_AudioProfile_get_minDelay")->minDelay);
    return 1;
}

int lua_gx_audioengine_AudioProfile_set_minDelay(lua_State* L)
{
    AudioProfile* profile = profileSelf(L, "lua_gx_audioengine_AudioProfile_set_minDelay");
    // Numeric strings are refused, and so is NaN, which would make every later ordered comparison
    // with the delay false.
    if (lua_type(L, 2) != LUA_TNUMBER || std::isnan(lua_tonumber(L, 2)))
        return luaL_error(L, "#ferror in function 'lua_gx_audioengine_AudioProfile_set_minDelay': minDelay is a number");
    profile->minDelay = lua_tonumber(L, 2);
    return 0;
}

} // namespace
} // namespace gx

int register_audioengine_manual(lua_State* L)
{
    if (!L)
        return 0;
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "gxexp", 0);
    tolua_beginmodule(L, "gxexp");
    // Opens the existing class table and does not create it, so the AudioProfile class has to be
    // registered before this function runs.
    tolua_beginmodule(L, "AudioProfile");
    // tolua_variable installs a getter and setter pair, so scripts use plain field syntax: reading
    // profile.name calls the first function, assigning to it calls the second.
    tolua_variable(L, "name", gx::lua_gx_audioengine_AudioProfile_get_name, gx::lua_gx_audioengine_AudioProfile_set_name);
    tolua_variable(L, "maxInstances", gx::lua_gx_audioengine_AudioProfile_get_maxInstances,
                   gx::lua_gx_audioengine_AudioProfile_set_maxInstances);
    tolua_variable(L, "minDelay", gx::lua_gx_audioengine_AudioProfile_get_minDelay,
                   gx::lua_gx_audioengine_AudioProfile_set_minDelay);
    // One call for each tolua_beginmodule above, closing AudioProfile, then gxexp, then the
    // globals, which leaves the stack as it was.
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
