// A 100,000-cell table scrolled by one cell a frame (the cells it asks for a frame are counted), beside the cost of
// one reloadData of the same table (the baseline: a scroll should cost a small fraction of it, since it measures
// nothing and asks only for the cell that comes into sight); and cellAtIndex over every cell in sight of a view
// showing ~30 cells, beside one showing 4.

#include "gx/extension/table_view.h"
#include "gx/base/autorelease_pool.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using gx::extension::TableView;
using gx::extension::TableViewCell;

constexpr int64_t kCells = 100000;
constexpr float kCellHeight = 50.0f;

struct Source : gx::extension::TableViewDataSource
{
    gx::Size tableCellSizeForIndex(TableView*, int64_t) override { return gx::Size(320.0f, kCellHeight); }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t) override
    {
        ++asked;
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    int64_t numberOfCellsInTableView(TableView*) override { return kCells; }
    int64_t asked = 0;
};

void drainPool()
{
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

TableView* makeTable(Source& source, float viewHeight)
{
    TableView* table = TableView::create(&source, gx::Size(320.0f, viewHeight));
    table->retain();
    drainPool();
    return table;
}

void BM_ScrollOneCellPerFrame(benchmark::State& state)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    Source source;
    TableView* table = makeTable(source, 200.0f);
    const float top = table->getContentOffset().y;
    const float bottom = top + static_cast<float>(kCells - 8) * kCellHeight;
    float y = top;
    float step = kCellHeight;
    source.asked = 0;
    for (auto _ : state) {
        y += step;
        if (y > bottom || y < top)
            step = -step;
        table->setContentOffset(gx::Vec2(0.0f, y));
        drainPool();
    }
    state.counters["asked_per_frame"] =
        benchmark::Counter(static_cast<double>(source.asked), benchmark::Counter::kAvgIterations);
    table->release();
}

void BM_ReloadData(benchmark::State& state)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    Source source;
    TableView* table = makeTable(source, 200.0f);
    for (auto _ : state) {
        table->reloadData();
        drainPool();
    }
    table->release();
}

void BM_CellAtIndexInSight(benchmark::State& state)
{
    gx::test::ScreenDirector screen(480.0f, 320.0f);
    Source source;
    TableView* table = makeTable(source, static_cast<float>(state.range(0)) * kCellHeight);
    const int64_t last = kCells - 1;
    const int64_t first = last - state.range(0) + 1;
    for (auto _ : state) {
        for (int64_t i = first; i <= last; ++i)
            benchmark::DoNotOptimize(table->cellAtIndex(i));
    }
    state.counters["per_lookup"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    table->release();
}

} // namespace

BENCHMARK(BM_ScrollOneCellPerFrame);
BENCHMARK(BM_ReloadData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellAtIndexInSight)->Arg(4)->Arg(30);

BENCHMARK_MAIN();
