#include "gx/tilemap/tmx_tileset_info.h"

#include "gx/tilemap/tmx_layer_info.h"

#include <cmath>

namespace gx {

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const
{
    const uint32_t id = (gid & kTMXFlippedMask) - static_cast<uint32_t>(m_firstGid);
    const float stepX = m_tileSize.width + static_cast<float>(m_spacing);
    const float stepY = m_tileSize.height + static_cast<float>(m_spacing);
    // Sizes from a file can make the quotient anything: only a finite count of at least one column counts.
    const float columnsF =
        stepX > 0.0f ? (m_imageSize.width - static_cast<float>(m_margin) + static_cast<float>(m_spacing)) / stepX
                     : 0.0f;
    uint32_t columns = 0;
    if (std::isfinite(columnsF) && columnsF >= 1.0f)
        columns = columnsF >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(columnsF);
    const uint32_t column = columns ? id % columns : id;
    const uint32_t row = columns ? id / columns : 0;
    return Rect(static_cast<float>(column) * stepX + static_cast<float>(m_margin),
                static_cast<float>(row) * stepY + static_cast<float>(m_margin), m_tileSize.width, m_tileSize.height);
}

} // namespace gx
