#pragma once
// The memory pool's three regions (small classes, buddy arena, large units) and the routing between them.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gx::detail {

// Which part of the process a block came from.
enum class PoolRegion { System, Small, Buddy, Large };

// What the pool knows about a block address (blockSize is 0 for system blocks and foreign pointers).
struct PoolBlockInfo {
    PoolRegion region = PoolRegion::System;
    size_t blockSize = 0;
    size_t usableSize = 0;
    int level = -1;
    int64_t index = -1;
};

// Region sizes; the process-wide pool uses defaultSizes(), tests use tiny ones so exhaustion is cheap.
struct PoolSizes {
    // Blocks of 16, 32, 64, 128 and 256 bytes.
    std::array<uint32_t, 5> smallBlocks{};
    // The buddy arena is 2^buddyTopLevel bytes (6..30; 0 for no arena).
    int buddyTopLevel = 0;
    // Large region: up to 32 units of a power-of-two size.
    uint32_t largeUnits = 0;
    uint32_t largeUnitSize = 0;
};

// One instance of the pool: the small classes, the buddy arena and the large region, each carved once from the system.
class PoolArenas {
public:
    static constexpr int kSmallMinLevel = 4;
    static constexpr int kSmallMaxLevel = 8;
    static constexpr int kSmallClassCount = kSmallMaxLevel - kSmallMinLevel + 1;
    static constexpr size_t kSmallMaxSize = size_t(1) << kSmallMaxLevel;
    static constexpr int kBuddyMinLevel = 6;
    static constexpr int kBuddyMaxTopLevel = 30;
    // The level word sits at the block start; data starts 16 bytes in, keeping malloc's alignment.
    static constexpr size_t kBuddyHeader = 16;
    static constexpr uint32_t kLargeMaxUnits = 32;

    // 15 MB of small blocks, a 64 MB buddy arena and 32 large units of 128 KB.
    static PoolSizes defaultSizes();

    // Carves the regions; a region the system cannot supply stays empty and requests fall through it.
    explicit PoolArenas(const PoolSizes& sizes);
    ~PoolArenas();
    PoolArenas(const PoolArenas&) = delete;
    PoolArenas& operator=(const PoolArenas&) = delete;

    // Small classes, then buddy, then large, then the system.
    void* allocate(size_t size);
    // Null when count x size overflows; otherwise a zeroed block.
    void* callocate(size_t count, size_t size);
    // Keeps the block when it is big enough; on failure returns null and leaves the block as it was.
    void* reallocate(void* block, size_t size);
    // Accepts blocks of every region, system blocks and null.
    void free(void* block);
    // Small classes, then buddy, then the system; never the large region.
    void* allocateOrSystem(size_t size);
    // As reallocate, but new blocks come from the small classes, the buddy arena or the system.
    void* reallocateOrSystem(void* block, size_t size);

    // Pops the class of size, or the class above it; null when both are empty.
    void* allocateSmall(size_t size);
    // Takes up to maxCount blocks of one class (level 4..8), never-used ones first and those side
    // by side, so one thread's blocks do not share cache lines with another's. Counts them as in use.
    uint32_t popSmallBatch(int level, void** outBlocks, uint32_t maxCount);
    // Puts a small-arena block back on its class and stops counting it.
    void freeSmall(void* block);
    // Puts count blocks of class level (block starts, as popSmallBatch hands them out) back with one
    // swap, the first on top, and stops counting them.
    void freeSmallBatch(int level, void* const* blocks, uint32_t count);
    // Grows a small-arena block; null (block kept) when nothing bigger is free.
    void* reallocateSmall(void* block, size_t size);
    // A buddy block with room for size bytes; with fallback the system serves what the arena cannot.
    void* allocateBuddy(size_t size, bool systemFallback);
    // Returns a buddy block to its level, merging with free right halves; other pointers go to the system.
    void freeBuddy(void* block);
    // A run of large units for size bytes, else a system block.
    void* allocateLarge(size_t size);
    // Returns a large run to the free mask.
    void freeLarge(void* block);

    // An exact power of two to its exponent; -1 for anything else.
    static int levelOf(size_t value);
    // Level 4..8 of the small class serving size (size <= 256).
    static int smallLevelFor(size_t size) { return size <= 16 ? kSmallMinLevel : ceilLog2(size); }
    // Level of the buddy block serving size (at least 6; above the arena's top when it cannot).
    static int buddyLevelFor(size_t size)
    {
        int level = ceilLog2(size + kBuddyHeader);
        return level < kBuddyMinLevel ? kBuddyMinLevel : level;
    }
    static int ceilLog2(size_t value)
    {
        return value <= 1 ? 0 : 64 - __builtin_clzll(static_cast<unsigned long long>(value - 1));
    }

    // Where a block lives and how big it is; foreign pointers inside an arena report System.
    PoolBlockInfo describe(const void* block) const;
    // Level 4..8 of the small class holding block, or -1 when it is not a small-arena block start.
    int smallLevelOf(const void* block) const
    {
        const SmallClass* cls = smallClassOf(block);
        return cls ? int(cls->shift) : -1;
    }
    // True when block lies inside the small arena.
    bool inSmallArena(const void* block) const
    {
        auto a = reinterpret_cast<uintptr_t>(block);
        return a >= reinterpret_cast<uintptr_t>(m_smallStart) && a < reinterpret_cast<uintptr_t>(m_smallEnd);
    }
    // The small arena's first byte and size, and the first block of class level (4..8).
    const uint8_t* smallArenaStart() const { return m_smallStart; }
    size_t smallArenaBytes() const { return size_t(m_smallEnd - m_smallStart); }
    const uint8_t* smallClassBase(int level) const { return m_small[level - kSmallMinLevel].base; }
    // True when block lies inside the buddy arena.
    bool inBuddyArena(const void* block) const
    {
        auto a = reinterpret_cast<uintptr_t>(block);
        return a >= reinterpret_cast<uintptr_t>(m_buddyStart) && a < reinterpret_cast<uintptr_t>(m_buddyEnd);
    }

    // Fourth header word of a buddy block: in use, on a free list, or held by a thread's cache
    // (still in use for the arena, but a second free of it must be refused).
    static constexpr int32_t kBuddyUsed = 0x47784255;
    static constexpr int32_t kBuddyFree = 0x47784246;
    static constexpr int32_t kBuddyHeld = 0x47784248;
    // Level of the buddy block whose data starts at block and whose mark is mark; -1 for anything
    // else (interior pointers, blocks with another mark, addresses outside the arena).
    int buddyLevelOf(const void* block, int32_t mark = kBuddyUsed) const
    {
        if (!inBuddyArena(block)) {
            return -1;
        }
        size_t offset = size_t(static_cast<const uint8_t*>(block) - m_buddyStart) - kBuddyHeader;
        // Below the header the subtraction wraps, which the alignment test rejects.
        if (offset & ((size_t(1) << kBuddyMinLevel) - 1)) {
            return -1;
        }
        auto header = reinterpret_cast<const int32_t*>(static_cast<const uint8_t*>(block) - kBuddyHeader);
        int level = header[0];
        if (level < kBuddyMinLevel || level > m_buddyTop || (offset & ((size_t(1) << level) - 1)) ||
            header[3] != mark) {
            return -1;
        }
        return level;
    }
    // Index of a buddy block within its level (odd for a right half).
    size_t buddyIndexOf(const void* block, int level) const
    {
        return size_t(static_cast<const uint8_t*>(block) - kBuddyHeader - m_buddyStart) >> level;
    }
    // Changes the mark of a buddy block the caller owns.
    static void setBuddyMark(void* block, int32_t mark)
    {
        reinterpret_cast<int32_t*>(static_cast<uint8_t*>(block) - kBuddyHeader)[3] = mark;
    }

    size_t smallBytesInUse() const { return m_smallInUse.load(std::memory_order_relaxed); }
    size_t buddyBytesInUse() const { return m_buddyInUse.load(std::memory_order_relaxed); }
    size_t largeBytesInUse() const { return m_largeInUse.load(std::memory_order_relaxed); }

    // Inspection for tests and statistics. Buddy figures take their level's lock; small-class
    // figures are exact only while no other thread uses the pool.
    uint32_t smallFreeCount(int level) const;
    uint64_t smallHeadWord(int level) const;
    int buddyTopLevel() const { return m_buddyTop; }
    int32_t buddyFreeCount(int level) const;
    std::vector<int32_t> buddyFreeList(int level) const;
    bool buddyPairBit(int level, int32_t pair) const;
    size_t buddyFreeBytes() const;
    uint32_t largeFreeMask() const { return m_largeMask.load(std::memory_order_relaxed); }
    uint8_t largeRunLength(uint32_t unit) const;

private:
    // Head word of a small class:
    //   bits 63..32  version, advanced by every successful push and pop, so a pop that read a
    //                stale next index fails its swap until 2^32 changes have passed
    //   bits 31..24  zero
    //   bits 23..0   index of the first free block; kSmallEmpty when the list is empty
    // A free block holds the index of the next free block in its first 32-bit word.
    // Blocks [fresh, count) have never been handed out; they are taken in address order
    // once the list runs dry, so the arena's pages are touched only when needed.
    // The list words change all the time; they live on their own cache lines, away from the
    // class layout that every free reads.
    struct alignas(64) SmallList {
        std::atomic<uint64_t> head{0};
        std::atomic<uint32_t> fresh{0};
    };
    struct SmallClass {
        uint8_t* base = nullptr;
        uint32_t count = 0;
        uint32_t shift = 0;
    };

    // One level of the buddy arena, on its own cache line; everything in it is guarded by lock.
    // The head is atomic only so a search may skip an empty level without taking its lock.
    struct alignas(64) BuddyLevel {
        mutable std::mutex lock;
        std::atomic<int32_t> head{-1};
        int32_t freeCount = 0;
        std::unique_ptr<uint8_t[]> pairBits;
    };

    SmallList& listOf(const SmallClass& cls) { return m_smallLists[cls.shift - kSmallMinLevel]; }
    const SmallList& listOf(const SmallClass& cls) const { return m_smallLists[cls.shift - kSmallMinLevel]; }
    void pushSmall(const SmallClass& cls, uint8_t* block);
    void* popSmallClass(const SmallClass& cls);
    uint32_t popSmallChain(const SmallClass& cls, void** outBlocks, uint32_t maxCount);
    // Inline: every free of the process asks it.
    const SmallClass* smallClassOf(const void* block) const
    {
        if (!inSmallArena(block)) {
            return nullptr;
        }
        auto p = static_cast<const uint8_t*>(block);
        // The last class whose base is at or below p; an empty class shares its successor's
        // base, so it is never the one picked. Counting avoids branches.
        static_assert(kSmallClassCount == 5, "one comparison per class base above the first");
        int c = (p >= m_small[1].base) + (p >= m_small[2].base) + (p >= m_small[3].base) + (p >= m_small[4].base);
        const SmallClass& cls = m_small[c];
        size_t offset = size_t(p - cls.base);
        if ((offset & ((size_t(1) << cls.shift) - 1)) != 0 || (offset >> cls.shift) >= cls.count) {
            return nullptr;
        }
        return &cls;
    }

    bool inLargeRegion(const void* block) const;
    int32_t* buddyHeader(int level, int32_t index) const;
    int32_t buddyPopLocked(int level);
    void buddyPushLocked(int level, int32_t index);
    void buddyUnlinkLocked(int level, int32_t index);
    void setPairBit(int level, int32_t index, bool set);
    bool pairBit(int level, int32_t pair) const;
    size_t largeUsable(const void* block) const;
    void* moveBlock(void* fresh, void* old, size_t copyBytes);
    // Grows a buddy block; new blocks come from the buddy arena, then the system (systemFallback) or the large region.
    void* reallocateBuddy(void* block, size_t size, bool systemFallback);

    uint8_t* m_smallStart = nullptr;
    uint8_t* m_smallEnd = nullptr;
    SmallClass m_small[kSmallClassCount];
    SmallList m_smallLists[kSmallClassCount];

    uint8_t* m_buddyStart = nullptr;
    uint8_t* m_buddyEnd = nullptr;
    int m_buddyTop = 0;
    std::unique_ptr<BuddyLevel[]> m_levels;

    uint8_t* m_largeStart = nullptr;
    uint8_t* m_largeEnd = nullptr;
    uint32_t m_largeUnits = 0;
    int m_largeShift = 0;
    alignas(64) std::atomic<uint32_t> m_largeMask{0};
    std::array<uint8_t, kLargeMaxUnits> m_largeRuns{};

    alignas(64) std::atomic<size_t> m_smallInUse{0};
    alignas(64) std::atomic<size_t> m_buddyInUse{0};
    alignas(64) std::atomic<size_t> m_largeInUse{0};
};

// The arenas under MemoryPool, created on first use (for tests and statistics; blocks cached by
// threads count as in use here).
PoolArenas& processPoolArenas();
// Gives the calling thread's cached blocks back to the process pool's arenas.
void returnThreadCache();

}  // namespace gx::detail
