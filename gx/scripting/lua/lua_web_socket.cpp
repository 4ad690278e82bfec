/*
 * Passes socket events on to Lua functions. Each callback looks up the handler registered for the
 * socket and event kind; open, close and error send only the event, while a message also puts its
 * payload on the Lua stack as the single argument.
 */
#include "gx/scripting/lua/lua_web_socket.h"

#include "gx/base/boxed_string.h"
#include "gx/base/log.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <string>
#include <vector>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// The handler of that kind for a socket that is a LuaWebSocket; 0 when there is none.
int handlerFor(network::WebSocket* ws, HandlerType type)
{
    // The cast gives null for a null socket or one of another class, which then counts as having
    // no handler.
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    return socket ? ScriptHandlerMgr::getInstance()->getObjectHandler(socket, type) : 0;
}

} // namespace

LuaWebSocket::~LuaWebSocket()
{
    // Runs before the base class destructors, so a lookup made during their work finds no handler.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaWebSocket::onOpen(network::WebSocket* ws)
{
    detail::sendCommonScriptEvent(handlerFor(ws, HandlerType::WEBSOCKET_OPEN));
}

void LuaWebSocket::onClose(network::WebSocket* ws)
{
    detail::sendCommonScriptEvent(handlerFor(ws, HandlerType::WEBSOCKET_CLOSE));
}

// The error code isn't forwarded: the script learns only that an error occurred.
void LuaWebSocket::onError(network::WebSocket* ws, const network::WebSocket::ErrorCode&)
{
    detail::sendCommonScriptEvent(handlerFor(ws, HandlerType::WEBSOCKET_ERROR));
}

void LuaWebSocket::onMessage(network::WebSocket* ws, const network::WebSocket::Payload& data)
{
    const int handler = handlerFor(ws, HandlerType::WEBSOCKET_MESSAGE);
    LuaStack* stack = luaCurrentStack();
    if (handler <= 0 || !stack || !data.bytes)
        return;
    stack->pushWith([&data](lua_State* L) {
        // Binary bytes 01 FF arrive as {1, 255}, the unsigned cast keeping FF from turning
        // negative. Text is pushed by length, so embedded zero bytes survive.
        if (data.isBinary)
            luaPushByteArray(L, reinterpret_cast<const unsigned char*>(data.bytes), static_cast<size_t>(data.length));
        else
            lua_pushlstring(L, data.bytes, static_cast<size_t>(data.length));
    });
    // The 1 must match the number of values pushed above.
    stack->executeFunctionByHandler(handler, 1);
    stack->clean();
}

} // namespace gx
