// Building the draw commands of skeleton nodes.
//
// BM_RenderSkeleton/<variant>: renderSkeleton on 100 "rig-mesh" nodes in their setup pose (a 5-vertex mesh and a
// weighted 3-vertex mesh each), with the commands queued on the renderer; the queue and the main-thread pool are
// emptied between frames outside the timing, as the frame's end does. Four variants side by side: plain and
// two-colour tint, each without and with a concave clipping slot in front of the meshes. per_frame is the time for
// all 100 nodes; allocs_per_frame counts C++ heap allocations over the timed frames (0 in steady state: commands,
// vertices and indices come from the pool, grown once by an untimed frame).

#include "gx/sinew/atlas.h"
#include "gx/sinew/batch_thread_pool.h"
#include "gx/sinew/gx_attachment_loader.h"
#include "gx/sinew/skeleton_renderer.h"
#include "gx/renderer/renderer.h"
#include "tests/files/file_test_support.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench/counting_new.h"

namespace {

constexpr int kNodes = 100;

std::string readFixture(const char* name)
{
    std::ifstream in(std::string(GX_SINEW_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string replaceOnce(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

/** The director, a folder with "rig-mesh" (plain and with a clipping slot) and its atlas, and the nodes. */
struct Scene {
    gx::test::ScreenDirector screen{256, 256};
    gx::test::TempDir dir;
    snAtlasCallbacks previous = snAtlas_getCallbacks();

    Scene()
    {
        sinew::installEngineCallbacks();
        std::string page = "page.png\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n";
        for (const char* region : {"flat", "twin", "twin2", "bent"})
            page += std::string(region) + "\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n"
                                          "  index: -1\n";
        dir.write("rig.atlas", page);
        const gx::test::Bytes png = gx::test::encodePng(4, 4, gx::test::PngColour::Rgba, gx::test::Bytes(64, 200));
        dir.write("page.png", std::string(png.begin(), png.end()));
        const std::string mesh = readFixture("rig-mesh.json");
        dir.write("rig.json", mesh);
        std::string clipped = replaceOnce(mesh, "\"slots\": [",
                                          "\"slots\": [ { \"name\": \"mask\", \"bone\": \"root\", \"attachment\": "
                                          "\"clip\" },");
        clipped = replaceOnce(clipped, "\"default\": {",
                              "\"default\": { \"mask\": { \"clip\": { \"type\": \"clipping\", \"vertexCount\": 6, "
                              "\"vertices\": [0, 0, 20, 0, 20, 20, 10, 5, 0, 20, -5, 10] } },");
        dir.write("clipped.json", clipped);
    }
    ~Scene() { snAtlas_setCallbacks(previous); }
};

void renderSkeletons(benchmark::State& state, bool twoColor, bool clipped)
{
    Scene scene;
    if (!scene.screen.isValid()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<sinew::SkeletonRenderer*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        auto* node = new sinew::SkeletonRenderer();
        if (!node->initWithJsonFile(scene.dir.at(clipped ? "clipped.json" : "rig.json"), scene.dir.at("rig.atlas"))) {
            state.SkipWithError("rig-mesh does not load");
            node->release();
            break;
        }
        node->setTwoColorTint(twoColor);
        nodes.push_back(node);
    }
    gx::Renderer* renderer = scene.screen.renderer();
    const auto frame = [&] {
        for (sinew::SkeletonRenderer* node : nodes)
            node->renderSkeleton(renderer, gx::Mat4::IDENTITY, 0);
    };
    const auto endFrame = [&] {
        renderer->clean();
        sinew::BatchThreadPool::resetMainPool();
    };
    frame(); // grows the pool once
    endFrame();
    const long before = gx::bench::allocations.load();
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        endFrame();
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(gx::bench::allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["per_frame"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    for (sinew::SkeletonRenderer* node : nodes)
        node->release();
}

void BM_RenderSkeleton_Plain(benchmark::State& state)
{
    renderSkeletons(state, false, false);
}
void BM_RenderSkeleton_TwoColor(benchmark::State& state)
{
    renderSkeletons(state, true, false);
}
void BM_RenderSkeleton_PlainClipped(benchmark::State& state)
{
    renderSkeletons(state, false, true);
}
void BM_RenderSkeleton_TwoColorClipped(benchmark::State& state)
{
    renderSkeletons(state, true, true);
}

BENCHMARK(BM_RenderSkeleton_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderSkeleton_TwoColor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderSkeleton_PlainClipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderSkeleton_TwoColorClipped)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
