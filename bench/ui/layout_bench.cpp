// A relative layout pass over N widgets chained one below the other (each placed below the one before it), in
// child order (every widget placed in the first pass) and in reverse child order (one widget placed a pass, N
// passes), beside the same widgets in a vertical linear layout (the baseline). The manager finds each widget's
// sibling through a name index built once a pass; the NameLookup rows set that index against the search through
// the list it replaced, for one pass's N lookups.

#include "gx/base/autorelease_pool.h"
#include "gx/ui/layout.h"
#include "gx/ui/layout_manager.h"
#include "gx/ui/widget.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using gx::ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::RelativeAlign;

enum class Road
{
    RelativeForward,
    RelativeReverse,
    Linear,
};

std::string nameOf(int i)
{
    return "w" + std::to_string(i);
}

void run(benchmark::State& state, Road road)
{
    const int count = static_cast<int>(state.range(0));
    // An absolute panel: it keeps the parameters given here and arranges nothing itself.
    gx::ui::Layout* panel = gx::ui::Layout::create();
    panel->retain();
    panel->setContentSize(gx::Size(200.0f, 20.0f * static_cast<float>(count)));
    gx::ui::Layout& layout = *panel;
    std::vector<gx::ui::Widget*> widgets;
    for (int i = 0; i < count; ++i) {
        gx::ui::Widget* widget = gx::ui::Widget::create();
        widget->setContentSize(gx::Size(40.0f, 20.0f));
        if (road == Road::Linear) {
            widget->setLayoutParameter(gx::ui::LinearLayoutParameter::create());
        } else {
            auto* parameter = RelativeLayoutParameter::create();
            parameter->setRelativeName(nameOf(i));
            parameter->setAlign(i == 0 ? Align::PARENT_TOP_LEFT : Align::LOCATION_BELOW_LEFTALIGN);
            if (i > 0)
                parameter->setRelativeToWidgetName(nameOf(i - 1));
            widget->setLayoutParameter(parameter);
        }
        widgets.push_back(widget);
    }
    if (road == Road::RelativeReverse) {
        for (int i = count - 1; i >= 0; --i)
            layout.addChild(widgets[static_cast<size_t>(i)]);
    } else {
        for (gx::ui::Widget* widget : widgets)
            layout.addChild(widget);
    }
    for (auto _ : state) {
        gx::ui::LayoutManager* manager = road == Road::Linear
                                             ? static_cast<gx::ui::LayoutManager*>(
                                                   gx::ui::LinearVerticalLayoutManager::create())
                                             : gx::ui::RelativeLayoutManager::create();
        manager->doLayout(&layout);
        benchmark::DoNotOptimize(widgets.back()->getPosition());
    }
    panel->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_RelativeChainInOrder(benchmark::State& state)
{
    run(state, Road::RelativeForward);
}

void BM_RelativeChainReversed(benchmark::State& state)
{
    run(state, Road::RelativeReverse);
}

void BM_LinearVertical(benchmark::State& state)
{
    run(state, Road::Linear);
}

// One pass's N lookups of the sibling's name: through an index built for the pass, and by searching the list.
void lookups(benchmark::State& state, bool indexed)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(nameOf(i));
    for (auto _ : state) {
        size_t found = 0;
        if (indexed) {
            std::unordered_map<std::string, size_t> index;
            for (size_t i = 0; i < names.size(); ++i)
                index.emplace(names[i], i);
            for (const std::string& name : names)
                found += index.find(name)->second;
        } else {
            for (const std::string& name : names) {
                for (size_t i = 0; i < names.size(); ++i) {
                    if (names[i] == name) {
                        found += i;
                        break;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_NameLookupIndexed(benchmark::State& state)
{
    lookups(state, true);
}

void BM_NameLookupSearched(benchmark::State& state)
{
    lookups(state, false);
}

} // namespace

BENCHMARK(BM_RelativeChainInOrder)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelativeChainReversed)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearVertical)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameLookupIndexed)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameLookupSearched)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
