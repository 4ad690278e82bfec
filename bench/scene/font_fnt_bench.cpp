// Bitmap-font files: parsing one font of 4,000 characters and 2,000 kerning pairs in the text form and in the binary
// form, beside a cached load of the same name (what every label after the first pays). Counter: characters
// parsed per second.

#include "gx/base/autorelease_pool.h"
#include "gx/scene/font_fnt.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Builds one font in memory as text and as binary, writes both to a temporary folder, and times
// how fast each is parsed. The shared fixture writes the files on first use and removes them at
// exit. Both parse benchmarks go through the same loop, which creates a configuration directly,
// while the third benchmark asks the by-name loader again and again between two purges of its
// cache.
constexpr int kCharacters = 4000;
constexpr int kKernings = 2000;

// Low byte first: 0x4E01 becomes the bytes 01 4E. Bits above the sixteenth are dropped.
std::string u16(uint32_t v)
{
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

std::string u32(uint32_t v)
{
    return u16(v & 0xffff) + u16(v >> 16);
}

// One type byte, a four-byte length that counts the content alone, then the content. A 9-byte
// content thus gives 14 bytes.
std::string block(int type, const std::string& content)
{
    return std::string(1, static_cast<char>(type)) + u32(static_cast<uint32_t>(content.size())) + content;
}

struct Fixture
{
    Fixture()
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/gx_fnt_bench_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        folder = made ? made : "/tmp";
        // The counts written into this text and into the kernings line are literals, so they must
        // be changed together with kCharacters and kKernings.
        std::string text = "info face=\"Bench\" size=32 bold=0 italic=0 padding=0,0,0,0 spacing=1,1\n"
                           "common lineHeight=36 base=30 scaleW=1024 scaleH=1024 pages=1 packed=0\n"
                           "page id=0 file=\"bench.png\"\n"
                           "chars count=4000\n";
        std::string chars;
        std::string kernings;
        char line[160];
        for (int i = 0; i < kCharacters; ++i) {
            const int id = 0x4E00 + i;
            const int x = (i % 32) * 32;
            // Rows wrap at the 1024-pixel page: character 1023 sits at y 992 and character 1024 is
            // back at y 0, so cells are shared.
            const int y = (i / 32) * 32 % 1024;
            std::snprintf(line, sizeof line,
                          "char id=%d   x=%d   y=%d   width=30   height=31   xoffset=1   yoffset=2   xadvance=32   "
                          "page=0  chnl=15\n",
                          id, x, y);
            text += line;
            // A fixed 20-byte record holding the values of the text line. Zero bytes are appended
            // as one-character strings because a literal would end at its first zero.
            chars += u32(static_cast<uint32_t>(id)) + u16(static_cast<uint32_t>(x)) + u16(static_cast<uint32_t>(y)) +
                     u16(30) + u16(31) + u16(1) + u16(2) + u16(32) + std::string(1, '\0') + std::string(1, '\x0f');
        }
        text += "kernings count=2000\n";
        for (int i = 0; i < kKernings; ++i) {
            std::snprintf(line, sizeof line, "kerning first=%d  second=%d  amount=-1\n", 0x4E00 + i, 0x4E01 + i);
            text += line;
            // 0xffff is -1 as a signed 16-bit number, the amount in the text form.
            kernings += u32(static_cast<uint32_t>(0x4E00 + i)) + u32(static_cast<uint32_t>(0x4E01 + i)) + u16(0xffff);
        }
        const std::string info = u16(32) + std::string(12, '\0') + "Bench" + std::string(1, '\0');
        const std::string binary = std::string("BMF\x03") + block(1, info) + block(2, u16(36) + std::string(13, '\0')) +
                                   block(3, std::string("bench.png") + '\0') + block(4, chars) + block(5, kernings);
        textPath = folder + "/bench.fnt";
        binaryPath = folder + "/bench_binary.fnt";
        // Each temporary stream is closed at the end of its statement, so both files are complete
        // before anything reads them.
        std::ofstream(textPath, std::ios::binary) << text;
        std::ofstream(binaryPath, std::ios::binary) << binary;
    }
    ~Fixture()
    {
        // The files go first, since rmdir removes only an empty folder.
        std::remove(textPath.c_str());
        std::remove(binaryPath.c_str());
        ::rmdir(folder.c_str());
    }

    std::string folder;
    std::string textPath;
    std::string binaryPath;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void parse(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        gx::BMFontConfiguration* configuration = gx::BMFontConfiguration::create(path);
        benchmark::DoNotOptimize(configuration);
        if (!configuration) {
            state.SkipWithError("the fixture did not parse");
            break;
        }
        // Drains the pool on every pass, so autoreleased objects do not pile up over the run. This
        // cost is part of the timing.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["characters/s"] =
        benchmark::Counter(static_cast<double>(kCharacters) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_FntParseText(benchmark::State& state)
{
    parse(state, fixture().textPath);
}
BENCHMARK(BM_FntParseText)->Unit(benchmark::kMicrosecond);

void BM_FntParseBinary(benchmark::State& state)
{
    parse(state, fixture().binaryPath);
}
BENCHMARK(BM_FntParseBinary)->Unit(benchmark::kMicrosecond);

void BM_FntCachedLoad(benchmark::State& state)
{
    // Starts from an empty cache, so the first pass pays for the load and the average spreads it
    // over all the passes.
    gx::FontFNT::purgeCachedData();
    for (auto _ : state)
        benchmark::DoNotOptimize(gx::loadBMFontConfiguration(fixture().textPath));
    gx::FontFNT::purgeCachedData();
}
BENCHMARK(BM_FntCachedLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
