/*
 * Exercises the pools that lend draw commands, vertices and indices to a thread. The pools sit in
 * a list shared by the whole process, so the fixture first takes every pool already in it and a
 * test then works on newly made ones. The tests follow a pool from acquire through retain and
 * release to its reset, which runs either inside release or later on the workers of
 * SkeletonWorkerPool. Trimming, the main thread's pool, growing storage and eight competing
 * threads are covered too.
 */
#include "gx/sinew/batch_thread_pool.h"

#include "gx/sinew/skeleton_worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using sinew::BatchThreadPool;

// Must differ from the main thread's hash: acquire goes by the hash it is given, and the main
// thread's own hash yields the main pool, which is not counted.
constexpr uint64_t kWorkerHash = 0x5eed;
// Made from a number, not from an object, so the tests pass it in and compare it but never read
// through it.
auto* const kOwner = reinterpret_cast<sinew::SkeletonRenderer*>(0x1000);

/** Holds every pool of the list, so a test starts with none free; gives them back at the end. */
class SinewBatchPool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The size is read once, before the first acquire, so the loop ends even if acquire were
        // to add pools. The assertion below then proves that none was added, meaning that every
        // known pool was free.
        for (size_t known = BatchThreadPool::pools().size(); known > 0; --known)
            m_held.push_back(BatchThreadPool::acquire(kWorkerHash, nullptr));
        ASSERT_EQ(BatchThreadPool::pools().size(), m_held.size());
    }
    void TearDown() override
    {
        // Passing true resets a pool before release returns. The wait afterwards lets resets
        // already queued on the workers finish, so the next SetUp finds those pools free.
        for (BatchThreadPool* pool : m_held)
            BatchThreadPool::release(pool, true);
        if (SkeletonWorkerPool* workers = SkeletonWorkerPool::getInstance())
            workers->waitForIdle();
    }

    static void expectEmptyAndFree(const BatchThreadPool* pool)
    {
        EXPECT_EQ(BatchThreadPool::kFree, pool->getUseCount());
        EXPECT_EQ(0u, pool->getCommandsUsed());
        EXPECT_EQ(0u, pool->getVerticesUsed());
        EXPECT_EQ(0u, pool->getTwoColorCommandsUsed());
        EXPECT_EQ(0u, pool->getTwoColorVerticesUsed());
        EXPECT_EQ(0, pool->getIndicesUsed());
        EXPECT_TRUE(pool->getPreparedCommands().empty());
        EXPECT_EQ(0u, pool->getThreadHash());
        EXPECT_EQ(nullptr, pool->getOwner());
    }

    // Uses some of every kind of storage, so that no counter checked by expectEmptyAndFree can
    // pass by having stayed at zero.
    static void fill(BatchThreadPool* pool)
    {
        pool->addPreparedCommand(pool->nextFreeCommand());
        pool->nextFreeTwoColorCommand();
        pool->allocateVertices(3);
        pool->allocateTwoColorVertices(4);
        pool->allocateIndices(6);
    }

    // One entry stands for one hold that TearDown gives back. A test that releases a pool itself
    // must keep it out of this list or take it off, or the pool would be released twice.
    std::vector<BatchThreadPool*> m_held;
};

TEST_F(SinewBatchPool, HoldsCountUntilTheLastReleaseResetsThePool)
{
    BatchThreadPool* pool = BatchThreadPool::acquire(kWorkerHash, kOwner);
    BatchThreadPool* other = BatchThreadPool::acquire(kWorkerHash, nullptr);
    m_held.push_back(other);
    ASSERT_NE(pool, other);
    EXPECT_EQ(1, pool->getUseCount());
    EXPECT_EQ(kWorkerHash, pool->getThreadHash());
    EXPECT_EQ(kOwner, pool->getOwner());
    // SetUp holds all older pools, so this one is new and shows the starting sizes.
    EXPECT_EQ(50u, pool->getCommandCount());
    EXPECT_EQ(500u, pool->getVertexCapacity());

    fill(pool);
    BatchThreadPool::retain(pool); // a frame draws it
    EXPECT_EQ(2, pool->getUseCount());
    // The count goes from 2 to 1 and nothing is reset. The second release drops the last hold and
    // resets at once, so the emptiness check needs no wait.
    BatchThreadPool::release(pool, true);
    EXPECT_EQ(1, pool->getUseCount());
    EXPECT_EQ(1u, pool->getCommandsUsed()) << "a pool still held keeps what it holds";

    BatchThreadPool::release(pool, true);
    expectEmptyAndFree(pool);
    // A free pool is taken again before any new one is made.
    const size_t count = BatchThreadPool::pools().size();
    // This check also takes a hold, which is why the pool joins m_held below.
    EXPECT_EQ(pool, BatchThreadPool::acquire(kWorkerHash, nullptr));
    EXPECT_EQ(count, BatchThreadPool::pools().size());
    m_held.push_back(pool);
}

TEST_F(SinewBatchPool, DeferredResetRunsOnTheWorkersUnlessAcquireClaimsThePoolFirst)
{
    SkeletonWorkerPool* workers = SkeletonWorkerPool::getInstance();
    ASSERT_NE(nullptr, workers);

    BatchThreadPool* pool = BatchThreadPool::acquire(kWorkerHash, kOwner);
    fill(pool);
    // Passing false leaves the reset to a worker, so the pool may be inspected only after
    // waitForIdle.
    BatchThreadPool::release(pool, false);
    workers->waitForIdle();
    expectEmptyAndFree(pool);

    // With every worker busy the reset waits; acquire claims the released pool and resets it itself.
    pool = BatchThreadPool::acquire(kWorkerHash, nullptr);
    fill(pool);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // Counts on four blocked tasks being enough to occupy all workers. With more workers than
    // that, the reset could run before the kReleased check below.
    for (int i = 0; i < 4; ++i)
        workers->enqueue([opened] { opened.wait(); });
    BatchThreadPool::release(pool, false);
    EXPECT_EQ(BatchThreadPool::kReleased, pool->getUseCount());
    EXPECT_EQ(pool, BatchThreadPool::acquire(kWorkerHash, kOwner));
    EXPECT_EQ(1, pool->getUseCount());
    EXPECT_EQ(0u, pool->getCommandsUsed());
    EXPECT_EQ(kOwner, pool->getOwner());
    // Has to come before waitForIdle, which would otherwise wait on tasks that are themselves
    // waiting for the gate. The queued reset now runs against a pool with a new holder and must
    // not touch it.
    gate.set_value();
    workers->waitForIdle();
    EXPECT_EQ(1, pool->getUseCount()) << "the late reset left the claimed pool alone";
    EXPECT_EQ(kOwner, pool->getOwner());
    m_held.push_back(pool);
}

TEST_F(SinewBatchPool, TrimDeletesIdlePoolsLastFirstDownToTen)
{
    while (m_held.size() < 14)
        m_held.push_back(BatchThreadPool::acquire(kWorkerHash, nullptr));
    // A copy, so the order can still be compared after trim has changed the list.
    const std::vector<BatchThreadPool*> before = BatchThreadPool::pools();
    BatchThreadPool* stillHeld = before.back();
    for (BatchThreadPool* pool : before) {
        if (pool != stillHeld)
            BatchThreadPool::release(pool, true);
    }
    // The other pools are already released and trim may delete them, so TearDown must not see them
    // again.
    m_held = {stillHeld};

    BatchThreadPool::trim(true);
    EXPECT_EQ(before, BatchThreadPool::pools()) << "nothing goes while thread drawing is on";

    BatchThreadPool::trim(false);
    // Of 14 pools, the last is held and is passed over. Those at positions 12, 11, 10 and 9 are
    // deleted, which leaves positions 0 to 8 plus the held one, ten in all.
    std::vector<BatchThreadPool*> expected(before.begin(), before.begin() + 9);
    expected.push_back(stillHeld);
    EXPECT_EQ(expected, BatchThreadPool::pools());
    EXPECT_EQ(1, stillHeld->getUseCount());
}

TEST_F(SinewBatchPool, TheMainThreadPoolIsHandedOutWithoutCounting)
{
    BatchThreadPool::createMainPool();
    BatchThreadPool* main = BatchThreadPool::getMainPool();
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(BatchThreadPool::currentThreadHash(), BatchThreadPool::getMainThreadHash());
    EXPECT_EQ(main, BatchThreadPool::acquire(BatchThreadPool::currentThreadHash(), kOwner));
    EXPECT_EQ(1000u, main->getCommandCount());
    EXPECT_EQ(10000u, main->getVertexCapacity());
    EXPECT_EQ(BatchThreadPool::kFree, main->getUseCount());

    fill(main);
    // Neither retain nor release has an effect on the main pool: the filled command survives a
    // release that would empty a worker's pool. Only resetMainPool clears it here.
    BatchThreadPool::retain(main);
    BatchThreadPool::release(main, true);
    EXPECT_EQ(1u, main->getCommandsUsed());
    BatchThreadPool::resetMainPool();
    expectEmptyAndFree(main);
    const std::vector<BatchThreadPool*> workerPools = BatchThreadPool::pools();
    EXPECT_TRUE(std::find(workerPools.begin(), workerPools.end(), main) == workerPools.end());
}

TEST_F(SinewBatchPool, GrowingStorageCarriesTheHandedOutCommandsAlong)
{
    BatchThreadPool* pool = BatchThreadPool::acquire(kWorkerHash, nullptr);
    m_held.push_back(pool);
    unsigned short attachmentIndices[] = {0, 1, 2};

    // Commands: all 50 handed out, the next one doubles the list plus one.
    gx::TrianglesCommand* first = pool->nextFreeCommand();
    for (int i = 1; i < 50; ++i)
        pool->nextFreeCommand();
    // The 51st command makes the list grow to 2 * 50 + 1 = 101. The pointer in first is used after
    // this, so growth must not move commands already handed out.
    pool->nextFreeCommand();
    EXPECT_EQ(101u, pool->getCommandCount());
    EXPECT_EQ(51u, pool->getCommandsUsed());

    gx::V3F_C4B_T2F* verts = pool->allocateVertices(400);
    verts[7].texCoords.u = 0.25f;
    unsigned short* indices = pool->allocateIndices(300);
    indices[5] = 77;
    first->init(0, 0u, nullptr, gx::BlendFunc(), {verts, attachmentIndices, 400, 3}, gx::Mat4::IDENTITY, 0);
    gx::TrianglesCommand* second = pool->nextFreeCommand();
    second->init(0, 0u, nullptr, gx::BlendFunc(), {verts + 10, indices + 3, 5, 6}, gx::Mat4::IDENTITY, 0);

    // 400 + 200 exceeds the capacity of 500, so the vertices move to larger storage and verts goes
    // stale. Commands pointing into the old storage are redirected: second began at offset 10,
    // which is now more - 390.
    gx::V3F_C4B_T2F* more = pool->allocateVertices(200);
    EXPECT_EQ(2u * (500 + 200) + 1, pool->getVertexCapacity());
    EXPECT_EQ(more - 400, first->getVertices());
    EXPECT_EQ(0.25f, first->getVertices()[7].texCoords.u);
    EXPECT_EQ(more - 390, second->getVertices());
    EXPECT_EQ(attachmentIndices, first->getIndices()) << "indices outside the pool stay";

    unsigned short* moreIndices = pool->allocateIndices(10);
    EXPECT_EQ(310, pool->getIndicesUsed());
    // moreIndices starts at offset 300 and second at offset 3, hence 297. The value written at
    // offset 5 is therefore second's element 2.
    EXPECT_EQ(moreIndices - 297, second->getIndices());
    EXPECT_EQ(77, second->getIndices()[2]);
    EXPECT_EQ(attachmentIndices, first->getIndices());

    // The two-colour side follows the same rules and clears the force-flush flag of each command it hands out.
    sinew::TwoColorTrianglesCommand* tinted = pool->nextFreeTwoColorCommand();
    tinted->setForceFlush(true);
    sinew::TwoColorVertex* tintedVerts = pool->allocateTwoColorVertices(500);
    tinted->init(0, nullptr, nullptr, gx::BlendFunc(), {tintedVerts + 2, moreIndices, 3, 3}, gx::Mat4::IDENTITY, 0);
    sinew::TwoColorVertex* tintedMore = pool->allocateTwoColorVertices(1);
    // The new vertex lies at offset 500 and the command starts at offset 2, so the distance is
    // 498.
    EXPECT_EQ(tintedMore - 498, tinted->getTriangles().verts);
    pool->deallocateTwoColorVertices(1);
    EXPECT_EQ(500u, pool->getTwoColorVerticesUsed());
    BatchThreadPool::release(pool, true);
    m_held.pop_back();
    EXPECT_FALSE(pool->nextFreeTwoColorCommand()->isForceFlush());
}

// Eight threads take and give back pools as fast as they can; each pool must come empty (reset once since its
// last holder) and stay untouched by others while held.
TEST_F(SinewBatchPool, ConcurrentUseNeverSharesAPoolAndResetsEachRelease)
{
    std::mutex holdersMutex;
    std::map<BatchThreadPool*, int> holders;
    std::atomic<int> faults{0};
    std::atomic<bool> stop{false};
    auto run = [&](int id) {
        std::mt19937 random(static_cast<unsigned>(id));
        while (!stop.load()) {
            BatchThreadPool* pool = BatchThreadPool::acquire(kWorkerHash + static_cast<uint64_t>(id), nullptr);
            {
                std::lock_guard<std::mutex> lock(holdersMutex);
                if (!holders.emplace(pool, id).second)
                    ++faults;
            }
            if (pool->getCommandsUsed() != 0 || !pool->getPreparedCommands().empty())
                ++faults;
            pool->addPreparedCommand(pool->nextFreeCommand());
            pool->allocateVertices(4);
            std::this_thread::yield();
            if (pool->getCommandsUsed() != 1 || pool->getPreparedCommands().size() != 1)
                ++faults;
            {
                // The entry goes before the release. Once released, the pool may be acquired by
                // another thread, whose emplace would then fail and count a fault that never
                // happened.
                std::lock_guard<std::mutex> lock(holdersMutex);
                holders.erase(pool);
            }
            // Mixes immediate and deferred resets, so acquire also meets pools whose reset is
            // still queued.
            BatchThreadPool::release(pool, random() % 2 == 0);
        }
    };
    // Made on the main thread first, as the director does.
    ASSERT_NE(nullptr, SkeletonWorkerPool::getInstance());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(run, i);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    // Joining the threads does not finish the resets they queued. Without this wait a pool could
    // still be in the released state when it is checked below.
    SkeletonWorkerPool::getInstance()->waitForIdle();

    EXPECT_EQ(0, faults.load());
    for (BatchThreadPool* pool : BatchThreadPool::pools()) {
        if (std::find(m_held.begin(), m_held.end(), pool) == m_held.end())
            expectEmptyAndFree(pool);
    }
}

} // namespace
