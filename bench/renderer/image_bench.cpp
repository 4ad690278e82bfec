// Decoding one 1024 x 1024 picture with gx::Image: as PNG through libpng (the baseline), and as ETC1 (PKM), DXT5
// (DDS) and PVRTC 4 bpp (PVR) through the software decoders, in the same run. The PNG is the picture saved by the
// engine; the compressed files hold deterministic pseudo-random blocks, which cost the decoders what real ones do.
// The ATC rows call the decoder on one level of each kind beside a memcpy of the same output size, its floor.

#include "gx/renderer/atc_decoder.h"
#include "gx/renderer/image.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The file builders rely on this being a multiple of 4, the block width, and pkmFile also on a
// multiple of 256.
constexpr int kSide = 1024;

// Appends the lowest byte first, whatever the machine's byte order: 52 becomes 52, 0, 0, 0.
void put32(Bytes& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

// A linear congruential sequence in wrapping 32-bit arithmetic. The top byte of each step is used
// because the low bits repeat after short periods, and a fixed seed gives the same bytes in every
// run.
Bytes noise(size_t count, uint32_t seed)
{
    Bytes out(count);
    for (unsigned char& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    return out;
}

// Gradients with a little noise, so the PNG compresses like a drawn picture rather than a flat fill.
Bytes picturePng()
{
    Bytes pixels(static_cast<size_t>(kSide) * kSide * 4);
    const Bytes grain = noise(pixels.size(), 7);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const size_t i = (static_cast<size_t>(y) * kSide + x) * 4;
            // x / 4 reaches 255 and the grain adds up to 7, so the brightest pixels can wrap: 262
            // is stored as 6.
            pixels[i] = static_cast<unsigned char>(x / 4 + (grain[i] & 7));
            pixels[i + 1] = static_cast<unsigned char>(y / 4 + (grain[i + 1] & 7));
            pixels[i + 2] = static_cast<unsigned char>((x + y) / 8);
            // The left half is opaque; the right half fades from 255 at the top to 0 at the bottom
            // row.
            pixels[i + 3] = static_cast<unsigned char>(x < kSide / 2 ? 255 : 255 - y / 4);
        }
    }
    gx::Image image;
    image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), kSide, kSide, 8);
    // The process id keeps two runs at the same time from sharing a file.
    const std::string path = "/tmp/gx_image_bench_" + std::to_string(::getpid()) + ".png";
    image.saveToFile(path, false);
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return file;
}

Bytes pkmFile()
{
    // The sizes are two bytes each, high byte first: 1024 is 4, 0. The low byte is written as a
    // plain 0, which holds only for multiples of 256.
    Bytes out = {'P', 'K', 'M', ' ', '1', '0', 0, 0, kSide >> 8, 0, kSide >> 8, 0, kSide >> 8, 0, kSide >> 8, 0};
    const Bytes blocks = noise(static_cast<size_t>(kSide / 4) * (kSide / 4) * 8, 11);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

Bytes ddsFile()
{
    // The header is 128 bytes with its four-letter tag, and fields not set below stay 0.
    Bytes out(128, 0);
    out[0] = 'D';
    out[1] = 'D';
    out[2] = 'S';
    out[3] = ' ';
    Bytes fields;
    put32(fields, kSide);
    put32(fields, kSide);
    std::copy(fields.begin(), fields.end(), out.begin() + 12);
    out[28] = 1;
    std::copy_n("DXT5", 4, out.begin() + 84);
    // 256 x 256 blocks of 16 bytes, 1 MiB in all; the ETC1 and PVRTC files need half of that at 8
    // bytes per block.
    const Bytes blocks = noise(static_cast<size_t>(kSide / 4) * (kSide / 4) * 16, 13);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

Bytes pvrFile()
{
    const Bytes blocks = noise(static_cast<size_t>(kSide / 4) * (kSide / 4) * 8, 17);
    Bytes out;
    // These 11 fields take 44 bytes; the tag and the last word bring the header to the 52 that the
    // first field states.
    for (uint32_t field : {52u, uint32_t(kSide), uint32_t(kSide), 0u, 0x19u, uint32_t(blocks.size()), 4u, 0u, 0u, 0u,
                           0u})
        put32(out, field);
    out.insert(out.end(), {'P', 'V', 'R', '!'});
    put32(out, 1);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// Each iteration decodes into a new Image, so allocating and freeing the pixels is part of the
// time.
void decode(benchmark::State& state, const Bytes& file)
{
    for (auto _ : state) {
        gx::Image image;
        if (!image.initWithImageData(file.data(), static_cast<int64_t>(file.size()))) {
            state.SkipWithError("the file did not decode");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(image.getData());
    }
}

void BM_DecodePng_Baseline(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the file is then built once, before the timed loop.
    static const Bytes file = picturePng();
    decode(state, file);
}

void BM_DecodeEtc1(benchmark::State& state)
{
    static const Bytes file = pkmFile();
    decode(state, file);
}

void BM_DecodeDxt5(benchmark::State& state)
{
    static const Bytes file = ddsFile();
    decode(state, file);
}

void BM_DecodePvrtc4(benchmark::State& state)
{
    static const Bytes file = pvrFile();
    decode(state, file);
}

constexpr size_t kLevelBytes = static_cast<size_t>(kSide) * kSide * 4;

void BM_CopyLevel_Floor(benchmark::State& state)
{
    static const Bytes source = noise(kLevelBytes, 19);
    Bytes out(kLevelBytes);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), kLevelBytes);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written pixels as read, so it cannot drop the copy as
        // having no effect.
        benchmark::ClobberMemory();
    }
}

// Runs once for each kind registered below, passed as an integer argument. All kinds write the
// same 4 MiB as the memcpy above, from 512 KiB of blocks for ATC_RGB and 1 MiB for the two with
// alpha.
void BM_DecodeAtc(benchmark::State& state)
{
    const auto kind = static_cast<gx::AtitcDecodeKind>(state.range(0));
    const size_t blockBytes = kind == gx::AtitcDecodeKind::ATC_RGB ? 8 : 16;
    const Bytes blocks = noise(static_cast<size_t>(kSide / 4) * (kSide / 4) * blockBytes, 23);
    Bytes out(kLevelBytes);
    for (auto _ : state) {
        gx::atitcDecode(blocks.data(), out.data(), kSide, kSide, kind);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DecodePng_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEtc1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePvrtc4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLevel_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAtc)
    ->Arg(static_cast<int>(gx::AtitcDecodeKind::ATC_RGB))
    ->Arg(static_cast<int>(gx::AtitcDecodeKind::ATC_EXPLICIT_ALPHA))
    ->Arg(static_cast<int>(gx::AtitcDecodeKind::ATC_INTERPOLATED_ALPHA))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
