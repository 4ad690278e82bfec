// Drag steps over a scroll view holding 200 widgets (bounce on), with the out-of-bounds amount kept until the
// container moves (as the view does) beside the same steps recomputing it at every ask (the baseline); the counter
// gives the recomputations per step. Then the view's frame update while an automatic scroll runs, beside an idle view.

#include "gx/base/create_ref.h"
#include "gx/scene/scene.h"
#include "gx/ui/scroll_view.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <new>

namespace {

constexpr int kChildren = 200;

class CountingScrollView : public gx::ui::ScrollView
{
public:
    static CountingScrollView* create()
    {
        return gx::detail::finishCreate(new (std::nothrow) CountingScrollView(), &CountingScrollView::init);
    }

    void dragBy(const gx::Vec2& delta) { scrollInnerContainerBy(delta, false); }

    gx::Vec2 getOutOfBoundaryAmount(const gx::Vec2& addition) override
    {
        if (!keepAmount)
            m_outOfBoundaryAmountDirty = true;
        if (m_outOfBoundaryAmountDirty || addition.x != 0.0f || addition.y != 0.0f)
            ++recomputations;
        return ScrollView::getOutOfBoundaryAmount(addition);
    }

    bool keepAmount = true;
    long recomputations = 0;
};

// The view on a running scene of the screen; null, with the state told, without a GL context.
CountingScrollView* runView(benchmark::State& state, gx::test::ScreenDirector& screen)
{
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return nullptr;
    }
    gx::Scene* scene = gx::Scene::create();
    CountingScrollView* view = CountingScrollView::create();
    view->setContentSize(gx::Size(100.0f, 100.0f));
    view->setInnerContainerSize(gx::Size(100.0f, 2.0f * kChildren * 10.0f));
    for (int i = 0; i < kChildren; ++i) {
        gx::ui::Widget* child = gx::ui::Widget::create();
        child->setContentSize(gx::Size(100.0f, 10.0f));
        child->setPosition(gx::Vec2(50.0f, 10.0f * static_cast<float>(i) + 5.0f));
        view->addChild(child);
    }
    scene->addChild(view);
    // With bounce on a step also asks which edges the container is out of: the cache answers those.
    view->setBounceEnabled(true);
    view->jumpToPercentVertical(50.0f);
    screen.run(scene);
    return view;
}

void drag(benchmark::State& state, bool keepAmount)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    CountingScrollView* view = runView(state, screen);
    if (!view)
        return;
    view->keepAmount = keepAmount;
    view->recomputations = 0;
    float sign = 1.0f;
    for (auto _ : state) {
        // Up and down again: the container stays inside its bounds.
        view->dragBy(gx::Vec2(0.0f, 3.0f * sign));
        sign = -sign;
    }
    state.counters["recomputations_per_step"] =
        benchmark::Counter(static_cast<double>(view->recomputations), benchmark::Counter::kAvgIterations);
}

void BM_DragStepKeepingTheAmount(benchmark::State& state)
{
    drag(state, true);
}

void BM_DragStepRecomputingTheAmount(benchmark::State& state)
{
    drag(state, false);
}

void frameUpdate(benchmark::State& state, bool scrolling)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    CountingScrollView* view = runView(state, screen);
    if (!view)
        return;
    for (auto _ : state) {
        if (scrolling && !view->isAutoScrolling()) {
            state.PauseTiming();
            view->jumpToTop();
            view->scrollToBottom(10.0f, true);
            state.ResumeTiming();
        }
        view->update(1.0f / 60.0f);
    }
}

void BM_UpdateWhileAutoScrolling(benchmark::State& state)
{
    frameUpdate(state, true);
}

void BM_UpdateIdle(benchmark::State& state)
{
    frameUpdate(state, false);
}

BENCHMARK(BM_DragStepKeepingTheAmount);
BENCHMARK(BM_DragStepRecomputingTheAmount);
BENCHMARK(BM_UpdateWhileAutoScrolling);
BENCHMARK(BM_UpdateIdle);

} // namespace

BENCHMARK_MAIN();
