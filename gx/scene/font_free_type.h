#pragma once
// gx::FontFreeType: TrueType and OpenType fonts rendered through FreeType, plainly, outlined or as distance fields.

#include "gx/base/math/geometry.h"
#include "gx/scene/font.h"
#include "gx/scene/ttf_config.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gx {

/** A font file opened at one size. File bytes are shared by every font of the file; the FreeType library is
 *  started on first need and kept while any font exists. */
class FontFreeType : public Font
{
public:
    /** Pixels a distance map adds on each side of a glyph. */
    static constexpr int kDistanceMapSpread = 3;

    /** Opens the file at the size (pixels, before the content scale factor); null, with a log line, when the
     *  file cannot be read or used. An outline above 0 thickens glyphs by that many points. */
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, float outline = 0.0f);
    /** Releases the library and the cached font bytes; while fonts still exist this waits for the last one. */
    static void shutdownFreeType();

    /** Makes the atlas once (preparing the glyph collection) and keeps a plain pointer to it. */
    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerning(const std::u32string& text, int& outCount) const override;
    int getFontMaxHeight() const override { return m_lineHeight; }

    /** Kerning in pixels between two characters; 0 when either has no glyph. */
    int getKerningForChars(char32_t first, char32_t second) const;
    /** Ascender of the sized face, in pixels. */
    int getFontAscender() const;

    /** Renders one glyph of the code (in the font's encoding). Fills the bitmap size, the glyph rectangle
     *  (bearing x, minus bearing y, size) and the advance. Plain bitmaps belong to FreeType and live until the
     *  next glyph; outlined fonts return a two-byte-per-pixel image the caller owns (renderCharAt frees it).
     *  Null when the glyph cannot be loaded (rectangle size and advance 0). */
    unsigned char* getGlyphBitmap(uint32_t code, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);
    /** Copies a glyph bitmap into a page buffer of 512-pixel rows at (x, y): as a distance map, as outline and
     *  glyph byte pairs (freeing the bitmap), or as coverage. The caller checks that it fits. */
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight) const;
    /** The signed distance map of an 8-bit coverage bitmap: (width + 6) × (height + 6) bytes, 128 on the edge,
     *  higher inside. Free it with MemoryPool::free; null when memory runs out. */
    static unsigned char* makeDistanceMap(const unsigned char* bitmap, long width, long height);

    bool isDistanceFieldEnabled() const { return m_distanceFieldEnabled; }
    /** Outline thickness in pixels (0: none). */
    float getOutlineSize() const { return m_outlineSize; }
    /** The FreeType encoding of the selected character map. */
    uint32_t getEncoding() const { return m_encoding; }
    const std::string& getFontName() const { return m_fontName; }
    GlyphCollection getGlyphCollection() const { return m_glyphCollection; }

    ~FontFreeType() override;

protected:
    FontFreeType(bool distanceFieldEnabled, float outline);

    bool createFontObject(const std::string& fontName, float fontSize);

private:
    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

    // UTF-8 characters of the glyph collection; null for DYNAMIC (and unknown values).
    const char* getGlyphCollectionText() const;
    // The stroked outline of the code as an 8-bit bitmap the caller frees with delete[]; its grid-fitted box in
    // whole pixels goes to the outputs. Null on failure.
    unsigned char* getGlyphBitmapWithOutline(uint32_t code, long& outMinX, long& outMinY, long& outMaxX,
                                             long& outMaxY) const;

    // FreeType handles, kept out of the header.
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    uint32_t m_encoding;
    std::string m_fontName;
    bool m_distanceFieldEnabled = false;
    float m_outlineSize = 0.0f;
    int m_lineHeight = 0;
    FontAtlas* m_fontAtlas = nullptr;
    GlyphCollection m_glyphCollection = GlyphCollection::LATIN1;
    std::string m_customGlyphs;
    // Whether this font holds a reference on its file's cached bytes.
    bool m_holdsFontData = false;

    friend class FontAtlas;
};

} // namespace gx
