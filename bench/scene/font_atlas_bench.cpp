// Glyph preparation at size 32: 2,000 glyphs rasterised plainly (the baseline) and as distance fields, per
// atlas from scratch; then one new glyph per prepare on a warm atlas, beside the row upload alone, to show what the
// upload costs each prepare. Counters: glyphs per second, bytes uploaded per prepare.
//
// fonts-dejavu-core has no CJK face, so the 2,000 glyphs are the first 2,000 DejaVu Sans characters from U+00A1
// with an outline (Latin, IPA, Greek, Cyrillic, symbols); their boxes are smaller than CJK ideographs at the size.

#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_free_type.h"
#include "tests/support/headless_gl.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kGlyphs = 2000;
constexpr float kSize = 32.0f;

gx::test::HeadlessGL& context()
{
    static gx::test::HeadlessGL gl(64, 64);
    return gl;
}

// The first count characters from U+00A1 whose glyphs have outlines.
std::u32string drawnCharacters(size_t count)
{
    std::u32string text;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return text;
    if (FT_New_Face(library, kFont, 0, &face) == 0) {
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && text.size() < count;
             c = FT_Get_Next_Char(face, c, &index)) {
            if (c < 0xA1 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0 || face->glyph->outline.n_points == 0)
                continue;
            text += static_cast<char32_t>(c);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return text;
}

const std::u32string& characters()
{
    static const std::u32string text = drawnCharacters(kGlyphs);
    return text;
}

gx::FontAtlas* freshAtlas(bool distanceField)
{
    gx::FontFreeType* font =
        gx::FontFreeType::create(kFont, kSize, gx::GlyphCollection::DYNAMIC, nullptr, distanceField);
    gx::FontAtlas* atlas = font ? font->createFontAtlas() : nullptr;
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    return atlas;
}

void BM_Prepare2000Glyphs(benchmark::State& state)
{
    if (!context().isValid() || characters().size() < kGlyphs) {
        state.SkipWithError("no GL context or too few glyphs");
        return;
    }
    const bool distanceField = state.range(0) != 0;
    size_t pages = 0;
    for (auto _ : state) {
        gx::FontAtlas* atlas = freshAtlas(distanceField);
        benchmark::DoNotOptimize(atlas->prepareLetterDefinitions(characters()));
        pages = atlas->getTextures().size();
        state.PauseTiming();
        atlas->release();
        state.ResumeTiming();
    }
    state.counters["glyphs"] = benchmark::Counter(kGlyphs, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = static_cast<double>(pages);
    state.SetLabel(distanceField ? "distance field" : "plain (baseline)");
}
BENCHMARK(BM_Prepare2000Glyphs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One new glyph per prepare: rasterising it and uploading the rows its line touched.
void BM_PrepareOneNewGlyph(benchmark::State& state)
{
    if (!context().isValid() || characters().size() < kGlyphs) {
        state.SkipWithError("no GL context or too few glyphs");
        return;
    }
    const bool distanceField = state.range(0) != 0;
    gx::FontAtlas* atlas = freshAtlas(distanceField);
    size_t next = 0;
    for (auto _ : state) {
        if (next == characters().size()) {
            state.PauseTiming();
            atlas->release();
            atlas = freshAtlas(distanceField);
            next = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(atlas->prepareLetterDefinitions(characters().substr(next++, 1)));
    }
    atlas->release();
    state.SetLabel(distanceField ? "distance field" : "plain (baseline)");
}
BENCHMARK(BM_PrepareOneNewGlyph)->Arg(0)->Arg(1);

// The upload part of a prepare alone: one line of glyphs (the font's line height plus the edge extend) of an
// A8 page.
void BM_UploadOneLine(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError("no GL context");
        return;
    }
    gx::FontAtlas* atlas = freshAtlas(false);
    const int rows = static_cast<int>(atlas->getLineHeight()) + 2;
    std::vector<unsigned char> page(512 * 512, 0);
    gx::Texture2D texture;
    texture.initWithData(page.data(), static_cast<int64_t>(page.size()), gx::Texture2D::PixelFormat::A8, 512, 512,
                         gx::Size(512, 512));
    for (auto _ : state)
        benchmark::DoNotOptimize(texture.updateWithData(page.data(), 0, 0, 512, rows));
    state.counters["bytes"] = static_cast<double>(512 * rows);
    atlas->release();
}
BENCHMARK(BM_UploadOneLine);

} // namespace

BENCHMARK_MAIN();
