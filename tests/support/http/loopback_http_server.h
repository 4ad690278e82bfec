#pragma once
// LoopbackHttpServer: an HTTP/1.1 server on 127.0.0.1 for tests and local tools, with files, handlers, Range and
// If-Range, per-path faults, held answers, a request log, connection counters and optional TLS.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

/** One request as the server read it, with what became of its answer. Header names are lower-cased. */
struct HttpRequest
{
    std::string method;
    /** The request target as sent, query included. */
    std::string target;
    /** The target without its query. */
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers;
    std::string body;
    /** Serial number of the connection it came on, from 1. */
    uint64_t connection = 0;

    /** The status answered; 0 while no answer started. */
    int status = 0;
    /** The whole answer went out. */
    bool completed = false;
    /** The client hung up before the whole answer went out. */
    bool clientClosed = false;

    /** The header's value, empty when absent. */
    std::string header(const std::string& lowerCaseName) const;
};

/** An answer made by a handler. Content-Length and Connection are added by the server. */
struct HttpResponse
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/** What the server does to the answers of one path. Body byte counts are taken after any Range. */
struct HttpFault
{
    enum class Cut
    {
        None,
        /** Sends cutAfter body bytes, then resets the connection. */
        Reset,
        /** Sends cutAfter body bytes under the full Content-Length, then closes: a truncated body. */
        Close,
        /** Sends cutAfter body bytes, then waits for release() to send the rest. */
        Stall,
    };

    /** Non-zero: answers this status with `body` in place of the content. */
    int status = 0;
    std::string body;
    /** Non-empty: answers 302 with this Location. */
    std::string redirectTo;
    Cut cut = Cut::None;
    int64_t cutAfter = 0;
    /** Chunked transfer coding, no Content-Length. */
    bool chunked = false;
    /** The whole content with 200, whatever Range asks. */
    bool ignoreRange = false;
    /** Neither ETag nor Last-Modified. */
    bool noValidators = false;
    /** Bytes sent after the declared body; the answer says "Connection: close" and its connection ends. */
    std::string surplus;
    /** Wait before the answer starts. */
    std::chrono::milliseconds delay{0};
    /** The answer waits for release() before it starts. */
    bool hold = false;
    /** Applies to this many requests, then lapses; 0 until cleared. */
    int times = 0;

    static HttpFault answering(int status, std::string body = std::string());
    static HttpFault cutting(Cut how, int64_t afterBytes);
    static HttpFault holding();
};

/**
 * Serves on 127.0.0.1 from its own thread (libuv), with persistent connections. A path answers from, in order: its
 * fault's status or redirect, its handler, its in-memory file, the served directory, else 404. Content answers carry
 * an ETag (a hash of the bytes) and a Last-Modified date, and honour a single byte Range (206, or 416 past the end)
 * unless an If-Range names other content. Every call is thread-safe; handlers and the request observer run on the
 * server's thread. Construction sets "no_proxy" once per process so curl never sends loopback traffic to a proxy.
 */
class LoopbackHttpServer
{
public:
    /** Listens on an ephemeral port (port 0) or the given one. */
    explicit LoopbackHttpServer(uint16_t port = 0);
    /** Stops the thread; open connections are closed and held answers dropped. */
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /** False when the port could not be bound (the reason was printed to stderr). */
    bool isRunning() const;
    uint16_t port() const;
    /** "http://127.0.0.1:<port>" (https once TLS is on) followed by the path. */
    std::string url(const std::string& path = "/") const;

    /** Connections made from now on speak TLS with this PEM certificate (chain) and key; false when they cannot be
     *  loaded. */
    bool useTls(const std::string& certificatePath, const std::string& keyPath);

    /** Serves bytes at path (starting with "/"); new bytes give a new ETag and Last-Modified. */
    void setFile(const std::string& path, std::string bytes);
    void removeFile(const std::string& path);
    /** Paths nothing else answers are read below this folder ("" stops it); ".." never leaves it. */
    void serveDirectory(const std::string& folder);
    /** The handler answers path's requests on the server's thread. */
    void setHandler(const std::string& path, std::function<HttpResponse(const HttpRequest&)> handler);
    /** Runs on the server's thread for every request once it is read, before its answer. */
    void setRequestObserver(std::function<void(const HttpRequest&)> observer);

    void setFault(const std::string& path, const HttpFault& fault);
    void clearFault(const std::string& path);
    void clearFaults();
    /** Held and stalled answers of path that the server has already reached continue. */
    void release(const std::string& path);
    void releaseAll();

    /** The ETag that the content at path has now, quotes included; empty when none is set. */
    std::string etagOf(const std::string& path) const;

    /** Every request since the start or the last clearLog, in arrival order. */
    std::vector<HttpRequest> requests() const;
    std::vector<HttpRequest> requestsFor(const std::string& path) const;
    void clearLog();
    /** Waits until done(log) holds, checking on every change; false after the timeout. */
    bool waitFor(const std::function<bool(const std::vector<HttpRequest>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    /** Waits until the log holds at least count requests. */
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    /** Returns once the server has read everything sent, before the call, on the connections made before it: a
     *  connection of its own, taken after them, is seen closed by the server. Logs nothing; false after the
     *  timeout. For a client that is gone but whose last request may not have been read yet. */
    bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    int openConnections() const;
    /** The most connections open at once, and the most requests between arrival and the end of their answer. */
    int maxConcurrentConnections() const;
    int maxConcurrentRequests() const;
    void resetCounters();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace gx::test
