#include "gx/base/internal/pool_arenas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SANITIZE_THREAD__)
#define GX_POOL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GX_POOL_TSAN 1
#endif
#endif

#if defined(GX_POOL_TSAN)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

namespace gx::detail {

namespace {

constexpr uint32_t kSmallEmpty = 0xFFFFFF;
constexpr uint32_t kSmallMaxBlocks = kSmallEmpty;

uint64_t packHead(uint32_t version, uint32_t index)
{
    return (uint64_t(version) << 32) | (index & 0xFFFFFF);
}

uint32_t headIndex(uint64_t head)
{
    return uint32_t(head) & 0xFFFFFF;
}

uint32_t headVersion(uint64_t head)
{
    return uint32_t(head >> 32);
}

// Reads the next index of a block that another thread may have popped and be writing into;
// the caller's compare-and-swap rejects the value in that case, so the race is harmless.
uint32_t loadNextIndex(const uint8_t* block)
{
#if defined(GX_POOL_TSAN)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
    uint32_t next = __atomic_load_n(reinterpret_cast<const uint32_t*>(block), __ATOMIC_RELAXED);
#if defined(GX_POOL_TSAN)
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    return next;
}

void storeNextIndex(uint8_t* block, uint32_t next)
{
    __atomic_store_n(reinterpret_cast<uint32_t*>(block), next, __ATOMIC_RELAXED);
}

uint32_t runMask(uint32_t units)
{
    return units >= 32 ? 0xFFFFFFFFu : ((1u << units) - 1u);
}

bool inRange(const void* p, const uint8_t* start, const uint8_t* end)
{
    auto a = reinterpret_cast<uintptr_t>(p);
    return a >= reinterpret_cast<uintptr_t>(start) && a < reinterpret_cast<uintptr_t>(end);
}

// Arenas start on a page: a thread cache's 4 KB refill is then one page and whole cache lines,
// and buddy blocks of a page or more are page-aligned.
uint8_t* allocateArena(size_t bytes)
{
    void* arena = nullptr;
    if (posix_memalign(&arena, 4096, bytes) != 0) {
        return nullptr;
    }
    return static_cast<uint8_t*>(arena);
}

void* systemAllocate(size_t size)
{
    // No object may be larger than PTRDIFF_MAX; refusing here keeps sanitizers' allocators from aborting.
    if (size > size_t(std::numeric_limits<std::ptrdiff_t>::max())) {
        return nullptr;
    }
    // malloc(0) may return null, which callers would take for failure.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

PoolSizes PoolArenas::defaultSizes()
{
    PoolSizes sizes;
    sizes.smallBlocks = {131072, 65536, 49152, 32768, 16384};
    sizes.buddyTopLevel = 26;
    sizes.largeUnits = 32;
    sizes.largeUnitSize = 128 * 1024;
    return sizes;
}

PoolArenas::PoolArenas(const PoolSizes& sizes)
{
    // Small arena: the classes lie one after the other in level order.
    size_t smallBytes = 0;
    for (int c = 0; c < kSmallClassCount; ++c) {
        uint32_t count = std::min(sizes.smallBlocks[c], kSmallMaxBlocks);
        m_small[c].count = count;
        m_small[c].shift = uint32_t(kSmallMinLevel + c);
        m_smallLists[c].head.store(packHead(0, kSmallEmpty), std::memory_order_relaxed);
        smallBytes += size_t(count) << (kSmallMinLevel + c);
    }
    if (smallBytes > 0) {
        m_smallStart = allocateArena(smallBytes);
    }
    if (m_smallStart) {
        m_smallEnd = m_smallStart + smallBytes;
        uint8_t* base = m_smallStart;
        for (SmallClass& cls : m_small) {
            cls.base = base;
            base += size_t(cls.count) << cls.shift;
        }
    } else {
        for (SmallClass& cls : m_small) {
            cls.count = 0;
        }
    }

    // Buddy arena: one free block spanning the whole arena at the top level.
    int top = sizes.buddyTopLevel;
    if (top >= kBuddyMinLevel && top <= kBuddyMaxTopLevel) {
        size_t bytes = size_t(1) << top;
        m_buddyStart = allocateArena(bytes);
        if (m_buddyStart) {
            m_buddyEnd = m_buddyStart + bytes;
            m_buddyTop = top;
            m_levels.reset(new BuddyLevel[top + 1]);
            for (int level = kBuddyMinLevel; level <= top; ++level) {
                size_t bitmapBytes = (bytes >> level) / 16 + 1;
                m_levels[level].pairBits.reset(new uint8_t[bitmapBytes]());
            }
            buddyPushLocked(top, 0);
        }
    }

    // Large region.
    int shift = levelOf(sizes.largeUnitSize);
    uint32_t units = std::min(sizes.largeUnits, kLargeMaxUnits);
    if (units > 0 && shift >= 4) {
        m_largeStart = allocateArena(size_t(units) << shift);
        if (m_largeStart) {
            m_largeEnd = m_largeStart + (size_t(units) << shift);
            m_largeUnits = units;
            m_largeShift = shift;
            m_largeMask.store(runMask(units), std::memory_order_relaxed);
        }
    }
}

PoolArenas::~PoolArenas()
{
    std::free(m_smallStart);
    std::free(m_buddyStart);
    std::free(m_largeStart);
}

// ---- Routing

void* PoolArenas::allocate(size_t size)
{
    if (size <= kSmallMaxSize) {
        if (void* block = allocateSmall(size)) {
            return block;
        }
    }
    if (void* block = allocateBuddy(size, false)) {
        return block;
    }
    return allocateLarge(size);
}

void* PoolArenas::callocate(size_t count, size_t size)
{
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) {
        return nullptr;
    }
    size_t total = count * size;
    void* block = allocate(total);
    if (block) {
        std::memset(block, 0, total);
    }
    return block;
}

void* PoolArenas::moveBlock(void* fresh, void* old, size_t copyBytes)
{
    std::memcpy(fresh, old, copyBytes);
    free(old);
    return fresh;
}

void* PoolArenas::reallocateBuddy(void* block, size_t size, bool systemFallback)
{
    int level = buddyLevelOf(block);
    if (level < 0) {
        return nullptr;
    }
    size_t usable = (size_t(1) << level) - kBuddyHeader;
    if (usable >= size) {
        return block;
    }
    void* fresh = allocateBuddy(size, systemFallback);
    if (!fresh && !systemFallback) {
        fresh = allocateLarge(size);
    }
    return fresh ? moveBlock(fresh, block, usable) : nullptr;
}

void* PoolArenas::reallocate(void* block, size_t size)
{
    if (inSmallArena(block)) {
        return reallocateSmall(block, size);
    }
    if (inBuddyArena(block)) {
        return reallocateBuddy(block, size, false);
    }
    if (inLargeRegion(block)) {
        size_t usable = largeUsable(block);
        if (usable == 0) {
            return nullptr;
        }
        if (usable >= size) {
            return block;
        }
        void* fresh = allocateLarge(size);
        return fresh ? moveBlock(fresh, block, usable) : nullptr;
    }
    // realloc(p, 0) frees p on some systems; the caller would then hold a dangling block.
    if (block && size == 0) {
        return block;
    }
    return std::realloc(block, size);
}

void PoolArenas::free(void* block)
{
    if (!block) {
        return;
    }
    if (inSmallArena(block)) {
        freeSmall(block);
    } else if (inBuddyArena(block)) {
        freeBuddy(block);
    } else if (inLargeRegion(block)) {
        freeLarge(block);
    } else {
        std::free(block);
    }
}

void* PoolArenas::allocateOrSystem(size_t size)
{
    if (size <= kSmallMaxSize) {
        if (void* block = allocateSmall(size)) {
            return block;
        }
    }
    return allocateBuddy(size, true);
}

void* PoolArenas::reallocateOrSystem(void* block, size_t size)
{
    if (inSmallArena(block)) {
        return reallocateSmall(block, size);
    }
    if (inBuddyArena(block)) {
        return reallocateBuddy(block, size, true);
    }
    // Large blocks come only from reallocate's callers, but must still stay out of the system's realloc.
    return reallocate(block, size);
}

// ---- Small classes

int PoolArenas::levelOf(size_t value)
{
    if (value == 0 || (value & (value - 1)) != 0) {
        return -1;
    }
    return __builtin_ctzll(static_cast<unsigned long long>(value));
}

void* PoolArenas::popSmallClass(const SmallClass& cls)
{
    SmallList& list = listOf(cls);
    uint64_t head = list.head.load(std::memory_order_acquire);
    while (headIndex(head) != kSmallEmpty) {
        uint8_t* block = cls.base + (size_t(headIndex(head)) << cls.shift);
        uint64_t next = packHead(headVersion(head) + 1, loadNextIndex(block));
        if (list.head.compare_exchange_weak(head, next, std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
            return block;
        }
    }
    uint32_t fresh = list.fresh.load(std::memory_order_relaxed);
    while (fresh < cls.count) {
        if (list.fresh.compare_exchange_weak(fresh, fresh + 1, std::memory_order_relaxed)) {
            return cls.base + (size_t(fresh) << cls.shift);
        }
    }
    return nullptr;
}

void PoolArenas::pushSmall(const SmallClass& cls, uint8_t* block)
{
    SmallList& list = listOf(cls);
    uint32_t index = uint32_t(size_t(block - cls.base) >> cls.shift);
    uint64_t head = list.head.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        storeNextIndex(block, headIndex(head));
        next = packHead(headVersion(head) + 1, index);
    } while (!list.head.compare_exchange_weak(head, next, std::memory_order_release,
                                              std::memory_order_relaxed));
}

void* PoolArenas::allocateSmall(size_t size)
{
    if (size > kSmallMaxSize) {
        return nullptr;
    }
    int level = smallLevelFor(size);
    void* block = popSmallClass(m_small[level - kSmallMinLevel]);
    // One class up, never further: a larger class would waste too much.
    if (!block && level < kSmallMaxLevel) {
        ++level;
        block = popSmallClass(m_small[level - kSmallMinLevel]);
    }
    if (!block) {
        return nullptr;
    }
    m_smallInUse.fetch_add(size_t(1) << level, std::memory_order_relaxed);
    return block;
}

uint32_t PoolArenas::popSmallBatch(int level, void** outBlocks, uint32_t maxCount)
{
    if (level < kSmallMinLevel || level > kSmallMaxLevel || maxCount == 0) {
        return 0;
    }
    const SmallClass& cls = m_small[level - kSmallMinLevel];
    SmallList& list = listOf(cls);
    uint32_t taken = 0;
    uint32_t fresh = list.fresh.load(std::memory_order_relaxed);
    while (fresh < cls.count) {
        // Batches end on multiples of maxCount, so a single block taken in between shortens
        // one batch instead of shifting every later batch across its neighbours' lines.
        uint32_t end = fresh + std::min(maxCount - fresh % maxCount, cls.count - fresh);
        if (list.fresh.compare_exchange_weak(fresh, end, std::memory_order_relaxed)) {
            for (uint32_t i = fresh; i < end; ++i) {
                outBlocks[taken++] = cls.base + (size_t(i) << cls.shift);
            }
            break;
        }
    }
    if (taken < maxCount) {
        taken += popSmallChain(cls, outBlocks + taken, maxCount - taken);
    }
    m_smallInUse.fetch_add(size_t(taken) << level, std::memory_order_relaxed);
    return taken;
}

uint32_t PoolArenas::popSmallChain(const SmallClass& cls, void** outBlocks, uint32_t maxCount)
{
    SmallList& list = listOf(cls);
    uint64_t head = list.head.load(std::memory_order_acquire);
    for (;;) {
        // Another thread may pop and reuse these blocks during the walk: then the head has moved
        // on and the swap fails. Indexes are checked, so the walk stays inside the class
        // whatever it reads.
        uint32_t index = headIndex(head);
        uint32_t taken = 0;
        while (taken < maxCount && index < cls.count) {
            uint8_t* block = cls.base + (size_t(index) << cls.shift);
            outBlocks[taken++] = block;
            index = loadNextIndex(block);
        }
        if (taken == 0) {
            return 0;
        }
        if (index != kSmallEmpty && index >= cls.count) {
            head = list.head.load(std::memory_order_acquire);
            continue;
        }
        if (list.head.compare_exchange_weak(head, packHead(headVersion(head) + 1, index),
                                            std::memory_order_acq_rel, std::memory_order_acquire)) {
            return taken;
        }
    }
}

void PoolArenas::freeSmallBatch(int level, void* const* blocks, uint32_t count)
{
    if (count == 0) {
        return;
    }
    const SmallClass& cls = m_small[level - kSmallMinLevel];
    SmallList& list = listOf(cls);
    auto indexOf = [&cls](void* block) { return uint32_t(size_t(static_cast<uint8_t*>(block) - cls.base) >> cls.shift); };
    // Linked to one another first; only the last block's link depends on the head.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        storeNextIndex(static_cast<uint8_t*>(blocks[i]), indexOf(blocks[i + 1]));
    }
    auto* last = static_cast<uint8_t*>(blocks[count - 1]);
    uint32_t first = indexOf(blocks[0]);
    uint64_t head = list.head.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        storeNextIndex(last, headIndex(head));
        next = packHead(headVersion(head) + 1, first);
    } while (!list.head.compare_exchange_weak(head, next, std::memory_order_release, std::memory_order_relaxed));
    m_smallInUse.fetch_sub(size_t(count) << level, std::memory_order_relaxed);
}

void PoolArenas::freeSmall(void* block)
{
    const SmallClass* cls = smallClassOf(block);
    // A pointer into the middle of a block is not ours to free; dropping it keeps the lists sound.
    if (!cls) {
        return;
    }
    pushSmall(*cls, static_cast<uint8_t*>(block));
    m_smallInUse.fetch_sub(size_t(1) << cls->shift, std::memory_order_relaxed);
}

void* PoolArenas::reallocateSmall(void* block, size_t size)
{
    int level = smallLevelOf(block);
    if (level < 0) {
        return nullptr;
    }
    size_t blockSize = size_t(1) << level;
    if (blockSize >= size) {
        return block;
    }
    void* fresh = allocateSmall(size);
    if (!fresh) {
        fresh = allocateBuddy(size, true);
    }
    return fresh ? moveBlock(fresh, block, blockSize) : nullptr;
}

uint32_t PoolArenas::smallFreeCount(int level) const
{
    if (level < kSmallMinLevel || level > kSmallMaxLevel) {
        return 0;
    }
    const SmallClass& cls = m_small[level - kSmallMinLevel];
    uint32_t fresh = listOf(cls).fresh.load(std::memory_order_acquire);
    uint32_t listed = 0;
    uint32_t index = headIndex(listOf(cls).head.load(std::memory_order_acquire));
    while (index != kSmallEmpty && listed <= cls.count) {
        ++listed;
        index = loadNextIndex(cls.base + (size_t(index) << cls.shift));
    }
    return listed + (cls.count - std::min(fresh, cls.count));
}

uint64_t PoolArenas::smallHeadWord(int level) const
{
    if (level < kSmallMinLevel || level > kSmallMaxLevel) {
        return 0;
    }
    return m_smallLists[level - kSmallMinLevel].head.load(std::memory_order_acquire);
}

// ---- Buddy arena
//
// Block i of level L starts at arena start + i * 2^L with a header of four 32-bit words:
//   [0] level   [1] next free block   [2] previous free block   [3] kBuddyUsed or kBuddyFree
// Next and previous (-1 for none) matter only while the block is free. Data begins kBuddyHeader
// bytes in; the used mark lets free reject interior pointers and a second free of a block. Bit p of a level's pair bitmap is set while block 2p + 1 (a right
// half) is on that level's free list, which is all a freed left half needs to merge.

int32_t* PoolArenas::buddyHeader(int level, int32_t index) const
{
    return reinterpret_cast<int32_t*>(m_buddyStart + (size_t(index) << level));
}

void PoolArenas::setPairBit(int level, int32_t index, bool set)
{
    int32_t pair = index >> 1;
    uint8_t mask = uint8_t(1u << (pair & 7));
    uint8_t& byte = m_levels[level].pairBits[size_t(pair) >> 3];
    byte = set ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

bool PoolArenas::pairBit(int level, int32_t pair) const
{
    return (m_levels[level].pairBits[size_t(pair) >> 3] >> (pair & 7)) & 1;
}

int32_t PoolArenas::buddyPopLocked(int level)
{
    BuddyLevel& lv = m_levels[level];
    int32_t index = lv.head.load(std::memory_order_relaxed);
    int32_t* header = buddyHeader(level, index);
    int32_t next = header[1];
    lv.head.store(next, std::memory_order_relaxed);
    if (next >= 0) {
        buddyHeader(level, next)[2] = -1;
    }
    header[0] = level;
    if (index & 1) {
        setPairBit(level, index, false);
    }
    --lv.freeCount;
    return index;
}

void PoolArenas::buddyPushLocked(int level, int32_t index)
{
    BuddyLevel& lv = m_levels[level];
    int32_t* header = buddyHeader(level, index);
    int32_t head = lv.head.load(std::memory_order_relaxed);
    header[0] = level;
    header[1] = head;
    header[2] = -1;
    header[3] = kBuddyFree;
    if (head >= 0) {
        buddyHeader(level, head)[2] = index;
    }
    lv.head.store(index, std::memory_order_relaxed);
    ++lv.freeCount;
    if (index & 1) {
        setPairBit(level, index, true);
    }
}

void PoolArenas::buddyUnlinkLocked(int level, int32_t index)
{
    BuddyLevel& lv = m_levels[level];
    int32_t* header = buddyHeader(level, index);
    int32_t next = header[1];
    int32_t prev = header[2];
    if (prev >= 0) {
        buddyHeader(level, prev)[1] = next;
    } else {
        lv.head.store(next, std::memory_order_relaxed);
    }
    if (next >= 0) {
        buddyHeader(level, next)[2] = prev;
    }
    --lv.freeCount;
    if (index & 1) {
        setPairBit(level, index, false);
    }
}

void* PoolArenas::allocateBuddy(size_t size, bool systemFallback)
{
    if (m_buddyStart && size <= (size_t(1) << m_buddyTop) - kBuddyHeader) {
        int want = buddyLevelFor(size);
        int level = want;
        int32_t index = -1;
        for (; level <= m_buddyTop; ++level) {
            // A level seen empty is passed without its lock: a push racing with this look is
            // no different from one right after the lock was let go.
            if (m_levels[level].head.load(std::memory_order_relaxed) < 0) {
                continue;
            }
            std::lock_guard<std::mutex> guard(m_levels[level].lock);
            if (m_levels[level].head.load(std::memory_order_relaxed) >= 0) {
                index = buddyPopLocked(level);
                break;
            }
        }
        if (index >= 0) {
            // Split down to the wanted level: the right halves go on the free lists, the
            // left half stays ours, so a racing thread cannot take the block we split for.
            while (level > want) {
                --level;
                index *= 2;
                std::lock_guard<std::mutex> guard(m_levels[level].lock);
                buddyPushLocked(level, index + 1);
            }
            int32_t* header = buddyHeader(want, index);
            header[0] = want;
            header[3] = kBuddyUsed;
            m_buddyInUse.fetch_add(size_t(1) << want, std::memory_order_relaxed);
            return m_buddyStart + (size_t(index) << want) + kBuddyHeader;
        }
    }
    return systemFallback ? systemAllocate(size) : nullptr;
}

void PoolArenas::freeBuddy(void* block)
{
    if (!inBuddyArena(block)) {
        std::free(block);
        return;
    }
    int level = buddyLevelOf(block);
    // Not a block in use: leave the arena untouched rather than corrupt a free list.
    if (level < 0) {
        return;
    }
    m_buddyInUse.fetch_sub(size_t(1) << level, std::memory_order_relaxed);
    auto index = int32_t((static_cast<uint8_t*>(block) - kBuddyHeader - m_buddyStart) >> level);

    // Merging climbs only through left halves whose right buddy is free; a freed right half
    // is always pushed as it is.
    for (;;) {
        std::lock_guard<std::mutex> guard(m_levels[level].lock);
        if ((index & 1) || level == m_buddyTop || !pairBit(level, index >> 1)) {
            buddyPushLocked(level, index);
            return;
        }
        buddyUnlinkLocked(level, index + 1);
        index >>= 1;
        ++level;
    }
}

int32_t PoolArenas::buddyFreeCount(int level) const
{
    if (!m_levels || level < kBuddyMinLevel || level > m_buddyTop) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_levels[level].lock);
    return m_levels[level].freeCount;
}

std::vector<int32_t> PoolArenas::buddyFreeList(int level) const
{
    std::vector<int32_t> list;
    if (!m_levels || level < kBuddyMinLevel || level > m_buddyTop) {
        return list;
    }
    std::lock_guard<std::mutex> guard(m_levels[level].lock);
    for (int32_t i = m_levels[level].head.load(std::memory_order_relaxed); i >= 0 && list.size() <= size_t(1) << (m_buddyTop - level);
         i = buddyHeader(level, i)[1]) {
        list.push_back(i);
    }
    return list;
}

bool PoolArenas::buddyPairBit(int level, int32_t pair) const
{
    if (!m_levels || level < kBuddyMinLevel || level > m_buddyTop || pair < 0 ||
        size_t(pair) >= ((size_t(1) << (m_buddyTop - level)) + 1) / 2) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_levels[level].lock);
    return pairBit(level, pair);
}

size_t PoolArenas::buddyFreeBytes() const
{
    size_t bytes = 0;
    for (int level = kBuddyMinLevel; level <= m_buddyTop; ++level) {
        bytes += size_t(buddyFreeCount(level)) << level;
    }
    return bytes;
}

// ---- Large region

bool PoolArenas::inLargeRegion(const void* block) const
{
    return inRange(block, m_largeStart, m_largeEnd);
}

void* PoolArenas::allocateLarge(size_t size)
{
    if (m_largeUnits == 0) {
        return systemAllocate(size);
    }
    // Checked before rounding: rounding a size near SIZE_MAX up wraps to zero units, and a zero-unit run
    // would hand out unit 0 whoever owns it.
    if (size > (size_t(m_largeUnits) << m_largeShift)) {
        return systemAllocate(size);
    }
    size_t units = size == 0 ? 1 : ((size - 1) >> m_largeShift) + 1;
    uint32_t run = runMask(uint32_t(units));
    uint32_t mask = m_largeMask.load(std::memory_order_acquire);
    for (;;) {
        // First fit from the region start.
        uint32_t unit = 0;
        while (unit + units <= m_largeUnits && ((mask >> unit) & run) != run) {
            ++unit;
        }
        if (unit + units > m_largeUnits) {
            return systemAllocate(size);
        }
        uint32_t taken = run << unit;
        if (m_largeMask.compare_exchange_weak(mask, mask & ~taken, std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
            m_largeRuns[unit] = uint8_t(units);
            m_largeInUse.fetch_add(units << m_largeShift, std::memory_order_relaxed);
            return m_largeStart + (size_t(unit) << m_largeShift);
        }
    }
}

size_t PoolArenas::largeUsable(const void* block) const
{
    if (!inLargeRegion(block)) {
        return 0;
    }
    size_t offset = size_t(static_cast<const uint8_t*>(block) - m_largeStart);
    if (offset & ((size_t(1) << m_largeShift) - 1)) {
        return 0;
    }
    return size_t(m_largeRuns[offset >> m_largeShift]) << m_largeShift;
}

void PoolArenas::freeLarge(void* block)
{
    size_t usable = largeUsable(block);
    if (usable == 0) {
        return;
    }
    uint32_t unit = uint32_t(size_t(static_cast<uint8_t*>(block) - m_largeStart) >> m_largeShift);
    uint32_t units = m_largeRuns[unit];
    m_largeRuns[unit] = 0;
    m_largeInUse.fetch_sub(usable, std::memory_order_relaxed);
    m_largeMask.fetch_or(runMask(units) << unit, std::memory_order_release);
}

uint8_t PoolArenas::largeRunLength(uint32_t unit) const
{
    return unit < m_largeUnits ? m_largeRuns[unit] : 0;
}

// ---- Inspection

PoolBlockInfo PoolArenas::describe(const void* block) const
{
    PoolBlockInfo info;
    if (const SmallClass* cls = smallClassOf(block)) {
        info.region = PoolRegion::Small;
        info.level = int(cls->shift);
        info.blockSize = info.usableSize = size_t(1) << cls->shift;
        info.index = int64_t(size_t(static_cast<const uint8_t*>(block) - cls->base) >> cls->shift);
    } else if (int level = buddyLevelOf(block); level >= 0) {
        info.region = PoolRegion::Buddy;
        info.level = level;
        info.blockSize = size_t(1) << level;
        info.usableSize = info.blockSize - kBuddyHeader;
        info.index = int64_t(size_t(static_cast<const uint8_t*>(block) - kBuddyHeader - m_buddyStart) >> level);
    } else if (size_t usable = largeUsable(block); usable > 0) {
        info.region = PoolRegion::Large;
        info.blockSize = info.usableSize = usable;
        info.index = int64_t(size_t(static_cast<const uint8_t*>(block) - m_largeStart) >> m_largeShift);
    }
    return info;
}

}  // namespace gx::detail
