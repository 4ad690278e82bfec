/*
 * Rasterises a TrueType font's characters on demand into a page buffer in memory, copies finished
 * rows to page textures, and records where each character lies. prepareLetterDefinitions drives
 * this: it picks the characters still lacking a definition, packs their boxes left to right in
 * rows, and opens another page when one is full. The pen position, row height, page number and
 * buffer persist between calls, so later text continues where earlier text stopped. Atlases of
 * other font kinds are filled from outside through addTexture and addLetterDefinition. A reset
 * discards pages and letters together, since definitions refer to pages by number.
 */
#include "gx/scene/font_atlas.h"

#include "gx/base/turn.h"
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/scene/font_free_type.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

namespace gx {

const char* const FontAtlas::kCmdPurgeFontAtlas = "__gx_PURGE_FONTATLAS";
const char* const FontAtlas::kCmdResetFontAtlas = "__gx_RESET_FONTATLAS";

namespace {

// The value iconv_open returns on failure, kept apart from null, which means that opening has not
// been tried.
const auto kConverterFailed = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

float contentScaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

} // namespace

struct FontAtlas::NewLetter
{
    char32_t letter;
    // What the font is asked to render. It equals letter for Unicode faces and is the GBK code for
    // GB 2312 faces; definitions are keyed by letter in both cases.
    uint32_t code;
};

// Makes no page yet: the first prepareLetterDefinitions or reset does. For fonts other than
// TrueType the line height stays 0 until setLineHeight is called.
FontAtlas::FontAtlas(Font& font) : m_font(&font)
{
    font.retain();
    m_fontFreeType = dynamic_cast<FontFreeType*>(&font);
    if (!m_fontFreeType)
        return;
    m_lineHeight = static_cast<float>(m_fontFreeType->getFontMaxHeight());
    m_fontAscender = m_fontFreeType->getFontAscender();
    // A distance field reaches beyond the glyph's edge, so the box gets the spread once for each
    // of two opposite sides.
    if (m_fontFreeType->isDistanceFieldEnabled())
        m_letterPadding += 2 * FontFreeType::kDistanceMapSpread;
}

FontAtlas::~FontAtlas()
{
    // The font may outlive the atlas when someone else holds it: it must not hand this atlas out again.
    if (m_fontFreeType && m_fontFreeType->m_fontAtlas == this)
        m_fontFreeType->m_fontAtlas = nullptr;
    releaseTextures();
    if (m_iconv && m_iconv != kConverterFailed)
        iconv_close(static_cast<iconv_t>(m_iconv));
    // Comes last because m_fontFreeType points at the same object, which this release may destroy.
    m_font->release();
}

void FontAtlas::releaseTextures()
{
    for (auto& page : m_atlasTextures)
        page.second->release();
    m_atlasTextures.clear();
}

void FontAtlas::addTexture(Texture2D* texture, int64_t page)
{
    if (!texture)
        return;
    // Retained before the old page is released, so storing the same texture again cannot destroy
    // it in between.
    texture->retain();
    auto [entry, added] = m_atlasTextures.emplace(page, texture);
    if (!added) {
        entry->second->release();
        entry->second = texture;
    }
}

Texture2D* FontAtlas::getTexture(int64_t page) const
{
    const auto entry = m_atlasTextures.find(page);
    return entry == m_atlasTextures.end() ? nullptr : entry->second;
}

void FontAtlas::addLetterDefinition(char32_t letter, const LetterDefinition& definition)
{
    m_letterDefinitions[letter] = definition;
}

bool FontAtlas::getLetterDefinition(char32_t letter, LetterDefinition& out) const
{
    const auto entry = m_letterDefinitions.find(letter);
    if (entry == m_letterDefinitions.end())
        return false;
    // A character that was tried and cannot be shown has an entry too: out is then overwritten
    // although the result is false.
    out = entry->second;
    return out.valid;
}

void FontAtlas::scaleLetterDefinitions(float scaleFactor)
{
    for (auto& entry : m_letterDefinitions) {
        LetterDefinition& definition = entry.second;
        definition.width *= scaleFactor;
        definition.height *= scaleFactor;
        definition.offsetX *= scaleFactor;
        definition.offsetY *= scaleFactor;
        // The fraction is lost: an advance of 13 scaled by 0.5 becomes 6, and scaling that by 2
        // gives 12. The inverse factor therefore does not restore the definitions.
        definition.xAdvance = static_cast<int32_t>(static_cast<float>(definition.xAdvance) * scaleFactor);
    }
}

std::string FontAtlas::getFontName() const
{
    if (!m_fontFreeType)
        return std::string();
    const std::string& path = m_fontFreeType->getFontName();
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void FontAtlas::setAliasTexParameters()
{
    if (!m_antialiasEnabled)
        return;
    // makePageTexture reads this flag, which is how pages opened later get the same filtering.
    m_antialiasEnabled = false;
    for (auto& page : m_atlasTextures)
        page.second->setAliasTexParameters();
}

void FontAtlas::purgeTextures()
{
    if (!m_fontFreeType)
        return;
    // A listener may drop the last reference on the first event: the atlas outlives both within one turn.
    const Turn turn;
    // Must precede the events: a listener that prepares its letters again then fills the new page
    // 0, not one about to be dropped.
    reset();
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->dispatchCustomEvent(kCmdPurgeFontAtlas, this);
        dispatcher->dispatchCustomEvent(kCmdResetFontAtlas, this);
    }
}

void FontAtlas::reset()
{
    releaseTextures();
    m_currLineHeight = 0;
    m_currentPage = 0;
    m_currentPageOrigX = 0.0f;
    m_currentPageOrigY = 0.0f;
    m_letterDefinitions.clear();
    // A failure here leaves the page buffer null, which makes the next prepareLetterDefinitions
    // try again.
    initPageBuffer();
}

// The caller owns the returned reference and releases it once addTexture has taken its own.
Texture2D* FontAtlas::makePageTexture() const
{
    // An outlined font needs two bytes a pixel. The same test in initPageBuffer doubles the
    // buffer, and the two must agree or the data size would not match the format.
    const bool outlined = m_fontFreeType && m_fontFreeType->getOutlineSize() > 0.0f;
    const auto format = outlined ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return nullptr;
    if (!texture->initWithData(m_currentPageData.get(), m_currentPageDataSize, format, kCacheTextureWidth,
                               kCacheTextureHeight, Size(kCacheTextureWidth, kCacheTextureHeight))) {
        log("FontAtlas: cannot create a glyph page for \"%s\"", getFontName().c_str());
        texture->release();
        return nullptr;
    }
    if (!m_antialiasEnabled)
        texture->setAliasTexParameters();
    return texture;
}

bool FontAtlas::initPageBuffer()
{
    m_currentPageData.reset();
    m_currentPageDataSize = kCacheTextureWidth * kCacheTextureHeight;
    if (m_fontFreeType && m_fontFreeType->getOutlineSize() > 0.0f) {
        m_lineHeight += 2.0f * m_fontFreeType->getOutlineSize();
        m_currentPageDataSize *= 2;
    }
    m_currentPageData.reset(new (std::nothrow) unsigned char[static_cast<size_t>(m_currentPageDataSize)]());
    if (!m_currentPageData) {
        log("FontAtlas: no memory for a glyph page");
        return false;
    }
    Texture2D* texture = makePageTexture();
    if (!texture) {
        // Without page 0 the next preparation tries again.
        m_currentPageData.reset();
        return false;
    }
    addTexture(texture, 0);
    texture->release();
    return true;
}

void FontAtlas::uploadRows(int firstRow, int endRow)
{
    endRow = std::min(endRow, kCacheTextureHeight);
    Texture2D* texture = getTexture(m_currentPage);
    if (!texture || firstRow < 0 || endRow <= firstRow)
        return;
    // 512 bytes for A8 and 1024 for AI88. Whole rows are sent, so the data starts at firstRow
    // times this.
    const int rowBytes = m_currentPageDataSize / kCacheTextureHeight;
    texture->updateWithData(m_currentPageData.get() + static_cast<size_t>(firstRow) * rowBytes, 0, firstRow,
                            kCacheTextureWidth, endRow - firstRow);
}

uint32_t FontAtlas::gbCodeOf(char32_t letter)
{
    // ASCII has the same codes in GBK, so it needs no converter and works even when none could be
    // opened.
    if (letter < 0x80)
        return letter;
    if (!m_iconv) {
        const iconv_t converter = iconv_open("GBK//TRANSLIT", "UTF-32LE");
        m_iconv = converter == reinterpret_cast<iconv_t>(-1) ? kConverterFailed : converter;
        if (m_iconv == kConverterFailed)
            log("FontAtlas: no GBK converter; characters beyond ASCII of \"%s\" are not shown",
                getFontName().c_str());
    }
    if (m_iconv == kConverterFailed)
        return 0;
    // One character at a time, so a character GBK writes in two bytes (or cannot write) shifts no other.
    const auto converter = static_cast<iconv_t>(m_iconv);
    // Lowest byte first whatever the machine's byte order, as the converter was opened for
    // UTF-32LE.
    char in[4] = {static_cast<char>(letter & 0xFF), static_cast<char>((letter >> 8) & 0xFF),
                  static_cast<char>((letter >> 16) & 0xFF), static_cast<char>((letter >> 24) & 0xFF)};
    char out[8] = {};
    char* inCursor = in;
    char* outCursor = out;
    size_t inLeft = sizeof(in);
    size_t outLeft = sizeof(out);
    // Returns the converter to its initial state, so a failed conversion leaves nothing behind for
    // this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inCursor, &inLeft, &outCursor, &outLeft) == static_cast<size_t>(-1))
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(out);
    // The number of bytes written. Two bytes are joined with the first one high: 0xD6 0xD0 becomes
    // 0xD6D0. A longer transliteration is no single character and gives 0.
    switch (sizeof(out) - outLeft) {
    case 1:
        return bytes[0];
    case 2:
        return static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    default:
        return 0;
    }
}

void FontAtlas::collectNewLetters(const std::u32string& utf32Text, std::vector<NewLetter>& out)
{
    const uint32_t encoding = m_fontFreeType->getEncoding();
    if (encoding != FT_ENCODING_UNICODE && encoding != FT_ENCODING_GB2312)
        return;
    std::unordered_set<char32_t> seen;
    for (const char32_t letter : utf32Text) {
        // The map rules out characters from earlier calls, the set repeats within this text: with
        // a already defined, "abba" yields b once.
        if (m_letterDefinitions.count(letter) != 0 || !seen.insert(letter).second)
            continue;
        out.push_back({letter, encoding == FT_ENCODING_UNICODE ? static_cast<uint32_t>(letter) : gbCodeOf(letter)});
    }
}

bool FontAtlas::prepareLetterDefinitions(const std::u32string& utf32Text)
{
    if (!m_fontFreeType)
        return false;
    if (!m_currentPageData && !initPageBuffer())
        return false;
    std::vector<NewLetter> letters;
    collectNewLetters(utf32Text, letters);
    if (letters.empty())
        return false;

    FontFreeType& font = *m_fontFreeType;
    const bool outlined = font.getOutlineSize() > 0.0f;
    // Pixels added to each glyph's width and height. Without a distance field this is 0 + 2, a
    // border of one pixel on each side.
    const int extra = m_letterPadding + m_letterEdgeExtend;
    const int halfPadding = m_letterPadding / 2;
    const int halfExtend = m_letterEdgeExtend / 2;
    const float scale = contentScaleFactor();
    // Rows above the pen's row were uploaded by earlier calls. The pen's own row is sent again
    // because it may gain glyphs.
    int startY = static_cast<int>(m_currentPageOrigY);

    // Uploads what the page holds, then continues on a fresh, zeroed page.
    auto openPage = [&]() {
        // Has to run before the buffer is cleared and the page number advances, because uploadRows
        // reads both.
        uploadRows(startY, kCacheTextureHeight);
        startY = 0;
        m_currentPageOrigX = 0.0f;
        m_currentPageOrigY = 0.0f;
        m_currLineHeight = 0;
        std::memset(m_currentPageData.get(), 0, static_cast<size_t>(m_currentPageDataSize));
        ++m_currentPage;
        if (Texture2D* texture = makePageTexture()) {
            addTexture(texture, m_currentPage);
            texture->release();
        }
    };

    for (const NewLetter& letter : letters) {
        // A font without these would draw its missing-glyph box for a character meant to be unseen.
        if (StringUtils::isZeroWidthFormat(letter.letter)) {
            // The invalid entry keeps collectNewLetters from offering the character again.
            addLetterDefinition(letter.letter, LetterDefinition());
            continue;
        }
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        unsigned char* bitmap = font.getGlyphBitmap(letter.code, bitmapWidth, bitmapHeight, rect, xAdvance);

        LetterDefinition definition;
        // Set before the bitmap is examined, so a glyph without an image, or one too large for a
        // page, still keeps its advance.
        definition.xAdvance = xAdvance;
        if (bitmap && bitmapWidth > 0 && bitmapHeight > 0) {
            const int width = static_cast<int>(rect.size.width) + extra;
            const int height = static_cast<int>(rect.size.height) + extra;
            // The page area the glyph takes: its letter box, grown where the bitmap exceeds the metrics.
            const long boxWidth = std::max<long>(width, bitmapWidth + extra);
            const long boxHeight = std::max<long>(height, bitmapHeight + extra);
            // Also guarantees that any box which passes fits on a freshly opened page.
            if (boxWidth > kCacheTextureWidth || boxHeight > kCacheTextureHeight) {
                log("FontAtlas: glyph U+%04X of \"%s\" needs %ldx%ld pixels, more than a page",
                    static_cast<unsigned>(letter.letter), getFontName().c_str(), boxWidth, boxHeight);
                // An outlined font's bitmap that never reaches renderCharAt is freed here, as in
                // the branch for empty bitmaps below.
                if (outlined)
                    delete[] bitmap;
                addLetterDefinition(letter.letter, definition);
                continue;
            }
            // With the pen at 480, a box 40 wide would end at 520, beyond 512, so it starts a new
            // row below the tallest box of this one.
            if (m_currentPageOrigX + boxWidth > kCacheTextureWidth) {
                m_currentPageOrigY += m_currLineHeight;
                m_currLineHeight = 0;
                m_currentPageOrigX = 0.0f;
                // Judged by the usual line height, not this glyph's: at row 470 with a line height
                // of 40 and extra 2, the sum is 512 and a new page opens.
                if (m_currentPageOrigY + m_lineHeight + extra >= kCacheTextureHeight)
                    openPage();
            }
            // A glyph taller than the line can still reach past the page's bottom.
            if (m_currentPageOrigY + boxHeight > kCacheTextureHeight)
                openPage();
            if (boxHeight > m_currLineHeight)
                m_currLineHeight = static_cast<int>(boxHeight);
            // The image starts half the edge extension, one pixel, inside its box, while u and v
            // below give the corner of the box itself.
            font.renderCharAt(m_currentPageData.get(), static_cast<int>(m_currentPageOrigX + halfExtend),
                              static_cast<int>(m_currentPageOrigY + halfExtend), bitmap, bitmapWidth, bitmapHeight);

            definition.valid = true;
            definition.u = m_currentPageOrigX / scale;
            definition.v = m_currentPageOrigY / scale;
            // Taken from the metrics, not from the box: a bitmap larger than its metrics reserves
            // more page area without enlarging the letter's rectangle.
            definition.width = static_cast<float>(width) / scale;
            definition.height = static_cast<float>(height) / scale;
            // Offsets stay in pixels, unlike u, v and the size. The margin is subtracted so the
            // glyph inside the box, not the box's edge, lands at its proper place.
            definition.offsetX = rect.origin.x - static_cast<float>(halfPadding + halfExtend);
            // With an ascender of 30, an origin of -22 and a margin of 1, the box begins 7 pixels
            // below the line's top.
            definition.offsetY =
                static_cast<float>(m_fontAscender) + rect.origin.y - static_cast<float>(halfPadding + halfExtend);
            definition.pageIndex = m_currentPage;
            // Leaves one free column between boxes: a box 20 wide at 0 puts the next at 21.
            m_currentPageOrigX += static_cast<float>(boxWidth + 1);
        } else {
            if (bitmap && outlined)
                delete[] bitmap;
            // A space has an advance but no image: it is valid, with a rectangle of zero size.
            definition.valid = xAdvance != 0;
            m_currentPageOrigX += 1.0f;
        }
        // Stored even when invalid, so a character that cannot be drawn is not rasterised again
        // for every text.
        addLetterDefinition(letter.letter, definition);
    }
    // The glyphs drawn since the last page change go up in one upload, down to the bottom of the
    // row in progress.
    uploadRows(startY, static_cast<int>(m_currentPageOrigY) + m_currLineHeight);
    return true;
}

} // namespace gx
