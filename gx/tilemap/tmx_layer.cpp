/*
 * Draws one layer of a tile map as a single batch, one quad per drawn cell, over the texture of
 * its tileset. Init copies the GIDs and the map's geometry; setupTiles then walks the cells and
 * appends their quads through TileShapes. Three stores must stay in step: m_tiles holds the GID of
 * each cell, m_atlasIndexArray the cell keys in ascending order, and the texture atlas the quads,
 * key i belonging to quad i. Edits find a quad by binary search over the keys and, when a quad is
 * inserted or removed, renumber the sprites that getTileAt has handed out.
 */
#include "gx/tilemap/tmx_layer.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/create_ref.h"
#include "gx/base/gx_array.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_quad_shape.h"
#include "gx/tilemap/internal/tmx_layer_common.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tileset_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace gx {
namespace {

// The array's slots have pointer type but carry the integer keys themselves, cast on the way in.
// They point to nothing and must not be followed.
int32_t keyAt(const gxCArray* keys, int64_t index)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(keys->arr[index]));
}

// The one layout in which a cell's key differs from its index in m_tiles; everywhere else the two
// are equal.
bool isHexStaggeredX(int orientation, int staggerAxis)
{
    return orientation == kTMXOrientationHex && staggerAxis == kTMXStaggerAxisX;
}

} // namespace

// ---- Section: creation

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return detail::finishCreate(new (std::nothrow) TMXLayer(), &TMXLayer::initWithTilesetInfo, tilesetInfo,
                                layerInfo, mapInfo);
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer()
{
    if (m_tileSet)
        m_tileSet->release();
    if (m_reusedTile) {
        // It may outlive this layer (an autorelease pool still holds it): it must not point back here.
        m_reusedTile->setBatchNode(nullptr);
        m_reusedTile->release();
    }
    releaseMap();
}

// Only prepares the layer and makes no quads: setupTiles does that later from the members set
// here. The layer info is read but not changed.
bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    if (!tilesetInfo || !layerInfo || !mapInfo)
        return false;
    uint32_t count = 0;
    Texture2D* texture = detail::tmxLayerTexture(*tilesetInfo, *layerInfo, &count);
    if (!texture)
        return false;
    const Size& size = layerInfo->m_layerSize;
    // Room for the tiles setupTiles will set up, at once (growing by a third at a time copies them again and again),
    // never for more cells than hold one nor for more than the atlas and the map's budget take: a map of many large,
    // nearly empty layers, or of more full layers than its budget holds, would otherwise reserve the atlas's limit
    // for each. The atlas grows as cells are set later.
    int64_t room = TextureAtlas::kMaxCapacity;
    if (m_buildBudget)
        room = std::min(room, std::max<int64_t>(m_buildBudget->quadsLeft, 0));
    const auto firstGid = static_cast<uint32_t>(std::max(tilesetInfo->m_firstGid, 0));
    int64_t drawn = 0;
    // Uses the test of setupTiles: flip bits are masked off, and empty cells or ids below the
    // tileset take no quad. Counting stops as soon as the room is used up.
    for (uint32_t i = 0; i < count && drawn < room; ++i) {
        const uint32_t id = layerInfo->m_tiles[i] & kTMXFlippedMask;
        if (id != 0 && id >= firstGid)
            ++drawn;
    }
    // The extra one means that a layer without drawn tiles still asks for room for one quad.
    if (!SpriteBatchNode::initWithTexture(texture, static_cast<ssize_t>(drawn) + 1))
        return false;
    // A copy of our own: the description keeps its array, so any number of layers may be made from it.
    auto* tiles = static_cast<uint32_t*>(MemoryPool::allocate(static_cast<size_t>(count) * sizeof(uint32_t)));
    m_atlasIndexArray = gxCArrayNew(std::min<int64_t>(count, TextureAtlas::kMaxCapacity));
    if (!tiles || !m_atlasIndexArray) {
        // Either allocation may have succeeded. The key array is a member already and goes with
        // releaseMap, but the GID copy is still local and has to be freed here.
        MemoryPool::free(tiles);
        log("TMXLayer: no memory for layer \"%s\"", layerInfo->m_name.c_str());
        return false;
    }
    std::memcpy(tiles, layerInfo->m_tiles, static_cast<size_t>(count) * sizeof(uint32_t));
    m_tiles = tiles;
    m_tileCount = count;

    m_layerName = layerInfo->m_name;
    m_layerSize = size;
    m_opacity = layerInfo->m_opacity;
    m_properties = layerInfo->getProperties();
    m_contentScaleFactor = Director::getInstance()->getContentScaleFactor();
    setTileSet(tilesetInfo);
    m_mapTileSize = mapInfo->getTileSize();
    m_layerOrientation = mapInfo->getOrientation();
    m_staggerAxis = mapInfo->getStaggerAxis();
    m_staggerIndex = mapInfo->getStaggerIndex();
    m_hexSideLength = mapInfo->getHexSideLength();

    // A content scale of 0 or less is taken as 1, so the divisions below stay defined.
    const float scale = m_contentScaleFactor > 0.0f ? m_contentScaleFactor : 1.0f;
    // Reads the orientation, tile size, stagger and side length members, so it has to come after
    // they are set.
    const Vec2 offset = calculateLayerOffset(layerInfo->m_offset);
    setPosition(Vec2(offset.x / scale, offset.y / scale));

    const float tileWidth = m_mapTileSize.width;
    const float tileHeight = m_mapTileSize.height;
    const float width = m_layerSize.width;
    const float height = m_layerSize.height;
    Size pixels(width * tileWidth, height * tileHeight);
    if (m_layerOrientation == kTMXOrientationHex) {
        const auto side = static_cast<float>(m_hexSideLength);
        // Whole pairs of rows or columns; the remainder of one is added separately below.
        const auto halfHeight = static_cast<float>(static_cast<int>(height / 2));
        const auto halfWidth = static_cast<float>(static_cast<int>(width / 2));
        // Shifted rows stick out by half a tile, hence the 0.5. Two rows take a tile height plus a
        // side, and an odd last row a full tile height: 10 by 5 cells with tiles of 32 by 32 and
        // side 16 give 10.5 * 32 = 336 wide and 48 * 2 + 32 = 128 high.
        if (m_staggerAxis == kTMXStaggerAxisY)
            pixels =
                Size((width + 0.5f) * tileWidth,
                     (tileHeight + side) * halfHeight + tileHeight * static_cast<float>(static_cast<int>(height) % 2));
        else
            pixels = Size((tileWidth + side) * halfWidth + tileWidth * static_cast<float>(static_cast<int>(width) % 2),
                          (height + 0.5f) * tileHeight);
    }
    setContentSize(Size(pixels.width / scale, pixels.height / scale));
    // Defaults that hold until setupTiles reads the layer's properties.
    m_useAutomaticVertexZ = false;
    m_vertexZvalue = 0;
    return true;
}

// Quads and sprites stay as they are. Without the arrays cellAt refuses every position and
// setupTiles returns at once, so cell edits do nothing afterwards.
void TMXLayer::releaseMap()
{
    MemoryPool::free(m_tiles);
    m_tiles = nullptr;
    m_tileCount = 0;
    gxCArrayFree(m_atlasIndexArray);
    m_atlasIndexArray = nullptr;
}

// The layer takes ownership: the array is later given to MemoryPool::free, so it must come from
// that pool and hold as many cells as m_layerSize says. Passing the present array again only
// recounts it. No quad is changed.
void TMXLayer::setTiles(uint32_t* tiles)
{
    if (tiles != m_tiles)
        MemoryPool::free(m_tiles);
    m_tiles = tiles;
    m_tileCount = 0;
    if (tiles)
        TMXLayerInfo::cellCount(m_layerSize, &m_tileCount);
}

// The layer keeps a reference of its own, given back in the destructor; setting the same tileset
// again changes nothing.
void TMXLayer::setTileSet(TMXTilesetInfo* tileSet)
{
    if (tileSet == m_tileSet)
        return;
    detail::setRetained(m_tileSet, tileSet);
}

// ---- Section: tile shapes

/**
 * Each tile id (with its flip bits) is set up once on a sprite of its own, as setTileGID sets up the reused one; a
 * cell then places that sprite's quad at its position, bit for bit the quad the sprite writes there.
 */
class TMXLayer::TileShapes
{
public:
    explicit TileShapes(TMXLayer* layer);
    ~TileShapes();
    TileShapes(const TileShapes&) = delete;
    TileShapes& operator=(const TileShapes&) = delete;

    /** Writes the quad of gid at the cell. */
    void writeQuad(uint32_t gid, const Vec2& cell, V3F_C4B_T2F_Quad& out);

private:
    // The part of a tile that is the same in each cell; position and vertex z are added by
    // writeQuad.
    struct Shape
    {
        SpriteQuadShape quad;
        bool turned = false; // a diagonal flip places the sprite by its centre
        float halfWidth = 0.0f;
        float halfHeight = 0.0f;
    };
    Shape shapeOf(uint32_t gid);

    TMXLayer* m_layer;
    // Read once per build, so placing a cell needs no call to the Director.
    const float m_scale;
    // Not retained, so a TileShapes must not outlive the call that made it.
    Sprite* m_sprite = nullptr;
    // Keyed by the GID with its flip bits, since each flip gives a different quad. An
    // unordered_map leaves its elements in place when it grows, which is what lets m_last point
    // into it.
    std::unordered_map<uint32_t, Shape> m_shapes;
    const Shape* m_last = nullptr;
    // Means something only while m_last is not null.
    uint32_t m_lastGid = 0;
};

TMXLayer::TileShapes::TileShapes(TMXLayer* layer)
    : m_layer(layer), m_scale(Director::getInstance()->getContentScaleFactor())
{
}

TMXLayer::TileShapes::~TileShapes()
{
    // Only its quads were wanted: it leaves without a trace in the layer.
    if (m_sprite)
        m_sprite->setBatchNode(nullptr);
}

void TMXLayer::TileShapes::writeQuad(uint32_t gid, const Vec2& cell, V3F_C4B_T2F_Quad& out)
{
    // Runs of one tile id are the common case: no lookup for them.
    if (!m_last || gid != m_lastGid) {
        auto found = m_shapes.find(gid);
        if (found == m_shapes.end())
            found = m_shapes.emplace(gid, shapeOf(gid)).first;
        m_last = &found->second;
        m_lastGid = gid;
    }
    const Shape& shape = *m_last;
    // Where placeTmxTileSprite puts the sprite.
    Vec2 position = m_layer->positionAt(cell, m_scale);
    // The half sides are swapped because a diagonal flip exchanges width and height. A tile of 32
    // by 48 at (0, 0) gets its centre at (24, 16).
    if (shape.turned)
        position = Vec2(position.x + shape.halfHeight, position.y + shape.halfWidth);
    shape.quad.write(position, static_cast<float>(m_layer->getVertexZForPos(cell)), out);
}

TMXLayer::TileShapes::Shape TMXLayer::TileShapes::shapeOf(uint32_t gid)
{
    Shape shape;
    const Rect rect = m_layer->tileRectInPoints(gid, m_scale);
    if (!m_sprite) {
        m_sprite = Sprite::createWithTexture(m_layer->m_textureAtlas->getTexture(), rect, false);
        // The empty shape is stored for this id like any other, so its further cells do not try
        // again.
        if (!m_sprite)
            return shape;
        // Batched without an atlas index: it computes quads as a tile does and writes none into the atlas.
        m_sprite->setBatchNode(m_layer);
    }
    // Done for the first tile as well, so that each shape comes out of the same steps.
    m_sprite->setTextureRect(rect, false, rect.size);
    // The cell does not matter here, since writeQuad supplies the real position and depth. The
    // set-up has to precede the snapshot of the quad, which takes flips and opacity from the
    // sprite.
    m_layer->setupTileSprite(m_sprite, Vec2::ZERO, gid);
    shape.quad = SpriteQuadShape(m_sprite);
    shape.turned = (gid & kTMXTileDiagonalFlag) != 0;
    const Size& size = m_sprite->getContentSize();
    shape.halfWidth = size.width / 2.0f;
    shape.halfHeight = size.height / 2.0f;
    return shape;
}

// ---- Section: building the quads

void TMXLayer::setupTiles()
{
    if (!m_tiles || !m_tileSet || !m_textureAtlas || !m_atlasIndexArray)
        return;
    // Keys mean that the quads exist. A second walk would append each cell again and break the
    // ascending order on which the searches rely.
    if (m_atlasIndexArray->num > 0) {
        log("TMXLayer::setupTiles: layer \"%s\" has its tiles already", m_layerName.c_str());
        return;
    }
    Texture2D* texture = m_textureAtlas->getTexture();
    m_tileSet->m_imageSize = texture->getContentSizeInPixels();
    // Neighbouring tiles of a sheet must not bleed into each other.
    texture->setAliasTexParameters();
    // Must run before the first quad is written: writeQuad asks getVertexZForPos, which depends on
    // what is set here.
    parseInternalProperties();

    const auto width = static_cast<int>(detail::tmxCells(m_layerSize.width));
    const auto height = static_cast<int>(detail::tmxCells(m_layerSize.height));
    const bool staggerX = isHexStaggeredX(m_layerOrientation, m_staggerAxis);
    const float half = static_cast<float>(width) / 2.0f;
    const auto firstGid = static_cast<uint32_t>(m_tileSet->m_firstGid);
    TileShapes shapes(this);
    for (int y = 0; y < height; ++y) {
        // A layer size set after init may say more rows than the GIDs hold.
        if (static_cast<int64_t>(y) * width >= static_cast<int64_t>(m_tileCount))
            break;
        for (int x = 0; x < width; ++x) {
            int column = x;
            // Staggered along x, a row is written one column parity first, then the other, so keys ascend.
            if (staggerX) {
                // For a width of 5, the even index visits columns 1, 3, 0, 2, 4 and the odd index
                // 0, 2, 4, 1, 3. This is the order in which keyForCell numbers them.
                if (m_staggerIndex == kTMXStaggerIndexEven)
                    column = x < static_cast<int>(half) ? 2 * x + 1 : (x - static_cast<int>(half)) * 2;
                else
                    column = static_cast<float>(x) < half ? 2 * x : (x - static_cast<int>(std::ceil(half))) * 2 + 1;
            }
            // The GID is read at the true column, not at the loop counter; only the order of the
            // visit changes.
            const int64_t index = static_cast<int64_t>(column) + static_cast<int64_t>(y) * width;
            if (index < 0 || index >= static_cast<int64_t>(m_tileCount))
                continue;
            const uint32_t gid = m_tiles[index];
            const uint32_t id = gid & kTMXFlippedMask;
            if (id == 0 || id < firstGid)
                continue;
            // Past a full atlas no tile is drawn: setting up each one's quad would cost seconds for nothing.
            if (atlasFull())
                return;
            const Vec2 cell(static_cast<float>(column), static_cast<float>(y));
            // A failed append ends the build; the cells appended so far keep their quads and keys.
            if (!appendTile(shapes, gid, cell, staggerX ? keyForCell(column, y) : static_cast<int>(index)))
                return;
        }
    }
}

// Takes the depth of the layer from its gx_vertexz property: "automatic" gives each cell a depth
// by its place, any other value is one fixed depth for the whole layer. Without the property the
// defaults from init stay.
void TMXLayer::parseInternalProperties()
{
    const Value vertexZ = getProperty("gx_vertexz");
    if (vertexZ.getType() == Value::Type::NONE)
        return;
    if (vertexZ.asString() == "automatic") {
        m_useAutomaticVertexZ = true;
        const float alphaFuncValue = getProperty("gx_alpha_func").asFloat();
        // With a depth per cell, transparent pixels must be discarded: otherwise they would write
        // depth too and hide tiles drawn behind them.
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColorAlphaTest));
        if (GLProgram* program = getGLProgram()) {
            // OpenGL sets a uniform on the program in use, so this comes first.
            program->use();
            program->setUniformLocationF32(program->getUniformLocationForName(GLProgram::kUniformNameAlphaTestValue),
                                           alphaFuncValue);
        }
    } else {
        m_vertexZvalue = vertexZ.asInt();
    }
}

// The tileset's rectangle is in pixels and the sprite wants points: at scale 2 a tile of 64 by 64
// pixels becomes 32 by 32. At scale 1, or at 0 and below, it is returned as it is.
Rect TMXLayer::tileRectInPoints(uint32_t gid, float scale) const
{
    Rect rect = m_tileSet->getRectForGID(gid);
    if (scale > 0.0f && scale != 1.0f)
        rect = Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
    return rect;
}

// One retained sprite serves all edits of single cells. What it shows lasts only until the next
// call, so callers must have written its quad by then.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect)
{
    if (!m_reusedTile) {
        m_reusedTile = Sprite::createWithTexture(m_textureAtlas->getTexture(), rect, false);
        if (!m_reusedTile)
            return nullptr;
        m_reusedTile->setBatchNode(this);
        m_reusedTile->retain();
    } else {
        // Leaving the batch first lets the rectangle change without writing the quad it showed last.
        m_reusedTile->setBatchNode(nullptr);
        m_reusedTile->setTextureRect(rect, false, rect.size);
        m_reusedTile->setBatchNode(this);
    }
    return m_reusedTile;
}

// The gid must still carry its flip bits, because the placing depends on them. pos is a cell, not
// a point.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    detail::placeTmxTileSprite(sprite, getPositionAt(pos), gid);
    sprite->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    sprite->setOpacity(m_opacity);
}

// Two limits apply: the budget of the map, when there is one, and the largest atlas. Either one
// reached means that no further quad may be made.
bool TMXLayer::atlasFull()
{
    if (m_buildBudget && m_buildBudget->quadsLeft <= 0) {
        detail::logTmxQuadBudgetSpent(*m_buildBudget);
        return true;
    }
    if (m_atlasIndexArray->num < TextureAtlas::kMaxCapacity)
        return false;
    // Reached again with each further insert into a full layer, so the flag keeps it to one
    // message per layer.
    if (!m_loggedFull) {
        m_loggedFull = true;
        log("TMXLayer: layer \"%s\" has more than %zd tiles; the others are not drawn", m_layerName.c_str(),
            TextureAtlas::kMaxCapacity);
    }
    return true;
}

// Adds a quad and its key at the same index, or neither. Shifting the sprites that show later
// quads is left to the caller.
bool TMXLayer::insertQuadAndKey(Sprite* tile, ssize_t index, int z)
{
    if (atlasFull())
        return false;
    const ssize_t quads = m_textureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // The insert returns nothing that is checked here, so a count grown by exactly one is the sign
    // of success.
    if (m_textureAtlas->getTotalQuads() != quads + 1)
        return false;
    const int64_t keys = m_atlasIndexArray->num;
    gxCArrayInsertValueAtIndex(m_atlasIndexArray, reinterpret_cast<void*>(static_cast<intptr_t>(z)), index);
    if (m_atlasIndexArray->num != keys + 1) {
        // The key found no room, so the quad goes again; otherwise all later keys would belong to
        // the wrong quads.
        m_textureAtlas->removeQuadAtIndex(index);
        return false;
    }
    // Charged only after both inserts succeeded, so a failed one costs nothing.
    if (m_buildBudget)
        --m_buildBudget->quadsLeft;
    return true;
}

// Meant for the ordered walk of setupTiles: z must not be smaller than the keys already there,
// which is not checked. Adding at the end needs no search and moves no other quad.
bool TMXLayer::appendTile(TileShapes& shapes, uint32_t gid, const Vec2& cell, int z)
{
    // The slot the new quad will take. The quad array is fetched only after a possible growth,
    // since growing may move it.
    const ssize_t total = m_textureAtlas->getTotalQuads();
    if (total >= m_textureAtlas->getCapacity() && !increaseAtlasCapacity())
        return false;
    const int64_t keys = m_atlasIndexArray->num;
    gxCArrayInsertValueAtIndex(m_atlasIndexArray, reinterpret_cast<void*>(static_cast<intptr_t>(z)), keys);
    if (m_atlasIndexArray->num != keys + 1 || !m_textureAtlas->increaseTotalQuadsWith(1)) {
        // If the key went in but the quad count could not follow, the key is taken back and the
        // stores stay equally long.
        if (m_atlasIndexArray->num == keys + 1)
            gxCArrayRemoveValueAtIndex(m_atlasIndexArray, keys);
        return false;
    }
    // Written in place: no quad copied on its way into the atlas.
    shapes.writeQuad(gid, cell, m_textureAtlas->getQuads()[total]);
    if (m_buildBudget)
        --m_buildBudget->quadsLeft;
    return true;
}

void TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos)
{
    int x = 0;
    int y = 0;
    uint32_t index = 0;
    const uint32_t id = gid & kTMXFlippedMask;
    // Each refusal comes before any change, so the cell keeps its old GID.
    if (id == 0 || id < static_cast<uint32_t>(m_tileSet->m_firstGid) || !cellAt(pos, &x, &y, &index) || atlasFull())
        return;
    Sprite* tile = reusedTileWithRect(tileRectInPoints(gid, Director::getInstance()->getContentScaleFactor()));
    if (!tile)
        return;
    const Vec2 cell(static_cast<float>(x), static_cast<float>(y));
    setupTileSprite(tile, cell, gid);
    const int z = keyForCell(x, y);
    // With keys 0, 1, 4, 7 a new key 5 goes to index 3, and the quad of key 7 moves from 3 to 4.
    const ssize_t atlasIndex = atlasIndexForNewZ(z);
    if (!insertQuadAndKey(tile, atlasIndex, z))
        return;
    // The quads from atlasIndex on moved up one slot: so do the sprites showing them.
    for (Node* child : m_children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            if (sprite->getAtlasIndex() >= atlasIndex)
                sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
        }
    }
    // Written last, so a failed insert leaves the cell as it was.
    m_tiles[index] = gid;
}

// Rewrites the quad of a cell that has one in its present slot; no key and no other sprite moves.
void TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos)
{
    int x = 0;
    int y = 0;
    uint32_t index = 0;
    if (!cellAt(pos, &x, &y, &index))
        return;
    const int z = keyForCell(x, y);
    const ssize_t atlasIndex = atlasIndexForExistantZ(z);
    if (atlasIndex < 0) {
        // A cell with a GID but no quad (below the tileset, or beyond the atlas): it gets one now.
        insertTileForGID(gid, pos);
        return;
    }
    Sprite* tile = reusedTileWithRect(tileRectInPoints(gid, m_contentScaleFactor));
    if (!tile)
        return;
    setupTileSprite(tile, Vec2(static_cast<float>(x), static_cast<float>(y)), gid);
    // The index must be set before updateTransform, which writes the sprite's quad into that slot;
    // the dirty mark makes it compute the quad anew.
    tile->setAtlasIndex(atlasIndex);
    tile->setDirty(true);
    tile->updateTransform();
    m_tiles[index] = gid;
}

// ---- Section: cells

int TMXLayer::keyForCell(int x, int y) const
{
    // Keys number the cells row by row in drawing order, and each row covers the same range as its
    // indices. They also serve as the tags of tile sprites.
    const int64_t width = detail::tmxCells(m_layerSize.width);
    int64_t key = static_cast<int64_t>(x) + static_cast<int64_t>(y) * width;
    if (isHexStaggeredX(m_layerOrientation, m_staggerAxis)) {
        const int64_t row = static_cast<int64_t>(y) * width;
        // For a width of 5, the odd index gives columns 0, 2, 4 the keys 0, 1, 2 and columns 1, 3
        // the keys 3, 4, so cell (3, 1) has key 1 + 3 + 5 = 9. The even index gives columns 1, 3
        // the keys 0, 1 and columns 0, 2, 4 the keys 2, 3, 4.
        if (m_staggerIndex == kTMXStaggerIndexOdd)
            key = (x % 2 == 1) ? x / 2 + (width + 1) / 2 + row : x / 2 + row;
        else
            key = (x % 2 != 1) ? x / 2 + width / 2 + row : x / 2 + row;
    }
    return static_cast<int>(key);
}

// The inverse of keyForCell, needed when only the atlas slot of a sprite is known. The two must be
// changed together.
int64_t TMXLayer::indexForKey(int key) const
{
    const int64_t width = detail::tmxCells(m_layerSize.width);
    // The width test also guards the division below against zero.
    if (!isHexStaggeredX(m_layerOrientation, m_staggerAxis) || width <= 0)
        return key;
    const int64_t y = key / width;
    const int64_t k = key % width;
    int64_t x = 0;
    // Width 5, odd index, key 9: row 1, k = 4, which is past the first 3, so x = 2 * (4 - 3) + 1 =
    // 3 and the index is 8.
    if (m_staggerIndex == kTMXStaggerIndexOdd)
        x = k < (width + 1) / 2 ? 2 * k : 2 * (k - (width + 1) / 2) + 1;
    else
        x = k < width / 2 ? 2 * k + 1 : 2 * (k - width / 2);
    return x + y * width;
}

// The gate that the cell methods pass first. It truncates fractions to whole cells and refuses
// NaN, positions outside the layer and a released map. The outputs are written only on success.
bool TMXLayer::cellAt(const Vec2& pos, int* outX, int* outY, uint32_t* outIndex) const
{
    const int64_t width = detail::tmxCells(m_layerSize.width);
    if (!m_tiles || !(pos.x >= 0.0f) || !(pos.y >= 0.0f) || !(pos.x < static_cast<float>(width)) ||
        !(pos.y < static_cast<float>(detail::tmxCells(m_layerSize.height))))
        return false;
    const auto x = static_cast<int64_t>(pos.x);
    const auto y = static_cast<int64_t>(pos.y);
    const int64_t index = x + y * width;
    // The layer size can be changed after init, so the number of GIDs held is checked as well.
    if (index >= static_cast<int64_t>(m_tileCount))
        return false;
    *outX = static_cast<int>(x);
    *outY = static_cast<int>(y);
    *outIndex = static_cast<uint32_t>(index);
    return true;
}

// Binary search for the first key not below z. With keys 0, 2, 5, z = 2 gives 1 and z = 3 gives
// -1. The index found is also the index of the quad.
ssize_t TMXLayer::atlasIndexForExistantZ(int z) const
{
    if (!m_atlasIndexArray)
        return -1;
    int64_t low = 0;
    int64_t high = m_atlasIndexArray->num;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (keyAt(m_atlasIndexArray, middle) < z)
            low = middle + 1;
        else
            high = middle;
    }
    return low < m_atlasIndexArray->num && keyAt(m_atlasIndexArray, low) == z ? static_cast<ssize_t>(low) : -1;
}

// Finds the first key above z, the slot where z keeps the order. With keys 0, 2, 5, z = 3 gives 2
// and z = 9 gives 3, the end; an array that is empty or null gives 0.
ssize_t TMXLayer::atlasIndexForNewZ(int z) const
{
    int64_t low = 0;
    int64_t high = m_atlasIndexArray ? m_atlasIndexArray->num : 0;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (keyAt(m_atlasIndexArray, middle) <= z)
            low = middle + 1;
        else
            high = middle;
    }
    return static_cast<ssize_t>(low);
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    int x = 0;
    int y = 0;
    uint32_t index = 0;
    if (!cellAt(tileCoordinate, &x, &y, &index))
        return nullptr;
    const uint32_t gid = m_tiles[index] & kTMXFlippedMask;
    if (gid == 0)
        return nullptr;
    const int z = keyForCell(x, y);
    // The key is the tag, so a second call for the cell returns the same sprite instead of a rival
    // for its quad.
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(z)))
        return existing;
    const ssize_t atlasIndex = atlasIndexForExistantZ(z);
    // A cell whose tile is not drawn (below the tileset, or beyond the atlas) has no quad to show.
    if (atlasIndex < 0)
        return nullptr;
    Sprite* tile = Sprite::createWithTexture(m_textureAtlas->getTexture(),
                                             tileRectInPoints(gid, Director::getInstance()->getContentScaleFactor()));
    if (!tile)
        return nullptr;
    tile->setBatchNode(this);
    const Vec2 cell(static_cast<float>(x), static_cast<float>(y));
    tile->setPosition(getPositionAt(cell));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(cell)));
    // Anchored at its corner, because getPositionAt gives the lower left corner of the cell.
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(m_opacity);
    // The quad is in the atlas already: the sprite takes over its slot, and z becomes the tag by
    // which later edits find it.
    addSpriteWithoutQuad(tile, static_cast<int>(atlasIndex), z);
    return tile;
}

// Splits the stored number into id and flip bits. A position outside the layer reads as an empty
// cell, 0 with no flags; flags may be null.
uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags) const
{
    int x = 0;
    int y = 0;
    uint32_t index = 0;
    if (!cellAt(tileCoordinate, &x, &y, &index)) {
        if (flags)
            *flags = 0;
        return 0;
    }
    const uint32_t gid = m_tiles[index];
    if (flags)
        *flags = gid & kTMXFlippedAll;
    return gid & kTMXFlippedMask;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate)
{
    setTileGID(gid, tileCoordinate, 0);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags)
{
    int x = 0;
    int y = 0;
    uint32_t index = 0;
    if (!cellAt(tileCoordinate, &x, &y, &index) || !m_atlasIndexArray)
        return;
    const Vec2 cell(static_cast<float>(x), static_cast<float>(y));
    uint32_t currentFlags = 0;
    const uint32_t currentGID = getTileGIDAt(cell, &currentFlags);
    // An unchanged cell returns here, before any quad or sprite is touched.
    if (currentGID == gid && currentFlags == flags)
        return;
    const uint32_t gidAndFlags = gid | flags;
    // Four cases: id 0 removes the tile, an empty cell gets a new quad, a cell with a sprite of
    // its own is changed through that sprite, and any other cell has its quad rewritten by the
    // reused tile.
    if (gid == 0) {
        removeTileAt(cell);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, cell);
    } else if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(keyForCell(x, y)))) {
        const Rect rect = tileRectInPoints(gid, Director::getInstance()->getContentScaleFactor());
        sprite->setTextureRect(rect, false, rect.size);
        if (flags)
            setupTileSprite(sprite, cell, gidAndFlags);
        m_tiles[index] = gidAndFlags;
    } else {
        updateTileForGID(gidAndFlags, cell);
    }
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate)
{
    int x = 0;
    int y = 0;
    uint32_t index = 0;
    if (!cellAt(tileCoordinate, &x, &y, &index) || !m_atlasIndexArray || (m_tiles[index] & kTMXFlippedMask) == 0)
        return;
    const int z = keyForCell(x, y);
    // Looked up while the key is still in the array. It is -1 for a cell whose tile was never
    // drawn, and then only the GID is cleared.
    const ssize_t atlasIndex = atlasIndexForExistantZ(z);
    m_tiles[index] = 0;
    if (atlasIndex < 0)
        return;
    gxCArrayRemoveValueAtIndex(m_atlasIndexArray, atlasIndex);
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(z))) {
        // The base version is named on purpose: the override in this class would remove the key at
        // the sprite's index, and that slot now holds the next cell's key.
        SpriteBatchNode::removeChild(sprite, true);
        return;
    }
    // With no sprite for the cell, the quad is removed directly and later sprites follow it down:
    // after removing slot 2, a sprite at 5 shows slot 4.
    m_textureAtlas->removeQuadAtIndex(atlasIndex);
    for (Node* child : m_children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            if (sprite->getAtlasIndex() >= atlasIndex)
                sprite->setAtlasIndex(sprite->getAtlasIndex() - 1);
        }
    }
}

// ---- Section: positions

Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const
{
    // The offset counts cells and the result is in pixels. y changes sign because map rows count
    // downwards and node y upwards: orthogonal, (2, 3) with tiles of 32 by 32 gives (64, -96).
    const float tileWidth = m_mapTileSize.width;
    const float tileHeight = m_mapTileSize.height;
    switch (m_layerOrientation) {
    case kTMXOrientationOrtho:
        return Vec2(offset.x * tileWidth, -offset.y * tileHeight);
    case kTMXOrientationIso:
        // One column moves half a tile right and half a tile down: (2, 0) with tiles of 64 by 32
        // gives (64, -32).
        return Vec2(tileWidth / 2.0f * (offset.x - offset.y), tileHeight / 2.0f * (-offset.x - offset.y));
    case kTMXOrientationHex: {
        const auto side = static_cast<float>(m_hexSideLength);
        if (m_staggerAxis == kTMXStaggerAxisY) {
            // Half a tile cut to a whole pixel: a width of 33 shifts by 16.
            const float shift = m_staggerIndex == kTMXStaggerIndexEven
                                    ? static_cast<float>(static_cast<int>(tileWidth / 2.0f))
                                    : 0.0f;
            return Vec2(offset.x * tileWidth + shift, -offset.y * (tileHeight - (tileWidth - side) / 2.0f));
        }
        if (m_staggerAxis == kTMXStaggerAxisX) {
            const float shift = m_staggerIndex == kTMXStaggerIndexOdd
                                    ? static_cast<float>(static_cast<int>(tileHeight / 2.0f))
                                    : 0.0f;
            return Vec2(offset.x * (tileWidth - (tileWidth - side) / 2.0f), -offset.y * tileHeight + shift);
        }
        return Vec2::ZERO;
    }
    case kTMXOrientationStaggered: {
        // The absolute value lets negative odd rows count as odd: in C++ -3 % 2 is -1, not 1.
        const float shift = static_cast<int64_t>(std::fabs(offset.y)) % 2 == 1 ? tileWidth / 2.0f : 0.0f;
        return Vec2(offset.x * tileWidth + shift, -offset.y * tileHeight / 2.0f);
    }
    default:
        return Vec2::ZERO;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& tileCoordinate) const
{
    return positionAt(tileCoordinate, Director::getInstance()->getContentScaleFactor());
}

// The scale is a parameter so that TileShapes can pass the one it has kept. An unknown orientation
// puts each cell at the origin.
Vec2 TMXLayer::positionAt(const Vec2& tileCoordinate, float scale) const
{
    Vec2 position;
    switch (m_layerOrientation) {
    case kTMXOrientationOrtho:
        position = getPositionForOrthoAt(tileCoordinate);
        break;
    case kTMXOrientationIso:
        position = getPositionForIsoAt(tileCoordinate);
        break;
    case kTMXOrientationHex:
        position = getPositionForHexAt(tileCoordinate);
        break;
    case kTMXOrientationStaggered:
        position = getPositionForStaggeredAt(tileCoordinate);
        break;
    default:
        break;
    }
    // The layouts compute in pixels; this turns them into points. A scale of 0 or less leaves the
    // pixels as they are.
    return scale > 0.0f ? Vec2(position.x / scale, position.y / scale) : position;
}

Vec2 TMXLayer::getPositionForOrthoAt(const Vec2& pos) const
{
    // Row 0 is the top row. In a layer 10 rows high with tiles of 32 by 32, cell (2, 3) lies at
    // (64, 6 * 32 = 192).
    return Vec2(pos.x * m_mapTileSize.width, (m_layerSize.height - pos.y - 1.0f) * m_mapTileSize.height);
}

Vec2 TMXLayer::getPositionForIsoAt(const Vec2& pos) const
{
    // In a 4 by 4 layer with tiles of 64 by 32, cell (0, 0) lies at (96, 96), the top of the
    // diamond, and cell (3, 3) at (96, 0), its bottom.
    return Vec2(m_mapTileSize.width / 2.0f * (m_layerSize.width + pos.x - pos.y - 1.0f),
                m_mapTileSize.height / 2.0f * (m_layerSize.height * 2.0f - pos.x - pos.y - 2.0f));
}

Vec2 TMXLayer::getPositionForHexAt(const Vec2& pos) const
{
    const float tileWidth = m_mapTileSize.width;
    const float tileHeight = m_mapTileSize.height;
    const auto side = static_cast<float>(m_hexSideLength);
    // The tileset's own drawing offset, with y counted downwards, so it is subtracted from the
    // height below.
    const Vec2 offset = m_tileSet ? m_tileSet->m_tileOffset : Vec2::ZERO;
    if (m_staggerAxis == kTMXStaggerAxisY) {
        float shift = 0.0f;
        // Only odd rows move: half a tile right with the odd index, half a tile left with the even
        // one. Rows lie closer than a tile height: height 32 with side 16 gives 32 - 8 = 24.
        if (static_cast<int64_t>(pos.y) % 2 == 1)
            shift = m_staggerIndex == kTMXStaggerIndexOdd ? tileWidth / 2.0f : -tileWidth / 2.0f;
        return Vec2(pos.x * tileWidth + shift + offset.x,
                    (m_layerSize.height - pos.y - 1.0f) * (tileHeight - (tileHeight - side) / 2.0f) - offset.y);
    }
    if (m_staggerAxis == kTMXStaggerAxisX) {
        float shift = 0.0f;
        // The same with the axes exchanged: odd columns move half a tile down with the odd index
        // and up with the even one, and columns lie closer than a tile width.
        if (static_cast<int64_t>(pos.x) % 2 == 1)
            shift = m_staggerIndex == kTMXStaggerIndexOdd ? -tileHeight / 2.0f : tileHeight / 2.0f;
        return Vec2(pos.x * (tileWidth - (tileWidth - side) / 2.0f) + offset.x,
                    (m_layerSize.height - pos.y - 1.0f) * tileHeight + shift - offset.y);
    }
    return Vec2::ZERO;
}

Vec2 TMXLayer::getPositionForStaggeredAt(const Vec2& pos) const
{
    // Rows overlap by half a tile height, and odd rows move half a tile right. In 10 rows with
    // tiles of 64 by 32, cell (1, 3) lies at (64 + 32, 6 * 16), which is (96, 96).
    const float shift = static_cast<int64_t>(pos.y) % 2 == 1 ? m_mapTileSize.width / 2.0f : 0.0f;
    return Vec2(pos.x * m_mapTileSize.width + shift, (m_layerSize.height - pos.y - 1.0f) * m_mapTileSize.height / 2.0f);
}

int TMXLayer::getVertexZForPos(const Vec2& pos) const
{
    // The fixed depth, or 0 when the layer has no gx_vertexz property.
    if (!m_useAutomaticVertexZ)
        return m_vertexZvalue;
    float z = 0.0f;
    switch (m_layerOrientation) {
    case kTMXOrientationIso:
        // Depth grows towards the lower corner: in a 10 by 10 layer cell (0, 0) gets -20 and cell
        // (9, 9) gets -2.
        z = -(static_cast<float>(static_cast<int64_t>(m_layerSize.width + m_layerSize.height)) - (pos.x + pos.y));
        break;
    case kTMXOrientationOrtho:
    case kTMXOrientationHex:
    case kTMXOrientationStaggered:
        // Depth depends on the row alone: with 10 rows, row 0 gets -10 and row 9 gets -1, so lower
        // rows lie in front.
        z = -(m_layerSize.height - pos.y);
        break;
    default:
        break;
    }
    // Casting a float outside the range of int is undefined, so z is first held to the largest
    // floats that fit; infinities and NaN give 0.
    return std::isfinite(z) ? static_cast<int>(std::clamp(z, -2147483520.0f, 2147483520.0f)) : 0;
}

// ---- Section: children and description

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    const auto found = m_properties.find(propertyName);
    // A missing name gives an empty Value, whose type NONE is what parseInternalProperties tests
    // for.
    return found != m_properties.end() ? found->second : Value();
}

void TMXLayer::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/)
{
    // A child from outside would have no cell, key or quad in step with the others, so it is
    // refused and only logged.
    log("TMXLayer::addChild: not supported; use getTileAt");
}

void TMXLayer::addChild(Node* /*child*/, int /*localZOrder*/, const std::string& /*name*/)
{
    log("TMXLayer::addChild: not supported; use getTileAt");
}

void TMXLayer::reorderChild(Node* /*child*/, int /*localZOrder*/)
{
    // The order of the quads is the order of the keys, and the binary searches depend on it.
    log("TMXLayer::reorderChild: not supported; tile sprites keep their atlas order");
}

// Removing a tile's sprite empties its cell as well: GID, key and quad all go.
void TMXLayer::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    if (child->getParent() != this) {
        log("TMXLayer::removeChild: not a child of this layer");
        return;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite && m_atlasIndexArray) {
        // Read before the base removes the sprite, while it still names the slot of its quad.
        const ssize_t atlasIndex = sprite->getAtlasIndex();
        if (atlasIndex >= 0 && atlasIndex < m_atlasIndexArray->num) {
            // The slot gives the key and the key gives the cell, so neither the tag nor the
            // position of the sprite is needed, and both may have been changed by its user.
            const int64_t index = indexForKey(keyAt(m_atlasIndexArray, atlasIndex));
            if (m_tiles && index >= 0 && index < static_cast<int64_t>(m_tileCount))
                m_tiles[index] = 0;
            gxCArrayRemoveValueAtIndex(m_atlasIndexArray, atlasIndex);
        }
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

std::string TMXLayer::getDescription() const
{
    // The size printed is that of one tile of the map, not the number of cells.
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", getTag(),
                               static_cast<int>(m_mapTileSize.width), static_cast<int>(m_mapTileSize.height));
}

} // namespace gx
