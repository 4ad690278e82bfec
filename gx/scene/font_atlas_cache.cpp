#include "gx/scene/font_atlas_cache.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/math/vec2.h"
#include "gx/base/cache_purges.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_char_map.h"
#include "gx/scene/font_fnt.h"
#include "gx/scene/font_free_type.h"
#include "gx/scene/ttf_config.h"

#include <cstdio>
#include <unordered_map>
#include <utility>

namespace gx {

namespace {

using AtlasMap = std::unordered_map<std::string, FontAtlas*>;

AtlasMap& atlasMap()
{
    // Never destroyed: at exit the atlases are left to the process, as labels may still point at them.
    static auto* atlases = new AtlasMap();
    return *atlases;
}

CachePurges& atlasPurges()
{
    static auto* purges = new CachePurges();
    return *purges;
}

// Keys hold the whole resolved name: cut keys would let two fonts share one atlas.
std::string ttfKey(const TTFConfig& config, const std::string& resolvedName, bool useDistanceField)
{
    char numbers[96];
    std::snprintf(numbers, sizeof(numbers), "%s%.2f %d ", useDistanceField ? "df " : "",
                  static_cast<double>(config.fontSize), config.outlineSize);
    return numbers + resolvedName;
}

// The cached atlas of the key, or the one the font makes (stored); null when the font or its atlas cannot be made.
template <typename MakeFont>
FontAtlas* cachedOrMade(const std::string& key, MakeFont makeFont)
{
    AtlasMap& atlases = atlasMap();
    const auto cached = atlases.find(key);
    if (cached != atlases.end())
        return atlasPurges().asked(cached->second);
    Font* font = makeFont();
    if (!font)
        return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (!atlas)
        return nullptr;
    atlases.emplace(key, atlas);
    return atlas;
}

// Bytes of a page as the reports count them: unsigned 32-bit arithmetic.
uint32_t pageBytes(const Texture2D& texture)
{
    return texture.getBitsPerPixelForFormat() * static_cast<uint32_t>(texture.getPixelsWide()) *
           static_cast<uint32_t>(texture.getPixelsHigh()) / 8u;
}

// Appends one formatted line of at most 4095 characters.
template <typename... Args>
void appendLine(std::string& report, const char* format, Args... args)
{
    char line[4096] = {};
    std::snprintf(line, sizeof(line), format, args...);
    report += line;
}

} // namespace

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config)
{
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    const std::string resolvedName = FileUtils::getInstance()->getNewFilename(config.fontFilePath);
    return cachedOrMade(ttfKey(config, resolvedName, useDistanceField), [&]() -> Font* {
        return FontFreeType::create(resolvedName, config.fontSize, config.glyphs, config.customGlyphs.c_str(),
                                    useDistanceField, static_cast<float>(config.outlineSize));
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string resolvedName = FileUtils::getInstance()->getNewFilename(fontFileName);
    char numbers[96];
    std::snprintf(numbers, sizeof(numbers), "%.2f %.2f ", static_cast<double>(imageOffset.x),
                  static_cast<double>(imageOffset.y));
    return cachedOrMade(numbers + resolvedName, [&]() -> Font* { return FontFNT::create(resolvedName, imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    return cachedOrMade(plistFile, [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture)
        return nullptr;
    char key[96];
    std::snprintf(key, sizeof(key), "name:%u_%d_%d_%d", static_cast<unsigned>(texture->getName()), itemWidth,
                  itemHeight, startCharMap);
    return cachedOrMade(key,
                        [&]() -> Font* { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    char numbers[96];
    std::snprintf(numbers, sizeof(numbers), "%d %d %d ", itemWidth, itemHeight, startCharMap);
    return cachedOrMade(numbers + charMapFile, [&]() -> Font* {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    AtlasMap& atlases = atlasMap();
    for (auto entry = atlases.begin(); entry != atlases.end(); ++entry) {
        if (entry->second != atlas)
            continue;
        if (atlas->getReferenceCount() == 1)
            atlases.erase(entry);
        atlas->release();
        return true;
    }
    return false;
}

void FontAtlasCache::purgeCachedData()
{
    // Emptied before the purge events go out: labels that ask for a fresh atlas while handling them must find
    // it kept, not dropped with the old entries.
    AtlasMap purged;
    purged.swap(atlasMap());
    for (auto& entry : purged) {
        FontAtlas* atlas = entry.second;
        const unsigned int count = atlas->getReferenceCount();
        atlas->release();
        if (count != 1)
            atlas->purgeTextures();
    }
    // Asked during a turn, labels the turn let go still held their atlases and made fresh ones on the purge's
    // events: once they are destroyed, the atlases only the cache holds go too, of those made by then.
    static const char kKind = 0;
    atlasPurges().repeatAfterTurn(&atlasMap(), &kKind, [](const CachePurges::Purge* purge) {
        return CachePurges::removeOnlyCached(atlasMap(), purge);
    });
}

std::string FontAtlasCache::dumpDebugInfo()
{
    std::string report;
    uint32_t totalBytes = 0;
    long totalTextures = 0;
    unsigned int totalLetters = 0;
    const AtlasMap& atlases = atlasMap();
    for (const auto& entry : atlases) {
        const FontAtlas& atlas = *entry.second;
        uint32_t atlasBytes = 0;
        for (const auto& page : atlas.getTextures()) {
            const Texture2D& texture = *page.second;
            const uint32_t bytes = pageBytes(texture);
            appendLine(report, "%s[%ld] rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                       static_cast<long>(page.first), static_cast<unsigned long>(texture.getReferenceCount()),
                       static_cast<unsigned long>(texture.getName()),
                       static_cast<unsigned long>(texture.getPixelsWide()),
                       static_cast<unsigned long>(texture.getPixelsHigh()),
                       static_cast<long>(texture.getBitsPerPixelForFormat()), static_cast<unsigned long>(bytes / 1024));
            atlasBytes += bytes;
        }
        appendLine(report, "%s textures=%lu letters=%lu => %lu KB\n", entry.first.c_str(),
                   static_cast<unsigned long>(atlas.getTextures().size()),
                   static_cast<unsigned long>(atlas.getLetterDefinitions().size()),
                   static_cast<unsigned long>(atlasBytes / 1024));
        totalBytes += atlasBytes;
        totalTextures += static_cast<long>(atlas.getTextures().size());
        totalLetters += static_cast<unsigned int>(atlas.getLetterDefinitions().size());
    }
    appendLine(report, "FontAtlasCache dumpDebugInfo: %lu fonts %ld textures %u letters, for %lu KB (%.2f MB)\n",
               static_cast<unsigned long>(atlases.size()), totalTextures, totalLetters,
               static_cast<unsigned long>(totalBytes / 1024), static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    return report;
}

float FontAtlasCache::getStatistics()
{
    uint32_t totalBytes = 0;
    for (const auto& entry : atlasMap())
        for (const auto& page : entry.second->getTextures())
            totalBytes += pageBytes(*page.second);
    return static_cast<float>(totalBytes) / (1024.0f * 1024.0f);
}

} // namespace gx
