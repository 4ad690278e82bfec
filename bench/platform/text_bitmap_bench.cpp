// A 200-character label in a 600 × 120 point box, starting at 40 points. Shrunk to fit, side by side with two
// baselines: the label as it is at 40 points (only the lines that fit are drawn), and the label drawn straight at
// the size the fit ends on, so the difference between the last two is the cost of the fit's measurements.

#include "gx/platform/text_bitmap.h"
#include "gx/scene/font_definition.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string labelText()
{
    const std::string words = "The quick brown fox jumps over the lazy dog while the cat watches. ";
    std::string text;
    while (text.size() < 200)
        text += words;
    text.resize(200);
    return text;
}

// The size the fit ends on: the largest whose wrapped text is at most 120 points tall.
int fittedSize(const std::string& text)
{
    gx::FontDefinition definition;
    definition.dimensions = gx::Size(600.0f, 0.0f);
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    for (int size = 40; size > 1; --size) {
        definition.fontSize = size;
        gx::getTextureDataForText(text.c_str(), definition, gx::TextAlign::CENTER, width, height, premultiplied);
        if (height <= 120)
            return size;
    }
    return 1;
}

void drawLabel(benchmark::State& state, int fontSize, gx::TextOverflow overflow)
{
    const std::string text = labelText();
    gx::FontDefinition definition;
    definition.fontSize = fontSize;
    definition.dimensions = gx::Size(600.0f, 120.0f);
    definition.overflow = overflow;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    for (auto _ : state) {
        gx::Data data = gx::getTextureDataForText(text.c_str(), definition, gx::TextAlign::CENTER, width, height,
                                                  premultiplied);
        benchmark::DoNotOptimize(data.getBytes());
    }
    state.counters["bytes"] = static_cast<double>(width) * height * 4;
    state.counters["points"] = fontSize;
}

void BM_Label200_AsIs(benchmark::State& state)
{
    drawLabel(state, 40, gx::TextOverflow::NONE);
}
BENCHMARK(BM_Label200_AsIs)->Unit(benchmark::kMicrosecond);

void BM_Label200_AtFittedSize(benchmark::State& state)
{
    drawLabel(state, fittedSize(labelText()), gx::TextOverflow::NONE);
}
BENCHMARK(BM_Label200_AtFittedSize)->Unit(benchmark::kMicrosecond);

void BM_Label200_ShrinkToFit(benchmark::State& state)
{
    drawLabel(state, 40, gx::TextOverflow::SHRINK);
}
BENCHMARK(BM_Label200_ShrinkToFit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
