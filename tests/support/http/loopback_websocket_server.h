#pragma once
// LoopbackWebSocketServer: a WebSocket server on 127.0.0.1 for tests: records every frame a client sends, echoes
// messages, and sends fragmented messages, close frames or a dropped connection on request; optionally over TLS.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gx::test {

/** A frame header as a client sent it. */
struct WebSocketFrame
{
    bool fin = false;
    int opcode = 0;
    uint64_t length = 0;
    bool masked = false;
};

/** A whole data message a client sent. */
struct WebSocketMessage
{
    bool binary = false;
    std::string bytes;
};

/** An opening handshake as read; header names are lower-cased. */
struct WebSocketHandshake
{
    std::string target;
    std::map<std::string, std::string> headers;

    std::string header(const std::string& lowerCaseName) const;
};

/** A frame the server sends as given (never masked). */
struct WebSocketOutgoingFrame
{
    bool fin = true;
    int opcode = 1;
    std::string payload;
};

/**
 * Serves RFC 6455 on 127.0.0.1 from its own libuv thread. It answers the opening handshake with the first offered
 * subprotocol and no extension, answers pings and close frames, and echoes each whole message back in one frame
 * (unless echo is off). Every call is thread-safe; what is sent goes to every open connection.
 */
class LoopbackWebSocketServer
{
public:
    LoopbackWebSocketServer();
    /** Closes every connection and stops the thread. */
    ~LoopbackWebSocketServer();
    LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
    LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

    bool isRunning() const;
    uint16_t port() const;
    /** "ws://<host>:<port>" (wss once TLS is on) followed by the path. */
    std::string url(const std::string& path = "/", const std::string& host = "127.0.0.1") const;
    /** Connections made from now on speak TLS with this PEM certificate and key. */
    bool useTls(const std::string& certificatePath, const std::string& keyPath);

    void setEcho(bool echo);
    /** Non-zero: handshakes are refused with this HTTP status. */
    void setRefusal(int status);
    /** Handshakes are read and logged but never answered. */
    void setHoldHandshakes(bool hold);

    void sendFrames(const std::vector<WebSocketOutgoingFrame>& frames);
    /** A close frame with the code; the connection ends once the client answers or hangs up. */
    void sendClose(uint16_t code);
    /** Ends every connection without a close frame. */
    void dropConnections();

    std::vector<WebSocketHandshake> handshakes() const;
    std::vector<WebSocketFrame> frames() const;
    std::vector<WebSocketMessage> messages() const;
    /** The codes of the close frames clients sent (0 for a close frame without one). */
    std::vector<uint16_t> closeCodes() const;
    int openConnections() const;
    /** Connections accepted since the start. */
    int acceptedConnections() const;
    void clearLog();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace gx::test
