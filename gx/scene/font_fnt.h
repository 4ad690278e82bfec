#pragma once
// gx::BMFontConfiguration (a parsed bitmap-font .fnt file, text or binary) and gx::FontFNT, the font over one.

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/scene/font.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace gx {

/** One character of a .fnt file. */
struct CharacterDefinition
{
    uint32_t charID = 0;
    /** Glyph rectangle in the image, in pixels, y from the top. */
    Rect rect;
    /** Pixels from the pen to the glyph's left edge, and from the line top down to its top edge. */
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

/** The padding line of a .fnt file. */
struct BMFontPadding
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/**
 * A parsed .fnt file: characters, kerning pairs, line height, padding and the full path of its (single) image.
 * Files that break the format (lines over 511 characters, page names over 254, lines missing a key, blocks that
 * run past the data, images outside the font's folder) are refused with a log line.
 */
class BMFontConfiguration : public Ref
{
public:
    /** Longest text line read, without its "\n". */
    static constexpr size_t kMaxLineLength = 511;
    /** Longest page (image) file name. */
    static constexpr size_t kMaxPageNameLength = 254;

    /** Reads and parses the file; null (logged) when it cannot be read or breaks the format. Autoreleased. */
    static BMFontConfiguration* create(const std::string& fntFile);
    ~BMFontConfiguration() override;

    bool initWithFNTfile(const std::string& fntFile);

    /** Codes that have a definition; null before a successful parse. */
    const std::set<uint32_t>* getCharacterSet() const { return m_characterSet.get(); }
    const std::unordered_map<int, CharacterDefinition>& getFontDefDictionary() const { return m_fontDefDictionary; }
    /** Kerning amounts keyed by (first << 32) | second. */
    const std::unordered_map<uint64_t, int>& getKerningDictionary() const { return m_kerningDictionary; }
    int getCommonHeight() const { return m_commonHeight; }
    const BMFontPadding& getPadding() const { return m_padding; }
    /** Full path of the image. */
    const std::string& getAtlasName() const { return m_atlasName; }
    /** The file's font size, as a magnitude: a size stored negative counts as positive. */
    int getFontSize() const { return m_fontSize; }

    /** "<BMFontConfiguration | Glyphs:%d Kernings:%d | Image = %s>". */
    std::string getDescription() const;

    /** The key of a kerning pair. */
    static uint64_t kerningKey(uint32_t first, uint32_t second)
    {
        return (static_cast<uint64_t>(first) << 32) | static_cast<uint64_t>(second);
    }

private:
    BMFontConfiguration() = default;

    // Each parser returns false, with a log line, when the data breaks the format.
    bool parseConfigFile(const std::string& data, const std::string& fntFile);
    bool parseBinaryConfigFile(const unsigned char* data, size_t size, const std::string& fntFile);
    bool parseInfoArguments(const char* line);
    bool parseImageFileName(const char* line, const std::string& fntFile);
    bool parseCharacterDefinition(const char* line);
    bool parseKerningEntry(const char* line);
    // Resolves an image name next to the font; false when it leaves the font's folder.
    bool setAtlasFromPageName(const std::string& pageName, const std::string& fntFile);

    std::unordered_map<int, CharacterDefinition> m_fontDefDictionary;
    int m_commonHeight = 0;
    BMFontPadding m_padding;
    std::string m_atlasName;
    std::unordered_map<uint64_t, int> m_kerningDictionary;
    std::unique_ptr<std::set<uint32_t>> m_characterSet;
    int m_fontSize = 0;
};

/** The configuration of the .fnt file, parsed once and cached under the name as given; null (nothing cached) when
 *  the file cannot be used. */
BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile);

/** A bitmap font: its atlas has the font's image as its only page. */
class FontFNT : public Font
{
public:
    /** Null when the file cannot be parsed or its image cannot be loaded. The offset is in pixels. Autoreleased. */
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    /** Drops every parsed configuration. */
    static void purgeCachedData();

    ~FontFNT() override;

    /** A new atlas (the caller owns its reference); null without characters, line height or image. */
    FontAtlas* createFontAtlas() override;
    /** Entry i is the amount of the pair (text[i-1], text[i]); entry 0 is 0. Null for an empty text. */
    std::unique_ptr<int[]> getHorizontalKerning(const std::u32string& text, int& outCount) const override;

    /** The .fnt "size". */
    int getOriginalFontSize() const;
    const BMFontConfiguration* getConfiguration() const { return m_configuration; }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* m_configuration = nullptr;
    // In points.
    Vec2 m_imageOffset;
    float m_fontSize = 0.0f;
};

} // namespace gx
