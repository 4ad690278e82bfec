#pragma once
// gx::FontAtlasCache: the process-wide cache of glyph atlases, one per font configuration.

#include <string>

namespace gx {

class FontAtlas;
struct TTFConfig;

/** Glyph atlases shared by the labels of one font configuration. The cache holds one reference on each atlas;
 *  labels retain what it returns and give it back through releaseFontAtlas. */
class FontAtlasCache
{
public:
    /** The atlas of the TrueType configuration, made on the first request; null (nothing cached) when the font
     *  cannot be used. Spellings of one file that resolve to one name share an atlas. */
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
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
