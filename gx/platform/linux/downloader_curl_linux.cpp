#include "gx/network/downloader_impl.h"

#include "gx/files/file_utils.h"
#include "gx/network/downloader.h"
#include "gx/network/network_end.h"
#include "gx/platform/linux/curl_support_linux.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

// The Linux downloader: one libcurl multi handle per downloader, driven by one thread of its own.
//
// Hand-off: the main thread builds a Transfer per task and appends it to m_incoming under m_mutex, then wakes the
// multi handle. The transfer thread owns every Transfer from then on: it starts them under the running limit, writes
// file bodies into "<storage path><suffix>" (and the resume record beside it), buffers data bodies, and on the end of
// a transfer renames the file into place. The partial file and the record are opened without following a symbolic
// link: one found in their place is removed, so a link planted there never receives a download. Progress and the final result go back through the scheduler's queue of
// posted functions; each posted function holds the shared Lifetime and does nothing once the downloader is
// destroyed. The destructor marks the Lifetime, stops the thread and joins it; partial files stay for resuming.

namespace gx::network {

namespace {

// Redirects followed before a transfer fails.
constexpr long kMaxRedirects = 10;
// A declared length up to this is reserved at once, so a data body grows without copies.
constexpr int64_t kMaxReservedBytes = 512LL * 1024 * 1024;
// The idle and connect limit when the hints give none.
constexpr long kDefaultTimeoutSeconds = 60;

// Beside the partial file: the URL it came from and the validator (ETag or Last-Modified) its content had.
const char* const kResumeRecordSuffix = ".resume";

class DownloaderCurl;

// What the posted functions share with the downloader; read and written on the main thread only.
struct Lifetime
{
    bool destroyed = false;
    DownloaderCurl* owner = nullptr;
};

// Progress is coalesced: the transfer thread posts one report at a time and the report reads the latest counts.
struct ProgressBox
{
    std::atomic<int64_t> total{0};
    std::atomic<int64_t> expected{-1};
    std::atomic<bool> pending{false};
    // Main thread only: the total of the last report.
    int64_t reported = 0;
};

class DownloadTaskCurl : public IDownloadTask
{
};

struct Transfer
{
    DownloaderCurl* owner = nullptr;
    std::shared_ptr<const DownloadTask> task;
    std::shared_ptr<ProgressBox> progress = std::make_shared<ProgressBox>();
    bool isFile = false;
    std::string destination;
    std::string tempPath;
    std::string recordPath;
    // The most bytes the task may fetch (its own limit or the hints'); 0 for none.
    int64_t limit = 0;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::duration idleLimit{};
    std::chrono::steady_clock::time_point lastActivity;

    // The response under way.
    int64_t resumeFrom = 0;
    bool started = false;
    bool restart = false;
    long status = 0;
    int64_t contentRangeStart = -1;
    std::string etag;
    std::string lastModified;
    int fd = -1;
    int64_t kept = 0;
    int64_t expected = -1;
    std::vector<unsigned char> data;
    // A failure the callbacks found; 0 when none.
    int failCode = 0;
    int failInternal = 0;
    std::string failText;
};

// Texts made here start with "Downloader: "; a log line says it once.
const char* withoutPrefix(const std::string& text)
{
    const char* prefix = "Downloader: ";
    return text.c_str() + (text.compare(0, std::strlen(prefix), prefix) == 0 ? std::strlen(prefix) : 0);
}

bool startsWithNoCase(const char* text, size_t length, const char* prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && ::strncasecmp(text, prefix, prefixLength) == 0;
}

std::string headerValue(const char* text, size_t length, size_t nameLength)
{
    std::string value(text + nameLength, length - nameLength);
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// Creates the folders above path; false when one of them exists as something else or cannot be made.
bool makeParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info{};
    const size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0)
        return true;
    if (::stat(path.substr(0, last).c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Removes a symbolic link at path, so nothing is written through it; false when one is there and stays.
bool removeLink(const std::string& path)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return true;
    if (::unlink(path.c_str()) != 0)
        return false;
    gx::log("Downloader: removed the symbolic link at %s; the download is written there itself", path.c_str());
    return true;
}

// The resume record: the URL and the validator, one a line. Read without following a link.
bool readRecord(const std::string& path, std::string* url, std::string* validator)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A record is two short lines; anything longer is not one.
    char buffer[8192];
    ssize_t length = 0;
    do {
        length = ::read(fd, buffer, sizeof(buffer));
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return false;
    const std::string text(buffer, static_cast<size_t>(length));
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    if (second == std::string::npos)
        return false;
    *url = text.substr(0, first);
    *validator = text.substr(first + 1, second - first - 1);
    return true;
}

bool writeAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

class DownloaderCurl : public IDownloaderImpl
{
public:
    explicit DownloaderCurl(const DownloaderHints& hints);
    ~DownloaderCurl() override;

    std::unique_ptr<IDownloadTask> createCoTask(const std::shared_ptr<const DownloadTask>& task) override;

private:
    // ---- Transfer thread
    void run();
    void enqueue(std::unique_ptr<Transfer> transfer);
    void startWaiting();
    bool configure(Transfer& transfer);
    void complete(Transfer* transfer, CURLcode result);
    void finish(Transfer& transfer, int code, int internal, const std::string& text);
    void release(Transfer& transfer);
    bool beginBody(Transfer& transfer);
    void fail(Transfer& transfer, int code, int internal, std::string text);
    void noteProgress(Transfer& transfer);
    void post(std::function<void()> function);

    static size_t onHeader(char* text, size_t size, size_t count, void* user);
    static int onTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t onBody(char* bytes, size_t size, size_t count, void* user);

    DownloaderHints m_hints;
    Scheduler* m_scheduler = nullptr;
    std::shared_ptr<Lifetime> m_lifetime = std::make_shared<Lifetime>();
    CURLM* m_multi = nullptr;
    std::thread m_thread;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Transfer>> m_incoming;
    bool m_stopping = false;

    // The transfer thread's own.
    std::set<Transfer*> m_running;
    std::deque<std::unique_ptr<Transfer>> m_waiting;
    std::set<std::string> m_busyPaths;
};

DownloaderCurl::DownloaderCurl(const DownloaderHints& hints) : m_hints(hints)
{
    gx::detail::initCurlOnce();
    if (m_hints.countOfMaxProcessingTasks == 0) {
        // None running would leave every task waiting for ever.
        gx::log("Downloader: countOfMaxProcessingTasks 0 runs nothing; using 1");
        m_hints.countOfMaxProcessingTasks = 1;
    }
    if (m_hints.tempFileNameSuffix.empty()) {
        // The partial file would be the storage path itself, and a failed transfer would leave half a file there.
        gx::log("Downloader: an empty tempFileNameSuffix would write partial files over their destination; using "
                "\".tmp\"");
        m_hints.tempFileNameSuffix = ".tmp";
    }
    m_lifetime->owner = this;
    m_scheduler = Director::getInstance()->getScheduler();
    if (m_scheduler)
        m_scheduler->retain();
    m_multi = curl_multi_init();
}

DownloaderCurl::~DownloaderCurl()
{
    m_lifetime->destroyed = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    if (m_multi)
        curl_multi_wakeup(m_multi);
    if (m_thread.joinable())
        m_thread.join();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    if (m_scheduler)
        m_scheduler->release();
}

std::unique_ptr<IDownloadTask> DownloaderCurl::createCoTask(const std::shared_ptr<const DownloadTask>& task)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->owner = this;
    transfer->task = task;
    transfer->isFile = !task->storagePath.empty();
    if (transfer->isFile) {
        std::string path = task->storagePath;
        if (path.compare(0, 7, "file://") == 0)
            path.erase(0, 7);
        if (path.empty() || path.front() != '/')
            path = FileUtils::getInstance()->getWritablePath() + path;
        transfer->destination = path;
        transfer->tempPath = path + m_hints.tempFileNameSuffix;
        transfer->recordPath = transfer->tempPath + kResumeRecordSuffix;
    }
    const int64_t own = transfer->isFile ? task->maxSizeInBytes : 0;
    const int64_t shared = m_hints.maxSizeInBytes;
    transfer->limit = own > 0 && (shared <= 0 || own < shared) ? own : std::max<int64_t>(shared, 0);
    if (!m_multi) {
        gx::log("Downloader: libcurl could not start; %s is not fetched", detail::urlForLog(task->requestURL).c_str());
        finish(*transfer, DownloadTask::ERROR_PLATFORM, CURLE_FAILED_INIT, "Downloader: libcurl could not start");
        return std::make_unique<DownloadTaskCurl>();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_incoming.push_back(std::move(transfer));
        if (!m_thread.joinable())
            m_thread = std::thread(&DownloaderCurl::run, this);
    }
    curl_multi_wakeup(m_multi);
    return std::make_unique<DownloadTaskCurl>();
}

void DownloaderCurl::post(std::function<void()> function)
{
    if (m_scheduler)
        m_scheduler->performFunctionInGxThread(function);
}

// ---- Transfer thread

void DownloaderCurl::run()
{
    std::vector<std::unique_ptr<Transfer>> incoming;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                break;
            incoming.swap(m_incoming);
        }
        for (auto& transfer : incoming)
            enqueue(std::move(transfer));
        incoming.clear();

        int active = 0;
        curl_multi_perform(m_multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            complete(transfer, message->data.result);
        }
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }

    // Cancelled: partial files and their resume records stay; nothing is reported.
    for (Transfer* transfer : m_running) {
        release(*transfer);
        delete transfer;
    }
    m_running.clear();
    m_waiting.clear();
}

void DownloaderCurl::enqueue(std::unique_ptr<Transfer> transfer)
{
    m_waiting.push_back(std::move(transfer));
    startWaiting();
}

// Starts waiting transfers in creation order while fewer than the limit run. One whose file another transfer is
// writing waits for it, so two never write the same partial file.
void DownloaderCurl::startWaiting()
{
    for (auto it = m_waiting.begin(); it != m_waiting.end() && m_running.size() < m_hints.countOfMaxProcessingTasks;) {
        Transfer* transfer = it->get();
        if (transfer->isFile && m_busyPaths.count(transfer->destination)) {
            ++it;
            continue;
        }
        std::unique_ptr<Transfer> owned = std::move(*it);
        it = m_waiting.erase(it);
        if (transfer->isFile)
            m_busyPaths.insert(transfer->destination);
        if (!configure(*transfer)) {
            finish(*transfer, DownloadTask::ERROR_PLATFORM, 0, "Downloader: cannot start a transfer");
            release(*transfer);
            continue;
        }
        m_running.insert(owned.release());
        curl_multi_add_handle(m_multi, transfer->easy);
    }
}

bool DownloaderCurl::configure(Transfer& t)
{
    t.easy = curl_easy_init();
    if (!t.easy)
        return false;
    CURL* easy = t.easy;
    const DownloadTask& task = *t.task;
    t.started = false;
    t.restart = false;
    t.contentRangeStart = -1;
    t.etag.clear();
    t.lastModified.clear();
    t.status = 0;
    t.kept = 0;
    t.expected = -1;
    t.resumeFrom = 0;

    curl_easy_setopt(easy, CURLOPT_URL, task.requestURL.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    // Scripts choose the URLs: web schemes only, also after a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An idle limit, never a limit on the whole transfer: large patch files take as long as they take.
    const long seconds = m_hints.timeoutInSeconds > 0 ? static_cast<long>(m_hints.timeoutInSeconds)
                                                      : kDefaultTimeoutSeconds;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
    // curl's own low-speed limit averages over several seconds; the idle check in onTick is exact to a second.
    t.idleLimit = std::chrono::seconds(seconds);
    t.lastActivity = std::chrono::steady_clock::now();
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &DownloaderCurl::onTick);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloaderCurl::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloaderCurl::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    t.errorText[0] = '\0';

    if (!t.isFile && !task.postData.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(task.postData.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, task.postData.c_str());
        // No "Expect: 100-continue" round trip for larger bodies.
        t.headers = curl_slist_append(t.headers, "Expect:");
    }
    if (t.isFile) {
        // Resume only what came from the same URL under a validator the server can check with If-Range, from a
        // partial file that is no link and not already past the limit.
        struct stat info{};
        std::string url;
        std::string validator;
        if (::lstat(t.tempPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
            (t.limit <= 0 || info.st_size < t.limit) && readRecord(t.recordPath, &url, &validator) &&
            url == task.requestURL && !validator.empty()) {
            t.resumeFrom = info.st_size;
            curl_easy_setopt(easy, CURLOPT_RANGE, (std::to_string(t.resumeFrom) + "-").c_str());
            t.headers = curl_slist_append(t.headers, ("If-Range: " + validator).c_str());
        }
    }
    if (t.headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    if (t.limit > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::max<int64_t>(1, t.limit - t.resumeFrom)));
    return true;
}

int DownloaderCurl::onTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& t = *static_cast<Transfer*>(user);
    if (std::chrono::steady_clock::now() - t.lastActivity <= t.idleLimit)
        return 0;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(t.idleLimit).count();
    t.owner->fail(t, DownloadTask::ERROR_PLATFORM, CURLE_OPERATION_TIMEDOUT,
                  "Downloader: timed out: nothing received for " + std::to_string(seconds) + " s");
    return 1;
}

size_t DownloaderCurl::onHeader(char* text, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    t.lastActivity = std::chrono::steady_clock::now();
    if (startsWithNoCase(text, length, "HTTP/")) {
        // A new response (after a redirect or an interim answer): only the last one's headers count.
        t.contentRangeStart = -1;
        t.etag.clear();
        t.lastModified.clear();
    } else if (startsWithNoCase(text, length, "etag:")) {
        t.etag = headerValue(text, length, 5);
    } else if (startsWithNoCase(text, length, "last-modified:")) {
        t.lastModified = headerValue(text, length, 14);
    } else if (startsWithNoCase(text, length, "content-range:")) {
        const std::string value = headerValue(text, length, 14);
        if (value.compare(0, 6, "bytes ") == 0 && value.size() > 6 && std::isdigit(static_cast<unsigned char>(value[6])))
            t.contentRangeStart = std::strtoll(value.c_str() + 6, nullptr, 10);
    }
    return length;
}

void DownloaderCurl::fail(Transfer& t, int code, int internal, std::string text)
{
    if (t.failCode != 0)
        return;
    t.failCode = code;
    t.failInternal = internal;
    t.failText = std::move(text);
}

// Decides at the first byte of the final response's body (or its end, when it has none) where the body goes.
bool DownloaderCurl::beginBody(Transfer& t)
{
    t.started = true;
    long& status = t.status;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);

    if (!t.isFile) {
        t.expected = length;
        if (length > 0 && length <= kMaxReservedBytes && (t.limit <= 0 || length <= t.limit)) {
            try {
                t.data.reserve(static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                // Grown as the bytes come instead.
            }
        }
        return true;
    }

    // Error bodies never reach the file: the partial file of an earlier attempt stays as it was.
    if (status >= 400) {
        if (status == 416 && t.resumeFrom > 0) {
            t.restart = true;
            return false;
        }
        char text[512];
        std::snprintf(text, sizeof(text), "Downloader: Failed to download %s with status code (%d)",
                      t.task->requestURL.c_str(), static_cast<int>(status));
        fail(t, DownloadTask::ERROR_PLATFORM, 0, text);
        return false;
    }

    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    if (t.resumeFrom > 0 && status == 206) {
        if (t.contentRangeStart != t.resumeFrom) {
            t.restart = true;
            return false;
        }
        gx::log("Downloader: resuming %s at byte %lld", detail::urlForLog(t.task->requestURL).c_str(),
                static_cast<long long>(t.resumeFrom));
    } else {
        // The whole content: a fresh request, a Range the server ignored, or an If-Range that no longer matched.
        t.resumeFrom = 0;
        flags |= O_TRUNC;
    }
    if (!makeParentFolders(t.tempPath) || !removeLink(t.tempPath) ||
        (t.fd = ::open(t.tempPath.c_str(), flags, 0666)) < 0) {
        const int error = errno;
        fail(t, DownloadTask::ERROR_FILE_OPERATION, error,
             "Downloader: cannot write " + t.tempPath + ": " + std::strerror(error));
        return false;
    }
    if (t.resumeFrom > 0 && (::ftruncate(t.fd, t.resumeFrom) != 0 || ::lseek(t.fd, 0, SEEK_END) != t.resumeFrom)) {
        const int error = errno;
        fail(t, DownloadTask::ERROR_FILE_OPERATION, error,
             "Downloader: cannot resume " + t.tempPath + ": " + std::strerror(error));
        return false;
    }
    t.kept = t.resumeFrom;
    t.expected = length >= 0 ? t.resumeFrom + length : -1;

    // A weak ETag cannot back a byte range; Last-Modified serves then.
    const std::string validator = !t.etag.empty() && t.etag.compare(0, 2, "W/") != 0 ? t.etag : t.lastModified;
    // Made anew each time (a link or an old record at its place goes first); a record that cannot be written only
    // costs the resume.
    removeLink(t.recordPath);
    ::unlink(t.recordPath.c_str());
    if (!validator.empty()) {
        const int record = ::open(t.recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (record >= 0) {
            const std::string text = t.task->requestURL + '\n' + validator + '\n';
            if (!writeAll(record, text.data(), text.size()))
                ::unlink(t.recordPath.c_str());
            ::close(record);
        }
    }
    return true;
}

size_t DownloaderCurl::onBody(char* bytes, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    DownloaderCurl& self = *t.owner;
    const size_t length = size * count;
    t.lastActivity = std::chrono::steady_clock::now();
    // Any count other than length stops the transfer.
    if (!t.started && !self.beginBody(t))
        return 0;
    if (t.failCode != 0 || t.restart)
        return 0;
    const int64_t limit = t.limit;
    if (limit > 0 && t.kept + static_cast<int64_t>(length) > limit) {
        self.fail(t, DownloadTask::ERROR_PLATFORM, CURLE_FILESIZE_EXCEEDED,
                  "Downloader: the content is larger than the limit of " + std::to_string(limit) + " bytes");
        return 0;
    }
    if (t.isFile) {
        if (!writeAll(t.fd, bytes, length)) {
            const int error = errno;
            self.fail(t, DownloadTask::ERROR_FILE_OPERATION, error,
                      "Downloader: cannot write " + t.tempPath + ": " + std::strerror(error));
            return 0;
        }
    } else {
        try {
            t.data.insert(t.data.end(), bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            self.fail(t, DownloadTask::ERROR_PLATFORM, CURLE_OUT_OF_MEMORY, "Downloader: out of memory for the content");
            return 0;
        }
    }
    t.kept += static_cast<int64_t>(length);
    self.noteProgress(t);
    return length;
}

void DownloaderCurl::noteProgress(Transfer& t)
{
    ProgressBox& box = *t.progress;
    box.total.store(t.kept);
    box.expected.store(t.expected);
    if (t.isFile && t.expected < 0)
        return;
    if (box.pending.exchange(true))
        return;
    post([lifetime = m_lifetime, task = t.task, progress = t.progress, isFile = t.isFile] {
        progress->pending.store(false);
        if (lifetime->destroyed)
            return;
        const int64_t total = progress->total.load();
        const int64_t expected = progress->expected.load();
        // A restarted transfer counts again from zero.
        const int64_t step = total >= progress->reported ? total - progress->reported : total;
        progress->reported = total;
        if (step == 0 || (isFile && expected < 0))
            return;
        const auto report = lifetime->owner->onTaskProgress;
        if (report)
            report(*task, isFile ? step : total, total, expected);
    });
}

void DownloaderCurl::complete(Transfer* transfer, CURLcode result)
{
    Transfer& t = *transfer;
    curl_multi_remove_handle(m_multi, t.easy);
    if (result == CURLE_OK && !t.started && !t.restart && t.failCode == 0)
        beginBody(t);
    if (t.fd >= 0) {
        ::close(t.fd);
        t.fd = -1;
    }

    if (t.restart) {
        // The server refused the saved range or answered another: the partial file goes and the file comes whole.
        ::unlink(t.tempPath.c_str());
        ::unlink(t.recordPath.c_str());
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
        t.failCode = 0;
        if (configure(t)) {
            curl_multi_add_handle(m_multi, t.easy);
            return;
        }
        fail(t, DownloadTask::ERROR_PLATFORM, 0, "Downloader: cannot start a transfer");
    }

    m_running.erase(transfer);
    std::unique_ptr<Transfer> owned(transfer);
    long lastStatus = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &lastStatus);
    noteResponseStatus(*t.task, static_cast<int>(lastStatus));
    const std::string shownUrl = detail::urlForLog(t.task->requestURL);
    // A file past its limit is not the file asked for: nothing of it is kept to resume.
    if (t.isFile && (result == CURLE_FILESIZE_EXCEEDED || t.failInternal == CURLE_FILESIZE_EXCEEDED)) {
        ::unlink(t.tempPath.c_str());
        ::unlink(t.recordPath.c_str());
    }
    if (t.failCode != 0) {
        // The status text names the whole URL; the log line keeps it short of its query.
        if (t.status >= 400 && t.failCode == DownloadTask::ERROR_PLATFORM && t.failInternal == 0)
            gx::log("Downloader: %s failed with status code (%d)", shownUrl.c_str(), static_cast<int>(t.status));
        else
            gx::log("Downloader: %s failed: %s", shownUrl.c_str(), withoutPrefix(t.failText));
        finish(t, t.failCode, t.failInternal, t.failText);
    } else if (result != CURLE_OK) {
        std::string text = curl_easy_strerror(result);
        if (t.errorText[0] != '\0' && text != t.errorText)
            text += std::string(" (") + t.errorText + ")";
        gx::log("Downloader: %s failed: %s", shownUrl.c_str(), text.c_str());
        // A partial file without a resume record could not be checked later; it is of no use.
        if (t.isFile && ::access(t.recordPath.c_str(), F_OK) != 0)
            ::unlink(t.tempPath.c_str());
        finish(t, DownloadTask::ERROR_PLATFORM, static_cast<int>(result), text);
    } else if (t.isFile) {
        // rename() replaces the destination whole: readers see the old file or the new one, never a mix.
        if (::rename(t.tempPath.c_str(), t.destination.c_str()) != 0) {
            const int error = errno;
            const std::string text = "Downloader: cannot put the file at " + t.destination + ": " + std::strerror(error);
            gx::log("Downloader: %s failed: %s", shownUrl.c_str(), withoutPrefix(text));
            finish(t, DownloadTask::ERROR_FILE_OPERATION, error, text);
        } else {
            ::unlink(t.recordPath.c_str());
            finish(t, DownloadTask::ERROR_NONE, 0, std::string());
        }
    } else {
        finish(t, DownloadTask::ERROR_NONE, 0, std::string());
    }
    release(t);
    startWaiting();
}

void DownloaderCurl::finish(Transfer& t, int code, int internal, const std::string& text)
{
    auto data = std::make_shared<std::vector<unsigned char>>();
    if (code == DownloadTask::ERROR_NONE)
        data->swap(t.data);
    post([lifetime = m_lifetime, task = t.task, code, internal, text, data] {
        if (lifetime->destroyed)
            return;
        const auto finishTask = lifetime->owner->onTaskFinish;
        if (finishTask)
            finishTask(*task, code, internal, text, *data);
    });
}

void DownloaderCurl::release(Transfer& t)
{
    if (t.easy) {
        curl_multi_remove_handle(m_multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
    if (t.fd >= 0) {
        ::close(t.fd);
        t.fd = -1;
    }
    if (t.isFile)
        m_busyPaths.erase(t.destination);
}

} // namespace

namespace detail {

std::unique_ptr<IDownloaderImpl> createDownloaderImpl(const DownloaderHints& hints)
{
    return std::make_unique<DownloaderCurl>(hints);
}

} // namespace detail

} // namespace gx::network
