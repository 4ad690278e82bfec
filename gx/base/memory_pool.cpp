#include "gx/base/memory_pool.h"

#include "gx/base/internal/pool_arenas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace gx {

#if !defined(GX_SYSTEM_ALLOCATOR)

namespace {

using detail::PoolArenas;

constexpr int kSmallClasses = PoolArenas::kSmallClassCount;

// Where free finds a small block's class without asking the arena: the process pool's classes
// start on whole megabytes, so the megabyte an address falls in names its class. bytes stays 0
// (every free takes the slow road) until the pool exists, and for a layout that does not fit.
struct SmallMap {
    static constexpr int kShift = 20;
    static constexpr size_t kMaxMegabytes = 16;
    std::atomic<uintptr_t> bytes{0};
    std::atomic<uintptr_t> start{0};
    uint8_t classOf[kMaxMegabytes] = {};
    uintptr_t blockMask[kSmallClasses] = {};
};
SmallMap s_smallMap;

void mapSmallClasses(const PoolArenas& arenas)
{
    size_t bytes = arenas.smallArenaBytes();
    auto start = reinterpret_cast<uintptr_t>(arenas.smallArenaStart());
    if (bytes == 0 || bytes > (SmallMap::kMaxMegabytes << SmallMap::kShift)) {
        return;
    }
    size_t megabytes = 0;
    for (int c = 0; c < kSmallClasses; ++c) {
        int level = PoolArenas::kSmallMinLevel + c;
        size_t from = size_t(reinterpret_cast<uintptr_t>(arenas.smallClassBase(level)) - start);
        size_t to = c + 1 < kSmallClasses
                        ? size_t(reinterpret_cast<uintptr_t>(arenas.smallClassBase(level + 1)) - start)
                        : bytes;
        if (from % (size_t(1) << SmallMap::kShift) != 0 || to % (size_t(1) << SmallMap::kShift) != 0) {
            return;
        }
        for (; megabytes < (to >> SmallMap::kShift); ++megabytes) {
            s_smallMap.classOf[megabytes] = uint8_t(c);
        }
        s_smallMap.blockMask[c] = (uintptr_t(1) << level) - 1;
    }
    s_smallMap.start.store(start, std::memory_order_relaxed);
    s_smallMap.bytes.store(bytes, std::memory_order_release);
}

// Constant-initialised, so it is valid before any static constructor runs.
std::atomic<PoolArenas*> s_pool{nullptr};

PoolArenas& createPool()
{
    // Created on first use and never destroyed, so blocks freed during static destruction still find it.
    static PoolArenas* s_created = [] {
        auto* arenas = new PoolArenas(PoolArenas::defaultSizes());
        mapSmallClasses(*arenas);
        return arenas;
    }();
    s_pool.store(s_created, std::memory_order_release);
    return *s_created;
}

inline PoolArenas& pool()
{
    PoolArenas* arenas = s_pool.load(std::memory_order_acquire);
    return arenas ? *arenas : createPool();
}

// ---- Thread caches
//
// Each thread keeps freed blocks per small class and per buddy level and hands them out again
// without any lock or atomic read-modify-write (but for the big slots below); the arenas see only
// refills, overflows and the thread's end. A cached block still counts as in use for its arena, so
// the statistics subtract what the caches hold. Cached blocks are linked through their first
// pointer-sized word (for buddy blocks the first word of their data); a cached buddy block carries
// the held mark, so a second free of it is refused as the arena refuses a second free of a free block.
//
// Each list has a room count: how many more freed blocks it takes. It is 0 while the cache is
// unused or retired, which sends every free to the slow road; the statistics read depth - room.
// A list holds up to 32 KB (256 blocks at most): deep enough that a thread freeing and taking
// blocks of several classes in turn seldom overflows or drains a list, which would move blocks to
// other threads, whose first touches of them then miss their caches.
constexpr uint32_t kSmallMaxDepth = 256;
constexpr size_t kSmallListBytes = size_t(32) << 10;

constexpr uint32_t smallDepth(int c)
{
    size_t fit = kSmallListBytes >> (c + PoolArenas::kSmallMinLevel);
    return fit >= kSmallMaxDepth ? kSmallMaxDepth : uint32_t(fit);
}
// A miss refills one page of neighbouring blocks at once (the arenas are page-aligned), so one
// thread's refill shares no cache line with another's.
constexpr uint32_t kRefillBytes = 4096;
// Buddy levels 6 (64 B) to 18 (256 KB) are cached: 16 blocks up to 4 KB, 4 of 8 and 16 KB, one
// above, so a thread keeps at most about 700 KB out of the arena.
constexpr int kBuddyCacheTop = 18;
constexpr int kBuddyLevels = kBuddyCacheTop - PoolArenas::kBuddyMinLevel + 1;

constexpr uint32_t buddyDepth(int i)
{
    int level = i + PoolArenas::kBuddyMinLevel;
    return level <= 12 ? 16 : level <= 14 ? 4 : 1;
}

// Levels 19 and 20 (512 KB and 1 MB) keep one block each, in a slot only its thread fills but any
// thread may empty: a request that neither the arena nor its own thread's cache can serve takes
// back what every thread's slots hold, so a block freed by a thread that then sleeps is not lost
// to the others.
constexpr int kBigCacheTop = 20;
constexpr int kBigLevels = kBigCacheTop - kBuddyCacheTop;
// At most one take-back a millisecond: once the arena is used up for good, the threads living off
// the system would otherwise keep emptying the slots the busy threads are about to use.
constexpr int64_t kTakeBackIntervalNs = 1000000;

// Small class index (0..4) of a request of up to 256 bytes, by sixteenths.
constexpr uint8_t kClassOfSixteenths[17] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};

struct ThreadCache {
    enum State : uint8_t { kUnused, kActive, kRetired };

    // Touched by every call of the owning thread; room is written only by it and read by the statistics.
    void* small[kSmallClasses];
    std::atomic<uint32_t> smallRoom[kSmallClasses];
    void* buddy[kBuddyLevels];
    std::atomic<uint32_t> buddyRoom[kBuddyLevels];

    // Other threads read and empty the big slots (under the registry's lock): a line of their own.
    struct alignas(64) BigSlots {
        std::atomic<void*> block[kBigLevels];
    } big;

    // Other threads write the links when they join or leave the registry: kept off the hot lines.
    struct alignas(64) Links {
        State state;
        ThreadCache* prev;
        ThreadCache* next;
    } links;
};

// Trivially destructible, so it stays readable after the thread's other thread_locals are gone.
thread_local ThreadCache t_cache;

inline std::atomic<void*>& bigSlot(ThreadCache& cache, int level)
{
    return cache.big.block[level - kBuddyCacheTop - 1];
}

// Steady-clock time (ns) before which no take-back runs.
std::atomic<int64_t> s_nextTakeBack{0};

inline void addRoom(std::atomic<uint32_t>& room, int32_t delta)
{
    room.store(uint32_t(int32_t(room.load(std::memory_order_relaxed)) + delta), std::memory_order_relaxed);
}

// The live caches, for the statistics.
struct CacheRegistry {
    std::mutex lock;
    ThreadCache* first = nullptr;
};

CacheRegistry& registry()
{
    static CacheRegistry* s_registry = new CacheRegistry();
    return *s_registry;
}

void flushSmall(ThreadCache& cache, PoolArenas& arenas)
{
    for (int c = 0; c < kSmallClasses; ++c) {
        void* block = cache.small[c];
        while (block) {
            void* next = *static_cast<void**>(block);
            arenas.freeSmall(block);
            block = next;
        }
        cache.small[c] = nullptr;
    }
}

// Empties a big slot into the arena; with rightOnly, only when it holds a right half. Its own
// thread may take the block meanwhile and, seen from another thread, put another one there, so
// the swap decides what is released.
bool releaseBig(std::atomic<void*>& slot, int level, PoolArenas& arenas, bool rightOnly)
{
    void* block = slot.load(std::memory_order_relaxed);
    if (!block || (rightOnly && !(arenas.buddyIndexOf(block, level) & 1))) {
        return false;
    }
    block = slot.exchange(nullptr, std::memory_order_acquire);
    if (!block) {
        return false;
    }
    PoolArenas::setBuddyMark(block, PoolArenas::kBuddyUsed);
    arenas.freeBuddy(block);
    return true;
}

// Returns the buddy blocks to the arena, where they merge as any freed block does; keeps room
// as it was meant for an empty list (full depth, or 0 once retired). Right halves go first: a freed
// left half merges only with a right half already free.
bool flushBuddy(ThreadCache& cache, PoolArenas& arenas, bool retired)
{
    bool any = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (int level = kBuddyCacheTop + 1; level <= kBigCacheTop; ++level) {
            any |= releaseBig(bigSlot(cache, level), level, arenas, pass == 0);
        }
        for (int i = 0; i < kBuddyLevels; ++i) {
            int level = i + PoolArenas::kBuddyMinLevel;
            void** link = &cache.buddy[i];
            while (void* block = *link) {
                void* next = *static_cast<void**>(block);
                bool right = arenas.buddyIndexOf(block, level) & 1;
                if (pass == 0 && !right) {
                    link = static_cast<void**>(block);
                    continue;
                }
                *link = next;
                PoolArenas::setBuddyMark(block, PoolArenas::kBuddyUsed);
                arenas.freeBuddy(block);
                any = true;
            }
        }
    }
    for (int i = 0; i < kBuddyLevels; ++i) {
        cache.buddyRoom[i].store(retired ? 0 : buddyDepth(i), std::memory_order_relaxed);
    }
    return any;
}

// Gives the blocks in every live thread's big slots back to the arena (right halves first, as a
// flush does); false when it is not yet time for another take-back or the slots were empty.
// Out of line, to keep allocateBuddy's cached road short.
[[gnu::noinline]] bool takeBackBigBlocks(PoolArenas& arenas)
{
    auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    int64_t due = s_nextTakeBack.load(std::memory_order_relaxed);
    if (now < due ||
        !s_nextTakeBack.compare_exchange_strong(due, now + kTakeBackIntervalNs, std::memory_order_relaxed)) {
        return false;
    }
    // A cache leaves the registry under this lock before its thread's storage goes away.
    CacheRegistry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    bool any = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (ThreadCache* cache = reg.first; cache; cache = cache->links.next) {
            for (int level = kBuddyCacheTop + 1; level <= kBigCacheTop; ++level) {
                any |= releaseBig(bigSlot(*cache, level), level, arenas, pass == 0);
            }
        }
    }
    return any;
}

void retireCache(ThreadCache& cache)
{
    {
        CacheRegistry& reg = registry();
        std::lock_guard<std::mutex> guard(reg.lock);
        if (cache.links.prev) {
            cache.links.prev->links.next = cache.links.next;
        } else {
            reg.first = cache.links.next;
        }
        if (cache.links.next) {
            cache.links.next->links.prev = cache.links.prev;
        }
        cache.links.state = ThreadCache::kRetired;
    }
    for (auto& room : cache.smallRoom) {
        room.store(0, std::memory_order_relaxed);
    }
    PoolArenas& arenas = pool();
    flushSmall(cache, arenas);
    flushBuddy(cache, arenas, true);
}

// Its destructor returns the thread's cached blocks when the thread ends.
struct CacheRetirer {
    bool armed = false;
    ~CacheRetirer()
    {
        if (armed) {
            retireCache(t_cache);
        }
    }
};

thread_local CacheRetirer t_retirer;

// False when the cache cannot be used (the thread is ending).
bool activateCache(ThreadCache& cache)
{
    if (cache.links.state != ThreadCache::kUnused) {
        return cache.links.state == ThreadCache::kActive;
    }
    t_retirer.armed = true;
    CacheRegistry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    for (int c = 0; c < kSmallClasses; ++c) {
        cache.smallRoom[c].store(smallDepth(c), std::memory_order_relaxed);
    }
    for (int i = 0; i < kBuddyLevels; ++i) {
        cache.buddyRoom[i].store(buddyDepth(i), std::memory_order_relaxed);
    }
    cache.links.prev = nullptr;
    cache.links.next = reg.first;
    if (reg.first) {
        reg.first->links.prev = &cache;
    }
    reg.first = &cache;
    cache.links.state = ThreadCache::kActive;
    return true;
}

inline void* popSmall(ThreadCache& cache, int c)
{
    void* block = cache.small[c];
    if (block) {
        cache.small[c] = *static_cast<void**>(block);
        addRoom(cache.smallRoom[c], 1);
    }
    return block;
}

// Fills the empty class c of the cache from the arena and returns one of the blocks; null when
// the arena's class is empty too.
void* refillSmall(ThreadCache& cache, PoolArenas& arenas, int c)
{
    int level = PoolArenas::kSmallMinLevel + c;
    void* blocks[kSmallMaxDepth];
    uint32_t want = activateCache(cache) ? std::min(smallDepth(c), kRefillBytes >> level) : 1;
    uint32_t got = arenas.popSmallBatch(level, blocks, want);
    if (got == 0) {
        return nullptr;
    }
    // Keep address order so consecutive requests get neighbouring blocks.
    for (uint32_t i = got - 1; i >= 1; --i) {
        *static_cast<void**>(blocks[i]) = cache.small[c];
        cache.small[c] = blocks[i];
    }
    addRoom(cache.smallRoom[c], -int32_t(got - 1));
    return blocks[0];
}

// The class of size from the cache or a refill, else (the class is used up) the thread's cached
// blocks of the class above, else the arena's class or the one above; null when all are empty.
void* allocateSmall(size_t size)
{
    ThreadCache& cache = t_cache;
    int c = kClassOfSixteenths[(size + 15) >> 4];
    if (void* block = popSmall(cache, c)) {
        return block;
    }
    PoolArenas& arenas = pool();
    if (void* block = refillSmall(cache, arenas, c)) {
        return block;
    }
    if (c + 1 < kSmallClasses) {
        if (void* block = popSmall(cache, c + 1)) {
            return block;
        }
    }
    return arenas.allocateSmall(size);
}

// A full list keeps its most recent half and gives the older half back to the arena at once.
void spillSmall(ThreadCache& cache, PoolArenas& arenas, int c)
{
    const uint32_t keep = smallDepth(c) / 2;
    void* keepLast = cache.small[c];
    for (uint32_t i = 1; i < keep; ++i) {
        keepLast = *static_cast<void**>(keepLast);
    }
    void* spill[kSmallMaxDepth];
    uint32_t count = 0;
    for (void* block = *static_cast<void**>(keepLast); block; block = *static_cast<void**>(block)) {
        spill[count++] = block;
    }
    *static_cast<void**>(keepLast) = nullptr;
    arenas.freeSmallBatch(PoolArenas::kSmallMinLevel + c, spill, count);
    addRoom(cache.smallRoom[c], int32_t(count));
}

void freeSmall(PoolArenas& arenas, void* block)
{
    int level = arenas.smallLevelOf(block);
    // A pointer into the middle of a block is not ours to free.
    if (level < 0) {
        return;
    }
    ThreadCache& cache = t_cache;
    int c = level - PoolArenas::kSmallMinLevel;
    if (cache.smallRoom[c].load(std::memory_order_relaxed) == 0) {
        if (cache.links.state == ThreadCache::kActive) {
            spillSmall(cache, arenas, c);
        } else if (!activateCache(cache)) {
            arenas.freeSmall(block);
            return;
        }
    }
    *static_cast<void**>(block) = cache.small[c];
    cache.small[c] = block;
    addRoom(cache.smallRoom[c], -1);
}

// A buddy block for size: the thread's cache, then the arena; when the arena cannot serve and the
// thread holds cached blocks, those go back first (they may merge into what is needed) and the
// arena is asked again, then once more after a take-back of every thread's big slots. With
// systemFallback the system serves what the arena cannot.
void* allocateBuddy(size_t size, bool systemFallback)
{
    PoolArenas& arenas = pool();
    int level = PoolArenas::buddyLevelFor(size);
    ThreadCache& cache = t_cache;
    if (level <= kBuddyCacheTop) {
        int i = level - PoolArenas::kBuddyMinLevel;
        if (void* block = cache.buddy[i]) {
            cache.buddy[i] = *static_cast<void**>(block);
            addRoom(cache.buddyRoom[i], 1);
            PoolArenas::setBuddyMark(block, PoolArenas::kBuddyUsed);
            return block;
        }
    } else if (level <= kBigCacheTop) {
        std::atomic<void*>& slot = bigSlot(cache, level);
        // An empty slot costs a plain load; a full one is emptied with a swap, as a take-back may race.
        if (slot.load(std::memory_order_relaxed)) {
            if (void* block = slot.exchange(nullptr, std::memory_order_acquire)) {
                PoolArenas::setBuddyMark(block, PoolArenas::kBuddyUsed);
                return block;
            }
        }
    }
    if (void* block = arenas.allocateBuddy(size, false)) {
        return block;
    }
    if (level <= arenas.buddyTopLevel()) {
        if (cache.links.state == ThreadCache::kActive && flushBuddy(cache, arenas, false)) {
            if (void* block = arenas.allocateBuddy(size, false)) {
                return block;
            }
        }
        if (takeBackBigBlocks(arenas)) {
            if (void* block = arenas.allocateBuddy(size, false)) {
                return block;
            }
        }
    }
    return systemFallback ? arenas.allocateBuddy(size, true) : nullptr;
}

void freeBuddy(PoolArenas& arenas, void* block)
{
    int level = arenas.buddyLevelOf(block);
    // Not a block in use (interior pointer, second free): leave everything as it is.
    if (level < 0) {
        return;
    }
    ThreadCache& cache = t_cache;
    if (level <= kBuddyCacheTop) {
        int i = level - PoolArenas::kBuddyMinLevel;
        if (cache.buddyRoom[i].load(std::memory_order_relaxed) != 0 ||
            (cache.links.state == ThreadCache::kUnused && activateCache(cache))) {
            PoolArenas::setBuddyMark(block, PoolArenas::kBuddyHeld);
            *static_cast<void**>(block) = cache.buddy[i];
            cache.buddy[i] = block;
            addRoom(cache.buddyRoom[i], -1);
            return;
        }
    } else if (level <= kBigCacheTop) {
        std::atomic<void*>& slot = bigSlot(cache, level);
        // Only this thread fills its slots, so one seen empty stays empty until the store.
        if (!slot.load(std::memory_order_relaxed) && activateCache(cache)) {
            PoolArenas::setBuddyMark(block, PoolArenas::kBuddyHeld);
            slot.store(block, std::memory_order_release);
            return;
        }
    }
    arenas.freeBuddy(block);
}

// Copies what the old block holds into a new one and releases the old one; null leaves it.
void* moveBlock(void* fresh, void* old, size_t bytes)
{
    if (!fresh) {
        return nullptr;
    }
    std::memcpy(fresh, old, bytes);
    MemoryPool::free(old);
    return fresh;
}

// reallocate and reallocateOrSystem for small and buddy blocks; false when block is neither.
bool reallocateCached(void* block, size_t size, bool systemFallback, void*& outBlock)
{
    PoolArenas& arenas = pool();
    if (arenas.inSmallArena(block)) {
        // An interior pointer gets null and stays as it was.
        int level = arenas.smallLevelOf(block);
        if (level < 0 || (size_t(1) << level) >= size) {
            outBlock = level < 0 ? nullptr : block;
            return true;
        }
        void* fresh = size <= PoolArenas::kSmallMaxSize ? allocateSmall(size) : nullptr;
        outBlock = moveBlock(fresh ? fresh : allocateBuddy(size, true), block, size_t(1) << level);
        return true;
    }
    if (arenas.inBuddyArena(block)) {
        int level = arenas.buddyLevelOf(block);
        if (level < 0 || (size_t(1) << level) - PoolArenas::kBuddyHeader >= size) {
            outBlock = level < 0 ? nullptr : block;
            return true;
        }
        void* fresh = allocateBuddy(size, systemFallback);
        if (!fresh && !systemFallback) {
            fresh = arenas.allocateLarge(size);
        }
        outBlock = moveBlock(fresh, block, (size_t(1) << level) - PoolArenas::kBuddyHeader);
        return true;
    }
    return false;
}

size_t cachedBytes(bool small)
{
    CacheRegistry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    size_t bytes = 0;
    for (ThreadCache* cache = reg.first; cache; cache = cache->links.next) {
        if (small) {
            for (int c = 0; c < kSmallClasses; ++c) {
                size_t held = smallDepth(c) - cache->smallRoom[c].load(std::memory_order_relaxed);
                bytes += held << (c + PoolArenas::kSmallMinLevel);
            }
        } else {
            for (int i = 0; i < kBuddyLevels; ++i) {
                size_t held = buddyDepth(i) - cache->buddyRoom[i].load(std::memory_order_relaxed);
                bytes += held << (i + PoolArenas::kBuddyMinLevel);
            }
            for (int level = kBuddyCacheTop + 1; level <= kBigCacheTop; ++level) {
                if (bigSlot(*cache, level).load(std::memory_order_relaxed)) {
                    bytes += size_t(1) << level;
                }
            }
        }
    }
    return bytes;
}

[[gnu::noinline]] void* allocateSlow(size_t size)
{
    if (size <= PoolArenas::kSmallMaxSize) {
        if (void* block = allocateSmall(size)) {
            return block;
        }
    }
    if (void* block = allocateBuddy(size, false)) {
        return block;
    }
    return pool().allocateLarge(size);
}

[[gnu::noinline]] void freeSlow(void* block)
{
    PoolArenas& arenas = pool();
    if (arenas.inSmallArena(block)) {
        freeSmall(arenas, block);
    } else if (arenas.inBuddyArena(block)) {
        freeBuddy(arenas, block);
    } else {
        arenas.free(block);
    }
}

}  // namespace

detail::PoolArenas& detail::processPoolArenas()
{
    return pool();
}

void detail::returnThreadCache()
{
    ThreadCache& cache = t_cache;
    if (cache.links.state != ThreadCache::kActive) {
        return;
    }
    PoolArenas& arenas = pool();
    flushSmall(cache, arenas);
    for (int c = 0; c < kSmallClasses; ++c) {
        cache.smallRoom[c].store(smallDepth(c), std::memory_order_relaxed);
    }
    flushBuddy(cache, arenas, false);
}

// The two hot roads take a cached small block or cache a freed one inline; the rest is out of line.
void* MemoryPool::allocate(size_t size)
{
    if (size <= PoolArenas::kSmallMaxSize) {
        if (void* block = popSmall(t_cache, kClassOfSixteenths[(size + 15) >> 4])) {
            return block;
        }
    }
    return allocateSlow(size);
}

void* MemoryPool::callocate(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    void* block = allocate(count * size);
    if (block) {
        std::memset(block, 0, count * size);
    }
    return block;
}

void* MemoryPool::reallocate(void* block, size_t size)
{
    void* result = nullptr;
    return reallocateCached(block, size, false, result) ? result : pool().reallocate(block, size);
}

void MemoryPool::free(void* block)
{
    uintptr_t bytes = s_smallMap.bytes.load(std::memory_order_acquire);
    uintptr_t offset = reinterpret_cast<uintptr_t>(block) - s_smallMap.start.load(std::memory_order_relaxed);
    if (offset < bytes) {
        int c = s_smallMap.classOf[offset >> SmallMap::kShift];
        ThreadCache& cache = t_cache;
        uint32_t room = cache.smallRoom[c].load(std::memory_order_relaxed);
        // Interior pointers and full or unused lists take the slow road.
        if ((offset & s_smallMap.blockMask[c]) == 0 && room != 0) {
            *static_cast<void**>(block) = cache.small[c];
            cache.small[c] = block;
            cache.smallRoom[c].store(room - 1, std::memory_order_relaxed);
            return;
        }
    }
    freeSlow(block);
}

void* MemoryPool::allocateOrSystem(size_t size)
{
    if (size <= PoolArenas::kSmallMaxSize) {
        if (void* block = allocateSmall(size)) {
            return block;
        }
    }
    return allocateBuddy(size, true);
}

void* MemoryPool::reallocateOrSystem(void* block, size_t size)
{
    void* result = nullptr;
    return reallocateCached(block, size, true, result) ? result : pool().reallocateOrSystem(block, size);
}

void MemoryPool::initialize()
{
    pool();
}

// The arena and the caches are read at slightly different moments while other threads work;
// with the pool at rest the figures are exact.
size_t MemoryPool::smallBytesInUse()
{
    size_t arena = pool().smallBytesInUse();
    size_t cached = cachedBytes(true);
    return arena > cached ? arena - cached : 0;
}

size_t MemoryPool::buddyBytesInUse()
{
    size_t arena = pool().buddyBytesInUse();
    size_t cached = cachedBytes(false);
    return arena > cached ? arena - cached : 0;
}

size_t MemoryPool::largeBytesInUse()
{
    return pool().largeBytesInUse();
}

#else  // GX_SYSTEM_ALLOCATOR: everything goes to the system so sanitizers see every block.

void* MemoryPool::allocate(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

void* MemoryPool::callocate(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    return std::calloc(1, count * size == 0 ? 1 : count * size);
}

void* MemoryPool::reallocate(void* block, size_t size)
{
    // realloc(p, 0) may free p; the pool keeps the block instead.
    if (block && size == 0) {
        return block;
    }
    return std::realloc(block, size);
}

void MemoryPool::free(void* block)
{
    std::free(block);
}

void* MemoryPool::allocateOrSystem(size_t size)
{
    return allocate(size);
}

void* MemoryPool::reallocateOrSystem(void* block, size_t size)
{
    return reallocate(block, size);
}

void MemoryPool::initialize() {}

size_t MemoryPool::smallBytesInUse()
{
    return 0;
}

size_t MemoryPool::buddyBytesInUse()
{
    return 0;
}

size_t MemoryPool::largeBytesInUse()
{
    return 0;
}

#endif

}  // namespace gx
