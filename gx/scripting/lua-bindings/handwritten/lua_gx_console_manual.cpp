// gx.Console's hand-written functions: wait, send to a client, and commands written in Lua.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/value.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/services/console.h"

#include <lua.hpp>
#include <tolua++.h>

#include <chrono>
#include <string>
#include <thread>

namespace gx {

namespace {

using Count = LuaArgCountText;

constexpr const char kConsole[] = "gx.Console";


std::string textOf(const ValueMap& map, const char* key)
{
    const auto it = map.find(key);
    return it != map.end() ? it->second.asString() : std::string();
}

} // namespace

namespace hand {

int gx_Console_wait(lua_State* L)
{
    luaBindingSelf<Console>(L, kConsole, names::gx_Console_wait);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gx_Console_wait, argc);
    int seconds = 0;
    // Blocks the calling thread, normally the main one, on purpose.
    if (luaval_to_int32(L, 2, &seconds, names::gx_Console_wait.luaName) && seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}

int gx_Console_send(lua_State* L)
{
    luaBindingSelf<Console>(L, kConsole, names::gx_Console_send);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names::gx_Console_send, argc);
    int fd = 0;
    std::string text;
    if (!luaval_to_int32(L, 2, &fd, names::gx_Console_send.luaName) ||
        !luaval_to_std_string(L, 3, &text, names::gx_Console_send.luaName))
        return 0;
    // Never raises SIGPIPE: a client that has gone does not end the game.
    Console::Utility::sendToConsole(fd, text.data(), text.size());
    return 0;
}

int gx_Console_addCommand(lua_State* L)
{
    Console* self = luaBindingSelf<Console>(L, kConsole, names::gx_Console_addCommand);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names::gx_Console_addCommand, argc);
    ValueMap info;
    const bool converted = luaval_to_gxvaluemap(L, 2, &info, names::gx_Console_addCommand.luaName);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gx_Console_addCommand, &error);
    if (converted) {
        // The console owns the id (a fresh custom handler per call) and releases it when it dies.
        const int handler = luaCaptureCustomHandler(L, 3, names::gx_Console_addCommand.cName, static_cast<Ref*>(self));
        if (handler != 0) {
            // The listener thread posts the call; the stack is fetched on the main thread when it runs.
            Console::Command command(textOf(info, "name"), textOf(info, "help"),
                                     [handler](int fd, const std::string& args) {
                                         luaCallHandler(handler, [fd, &args](LuaStack& stack) {
                                             stack.pushInt(fd);
                                             stack.pushString(args.c_str(), static_cast<int>(args.size()));
                                             return 2;
                                         });
                                     });
            command.setRunsOnMainThread(true);
            self->addCommand(command);
        }
    }
    lua_settop(L, 1); // stack: self
    return 1;
}

} // namespace hand

} // namespace gx
