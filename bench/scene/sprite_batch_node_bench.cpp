// 10,000 sprites of one texture as children of one SpriteBatchNode beside the same sprites drawing themselves (the
// baseline: one triangles command each, merged by the renderer), standing still and all moving every frame.
// Timed: visit and render on the CPU, after the previous frame has finished rasterising. Counters: draw calls per
// frame.

#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Draws the same sprites either under a batch node or directly under the root, and times one frame
// of each. A single function does the set-up, the loop and the tear-down; two flags choose the
// parent and whether positions change. Draws can be counted in two renderers, the local one and
// the director's, so both are reset before each frame and added up at the end.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSprites = 10000;

void drawSprites(benchmark::State& state, bool batched, bool moving)
{
    // Declared before the renderer, so it is destroyed after it and the GL context outlasts the
    // renderer that uses it.
    gx::test::HeadlessGL context(kWidth, kHeight);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Director* director = gx::Director::getInstance();
    gx::Configuration::getInstance()->gatherGPUInfo();
    context.loadPixelProjection();
    // A renderer of this context; atlases count their draws in the director's.
    gx::Renderer local;
    local.initGLView();
    gx::Renderer* renderer = &local;
    gx::Renderer* atlasCounts = director->getRenderer();

    const std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    auto* image = new gx::Image();
    image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 16, 16, 8);
    gx::Texture2D* texture = director->getTextureCache()->addImage(image, "batch_bench");
    // Gives up the reference that came with new; from here on only the texture is used.
    image->release();

    gx::Node* root = gx::Node::create();
    root->retain();
    // Sprites are added to this node. The batch node is itself a child of the root, so visiting
    // the root reaches the sprites in both modes.
    gx::Node* parent = root;
    if (batched) {
        gx::SpriteBatchNode* batch = gx::SpriteBatchNode::createWithTexture(texture, kSprites);
        root->addChild(batch);
        parent = batch;
    }
    std::vector<gx::Sprite*> sprites;
    for (int i = 0; i < kSprites; ++i) {
        gx::Sprite* sprite = gx::Sprite::createWithTexture(texture, gx::Rect(0, 0, 8, 8));
        // Spreads the sprites in a repeatable way: sprite 100 lands at 3700 % 960 = 820 and 5300 %
        // 640 = 180. The pattern repeats every 1,920 sprites, so several lie on top of one
        // another, alike in both modes.
        sprite->setPosition(static_cast<float>(i * 37 % kWidth), static_cast<float>(i * 53 % kHeight));
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    // Drops the pool's references before timing starts; the tree stays alive through the retained
    // root.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();

    auto frame = [&] {
        renderer->clear();
        renderer->clearDrawStats();
        atlasCounts->clearDrawStats();
        root->visit(renderer, gx::Mat4::IDENTITY, 0);
        renderer->render();
    };
    // An untimed first frame, so that first-use work stays out of the measurement.
    frame();
    float shift = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        if (moving) {
            // Runs 1, 2, up to 101, then 0 again. It is added to the starting position, not to the
            // current one, so x differs from the previous frame without drifting away.
            shift = shift > 100.0f ? 0.0f : shift + 1.0f;
            for (int i = 0; i < kSprites; ++i)
                sprites[static_cast<size_t>(i)]->setPosition(static_cast<float>(i * 37 % kWidth) + shift,
                                                             static_cast<float>(i * 53 % kHeight));
        }
        // In the moving runs the setPosition calls above are timed along with this frame.
        frame();
    }
    // Not divided by the iterations: the counts were reset at the start of the last frame and hold
    // that frame alone.
    state.counters["draws_per_frame"] =
        static_cast<double>(renderer->getDrawnBatches() + atlasCounts->getDrawnBatches());
    state.SetItemsProcessed(state.iterations() * kSprites);
    // The sprites go before the textures they use, and all of it happens while the context still
    // exists.
    root->release();
    director->getTextureCache()->removeAllTextures();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_Sprites_Still_SelfRendered_Baseline(benchmark::State& state)
{
    drawSprites(state, false, false);
}
void BM_Sprites_Still_BatchNode(benchmark::State& state)
{
    drawSprites(state, true, false);
}
void BM_Sprites_Moving_SelfRendered_Baseline(benchmark::State& state)
{
    drawSprites(state, false, true);
}
void BM_Sprites_Moving_BatchNode(benchmark::State& state)
{
    drawSprites(state, true, true);
}

BENCHMARK(BM_Sprites_Still_SelfRendered_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites_Still_BatchNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites_Moving_SelfRendered_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites_Moving_BatchNode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
