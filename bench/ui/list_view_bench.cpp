// A list of 1,000 items (each an icon of texture A and a frame of texture B) on a 480 × 320 screen, scrolled by one
// item per frame and drawn: render hint 0 (every item visited and drawn item after item, the baseline) beside hint 1
// (items beyond the view culled, the visible ones batched). Timed: visit and render on the CPU after the previous
// frame finished rasterising; the counter gives GL draw calls per frame. Then the item culling by itself per
// container move, beside the same move with no culling (hint 0).

#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/ui/list_view.h"
#include "tests/support/screen_director.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 1000;
constexpr float kItemHeight = 30.0f;

class ProbeList : public gx::ui::ListView
{
public:
    static ProbeList* create()
    {
        return gx::detail::finishCreate(new (std::nothrow) ProbeList(), &ProbeList::init);
    }
    void cull() { refreshItemCulling(); }
};

gx::Texture2D* solidTexture(const std::string& key, unsigned char shade)
{
    const std::vector<unsigned char> pixels(16 * 16 * 4, shade);
    auto* image = new gx::Image();
    image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 16, 16, 8);
    gx::Texture2D* texture = gx::Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

// The list on a running scene of the screen; null, with the state told, without a GL context.
ProbeList* runList(benchmark::State& state, gx::test::ScreenDirector& screen, int hint, gx::Scene** scene)
{
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return nullptr;
    }
    gx::Texture2D* textures[] = {solidTexture("list_view_icon", 80), solidTexture("list_view_frame", 160)};
    *scene = gx::Scene::create();
    ProbeList* list = ProbeList::create();
    list->setContentSize(gx::Size(480.0f, 320.0f));
    for (int i = 0; i < kItems; ++i) {
        gx::ui::Widget* item = gx::ui::Widget::create();
        item->setContentSize(gx::Size(480.0f, kItemHeight));
        for (int part = 0; part < 2; ++part) {
            gx::Sprite* sprite = gx::Sprite::createWithTexture(textures[part], gx::Rect(0, 0, 16, 16));
            sprite->setPosition(20.0f + 40.0f * static_cast<float>(part), kItemHeight / 2.0f);
            item->addChild(sprite);
        }
        list->pushBackCustomItem(item);
    }
    list->setRenderHint(hint);
    (*scene)->addChild(list);
    screen.run(*scene);
    return list;
}

// Moves the container one item further, from the top back to the top after the last screen.
void stepScroll(gx::ui::ListView* list, int& step)
{
    const float top = 320.0f - list->getInnerContainerSize().height;
    const int steps = kItems - 11;
    list->setInnerContainerPosition(gx::Vec2(0.0f, top + kItemHeight * static_cast<float>(step)));
    step = (step + 1) % steps;
}

void scrollAndDraw(benchmark::State& state, int hint)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    gx::Scene* scene = nullptr;
    ProbeList* list = runList(state, screen, hint, &scene);
    if (!list)
        return;
    gx::Renderer* renderer = screen.renderer();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        stepScroll(list, step);
        renderer->clear();
        renderer->clearDrawStats();
        scene->render(renderer, gx::Mat4::IDENTITY, nullptr);
    }
    state.counters["draws_per_frame"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["visible_items"] = static_cast<double>(hint == 0 ? kItems : list->getVisibleItems().size());
}

void BM_ListScroll_Hint0_Baseline(benchmark::State& state)
{
    scrollAndDraw(state, 0);
}

void BM_ListScroll_Hint1_CulledAndBatched(benchmark::State& state)
{
    scrollAndDraw(state, 1);
}

void moveAndCull(benchmark::State& state, int hint)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    gx::Scene* scene = nullptr;
    ProbeList* list = runList(state, screen, hint, &scene);
    if (!list)
        return;
    int step = 0;
    for (auto _ : state) {
        stepScroll(list, step);
        list->cull();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ContainerMove_NoCulling_Baseline(benchmark::State& state)
{
    moveAndCull(state, 0);
}

void BM_ContainerMove_WithCulling(benchmark::State& state)
{
    moveAndCull(state, 1);
}

BENCHMARK(BM_ListScroll_Hint0_Baseline);
BENCHMARK(BM_ListScroll_Hint1_CulledAndBatched);
BENCHMARK(BM_ContainerMove_NoCulling_Baseline);
BENCHMARK(BM_ContainerMove_WithCulling);

} // namespace

BENCHMARK_MAIN();
