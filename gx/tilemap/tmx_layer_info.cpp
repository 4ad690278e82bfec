/*
 * Counts a layer's cells under the kMaxCells limit and manages its GID array, which is freed here
 * only while m_ownTiles is set.
 */
#include "gx/tilemap/tmx_layer_info.h"

#include "gx/base/memory_pool.h"

#include <cmath>

namespace gx {

bool TMXLayerInfo::cellCount(const Size& layerSize, uint32_t* outCount)
{
    *outCount = 0;
    const double width = std::floor(layerSize.width);
    const double height = std::floor(layerSize.height);
    // The negated tests also reject NaN. 2048 × 2048 equals the limit and passes; 2049 × 2048 does
    // not.
    if (!(width >= 0.0) || !(height >= 0.0) || width * height > static_cast<double>(kMaxCells))
        return false;
    *outCount = static_cast<uint32_t>(width * height);
    return true;
}

TMXLayerInfo::TMXLayerInfo() = default;

TMXLayerInfo::~TMXLayerInfo()
{
    if (m_ownTiles)
        MemoryPool::free(m_tiles);
    m_tiles = nullptr;
}

void TMXLayerInfo::adoptTiles(uint32_t* tiles)
{
    if (m_ownTiles && m_tiles != tiles)
        MemoryPool::free(m_tiles);
    m_tiles = tiles;
    m_ownTiles = true;
}

} // namespace gx
