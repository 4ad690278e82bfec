#include "gx/update/assets_manager_ex.h"

#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/files/updater_codecs.h"
#include "gx/network/downloader.h"
#include "gx/platform/crash_dump.h"
#include "gx/runtime/base/data.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/base/value.h"
#include "gx/runtime/director.h"
#include "gx/runtime/user_default.h"
#include "gx/update/difflist.h"
#include "gx/update/event_assets_manager_ex.h"
#include "gx/update/event_listener_assets_manager_ex.h"
#include "gx/update/updater_config.h"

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
#include <vector>

namespace gx::extension {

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

    addPatchSearchPaths(info.patch);

    m_versionUrl = info.versionUrl;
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
    FileUtils* files = FileUtils::getInstance();
    files->createDirectory(m_storagePath);
    m_tempStoragePath = m_storagePath + kTempSuffix + "/";
    files->createDirectory(m_tempStoragePath);
}

// ---- State machine

void AssetsManagerEx::update()
{
    if (m_updateEntry != kIdle)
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
            gx::log("AssetsManagerEx::downloadVersion: no version URL is set");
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
    FileUtils::getInstance()->createDirectory(m_tempStoragePath);
    m_state = State::QUERYING;
    m_downloader->createDownloadFileTask(url, m_versionReplyPath, kVersionId);
}

void AssetsManagerEx::versionQueryFailed(int errorCode, int errorCodeInternal, const std::string& message)
{
    const int32_t retriesBefore = m_versionRetries--;
    if (retriesBefore > 0) {
        m_state = State::NOT_QUERIED;
        downloadVersion();
        return;
    }
    m_state = State::FAILED;
    m_versionRetries = kVersionRetries;
    gx::log("AssetsManagerEx: the version query failed: %s (%d, %d)", message.c_str(), errorCode, errorCodeInternal);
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
    if (task.identifier == kVersionId)
        versionQueryFailed(errorCode, errorCodeInternal, errorStr);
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
    }
}

void AssetsManagerEx::onSuccess(const std::string& /*srcUrl*/, const std::string& /*storagePath*/,
                                const std::string& customId)
{
    StepGuard guard(this);
    if (customId != kVersionId)
        return;
    m_state = State::REPLY_READY;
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
    m_totalFiles = 0;
    m_totalSize = 0.0;
    m_percent = 0.0f;
    m_percentByFile = 0.0f;
    // Ending without an event would leave the busy mark set for good.
    if (!m_remoteManifest || !m_remoteManifest->isLoaded()) {
        gx::log("AssetsManagerEx::startUpdate: no patch list is loaded; the run fails");
        m_state = State::FAILED;
        dispatchUpdateEvent(int32_t(Code::PATCH_FAILED), std::string(), std::string(), 0, 0);
        return;
    }
    gx::log("AssetsManagerEx::startUpdate: this build does not check or fetch patch files; the run fails");
    m_state = State::FAILED;
    dispatchUpdateEvent(int32_t(Code::PATCH_FAILED), std::string(), std::string(), 0, 0);
}

void AssetsManagerEx::batchDownload()
{
    // The file downloads start here; this build fetches none.
}

void AssetsManagerEx::downloadFailedAssets()
{
    if (m_state == State::QUERY_READY) {
        update();
        return;
    }
    retryFailedUnits(m_failedUnits);
}

void AssetsManagerEx::retryFailedUnits(const DownloadUnits& /*units*/)
{
    if (!m_initialized) {
        dispatchUpdateEvent(int32_t(Code::NOT_READY), std::string(), std::string(), 0, 0);
        return;
    }
    if (m_state == State::FETCHING || !m_remoteManifest->isLoaded())
        return;
    // Retried files are fetched here; this build fetches none.
}

// ---- Script answers

void AssetsManagerEx::onLuaSuccess()
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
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

void AssetsManagerEx::setLocalSearchPath(bool /*applyAll*/)
{
    // Registering the patch lists' files (applyAll) needs the patch-list reader, which this build does not have;
    // the folders themselves are found by their markers.
    addPatchSearchPaths(readVersionInfo().patch);
}

void AssetsManagerEx::addPatchSearchPaths(int32_t current)
{
    const int32_t minimum = std::max(m_patchMinVersion, 0);
    // The stored number may be corrupt; walking billions of folder names would hang the launch.
    if (current > kMaxPatchFolderIndex) {
        gx::log("AssetsManagerEx::setLocalSearchPath: patch %d is out of range; patches above %d are ignored",
                current, kMaxPatchFolderIndex);
        current = kMaxPatchFolderIndex;
    }
    if (current < minimum)
        return;

    FileUtils* files = FileUtils::getInstance();
    const std::unordered_map<int32_t, std::string> names = patchFolderNames(current);
    std::vector<std::string> searchPaths;
    for (int32_t patch = minimum; patch <= current; ++patch) {
        const auto name = names.find(patch);
        if (name == names.end())
            continue;
        const std::string folder = m_storagePath + name->second + "/";
        if (files->isFileExist(folder + kInstalledMarker))
            searchPaths.push_back(folder);
    }
    if (searchPaths.empty())
        return;

    const std::vector<std::string> existingPaths = files->getSearchPaths();
    searchPaths.insert(searchPaths.end(), existingPaths.begin(), existingPaths.end());
    files->setSearchPaths(searchPaths);
}

} // namespace gx::extension
