#include "sdk/platform/url_session.h"

#include "gx/network/http_connection.h"
#include "gx/network/network_end.h"
#include "gx/network/transfer_list.h"
#include "gx/base/log.h"
#include "gx/base/thread_group.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/linux/sdk_stand_in_control.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

// The Linux stand-in for the shared URL session: each transfer is one exchange of the engine's HTTP connection on a
// thread of its own; the completions go through one queue served by the session's thread, so they never overlap.
// Every thread stays the session's until it has ended. The session's end (the client's end, and the stand-ins'
// reset between tests) waits for the transfers, cancels those still running past its patience, lets their
// completions run and joins every thread, the queue's too; what those completions ask meanwhile is refused. The next
// transfer starts the queue again, unless the network has ended: then the end closes the session for good.

namespace sdk {

namespace {

class Session
{
public:
    static Session& instance()
    {
        // Never destroyed: a transfer nobody ended may still finish while the process exits.
        static Session* s_session = new Session();
        return *s_session;
    }

    using Transfer = gx::network::TransferList::Transfer;

    // A transfer counts from here until its completion has run on the queue.
    std::shared_ptr<Transfer> beginTransfer(std::string what) { return m_transfers.begin(std::move(what)); }

    // The transfer's completion, on the queue; the transfer ends once it has run.
    void complete(const std::shared_ptr<Transfer>& transfer, std::function<void()> completion)
    {
        transfer->setStage("its completion waits on the queue");
        post([this, transfer, completion = std::move(completion)] {
            transfer->setStage("its completion runs");
            completion();
            m_transfers.finish(transfer);
        });
    }

    // The reason a refused transfer is told, once the network has ended or while the session ends.
    static const char* refusal()
    {
        return gx::network::hasNetworkEnded() ? "refused: the network has ended" : "refused: the session is ending";
    }

    // A refused transfer is told so by its completion; once the end has closed the session for good no queue runs
    // again, and the completion is not run.
    void refuse(const std::shared_ptr<Transfer>& transfer, std::function<void()> completion)
    {
        bool closed = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            closed = m_closed;
        }
        if (closed) {
            gx::log("URLSession: %s is refused and its completion not run: the session has ended with the network",
                    transfer->what().c_str());
            m_transfers.finish(transfer);
            return;
        }
        gx::log("URLSession: %s is %s", transfer->what().c_str(), refusal());
        complete(transfer, std::move(completion));
    }

    // False when no thread could be started (logged).
    bool startTransfer(std::function<void()> work)
    {
        std::string reason;
        if (m_transferThreads.start(std::move(work), &reason))
            return true;
        gx::log("URLSession: cannot start a transfer thread: %s", reason.c_str());
        return false;
    }

    bool isEnding() { return m_transfers.isRefusing(); }

    bool isCurrent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return isCurrentLocked();
    }

    bool end(std::chrono::milliseconds patience, std::chrono::milliseconds limit)
    {
        // Completions run on the queue: one cannot wait for itself.
        if (isCurrent())
            return false;
        // What the completions ask meanwhile is refused, so none keeps the session open.
        m_transfers.setRefusing(true);
        bool ended = m_transfers.cancelAndWait(patience, limit);
        if (ended && !m_transferThreads.join(limit)) {
            gx::log("URLSession: transfer threads still running %lld ms after their transfers ended",
                    static_cast<long long>(limit.count()));
            ended = false;
        }
        if (ended)
            stopQueue(gx::network::hasNetworkEnded());
        m_transfers.setRefusing(false);
        return ended;
    }

private:
    Session() = default;

    void post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (!m_queue.joinable() && !m_stopping)
            startQueue();
        m_wake.notify_one();
    }

    // Under the lock.
    void startQueue()
    {
        try {
            m_queue = std::thread([this] { serve(); });
            m_queueId = m_queue.get_id();
        } catch (const std::system_error& error) {
            // The completions wait for the next post to try again.
            gx::log("URLSession: cannot start the session's queue: %s", error.what());
        }
    }

    bool isCurrentLocked() const { return m_queueId != std::thread::id() && std::this_thread::get_id() == m_queueId; }

    // The queue runs what was posted before it stops; a post meanwhile starts it again once it has, unless the
    // session closes with it.
    void stopQueue(bool closing)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_closed = closing;
        if (!m_queue.joinable())
            return;
        m_stopping = true;
        std::thread queue = std::move(m_queue);
        m_wake.notify_all();
        lock.unlock();
        queue.join();
        lock.lock();
        m_stopping = false;
        m_queueId = std::thread::id();
        if (!m_tasks.empty() && !m_closed)
            startQueue();
    }

    void serve()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::thread m_queue;
    // The queue's thread while it runs, also while it stops.
    std::thread::id m_queueId;
    bool m_stopping = false;
    // An end after the network's closed the session: no queue starts again.
    bool m_closed = false;
    gx::network::TransferList m_transfers{"URLSession", "transfer", "transfers"};
    gx::ThreadGroup m_transferThreads;
};

// Scheme, host and path only: queries and fragments carry tokens, user information carries passwords.
std::string urlForLog(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return "(not a URL)";
    const size_t hostStart = schemeEnd + 3;
    const size_t pathStart = url.find_first_of("/?#", hostStart);
    std::string authority = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos
                                                                                  : pathStart - hostStart);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string path;
    if (pathStart != std::string::npos && url[pathStart] == '/')
        path = url.substr(pathStart, url.find_first_of("?#", pathStart) - pathStart);
    return url.substr(0, hostStart) + authority + path;
}

std::vector<unsigned char> anchorFromEnvironment()
{
    const char* path = std::getenv("GX_SDK_CA_CERTIFICATE");
    if (!path || !*path)
        return {};
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (der.empty())
        gx::log("URLSession: GX_SDK_CA_CERTIFICATE names no readable certificate; no request can be verified");
    return der;
}

URLResponse runExchange(const URLRequest& request, const std::atomic<bool>* cancel)
{
    gx::network::HttpConnectionRequest connection;
    connection.method = request.method;
    connection.url = request.url;
    connection.headers = request.headers;
    connection.body.assign(request.body.begin(), request.body.end());
    const double override = sdk_stand_in::timeoutOverride();
    const double seconds = override > 0.0 ? override : request.timeoutSeconds;
    connection.timeoutSeconds = std::isfinite(seconds) && seconds >= 1.0 ? static_cast<int>(std::ceil(seconds)) : 1;
    connection.anchorCertificate = sdk_stand_in::trustAnchor();
    if (connection.anchorCertificate.empty()) {
        static const std::vector<unsigned char> s_environmentAnchor = anchorFromEnvironment();
        connection.anchorCertificate = s_environmentAnchor;
    }
    connection.maxBodyBytes = static_cast<int64_t>(URLSession::kMaxReplyBytes);
    connection.httpsOnly = true;
    connection.cancel = cancel;

    const gx::network::HttpConnectionResult result = gx::network::detail::runHttpConnection(connection);
    URLResponse response;
    if (result.bodyTooLarge) {
        // The server answered; what it sent is no reply the SDK can read.
        gx::log("URLSession: %s %s: the reply is over %zu bytes and was dropped", request.method.c_str(),
                urlForLog(request.url).c_str(), URLSession::kMaxReplyBytes);
        response.completed = true;
        return response;
    }
    if (!result.completed) {
        gx::log("URLSession: %s %s failed: %s", request.method.c_str(), urlForLog(request.url).c_str(),
                result.errorText.c_str());
        response.error = result.errorText;
        return response;
    }
    response.completed = true;
    response.status = static_cast<int>(result.status);
    response.headers = result.headers;
    response.body.assign(result.body.begin(), result.body.end());
    return response;
}

URLResponse failure(const std::string& error)
{
    URLResponse response;
    response.error = error;
    return response;
}

using Completion = std::function<void()>;

// Runs one transfer: work makes its completion on a thread of its own, with the transfer's cancel, and the completion
// runs on the queue. A transfer refused, or that gets no thread, has failed's completion run instead.
void runTransfer(const URLRequest& request, std::function<Completion(const std::atomic<bool>* cancel)> work,
                 const std::function<Completion(const std::string& error)>& failed)
{
    Session& session = Session::instance();
    const std::shared_ptr<Session::Transfer> transfer =
        session.beginTransfer(request.method + " " + urlForLog(request.url));
    if (transfer->isRefused()) {
        session.refuse(transfer, failed(Session::refusal()));
        return;
    }
    if (!session.startTransfer([transfer, work] { Session::instance().complete(transfer, work(transfer->cancel())); }))
        session.complete(transfer, failed("the transfer could not start"));
}

// A new empty file in the temporary folder; empty when none could be made.
std::string makeTemporaryFile()
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "gx-sdk-download-XXXXXX").string();
    if (error)
        return std::string();
    const int fd = ::mkstemp(&pattern[0]);
    if (fd < 0)
        return std::string();
    ::close(fd);
    return pattern;
}

} // namespace

void URLSession::dataTask(URLRequest request, DataCompletion completion)
{
    auto shared = std::make_shared<std::pair<URLRequest, DataCompletion>>(std::move(request), std::move(completion));
    const auto completing = [shared](URLResponse response) -> Completion {
        return [shared, response = std::move(response)] {
            if (shared->second)
                shared->second(response);
        };
    };
    runTransfer(
        shared->first, [shared, completing](const std::atomic<bool>* cancel) {
            return completing(runExchange(shared->first, cancel));
        },
        [completing](const std::string& error) { return completing(failure(error)); });
}

void URLSession::downloadTask(URLRequest request, DownloadCompletion completion)
{
    auto shared =
        std::make_shared<std::pair<URLRequest, DownloadCompletion>>(std::move(request), std::move(completion));
    const auto completing = [shared](URLResponse response, std::string file) -> Completion {
        return [shared, response = std::move(response), file = std::move(file)] {
            if (shared->second)
                shared->second(file, response);
            if (!file.empty())
                std::remove(file.c_str());
        };
    };
    runTransfer(
        shared->first,
        [shared, completing](const std::atomic<bool>* cancel) {
            URLResponse response = runExchange(shared->first, cancel);
            std::string file;
            if (response.completed) {
                file = makeTemporaryFile();
                std::ofstream out;
                if (!file.empty())
                    out.open(file, std::ios::binary | std::ios::trunc);
                if (file.empty() || !(out << response.body) || !out.flush()) {
                    gx::log("URLSession: %s: the download could not be written to a temporary file",
                            urlForLog(shared->first.url).c_str());
                    if (!file.empty())
                        std::remove(file.c_str());
                    file.clear();
                    response = failure("the download could not be written");
                }
                response.body.clear();
            }
            return completing(std::move(response), std::move(file));
        },
        [completing](const std::string& error) { return completing(failure(error), std::string()); });
}

URLResponse URLSession::sendSynchronousRequest(const URLRequest& request)
{
    if (gx::network::hasNetworkEnded()) {
        gx::log("URLSession: %s %s is refused: the network has ended", request.method.c_str(),
                urlForLog(request.url).c_str());
        return failure("refused: the network has ended");
    }
    return runExchange(request, nullptr);
}

std::string URLSession::percentEncodeForURLFragment(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             std::strchr("!$&'()*+,-./:;=?@_~", c) != nullptr;
        if (allowed && c != '\0') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace sdk

bool SdkStandInControl::isOnUrlSessionQueue()
{
    return sdk::Session::instance().isCurrent();
}

bool SdkStandInControl::isUrlSessionEnding()
{
    return sdk::Session::instance().isEnding();
}

bool SdkStandInControl::endUrlSession(std::chrono::milliseconds patience, std::chrono::milliseconds limit)
{
    return sdk::Session::instance().end(patience, limit);
}
