// A frame of a 2,000-widget tree (100 subtrees of 20 widgets) with half its subtrees switched off by the widgets'
// culling-hide flag, beside the same tree with those subtrees made invisible (the baseline) and with every subtree
// shown. The two switched-off rows should cost the same: culling-hide is how the game skips far-scrolled subtrees.

#include "gx/scene/scene.h"
#include "gx/ui/widget.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSubtrees = 100;
constexpr int kWidgetsPerSubtree = 20;

enum class Off
{
    None,
    CullingHide,
    Invisible,
};

void run(benchmark::State& state, Off off)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Scene* scene = gx::Scene::create();
    gx::ui::Widget* root = gx::ui::Widget::create();
    root->setContentSize(gx::Size(480.0f, 320.0f));
    scene->addChild(root);
    for (int i = 0; i < kSubtrees; ++i) {
        gx::ui::Widget* subtree = gx::ui::Widget::create();
        subtree->setContentSize(gx::Size(40.0f, 40.0f));
        subtree->setPosition(gx::Vec2(static_cast<float>(i % 10) * 48.0f, static_cast<float>(i / 10) * 32.0f));
        for (int j = 1; j < kWidgetsPerSubtree; ++j) {
            gx::ui::Widget* widget = gx::ui::Widget::create();
            widget->setContentSize(gx::Size(4.0f, 4.0f));
            widget->setPosition(gx::Vec2(static_cast<float>(j), static_cast<float>(j)));
            subtree->addChild(widget);
        }
        if (i % 2 == 1) {
            if (off == Off::CullingHide)
                subtree->setCullingHide(true);
            else if (off == Off::Invisible)
                subtree->setVisible(false);
        }
        root->addChild(subtree);
    }
    screen.run(scene);
    for (auto _ : state)
        screen.drawFrame();
    state.counters["per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_HalfCullingHidden(benchmark::State& state)
{
    run(state, Off::CullingHide);
}

void BM_HalfInvisible(benchmark::State& state)
{
    run(state, Off::Invisible);
}

void BM_AllShown(benchmark::State& state)
{
    run(state, Off::None);
}

BENCHMARK(BM_HalfCullingHidden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfInvisible)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllShown)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
