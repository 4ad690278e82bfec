#pragma once
// The update tests' fixtures: a resource root and a writable folder of their own with no stored version, and an
// updater over the loopback version service whose events are recorded.

#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/files/updater_codecs.h"
#include "gx/base/async_task_pool.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/services/user_default.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/event_assets_manager_ex.h"
#include "gx/update/event_listener_assets_manager_ex.h"
#include "gx/update/updater_config.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/patch_service.h"
#include "tests/support/patch_fixture.h"
#include "tests/support/scheduler_pump.h"
#include "tests/support/settings_environment.h"
#include "tests/support/version_service.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace gx::update::test {

using gx::test::TempDir;

/** Deletes the stored installed version and patch. */
inline void forgetInstalledVersion()
{
    UserDefault::getInstance()->deleteValueForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str());
    UserDefault::getInstance()->deleteValueForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str());
}

/** A property list holding the given "<key>…</key><…>" entries. */
inline std::string plistWith(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
           "</dict>\n</plist>\n";
}

/** A resource root and a writable directory of their own per test; the stored version is forgotten. */
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gx::test::openGameFolder(m_root.path(), m_writable.path());
        forgetInstalledVersion();
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        gx::test::closeGameFolder();
    }

    TempDir m_root;
    TempDir m_writable;
};

/** One updater event as a listener saw it, with the updater's state at that moment. */
struct SeenEvent
{
    int32_t code = 0;
    std::string assetId;
    std::string message;
    int32_t errorCode = 0;
    int32_t internalCode = 0;
    int32_t state = 0;
    /** Scheduler seconds the test had run when it came. */
    double time = 0.0;
};

/** Exposes the state machine's inner marks and steps to the tests, and can make installation moves fail. */
class UpdaterProbe : public AssetsManagerEx
{
public:
    using AssetsManagerEx::AssetsManagerEx;
    using AssetsManagerEx::decompress;
    using AssetsManagerEx::decompressDownloadedZip;
    using AssetsManagerEx::fileError;
    using AssetsManagerEx::fileSuccess;

    bool isBusy() const { return m_updateEntry != kIdle; }
    int32_t versionRetries() const { return m_versionRetries; }
    int32_t runningTasks() const { return m_runningTasks; }
    bool isTotalEnabled() const { return m_totalEnabled; }
    /** Puts the machine in a state, with or without the busy mark. */
    void force(int32_t state, bool busy)
    {
        m_state = static_cast<State>(state);
        m_updateEntry = busy ? kBusy : kIdle;
    }

    /** Installation moves whose number (from 1, counted from now) is listed fail without moving anything. */
    void failMoves(std::vector<int> numbers)
    {
        m_failingMoves = std::move(numbers);
        m_moves = 0;
        m_movedTo.clear();
        m_movedAfterMarker = false;
    }
    /** Installation moves asked for since failMoves. */
    int moves() const { return m_moves; }
    /** Where the moves that succeeded since failMoves went, in order. */
    const std::vector<std::string>& movedTo() const { return m_movedTo; }
    /** Whether a file was moved into a folder below the storage path that already held its marker "_rvd". */
    bool movedAfterMarker() const { return m_movedAfterMarker; }

protected:
    bool moveFile(const std::string& from, const std::string& to) override
    {
        ++m_moves;
        for (int number : m_failingMoves) {
            if (number == m_moves)
                return false;
        }
        const std::string& storage = getStoragePath();
        for (size_t slash = to.find('/', storage.size()); slash != std::string::npos; slash = to.find('/', slash + 1)) {
            const std::string marker = to.substr(0, slash + 1) + "_rvd";
            if (marker != to && ::access(marker.c_str(), F_OK) == 0)
                m_movedAfterMarker = true;
        }
        const bool moved = AssetsManagerEx::moveFile(from, to);
        if (moved)
            m_movedTo.push_back(to);
        return moved;
    }

private:
    std::vector<int> m_failingMoves;
    int m_moves = 0;
    std::vector<std::string> m_movedTo;
    bool m_movedAfterMarker = false;
};

/**
 * UpdaterTest with a loopback version service at m_service.url(), the director's dispatcher on, and updaters
 * whose events are recorded in m_events. Updaters made here are probes, released in TearDown.
 */
class UpdaterServiceTest : public UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        ASSERT_TRUE(m_server.isRunning());
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        m_dispatcherWasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
    }
    void TearDown() override
    {
        dropUpdaters();
        Director::getInstance()->getEventDispatcher()->setEnabled(m_dispatcherWasEnabled);
        UpdaterTest::TearDown();
    }

    /** Ends every updater made here (their downloads stop), forgets their events and the server's log. */
    void dropUpdaters()
    {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        for (EventListenerAssetsManagerEx* listener : m_listeners)
            dispatcher->removeEventListener(listener);
        m_listeners.clear();
        // Checks running on the workers post their completions, which hold their updater; then the queued steps and
        // the "@verify" timers go before the updaters are released.
        drainWorkers();
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        for (AssetsManagerEx* updater : m_updaters)
            scheduler->unscheduleAllForTarget(updater);
        scheduler->removeAllFunctionsToBePerformedInGxThread();
        for (AssetsManagerEx* updater : m_updaters)
            updater->release();
        m_updaters.clear();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // A query sent just before its updater went may still be reaching the server: let it land (and its
        // connection close) before the log is cleared, or it counts in the next case. Its connection may not even
        // be taken yet, so the server reads up to a connection made after it first.
        EXPECT_TRUE(m_server.settle());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_server.openConnections() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_events.clear();
        m_server.clearLog();
    }

    /** Writes "res/version.plist" with the given version URL and further entries. */
    void writeVersionPlist(const std::string& versionUrl, const std::string& entries = std::string())
    {
        m_root.write("res/version.plist", plistWith("<key>app_version</key><string>1.2.3</string>"
                                                    "<key>patch</key><string>3</string>"
                                                    "<key>versionUrl</key><string>" + versionUrl + "</string>" +
                                                    entries));
        FileUtils::getInstance()->purgeCachedEntries();
    }

    /** Records updater's events in m_events; updater is released in TearDown. */
    template <typename Updater>
    Updater* watch(Updater* updater)
    {
        updater->retain();
        m_updaters.push_back(updater);
        EventListenerAssetsManagerEx* listener =
            EventListenerAssetsManagerEx::create(updater, [this](EventAssetsManagerEx* event) {
                m_events.push_back({int32_t(event->getEventCode()), event->getAssetId(), event->getMessage(),
                                    event->getCURLECode(), event->getCURLMCode(),
                                    event->getAssetsManagerEx()->getState(), m_time});
            });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        m_listeners.push_back(listener);
        return updater;
    }

    /** A probe over "patch/" under the test key, the clock fixed at now; its events are recorded. */
    UpdaterProbe* makeUpdater(int64_t now = 1700000000)
    {
        auto* updater = new UpdaterProbe(m_writable.at("patch/"), gx::test::kTestUpdaterKey);
        updater->setClock([now] { return now; });
        watch(updater);
        updater->release();
        return updater;
    }

    /** The codes of the recorded events, progress (5) left out: how often it comes depends on the transfer. */
    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> seen;
        for (const SeenEvent& event : m_events) {
            if (event.code != int32_t(EventAssetsManagerEx::EventCode::PROGRESS_CHANGED))
                seen.push_back(event.code);
        }
        return seen;
    }
    /** The recorded events of a code. */
    std::vector<SeenEvent> eventsOf(int32_t code) const
    {
        std::vector<SeenEvent> found;
        for (const SeenEvent& event : m_events) {
            if (event.code == code)
                found.push_back(event);
        }
        return found;
    }

    /** Runs scheduler frames of dt seconds (m_time counts them) until done() holds; false after 20 s or after
     *  maxFrames frames. */
    bool pumpUntil(const std::function<bool()>& done, float dt = 0.0f, int maxFrames = -1)
    {
        gx::test::Pump pump = gx::test::schedulerPump(dt);
        pump.round = [this, dt, frame = pump.round] {
            m_time += dt;
            frame();
        };
        pump.maxRounds = maxFrames;
        return done() || gx::test::pumpUntil(pump, done);
    }
    /** Runs count scheduler frames, for checks that nothing more happens. */
    void pumpFrames(int count) { pumpUntil([] { return false; }, 0.0f, count); }

    /** Waits until the task pool's file and update workers have run everything queued so far; their completions
     *  are then queued on the scheduler. */
    static void drainWorkers()
    {
        std::atomic<int> done{0};
        for (const auto type : {AsyncTaskPool::TaskType::FILE_IO, AsyncTaskPool::TaskType::UPDATE})
            AsyncTaskPool::getInstance()->enqueue(type, nullptr, nullptr, [&done] { ++done; });
        while (done.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    /** Runs the queue until updater leaves QUERYING. */
    bool pumpUntilAnswered(const AssetsManagerEx* updater)
    {
        return pumpUntil([updater] { return updater->getState() != int32_t(AssetsManagerEx::State::QUERYING); });
    }

    gx::test::LoopbackHttpServer m_server;
    gx::test::VersionService m_service{m_server};
    std::vector<SeenEvent> m_events;
    /** Scheduler seconds pumped so far. */
    double m_time = 0.0;

private:
    std::vector<AssetsManagerEx*> m_updaters;
    std::vector<EventListenerAssetsManagerEx*> m_listeners;
    bool m_dispatcherWasEnabled = false;
};

/** A started program and the read end of its output. */
struct SpawnedProgram
{
    pid_t pid = 0;
    int output = -1;
};

/** Starts gx-patch-server with the arguments (after its name) and the test key in its environment; stream
 *  (STDOUT_FILENO or STDERR_FILENO) goes to the returned descriptor. No pid when it cannot start. */
inline SpawnedProgram spawnPatchServer(const std::vector<std::string>& arguments, int stream)
{
    SpawnedProgram program;
    int out[2];
    if (::pipe(out) != 0)
        return program;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], stream);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> environment{"GX_UPDATER_KEY=" + gx::test::kTestUpdaterKey};
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "GX_UPDATER_KEY=", 15) != 0)
            environment.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{"gx-patch-server"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&program.pid, GX_PATCH_SERVER_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
        program.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    program.output = out[0];
    return program;
}

/** One entry of a test archive; a link's bytes are its target. */
struct ZipEntry
{
    std::string name;
    std::string bytes;
    bool link = false;
};

/** A zip archive of the entries, made on Unix; links are marked in the entries' modes. */
inline void writeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        info.external_fa = uLong((entry.link ? (S_IFLNK | 0777) : (S_IFREG | 0644))) << 16;
        constexpr uLong kMadeByUnix = (3 << 8) | 20;
        ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, kMadeByUnix, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, entry.bytes.data(), unsigned(entry.bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// More than a frame of a run has any business taking: a run that loops shows up as a failure.
inline constexpr int kFrameCap = 4000;

inline std::string folderName(int32_t patch)
{
    return patchFolderNames(patch).at(patch);
}

/** A patch's res/version.plist: it replaces the bundle's, so it names the patch server too. */
inline std::string patchVersionPlist(int32_t patch)
{
    return plistWith("<key>app_version</key><string>1.2.4</string><key>patch</key><string>" +
                     std::to_string(patch) + "</string><key>versionUrl</key><string>" +
                     gx::test::kVersionUrlPlaceholder + "</string>");
}

/**
 * A bundle at patch 3 ("src/main.lua" and "res/version.plist" pointing at a patch server) and a patch server over
 * m_patchRoot at "/p" on the loopback server.
 */
class PatchServerTest : public UpdaterServiceTest
{
protected:
    using Code = EventAssetsManagerEx::EventCode;

    void SetUp() override
    {
        UpdaterServiceTest::SetUp();
        writeVersionPlist(m_patches.versionUrl());
        m_root.write("src/main.lua", "-- bundle main");
        FileUtils::getInstance()->purgeCachedEntries();
        m_bundleSearchPaths = FileUtils::getInstance()->getSearchPaths();
    }

    /** Puts patch n on the server: the files, and a res/version.plist naming plistPatch (n when unset). */
    void writePatch(int32_t n, const std::map<std::string, std::string>& files,
                    std::optional<int32_t> plistPatch = std::nullopt)
    {
        const std::string folder = std::to_string(n) + "/";
        for (const auto& [name, bytes] : files)
            m_patchRoot.write(folder + name, bytes);
        m_patchRoot.write(folder + "res/version.plist", patchVersionPlist(plistPatch.value_or(n)));
    }

    std::string storage() const { return m_writable.at("patch/"); }
    std::string folderOf(int32_t patch) const { return storage() + folderName(patch) + "/"; }

    /** Whether a run has ended (events 1, 3, 8, 9). */
    bool runEnded() const
    {
        for (const SeenEvent& event : m_events) {
            if (event.code == int32_t(Code::QUERY_FAILED) || event.code == int32_t(Code::NO_PATCH) ||
                event.code == int32_t(Code::PATCH_INSTALLED) || event.code == int32_t(Code::PATCH_FAILED))
                return true;
        }
        return false;
    }
    bool sawEvent(int32_t code, const std::string& assetId = std::string()) const
    {
        for (const SeenEvent& event : m_events) {
            if (event.code == code && (assetId.empty() || event.assetId == assetId))
                return true;
        }
        return false;
    }

    /** Asks and checks: update, then frames until the check has ended or the run did. */
    bool check(AssetsManagerEx* updater)
    {
        updater->update();
        return pumpUntil([this] { return sawEvent(int32_t(Code::STATUS_TEXT), "@check") || runEnded(); }, 0.0f,
                         kFrameCap);
    }
    /** Fetches and installs: update, then quarter-second frames until the run has ended. */
    bool fetch(AssetsManagerEx* updater)
    {
        updater->update();
        return pumpUntil([this] { return runEnded(); }, 0.25f, kFrameCap);
    }

    TempDir m_patchRoot;
    gx::test::PatchService m_patches{m_server, m_patchRoot.path(), gx::test::kTestUpdaterKey, "/p"};
    std::vector<std::string> m_bundleSearchPaths;
};

} // namespace gx::update::test
