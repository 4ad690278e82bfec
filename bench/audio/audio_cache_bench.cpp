// What a cache costs, side by side in one run:
// - the heap a static cache of a 5 s stereo tone needs while it decodes, against a streaming cache of a 60 s one (the
//   counters are the engine's own allocations; a static cache's sound then lives in OpenAL's buffer, al_buffer_bytes);
// - how long the main thread is blocked releasing a cache whose read task has finished, against one still decoding.
#include "gx/audio/engine/audio_cache.h"

#include "tests/audio/audio_fixtures.h"
#include "tests/audio/audio_loopback.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Every operator new of the process is counted, so the peak of one cache's read can be measured.
std::atomic<size_t> s_liveBytes{0};
std::atomic<size_t> s_peakBytes{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* countedAlloc(size_t size) noexcept
{
    auto* block = static_cast<char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    size_t live = s_liveBytes.fetch_add(size) + size;
    size_t peak = s_peakBytes.load();
    while (live > peak && !s_peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
}

void countedFree(void* pointer) noexcept
{
    if (!pointer)
        return;
    char* block = static_cast<char*>(pointer) - kHeader;
    s_liveBytes.fetch_sub(*reinterpret_cast<size_t*>(block));
    std::free(block);
}

std::unique_ptr<gx::experimental::AudioCache> makeCache(const std::string& path)
{
    auto cache = std::make_unique<gx::experimental::AudioCache>();
    cache->setFullPath(path);
    return cache;
}

void peakMemory(benchmark::State& state, const char* name, int seconds)
{
    gx::test::LoopbackAudio audio;
    const std::string path = gx::test::writeTone(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100 * seconds);
    size_t peak = 0;
    ALint alBytes = 0;
    for (auto _ : state) {
        auto cache = makeCache(path);
        const size_t before = s_liveBytes.load();
        s_peakBytes.store(before);
        cache->readDataTask(cache->getId());
        peak = s_peakBytes.load() - before;
        alBytes = 0;
        if (cache->getQueueBufferFrames() == 0)
            alGetBufferi(cache->getBufferId(), AL_SIZE, &alBytes);
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["al_buffer_bytes"] = static_cast<double>(alBytes);
}

void BM_CachePeakStatic5s(benchmark::State& state)
{
    peakMemory(state, "bench-static-5s.wav", 5);
}
void BM_CachePeakStreaming60s(benchmark::State& state)
{
    peakMemory(state, "bench-stream-60s.wav", 60);
}

// FLAC, so that the read task spends its time decoding while the release waits for it.
void releaseBlocking(benchmark::State& state, bool whileDecoding)
{
    gx::test::LoopbackAudio audio;
    const std::string path =
        gx::test::writeTone("bench-release.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 44100 * 5);
    for (auto _ : state) {
        auto cache = makeCache(path);
        std::thread worker(cache->makeReadTask());
        if (whileDecoding) {
            while (cache->getState() == gx::experimental::AudioCache::State::INITIAL)
                std::this_thread::yield();
        } else {
            while (!cache->isLoadingFinished())
                std::this_thread::yield();
        }
        auto start = std::chrono::steady_clock::now();
        cache.reset();
        auto blocked = std::chrono::steady_clock::now() - start;
        worker.join();
        state.SetIterationTime(std::chrono::duration<double>(blocked).count());
    }
}

void BM_ReleaseAfterTaskFinished(benchmark::State& state)
{
    releaseBlocking(state, false);
}
void BM_ReleaseWhileDecoding(benchmark::State& state)
{
    releaseBlocking(state, true);
}

BENCHMARK(BM_CachePeakStatic5s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachePeakStreaming60s)->Unit(benchmark::kMillisecond);
// Each iteration decodes the whole file, however short the blocked time it measures: a fixed count keeps the run short.
BENCHMARK(BM_ReleaseAfterTaskFinished)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseWhileDecoding)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace

void* operator new(size_t size)
{
    if (void* p = countedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return countedAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return countedAlloc(size);
}
void operator delete(void* p) noexcept
{
    countedFree(p);
}
void operator delete[](void* p) noexcept
{
    countedFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    countedFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    countedFree(p);
}

BENCHMARK_MAIN();
