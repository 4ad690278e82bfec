#pragma once
// gx::experimental::TMXLayer: a TMX tile layer drawn from its own vertex and index buffers, visible cells only.

#include "gx/renderer/primitive_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec2.h"
#include "gx/base/value.h"
#include "gx/scene/node.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gx {

class Camera;
class IndexBuffer;
class Primitive;
class Sprite;
class Texture2D;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;
class VertexBuffer;
class VertexData;

namespace detail {
struct TmxQuadBudget;
} // namespace detail

namespace experimental {

class TMXTiledMap;

/**
 * One quad per non-empty cell, written once into a vertex buffer; whenever the view, the transform or the cells
 * change, only the indices of the cells in view are rewritten, grouped by vertex z, and each group is one draw
 * command. A cell becomes a Sprite child (tag = cell index) only when getTileAt asks for it, and leaves the quads.
 *
 * Cell coordinates are truncated to whole cells; coordinates outside the layer give null, 0 or nothing. Layers of
 * more than 16384 drawn cells use 32-bit indices where the GL has them; without them only the first 16384 cells
 * are drawn (logged once). The quads come out of a budget of TMXMapInfo::kMaxMapQuadBytes that the layers of one
 * map share (a layer made alone has its own): cells past it are not drawn (logged once for the map).
 */
class TMXLayer : public Node
{
public:
    /** Null without a tileset, without tiles, or when the tileset image does not load. */
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    ~TMXLayer() override;

    /** Takes a copy of the layer's GIDs (the description keeps its own), name, size, opacity and properties. */
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    /** Reads the tileset image size and the "gx_vertexz" and "gx_alpha_func" properties. */
    void setupTiles();

    /** The cell's sprite, made on first request and then the same one; null for an empty cell. */
    Sprite* getTileAt(const Vec2& tileCoordinate);
    /** The cell's tile id (29 bits), also of a cell shown by a sprite; its flip bits go to flags when given. */
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr) const;
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    /** Shows another tile (gid) with flip bits (flags) in the cell; GID 0 empties it. */
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags);
    void removeTileAt(const Vec2& tileCoordinate);
    /** The lower-left corner of the cell in points, in the layer's space. */
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;

    /** A copy of the layer property, or a null value. */
    Value getProperty(const std::string& propertyName) const;
    const ValueMap& getProperties() const { return m_properties; }
    ValueMap& getProperties() { return m_properties; }
    void setProperties(const ValueMap& properties) { m_properties = properties; }

    const std::string& getLayerName() const { return m_layerName; }
    void setLayerName(const std::string& layerName) { m_layerName = layerName; }
    /** In tiles. */
    const Size& getLayerSize() const { return m_layerSize; }
    /** In tiles; the GIDs keep their own count, so a larger size reads no further than they go. */
    void setLayerSize(const Size& size);
    /** In pixels. */
    const Size& getMapTileSize() const { return m_mapTileSize; }
    void setMapTileSize(const Size& size);
    TMXTilesetInfo* getTileSet() const { return m_tileSet; }
    /** Retains the tileset. */
    void setTileSet(TMXTilesetInfo* tileSet);
    int getLayerOrientation() const { return m_layerOrientation; }
    void setLayerOrientation(int orientation);

    /** Positions a sprite on the cell and turns and mirrors it by the flip bits of gid. */
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);

    /** Drops the cell entry of a tile sprite, then removes the child. */
    void removeChild(Node* child, bool cleanup = true) override;
    /** Builds the quads when the cells changed, rewrites the visible indices when the view changed, and queues
     *  one command per vertex z with cells in view. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** "<FastTMXLayer | tag = %d, size = %d,%d>" with the map tile size. */
    std::string getDescription() const override;

    /** Draw commands queued by the last draw. */
    int getCommandCount() const { return m_commandsQueued; }
    /** Indices written by the last rebuild of the visible cells (6 per cell in view). */
    int getVisibleIndexCount() const { return m_visibleIndices; }
    /** Quads built for the cells by the last rebuild, within the map's budget. */
    int getQuadCount() const { return static_cast<int>(m_totalQuads.size()); }

    TMXLayer();

protected:
    /** Quads of one vertex z: the first in index order, how many, and how many are in view. */
    struct ZGroup
    {
        int z = 0;
        int first = 0;
        int quads = 0;
        int visible = 0;
        Primitive* primitive = nullptr;
    };

    /** The cell's index, or -1 outside the layer and its GIDs. */
    int64_t cellIndex(const Vec2& tileCoordinate) const;
    int getVertexZForPos(int x, int y) const;
    void updateTotalQuads();
    bool updateBuffers();
    /** What the camera shows, in world space. */
    static Rect viewRect(Camera* camera, const Size& visible);
    void updateIndexBuffer(const Rect& culling);
    template <typename Index>
    void writeVisibleIndices(std::vector<Index>& indices, int firstRow, int endRow, int firstColumn, int endColumn);
    void updatePrimitives();
    void updateTileToNodeTransform();
    Rect tileRectInPoints(uint32_t gid) const;
    void setCellsChanged();
    void releaseBuffers();

    std::string m_layerName;
    Size m_layerSize;
    Size m_mapTileSize;
    uint32_t* m_tiles = nullptr;
    // Entries of m_tiles: cells are checked against it, whatever the layer size says.
    uint32_t m_tileCount = 0;
    TMXTilesetInfo* m_tileSet = nullptr;
    int m_layerOrientation = 0;
    ValueMap m_properties;
    Texture2D* m_texture = nullptr;
    // Cells shown by sprites: the sprite (retained) and its GID with flip bits.
    std::map<int64_t, std::pair<Sprite*, uint32_t>> m_spriteContainer;
    int m_vertexZvalue = 0;
    bool m_useAutomaticVertexZ = false;
    Mat4 m_tileToNodeTransform;
    bool m_quadsDirty = true;
    // Per cell, its quad or -1; per quad, its cell and its z group.
    std::vector<int> m_tileToQuadIndex;
    std::vector<int> m_quadToCell;
    std::vector<int> m_quadGroup;
    std::vector<V3F_C4B_T2F_Quad> m_totalQuads;
    std::vector<uint16_t> m_indices16;
    std::vector<uint32_t> m_indices32;
    // Ascending vertex z.
    std::vector<ZGroup> m_groups;
    // Reused between frames; a deque keeps queued commands in place while it grows.
    std::deque<PrimitiveCommand> m_renderCommands;
    // One per vertex z ever drawn, retained.
    std::map<int, Primitive*> m_primitives;
    bool m_dirty = true;
    VertexBuffer* m_vertexBuffer = nullptr;
    VertexData* m_vertexData = nullptr;
    IndexBuffer* m_indexBuffer = nullptr;
    // Quads the buffers can hold, and whether the indices are 32-bit.
    int m_bufferQuads = 0;
    bool m_wideIndices = false;
    // Quads that get indices: all of them, or 16384 where 16-bit indices must do.
    int m_drawableQuads = 0;
    bool m_loggedIndexLimit = false;
    int m_commandsQueued = 0;
    int m_visibleIndices = 0;
    // The map's budget and what this layer's quads take of it.
    std::shared_ptr<detail::TmxQuadBudget> m_quadBudget;
    int64_t m_quadsTaken = 0;

private:
    // The map hands its layers one budget.
    friend class TMXTiledMap;

    TMXLayer(const TMXLayer&) = delete;
    TMXLayer& operator=(const TMXLayer&) = delete;
};

} // namespace experimental
} // namespace gx
