#pragma once
// gx::TiledGrid3D: a grid that cuts the captured texture into tiles with four corners each; gx::TileCorners.

#include "gx/actions/grid_base.h"
#include "gx/base/math/vec3.h"

#include <cstdint>

namespace gx {

/** One tile's corners, in the layout of its twelve floats in the vertex array. */
struct TileCorners
{
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};
static_assert(sizeof(TileCorners) == 48, "a tile is twelve packed floats");

/**
 * Tile (i, j), i below the width and j below the height, is tile number i × height + j and owns four consecutive
 * vertices (bottom-left, bottom-right, top-left, top-right) and six indices; tiles move independently.
 */
class TiledGrid3D : public GridBase
{
public:
    /** Over a window-sized texture; autoreleased, or null. */
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    /** Largest number of tiles: four 16-bit-indexed vertices each. */
    static constexpr int kMaxTiles = kMaxVertices / 4;

    ~TiledGrid3D() override;

    /** The tile's corners before any effect; all zero for a tile outside the grid. */
    TileCorners getOriginalTileQuad(const Vec2& pos) const;
    /** The corners drawn for the tile; all zero for a tile outside the grid. */
    TileCorners getTileQuad(const Vec2& pos) const;
    /** Sets the corners drawn for the tile; a tile outside the grid is ignored. */
    void setTileQuad(const Vec2& pos, const TileCorners& corners);

    /** Draws the tiles and counts one draw and its vertices in the renderer's statistics. */
    void blit() override;
    /** With a positive reuse count: the drawn tiles become the base tiles and the count drops by one. */
    void reuse() override;
    void calculateVertexPoints() override;

    /** A grid without tiles or texture until initWithSize; scripts' new() makes one. */
    TiledGrid3D() = default;

protected:

    /** First float of the tile in the vertex arrays, or -1 outside the grid the arrays were built for. */
    int tileOffset(const Vec2& pos) const;
    void freeArrays();

    float* m_texCoordinates = nullptr;
    float* m_vertices = nullptr;
    float* m_originalVertices = nullptr;
    uint16_t* m_indices = nullptr;
    // Cells the arrays were built for; the grid size may change later without a rebuild.
    int m_meshWidth = 0;
    int m_meshHeight = 0;

private:
    TiledGrid3D(const TiledGrid3D&) = delete;
    TiledGrid3D& operator=(const TiledGrid3D&) = delete;
};

} // namespace gx
