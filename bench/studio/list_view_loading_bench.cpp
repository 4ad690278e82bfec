// A vertical list view of N item panels loaded from one scene file, against the same list built in code with each
// value set once; both add the items through ListView::pushBackCustomItem and lay the list out once at the end.
// This relies on pushBackCustomItem only asking for a layout: a layout per item, or a pass over every item per
// add, would make both rows grow with the square of N, so compare items/s at N = 100, 1,000 and 10,000 on each row
// as well as the rows with each other. The re-cascade the adds put off until the next visit is run in the timing.

#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/scene_writer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace schema = gx::test::schema;
using gx::test::Builder;
using gx::test::TableOffset;

constexpr float kWidth = 200;
constexpr float kItemHeight = 30;

gx::test::Common common(const std::string& name, float width, float height)
{
    gx::test::Common c;
    c.name = name;
    c.width = width;
    c.height = height;
    c.anchorX = c.anchorY = 0;
    return c;
}

std::string listScene(int items)
{
    std::vector<gx::test::Entry> entries;
    for (int i = 0; i < items; ++i) {
        const gx::test::Common c = common("item", kWidth, kItemHeight);
        entries.push_back({"Panel",
                           [c](Builder& b) {
                               auto base = gx::test::writeCommon(b, c);
                               auto image = schema::CreateResourceRefDirect(b, "", "", 0);
                               const schema::ColorValue color(255, 40, 80, 120);
                               return TableOffset(
                                   schema::CreateLayoutProps(b, base, image, false, &color, &color, &color, 1).o);
                           },
                           {},
                           {}});
    }
    const gx::test::Common c = common("list", kWidth, 400);
    const gx::test::Entry list{"ListView",
                               [c](Builder& b) {
                                   auto base = gx::test::writeCommon(b, c);
                                   auto image = schema::CreateResourceRefDirect(b, "", "", 0);
                                   const schema::SizeValue inner(kWidth, 400);
                                   return TableOffset(schema::CreateListViewPropsDirect(
                                                          b, base, image, false, nullptr, nullptr, nullptr, 0, 255,
                                                          nullptr, nullptr, nullptr, false, &inner, 0, false, 4,
                                                          "Vertical", "", "")
                                                          .o);
                               },
                               std::move(entries),
                               {}};
    return gx::test::sceneBytes(gx::test::nodeEntry(gx::test::Common(), {list}));
}

void setItemsCounter(benchmark::State& state)
{
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ListViewFromSceneFile(benchmark::State& state)
{
    gx::test::SpriteScreen files;
    if (!files.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int items = static_cast<int>(state.range(0));
    files.write("list.gsb", listScene(items));
    gx::StudioLoader loader;
    for (auto _ : state) {
        gx::Node* root = loader.createNode("list.gsb");
        auto* list = root ? dynamic_cast<gx::ui::ListView*>(root->getChildByName("list")) : nullptr;
        if (!list || list->getItemsCount() != items) {
            state.SkipWithError("the scene did not load");
            break;
        }
        list->forceDoLayout();
        gx::Node::runPendingCascades();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    setItemsCounter(state);
}

void BM_ListViewInCodeBaseline(benchmark::State& state)
{
    gx::test::SpriteScreen files;
    if (!files.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int items = static_cast<int>(state.range(0));
    for (auto _ : state) {
        gx::Node* root = gx::Node::create();
        gx::ui::ListView* list = gx::ui::ListView::create();
        list->setName("list");
        list->setDirection(gx::ui::ScrollView::Direction::VERTICAL);
        list->setGravity(gx::ui::ListView::Gravity::LEFT);
        list->setItemsMargin(4);
        list->setContentSize(gx::Size(kWidth, 400));
        list->setInnerContainerSize(gx::Size(kWidth, 400));
        root->addChild(list);
        for (int i = 0; i < items; ++i) {
            gx::ui::Layout* item = gx::ui::Layout::create();
            item->setName("item");
            item->setBackGroundColorType(gx::ui::Layout::BackGroundColorType::SOLID);
            item->setBackGroundColor(gx::Color3B(40, 80, 120));
            item->setContentSize(gx::Size(kWidth, kItemHeight));
            list->pushBackCustomItem(item);
        }
        list->forceDoLayout();
        gx::Node::runPendingCascades();
        benchmark::DoNotOptimize(root);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    setItemsCounter(state);
}

} // namespace

BENCHMARK(BM_ListViewFromSceneFile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ListViewInCodeBaseline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(3);

BENCHMARK_MAIN();
