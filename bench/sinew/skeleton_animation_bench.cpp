// The per-frame update of animated skeleton nodes.
//
// BM_AnimationUpdate/<interval>/<visited>: one frame's update of 200 "rig-basic" nodes looping "walk" (what the
// scheduler calls with a 1/60 s frame time). Side by side: a sinew interval of 1/60 s (every frame applies) and of
// 1/30 s (every second frame applies two frames' time), and nodes visited in the previous frame against nodes under
// a hidden parent, which stand still. The time is per frame for all 200 nodes.

#include "gx/sinew/atlas.h"
#include "gx/sinew/gx_attachment_loader.h"
#include "gx/sinew/skeleton_animation.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/files/file_test_support.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 200;

void updateAnimations(benchmark::State& state)
{
    const float interval = 1.0f / static_cast<float>(state.range(0));
    const bool visited = state.range(1) != 0;
    gx::test::ScreenDirector screen{256, 256};
    if (!screen.isValid()) {
        state.SkipWithError("no GL context");
        return;
    }
    const snAtlasCallbacks previous = snAtlas_getCallbacks();
    sinew::installEngineCallbacks();
    gx::test::TempDir dir;
    std::ifstream in(std::string(GX_SINEW_FIXTURES) + "/rig-basic.json");
    std::stringstream text;
    text << in.rdbuf();
    dir.write("rig.json", text.str());
    dir.write("rig.atlas", "page.png\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\nquad\n"
                           "  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n");
    const gx::test::Bytes png = gx::test::encodePng(4, 4, gx::test::PngColour::Rgba, gx::test::Bytes(64, 200));
    dir.write("page.png", std::string(png.begin(), png.end()));

    screen.director()->setSinewInterval(interval);
    gx::Scene* scene = gx::Scene::create();
    gx::Node* holder = gx::Node::create();
    scene->addChild(holder);
    std::vector<sinew::SkeletonAnimation*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        auto* node = sinew::SkeletonAnimation::createWithJsonFile(dir.at("rig.json"), dir.at("rig.atlas"));
        if (node == nullptr || node->setAnimation(0, "walk", true) == nullptr) {
            state.SkipWithError("rig-basic does not load");
            break;
        }
        holder->addChild(node);
        nodes.push_back(node);
    }
    screen.run(scene);
    if (!visited) {
        holder->setVisible(false);
        screen.drawFrame();
        screen.drawFrame();
    }
    for (auto _ : state) {
        for (sinew::SkeletonAnimation* node : nodes)
            node->update(1.0f / 60.0f);
    }
    state.counters["per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    screen.director()->setSinewInterval(1.0f / 60.0f);
    snAtlas_setCallbacks(previous);
}
BENCHMARK(updateAnimations)
    ->Name("BM_AnimationUpdate")
    ->ArgNames({"per_second", "visited"})
    ->Args({60, 1})
    ->Args({30, 1})
    ->Args({60, 0})
    ->Args({30, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
