/*
 * Assembles a complete TrueType file in memory from a list of rectangles and can save it to disk.
 * Tables are written big-endian into separate buffers and stored in a map under their tags; the
 * directory and the bodies are then laid out by walking that map twice. The outline pass has to
 * come first, because it gathers the offsets, bounds and widest advance that later tables repeat.
 * Glyph numbers are list positions plus one throughout.
 */
#include "tests/support/test_font.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace gx::test {

namespace {

class Writer
{
public:
    // Keeps only the low 8 bits, which lets u16 pass its value unmasked and stores a negative
    // number as two's complement: -4 becomes 0xFC.
    void u8(unsigned v) { m_bytes.push_back(static_cast<unsigned char>(v)); }
    void u16(unsigned v)
    {
        u8(v >> 8);
        u8(v);
    }
    void i16(int v) { u16(static_cast<unsigned>(v) & 0xFFFFu); }
    void u32(uint32_t v)
    {
        u16(v >> 16);
        u16(v & 0xFFFFu);
    }
    void tag(const char* t)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<unsigned char>(t[i]));
    }
    void zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void pad4()
    {
        while (m_bytes.size() % 4)
            u8(0);
    }
    void append(const std::vector<unsigned char>& other) { m_bytes.insert(m_bytes.end(), other.begin(), other.end()); }
    size_t size() const { return m_bytes.size(); }
    std::vector<unsigned char>& bytes() { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

// searchRange, entrySelector, rangeShift of a binary-search header over count items of unit bytes.
void searchHeader(Writer& w, unsigned count, unsigned unit)
{
    // Finds the largest power of two not above count. For 7 tables of 16 bytes that is 4, so the
    // fields are 64, 2 and 48. count must be at least 1, or the last subtraction would wrap.
    unsigned power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    w.u16(power * unit);
    w.u16(selector);
    w.u16(count * unit - power * unit);
}

} // namespace

std::vector<unsigned char> TestFont::build() const
{
    // Glyph 0 is an empty .notdef; glyph i + 1 draws glyphs[i].
    const unsigned glyphCount = static_cast<unsigned>(glyphs.size()) + 1;
    // Keyed by tag, so iteration gives the ascending byte order the table directory needs; "EBDT"
    // comes before "cmap" because capitals sort first.
    std::map<std::string, std::vector<unsigned char>> tables;

    Writer glyf;
    // Glyph 0 is empty: it starts and ends at 0.
    std::vector<uint32_t> offsets{0, 0};
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0, advanceMax = 0;
    for (const TestGlyph& g : glyphs) {
        if (g.width > 0 && g.height > 0) {
            const int x0 = g.left, y0 = g.bottom, x1 = g.left + g.width, y1 = g.bottom + g.height;
            glyf.i16(1);
            glyf.i16(x0);
            glyf.i16(y0);
            glyf.i16(x1);
            glyf.i16(y1);
            glyf.u16(3);
            glyf.u16(0);
            // Flag 0x01 marks an on-curve point and leaves the short and repeat bits clear, so a
            // reader expects each delta as a full 16-bit word.
            for (int i = 0; i < 4; ++i)
                glyf.u8(0x01);
            // Clockwise: (x0, y0), (x0, y1), (x1, y1), (x1, y0), as deltas.
            glyf.i16(x0);
            glyf.i16(0);
            glyf.i16(x1 - x0);
            glyf.i16(0);
            glyf.i16(y0);
            glyf.i16(y1 - y0);
            glyf.i16(0);
            glyf.i16(y0 - y1);
            glyf.pad4();
            xMin = std::min(xMin, x0);
            yMin = std::min(yMin, y0);
            xMax = std::max(xMax, x1);
            yMax = std::max(yMax, y1);
        }
        advanceMax = std::max(advanceMax, g.advance);
        // Pushed for empty glyphs too, since two equal neighbours in loca mean no outline. A
        // rectangle's 34 bytes are padded to 36, so a rectangle followed by a space gives 0, 0,
        // 36, 36.
        offsets.push_back(static_cast<uint32_t>(glyf.size()));
    }
    tables["glyf"] = glyf.bytes();

    Writer loca;
    for (uint32_t offset : offsets)
        loca.u32(offset);
    tables["loca"] = loca.bytes();

    Writer head;
    head.u32(0x00010000);
    head.u32(0x00010000);
    head.u32(0);
    head.u32(0x5F0F3CF5);
    head.u16(0x0003);
    head.u16(static_cast<unsigned>(unitsPerEm));
    head.zeros(16);
    head.i16(xMin);
    head.i16(yMin);
    head.i16(xMax);
    head.i16(yMax);
    head.u16(0);
    head.u16(8);
    head.i16(2);
    // Selects 32-bit loca offsets, matching the u32 entries written above.
    head.i16(1);
    head.i16(0);
    tables["head"] = head.bytes();

    Writer hhea;
    hhea.u32(0x00010000);
    hhea.i16(ascender);
    hhea.i16(descender);
    hhea.i16(0);
    hhea.u16(static_cast<unsigned>(advanceMax));
    hhea.i16(0);
    hhea.i16(0);
    hhea.i16(xMax);
    hhea.i16(1);
    hhea.i16(0);
    hhea.i16(0);
    hhea.zeros(8);
    hhea.i16(0);
    hhea.u16(glyphCount);
    tables["hhea"] = hhea.bytes();

    Writer hmtx;
    hmtx.u16(0);
    hmtx.i16(0);
    for (const TestGlyph& g : glyphs) {
        hmtx.u16(static_cast<unsigned>(g.advance));
        // The bearing equals the outline's xMin, so a rasterizer has no reason to shift the
        // rectangle sideways.
        hmtx.i16(g.width > 0 && g.height > 0 ? g.left : 0);
    }
    tables["hmtx"] = hmtx.bytes();

    Writer maxp;
    maxp.u32(0x00010000);
    maxp.u16(glyphCount);
    maxp.u16(4);
    maxp.u16(1);
    maxp.u16(0);
    maxp.u16(0);
    maxp.u16(2);
    maxp.zeros(16);
    tables["maxp"] = maxp.bytes();

    // Format 4, one segment per code, then the closing 0xFFFF segment.
    std::vector<std::pair<unsigned, unsigned>> codes;
    for (size_t i = 0; i < glyphs.size(); ++i)
        codes.emplace_back(glyphs[i].code & 0xFFFFu, static_cast<unsigned>(i + 1));
    std::sort(codes.begin(), codes.end());
    const unsigned segments = static_cast<unsigned>(codes.size()) + 1;
    Writer sub;
    sub.u16(4);
    sub.u16(16 + segments * 8);
    sub.u16(0);
    sub.u16(segments * 2);
    searchHeader(sub, segments, 2);
    for (const auto& c : codes)
        sub.u16(c.first);
    sub.u16(0xFFFF);
    sub.u16(0);
    for (const auto& c : codes)
        sub.u16(c.first);
    sub.u16(0xFFFF);
    // The reader adds this delta to the code modulo 65536. Code 65 on glyph 1 stores 65472, and 65
    // + 65472 wraps to 1. The closing segment's delta of 1 turns 0xFFFF into glyph 0.
    for (const auto& c : codes)
        sub.u16((c.second - c.first) & 0xFFFFu);
    sub.u16(1);
    for (unsigned i = 0; i < segments; ++i)
        sub.u16(0);
    Writer cmap;
    cmap.u16(0);
    cmap.u16(1);
    cmap.u16(platformId);
    cmap.u16(encodingId);
    cmap.u32(12);
    cmap.append(sub.bytes());
    if (withCharacterMap)
        tables["cmap"] = cmap.bytes();

    if (!kerning.empty()) {
        // A code without a glyph gives 0, so its kerning pair lands on .notdef.
        auto glyphOf = [&](uint32_t code) {
            for (size_t i = 0; i < glyphs.size(); ++i)
                if (glyphs[i].code == code)
                    return static_cast<unsigned>(i + 1);
            return 0u;
        };
        std::vector<std::pair<uint32_t, int>> pairs;
        for (const TestKerning& k : kerning)
            pairs.emplace_back(glyphOf(k.first) << 16 | glyphOf(k.second), k.amount);
        // The key holds the left glyph in the high half and the right one in the low half: glyphs
        // 1 and 2 make 0x00010002. The binary search needs ascending keys.
        std::sort(pairs.begin(), pairs.end());
        Writer kern;
        kern.u16(0);
        kern.u16(1);
        kern.u16(0);
        kern.u16(14 + static_cast<unsigned>(pairs.size()) * 6);
        kern.u16(0x0001);
        kern.u16(static_cast<unsigned>(pairs.size()));
        searchHeader(kern, static_cast<unsigned>(pairs.size()), 6);
        for (const auto& p : pairs) {
            kern.u32(p.first);
            kern.i16(p.second);
        }
        tables["kern"] = kern.bytes();
    }

    if (strikePpem > 0 && !glyphs.empty()) {
        // EBDT: the first glyph in image format 1 (small metrics, rows padded to bytes), every pixel set.
        const TestGlyph& g = glyphs[0];
        // Integer division drops the fraction: 11 units at 32 pixels per 64-unit em give 5.
        // unitsPerEm must not be 0 here.
        auto scaled = [&](int units) { return units * strikePpem / unitsPerEm; };
        const int width = scaled(g.width), height = scaled(g.height);
        const unsigned rowBytes = static_cast<unsigned>(width + 7) / 8;
        Writer ebdt;
        ebdt.u16(2);
        ebdt.u16(0);
        ebdt.u8(static_cast<unsigned>(height));
        ebdt.u8(static_cast<unsigned>(width));
        ebdt.u8(static_cast<unsigned>(scaled(g.left)));
        ebdt.u8(static_cast<unsigned>(scaled(g.bottom + g.height)));
        ebdt.u8(static_cast<unsigned>(scaled(g.advance)));
        for (int row = 0; row < height; ++row)
            for (unsigned b = 0; b < rowBytes; ++b) {
                // Pixels left for this byte. A 10-pixel row takes 2 bytes: 8 bits give 0xFF, then
                // 2 bits give 0xC0, filled from the top bit.
                const int bits = std::min(8, width - static_cast<int>(b) * 8);
                ebdt.u8((0xFFu << (8 - bits)) & 0xFFu);
            }
        const uint32_t imageLength = static_cast<uint32_t>(ebdt.size()) - 4;
        tables["EBDT"] = ebdt.bytes();

        // EBLC: one strike of glyph 1, its index array at 56, one subtable of format 1 pointing into EBDT.
        Writer eblc;
        eblc.u16(2);
        eblc.u16(0);
        eblc.u32(1);
        // The 8-byte header and the 48-byte strike record put the index array at 56; its 8-byte
        // entry and 16-byte subtable make the 24 that follows. A change of layout below must be
        // carried into both numbers.
        eblc.u32(56);
        eblc.u32(24);
        eblc.u32(1);
        eblc.u32(0);
        for (int direction = 0; direction < 2; ++direction) {
            eblc.u8(static_cast<unsigned>(scaled(ascender)));
            eblc.u8(static_cast<unsigned>(scaled(descender)) & 0xFFu);
            eblc.u8(static_cast<unsigned>(width));
            eblc.u8(1);
            eblc.u8(0);
            eblc.u8(0);
            eblc.zeros(2);
            eblc.u8(static_cast<unsigned>(scaled(ascender)));
            eblc.u8(static_cast<unsigned>(scaled(descender)) & 0xFFu);
            eblc.zeros(2);
        }
        eblc.u16(1);
        eblc.u16(1);
        eblc.u8(static_cast<unsigned>(strikePpem));
        eblc.u8(static_cast<unsigned>(strikePpem));
        eblc.u8(1);
        eblc.u8(1);
        eblc.u16(1);
        eblc.u16(1);
        eblc.u32(8);
        eblc.u16(1);
        eblc.u16(1);
        // Image data begins after EBDT's 4-byte version; the two offsets below count from there,
        // and their difference is the image's length.
        eblc.u32(4);
        eblc.u32(0);
        eblc.u32(imageLength);
        tables["EBLC"] = eblc.bytes();
    }

    Writer font;
    font.u32(0x00010000);
    font.u16(static_cast<unsigned>(tables.size()));
    searchHeader(font, static_cast<unsigned>(tables.size()), 16);
    // The first table begins after the 12-byte header and one 16-byte record per table: with 7
    // tables, at 124.
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
    for (const auto& table : tables) {
        font.tag(table.first.c_str());
        font.u32(0);
        font.u32(offset);
        font.u32(static_cast<uint32_t>(table.second.size()));
        // Rounds up as pad4 does below, so the announced offsets match where the bodies land: a
        // 54-byte table advances it by 56.
        offset += (static_cast<uint32_t>(table.second.size()) + 3) & ~3u;
    }
    for (const auto& table : tables) {
        font.append(table.second);
        font.pad4();
    }
    return font.bytes();
}

bool TestFont::writeTo(const std::string& path) const
{
    const std::vector<unsigned char> bytes = build();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The file is closed even after a short write, and a failed close also counts, since buffered
    // bytes may be written only then.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace gx::test
