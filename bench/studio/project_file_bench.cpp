// A 2,000-node project file (plain nodes, sprites, texts, image views and panels under one root, with a timeline
// moving a tenth of them), side by side: converting it in memory alone, loading it through the project road
// (conversion and tree), and loading the same scene from the binary file the conversion gives (the baseline).
// Counters: nodes per second; for the conversion, the converted buffer's size and the peak heap a conversion
// takes above what was in use before it (document, builder and lists together).

#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"
#include "tests/scene/sprite_test_support.h"

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Heap use while a conversion runs: this executable's allocations go through these counters.
std::atomic<bool> g_counting{false};
long long g_current = 0;
long long g_peak = 0;

void counted(void* p, long long sign)
{
    if (p && g_counting.load(std::memory_order_relaxed)) {
        g_current += sign * static_cast<long long>(malloc_usable_size(p));
        g_peak = std::max(g_peak, g_current);
    }
}

} // namespace

void* operator new(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    counted(p, 1);
    return p;
}

// These replace the global pair, so free() does match the malloc() above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    counted(p, -1);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    counted(p, -1);
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr int kNodes = 2000;

std::string projectXml()
{
    static const char* const kKinds[] = {
        R"(ctype="SingleNodeObjectData">)",
        R"(ctype="SpriteObjectData"><FileData Type="Normal" Path="red.png"/>)",
        R"(ctype="TextObjectData" LabelText="score" FontSize="12">)",
        R"(ctype="ImageViewObjectData"><FileData Type="Normal" Path="red.png"/>)",
        R"(ctype="PanelObjectData" ClipAble="True">)",
    };
    std::string timelines;
    std::string children;
    for (int i = 0; i < kNodes - 1; ++i) {
        const std::string index = std::to_string(i);
        children += R"(<AbstractNodeData Name="n)" + index + R"(" Tag=")" + index + R"(" ActionTag=")" + index + R"(" )" +
                    kKinds[i % 5] + R"(<Size X="20" Y="10"/><Position X=")" + std::to_string(i % 64) +
                    R"(" Y="4"/><Scale ScaleX="1" ScaleY="1"/><AnchorPoint ScaleX="0.5" ScaleY="0.5"/>)"
                    R"(<CColor A="255" R="255" G="255" B="255"/></AbstractNodeData>)";
        if (i % 10 == 0)
            timelines += R"(<Timeline ActionTag=")" + index + R"(" Property="Position">)"
                         R"(<PointFrame FrameIndex="0" X="0" Y="0"><EasingData Type="0"/></PointFrame>)"
                         R"(<PointFrame FrameIndex="30" X="30" Y="0"><EasingData Type="0"/></PointFrame></Timeline>)";
    }
    return R"(<GameFile><PropertyGroup Name="big" Type="Scene" Version="3.10.0.0"/>)"
           R"(<Content ctype="GameProjectContent"><Content><Animation Duration="30" Speed="1">)" +
           timelines + R"(</Animation><ObjectData Name="root" ctype="GameNodeObjectData"><Size X="0" Y="0"/><Children>)" +
           children + "</Children></ObjectData></Content></Content></GameFile>";
}

// The screen, the project file, and the binary file its conversion gives.
struct Files
{
    Files()
    {
        if (!screen.isValid())
            return;
        screen.write("red.png", gx::test::rgbaPng(16, 16, [](int, int) { return gx::Color4B(255, 0, 0, 255); }));
        screen.write("big.xml", projectXml());
        studio::FlatBuffersSerialize* serializer = studio::FlatBuffersSerialize::getInstance();
        if (flatbuffers::FlatBufferBuilder* builder = serializer->serializeFlatBuffersWithXMLFile("big.xml")) {
            screen.write("big.gsb", std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()),
                                                builder->GetSize()));
            ready = true;
        }
        serializer->purge();
    }
    gx::test::SpriteScreen screen;
    bool ready = false;
};

void nodeRate(benchmark::State& state)
{
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(kNodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ConvertProject(benchmark::State& state)
{
    Files files;
    if (!files.ready) {
        state.SkipWithError("no headless GL context or no conversion");
        return;
    }
    studio::FlatBuffersSerialize* serializer = studio::FlatBuffersSerialize::getInstance();
    size_t bytes = 0;
    long long peak = 0;
    for (auto _ : state) {
        g_current = g_peak = 0;
        g_counting = true;
        flatbuffers::FlatBufferBuilder* builder = serializer->serializeFlatBuffersWithXMLFile("big.xml");
        bytes = builder ? builder->GetSize() : 0;
        serializer->purge();
        g_counting = false;
        peak = std::max(peak, g_peak);
        if (!bytes)
            state.SkipWithError("the project did not convert");
    }
    nodeRate(state);
    state.counters["buffer KiB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["peak heap KiB"] = static_cast<double>(peak) / 1024.0;
}

void loadScene(benchmark::State& state, bool fromProject)
{
    Files files;
    if (!files.ready) {
        state.SkipWithError("no headless GL context or no conversion");
        return;
    }
    gx::StudioLoader loader;
    for (auto _ : state) {
        gx::Node* root = fromProject ? loader.createNodeWithFlatBuffersForSimulator("big.xml")
                                     : loader.createNode("big.gsb");
        if (!root || root->getChildrenCount() != static_cast<size_t>(kNodes - 1))
            state.SkipWithError("the scene did not load");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    nodeRate(state);
}

void BM_LoadFromProject(benchmark::State& state)
{
    loadScene(state, true);
}

void BM_LoadFromBinaryBaseline(benchmark::State& state)
{
    loadScene(state, false);
}

} // namespace

BENCHMARK(BM_ConvertProject)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_LoadFromProject)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_LoadFromBinaryBaseline)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

BENCHMARK_MAIN();
