// Label layout costs, each beside a baseline in the same run:
// - alignText on a 16,384-character paragraph wrapped by words at 400 points, beside the bare walk over the same
//   letters (one definition look-up and one advance each: the least any layout does);
// - a 200-character TrueType label given a new text every frame and laid out, beside a system-font label given the
//   same texts (measured, then rendered whole by the platform renderer as its visit renders text sprites);
// - a SHRINK label searching its size anew after each change of its box, beside the same label with no overflow
//   handling. Counter: re-wraps per layout (sizes tried by the search);
// - a system-font label of 200 "W" at 10 points in a 512-point box drawn with outlines of 4, 20 and 3,900, beside
//   the same label drawn plain. Counter: the bitmap's pixels.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/label.h"
#include "tests/support/headless_gl.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

gx::test::HeadlessGL& context()
{
    static gx::test::HeadlessGL gl(64, 64);
    return gl;
}

// Words of two to nine letters and single spaces, count characters in all.
std::string paragraph(size_t count, unsigned seed)
{
    static const char* const kWords[] = {"layout", "of", "glyphs", "wraps", "lines", "by", "words", "within",
                                         "their", "width", "and", "aligns", "them", "afterwards"};
    std::string text;
    while (text.size() < count) {
        text += kWords[seed % 14];
        seed = seed * 1103515245u + 12345u;
        text += ' ';
    }
    text.resize(count);
    return text;
}

/** A label whose layout step can be timed alone. */
class TimedLabel : public gx::Label
{
public:
    static TimedLabel* create()
    {
        auto* label = new TimedLabel();
        label->autorelease();
        return label;
    }
    // The letter walk of the baseline: one look-up and one advance per letter.
    float walkLetters() const
    {
        float pen = 0.0f;
        gx::LetterDefinition definition;
        for (const char32_t letter : m_utf32Text) {
            if (m_fontAtlas->getLetterDefinition(letter, definition))
                pen += static_cast<float>(definition.xAdvance);
        }
        return pen;
    }
    float rasterisedSize() const { return m_fontConfig.fontSize; }
};

bool ready(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError("no headless GL context");
        return false;
    }
    return true;
}

void BM_AlignTextParagraph(benchmark::State& state)
{
    if (!ready(state))
        return;
    TimedLabel* label = TimedLabel::create();
    label->retain();
    label->setTTFConfig(gx::TTFConfig(kFont, 20.0f));
    label->setDimensions(400.0f, 0.0f);
    label->setString(paragraph(gx::Label::kMaxStringLength, 7));
    label->getContentSize();
    for (auto _ : state)
        benchmark::DoNotOptimize(label->alignText());
    state.counters["lines"] = static_cast<double>(label->getStringNumLines());
    state.SetItemsProcessed(state.iterations() * gx::Label::kMaxStringLength);
    label->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_AlignTextParagraph)->Unit(benchmark::kMillisecond);

void BM_AlignTextParagraphBaselineLetterWalk(benchmark::State& state)
{
    if (!ready(state))
        return;
    TimedLabel* label = TimedLabel::create();
    label->retain();
    label->setTTFConfig(gx::TTFConfig(kFont, 20.0f));
    label->setString(paragraph(gx::Label::kMaxStringLength, 7));
    label->getContentSize();
    for (auto _ : state)
        benchmark::DoNotOptimize(label->walkLetters());
    state.SetItemsProcessed(state.iterations() * gx::Label::kMaxStringLength);
    label->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_AlignTextParagraphBaselineLetterWalk)->Unit(benchmark::kMillisecond);

// New text every frame: two texts of 200 characters taking turns; a system-font label's text is also rendered, as
// its visit does.
void updateEveryFrame(benchmark::State& state, gx::Label* label)
{
    const bool systemFont = label->getLabelType() == gx::Label::LabelType::SYSTEM_FONT;
    const std::string texts[2] = {paragraph(200, 3), paragraph(200, 11)};
    label->retain();
    label->setDimensions(300.0f, 0.0f);
    size_t frame = 0;
    for (auto _ : state) {
        label->setString(texts[frame++ & 1]);
        benchmark::DoNotOptimize(label->getContentSize());
        if (systemFont)
            label->updateContent();
    }
    label->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_Label200CharactersNewTextEveryFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    updateEveryFrame(state, gx::Label::createWithTTF("", kFont, 20.0f));
}
BENCHMARK(BM_Label200CharactersNewTextEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_Label200CharactersNewTextEveryFrameBaselineSystemFont(benchmark::State& state)
{
    if (!ready(state))
        return;
    updateEveryFrame(state, gx::Label::createWithSystemFont("", "DejaVu Sans", 20.0f));
}
BENCHMARK(BM_Label200CharactersNewTextEveryFrameBaselineSystemFont)->Unit(benchmark::kMicrosecond);

// Two boxes taking turns: each change restores the size and lays the text out again.
void changeBoxes(benchmark::State& state, gx::Label::Overflow overflow)
{
    TimedLabel* label = TimedLabel::create();
    label->retain();
    label->setTTFConfig(gx::TTFConfig(kFont, 40.0f));
    label->setString(paragraph(300, 5));
    label->setOverflow(overflow);
    double tried = 0.0;
    size_t frame = 0;
    for (auto _ : state) {
        const bool narrow = (frame++ & 1) != 0;
        label->setDimensions(narrow ? 200.0f : 210.0f, narrow ? 150.0f : 160.0f);
        label->getContentSize();
        tried += 40.0 - static_cast<double>(label->rasterisedSize());
    }
    state.counters["rewraps"] = benchmark::Counter(tried, benchmark::Counter::kAvgIterations);
    label->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::FontAtlasCache::purgeCachedData();
}

void BM_ShrinkSearch(benchmark::State& state)
{
    if (!ready(state))
        return;
    changeBoxes(state, gx::Label::Overflow::SHRINK);
}
BENCHMARK(BM_ShrinkSearch)->Unit(benchmark::kMillisecond);

void BM_ShrinkSearchBaselineNoOverflow(benchmark::State& state)
{
    if (!ready(state))
        return;
    changeBoxes(state, gx::Label::Overflow::NONE);
}
BENCHMARK(BM_ShrinkSearchBaselineNoOverflow)->Unit(benchmark::kMillisecond);

// The label's bitmap drawn again each iteration, with the outline asked (none for 0).
void drawOutlined(benchmark::State& state, int outline)
{
    gx::Label* label =
        gx::Label::createWithSystemFont(std::string(200, 'W'), "DejaVu Sans", 10.0f, gx::Size(512.0f, 512.0f));
    label->retain();
    if (outline > 0)
        label->enableOutline(gx::Color4B(0, 0, 0, 255), outline);
    for (auto _ : state)
        label->updateContent();
    const gx::Size bitmap = label->getSystemFontBitmapSize();
    state.counters["pixels"] = static_cast<double>(bitmap.width * bitmap.height);
    label->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_SystemFontLabelOutlined(benchmark::State& state)
{
    if (!ready(state))
        return;
    drawOutlined(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SystemFontLabelOutlined)->Arg(4)->Arg(20)->Arg(3900)->Unit(benchmark::kMillisecond);

void BM_SystemFontLabelOutlinedBaselinePlain(benchmark::State& state)
{
    if (!ready(state))
        return;
    drawOutlined(state, 0);
}
BENCHMARK(BM_SystemFontLabelOutlinedBaselinePlain)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
