#pragma once
// gx::TTFConfig and gx::GlyphCollection: which TrueType file, size, preset glyphs and effects a label asks for.

#include <cstdint>
#include <string>

namespace gx {

/** Glyphs rasterised when a TrueType atlas is made; values come from scripts. */
enum class GlyphCollection : int32_t
{
    /** None: glyphs are rasterised as labels need them. */
    DYNAMIC = 0,
    /** "!" to "~", then a space. */
    BASIC = 1,
    /** The quotation mark, "!" and "#" to "~", U+00A1 to U+00FE, then a space. */
    LATIN1 = 2,
    /** The UTF-8 text of the configuration's custom glyphs. */
    CUSTOM = 3,
};

/** TrueType settings of a label; the file, sizes, outline and distance-field flag key its atlas. */
struct TTFConfig
{
    std::string fontFilePath;
    /** Pixels the glyphs are rasterised at. */
    float fontSize = 12.0f;
    /** The size the caller asked for, before the label's automatic scale-down. */
    float requestedFontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    /** UTF-8 glyphs of the CUSTOM collection; the record owns the text (empty: none). */
    std::string customGlyphs;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    /** An outline above 0 switches the distance field off. */
    TTFConfig(const std::string& filePath = "", float size = 12.0f,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC, const char* customGlyphCollection = nullptr,
              bool useDistanceField = false, int outline = 0, bool useItalics = false, bool useBold = false,
              bool useUnderline = false, bool useStrikethrough = false)
        : fontFilePath(filePath)
        , fontSize(size)
        , requestedFontSize(size)
        , glyphs(glyphCollection)
        , customGlyphs(customGlyphCollection ? customGlyphCollection : "")
        , distanceFieldEnabled(outline > 0 ? false : useDistanceField)
        , outlineSize(outline)
        , italics(useItalics)
        , bold(useBold)
        , underline(useUnderline)
        , strikethrough(useStrikethrough)
    {
    }
};

} // namespace gx
