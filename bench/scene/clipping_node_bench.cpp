// A list of 20 items, each a clipping node (a draw-node stencil over a colour
// layer) or a stencil-clipping panel holding the same layer, visited and
// rendered with draw-order batching (render hint 1: the stencil set-up of all
// items merged into one) beside the same list drawn item after item (hint 0,
// the baseline). Timed: visit, merge and render on the CPU, after the previous
// frame has finished rasterising. Counters: stencil set-ups and draw calls per
// frame. Also 100 scissor panels nested 4 deep, visited and rendered with their
// clipping rectangles cached beside the same tree visited with dirty parent
// flags every frame (every rectangle and transform recomputed, the baseline).

#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/clipping_node.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/layer_color.h"
#include "gx/ui/layout.h"
#include "tests/support/batching_list.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kItems = 20;

void drawClippedList(benchmark::State &state, int hint, bool panels) {
  gx::test::HeadlessGL context(kWidth, kHeight);
  if (!context.isValid()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  gx::Director *director = gx::Director::getInstance();
  gx::Configuration::getInstance()->gatherGPUInfo();
  context.loadPixelProjection();
  // The clipping node's group command takes its queue from the director's
  // renderer.
  gx::Renderer *renderer = director->getRenderer();
  renderer->initGLView();

  gx::test::BatchingList *list = gx::test::BatchingList::create();
  list->retain();
  list->setRenderHint(hint);
  for (int i = 0; i < kItems; ++i) {
    gx::Node *item = nullptr;
    if (panels) {
      gx::ui::Layout *panel = gx::ui::Layout::create();
      panel->setContentSize(gx::Size(60, 40));
      panel->setClippingEnabled(true);
      item = panel;
    } else {
      gx::DrawNode *stencil = gx::DrawNode::create();
      stencil->drawSolidRect(gx::Vec2(0, 0), gx::Vec2(60, 40),
                             gx::Color4F(1, 1, 1, 1));
      item = gx::ClippingNode::create(stencil);
    }
    item->setPosition(static_cast<float>(20 + (i % 10) * 90),
                      static_cast<float>(20 + (i / 10) * 120));
    item->addChild(
        gx::LayerColor::create(gx::Color4B(200, 40, 40, 255), 80, 60));
    list->addItem(item);
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();

  auto frame = [&] {
    renderer->clear();
    renderer->clearDrawStats();
    list->visit(renderer, gx::Mat4::IDENTITY, 0);
    renderer->render();
  };
  frame();
  size_t draws = renderer->getDrawnBatches();
  for (auto _ : state) {
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
    frame();
    draws = renderer->getDrawnBatches();
  }
  // Every item draws its stencil and its layer once; each stencil set-up adds
  // the one draw of its layer clear.
  state.counters["stencil_set_ups"] = static_cast<double>(draws) - 2.0 * kItems;
  state.counters["draws"] = static_cast<double>(draws);
  renderer->clear();
  list->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_ClippedList_Merged(benchmark::State &state) {
  drawClippedList(state, 1, false);
}
void BM_ClippedList_ItemByItem(benchmark::State &state) {
  drawClippedList(state, 0, false);
}
void BM_PanelList_Merged(benchmark::State &state) {
  drawClippedList(state, 1, true);
}
void BM_PanelList_ItemByItem(benchmark::State &state) {
  drawClippedList(state, 0, true);
}

// 25 chains of 4 scissor panels, each inside the one before, with a colour
// layer in the innermost.
void drawNestedScissorPanels(benchmark::State &state, bool dirtyEveryFrame) {
  gx::test::HeadlessGL context(kWidth, kHeight);
  if (!context.isValid()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  gx::Director *director = gx::Director::getInstance();
  gx::Configuration::getInstance()->gatherGPUInfo();
  context.loadPixelProjection();
  gx::Renderer *renderer = director->getRenderer();
  renderer->initGLView();

  gx::Node *root = gx::Node::create();
  root->retain();
  for (int chain = 0; chain < 25; ++chain) {
    gx::Node *parent = root;
    float size = 120.0f;
    for (int depth = 0; depth < 4; ++depth) {
      gx::ui::Layout *panel = gx::ui::Layout::create();
      panel->setContentSize(gx::Size(size, size));
      panel->setPosition(depth == 0
                             ? gx::Vec2(static_cast<float>((chain % 5) * 150),
                                        static_cast<float>((chain / 5) * 120))
                             : gx::Vec2(10, 10));
      panel->setClippingType(gx::ui::Layout::ClippingType::SCISSOR);
      panel->setClippingEnabled(true);
      parent->addChild(panel);
      parent = panel;
      size -= 20.0f;
    }
    parent->addChild(
        gx::LayerColor::create(gx::Color4B(40, 200, 40, 255), 200, 200));
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();

  const uint32_t flags = dirtyEveryFrame ? gx::Node::kFlagsTransformDirty : 0;
  auto frame = [&] {
    renderer->clear();
    root->visit(renderer, gx::Mat4::IDENTITY, flags);
    renderer->render();
  };
  frame();
  for (auto _ : state) {
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
    frame();
  }
  renderer->clear();
  root->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_NestedScissorPanels_Cached(benchmark::State &state) {
  drawNestedScissorPanels(state, false);
}
void BM_NestedScissorPanels_DirtyEveryFrame(benchmark::State &state) {
  drawNestedScissorPanels(state, true);
}

BENCHMARK(BM_ClippedList_Merged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClippedList_ItemByItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelList_Merged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelList_ItemByItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedScissorPanels_Cached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedScissorPanels_DirtyEveryFrame)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
