#pragma once
// gx::update::AssetsManagerEx: the content updater the launch creates: its folders, its state machine with the
// busy mark, the enciphered version query and its reply, the check, download and verification of patch files, the
// installation of a patch into its folder, its events and the answers its scripts give.

#include "gx/base/repeated_log.h"
#include "gx/base/ref.h"
#include "gx/update/manifest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gx::network {
class Downloader;
class DownloadTask;
} // namespace gx::network

namespace gx::update {

class Difflist;
struct UpdaterChannelInfo;
struct UpdaterPatchInfo;

/**
 * Keeps the game's scripts and resources current by installing numbered patches below its storage path. The
 * launch creates the one instance; the updater's scripts step it with update and follow its events (sent under
 * its event name, synchronously, so listeners run inside the step). Every step runs on the main thread.
 *
 * Busy mark: update sets it while a step is running and only an event that ends a step clears it (codes 0, 1, 3,
 * 7, 8, 9, 10, and 4 for "@check"), so every way a step can end sends one of those.
 *
 * Threads: the local-file check (task-pool queue UPDATE), the check of each downloaded file (FILE_IO) and unpacking
 * (UPDATE) run on workers. Each works on its own record, and the check fills a map of its own that its completion
 * hands over; no step starts while the check or an installation runs. Every completion runs on the main thread and
 * holds the updater until it has run. Stopping those queues (AsyncTaskPool::stopTasks) during a run drops
 * completions the run waits for, leaving it unfinished.
 *
 * Stored data (installed folders, the recorded version and patch) changes only when a patch is wholly in place:
 * partial files live in the temporary folder or as the downloader's resume files, a folder receives its marker
 * "_rvd" last, and the recorded values change one second after the move, in the "@verify" step.
 */
class AssetsManagerEx : public Ref
{
public:
    /** What getState reports to scripts; 7 is never entered. */
    enum class State : int32_t
    {
        NOT_QUERIED = 0,
        QUERY_READY = 1,
        QUERYING = 2,
        REPLY_READY = 3,
        PATCH_PENDING = 4,
        CHECKING = 5,
        FETCHING = 6,
        COMPLETE = 8,
        FAILED = 9,
    };

    /** Whole seconds since 1970, UTC. */
    using Clock = std::function<int64_t()>;
    /** An extra check of a downloaded file: its path and its asset record; false fails the file. */
    using VerifyCallback = std::function<bool(const std::string& path, Manifest::Asset asset)>;
    /** Stored for scripts; no step calls it. */
    using VersionCompareHandle = std::function<int(const std::string& versionA, const std::string& versionB)>;

    /** Download id and event asset id of the version query. */
    static constexpr const char kVersionId[] = "@version";
    /** Event asset id of the end of the local-file check. */
    static constexpr const char kCheckId[] = "@check";
    /** Scheduler key of the last installation step. */
    static constexpr const char kVerifyId[] = "@verify";
    /** Scheduler key of the check that logs a version query still unanswered. */
    static constexpr const char kQueryWaitId[] = "@queryWait";
    /** Seconds a version query may go unanswered before a log line says so. */
    static constexpr float kQueryWaitSeconds = 5.0f;

    /** Creates the instance over the storage path with the completion function; autoreleased, null on failure.
     *  key is the text key of the version query and reply: a setting, never logged. */
    static AssetsManagerEx* create(const std::function<void()>& completion, const std::string& storagePath,
                                   const std::string& key = std::string());
    /** The instance made by create; null before it and after any updater is destroyed. */
    static AssetsManagerEx* getInstance();

    /** An updater over the storage path ("/" appended when missing; it and its temporary folder are created),
     *  querying and reading replies under key. Neither the instance nor given a completion function. */
    explicit AssetsManagerEx(const std::string& storagePath, const std::string& key = std::string());
    /** Detaches the downloader, releases the patch list and clears the instance pointer. */
    ~AssetsManagerEx() override;

    /** One step of the state machine; does nothing while a step is running. */
    void update();
    /** The scripts' answer that the update is done: queues the completion function, then the complete state. */
    void onLuaSuccess();
    /** The scripts' request to keep going: from the next frame on, steps the updater once per frame (retrying
     *  failed files and queries) until it is complete, then finishes as onLuaSuccess does. */
    void onLuaError();
    /** Retries the files that failed in this run (FAILED only); in QUERY_READY, sends the query instead. */
    void downloadFailedAssets();
    /** Puts the installed patch folders below the storage path in front of the file search paths and registers the
     *  files their patch lists name (every installed patch's with applyAll, else the current one's, and the
     *  bundle's "patch/0.json" with applyAll). The recorded patch falls back to the newest one really present
     *  (applied, with applyAll). Repeated calls do not stack folders. */
    void setLocalSearchPath(bool applyAll);

    /** Builds one updater event (with the totals of the run) and sends it synchronously; clears the busy mark
     *  for the codes that end a step. */
    void dispatchUpdateEvent(int32_t code, const std::string& assetId, const std::string& message, int32_t errorCode,
                             int32_t internalCode);

    /** Downloader error of a task: the version query retries or fails; a file fails. */
    virtual void onError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                         const std::string& errorStr);
    /** Downloader progress of a task, in bytes. */
    virtual void onProgress(double total, double downloaded, const std::string& url, const std::string& customId);
    /** A downloaded file is at its storage path: it is checked off the main thread. */
    virtual void onSuccess(const std::string& srcUrl, const std::string& storagePath, const std::string& customId);

    /** The State value. */
    int32_t getState() const { return static_cast<int32_t>(m_state); }
    /** The patch list of the current reply; null when it could not be made. */
    Difflist* getRemoteManifest() const { return m_remoteManifest; }
    /** The patch root, ending with "/". */
    const std::string& getStoragePath() const { return m_storagePath; }
    /** The installed patch number. */
    int32_t getPatchVersion() const { return m_patchVersion; }
    /** The patch number that ships with the application. */
    int32_t getPatchMinVersion() const { return m_patchMinVersion; }
    /** At most this many file downloads are handed out at once. */
    int32_t getMaxConcurrentTask() const { return m_maxConcurrentTask; }
    /** Applies to this updater's queue; the downloader keeps the limit it was made with. */
    void setMaxConcurrentTask(int32_t max) { m_maxConcurrentTask = max; }
    void setVerifyCallback(const VerifyCallback& callback) { m_verifyCallback = callback; }
    void setVersionCompareHandle(const VersionCompareHandle& handle) { m_versionCompareHandle = handle; }
    /** Set by the launch: whether "repository/obb.repo.mapping" loaded. */
    void setExpansionMappingLoaded(bool loaded) { m_expansionMappingLoaded = loaded; }
    /** Whether the expansion-package mapping loaded; a query then needs no "&obb=true". */
    bool isExpansionMappingLoaded() const { return m_expansionMappingLoaded; }
    /** Queries url instead of "versionUrl" of the version files, also after a patch brings its own; empty goes
     *  back to the files' address. */
    void setVersionUrl(const std::string& url);
    /** The address the next query goes to. */
    const std::string& getVersionUrl() const { return m_versionUrl; }
    /** Whether the version service answered a query of this updater: a reply, or an HTTP status (an error or a
     *  redirect among them). False while nothing answered (no connection, no response). */
    bool hasServiceAnswered() const { return m_serviceAnswered; }
    /** Replaces the clock of the query's "t" (the system clock by default). */
    void setClock(Clock clock) { m_clock = std::move(clock); }

protected:
    /** Update entry values: no step is running, or one is (the busy mark). */
    static constexpr uint8_t kIdle = 0;
    static constexpr uint8_t kBusy = 2;
    /** Tries of the version query after the first. */
    static constexpr int32_t kVersionRetries = 3;

    /** Sends the version query (states 0 and 1 only). */
    void downloadVersion();
    /** Reads the reply file into the patch list and decides (state 3 only). */
    void parseVersion();
    /** Starts the local-file check of an available patch (state 4 only). */
    void startUpdate();
    /** Starts the run's downloads. */
    void batchDownload();
    /** Hands queued files to the downloader while fewer than the maximum run; ends the run when none is left. */
    void queueDownload();
    /** One file is in place and checked. */
    void fileSuccess(const std::string& unitId);
    /** One file failed; it is kept for a retry. */
    void fileError(const std::string& unitId, const std::string& message, int32_t errorCode, int32_t internalCode);
    /** Unpacks a downloaded archive off the main thread, then ends its file. */
    void decompressDownloadedZip(const std::string& unitId, const std::string& archivePath);
    /** Unpacks the archive into its own folder; entries that would land outside it, or on a link, fail it. */
    static bool decompress(const std::string& archivePath);
    /** Fetches the given units again (FAILED only). */
    void retryFailedUnits(const DownloadUnits& units);
    /** Every file of the run ended: the run fails or the patch is installed. */
    void onDownloadUnitsFinished();
    /** Moves the downloaded patch into its folder; the "@verify" step records it a second later. */
    void updateSucceed();
    /** Renames one file or folder of an installation; tests make it fail. */
    virtual bool moveFile(const std::string& from, const std::string& to);

    State m_state = State::NOT_QUERIED;
    uint8_t m_updateEntry = kIdle;
    int32_t m_versionRetries = kVersionRetries;
    /** A query that fails the same way in every round of retries is logged once, with its count at the end. */
    RepeatedLog m_noUrlLog;
    RepeatedLog m_queryFailedLog;
    int32_t m_maxConcurrentTask = 64;
    /** File downloads handed out and not yet ended. */
    int32_t m_runningTasks = 0;
    /** Set when the size of every file of the run is known. */
    bool m_totalEnabled = false;

private:
    // How an installation's move ended.
    enum class MoveResult
    {
        Moved,
        // The file-by-file move could not start; the temporary folder is as it was.
        NotStarted,
        // A move failed; everything moved so far went back.
        Failed,
    };

    void setStoragePath(const std::string& storagePath);
    // The query text with its switches ("?arch=…"), or empty when the texts do not fit the query buffer.
    std::string versionQueryText(const UpdaterChannelInfo& channel) const;
    // A failed try of the version query: another try while retries are left, else state FAILED and event 1.
    void versionQueryFailed(int errorCode, int errorCodeInternal, const std::string& message);
    // A query that cannot be sent at all: state FAILED and event 1 at once.
    void versionQueryRefused(const std::string& message);
    // Logs once when the query just sent is still unanswered after kQueryWaitSeconds.
    void watchVersionQuery();
    // The check's completion: takes over the units it found.
    void onCheckFinished(DownloadUnits units);
    // Totals of a run over the given units and the files already done.
    void computeRunTotals(const DownloadUnits& units);
    // Hands the next queued unit to the downloader.
    void startNextDownload();
    // The check of one downloaded file ended.
    void onFileVerified(const std::string& unitId, const std::string& path, const Manifest::Asset& asset, bool valid);
    // The patch cannot be installed as it is: one new check per run, then the run fails.
    void recheckOrFail(const char* reason);
    // The run ends in FAILED with event 9.
    void failRun();
    // Moves the temporary folder into destination, an existing destination set aside until the move succeeded.
    MoveResult moveTemporaryFolder(const std::string& destination);
    // The file-by-file road of moveTemporaryFolder; the marker goes last.
    MoveResult moveFileByFile(const std::string& destination);
    // The "@verify" step: records the installed patch and ends the run.
    void finishInstallation(const std::string& appVersion, const std::string& patch);
    // Registers the files of one patch description as mapping entries into folder.
    void registerPatchFiles(const UpdaterPatchInfo& info, const std::string& folder) const;
    // Posts one retryFromLua step, which keeps the updater alive until it runs.
    void postRetryFromLua();
    void retryFromLua();

    std::string m_eventName;
    std::shared_ptr<network::Downloader> m_downloader;
    std::string m_storagePath;
    std::string m_tempStoragePath;
    std::string m_versionReplyPath;
    std::string m_versionUrl;
    // The launch's setting; wins over the version files' address.
    std::string m_versionUrlOverride;
    std::string m_appVersion;
    int32_t m_patchVersion = 0;
    int32_t m_patchMinVersion = 0;
    bool m_forShenhe = false;
    bool m_forOBB = false;
    bool m_expansionMappingLoaded = false;
    bool m_initialized = false;
    bool m_plainHttpWarned = false;
    bool m_serviceAnswered = false;
    // Version queries sent; the wait check knows its own by it.
    int32_t m_queriesSent = 0;
    // retryFromLua steps queued and not yet gone.
    int32_t m_queuedRetries = 0;
    // Set by onLuaSuccess: the scripts' answer is final.
    bool m_answered = false;
    DownloadUnits m_downloadUnits;
    DownloadUnits m_failedUnits;
    // Unit ids not yet handed to the downloader; taken from the back.
    std::vector<std::string> m_queue;
    // Bytes per unit id, as last reported or as done.
    std::unordered_map<std::string, double> m_downloadedSize;
    float m_percent = 0.0f;
    float m_percentByFile = 0.0f;
    double m_totalSize = 0.0;
    double m_bytesToFetch = 0.0;
    int32_t m_totalFiles = 0;
    // Files of the run not yet ended.
    int32_t m_filesLeft = 0;
    // Files whose size counts in the total size.
    int32_t m_sizeCollected = 0;
    // The local-file check runs on a worker; it owns the patch list's states meanwhile.
    bool m_checking = false;
    // Files are moved and the "@verify" step is due.
    bool m_installing = false;
    // New checks this run has made for a patch that could not be installed.
    int32_t m_rechecks = 0;
    bool m_packagePlainHttpWarned = false;
    // queueDownload is on the stack; a nested call only asks it to look again.
    bool m_queueing = false;
    bool m_queueAgain = false;
    VerifyCallback m_verifyCallback;
    VersionCompareHandle m_versionCompareHandle;
    std::function<void()> m_completion;
    Clock m_clock;
    std::string m_key;
    Difflist* m_remoteManifest = nullptr;
};

} // namespace gx::update
