// Decoding throughput of one 10 s stereo tone stored as WAV (the baseline: no decoding beyond a copy), FLAC, Ogg
// Vorbis and MP3, read in the 4,096-frame blocks a stream uses.
#include "gx/audio/engine/audio_decoder.h"

#include "tests/audio/audio_fixtures.h"

#include <benchmark/benchmark.h>

namespace {

void decodeWhole(benchmark::State& state, const char* name, int format)
{
    const std::string path = gx::test::writeTone(name, format, 44100, 2, 441000);
    std::vector<char> block(4096 * 4);
    int64_t frames = 0;
    for (auto _ : state)
    {
        gx::experimental::AudioDecoder decoder;
        if (!decoder.open(path.c_str()))
        {
            state.SkipWithError("cannot open the tone");
            return;
        }
        while (uint32_t got = decoder.read(4096, block.data()))
            frames += got;
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(frames);
}

void BM_DecodeWav(benchmark::State& state)
{
    decodeWhole(state, "bench-tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}
void BM_DecodeFlac(benchmark::State& state)
{
    decodeWhole(state, "bench-tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
}
void BM_DecodeOgg(benchmark::State& state)
{
    decodeWhole(state, "bench-tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
}
void BM_DecodeMp3(benchmark::State& state)
{
    decodeWhole(state, "bench-tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}

BENCHMARK(BM_DecodeWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlac)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
