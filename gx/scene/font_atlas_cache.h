#pragma once
// gx::FontAtlasCache: the process-wide cache of glyph atlases, one per font configuration.

#include <string>

namespace gx {

class FontAtlas;
class Texture2D;
struct TTFConfig;
struct Vec2;

/** Glyph atlases shared by the labels of one font configuration. The cache holds one reference on each atlas;
 *  labels retain what it returns and give it back through releaseFontAtlas. */
class FontAtlasCache
{
public:
    /** The atlas of the TrueType configuration, made on the first request; null (nothing cached) when the font
     *  cannot be used. Spellings of one file that resolve to one name share an atlas. */
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    /** The atlas of a .fnt file placed at the image offset (pixels); null (nothing cached) when the file or its
     *  image cannot be used. Spellings that resolve to one name share an atlas. */
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset);
    /** The atlas of a character-map property list, keyed by the name as given; null when it cannot be used. */
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    /** The atlas of a texture cut into items; null when it cannot be used. */
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    /** The atlas of an image file cut into items, keyed by the name as given; null when it cannot be used. */
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    /** Gives a label's atlas back: releases it once, first dropping its key when only the cache held it.
     *  False for null or an atlas the cache does not hold. */
    static bool releaseFontAtlas(FontAtlas* atlas);
    /** Empties the cache: atlases only the cache held are freed, the others are purged so their labels
     *  request fresh ones. */
    static void purgeCachedData();

    /** One line per page and per atlas, then a total (nothing is logged). */
    static std::string dumpDebugInfo();
    /** Megabytes of all page textures of all cached atlases. */
    static float getStatistics();
};

} // namespace gx
