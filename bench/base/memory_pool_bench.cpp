// MemoryPool against the system allocator, side by side, plus the buddy arena's fragmentation
// under a long random workload.

#include "gx/base/memory_pool.h"

#include "gx/base/internal/pool_arenas.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct PoolAllocator {
    static void* allocate(size_t size) { return gx::MemoryPool::allocate(size); }
    static void* reallocate(void* block, size_t size) { return gx::MemoryPool::reallocate(block, size); }
    static void release(void* block) { gx::MemoryPool::free(block); }
};

struct SystemAllocator {
    static void* allocate(size_t size) { return std::malloc(size); }
    static void* reallocate(void* block, size_t size) { return std::realloc(block, size); }
    static void release(void* block) { std::free(block); }
};

// A fixed sequence of sizes so both allocators see the same requests.
std::vector<size_t> sizeTable(size_t count, size_t low, size_t high, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(low, high);
    std::vector<size_t> sizes(count);
    for (size_t& size : sizes) {
        size = pick(rng);
    }
    return sizes;
}

// "per_op" is the wall time of one allocator call on one thread (shown in seconds, e.g. 12.3n).
void reportPerOperation(benchmark::State& state, int64_t operationsPerIteration)
{
    double operations = double(state.iterations() * operationsPerIteration);
    state.SetItemsProcessed(int64_t(operations));
    state.counters["per_op"] = benchmark::Counter(
        operations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert | benchmark::Counter::kAvgThreads);
}

// Keeps `live` blocks per thread; each iteration frees the oldest and allocates a new one.
template <typename Alloc>
void ringWorkload(benchmark::State& state, size_t low, size_t high, size_t live)
{
    std::vector<size_t> sizes = sizeTable(4096, low, high, 17u + unsigned(state.thread_index()));
    std::vector<void*> ring(live, nullptr);
    size_t next = 0;
    size_t slot = 0;
    for (auto _ : state) {
        Alloc::release(ring[slot]);
        size_t size = sizes[next++ & 4095];
        auto* block = static_cast<unsigned char*>(Alloc::allocate(size));
        block[0] = 1;
        block[size - 1] = 2;
        ring[slot] = block;
        slot = slot + 1 == live ? 0 : slot + 1;
    }
    for (void* block : ring) {
        Alloc::release(block);
    }
    reportPerOperation(state, 2);
}

template <typename Alloc>
void BM_Small(benchmark::State& state)
{
    size_t size = size_t(state.range(0));
    ringWorkload<Alloc>(state, size, size, 64);
}

template <typename Alloc>
void BM_SmallMixed(benchmark::State& state)
{
    ringWorkload<Alloc>(state, 16, 256, 1024);
}

template <typename Alloc>
void BM_Buddy(benchmark::State& state)
{
    size_t size = size_t(state.range(0));
    ringWorkload<Alloc>(state, size - size / 8, size, 16);
}

// Growable buffers: each iteration grows, shrinks or restarts one of 64 buffers. A buffer starts
// as a 16-byte block of the allocator under test (reallocating null would measure the system's
// realloc for the pool).
template <typename Alloc>
void BM_ReallocMixed(benchmark::State& state)
{
    std::vector<size_t> sizes = sizeTable(4096, 8, 32 * 1024, 99u + unsigned(state.thread_index()));
    std::vector<void*> blocks(64, nullptr);
    for (void*& block : blocks) {
        block = Alloc::allocate(16);
    }
    size_t next = 0;
    for (auto _ : state) {
        size_t pick = next++;
        void*& block = blocks[pick & 63];
        size_t size = sizes[pick & 4095];
        if ((pick & 15) == 0) {
            Alloc::release(block);
            block = Alloc::allocate(16);
        }
        void* grown = Alloc::reallocate(block, size);
        static_cast<unsigned char*>(grown)[size - 1] = 3;
        block = grown;
    }
    for (void* block : blocks) {
        Alloc::release(block);
    }
    reportPerOperation(state, 1);
}

// Buddy arena after a long random run (operations, live slots): live bytes asked for against the
// buddy bytes in use, and requests the arena refused although enough bytes were free.
// Right halves freed before their left halves never merge, which this shows over time.
void BM_BuddyFragmentation(benchmark::State& state)
{
    const int operations = int(state.range(0));
    for (auto _ : state) {
        gx::detail::PoolArenas pool(gx::detail::PoolArenas::defaultSizes());
        std::mt19937 rng(5);
        // Log-uniform sizes 64 B .. 512 KB.
        std::uniform_real_distribution<double> exponent(6.0, 19.0);
        // About half the slots are live at a time: 1024 slots hold some 30 MB of the 64 MB arena.
        std::vector<std::pair<void*, size_t>> live(size_t(state.range(1)), {nullptr, 0});
        size_t liveBytes = 0;
        int64_t fallbacks = 0;
        int64_t refusedWithRoom = 0;
        for (int op = 0; op < operations; ++op) {
            auto& slot = live[rng() % live.size()];
            if (slot.first) {
                pool.freeBuddy(slot.first);
                liveBytes -= slot.second;
                slot = {nullptr, 0};
            } else {
                size_t size = size_t(std::exp2(exponent(rng)));
                void* block = pool.allocateBuddy(size, false);
                if (!block) {
                    ++fallbacks;
                    if (pool.buddyFreeBytes() >= size + gx::detail::PoolArenas::kBuddyHeader) {
                        ++refusedWithRoom;
                    }
                    continue;
                }
                slot = {block, size};
                liveBytes += size;
            }
        }
        size_t inUse = pool.buddyBytesInUse();
        int largestFree = 0;
        size_t unmergedBytes = 0;
        for (int level = pool.buddyTopLevel(); level >= gx::detail::PoolArenas::kBuddyMinLevel; --level) {
            std::vector<int32_t> list = pool.buddyFreeList(level);
            if (!list.empty() && largestFree == 0) {
                largestFree = level;
            }
            // Both halves free but still apart: the cost of never merging a freed right half.
            std::sort(list.begin(), list.end());
            for (size_t i = 0; i + 1 < list.size(); ++i) {
                if ((list[i] & 1) == 0 && list[i + 1] == list[i] + 1) {
                    unmergedBytes += size_t(2) << level;
                }
            }
        }
        state.counters["live_MB"] = double(liveBytes) / (1 << 20);
        state.counters["buddy_in_use_MB"] = double(inUse) / (1 << 20);
        state.counters["in_use_per_live"] = liveBytes ? double(inUse) / double(liveBytes) : 0.0;
        state.counters["free_MB"] = double(pool.buddyFreeBytes()) / (1 << 20);
        state.counters["largest_free_KB"] = largestFree ? double(size_t(1) << largestFree) / 1024 : 0.0;
        state.counters["unmerged_pairs_MB"] = double(unmergedBytes) / (1 << 20);
        state.counters["failed_allocs"] = double(fallbacks);
        state.counters["failed_with_room"] = double(refusedWithRoom);
        for (auto& slot : live) {
            pool.freeBuddy(slot.first);
        }
    }
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Small, PoolAllocator)->Arg(16)->Arg(64)->Arg(256)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Small, SystemAllocator)->Arg(16)->Arg(64)->Arg(256)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SmallMixed, PoolAllocator)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SmallMixed, SystemAllocator)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Buddy, PoolAllocator)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10)->Arg(1 << 20)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Buddy, SystemAllocator)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10)->Arg(1 << 20)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ReallocMixed, PoolAllocator)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ReallocMixed, SystemAllocator)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_BuddyFragmentation)->Args({200000, 1024})->Args({200000, 1536})->Args({200000, 2048})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
