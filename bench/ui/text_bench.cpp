// A frame of 200 text widgets in a TrueType font beside the same strings as 200 plain labels (the baseline), and
// beside 200 text widgets whose string changes every frame. Texts that are handed their own string again each frame
// should cost about what the labels cost: a text re-fits and re-lays its label only when something changed it.

#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/ui/text.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kCount = 200;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

enum class Kind
{
    Labels,
    SameStringTexts,
    ChangedStringTexts,
};

void run(benchmark::State& state, Kind kind)
{
    gx::test::ScreenDirector screen(960.0f, 640.0f);
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Scene* scene = gx::Scene::create();
    gx::ui::Text* texts[kCount] = {};
    for (int i = 0; i < kCount; ++i) {
        gx::Node* node = nullptr;
        if (kind == Kind::Labels) {
            node = gx::Label::createWithTTF("Score 1234", kFont, 18.0f);
        } else {
            texts[i] = gx::ui::Text::create("Score 1234", kFont, 18.0f);
            node = texts[i];
        }
        node->setPosition(gx::Vec2(static_cast<float>(i * 37 % 960), static_cast<float>(i * 53 % 640)));
        scene->addChild(node);
    }
    screen.run(scene);
    int frame = 0;
    const std::string strings[] = {"Score 1234", "Score 1235"};
    for (auto _ : state) {
        if (kind != Kind::Labels) {
            const std::string& text = strings[kind == Kind::ChangedStringTexts ? frame % 2 : 0];
            for (gx::ui::Text* widget : texts)
                widget->setString(text);
        }
        ++frame;
        screen.drawFrame();
    }
    state.counters["per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainLabels(benchmark::State& state)
{
    run(state, Kind::Labels);
}

void BM_TextsGivenTheirOwnString(benchmark::State& state)
{
    run(state, Kind::SameStringTexts);
}

void BM_TextsGivenANewString(benchmark::State& state)
{
    run(state, Kind::ChangedStringTexts);
}

BENCHMARK(BM_PlainLabels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextsGivenTheirOwnString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextsGivenANewString)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
