#pragma once
// gx::TMXLayer: one TMX tile layer drawn as a sprite batch, every non-empty cell a quad of its atlas.

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/value.h"
#include "gx/scene/sprite_batch_node.h"

#include <cstdint>
#include <string>

struct gxCArray;

namespace gx {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTiledMap;
class TMXTilesetInfo;

namespace detail {
struct TmxQuadBudget;
} // namespace detail

/**
 * A tile layer: the GIDs of its cells, one atlas quad per drawn cell and, in atlas order, the ascending keys of
 * the cells those quads show (the atlas index array). A cell becomes a Sprite child (tagged with its key, local
 * z-order its atlas index) only when getTileAt asks for it, and then draws over its own quad; all other quads are
 * written through one reused sprite. getTileAt, setTileGID and removeTileAt keep GIDs, quads, keys and children in
 * step.
 *
 * Cell coordinates are truncated to whole cells; coordinates outside the layer give null, 0 or nothing. One
 * texture atlas holds at most TextureAtlas::kMaxCapacity quads: cells beyond that are logged once and not drawn,
 * and setupTiles stops at the first of them. Set up by a map, the layers also share the map's budget of
 * TMXMapInfo::kMaxMapQuadBytes of quads.
 */
class TMXLayer : public SpriteBatchNode
{
public:
    /** Null when the tileset image does not load or the layer has no tiles. */
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    /** Takes a copy of the layer's GIDs (the description keeps its own), its name, size, opacity and properties. */
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    /** Writes the quads of every non-empty cell; "gx_vertexz" and "gx_alpha_func" properties are read here. */
    void setupTiles();
    /** Frees the GIDs and the keys; the cell operations do nothing afterwards. */
    void releaseMap();

    /** The cell's sprite, made on first request; null for an empty cell. */
    Sprite* getTileAt(const Vec2& tileCoordinate);
    /** The cell's tile id (29 bits); its flip bits go to flags when given. */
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
    void setLayerSize(const Size& size) { m_layerSize = size; }
    /** In pixels. */
    const Size& getMapTileSize() const { return m_mapTileSize; }
    void setMapTileSize(const Size& size) { m_mapTileSize = size; }
    /** Row by row; null after releaseMap. */
    uint32_t* getTiles() const { return m_tiles; }
    /** Adopts a memory-pool block of exactly width × height GIDs (null allowed), freeing the old one. */
    void setTiles(uint32_t* tiles);
    TMXTilesetInfo* getTileSet() const { return m_tileSet; }
    /** Retains the tileset. */
    void setTileSet(TMXTilesetInfo* tileSet);
    int getLayerOrientation() const { return m_layerOrientation; }
    void setLayerOrientation(int orientation) { m_layerOrientation = orientation; }

    /** Does nothing: tile sprites come only from getTileAt. */
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    /** Empties the child's cell, drops its key, then removes it with its quad. */
    void removeChild(Node* child, bool cleanup = true) override;
    /** Does nothing: a tile sprite's local z-order is its atlas index, which only the layer changes. */
    void reorderChild(Node* child, int localZOrder) override;
    /** "<TMXLayer | tag = %d, size = %d,%d>" with the map tile size. */
    std::string getDescription() const override;

protected:
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    /** getPositionAt with the content scale factor given. */
    Vec2 positionAt(const Vec2& tileCoordinate, float scale) const;
    Vec2 getPositionForIsoAt(const Vec2& pos) const;
    Vec2 getPositionForOrthoAt(const Vec2& pos) const;
    Vec2 getPositionForHexAt(const Vec2& pos) const;
    Vec2 getPositionForStaggeredAt(const Vec2& pos) const;
    /** Position z of a cell's sprite: the fixed value, or by row (and column) when automatic. */
    int getVertexZForPos(const Vec2& pos) const;
    void parseInternalProperties();
    /** Position, vertex z, anchor, opacity and the flip bits of gid onto the sprite. */
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    /** The reused sprite showing rect, attached to this layer. */
    Sprite* reusedTileWithRect(const Rect& rect);
    /** The tileset rectangle of gid in points. */
    Rect tileRectInPoints(uint32_t gid, float scale) const;

    /** The quads setupTiles writes, each tile id set up once on a sprite of its own (tmx_layer.cpp). */
    class TileShapes;
    /** Appends the cell's quad and key at the end (setupTiles visits cells in key order); false when the atlas or
     *  the array cannot take it. */
    bool appendTile(TileShapes& shapes, uint32_t gid, const Vec2& cell, int z);
    /** Inserts the cell's quad and key in key order; later sprites move up one atlas index. */
    void insertTileForGID(uint32_t gid, const Vec2& pos);
    /** Rewrites the cell's quad in place (inserting it when the cell has none). */
    void updateTileForGID(uint32_t gid, const Vec2& pos);

    /** The cell's key: x + y × width, or on hexagonal layers staggered along x the cell's place in the order
     *  setupTiles writes a row (one column parity, then the other). */
    int keyForCell(int x, int y) const;
    /** The GID index of the cell a key names. */
    int64_t indexForKey(int key) const;
    /** Whether the coordinate is a cell of the layer with GIDs; its column, row and GID index. */
    bool cellAt(const Vec2& pos, int* outX, int* outY, uint32_t* outIndex) const;
    /** The key's position in the atlas index array, or -1. */
    ssize_t atlasIndexForExistantZ(int z) const;
    /** Where the key would go: the first position holding a greater key. */
    ssize_t atlasIndexForNewZ(int z) const;
    /** Whether the atlas holds all the quads it can; the first time it does, one log line. */
    bool atlasFull();
    /** Inserts a quad and its key at index; false (nothing changed) when the atlas or the array cannot take it. */
    bool insertQuadAndKey(Sprite* tile, ssize_t index, int z);

    std::string m_layerName;
    unsigned char m_opacity = 0;
    int m_vertexZvalue = 0;
    bool m_useAutomaticVertexZ = false;
    Sprite* m_reusedTile = nullptr;
    gxCArray* m_atlasIndexArray = nullptr;
    float m_contentScaleFactor = 1.0f;
    Size m_layerSize;
    Size m_mapTileSize;
    uint32_t* m_tiles = nullptr;
    // Entries of m_tiles: indices are checked against it, whatever the layer size says.
    uint32_t m_tileCount = 0;
    TMXTilesetInfo* m_tileSet = nullptr;
    int m_layerOrientation = 0;
    int m_staggerAxis = 1;
    int m_staggerIndex = 1;
    int m_hexSideLength = 0;
    ValueMap m_properties;
    bool m_loggedFull = false;
    // The map's quad budget while the map sets the layer up; null otherwise.
    detail::TmxQuadBudget* m_buildBudget = nullptr;

private:
    // The map sets its layers up against one budget.
    friend class TMXTiledMap;
};

} // namespace gx
