#include "gx/network/web_socket.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/files/file_utils.h"
#include "gx/network/network_end.h"
#include "gx/network/uri.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#include <libwebsockets.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

// Threads. The main thread constructs, initialises, sends, closes and destroys sockets and runs every delegate
// call. One network thread per process, alive from the first init to the destruction of the last socket, owns the
// library context: it connects queued sockets, writes queued messages one chunk per writable callback and receives
// frames. Reports cross to the main thread only as functions on the scheduler's queue, each holding the socket's
// destroyed flag.
//
// Locks, always taken in this order: the registry lock (recursive, because the library calls back into it while a
// connect call made under it is running), the queue lock, a socket's ready-state lock, its close lock. The library
// callback holds the registry lock for its whole run, and the destructor detaches the socket under it, so no
// callback ever sees a socket that is being destroyed. The instance lock serialises constructors and destructors
// (which join the thread under it); the context lock only guards waking the library from other threads.
//
// A socket's connection is tied to the library through a WebSocketLink (the connection's user data), which lives
// until the library destroys the connection: a socket destroyed while connected leaves its link behind, and the
// network thread closes that connection.

namespace gx::network {

namespace detail {

struct WebSocketLink
{
    // Null once the socket is gone (registry lock).
    WebSocket* socket = nullptr;
    // Network thread only.
    lws* wsi = nullptr;
    lws_vhost* vhost = nullptr;
    bool connecting = false;
    bool destroyedWhileConnecting = false;
    bool established = false;
    bool killRequested = false;
};

} // namespace detail

using detail::WebSocketLink;

namespace {

using namespace std::chrono_literals;

// Outgoing messages go out in chunks of at most this many bytes.
constexpr size_t kChunkBytes = 65536;
constexpr size_t kReceiveReserve = 4096;
constexpr unsigned int kReceiveBufferBytes = 65536;
constexpr unsigned int kServiceBufferBytes = 256 * 1024;
// Debian's library ignores this timeout and waits for an event; lws_cancel_service wakes it.
constexpr int kServiceTimeoutMs = 2;
constexpr auto kLoopSleep = 3ms;
constexpr auto kIdleSleep = 50ms;

enum class MessageKind
{
    SEND_TEXT = 0,
    SEND_BINARY = 1,
    CONNECT = 2,
};

int socketCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);

// Offered on every connection (the library reads them from the virtual host, not from the connect call).
const lws_extension kExtensions[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate; client_max_window_bits"},
    {"deflate-frame", lws_extension_callback_pm_deflate, "deflate_frame"},
    {nullptr, nullptr, nullptr},
};

} // namespace

// One chunk of an outgoing message with the headroom the library writes its frame header into.
class OutgoingFrame
{
public:
    bool init(const char* source, size_t length)
    {
        if (m_buffer || (!source && length > 0))
            return false;
        m_buffer.reset(new (std::nothrow) unsigned char[LWS_PRE + length]);
        if (!m_buffer)
            return false;
        std::memset(m_buffer.get(), 0, LWS_PRE);
        if (length > 0)
            std::memcpy(m_buffer.get() + LWS_PRE, source, length);
        m_position = LWS_PRE;
        m_payloadLength = length;
        m_chunkLength = length;
        return true;
    }
    unsigned char* position() { return m_buffer.get() + m_position; }
    size_t payloadLength() const { return m_payloadLength; }
    size_t chunkLength() const { return m_chunkLength; }
    void advance(size_t written)
    {
        m_position += written;
        m_payloadLength -= written;
    }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_position = 0;
    size_t m_payloadLength = 0;
    size_t m_chunkLength = 0;
};

namespace {

struct QueuedMessage
{
    uint32_t id = 0;
    MessageKind kind = MessageKind::CONNECT;
    std::unique_ptr<char[]> bytes;
    WebSocket::Payload payload;
    std::unique_ptr<OutgoingFrame> frame;
    WebSocket* socket = nullptr;
};

// Process-wide state; never freed, since a leaked socket may keep the network thread running to the very end.
struct Shared
{
    std::mutex instanceMutex;
    std::recursive_mutex registryMutex;
    std::set<WebSocket*> liveSockets;
    std::mutex queueMutex;
    std::deque<std::unique_ptr<QueuedMessage>> queue;
    // Links whose socket is gone while their connection may still be open (queue lock).
    std::vector<WebSocketLink*> killList;
    // Main thread, under the instance lock.
    WebSocketNetworkThread* networkThread = nullptr;
    std::mutex contextMutex;
    lws_context* context = nullptr;
    // Network thread only.
    lws_protocols defaultProtocols[2] = {};
    std::vector<lws_vhost*> retiredVhosts;
    uint64_t vhostCount = 0;
    std::atomic<unsigned int> protocolId{1};
    std::atomic<uint32_t> messageId{1};
};

Shared& shared()
{
    static Shared* s_shared = new Shared();
    return *s_shared;
}

bool isUtf8(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = bytes[i];
        size_t extra = 0;
        uint32_t codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000) ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

void logFromLibrary(int level, const char* line)
{
    std::string text(line ? line : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    gx::log("WebSocket library (%d): %s", level, text.c_str());
}

} // namespace

// ---- The network thread

class WebSocketNetworkThread
{
public:
    void start() { m_thread = std::thread(&WebSocketNetworkThread::run, this); }

    void stop()
    {
        m_quit.store(true);
        wake();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Ends the library's wait, so queued connects and closes are seen now.
    static void wake()
    {
        Shared& s = shared();
        std::lock_guard<std::mutex> lock(s.contextMutex);
        if (s.context)
            lws_cancel_service(s.context);
    }

    static int dispatch(lws* wsi, lws_callback_reasons reason, void* in, size_t len);

private:
    void run();
    void step(lws_context* context);
    static void endConnection(WebSocketLink& link);

    std::thread m_thread;
    std::atomic<bool> m_quit{false};
};

void WebSocketNetworkThread::run()
{
    static std::once_flag s_logSetUp;
    std::call_once(s_logSetUp, [] { lws_set_log_level(LLL_ERR, logFromLibrary); });

    Shared& s = shared();
    s.defaultProtocols[0] = lws_protocols{};
    s.defaultProtocols[0].name = "";
    s.defaultProtocols[0].callback = socketCallback;
    s.defaultProtocols[0].rx_buffer_size = kReceiveBufferBytes;
    s.defaultProtocols[0].id = 0xFFFFFFFFu;
    s.defaultProtocols[1] = lws_protocols{};

    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = s.defaultProtocols;
    info.gid = -1;
    info.uid = -1;
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    // The library reads at most this much per connection and service; its 4 KiB default, with the loop's sleep,
    // would hold a large message to a trickle.
    info.pt_serv_buf_size = kServiceBufferBytes;
    lws_context* context = lws_create_context(&info);
    if (!context)
        gx::log("WebSocket: the network library could not start; connections wait");
    {
        std::lock_guard<std::mutex> lock(s.contextMutex);
        s.context = context;
    }

    while (!m_quit.load()) {
        if (!context) {
            std::this_thread::sleep_for(kIdleSleep);
            continue;
        }
        step(context);
        lws_service(context, kServiceTimeoutMs);
        for (lws_vhost* vhost : s.retiredVhosts)
            lws_vhost_destroy(vhost);
        s.retiredVhosts.clear();
        std::this_thread::sleep_for(kLoopSleep);
    }

    if (context) {
        // Held while the context goes, so no other thread wakes a context being destroyed.
        std::lock_guard<std::mutex> lock(s.contextMutex);
        s.context = nullptr;
        lws_context_destroy(context);
    }
    s.retiredVhosts.clear();
}

void WebSocketNetworkThread::step(lws_context* context)
{
    Shared& s = shared();
    std::vector<std::unique_ptr<QueuedMessage>> connects;
    std::vector<WebSocketLink*> kills;
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        for (auto it = s.queue.begin(); it != s.queue.end();) {
            if ((*it)->kind == MessageKind::CONNECT) {
                connects.push_back(std::move(*it));
                it = s.queue.erase(it);
            } else {
                ++it;
            }
        }
        for (WebSocketLink* link : s.killList) {
            if (!link->killRequested)
                kills.push_back(link);
        }
    }
    for (const auto& message : connects) {
        std::lock_guard<std::recursive_mutex> lock(s.registryMutex);
        // A socket destroyed since it queued the request is not served.
        if (s.liveSockets.count(message->socket))
            message->socket->connectToServer(context);
    }
    for (WebSocketLink* link : kills)
        endConnection(*link);
    // A close asked for before the connection opened: no writable callback comes to refuse, so end it here.
    std::lock_guard<std::recursive_mutex> lock(s.registryMutex);
    for (WebSocket* socket : s.liveSockets) {
        WebSocketLink* link = socket->m_link;
        if (!link || link->established || link->killRequested)
            continue;
        std::lock_guard<std::mutex> stateLock(socket->m_readyStateMutex);
        if (socket->m_readyState == WebSocket::State::CLOSING || socket->m_readyState == WebSocket::State::CLOSED)
            endConnection(*link);
    }
}

void WebSocketNetworkThread::endConnection(WebSocketLink& link)
{
    link.killRequested = true;
    if (!link.wsi)
        return;
    // An open connection refuses its next writable callback, which sends a close frame; one still opening is
    // dropped.
    if (link.established)
        lws_callback_on_writable(link.wsi);
    else
        lws_set_timeout(link.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
}

int WebSocketNetworkThread::dispatch(lws* wsi, lws_callback_reasons reason, void* in, size_t len)
{
    auto* link = static_cast<WebSocketLink*>(lws_wsi_user(wsi));
    if (!link)
        return 0;
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.registryMutex);
    WebSocket* socket = link->socket;
    if (reason == LWS_CALLBACK_WSI_DESTROY) {
        if (socket)
            socket->onSocketCallback(wsi, reason, in, len);
        {
            std::lock_guard<std::mutex> queueLock(s.queueMutex);
            s.killList.erase(std::remove(s.killList.begin(), s.killList.end(), link), s.killList.end());
        }
        link->wsi = nullptr;
        if (link->connecting) {
            // The connect call still runs and frees the link when it returns.
            link->destroyedWhileConnecting = true;
            return 0;
        }
        if (link->vhost)
            s.retiredVhosts.push_back(link->vhost);
        delete link;
        return 0;
    }
    if (!socket)
        return reason == LWS_CALLBACK_CLIENT_WRITEABLE ? -1 : 0;
    return socket->onSocketCallback(wsi, reason, in, len);
}

namespace {

int socketCallback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len)
{
    if (!wsi)
        return 0;
    return WebSocketNetworkThread::dispatch(wsi, reason, in, len);
}

} // namespace

// ---- The socket, main thread

WebSocket::WebSocket() : m_isDestroyed(std::make_shared<std::atomic<bool>>(false))
{
    m_receivedData.reserve(kReceiveReserve);
    Shared& s = shared();
    {
        std::lock_guard<std::mutex> instance(s.instanceMutex);
        std::lock_guard<std::recursive_mutex> lock(s.registryMutex);
        s.liveSockets.insert(this);
    }
    Director* director = Director::getInstance();
    m_scheduler = director->getScheduler();
    if (m_scheduler)
        m_scheduler->retain();
    m_dispatcher = director->getEventDispatcher();
    if (m_dispatcher) {
        m_dispatcher->retain();
        std::shared_ptr<std::atomic<bool>> destroyed = m_isDestroyed;
        m_resetDirectorListener = m_dispatcher->addCustomEventListener("director_reset", [this, destroyed](EventCustom*) {
            if (!destroyed->load())
                close();
        });
        if (m_resetDirectorListener)
            m_resetDirectorListener->retain();
    }
}

WebSocket::~WebSocket()
{
    m_isDestroyed->store(true);
    Shared& s = shared();
    {
        std::lock_guard<std::mutex> instance(s.instanceMutex);
        bool last = false;
        {
            std::lock_guard<std::recursive_mutex> lock(s.registryMutex);
            s.liveSockets.erase(this);
            last = s.liveSockets.empty();
            std::lock_guard<std::mutex> queueLock(s.queueMutex);
            if (m_link) {
                m_link->socket = nullptr;
                s.killList.push_back(m_link);
                m_link = nullptr;
            }
            s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                         [this](const auto& message) { return message->socket == this; }),
                          s.queue.end());
        }
        if (last && s.networkThread) {
            s.networkThread->stop();
            delete s.networkThread;
            s.networkThread = nullptr;
            std::lock_guard<std::mutex> queueLock(s.queueMutex);
            s.queue.clear();
            s.killList.clear();
        } else if (s.networkThread) {
            WebSocketNetworkThread::wake();
        }
    }
    if (m_dispatcher) {
        if (m_resetDirectorListener) {
            m_dispatcher->removeEventListener(m_resetDirectorListener);
            m_resetDirectorListener->release();
        }
        m_dispatcher->release();
    }
    if (m_scheduler)
        m_scheduler->release();
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     const std::string& caFilePath)
{
    if (m_connectQueued) {
        gx::log("WebSocket: init called twice for %s; the second is ignored", detail::urlForLog(m_url).c_str());
        return false;
    }
    m_delegate = &delegate;
    m_url = url;
    if (url.empty()) {
        gx::log("WebSocket: init without a URL");
        return false;
    }
    if (hasNetworkEnded()) {
        // Closed before it is established, as a connection that failed: onError, then onClose.
        gx::log("WebSocket: %s is refused: the network has ended", detail::urlForLog(url).c_str());
        {
            std::lock_guard<std::mutex> lock(m_readyStateMutex);
            m_readyState = State::CLOSED;
        }
        post([this] { m_delegate->onError(this, ErrorCode::CONNECT_FAILED); });
        post([this] { deliverClose(); });
        return true;
    }
    // Resolved here: the file layer is the main thread's.
    m_caFilePath.clear();
    if (!caFilePath.empty()) {
        FileUtils* files = FileUtils::getInstance();
        if (files->isFileExist(caFilePath))
            m_caFilePath = files->fullPathForFilename(caFilePath);
        else
            gx::log("WebSocket: CA file %s not found; the system's certificate authorities apply",
                    caFilePath.c_str());
    }

    Shared& s = shared();
    if (protocols && !protocols->empty()) {
        m_protocols.reset(new lws_protocols[protocols->size() + 1]());
        for (size_t i = 0; i < protocols->size(); ++i) {
            const std::string& name = (*protocols)[i];
            std::unique_ptr<char[]> copy(new char[name.size() + 1]);
            std::memcpy(copy.get(), name.c_str(), name.size() + 1);
            lws_protocols& entry = m_protocols[i];
            entry.name = copy.get();
            entry.callback = socketCallback;
            entry.per_session_data_size = 0;
            entry.rx_buffer_size = kReceiveBufferBytes;
            entry.id = s.protocolId.fetch_add(1);
            m_protocolNames.push_back(std::move(copy));
            m_clientProtocols += name;
            if (i + 1 < protocols->size())
                m_clientProtocols += ",";
        }
    }

    std::lock_guard<std::mutex> instance(s.instanceMutex);
    const bool created = s.networkThread == nullptr;
    if (created)
        s.networkThread = new WebSocketNetworkThread();
    {
        auto message = std::make_unique<QueuedMessage>();
        message->id = s.messageId.fetch_add(1);
        message->kind = MessageKind::CONNECT;
        message->socket = this;
        std::lock_guard<std::mutex> lock(s.queueMutex);
        s.queue.push_back(std::move(message));
    }
    m_connectQueued = true;
    if (created)
        s.networkThread->start();
    else
        WebSocketNetworkThread::wake();
    return true;
}

void WebSocket::send(const std::string& message)
{
    queueMessage(false, message.data(), message.size());
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (!binaryMsg && len > 0) {
        gx::log("WebSocket: send of %u bytes without bytes; ignored", len);
        return;
    }
    queueMessage(true, reinterpret_cast<const char*>(binaryMsg), len);
}

void WebSocket::queueMessage(bool binary, const char* bytes, size_t length)
{
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        if (m_readyState != State::OPEN)
            return;
    }
    auto message = std::make_unique<QueuedMessage>();
    // An empty message still holds one zero byte, so its buffer is never null.
    const size_t stored = length == 0 ? 1 : length;
    message->bytes.reset(new (std::nothrow) char[stored]);
    if (!message->bytes) {
        gx::log("WebSocket: no memory for a message of %zu bytes; dropped", length);
        return;
    }
    if (length > 0)
        std::memcpy(message->bytes.get(), bytes, length);
    else
        message->bytes[0] = '\0';
    Shared& s = shared();
    message->id = s.messageId.fetch_add(1);
    message->kind = binary ? MessageKind::SEND_BINARY : MessageKind::SEND_TEXT;
    message->socket = this;
    message->payload.bytes = message->bytes.get();
    message->payload.length = static_cast<int64_t>(length);
    message->payload.isBinary = binary;
    std::lock_guard<std::mutex> lock(s.queueMutex);
    s.queue.push_back(std::move(message));
}

void WebSocket::close()
{
    CloseState expected = CloseState::NOT_REQUESTED;
    if (!m_closeState.compare_exchange_strong(expected, CloseState::WAITING))
        return;
    {
        std::unique_lock<std::mutex> lock(m_readyStateMutex);
        if (m_readyState == State::CLOSED) {
            lock.unlock();
            deliverClose();
            return;
        }
        m_readyState = State::CLOSING;
    }
    if (m_connectQueued) {
        WebSocketNetworkThread::wake();
        std::unique_lock<std::mutex> lock(m_closeMutex);
        // Bounded: a connection the network thread never reaches (the library could not start) must not hold the
        // main thread.
        if (!m_closeCondition.wait_for(lock, std::chrono::milliseconds(kCloseWaitMilliseconds),
                                       [this] { return m_closeSignalled; }))
            gx::log("WebSocket: %s did not close within %d ms; it counts as closed", detail::urlForLog(m_url).c_str(),
                    kCloseWaitMilliseconds);
        m_closeState.store(CloseState::WAITED);
    }
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        m_readyState = State::CLOSED;
    }
    deliverClose();
}

void WebSocket::deliverClose()
{
    // Once, whichever way the socket closed: a close after the server's, or the reset's after the game's, has
    // nothing more to report.
    if (m_closeDelivered)
        return;
    m_closeDelivered = true;
    if (m_delegate)
        m_delegate->onClose(this);
}

void WebSocket::closeAsync()
{
    CloseState expected = CloseState::NOT_REQUESTED;
    if (!m_closeState.compare_exchange_strong(expected, CloseState::REQUESTED_ASYNC))
        return;
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        if (m_readyState != State::CLOSING && m_readyState != State::CLOSED)
            m_readyState = State::CLOSING;
    }
    WebSocketNetworkThread::wake();
}

WebSocket::State WebSocket::getReadyState()
{
    std::lock_guard<std::mutex> lock(m_readyStateMutex);
    return m_readyState;
}

std::string WebSocket::getProtocol()
{
    std::lock_guard<std::mutex> lock(m_readyStateMutex);
    return m_selectedProtocol;
}

void WebSocket::post(std::function<void()> report)
{
    if (!m_scheduler)
        return;
    std::shared_ptr<std::atomic<bool>> destroyed = m_isDestroyed;
    m_scheduler->performFunctionInGxThread([this, destroyed, report = std::move(report)] {
        // Nothing reaches a socket that is gone, nor a delegate that has heard onClose.
        if (destroyed->load() || m_closeDelivered)
            return;
        report();
    });
}

// ---- The socket, network thread

void WebSocket::connectToServer(void* contextHandle)
{
    auto* context = static_cast<lws_context*>(contextHandle);
    {
        std::unique_lock<std::mutex> lock(m_readyStateMutex);
        if (m_readyState == State::CLOSING || m_readyState == State::CLOSED) {
            // Closed before the request was served: nothing to connect.
            lock.unlock();
            onConnectionClosed();
            return;
        }
        m_readyState = State::CONNECTING;
    }

    const Uri uri = Uri::parse(m_url);
    const std::string& scheme = uri.getScheme();
    if (!uri.isValid() || uri.getHostName().empty() ||
        (scheme != "ws" && scheme != "wss" && scheme != "http" && scheme != "https")) {
        onConnectionError("not a ws or wss URL with a host");
        return;
    }
    const bool secure = uri.isSecure();

    Shared& s = shared();
    const std::string vhostName = "gx-websocket-" + std::to_string(++s.vhostCount);
    lws_context_creation_info host{};
    host.port = CONTEXT_PORT_NO_LISTEN;
    host.protocols = m_protocols ? m_protocols.get() : s.defaultProtocols;
    host.gid = -1;
    host.uid = -1;
    host.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    host.vhost_name = vhostName.c_str();
    host.extensions = kExtensions;
    if (secure && !m_caFilePath.empty())
        host.client_ssl_ca_filepath = m_caFilePath.c_str();
    lws_vhost* vhost = lws_create_vhost(context, &host);
    if (!vhost) {
        onConnectionError("cannot create the connection's host");
        return;
    }

    const int port = uri.getPort() != 0 ? uri.getPort() : (secure ? 443 : 80);
    const std::string path = uri.getPathEtc().empty() ? "/" : uri.getPathEtc();
    // The origin names the host and port only, never the user part of the URL (the library puts "http://" in
    // front).
    std::string origin = uri.getHost();
    if (uri.getPort() != 0)
        origin += ":" + std::to_string(uri.getPort());
    const std::string& hostName = uri.getHostName();

    auto* link = new WebSocketLink();
    link->socket = this;
    link->vhost = vhost;
    link->connecting = true;
    m_link = link;

    lws_client_connect_info connect{};
    connect.context = context;
    connect.address = hostName.c_str();
    connect.port = port;
    connect.ssl_connection = secure ? LCCSCF_USE_SSL : 0;
    connect.path = path.c_str();
    connect.host = hostName.c_str();
    connect.origin = origin.c_str();
    connect.protocol = m_clientProtocols.empty() ? nullptr : m_clientProtocols.c_str();
    connect.ietf_version_or_minus_one = -1;
    connect.userdata = link;
    connect.vhost = vhost;
    lws* wsi = lws_client_connect_via_info(&connect);
    link->connecting = false;

    if (!wsi || link->destroyedWhileConnecting) {
        if (m_link == link)
            m_link = nullptr;
        m_wsi = nullptr;
        s.retiredVhosts.push_back(vhost);
        delete link;
        onConnectionError("the connect call failed");
        return;
    }
    link->wsi = wsi;
    m_wsi = wsi;
}

int WebSocket::onSocketCallback(lws* wsi, int reason, void* in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        onConnectionError(in ? static_cast<const char*>(in) : "unknown");
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        onConnectionOpened(wsi);
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        return onClientReceivedData(wsi, in, len);
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        return onClientWritable(wsi);
    case LWS_CALLBACK_WSI_DESTROY: {
        m_wsi = nullptr;
        m_link = nullptr;
        bool neverOpened = false;
        {
            std::lock_guard<std::mutex> lock(m_readyStateMutex);
            neverOpened = m_readyState == State::CONNECTING;
        }
        // A connection that ends before it opens failed, even when the library named no error.
        if (neverOpened)
            onConnectionError("the connection ended before it opened");
        else
            onConnectionClosed();
        break;
    }
    default:
        break;
    }
    return 0;
}

void WebSocket::onConnectionError(const char* reason)
{
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        if (m_readyState == State::CLOSED)
            return;
        m_readyState = State::CLOSING;
    }
    gx::log("WebSocket: cannot connect to %s: %s", detail::urlForLog(m_url).c_str(), reason);
    post([this] { m_delegate->onError(this, ErrorCode::CONNECT_FAILED); });
    onConnectionClosed();
}

void WebSocket::onConnectionOpened(lws* wsi)
{
    if (m_link)
        m_link->established = true;
    const lws_protocols* protocol = lws_get_protocol(wsi);
    lws_callback_on_writable(wsi);
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        m_selectedProtocol = protocol && protocol->name ? protocol->name : "";
        if (m_readyState == State::CLOSING || m_readyState == State::CLOSED)
            return;
        m_readyState = State::OPEN;
    }
    post([this] { m_delegate->onOpen(this); });
}

void WebSocket::dropQueuedMessages()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.queueMutex);
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [this](const auto& message) {
                                     return message->socket == this && message->kind != MessageKind::CONNECT;
                                 }),
                  s.queue.end());
}

void WebSocket::onConnectionClosed()
{
    // What was still queued for the connection is never written.
    dropQueuedMessages();
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        if (m_readyState == State::CLOSED)
            return;
        if (m_readyState == State::CLOSING && m_closeState.load() == CloseState::WAITING) {
            // A synchronous close waits: it reports onClose itself.
            std::lock_guard<std::mutex> closeLock(m_closeMutex);
            m_closeSignalled = true;
            m_closeCondition.notify_all();
            return;
        }
        m_readyState = State::CLOSED;
    }
    post([this] { deliverClose(); });
}

int WebSocket::onClientReceivedData(lws* wsi, void* in, size_t len)
{
    if (in && len > 0) {
        const size_t limit = m_maxMessageBytes.load();
        if (m_receivedData.size() + len > limit) {
            gx::log("WebSocket: a message from %s is larger than %zu bytes; the connection is closed",
                    detail::urlForLog(m_url).c_str(), limit);
            std::vector<char>().swap(m_receivedData);
            m_receivedData.reserve(kReceiveReserve);
            static const char kReason[] = "message too large";
            lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE,
                             reinterpret_cast<unsigned char*>(const_cast<char*>(kReason)), sizeof(kReason) - 1);
            return -1;
        }
        const char* bytes = static_cast<const char*>(in);
        m_receivedData.insert(m_receivedData.end(), bytes, bytes + len);
    }
    if (lws_remaining_packet_payload(wsi) != 0 || !lws_is_final_fragment(wsi))
        return 0;

    auto message = std::make_shared<std::vector<char>>(std::move(m_receivedData));
    m_receivedData = std::vector<char>();
    m_receivedData.reserve(kReceiveReserve);
    const int64_t size = static_cast<int64_t>(message->size());
    const bool binary = lws_frame_is_binary(wsi) != 0;
    if (!binary) {
        if (!isUtf8(message->data(), message->size())) {
            gx::log("WebSocket: a text message from %s is not UTF-8; the connection is closed",
                    detail::urlForLog(m_url).c_str());
            static const char kReason[] = "text is not UTF-8";
            lws_close_reason(wsi, LWS_CLOSE_STATUS_INVALID_PAYLOAD,
                             reinterpret_cast<unsigned char*>(const_cast<char*>(kReason)), sizeof(kReason) - 1);
            return -1;
        }
        message->push_back('\0');
    }
    post([this, message, size, binary] {
        Payload payload;
        payload.bytes = message->data();
        payload.length = size;
        payload.isBinary = binary;
        m_delegate->onMessage(this, payload);
    });
    return 0;
}

int WebSocket::onClientWritable(lws* wsi)
{
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        // Returning -1 makes the library close the connection.
        if (m_readyState == State::CLOSING || m_readyState == State::CLOSED)
            return -1;
    }
    Shared& s = shared();
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        auto found = std::find_if(s.queue.begin(), s.queue.end(), [this](const auto& message) {
            return message->socket == this && message->kind != MessageKind::CONNECT;
        });
        if (found != s.queue.end()) {
            QueuedMessage& message = **found;
            Payload& payload = message.payload;
            const int64_t remaining = payload.length - payload.sent;
            const int64_t chunk = std::min<int64_t>(remaining, static_cast<int64_t>(kChunkBytes));
            bool drop = false;
            if (!message.frame) {
                auto frame = std::make_unique<OutgoingFrame>();
                if (frame->init(payload.bytes + payload.sent, static_cast<size_t>(chunk))) {
                    payload.frame = frame.get();
                    message.frame = std::move(frame);
                } else {
                    drop = true;
                }
            }
            if (!drop) {
                int flags = 0;
                if (payload.sent == 0) {
                    flags = message.kind == MessageKind::SEND_TEXT ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
                    if (payload.length > static_cast<int64_t>(kChunkBytes))
                        flags |= LWS_WRITE_NO_FIN;
                } else {
                    flags = LWS_WRITE_CONTINUATION;
                    if (remaining > static_cast<int64_t>(kChunkBytes))
                        flags |= LWS_WRITE_NO_FIN;
                }
                OutgoingFrame& frame = *message.frame;
                const int written = lws_write(wsi, frame.position(), frame.payloadLength(),
                                              static_cast<lws_write_protocol>(flags));
                if (written < 0) {
                    drop = true;
                    failed = true;
                } else if (static_cast<size_t>(written) < frame.payloadLength()) {
                    frame.advance(static_cast<size_t>(written));
                } else if (remaining > chunk) {
                    payload.sent += chunk;
                    payload.frame = nullptr;
                    message.frame.reset();
                } else {
                    // The library wrote more than it was given: the stream can no longer be trusted.
                    failed = static_cast<size_t>(written) > frame.payloadLength() &&
                             remaining != static_cast<int64_t>(frame.chunkLength());
                    drop = true;
                }
            }
            if (drop)
                s.queue.erase(found);
        }
    }
    if (failed)
        closeAsync();
    if (m_wsi)
        lws_callback_on_writable(wsi);
    return 0;
}

void WebSocket::endWithTheNetwork()
{
    // One never started is refused at its init.
    if (!m_connectQueued)
        return;
    {
        std::lock_guard<std::mutex> lock(m_readyStateMutex);
        if (m_readyState == State::CLOSED)
            return;
        m_readyState = State::CLOSED;
    }
    // What was queued is never written; the close is reported as a closed socket's is, once.
    dropQueuedMessages();
    post([this] { deliverClose(); });
}

void detail::endWebSockets()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> instance(s.instanceMutex);
    if (!s.networkThread)
        return;
    {
        // Closed first, so the network thread's last callbacks find nothing to report.
        std::lock_guard<std::recursive_mutex> lock(s.registryMutex);
        for (WebSocket* socket : s.liveSockets)
            socket->endWithTheNetwork();
    }
    // Ending the thread destroys the library's context, and with it every connection.
    s.networkThread->stop();
    delete s.networkThread;
    s.networkThread = nullptr;
    std::lock_guard<std::recursive_mutex> lock(s.registryMutex);
    for (WebSocket* socket : s.liveSockets) {
        socket->m_link = nullptr;
        socket->m_wsi = nullptr;
    }
    std::lock_guard<std::mutex> queueLock(s.queueMutex);
    s.queue.clear();
    s.killList.clear();
}

} // namespace gx::network
