#pragma once
// gx::TMXTilesetInfo: one tileset of a TMX map (image, tile size, first GID, spacing and margin).

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>

namespace gx {

/** A tileset description; fields are public data. */
class TMXTilesetInfo : public Ref
{
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    /**
     * The pixel rectangle of the GID's tile in the image: tiles run left to right, then down, in columns of
     * int((image width − margin + spacing) / (tile width + spacing)), the margin counted once on the left and top.
     * Sizes that give no whole column put every tile in row 0.
     */
    Rect getRectForGID(uint32_t gid) const;

    std::string m_name;
    /** Never negative. */
    int m_firstGid = 0;
    /** In pixels. */
    Size m_tileSize;
    int m_spacing = 0;
    int m_margin = 0;
    /** Drawing offset of the tiles in pixels. */
    Vec2 m_tileOffset;
    /** The path the image is loaded from. */
    std::string m_sourceImage;
    /** In pixels; zero until a layer stores its texture's size. */
    Size m_imageSize;
    /** The image "source" exactly as the file wrote it. */
    std::string m_originSourceImage;
};

} // namespace gx
