/*
 * Reads bitmap-font descriptions, in text or binary form, and makes glyph atlases from them.
 * FontFNT::create obtains a configuration from loadBMFontConfiguration, which parses a name once
 * and shares the result through s_configurations until purgeCachedData. Both parsers fill the same
 * dictionaries, so the atlas and kerning code does not depend on the file's form. A font holds its
 * own reference on the configuration but only the name of the image, which it requests from the
 * texture cache when an atlas is made.
 */
#include "gx/scene/font_fnt.h"

#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/files/unusable_file_report.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/map.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gx {

namespace {

// Parsed configurations by .fnt name as given; created on the first load, deleted by FontFNT::purgeCachedData.
Map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

float contentScaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

bool startsWith(const char* line, const char* prefix)
{
    // strncmp stops at the line's terminating NUL, so a line shorter than the prefix simply does
    // not match.
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// ---- Section: reading values after keys
//
// A value is read right after its key, as the C conversions would ("%d", "%u", "%f"); the search for each key of a
// line starts after the previous key. A key that is missing, or not followed by a number, fails the read.

const char* afterKey(const char* from, const char* key)
{
    // The key is found as a plain substring, and whatever stands before it is skipped, so keys
    // nobody asks for are ignored.
    const char* found = std::strstr(from, key);
    return found ? found + std::strlen(key) : nullptr;
}

// Moves the cursor behind the number only on success; after a failure it still points where the
// search began. A null cursor counts as a missing key.
bool readLong(const char*& cursor, const char* key, long& out)
{
    const char* value = cursor ? afterKey(cursor, key) : nullptr;
    if (!value)
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(value, &end, 10);
    if (end == value)
        return false;
    cursor = end;
    return true;
}

bool readUnsigned(const char*& cursor, const char* key, uint32_t& out)
{
    const char* value = cursor ? afterKey(cursor, key) : nullptr;
    if (!value)
        return false;
    char* end = nullptr;
    // strtoul accepts a minus sign and wraps: "id=-1" becomes 4294967295, a code that
    // createFontAtlas later skips as too large.
    const unsigned long number = std::strtoul(value, &end, 10);
    if (end == value)
        return false;
    out = static_cast<uint32_t>(number);
    cursor = end;
    return true;
}

bool readFloat(const char*& cursor, const char* key, float& out)
{
    const char* value = cursor ? afterKey(cursor, key) : nullptr;
    if (!value)
        return false;
    char* end = nullptr;
    out = std::strtof(value, &end);
    // Besides text that is no number, this refuses "inf", "nan" and values too large for a float,
    // so glyph rectangles stay finite.
    if (end == value || !std::isfinite(out))
        return false;
    cursor = end;
    return true;
}

bool readInt(const char*& cursor, const char* key, int& out)
{
    long number = 0;
    if (!readLong(cursor, key, number))
        return false;
    out = static_cast<int>(number);
    return true;
}

bool readShort(const char*& cursor, const char* key, int16_t& out)
{
    long number = 0;
    if (!readLong(cursor, key, number))
        return false;
    out = static_cast<int16_t>(number);
    return true;
}

// Font sizes are stored negative by generators that matched the cell height rather than the em: the size is the
// magnitude either way.
int sizeMagnitude(long size)
{
    // The range is tested before negating, because the negative of the smallest long does not fit
    // a long. -32 gives 32, and -2147483648 gives INT_MAX.
    if (size < 0)
        return size < -static_cast<long>(INT_MAX) ? INT_MAX : static_cast<int>(-size);
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// ---- Section: binary helpers

uint16_t readU16(const unsigned char* p)
{
    // Putting the value together from bytes works at any alignment and on any host byte order: the
    // bytes 0x20 0x01 give 0x0120, which is 288.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int16_t readS16(const unsigned char* p)
{
    // The same 16 bits read as two's complement: 0xFFFE becomes -2.
    return static_cast<int16_t>(readU16(p));
}

uint32_t readU32(const unsigned char* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

// ---- Section: BMFontConfiguration

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (!configuration)
        return nullptr;
    // On failure the object is not yet in the autorelease pool, so it is deleted directly.
    if (!configuration->initWithFNTfile(fntFile)) {
        delete configuration;
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::~BMFontConfiguration() = default;

bool BMFontConfiguration::initWithFNTfile(const std::string& fntFile)
{
    // Everything is cleared first, so a second call on the same object cannot mix two files.
    m_characterSet.reset();
    m_fontDefDictionary.clear();
    m_kerningDictionary.clear();
    m_commonHeight = 0;
    m_padding = BMFontPadding();
    m_atlasName.clear();
    m_fontSize = 0;
    const Data data = FileUtils::getInstance()->getDataFromFile(fntFile);
    if (data.isNull() || data.getSize() == 0) {
        log("BMFontConfiguration: cannot read \"%s\" (missing or empty)", fntFile.c_str());
        FileUtils* files = FileUtils::getInstance();
        // An empty full path means the file was not found, which is reported without a reason; a
        // file that exists but yields no data is reported with one.
        if (files->fullPathForFilename(fntFile).empty())
            reportUnusableFile(fntFile);
        else
            reportUnusableFile(fntFile, "the bitmap-font file is empty or cannot be read");
        return false;
    }
    const auto* bytes = data.getBytes();
    const auto size = static_cast<size_t>(data.getSize());
    if (bytes[0] == 0) {
        log("BMFontConfiguration: \"%s\" starts with a NUL byte", fntFile.c_str());
        return false;
    }
    // Must exist before parsing starts, because both parsers insert into it without a null test.
    m_characterSet = std::make_unique<std::set<uint32_t>>();
    // The first three bytes choose the parser. The size test keeps memcmp within the data, and a
    // shorter file is read as text.
    const bool parsed = size >= 3 && std::memcmp(bytes, "BMF", 3) == 0
                            ? parseBinaryConfigFile(bytes, size, fntFile)
                            : parseConfigFile(std::string(reinterpret_cast<const char*>(bytes), size), fntFile);
    if (!parsed) {
        // The dictionaries may hold entries read before the error; a null character set makes
        // createFontAtlas refuse such a configuration.
        m_characterSet.reset();
        return false;
    }
    return true;
}

bool BMFontConfiguration::parseConfigFile(const std::string& data, const std::string& fntFile)
{
    size_t start = 0;
    int lineNumber = 0;
    // Only lines ended by "\n" are read: text after the last one is not part of the file.
    for (size_t end = data.find('\n'); end != std::string::npos; start = end + 1, end = data.find('\n', start)) {
        ++lineNumber;
        // Checked before the line is copied, so an overlong line is never duplicated in memory.
        if (end - start > kMaxLineLength) {
            log("BMFontConfiguration: \"%s\" line %d is longer than %zu characters", fntFile.c_str(), lineNumber,
                kMaxLineLength);
            return false;
        }
        // A bounded copy: the line ends at its first NUL, as a C line buffer would.
        const std::string line = data.substr(start, end - start);
        const char* text = line.c_str();
        bool ok = true;
        // The order of these tests matters: "chars c" has to come before "char", or the count line
        // would be parsed as a glyph and fail for want of "id=". Lines that match no prefix, such
        // as a kerning count, are ignored, while one malformed known line rejects the whole file.
        if (startsWith(text, "info face"))
            ok = parseInfoArguments(text);
        else if (startsWith(text, "common lineHeight")) {
            const char* cursor = text;
            ok = readInt(cursor, "lineHeight=", m_commonHeight);
        } else if (startsWith(text, "page id"))
            ok = parseImageFileName(text, fntFile);
        else if (startsWith(text, "chars c"))
            continue;
        else if (startsWith(text, "char"))
            ok = parseCharacterDefinition(text);
        else if (startsWith(text, "kerning first"))
            ok = parseKerningEntry(text);
        if (!ok) {
            log("BMFontConfiguration: \"%s\" line %d is malformed: %s", fntFile.c_str(), lineNumber, text);
            return false;
        }
    }
    return true;
}

bool BMFontConfiguration::parseInfoArguments(const char* line)
{
    // Both values are optional: a line without them keeps the defaults.
    const char* cursor = line;
    long size = 0;
    if (readLong(cursor, "size=", size))
        m_fontSize = sizeMagnitude(size);
    // Starts again from the beginning of the line, so padding is found whether it stands before or
    // after the size.
    cursor = line;
    long values[4] = {};
    // Without a first number the padding counts as absent. Once there is one, three more must
    // follow, each right behind a comma: "padding=1,2,3,4" sets top 1, right 2, bottom 3 and left
    // 4, while "padding=1,2" fails the line. The members are assigned only after all four are
    // read.
    if (!readLong(cursor, "padding=", values[0]))
        return true;
    for (int i = 1; i < 4; ++i) {
        if (*cursor != ',')
            return false;
        const char* value = cursor + 1;
        char* end = nullptr;
        values[i] = std::strtol(value, &end, 10);
        if (end == value)
            return false;
        cursor = end;
    }
    m_padding.top = static_cast<int>(values[0]);
    m_padding.right = static_cast<int>(values[1]);
    m_padding.bottom = static_cast<int>(values[2]);
    m_padding.left = static_cast<int>(values[3]);
    return true;
}

bool BMFontConfiguration::parseImageFileName(const char* line, const std::string& fntFile)
{
    const char* cursor = line;
    int pageId = 0;
    // The page number has to be present, but its value is not kept; a later page line replaces the
    // image name.
    if (!readInt(cursor, "page id=", pageId))
        return false;
    // The name is whatever lies between the next two double quotes, so it may contain spaces. A
    // missing quote or an empty name fails the line.
    const char* open = std::strchr(cursor, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close || close == open + 1)
        return false;
    const auto length = static_cast<size_t>(close - open - 1);
    if (length > kMaxPageNameLength) {
        log("BMFontConfiguration: page name in \"%s\" is longer than %zu characters", fntFile.c_str(),
            kMaxPageNameLength);
        return false;
    }
    return setAtlasFromPageName(std::string(open + 1, length), fntFile);
}

bool BMFontConfiguration::setAtlasFromPageName(const std::string& pageName, const std::string& fntFile)
{
    // A font names its image next to itself; a name climbing out of that folder could read any file.
    if (!staysInsideFolder(pageName)) {
        log("BMFontConfiguration: \"%s\" names the image \"%s\" outside its folder", fntFile.c_str(),
            pageName.c_str());
        return false;
    }
    m_atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(pageName, fntFile);
    return true;
}

bool BMFontConfiguration::parseCharacterDefinition(const char* line)
{
    CharacterDefinition definition;
    const char* cursor = line;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // The chain relies on left-to-right evaluation: each read starts where the previous one
    // stopped, so the keys must appear in this order. Other keys in between are passed over.
    if (!readUnsigned(cursor, "id=", definition.charID) || !readFloat(cursor, "x=", x) ||
        !readFloat(cursor, "y=", y) || !readFloat(cursor, "width=", width) || !readFloat(cursor, "height=", height) ||
        !readShort(cursor, "xoffset=", definition.xOffset) || !readShort(cursor, "yoffset=", definition.yOffset) ||
        !readShort(cursor, "xadvance=", definition.xAdvance))
        return false;
    definition.rect = Rect(x, y, width, height);
    // Reached only when all eight values were read, so a malformed line stores nothing. A repeated
    // id replaces the earlier glyph.
    m_fontDefDictionary[static_cast<int>(definition.charID)] = definition;
    m_characterSet->insert(definition.charID);
    return true;
}

bool BMFontConfiguration::parseKerningEntry(const char* line)
{
    const char* cursor = line;
    int first = 0;
    int second = 0;
    int amount = 0;
    if (!readInt(cursor, "first=", first) || !readInt(cursor, "second=", second) ||
        !readInt(cursor, "amount=", amount))
        return false;
    // The key takes the left character first, in the same order as the binary parser and the
    // lookup in getHorizontalKerning.
    m_kerningDictionary[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
    return true;
}

// Binary form: "BMF", a version byte (not looked at), then blocks of one type byte, a 32-bit little-endian size
// and that many content bytes, up to the end of the data. Types: 1 info, 2 common, 3 pages, 4 chars (20-byte
// records), 5 kerning pairs (10-byte records); others are skipped.
bool BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, size_t size, const std::string& fntFile)
{
    if (size < 4) {
        log("BMFontConfiguration: \"%s\" is cut before its version byte", fntFile.c_str());
        return false;
    }
    // Skips the three signature bytes and the version byte.
    size_t offset = 4;
    while (offset < size) {
        // Written as a subtraction, which cannot wrap because offset is below size here. The five
        // bytes are the type and the 32-bit size.
        if (size - offset < 5) {
            log("BMFontConfiguration: \"%s\" is cut inside a block header at byte %zu", fntFile.c_str(), offset);
            return false;
        }
        const unsigned char type = data[offset];
        const uint32_t blockSize = readU32(data + offset + 1);
        offset += 5;
        // Comparing with what remains avoids a sum that could overflow. In a 30-byte file whose
        // first header ends at byte 9, 21 bytes are left, so a block size of 22 is refused. After
        // this test, reads need checking only against blockSize.
        if (blockSize > size - offset) {
            log("BMFontConfiguration: block %u of \"%s\" runs past the data (%u bytes at byte %zu of %zu)",
                static_cast<unsigned>(type), fntFile.c_str(), blockSize, offset, size);
            return false;
        }
        const unsigned char* block = data + offset;
        switch (type) {
        case 1:
            // The last byte read below is at index 10, hence at least 11 bytes. Text after the
            // fixed fields is not read.
            if (blockSize < 11) {
                log("BMFontConfiguration: info block of \"%s\" is too short (%u bytes)", fntFile.c_str(), blockSize);
                return false;
            }
            // Signed in the format, like the text form's size.
            m_fontSize = sizeMagnitude(readS16(block));
            m_padding.top = block[7];
            m_padding.right = block[8];
            m_padding.bottom = block[9];
            m_padding.left = block[10];
            break;
        case 2:
            if (blockSize < 2) {
                log("BMFontConfiguration: common block of \"%s\" is too short (%u bytes)", fntFile.c_str(), blockSize);
                return false;
            }
            m_commonHeight = readU16(block);
            break;
        case 3: {
            // The search is limited to the block, so a name without a terminator is refused
            // instead of running into the next block. Only the first name is used.
            const void* nul = std::memchr(block, 0, blockSize);
            if (!nul || nul == block) {
                log("BMFontConfiguration: pages block of \"%s\" holds no terminated name", fntFile.c_str());
                return false;
            }
            const auto length = static_cast<size_t>(static_cast<const unsigned char*>(nul) - block);
            if (length > kMaxPageNameLength) {
                log("BMFontConfiguration: page name in \"%s\" is longer than %zu characters", fntFile.c_str(),
                    kMaxPageNameLength);
                return false;
            }
            if (!setAtlasFromPageName(std::string(reinterpret_cast<const char*>(block), length), fntFile))
                return false;
            break;
        }
        case 4:
            // The division drops an incomplete record at the end: 50 bytes hold two records, and
            // the last 10 bytes are ignored.
            for (uint32_t record = 0; record < blockSize / 20; ++record) {
                const unsigned char* p = block + record * 20;
                CharacterDefinition definition;
                definition.charID = readU32(p);
                // Position and size are unsigned 16-bit values, whereas the offsets and the
                // advance below are signed. The last two bytes of the record are not read.
                definition.rect = Rect(readU16(p + 4), readU16(p + 6), readU16(p + 8), readU16(p + 10));
                definition.xOffset = readS16(p + 12);
                definition.yOffset = readS16(p + 14);
                definition.xAdvance = readS16(p + 16);
                m_fontDefDictionary[static_cast<int>(definition.charID)] = definition;
                m_characterSet->insert(definition.charID);
            }
            break;
        case 5:
            for (uint32_t record = 0; record < blockSize / 10; ++record) {
                const unsigned char* p = block + record * 10;
                // Two 32-bit character codes, then a signed 16-bit amount; a repeated pair keeps
                // the last amount.
                m_kerningDictionary[kerningKey(readU32(p), readU32(p + 4))] = readS16(p + 8);
            }
            break;
        default:
            break;
        }
        // Advances by the declared size, not by what was read, so unknown blocks and unread tails
        // are stepped over. An empty block still moved the offset by its header, so the loop
        // always ends.
        offset += blockSize;
    }
    return true;
}

std::string BMFontConfiguration::getDescription() const
{
    // Large enough for the fixed text and two ints of any length. The image path has no such limit
    // and is therefore appended as a string.
    char text[96];
    std::snprintf(text, sizeof text, "<BMFontConfiguration | Glyphs:%d Kernings:%d | Image = ",
                  static_cast<int>(m_fontDefDictionary.size()), static_cast<int>(m_kerningDictionary.size()));
    return text + m_atlasName + ">";
}

BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile)
{
    if (!s_configurations)
        s_configurations = new Map<std::string, BMFontConfiguration*>();
    // The name is compared as given, so two spellings of one path are parsed and kept separately.
    if (BMFontConfiguration* cached = s_configurations->at(fntFile))
        return cached;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    // Failures are not remembered: the next request for that name reads the file again.
    if (configuration)
        s_configurations->insert(fntFile, configuration);
    return configuration;
}

// ---- Section: FontFNT

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = loadBMFontConfiguration(fntFilePath);
    if (!configuration)
        return nullptr;
    // The result is only tested, so that a font whose image cannot be loaded is refused here and
    // not first when its atlas is made.
    if (!Director::getInstance()->getTextureCache()->addImage(configuration->getAtlasName())) {
        log("FontFNT: cannot load the image \"%s\" of \"%s\"", configuration->getAtlasName().c_str(),
            fntFilePath.c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (font)
        font->autorelease();
    return font;
}

// The offset arrives in pixels and is divided by the content scale factor to match the glyph
// rectangles: at scale 2, (10, 20) becomes (5, 10). The font size starts as the configuration's
// own, which makes the factor in createFontAtlas 1 until it is changed.
FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : m_configuration(configuration), m_imageOffset(imageOffset / contentScaleFactor()),
      m_fontSize(static_cast<float>(configuration->getFontSize()))
{
    // The font's own reference, given back in the destructor; it must not depend on
    // s_configurations, which purgeCachedData can delete while fonts are alive.
    m_configuration->retain();
}

FontFNT::~FontFNT()
{
    m_configuration->release();
}

void FontFNT::purgeCachedData()
{
    // Deleting null does nothing, so repeated purges are fine. The pointer must be cleared
    // afterwards, since loadBMFontConfiguration creates a new map only when it is null.
    delete s_configurations;
    s_configurations = nullptr;
}

int FontFNT::getOriginalFontSize() const
{
    return m_configuration->getFontSize();
}

FontAtlas* FontFNT::createFontAtlas()
{
    const std::set<uint32_t>* characters = m_configuration->getCharacterSet();
    // Without glyphs or a line height there is nothing to lay out, so null is returned before an
    // atlas is allocated.
    if (m_configuration->getFontDefDictionary().empty() || !characters || characters->empty() ||
        m_configuration->getCommonHeight() == 0)
        return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;

    const auto originalSize = static_cast<float>(m_configuration->getFontSize());
    // An unknown original size of 0 gives a factor of 1 instead of a division by zero. With an
    // original size of 32, a font size of 48 and a common height of 40, the factor is 1.5 and the
    // line height 60. The glyph values below do not use the factor.
    const float factor =
        std::fabs(m_fontSize - originalSize) < FLT_EPSILON || originalSize == 0.0f ? 1.0f : m_fontSize / originalSize;
    atlas->setLineHeight(static_cast<float>(m_configuration->getCommonHeight()) * factor);

    const float scale = contentScaleFactor();
    for (const auto& entry : m_configuration->getFontDefDictionary()) {
        const CharacterDefinition& character = entry.second;
        // The atlas is keyed by 16-bit codes.
        if (character.charID > 65535)
            continue;
        // From image pixels to scaled units. At scale 2 a glyph at x = 64 moves to 32, and an
        // image offset of 10 pixels, already stored as 5, puts its u at 37.
        const Rect rect(character.rect.origin.x / scale, character.rect.origin.y / scale,
                        character.rect.size.width / scale, character.rect.size.height / scale);
        LetterDefinition letter;
        letter.u = rect.origin.x + m_imageOffset.x;
        letter.v = rect.origin.y + m_imageOffset.y;
        letter.width = rect.size.width;
        letter.height = rect.size.height;
        // Offsets and advance keep the file's numbers, without the scale applied to the rectangle.
        letter.offsetX = character.xOffset;
        letter.offsetY = character.yOffset;
        letter.pageIndex = 0;
        // Set even for a glyph with an empty rectangle, such as a space, whose advance still
        // matters.
        letter.valid = true;
        letter.xAdvance = character.xAdvance;
        atlas->addLetterDefinition(static_cast<char32_t>(character.charID), letter);
    }

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(m_configuration->getAtlasName());
    if (!texture) {
        // The new atlas is still owned here, so its reference has to be given back before
        // returning null.
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

// Entry i holds the adjustment between characters i - 1 and i. For "AVA" with only the pair A, V
// listed as -2, the result is 0, -2, 0.
std::unique_ptr<int[]> FontFNT::getHorizontalKerning(const std::u32string& text, int& outCount) const
{
    outCount = static_cast<int>(text.size());
    if (text.empty())
        return nullptr;
    std::unique_ptr<int[]> kernings(new (std::nothrow) int[text.size()]);
    if (!kernings)
        return nullptr;
    const auto& pairs = m_configuration->getKerningDictionary();
    // The first character has no left neighbour; the empty text has already returned, so this
    // element exists.
    kernings[0] = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const auto pair = pairs.find(BMFontConfiguration::kerningKey(static_cast<uint32_t>(text[i - 1]),
                                                                     static_cast<uint32_t>(text[i])));
        kernings[i] = pair == pairs.end() ? 0 : pair->second;
    }
    return kernings;
}

} // namespace gx
