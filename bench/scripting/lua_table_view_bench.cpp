// reloadData of a 10,000-cell table whose data source is a script (the count and a size per cell asked of Lua
// functions, cells made by the script), beside the same table over a native data source (the baseline).

#include "bench/scripting/bench_lua_engine.h"
#include "gx/extension/table_view.h"
#include "gx/extension/table_view_cell.h"
#include "gx/base/autorelease_pool.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using gx::extension::TableView;
using gx::extension::TableViewCell;

// The script source returns this count as the literal 10000 from its handler 8; both must agree
// for the items per second of the two benchmarks to be comparable.
constexpr int64_t kCells = 10000;

struct NativeSource : gx::extension::TableViewDataSource
{
    // Matches the size from the script's handler 6; with the view 200 high, 200 / 40 = 5 rows fill
    // it.
    gx::Size tableCellSizeForIndex(TableView*, int64_t) override { return gx::Size(100.0f, 40.0f); }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t) override
    {
        // Null when no cell is waiting for reuse; only then is a new one made, as the script's
        // handler 7 does with its "or".
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    int64_t numberOfCellsInTableView(TableView*) override { return kCells; }
};

void BM_ReloadDataScriptSource(benchmark::State& state)
{
    gx::bench::BenchLuaEngine lua;
    // The retain keeps the table past the pool clear in each iteration, and is paired with the
    // t:release() after the loop.
    luaL_dostring(lua.L, "t = gx.TableView:create({width = 100, height = 200}) t:retain() "
                         "t:registerScriptHandler(function(view, index) return 100, 40 end, 6) "
                         "t:registerScriptHandler(function(view, index) "
                         "return view:dequeueCell() or gx.TableViewCell:create() end, 7) "
                         "t:registerScriptHandler(function(view) return 10000 end, 8) "
                         "function reload() t:reloadData() end");
    for (auto _ : state) {
        lua.call("reload");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    luaL_dostring(lua.L, "t:release() t = nil");
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ReloadDataScriptSource)->Unit(benchmark::kMillisecond);

void BM_ReloadDataNativeSource(benchmark::State& state)
{
    gx::Director::getInstance();
    // The table is given a pointer to this local, so the source is declared first and the table
    // released before the function returns.
    NativeSource source;
    TableView* table = TableView::create(&source, gx::Size(100.0f, 200.0f));
    table->retain();
    for (auto _ : state) {
        table->reloadData();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    table->release();
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ReloadDataNativeSource)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
