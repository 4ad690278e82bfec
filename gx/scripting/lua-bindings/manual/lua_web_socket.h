#pragma once
// gx.WebSocket: the engine's WebSocket client for scripts, reporting to the Lua functions registered per kind.

#include "gx/network/web_socket.h"

struct lua_State;

namespace gx {

/** A socket that is its own delegate and forwards open, message, close and error to the script's handlers. */
class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate
{
public:
    /** Drops the object's script handlers, then closes the socket; nothing reports afterwards. */
    ~LuaWebSocket() override;

    void onOpen(network::WebSocket* ws) override;
    void onMessage(network::WebSocket* ws, const network::WebSocket::Payload& data) override;
    void onClose(network::WebSocket* ws) override;
    void onError(network::WebSocket* ws, const network::WebSocket::ErrorCode& error) override;
};

} // namespace gx

/** Registers the class gx.WebSocket with its create functions, sends and variables. 1. */
int register_websocket(lua_State* L);
/** Adds registerScriptHandler and unregisterScriptHandler to gx.WebSocket when it is registered. 1. */
int register_websocket_handlers(lua_State* L);
