#include "sdk/platform/url_session.h"

#include "gx/network/http_connection.h"
#include "gx/base/log.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/linux/sdk_stand_in_control.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

// The Linux stand-in for the shared URL session: each transfer is one exchange of the engine's HTTP connection on a
// thread of its own; the completions go through one queue served by the session's thread, so they never overlap.

namespace sdk {

namespace {

class SessionQueue
{
public:
    static SessionQueue& instance()
    {
        // Never destroyed: transfers may still finish while the process exits.
        static SessionQueue* s_queue = new SessionQueue();
        return *s_queue;
    }

    // A transfer counts from its start until its completion has run on this queue.
    void beginTransfer()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_transfers;
    }

    // Waits until no transfer is running or waiting for its completion; false when the time ran out first.
    bool waitUntilIdle(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Completions run on this queue's thread: waiting there would wait for itself.
        if (isCurrent())
            return m_transfers == 0;
        return m_idle.wait_for(lock, limit, [this] { return m_transfers == 0; });
    }

    void post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    bool isCurrent() const { return std::this_thread::get_id() == m_threadId; }

private:
    SessionQueue()
    {
        std::thread thread([this] { serve(); });
        m_threadId = thread.get_id();
        thread.detach();
    }

    void serve()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }


public:
    void endTransfer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_transfers;
        }
        m_idle.notify_all();
    }

private:

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    int m_transfers = 0;
    std::deque<std::function<void()>> m_tasks;
    std::thread::id m_threadId;
};

void finishTransfer()
{
    SessionQueue::instance().endTransfer();
}

} // namespace

bool waitForUrlSessionIdle(std::chrono::milliseconds limit)
{
    return SessionQueue::instance().waitUntilIdle(limit);
}

namespace {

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

URLResponse exchange(const URLRequest& request)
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

// False when no thread could be started (logged).
bool startThread(std::function<void()> work)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error& error) {
        gx::log("URLSession: cannot start a transfer thread: %s", error.what());
        return false;
    }
}

URLResponse notStarted()
{
    URLResponse response;
    response.error = "the transfer could not start";
    return response;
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
    auto finish = [shared](URLResponse response) {
        SessionQueue::instance().post([shared, response = std::move(response)] {
            if (shared->second)
                shared->second(response);
            finishTransfer();
        });
    };
    SessionQueue::instance().beginTransfer();
    if (!startThread([shared, finish] { finish(exchange(shared->first)); }))
        finish(notStarted());
}

void URLSession::downloadTask(URLRequest request, DownloadCompletion completion)
{
    auto shared =
        std::make_shared<std::pair<URLRequest, DownloadCompletion>>(std::move(request), std::move(completion));
    auto finish = [shared](URLResponse response, std::string file) {
        SessionQueue::instance().post([shared, response = std::move(response), file = std::move(file)] {
            if (shared->second)
                shared->second(file, response);
            if (!file.empty())
                std::remove(file.c_str());
            finishTransfer();
        });
    };
    SessionQueue::instance().beginTransfer();
    const bool started = startThread([shared, finish] {
        URLResponse response = exchange(shared->first);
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
                response = URLResponse();
                response.error = "the download could not be written";
            }
            response.body.clear();
        }
        finish(std::move(response), std::move(file));
    });
    if (!started)
        finish(notStarted(), std::string());
}

URLResponse URLSession::sendSynchronousRequest(const URLRequest& request)
{
    return exchange(request);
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
    return sdk::SessionQueue::instance().isCurrent();
}

bool sdk_stand_in::waitForUrlSessionIdle(std::chrono::milliseconds limit)
{
    return sdk::waitForUrlSessionIdle(limit);
}
