#pragma once
// URLSession: the SDK's shared URL session (data and download tasks, completions on the session's own queue), the
// blocking request, and the platform's percent-encoding for URL fragments.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

/** What to send. */
struct URLRequest
{
    /** "GET" or "POST". */
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    /** Sent when not empty. */
    std::string body;
    /** Seconds to connect, and seconds the transfer may go without a byte; the platform's default when not set. */
    double timeoutSeconds = kDefaultTimeoutSeconds;

    static constexpr double kDefaultTimeoutSeconds = 60.0;
};

/** What came back. */
struct URLResponse
{
    /** A reply came back (whatever its status); else error says why not. */
    bool completed = false;
    std::string error;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/**
 * The shared session: only https, with the platform's certificate and host checks; replies are capped
 * (kMaxReplyBytes), and a longer one arrives without its body. Transfers run at the same time, each on its own
 * thread; their completions run one at a time on the session's queue (a thread of its own). Logs name only the
 * method, host and path of a request, never its query or body.
 */
class URLSession
{
public:
    static constexpr size_t kMaxReplyBytes = 1 << 20;

    using DataCompletion = std::function<void(const URLResponse& response)>;
    /** Gets the downloaded file's path (empty when nothing was downloaded); the file is removed when it returns. */
    using DownloadCompletion = std::function<void(const std::string& file, const URLResponse& response)>;

    URLSession() = delete;

    /** Starts a data task; the completion runs on the session's queue. */
    static void dataTask(URLRequest request, DataCompletion completion);
    /** Starts a download task into a temporary file; the completion runs on the session's queue. */
    static void downloadTask(URLRequest request, DownloadCompletion completion);
    /** Sends the request on the calling thread and waits for the reply. */
    static URLResponse sendSynchronousRequest(const URLRequest& request);

    /** The text with every byte outside the URL-fragment set ("!$&'()*+,-./0-9:;=?@A-Z_a-z~") as "%XX". */
    static std::string percentEncodeForURLFragment(const std::string& text);
};

} // namespace sdk
