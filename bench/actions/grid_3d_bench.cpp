// Grid effects: a 480 × 320 frame drawn through a 32 × 24 Waves3D grid beside the same scene drawn directly
// (the capture-and-blit overhead), and one Waves3D vertex update of a 64 × 48 grid beside the same formula over a
// flat array. The update allocates nothing: the arrays are made only when the grid is built.

#include "gx/actions/action_interval.h"
#include "gx/actions/grid_3d.h"
#include "gx/actions/grid_3d_effects.h"
#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/scene.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

// A 480 × 320 scene of 48 coloured layers inside a grid node; with a grid, Waves3D runs on it for ever.
void drawFrames(benchmark::State& state, bool throughGrid)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Scene* scene = gx::Scene::create();
    gx::NodeGrid* node = gx::NodeGrid::create();
    scene->addChild(node);
    for (int k = 0; k < 48; ++k) {
        gx::LayerColor* layer = gx::LayerColor::create(
            gx::Color4B(static_cast<uint8_t>(k * 5), static_cast<uint8_t>(255 - k * 5), 128, 255), 60, 40);
        layer->setPosition(static_cast<float>(k % 8 * 60), static_cast<float>(k / 8 * 40 + 40));
        node->addChild(layer);
    }
    screen.run(scene);
    if (throughGrid)
        node->runAction(gx::RepeatForever::create(gx::Waves3D::create(2.0f, gx::Size(32, 24), 3, 12)));
    for (auto _ : state) {
        screen.drawFrame();
        // Count the rasterising too, not only the submission.
        glFinish();
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_FrameDirect(benchmark::State& state)
{
    drawFrames(state, false);
}
BENCHMARK(BM_FrameDirect)->Unit(benchmark::kMicrosecond);

void BM_FrameThroughWaves3DGrid(benchmark::State& state)
{
    drawFrames(state, true);
}
BENCHMARK(BM_FrameThroughWaves3DGrid)->Unit(benchmark::kMicrosecond);

void BM_Waves3DUpdate64x48(benchmark::State& state)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::NodeGrid* node = gx::NodeGrid::create();
    gx::Waves3D* waves = gx::Waves3D::create(1.0f, gx::Size(64, 48), 3, 12);
    waves->startWithTarget(node);
    float t = 0.0f;
    for (auto _ : state) {
        waves->update(t);
        t = t >= 1.0f ? 0.0f : t + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * 65 * 49);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_Waves3DUpdate64x48)->Unit(benchmark::kMicrosecond);

// Baseline: the same formula over flat base and drawn arrays, no accessors.
void BM_Waves3DUpdate64x48FlatBaseline(benchmark::State& state)
{
    const int points = 65 * 49;
    std::vector<float> base(static_cast<size_t>(points) * 3), drawn(base.size());
    for (int i = 0; i <= 64; ++i) {
        for (int j = 0; j <= 48; ++j) {
            float* v = &base[static_cast<size_t>((i * 49 + j) * 3)];
            v[0] = i * 7.5f;
            v[1] = j * 6.6666665f;
            v[2] = 0.0f;
        }
    }
    const unsigned int waves = 3;
    const float amplitude = 12.0f, rate = 1.0f;
    float t = 0.0f;
    for (auto _ : state) {
        for (int k = 0; k < points; ++k) {
            const float* v = &base[static_cast<size_t>(k) * 3];
            float* out = &drawn[static_cast<size_t>(k) * 3];
            out[0] = v[0];
            out[1] = v[1];
            out[2] = v[2] + std::sin(t * kPi * waves * 2 + (v[1] + v[0]) * 0.01f) * amplitude * rate;
        }
        benchmark::DoNotOptimize(drawn.data());
        t = t >= 1.0f ? 0.0f : t + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_Waves3DUpdate64x48FlatBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
