// Older studio UI files: the same 500-widget tree read from JSON (the baseline) and from binary studio data, and
// the ".png" name scan over 1 MB and 2 MB of text, which must take about twice as long for twice the text.
// Counters: widgets per second, bytes per second.

#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/ui/layout.h"
#include "gx/ui/widget.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/gx_data_writer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kGroups = 50;
constexpr int kPerGroup = 9;
constexpr int kWidgets = 1 + kGroups * (1 + kPerGroup);

gx::Ref* makePanel()
{
    return gx::ui::Layout::create();
}

std::string panel(const std::string& name, int x, int y, const std::string& children)
{
    return R"({"classname": "BenchPanel", "options": {"name": ")" + name + R"(", "x": )" + std::to_string(x) +
           R"(, "y": )" + std::to_string(y) +
           R"(, "width": 20, "height": 10, "tag": 3, "visible": true, "scaleX": 1, "scaleY": 1},
              "children": [)" +
           children + "]}";
}

std::string uiJson()
{
    std::string groups;
    for (int g = 0; g < kGroups; ++g) {
        std::string items;
        for (int i = 0; i < kPerGroup; ++i)
            items += (i ? "," : "") + panel("item", i, g, "");
        groups += (g ? "," : "") + panel("group", g, 0, items);
    }
    return R"({"version": "1.6.0.0", "designWidth": 480, "designHeight": 320, "widgetTree": )" +
           panel("root", 0, 0, groups) + "}";
}

class Fixture
{
public:
    Fixture()
    {
        if (!m_files.isValid())
            return;
        studio::registerObjectTypes();
        gx::ObjectFactory* factory = gx::ObjectFactory::getInstance();
        factory->registerType(gx::ObjectFactory::TInfo("BenchPanel", &makePanel));
        factory->registerType(gx::ObjectFactory::TInfo("BenchPanelReader", &studio::WidgetReader::createInstance));
        const std::string json = uiJson();
        m_files.write("ui.json", json);
        m_files.write("ui.gsb", gx::test::gxFile(gx::test::encodeGxBody(json), false));
    }
    bool isValid() const { return m_files.isValid(); }

private:
    gx::test::SpriteScreen m_files;
};

void readUi(benchmark::State& state, bool binary)
{
    Fixture fixture;
    if (!fixture.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    for (auto _ : state) {
        gx::ui::Widget* root = binary ? reader->widgetFromBinaryFile("ui.gsb") : reader->widgetFromJsonFile("ui.json");
        if (!root || root->getChildrenCount() != static_cast<size_t>(kGroups))
            state.SkipWithError("the UI did not load");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["widgets/s"] =
        benchmark::Counter(static_cast<double>(kWidgets), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_UiFromJsonBaseline(benchmark::State& state)
{
    readUi(state, false);
}

void BM_UiFromBinary(benchmark::State& state)
{
    readUi(state, true);
}

void BM_PngScan(benchmark::State& state)
{
    // Quoted names with many repeats, as a large UI file holds them.
    std::string text;
    const size_t size = static_cast<size_t>(state.range(0));
    for (int i = 0; text.size() < size; ++i)
        text += R"({"fileName": "img/button_)" + std::to_string(i % 200) + R"(.png", "x": 12.5},)";
    for (auto _ : state)
        benchmark::DoNotOptimize(studio::findPngNames(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_UiFromJsonBaseline)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_UiFromBinary)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_PngScan)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
