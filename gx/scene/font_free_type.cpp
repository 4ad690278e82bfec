/*
 * Opens font files through FreeType at one pixel size and renders their glyphs as plain coverage,
 * outline-and-glyph pairs or distance maps. `create` checks the sizes, the constructor prepares
 * the stroker, and `createFontObject` reads the file and opens the face. After that
 * `getGlyphBitmap` renders one glyph and `renderCharAt` copies it into a page. Fonts share one
 * FreeType library and a cache of file bytes, both held in plain statics without locking.
 * Lifetimes nest: a face goes before the bytes it reads, and faces and strokers go before the
 * library.
 */
#include "gx/scene/font_free_type.h"

#include "gx/files/file_utils.h"
#include "gx/files/unusable_file_report.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/string_utils.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/platform/text_bitmap.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/internal/distance_transform.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

namespace gx {

namespace {

// A face of this pixel size already renders glyphs several times a 512-pixel page; larger sizes from scripts
// would only make FreeType allocate huge bitmaps that no page can take.
constexpr float kMaxFontPixelSize = 2048.0f;
constexpr float kMaxOutlinePixelSize = 256.0f;
// Stroked outlines beyond this many pixels a side are refused before their bitmap is allocated.
constexpr long kMaxOutlineBitmapSide = 4096;

// The bytes of one font file, shared by the fonts opened under the same name and dropped when the
// last of them is destroyed.
struct FontData
{
    // FreeType reads a memory face from these bytes in place, so they must stay unchanged until
    // the face is closed.
    Data data;
    uint32_t referenceCount = 0;
};

// The library lives while any font exists: faces and strokers are freed through it, and shutdownFreeType only
// marks it for release when fonts remain.
FT_Library s_library = nullptr;
bool s_initialised = false;
// Counts constructed fonts, including those whose setup failed, because the destructor lowers it
// for them too.
int s_liveFonts = 0;
bool s_shutdownPending = false;

// File bytes keyed by the font name as given, so two spellings of one path make two entries.
std::unordered_map<std::string, FontData>& fontDataCache()
{
    // Never destroyed: fonts may be released by other objects' destructors at exit.
    static auto* cache = new std::unordered_map<std::string, FontData>();
    return *cache;
}

// Starts the library on first need and does nothing once it runs. Both the constructor (for the
// stroker) and `createFontObject` call it, since a font without an outline gets here first from
// the latter.
bool initFreeType()
{
    if (s_initialised)
        return true;
    const FT_Error error = FT_Init_FreeType(&s_library);
    if (error) {
        log("FontFreeType: FreeType could not start (error %d)", static_cast<int>(error));
        s_library = nullptr;
        return false;
    }
    s_initialised = true;
    return true;
}

// Call with no live font: it closes the library that faces and strokers belong to, then frees the
// bytes that faces read.
void releaseFreeType()
{
    // Cleared before the early return, so a pending request is also used up when the library never
    // started.
    s_shutdownPending = false;
    if (!s_initialised)
        return;
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    fontDataCache().clear();
    s_initialised = false;
}

// Builds the Latin-1 set as UTF-8: the two characters of the literal, U+0023 to U+007E, U+00A1 to
// U+00FE, then the space. That makes 2 + 92 + 94 + 1 = 189 characters.
std::string makeLatin1Collection()
{
    std::u32string text = U"\"!";
    for (char32_t c = U'#'; c <= U'~'; ++c)
        text += c;
    for (char32_t c = 0xA1; c <= 0xFE; ++c)
        text += c;
    text += U' ';
    std::string utf8;
    StringUtils::UTF32ToUTF8(text, utf8);
    return utf8;
}

// The 95 printable ASCII characters, with the space last.
const char* const kBasicCollection =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ";

// Pixels per point. It is read anew on each call, so a font keeps the sizes computed from the
// factor in force when it was made.
float contentScaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

// Renders the loaded glyph unless its outline covers more than a glyph image may: a font file's glyph can reach far
// past its em square, and FreeType would allocate all of it at once.
bool renderWithinLimits(FT_GlyphSlot slot, uint32_t code, const std::string& fontName)
{
    // A glyph that is already a bitmap has no outline to measure, and FT_Render_Glyph leaves it as
    // it is.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // Whole pixels, with one to spare at each end for the rounding.
        const int64_t width = ((int64_t{box.xMax} + 63) >> 6) - (int64_t{box.xMin} >> 6) + 2;
        // FreeType gives 26.6 fixed point, 64 units to a pixel; the top is rounded up and the
        // bottom down. With yMin -70 and yMax 650 that is 11 - (-2) + 2 = 15 pixels.
        const int64_t height = ((int64_t{box.yMax} + 63) >> 6) - (int64_t{box.yMin} >> 6) + 2;
        if (!textBitmapFits(width, height)) {
            log("FontFreeType: glyph U+%04X of \"%s\" covers %lldx%lld pixels, beyond the largest glyph image",
                static_cast<unsigned>(code), fontName.c_str(), static_cast<long long>(width),
                static_cast<long long>(height));
            return false;
        }
    }
    return FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0;
}

} // namespace

// What a font owns inside FreeType. `face` stays null until `createFontObject` has succeeded
// completely, and `stroker` stays null for a font without an outline, so users of either test it
// first.
struct FontFreeType::Handles
{
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    // Glyphs FreeType hands over in another layout (embedded mono or packed bitmaps), as 8-bit coverage.
    FT_Bitmap converted;

    // Puts the bitmap in a valid empty state, which FT_Bitmap_Convert needs and which lets the
    // destructor release it even if no glyph was ever converted.
    Handles() { FT_Bitmap_Init(&converted); }
};

// Sizes are checked in pixels, after scaling: at scale 2 a size of 1100 means 2200 pixels and is
// refused, while 1024 just passes. Refusals happen before a font is constructed, so they touch
// neither the cache nor the live count.
FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline)
{
    const float scale = contentScaleFactor();
    // A size of 0 draws nothing (a configuration table without "fontSize" reads as 0).
    if (!std::isfinite(fontSize) || fontSize <= 0.0f) {
        log("FontFreeType: font size %.2f of \"%s\" is out of range: a size must be above 0",
            static_cast<double>(fontSize), fontName.c_str());
        return nullptr;
    }
    if (fontSize * scale > kMaxFontPixelSize) {
        log("FontFreeType: font size %.2f of \"%s\" is out of range: at content scale %g it is %.0f pixels, above "
            "the limit of %.0f (a size of at most %.2f at this scale)",
            static_cast<double>(fontSize), fontName.c_str(), static_cast<double>(scale),
            static_cast<double>(fontSize * scale), static_cast<double>(kMaxFontPixelSize),
            static_cast<double>(kMaxFontPixelSize / scale));
        return nullptr;
    }
    // A negative outline passes this test and means the same as 0: the constructor sets up no
    // stroker for it.
    if (!std::isfinite(outline) || outline * scale > kMaxOutlinePixelSize) {
        log("FontFreeType: outline %.2f of \"%s\" is out of range: at content scale %g the limit is %.0f pixels",
            static_cast<double>(outline), fontName.c_str(), static_cast<double>(scale),
            static_cast<double>(kMaxOutlinePixelSize));
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (font) {
        font->m_glyphCollection = glyphs;
        // A null custom text leaves the member empty, and `createFontAtlas` then prepares no
        // letters in advance.
        if (glyphs == GlyphCollection::CUSTOM && customGlyphs)
            font->m_customGlyphs = customGlyphs;
    }
    return detail::finishCreate(font, &FontFreeType::createFontObject, fontName, fontSize);
}

void FontFreeType::shutdownFreeType()
{
    // Live fonts still hold faces and strokers of the library, so the release is left to the
    // destructor of the last one.
    if (s_liveFonts > 0) {
        s_shutdownPending = true;
        return;
    }
    releaseFreeType();
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline)
    : m_handles(new (std::nothrow) Handles())
    , m_encoding(FT_ENCODING_UNICODE)
    , m_distanceFieldEnabled(distanceFieldEnabled)
{
    // Must come before the early returns below, to balance the decrement in the destructor.
    ++s_liveFonts;
    if (outline <= 0.0f)
        return;
    // Kept in pixels from here on, while the parameter is in points.
    m_outlineSize = outline * contentScaleFactor();
    if (!m_handles || !initFreeType())
        return;
    if (FT_Stroker_New(s_library, &m_handles->stroker) != 0) {
        m_handles->stroker = nullptr;
        return;
    }
    // The stroker's radius is 26.6 fixed point: an outline of 1.5 points at scale 2 is 3 pixels,
    // passed as 192.
    FT_Stroker_Set(m_handles->stroker, static_cast<FT_Fixed>(m_outlineSize * 64.0f), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
}

// Releases in dependency order: stroker and face first, then this font's hold on the file bytes,
// and last the library if a shutdown is waiting.
FontFreeType::~FontFreeType()
{
    if (m_handles && s_initialised) {
        if (m_handles->stroker)
            FT_Stroker_Done(m_handles->stroker);
        if (m_handles->face)
            FT_Done_Face(m_handles->face);
        FT_Bitmap_Done(s_library, &m_handles->converted);
    }
    // `m_fontName` is the cache key, so it must not change while the font holds its reference.
    if (m_holdsFontData) {
        auto& cache = fontDataCache();
        const auto entry = cache.find(m_fontName);
        if (entry != cache.end() && --entry->second.referenceCount == 0)
            cache.erase(entry);
    }
    if (--s_liveFonts == 0 && s_shutdownPending)
        releaseFreeType();
}

// Reads the file or reuses its cached bytes, opens the first face in it, picks a character map and
// sets the size. A failure may leave the cache reference held; the destructor gives it back.
bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    if (!m_handles)
        return false;
    m_fontName = fontName;
    auto& cache = fontDataCache();
    auto entry = cache.find(fontName);
    if (entry == cache.end())
        entry = cache.emplace(fontName, FontData()).first;
    // Taken before the read, so that after a failed read the destructor still finds the entry and
    // removes it once nobody uses it.
    ++entry->second.referenceCount;
    m_holdsFontData = true;
    // Also true when an earlier read failed and its font still exists, in which case the file is
    // tried again.
    if (entry->second.data.isNull())
        entry->second.data = FileUtils::getInstance()->getDataFromFile(fontName);
    const Data& data = entry->second.data;
    if (data.isNull()) {
        log("FontFreeType: cannot read the font file \"%s\"", fontName.c_str());
        FileUtils* files = FileUtils::getInstance();
        // Separates a name that resolves to no file from a file that was found but gave no data;
        // the second is reported with a reason.
        if (files->fullPathForFilename(fontName).empty())
            reportUnusableFile(fontName);
        else
            reportUnusableFile(fontName, "the font file cannot be read");
        return false;
    }
    if (!initFreeType())
        return false;

    // Stays local until each step has succeeded, so the failure paths below close it themselves
    // and the destructor never sees it.
    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(s_library, data.getBytes(), static_cast<FT_Long>(data.getSize()), 0, &face);
    if (error) {
        log("FontFreeType: \"%s\" is not a font FreeType can open (error %d)", fontName.c_str(),
            static_cast<int>(error));
        reportUnusableFile(fontName, "not a font file FreeType can open");
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        // Symbol and legacy faces: take the first map with an encoding.
        FT_CharMap found = nullptr;
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                found = face->charmaps[i];
                break;
            }
        }
        if (!found || FT_Set_Charmap(face, found) != 0) {
            log("FontFreeType: \"%s\" has no usable character map", fontName.c_str());
            FT_Done_Face(face);
            return false;
        }
        // Codes passed to `getGlyphBitmap` are now looked up in this encoding; otherwise the
        // member keeps the Unicode value from the constructor.
        m_encoding = static_cast<uint32_t>(found->encoding);
    }
    // At 72 dpi one point is one pixel, so this is the pixel size in 26.6 fixed point: 12.5 at
    // scale 2 gives 1600, which is 25 pixels.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64.0f * contentScaleFactor());
    error = FT_Set_Char_Size(face, size, size, 72, 72);
    if (error) {
        log("FontFreeType: \"%s\" cannot be sized %.2f (error %d)", fontName.c_str(), static_cast<double>(fontSize),
            static_cast<int>(error));
        FT_Done_Face(face);
        return false;
    }
    m_handles->face = face;
    // The descender is negative below the baseline, so subtracting it adds its depth: 1216 -
    // (-320) = 1536, or 24 pixels.
    m_lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return true;
}

const char* FontFreeType::getGlyphCollectionText() const
{
    // Static, so the pointer returned for LATIN1 stays valid after the call.
    static const std::string latin1 = makeLatin1Collection();
    switch (m_glyphCollection) {
    case GlyphCollection::BASIC:
        return kBasicCollection;
    case GlyphCollection::LATIN1:
        return latin1.c_str();
    case GlyphCollection::CUSTOM:
        return m_customGlyphs.empty() ? nullptr : m_customGlyphs.c_str();
    case GlyphCollection::DYNAMIC:
        break;
    }
    return nullptr;
}

// If the allocation fails the member stays null and the next call tries again. A glyph text that
// is not valid UTF-8 still yields an atlas, with no letters prepared.
FontAtlas* FontFreeType::createFontAtlas()
{
    if (m_fontAtlas)
        return m_fontAtlas;
    m_fontAtlas = new (std::nothrow) FontAtlas(*this);
    if (!m_fontAtlas)
        return nullptr;
    if (const char* glyphs = getGlyphCollectionText()) {
        std::u32string utf32;
        if (StringUtils::UTF8ToUTF32(glyphs, utf32))
            m_fontAtlas->prepareLetterDefinitions(utf32);
    }
    return m_fontAtlas;
}

// Entry i belongs to the pair (i - 1, i) and entry 0 stays 0. For an empty text or a face without
// kerning the result is null but `outCount` is set; without a face `outCount` is left untouched.
std::unique_ptr<int[]> FontFreeType::getHorizontalKerning(const std::u32string& text, int& outCount) const
{
    const FT_Face face = m_handles ? m_handles->face : nullptr;
    if (!face)
        return nullptr;
    outCount = static_cast<int>(text.size());
    if (text.empty() || !FT_HAS_KERNING(face))
        return nullptr;
    std::unique_ptr<int[]> sizes(new (std::nothrow) int[text.size()]());
    if (!sizes)
        return nullptr;
    for (size_t i = 1; i < text.size(); ++i)
        sizes[i] = getKerningForChars(text[i - 1], text[i]);
    return sizes;
}

int FontFreeType::getKerningForChars(char32_t first, char32_t second) const
{
    const FT_Face face = m_handles ? m_handles->face : nullptr;
    if (!face)
        return 0;
    const FT_UInt firstIndex = FT_Get_Char_Index(face, first);
    const FT_UInt secondIndex = FT_Get_Char_Index(face, second);
    // Index 0 is FreeType's missing glyph, whose kerning would mean nothing.
    if (firstIndex == 0 || secondIndex == 0)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(face, firstIndex, secondIndex, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    // FT_KERNING_DEFAULT returns distances already fitted to whole pixels, so the shift is exact:
    // -128 becomes -2.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontAscender() const
{
    const FT_Face face = m_handles ? m_handles->face : nullptr;
    return face ? static_cast<int>(face->size->metrics.ascender >> 6) : 0;
}

// Loads and renders into the face's single glyph slot, brings the pixels to one byte each, and for
// outlined fonts merges them with the stroked image. Each call overwrites the slot, so a plain
// result must be copied before the next one.
unsigned char* FontFreeType::getGlyphBitmap(uint32_t code, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance)
{
    const FT_Face face = m_handles ? m_handles->face : nullptr;
    FT_Int32 flags = FT_LOAD_NO_AUTOHINT;
    // Hinting bends outlines to the pixel grid of this size; a distance field is made from the
    // unbent shape.
    if (m_distanceFieldEnabled)
        flags |= FT_LOAD_NO_HINTING;
    // The order matters: the size check needs the loaded outline. On this path `outWidth` and
    // `outHeight` keep the caller's values.
    if (!face || FT_Load_Char(face, code, flags) != 0 || !renderWithinLimits(face->glyph, code, m_fontName)) {
        outRect.size.width = 0.0f;
        outRect.size.height = 0.0f;
        xAdvance = 0;
        return nullptr;
    }

    const FT_GlyphSlot slot = face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // FreeType measures upwards from the baseline and the rectangle downwards, hence the sign: a
    // glyph rising 18 pixels gets y = -18.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);

    unsigned char* coverage = slot->bitmap.buffer;
    outWidth = slot->bitmap.width;
    outHeight = slot->bitmap.rows;
    // True when the rows hold one byte per pixel with no gap between them and run from the top
    // down.
    const bool packed = slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && slot->bitmap.num_grays == 256 &&
                        slot->bitmap.pitch == static_cast<int>(slot->bitmap.width);
    if (coverage && outWidth > 0 && outHeight > 0 && !packed) {
        // Copies below read width × rows bytes: bring other layouts to one byte a pixel, 0 to 255.
        FT_Bitmap& converted = m_handles->converted;
        if (FT_Bitmap_Convert(s_library, &slot->bitmap, &converted, 1) != 0) {
            outRect.size.width = 0.0f;
            outRect.size.height = 0.0f;
            xAdvance = 0;
            return nullptr;
        }
        // Spreads the source's grey levels over 0 to 255: with 2 levels a 1 becomes 255, with 4
        // levels a 2 becomes 170. The minimum of 2 keeps the divisor above 0.
        const int levels = std::max(2, static_cast<int>(converted.num_grays));
        const size_t count = static_cast<size_t>(converted.width) * converted.rows;
        for (size_t i = 0; i < count; ++i)
            converted.buffer[i] = static_cast<unsigned char>(converted.buffer[i] * 255 / (levels - 1));
        coverage = converted.buffer;
    }

    if (m_outlineSize <= 0.0f)
        return coverage;
    // Outlined fonts hand out only images the caller owns; an empty glyph keeps its advance without one.
    if (!coverage || outWidth <= 0 || outHeight <= 0)
        return nullptr;

    // Outlined: a two-byte image (outline, glyph) over the union of the glyph box and the stroked outline box.
    // The outline load replaces the slot's bitmap: copy the coverage first.
    const size_t glyphBytes = static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight);
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[glyphBytes]);
    unsigned char* outline = nullptr;
    long outlineMinX = 0, outlineMinY = 0, outlineMaxX = 0, outlineMaxY = 0;
    if (copy) {
        std::memcpy(copy.get(), coverage, glyphBytes);
        outline = getGlyphBitmapWithOutline(code, outlineMinX, outlineMinY, outlineMaxX, outlineMaxY);
    }
    if (!outline) {
        outRect.size.width = 0.0f;
        outRect.size.height = 0.0f;
        xAdvance = 0;
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> outlineBitmap(outline);

    // Back to y upwards, to match the outline box. Example: a 10x18 glyph at x 1 to 11, y 0 to 18,
    // with an outline box of x -1 to 13, y -2 to 20, gives a union of 14x22 whose top left is (-1,
    // 20).
    const long glyphMinX = static_cast<long>(outRect.origin.x);
    const long glyphMaxX = glyphMinX + outWidth;
    const long glyphMaxY = static_cast<long>(-outRect.origin.y);
    const long glyphMinY = glyphMaxY - outHeight;
    const long outlineWidth = outlineMaxX - outlineMinX;
    const long outlineHeight = outlineMaxY - outlineMinY;

    const long blendMinX = std::min(outlineMinX, glyphMinX);
    const long blendMaxY = std::max(outlineMaxY, glyphMaxY);
    const long blendWidth = std::max(outlineMaxX, glyphMaxX) - blendMinX;
    const long blendHeight = blendMaxY - std::min(outlineMinY, glyphMinY);

    outRect.origin.x = static_cast<float>(blendMinX);
    // Adding the outline size takes the stroke's rise out of the offset: in the example with a
    // 2-pixel outline, -20 + 2 = -18, the same as for the plain glyph.
    outRect.origin.y = static_cast<float>(-blendMaxY) + m_outlineSize;

    unsigned char* blend = nullptr;
    if (blendWidth > 0 && blendHeight > 0) {
        // Zeroed, because a pixel covered by just one of the two boxes gets just one of its two
        // bytes written below.
        blend = new (std::nothrow) unsigned char[static_cast<size_t>(blendWidth * blendHeight * 2)]();
        if (blend) {
            long px = outlineMinX - blendMinX;
            long py = blendMaxY - outlineMaxY;
            for (long y = 0; y < outlineHeight; ++y)
                for (long x = 0; x < outlineWidth; ++x)
                    blend[((py + y) * blendWidth + px + x) * 2] = outlineBitmap[y * outlineWidth + x];
            // In the example the glyph starts 2 pixels right and 2 down in the union, so its first
            // byte lands at (2 * 14 + 2) * 2 + 1 = 61.
            px = glyphMinX - blendMinX;
            py = blendMaxY - glyphMaxY;
            for (long y = 0; y < outHeight; ++y)
                for (long x = 0; x < outWidth; ++x)
                    blend[((py + y) * blendWidth + px + x) * 2 + 1] = copy[y * outWidth + x];
        }
    }
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    outWidth = blendWidth;
    outHeight = blendHeight;
    return blend;
}

// Strokes a copy of the glyph's outline and renders it, filled, into a new buffer. The outputs are
// written only when a buffer is returned.
unsigned char* FontFreeType::getGlyphBitmapWithOutline(uint32_t code, long& outMinX, long& outMinY, long& outMaxX,
                                                       long& outMaxY) const
{
    const FT_Face face = m_handles ? m_handles->face : nullptr;
    if (!face || !m_handles->stroker)
        return nullptr;
    // Reloads the shared slot, which discards the bitmap rendered before. FT_LOAD_NO_BITMAP keeps
    // embedded bitmaps from being chosen, as they have no outline to stroke.
    if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        return nullptr;
    // The 0 selects the outer border, and the 1 frees the unstroked glyph when the stroked one
    // replaces it. Either way `glyph` has to be released below.
    FT_Glyph_StrokeBorder(&glyph, m_handles->stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox box;
    // GRIDFIT widens the box to whole pixels, so the shifts by 6 lose nothing.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    const long width = (box.xMax - box.xMin) >> 6;
    const long rows = (box.yMax - box.yMin) >> 6;
    unsigned char* buffer = nullptr;
    if (width > 0 && rows > 0 && width <= kMaxOutlineBitmapSide && rows <= kMaxOutlineBitmapSide)
        buffer = new (std::nothrow) unsigned char[static_cast<size_t>(width * rows)]();
    if (buffer) {
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.buffer = buffer;
        bitmap.width = static_cast<unsigned int>(width);
        bitmap.rows = static_cast<unsigned int>(rows);
        bitmap.pitch = static_cast<int>(width);
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &bitmap;
        params.flags = FT_RASTER_FLAG_AA;
        // The bitmap covers coordinates from (0, 0) up, so the box's lower left corner is moved
        // there; `box` keeps the original position for the outputs.
        FT_Outline_Translate(outline, -box.xMin, -box.yMin);
        FT_Outline_Render(s_library, outline, &params);
        outMinX = box.xMin >> 6;
        outMinY = box.yMin >> 6;
        outMaxX = box.xMax >> 6;
        outMaxY = box.yMax >> 6;
    }
    FT_Done_Glyph(glyph);
    return buffer;
}

// (posX, posY) is the top left of what gets written. Outlined pages have two bytes per pixel: with
// 512-pixel rows, position (5, 2) starts at byte (2 * 512 + 5) * 2 = 2058.
void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight) const
{
    constexpr long kPageWidth = FontAtlas::kCacheTextureWidth;
    if (m_distanceFieldEnabled) {
        unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        if (!map)
            return;
        // The map is larger than the bitmap, so the room needed in the page is too: a 10x12 glyph
        // writes 16x18 bytes.
        const long width = bitmapWidth + 2 * kDistanceMapSpread;
        const long height = bitmapHeight + 2 * kDistanceMapSpread;
        for (long y = 0; y < height; ++y)
            std::memcpy(dest + (posY + y) * kPageWidth + posX, map + y * width, static_cast<size_t>(width));
        MemoryPool::free(map);
    } else if (m_outlineSize > 0.0f) {
        for (long y = 0; y < bitmapHeight; ++y)
            std::memcpy(dest + ((posY + y) * kPageWidth + posX) * 2, bitmap + y * bitmapWidth * 2,
                        static_cast<size_t>(bitmapWidth * 2));
        // Matches the new[] in `getGlyphBitmap`; in the plain case below the pixels belong to the
        // font's FreeType objects and are not freed.
        delete[] bitmap;
    } else {
        for (long y = 0; y < bitmapHeight; ++y)
            std::memcpy(dest + (posY + y) * kPageWidth + posX, bitmap + y * bitmapWidth,
                        static_cast<size_t>(bitmapWidth));
    }
}

// Measures distances twice, first on the padded glyph for pixels outside it, then on its inverse
// for pixels inside, and joins both into one byte per pixel.
unsigned char* FontFreeType::makeDistanceMap(const unsigned char* bitmap, long width, long height)
{
    if (!bitmap || width <= 0 || height <= 0)
        return nullptr;
    const long outWidth = width + 2 * kDistanceMapSpread;
    const long outHeight = height + 2 * kDistanceMapSpread;
    const size_t count = static_cast<size_t>(outWidth * outHeight);

    auto* xdist = static_cast<short*>(MemoryPool::allocate(count * sizeof(short)));
    auto* ydist = static_cast<short*>(MemoryPool::allocate(count * sizeof(short)));
    auto* gx = static_cast<double*>(MemoryPool::callocate(count, sizeof(double)));
    auto* gy = static_cast<double*>(MemoryPool::callocate(count, sizeof(double)));
    auto* data = static_cast<double*>(MemoryPool::callocate(count, sizeof(double)));
    auto* outside = static_cast<double*>(MemoryPool::callocate(count, sizeof(double)));
    auto* inside = static_cast<double*>(MemoryPool::callocate(count, sizeof(double)));
    auto* out = static_cast<unsigned char*>(MemoryPool::allocate(count));

    if (xdist && ydist && gx && gy && data && outside && inside && out) {
        // The glyph sits in the middle, the spread on every side, where the atlas's offsets expect it.
        for (long r = 0; r < height; ++r)
            for (long c = 0; c < width; ++c)
                data[(r + kDistanceMapSpread) * outWidth + c + kDistanceMapSpread] = bitmap[r * width + c] / 255.0;

        const int w = static_cast<int>(outWidth);
        const int h = static_cast<int>(outHeight);
        detail::computeGradient(data, w, h, gx, gy);
        detail::edtaa3(data, gx, gy, w, h, xdist, ydist, outside);
        for (size_t i = 0; i < count; ++i) {
            // The transform can give slightly negative distances next to the edge; they count as
            // 0, so they don't leak into the other side's value.
            if (outside[i] < 0.0)
                outside[i] = 0.0;
            // Inverts the coverage in place for the second pass, after the first pass has finished
            // with it.
            data[i] = 1.0 - data[i];
        }
        detail::computeGradient(data, w, h, gx, gy);
        detail::edtaa3(data, gx, gy, w, h, xdist, ydist, inside);
        for (size_t i = 0; i < count; ++i) {
            if (inside[i] < 0.0)
                inside[i] = 0.0;
            // Each pixel of distance is worth 16 steps: 3 pixels outside gives 80, 3 inside gives
            // 176. The clamp takes effect from 8 pixels, where 128 + 128 = 256 would not fit a
            // byte.
            const double value = std::clamp(128.0 - 16.0 * (outside[i] - inside[i]), 0.0, 255.0);
            out[i] = static_cast<unsigned char>(value);
        }
    } else {
        log("FontFreeType: no memory for a %ldx%ld distance map", outWidth, outHeight);
        MemoryPool::free(out);
        out = nullptr;
    }
    MemoryPool::free(xdist);
    MemoryPool::free(ydist);
    MemoryPool::free(gx);
    MemoryPool::free(gy);
    MemoryPool::free(data);
    MemoryPool::free(outside);
    MemoryPool::free(inside);
    return out;
}

} // namespace gx
