// A list of 50 items, each an icon (texture A), a frame (texture B) and a label (glyph atlas C), visited and
// rendered with draw-order batching (render hint 1) beside the same list drawn item after item (hint 0, the
// baseline). Timed: visit, merge and render on the CPU, after the previous frame has finished rasterising.
// Counters: draw calls per frame (labels count theirs in the director's renderer). The visit-only pair shows the
// cost of recording and merging by itself.

#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/events/event_dispatcher.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_free_type.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"
#include "tests/support/batching_list.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kItems = 50;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

gx::Texture2D* solidTexture(const std::string& key, unsigned char shade)
{
    const std::vector<unsigned char> pixels(16 * 16 * 4, shade);
    auto* image = new gx::Image();
    image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 16, 16, 8);
    gx::Texture2D* texture = gx::Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

void drawList(benchmark::State& state, int hint, bool render)
{
    gx::test::HeadlessGL context(kWidth, kHeight);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Director* director = gx::Director::getInstance();
    gx::Configuration::getInstance()->gatherGPUInfo();
    context.loadPixelProjection();
    gx::Renderer local;
    local.initGLView();
    gx::Renderer* renderer = &local;
    // Labels count their draws in the director's renderer.
    gx::Renderer* labelCounts = director->getRenderer();

    // Atlas events go through the director's dispatcher.
    gx::EventDispatcher* dispatcher = director->getEventDispatcher();
    const bool dispatcherWasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    gx::Texture2D* textures[] = {solidTexture("list_icon", 80), solidTexture("list_frame", 160)};
    gx::test::BatchingList* list = gx::test::BatchingList::create();
    list->retain();
    list->setRenderHint(hint);
    for (int i = 0; i < kItems; ++i) {
        gx::Node* item = gx::Node::create();
        item->setPosition(static_cast<float>(20 + (i % 10) * 90), static_cast<float>(20 + (i / 10) * 120));
        for (int part = 0; part < 2; ++part) {
            gx::Sprite* sprite = gx::Sprite::createWithTexture(textures[part], gx::Rect(0, 0, 16, 16));
            sprite->setPosition(static_cast<float>(part * 20), 0.0f);
            item->addChild(sprite);
        }
        gx::Label* label = gx::Label::createWithTTF("Item " + std::to_string(i), kFont, 14);
        if (!label) {
            state.SkipWithError("no DejaVu Sans");
            list->release();
            return;
        }
        label->setPosition(40.0f, -20.0f);
        item->addChild(label);
        list->addItem(item);
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();

    auto frame = [&] {
        renderer->clear();
        renderer->clearDrawStats();
        labelCounts->clearDrawStats();
        list->visit(renderer, gx::Mat4::IDENTITY, 0);
        if (render)
            renderer->render();
    };
    frame();
    for (auto _ : state) {
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        frame();
    }
    if (render) {
        state.counters["draws_per_frame"] =
            static_cast<double>(renderer->getDrawnBatches() + labelCounts->getDrawnBatches());
    }
    renderer->clear();
    state.SetItemsProcessed(state.iterations() * kItems);
    list->release();
    director->getTextureCache()->removeAllTextures();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::FontAtlasCache::purgeCachedData();
    gx::FontFreeType::shutdownFreeType();
    dispatcher->setEnabled(dispatcherWasEnabled);
}

void BM_List_ItemAfterItem_Baseline(benchmark::State& state)
{
    drawList(state, 0, true);
}
void BM_List_Merged(benchmark::State& state)
{
    drawList(state, 1, true);
}
// The visit alone: what recording and merging cost before anything reaches GL.
void BM_List_VisitOnly_ItemAfterItem_Baseline(benchmark::State& state)
{
    drawList(state, 0, false);
}
void BM_List_VisitOnly_Merged(benchmark::State& state)
{
    drawList(state, 1, false);
}

BENCHMARK(BM_List_ItemAfterItem_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_List_Merged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_List_VisitOnly_ItemAfterItem_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_List_VisitOnly_Merged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
