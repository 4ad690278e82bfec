#include "gx/platform/text_bitmap.h"

#include "gx/platform/native_text_input.h"
#include "gx/platform/linux/stand_in_control.h"

#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/string_utils.h"
#include "gx/director/configuration.h"
#include "gx/scene/font_definition.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The device lays text out with its system fonts; here FreeType draws fonts that fontconfig finds by name. One
// point is one pixel, as in the device's bitmap context. As the device's text system does, HarfBuzz shapes each run
// (joining, marks, ligatures, kerning), FriBidi orders right-to-left runs and ICU finds where lines may break (the
// Unicode line-breaking rules, with dictionaries for Thai, Lao, Khmer and Burmese). Layout uses the shaped advances
// in font units scaled to the size, so measuring at another size (the shrink fit) shapes nothing again.
//
// Lines are as high as the named face's line box, whichever faces draw them. The text's box, which the device
// measures and a label reports, is the lines' boxes grown by the whole pixels the first line's ink rises above its
// box and the last line's falls below its own, as a device's lines grow to hold the faces that draw them (Thai tone
// marks and Vietnamese double accents above the named face's ascent, a fallback face's marks below its descent);
// where nothing reaches past, it is the lines' boxes alone. Ink still past the text's box (a glyph overhanging its
// advance, a stroke, a fixed box too small for the marks) lies in margins of the bitmap around the box, which a
// label draws around its box without moving it: nothing is cut.

namespace gx {

namespace {

constexpr int kDefaultMaxBitmapSize = 4096;
// The box side the device measures in when a side has no limit.
constexpr double kUnconstrained = 10000.0;
// Absorbs float noise when a line is compared with its box.
constexpr double kFitSlack = 1e-6;

// ---- Fonts

// Whether fontconfig names the face by this name: a family, full name or PostScript name, case aside.
bool patternHasName(FcPattern* pattern, const char* object, const std::string& name)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(name.c_str())) == 0)
            return true;
    }
    return false;
}

bool patternFile(FcPattern* pattern, std::string& outPath, int& outIndex)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return false;
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    outPath = reinterpret_cast<const char*>(file);
    outIndex = index;
    return true;
}

// The device font for a name: by family (its regular face), else by PostScript or full name.
bool findNamedFontFile(const std::string& name, std::string& outPath, int& outIndex)
{
    bool found = false;
    if (FcPattern* pattern = FcPatternCreate()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // fontconfig always answers with some font; only one that carries the name counts.
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            if (patternHasName(match, FC_FAMILY, name))
                found = patternFile(match, outPath, outIndex);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        if (found)
            break;
        FcPattern* pattern = FcPatternBuild(nullptr, object, FcTypeString, name.c_str(), nullptr);
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        if (pattern && objects) {
            if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
                if (fonts->nfont > 0)
                    found = patternFile(fonts->fonts[0], outPath, outIndex);
                FcFontSetDestroy(fonts);
            }
        }
        if (objects)
            FcObjectSetDestroy(objects);
        if (pattern)
            FcPatternDestroy(pattern);
    }
    return found;
}

// The font fontconfig picks for a family.
bool matchFontFile(const char* family, std::string& outPath, int& outIndex)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    bool found = false;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        found = patternFile(match, outPath, outIndex);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "fonts/Marker Felt.ttf" → "Marker Felt".
std::string fontNameStem(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        stem.erase(dot);
    return stem;
}

// FreeType and the faces it opened, kept for the process; everything runs under one lock.
class FontStore
{
public:
    static FontStore& instance()
    {
        // Never destroyed: faces stay valid for whoever renders during exit.
        static FontStore* s_store = new FontStore();
        return *s_store;
    }

    std::mutex& mutex() { return m_mutex; }
    FT_Library library() const { return m_library; }
    bool isFontconfigReady() const { return m_fontconfigReady; }

    // The face for a definition's font name, else the default sans face; null when neither can be opened.
    FT_Face faceForName(const std::string& name)
    {
        const auto cached = m_facesByName.find(name);
        if (cached != m_facesByName.end())
            return cached->second;
        FT_Face face = nullptr;
        // A font file given by path is taken as it is.
        if (isRegularFile(name))
            face = openFace(name, 0);
        std::string path;
        int index = 0;
        const std::string stem = fontNameStem(name);
        if (!face && m_fontconfigReady && !stem.empty() && findNamedFontFile(stem, path, index))
            face = openFace(path, index);
        if (!face)
            face = defaultFace();
        m_facesByName.emplace(name, face);
        return face;
    }

    // A face that holds the character, for characters the text's face lacks; null when no font holds it. Each
    // character is looked up once in the process, found or not: the fonts to fall back on are listed once, in
    // fontconfig's order of preference for the default sans face, with what each holds.
    FT_Face fallbackFace(char32_t ch)
    {
        const auto cached = m_fallbackByChar.find(ch);
        if (cached != m_fallbackByChar.end())
            return cached->second;
        ++m_fallbackLookups;
        FT_Face face = nullptr;
        const FallbackFonts& fonts = fallbackFonts();
        if (holds(fonts.coverage, ch)) {
            for (const FallbackFont& font : fonts.fonts) {
                if (!holds(font.characters, ch))
                    continue;
                face = openFace(font.path, font.index);
                if (face && FT_Get_Char_Index(face, ch) != 0)
                    break;
                face = nullptr;
            }
        }
        m_fallbackByChar.emplace(ch, face);
        return face;
    }

    size_t fallbackLookups() const { return m_fallbackLookups; }

    void countShaped(size_t characters) { m_charactersShaped += characters; }
    size_t charactersShaped() const { return m_charactersShaped; }

    // Whether a stack of marks that shaping leaves marks out of is one not told of lately: a text is measured and
    // drawn more than once, and a rich text measures rows that share it.
    bool isNewDroppedStack(size_t key)
    {
        constexpr size_t kRemembered = 8;
        if (std::find(m_droppedStacks.begin(), m_droppedStacks.end(), key) != m_droppedStacks.end())
            return false;
        if (m_droppedStacks.size() == kRemembered)
            m_droppedStacks.erase(m_droppedStacks.begin());
        m_droppedStacks.push_back(key);
        return true;
    }

    // A glyph's ink box in ems of its face, from its origin (up for y; left > right for a glyph without ink), read
    // from HarfBuzz's extents once in the process.
    struct GlyphInk
    {
        float left = 1.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float top = 0.0f;
    };
    const GlyphInk& glyphInk(FT_Face face, hb_font_t* font, hb_codepoint_t glyph)
    {
        const auto [entry, added] = m_glyphInks.try_emplace(GlyphKey{face, glyph});
        if (!added)
            return entry->second;
        hb_glyph_extents_t extents;
        if (hb_font_get_glyph_extents(font, glyph, &extents) && extents.width != 0 && extents.height != 0) {
            const double unitsPerEm = face->units_per_EM;
            const double x = extents.x_bearing;
            const double y = extents.y_bearing;
            entry->second = {static_cast<float>(std::min(x, x + extents.width) / unitsPerEm),
                             static_cast<float>(std::max(x, x + extents.width) / unitsPerEm),
                             static_cast<float>(std::min(y, y + extents.height) / unitsPerEm),
                             static_cast<float>(std::max(y, y + extents.height) / unitsPerEm)};
        }
        return entry->second;
    }

    // ICU's line break iterator, made once (its rules and dictionaries load on first use); null when ICU has none.
    UBreakIterator* lineBreaks()
    {
        if (!m_lineBreaksOpened) {
            m_lineBreaksOpened = true;
            UErrorCode status = U_ZERO_ERROR;
            m_lineBreaks = ubrk_open(UBRK_LINE, "root", nullptr, 0, &status);
            if (U_FAILURE(status)) {
                log("getTextureDataForText: ICU's line break iterator is not available (%s); a system-font line "
                    "then breaks only where it is wider than its box",
                    u_errorName(status));
                ubrk_close(m_lineBreaks);
                m_lineBreaks = nullptr;
            }
        }
        return m_lineBreaks;
    }

    // HarfBuzz's font over a face, made once: it reads the face's tables in font units, whatever size FreeType
    // draws it at, and keeps what shaping learnt of them.
    hb_font_t* shaperFont(FT_Face face)
    {
        const auto cached = m_shaperFonts.find(face);
        if (cached != m_shaperFonts.end())
            return cached->second;
        hb_font_t* font = nullptr;
        if (hb_face_t* shaperFace = hb_ft_face_create_referenced(face)) {
            font = hb_font_create(shaperFace);
            hb_face_destroy(shaperFace);
            hb_font_set_scale(font, face->units_per_EM, face->units_per_EM);
        }
        m_shaperFonts.emplace(face, font);
        return font;
    }

private:
    FontStore()
    {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        m_fontconfigReady = FcInit() == FcTrue;
        // Every pattern is released after use, so fontconfig's own state can go at exit; leak checkers see none.
        if (m_fontconfigReady)
            std::atexit(FcFini);
    }

    // Code points a font holds, as sorted ranges [first, last]: kept in memory of our own, whatever fontconfig
    // does with its sets.
    using Coverage = std::vector<std::pair<char32_t, char32_t>>;

    static Coverage coverageOf(const FcCharSet* characters)
    {
        Coverage ranges;
        FcChar32 map[FC_CHARSET_MAP_SIZE];
        FcChar32 next = 0;
        for (FcChar32 page = FcCharSetFirstPage(characters, map, &next); page != FC_CHARSET_DONE;
             page = FcCharSetNextPage(characters, map, &next)) {
            for (int word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
                for (int bit = 0; bit < 32; ++bit) {
                    if (!(map[word] & (FcChar32{1} << bit)))
                        continue;
                    const char32_t code = page + static_cast<FcChar32>(word * 32 + bit);
                    if (!ranges.empty() && ranges.back().second + 1 == code)
                        ranges.back().second = code;
                    else
                        ranges.emplace_back(code, code);
                }
            }
        }
        return ranges;
    }

    static bool holds(const Coverage& ranges, char32_t ch)
    {
        const auto after = std::upper_bound(ranges.begin(), ranges.end(), ch,
                                            [](char32_t code, const auto& range) { return code < range.first; });
        return after != ranges.begin() && ch <= std::prev(after)->second;
    }

    struct FallbackFont
    {
        std::string path;
        int index = 0;
        Coverage characters;
    };
    struct FallbackFonts
    {
        std::vector<FallbackFont> fonts;
        // What the fonts hold together: a character outside it is in none of them.
        Coverage coverage;
    };

    const FallbackFonts& fallbackFonts()
    {
        if (m_fallbackListed || !m_fontconfigReady)
            return m_fallback;
        m_fallbackListed = true;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return m_fallback;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcCharSet* coverage = nullptr;
        // Trimmed: fonts that add nothing to those before them are left out.
        if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, &coverage, &result)) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FallbackFont font;
                FcCharSet* characters = nullptr;
                if (patternFile(sorted->fonts[i], font.path, font.index) &&
                    FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch) {
                    font.characters = coverageOf(characters);
                    m_fallback.fonts.push_back(std::move(font));
                }
            }
            FcFontSetDestroy(sorted);
        }
        if (coverage) {
            m_fallback.coverage = coverageOf(coverage);
            FcCharSetDestroy(coverage);
        }
        FcPatternDestroy(pattern);
        return m_fallback;
    }

    FT_Face defaultFace()
    {
        if (!m_defaultResolved) {
            m_defaultResolved = true;
            std::string path;
            int index = 0;
            if (m_fontconfigReady && matchFontFile("sans-serif", path, index))
                m_default = openFace(path, index);
        }
        return m_default;
    }

    // Only scalable faces with a Unicode map are of use; others count as missing.
    FT_Face openFace(const std::string& path, int index)
    {
        if (!m_library)
            return nullptr;
        const auto key = std::make_pair(path, index);
        const auto cached = m_facesByFile.find(key);
        if (cached != m_facesByFile.end())
            return cached->second;
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, path.c_str(), index, &face) != 0) {
            face = nullptr;
        } else if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
                   face->units_per_EM == 0) {
            FT_Done_Face(face);
            face = nullptr;
        }
        m_facesByFile.emplace(key, face);
        return face;
    }

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    bool m_fontconfigReady = false;
    bool m_defaultResolved = false;
    FT_Face m_default = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> m_facesByFile;
    std::unordered_map<std::string, FT_Face> m_facesByName;
    std::unordered_map<char32_t, FT_Face> m_fallbackByChar;
    bool m_fallbackListed = false;
    FallbackFonts m_fallback;
    size_t m_fallbackLookups = 0;
    size_t m_charactersShaped = 0;
    std::vector<size_t> m_droppedStacks;
    std::unordered_map<FT_Face, hb_font_t*> m_shaperFonts;
    bool m_lineBreaksOpened = false;
    UBreakIterator* m_lineBreaks = nullptr;
    using GlyphKey = std::pair<FT_Face, hb_codepoint_t>;
    struct GlyphKeyHash
    {
        size_t operator()(const GlyphKey& key) const
        {
            return std::hash<const void*>()(key.first) ^ (static_cast<size_t>(key.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<GlyphKey, GlyphInk, GlyphKeyHash> m_glyphInks;
};

// ---- Shaping: each paragraph's runs shaped once, independent of the size

// A glyph as shaping places it, in ems of its face; offsets move it from the pen, up for y. Its ink box is given
// from its origin, up for y; a glyph without ink (a space) has an empty one (left past right).
struct ShapedGlyph
{
    FT_Face face = nullptr;
    FT_UInt index = 0;
    double advance = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    size_t cluster = 0;
    float inkLeft = 1.0f;
    float inkRight = 0.0f;
    float inkBottom = 0.0f;
    float inkTop = 0.0f;
};

// Characters [begin, end) of one level, face and script, shaped together; the glyphs in display order.
struct Run
{
    size_t begin = 0;
    size_t end = 0;
    std::vector<ShapedGlyph> glyphs;
};

// One character of a paragraph as wrapping sees it. Shaping gives each cluster (a letter with its marks, a
// ligature) one advance; the cluster's first character holds it, the others hold 0 and never begin a line. Spaces
// hang at the end of a line; a line may begin at a character the line-breaking rules break before.
struct Cell
{
    double advance = 0.0;
    bool clusterStart = false;
    bool isSpace = false;
    bool breakBefore = false;
};

struct Paragraph
{
    // The characters as shaped: tabs become spaces, other controls zero-width spaces (no room, no ink).
    std::u32string text;
    std::vector<Cell> cells;
    std::vector<Run> runs;
    // The bidirectional types and resolved levels of the characters, and the paragraph's direction.
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiLevel> levels;
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    // Every level 0: each line shows its runs in their order.
    bool leftToRight = true;
};

struct ShapedText
{
    std::vector<Paragraph> paragraphs;
    // Line box of the text's face, in ems.
    double ascent = 0.0;
    double lineHeight = 0.0;
};

bool isParagraphSeparator(char32_t ch)
{
    return ch == 0x0A || ch == 0x0B || ch == 0x0C || ch == 0x0D || ch == 0x85 || ch == 0x2028 || ch == 0x2029;
}

bool isControl(char32_t ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

// The script each character is shaped in: characters common to several scripts (spaces, digits, punctuation) and
// marks take the script of the letters before them, or at the start of the text of the first letters after them.
std::vector<hb_script_t> scriptsOf(const std::u32string& text)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < text.size(); ++i) {
        const hb_script_t script = hb_unicode_script(unicode, text[i]);
        if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
            last = script;
        scripts[i] = last;
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = text.size(); i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_INVALID)
            scripts[i] = next;
        else
            next = scripts[i];
    }
    return scripts;
}

// Shapes the characters [begin, end) of the paragraph as one run in the direction of its level, the text around it
// given as context.
void shapeRun(Paragraph& paragraph, Run& run, FT_Face face, hb_script_t script, FontStore& store)
{
    hb_font_t* font = store.shaperFont(face);
    hb_buffer_t* buffer = hb_buffer_create();
    if (!font || !hb_buffer_allocation_successful(buffer)) {
        hb_buffer_destroy(buffer);
        return;
    }
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(paragraph.text.data()),
                        static_cast<int>(paragraph.text.size()), static_cast<unsigned int>(run.begin),
                        static_cast<int>(run.end - run.begin));
    hb_buffer_set_direction(buffer, FRIBIDI_LEVEL_IS_RTL(paragraph.levels[run.begin]) ? HB_DIRECTION_RTL
                                                                                       : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_shape(font, buffer, nullptr, 0);
    store.countShaped(run.end - run.begin);
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const double unitsPerEm = face->units_per_EM;
    run.glyphs.reserve(count);
    for (unsigned int g = 0; g < count; ++g) {
        if (infos[g].cluster < run.begin || infos[g].cluster >= run.end)
            continue;
        const FontStore::GlyphInk& ink = store.glyphInk(face, font, infos[g].codepoint);
        run.glyphs.push_back({face, infos[g].codepoint, positions[g].x_advance / unitsPerEm,
                              positions[g].x_offset / unitsPerEm, positions[g].y_offset / unitsPerEm,
                              infos[g].cluster, ink.left, ink.right, ink.bottom, ink.top});
        Cell& cell = paragraph.cells[infos[g].cluster];
        cell.advance += positions[g].x_advance / unitsPerEm;
        cell.clusterStart = true;
    }
    hb_buffer_destroy(buffer);
}

// Marks the characters a line may begin at, by ICU's line break iterator over the paragraph's characters.
void markLineBreaks(const char32_t* characters, size_t count, std::vector<Cell>& cells, FontStore& store)
{
    UBreakIterator* breaks = store.lineBreaks();
    if (!breaks)
        return;
    // ICU reads UTF-16: each unit keeps the index of its character.
    std::vector<UChar> units;
    std::vector<size_t> characterOf;
    units.reserve(count);
    characterOf.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char32_t ch = characters[i];
        if (ch >= 0x10000) {
            units.push_back(static_cast<UChar>(0xD800 + ((ch - 0x10000) >> 10)));
            units.push_back(static_cast<UChar>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
            characterOf.insert(characterOf.end(), 2, i);
        } else {
            units.push_back(static_cast<UChar>(ch));
            characterOf.push_back(i);
        }
    }
    if (units.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    const auto length = static_cast<int32_t>(units.size());
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(breaks, units.data(), length, &status);
    if (U_SUCCESS(status)) {
        for (int32_t at = ubrk_following(breaks, 0); at != UBRK_DONE && at < length; at = ubrk_next(breaks))
            cells[characterOf[static_cast<size_t>(at)]].breakBefore = true;
    }
    // The iterator keeps no hold on the units once they go.
    static const UChar kNoText = 0;
    status = U_ZERO_ERROR;
    ubrk_setText(breaks, &kNoText, 0, &status);
}

// The paragraph of characters [from, to): each character's face, its bidirectional levels, where its lines may
// break, and its runs shaped.
Paragraph shapeParagraph(const std::u32string& source, size_t from, size_t to, FT_Face face, FontStore& store)
{
    Paragraph paragraph;
    const size_t count = to - from;
    paragraph.text.reserve(count);
    paragraph.cells.resize(count);
    std::vector<FT_Face> faces;
    faces.reserve(count);
    FT_Face previous = face;
    for (size_t i = 0; i < count; ++i) {
        const char32_t ch = source[from + i];
        Cell& cell = paragraph.cells[i];
        cell.isSpace = StringUtils::isUnicodeSpace(ch) && !StringUtils::isUnicodeNonBreaking(ch);
        char32_t shaped = ch;
        if (ch == U'\t')
            shaped = U' ';
        else if (isControl(ch))
            shaped = 0x200B;
        // A character the face lacks comes from the face of the one before when that holds it (a letter keeps its
        // marks), else from a fallback face; shaping makes spaces itself where a face has none.
        FT_Face chosen = face;
        if (!StringUtils::isUnicodeSpace(shaped) && !StringUtils::isZeroWidthFormat(shaped) &&
            FT_Get_Char_Index(face, shaped) == 0) {
            if (previous != face && FT_Get_Char_Index(previous, shaped) != 0)
                chosen = previous;
            else if (FT_Face fallback = store.fallbackFace(shaped))
                chosen = fallback;
        }
        previous = chosen;
        paragraph.text.push_back(shaped);
        faces.push_back(chosen);
    }
    if (count == 0 || count > static_cast<size_t>(std::numeric_limits<FriBidiStrIndex>::max()))
        return paragraph;
    markLineBreaks(source.data() + from, count, paragraph.cells, store);

    // The paragraph's direction comes from its first strong letter, as on the device.
    const auto length = static_cast<FriBidiStrIndex>(count);
    const auto* characters = reinterpret_cast<const FriBidiChar*>(paragraph.text.data());
    paragraph.types.resize(count);
    paragraph.levels.assign(count, 0);
    std::vector<FriBidiBracketType> brackets(count);
    fribidi_get_bidi_types(characters, length, paragraph.types.data());
    fribidi_get_bracket_types(characters, length, paragraph.types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(paragraph.types.data(), brackets.data(), length, &direction,
                                            paragraph.levels.data()) == 0) {
        direction = FRIBIDI_PAR_LTR;
        paragraph.levels.assign(count, 0);
    }
    paragraph.direction = FRIBIDI_IS_RTL(direction) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    paragraph.leftToRight = std::all_of(paragraph.levels.begin(), paragraph.levels.end(),
                                        [](FriBidiLevel level) { return level == 0; });

    const std::vector<hb_script_t> scripts = scriptsOf(paragraph.text);
    for (size_t begin = 0; begin < count;) {
        size_t end = begin + 1;
        while (end < count && paragraph.levels[end] == paragraph.levels[begin] && faces[end] == faces[begin] &&
               scripts[end] == scripts[begin])
            ++end;
        paragraph.runs.push_back({begin, end, {}});
        shapeRun(paragraph, paragraph.runs.back(), faces[begin], scripts[begin], store);
        begin = end;
    }
    return paragraph;
}

using GlyphSpan = std::pair<std::vector<ShapedGlyph>::const_iterator, std::vector<ShapedGlyph>::const_iterator>;

// The glyphs of a run's characters [begin, end), in display order: a run's glyphs go along its characters, forwards
// or backwards.
GlyphSpan glyphsOf(const Paragraph& paragraph, const Run& run, size_t begin, size_t end)
{
    const bool backwards = FRIBIDI_LEVEL_IS_RTL(paragraph.levels[run.begin]);
    const auto before = [backwards](size_t at) {
        return [at, backwards](const ShapedGlyph& glyph) {
            return backwards ? glyph.cluster >= at : glyph.cluster < at;
        };
    };
    const auto from = std::partition_point(run.glyphs.begin(), run.glyphs.end(), before(backwards ? end : begin));
    return {from, std::partition_point(from, run.glyphs.end(), before(backwards ? begin : end))};
}

// Puts the lines of a paragraph in display order. FriBidi reorders a line in place within arrays of the whole
// paragraph, touching only the line's part, so a drawing makes them once per paragraph, not once per line.
class LineOrder
{
public:
    // A paragraph all left to right shows its runs in their order: it needs no arrays of its own.
    explicit LineOrder(const Paragraph& paragraph) : m_paragraph(paragraph)
    {
        if (paragraph.leftToRight)
            return;
        m_levels = paragraph.levels;
        m_order.resize(paragraph.text.size());
        m_shownAt.resize(paragraph.text.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = static_cast<FriBidiStrIndex>(i);
    }

    // The glyphs of the characters [begin, end) as one line shows them, from the left: the line's part of each run
    // in display order, each keeping the glyphs its shaping gave.
    std::vector<GlyphSpan> glyphs(size_t begin, size_t end)
    {
        std::vector<GlyphSpan> glyphs;
        const Paragraph& paragraph = m_paragraph;
        if (end <= begin || end > paragraph.text.size())
            return glyphs;
        const auto firstRun = std::upper_bound(paragraph.runs.begin(), paragraph.runs.end(), begin,
                                               [](size_t at, const Run& run) { return at < run.end; });
        if (paragraph.leftToRight) {
            for (auto run = firstRun; run != paragraph.runs.end() && run->begin < end; ++run)
                glyphs.push_back(glyphsOf(paragraph, *run, std::max(run->begin, begin), std::min(run->end, end)));
            return glyphs;
        }
        if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, paragraph.types.data(),
                                 static_cast<FriBidiStrIndex>(end - begin), static_cast<FriBidiStrIndex>(begin),
                                 paragraph.direction, m_levels.data(), nullptr, m_order.data()) == 0)
            return glyphs;
        for (size_t at = begin; at < end; ++at)
            m_shownAt[static_cast<size_t>(m_order[at])] = at;

        // Each run's part, split where the line's end changed the level of its white space; a part's characters
        // stand together on the line, at the place of the first one shown.
        struct Piece
        {
            const Run* run;
            size_t begin;
            size_t end;
            size_t shownAt;
        };
        std::vector<Piece> pieces;
        for (auto run = firstRun; run != paragraph.runs.end() && run->begin < end; ++run) {
            const size_t last = std::min(run->end, end);
            for (size_t from = std::max(run->begin, begin); from < last;) {
                size_t to = from + 1;
                size_t first = m_shownAt[from];
                for (; to < last && m_levels[to] == m_levels[from]; ++to)
                    first = std::min(first, m_shownAt[to]);
                pieces.push_back({&*run, from, to, first});
                from = to;
            }
        }
        std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.shownAt < b.shownAt; });
        for (const Piece& piece : pieces)
            glyphs.push_back(glyphsOf(paragraph, *piece.run, piece.begin, piece.end));
        return glyphs;
    }

    const Paragraph& paragraph() const { return m_paragraph; }

private:
    const Paragraph& m_paragraph;
    std::vector<FriBidiLevel> m_levels;
    std::vector<FriBidiStrIndex> m_order;
    std::vector<size_t> m_shownAt;
};

bool isMark(char32_t ch)
{
    const int8_t type = u_charType(static_cast<UChar32>(ch));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Whether shaping passes over the character between a letter and its marks: a default-ignorable one (a zero-width
// joiner or space, a variation selector), or a control, which is shaped as a zero-width space.
bool isPassedOver(char32_t ch)
{
    if (isParagraphSeparator(ch) || ch == U'\t')
        return false;
    return isControl(ch) || u_hasBinaryProperty(static_cast<UChar32>(ch), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// The text with the marks past StandInControl::kMostMarksOnALetter on any letter left out, into outBounded; false,
// leaving it untouched, where no letter carries more. Each such stack is logged once.
bool boundMarkStacks(const std::u32string& text, std::u32string& outBounded, FontStore& store)
{
    constexpr size_t kMost = StandInControl::kMostMarksOnALetter;
    bool bounding = false;
    // The stack is characters [stackStart, end); it is on a letter unless it opens a line.
    size_t stackStart = 0;
    bool onLetter = false;
    size_t marks = 0;
    const auto endStack = [&](size_t end) {
        if (marks <= kMost)
            return;
        const std::u32string_view stack(text.data() + stackStart, end - stackStart);
        if (!store.isNewDroppedStack(std::hash<std::u32string_view>()(stack)))
            return;
        if (onLetter)
            log("getTextureDataForText: U+%04X carries %zu combining marks; the %zu past the first %zu are left out",
                static_cast<unsigned>(text[stackStart]), marks, marks - kMost, kMost);
        else
            log("getTextureDataForText: a line opens with %zu combining marks; the %zu past the first %zu are left "
                "out",
                marks, marks - kMost, kMost);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        const bool mark = isMark(ch);
        if (!mark && !isPassedOver(ch)) {
            endStack(i);
            stackStart = i;
            onLetter = !isParagraphSeparator(ch);
            marks = 0;
        } else if (mark && ++marks > kMost) {
            if (!bounding)
                outBounded.assign(text, 0, i);
            bounding = true;
            continue;
        }
        if (bounding)
            outBounded.push_back(ch);
    }
    endStack(text.size());
    return bounding;
}

ShapedText shapeText(const std::u32string& source, FT_Face face, FontStore& store)
{
    std::u32string bounded;
    const std::u32string& text = boundMarkStacks(source, bounded, store) ? bounded : source;
    ShapedText shaped;
    const double unitsPerEm = face->units_per_EM;
    const double ascent = face->ascender / unitsPerEm;
    const double descent = -face->descender / unitsPerEm;
    // The face's line distance, never less than its ascent plus descent.
    shaped.ascent = ascent;
    shaped.lineHeight = std::max(face->height / unitsPerEm, ascent + descent);

    size_t begin = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isParagraphSeparator(text[i]))
            continue;
        shaped.paragraphs.push_back(shapeParagraph(text, begin, i, face, store));
        // CR LF ends one paragraph.
        if (i + 1 < text.size() && text[i] == 0x0D && text[i + 1] == 0x0A)
            ++i;
        begin = i + 1;
    }
    return shaped;
}

// ---- Layout at one size

struct Line
{
    size_t paragraph = 0;
    size_t begin = 0;
    size_t end = 0;
    // Where the line's shown characters end: a line broken by wrapping leaves out the spaces at the break.
    size_t shownEnd = 0;
    // Points, of the shown characters.
    double width = 0.0;
};

// The lines and the text's box they make: as wide as the widest line, as high as the lines' boxes grown by the whole
// pixels the first line's ink rises above its box and the last line's falls below its own.
struct Layout
{
    std::vector<Line> lines;
    double width = 0.0;
    double height = 0.0;
    double lineHeight = 0.0;
    double lineAdvance = 0.0;
    double ascent = 0.0;
    int inkAbove = 0;
    int inkBelow = 0;
};

// Whole pixels for ink that passes an edge by `past`, less what an outline passes it by in rounding alone (under
// 1/64 of a pixel).
int pixelsPast(double past)
{
    constexpr double kRounding = 1.0 / 64.0;
    return past > kRounding ? static_cast<int>(std::ceil(past - kRounding)) : 0;
}

// Whether the glyph draws ink at the size, widened by a stroke's radius: not a space, and not too large to
// rasterise (as textBitmapFits judges, with the largest side given; the drawing leaves such a glyph out).
bool drawsInk(const ShapedGlyph& glyph, double size, double strokeRadius, double largestSide)
{
    if (!glyph.face || !(glyph.inkRight > glyph.inkLeft))
        return false;
    const double width = (glyph.inkRight - glyph.inkLeft) * size + 2.0 * strokeRadius + 2.0;
    const double height = (glyph.inkTop - glyph.inkBottom) * size + 2.0 * strokeRadius + 2.0;
    return width <= largestSide && height <= largestSide && width * height <= static_cast<double>(kMaxTextBitmapPixels);
}

// The highest and lowest ink of a line's glyphs, in points above its baseline (up for y); (0, 0) without ink.
std::pair<double, double> lineInk(const Paragraph& paragraph, const Line& line, double size)
{
    double top = 0.0;
    double bottom = 0.0;
    const double largestSide = getMaxTextBitmapSize();
    const auto firstRun = std::upper_bound(paragraph.runs.begin(), paragraph.runs.end(), line.begin,
                                           [](size_t at, const Run& run) { return at < run.end; });
    for (auto run = firstRun; run != paragraph.runs.end() && run->begin < line.shownEnd; ++run) {
        const auto [from, to] = glyphsOf(paragraph, *run, std::max(run->begin, line.begin),
                                         std::min(run->end, line.shownEnd));
        for (auto glyph = from; glyph != to; ++glyph) {
            if (!drawsInk(*glyph, size, 0.0, largestSide))
                continue;
            top = std::max(top, (glyph->offsetY + glyph->inkTop) * size);
            bottom = std::min(bottom, (glyph->offsetY + glyph->inkBottom) * size);
        }
    }
    return {top, bottom};
}

// Whether a line may begin at the character: never inside a cluster.
bool mayBeginLine(const Paragraph& paragraph, size_t at)
{
    return at >= paragraph.cells.size() || paragraph.cells[at].clusterStart;
}

// Greedy wrapping inside boxWidth at the last break the line-breaking rules allow, else between clusters for a word
// wider than the box; lines below boxHeight are dropped, but one line is always kept.
Layout layoutText(const ShapedText& shaped, double size, double lineSpacing, double boxWidth, double boxHeight)
{
    Layout layout;
    layout.lineHeight = shaped.lineHeight * size;
    layout.lineAdvance = layout.lineHeight + lineSpacing;
    layout.ascent = shaped.ascent * size;
    const double limit = boxWidth + kFitSlack;

    for (size_t p = 0; p < shaped.paragraphs.size(); ++p) {
        const Paragraph& paragraph = shaped.paragraphs[p];
        const std::vector<Cell>& cells = paragraph.cells;
        const size_t count = cells.size();
        if (count == 0) {
            layout.lines.push_back({p, 0, 0, 0, 0.0});
            continue;
        }
        size_t position = 0;
        while (position < count) {
            const size_t begin = position;
            double x = 0.0;
            double contentEnd = 0.0;
            size_t contentEndAt = begin;
            size_t breakAt = 0;
            size_t breakShownEnd = 0;
            double breakWidth = 0.0;
            size_t j = begin;
            bool wrapped = false;
            for (; j < count; ++j) {
                const Cell& cell = cells[j];
                if (j > begin && cell.breakBefore && mayBeginLine(paragraph, j)) {
                    breakAt = j;
                    breakShownEnd = contentEndAt;
                    breakWidth = contentEnd;
                }
                const double advance = cell.advance * size;
                // Spaces hang at the end of a line: they never wrap it and are not shown there.
                if (cell.isSpace) {
                    x += advance;
                    continue;
                }
                if (j > begin && cell.clusterStart && x + advance > limit) {
                    wrapped = true;
                    break;
                }
                x += advance;
                contentEnd = x;
                contentEndAt = j + 1;
            }
            if (!wrapped) {
                layout.lines.push_back({p, begin, count, count, x});
                position = count;
            } else if (breakAt > begin) {
                layout.lines.push_back({p, begin, breakAt, breakShownEnd, breakWidth});
                position = breakAt;
            } else {
                layout.lines.push_back({p, begin, j, contentEndAt, contentEnd});
                position = j;
            }
        }
    }

    size_t kept = 0;
    for (; kept < layout.lines.size(); ++kept) {
        const double bottom = static_cast<double>(kept) * layout.lineAdvance + layout.lineHeight;
        if (kept > 0 && bottom > boxHeight + kFitSlack)
            break;
    }
    layout.lines.resize(kept);
    for (const Line& line : layout.lines)
        layout.width = std::max(layout.width, line.width);
    if (kept == 0)
        return layout;
    // As a device's first and last lines grow to hold the faces that draw them, the text's box holds the marks
    // above the first line and below the last.
    const Line& first = layout.lines.front();
    const Line& last = layout.lines.back();
    layout.inkAbove = pixelsPast(lineInk(shaped.paragraphs[first.paragraph], first, size).first - layout.ascent);
    layout.inkBelow = pixelsPast(-lineInk(shaped.paragraphs[last.paragraph], last, size).second -
                                 (layout.lineHeight - layout.ascent));
    layout.height = static_cast<double>(kept) * layout.lineAdvance - lineSpacing + layout.inkAbove + layout.inkBelow;
    return layout;
}

struct FitResult
{
    double width = 0.0;
    double height = 0.0;
    int64_t fontSize = 0;
    Layout layout;
};

// The largest size not above fontSize that can still pass: a single line taller than the height limit, or a
// glyph wider than twice the width limit, fails at every size above it. Skipping those sizes keeps huge font
// sizes from costing one measurement per point.
int64_t largestPossibleSize(const ShapedText& shaped, int64_t fontSize, double cw, double ch)
{
    int64_t size = fontSize;
    const auto lower = [&size](double perPoint, double limit) {
        if (!(perPoint > 0.0) || !(limit > 0.0))
            return;
        double bound = std::floor(limit / perPoint);
        if (bound < static_cast<double>(size))
            size = std::max<int64_t>(0, static_cast<int64_t>(bound));
        while (size > 0 && perPoint * static_cast<double>(size) > limit)
            --size;
    };
    lower(shaped.lineHeight, ch + kFitSlack);
    double widest = 0.0;
    for (const Paragraph& paragraph : shaped.paragraphs) {
        for (const Cell& cell : paragraph.cells)
            widest = std::max(widest, cell.advance);
    }
    lower(widest, 2.0 * cw + kFitSlack);
    return size;
}

// Lowers the size one point at a time, from the given size, until the text fits the constraint (a side of 0 or
// less takes the first measured value).
FitResult shrinkToFit(const ShapedText& shaped, int64_t fontSize, double lineSpacing, bool wrap,
                      double constraintWidth, double constraintHeight)
{
    FitResult fit;
    double cw = constraintWidth;
    double ch = constraintHeight;
    int64_t size = largestPossibleSize(shaped, fontSize, cw, ch) + 1;
    double actualWidth = cw + 1.0;
    double actualHeight = ch + 1.0;
    while (actualWidth > cw + kFitSlack || actualHeight > ch + kFitSlack) {
        --size;
        if (size < 0) {
            fit.fontSize = size;
            fit.layout = Layout();
            return fit;
        }
        const double boxWidth = wrap && cw > 0.0 ? cw : kUnconstrained;
        Layout layout = layoutText(shaped, static_cast<double>(size), lineSpacing, boxWidth, kUnconstrained);
        if (layout.width <= 0.0 || layout.height <= 0.0)
            continue;
        actualWidth = layout.width;
        actualHeight = layout.height;
        fit.layout = std::move(layout);
        if (cw <= 0.0)
            cw = actualWidth;
        if (ch <= 0.0)
            ch = actualHeight;
        if (size == 0)
            break;
    }
    fit.width = std::ceil(actualWidth);
    fit.height = std::ceil(actualHeight);
    fit.fontSize = size;
    return fit;
}

// ---- Rasterising

struct PremultipliedColor
{
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
    uint32_t a = 0;
};

PremultipliedColor premultiply(const Color3B& color, uint8_t alpha)
{
    return {color.r * alpha / 255u, color.g * alpha / 255u, color.b * alpha / 255u, alpha};
}

class Canvas
{
public:
    Canvas(unsigned char* pixels, int width, int height) : m_pixels(pixels), m_width(width), m_height(height) {}

    // Source-over of the colour through the coverage bitmap placed with its top-left pixel at (left, top).
    void blend(const FT_Bitmap& coverage, int left, int top, const PremultipliedColor& color)
    {
        // Each colour channel is at most the alpha, so no sum below can pass 255.
        const uint32_t source[4] = {color.r, color.g, color.b, color.a};
        for (unsigned int row = 0; row < coverage.rows; ++row) {
            const int y = top + static_cast<int>(row);
            if (y < 0 || y >= m_height)
                continue;
            const unsigned char* covers = coverage.buffer + static_cast<ptrdiff_t>(row) * coverage.pitch;
            for (unsigned int column = 0; column < coverage.width; ++column) {
                const int x = left + static_cast<int>(column);
                const uint32_t cover = covers[column];
                if (x < 0 || x >= m_width || cover == 0)
                    continue;
                unsigned char* pixel = m_pixels + (static_cast<size_t>(y) * m_width + x) * 4;
                const uint32_t keep = 255u - (color.a * cover + 127u) / 255u;
                for (int channel = 0; channel < 4; ++channel) {
                    pixel[channel] = static_cast<unsigned char>((source[channel] * cover + 127u) / 255u +
                                                                (pixel[channel] * keep + 127u) / 255u);
                }
            }
        }
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    unsigned char* m_pixels;
    int m_width;
    int m_height;
};

// Where the text goes in the bitmap: its top-left corner, its width, and the line alignment (2 right, 3 centre).
struct TextRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    int horizontal = 1;
};

// Visits each glyph of the laid-out lines at the size with its origin in the text rectangle, line by line from the
// left, passing over lines whose box lies outside the rows [top, bottom).
template <typename Visit>
void forEachPlacedGlyph(const ShapedText& shaped, const Layout& layout, double size, const TextRect& rect, double top,
                        double bottom, Visit&& visit)
{
    std::unique_ptr<LineOrder> order;
    for (size_t lineIndex = 0; lineIndex < layout.lines.size(); ++lineIndex) {
        const Line& line = layout.lines[lineIndex];
        const double baseline =
            rect.y + layout.inkAbove + static_cast<double>(lineIndex) * layout.lineAdvance + layout.ascent;
        if (baseline - layout.ascent >= bottom || baseline + layout.lineHeight < top)
            continue;
        double penX = rect.x;
        if (rect.horizontal == 2)
            penX += rect.width - line.width;
        else if (rect.horizontal == 3)
            penX += (rect.width - line.width) / 2.0;
        if (!order || &order->paragraph() != &shaped.paragraphs[line.paragraph])
            order = std::make_unique<LineOrder>(shaped.paragraphs[line.paragraph]);
        for (const auto& [from, to] : order->glyphs(line.begin, line.shownEnd)) {
            for (auto glyph = from; glyph != to; ++glyph) {
                visit(*glyph, penX + glyph->offsetX * size, baseline - glyph->offsetY * size);
                penX += glyph->advance * size;
            }
        }
    }
}

// How far the ink of the laid-out glyphs, each widened by a stroke's radius and drawn in the text rectangle, reaches
// past the box of boxWidth × boxHeight on each side, in whole pixels (the rows and columns FreeType's coverage of the
// outlines touches outside it): a glyph past its advance, a stroke, a box too small for the text's marks. A side the
// lines themselves already pass (a line wider than a fixed box, lines clamped below it) counts nothing: the text is
// cut there as before.
TextInkMargins inkMargins(const ShapedText& shaped, const Layout& layout, double size, const TextRect& rect,
                          double boxWidth, double boxHeight, double strokeRadius)
{
    double left = 0.0;
    double top = 0.0;
    double right = boxWidth;
    double bottom = boxHeight;
    const double infinite = std::numeric_limits<double>::infinity();
    const double largestSide = getMaxTextBitmapSize();
    const auto reach = [&](const ShapedGlyph& glyph, double originX, double originY) {
        if (!drawsInk(glyph, size, strokeRadius, largestSide))
            return;
        left = std::min(left, originX + glyph.inkLeft * size - strokeRadius);
        right = std::max(right, originX + glyph.inkRight * size + strokeRadius);
        top = std::min(top, originY - glyph.inkTop * size - strokeRadius);
        bottom = std::max(bottom, originY - glyph.inkBottom * size + strokeRadius);
    };
    forEachPlacedGlyph(shaped, layout, size, rect, -infinite, infinite, reach);
    const auto pixels = [](bool textInside, double past) { return textInside ? pixelsPast(past) : 0; };
    const double linesTop = rect.y + layout.inkAbove;
    const double linesBottom = rect.y + layout.height - layout.inkBelow;
    return {pixels(rect.x > -kFitSlack, -left), pixels(linesTop > -kFitSlack, -top),
            pixels(rect.x + rect.width < boxWidth + kFitSlack, right - boxWidth),
            pixels(linesBottom < boxHeight + kFitSlack, bottom - boxHeight)};
}

// Draws the laid-out lines in the text rectangle; a stroker turns each glyph into its outline band. Returns how
// many glyphs were too large to rasterise.
int drawLayout(Canvas& canvas, const ShapedText& shaped, const Layout& layout, int64_t fontSize,
               const TextRect& rect, const PremultipliedColor& color, FT_Stroker stroker)
{
    int tooLarge = 0;
    const double size = static_cast<double>(fontSize);
    FT_Face sizedFace = nullptr;
    const auto draw = [&](const ShapedGlyph& glyph, double originX, double originY) {
        // Ink reaches about one em around its origin; glyphs that far outside the bitmap are not rasterised.
        if (!glyph.face || originX > canvas.width() + size || originX + 2.0 * size < 0.0)
            return;
        if (glyph.face != sizedFace) {
            if (FT_Set_Char_Size(glyph.face, 0, static_cast<FT_F26Dot6>(fontSize * 64), 72, 72) != 0)
                return;
            sizedFace = glyph.face;
        }
        if (FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            glyph.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return;
        FT_Glyph image = nullptr;
        if (FT_Get_Glyph(glyph.face->glyph, &image) != 0)
            return;
        if (stroker && FT_Glyph_Stroke(&image, stroker, 1) != 0) {
            FT_Done_Glyph(image);
            return;
        }
        // A font file's glyph may reach far past its em square; FreeType would allocate all of it at once.
        FT_BBox box;
        FT_Glyph_Get_CBox(image, FT_GLYPH_BBOX_PIXELS, &box);
        if (!textBitmapFits(int64_t{box.xMax} - box.xMin + 2, int64_t{box.yMax} - box.yMin + 2)) {
            ++tooLarge;
            FT_Done_Glyph(image);
            return;
        }
        // Sub-pixel placement: the whole pixel goes into the bitmap position, the fraction into the outline.
        const double pixelX = std::floor(originX);
        const double pixelY = std::floor(originY);
        FT_Vector fraction{static_cast<FT_Pos>(std::lround((originX - pixelX) * 64.0)),
                           -static_cast<FT_Pos>(std::lround((originY - pixelY) * 64.0))};
        if (FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, &fraction, 1) == 0) {
            const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(image);
            if (bitmap->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                canvas.blend(bitmap->bitmap, static_cast<int>(pixelX) + bitmap->left,
                             static_cast<int>(pixelY) - bitmap->top, color);
        }
        FT_Done_Glyph(image);
    };
    forEachPlacedGlyph(shaped, layout, size, rect, 0.0, canvas.height(), draw);
    return tooLarge;
}

// A float side as the device's truncation to unsigned makes it: negative or NaN gives 0, too large saturates.
uint64_t truncateSide(float side)
{
    if (!(side > 0.0f))
        return 0;
    if (side >= static_cast<float>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint64_t>(side);
}

} // namespace

int getMaxTextBitmapSize()
{
    const int glLimit = Configuration::getInstance()->getMaxTextureSize();
    return glLimit > 0 ? glLimit : kDefaultMaxBitmapSize;
}

namespace {

// What a text's bitmap will be: its shaped glyphs, their layout and the bitmap's sides, known before anything is
// drawn. Glyph faces belong to the font store: a plan is used under the store's lock it was made under.
struct TextPlan
{
    ShapedText shaped;
    Layout layout;
    int64_t fontSize = 0;
    double lineSpacing = 0.0;
    bool shrink = false;
    bool stroked = false;
    int horizontal = 0;
    int vertical = 0;
    // The text's own box (its lines' width, and their height with the marks above the first and below the last, in
    // whole points) and where it starts in the box the text is laid out in (the constraint's sides, else the
    // text's own).
    double textWidth = 0.0;
    double textHeight = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    uint64_t boxWidth = 0;
    uint64_t boxHeight = 0;
    // The bitmap: the box with the ink reaching past it.
    TextInkMargins ink;
    uint64_t width = 0;
    uint64_t height = 0;
};

// Shapes and lays the text out and sizes its bitmap; false where getTextureDataForText gives empty data, with the
// refusals of sizes logged when asked to. The caller holds the store's lock.
bool planText(const char* text, const FontDefinition& definition, TextAlign align, FontStore& store, bool logged,
              TextPlan& plan)
{
    if (!text || !*text || definition.fontSize <= 0)
        return false;

    const uint64_t maxSide = static_cast<uint64_t>(getMaxTextBitmapSize());
    const uint64_t constraintWidth = truncateSide(definition.dimensions.width);
    const uint64_t constraintHeight = truncateSide(definition.dimensions.height);
    // The bitmap takes a constrained side as it is: one past the limit can never be made.
    if (constraintWidth > maxSide || constraintHeight > maxSide) {
        if (logged)
            log("getTextureDataForText: a box of %llu x %llu points is beyond the largest text bitmap (%llu a side)",
                static_cast<unsigned long long>(constraintWidth), static_cast<unsigned long long>(constraintHeight),
                static_cast<unsigned long long>(maxSide));
        return false;
    }

    std::u32string characters;
    if (!StringUtils::UTF8ToUTF32(text, characters))
        return false;

    FT_Face face = store.faceForName(definition.fontName);
    if (!face)
        return false;

    plan.horizontal = static_cast<uint8_t>(align) & 0x0F;
    plan.vertical = (static_cast<uint8_t>(align) >> 4) & 0x0F;
    plan.lineSpacing = definition.lineSpacing > 0.0f ? definition.lineSpacing : 0.0;
    plan.shrink = definition.overflow == TextOverflow::SHRINK;
    const bool clamp = definition.overflow == TextOverflow::CLAMP;
    plan.shaped = shapeText(characters, face, store);

    plan.fontSize = definition.fontSize;
    if (plan.shrink) {
        FitResult fit = shrinkToFit(plan.shaped, plan.fontSize, plan.lineSpacing, definition.enableWrap,
                                    static_cast<double>(constraintWidth), static_cast<double>(constraintHeight));
        plan.fontSize = fit.fontSize;
        plan.textWidth = fit.width;
        plan.textHeight = fit.height;
        plan.layout = std::move(fit.layout);
    } else {
        double boxWidth = constraintWidth > 0 ? static_cast<double>(constraintWidth) : kUnconstrained;
        double boxHeight = constraintHeight > 0 ? static_cast<double>(constraintHeight) : kUnconstrained;
        if (clamp) {
            boxHeight = kUnconstrained;
            if (!definition.enableWrap)
                boxWidth = kUnconstrained;
        }
        plan.layout =
            layoutText(plan.shaped, static_cast<double>(plan.fontSize), plan.lineSpacing, boxWidth, boxHeight);
        plan.textWidth = std::ceil(plan.layout.width);
        plan.textHeight = std::ceil(plan.layout.height);
    }
    if (!(plan.textWidth > 0.0) || !(plan.textHeight > 0.0) || plan.fontSize <= 0)
        return false;
    // FreeType rasterises a glyph whole, wherever the bitmap cuts it: the em square at the size, grown by the
    // stroke, must be an image a text bitmap may be.
    plan.stroked = definition.stroke.strokeEnabled && definition.stroke.strokeSize > 0.0f;
    const double glyphSide = static_cast<double>(plan.fontSize) +
                             (plan.stroked ? std::ceil(static_cast<double>(definition.stroke.strokeSize)) : 0.0);
    if (!(glyphSide <= static_cast<double>(maxSide)) ||
        !textBitmapFits(static_cast<int64_t>(glyphSide), static_cast<int64_t>(glyphSide))) {
        if (logged && plan.stroked)
            log("getTextureDataForText: font size %lld with a stroke of %g makes glyphs beyond the largest text "
                "bitmap",
                static_cast<long long>(plan.fontSize), static_cast<double>(definition.stroke.strokeSize));
        else if (logged)
            log("getTextureDataForText: font size %lld makes glyphs beyond the largest text bitmap",
                static_cast<long long>(plan.fontSize));
        return false;
    }

    plan.boxWidth = constraintWidth > 0 ? constraintWidth : static_cast<uint64_t>(plan.textWidth);
    plan.boxHeight = constraintHeight > 0 ? constraintHeight : static_cast<uint64_t>(plan.textHeight);
    if (plan.boxWidth > maxSide || plan.boxHeight > maxSide ||
        !textBitmapFits(static_cast<int64_t>(plan.boxWidth), static_cast<int64_t>(plan.boxHeight))) {
        if (logged)
            log("getTextureDataForText: %llu x %llu pixels at font size %lld is beyond the largest text bitmap (%llu "
                "a side, %lld pixels)",
                static_cast<unsigned long long>(plan.boxWidth), static_cast<unsigned long long>(plan.boxHeight),
                static_cast<long long>(plan.fontSize), static_cast<unsigned long long>(maxSide),
                static_cast<long long>(kMaxTextBitmapPixels));
        return false;
    }
    const auto share = [](int placement) { return placement == 2 ? 1.0 : placement == 3 ? 0.5 : 0.0; };
    plan.offsetX = (static_cast<double>(plan.boxWidth) - plan.textWidth) * share(plan.horizontal);
    // The text with the marks above its first line and below its last is aligned in the box; in a box with no room
    // for them its lines stay where the alignment alone puts them, and the marks go to the margins.
    const double lines = plan.textHeight - plan.layout.inkAbove - plan.layout.inkBelow;
    const double room = static_cast<double>(plan.boxHeight) - lines;
    const double inked = (room - plan.layout.inkAbove - plan.layout.inkBelow) * share(plan.vertical) +
                         plan.layout.inkAbove;
    const double plain = room * share(plan.vertical);
    plan.offsetY = std::clamp(inked, std::min(plain, 0.0), std::max(plain, room)) - plan.layout.inkAbove;
    const TextRect rect{plan.offsetX, plan.offsetY, plan.textWidth, plan.horizontal};
    plan.ink = inkMargins(plan.shaped, plan.layout, static_cast<double>(plan.fontSize), rect,
                          static_cast<double>(plan.boxWidth), static_cast<double>(plan.boxHeight),
                          plan.stroked ? static_cast<double>(definition.stroke.strokeSize) / 2.0 : 0.0);
    plan.width = plan.boxWidth + static_cast<uint64_t>(plan.ink.left + plan.ink.right);
    plan.height = plan.boxHeight + static_cast<uint64_t>(plan.ink.top + plan.ink.bottom);
    // Ink past the box never makes a bitmap too large of a text whose box fits: it is cut there instead.
    if (!textBitmapFits(static_cast<int64_t>(plan.width), static_cast<int64_t>(plan.height))) {
        plan.ink = TextInkMargins();
        plan.width = plan.boxWidth;
        plan.height = plan.boxHeight;
    }
    return true;
}

} // namespace

bool measureTextBitmap(const char* text, const FontDefinition& definition, TextAlign align, int& outWidth,
                       int& outHeight, TextInkMargins* outInk)
{
    if (outInk)
        *outInk = TextInkMargins();
    outWidth = 0;
    outHeight = 0;
    FontStore& store = FontStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex());
    TextPlan plan;
    if (!planText(text, definition, align, store, true, plan))
        return false;
    outWidth = static_cast<int>(plan.width);
    outHeight = static_cast<int>(plan.height);
    if (outInk)
        *outInk = plan.ink;
    return true;
}

Data getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align, int& outWidth,
                           int& outHeight, bool& outHasPremultipliedAlpha, TextInkMargins* outInk)
{
    outWidth = 0;
    outHeight = 0;
    outHasPremultipliedAlpha = false;
    if (outInk)
        *outInk = TextInkMargins();
    FontStore& store = FontStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex());
    TextPlan plan;
    if (!planText(text, definition, align, store, true, plan))
        return Data();
    const uint64_t width = plan.width;
    const uint64_t height = plan.height;
    const int64_t fontSize = plan.fontSize;


    // Both sides and the area are capped above, so the byte count is far inside 64 bits.
    const uint64_t byteCount = width * height * 4;
    auto* pixels = static_cast<unsigned char*>(MemoryPool::callocate(static_cast<size_t>(byteCount), 1));
    if (!pixels)
        return Data();
    Canvas canvas(pixels, static_cast<int>(width), static_cast<int>(height));
    const TextRect rect{plan.offsetX + plan.ink.left, plan.offsetY + plan.ink.top, plan.textWidth, plan.horizontal};

    int tooLarge = 0;
    if (plan.stroked) {
        // The device takes the stroke as a share of the font size; at that size it is strokeSize points wide.
        const double strokePercent = definition.stroke.strokeSize / static_cast<double>(fontSize) * 100.0;
        int64_t strokeFontSize = fontSize;
        const Layout* strokeLayout = &plan.layout;
        FitResult strokeFit;
        if (plan.shrink) {
            strokeFit = shrinkToFit(plan.shaped, fontSize, plan.lineSpacing, definition.enableWrap,
                                    static_cast<double>(plan.boxWidth), static_cast<double>(plan.boxHeight));
            strokeFontSize = strokeFit.fontSize;
            strokeLayout = &strokeFit.layout;
        }
        FT_Stroker stroker = nullptr;
        if (strokeFontSize > 0 && FT_Stroker_New(store.library(), &stroker) == 0) {
            const double lineWidth = strokePercent * static_cast<double>(strokeFontSize) / 100.0;
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(lineWidth / 2.0 * 64.0)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            tooLarge += drawLayout(canvas, plan.shaped, *strokeLayout, strokeFontSize, rect,
                                   premultiply(definition.stroke.strokeColor, definition.stroke.strokeAlpha), stroker);
            FT_Stroker_Done(stroker);
        }
    }

    // The fill goes over the stroke.
    tooLarge += drawLayout(canvas, plan.shaped, plan.layout, fontSize, rect,
                           premultiply(definition.fontFillColor, definition.fontAlpha), nullptr);
    if (tooLarge > 0)
        log("getTextureDataForText: %d glyphs of \"%s\" at font size %lld reach beyond the largest text bitmap and "
            "are left out",
            tooLarge, definition.fontName.c_str(), static_cast<long long>(fontSize));

    Data data;
    data.fastSet(pixels, static_cast<int64_t>(byteCount));
    outWidth = static_cast<int>(width);
    outHeight = static_cast<int>(height);
    outHasPremultipliedAlpha = true;
    if (outInk)
        *outInk = plan.ink;
    return data;
}

std::size_t StandInControl::getFallbackFaceLookups()
{
    FontStore& store = FontStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex());
    return store.fallbackLookups();
}

std::size_t StandInControl::getCharactersShaped()
{
    FontStore& store = FontStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex());
    return store.charactersShaped();
}

std::vector<std::string> StandInControl::getSystemFontLines(const char* text, const FontDefinition& definition)
{
    FontStore& store = FontStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex());
    std::vector<std::string> lines;
    TextPlan plan;
    if (!planText(text, definition, TextAlign::TOP_LEFT, store, false, plan))
        return lines;
    for (const Line& line : plan.layout.lines) {
        const std::u32string& characters = plan.shaped.paragraphs[line.paragraph].text;
        std::string shown;
        StringUtils::UTF32ToUTF8(characters.substr(line.begin, line.shownEnd - line.begin), shown);
        lines.push_back(std::move(shown));
    }
    return lines;
}

// ---- Fonts of the text views

NativeFont nativeFontWithName(const std::string& faceName, float size)
{
    FontStore& store = FontStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex());
    std::string path;
    int index = 0;
    if (faceName.empty() || !store.isFontconfigReady() || !findNamedFontFile(faceName, path, index))
        return NativeFont();
    return NativeFont{faceName, size};
}

NativeFont nativeSystemFont(float size)
{
    FontStore& store = FontStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex());
    // The family fontconfig gives for sans-serif is this target's system font.
    static std::string s_family;
    if (s_family.empty() && store.isFontconfigReady()) {
        if (FcPattern* pattern = FcPatternCreate()) {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                FcChar8* family = nullptr;
                if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
                    s_family = reinterpret_cast<const char*>(family);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
    }
    return NativeFont{s_family.empty() ? std::string("sans-serif") : s_family, size};
}

} // namespace gx
