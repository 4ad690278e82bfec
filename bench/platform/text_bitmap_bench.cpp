// A 200-character label in a 600 × 120 point box, starting at 40 points. Shrunk to fit, side by side with two
// baselines: the label as it is at 40 points (only the lines that fit are drawn), and the label drawn straight at
// the size the fit ends on, so the difference between the last two is the cost of the fit's measurements.
//
// Paragraphs of about 200 characters in Latin, Thai and Chinese, wrapped at 300 points and 20 points, drawn beside
// the same paragraph only measured: what a system-font label costs in each script, and how much of it is layout.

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

const char* paragraph(int script)
{
    switch (script) {
    case 1:
        return "ประโยคภาษาไทยไม่มีการเว้นวรรคระหว่างคำ ผู้เล่นทุกคนได้รับเหรียญทองหนึ่งร้อยเหรียญเมื่อเริ่มเล่นเกม "
               "และจะได้รับเพิ่มอีกเมื่อผ่านด่านที่ยากที่สุดในโลกของเกมนี้ ขอให้สนุกกับการผจญภัยครั้งใหม่";
    case 2:
        return "欢迎来到游戏世界，你有二百五十枚金币。每完成一个关卡，你都会得到更多的奖励。请注意，"
               "最后一关非常困难，只有最勇敢的玩家才能通过。祝你好运！「我们出发吧！」他说。然后大家一起走进了森林。"
               "森林里有很多宝藏，也有很多危险。";
    default:
        return "The quick brown fox jumps over the lazy dog while the cat watches from the garden wall. Every player "
               "gets a hundred gold coins to start with, and more for each level cleared before the last one.";
    }
}

void systemFontParagraph(benchmark::State& state, bool drawn)
{
    const int script = static_cast<int>(state.range(0));
    const char* text = paragraph(script);
    gx::FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 20;
    definition.dimensions = gx::Size(300.0f, 0.0f);
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    for (auto _ : state) {
        if (drawn) {
            gx::Data data =
                gx::getTextureDataForText(text, definition, gx::TextAlign::TOP_LEFT, width, height, premultiplied);
            benchmark::DoNotOptimize(data.getBytes());
        } else {
            benchmark::DoNotOptimize(gx::measureTextBitmap(text, definition, gx::TextAlign::TOP_LEFT, width, height));
        }
    }
    state.SetLabel(script == 1 ? "thai" : script == 2 ? "chinese" : "latin");
    state.counters["width"] = width;
    state.counters["height"] = height;
}

void BM_SystemFontParagraph_Drawn(benchmark::State& state)
{
    systemFontParagraph(state, true);
}
BENCHMARK(BM_SystemFontParagraph_Drawn)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SystemFontParagraph_Measured(benchmark::State& state)
{
    systemFontParagraph(state, false);
}
BENCHMARK(BM_SystemFontParagraph_Measured)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
