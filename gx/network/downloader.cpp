#include "gx/network/downloader.h"

#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/network/downloader_impl.h"
#include "gx/base/log.h"

#include <utility>

namespace gx::network {

namespace {

// A ".." part could carry a script-chosen path out of the writable folder.
bool hasParentPart(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

DownloadTask::DownloadTask() = default;

DownloadTask::~DownloadTask() = default;

void IDownloaderImpl::noteResponseStatus(const DownloadTask& task, int status)
{
    task.m_responseStatus.store(status);
}

Downloader::Downloader() : Downloader(DownloaderHints())
{
}

Downloader::Downloader(const DownloaderHints& hints) : m_impl(detail::createDownloaderImpl(hints))
{
    // Each callback is copied before it runs: it may destroy this downloader, and with it the member.
    m_impl->onTaskProgress = [this](const DownloadTask& task, int64_t received, int64_t total, int64_t expected) {
        if (const auto callback = onTaskProgress)
            callback(task, received, total, expected);
    };
    m_impl->onTaskFinish = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                  const std::string& errorStr, std::vector<unsigned char>& data) {
        if (errorCode != DownloadTask::ERROR_NONE) {
            if (const auto callback = onTaskError)
                callback(task, errorCode, errorCodeInternal, errorStr);
        } else if (!task.storagePath.empty()) {
            if (const auto callback = onFileTaskSuccess)
                callback(task);
        } else if (const auto callback = onDataTaskSuccess) {
            callback(task, data);
        }
    };
}

Downloader::~Downloader()
{
    // The transfers stop before the callbacks they would call are destroyed.
    m_impl.reset();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier,
                                                                       int64_t maxSizeInBytes)
{
    std::shared_ptr<DownloadTask> task(new DownloadTask());
    task->requestURL = srcUrl;
    task->storagePath = storagePath;
    task->identifier = identifier;
    task->maxSizeInBytes = maxSizeInBytes > 0 ? maxSizeInBytes : 0;
    if (srcUrl.empty() || storagePath.empty()) {
        reject(*task, "URL or storage path is empty.");
        return nullptr;
    }
    // Relative paths are taken below the writable path and must stay there, links resolved.
    const bool relative = storagePath.front() != '/' && storagePath.compare(0, 7, "file://") != 0;
    if (hasParentPart(storagePath) ||
        (relative && !isEntryUnder(FileUtils::getInstance()->getWritablePath(), storagePath))) {
        gx::log("Downloader: refused the storage path \"%s\": it holds \"..\" or leaves the writable folder",
                storagePath.c_str());
        reject(*task, "Storage path may not hold \"..\" or leave the writable folder.");
        return nullptr;
    }
    return start(task);
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier,
                                                                       const std::string& postData)
{
    std::shared_ptr<DownloadTask> task(new DownloadTask());
    task->requestURL = srcUrl;
    task->identifier = identifier;
    task->postData = postData;
    if (srcUrl.empty()) {
        reject(*task, "URL or is empty.");
        return nullptr;
    }
    return start(task);
}

std::shared_ptr<const DownloadTask> Downloader::start(const std::shared_ptr<DownloadTask>& task)
{
    const std::shared_ptr<const DownloadTask> shared = task;
    task->m_coTask = m_impl->createCoTask(shared);
    return shared;
}

void Downloader::reject(const DownloadTask& task, const char* text)
{
    if (const auto callback = onTaskError)
        callback(task, DownloadTask::ERROR_INVALID_PARAMETERS, 0, text);
}

} // namespace gx::network
