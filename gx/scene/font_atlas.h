#pragma once
// gx::FontAtlas: the glyph pages and per-character letter definitions of one font at one size.

#include "gx/base/cache_entry.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class Font;
class FontFreeType;
class Texture2D;

/** Where a character's image lies on its page and how it moves the pen. */
struct LetterDefinition
{
    /** Left and top edge of the image on its page, in points (page rows grow downwards). */
    float u = 0.0f;
    float v = 0.0f;
    /** Size of the image rectangle, in points. */
    float width = 0.0f;
    float height = 0.0f;
    /** Pixels from the pen position to the image's left edge, and from the line's top down to its top edge. */
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t pageIndex = 0;
    /** The character can be laid out (it has an image, or at least an advance). */
    bool valid = false;
    /** Pixels the pen moves after this character. */
    int32_t xAdvance = 0;
};

/** Glyph pages and letter definitions shared by the labels of one font; TrueType atlases fill themselves on
 *  demand, 512 × 512 pixels a page. */
class FontAtlas : public Ref, public CacheEntry
{
public:
    using TextureMap = std::unordered_map<int64_t, Texture2D*>;
    using LetterDefinitionMap = std::unordered_map<char32_t, LetterDefinition>;

    static constexpr int kCacheTextureWidth = 512;
    static constexpr int kCacheTextureHeight = 512;
    /** Custom events sent by purgeTextures, in this order, with the atlas as user data. */
    static const char* const kCmdPurgeFontAtlas;
    static const char* const kCmdResetFontAtlas;

    /** Retains the font; a TrueType font also gives the line height, ascender and padding. */
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    /** Retains the texture and stores it as the given page. */
    void addTexture(Texture2D* texture, int64_t page);
    /** The page's texture, or null. */
    Texture2D* getTexture(int64_t page) const;
    const TextureMap& getTextures() const { return m_atlasTextures; }

    /** Stores (or replaces) the definition of a character. */
    void addLetterDefinition(char32_t letter, const LetterDefinition& definition);
    /** Copies the character's definition into out and returns its valid flag; false, out untouched, when the
     *  character has none. */
    bool getLetterDefinition(char32_t letter, LetterDefinition& out) const;
    /** Every definition, for labels that save and restore them around a shrink. */
    const LetterDefinitionMap& getLetterDefinitions() const { return m_letterDefinitions; }
    void setLetterDefinitions(const LetterDefinitionMap& definitions) { m_letterDefinitions = definitions; }

    /** Rasterises the characters of the text that have no definition yet; true when at least one was added.
     *  Only TrueType atlases prepare letters. */
    bool prepareLetterDefinitions(const std::u32string& utf32Text);
    /** Scales the sizes and offsets of every definition (advances truncated); u, v and the line height stay. */
    void scaleLetterDefinitions(float scaleFactor);

    float getLineHeight() const { return m_lineHeight; }
    void setLineHeight(float lineHeight) { m_lineHeight = lineHeight; }
    Font* getFont() const { return m_font; }
    /** The TrueType font's file name without its folders; empty for other fonts. */
    std::string getFontName() const;

    /** Nearest filtering for every page, now and later; there is no way back. */
    void setAliasTexParameters();
    /** TrueType atlases only: reset, then send the purge and the reset event so labels rebuild their letters. */
    void purgeTextures();
    /** Drops every page and letter and opens a fresh, empty page 0. */
    void reset();

private:
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    struct NewLetter;
    // Zero-fills a fresh page buffer and stores a texture made from it as page 0 (an outlined font's line height
    // grows by twice the outline each time); false when either fails.
    bool initPageBuffer();
    // A texture of the current format made from the (zeroed) page buffer, or null.
    Texture2D* makePageTexture() const;
    // Uploads page-buffer rows [firstRow, endRow) to the current page's texture.
    void uploadRows(int firstRow, int endRow);
    // Characters of the text without a definition, each once, in text order, with the code the font renders.
    void collectNewLetters(const std::u32string& utf32Text, std::vector<NewLetter>& out);
    // GBK code of one character for faces with a GB 2312 map; 0 when it has none.
    uint32_t gbCodeOf(char32_t letter);
    void releaseTextures();

    TextureMap m_atlasTextures;
    LetterDefinitionMap m_letterDefinitions;
    float m_lineHeight = 0.0f;
    Font* m_font = nullptr;
    FontFreeType* m_fontFreeType = nullptr;
    // iconv descriptor of GB faces: null until first use, (iconv_t)-1 once it could not be opened.
    void* m_iconv = nullptr;
    int m_currentPage = 0;
    std::unique_ptr<unsigned char[]> m_currentPageData;
    int m_currentPageDataSize = 0;
    float m_currentPageOrigX = 0.0f;
    float m_currentPageOrigY = 0.0f;
    int m_letterPadding = 0;
    int m_letterEdgeExtend = 2;
    int m_fontAscender = 0;
    bool m_antialiasEnabled = true;
    int m_currLineHeight = 0;
};

} // namespace gx
