#pragma once
// gx::network::WebSocket: the WebSocket client that scripts use; every socket of the process shares one network
// thread, and every report reaches the delegate on the main thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lws;
struct lws_protocols;

namespace gx {
class EventDispatcher;
class EventListenerCustom;
class Scheduler;
} // namespace gx

namespace gx::network {

class OutgoingFrame;
class WebSocketNetworkThread;
namespace detail {
struct WebSocketLink;
void endWebSockets();
} // namespace detail

/**
 * One WebSocket connection. Construct, init, send only after onOpen; close, closeAsync or the server ends it with
 * onClose, which runs once however the socket closed. A failed connection gives onError, then onClose, as does an init
 * once the network has ended (hasNetworkEnded), which never reaches the network; the network's end closes every
 * socket. Not reference counted; the main thread owns it. A "director_reset" event closes every socket. Incoming
 * messages are capped (16 MiB by default): a larger one, or a text message that is not UTF-8, closes the connection
 * (1009, 1007).
 */
class WebSocket
{
public:
    enum class State
    {
        CONNECTING = 0,
        OPEN = 1,
        CLOSING = 2,
        CLOSED = 3,
    };

    enum class ErrorCode
    {
        CONNECT_FAILED = 1,
    };

    enum class CloseState
    {
        NOT_REQUESTED = 0,
        WAITING = 1,
        WAITED = 2,
        REQUESTED_ASYNC = 3,
    };

    /** A message. For a text message one zero byte follows the bytes and is not counted in length. */
    struct Payload
    {
        char* bytes = nullptr;
        int64_t length = 0;
        /** Bytes of an outgoing message already written. */
        int64_t sent = 0;
        bool isBinary = false;
        /** The chunk of an outgoing message being written. */
        OutgoingFrame* frame = nullptr;
    };

    /** Receives the socket's reports, always on the main thread. */
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        /** One whole message; its bytes are freed when this returns. */
        virtual void onMessage(WebSocket* ws, const Payload& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    /** Incoming messages larger than this close the connection with 1009 by default. */
    static constexpr size_t kDefaultMaxMessageBytes = 16u * 1024 * 1024;
    /** The longest a synchronous close waits for the network thread before it calls the socket closed. */
    static constexpr int kCloseWaitMilliseconds = 2000;

    WebSocket();
    /** Drops what the socket still had queued and closes its connection; the network thread stops with the last
     *  socket. No report reaches the delegate afterwards. */
    virtual ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    /**
     * Starts connecting to url (ws or wss) with the optional subprotocols. caFilePath, when it names a file, is the
     * only trust store of a wss connection; otherwise the system's authorities apply. Certificates and host names
     * are always checked. False only for an empty url; every other failure is reported as onError, then onClose.
     */
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr,
              const std::string& caFilePath = std::string());

    /** Sends a text message; ignored unless OPEN. */
    void send(const std::string& message);
    /** Sends a binary message; ignored unless OPEN. */
    void send(const unsigned char* binaryMsg, unsigned int len);

    /** Closes and returns after onClose has run (waiting at most kCloseWaitMilliseconds for the connection); on a
     *  socket already closed, onClose runs only if it has not yet. */
    void close();
    /** Asks for a close and returns at once; onClose follows. Safe from any thread. */
    void closeAsync();

    State getReadyState();
    const std::string& getUrl() const { return m_url; }
    /** The subprotocol the server chose; empty before onOpen or when none. */
    std::string getProtocol();

    /** Incoming messages larger than this close the connection with 1009 (set before init). */
    void setMaxMessageBytes(size_t bytes) { m_maxMessageBytes.store(bytes); }

private:
    friend class WebSocketNetworkThread;
    friend void detail::endWebSockets();

    // The network's end: closed now, reported once on the main thread.
    void endWithTheNetwork();

    // ---- Network thread (every call made while the library's callback holds the registry lock)
    void connectToServer(void* context);
    int onSocketCallback(lws* wsi, int reason, void* in, size_t len);
    void onConnectionError(const char* reason);
    void onConnectionOpened(lws* wsi);
    void onConnectionClosed();
    int onClientReceivedData(lws* wsi, void* in, size_t len);
    int onClientWritable(lws* wsi);
    void dropQueuedMessages();

    // ---- Either thread
    void post(std::function<void()> report);
    void queueMessage(bool binary, const char* bytes, size_t length);
    void deliverClose();

    std::mutex m_readyStateMutex;
    State m_readyState = State::CONNECTING;
    std::string m_url;
    std::vector<char> m_receivedData;
    // The library's handle of the connection and what outlives the socket with it; network thread only, except
    // that the destructor detaches the link under the registry lock.
    lws* m_wsi = nullptr;
    detail::WebSocketLink* m_link = nullptr;
    std::unique_ptr<lws_protocols[]> m_protocols;
    std::string m_clientProtocols;
    std::string m_selectedProtocol;
    std::shared_ptr<std::atomic<bool>> m_isDestroyed;
    Delegate* m_delegate = nullptr;
    std::mutex m_closeMutex;
    std::condition_variable m_closeCondition;
    bool m_closeSignalled = false;
    std::vector<std::unique_ptr<char[]>> m_protocolNames;
    std::atomic<CloseState> m_closeState{CloseState::NOT_REQUESTED};
    std::string m_caFilePath;
    EventListenerCustom* m_resetDirectorListener = nullptr;
    EventDispatcher* m_dispatcher = nullptr;
    Scheduler* m_scheduler = nullptr;
    // Main thread only.
    bool m_connectQueued = false;
    bool m_closeDelivered = false;
    std::atomic<size_t> m_maxMessageBytes{kDefaultMaxMessageBytes};
};

} // namespace gx::network
