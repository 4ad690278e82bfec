#pragma once
// gx::test::TestFont: small TrueType fonts made in memory, with rectangular glyphs of exact sizes, a chosen
// character map and kerning pairs, so atlas tests know every pixel.

#include <cstdint>
#include <string>
#include <vector>

namespace gx::test {

/** One rectangular glyph in font units: columns [left, left + width), rows [bottom, bottom + height). A glyph
 *  of width or height 0 has no outline (like a space). */
struct TestGlyph
{
    uint32_t code = 0;
    int left = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
};

struct TestKerning
{
    uint32_t first = 0;
    uint32_t second = 0;
    int amount = 0;
};

/** A font description; with unitsPerEm 64 and font size 64, one unit is one pixel. */
struct TestFont
{
    int unitsPerEm = 64;
    int ascender = 56;
    int descender = -8;
    /** Character map: platform 3 encoding 1 is Unicode, 3/3 the GB 2312 (PRC) map, 3/0 a symbol map. */
    uint16_t platformId = 3;
    uint16_t encodingId = 1;
    /** Above 0: the first glyph also comes as an embedded one-bit bitmap at this many pixels an em, which
     *  FreeType hands out instead of rendering the outline at that size. */
    int strikePpem = 0;
    /** False leaves the character map out, so the face has none. */
    bool withCharacterMap = true;
    std::vector<TestGlyph> glyphs;
    std::vector<TestKerning> kerning;

    /** The TrueType file's bytes. Codes must fit 16 bits. */
    std::vector<unsigned char> build() const;
    /** Writes the file at the path; false when it cannot. */
    bool writeTo(const std::string& path) const;
};

} // namespace gx::test
