// Starting a transition at 2048 × 1536: the cross-fade and a progress wipe each make window-sized render textures
// in onEnter (the cross-fade two); a plain fade makes none and is the baseline. Each iteration times the frame
// that enters the transition.

#include "gx/actions/transition_progress.h"
#include "gx/actions/transitions.h"
#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/scene.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Builds a scene filled by one opaque colour, so drawing the scenes themselves costs little and is
// the same for each transition compared.
gx::Scene* solidScene(const gx::Color4B& color)
{
    gx::Scene* scene = gx::Scene::create();
    scene->addChild(gx::LayerColor::create(color));
    return scene;
}

// Runs the shared loop for the three benchmarks; make wraps the incoming scene in the transition
// under test. An invalid screen marks the run as skipped and returns before the loop starts.
void enterTransition(benchmark::State& state,
                     const std::function<gx::TransitionScene*(float, gx::Scene*)>& make)
{
    gx::test::ScreenDirector screen(2048.0f, 1536.0f);
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    screen.run(solidScene(gx::Color4B(255, 0, 0, 255)));
    for (auto _ : state) {
        // Building the green scene and the transition object stays outside the measured time.
        state.PauseTiming();
        gx::TransitionScene* transition = make(1.0f, solidScene(gx::Color4B(0, 255, 0, 255)));
        state.ResumeTiming();
        screen.run(transition);
        // GL may queue commands, so the timed part ends only once the entering frame has been
        // fully executed.
        glFinish();
        state.PauseTiming();
        // Puts a plain red scene back, so the next iteration enters from the same state. Finishing
        // its GL work while the timer is paused keeps it out of the next measurement.
        screen.run(solidScene(gx::Color4B(255, 0, 0, 255)));
        glFinish();
        state.ResumeTiming();
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_EnterFade_Baseline(benchmark::State& state)
{
    enterTransition(state, [](float t, gx::Scene* s) -> gx::TransitionScene* { return gx::TransitionFade::create(t, s); });
}

void BM_EnterCrossFade(benchmark::State& state)
{
    enterTransition(state,
                    [](float t, gx::Scene* s) -> gx::TransitionScene* { return gx::TransitionCrossFade::create(t, s); });
}

void BM_EnterProgressRadial(benchmark::State& state)
{
    enterTransition(state, [](float t, gx::Scene* s) -> gx::TransitionScene* {
        return gx::TransitionProgressRadialCCW::create(t, s);
    });
}

BENCHMARK(BM_EnterFade_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterCrossFade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterProgressRadial)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
