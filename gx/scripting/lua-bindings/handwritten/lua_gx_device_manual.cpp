// Device-side queries for scripts: the platform's 64-bit answers, the touches now down and a camera's
// unprojection.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/events/touch.h"
#include "gx/platform/application.h"
#include "gx/platform/gl_view.h"
#include "gx/scene/camera.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <string>
#include <vector>

namespace gx {

namespace {

using Count = LuaArgCountText;
using Platform = ApplicationProtocol::Platform;


// ---- Section: platform

// The receiver is checked, then the application singleton answers: platform values 3 to 5 are 64-bit devices and
// 4 and 5 run 64-bit code.
int askPlatform(lua_State* L, const LuaBindingNames& names, int lowest)
{
    // Called only for its check of the receiver, whose pointer is dropped because the singleton
    // answers below.
    luaBindingSelf<Application>(L, "gx.Application", names);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    Application* application = Application::getInstance();
    // Without an application the value is 0, below either caller's lowest, so the answer is false.
    // Value 3 gives true for a lowest of 3 and false for 4.
    const int platform = application ? static_cast<int>(application->getTargetPlatform()) : 0;
    lua_pushboolean(L, platform >= lowest && platform <= static_cast<int>(Platform::OS_IPAD));
    return 1;
}

} // namespace

namespace hand {

int gx_Application_isIOS64bit(lua_State* L)
{
    return askPlatform(L, names::gx_Application_isIOS64bit, 4);
}

int gx_Application_is64BitIOSDevice(lua_State* L)
{
    return askPlatform(L, names::gx_Application_is64BitIOSDevice, 3);
}

int gx_GLView_getAllTouches(lua_State* L)
{
    const LuaBindingNames& names = names::gx_GLView_getAllTouches;
    // Used below without a null test, so a bad receiver has to be stopped inside this call.
    auto* self = luaBindingSelf<GLView>(L, "gx.GLView", names);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    const std::vector<Touch*> touches = self->getAllTouches();
    // The size only preallocates; null touches can leave the table shorter.
    lua_createtable(L, static_cast<int>(touches.size()), 0); // stack: ... touches
    int index = 1;
    for (Touch* touch : touches) {
        // The index advances only for a stored touch, so the Lua array has no holes: touch, null,
        // touch fills entries 1 and 2, and # and ipairs see both.
        if (!touch)
            continue;
        toluafix_push_object(L, touch, "gx.Touch"); // stack: ... touches, touch
        // Pops the touch, which leaves the table on top for the next round and finally as the
        // result.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int gx_Camera_unproject(lua_State* L)
{
    const LuaBindingNames& names = names::gx_Camera_unproject;
    auto* self = luaBindingSelf<Camera>(L, "gx.Camera", names);
    const int argc = luaArgumentCount(L);
    // The argument count picks the form. With one, a source that does not convert is a binding
    // error; with three, a failed conversion returns no results.
    if (argc == 1) {
        Vec3 source;
        if (!luaval_to_vec3(L, 2, &source, names.luaName))
            return luaBindingError(L, LuaErrorText::InvalidArguments, names.cName);
        vec3_to_luaval(L, self->unproject(source));
        return 1;
    }
    if (argc == 3) {
        Size viewport;
        Vec3 source;
        Vec3 destination;
        if (!luaval_to_size(L, 2, &viewport, names.luaName) || !luaval_to_vec3(L, 3, &source, names.luaName) ||
            !luaval_to_vec3(L, 4, &destination, names.luaName))
            return 0;
        // The third argument only supplies the starting value of the local destination. The
        // outcome goes back as a return value, so a script has to take the result and not look in
        // the table it passed.
        self->unproject(viewport, &source, &destination);
        vec3_to_luaval(L, destination);
        return 1;
    }
    return luaArgCountError(L, names, argc);
}

} // namespace hand

} // namespace gx
