#include "gx/runtime/base/memory_pool.h"

#include "gx/runtime/base/internal/pool_arenas.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace gx {

#if !defined(GX_SYSTEM_ALLOCATOR)

namespace {

using detail::PoolArenas;

// Constant-initialised, so it is valid before any static constructor runs.
std::atomic<PoolArenas*> s_pool{nullptr};

PoolArenas& createPool()
{
    // Created on first use and never destroyed, so blocks freed during static destruction still find it.
    static PoolArenas* s_created = new PoolArenas(PoolArenas::defaultSizes());
    s_pool.store(s_created, std::memory_order_release);
    return *s_created;
}

inline PoolArenas& pool()
{
    PoolArenas* arenas = s_pool.load(std::memory_order_acquire);
    return arenas ? *arenas : createPool();
}

// Each thread keeps a few freed small blocks per class and hands them out again without any
// atomic operation; beyond kCacheDepth a freed block goes back to the shared class. A cached
// block still counts as in use for the arena, so the statistics subtract what the caches hold.
// Free blocks in the cache are linked through their first pointer-sized word.
constexpr uint32_t kCacheDepth = 64;
// A miss refills up to 4 KB of neighbouring blocks at once: smaller runs let threads' blocks sit
// close enough for the hardware's paired-line prefetch to bounce lines between cores.
constexpr uint32_t kRefillBytes = 4096;

struct ThreadCache {
    enum State : uint8_t { kUnused, kActive, kRetired };

    void* heads[PoolArenas::kSmallClassCount];
    // Written only by the owning thread (plain loads and stores); read by the statistics.
    std::atomic<uint32_t> counts[PoolArenas::kSmallClassCount];
    State state;
    ThreadCache* prev;
    ThreadCache* next;
};

// Trivially destructible, so it stays readable after the thread's other thread_locals are gone.
thread_local ThreadCache t_cache;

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

void retireCache(ThreadCache& cache)
{
    {
        CacheRegistry& reg = registry();
        std::lock_guard<std::mutex> guard(reg.lock);
        if (cache.prev) {
            cache.prev->next = cache.next;
        } else {
            reg.first = cache.next;
        }
        if (cache.next) {
            cache.next->prev = cache.prev;
        }
        cache.state = ThreadCache::kRetired;
    }
    PoolArenas& arenas = pool();
    for (int c = 0; c < PoolArenas::kSmallClassCount; ++c) {
        void* block = cache.heads[c];
        while (block) {
            void* next = *static_cast<void**>(block);
            arenas.freeSmall(block);
            block = next;
        }
        cache.heads[c] = nullptr;
        cache.counts[c].store(0, std::memory_order_relaxed);
    }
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

void activateCache(ThreadCache& cache)
{
    t_retirer.armed = true;
    CacheRegistry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    cache.prev = nullptr;
    cache.next = reg.first;
    if (reg.first) {
        reg.first->prev = &cache;
    }
    reg.first = &cache;
    cache.state = ThreadCache::kActive;
}

void addCount(ThreadCache& cache, int c, int32_t delta)
{
    uint32_t count = cache.counts[c].load(std::memory_order_relaxed);
    cache.counts[c].store(uint32_t(int32_t(count) + delta), std::memory_order_relaxed);
}

// Fills an empty class of the cache from the arena and returns one of the blocks; null when
// the arena's class is empty too.
void* refillCache(ThreadCache& cache, int level)
{
    if (cache.state == ThreadCache::kRetired) {
        return nullptr;
    }
    void* blocks[kCacheDepth];
    uint32_t want = std::min(kCacheDepth, kRefillBytes >> level);
    uint32_t got = pool().popSmallBatch(level, blocks, want);
    if (got <= 1) {
        return got == 1 ? blocks[0] : nullptr;
    }
    if (cache.state == ThreadCache::kUnused) {
        activateCache(cache);
    }
    int c = level - PoolArenas::kSmallMinLevel;
    // Keep address order so consecutive requests get neighbouring blocks.
    for (uint32_t i = got - 1; i >= 1; --i) {
        *static_cast<void**>(blocks[i]) = cache.heads[c];
        cache.heads[c] = blocks[i];
    }
    addCount(cache, c, int32_t(got - 1));
    return blocks[0];
}

void* takeCached(size_t size)
{
    ThreadCache& cache = t_cache;
    int level = PoolArenas::smallLevelFor(size);
    int c = level - PoolArenas::kSmallMinLevel;
    void* block = cache.heads[c];
    if (!block) {
        return refillCache(cache, level);
    }
    cache.heads[c] = *static_cast<void**>(block);
    addCount(cache, c, -1);
    return block;
}

// False when the thread's cache for this class is full or gone.
bool putCached(void* block, int level)
{
    ThreadCache& cache = t_cache;
    int c = level - PoolArenas::kSmallMinLevel;
    if (cache.state == ThreadCache::kRetired || cache.counts[c].load(std::memory_order_relaxed) >= kCacheDepth) {
        return false;
    }
    if (cache.state == ThreadCache::kUnused) {
        activateCache(cache);
    }
    *static_cast<void**>(block) = cache.heads[c];
    cache.heads[c] = block;
    addCount(cache, c, 1);
    return true;
}

size_t cachedSmallBytes()
{
    CacheRegistry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    size_t bytes = 0;
    for (ThreadCache* cache = reg.first; cache; cache = cache->next) {
        for (int c = 0; c < PoolArenas::kSmallClassCount; ++c) {
            bytes += size_t(cache->counts[c].load(std::memory_order_relaxed)) << (c + PoolArenas::kSmallMinLevel);
        }
    }
    return bytes;
}

}  // namespace

void* MemoryPool::allocate(size_t size)
{
    if (size <= PoolArenas::kSmallMaxSize) {
        if (void* block = takeCached(size)) {
            return block;
        }
    }
    return pool().allocate(size);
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
    return pool().reallocate(block, size);
}

void MemoryPool::free(void* block)
{
    PoolArenas& arenas = pool();
    if (arenas.inSmallArena(block)) {
        int level = arenas.smallLevelOf(block);
        if (level >= 0 && !putCached(block, level)) {
            arenas.freeSmall(block);
        }
        return;
    }
    arenas.free(block);
}

void* MemoryPool::allocateOrSystem(size_t size)
{
    if (size <= PoolArenas::kSmallMaxSize) {
        if (void* block = takeCached(size)) {
            return block;
        }
    }
    return pool().allocateOrSystem(size);
}

void* MemoryPool::reallocateOrSystem(void* block, size_t size)
{
    return pool().reallocateOrSystem(block, size);
}

void MemoryPool::initialize()
{
    pool();
}

size_t MemoryPool::smallBytesInUse()
{
    size_t arena = pool().smallBytesInUse();
    size_t cached = cachedSmallBytes();
    // The two are read at slightly different moments while other threads work.
    return arena > cached ? arena - cached : 0;
}

size_t MemoryPool::buddyBytesInUse()
{
    return pool().buddyBytesInUse();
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
