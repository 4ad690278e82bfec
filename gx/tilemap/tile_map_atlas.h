#pragma once
// gx::TileMapAtlas: a tile map read from a 24-bit TGA image, each pixel's red byte the tile of its cell.

#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/base/value.h"
#include "gx/scene/atlas_node.h"

#include <string>

namespace gx {

struct tImageTGA;

/**
 * One cell per map pixel, row 0 of the image the lowest row of cells; red 0 is an empty cell, red n draws item n
 * of the tile sheet (items row by row). Green and blue are kept but not drawn. Quads are numbered column by column.
 *
 * Map images must be 24-bit; others are refused at init. Positions are truncated to whole cells; positions outside
 * the image read black and change nothing. After releaseMap the cell operations do nothing.
 */
class TileMapAtlas : public AtlasNode
{
public:
    /** initWithTileFile on a new atlas; null when it fails. Autoreleased. */
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas();
    ~TileMapAtlas() override;

    /** Reads the map image, makes an atlas over the tile sheet with one quad per drawn cell and writes them; false
     *  when the image is missing or not 24-bit, or the sheet does not load. */
    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    /** The map pixel of the cell (red, green, blue). */
    Color3B getTileAt(const Vec2& position) const;
    /** True when the position is a cell of the loaded map image. */
    bool hasTileAt(const Vec2& position) const { return pixelIndex(position) >= 0; }
    /** Replaces the pixel of a drawn cell (red not 0) and redraws its quad; empty cells stay empty. */
    void setTile(const Color3B& tile, const Vec2& position);
    /** Frees the map image. */
    void releaseMap();

    /** Writes the quads of every drawn cell, column by column. */
    void updateAtlasValues() override;

    /** The map image, or null. */
    tImageTGA* getTGAInfo() const { return m_TGAInfo; }

protected:
    /** The pixel index of a position inside the image, or -1. */
    int64_t pixelIndex(const Vec2& position) const;
    /** Writes quad index for the cell at position showing value's tile. */
    void updateAtlasValueAt(const Vec2& position, const Color3B& value, int64_t index);

    // Key "x,y" of a drawn cell → its quad index.
    ValueMap m_posToAtlasIndex;
    int m_itemsToRender = 0;
    tImageTGA* m_TGAInfo = nullptr;
};

} // namespace gx
