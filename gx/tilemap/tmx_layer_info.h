#pragma once
// gx::TMXLayerInfo: one tile layer of a TMX map as read from the file (name, size, GIDs, visibility, properties).

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"

#include <cstdint>
#include <string>

namespace gx {

/**
 * Tile GIDs: the low 29 bits are the tile id (0: no tile), bit 31 flips horizontally, bit 30 vertically, bit 29
 * diagonally (swaps the tile's axes). A layer's GIDs are stored row by row, index x + y × width, y downwards.
 */
constexpr uint32_t kTMXTileHorizontalFlag = 0x80000000u;
constexpr uint32_t kTMXTileVerticalFlag = 0x40000000u;
constexpr uint32_t kTMXTileDiagonalFlag = 0x20000000u;
constexpr uint32_t kTMXFlippedAll = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag;
/** The tile id bits of a GID. */
constexpr uint32_t kTMXFlippedMask = ~kTMXFlippedAll;

/**
 * A layer description. Its layer size is whole tiles, and its GID array is either null or holds exactly
 * width × height entries (the reader pads short data with zeros and drops the excess); layers of more than
 * kMaxCells cells get no array at all. Fields are public data.
 */
class TMXLayerInfo : public Ref
{
public:
    /** Cells a layer may have (2048 × 2048); larger layers are refused by the reader. */
    static constexpr uint32_t kMaxCells = 1u << 22;

    /** width × height of a layer size into outCount; false (0) for a size above kMaxCells. */
    static bool cellCount(const Size& layerSize, uint32_t* outCount);

    TMXLayerInfo();
    /** Frees the GID array when it still owns it. */
    ~TMXLayerInfo() override;

    void setProperties(const ValueMap& properties) { m_properties = properties; }
    ValueMap& getProperties() { return m_properties; }

    /** Replaces the GID array (a memory-pool block of exactly width × height entries, or null), freeing the
     *  old one when owned; the layer owns the new one. */
    void adoptTiles(uint32_t* tiles);

    ValueMap m_properties;
    std::string m_name;
    Size m_layerSize;
    uint32_t* m_tiles = nullptr;
    bool m_visible = true;
    unsigned char m_opacity = 255;
    /** While true the destructor frees the GIDs; a layer node taking them over clears it. */
    bool m_ownTiles = true;
    /** In tiles. */
    Vec2 m_offset;
};

} // namespace gx
