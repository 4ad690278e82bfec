// What an effect costs the simple audio engine, side by side in one run:
// - a play straight on the sound engine (buffer id in hand: a fixed number of OpenAL calls) against a play through
//   the front (the file's full path looked up, then the buffer manager's path lookup);
// - the main thread's time to load 20 effects synchronously against handing them to the loader thread.
#include "gx/audio/simple/audio_data.h"
#include "gx/audio/simple/platform_audio_engine.h"
#include "gx/audio/simple/sound_engine.h"
#include "gx/audio/simple/simple_audio_engine.h"
#include "tests/audio/audio_fixtures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kEffects = 20;

std::string effectPath(int i)
{
    return gx::test::writeTone("bench-effect-" + std::to_string(i) + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100,
                               1, 44100 / 4);
}

void play(benchmark::State& state, bool throughFront)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string path = effectPath(0);
    auto* front = gx::simple_audio::SimpleAudioEngine::getInstance();
    front->preloadEffect(path.c_str());
    gx::simple_audio::PlatformAudioEngine* engine = gx::simple_audio::PlatformAudioEngine::sharedEngine();
    const int soundId = engine->bufferManager()->bufferForFile(path, false);
    unsigned refused = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const uint32_t source = throughFront ? front->playEffect(path.c_str(), false, 1.0f, 0.0f, 1.0f)
                                                 : engine->soundEngine()->playSound(soundId, 0, 1.0f, 0.0f, 1.0f, false);
            refused += source == gx::simple_audio::kResultMuted || source == gx::simple_audio::kResultNoSource;
        }
    }
    state.counters["refused"] = refused;
    state.counters["per_play_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    gx::simple_audio::SimpleAudioEngine::end();
}

void load(benchmark::State& state, bool asynchronous)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::vector<std::string> paths;
    for (int i = 0; i < kEffects; ++i)
        paths.push_back(effectPath(i));
    gx::simple_audio::SoundEngine engine;
    for (auto _ : state) {
        if (asynchronous) {
            std::vector<gx::simple_audio::BufferLoadRequest> requests;
            for (int i = 0; i < kEffects; ++i)
                requests.push_back({paths[static_cast<size_t>(i)], i});
            engine.loadBuffersAsynchronously(std::move(requests));
        } else {
            for (int i = 0; i < kEffects; ++i)
                engine.loadBuffer(i, paths[static_cast<size_t>(i)]);
        }
        // The wait is not the main thread's work.
        state.PauseTiming();
        engine.waitForAsynchronousLoads();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(play, sound_engine_1000, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(play, front_1000, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load, synchronous_20, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load, loader_thread_20, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
