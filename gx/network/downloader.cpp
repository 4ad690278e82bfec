/*
 * Turns download requests into tasks, hands them to the target's IDownloaderImpl and routes its
 * two reports to the callbacks the user set. A create call checks its arguments first: a bad one
 * is reported through reject before the call returns null, and a good one goes on to start. There
 * the task gets a transfer, or, once the network has ended, a refusal posted for later. A locked
 * set of live downloaders lets endDownloaders drop each implementation while the Downloader
 * objects and their callbacks remain.
 */
#include "gx/network/downloader.h"

#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/network/downloader_impl.h"
#include "gx/network/network_end.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"

#include <mutex>
#include <set>
#include <utility>

namespace gx::network {

namespace {

// A ".." part could carry a script-chosen path out of the writable folder.
bool hasParentPart(const std::string& path)
{
    // Compares whole parts between slashes: "a/../b" gives "a", then "..", and is caught, while
    // "a..b" is one part and passes. After the last part start becomes size + 1, which ends the
    // loop; start equal to size (as after "a/") is still a valid position for compare.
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

// The downloaders that live, so the network's end can stop their transfers.
std::mutex s_liveMutex;
std::set<Downloader*>& liveDownloaders()
{
    // Never deleted, so a downloader destroyed during static destruction still finds the set.
    static std::set<Downloader*>* s_live = new std::set<Downloader*>();
    return *s_live;
}

} // namespace

// Constructor and destructor are defined here because the header only declares IDownloadTask, and
// the unique_ptr to it needs the complete type to delete it.
DownloadTask::DownloadTask() = default;

DownloadTask::~DownloadTask() = default;

void IDownloaderImpl::noteResponseStatus(const DownloadTask& task, int status)
{
    // Implementations derived from IDownloaderImpl do not inherit its friendship with
    // DownloadTask, so they reach the private status through this function. The field is mutable,
    // which allows the write through a const task.
    task.m_responseStatus.store(status);
}

Downloader::Downloader() : Downloader(DownloaderHints())
{
}

Downloader::Downloader(const DownloaderHints& hints)
    : m_impl(detail::createDownloaderImpl(hints)), m_self(std::make_shared<Downloader*>(this))
{
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        liveDownloaders().insert(this);
    }
    // Each callback is copied before it runs: it may destroy this downloader, and with it the member.
    m_impl->onTaskProgress = [this](const DownloadTask& task, int64_t received, int64_t total, int64_t expected) {
        if (const auto callback = onTaskProgress)
            callback(task, received, total, expected);
    };
    m_impl->onTaskFinish = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                  const std::string& errorStr, std::vector<unsigned char>& data) {
        // The error code decides first, then the storage path: ERROR_NONE with a path is a file
        // success, and without one a data success that passes the body on.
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
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        liveDownloaders().erase(this);
    }
    *m_self = nullptr;
    // The transfers stop before the callbacks they would call are destroyed.
    m_impl.reset();
}

void detail::endDownloaders()
{
    // Works on a copy so that the lock is not held while the transfers stop.
    std::set<Downloader*> live;
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        live = liveDownloaders();
    }
    // As at each one's destruction: the transfers stop and their threads end; the callbacks stay for the refusals.
    for (Downloader* downloader : live)
        downloader->m_impl.reset();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier,
                                                                       int64_t maxSizeInBytes)
{
    // The constructor is private to the class and its friends, so std::make_shared cannot be used.
    std::shared_ptr<DownloadTask> task(new DownloadTask());
    task->requestURL = srcUrl;
    task->storagePath = storagePath;
    task->identifier = identifier;
    task->maxSizeInBytes = maxSizeInBytes > 0 ? maxSizeInBytes : 0;
    // Must come before the path checks: front() on an empty string is undefined.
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
    // Both conditions are needed: m_impl is null on a downloader that endDownloaders stopped,
    // while one constructed later has an implementation but still may not start. A refused task is
    // returned like a started one, not as null.
    if (!m_impl || hasNetworkEnded())
        refuse(shared);
    else
        task->m_coTask = m_impl->createCoTask(shared);
    return shared;
}

void Downloader::refuse(const std::shared_ptr<const DownloadTask>& task)
{
    gx::log("Downloader: %s is refused: the network has ended", detail::urlForLog(task->requestURL).c_str());
    // Told as a failed transfer is, on the main thread's queue, never inside the call that made the task.
    ::gx::detail::postToMainThread([self = m_self, task] {
        // The shared pointer outlives the downloader, whose destructor sets the pointer inside it
        // to null. The captured task likewise stays alive until this runs.
        Downloader* downloader = *self;
        if (!downloader)
            return;
        if (const auto callback = downloader->onTaskError)
            callback(*task, DownloadTask::ERROR_PLATFORM, 0, "refused: the network has ended");
    });
}

void Downloader::reject(const DownloadTask& task, const char* text)
{
    // The callback may destroy this downloader, so the create functions touch no member after
    // reject. The task dies when the create call returns, so the callback must not keep a
    // reference to it.
    if (const auto callback = onTaskError)
        callback(task, DownloadTask::ERROR_INVALID_PARAMETERS, 0, text);
}

} // namespace gx::network
