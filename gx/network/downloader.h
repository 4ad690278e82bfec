#pragma once
// gx::network::Downloader: fetches URLs into files or into memory, a bounded number at a time, and reports progress,
// success and errors on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx::network {

class IDownloaderImpl;
class IDownloadTask;
namespace detail {
void endDownloaders();
}

/** How a downloader runs its tasks. */
struct DownloaderHints
{
    /** Tasks running at once; later ones wait and start in creation order (at least 1). */
    uint32_t countOfMaxProcessingTasks = 6;
    /** Seconds allowed to connect, and seconds a transfer may go without receiving a byte (0: 60). */
    uint32_t timeoutInSeconds = 45;
    /** Appended to a storage path to name its partial file, which a later task for that path resumes. */
    std::string tempFileNameSuffix = ".tmp";
    /** The most bytes one task may fetch, counted over the whole file; 0 for no limit. Script downloaders set it. */
    int64_t maxSizeInBytes = 0;
};

/** One download, made by a Downloader and shared with its callbacks. */
class DownloadTask
{
public:
    /** The error codes of Downloader::onTaskError (the numbers are an interface). */
    static constexpr int ERROR_NONE = 0;
    /** Rejected at creation: reported inside the create call. */
    static constexpr int ERROR_INVALID_PARAMETERS = -1;
    /** The downloaded file could not be put at its storage path. */
    static constexpr int ERROR_FILE_OPERATION = -2;
    /** The transfer failed, or a file task got an HTTP status of 400 or more. */
    static constexpr int ERROR_PLATFORM = -3;

    ~DownloadTask();
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    /** The caller's id. */
    std::string identifier;
    std::string requestURL;
    /** Where a file task puts its file; empty for a data task. Relative paths are below the writable path. */
    std::string storagePath;
    /** A data task's POST body; empty for a GET. */
    std::string postData;
    /** A file task's own limit in bytes (its listed size, say); 0 for none. The smaller of it and the hints' limit
     *  holds, and a file that goes past it fails and its partial file is removed. */
    int64_t maxSizeInBytes = 0;

    /** The HTTP status of the last response the task received (a redirect's among them); 0 when none came (no
     *  connection, or no answer). Known from the task's final callback on. */
    int responseStatus() const { return m_responseStatus.load(); }

private:
    friend class Downloader;
    friend class IDownloaderImpl;
    DownloadTask();

    std::unique_ptr<IDownloadTask> m_coTask;
    // Written by the transfer's thread before its final callback is posted.
    mutable std::atomic<int> m_responseStatus{0};
};

/**
 * Fetches URLs. File tasks write "<storagePath><suffix>" as bytes arrive and rename it onto the storage path when the
 * transfer succeeds, so an existing file is replaced whole or not at all; a file task ended by the downloader's
 * destruction leaves that partial file, and the next task for the path resumes it (Range with If-Range) when the
 * server named its content with an ETag or Last-Modified. Data tasks hand over the whole body, whatever the status.
 *
 * Every callback runs on the main thread, from the director scheduler's queue of posted functions, so none runs
 * while the director is paused. Each task ends with exactly one success or error callback, except tasks cancelled by
 * destruction or by the network's end, which report nothing; no callback runs after the destructor. An unset callback
 * is skipped. Once the network has ended (hasNetworkEnded) a task never reaches the network: it is made, logged and
 * fails with ERROR_PLATFORM and "refused: the network has ended", also on a downloader first made then.
 */
class Downloader
{
public:
    /** Hints 6 tasks, 45 seconds, ".tmp", no size limit. */
    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    /** Cancels every task (file tasks keep their partial file) and waits for the transfers to stop. */
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    /** A file task of at most maxSizeInBytes (0: the hints' limit alone); empty, after onTaskError with
     *  ERROR_INVALID_PARAMETERS, for an empty URL or path, a path holding "..", or a relative path that a link
     *  takes out of the writable folder. The partial file and its resume record are never written through a
     *  symbolic link: a link in their place is removed. */
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "",
                                                               int64_t maxSizeInBytes = 0);
    /** A data task, sent as a POST when postData is not empty; empty, after onTaskError, for an empty URL. */
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "",
                                                               const std::string& postData = "");

    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> onDataTaskSuccess;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    /** Data tasks: bytes received so far twice, and the expected length (-1 when unknown). File tasks, only when
     *  the length is known: the bytes since the last report, the bytes in the file, the file's whole length. */
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

private:
    friend void detail::endDownloaders();

    std::shared_ptr<const DownloadTask> start(const std::shared_ptr<DownloadTask>& task);
    void reject(const DownloadTask& task, const char* text);
    // Tells the task it failed, from the main thread's queue, unless this downloader is gone by then.
    void refuse(const std::shared_ptr<const DownloadTask>& task);

    // Null once the network's end stopped the transfers.
    std::unique_ptr<IDownloaderImpl> m_impl;
    // This downloader while it lives, for what is posted to it.
    std::shared_ptr<Downloader*> m_self;
};

} // namespace gx::network
