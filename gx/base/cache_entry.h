#pragma once
// gx::CacheEntry: the mark a cached object carries for its cache's purges.

#include <cstdint>

namespace gx {

/**
 * Base of the objects a cache hands out (textures, sprite frames, program states, glyph atlases): when a cache last
 * handed the object out or added it, as the purges a cache was asked for count it (gx::CachePurges). An object made
 * after a purge was asked is not that purge's to free, wherever it is made.
 */
class CacheEntry
{
protected:
    CacheEntry();
    ~CacheEntry() = default;
    CacheEntry(const CacheEntry&) = delete;
    CacheEntry& operator=(const CacheEntry&) = delete;

private:
    friend class CachePurges;
    // How many purges had been asked when the object was made or last handed out or added while one waited.
    std::uint64_t m_askedAt;
};

} // namespace gx
