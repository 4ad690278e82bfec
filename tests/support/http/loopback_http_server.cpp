#include "tests/support/http/loopback_http_server.h"

#include "tests/support/http/loopback_loop.h"
#include "tests/support/http/socket_close.h"
#include "tests/support/http/tls_channel.h"

#include <uv.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace gx::test {

// Names are stored in lower case by processInput, so an argument with capitals finds nothing. A
// missing header and one with an empty value look the same to the caller.
std::string HttpRequest::header(const std::string& lowerCaseName) const
{
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

// A non-zero status replaces the normal answer altogether: processInput then consults neither
// handler nor file for that request.
HttpFault HttpFault::answering(int status, std::string body)
{
    HttpFault fault;
    fault.status = status;
    fault.body = std::move(body);
    return fault;
}

// afterBytes counts body bytes and leaves out the head and any chunk framing. A cut at or beyond
// the end of the body does not shorten it.
HttpFault HttpFault::cutting(Cut how, int64_t afterBytes)
{
    HttpFault fault;
    fault.cut = how;
    fault.cutAfter = afterBytes;
    return fault;
}

// Nothing goes out, not even the head, until release() or releaseAll() reaches the waiting answer.
HttpFault HttpFault::holding()
{
    HttpFault fault;
    fault.hold = true;
    return fault;
}

namespace {

// The head limit is tested while the blank line that ends the head is still missing. The body
// limit is tested against the announced Content-Length, before the body has arrived.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
constexpr size_t kChunkBytes = 16 * 1024;
constexpr size_t kReadBufferBytes = 64 * 1024;
// The log index of answers to requests that could not be read.
constexpr uint64_t kUnlogged = UINT64_MAX;

// Null bytes mean that nothing was found, which becomes a 404. An empty file has non-null bytes of
// length zero and is served with 200.
struct Content
{
    std::shared_ptr<const std::string> bytes;
    std::string etag;
    std::string lastModified;
};

std::string toLower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 may be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The tag depends on the bytes alone, so setting the same content again keeps its ETag although
// its Last-Modified moves on. The quotes belong to the tag and are part of what If-Range is
// compared with.
std::string etagFor(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof(text), "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

std::string httpDate(std::time_t when)
{
    std::tm parts{};
    ::gmtime_r(&when, &parts);
    char text[40];
    std::strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

// A status without an entry, such as 405, gets the general word, so the status line still has all
// three parts.
const char* reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// An escape that is cut off or has no two hex digits is copied as it stands: "a%20b%2" becomes "a
// b%2". A plus sign stays a plus sign.
std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A served path may name only what lies below the folder.
bool staysInside(const std::string& path)
{
    // A NUL would end the name early once it is passed to stat() as a C string, so the path opened
    // would differ from the path checked.
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return false;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Whole parts are compared, so "a..b" is accepted while "/a/../b" is refused, even though
        // it would resolve to a place below the folder.
        if (part == "..")
            return false;
    }
    return true;
}

// The byte range [first, last] that "bytes=a-b", "bytes=a-" or "bytes=-n" asks of size bytes. False for anything
// else (several ranges, other units), which is answered with the whole content.
bool parseRange(const std::string& value, int64_t size, int64_t& first, int64_t& last, bool& satisfiable)
{
    if (value.compare(0, 6, "bytes=") != 0 || value.find(',') != std::string::npos)
        return false;
    const std::string spec = trim(value.substr(6));
    const size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return false;
    const std::string a = spec.substr(0, dash);
    const std::string b = spec.substr(dash + 1);
    // Accepts digits only, so a sign or an empty text fails. strtoll stops at the largest value
    // instead of wrapping, so a huge number acts as one beyond the end of the content.
    auto number = [](const std::string& text, int64_t& out) {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::strtoll(text.c_str(), nullptr, 10);
        return true;
    };
    // The suffix form counts from the end. Of 100 bytes, "-30" gives 70 to 99 and "-500" is held
    // at 0 to 99. "-0" is well formed but not satisfiable, and neither is a suffix of empty
    // content.
    if (a.empty()) {
        int64_t suffix = 0;
        if (!number(b, suffix))
            return false;
        satisfiable = suffix > 0 && size > 0;
        first = std::max<int64_t>(0, size - suffix);
        last = size - 1;
        return true;
    }
    if (!number(a, first))
        return false;
    last = size - 1;
    if (!b.empty()) {
        if (!number(b, last) || last < first)
            return false;
        // An end past the content is pulled back: "90-200" of 100 bytes gives 90 to 99.
        last = std::min(last, size - 1);
    }
    // A start at or past the end is still a valid range, just not satisfiable: "100-" of 100 bytes
    // leads to a 416.
    satisfiable = first < size;
    return true;
}

// Both settings hold for the whole process and stay in place after the server is gone. The flag
// keeps further servers from applying them again.
void ignoreBrokenPipes()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        // Writes to a client that hung up must fail, not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        // Loopback traffic must never go to a proxy named by the environment.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    });
}

struct Connection;

// One answer on its way out: the head, a slice of the body, and where the fault stops or pauses it.
struct Answer
{
    // Hold stops before the head, Stall after the first cutAfter body bytes, and Delay until the
    // timer fires. A release ends Hold and Stall but does not shorten a Delay.
    enum class Pause
    {
        None,
        Hold,
        Stall,
        Delay,
    };

    uint64_t logIndex = 0;
    std::string path;
    std::string head;
    std::shared_ptr<const std::string> body;
    // The slice is half open, [begin, end), and sent counts from begin. pump can therefore stop
    // and later resume from these fields alone.
    size_t begin = 0;
    size_t end = 0;
    bool headOnly = false;
    bool chunked = false;
    bool keepAlive = true;
    HttpFault::Cut cut = HttpFault::Cut::None;
    size_t cutAfter = 0;
    std::string surplus;
    bool headSent = false;
    size_t sent = 0;
    Pause pause = Pause::None;
    // pause has room for one reason only, so a hold that comes with a delay waits here until the
    // timer fires.
    bool holdAfterDelay = false;
};

// Everything one uv_write needs until its callback: libuv copies the list of buffers but not the
// bytes they point to. The shared body keeps content alive that setFile or removeFile drops in the
// meantime, and after tells onWritten what to do next.
struct WriteRequest
{
    enum class After
    {
        Nothing,
        Done,
        DoneThenClose,
        Reset,
        Close,
    };

    uv_write_t request{};
    Connection* connection = nullptr;
    std::shared_ptr<const std::string> keepAlive;
    // A deque: buffers point into these strings, which must not move as more are added.
    std::deque<std::string> owned;
    After after = After::Nothing;
};

} // namespace

// The first group of fields is shared between threads, the second belongs to the loop thread. The
// mutex is not recursive, so updateLog, close, plainAnswer and finishAnswer, which lock it
// themselves, must be called without it. Handlers and the observer are also called without it, so
// they may use methods that lock it.
struct LoopbackHttpServer::Impl
{
    // Shared with callers, under the mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable logChanged;
    std::map<std::string, Content> files;
    std::time_t nextModified = 1577836800; // 2020-01-01: each new content gets a later date
    std::string folder;
    std::map<std::string, std::function<HttpResponse(const HttpRequest&)>> handlers;
    std::function<void(const HttpRequest&)> observer;
    std::map<std::string, HttpFault> faults;
    std::vector<HttpRequest> log;
    // The number of entries cleared so far. An index handed out earlier thus keeps its meaning
    // after clearLog().
    uint64_t logBase = 0;
    // Paths left by release() for onWake to collect. libuv may merge several wake-ups into one, so
    // they are gathered in a list rather than tied to single wake-ups.
    std::vector<std::string> releases;
    bool releaseEverything = false;
    bool stopping = false;
    std::shared_ptr<TlsServerContext> tls;
    int open = 0;
    int maxOpen = 0;
    // Requests that are logged but neither finished nor dropped with their connection, including
    // held and stalled ones.
    int active = 0;
    int maxActive = 0;

    // The loop thread's own.
    uv_loop_t loop{};
    uv_tcp_t listener{};
    uv_async_t wake{};
    std::set<Connection*> connections;
    // Copied into each logged request, so two entries with the same number came over the same
    // connection.
    uint64_t nextSerial = 1;
    std::thread thread;
    uint16_t port = 0;
    bool running = false;

    void onConnection();
    void onWake();
    void processInput(Connection* connection);
    std::unique_ptr<Answer> answerFor(const HttpRequest& request, uint64_t logIndex, bool keepAlive, bool ignoreRange);
    std::unique_ptr<Answer> plainAnswer(int status, const std::string& body, uint64_t logIndex);
    void startAnswer(Connection* connection, std::unique_ptr<Answer> answer, std::chrono::milliseconds delay);
    void pump(Connection* connection);
    void finishAnswer(Connection* connection);
    void close(Connection* connection, bool byClient, bool reset = false);
    void updateLog(uint64_t index, const std::function<void(HttpRequest&)>& change);
};

namespace {

// Lives on the heap until the close callback of its last open handle. It carries one answer at a
// time, and requests that arrive meanwhile wait in input. Members are destroyed in reverse order,
// so the TLS channel goes before the context it was made from.
struct Connection
{
    uv_tcp_t tcp{};
    // Initialised on the first delayed answer. Its data pointer stays null until then, which tells
    // close() whether there is a timer handle to close.
    uv_timer_t timer{};
    LoopbackHttpServer::Impl* server = nullptr;
    uint64_t serial = 0;
    std::string input;
    bool continueSent = false;
    bool closing = false;
    int handlesOpen = 0;
    std::unique_ptr<Answer> answer;
    // Set on https connections: what goes out is encrypted in send(), what comes in is decrypted on reading.
    std::shared_ptr<TlsServerContext> tlsContext;
    std::unique_ptr<TlsChannel> tls;
    char readBuffer[kReadBufferBytes];
};

// Serves the socket and the timer alike. Freeing the connection at the first callback would leave
// libuv with a handle inside released memory.
void onHandleClosed(uv_handle_t* handle)
{
    auto* connection = static_cast<Connection*>(handle->data);
    if (--connection->handlesOpen == 0)
        delete connection;
}

void onWritten(uv_write_t* request, int status)
{
    // Takes back the ownership that send or sendRaw gave up, so the request is freed on each path
    // out of here.
    std::unique_ptr<WriteRequest> write(static_cast<WriteRequest*>(request->data));
    Connection* connection = write->connection;
    // close() has already brought the log and the counters up to date, so a write that ends after
    // it is merely freed.
    if (connection->closing)
        return;
    LoopbackHttpServer::Impl* server = connection->server;
    if (status < 0) {
        server->close(connection, true);
        return;
    }
    switch (write->after) {
    case WriteRequest::After::Nothing:
        break;
    case WriteRequest::After::Done:
        server->finishAnswer(connection);
        break;
    case WriteRequest::After::DoneThenClose:
        // The order matters: close() drops the answer, and finishAnswer would then have none to
        // mark as completed.
        server->finishAnswer(connection);
        server->close(connection, false);
        break;
    case WriteRequest::After::Reset:
        server->close(connection, false, true);
        break;
    case WriteRequest::After::Close:
        server->close(connection, false);
        break;
    }
}

// Takes plain bytes and encrypts them first on https connections. Once uv_write accepts the
// request, onWritten owns it; if it is refused, the request is freed here and the connection is
// closed.
void send(Connection* connection, std::unique_ptr<WriteRequest> write, const std::vector<uv_buf_t>& plain)
{
    write->connection = connection;
    write->request.data = write.get();
    std::vector<uv_buf_t> buffers = plain;
    if (connection->tls) {
        for (const uv_buf_t& buffer : plain) {
            if (buffer.len > 0 && !connection->tls->send(buffer.base, buffer.len)) {
                connection->server->close(connection, false);
                return;
            }
        }
        // The buffers now point at the encrypted copy, which the request must own because it is
        // read after this function has returned.
        write->owned.push_back(connection->tls->takeOutput());
        buffers = {uv_buf_init(const_cast<char*>(write->owned.back().data()),
                               static_cast<unsigned>(write->owned.back().size()))};
    }
    if (uv_write(&write->request, reinterpret_cast<uv_stream_t*>(&connection->tcp), buffers.data(),
                 static_cast<unsigned>(buffers.size()), onWritten) == 0) {
        write.release();
        return;
    }
    connection->server->close(connection, true);
}

// The buffer only borrows the text, which must neither move nor change until the write is done.
// The cast is there because uv_buf_t has no const form; a write just reads the bytes.
uv_buf_t bufferOf(const std::string& text)
{
    return uv_buf_init(const_cast<char*>(text.data()), static_cast<unsigned>(text.size()));
}

// Bytes that are already on the wire's form (TLS records).
void sendRaw(Connection* connection, std::string bytes, WriteRequest::After after)
{
    auto write = std::make_unique<WriteRequest>();
    write->connection = connection;
    write->request.data = write.get();
    write->after = after;
    write->owned.push_back(std::move(bytes));
    const uv_buf_t buffer = bufferOf(write->owned.back());
    if (uv_write(&write->request, reinterpret_cast<uv_stream_t*>(&connection->tcp), &buffer, 1, onWritten) == 0) {
        write.release();
        return;
    }
    connection->server->close(connection, true);
}

} // namespace

void LoopbackHttpServer::Impl::updateLog(uint64_t index, const std::function<void(HttpRequest&)>& change)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Entries that have been cleared are passed over. With logBase 5, index 7 is log[2] and
        // index 3 is gone. kUnlogged lies beyond any log that fits in memory and falls out here
        // too. The change runs under the mutex and must not call back into the server.
        if (index < logBase || index - logBase >= log.size())
            return;
        change(log[index - logBase]);
    }
    logChanged.notify_all();
}

void LoopbackHttpServer::Impl::onConnection()
{
    auto* connection = new Connection();
    connection->server = this;
    connection->serial = nextSerial++;
    uv_tcp_init(&loop, &connection->tcp);
    connection->tcp.data = connection;
    // The socket handle is initialised even if the accept below fails, so it has to be closed
    // through libuv before the memory can go. Such a connection is not counted as open.
    connection->handlesOpen = 1;
    if (uv_accept(reinterpret_cast<uv_stream_t*>(&listener), reinterpret_cast<uv_stream_t*>(&connection->tcp)) != 0) {
        connection->closing = true;
        detail::closeSocket(&connection->tcp, onHandleClosed);
        return;
    }
    uv_tcp_nodelay(&connection->tcp, 1);
    connections.insert(connection);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++open;
        maxOpen = std::max(maxOpen, open);
        if (tls) {
            // The shared pointer keeps this context alive for the connection if useTls() installs
            // another one later.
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
            // Covers the end of the stream as well as errors. Reading goes on while an answer is
            // held or stalled, which is how a client that gives up is noticed and logged.
            if (count < 0) {
                c->server->close(c, true);
                return;
            }
            if (c->tls) {
                const bool healthy = c->tls->receive(buffer->base, static_cast<size_t>(count), c->input);
                // Handshake messages and alerts go out as they come; a failed session closes after its alert.
                std::string output = c->tls->takeOutput();
                if (!output.empty())
                    sendRaw(c, std::move(output), healthy ? WriteRequest::After::Nothing : WriteRequest::After::Close);
                else if (!healthy)
                    c->server->close(c, true);
                if (!healthy || c->closing)
                    return;
            } else {
                c->input.append(buffer->base, static_cast<size_t>(count));
            }
            // While an answer is under way the bytes just collect; finishAnswer picks them up.
            // This keeps answers in the order of their requests.
            if (!c->answer)
                c->server->processInput(c);
        });
}

// May be called repeatedly: the closing flag makes later calls return at once. The object outlives
// this call, since its handles are released in later callbacks, so callers can still test closing
// afterwards.
void LoopbackHttpServer::Impl::close(Connection* connection, bool byClient, bool reset)
{
    if (connection->closing)
        return;
    connection->closing = true;
    connections.erase(connection);
    if (connection->answer) {
        // An answer still present was not finished, so its entry keeps completed unset and records
        // which side ended it.
        updateLog(connection->answer->logIndex, [byClient](HttpRequest& r) { r.clientClosed = byClient; });
        // Answers to unreadable requests were not added to active, so they must not be taken off
        // it.
        if (connection->answer->logIndex != kUnlogged) {
            std::lock_guard<std::mutex> lock(mutex);
            --active;
        }
        connection->answer.reset();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        --open;
    }
    if (connection->timer.data) {
        ++connection->handlesOpen;
        uv_close(reinterpret_cast<uv_handle_t*>(&connection->timer), onHandleClosed);
    }
    detail::closeSocket(&connection->tcp, onHandleClosed, reset);
}

// Handles at most one request from the front of input. An incomplete request is left untouched and
// parsed again from the start when more bytes arrive.
void LoopbackHttpServer::Impl::processInput(Connection* connection)
{
    std::string& input = connection->input;
    const size_t headEnd = input.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        if (input.size() > kMaxHeadBytes)
            startAnswer(connection, plainAnswer(431, "head too large\n", kUnlogged), {});
        return;
    }

    HttpRequest request;
    std::istringstream head(input.substr(0, headEnd));
    std::string line;
    std::getline(head, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream requestLine(line);
    std::string version;
    requestLine >> request.method >> request.target >> version;
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        // A repeated header keeps its last value, and a line without a colon is ignored.
        if (colon != std::string::npos)
            request.headers[toLower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
    }
    const size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos)
        request.query = request.target.substr(question + 1);
    request.connection = connection->serial;

    if (request.method.empty() || request.target.empty() || version.compare(0, 5, "HTTP/") != 0 ||
        !request.header("transfer-encoding").empty()) {
        startAnswer(connection, plainAnswer(request.method.empty() ? 400 : 501, "unsupported request\n", kUnlogged),
                    {});
        return;
    }
    // A missing or non-numeric length reads as 0. A negative or overflowing one becomes a huge
    // value and gets the 413.
    const uint64_t length = std::strtoull(request.header("content-length").c_str(), nullptr, 10);
    // This test must come before the sum below, which a huge length could wrap around to a small
    // number.
    if (length > kMaxBodyBytes) {
        startAnswer(connection, plainAnswer(413, "body too large\n", kUnlogged), {});
        return;
    }
    // The 4 is the blank-line marker. With headEnd 40 and a length of 10, the request is complete
    // at 54 bytes.
    if (input.size() < headEnd + 4 + length) {
        // The client may wait for this interim reply before it sends the body. The flag stops a
        // second one, as this point is reached again for each partial read.
        if (!connection->continueSent && toLower(request.header("expect")) == "100-continue") {
            connection->continueSent = true;
            auto write = std::make_unique<WriteRequest>();
            write->owned.push_back("HTTP/1.1 100 Continue\r\n\r\n");
            const uv_buf_t buffer = bufferOf(write->owned.back());
            send(connection, std::move(write), {buffer});
        }
        return;
    }
    request.body = input.substr(headEnd + 4, length);
    // Takes away exactly this request, so a following one that came in the same read stays at the
    // front.
    input.erase(0, headEnd + 4 + length);
    connection->continueSent = false;
    // A 1.0 client gets its connection closed after the answer, even if it asked to keep it.
    const bool keepAlive = version == "HTTP/1.1" && toLower(request.header("connection")) != "close";

    uint64_t index = 0;
    std::function<void(const HttpRequest&)> observe;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counts cleared entries too, so it still names this request if clearLog() runs before the
        // answer is done.
        index = logBase + log.size();
        log.push_back(request);
        ++active;
        maxActive = std::max(maxActive, active);
        observe = observer;
    }
    logChanged.notify_all();
    // Runs on the loop thread, so other connections wait while it does. It comes before the fault
    // lookup, which lets an observer set a fault for the very request it is shown.
    if (observe)
        observe(request);

    HttpFault fault;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = faults.find(request.path);
        if (found != faults.end()) {
            fault = found->second;
            // A positive count is used up by requests: with times 2 the first leaves 1, the second
            // removes the fault, and the third is answered normally. Otherwise the fault stays
            // until it is cleared or replaced.
            if (found->second.times > 0 && --found->second.times == 0)
                faults.erase(found);
        }
    }
    std::unique_ptr<Answer> answer;
    if (fault.status != 0) {
        answer = plainAnswer(fault.status, fault.body, index);
    } else if (!fault.redirectTo.empty()) {
        answer = plainAnswer(302, std::string(), index);
        // Heads end in an empty line. Inserting two bytes before the end puts the new header after
        // the last one and ahead of that empty line.
        answer->head.insert(answer->head.size() - 2, "Location: " + fault.redirectTo + "\r\n");
    } else {
        answer = answerFor(request, index, keepAlive, fault.ignoreRange);
    }
    answer->path = request.path;
    // The head keeps the Content-Length a GET would get, while pump sends no body.
    answer->headOnly = request.method == "HEAD";
    // Surplus bytes would be read as the start of the next answer on this connection, so that connection ends
    // with this answer and the fault spoils nothing else.
    answer->keepAlive = answer->keepAlive && keepAlive && fault.cut != HttpFault::Cut::Reset &&
                        fault.cut != HttpFault::Cut::Close && fault.surplus.empty();
    if (!answer->keepAlive && answer->head.find("Connection: close") == std::string::npos)
        answer->head.insert(answer->head.size() - 2, "Connection: close\r\n");
    if (fault.chunked && !answer->headOnly) {
        // Both builders of a head write this header. It has to go because a chunked body states
        // its length in its own framing. The 2 covers the line end.
        const size_t lengthAt = answer->head.find("Content-Length: ");
        answer->head.erase(lengthAt, answer->head.find("\r\n", lengthAt) + 2 - lengthAt);
        answer->head.insert(answer->head.size() - 2, "Transfer-Encoding: chunked\r\n");
        answer->chunked = true;
    }
    if (fault.noValidators) {
        for (const char* name : {"ETag: ", "Last-Modified: "}) {
            const size_t at = answer->head.find(name);
            if (at != std::string::npos)
                answer->head.erase(at, answer->head.find("\r\n", at) + 2 - at);
        }
    }
    answer->cut = fault.cut;
    answer->cutAfter = static_cast<size_t>(std::max<int64_t>(0, fault.cutAfter));
    answer->surplus = fault.surplus;
    // Set before startAnswer, so that its call to pump sends nothing at all.
    if (fault.hold)
        answer->pause = Answer::Pause::Hold;
    startAnswer(connection, std::move(answer), fault.delay);
}

// Builds a complete small answer and logs its status right away, so a held request already shows
// the status it will get. Statuses from 400 up close the connection afterwards, except the four
// listed.
std::unique_ptr<Answer> LoopbackHttpServer::Impl::plainAnswer(int status, const std::string& body, uint64_t logIndex)
{
    auto answer = std::make_unique<Answer>();
    answer->logIndex = logIndex;
    answer->body = std::make_shared<const std::string>(body);
    answer->end = body.size();
    answer->keepAlive = status < 400 || status == 404 || status == 416 || status == 500 || status == 503;
    answer->head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                   "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    if (logIndex == kUnlogged)
        answer->keepAlive = false;
    updateLog(logIndex, [status](HttpRequest& r) { r.status = status; });
    return answer;
}

// Looks for a handler first, then for content from setFile, then in the folder. Handlers and files
// are matched with the path as it was sent, without query and undecoded; only the folder lookup
// decodes it.
std::unique_ptr<Answer> LoopbackHttpServer::Impl::answerFor(const HttpRequest& request, uint64_t logIndex,
                                                           bool keepAlive, bool ignoreRange)
{
    std::function<HttpResponse(const HttpRequest&)> handler;
    Content content;
    std::string root;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = handlers.find(request.path);
        if (found != handlers.end()) {
            handler = found->second;
        } else {
            const auto file = files.find(request.path);
            if (file != files.end())
                content = file->second;
            else
                root = folder;
        }
    }
    if (handler) {
        // Called on a copy and without the mutex, so it may change the server's settings, even its
        // own entry. It sees requests of any method, and Range is not applied to its response.
        const HttpResponse response = handler(request);
        auto answer = plainAnswer(response.status, response.body, logIndex);
        std::string extra;
        for (const auto& header : response.headers)
            extra += header.first + ": " + header.second + "\r\n";
        answer->head.insert(answer->head.size() - 2, extra);
        return answer;
    }
    if (!content.bytes && !root.empty()) {
        // Decoding comes before the check, so "%2e%2e" is judged as "..". The file is read anew
        // for each request, so a change on disk shows in the next answer, with a new ETag if the
        // bytes differ.
        const std::string path = percentDecode(request.path);
        struct stat info{};
        const std::string file = root + path;
        if (staysInside(path) && ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            auto shared = std::make_shared<const std::string>(bytes.str());
            content = {shared, etagFor(*shared), httpDate(info.st_mtime)};
        }
    }
    if (!content.bytes)
        return plainAnswer(404, "not found\n", logIndex);
    if (request.method != "GET" && request.method != "HEAD")
        return plainAnswer(405, "method not allowed\n", logIndex);

    const int64_t size = static_cast<int64_t>(content.bytes->size());
    int status = 200;
    int64_t first = 0;
    int64_t last = size - 1;
    const std::string range = request.header("range");
    const std::string ifRange = request.header("if-range");
    bool satisfiable = true;
    // If-Range makes the range conditional: when it names another version, the client gets the
    // whole current content with 200 instead of a piece that does not fit what it already has.
    if (!range.empty() && !ignoreRange && (ifRange.empty() || ifRange == content.etag || ifRange == content.lastModified) &&
        parseRange(range, size, first, last, satisfiable)) {
        if (!satisfiable) {
            auto answer = plainAnswer(416, std::string(), logIndex);
            answer->head.insert(answer->head.size() - 2, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
            return answer;
        }
        status = 206;
    }
    auto answer = std::make_unique<Answer>();
    answer->logIndex = logIndex;
    answer->body = content.bytes;
    answer->begin = static_cast<size_t>(first);
    // last is inclusive and end is not. For bytes 10 to 19 of 100, end is 20, the length is 10 and
    // Content-Range reads "bytes 10-19/100". Empty content has last -1 and so end 0.
    answer->end = static_cast<size_t>(last + 1);
    answer->keepAlive = keepAlive;
    answer->head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    answer->head += "Content-Length: " + std::to_string(answer->end - answer->begin) + "\r\n";
    if (status == 206)
        answer->head += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                        std::to_string(size) + "\r\n";
    answer->head += "Accept-Ranges: bytes\r\nETag: " + content.etag + "\r\nLast-Modified: " + content.lastModified +
                    "\r\nContent-Type: application/octet-stream\r\n\r\n";
    updateLog(logIndex, [status](HttpRequest& r) { r.status = status; });
    return answer;
}

// Takes over the answer and sends it now or after the delay. A hold is put aside during the delay:
// with 200 ms and a hold, the timer only turns the pause into Hold, and a release is needed from
// then on.
void LoopbackHttpServer::Impl::startAnswer(Connection* connection, std::unique_ptr<Answer> answer,
                                           std::chrono::milliseconds delay)
{
    connection->answer = std::move(answer);
    if (delay.count() <= 0) {
        pump(connection);
        return;
    }
    if (!connection->timer.data) {
        uv_timer_init(&loop, &connection->timer);
        connection->timer.data = connection;
    }
    connection->answer->holdAfterDelay = connection->answer->pause == Answer::Pause::Hold;
    connection->answer->pause = Answer::Pause::Delay;
    uv_timer_start(
        &connection->timer,
        [](uv_timer_t* timer) {
            auto* c = static_cast<Connection*>(timer->data);
            if (c->closing || !c->answer || c->answer->pause != Answer::Pause::Delay)
                return;
            c->answer->pause = c->answer->holdAfterDelay ? Answer::Pause::Hold : Answer::Pause::None;
            c->server->pump(c);
        },
        static_cast<uint64_t>(delay.count()), 0);
}

// Sends as much as the fault allows in a single write. It runs again after a delay, a hold or a
// stall, and headSent and sent make it carry on where it stopped.
void LoopbackHttpServer::Impl::pump(Connection* connection)
{
    Answer& answer = *connection->answer;
    if (answer.pause != Answer::Pause::None)
        return;
    auto write = std::make_unique<WriteRequest>();
    write->keepAlive = answer.body;
    std::vector<uv_buf_t> buffers;
    if (!answer.headSent) {
        answer.headSent = true;
        write->owned.push_back(answer.head);
        buffers.push_back(bufferOf(write->owned.back()));
    }
    const size_t total = answer.headOnly ? 0 : answer.end - answer.begin;
    size_t limit = total;
    // With 100 bytes and cutAfter 40, the loop sends 40 and the test after it finds the answer
    // unfinished. With cutAfter 100 or more, the answer ends as usual.
    if (answer.cut != HttpFault::Cut::None && answer.cutAfter < total)
        limit = answer.cutAfter;
    const char* base = answer.body->data() + answer.begin;
    while (answer.sent < limit) {
        // Chunks end at the cut as well, so the bytes sent still form whole chunks. A limit of
        // 20000 gives chunks of 16384 and 3616 bytes, announced as 4000 and e20.
        const size_t piece = answer.chunked ? std::min(kChunkBytes, limit - answer.sent) : limit - answer.sent;
        if (answer.chunked) {
            char size[24];
            std::snprintf(size, sizeof(size), "%zx\r\n", piece);
            write->owned.push_back(size);
            buffers.push_back(bufferOf(write->owned.back()));
        }
        buffers.push_back(uv_buf_init(const_cast<char*>(base + answer.sent), static_cast<unsigned>(piece)));
        if (answer.chunked) {
            write->owned.push_back("\r\n");
            buffers.push_back(bufferOf(write->owned.back()));
        }
        answer.sent += piece;
    }
    if (answer.sent < total) {
        switch (answer.cut) {
        case HttpFault::Cut::Reset:
            write->after = WriteRequest::After::Reset;
            break;
        case HttpFault::Cut::Close:
            write->after = WriteRequest::After::Close;
            break;
        default:
            // A stall: release() sends the rest.
            answer.cut = HttpFault::Cut::None;
            answer.pause = Answer::Pause::Stall;
            break;
        }
    } else {
        // Written only after the full body. A chunked answer that was cut lacks this last chunk,
        // which is how the client can tell that it is incomplete.
        if (answer.chunked) {
            write->owned.push_back("0\r\n\r\n");
            buffers.push_back(bufferOf(write->owned.back()));
        }
        if (!answer.surplus.empty() && !answer.headOnly) {
            write->owned.push_back(answer.surplus);
            buffers.push_back(bufferOf(write->owned.back()));
        }
        write->after = answer.keepAlive ? WriteRequest::After::Done : WriteRequest::After::DoneThenClose;
    }
    if (buffers.empty()) {
        if (write->after == WriteRequest::After::Nothing)
            return;
        // An empty write still leads to onWritten, where the outcome stored in after is carried
        // out.
        buffers.push_back(uv_buf_init(nullptr, 0));
    }
    send(connection, std::move(write), buffers);
}

// Called once the last bytes were handed to the system. The answer is dropped before the input is
// looked at, because a waiting request may start the next one at once.
void LoopbackHttpServer::Impl::finishAnswer(Connection* connection)
{
    updateLog(connection->answer->logIndex, [](HttpRequest& r) { r.completed = true; });
    if (connection->answer->logIndex != kUnlogged) {
        std::lock_guard<std::mutex> lock(mutex);
        --active;
    }
    connection->answer.reset();
    if (!connection->input.empty())
        processInput(connection);
}

void LoopbackHttpServer::Impl::onWake()
{
    std::vector<std::string> paths;
    bool everything = false;
    bool stop = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Swapping empties the shared list, so each release is applied once. It reaches the
        // answers paused at this moment and is not kept for later ones.
        paths.swap(releases);
        everything = releaseEverything;
        releaseEverything = false;
        stop = stopping;
    }
    if (stop) {
        // Works on a copy because close() takes the connection out of the set being walked.
        for (Connection* connection : std::vector<Connection*>(connections.begin(), connections.end()))
            close(connection, false);
        // A libuv loop keeps running while it has open handles, so these two must be closed along
        // with the connections.
        uv_close(reinterpret_cast<uv_handle_t*>(&listener), nullptr);
        uv_close(reinterpret_cast<uv_handle_t*>(&wake), nullptr);
        return;
    }
    // A copy again, since a failed write in pump closes its connection. One closed on the way has
    // no answer left and is skipped.
    for (Connection* connection : std::vector<Connection*>(connections.begin(), connections.end())) {
        Answer* answer = connection->answer.get();
        if (!answer || (answer->pause != Answer::Pause::Hold && answer->pause != Answer::Pause::Stall))
            continue;
        if (everything || std::find(paths.begin(), paths.end(), answer->path) != paths.end()) {
            answer->pause = Answer::Pause::None;
            pump(connection);
        }
    }
}

LoopbackHttpServer::LoopbackHttpServer(uint16_t port) : m_impl(std::make_unique<Impl>())
{
    ignoreBrokenPipes();
    detail::startLoop(*m_impl, port, 256, "LoopbackHttpServer");
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    detail::stopLoop(*m_impl);
}

bool LoopbackHttpServer::isRunning() const
{
    return m_impl->running;
}

uint16_t LoopbackHttpServer::port() const
{
    return m_impl->port;
}

// The scheme follows the current setting, so ask after useTls(). The path is appended as given and
// needs its leading slash.
std::string LoopbackHttpServer::url(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return std::string(m_impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_impl->port) + path;
}

// On failure the earlier setting stays. On success it applies to connections accepted from then
// on; those already open keep the form they started with.
bool LoopbackHttpServer::useTls(const std::string& certificatePath, const std::string& keyPath)
{
    auto context = std::make_shared<TlsServerContext>(certificatePath, keyPath);
    if (!context->isReady())
        return false;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->tls = std::move(context);
    return true;
}

void LoopbackHttpServer::setFile(const std::string& path, std::string bytes)
{
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // HTTP dates have a resolution of one second, so each call moves the date on by one and two
    // versions of a path can be told apart by Last-Modified. Answers under way keep the old bytes.
    m_impl->files[path] = {shared, etagFor(*shared), httpDate(m_impl->nextModified++)};
}

// A later request for the path can still find a file in the served folder.
void LoopbackHttpServer::removeFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->files.erase(path);
}

void LoopbackHttpServer::serveDirectory(const std::string& folder)
{
    std::string root = folder;
    // Request paths bring their own leading slash, so "/srv/data/" is stored as "/srv/data". A
    // lone "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->folder = root;
}

// The handler runs on the loop thread, and while it blocks no connection makes progress. An empty
// function still hides a file of the same path, which is then answered with 404.
void LoopbackHttpServer::setHandler(const std::string& path, std::function<HttpResponse(const HttpRequest&)> handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handlers[path] = std::move(handler);
}

void LoopbackHttpServer::setRequestObserver(std::function<void(const HttpRequest&)> observer)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->observer = std::move(observer);
}

// Replaces an earlier fault for the path together with its remaining count. An answer already
// being sent keeps the fault it was built with.
void LoopbackHttpServer::setFault(const std::string& path, const HttpFault& fault)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->faults[path] = fault;
}

// Affects later requests only. An answer that is already held stays held until it is released.
void LoopbackHttpServer::clearFault(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->faults.erase(path);
}

void LoopbackHttpServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->faults.clear();
}

// Returns without waiting for the loop to act. The path must equal the request's path without its
// query, and every paused answer for it is let go.
void LoopbackHttpServer::release(const std::string& path)
{
    if (!m_impl->running)
        return;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->releases.push_back(path);
    }
    uv_async_send(&m_impl->wake);
}

void LoopbackHttpServer::releaseAll()
{
    if (!m_impl->running)
        return;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->releaseEverything = true;
    }
    uv_async_send(&m_impl->wake);
}

// Knows only content from setFile(); a file served from the folder gives an empty string.
std::string LoopbackHttpServer::etagOf(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto found = m_impl->files.find(path);
    return found == m_impl->files.end() ? std::string() : found->second.etag;
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->log;
}

std::vector<HttpRequest> LoopbackHttpServer::requestsFor(const std::string& path) const
{
    std::vector<HttpRequest> matching;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    for (const HttpRequest& request : m_impl->log) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

// Moving the base on by the removed entries lets answers still under way recognise that theirs is
// gone, instead of changing a newer one.
void LoopbackHttpServer::clearLog()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->logBase += m_impl->log.size();
    m_impl->log.clear();
}

// The condition is tested at once and again after log changes: a new request, its status, its
// completion or its closing. It runs with the mutex held, so it must use the log it is given and
// not call methods that lock. False means it still did not hold at the timeout.
bool LoopbackHttpServer::waitFor(const std::function<bool(const std::vector<HttpRequest>&)>& done,
                                 std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->logChanged.wait_for(lock, timeout, [&] { return done(m_impl->log); });
}

// Counts entries since the last clearLog(), as soon as they are received and whether or not they
// are answered.
bool LoopbackHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    return waitFor([count](const std::vector<HttpRequest>& log) { return log.size() >= count; }, timeout);
}

// The extra connection is counted like any other while it lasts, so it can raise
// maxConcurrentConnections().
bool LoopbackHttpServer::settle(std::chrono::milliseconds timeout) const
{
    if (!m_impl->running)
        return false;
    // Connections are accepted in the order they were made and each one's input is read in that order, so once the
    // server has seen the end of this one (and closed it), it has read what came before on the earlier ones.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_impl->port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool closedByServer = false;
    // Shutting down the sending side gives the server an end of stream to read, on which it closes
    // the connection.
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        ::shutdown(probe, SHUT_WR) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Worked out anew on each round, so the rounds of polling together stay within the
            // timeout.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            pollfd wait{probe, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                break;
            char byte = 0;
            const ssize_t got = ::recv(probe, &byte, 1, 0);
            // Zero is an orderly close and a negative result a broken connection; both show that
            // the server has let go.
            if (got <= 0) {
                closedByServer = true;
                break;
            }
        }
    }
    ::close(probe);
    return closedByServer;
}

int LoopbackHttpServer::openConnections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->open;
}

int LoopbackHttpServer::maxConcurrentConnections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->maxOpen;
}

// Held and stalled requests count for as long as they wait.
int LoopbackHttpServer::maxConcurrentRequests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->maxActive;
}

// The peaks drop to the present values and not to zero, since what is open now already counts:
// with 2 open and a peak of 5, the new peak is 2.
void LoopbackHttpServer::resetCounters()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->maxOpen = m_impl->open;
    m_impl->maxActive = m_impl->active;
}

} // namespace gx::test
