/*
 * Tests the allocator in two layers, first PoolArenas objects private to one test, then the
 * process-wide MemoryPool with its per-thread caches, and ends with multi-threaded stress runs. A
 * request tries the small classes, the buddy arena, the large region and the system, in an order
 * that depends on its size and on what is full. Tests force the later stages by taking the whole
 * buddy arena first. They judge results by what describe reports and by the byte counters. The
 * process pool is shared by all tests here, so those tests compare counters with values read at
 * their start.
 */
#include "gx/base/memory_pool.h"

#include "gx/base/internal/pool_arenas.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set for GCC through its predefined macros and for Clang through __has_feature. It skips the huge
// request that must fail and the mapped-bytes check, and shortens the stress runs.
#define GX_TEST_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GX_TEST_SANITIZER 1
#endif
#endif

namespace gx {
namespace {

using detail::PoolArenas;
using detail::PoolBlockInfo;
using detail::PoolRegion;
using detail::PoolSizes;

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * 1024;

#if defined(GX_SYSTEM_ALLOCATOR)
// In this build the pool's counters are expected to stay still, so the expected differences in the
// shared test become 0.
constexpr bool kPoolCounts = false;
#else
constexpr bool kPoolCounts = true;
#endif

// A fresh pool for each test or table row, so that counters start at zero and block indexes are
// predictable.
std::unique_ptr<PoolArenas> defaultPool()
{
    return std::make_unique<PoolArenas>(PoolArenas::defaultSizes());
}

// Entry i of small is the number of blocks of 16 << i bytes, so {2, 2, 4, 4, 1} gives two of 16
// bytes and one of 256. The buddy arena has 1 << buddyTop bytes, so 10 means 1024. Zeros leave a
// region without blocks, and requests then fall through it.
PoolSizes tinySizes(std::array<uint32_t, 5> small, int buddyTop, uint32_t largeUnits, uint32_t largeUnitSize)
{
    PoolSizes sizes;
    sizes.smallBlocks = small;
    sizes.buddyTopLevel = buddyTop;
    sizes.largeUnits = largeUnits;
    sizes.largeUnitSize = largeUnitSize;
    return sizes;
}

// Regions are compared as text so that a failed expectation prints a name instead of a raw enum
// value.
const char* regionName(PoolRegion region)
{
    switch (region) {
    case PoolRegion::Small: return "small";
    case PoolRegion::Buddy: return "buddy";
    case PoolRegion::Large: return "large";
    case PoolRegion::System: return "system";
    }
    return "?";
}

void fill(void* block, size_t size, uint8_t value)
{
    std::memset(block, value, size);
}

// An empty block passes before its first byte is read. For the bytes 5A 5A 33 the comparison sets
// 5A 5A against 5A 33 and fails at the second pair.
bool holds(const void* block, size_t size, uint8_t value)
{
    auto p = static_cast<const uint8_t*>(block);
    // All bytes equal the first one when the block equals itself shifted by one.
    return size == 0 || (p[0] == value && std::memcmp(p, p + 1, size - 1) == 0);
}

TEST(PoolArenas, LevelOfTakesExactPowersOfTwo)
{
    struct Case {
        size_t value;
        int level;
    };
    // Zero and every value with more than one bit set have no level: 96 is 64 + 32, and SIZE_MAX
    // has all its bits set.
    const Case cases[] = {
        {0, -1}, {1, 0}, {2, 1}, {3, -1}, {64, 6}, {96, -1}, {size_t(1) << 40, 40}, {SIZE_MAX, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PoolArenas::levelOf(c.value), c.level) << c.value;
    }
}

TEST(PoolArenas, RoutesRequestsToRegionAndBlockSize)
{
    struct Case {
        size_t request;
        bool buddyExhausted;
        PoolRegion region;
        size_t blockSize;
    };
    // Buddy blocks hold a header beside the request, and the sum is rounded up to a power of two.
    // That is why 64 MB minus the header is the largest buddy request, and one byte more goes to
    // the system: the large region ends at 4 MB, which is 32 units of 128 KB. A system block is
    // reported with size 0.
    const Case cases[] = {
        {0, false, PoolRegion::Small, 16},
        {16, false, PoolRegion::Small, 16},
        {17, false, PoolRegion::Small, 32},
        {100, false, PoolRegion::Small, 128},
        {256, false, PoolRegion::Small, 256},
        {257, false, PoolRegion::Buddy, 512},
        {1000, false, PoolRegion::Buddy, 1024},
        {200000, false, PoolRegion::Buddy, 262144},
        {64 * kMiB - PoolArenas::kBuddyHeader, false, PoolRegion::Buddy, 64 * kMiB},
        {64 * kMiB - PoolArenas::kBuddyHeader + 1, false, PoolRegion::System, 0},
        {200000, true, PoolRegion::Large, 2 * 128 * kKiB},
        {128 * kKiB, true, PoolRegion::Large, 128 * kKiB},
        {4 * kMiB, true, PoolRegion::Large, 4 * kMiB},
        {4 * kMiB + 1, true, PoolRegion::System, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.request) + (c.buddyExhausted ? " (buddy full)" : ""));
        auto pool = defaultPool();
        void* whole = nullptr;
        if (c.buddyExhausted) {
            // One block covering the whole arena leaves it nothing to split, so a later request
            // over 256 bytes has to go elsewhere.
            whole = pool->allocate(64 * kMiB - PoolArenas::kBuddyHeader);
            ASSERT_EQ(pool->describe(whole).region, PoolRegion::Buddy);
        }
        void* block = pool->allocate(c.request);
        ASSERT_NE(block, nullptr);
        PoolBlockInfo info = pool->describe(block);
        EXPECT_STREQ(regionName(info.region), regionName(c.region));
        EXPECT_EQ(info.blockSize, c.blockSize);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << "blocks keep malloc's alignment";
        size_t counted = pool->smallBytesInUse() + pool->buddyBytesInUse() + pool->largeBytesInUse();
        // Counters add up whole blocks rather than requested bytes, so a 17-byte request adds 32
        // and the filler adds the full 64 MB, header included. A system block adds nothing.
        EXPECT_EQ(counted, c.blockSize + (whole ? 64 * kMiB : 0));
        pool->free(block);
        // The filler is null in the rows that leave the arena open, so this also relies on free
        // accepting null.
        pool->free(whole);
        EXPECT_EQ(pool->smallBytesInUse() + pool->buddyBytesInUse() + pool->largeBytesInUse(), 0u);
    }
}

TEST(PoolArenas, LargeRegionTakesRunsFirstFitAndFallsToSystem)
{
    auto pool = defaultPool();
    void* whole = pool->allocate(64 * kMiB - PoolArenas::kBuddyHeader);

    void* all = pool->allocate(4 * kMiB);
    EXPECT_EQ(pool->describe(all).region, PoolRegion::Large);
    // A set bit marks a free unit. The 4 MB request takes all 32, and the length of the run is
    // kept at its first unit.
    EXPECT_EQ(pool->largeFreeMask(), 0u);
    EXPECT_EQ(pool->largeRunLength(0), 32);
    void* next = pool->allocate(1);  // small classes still serve tiny requests
    EXPECT_EQ(pool->describe(next).region, PoolRegion::Small);
    // 300 bytes is above the 256-byte class, and the other two regions are full, which leaves only
    // the system.
    void* overflow = pool->allocate(300);
    EXPECT_EQ(pool->describe(overflow).region, PoolRegion::System);
    pool->free(all);
    EXPECT_EQ(pool->largeFreeMask(), 0xFFFFFFFFu);
    EXPECT_EQ(pool->largeRunLength(0), 0);

    // A freed run in the middle is reused by the first request that fits it.
    void* a = pool->allocate(128 * kKiB);
    // The three blocks sit at unit 0, units 1 to 3 and unit 4, so freeing the middle one leaves a
    // gap of three units with a neighbour on each side.
    void* b = pool->allocate(3 * 128 * kKiB);
    void* c = pool->allocate(128 * kKiB);
    EXPECT_EQ(pool->describe(b).index, 1);
    pool->free(b);
    void* d = pool->allocate(2 * 128 * kKiB);
    EXPECT_EQ(d, b);
    // Units 0, 1, 2 and 4 are in use, which is binary 10111 or 0x17. Unit 3 stays free because the
    // new run needed only two of the three.
    EXPECT_EQ(pool->largeFreeMask(), ~0x17u);
    EXPECT_EQ(pool->largeBytesInUse(), 4 * 128 * kKiB);
    for (void* p : {a, c, d, next, overflow, whole}) {
        pool->free(p);
    }
    EXPECT_EQ(pool->largeBytesInUse(), 0u);
    EXPECT_EQ(pool->largeFreeMask(), 0xFFFFFFFFu);
}

TEST(PoolArenas, SmallClassExhaustionGoesOneClassUpThenToBuddy)
{
    // Level 12 gives a buddy arena of 4096 bytes, enough for the two requests that overflow the
    // small classes. The large region is absent, so it cannot hide a wrong step.
    PoolArenas pool(tinySizes({2, 2, 4, 4, 1}, 12, 0, 0));
    std::vector<void*> blocks;
    struct Step {
        size_t request;
        PoolRegion region;
        size_t blockSize;
    };
    // The order matters, since each row depends on the blocks taken by the rows before it. In the
    // last row no higher small class exists, and 256 bytes plus a header no longer fit a 256-byte
    // buddy block, hence 512.
    const Step steps[] = {
        {16, PoolRegion::Small, 16}, {16, PoolRegion::Small, 16},
        {16, PoolRegion::Small, 32}, {16, PoolRegion::Small, 32},
        // The 64-byte class still has blocks, but a request never climbs two classes.
        {16, PoolRegion::Buddy, 64},
        {256, PoolRegion::Small, 256},
        {256, PoolRegion::Buddy, 512},
    };
    size_t small = 0;
    for (const Step& step : steps) {
        void* block = pool.allocate(step.request);
        PoolBlockInfo info = pool.describe(block);
        EXPECT_STREQ(regionName(info.region), regionName(step.region)) << "step " << blocks.size();
        EXPECT_EQ(info.blockSize, step.blockSize) << "step " << blocks.size();
        if (info.region == PoolRegion::Small) {
            // Only small blocks count here, at the size of the class that served them:
            // 16+16+32+32+256 = 352 at the end.
            small += info.blockSize;
        }
        EXPECT_EQ(pool.smallBytesInUse(), small);
        blocks.push_back(block);
    }
    EXPECT_EQ(pool.smallFreeCount(4), 0u);
    EXPECT_EQ(pool.smallFreeCount(5), 0u);
    EXPECT_EQ(pool.smallFreeCount(6), 4u);

    // A freed block goes back to its own class and is the next one handed out there.
    pool.free(blocks[2]);
    EXPECT_EQ(pool.smallBytesInUse(), small - 32);
    // This block served a 16-byte request from the 32-byte class. A 17-byte request belongs to
    // that class and gets it back, so the block went home by its own size and not by the size once
    // asked for.
    EXPECT_EQ(pool.allocate(17), blocks[2]);
    pool.free(blocks[2]);
    for (void* block : blocks) {
        // This one is already free, so it must be left out of the clean-up.
        if (block != blocks[2]) {
            pool.free(block);
        }
    }
    EXPECT_EQ(pool.smallBytesInUse(), 0u);
    EXPECT_EQ(pool.buddyBytesInUse(), 0u);
    EXPECT_EQ(pool.smallFreeCount(4), 2u);
    EXPECT_EQ(pool.smallFreeCount(5), 2u);
    EXPECT_EQ(pool.smallFreeCount(8), 1u);
}

TEST(PoolArenas, SmallHeadNeverRepeatsAfterReuse)
{
    // A pop that read the head before another thread popped and pushed the same block back
    // must fail its swap, so the head word has to differ even though the first block is the same.
    PoolArenas pool(tinySizes({4, 0, 0, 0, 0}, 0, 0, 0));
    void* a = pool.allocate(16);
    void* b = pool.allocate(16);
    // Freed in reverse, so that the first block ends on top of the list and the next pop returns
    // it.
    pool.free(b);
    pool.free(a);
    uint64_t seen = pool.smallHeadWord(4);
    // Each round is compared with the very first head word, not with the previous one, so a
    // counter that wrapped to its old value within the 300 rounds would fail too.
    for (int round = 0; round < 300; ++round) {
        void* first = pool.allocate(16);
        void* second = pool.allocate(16);
        ASSERT_EQ(first, a);
        // The order matters: the second block goes back first, leaving the list with the same
        // first block as at the start. The low 24 bits then match, and only the remaining bits can
        // tell the two states apart.
        pool.free(second);
        pool.free(first);
        uint64_t now = pool.smallHeadWord(4);
        ASSERT_EQ(now & 0xFFFFFF, seen & 0xFFFFFF) << "same first block";
        ASSERT_NE(now, seen) << "round " << round;
    }
    EXPECT_EQ(pool.smallFreeCount(4), 4u);
}

TEST(PoolArenas, BuddySplitsDownAndMergesBack)
{
    auto pool = defaultPool();
    const int top = pool->buddyTopLevel();
    // Level 26 is 1 << 26 bytes, or 64 MB.
    ASSERT_EQ(top, 26);

    // 100 bytes plus the header need 128, which is level 7. Every split from 64 MB down keeps the
    // left half and puts the right half, index 1, on its level's free list. Levels 7 to 25
    // therefore hold one free block each, and the top level holds none.
    void* block = pool->allocateBuddy(100, false);
    PoolBlockInfo info = pool->describe(block);
    EXPECT_EQ(info.level, 7);
    EXPECT_EQ(info.index, 0);
    EXPECT_EQ(pool->buddyBytesInUse(), 128u);
    EXPECT_TRUE(pool->buddyFreeList(top).empty());
    for (int level = 7; level < top; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(pool->buddyFreeList(level), std::vector<int32_t>{1});
        EXPECT_EQ(pool->buddyFreeCount(level), 1);
        // In the states checked by the buddy tests, this bit is set exactly while the right half
        // of the pair is on the free list.
        EXPECT_TRUE(pool->buddyPairBit(level, 0));
    }
    EXPECT_TRUE(pool->buddyFreeList(6).empty());

    // The block is a left half at every level and its right buddy is free each time, so a single
    // free merges 19 times, from level 7 up to 26.
    pool->freeBuddy(block);
    EXPECT_EQ(pool->buddyFreeList(top), std::vector<int32_t>{0});
    for (int level = PoolArenas::kBuddyMinLevel; level < top; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(pool->buddyFreeCount(level), 0);
        EXPECT_FALSE(pool->buddyPairBit(level, 0));
    }
    EXPECT_EQ(pool->buddyBytesInUse(), 0u);
}

TEST(PoolArenas, BuddyMergesOnlyWhenALeftHalfIsFreed)
{
    // An arena of 1024 bytes, which holds eight blocks of 128.
    PoolArenas pool(tinySizes({0, 0, 0, 0, 0}, 10, 0, 0));
    void* left = pool.allocateBuddy(100, false);
    void* right = pool.allocateBuddy(100, false);
    ASSERT_EQ(pool.describe(left).index, 0);
    ASSERT_EQ(pool.describe(right).index, 1);

    // Left freed while its right buddy is in use: pushed as it is.
    pool.freeBuddy(left);
    EXPECT_EQ(pool.buddyFreeList(7), std::vector<int32_t>{0});
    EXPECT_FALSE(pool.buddyPairBit(7, 0));
    // The right half afterwards: pushed too, without merging.
    pool.freeBuddy(right);
    EXPECT_EQ(pool.buddyFreeList(7), (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(pool.buddyPairBit(7, 0));
    EXPECT_EQ(pool.buddyFreeCount(10), 0);
    // All bytes are free although nothing merged: 128+128 at level 7, 256 at level 8 and 512 at
    // level 9.
    EXPECT_EQ(pool.buddyFreeBytes(), 1024u);

    // Taking both and freeing right first lets the left half merge all the way up.
    void* again1 = pool.allocateBuddy(100, false);
    void* again2 = pool.allocateBuddy(100, false);
    // The free list is last in, first out. The right half was freed last, so it is handed out
    // first.
    EXPECT_EQ(again1, right);
    EXPECT_EQ(again2, left);
    EXPECT_FALSE(pool.buddyPairBit(7, 0));
    // With the right half on the list first, freeing the left one finds its buddy free. The merged
    // block is again a left half with a free buddy, at 256 and then at 512 bytes, so the arena
    // becomes whole.
    pool.freeBuddy(right);
    pool.freeBuddy(left);
    EXPECT_EQ(pool.buddyFreeList(10), std::vector<int32_t>{0});
    EXPECT_EQ(pool.buddyFreeCount(7), 0);
    EXPECT_EQ(pool.buddyFreeCount(8), 0);
    EXPECT_EQ(pool.buddyFreeCount(9), 0);

    // Unlinking a right half from the middle of its list keeps the list sound.
    void* blocks[8];
    // Eight blocks fill the arena in address order, so blocks[i] is level 7 block i, and the odd
    // ones are right halves that are pushed without merging.
    for (void*& b : blocks) {
        b = pool.allocateBuddy(100, false);
    }
    for (int i : {1, 3, 5, 7}) {
        pool.freeBuddy(blocks[i]);
    }
    EXPECT_EQ(pool.buddyFreeList(7), (std::vector<int32_t>{7, 5, 3, 1}));
    pool.freeBuddy(blocks[2]);  // merges with 3 into level 8 block 1
    EXPECT_EQ(pool.buddyFreeList(7), (std::vector<int32_t>{7, 5, 1}));
    EXPECT_EQ(pool.buddyFreeList(8), std::vector<int32_t>{1});
    pool.freeBuddy(blocks[6]);  // merges with 7; level 8 block 3 is a right half, pushed as it is
    EXPECT_EQ(pool.buddyFreeList(8), (std::vector<int32_t>{3, 1}));
    pool.freeBuddy(blocks[4]);  // merges with 5, then with level 8 block 3
    EXPECT_EQ(pool.buddyFreeList(9), std::vector<int32_t>{1});
    pool.freeBuddy(blocks[0]);  // merges through every level up to the whole arena
    EXPECT_EQ(pool.buddyFreeList(10), std::vector<int32_t>{0});
    for (int level = 7; level < 10; ++level) {
        EXPECT_EQ(pool.buddyFreeCount(level), 0) << level;
    }
    EXPECT_EQ(pool.buddyFreeBytes(), 1024u);
}

TEST(PoolArenas, BuddyExhaustionFallsBackOnlyWhenAsked)
{
    PoolArenas pool(tinySizes({0, 0, 0, 0, 0}, 8, 0, 0));
    // Leaves room for the header, so the request fills the single 256-byte block exactly.
    void* whole = pool.allocateBuddy(256 - PoolArenas::kBuddyHeader, false);
    ASSERT_EQ(pool.describe(whole).region, PoolRegion::Buddy);
    // The flag decides what a full arena means: a null result here, a block from the system in the
    // next call.
    EXPECT_EQ(pool.allocateBuddy(1, false), nullptr);
    void* system = pool.allocateBuddy(1, true);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(pool.describe(system).region, PoolRegion::System);
    pool.freeBuddy(system);  // outside the arena: the system's free
    pool.freeBuddy(whole);
    EXPECT_EQ(pool.buddyFreeList(8), std::vector<int32_t>{0});
}

TEST(PoolArenas, ReallocateKeepsOrMovesBlocks)
{
    struct Case {
        const char* name;
        size_t first;
        size_t second;
        bool buddyExhausted;
        bool sameBlock;
        PoolRegion region;
        size_t blockSize;
        size_t keptBytes;
    };
    // The last column is the smaller of the two sizes, which is what must survive. A block stays
    // in place whenever the new size still fits it, even for size 0, and keeps its full block
    // size. In the row that grows inside the large region, 300000 bytes need three units of 128 KB
    // where 200000 needed two.
    const Case cases[] = {
        {"small to buddy", 64, 1000, false, false, PoolRegion::Buddy, 1024, 64},
        {"small to larger small", 20, 100, false, false, PoolRegion::Small, 128, 20},
        {"small shrink", 64, 10, false, true, PoolRegion::Small, 64, 10},
        {"small to zero", 64, 0, false, true, PoolRegion::Small, 64, 0},
        {"small within class", 33, 64, false, true, PoolRegion::Small, 64, 33},
        {"buddy grows", 1000, 5000, false, false, PoolRegion::Buddy, 8192, 1000},
        {"buddy shrink", 5000, 300, false, true, PoolRegion::Buddy, 8192, 300},
        {"buddy to zero", 5000, 0, false, true, PoolRegion::Buddy, 8192, 0},
        {"large grows", 200000, 300000, true, false, PoolRegion::Large, 3 * 128 * kKiB, 200000},
        {"large shrink", 300000, 1000, true, true, PoolRegion::Large, 3 * 128 * kKiB, 1000},
        {"large beyond region", 300000, 5 * kMiB, true, false, PoolRegion::System, 0, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pool = defaultPool();
        void* whole = c.buddyExhausted ? pool->allocate(64 * kMiB - PoolArenas::kBuddyHeader) : nullptr;
        void* block = pool->allocate(c.first);
        // Read before reallocating, because a block that moves has been released by the time the
        // counters are checked.
        size_t firstSize = pool->describe(block).blockSize;
        fill(block, c.first, 0x5A);
        void* moved = pool->reallocate(block, c.second);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved == block, c.sameBlock);
        PoolBlockInfo info = pool->describe(moved);
        EXPECT_STREQ(regionName(info.region), regionName(c.region));
        EXPECT_EQ(info.blockSize, c.blockSize);
        EXPECT_TRUE(holds(moved, c.keptBytes, 0x5A));
        size_t counted = pool->smallBytesInUse() + pool->buddyBytesInUse() + pool->largeBytesInUse();
        // The old block is released when the data moved.
        EXPECT_EQ(counted, (c.sameBlock ? firstSize : c.blockSize) + (whole ? 64 * kMiB : 0));
        pool->free(moved);
        pool->free(whole);
        EXPECT_EQ(pool->smallBytesInUse() + pool->buddyBytesInUse() + pool->largeBytesInUse(), 0u);
    }
}

TEST(PoolArenas, FailedReallocateLeavesTheBlock)
{
#if defined(GX_TEST_SANITIZER)
    GTEST_SKIP() << "the sanitizer's allocator aborts instead of failing huge requests";
#else
    auto pool = defaultPool();
    // One block from the small classes and one from the buddy arena, since each region has its own
    // way of growing a block.
    for (size_t first : {size_t(64), size_t(5000)}) {
        void* block = pool->allocate(first);
        fill(block, first, 0x33);
        size_t before = pool->smallBytesInUse() + pool->buddyBytesInUse();
        // No region and no system allocator can supply this much. As with the C realloc, failure
        // returns null and the caller still owns the old block. The second call uses that same
        // block, so it also depends on the first one having left it alone.
        EXPECT_EQ(pool->reallocate(block, SIZE_MAX / 2), nullptr);
        EXPECT_EQ(pool->reallocateOrSystem(block, SIZE_MAX / 2), nullptr);
        EXPECT_TRUE(holds(block, first, 0x33));
        EXPECT_EQ(pool->smallBytesInUse() + pool->buddyBytesInUse(), before);
        pool->free(block);
    }
#endif
}

TEST(PoolArenas, ReallocateOrSystemKeepsLargeBlocksOutOfTheSystem)
{
    auto pool = defaultPool();
    void* whole = pool->allocate(64 * kMiB - PoolArenas::kBuddyHeader);
    void* large = pool->allocate(200000);
    ASSERT_EQ(pool->describe(large).region, PoolRegion::Large);
    // The block covers units 0 and 1.
    fill(large, 200000, 0x77);

    EXPECT_EQ(pool->reallocateOrSystem(large, 100), large);
    // Three units cannot start at 0 while the old run is still held for copying, so the bytes move
    // to a new run and the first two units are released afterwards. The count ends at three units,
    // not five.
    void* moved = pool->reallocateOrSystem(large, 300000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, large);
    EXPECT_TRUE(holds(moved, 200000, 0x77));
    EXPECT_EQ(pool->largeBytesInUse(), 3 * 128 * kKiB);
    EXPECT_EQ(pool->largeRunLength(0), 0) << "the old run is returned";
    pool->free(moved);
    pool->free(whole);
    EXPECT_EQ(pool->largeBytesInUse(), 0u);
    EXPECT_EQ(pool->largeFreeMask(), 0xFFFFFFFFu);
}

TEST(PoolArenas, OrSystemVariantsSkipTheLargeRegion)
{
    auto pool = defaultPool();
    void* whole = pool->allocate(64 * kMiB - PoolArenas::kBuddyHeader);
    // The large region is empty and could hold two units for this request, but this variant goes
    // past it when the buddy arena is full.
    void* a = pool->allocateOrSystem(200000);
    EXPECT_EQ(pool->describe(a).region, PoolRegion::System);
    void* b = pool->allocateOrSystem(40);
    EXPECT_EQ(pool->describe(b).region, PoolRegion::Small);
    fill(b, 40, 0x11);
    // 4000 bytes outgrow the small classes and the buddy arena is full, so the 40 bytes are copied
    // to a system block and the small block is returned. The counter at zero below shows that.
    void* c = pool->reallocateOrSystem(b, 4000);
    EXPECT_EQ(pool->describe(c).region, PoolRegion::System);
    EXPECT_TRUE(holds(c, 40, 0x11));
    EXPECT_EQ(pool->largeBytesInUse(), 0u);
    EXPECT_EQ(pool->smallBytesInUse(), 0u);
    for (void* p : {a, c, whole}) {
        pool->free(p);
    }
}

TEST(PoolArenas, ForeignAndInteriorPointersAreHandledSafely)
{
    auto pool = defaultPool();
    void* small = pool->allocate(64);
    void* buddy = pool->allocate(1000);
    // Data that looks like a block header must not make an interior pointer pass for a block.
    std::memset(buddy, 0, 1000);
    *reinterpret_cast<int32_t*>(static_cast<char*>(buddy) + 48) = 6;
    // Called directly, because an ordinary request of this size would be served by the buddy
    // arena, which still has room.
    void* large = pool->allocateLarge(200000);
    size_t counted = pool->smallBytesInUse() + pool->buddyBytesInUse() + pool->largeBytesInUse();

    // Pointers into the middle of pool blocks are neither freed nor handed to the system.
    void* interior[] = {static_cast<char*>(small) + 8, static_cast<char*>(buddy) + 64,
                        static_cast<char*>(large) + 4096};
    for (void* p : interior) {
        // Here the System answer only means that no pool block starts at this address. The C
        // library never issued these pointers either and passing them on could crash it, so free
        // has to do nothing and both reallocate calls have to return null.
        EXPECT_EQ(pool->describe(p).region, PoolRegion::System);
        pool->free(p);
        EXPECT_EQ(pool->reallocate(p, 100000), nullptr);
        EXPECT_EQ(pool->reallocateOrSystem(p, 100000), nullptr);
    }
    EXPECT_EQ(pool->smallBytesInUse() + pool->buddyBytesInUse() + pool->largeBytesInUse(), counted);

    pool->free(nullptr);
    // A null block goes to the system even though a 32-byte pool block would fit 24 bytes.
    void* fromNull = pool->reallocate(nullptr, 24);
    EXPECT_EQ(pool->describe(fromNull).region, PoolRegion::System);
    pool->free(fromNull);
    // Freeing twice is caught for buddy and large blocks.
    pool->free(buddy);
    pool->free(large);
    // These second frees must change nothing. One whole block on the top list and a full mask show
    // that neither block was entered twice.
    pool->free(buddy);
    pool->free(large);
    EXPECT_EQ(pool->buddyFreeList(26), std::vector<int32_t>{0});
    EXPECT_EQ(pool->largeFreeMask(), 0xFFFFFFFFu);
    for (void* p : {small}) {
        pool->free(p);
    }
    EXPECT_EQ(pool->smallBytesInUse() + pool->buddyBytesInUse() + pool->largeBytesInUse(), 0u);
}

TEST(PoolArenas, CallocateZeroesAndRejectsOverflow)
{
    auto pool = defaultPool();
    // 96 bytes come from the 128-byte class, and so do the 3 * 32 bytes requested below, which
    // therefore reuse this block.
    void* dirty = pool->allocate(96);
    fill(dirty, 96, 0xEE);
    pool->free(dirty);
    void* zeroed = pool->callocate(3, 32);
    EXPECT_EQ(zeroed, dirty) << "the freed block is reused, so zeroing is visible";
    EXPECT_TRUE(holds(zeroed, 96, 0));
    pool->free(zeroed);
    // On a 64-bit system the product is 2^64, which wraps to 0. Without a check the call would
    // return the smallest block instead of failing. Both argument orders are tried because a check
    // might guard only one factor.
    EXPECT_EQ(pool->callocate(SIZE_MAX / 2 + 1, 2), nullptr);
    EXPECT_EQ(pool->callocate(2, SIZE_MAX / 2 + 1), nullptr);
    EXPECT_EQ(pool->smallBytesInUse(), 0u);
}

TEST(PoolArenas, UnavailableRegionsFallThrough)
{
    // With no blocks in any region, every request lands at the system, including size 0, which
    // must still give a usable pointer.
    PoolArenas pool(tinySizes({0, 0, 0, 0, 0}, 0, 0, 0));
    for (size_t size : {size_t(0), size_t(100), size_t(5000), size_t(300000)}) {
        void* block = pool.allocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(pool.describe(block).region, PoolRegion::System);
        block = pool.reallocate(block, size + 10);
        pool.free(block);
    }
}

TEST(MemoryPool, RoutesAndReleasesThroughTheProcessPool)
{
    // Runs before the first counters are read, so that they describe a pool that is set up.
    MemoryPool::initialize();
    size_t small = MemoryPool::smallBytesInUse();
    size_t buddy = MemoryPool::buddyBytesInUse();

    void* a = MemoryPool::allocate(17);
    void* b = MemoryPool::allocate(1000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MemoryPool::smallBytesInUse() - small, kPoolCounts ? 32u : 0u);
    EXPECT_EQ(MemoryPool::buddyBytesInUse() - buddy, kPoolCounts ? 1024u : 0u);
    fill(a, 17, 1);
    // 300 bytes no longer fit a small class, so the block moves to the buddy arena and the small
    // counter returns to its starting value.
    a = MemoryPool::reallocate(a, 300);
    EXPECT_TRUE(holds(a, 17, 1));
    EXPECT_EQ(MemoryPool::smallBytesInUse(), small);
    EXPECT_EQ(MemoryPool::reallocate(b, 0), b) << "shrinking to nothing keeps the block";
    MemoryPool::free(a);
    MemoryPool::free(b);
    EXPECT_EQ(MemoryPool::smallBytesInUse(), small);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);

    // A freed small block comes back to the same thread first.
    void* c = MemoryPool::allocate(48);
    MemoryPool::free(c);
    EXPECT_EQ(MemoryPool::smallBytesInUse(), small);
    // 4 * 12 is 48 again, so the request matches the block just freed, and zeroing has to work on
    // reused memory.
    void* d = MemoryPool::callocate(4, 12);
    if (kPoolCounts) {
        EXPECT_EQ(d, c);
    }
    EXPECT_TRUE(holds(d, 48, 0));
    EXPECT_EQ(MemoryPool::callocate(SIZE_MAX / 4, 8), nullptr);
    MemoryPool::free(d);

    void* e = MemoryPool::allocateOrSystem(100);
    e = MemoryPool::reallocateOrSystem(e, 2000);
    MemoryPool::free(e);
    EXPECT_EQ(MemoryPool::smallBytesInUse(), small);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);
}

#if !defined(GX_SYSTEM_ALLOCATOR)
// Thread caches sit between MemoryPool and the arenas: the routing, the block sizes and the counters
// must read as if every call went to the arenas.
TEST(MemoryPool, ThreadCachesKeepRoutingAndCounters)
{
    // Reaches the arenas below the caches, since MemoryPool itself has no call here that tells
    // where a block lives.
    PoolArenas& arenas = detail::processPoolArenas();
    struct Case {
        size_t request;
        PoolRegion region;
        size_t blockSize;
        size_t counted;  // by smallBytesInUse or buddyBytesInUse
    };
    const Case cases[] = {
        {0, PoolRegion::Small, 16, 16},          {17, PoolRegion::Small, 32, 32},
        {256, PoolRegion::Small, 256, 256},      {257, PoolRegion::Buddy, 512, 512},
        {1000, PoolRegion::Buddy, 1024, 1024},   {5000, PoolRegion::Buddy, 8192, 8192},
        {200000, PoolRegion::Buddy, 262144, 262144},
        {600000, PoolRegion::Buddy, 1048576, 1048576},
    };
    // Twice: the second round is served from what the first one left in this thread's cache.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.request) + " round " + std::to_string(round));
            size_t before = MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse();
            void* block = MemoryPool::allocate(c.request);
            // A block handed out from a thread's cache must look the same to the arenas as one
            // they served directly.
            PoolBlockInfo info = arenas.describe(block);
            EXPECT_STREQ(regionName(info.region), regionName(c.region));
            EXPECT_EQ(info.blockSize, c.blockSize);
            EXPECT_EQ(MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse(), before + c.counted);
            fill(block, c.request, 0x42);
            MemoryPool::free(block);
            // A block waiting in a cache counts as free, so the counters drop at once although the
            // arena has not received it back.
            EXPECT_EQ(MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse(), before);
        }
    }

    // Growing moves the bytes to a block of the new size and releases the old one, through the caches.
    struct Grow {
        size_t from;
        size_t to;
        bool same;
        size_t blockSize;
    };
    // 300000 bytes are more than 262144, so the last row ends in a 512 KB block. The rows marked
    // true shrink and stay in place.
    const Grow grows[] = {
        {64, 1000, false, 1024}, {20, 100, false, 128}, {64, 10, true, 64},
        {1000, 5000, false, 8192}, {5000, 300, true, 8192}, {200, 300000, false, 524288},
    };
    for (const Grow& g : grows) {
        SCOPED_TRACE(std::to_string(g.from) + " to " + std::to_string(g.to));
        size_t before = MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse();
        void* block = MemoryPool::allocate(g.from);
        fill(block, g.from, 0x6B);
        void* grown = MemoryPool::reallocate(block, g.to);
        EXPECT_EQ(grown == block, g.same);
        EXPECT_EQ(arenas.describe(grown).blockSize, g.blockSize);
        EXPECT_TRUE(holds(grown, std::min(g.from, g.to), 0x6B));
        // Only the new block may be counted: the old one has left the in-use total even if it
        // still waits in the cache.
        EXPECT_EQ(MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse(), before + g.blockSize);
        MemoryPool::free(grown);
        EXPECT_EQ(MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse(), before);
    }
}

TEST(MemoryPool, ASecondFreeOfACachedBlockIsRefused)
{
    // Three sizes, landing in buddy blocks of 1 KB, 128 KB and 1 MB.
    for (size_t size : {size_t(1000), size_t(100000), size_t(600000)}) {
        SCOPED_TRACE(size);
        size_t buddy = MemoryPool::buddyBytesInUse();
        void* block = MemoryPool::allocate(size);
        MemoryPool::free(block);
        // If this were accepted, the cache would hold one address twice and the counter would drop
        // below its start. The two allocations that follow would then both return that address.
        MemoryPool::free(block);
        EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);
        void* first = MemoryPool::allocate(size);
        void* second = MemoryPool::allocate(size);
        EXPECT_NE(first, second) << "one block handed out twice";
        EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy + 2 * detail::processPoolArenas().describe(first).blockSize);
        MemoryPool::free(first);
        MemoryPool::free(second);
    }
}

// Takes every free buddy block of level `from` and up out of the process arena, largest first.
std::vector<void*> drainBuddyArena(PoolArenas& arenas, int from)
{
    std::vector<void*> held;
    for (int level = arenas.buddyTopLevel(); level >= from; --level) {
        while (arenas.buddyFreeCount(level) > 0) {
            // The request fills a block of this level exactly and is made only while the level has
            // one, so nothing gets split. Going from the top down puts the largest block first in
            // the result. The blocks count as in use until the caller returns them with freeBuddy.
            held.push_back(arenas.allocateBuddy((size_t(1) << level) - PoolArenas::kBuddyHeader, false));
        }
    }
    return held;
}

// Take-backs run at most once a millisecond.
void waitForTakeBack()
{
    // Sleeps twice that interval, so that the next miss is allowed a take-back.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(MemoryPool, AnArenaMissTakesBackTheThreadsCachedBlocks)
{
    PoolArenas& arenas = detail::processPoolArenas();
    // Blocks cached by earlier tests would otherwise serve the requests below without reaching the
    // arena.
    detail::returnThreadCache();
    // Take every free block of 4 KB and up, so the arena can serve nothing of that size by itself.
    std::vector<void*> held = drainBuddyArena(arenas, 12);
    // The first block taken is the largest; back to the arena, to be split.
    ASSERT_FALSE(held.empty());
    // It has to be 8 KB or more, so that splitting it yields two 4 KB halves of one block.
    ASSERT_GE(arenas.describe(held.front()).level, 13);
    arenas.freeBuddy(held.front());
    held.erase(held.begin());
    // Two halves of one 8 KB block, then the right halves the split left free.
    void* left = MemoryPool::allocate(4096 - PoolArenas::kBuddyHeader);
    void* right = MemoryPool::allocate(4096 - PoolArenas::kBuddyHeader);
    ASSERT_EQ(arenas.describe(left).level, 12);
    // Adjacent indexes, with the left one even, make the two blocks buddies, so they can merge
    // later.
    ASSERT_EQ(arenas.describe(right).index, arenas.describe(left).index + 1);
    // Splitting the large block left right halves on the levels above. They are taken too, so an 8
    // KB request can succeed only through the two halves.
    std::vector<void*> more = drainBuddyArena(arenas, 13);
    held.insert(held.end(), more.begin(), more.end());
    size_t buddy = MemoryPool::buddyBytesInUse();

    // Both halves wait in this thread's cache; an 8 KB request gets them back, merged.
    MemoryPool::free(right);
    MemoryPool::free(left);
    // Both halves are already counted as free here, although the arena cannot use them yet.
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy - 8192);
    void* merged = MemoryPool::allocate(8192 - PoolArenas::kBuddyHeader);
    // A merged block starts where its left half did, so the address is the same while the level
    // rises from 12 to 13.
    EXPECT_EQ(merged, left);
    EXPECT_EQ(arenas.describe(merged).level, 13);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);

    MemoryPool::free(merged);
    // These go straight to the arena, because they were taken from it directly and not through the
    // thread's cache.
    for (void* block : held) {
        arenas.freeBuddy(block);
    }
}

// A 1 MB block freed by a thread waits in that thread's cache; when the arena has none left, another
// thread's request takes it back, and a thread's end gives back what its cache still holds.
TEST(MemoryPool, ThreadsTakeBackTheLargestBlocksOthersCache)
{
    PoolArenas& arenas = detail::processPoolArenas();
    constexpr size_t kRequest = 600000;
    size_t startBuddy = MemoryPool::buddyBytesInUse();

    std::mutex lock;
    std::condition_variable changed;
    void* parked = nullptr;
    bool release = false;
    // The thread has to stay alive after freeing, because ending would empty its cache into the
    // arena. It publishes the pointer only after the free, so the main thread cannot look before
    // the block is cached.
    std::thread sleeper([&] {
        void* block = MemoryPool::allocate(kRequest);
        MemoryPool::free(block);
        std::unique_lock<std::mutex> guard(lock);
        parked = block;
        changed.notify_all();
        // The predicate guards against spurious wake-ups and against a release that was set before
        // the wait began.
        changed.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return parked != nullptr; });
    }
    ASSERT_EQ(arenas.describe(parked).level, -1) << "held by the sleeping thread's cache, not in use";
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), startBuddy);

    detail::returnThreadCache();
    // A 1 MB block is level 20. With levels 19 and up emptied, the arena has none to give and no
    // larger block to split, so the request below must miss.
    std::vector<void*> held = drainBuddyArena(arenas, 19);
    size_t buddy = MemoryPool::buddyBytesInUse();
    waitForTakeBack();
    void* taken = MemoryPool::allocate(kRequest);
    // The same address proves that the block came out of the sleeping thread's cache while that
    // thread was still waiting.
    EXPECT_EQ(taken, parked);
    EXPECT_EQ(arenas.describe(taken).level, 20);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy + kMiB);

    // Now cached by this thread: a new thread takes it from here, caches it again and ends.
    MemoryPool::free(taken);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);
    waitForTakeBack();
    void* again = nullptr;
    // Joined at once, both to make the pointer readable and because the end of the thread is what
    // sends its cached block to the arena. The free count of 1 at level 20 below checks that.
    std::thread([&] {
        again = MemoryPool::allocate(kRequest);
        MemoryPool::free(again);
    }).join();
    EXPECT_EQ(again, parked);
    EXPECT_EQ(arenas.buddyFreeCount(20), 1);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);

    {
        // Set under the lock, so that the sleeping thread cannot miss the change between testing
        // the flag and starting to wait.
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    sleeper.join();
    for (void* block : held) {
        arenas.freeBuddy(block);
    }
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), startBuddy);
}

#endif

TEST(MemoryPool, FreesSystemBlocks)
{
    void* fromSystem = std::malloc(64);
    MemoryPool::free(fromSystem);  // a leak or a bad free here is reported by the sanitizer build
#if !defined(GX_TEST_SANITIZER)
    // A block this big is mapped on its own by the C library, so its release shows at once.
    constexpr size_t kBig = 40 * kMiB;
    // This field of the C library's statistics is the number of bytes in separately mapped blocks,
    // so it rises by at least 40 MB with the allocation and falls again once the block is really
    // released.
    size_t mappedBefore = mallinfo2().hblkhd;
    void* big = std::malloc(kBig);
    ASSERT_NE(big, nullptr);
    ASSERT_GE(mallinfo2().hblkhd, mappedBefore + kBig);
    MemoryPool::free(big);
    EXPECT_LT(mallinfo2().hblkhd, mappedBefore + kBig);
#endif
}

// ---- Stress: many threads allocating, growing, handing over and freeing stamped blocks.

struct StressBlock {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    uint8_t stamp = 0;
};

// Plain function pointers with a context, so that one workload can drive both the process pool,
// which needs no context, and a private PoolArenas passed through it.
struct StressApi {
    void* (*allocate)(void*, size_t);
    void* (*reallocate)(void*, void*, size_t);
    void (*free)(void*, void*);
    void* context;
};

// Weighted towards small blocks: 70 percent up to 256 bytes, 22 percent from 257 to 4256, 7
// percent from 4096 to 64095, and 1 percent from 64 KB to just under 364 KB. Zero is a possible
// size.
size_t stressSize(std::mt19937& rng)
{
    uint32_t pick = rng() % 100;
    if (pick < 70) {
        return rng() % 257;
    }
    if (pick < 92) {
        return 257 + rng() % 4000;
    }
    if (pick < 99) {
        return 4096 + rng() % 60000;
    }
    return 64 * kKiB + rng() % (300 * kKiB);
}

// Returns the number of damaged blocks seen by this thread.
int stressWorker(const StressApi& api, unsigned seed, int operations,
                 std::vector<std::atomic<StressBlock*>>& exchange)
{
    // A fixed seed repeats this thread's random choices, but thread timing still varies, and so
    // does what it finds in the exchange.
    std::mt19937 rng(seed);
    std::vector<StressBlock> live(48);
    int damaged = 0;
    auto stamp = [&](StressBlock& b) {
        // Setting the lowest bit keeps the stamp from being zero, so memory that was cleared by
        // mistake is noticed as damage.
        b.stamp = uint8_t(rng() | 1);
        std::memset(b.bytes, b.stamp, b.size);
    };
    auto check = [&](const StressBlock& b) {
        if (!holds(b.bytes, b.size, b.stamp)) {
            ++damaged;
        }
    };
    for (int op = 0; op < operations; ++op) {
        StressBlock& b = live[rng() % live.size()];
        // For a slot that holds a block, 3 in 10 turns resize it, 2 in 10 hand it over and 5 in 10
        // free it. An empty slot always allocates.
        uint32_t action = rng() % 10;
        if (!b.bytes) {
            b.size = stressSize(rng);
            b.bytes = static_cast<uint8_t*>(api.allocate(api.context, b.size));
            if (b.bytes) {
                stamp(b);
            }
        } else if (action < 3) {
            check(b);
            size_t size = stressSize(rng);
            auto* grown = static_cast<uint8_t*>(api.reallocate(api.context, b.bytes, size));
            // On failure the old block is still valid and keeps its size and stamp.
            if (grown) {
                b.bytes = grown;
                // Only the bytes common to both sizes are defined after the move, so the check
                // runs over the smaller size. The full new size is stored and stamped afterwards.
                b.size = std::min(b.size, size);
                check(b);
                b.size = size;
                stamp(b);
            }
        } else if (action < 5) {
            // Hand the block to whichever thread picks up this slot next.
            check(b);
            auto* mine = new StressBlock(b);
            // The release side publishes the stamped bytes and the record to the next taker, and
            // the acquire side makes the other thread's writes visible before its block is
            // checked. The swap hands each record to one thread only, which then deletes it.
            StressBlock* theirs = exchange[rng() % exchange.size()].exchange(mine, std::memory_order_acq_rel);
            if (theirs) {
                b = *theirs;
                delete theirs;
                check(b);
            } else {
                // The block now belongs to the exchange, so this slot must forget it or it would
                // be freed twice.
                b = StressBlock{};
            }
        } else {
            check(b);
            api.free(api.context, b.bytes);
            b = StressBlock{};
        }
    }
    for (StressBlock& b : live) {
        if (b.bytes) {
            check(b);
            api.free(api.context, b.bytes);
        }
    }
    return damaged;
}

int runStress(const StressApi& api, int operations)
{
    constexpr int kThreads = 8;
    std::vector<std::atomic<StressBlock*>> exchange(16);
    for (auto& slot : exchange) {
        slot.store(nullptr);
    }
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it. It also gives each
        // worker a different seed.
        threads.emplace_back([&, t] { damaged += stressWorker(api, 1234u + unsigned(t), operations, exchange); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Blocks nobody picked up still sit in the exchange. They are checked and freed after all
    // workers have ended, or the counters could not return to their starting values.
    for (auto& slot : exchange) {
        if (StressBlock* b = slot.load()) {
            if (!holds(b->bytes, b->size, b->stamp)) {
                ++damaged;
            }
            api.free(api.context, b->bytes);
            delete b;
        }
    }
    return damaged.load();
}

#if defined(GX_TEST_SANITIZER)
// A tenth of the normal count for each of the eight threads, since instrumented code runs much
// slower.
constexpr int kStressOperations = 20000;
#else
constexpr int kStressOperations = 200000;
#endif

TEST(MemoryPoolStress, ThreadsShareTheProcessPool)
{
    size_t small = MemoryPool::smallBytesInUse();
    size_t buddy = MemoryPool::buddyBytesInUse();
    size_t large = MemoryPool::largeBytesInUse();
    StressApi api{
        [](void*, size_t n) { return MemoryPool::allocate(n); },
        [](void*, void* p, size_t n) { return MemoryPool::reallocate(p, n); },
        [](void*, void* p) { MemoryPool::free(p); },
        nullptr,
    };
    // The workers are joined inside this call, so the counters below are read with no worker
    // running.
    EXPECT_EQ(runStress(api, kStressOperations), 0);
    // Every worker's cached blocks went back when it ended.
    EXPECT_EQ(MemoryPool::smallBytesInUse(), small);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);
    EXPECT_EQ(MemoryPool::largeBytesInUse(), large);
}

// One thread allocates, others free: their caches overflow into the arenas in batches, and nothing is
// lost or handed out twice.
TEST(MemoryPoolStress, BlocksFreedByOtherThreadsGoBackWhole)
{
    size_t small = MemoryPool::smallBytesInUse();
    size_t buddy = MemoryPool::buddyBytesInUse();
    // 20 rounds of two batches of 1500 make 60000 blocks that are freed by a thread other than the
    // one that allocated them.
    constexpr int kRounds = 20;
    constexpr int kBlocks = 1500;
    std::vector<StressBlock> handed[2];
    std::atomic<int> damaged{0};
    for (int round = 0; round < kRounds; ++round) {
        std::mt19937 rng{unsigned(round)};
        std::thread producer([&] {
            for (auto& batch : handed) {
                batch.clear();
                for (int i = 0; i < kBlocks; ++i) {
                    StressBlock b;
                    // About a quarter of the blocks are too big for the small classes, so both the
                    // small classes and the buddy arena receive blocks from foreign threads.
                    b.size = rng() % 4 == 0 ? 257 + rng() % 20000 : rng() % 257;
                    b.bytes = static_cast<uint8_t*>(MemoryPool::allocate(b.size));
                    b.stamp = uint8_t(i | 1);
                    std::memset(b.bytes, b.stamp, b.size);
                    batch.push_back(b);
                }
            }
        });
        // Joined before the consumers start, so the batches are complete and no longer change
        // while they are read without a lock.
        producer.join();
        std::vector<std::thread> consumers;
        for (auto& batch : handed) {
            consumers.emplace_back([&damaged, &batch] {
                for (const StressBlock& b : batch) {
                    damaged += holds(b.bytes, b.size, b.stamp) ? 0 : 1;
                    MemoryPool::free(b.bytes);
                }
            });
        }
        for (std::thread& consumer : consumers) {
            consumer.join();
        }
    }
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(MemoryPool::smallBytesInUse(), small);
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);
}

#if !defined(GX_SYSTEM_ALLOCATOR)
// Eight threads share four 1 MB blocks of the arena: the others live off the large region and the
// system, and their misses keep taking back the blocks the lucky ones cache between uses. No block
// may be handed to two threads, and all of them go back whole.
TEST(MemoryPoolStress, LargestBlocksMoveBetweenThreads)
{
    PoolArenas& arenas = detail::processPoolArenas();
    size_t buddy = MemoryPool::buddyBytesInUse();
    size_t large = MemoryPool::largeBytesInUse();
    detail::returnThreadCache();
    std::vector<void*> held;
    // Larger blocks are split on demand, so the loop ends only when the arena cannot produce
    // another 1 MB block.
    while (void* block = arenas.allocateBuddy(kMiB - PoolArenas::kBuddyHeader, false)) {
        held.push_back(block);
    }
    ASSERT_GE(held.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        arenas.freeBuddy(held.back());
        held.pop_back();
    }

    constexpr int kThreads = 8;
    std::atomic<int> moved{0};
    std::atomic<int> damaged{0};
    std::atomic<bool> stop{false};
    auto worker = [&](int t) {
        std::mt19937 rng(unsigned(77 + t));
        void* lastFreed = nullptr;
        std::vector<void*> small;
        for (uint32_t round = 1; !stop.load(std::memory_order_relaxed); ++round) {
            // From 600000 to 999999 bytes: too big for a 512 KB block and small enough for one of
            // 1 MB, so all threads compete for the same four blocks.
            size_t size = 600000 + rng() % 400000;
            auto* block = static_cast<uint8_t*>(MemoryPool::allocate(size));
            // A thread that keeps its cached block gets the same address again. A different
            // address inside the buddy arena is taken as a sign that blocks moved, while blocks
            // from the large region or the system are not counted.
            if (lastFreed && block != lastFreed && arenas.inBuddyArena(block)) {
                moved.fetch_add(1, std::memory_order_relaxed);
            }
            // Depends on thread and round, so two threads sharing a block would most likely write
            // different values.
            uint8_t stamp = uint8_t(t * 31 + round);
            std::memset(block, stamp, 64);
            // Stamping just the first and last 64 bytes keeps the rounds quick and still covers
            // both ends of the requested size.
            std::memset(block + size - 64, stamp, 64);
            // Some other work while the block is in use, and again while it waits in the cache.
            for (int i = 0; i < 16; ++i) {
                small.push_back(MemoryPool::allocate(rng() % 2000));
            }
            if (!holds(block, 64, stamp) || !holds(block + size - 64, 64, stamp)) {
                damaged.fetch_add(1, std::memory_order_relaxed);
            }
            MemoryPool::free(block);
            lastFreed = block;
            for (void* p : small) {
                MemoryPool::free(p);
            }
            small.clear();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(worker, t);
    }
    // Take-backs run once a millisecond: a few dozen moves take some tens of milliseconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Stops early once enough moves are seen. The test requires only one, so a slow machine that
    // reaches the deadline can still pass.
    while (moved.load() < 40 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_GT(moved.load(), 0);
    EXPECT_EQ(damaged.load(), 0);
    // Returned only now, because giving them back earlier would have ended the shortage the
    // workers need.
    for (void* block : held) {
        arenas.freeBuddy(block);
    }
    EXPECT_EQ(MemoryPool::buddyBytesInUse(), buddy);
    EXPECT_EQ(MemoryPool::largeBytesInUse(), large);
}
#endif

TEST(MemoryPoolStress, ThreadsExhaustTinyArenas)
{
    // Eight workers with 48 slots each can hold 384 blocks, but there are only 224 small ones, a
    // 64 KB buddy arena and eight large units of 16 KB. The regions run out again and again, and
    // the fallbacks between them are used under contention.
    PoolSizes sizes = tinySizes({64, 64, 48, 32, 16}, 16, 8, 16 * kKiB);
    PoolArenas pool(sizes);
    StressApi api{
        [](void* c, size_t n) { return static_cast<PoolArenas*>(c)->allocate(n); },
        [](void* c, void* p, size_t n) { return static_cast<PoolArenas*>(c)->reallocate(p, n); },
        [](void* c, void* p) { static_cast<PoolArenas*>(c)->free(p); },
        &pool,
    };
    EXPECT_EQ(runStress(api, kStressOperations), 0);

    // Nothing was lost: every block of every region is free again.
    EXPECT_EQ(pool.smallBytesInUse(), 0u);
    EXPECT_EQ(pool.buddyBytesInUse(), 0u);
    EXPECT_EQ(pool.largeBytesInUse(), 0u);
    for (int level = PoolArenas::kSmallMinLevel; level <= PoolArenas::kSmallMaxLevel; ++level) {
        // Each class must have exactly its original number of blocks, which also catches a block
        // returned to the wrong class.
        EXPECT_EQ(pool.smallFreeCount(level), sizes.smallBlocks[level - PoolArenas::kSmallMinLevel]) << level;
    }
    // Compares bytes and not the top-level list, because a right half freed after its left buddy
    // does not merge, so the free arena may remain in pieces.
    EXPECT_EQ(pool.buddyFreeBytes(), size_t(1) << 16);
    // Eight units, so eight set bits.
    EXPECT_EQ(pool.largeFreeMask(), 0xFFu);
}

}  // namespace
}  // namespace gx
