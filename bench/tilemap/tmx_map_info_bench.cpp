// Reading a 256 × 256 layer of Base64 + zlib GIDs through the TMX reader, beside the baseline of the same text
// Base64-decoded and inflated directly (what the reader must do at the least). A CSV layer of the same GIDs is
// read too, for comparison. Counter: cells per second.

#include "gx/files/zip_utils.h"
#include "gx/base/base64.h"
#include "gx/base/memory_pool.h"
#include "gx/tilemap/tmx_map_info.h"
#include "tests/tilemap/tmx_test_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kCells = kSide * kSide;

std::vector<uint32_t> gids()
{
    std::vector<uint32_t> out(kCells);
    for (int i = 0; i < kCells; ++i)
        out[static_cast<size_t>(i)] = static_cast<uint32_t>(1 + (i * 7919) % 61) | (i % 5 == 0 ? 0x80000000u : 0);
    return out;
}

std::string document(gx::test::Encoding encoding)
{
    return gx::test::mapDocument(kSide, kSide, 16,
                                 gx::test::tilesetElement("tiles.png", 1, 16, 128, 128) +
                                     gx::test::layerElement("ground", kSide, kSide, gids(), encoding));
}

void readMap(benchmark::State& state, gx::test::Encoding encoding)
{
    const std::string xml = document(encoding);
    for (auto _ : state) {
        auto* info = new gx::TMXMapInfo();
        const bool read = info->initWithXML(xml, "");
        benchmark::DoNotOptimize(info->getLayers().at(0)->m_tiles);
        if (!read || !info->getLayers().at(0)->m_tiles)
            state.SkipWithError("the layer was not read");
        info->release();
    }
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(kCells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadBase64ZlibLayer(benchmark::State& state)
{
    readMap(state, gx::test::Encoding::Base64Zlib);
}

void BM_ReadCsvLayer(benchmark::State& state)
{
    readMap(state, gx::test::Encoding::Csv);
}

void BM_BaselineDecodeAndInflate(benchmark::State& state)
{
    const std::string text = gx::test::base64Text(gx::test::deflated(gx::test::gidBytes(gids()), 15));
    for (auto _ : state) {
        unsigned char* decoded = nullptr;
        const int32_t length = gx::base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text.data()),
                                                     static_cast<uint32_t>(text.size()), &decoded);
        unsigned char* inflated = nullptr;
        const int64_t size = gx::ZipUtils::inflateMemoryWithHint(decoded, length, &inflated, kCells * 4, kCells * 4);
        benchmark::DoNotOptimize(inflated);
        if (size != kCells * 4)
            state.SkipWithError("inflation failed");
        gx::MemoryPool::free(decoded);
        gx::MemoryPool::free(inflated);
    }
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(kCells), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BaselineDecodeAndInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBase64ZlibLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCsvLayer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
