/*
 * Runs a WebSocket endpoint on a libuv loop thread and records what clients send, so that a test
 * can inspect it from other threads. Bytes from a socket pass through TLS when the connection has
 * it, gather in the connection's input buffer, and are read first as one HTTP upgrade request,
 * then as frames that are logged, joined into messages and optionally echoed. Sockets and the
 * connection set belong to the loop thread. Public calls either touch the mutex-guarded logs and
 * settings directly, or queue a command that the loop runs after a wake.
 */
#include "tests/support/http/loopback_websocket_server.h"

#include "tests/support/http/loopback_loop.h"
#include "tests/support/http/socket_close.h"
#include "tests/support/http/tls_channel.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <uv.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace gx::test {

// Names are stored lower-cased when the request is parsed, so a name with capitals finds nothing.
// An absent header and an empty one both give an empty string.
std::string WebSocketHandshake::header(const std::string& lowerCaseName) const
{
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

namespace {

constexpr size_t kReadBufferBytes = 64 * 1024;
// Limit on input buffered while the blank line ending the request head has not arrived; beyond it
// the connection is closed.
constexpr size_t kMaxHeadBytes = 16 * 1024;

std::string lowered(std::string text)
{
    // tolower is undefined for negative values, so bytes above 0x7F have to pass through unsigned
    // char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The carriage return counts only at the end: header lines are split at the line feed and still
// carry it. For " websocket\r", first is 1 and the last kept index is 9, which gives the 9
// characters of "websocket".
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Proves to the client that its key was read: SHA-1 over the key and a fixed suffix, then Base64.
// Clients compare the result exactly, so the key must be the trimmed header value.
std::string acceptKeyFor(const std::string& key)
{
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    // Base64 turns each started group of 3 bytes into 4 characters: 20 digest bytes make 7 groups,
    // so 28 characters plus the terminating NUL that EVP_EncodeBlock writes. The returned length
    // leaves out that NUL.
    unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(length));
}

// Builds an unmasked frame, as a server sends it. The length takes the shortest of three forms,
// high byte first: 5 is the single byte 5, 300 becomes 126, 0x01, 0x2C, and anything above 65535
// becomes 127 and eight bytes. A final text frame starts with 0x81. The opcode is cut to four bits
// but otherwise not checked, so tests can send unusual sequences.
std::string frameBytes(bool fin, int opcode, const std::string& payload)
{
    std::string out;
    out.push_back(static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0F)));
    const uint64_t length = payload.size();
    if (length < 126) {
        out.push_back(static_cast<char>(length));
    } else if (length <= 0xFFFF) {
        out.push_back(126);
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(length));
    } else {
        out.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(length >> shift));
    }
    return out + payload;
}

struct Connection;

// One pending uv_write. libuv does not copy the data, so the bytes live here until onWritten frees
// the object; when uv_write itself fails no callback comes and the caller deletes it.
struct Write
{
    uv_write_t request{};
    Connection* connection = nullptr;
    std::string bytes;
    bool closeAfter = false;
};

} // namespace

// State split by thread: the first group is read or changed under the mutex, the second is set up
// by startLoop before the thread starts and then used by the loop. The mutex is not recursive, and
// send() and close() may lock it, so neither may be called while it is held.
struct LoopbackWebSocketServer::Impl
{
    // Shared with callers, under the mutex.
    mutable std::mutex mutex;
    std::vector<WebSocketHandshake> handshakes;
    std::vector<WebSocketFrame> frames;
    std::vector<WebSocketMessage> messages;
    std::vector<uint16_t> closeCodes;
    // Work queued by post() for the loop thread, run in order by onWake().
    std::deque<std::function<void(Impl&)>> commands;
    std::shared_ptr<TlsServerContext> tls;
    bool echo = true;
    // HTTP status for refusing upgrades; 0 refuses none.
    int refusal = 0;
    bool holdHandshakes = false;
    int open = 0;
    int accepted = 0;
    bool stopping = false;

    // The loop thread's own.
    uv_loop_t loop{};
    uv_tcp_t listener{};
    uv_async_t wake{};
    std::set<Connection*> connections;
    std::thread thread;
    uint16_t port = 0;
    bool running = false;

    void onConnection();
    void onWake();
    void onInput(Connection* connection);
    bool readHandshake(Connection* connection);
    void readFrames(Connection* connection);
    void send(Connection* connection, const std::string& bytes, bool closeAfter = false);
    void close(Connection* connection);
    void post(std::function<void(Impl&)> command);
};

namespace {

// One accepted socket, allocated in onConnection() and deleted in onClosed(), once libuv has
// finished with the handle embedded in it.
struct Connection
{
    uv_tcp_t tcp{};
    LoopbackWebSocketServer::Impl* server = nullptr;
    // Null for a plain connection. Chosen at accept time and kept, so a later useTls() does not
    // alter it.
    std::unique_ptr<TlsChannel> tls;
    std::shared_ptr<TlsServerContext> tlsContext;
    // Plain bytes received but not yet consumed: part of a request head, or an incomplete frame.
    std::string input;
    bool upgraded = false;
    bool closing = false;
    // A Close frame has gone out, from sendClose() or as a reply. It prevents a second one and
    // tells readFrames() that the peer's Close completes the exchange.
    bool closeSent = false;
    // The message being received.
    bool inMessage = false;
    bool messageBinary = false;
    std::string message;
    char readBuffer[kReadBufferBytes];
};

void onClosed(uv_handle_t* handle)
{
    delete static_cast<Connection*>(handle->data);
}

// Runs for failed and cancelled writes too, so the Write is freed on each path. Closing a handle
// cancels its queued writes before the close callback runs, so the connection still exists here,
// but it must not be closed again.
void onWritten(uv_write_t* request, int status)
{
    std::unique_ptr<Write> write(static_cast<Write*>(request->data));
    Connection* connection = write->connection;
    if (connection->closing)
        return;
    if (status < 0 || write->closeAfter)
        connection->server->close(connection);
}

} // namespace

// Callable from any thread. Without a running loop the command is dropped, since nothing would run
// it and the wake handle is already closed.
void LoopbackWebSocketServer::Impl::post(std::function<void(Impl&)> command)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!running)
            return;
        commands.push_back(std::move(command));
    }
    uv_async_send(&wake);
}

void LoopbackWebSocketServer::Impl::onConnection()
{
    auto* connection = new Connection();
    connection->server = this;
    uv_tcp_init(&loop, &connection->tcp);
    connection->tcp.data = connection;
    if (uv_accept(reinterpret_cast<uv_stream_t*>(&listener), reinterpret_cast<uv_stream_t*>(&connection->tcp)) != 0) {
        // close() is bypassed because this connection was never added to the set or counted, and
        // close() would decrement the open count.
        connection->closing = true;
        detail::closeSocket(&connection->tcp, onClosed);
        return;
    }
    uv_tcp_nodelay(&connection->tcp, 1);
    connections.insert(connection);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++open;
        ++accepted;
        if (tls) {
            // Sharing ownership lets useTls() replace the server's context while this connection
            // keeps the one it started with.
            connection->tlsContext = tls;
            connection->tls = std::make_unique<TlsChannel>(*tls);
        }
    }
    uv_read_start(
        reinterpret_cast<uv_stream_t*>(&connection->tcp),
        [](uv_handle_t* handle, size_t, uv_buf_t* buffer) {
            auto* c = static_cast<Connection*>(handle->data);
            *buffer = uv_buf_init(c->readBuffer, sizeof(c->readBuffer));
        },
        [](uv_stream_t* stream, ssize_t count, const uv_buf_t* buffer) {
            auto* c = static_cast<Connection*>(stream->data);
            if (c->closing)
                return;
            if (count < 0) {
                c->server->close(c);
                return;
            }
            if (c->tls) {
                const bool healthy = c->tls->receive(buffer->base, static_cast<size_t>(count), c->input);
                // Receiving can itself produce output, such as handshake records, which must go
                // out even when no application data was decoded. After a failure the output is
                // written first and the connection closes when that write ends; with no output it
                // closes at once.
                const std::string output = c->tls->takeOutput();
                if (!output.empty()) {
                    auto* write = new Write();
                    write->connection = c;
                    write->bytes = output;
                    write->closeAfter = !healthy;
                    write->request.data = write;
                    const uv_buf_t raw = uv_buf_init(write->bytes.data(), static_cast<unsigned>(write->bytes.size()));
                    if (uv_write(&write->request, stream, &raw, 1, onWritten) != 0) {
                        delete write;
                        c->server->close(c);
                        return;
                    }
                } else if (!healthy) {
                    c->server->close(c);
                }
                if (!healthy)
                    return;
            } else {
                c->input.append(buffer->base, static_cast<size_t>(count));
            }
            c->server->onInput(c);
        });
}

// Queues bytes for the peer, encrypting them when the connection has TLS. With closeAfter the
// socket is closed from onWritten(), so the bytes leave first. A failed uv_write closes the
// connection here, so callers must expect it to be closing on return.
void LoopbackWebSocketServer::Impl::send(Connection* connection, const std::string& bytes, bool closeAfter)
{
    if (connection->closing)
        return;
    auto* write = new Write();
    write->connection = connection;
    write->closeAfter = closeAfter;
    write->request.data = write;
    if (connection->tls) {
        connection->tls->send(bytes.data(), bytes.size());
        write->bytes = connection->tls->takeOutput();
    } else {
        write->bytes = bytes;
    }
    const uv_buf_t buffer = uv_buf_init(write->bytes.data(), static_cast<unsigned>(write->bytes.size()));
    if (uv_write(&write->request, reinterpret_cast<uv_stream_t*>(&connection->tcp), &buffer, 1, onWritten) != 0) {
        delete write;
        close(connection);
    }
}

// Can be called repeatedly; only the first call acts. It removes the connection from the set, so a
// loop that may reach it has to iterate over a copy.
void LoopbackWebSocketServer::Impl::close(Connection* connection)
{
    if (connection->closing)
        return;
    connection->closing = true;
    connections.erase(connection);
    {
        std::lock_guard<std::mutex> lock(mutex);
        --open;
    }
    detail::closeSocket(&connection->tcp, onClosed);
}

// A client may send frames right behind its upgrade request. Whatever the handshake left in the
// buffer is therefore parsed at once, without waiting for another read.
void LoopbackWebSocketServer::Impl::onInput(Connection* connection)
{
    if (!connection->upgraded && !readHandshake(connection))
        return;
    readFrames(connection);
}

// Returns true only when the upgrade was answered with 101. A partial head stays buffered for the
// next read; a complete one is consumed and logged before it is judged, so refused and held
// requests appear in the log as well.
bool LoopbackWebSocketServer::Impl::readHandshake(Connection* connection)
{
    const size_t headEnd = connection->input.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        if (connection->input.size() > kMaxHeadBytes)
            close(connection);
        return false;
    }
    WebSocketHandshake handshake;
    std::istringstream head(connection->input.substr(0, headEnd));
    connection->input.erase(0, headEnd + 4);
    std::string line;
    std::getline(head, line);
    std::istringstream requestLine(line);
    std::string method;
    requestLine >> method >> handshake.target;
    // A repeated header name overwrites the earlier value, and lines without a colon are skipped.
    while (std::getline(head, line)) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            handshake.headers[lowered(trimmed(line.substr(0, colon)))] = trimmed(line.substr(colon + 1));
    }
    int status = 0;
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        handshakes.push_back(handshake);
        status = refusal;
        hold = holdHandshakes;
    }
    // Holding comes before refusal and validation: the client gets no answer, and its socket stays
    // open.
    if (hold)
        return false;
    const std::string key = handshake.header("sec-websocket-key");
    // A configured refusal wins over the 400 for a malformed upgrade.
    if (status == 0 && (method != "GET" || key.empty() || lowered(handshake.header("upgrade")) != "websocket"))
        status = 400;
    if (status != 0) {
        send(connection, "HTTP/1.1 " + std::to_string(status) + " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
             true);
        return false;
    }
    std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: " +
                         acceptKeyFor(key) + "\r\n";
    // Accepts the first subprotocol offered, whatever it is: "chat, superchat" is answered with
    // "chat". Nothing is added when the client offers none.
    const std::string offered = handshake.header("sec-websocket-protocol");
    if (!offered.empty())
        answer += "Sec-WebSocket-Protocol: " + trimmed(offered.substr(0, offered.find(','))) + "\r\n";
    send(connection, answer + "\r\n");
    connection->upgraded = true;
    return true;
}

// Consumes every complete frame in the buffer. Nothing is erased until header, mask and payload
// are all present, so an early return simply makes the next read parse the same frame from its
// start.
void LoopbackWebSocketServer::Impl::readFrames(Connection* connection)
{
    std::string& input = connection->input;
    while (!connection->closing && input.size() >= 2) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(input[i]); };
        WebSocketFrame frame;
        frame.fin = (byte(0) & 0x80) != 0;
        frame.opcode = byte(0) & 0x0F;
        frame.masked = (byte(1) & 0x80) != 0;
        uint64_t length = byte(1) & 0x7F;
        size_t position = 2;
        // The 7-bit length doubles as a selector: 126 means two length bytes follow, 127 means
        // eight, high byte first. Bytes 0x01, 0x2C after 126 give 300, and the payload or mask
        // then begins at offset 4.
        if (length == 126) {
            if (input.size() < 4)
                return;
            length = (uint64_t(byte(2)) << 8) | byte(3);
            position = 4;
        } else if (length == 127) {
            if (input.size() < 10)
                return;
            length = 0;
            for (size_t i = 2; i < 10; ++i)
                length = (length << 8) | byte(i);
            position = 10;
        }
        unsigned char mask[4] = {};
        if (frame.masked) {
            if (input.size() < position + 4)
                return;
            std::memcpy(mask, input.data() + position, 4);
            position += 4;
        }
        if (input.size() < position + length)
            return;
        std::string payload = input.substr(position, static_cast<size_t>(length));
        input.erase(0, position + static_cast<size_t>(length));
        if (frame.masked) {
            // The four mask bytes repeat over the payload, so byte 5 is combined with mask[1].
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
        }
        frame.length = length;
        {
            // Logged before the opcode is acted on, so control frames and unknown opcodes are
            // recorded too.
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(frame);
        }

        switch (frame.opcode) {
        case 0x1:
        case 0x2:
            // A new data frame replaces any unfinished message; continuation frames append to it.
            connection->inMessage = true;
            connection->messageBinary = frame.opcode == 0x2;
            connection->message = std::move(payload);
            break;
        case 0x0:
            connection->message += payload;
            break;
        case 0x8: {
            // 1000 arrives as 0x03, 0xE8. A Close without a full code is logged as 0.
            const uint16_t code = payload.size() >= 2
                                      ? static_cast<uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                              static_cast<unsigned char>(payload[1]))
                                      : 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                closeCodes.push_back(code);
            }
            // When the peer closes first, its code is returned and the socket closes after that
            // write. When this side had already sent Close, this is the answer to it and the
            // socket can close now. Frames after a Close are not read.
            if (!connection->closeSent) {
                connection->closeSent = true;
                send(connection, frameBytes(true, 0x8, payload.substr(0, 2)), true);
            } else {
                close(connection);
            }
            return;
        }
        case 0x9:
            // A pong returns the ping's payload. Here and in the default case, "continue" skips
            // the completion check below; otherwise a ping between two fragments, being a final
            // frame itself, would end the message early.
            send(connection, frameBytes(true, 0xA, payload));
            continue;
        default:
            continue;
        }
        if (frame.fin && connection->inMessage) {
            WebSocketMessage message{connection->messageBinary, std::move(connection->message)};
            // A moved-from string has unspecified content, so it is cleared before the next
            // message.
            connection->message.clear();
            connection->inMessage = false;
            bool echoing = false;
            {
                // The message is logged before its echo is sent, so a client that has received the
                // echo can rely on finding it in messages(). The echo is one frame, however many
                // fragments came in.
                std::lock_guard<std::mutex> lock(mutex);
                messages.push_back(message);
                echoing = echo;
            }
            if (echoing)
                send(connection, frameBytes(true, message.binary ? 0x2 : 0x1, message.bytes));
        }
    }
}

// libuv may merge several wakes into one call, so the whole queue is taken each time. It is
// swapped out under the lock and run without it, because commands reach close(), which locks the
// mutex again.
void LoopbackWebSocketServer::Impl::onWake()
{
    std::deque<std::function<void(Impl&)>> pending;
    bool stop = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.swap(commands);
        stop = stopping;
    }
    if (stop) {
        // Stopping discards the commands just taken. uv_run returns only when no active handle is
        // left, so the connections, the listener and the wake handle must all be closed for
        // stopLoop() to join the thread.
        for (Connection* connection : std::vector<Connection*>(connections.begin(), connections.end()))
            close(connection);
        uv_close(reinterpret_cast<uv_handle_t*>(&listener), nullptr);
        uv_close(reinterpret_cast<uv_handle_t*>(&wake), nullptr);
        return;
    }
    for (auto& command : pending)
        command(*this);
}

LoopbackWebSocketServer::LoopbackWebSocketServer() : m_impl(std::make_unique<Impl>())
{
    // Applies to the whole process: writing to a socket the peer has closed then yields an error
    // for onWritten() instead of a signal that ends the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // Port 0 lets the system pick a free one. If listening fails the object is still usable, but
    // isRunning() is false and posted commands are dropped.
    detail::startLoop(*m_impl, 0, 64, "LoopbackWebSocketServer");
}

LoopbackWebSocketServer::~LoopbackWebSocketServer()
{
    detail::stopLoop(*m_impl);
}

bool LoopbackWebSocketServer::isRunning() const
{
    // Read without the lock, like the port: both are set during construction, before the loop
    // thread starts, and do not change afterwards.
    return m_impl->running;
}

uint16_t LoopbackWebSocketServer::port() const
{
    return m_impl->port;
}

std::string LoopbackWebSocketServer::url(const std::string& path, const std::string& host) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return std::string(m_impl->tls ? "wss" : "ws") + "://" + host + ":" + std::to_string(m_impl->port) + path;
}

// The files are loaded before the lock is taken, so the loop is not kept waiting. On failure the
// previous setting stays, and connections already accepted are unaffected either way.
bool LoopbackWebSocketServer::useTls(const std::string& certificatePath, const std::string& keyPath)
{
    auto context = std::make_shared<TlsServerContext>(certificatePath, keyPath);
    if (!context->isReady())
        return false;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->tls = std::move(context);
    return true;
}

void LoopbackWebSocketServer::setEcho(bool echo)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->echo = echo;
}

// Read once per request head, so it affects upgrades still to come and not connections already
// upgraded; 0 accepts again.
void LoopbackWebSocketServer::setRefusal(int status)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->refusal = status;
}

// Turning this off affects only later requests: a held one has already been consumed and is not
// answered afterwards.
void LoopbackWebSocketServer::setHoldHandshakes(bool hold)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->holdHandshakes = hold;
}

// Joins the frames into one buffer and one write per connection, so no echo or pong can fall
// between them. Only connections upgraded by the time the command runs receive it. The set is
// copied because a failed send erases from it.
void LoopbackWebSocketServer::sendFrames(const std::vector<WebSocketOutgoingFrame>& frames)
{
    std::string bytes;
    for (const WebSocketOutgoingFrame& frame : frames)
        bytes += frameBytes(frame.fin, frame.opcode, frame.payload);
    m_impl->post([bytes](Impl& impl) {
        for (Connection* connection : std::vector<Connection*>(impl.connections.begin(), impl.connections.end())) {
            if (connection->upgraded)
                impl.send(connection, bytes);
        }
    });
}

// Sends the code high byte first, 1000 as 0x03, 0xE8, and leaves the socket open: readFrames()
// closes it when the peer's Close arrives. Connections that have already sent one are skipped.
void LoopbackWebSocketServer::sendClose(uint16_t code)
{
    const std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    m_impl->post([payload](Impl& impl) {
        for (Connection* connection : std::vector<Connection*>(impl.connections.begin(), impl.connections.end())) {
            if (connection->upgraded && !connection->closeSent) {
                connection->closeSent = true;
                impl.send(connection, frameBytes(true, 0x8, payload));
            }
        }
    });
}

// Closes the sockets without a Close frame, including those still in their handshake. It returns
// before the loop has done so; openConnections() falls as each one closes.
void LoopbackWebSocketServer::dropConnections()
{
    m_impl->post([](Impl& impl) {
        for (Connection* connection : std::vector<Connection*>(impl.connections.begin(), impl.connections.end()))
            impl.close(connection);
    });
}

std::vector<WebSocketHandshake> LoopbackWebSocketServer::handshakes() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->handshakes;
}

std::vector<WebSocketFrame> LoopbackWebSocketServer::frames() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->frames;
}

std::vector<WebSocketMessage> LoopbackWebSocketServer::messages() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->messages;
}

std::vector<uint16_t> LoopbackWebSocketServer::closeCodes() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->closeCodes;
}

int LoopbackWebSocketServer::openConnections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->open;
}

// Counts since construction, including connections that never finished a handshake.
int LoopbackWebSocketServer::acceptedConnections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->accepted;
}

// Empties the four logs only; the connection counts and a message still being assembled are kept.
void LoopbackWebSocketServer::clearLog()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handshakes.clear();
    m_impl->frames.clear();
    m_impl->messages.clear();
    m_impl->closeCodes.clear();
}

} // namespace gx::test
