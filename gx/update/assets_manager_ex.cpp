#include "gx/update/assets_manager_ex.h"

#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/files/repository_file.h"
#include "gx/files/updater_codecs.h"
#include "gx/network/downloader.h"
#include "gx/platform/crash_dump.h"
#include "gx/base/async_task_pool.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/base/value.h"
#include "gx/director/director.h"
#include "gx/services/user_default.h"
#include "gx/update/difflist.h"
#include "gx/update/event_assets_manager_ex.h"
#include "gx/update/event_listener_assets_manager_ex.h"
#include "gx/update/internal/entry_path.h"
#include "gx/update/updater_config.h"

#include <unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gx::update {

namespace {

AssetsManagerEx* s_instance = nullptr;

// A patch folder holds an installed patch exactly when this marker (the version reply of its run) is there.
constexpr const char kInstalledMarker[] = "_rvd";
constexpr const char kTempSuffix[] = "_temp";
// The version service reads its query from this one buffer's worth of text.
constexpr size_t kQueryBufferSize = 256;
// The query's protocol version.
constexpr int kQueryProtocol = 3;
constexpr uint32_t kDownloadTimeoutSeconds = 30;

using Code = EventAssetsManagerEx::EventCode;

int64_t systemClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Holds the updater while one of its steps runs: a listener of an event sent inside the step may give up the last
// other reference.
class StepGuard
{
public:
    explicit StepGuard(Ref* ref) : m_ref(ref) { m_ref->retain(); }
    ~StepGuard() { m_ref->release(); }
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;

private:
    Ref* m_ref;
};

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The updater's own folders (storage, temporary, the folders below it) must be real: a symbolic link there carries
// every write and removal to where it points, and passes each check made through it. A link found there is
// removed, with a log line, and a folder made in its place; false (logged) when that cannot be done.
bool makeRealFolder(const std::string& folder)
{
    const std::string path = withoutTrailingSlash(folder);
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (::unlink(path.c_str()) != 0) {
            gx::log("AssetsManagerEx: \"%s\" is a symbolic link that cannot be removed; nothing is written there",
                    path.c_str());
            return false;
        }
        gx::log("AssetsManagerEx: \"%s\" was a symbolic link; it is removed and a folder made in its place",
                path.c_str());
    }
    if (FileUtils::getInstance()->createDirectory(path))
        return true;
    gx::log("AssetsManagerEx: the folder \"%s\" cannot be made", path.c_str());
    return false;
}

// makeRealFolder for top (ending with "/") and every folder of path below it.
bool makeRealFolders(const std::string& top, const std::string& path)
{
    for (size_t slash = top.size() - 1; slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!makeRealFolder(path.substr(0, slash)))
            return false;
    }
    return true;
}

bool isPlainHttp(const std::string& url)
{
    constexpr const char kScheme[] = "http://";
    if (url.size() < sizeof(kScheme) - 1)
        return false;
    return std::equal(kScheme, kScheme + sizeof(kScheme) - 1, url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Whole bytes for an event's total; out-of-range values are held at the limits.
int32_t toEventBytes(double bytes)
{
    if (std::isnan(bytes))
        return 0;
    if (bytes <= -2147483648.0)
        return INT32_MIN;
    if (bytes >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(bytes);
}

constexpr const char kVerifyFailed[] = "Asset file verification failed after downloaded";
constexpr const char kUnzipFailed[] = "Unable to decompress file ";
// The files that ship with the application, found through the search paths.
constexpr const char kBundleFileList[] = "patch/0.json";
constexpr const char kPatchVersionFile[] = "res/version.plist";
// An existing folder of the patch being installed waits here until the new one is in place.
constexpr const char kAsideSuffix[] = "_aside";
// The scheduler's repeat-forever count.
constexpr unsigned int kRepeatForever = 4294967294u;
constexpr float kVerifyDelaySeconds = 1.0f;
constexpr size_t kUnzipBlockSize = 8192;
// Entry names must fit this buffer with their terminating zero.
constexpr size_t kZipNameBufferSize = 512;
// A stored file may end with a four-byte tail tag that its listed size leaves out (reading drops it).
constexpr int64_t kTailTagBytes = 4;

// The frames in which file progress last computed a percent: shared by all updaters, so two updaters together
// still send at most one progress event per frame from each road.
int64_t s_lastProgressFrame = -1;
int64_t s_lastFileSuccessFrame = -1;

int64_t currentFrame()
{
    return static_cast<int64_t>(Director::getInstance()->getTotalFrames());
}

// Holds the updater until the pointer and its copies are gone. Made, and dropped, on the main thread only:
// reference counts are not atomic, so worker tasks never hold one.
std::shared_ptr<AssetsManagerEx> keepAlive(AssetsManagerEx* updater)
{
    updater->retain();
    return std::shared_ptr<AssetsManagerEx>(updater, [](AssetsManagerEx* held) { held->release(); });
}

std::string folderPartOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(0, separator);
}

std::string stringEntry(const ValueMap& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second.asString();
}

// Whether path is storage followed by an installed folder's name ("a1b2c3/").
bool isPatchFolderOf(const std::string& storage, const std::string& path)
{
    constexpr size_t kNameLength = 6;
    if (path.size() != storage.size() + kNameLength + 1 || path.compare(0, storage.size(), storage) != 0 ||
        path.back() != '/')
        return false;
    for (size_t i = storage.size(); i < storage.size() + kNameLength; ++i) {
        const char c = path[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// An archive entry may be unpacked only as a plain relative path below the archive's folder: no absolute path,
// "..", backslash, NUL or drive letter.
bool isSafeArchiveEntry(const std::string& name)
{
    const bool driveLetter = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    return !driveLetter && detail::isEntryPath(name);
}

// Unix "made by" archives keep the entry's mode in the high half of the external attributes.
bool isLinkEntry(const unz_file_info64& info)
{
    constexpr uLong kMadeByUnix = 3;
    const uLong mode = (info.external_fa >> 16) & 0xFFFF;
    return (info.version >> 8) == kMadeByUnix && (mode & S_IFMT) == S_IFLNK;
}

// Copies the archive's current entry into a new file at path, never through a link; false on any error.
bool unpackCurrentEntry(unzFile zip, const std::string& path, std::vector<char>& block)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0) {
        unzCloseCurrentFile(zip);
        return false;
    }
    bool written = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
        if (read <= 0) {
            written = read == 0;
            break;
        }
        for (int done = 0; done < read;) {
            const ssize_t wrote = ::write(file, block.data() + done, static_cast<size_t>(read - done));
            if (wrote <= 0) {
                written = false;
                break;
            }
            done += static_cast<int>(wrote);
        }
        if (!written)
            break;
    }
    written = ::close(file) == 0 && written;
    // Closing checks the entry's CRC once all of it was read.
    return unzCloseCurrentFile(zip) == UNZ_OK && written;
}

} // namespace

AssetsManagerEx* AssetsManagerEx::create(const std::function<void()>& completion, const std::string& storagePath,
                                         const std::string& key)
{
    auto* updater = new (std::nothrow) AssetsManagerEx(storagePath, key);
    if (!updater)
        return nullptr;
    updater->m_completion = completion;
    updater->autorelease();
    s_instance = updater;
    return updater;
}

AssetsManagerEx* AssetsManagerEx::getInstance()
{
    return s_instance;
}

AssetsManagerEx::AssetsManagerEx(const std::string& storagePath, const std::string& key)
    : m_eventName(EventListenerAssetsManagerEx::listenerIdFor(this)), m_clock(systemClock), m_key(key)
{
    network::DownloaderHints hints;
    hints.countOfMaxProcessingTasks = static_cast<uint32_t>(m_maxConcurrentTask);
    hints.timeoutInSeconds = kDownloadTimeoutSeconds;
    hints.tempFileNameSuffix = ".tmp";
    m_downloader = std::make_shared<network::Downloader>(hints);
    m_downloader->onTaskError = [this](const network::DownloadTask& task, int code, int internalCode,
                                       const std::string& text) { onError(task, code, internalCode, text); };
    m_downloader->onTaskProgress = [this](const network::DownloadTask& task, int64_t /*bytesReceived*/,
                                          int64_t totalBytesReceived, int64_t totalBytesExpected) {
        onProgress(static_cast<double>(totalBytesExpected), static_cast<double>(totalBytesReceived), task.requestURL,
                   task.identifier);
    };
    m_downloader->onFileTaskSuccess = [this](const network::DownloadTask& task) {
        onSuccess(task.requestURL, task.storagePath, task.identifier);
    };

    setStoragePath(storagePath);
    m_versionReplyPath = m_tempStoragePath + kInstalledMarker;

    FileUtils* files = FileUtils::getInstance();
    const ValueMap plist = files->getValueMapFromFile("res/version.plist");
    const auto bundleEntry = [&plist](const char* name) {
        const auto found = plist.find(name);
        return found == plist.end() ? std::string() : found->second.asString();
    };
    const std::string bundleAppVersion = bundleEntry("app_version");
    const std::string bundlePatch = bundleEntry("patch");
    m_patchMinVersion = std::atoi(bundlePatch.c_str());

    // Read again only after the reset below rewrites the store: otherwise a new read gives the same record.
    UpdaterVersionInfo info = readVersionInfo();
    // A newer build replaced the application: its bundle already holds what the old patches brought.
    if (versionPrefix(info.appVersion) != versionPrefix(bundleAppVersion)) {
        files->removeDirectory(m_storagePath);
        files->removeDirectory(m_tempStoragePath);
        UserDefault* stored = UserDefault::getInstance();
        stored->setStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str(), bundleAppVersion);
        stored->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), bundlePatch);
        stored->flush();
        // The first query of the new build downloads its reply into the temporary folder.
        setStoragePath(m_storagePath);
        info = readVersionInfo();
    }

    setLocalSearchPath(false);
    // Read once more: the search paths may have set the recorded patch back to one that is really there.
    info = readVersionInfo();

    m_versionUrl = m_versionUrlOverride.empty() ? info.versionUrl : m_versionUrlOverride;
    m_appVersion = info.appVersion;
    m_patchVersion = info.patch;
    m_forShenhe = info.forShenhe;
    m_forOBB = info.forOBB;

    m_remoteManifest = new (std::nothrow) Difflist(m_key);
    m_initialized = m_remoteManifest != nullptr;
}

AssetsManagerEx::~AssetsManagerEx()
{
    if (m_downloader) {
        m_downloader->onTaskError = nullptr;
        m_downloader->onTaskProgress = nullptr;
        m_downloader->onFileTaskSuccess = nullptr;
    }
    if (m_remoteManifest)
        m_remoteManifest->release();
    s_instance = nullptr;
}

void AssetsManagerEx::setStoragePath(const std::string& storagePath)
{
    m_storagePath = storagePath;
    if (!m_storagePath.empty() && m_storagePath.back() != '/')
        m_storagePath += '/';
    m_tempStoragePath = m_storagePath + kTempSuffix + "/";
    makeRealFolders(m_storagePath, m_tempStoragePath);
}

// ---- State machine

void AssetsManagerEx::update()
{
    // The check's worker owns the patch list's states, and an installation waits for its "@verify" step: a step
    // started meanwhile would fetch nothing and install a patch again.
    if (m_updateEntry != kIdle || m_checking || m_installing)
        return;
    StepGuard guard(this);
    if (!m_initialized) {
        dispatchUpdateEvent(int32_t(Code::NOT_READY), std::string(), std::string(), 0, 0);
        return;
    }
    m_updateEntry = kBusy;
    switch (static_cast<int32_t>(m_state)) {
    case 0:
        m_state = State::QUERY_READY;
        downloadVersion();
        break;
    case 1:
        downloadVersion();
        break;
    case 2:
        // The reply is awaited; its end clears the mark.
        break;
    case 3:
        parseVersion();
        break;
    case 4:
    case 9:
        if (m_remoteManifest->isLoaded()) {
            // A failed run with its list still loaded has nothing to start here: its files are retried by
            // downloadFailedAssets. Marking it busy would leave the mark set with nothing running to clear it.
            if (m_state == State::PATCH_PENDING)
                startUpdate();
            else
                m_updateEntry = kIdle;
        } else {
            m_state = State::QUERY_READY;
            downloadVersion();
        }
        break;
    case 5:
        m_state = State::FETCHING;
        batchDownload();
        break;
    case 6:
    case 7:
    case 8:
        m_updateEntry = kIdle;
        break;
    default:
        break;
    }
}

void AssetsManagerEx::dispatchUpdateEvent(int32_t code, const std::string& assetId, const std::string& message,
                                          int32_t errorCode, int32_t internalCode)
{
    double bytes = m_totalSize;
    switch (static_cast<Code>(code)) {
    case Code::NOT_READY:
    case Code::QUERY_FAILED:
    case Code::NO_PATCH:
    case Code::FILE_FAILED:
    case Code::PATCH_INSTALLED:
    case Code::PATCH_FAILED:
    case Code::UNZIP_FAILED:
        m_updateEntry = kIdle;
        break;
    case Code::STATUS_TEXT:
        if (assetId == kCheckId) {
            m_updateEntry = kIdle;
            bytes = m_bytesToFetch;
        }
        break;
    default:
        break;
    }

    EventAssetsManagerEx event(m_eventName, this, static_cast<Code>(code), assetId, message, errorCode,
                               internalCode, m_percent, m_percentByFile);
    event.setExtraInfo(toEventBytes(bytes), m_totalFiles);
    // Looked up for each event: the director may have been given another dispatcher since this updater was made.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(&event);
}

// ---- Version query

std::string AssetsManagerEx::versionQueryText(const UpdaterChannelInfo& channel) const
{
    // The service reads the time as the client's 32-bit float of it: for present-day times, a multiple of 128 s.
    const float now = static_cast<float>(m_clock ? m_clock() : systemClock());
    char buffer[kQueryBufferSize];
    const int length = std::snprintf(buffer, sizeof(buffer),
                                     "?arch=%s&plat=%s&app=%s&min_patch=%d&patch=%d&channel=%s&tag=%s&xxv=%d&t=%.2f",
                                     "x64", "ios", m_appVersion.c_str(), m_patchMinVersion, m_patchVersion,
                                     channel.channel.c_str(), channel.tag.c_str(), kQueryProtocol,
                                     static_cast<double>(now));
    // A cut query would still decode at the service, with wrong values.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return std::string();

    std::string text(buffer, static_cast<size_t>(length));
    if (m_forShenhe)
        text += "&shenhe=true";
    if (m_forOBB && !m_expansionMappingLoaded)
        text += "&obb=true";
    // Only the player's own folder: a patch on the search paths must not be able to switch this on.
    FileUtils* files = FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    if (!writable.empty() && (files->isFileExist(writable + "fake") || files->isFileExist(writable + ".fake")))
        text += "&fake=true";
    return text;
}

void AssetsManagerEx::downloadVersion()
{
    if (static_cast<int32_t>(m_state) > static_cast<int32_t>(State::QUERY_READY))
        return;

    const UpdaterChannelInfo channel = readChannelInfo();
    CrashDump::setUserInfo("platform", "ios");
    CrashDump::setUserInfo("version", m_appVersion);
    CrashDump::setUserInfo("min_patch", std::to_string(m_patchMinVersion));
    CrashDump::setUserInfo("patch", std::to_string(m_patchVersion));
    CrashDump::setUserInfo("channel", channel.channel);
    CrashDump::setUserInfo("tag", channel.tag);

    std::string query = versionQueryText(channel);
    if (query.empty()) {
        gx::log("AssetsManagerEx::downloadVersion: the application version, channel and tag do not fit the "
                "%zu-byte query; nothing is sent",
                kQueryBufferSize);
        versionQueryRefused("The version query is too long");
        return;
    }

    // No address, no request: the downloader refuses the empty URL at once and the retries run out.
    std::string url;
    if (m_versionUrl.empty()) {
        if (m_versionRetries == kVersionRetries)
            m_noUrlLog.line("AssetsManagerEx::downloadVersion: no version URL is set");
    } else {
        if (m_versionUrl.find('?') != std::string::npos)
            query[0] = '&';
        url = m_versionUrl + query;
        // The URL's own parameters travel enciphered with the query.
        const size_t question = url.find('?');
        const std::string enciphered = encodeTextWithKey(url.substr(question + 1), m_key);
        if (enciphered.empty()) {
            gx::log("AssetsManagerEx::downloadVersion: the query could not be enciphered; nothing is sent");
            versionQueryRefused("The version query could not be enciphered");
            return;
        }
        url = url.substr(0, question + 1) + "q=" + enciphered;
        if (!m_plainHttpWarned && isPlainHttp(m_versionUrl)) {
            m_plainHttpWarned = true;
            gx::log("AssetsManagerEx: warning: the version service is reached over plain HTTP; its replies can be "
                    "read and changed on the way");
        }
    }

    // An application upgrade or a closed list may have removed the folder the reply lands in.
    if (!makeRealFolders(m_storagePath, m_tempStoragePath)) {
        versionQueryRefused("The temporary folder cannot be made");
        return;
    }
    m_state = State::QUERYING;
    if (!url.empty())
        watchVersionQuery();
    m_downloader->createDownloadFileTask(url, m_versionReplyPath, kVersionId);
}

void AssetsManagerEx::watchVersionQuery()
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    const int32_t query = ++m_queriesSent;
    const int32_t tryNumber = kVersionRetries - m_versionRetries + 1;
    auto self = keepAlive(this);
    // A re-armed timer would keep the callback of the query before.
    scheduler->unschedule(kQueryWaitId, this);
    scheduler->schedule(
        [self, query, tryNumber](float) {
            if (self->m_state != State::QUERYING || self->m_queriesSent != query)
                return;
            gx::log("AssetsManagerEx: the version service has not answered in %.0f s (try %d of %d); still waiting, "
                    "up to %u s without data",
                    static_cast<double>(kQueryWaitSeconds), tryNumber, kVersionRetries + 1, kDownloadTimeoutSeconds);
        },
        this, kQueryWaitSeconds, 0, 0.0f, false, kQueryWaitId);
}

void AssetsManagerEx::versionQueryFailed(int errorCode, int errorCodeInternal, const std::string& message)
{
    // The scripts ended the update (onLuaSuccess) while this query was on its way: no further tries.
    if (m_answered)
        return;
    const int32_t retriesBefore = m_versionRetries--;
    if (retriesBefore > 0) {
        m_state = State::NOT_QUERIED;
        downloadVersion();
        return;
    }
    m_state = State::FAILED;
    m_versionRetries = kVersionRetries;
    m_queryFailedLog.line("AssetsManagerEx: the version query failed: " + message + " (" + std::to_string(errorCode) +
                          ", " + std::to_string(errorCodeInternal) + ")");
    dispatchUpdateEvent(int32_t(Code::QUERY_FAILED), kVersionId, message, errorCode, errorCodeInternal);
}

void AssetsManagerEx::versionQueryRefused(const std::string& message)
{
    m_state = State::FAILED;
    dispatchUpdateEvent(int32_t(Code::QUERY_FAILED), kVersionId, message, 0, 0);
}

void AssetsManagerEx::onError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                              const std::string& errorStr)
{
    StepGuard guard(this);
    if (task.identifier == kVersionId) {
        if (task.responseStatus() > 0)
            m_serviceAnswered = true;
        versionQueryFailed(errorCode, errorCodeInternal, errorStr);
        return;
    }
    gx::log("AssetsManagerEx: \"%s\" failed: %s (%d, %d)", task.identifier.c_str(), errorStr.c_str(), errorCode,
            errorCodeInternal);
    fileError(task.identifier, errorStr, errorCode, errorCodeInternal);
}

void AssetsManagerEx::onProgress(double total, double downloaded, const std::string& /*url*/,
                                 const std::string& customId)
{
    StepGuard guard(this);
    if (customId == kVersionId) {
        if (total > 0.0) {
            m_percent = static_cast<float>(downloaded * 100.0 / total);
            dispatchUpdateEvent(int32_t(Code::PROGRESS_CHANGED), kVersionId, std::string(), 0, 0);
        }
        return;
    }

    const auto recorded = m_downloadedSize.find(customId);
    if (recorded != m_downloadedSize.end()) {
        recorded->second = downloaded;
    } else {
        // The first report of the file: a unit listed without a size now has one.
        if (m_remoteManifest)
            m_remoteManifest->setAssetDownloadState(customId, Manifest::DownloadState::DOWNLOADING);
        m_downloadedSize.emplace(customId, downloaded);
        // An unknown id adds no unit: it would count as a file of the run.
        const auto unit = m_downloadUnits.find(customId);
        if (unit == m_downloadUnits.end() || unit->second.size == 0.0f) {
            m_totalSize += total;
            ++m_sizeCollected;
            if (m_sizeCollected == m_totalFiles)
                m_totalEnabled = true;
        }
    }

    const int64_t frame = currentFrame();
    if (frame == s_lastProgressFrame || !m_totalEnabled || !m_remoteManifest)
        return;
    s_lastProgressFrame = frame;
    // Only finished files count: bytes of a file still on its way may yet be thrown away.
    double done = 0.0;
    for (const auto& [name, bytes] : m_downloadedSize) {
        if (m_remoteManifest->getAssetDownloadState(name) == Manifest::DownloadState::DONE)
            done += bytes;
    }
    if (m_state != State::FETCHING || m_totalSize <= 0.0)
        return;
    const float percent = static_cast<float>(done * 100.0 / m_totalSize);
    if (static_cast<int32_t>(percent) != static_cast<int32_t>(m_percent)) {
        m_percent = percent;
        dispatchUpdateEvent(int32_t(Code::PROGRESS_CHANGED), customId, std::string(), 0, 0);
    }
}

void AssetsManagerEx::onSuccess(const std::string& /*srcUrl*/, const std::string& storagePath,
                                const std::string& customId)
{
    StepGuard guard(this);
    if (customId != kVersionId) {
        const Manifest::Asset* listed = m_remoteManifest ? m_remoteManifest->findAsset(customId) : nullptr;
        if (!listed) {
            fileSuccess(customId);
            return;
        }
        // The worker checks its own copy; the completion holds the updater until it has run.
        struct Check
        {
            Manifest::Asset asset;
            bool valid = true;
        };
        auto check = std::make_shared<Check>();
        check->asset = *listed;
        auto self = keepAlive(this);
        AsyncTaskPool::getInstance()->enqueue(
            AsyncTaskPool::TaskType::FILE_IO,
            [self, check, customId, storagePath](void*) {
                self->onFileVerified(customId, storagePath, check->asset, check->valid);
            },
            nullptr,
            [check, storagePath] {
                Manifest::Asset& asset = check->asset;
                check->valid = verifyRepositoryFile(storagePath, asset.size, asset.md5, asset.offset,
                                                    asset.contentSize, asset.contentMd5);
            });
        return;
    }
    m_state = State::REPLY_READY;
    m_serviceAnswered = true;
    Data reply = FileUtils::getInstance()->getDataFromFile(m_versionReplyPath);
    // A captive portal answers with a page of its own and status 200: that is a failed try, not a silent end.
    if (!decodeTextWithKey(reply, m_key, true)) {
        gx::log("AssetsManagerEx: the version reply does not decode (%lld bytes)",
                static_cast<long long>(reply.getSize()));
        versionQueryFailed(0, 0, "The version reply does not decode");
        return;
    }
    parseVersion();
}

void AssetsManagerEx::parseVersion()
{
    if (m_state != State::REPLY_READY)
        return;
    if (!m_remoteManifest) {
        versionQueryFailed(0, 0, "The version reply has no list to go into");
        return;
    }
    m_remoteManifest->parseFile(m_versionReplyPath);
    if (!m_remoteManifest->isVersionLoaded()) {
        gx::log("AssetsManagerEx: the version reply holds no usable patch list");
        versionQueryFailed(0, 0, "The version reply holds no patch list");
        return;
    }
    if (m_remoteManifest->getAssetMap().empty() || m_remoteManifest->isUpdateClose()) {
        FileUtils::getInstance()->removeDirectory(m_tempStoragePath);
        m_state = State::COMPLETE;
        dispatchUpdateEvent(int32_t(Code::NO_PATCH), std::string(), std::string(), 0, 0);
        return;
    }
    m_state = State::PATCH_PENDING;
    // A new reply starts a new run.
    m_rechecks = 0;
    m_packagePlainHttpWarned = false;
    const bool startedByUpdate = m_updateEntry == kBusy;
    dispatchUpdateEvent(int32_t(Code::PATCH_AVAILABLE), std::string(), std::string(), 0, 0);
    if (startedByUpdate)
        startUpdate();
}

// ---- Patch check and downloads

void AssetsManagerEx::startUpdate()
{
    if (m_state != State::PATCH_PENDING)
        return;
    m_state = State::CHECKING;
    m_failedUnits.clear();
    m_downloadUnits.clear();
    m_queue.clear();
    m_totalFiles = 0;
    m_filesLeft = 0;
    m_totalSize = 0.0;
    m_bytesToFetch = 0.0;
    m_sizeCollected = 0;
    m_percent = 0.0f;
    m_percentByFile = 0.0f;
    m_downloadedSize.clear();
    m_totalEnabled = false;
    // Ending without an event would leave the busy mark set for good.
    if (!m_remoteManifest || !m_remoteManifest->isLoaded()) {
        gx::log("AssetsManagerEx::startUpdate: no patch list is loaded; the run fails");
        m_state = State::FAILED;
        dispatchUpdateEvent(int32_t(Code::PATCH_FAILED), std::string(), std::string(), 0, 0);
        return;
    }

    // Set before the event: a listener that calls update must find the check running.
    m_checking = true;
    char message[64];
    std::snprintf(message, sizeof(message), "%lu files need be check.",
                  static_cast<unsigned long>(m_remoteManifest->getAssetMap().size()));
    dispatchUpdateEvent(int32_t(Code::STATUS_TEXT), std::string(), message, 0, 0);

    // The worker fills a map of its own, handed over by the completion: nothing on the main thread can see it half
    // written. The list's asset states are the worker's until then.
    auto units = std::make_shared<DownloadUnits>();
    Difflist* list = m_remoteManifest;
    auto self = keepAlive(this);
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::UPDATE, [self, units](void*) { self->onCheckFinished(std::move(*units)); }, nullptr,
        [list, units] { list->collectDownloadUnits(*units); });
}

void AssetsManagerEx::onCheckFinished(DownloadUnits units)
{
    StepGuard guard(this);
    m_checking = false;
    // The scripts ended the update meanwhile (onLuaSuccess).
    if (m_state != State::CHECKING)
        return;
    m_downloadUnits = std::move(units);
    computeRunTotals(m_downloadUnits);
    if (m_downloadUnits.empty()) {
        updateSucceed();
        return;
    }
    char message[64];
    std::snprintf(message, sizeof(message), "%d files need be download.", m_filesLeft);
    dispatchUpdateEvent(int32_t(Code::STATUS_TEXT), kCheckId, message, 0, 0);
}

void AssetsManagerEx::computeRunTotals(const DownloadUnits& units)
{
    m_bytesToFetch = 0.0;
    m_totalSize = 0.0;
    m_sizeCollected = 0;
    m_percent = 0.0f;
    m_percentByFile = 0.0f;
    m_downloadedSize.clear();
    if (m_remoteManifest) {
        for (const auto& [name, asset] : m_remoteManifest->getAssetMap()) {
            if (asset.downloadState != Manifest::DownloadState::DONE)
                continue;
            ++m_sizeCollected;
            m_totalSize += static_cast<double>(asset.size);
            m_downloadedSize[name] = static_cast<double>(asset.size);
        }
    }
    // Sizes are 32-bit floats: above 16 MiB a file's byte count, and so the progress, is approximate.
    for (const auto& [id, unit] : units)
        m_bytesToFetch += static_cast<double>(unit.size);
    m_totalFiles = m_sizeCollected + static_cast<int32_t>(units.size());
    m_filesLeft = static_cast<int32_t>(units.size());
    const double whole = m_totalSize + m_bytesToFetch;
    m_percent = whole > 0.0 ? static_cast<float>(m_totalSize * 100.0 / whole) : 0.0f;
    m_percentByFile =
        m_totalFiles > 0 ? static_cast<float>(m_sizeCollected) * 100.0f / static_cast<float>(m_totalFiles) : 0.0f;
}

void AssetsManagerEx::batchDownload()
{
    m_queue.clear();
    if (!m_packagePlainHttpWarned && m_remoteManifest && isPlainHttp(m_remoteManifest->getPackageUrl())) {
        m_packagePlainHttpWarned = true;
        gx::log("AssetsManagerEx: warning: patch files are fetched over plain HTTP; only their MD5 digests, listed "
                "in a reply that is not signed, vouch for them");
    }
    for (const auto& [id, unit] : m_downloadUnits) {
        if (unit.size > 0.0f) {
            m_totalSize += static_cast<double>(unit.size);
            ++m_sizeCollected;
        }
        m_queue.push_back(id);
    }
    if (m_sizeCollected == m_totalFiles)
        m_totalEnabled = true;
    queueDownload();
}

void AssetsManagerEx::queueDownload()
{
    // A file that fails as it is handed out ends inside this loop and asks for the next one: the outer call
    // carries on instead of nesting once per file.
    if (m_queueing) {
        m_queueAgain = true;
        return;
    }
    m_queueing = true;
    bool finished = false;
    do {
        m_queueAgain = false;
        if (m_filesLeft <= 0) {
            finished = true;
            break;
        }
        while (m_runningTasks < m_maxConcurrentTask && !m_queue.empty())
            startNextDownload();
    } while (m_queueAgain);
    m_queueing = false;
    if (finished)
        onDownloadUnitsFinished();
}

void AssetsManagerEx::startNextDownload()
{
    const std::string id = m_queue.back();
    m_queue.pop_back();
    ++m_runningTasks;
    const auto found = m_downloadUnits.find(id);
    const DownloadUnit unit = found == m_downloadUnits.end() ? DownloadUnit() : found->second;
    // The list's names stay below its folder by their letters; a link on the way (the temporary folder itself
    // among them) could still lead out, so the folders are made real first and the path is checked after.
    const bool inTemporaryFolder = unit.storagePath.compare(0, m_tempStoragePath.size(), m_tempStoragePath) == 0;
    if (!unit.storagePath.empty() &&
        (!inTemporaryFolder || !makeRealFolders(m_storagePath, folderPartOf(unit.storagePath) + "/") ||
         !isPathUnder(m_tempStoragePath, unit.storagePath))) {
        gx::log("AssetsManagerEx: \"%s\" would be stored outside the temporary folder; not fetched", id.c_str());
        fileError(id, "The file's storage path leaves the temporary folder",
                  network::DownloadTask::ERROR_INVALID_PARAMETERS, 0);
        return;
    }
    // No more than the list says: a file served without end would fill the disk.
    const Manifest::Asset* listed = m_remoteManifest ? m_remoteManifest->findAsset(id) : nullptr;
    const int64_t limit = listed && listed->size > 0 ? listed->size + kTailTagBytes : 0;
    // Marked before the task exists: a task the downloader refuses ends inside the create call.
    if (m_remoteManifest)
        m_remoteManifest->setAssetDownloadState(id, Manifest::DownloadState::DOWNLOADING);
    m_downloader->createDownloadFileTask(unit.sourceUrl, unit.storagePath, id, limit);
}

void AssetsManagerEx::onFileVerified(const std::string& unitId, const std::string& path,
                                     const Manifest::Asset& asset, bool valid)
{
    StepGuard guard(this);
    if (valid && m_verifyCallback)
        valid = m_verifyCallback(path, asset);
    if (!valid) {
        gx::log("AssetsManagerEx: \"%s\" does not match its size and MD5 in the patch list", unitId.c_str());
        fileError(unitId, kVerifyFailed, 0, 0);
        return;
    }
    if (asset.compressed)
        decompressDownloadedZip(unitId, path);
    else
        fileSuccess(unitId);
}

void AssetsManagerEx::fileSuccess(const std::string& unitId)
{
    if (m_remoteManifest)
        m_remoteManifest->setAssetDownloadState(unitId, Manifest::DownloadState::DONE);
    m_failedUnits.erase(unitId);

    if (m_downloadUnits.count(unitId) != 0) {
        --m_filesLeft;
        if (m_totalFiles > 0)
            m_percentByFile = static_cast<float>(m_totalFiles - m_filesLeft -
                                                 static_cast<int32_t>(m_failedUnits.size())) *
                              100.0f / static_cast<float>(m_totalFiles);
        const int64_t frame = currentFrame();
        // At most once a frame, except for the last file, whose event shows the end.
        if (frame != s_lastFileSuccessFrame || m_filesLeft <= 0) {
            s_lastFileSuccessFrame = frame;
            double done = 0.0;
            for (const auto& [name, bytes] : m_downloadedSize) {
                if (m_remoteManifest &&
                    m_remoteManifest->getAssetDownloadState(name) == Manifest::DownloadState::DONE)
                    done += bytes;
            }
            if (m_totalSize > 0.0)
                m_percent = static_cast<float>(done * 100.0 / m_totalSize);
            dispatchUpdateEvent(int32_t(Code::PROGRESS_CHANGED), std::string(), std::string(), 0, 0);
        }
    }

    dispatchUpdateEvent(int32_t(Code::FILE_INSTALLED), unitId, std::string(), 0, 0);
    m_runningTasks = m_runningTasks < 2 ? 0 : m_runningTasks - 1;
    queueDownload();
}

void AssetsManagerEx::fileError(const std::string& unitId, const std::string& message, int32_t errorCode,
                                int32_t internalCode)
{
    const auto unit = m_downloadUnits.find(unitId);
    if (unit != m_downloadUnits.end()) {
        --m_filesLeft;
        m_failedUnits.emplace(unitId, unit->second);
    }
    dispatchUpdateEvent(int32_t(Code::FILE_FAILED), unitId, message, errorCode, internalCode);
    if (m_remoteManifest)
        m_remoteManifest->setAssetDownloadState(unitId, Manifest::DownloadState::NOT_STARTED);
    m_runningTasks = m_runningTasks < 2 ? 0 : m_runningTasks - 1;
    queueDownload();
}

void AssetsManagerEx::decompressDownloadedZip(const std::string& unitId, const std::string& archivePath)
{
    auto unpacked = std::make_shared<bool>(false);
    auto self = keepAlive(this);
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::UPDATE,
        [self, unpacked, unitId, archivePath](void*) {
            StepGuard guard(self.get());
            if (*unpacked) {
                self->fileSuccess(unitId);
                return;
            }
            const std::string message = kUnzipFailed + archivePath;
            gx::log("AssetsManagerEx: %s", message.c_str());
            FileUtils::getInstance()->removeFile(archivePath);
            self->dispatchUpdateEvent(int32_t(Code::UNZIP_FAILED), std::string(), message, 0, 0);
            self->fileError(unitId, message, 0, 0);
        },
        nullptr,
        [unpacked, archivePath] {
            *unpacked = decompress(archivePath);
            // Fetched again on a retry, whatever became of it.
            ::unlink(archivePath.c_str());
        });
}

bool AssetsManagerEx::decompress(const std::string& archivePath)
{
    const size_t separator = archivePath.find_last_of("/\\");
    if (separator == std::string::npos) {
        gx::log("AssetsManagerEx::decompress: \"%s\" names no folder to unpack into", archivePath.c_str());
        return false;
    }
    const std::string root = archivePath.substr(0, separator + 1);
    FileUtils* files = FileUtils::getInstance();
    unzFile zip = unzOpen64(files->getSuitableFOpen(archivePath).c_str());
    if (!zip) {
        gx::log("AssetsManagerEx::decompress: \"%s\" is not an archive", archivePath.c_str());
        return false;
    }
    const auto fail = [zip, &archivePath](const char* why, const std::string& entry) {
        gx::log("AssetsManagerEx::decompress: \"%s\": %s%s%s", archivePath.c_str(), why,
                entry.empty() ? "" : ": ", entry.c_str());
        unzClose(zip);
        return false;
    };

    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return fail("its directory cannot be read", std::string());
    std::vector<char> block(kUnzipBlockSize);
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        char name[kZipNameBufferSize];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail("an entry cannot be read", std::string());
        if (info.size_filename >= sizeof(name))
            return fail("an entry's name is longer than 511 bytes", std::string());
        // Taken at its stated length: a NUL inside the name is refused below, not cut off.
        const std::string entry(name, info.size_filename);
        if (!isSafeArchiveEntry(entry) || isLinkEntry(info))
            return fail("an entry would land outside the archive's folder", entry);
        const std::string fullPath = root + entry;
        if (!isPathUnder(root, fullPath))
            return fail("an entry leads out of the archive's folder", entry);

        if (entry.back() == '/') {
            if (!files->createDirectory(withoutTrailingSlash(fullPath)))
                return fail("a folder cannot be made", entry);
        } else {
            const std::string folder = folderPartOf(fullPath);
            if (!files->isDirectoryExist(folder) && !files->createDirectory(folder))
                return fail("a folder cannot be made", entry);
            if (!unpackCurrentEntry(zip, files->getSuitableFOpen(fullPath), block))
                return fail("an entry cannot be unpacked", entry);
        }
        if (index + 1 < global.number_entry && unzGoToNextFile(zip) != UNZ_OK)
            return fail("the next entry cannot be reached", std::string());
    }
    unzClose(zip);
    return true;
}

void AssetsManagerEx::downloadFailedAssets()
{
    if (m_state == State::QUERY_READY) {
        update();
        return;
    }
    retryFailedUnits(DownloadUnits(m_failedUnits));
}

void AssetsManagerEx::retryFailedUnits(const DownloadUnits& units)
{
    if (!m_initialized) {
        dispatchUpdateEvent(int32_t(Code::NOT_READY), std::string(), std::string(), 0, 0);
        return;
    }
    // Only a failed run has files to retry. Elsewhere a retry would install what is in the temporary folder as
    // it is: before the downloads (state 5), during the check, or again after an installation.
    if (m_state != State::FAILED || m_checking || m_installing || !m_remoteManifest->isLoaded())
        return;
    StepGuard guard(this);
    m_state = State::FETCHING;
    m_downloadUnits.clear();
    m_downloadedSize.clear();
    m_totalEnabled = false;
    computeRunTotals(units);
    if (units.empty()) {
        onDownloadUnitsFinished();
        return;
    }
    m_downloadUnits = units;
    batchDownload();
}

void AssetsManagerEx::onDownloadUnitsFinished()
{
    if (!m_failedUnits.empty()) {
        failRun();
        return;
    }
    if (m_state == State::FETCHING)
        updateSucceed();
}

void AssetsManagerEx::failRun()
{
    m_state = State::FAILED;
    dispatchUpdateEvent(int32_t(Code::PATCH_FAILED), std::string(), std::string(), 0, 0);
}

// ---- Installation

bool AssetsManagerEx::moveFile(const std::string& from, const std::string& to)
{
    return FileUtils::getInstance()->renameFile(from, to);
}

void AssetsManagerEx::updateSucceed()
{
    StepGuard guard(this);
    if (!m_remoteManifest) {
        failRun();
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string patchText = m_remoteManifest->getPatch();
    const int32_t patch = std::atoi(patchText.c_str());
    const std::unordered_map<int32_t, std::string> names = patchFolderNames(patch);
    const auto name = names.find(patch);
    // Without a folder name the destination would be the storage folder itself, every installed patch with it.
    if (name == names.end()) {
        gx::log("AssetsManagerEx: patch %s has no folder (0 to %d); nothing is installed", patchText.c_str(),
                kMaxPatchFolderIndex);
        failRun();
        return;
    }

    std::string newAppVersion;
    if (files->isDirectoryExist(m_tempStoragePath)) {
        ValueMap plist;
        if (const Manifest::Asset* asset = m_remoteManifest->findAsset(kPatchVersionFile))
            plist = files->getValueMapFromFile(m_tempStoragePath + asset->path);
        newAppVersion = stringEntry(plist, "app_version");
        const std::string newPatchText = stringEntry(plist, "patch");
        if (newPatchText != patchText || newAppVersion.empty()) {
            recheckOrFail("its res/version.plist is missing or names another patch or no application version");
            return;
        }

        const std::string destination = m_storagePath + name->second + "/";
        switch (moveTemporaryFolder(destination)) {
        case MoveResult::Moved:
            break;
        case MoveResult::NotStarted:
            recheckOrFail("the temporary folder could not be moved");
            return;
        case MoveResult::Failed:
            failRun();
            return;
        }
    } else {
        // Nothing to move: the step below records an empty version, which the bundle's fills again.
        gx::log("AssetsManagerEx: no temporary folder to install; patch %s is recorded as it is", patchText.c_str());
    }

    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler) {
        failRun();
        return;
    }
    m_installing = true;
    auto self = keepAlive(this);
    scheduler->schedule([self, newAppVersion, patchText](float) { self->finishInstallation(newAppVersion, patchText); },
                        this, kVerifyDelaySeconds, kRepeatForever, 0.0f, false, kVerifyId);
}

void AssetsManagerEx::recheckOrFail(const char* reason)
{
    FileUtils::getInstance()->purgeCachedEntries();
    // The same files would give the same answer: a second new check only spends the time to hash them again.
    if (m_rechecks > 0) {
        gx::log("AssetsManagerEx: patch %s cannot be installed: %s; the run fails", m_remoteManifest->getPatch().c_str(),
                reason);
        failRun();
        return;
    }
    gx::log("AssetsManagerEx: patch %s cannot be installed yet: %s; its files are checked again",
            m_remoteManifest->getPatch().c_str(), reason);
    ++m_rechecks;
    m_state = State::PATCH_PENDING;
    dispatchUpdateEvent(int32_t(Code::PATCH_AVAILABLE), std::string(), std::string(), 0, 0);
    startUpdate();
}

AssetsManagerEx::MoveResult AssetsManagerEx::moveTemporaryFolder(const std::string& destination)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string target = withoutTrailingSlash(destination);
    const std::string aside = target + kAsideSuffix;
    // Left by an installation that stopped half way; the destination, when present, is the one to keep.
    files->removeDirectory(aside);
    const bool hadDestination = files->isDirectoryExist(destination);
    if (hadDestination && !moveFile(target, aside)) {
        gx::log("AssetsManagerEx: \"%s\" cannot be set aside; nothing is installed", destination.c_str());
        return MoveResult::Failed;
    }
    const auto restore = [&] {
        files->removeDirectory(destination);
        if (hadDestination && !moveFile(aside, target))
            gx::log("AssetsManagerEx: \"%s\" could not be put back from \"%s\"", destination.c_str(), aside.c_str());
    };

    bool moved = moveFile(withoutTrailingSlash(m_tempStoragePath), target);
    files->purgeCachedEntries();
    moved = moved && !files->isDirectoryExist(m_tempStoragePath);
    if (!moved) {
        const MoveResult result = moveFileByFile(destination);
        files->purgeCachedEntries();
        if (result != MoveResult::Moved) {
            restore();
            return result;
        }
    }
    files->removeDirectory(aside);
    files->removeDirectory(m_tempStoragePath);
    return MoveResult::Moved;
}

AssetsManagerEx::MoveResult AssetsManagerEx::moveFileByFile(const std::string& destination)
{
    FileUtils* files = FileUtils::getInstance();
    files->createDirectory(destination);
    std::vector<std::string> listed;
    files->listFilesRecursively(m_tempStoragePath, &listed);
    if (listed.empty() || listed.front().compare(0, m_tempStoragePath.size(), m_tempStoragePath) != 0)
        return MoveResult::NotStarted;

    // Moved files in order, so a failure can put them back.
    std::vector<std::pair<std::string, std::string>> moves;
    const auto undo = [&] {
        for (auto move = moves.rbegin(); move != moves.rend(); ++move)
            moveFile(move->second, move->first);
    };
    const std::string marker = m_tempStoragePath + kInstalledMarker;
    bool hasMarker = false;
    for (const std::string& path : listed) {
        if (path.compare(0, m_tempStoragePath.size(), m_tempStoragePath) != 0) {
            undo();
            return MoveResult::Failed;
        }
        const std::string target = destination + path.substr(m_tempStoragePath.size());
        if (path.back() == '/') {
            if (!files->createDirectory(target)) {
                gx::log("AssetsManagerEx: the folder \"%s\" cannot be made; nothing is installed", target.c_str());
                undo();
                return MoveResult::Failed;
            }
            continue;
        }
        // The marker goes last: until then the folder does not count as installed.
        if (path == marker) {
            hasMarker = true;
            continue;
        }
        files->removeFile(target);
        if (!moveFile(path, target)) {
            gx::log("AssetsManagerEx: \"%s\" cannot be moved into the patch folder; nothing is installed",
                    path.c_str());
            undo();
            return MoveResult::Failed;
        }
        moves.emplace_back(path, target);
    }
    if (hasMarker && !moveFile(marker, destination + kInstalledMarker)) {
        gx::log("AssetsManagerEx: the patch list cannot be moved into the patch folder; nothing is installed");
        undo();
        return MoveResult::Failed;
    }
    return MoveResult::Moved;
}

void AssetsManagerEx::finishInstallation(const std::string& appVersion, const std::string& patch)
{
    StepGuard guard(this);
    if (Scheduler* scheduler = Director::getInstance()->getScheduler())
        scheduler->unschedule(kVerifyId, this);
    m_installing = false;
    UserDefault* stored = UserDefault::getInstance();
    stored->setStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str(), appVersion);
    stored->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), patch);
    stored->flush();

    const UpdaterVersionInfo info = readVersionInfo();
    m_versionUrl = m_versionUrlOverride.empty() ? info.versionUrl : m_versionUrlOverride;
    m_appVersion = info.appVersion;
    m_patchVersion = info.patch;
    m_state = State::COMPLETE;
    gx::log("AssetsManagerEx: patch %s is installed", patch.c_str());
    dispatchUpdateEvent(int32_t(Code::PATCH_INSTALLED), std::string(), std::string(), 0, 0);
}

void AssetsManagerEx::setVersionUrl(const std::string& url)
{
    m_versionUrlOverride = url;
    m_versionUrl = url.empty() ? readVersionInfo().versionUrl : url;
}

// ---- Script answers

void AssetsManagerEx::onLuaSuccess()
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    // The answer ends a chain of onLuaError retries, which would otherwise go on querying and finish again.
    m_answered = true;
    m_noUrlLog.flush();
    m_queryFailedLog.flush();
    // Kept alive until the queued step has run or been dropped: the completion gives up the launch's reference.
    retain();
    std::shared_ptr<AssetsManagerEx> keepAlive(this, [](AssetsManagerEx* updater) { updater->release(); });
    scheduler->performFunctionInGxThread([keepAlive] {
        if (keepAlive->m_completion)
            keepAlive->m_completion();
        keepAlive->m_state = State::COMPLETE;
    });
}

void AssetsManagerEx::onLuaError()
{
    // One chain of retries per updater: scripts answer every failure event, and each chain would finish on its
    // own and run the completion again.
    if (m_queuedRetries > 0)
        return;
    postRetryFromLua();
}

void AssetsManagerEx::postRetryFromLua()
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    retain();
    ++m_queuedRetries;
    // Counted until the queued step is gone, whether it ran or the queue was dropped.
    std::shared_ptr<AssetsManagerEx> keepAlive(this, [](AssetsManagerEx* updater) {
        --updater->m_queuedRetries;
        updater->release();
    });
    scheduler->performFunctionInGxThread([keepAlive] { keepAlive->retryFromLua(); });
}

void AssetsManagerEx::retryFromLua()
{
    if (m_answered)
        return;
    if (m_updateEntry != kIdle) {
        postRetryFromLua();
        return;
    }
    if (m_state == State::COMPLETE) {
        onLuaSuccess();
        return;
    }
    if (m_state == State::FAILED)
        downloadFailedAssets();
    update();
    postRetryFromLua();
}

// ---- Patch folders

void AssetsManagerEx::setLocalSearchPath(bool applyAll)
{
    FileUtils* files = FileUtils::getInstance();
    int32_t current = readVersionInfo().patch;
    const int32_t minimum = std::max(m_patchMinVersion, 0);
    // The stored number may be corrupt; walking billions of folder names would hang the launch.
    if (current > kMaxPatchFolderIndex) {
        gx::log("AssetsManagerEx::setLocalSearchPath: patch %d is out of range; patches above %d are ignored",
                current, kMaxPatchFolderIndex);
        current = kMaxPatchFolderIndex;
    }
    int32_t lastFound = m_patchMinVersion;
    int32_t applied = m_patchMinVersion;
    std::vector<std::string> patchFolders;
    std::unordered_set<std::string> registered;

    if (current > m_patchMinVersion && applyAll) {
        const std::string list = files->fullPathForFilename(kBundleFileList);
        const size_t slash = list.rfind('/');
        if (!list.empty() && slash != std::string::npos && files->isFileExist(list)) {
            const std::string folder = list.substr(0, slash + 1);
            UpdaterPatchInfo bundle;
            if (parsePatchFileList(files->getStringFromFile(list), bundle)) {
                registerPatchFiles(bundle, folder);
                registered.insert(folder);
            }
        }
    }

    const std::unordered_map<int32_t, std::string> names = patchFolderNames(current);
    for (int32_t patch = minimum; patch <= current; ++patch) {
        const auto name = names.find(patch);
        if (name == names.end())
            continue;
        const std::string folder = m_storagePath + name->second + "/";
        const std::string marker = folder + kInstalledMarker;
        if (!files->isFileExist(marker))
            continue;
        lastFound = patch;
        patchFolders.push_back(folder);
        if (!applyAll && patch != current)
            continue;
        Data data = files->getDataFromFileRaw(marker);
        UpdaterPatchInfo info;
        if (!decodeTextWithKey(data, m_key, true) ||
            !parsePatchInfo(std::string(reinterpret_cast<const char*>(data.getBytes()),
                                        static_cast<size_t>(data.getSize())),
                            info) ||
            info.patch != patch) {
            gx::log("AssetsManagerEx::setLocalSearchPath: the patch list of patch %d does not read; its files are "
                    "not mapped",
                    patch);
            continue;
        }
        registerPatchFiles(info, folder);
        registered.insert(folder);
        applied = patch;
    }

    const int32_t final = applyAll ? applied : lastFound;
    if (final != current) {
        UserDefault* stored = UserDefault::getInstance();
        stored->setIntegerForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), final);
        stored->flush();
    }

    // Folders of an earlier call are taken out first, so repeated calls do not stack them.
    std::vector<std::string> searchPaths = patchFolders;
    for (const std::string& path : files->getSearchPaths()) {
        if (!isPatchFolderOf(m_storagePath, path))
            searchPaths.push_back(path);
    }
    std::vector<std::string> slimPaths;
    if (!registered.empty()) {
        for (const std::string& path : searchPaths) {
            if (registered.count(path) == 0)
                slimPaths.push_back(path);
        }
    }
    files->setSearchPaths(searchPaths);
    if (!slimPaths.empty())
        files->setSlimSearchPaths(slimPaths);
    files->setSearchResolutionsOrder({});
}

void AssetsManagerEx::registerPatchFiles(const UpdaterPatchInfo& info, const std::string& folder) const
{
    // A stored file listed by one entry alone is that entry's whole; several entries share sections of it.
    const auto storedPathOf = [](const UpdaterPatchFile& file) { return file.repo.empty() ? file.name : file.repo; };
    std::unordered_map<std::string, int32_t> uses;
    for (const UpdaterPatchFile& file : info.files)
        ++uses[storedPathOf(file)];

    FileUtils* files = FileUtils::getInstance();
    // Whether each folder of a stored path resolves inside the patch folder, checked once per folder.
    std::unordered_map<std::string, bool> insideFolders;
    size_t refused = 0;
    for (const UpdaterPatchFile& file : info.files) {
        const std::string stored = storedPathOf(file);
        bool inside = !file.name.empty() && detail::isEntryPath(stored);
        if (inside) {
            const std::string storedFolder = folder + stored.substr(0, stored.rfind('/') + 1);
            auto [check, fresh] = insideFolders.try_emplace(storedFolder, false);
            if (fresh)
                check->second = isPathUnder(folder, storedFolder);
            inside = check->second;
        }
        if (!inside) {
            ++refused;
            continue;
        }
        // An entry without a repository file is a whole file under its own name.
        files->addFileMappingEntry(file.name, stored, file.md5, file.size, file.repo.empty() ? -1 : file.offset,
                                   folder, uses[stored] < 2);
    }
    if (refused > 0)
        gx::log("AssetsManagerEx::setLocalSearchPath: %zu files of \"%s\" name paths outside it; not mapped", refused,
                folder.c_str());
}

} // namespace gx::update
