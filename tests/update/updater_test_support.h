#pragma once
// The update tests' fixtures: a resource root and a writable folder of their own with no stored version, and an
// updater over the loopback version service whose events are recorded.

#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/runtime/base/async_task_pool.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/director.h"
#include "gx/runtime/user_default.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/event_assets_manager_ex.h"
#include "gx/update/event_listener_assets_manager_ex.h"
#include "gx/update/updater_config.h"
#include "tests/files/file_test_support.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/patch_fixture.h"
#include "tests/support/settings_environment.h"
#include "tests/support/version_service.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gx::extension::test {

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
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot(m_root.path());
        FileUtils::getInstance()->setWritablePath(m_writable.path());
        forgetInstalledVersion();
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot("");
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        for (int frame = 0; !done(); ++frame) {
            if (std::chrono::steady_clock::now() > deadline || (maxFrames >= 0 && frame >= maxFrames))
                return false;
            m_time += dt;
            scheduler->update(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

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

} // namespace gx::extension::test
