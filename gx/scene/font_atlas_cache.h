#pragma once
// gx::FontAtlasCache: the process-wide cache of glyph atlases, one per font configuration.

namespace gx {

/** Glyph atlases shared by labels of the same font. */
class FontAtlasCache
{
public:
    /** Releases the atlases that only the cache holds. */
    static void purgeCachedData();
};

} // namespace gx
