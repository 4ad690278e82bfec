// What a play costs the engine, side by side in one run:
// - time from play2d until the id is PLAYING, for a sound whose data is already cached against a first play that
//   decodes the file on a worker thread;
// - process CPU per wall second while 24 streams play (24 rotation threads) against 24 static sounds.
#include "gx/audio/engine/audio_engine.h"

#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/audio/audio_fixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

using gx::experimental::AudioEngine;

void pumpUntil(const std::function<bool()>& done)
{
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
        scheduler->update(0.0f);
        std::this_thread::yield();
    }
}

void playLatency(benchmark::State& state, bool cached)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string path =
        gx::test::writeTone("bench-latency.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100 * 2);
    if (cached)
        AudioEngine::preload(path);
    int failed = 0;
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            AudioEngine::uncache(path);
            state.ResumeTiming();
        }
        const int id = AudioEngine::play2d(path);
        pumpUntil([id] { return AudioEngine::getState(id) != AudioEngine::AudioState::INITIALIZING; });
        state.PauseTiming();
        if (AudioEngine::getState(id) != AudioEngine::AudioState::PLAYING)
            ++failed;
        AudioEngine::stop(id);
        state.ResumeTiming();
    }
    state.counters["failed"] = failed;
    AudioEngine::end();
}

void cpuLoad(benchmark::State& state, bool streaming)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Over 1 MiB of PCM streams; a 1 s stereo tone is static.
    const int seconds = streaming ? 8 : 1;
    const std::string path = gx::test::writeTone(streaming ? "bench-stream.wav" : "bench-static.wav",
                                                 SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100 * seconds);
    double cpuPerWall = 0.0;
    for (auto _ : state) {
        std::vector<int> ids;
        for (int i = 0; i < AudioEngine::kMaxSources; ++i)
            ids.push_back(AudioEngine::play2d(path, true));
        pumpUntil([&ids] {
            for (int id : ids)
                if (AudioEngine::getState(id) != AudioEngine::AudioState::PLAYING)
                    return false;
            return true;
        });
        const std::clock_t cpu0 = std::clock();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        cpuPerWall = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC / wall;
        AudioEngine::stopAll();
    }
    state.counters["cpu_per_wall_second"] = cpuPerWall;
    AudioEngine::end();
}

} // namespace

BENCHMARK_CAPTURE(playLatency, cached_static, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playLatency, first_play_decoding, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cpuLoad, static_24, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpuLoad, streaming_24, true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
