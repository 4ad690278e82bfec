#pragma once
// The object behind gx.WebSocket: the engine's WebSocket client for scripts, reporting to the Lua functions
// registered per kind (its Lua entries are among the hand-written ones).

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
