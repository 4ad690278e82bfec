// One frame of a scene holding 10,000 sprite-sized quads, 90% of them off-screen, rendered through its default
// camera: with each quad asking Renderer::checkVisibility before it queues itself (culling), beside the same quads
// treated as always visible, the baseline. "moving" shifts every quad before each frame, so every culling quad asks
// again; a still scene keeps the last answers. Each frame ends with glFinish. Counter: quads queued per frame.

#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/support/quad_node.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kQuads = 10000;
constexpr int kOnScreenEvery = 10;

void BM_RenderMostlyOffScreenQuads(benchmark::State& state)
{
    const bool culling = state.range(0) != 0;
    const bool moving = state.range(1) != 0;
    gx::test::ScreenDirector screen(960.0f, 640.0f);
    if (!screen.isValid()) {
        state.SkipWithError("no GL ES 2 surface");
        return;
    }
    gx::Director* director = screen.director();
    director->setProjection(gx::Director::Projection::k2D);
    gx::Scene* scene = gx::Scene::create();
    std::vector<gx::test::QuadNode*> quads;
    quads.reserve(kQuads);
    for (int i = 0; i < kQuads; ++i) {
        gx::test::QuadNode* quad = gx::test::QuadNode::create(gx::Size(32, 32), gx::Color3B(255, 255, 255));
        const float x = static_cast<float>((i * 37) % 900);
        const float y = static_cast<float>((i * 53) % 600);
        // Every tenth quad on screen, the others 2,000 points away to the left, right, bottom or top.
        static const float kAway[4][2] = {{-2000.0f, 0.0f}, {2000.0f, 0.0f}, {0.0f, -2000.0f}, {0.0f, 2000.0f}};
        if (i % kOnScreenEvery == 0)
            quad->setPosition(x, y);
        else
            quad->setPosition(x + kAway[i % 4][0], y + kAway[i % 4][1]);
        quad->setCulling(culling);
        scene->addChild(quad);
        quads.push_back(quad);
    }
    screen.run(scene);
    gx::Renderer* renderer = screen.renderer();

    int queuedBefore = 0;
    for (gx::test::QuadNode* quad : quads)
        queuedBefore += quad->getQueuedCount();
    float dx = 0.25f;
    for (auto _ : state) {
        if (moving) {
            for (gx::test::QuadNode* quad : quads)
                quad->setPositionX(quad->getPositionX() + dx);
            dx = -dx;
        }
        renderer->clear();
        scene->render(renderer, gx::Mat4::IDENTITY, nullptr);
        // The frame includes GL's own work on what was queued.
        glFinish();
    }
    int queued = -queuedBefore;
    for (gx::test::QuadNode* quad : quads)
        queued += quad->getQueuedCount();
    state.counters["queued_per_frame"] = static_cast<double>(queued) / static_cast<double>(state.iterations());
    state.SetLabel(std::string(culling ? "culling" : "baseline: always visible") + (moving ? ", moving" : ", still"));
}

BENCHMARK(BM_RenderMostlyOffScreenQuads)
    ->ArgNames({"culling", "moving"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
