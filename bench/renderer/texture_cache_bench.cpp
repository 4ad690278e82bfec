// Loading 50 PNG files of 512 x 512 pixels into textures while frames go on: with addImageAsync (decoding on the
// four loading threads, uploads and answers in the per-frame step) against synchronous addImage of the same files in
// the same run, one file a frame and all in one frame. Reported per load of all 50: the wall time (the benchmark's
// time), the worst main-thread frame and the number of frames. A frame is the scheduler's update, a clear and a
// glFinish.

#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 50;
constexpr int kSide = 512;

using Clock = std::chrono::steady_clock;

// Gradients with a little noise per file, so each PNG compresses like a drawn picture rather than a flat fill.
std::vector<unsigned char> picture(uint32_t seed)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const size_t i = (static_cast<size_t>(y) * kSide + x) * 4;
            pixels[i] = static_cast<unsigned char>(x / 2 + (seed >> 29));
            pixels[i + 1] = static_cast<unsigned char>(y / 2 + (seed >> 26 & 7));
            pixels[i + 2] = static_cast<unsigned char>((x + y) / 4);
            pixels[i + 3] = 255;
        }
    }
    return pixels;
}

// The files, a context and the director, made once for the whole run.
struct Fixture
{
    Fixture()
    {
        char pattern[] = "/tmp/gx_texture_bench_XXXXXX";
        directory = std::string(::mkdtemp(pattern)) + "/";
        for (int i = 0; i < kFiles; ++i) {
            const gx::test::Bytes png =
                gx::test::encodePng(kSide, kSide, gx::test::PngColour::Rgba, picture(static_cast<uint32_t>(i)));
            const std::string name = "picture" + std::to_string(i) + ".png";
            std::ofstream(directory + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            names.push_back(name);
        }
        gx::FileUtils::getInstance()->setSearchPaths({directory});
        gx::Texture2D::setDefaultAlphaPixelFormat(gx::Texture2D::PixelFormat::RGBA8888);
        gx::GLProgramCache::getInstance();
    }
    ~Fixture()
    {
        for (const std::string& name : names)
            ::unlink((directory + name).c_str());
        ::rmdir(directory.c_str());
    }

    gx::test::HeadlessGL gl{256, 256};
    std::string directory;
    std::vector<std::string> names;
};

Fixture& fixture()
{
    static Fixture s_fixture;
    return s_fixture;
}

// Runs frames until done() answers true after one; returns the longest frame in milliseconds.
double runFrames(const std::function<void(int frame)>& work, const std::function<bool()>& done, int* outFrames)
{
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    double worst = 0.0;
    int frame = 0;
    do {
        const auto start = Clock::now();
        work(frame);
        scheduler->update(1.0f / 60.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ++frame;
    } while (!done());
    *outFrames = frame;
    return worst;
}

void report(benchmark::State& state, double worst, int frames)
{
    state.counters["worst_frame_ms"] = benchmark::Counter(worst, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

void BM_LoadAsync(benchmark::State& state)
{
    Fixture& files = fixture();
    double worst = 0.0;
    int frames = 0;
    for (auto _ : state) {
        auto* cache = new gx::TextureCache();
        int answered = 0;
        int frameCount = 0;
        worst += runFrames(
            [&](int frame) {
                if (frame != 0)
                    return;
                for (const std::string& name : files.names)
                    cache->addImageAsync(name, [&answered](gx::Texture2D*) { ++answered; });
            },
            [&] { return answered == kFiles; }, &frameCount);
        frames += frameCount;
        state.PauseTiming();
        cache->waitForQuit();
        cache->release();
        state.ResumeTiming();
    }
    report(state, worst, frames);
}

void BM_LoadSync_OneAFrame_Baseline(benchmark::State& state)
{
    Fixture& files = fixture();
    double worst = 0.0;
    int frames = 0;
    for (auto _ : state) {
        auto* cache = new gx::TextureCache();
        int loaded = 0;
        int frameCount = 0;
        worst += runFrames(
            [&](int frame) { loaded += cache->addImage(files.names[static_cast<size_t>(frame)]) != nullptr; },
            [&] { return loaded == kFiles; }, &frameCount);
        frames += frameCount;
        state.PauseTiming();
        cache->release();
        state.ResumeTiming();
    }
    report(state, worst, frames);
}

void BM_LoadSync_AllInOneFrame_Baseline(benchmark::State& state)
{
    Fixture& files = fixture();
    double worst = 0.0;
    int frames = 0;
    for (auto _ : state) {
        auto* cache = new gx::TextureCache();
        int loaded = 0;
        int frameCount = 0;
        worst += runFrames(
            [&](int) {
                for (const std::string& name : files.names)
                    loaded += cache->addImage(name) != nullptr;
            },
            [&] { return loaded == kFiles; }, &frameCount);
        frames += frameCount;
        state.PauseTiming();
        cache->release();
        state.ResumeTiming();
    }
    report(state, worst, frames);
}

} // namespace

BENCHMARK(BM_LoadAsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadSync_OneAFrame_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadSync_AllInOneFrame_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
