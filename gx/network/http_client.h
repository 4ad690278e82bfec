#pragma once
// gx::network::HttpClient: runs each script HTTP request on a thread of its own and answers on the main thread.

#include "gx/base/thread_group.h"
#include "gx/network/transfer_list.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gx {
class Scheduler;
}

namespace gx::network {

class HttpCookie;
class HttpRequest;
class HttpResponse;

/**
 * The process's HTTP client. sendImmediate runs each request at once on a thread of its own, outside any queue; the
 * response reaches the request's callback through the director scheduler's queue of posted functions, so it always
 * runs on the main thread (and not while the director is paused). Certificate checks are always on. The threads stay
 * the client's until they have ended, so the process's end can cancel and join them (endRequests).
 */
class HttpClient
{
public:
    /** The most body bytes a response may bring by default (64 MiB). */
    static constexpr int64_t kDefaultMaxResponseBytes = 64LL * 1024 * 1024;

    /** The client, created on first use with a connect timeout of 30 s; it lives until the process ends. */
    static HttpClient* getInstance();

    /**
     * Runs the request on a new thread and returns at once; null is ignored. The request is retained until its
     * response has been delivered.
     */
    void sendImmediate(HttpRequest* request);

    /** Seconds to connect, and seconds a response may go without a byte (values below 1 count as 60). */
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect();

    /** Keeps cookies from responses, sends them where they belong, and writes them to this file after every
     *  response that brought one; empty switches the cookie store off. */
    void setCookieFilename(const std::string& fileName);
    std::string getCookieFilename();

    /**
     * Trusts only the DER certificate "<name up to its last '.'>.der" found through the search paths; empty
     * trusts the system's authorities again. A file that cannot be found leaves the system's authorities in force
     * (logged); bytes that are no DER certificate fail every request until this is set again.
     */
    void setSSLVerification(const std::string& caFile);
    std::string getSSLVerification();

    /** A response whose body grows past this fails with code -1 and no data (0: no limit). */
    void setMaxResponseBytes(int64_t bytes);
    int64_t getMaxResponseBytes();

    /** Requests whose thread has not ended yet. */
    int getRunningRequestCount();

    /** How long an end waits for cancelled requests: curl looks at a cancel about once a second. */
    static constexpr std::chrono::seconds kEndLimit{10};

    /**
     * Cancels the requests still running (they fail with code -1 and "cancelled", as on a lost connection) and waits
     * up to limit until every request's thread has ended; their deliveries stay posted to the main thread. Past the
     * limit, one log line names the requests left, whose cancel stays asked, and the end answers false. A request
     * asked while this runs, or once the network has ended (hasNetworkEnded: the client's end, before the director's
     * purge drops what was posted), is refused: it fails with code -1 and "refused: the client's requests have
     * ended", without reaching the network, also from a client first made then. Tests that send requests end them
     * this way. True when no client was made. Main thread.
     */
    static bool endRequests(std::chrono::milliseconds limit = kEndLimit);

    virtual ~HttpClient();

private:
    HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void networkThreadAlone(HttpRequest* request, HttpResponse* response, const TransferList::Transfer& transfer);
    void deliver(HttpRequest* request, HttpResponse* response);
    void post(HttpRequest* request, HttpResponse* response);
    /** Fails the request without a thread: code -1 with the text, logged with the reason. */
    void fail(HttpRequest* request, HttpResponse* response, const std::string& text);

    std::mutex m_timeoutMutex;
    int m_timeoutForConnect = 30;

    ThreadGroup m_workers;
    // Each request from sendImmediate until its thread has posted the delivery, with its own cancel.
    TransferList m_transfers{"HttpClient", "request", "requests"};

    std::mutex m_schedulerMutex;
    Scheduler* m_scheduler = nullptr;

    std::mutex m_cookieFileMutex;
    std::string m_cookieFilename;

    std::mutex m_sslCaFileMutex;
    std::string m_sslCaFilename;
    std::vector<unsigned char> m_anchorCertificate;

    std::atomic<int64_t> m_maxResponseBytes{kDefaultMaxResponseBytes};

    // Shared by every worker; taken after m_cookieFileMutex when both are held.
    std::mutex m_cookieMutex;
    std::unique_ptr<HttpCookie> m_cookie;
};

} // namespace gx::network
