// Armature JSON files of 100 bones and 50 movements (big_armature.h, about 2.7 MB of text), side by side:
// - decoding into records against a bare rapidjson parse of the same text; counters: MB/s, and the bytes each road
//   holds when done (the document for the parse, the records for the decode; the decode's peak is about both, as the
//   document lives until the records are built);
// - loading 10 such files on the loading thread against loading them on the main thread; counter: the longest
//   main-thread frame (the synchronous load is one frame).

#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/files/file_utils.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "bench/studio/big_armature.h"
#include "tests/files/file_test_support.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

using gx::bench::bigArmature;
constexpr int kFiles = 10;

const std::string& sharedText()
{
    static const std::string text = bigArmature();
    return text;
}

size_t heldBytes()
{
    return mallinfo2().uordblks;
}

void BM_BareRapidjsonParse(benchmark::State& state)
{
    const std::string& text = sharedText();
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = heldBytes();
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
        held = heldBytes() - before;
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(BM_BareRapidjsonParse)->Unit(benchmark::kMillisecond);

void BM_DecodeArmatureJson(benchmark::State& state)
{
    const std::string& text = sharedText();
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = heldBytes();
        studio::LoadContext context;
        context.filePath = "big.json";
        studio::DataReaderHelper::readJsonText(text, &context);
        held = heldBytes() - before;
        benchmark::DoNotOptimize(context.armatures.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(BM_DecodeArmatureJson)->Unit(benchmark::kMillisecond);

// Ten copies of the file in a search folder; the manager forgets them after each iteration.
class FileFixture
{
public:
    FileFixture()
    {
        for (int i = 0; i < kFiles; ++i)
            m_dir.write(name(i), sharedText());
        gx::FileUtils::getInstance()->setSearchPaths({m_dir.path()});
    }
    ~FileFixture()
    {
        studio::ArmatureDataManager::destroyInstance();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        gx::FileUtils::destroyInstance();
    }
    static std::string name(int i) { return "big" + std::to_string(i) + ".json"; }
    static void forgetAll()
    {
        for (int i = 0; i < kFiles; ++i)
            studio::ArmatureDataManager::getInstance()->removeArmatureFileInfo(name(i));
    }

private:
    gx::test::TempDir m_dir;
};

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_LoadTenFilesOnTheMainThread(benchmark::State& state)
{
    FileFixture files;
    double worst = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kFiles; ++i)
            studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(FileFixture::name(i));
        worst = std::max(worst, millisecondsSince(start));
        state.PauseTiming();
        FileFixture::forgetAll();
        state.ResumeTiming();
    }
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_LoadTenFilesOnTheMainThread)->Unit(benchmark::kMillisecond);

// A receiver of the progress reports, so the benchmark knows when the batch is done.
class Progress : public gx::Ref
{
public:
    void onProgress(float value) { done = value >= 1.0f; }
    bool done = false;
};

void BM_LoadTenFilesOnTheLoadingThread(benchmark::State& state)
{
    FileFixture files;
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    auto* progress = new Progress();
    const auto selector = static_cast<studio::LoadRequest::Selector>(&Progress::onProgress);
    double worst = 0.0;
    for (auto _ : state) {
        progress->done = false;
        // The frame that queues the files reads them; later frames each take one decoded file.
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kFiles; ++i)
            studio::ArmatureDataManager::getInstance()->addArmatureFileInfoAsync(FileFixture::name(i), progress,
                                                                                selector);
        worst = std::max(worst, millisecondsSince(start));
        while (!progress->done) {
            start = Clock::now();
            scheduler->update(1.0f / 60.0f);
            worst = std::max(worst, millisecondsSince(start));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        FileFixture::forgetAll();
        state.ResumeTiming();
    }
    progress->release();
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_LoadTenFilesOnTheLoadingThread)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
