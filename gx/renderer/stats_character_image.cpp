/*
 * Draws the statistics characters as white text into one row of fixed cells. Fontconfig names a
 * monospace font file, FreeType rasterises each character from it, and drawGlyph copies the
 * coverage into that character's cell. Cells follow the character codes, so a character's left
 * edge is its distance from the first one times the cell width.
 */
#include "gx/renderer/stats_character_image.h"

#include "gx/base/log.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

namespace gx::detail {

namespace {

// At 20 px a monospace advance is about 0.6 em, the 12-pixel cell.
constexpr FT_UInt kGlyphPixelSize = 20;

std::string findMonospaceFontFile()
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return std::string();
    // The path is copied into a string because the matched pattern owns the file name, which dies
    // with FcPatternDestroy.
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
}

void drawGlyph(const FT_GlyphSlot glyph, int cellLeft, int baseline, std::vector<uint8_t>& pixels)
{
    const FT_Bitmap& bitmap = glyph->bitmap;
    // FreeType advances are in 1/64 pixel. An advance of 10 in the 12-pixel cell moves the glyph
    // right by 1, before its own left bearing.
    const int advance = static_cast<int>(glyph->advance.x >> 6);
    const int left = cellLeft + (kStatsCellWidth - advance) / 2 + glyph->bitmap_left;
    const int top = baseline - glyph->bitmap_top;
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= kStatsCellHeight)
            continue;
        for (unsigned int column = 0; column < bitmap.width; ++column) {
            const int x = left + static_cast<int>(column);
            // Ink outside the cell would bleed into the neighbouring character.
            if (x < cellLeft || x >= cellLeft + kStatsCellWidth)
                continue;
            const uint8_t coverage = bitmap.buffer[row * static_cast<unsigned int>(bitmap.pitch) + column];
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kStatsImageWidth + static_cast<size_t>(x)) * 4];
            // White, premultiplied: every channel is the coverage.
            std::fill(pixel, pixel + 4, std::max(pixel[3], coverage));
        }
    }
}

} // namespace

bool renderStatsCharacterImage(std::vector<uint8_t>& outPixels)
{
    const std::string fontFile = findMonospaceFontFile();
    if (fontFile.empty()) {
        log("Director: no monospace font for the statistics labels");
        return false;
    }

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kGlyphPixelSize) != 0) {
        log("Director: cannot use the font %s for the statistics labels", fontFile.c_str());
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }

    // The output is touched only once a font has loaded. Glyphs fill the top 32 rows at most; the
    // rows below stay transparent.
    outPixels.assign(static_cast<size_t>(kStatsImageWidth) * kStatsImageHeight * 4, 0);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-face->size->metrics.descender >> 6);
    // Centres the line height in the cell: ascender 19 and descender 5 leave 8 spare rows, so the
    // baseline is 4 + 19 = 23.
    const int baseline = (kStatsCellHeight - ascender - descender) / 2 + ascender;

    for (char c = kStatsFirstCharacter; c <= kStatsLastCharacter; ++c) {
        // A character that fails to load leaves its cell blank, and the later characters keep
        // their places.
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
            continue;
        drawGlyph(face->glyph, (c - kStatsFirstCharacter) * kStatsCellWidth, baseline, outPixels);
    }

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

} // namespace gx::detail
