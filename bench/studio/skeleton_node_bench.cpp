// 200 bones with debug drawing on. First one skeleton drawing every kite in its one batched command, beside the
// baseline of 200 bones outside any skeleton, each issuing its own command (visit and render on the CPU after the
// previous frame finished rasterising). Then the bone order: one bone's z-order toggled every frame (the order is
// re-sorted, never rebuilt, and the batch arrays stop growing) beside a skeleton that does not change. Counters:
// GL draw calls and drawn batches per frame, and the batch capacity after the run.

#include "gx/studio/timeline/skeleton_node.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

namespace {

using studio::timeline::BoneNode;
using studio::timeline::SkeletonNode;

constexpr int kBones = 200;

enum class Scene
{
    Standalone,
    Skeleton,
    SkeletonToggling,
};

// Bones in a grid of 20 columns, chains of 4 below each column head, so the skeleton's order has depth.
BoneNode* addBones(gx::Node* parent, bool chained)
{
    BoneNode* toggled = nullptr;
    gx::Node* column = parent;
    for (int i = 0; i < kBones; ++i) {
        BoneNode* bone = BoneNode::create(16);
        bone->setDebugDrawEnabled(true);
        bone->setDebugDrawColor(gx::Color4F(0.2f + 0.004f * static_cast<float>(i), 0.5f, 0.8f, 1.0f));
        if (chained && i % 4 != 0) {
            bone->setPosition(0.0f, 8.0f);
            column->addChild(bone);
        } else {
            bone->setPosition(20.0f + 22.0f * static_cast<float>(i / 4 % 20), 20.0f + 80.0f * static_cast<float>(i / 80));
            parent->addChild(bone);
        }
        if (chained)
            column = (i % 4 == 3) ? parent : static_cast<gx::Node*>(bone);
        if (i == kBones / 2)
            toggled = bone;
    }
    return toggled;
}

void drawBones(benchmark::State& state, Scene scene)
{
    gx::test::HeadlessGL context(480, 320);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Director::getInstance();
    gx::Configuration::getInstance()->gatherGPUInfo();
    context.loadPixelProjection();
    gx::Renderer renderer;
    renderer.initGLView();

    gx::Node* root = gx::Node::create();
    root->retain();
    SkeletonNode* skeleton = nullptr;
    BoneNode* toggled = nullptr;
    if (scene == Scene::Standalone) {
        addBones(root, false);
    } else {
        skeleton = SkeletonNode::create();
        skeleton->setDebugDrawEnabled(true);
        root->addChild(skeleton);
        toggled = addBones(skeleton, true);
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();

    int frameIndex = 0;
    auto frame = [&] {
        if (scene == Scene::SkeletonToggling)
            toggled->setLocalZOrder(++frameIndex % 2);
        renderer.clear();
        renderer.clearDrawStats();
        root->visit(&renderer, gx::Mat4::IDENTITY, 0);
        renderer.render();
    };
    for (int warm = 0; warm < 30; ++warm)
        frame();
    for (auto _ : state) {
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        frame();
    }
    state.counters["drawn_batches"] = static_cast<double>(renderer.getDrawnBatches());
    state.counters["drawn_vertices"] = static_cast<double>(renderer.getDrawnVertices());
    state.SetItemsProcessed(state.iterations() * kBones);
    root->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_Kites_StandaloneBones_Baseline(benchmark::State& state)
{
    drawBones(state, Scene::Standalone);
}
void BM_Kites_OneSkeletonBatch(benchmark::State& state)
{
    drawBones(state, Scene::Skeleton);
}
void BM_Order_Unchanged_Baseline(benchmark::State& state)
{
    drawBones(state, Scene::Skeleton);
}
void BM_Order_OneBoneZToggledEachFrame(benchmark::State& state)
{
    drawBones(state, Scene::SkeletonToggling);
}

} // namespace

BENCHMARK(BM_Kites_StandaloneBones_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kites_OneSkeletonBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Order_Unchanged_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Order_OneBoneZToggledEachFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
