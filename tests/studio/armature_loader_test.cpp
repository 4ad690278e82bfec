// The asynchronous armature loader, driven frame by frame: batch progress, paths already listed, targets held while
// pending, sheet order, a failed thread start, destruction with loads pending, and main-thread reads of the
// registry while a file decodes. These tests also run under ThreadSanitizer.
#include "gx/studio/armature/armature_data_manager.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/studio/armature/internal/armature_loading.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/studio/armature_fixture.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/pump_until.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace studio {
namespace {

using namespace std::chrono_literals;

// Records each progress report with the frame it came in.
class ProgressTarget : public gx::Ref
{
public:
    // The counter is read through the pointer at each report, so it must outlive the target;
    // without one, each entry in frames is -1.
    explicit ProgressTarget(const int* frame = nullptr) : m_frame(frame) {}
    void onProgress(float progress)
    {
        reports.push_back(progress);
        frames.push_back(m_frame ? *m_frame : -1);
        // Runs after both lists are updated, so a callback that tears down the loader still leaves
        // this report recorded.
        if (onReport)
            onReport();
    }

    std::vector<float> reports;
    std::vector<int> frames;
    std::function<void()> onReport;

private:
    const int* m_frame;
};

// The cast turns a member pointer of the derived class into one of the base class. Calling it is
// valid only on an object that really is a ProgressTarget.
const LoadRequest::Selector kOnProgress = static_cast<LoadRequest::Selector>(&ProgressTarget::onProgress);

// Holds the loading thread before it decodes a held file, until the file is let go.
class DecodeGate
{
public:
    DecodeGate()
    {
        // The hook captures this, so it may not stay installed past the gate's lifetime; the
        // destructor takes it out.
        detail::setArmatureDecodeHook([this](const std::string& path) { enter(path); });
    }
    ~DecodeGate()
    {
        detail::setArmatureDecodeHook(nullptr);
        // The loading thread may still be inside enter(): it must leave before the members go.
        std::unique_lock<std::mutex> lock(m_mutex);
        // Emptying the set makes the condition in enter() true for a blocked thread. The wait
        // below then gives up the mutex, so that thread can erase its path and leave. With a path
        // still held, the destructor would never return.
        m_held.clear();
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_waiting.empty(); });
    }
    // Takes effect for a file that has not entered yet, so call it before the file is queued;
    // otherwise the loading thread may already be past the hook.
    void hold(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.insert(path);
    }
    void releaseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.clear();
        m_changed.notify_all();
    }
    // Returns false if the file has not arrived within 30 s. A path that is not held is never seen
    // here, because enter() inserts and erases it without letting go of the mutex in between.
    bool waitUntilHolding(const std::string& path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_waiting.count(path) != 0; });
    }

private:
    void enter(const std::string& path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The path is announced before the wait, so that waitUntilHolding() can tell that the
        // thread has really stopped at this file.
        m_waiting.insert(path);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_held.count(path) == 0; });
        m_waiting.erase(path);
        // This second signal is for the destructor, which waits for m_waiting to become empty.
        m_changed.notify_all();
    }

    // One mutex guards both sets, and one condition variable serves three different waits. That is
    // why each signal is notify_all: notify_one could wake a waiter whose condition has not
    // changed.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_held;
    std::set<std::string> m_waiting;
};

// Fails the way the std::thread constructor does when the system has no thread to give: a
// std::system_error with EAGAIN. The function it was handed is dropped without being run.
std::thread failingStarter(std::function<void()>)
{
    throw std::system_error(EAGAIN, std::generic_category(), "no thread");
}

class ArmatureLoaderTest : public gx::test::ArmatureFixture
{
protected:
    // The tests load hero.json from these directories. The files define the same armature names,
    // so a test that must know which file arrived looks at the file registration, not at the
    // armature.
    ArmatureLoaderTest() : ArmatureFixture({"a/", "b/", "c/", "d/"}) {}
    // Runs even when an ASSERT ends a test early, so a failing starter does not carry over to the
    // next test.
    void TearDown() override
    {
        ArmatureFixture::TearDown();
        detail::setLoadingThreadStarter(nullptr);
    }

    // One frame of the scheduler.
    void frame()
    {
        // Counted before the update, so a report made during the first frame is recorded with 1,
        // not 0.
        ++m_frame;
        gx::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    // Runs frames until done, at most 30 s (a loaded machine under ThreadSanitizer needs seconds for a batch).
    bool pumpUntil(const std::function<bool()>& done)
    {
        return gx::test::pumpUntil(gx::test::Pump{[this] { frame(); }, 30s}, done);
    }
    // The end-of-batch signal for tests whose requests have no selector and so produce no report
    // to wait for.
    bool collecting() const
    {
        return gx::Director::getInstance()->getScheduler()->isScheduled(
            static_cast<gx::ScheduleSelector>(&DataReaderHelper::collectLoadedFile), DataReaderHelper::getInstance());
    }
    // Target and selector go together: with a null target the selector is null as well.
    void queue(const std::string& path, ProgressTarget* target)
    {
        m_manager->addArmatureFileInfoAsync(path, target, target ? kOnProgress : nullptr);
    }

    int m_frame = 0;
};

TEST_F(ArmatureLoaderTest, ABatchReportsItsProgressOneFileAFrame)
{
    // Created with new, so the test holds one reference itself. Reference counts below are read
    // against that one, and the test must release it at the end.
    auto* target = new ProgressTarget(&m_frame);
    for (const char* path : {"a/hero.json", "b/hero.json", "c/hero.json"})
        queue(path, target);
    EXPECT_TRUE(target->reports.empty()) << "nothing is reported during the call";
    EXPECT_TRUE(collecting());
    EXPECT_EQ(3u, DataReaderHelper::getInstance()->getTotalCount());

    // An ASSERT, because the checks below index the first three frames and would run past the end
    // with fewer reports.
    ASSERT_TRUE(pumpUntil([&] { return target->reports.size() == 3; }));
    // Progress is files collected over files in the batch: 1/3 after the first, 2/3 after the
    // second, 3/3 after the last.
    EXPECT_EQ((std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f, 1.0f}), target->reports);
    EXPECT_LT(target->frames[0], target->frames[1]) << "one result a frame";
    EXPECT_LT(target->frames[1], target->frames[2]);
    EXPECT_FALSE(collecting()) << "the collector leaves when the batch is done";
    EXPECT_EQ(0u, DataReaderHelper::getInstance()->getPendingCount());
    // The total goes back to zero with the batch, so a later batch counts its share from its own
    // files only.
    EXPECT_EQ(0u, DataReaderHelper::getInstance()->getTotalCount());
    EXPECT_NE(nullptr, m_manager->getArmatureData("hero"));
    EXPECT_EQ((std::vector<std::string>{"hero", "sub"}), m_manager->getFileRegistration("b/hero.json").armatureNames);
    EXPECT_EQ(std::vector<std::string>{"c/hero.plist"}, m_manager->getFileRegistration("c/hero.json").plistFiles);
    EXPECT_NE(nullptr, gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hand.png"));
    EXPECT_EQ(1u, target->getReferenceCount()) << "each request gave its target back";

    // A path already listed, with no batch running, reports 1 at once and queues nothing.
    queue("a/hero.json", target);
    EXPECT_EQ(1.0f, target->reports.back());
    EXPECT_FALSE(collecting());
    target->release();
}

TEST_F(ArmatureLoaderTest, AListedPathReportsTheShareOfTheRunningBatch)
{
    // The gate is built and the hold placed before anything is queued, so the loading thread
    // cannot decode c/hero.json before it is held.
    DecodeGate gate;
    gate.hold("c/hero.json");
    auto* target = new ProgressTarget(&m_frame);
    for (const char* path : {"a/hero.json", "b/hero.json", "c/hero.json", "d/hero.json"})
        queue(path, target);
    // The batch stops here by itself: a and b can be collected, c is held and d waits behind it.
    ASSERT_TRUE(pumpUntil([&] { return target->reports.size() == 2; }));

    auto* late = new ProgressTarget();
    queue("a/hero.json", late);
    // Two of the four files are collected at this point, so the listed path reports 2/4 = 0.5 and
    // not 1.
    EXPECT_EQ(std::vector<float>{0.5f}, late->reports);
    EXPECT_EQ(1u, late->getReferenceCount()) << "not retained: nothing was queued";

    gate.releaseAll();
    // The late call did not enlarge the batch: four files still give four reports, and the last
    // one is 1.
    ASSERT_TRUE(pumpUntil([&] { return target->reports.size() == 4; }));
    EXPECT_EQ(1.0f, target->reports.back());
    late->release();
    target->release();
}

TEST_F(ArmatureLoaderTest, ATargetWithoutSelectorIsHeldUntilCollected)
{
    auto* target = new ProgressTarget();
    m_manager->addArmatureFileInfoAsync("a/hero.json", target, nullptr);
    // One reference is the test's own, the other belongs to the pending request, which keeps the
    // target alive even though nothing will be called on it.
    EXPECT_EQ(2u, target->getReferenceCount());
    // Without a selector no report comes, so the end is seen by the collector leaving the
    // scheduler.
    ASSERT_TRUE(pumpUntil([&] { return !collecting(); }));
    EXPECT_EQ(1u, target->getReferenceCount());
    EXPECT_TRUE(target->reports.empty());
    EXPECT_NE(nullptr, m_manager->getArmatureData("hero"));
    target->release();

    // No target at all is fine too.
    m_manager->addArmatureFileInfoAsync("b/hero.json", nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !collecting(); }));
    EXPECT_EQ((std::vector<std::string>{"hero", "sub"}), m_manager->getFileRegistration("b/hero.json").armatureNames);
}

TEST_F(ArmatureLoaderTest, TheGivenSheetComesBeforeTheListedOnes)
{
    m_files.write("own/own.plist", gx::test::heroPlist());
    m_files.write("own/own.png", gx::test::rgbaPng(8, 8, [](int, int) { return gx::Color4B::WHITE; }));
    // Auto-loading on (the last file operation), and a sheet given with the request.
    m_manager->addArmatureFileInfo("b/hero.json");
    auto* target = new ProgressTarget();
    // Called on the reader itself, so auto-loading stays as the load of b/hero.json left it. The
    // manager's overload with a sheet, used further down, loads with auto-loading off.
    DataReaderHelper::getInstance()->loadArmatureFileAsync("own/own.png", "own/own.plist", "a/hero.json", target,
                                                           kOnProgress);
    ASSERT_TRUE(pumpUntil([&] { return !target->reports.empty(); }));
    EXPECT_EQ((std::vector<std::string>{"own/own.plist", "a/hero.plist"}),
              m_manager->getFileRegistration("a/hero.json").plistFiles);
    target->release();

    // Through the manager the sheet is added at once and again when the data arrives.
    m_manager->addArmatureFileInfoAsync("own/own.png", "own/own.plist", "c/hero.json", nullptr, nullptr);
    EXPECT_EQ(std::vector<std::string>{"own/own.plist"}, m_manager->getFileRegistration("c/hero.json").plistFiles);
    ASSERT_TRUE(pumpUntil([&] { return !collecting(); }));
    EXPECT_EQ((std::vector<std::string>{"own/own.plist", "own/own.plist"}),
              m_manager->getFileRegistration("c/hero.json").plistFiles)
        << "auto-loading was off for it, so its own listed sheet is not loaded";
    // The registration lists own/own.plist twice, so the removal meets the same sheet a second
    // time after it has already been dropped.
    m_manager->removeArmatureFileInfo("c/hero.json");
    EXPECT_EQ(nullptr, gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"));
}

TEST_F(ArmatureLoaderTest, WithoutAThreadTheFileIsDecodedOnTheCallingThread)
{
    // Must be in place before the first request, since the thread is started from within that
    // call.
    detail::setLoadingThreadStarter(&failingStarter);
    gx::test::LogCapture log;
    auto* target = new ProgressTarget();
    queue("a/hero.json", target);
    // Can be checked without running a frame, because the failed start is logged during the
    // queueing call.
    EXPECT_NE(std::string::npos, log.text().find("cannot start the loading thread")) << log.text();
    EXPECT_EQ(nullptr, m_manager->getArmatureData("hero")) << "registered by the collector, as always";
    ASSERT_TRUE(pumpUntil([&] { return !target->reports.empty(); }));
    EXPECT_EQ(std::vector<float>{1.0f}, target->reports);
    EXPECT_NE(nullptr, m_manager->getArmatureData("hero"));

    // A later load tries the thread again.
    detail::setLoadingThreadStarter(nullptr);
    queue("b/hero.json", target);
    // The second report shows that one failed start does not leave the loader unable to take
    // further files.
    ASSERT_TRUE(pumpUntil([&] { return target->reports.size() == 2; }));
    target->release();
}

TEST_F(ArmatureLoaderTest, DestroyingWithLoadsPendingFreesThemAndStopsCollecting)
{
    std::vector<ProgressTarget*> targets;
    DecodeGate gate;
    gate.hold("a/hero.json");
    for (const char* path : {"a/hero.json", "b/hero.json", "c/hero.json", "d/hero.json"}) {
        targets.push_back(new ProgressTarget());
        queue(path, targets.back());
    }
    // With the thread known to be inside the first file, the other three are certain to be behind
    // it, so the destruction below always meets unfinished requests.
    ASSERT_TRUE(gate.waitUntilHolding("a/hero.json"));
    // Let go just before the end: the requests behind it are still queued or uncollected when the reader goes.
    gate.releaseAll();
    // Kept only as the key for the scheduler query and not dereferenced after the destruction.
    // collecting() would not do here, because it asks getInstance() again instead of naming the
    // old reader.
    DataReaderHelper* reader = DataReaderHelper::getInstance();
    ArmatureDataManager::destroyInstance();
    EXPECT_FALSE(gx::Director::getInstance()->getScheduler()->isScheduled(
        static_cast<gx::ScheduleSelector>(&DataReaderHelper::collectLoadedFile), reader));
    // No frame has run since the files were queued, so nothing can have been reported yet. These
    // frames would bring out a report that arrives late.
    for (int i = 0; i < 3; ++i)
        frame();
    for (ProgressTarget* target : targets) {
        EXPECT_TRUE(target->reports.empty());
        EXPECT_EQ(1u, target->getReferenceCount());
        target->release();
    }
    // m_manager still pointed at the destroyed manager, so it is fetched anew before use.
    m_manager = ArmatureDataManager::getInstance();
    EXPECT_EQ(nullptr, m_manager->getArmatureData("hero")) << "nothing of the dropped loads is registered";
}

TEST_F(ArmatureLoaderTest, AReportMayPurgeTheReader)
{
    auto* target = new ProgressTarget();
    // The callback runs inside the collector's call to onProgress, so the reader is destroyed
    // while its own method is still on the stack. After such a report the collector cannot rely on
    // its members.
    target->onReport = [] { ArmatureDataManager::destroyInstance(); };
    queue("a/hero.json", target);
    queue("b/hero.json", target);
    ASSERT_TRUE(pumpUntil([&] { return !target->reports.empty(); }));
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(1u, target->reports.size());
    // Both references are back: the one of the request being reported and the one of b/hero.json,
    // which was dropped without a report.
    EXPECT_EQ(1u, target->getReferenceCount());
    target->release();
    m_manager = ArmatureDataManager::getInstance();
}

TEST_F(ArmatureLoaderTest, TheRegistryIsReadWhileAnotherFileDecodes)
{
    // Loaded synchronously first, so the registry has entries to read from the very first pass of
    // the loop.
    m_manager->addArmatureFileInfo("a/hero.json");
    auto* target = new ProgressTarget();
    for (const char* path : {"b/hero.json", "c/hero.json", "d/hero.json"})
        queue(path, target);
    // What an armature does when it is made from loaded data, over and over, while the thread decodes.
    int reads = 0;
    // The condition is evaluated on the main thread between frames, so these reads overlap in time
    // with decoding on the loading thread, which is what ThreadSanitizer watches.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& entry : m_manager->getArmatureDatas()) {
            ArmatureData* armature = entry.second;
            armature->retain();
            for (const auto& bone : armature->boneDataMap) {
                BoneData* copy = BoneData::create();
                copy->copy(bone.second);
                // Copying a bone takes its own values but not its displays, so the copy's list is
                // empty and each copy counts. A sum above zero proves that the loop did some work.
                reads += copy->displayDataList.empty() ? 1 : 0;
            }
            armature->release();
        }
        // create() leaves each copy to the autorelease pool. Clearing it on every pass frees them,
        // instead of letting them pile up until the batch ends.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        return target->reports.size() == 3;
    }));
    EXPECT_GT(reads, 0);
    target->release();
}

TEST_F(ArmatureLoaderTest, OtherExtensionsAreDecodedByNothingButStillReport)
{
    // The content is a valid armature file, so only the extension can be the reason that nothing
    // is registered.
    m_files.write("a/hero.txt", gx::test::heroJson("1.2"));
    gx::test::LogCapture log;
    auto* target = new ProgressTarget();
    queue("a/hero.txt", target);
    // A file that yields no data still goes through the collector and counts as finished; a caller
    // waiting for the batch would otherwise wait forever.
    ASSERT_TRUE(pumpUntil([&] { return !target->reports.empty(); }));
    EXPECT_EQ(nullptr, m_manager->getArmatureData("hero"));
    EXPECT_NE(std::string::npos, log.text().find("no armature file extension")) << log.text();
    target->release();
}

} // namespace
} // namespace studio
