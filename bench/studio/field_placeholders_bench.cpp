// A 6 KB UI file of 16 text fields showing large placeholders, loaded and drawn once at content scales 1 to 3: the
// fields in their 600 × 200 boxes, beside the same fields at their natural size (the baseline, whose placeholders
// were always drawn once). Counters: the text bitmaps drawn per load and its first frame.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scene/scene.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/ui/widget.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/placeholder_fields.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kFields = 16;

void loadAndDraw(benchmark::State& state, bool boxed)
{
    gx::test::SpriteScreen files;
    if (!files.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    studio::registerObjectTypes();
    files.write("form.json", gx::test::placeholderFieldsUiFile(kFields, boxed));
    gx::Director* director = files.screen.director();
    director->setContentScaleFactor(static_cast<float>(state.range(0)));
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    const size_t before = gx::StandInControl::getTextBitmapsDrawn();
    for (auto _ : state) {
        gx::ui::Widget* form = reader->widgetFromJsonFile("form.json");
        if (!form || form->getChildrenCount() != static_cast<size_t>(kFields)) {
            state.SkipWithError("the form did not load");
            break;
        }
        gx::Scene* scene = gx::Scene::create();
        scene->addChild(form);
        files.screen.run(scene);
        files.screen.drawFrame();
        files.screen.run(gx::Scene::create());
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["bitmaps"] =
        benchmark::Counter(static_cast<double>(gx::StandInControl::getTextBitmapsDrawn() - before),
                           benchmark::Counter::kAvgIterations);
    director->setContentScaleFactor(1.0f);
}

void BM_BoxedPlaceholderFields(benchmark::State& state)
{
    loadAndDraw(state, true);
}

void BM_NaturalPlaceholderFieldsBaseline(benchmark::State& state)
{
    loadAndDraw(state, false);
}

} // namespace

BENCHMARK(BM_BoxedPlaceholderFields)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_NaturalPlaceholderFieldsBaseline)
    ->DenseRange(1, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

BENCHMARK_MAIN();
