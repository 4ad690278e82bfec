#pragma once
// gx::network::IDownloaderImpl: the transfers under a Downloader, made by the target (gx/platform/<target>).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx::network {

class DownloadTask;
struct DownloaderHints;

/** The target's record of one task, owned by the task. */
class IDownloadTask
{
public:
    virtual ~IDownloadTask() = default;
};

/** Runs the tasks of one Downloader; its two functions, set by the Downloader, are called on the main thread. */
class IDownloaderImpl
{
public:
    /** Cancels every task; neither function is called afterwards. */
    virtual ~IDownloaderImpl() = default;

    /** Starts (or queues) the task's transfer. */
    virtual std::unique_ptr<IDownloadTask> createCoTask(const std::shared_ptr<const DownloadTask>& task) = 0;

    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    /** Once per task: an error code with the target's own code and text, or ERROR_NONE with a data task's body. */
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr,
                       std::vector<unsigned char>& data)>
        onTaskFinish;

protected:
    /** Records the HTTP status of the task's last response; call it before the task's final report. */
    static void noteResponseStatus(const DownloadTask& task, int status);
};

namespace detail {

/** Defined by the target: the implementation that runs a Downloader's transfers. */
std::unique_ptr<IDownloaderImpl> createDownloaderImpl(const DownloaderHints& hints);

} // namespace detail

} // namespace gx::network
