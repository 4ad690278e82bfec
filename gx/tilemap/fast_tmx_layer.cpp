/*
 * Draws a tile layer as textured quads that sit in one vertex buffer, choosing the cells in view
 * through the index buffer. Creation copies the layer's GIDs, and setters and cell edits just mark
 * the data dirty. The next draw then rebuilds in a fixed order: quads and z groups, vertex upload,
 * visible indices, and finally one primitive per z, each relying on the one before. When the cells
 * are unchanged and only the view moves, the vertices stay as they are and the indices are written
 * again. A cell handed out as a sprite leaves the GID array and lives in m_spriteContainer, so it
 * is drawn by one of the two, not both.
 */
#include "gx/tilemap/fast_tmx_layer.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/primitive.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_data.h"
#include "gx/renderer/vertex_index_buffer.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/memory_pool.h"
#include "gx/base/string_utils.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/sprite.h"
#include "gx/tilemap/internal/tmx_layer_common.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tileset_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace gx::experimental {
namespace {

// Quads 16-bit indices can address (4 vertices each).
constexpr int kMaxShortIndexedQuads = 16384;

// Converts between pixels, used by the map and tileset, and points, used by nodes. Callers divide
// by the result, so a zero, negative or non-finite factor is replaced by 1.
float contentScale()
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

// A float bound of a cell range as an integer within [0, limit].
int64_t clampCell(float value, int64_t limit)
{
    // Written as a negated comparison so that NaN lands here as well as zero and negatives. With a
    // limit of 100, -2.5 gives 0, 7.9 gives 7 and 250 gives 100.
    if (!(value > 0.0f))
        return 0;
    return value >= static_cast<float>(limit) ? limit : static_cast<int64_t>(value);
}

// A cell ordinate a caller gave, truncated to an int: NaN reads 0, and values beyond any layer stop at 2^24 (a
// plain cast of those would be undefined).
int cellOrdinate(float value)
{
    constexpr float kFarthest = 16777216.0f;
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -kFarthest, kFarthest));
}

bool wideIndicesAvailable()
{
    return Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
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
    // Gives back the layer's own reference to each sprite, the one getTileAt took on top of the
    // reference held by the child list.
    for (auto& entry : m_spriteContainer)
        entry.second.first->release();
    m_spriteContainer.clear();
    releaseBuffers();
    if (m_tileSet)
        m_tileSet->release();
    if (m_texture)
        m_texture->release();
    MemoryPool::free(m_tiles);
    // The budget is still null when initialisation failed, since it is assigned after the last
    // point where that can return false.
    if (m_quadBudget)
        m_quadBudget->quadsLeft += m_quadsTaken;
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // A non-null m_tiles means the layer is already initialised. Refusing a second call keeps the
    // first GID copy and texture reference from being overwritten and lost.
    if (!tilesetInfo || !layerInfo || !mapInfo || m_tiles)
        return false;
    uint32_t count = 0;
    // Without its image the layer could neither set up nor draw its tiles.
    Texture2D* texture = detail::tmxLayerTexture(*tilesetInfo, *layerInfo, &count);
    if (!texture)
        return false;
    // A copy of our own: the description keeps its array, so any number of layers may be made from it.
    auto* tiles = static_cast<uint32_t*>(MemoryPool::allocate(static_cast<size_t>(count) * sizeof(uint32_t)));
    if (!tiles) {
        log("TMXLayer: no memory for layer \"%s\"", layerInfo->m_name.c_str());
        return false;
    }
    m_quadBudget = std::make_shared<detail::TmxQuadBudget>(detail::tmxQuadBudget(mapInfo->getTMXFileName()));
    std::memcpy(tiles, layerInfo->m_tiles, static_cast<size_t>(count) * sizeof(uint32_t));
    // Nothing after this point can fail, so a failed call leaves no reference taken and no GID
    // array behind.
    texture->retain();
    m_texture = texture;
    m_tiles = tiles;
    m_tileCount = count;

    m_layerName = layerInfo->m_name;
    m_layerSize = layerInfo->m_layerSize;
    setOpacity(layerInfo->m_opacity);
    m_properties = layerInfo->getProperties();
    setTileSet(tilesetInfo);
    m_mapTileSize = mapInfo->getTileSize();
    m_layerOrientation = mapInfo->getOrientation();
    setCellsChanged();

    const float scale = contentScale();
    const Vec2& offset = layerInfo->m_offset;
    const float tileWidth = m_mapTileSize.width;
    const float tileHeight = m_mapTileSize.height;
    // Offsets are given in cells and become pixels here. With 64x32 tiles, offset (2, 1) gives
    // (128, -32) for an orthogonal map and (32, -48) for an isometric one. Other orientations stay
    // at the origin.
    Vec2 position;
    if (m_layerOrientation == kTMXOrientationOrtho)
        position = Vec2(offset.x * tileWidth, -offset.y * tileHeight);
    else if (m_layerOrientation == kTMXOrientationIso)
        position = Vec2(tileWidth / 2.0f * (offset.x - offset.y), tileHeight / 2.0f * (-offset.x - offset.y));
    setPosition(Vec2(position.x / scale, position.y / scale));
    setContentSize(Size(m_layerSize.width * tileWidth / scale, m_layerSize.height * tileHeight / scale));

    updateTileToNodeTransform();
    // The default shader has no alpha test; setupTiles swaps in another state when the layer asks
    // for automatic z.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor));
    m_useAutomaticVertexZ = false;
    m_vertexZvalue = 0;
    return true;
}

void TMXLayer::setupTiles()
{
    // Needs a successful initialisation first, as both the texture and the tileset are set there.
    // The image size stored next is what updateTotalQuads divides by to get texture coordinates;
    // while it is zero, those all come out as 0.
    if (!m_texture || !m_tileSet)
        return;
    m_tileSet->m_imageSize = m_texture->getContentSizeInPixels();
    // Neighbouring tiles of a sheet must not bleed into each other.
    m_texture->setAliasTexParameters();

    // Without this property the z value stays 0 for all cells, so the whole layer forms a single
    // group and is drawn with one command.
    const Value vertexZ = getProperty("gx_vertexz");
    if (vertexZ.getType() == Value::Type::NONE)
        return;
    if (vertexZ.asString() == "automatic") {
        m_useAutomaticVertexZ = true;
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionTextureColorAlphaTest);
        // A state of our own: the alpha value is this layer's.
        if (GLProgramState* state = program ? GLProgramState::create(program) : nullptr) {
            state->setUniformFloat(GLProgram::kUniformNameAlphaTestValue, getProperty("gx_alpha_func").asFloat());
            setGLProgramState(state);
        }
    } else {
        m_vertexZvalue = vertexZ.asInt();
    }
    setCellsChanged();
}

void TMXLayer::setTileSet(TMXTilesetInfo* tileSet)
{
    if (tileSet == m_tileSet)
        return;
    detail::setRetained(m_tileSet, tileSet);
    setCellsChanged();
}

void TMXLayer::setLayerSize(const Size& size)
{
    // The GID array is neither resized nor rearranged. A cell is looked up as x + y * width, so
    // narrowing a layer from 10 to 5 columns moves the GID at index 7 from cell (7, 0) to cell (2,
    // 1).
    m_layerSize = size;
    updateTileToNodeTransform();
    setCellsChanged();
}

void TMXLayer::setMapTileSize(const Size& size)
{
    m_mapTileSize = size;
    updateTileToNodeTransform();
    setCellsChanged();
}

void TMXLayer::setLayerOrientation(int orientation)
{
    m_layerOrientation = orientation;
    updateTileToNodeTransform();
    setCellsChanged();
}

void TMXLayer::setCellsChanged()
{
    // Two levels of staleness: m_quadsDirty rebuilds quads and vertices, m_dirty just the visible
    // indices. Both are cleared in draw, so many edits between two draws cost one rebuild.
    m_quadsDirty = true;
    m_dirty = true;
}

// ---- Section: positions

void TMXLayer::updateTileToNodeTransform()
{
    const float scale = contentScale();
    const float w = m_mapTileSize.width / scale;
    const float h = m_mapTileSize.height / scale;
    // Rows count downwards while node y grows upwards, so row 0 gets the highest position. With 10
    // rows of 32 points, row 0 sits at y = 288 and row 9 at y = 0.
    const float offY = (m_layerSize.height - 1.0f) * h;
    Mat4 t;
    switch (m_layerOrientation) {
    case kTMXOrientationOrtho:
        t = Mat4(w, 0.0f, 0.0f, 0.0f, 0.0f, -h, 0.0f, offY, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        break;
    case kTMXOrientationIso:
        // A step in x goes half a tile right and half a tile down, a step in y half a tile left
        // and half a tile down. On a 4x4 layer of 64x32 tiles, cell (0, 0) lies at (96, 96), (3,
        // 0) at (192, 48), (0, 3) at (0, 48) and (3, 3) at (96, 0).
        t = Mat4(w / 2.0f, -w / 2.0f, 0.0f, (m_layerSize.width - 1.0f) * w / 2.0f, -h / 2.0f, -h / 2.0f, 0.0f, offY,
                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        break;
    case kTMXOrientationHex:
        // Columns stand h * sqrt(3) / 2 apart, and each one sits half a cell lower than the column
        // to its left. With h = 40, column 1 is about 34.6 points to the right of column 0 and 20
        // points below it. The tile width plays no part here.
        t = Mat4(h * 0.8660254f, 0.0f, 0.0f, 0.0f, -h / 2.0f, -h, 0.0f, offY, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                 0.0f, 1.0f);
        break;
    default:
        t = Mat4::IDENTITY;
        break;
    }
    m_tileToNodeTransform = t;
}

Vec2 TMXLayer::getPositionAt(const Vec2& tileCoordinate) const
{
    // The array is stored by columns: m[12] and m[13] hold the translation, m[0] and m[1] the step
    // for one column, m[4] and m[5] the step for one row. The result is the lower left corner of
    // the cell's tile in the layer's own space.
    const float* m = m_tileToNodeTransform.m;
    return Vec2(m[0] * tileCoordinate.x + m[4] * tileCoordinate.y + m[12],
                m[1] * tileCoordinate.x + m[5] * tileCoordinate.y + m[13]);
}

// Gives the z that both quads and tile sprites use. In automatic mode cells further down the map
// get a larger z: with 10 orthogonal rows, row 0 has -10 and row 9 has -1. On a 10x10 isometric
// layer cell (0, 0) has -20 and (9, 9) has -2, and cells with equal x + y share a value.
int TMXLayer::getVertexZForPos(int x, int y) const
{
    if (!m_useAutomaticVertexZ)
        return m_vertexZvalue;
    float z = 0.0f;
    if (m_layerOrientation == kTMXOrientationOrtho)
        z = -(m_layerSize.height - static_cast<float>(y));
    else if (m_layerOrientation == kTMXOrientationIso)
        z = -(static_cast<float>(detail::tmxCells(m_layerSize.width + m_layerSize.height)) - static_cast<float>(x + y));
    // The bound is the largest float below 2^31. A float of 2^31 itself would not fit an int, and
    // casting it would be undefined.
    return std::isfinite(z) ? static_cast<int>(std::clamp(z, -2147483520.0f, 2147483520.0f)) : 0;
}

Rect TMXLayer::tileRectInPoints(uint32_t gid) const
{
    // The tileset describes its tiles in pixels, whereas sprites take their texture rectangle in
    // points.
    Rect rect = m_tileSet ? m_tileSet->getRectForGID(gid) : Rect::ZERO;
    const float scale = contentScale();
    return Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
}

// ---- Section: quads and buffers

void TMXLayer::updateTotalQuads()
{
    // Works in two passes over the GIDs: the first counts the cells to draw so the vectors can be
    // sized, the second builds the quads row by row. Afterwards m_tileToQuadIndex leads from a
    // cell to its quad, m_quadToCell leads back, and m_quadGroup names the z group of a quad. The
    // tileset must be set, as it is read without a check.
    const int64_t width = detail::tmxCells(m_layerSize.width);
    const int64_t height = detail::tmxCells(m_layerSize.height);
    // The GIDs bound the cells, whatever size was set later.
    const int64_t cellCount = std::min<int64_t>(width * height, m_tileCount);
    const float scale = contentScale();
    const Size tileSize(m_tileSet->m_tileSize.width / scale, m_tileSet->m_tileSize.height / scale);
    const Size imageSize = m_tileSet->m_imageSize;
    // Six indices per quad have to be countable in an int, hence the division by 6. With 16-bit
    // indices, 16384 quads use 65536 vertices, numbered 0 to 65535, which is exactly the range
    // available.
    const int indexLimit = wideIndicesAvailable() ? std::numeric_limits<int>::max() / 6 : kMaxShortIndexedQuads;
    // This layer's quads go back to the map's budget before it takes what it builds now.
    m_quadBudget->quadsLeft += m_quadsTaken;
    m_quadsTaken = 0;
    const int64_t quadLimit = std::min<int64_t>(indexLimit, m_quadBudget->quadsLeft);

    // Ids below the tileset have no tile in it; the classic layer leaves them out too.
    const auto drawn = [this](uint32_t gid) {
        const uint32_t id = gid & kTMXFlippedMask;
        return id != 0 && id >= static_cast<uint32_t>(m_tileSet->m_firstGid);
    };
    // A spent budget leaves the layer nothing to count or index: its cells are not drawn.
    const int64_t usedCells = quadLimit > 0 ? std::max<int64_t>(cellCount, 0) : 0;
    // With no quads left to take, it is enough to learn whether some cell would have been drawn:
    // any_of then yields 1, which exceeds a limit of 0 and triggers the message below.
    const int64_t wanted = quadLimit > 0 ? std::count_if(m_tiles, m_tiles + usedCells, drawn)
                                         : std::any_of(m_tiles, m_tiles + std::max<int64_t>(cellCount, 0), drawn);
    // Exactly the room the quads take: growing by doubling would ask for up to twice as much in one block.
    const auto room = static_cast<size_t>(std::min(wanted, quadLimit));
    // -1 marks a cell without a quad. The size of this vector is also what writeVisibleIndices
    // treats as the number of cells, so a spent budget leaves it nothing to walk.
    m_tileToQuadIndex.assign(static_cast<size_t>(usedCells), -1);
    // The old quads are dropped before the new block is reserved, so a large layer need not hold
    // both at once.
    m_totalQuads.clear();
    m_totalQuads.shrink_to_fit();
    m_totalQuads.reserve(room);
    m_quadToCell.clear();
    m_quadToCell.reserve(room);
    m_quadGroup.clear();
    std::map<int, int> quadsPerZ;
    std::vector<int> quadZ;
    quadZ.reserve(room);
    if (wanted > quadLimit) {
        // Tells which of the two limits was the tighter one. The index limit does not change
        // between rebuilds, so it is logged once per layer.
        if (quadLimit < indexLimit) {
            detail::logTmxQuadBudgetSpent(*m_quadBudget);
        } else if (!m_loggedIndexLimit) {
            m_loggedIndexLimit = true;
            log("TMXLayer: layer \"%s\" has more than %d tiles and no 32-bit indices; the others are not drawn",
                m_layerName.c_str(), indexLimit);
        }
    }

    for (int64_t y = 0; y < height && static_cast<int64_t>(m_totalQuads.size()) < quadLimit; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            const int64_t cell = x + y * width;
            // The last stored row can be shorter than the layer is wide, and the rows after it
            // then stop at their first cell.
            if (cell >= cellCount)
                break;
            const uint32_t gid = m_tiles[cell];
            if (!drawn(gid))
                continue;
            if (static_cast<int64_t>(m_totalQuads.size()) >= quadLimit)
                break;
            const auto quadIndex = static_cast<int>(m_totalQuads.size());
            m_tileToQuadIndex[static_cast<size_t>(cell)] = quadIndex;
            m_quadToCell.push_back(static_cast<int>(cell));
            const int z = getVertexZForPos(static_cast<int>(x), static_cast<int>(y));
            ++quadsPerZ[z];
            quadZ.push_back(z);

            const Vec2 p = getPositionAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
            float tw = tileSize.width;
            float th = tileSize.height;
            // A diagonal flip exchanges the sides of the tile: one of 32x64 covers an area 64 wide
            // and 32 high.
            if (gid & kTMXTileDiagonalFlag)
                std::swap(tw, th);
            float left = p.x;
            float right = p.x + tw;
            // In these names top is the smaller y, the lower edge on screen. That is why tl and tr
            // are paired below with vb, the lower edge of the tile in the image; changing one
            // without the other turns tiles upside down.
            float top = p.y;
            float bottom = p.y + th;
            // Flips exchange corner positions while the texture coordinates stay put, so the
            // image's left edge ends up on the right.
            if (gid & kTMXTileHorizontalFlag)
                std::swap(left, right);
            if (gid & kTMXTileVerticalFlag)
                std::swap(top, bottom);

            const Rect r = m_tileSet->getRectForGID(gid);
            // Texture coordinates are fractions of the image: a 32 pixel wide tile at x = 64 in a
            // 256 pixel wide image runs from 0.25 to 0.375. An unset image size gives 0 rather
            // than a division by zero.
            const float ua = imageSize.width > 0.0f ? r.origin.x / imageSize.width : 0.0f;
            const float ub = imageSize.width > 0.0f ? ua + r.size.width / imageSize.width : 0.0f;
            const float va = imageSize.height > 0.0f ? r.origin.y / imageSize.height : 0.0f;
            const float vb = imageSize.height > 0.0f ? va + r.size.height / imageSize.height : 0.0f;

            V3F_C4B_T2F_Quad quad;
            const auto fz = static_cast<float>(z);
            // Exchanging tl and br while bl and tr stay mirrors the tile about the line through bl
            // and tr. Together with one horizontal or vertical flip this makes a quarter turn.
            if (gid & kTMXTileDiagonalFlag) {
                quad.tl.vertices = Vec3(right, bottom, fz);
                quad.br.vertices = Vec3(left, top, fz);
            } else {
                quad.tl.vertices = Vec3(left, top, fz);
                quad.br.vertices = Vec3(right, bottom, fz);
            }
            quad.bl.vertices = Vec3(left, bottom, fz);
            quad.tr.vertices = Vec3(right, top, fz);
            quad.tl.texCoords = Tex2F(ua, vb);
            quad.bl.texCoords = Tex2F(ua, va);
            quad.tr.texCoords = Tex2F(ub, vb);
            quad.br.texCoords = Tex2F(ub, va);
            const Color4B white(255, 255, 255, 255);
            quad.tl.colors = white;
            quad.bl.colors = white;
            quad.tr.colors = white;
            quad.br.colors = white;
            m_totalQuads.push_back(quad);
        }
    }
    m_quadsTaken = static_cast<int64_t>(m_totalQuads.size());
    m_quadBudget->quadsLeft -= m_quadsTaken;

    // Groups in ascending z; each starts where the quads of all smaller z end.
    m_groups.clear();
    // Each group reserves index room for all its quads, visible or not, so groups cannot run into
    // each other. With 3 quads at z -2 and 5 at z -1, the groups start at 0 and 3 and own the
    // slots 0 to 2 and 3 to 7.
    int first = 0;
    for (const auto& entry : quadsPerZ) {
        ZGroup group;
        group.z = entry.first;
        group.first = first;
        group.quads = entry.second;
        first += entry.second;
        m_groups.push_back(group);
    }
    m_quadGroup.resize(quadZ.size());
    for (size_t q = 0; q < quadZ.size(); ++q) {
        // The search cannot miss: each value in quadZ was also counted in quadsPerZ, and so has a
        // group. The binary search relies on the ascending order the map gave the groups.
        const auto found = std::lower_bound(m_groups.begin(), m_groups.end(), quadZ[q],
                                            [](const ZGroup& group, int z) { return group.z < z; });
        m_quadGroup[q] = static_cast<int>(found - m_groups.begin());
    }
}

void TMXLayer::releaseBuffers()
{
    // Groups only borrow their primitive; m_primitives holds the reference. The borrowed pointers
    // are cleared before the release, and the primitives must go along with the buffers because
    // they were created for exactly these.
    for (ZGroup& group : m_groups)
        group.primitive = nullptr;
    for (auto& entry : m_primitives)
        entry.second->release();
    m_primitives.clear();
    detail::releaseAndClear(m_vertexData);
    detail::releaseAndClear(m_vertexBuffer);
    detail::releaseAndClear(m_indexBuffer);
    m_bufferQuads = 0;
}

bool TMXLayer::updateBuffers()
{
    const auto quads = static_cast<int>(m_totalQuads.size());
    // Existing buffers are kept for later. Without quads there are no groups either, so the stale
    // contents are not drawn.
    if (quads == 0)
        return false;
    const bool wide = quads > kMaxShortIndexedQuads;
    // New buffers are needed when the quads outgrow the old ones or the index width changes.
    // Shrinking within the same width reuses what is there.
    if (!m_vertexBuffer || !m_indexBuffer || quads > m_bufferQuads || wide != m_wideIndices) {
        releaseBuffers();
        // Room to add a few cells without new buffers; 16-bit indices reach 16384 quads at most.
        const int64_t room = static_cast<int64_t>(quads) + quads / 8 + 8;
        // For 1000 quads the room is 1000 + 125 + 8 = 1133 quads, that is 4532 vertices and 6798
        // indices, so 133 more tiles fit before the buffers are made anew.
        const int capacity = static_cast<int>(
            wide ? std::min<int64_t>(room, std::numeric_limits<int>::max() / 6) : std::min<int64_t>(room, kMaxShortIndexedQuads));
        // Buffers are bound outside any vertex array object, which would otherwise record them.
        GL::bindVAO(0);
        m_vertexBuffer = VertexBuffer::create(static_cast<int>(sizeof(V3F_C4B_T2F)), capacity * 4, GL_STATIC_DRAW);
        m_indexBuffer = IndexBuffer::create(wide ? IndexBuffer::IndexType::INDEX_TYPE_UINT_32
                                                 : IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                            capacity * 6, GL_STATIC_DRAW);
        m_vertexData = VertexData::create();
        if (!m_vertexBuffer || !m_indexBuffer || !m_vertexData) {
            // Whatever was made is autoreleased and goes with the pool.
            m_vertexBuffer = nullptr;
            m_indexBuffer = nullptr;
            m_vertexData = nullptr;
            log("TMXLayer: no buffers for layer \"%s\"", m_layerName.c_str());
            return false;
        }
        // References are taken once all three objects exist, which lets the failure branch above
        // simply forget the pointers without releasing anything.
        m_vertexBuffer->retain();
        m_indexBuffer->retain();
        m_vertexData->retain();
        m_vertexData->setStream(m_vertexBuffer, {false, static_cast<int32_t>(offsetof(V3F_C4B_T2F, vertices)),
                                                 GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3});
        // Colours are the one normalised stream: bytes from 0 to 255 reach the shader as 0 to 1.
        m_vertexData->setStream(m_vertexBuffer, {true, static_cast<int32_t>(offsetof(V3F_C4B_T2F, colors)),
                                                 GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4});
        m_vertexData->setStream(m_vertexBuffer, {false, static_cast<int32_t>(offsetof(V3F_C4B_T2F, texCoords)),
                                                 GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2});
        m_bufferQuads = capacity;
        m_wideIndices = wide;
        // One of the two index arrays gets the full capacity and the other is emptied.
        // m_wideIndices says which is in use and must change together with the buffer's index
        // type.
        m_indices16.assign(wide ? 0 : static_cast<size_t>(capacity) * 6, 0);
        m_indices32.assign(wide ? static_cast<size_t>(capacity) * 6 : 0, 0);
    }
    // All vertices go up in one piece, visible or not, so a moving view later has to touch just
    // the indices.
    m_vertexBuffer->updateVertices(m_totalQuads.data(), quads * 4, 0);
    return true;
}

// Walks a rectangle of cells, with the end row and column excluded, and appends six indices per
// quad to the range of the quad's z group. The caller must have set the visible counts to 0. A
// quad belongs to one cell and a cell is met once, so a group cannot exceed its reserved range,
// and the row order is kept within it.
template <typename Index>
void TMXLayer::writeVisibleIndices(std::vector<Index>& indices, int firstRow, int endRow, int firstColumn,
                                   int endColumn)
{
    const int64_t width = detail::tmxCells(m_layerSize.width);
    const auto cellCount = static_cast<int64_t>(m_tileToQuadIndex.size());
    Index* out = indices.data();
    for (int y = firstRow; y < endRow; ++y) {
        const int64_t row = static_cast<int64_t>(y) * width;
        if (row + firstColumn >= cellCount)
            break;
        const int* quadOfCell = m_tileToQuadIndex.data() + row;
        // Cuts off a last row that is not fully stored: with 95 cells and a width of 10, row 9
        // ends before column 5.
        const int end = static_cast<int>(std::min<int64_t>(endColumn, cellCount - row));
        for (int x = firstColumn; x < end; ++x) {
            const int q = quadOfCell[x];
            if (q < 0)
                continue;
            ZGroup& group = m_groups[static_cast<size_t>(m_quadGroup[static_cast<size_t>(q)])];
            // A group that starts at quad 3 and already has 2 visible quads writes its next six
            // indices from position 30.
            Index* at = out + static_cast<size_t>(group.first + group.visible) * 6;
            ++group.visible;
            // Two triangles share the edge between the second and third vertex: quad 2 gives 8, 9,
            // 10 and 11, 10, 9. The largest 16-bit case, quad 16383, ends at 65535 and still fits.
            const auto base = static_cast<Index>(q * 4);
            at[0] = base;
            at[1] = static_cast<Index>(base + 1);
            at[2] = static_cast<Index>(base + 2);
            at[3] = static_cast<Index>(base + 3);
            at[4] = static_cast<Index>(base + 2);
            at[5] = static_cast<Index>(base + 1);
        }
    }
}

void TMXLayer::updateIndexBuffer(const Rect& culling)
{
    // Counts are reset before anything can return early. If the view turns out to be unusable,
    // updatePrimitives then sets a count of 0 and nothing is drawn.
    for (ZGroup& group : m_groups)
        group.visible = 0;
    m_visibleIndices = 0;
    if (!m_indexBuffer)
        return;
    const float scale = contentScale();
    Rect rect(culling.origin, Size(culling.size.width * scale, culling.size.height * scale));
    // Into tile space: whole cells, one more row for cells whose lower edge lies below the view.
    rect = RectApplyTransform(rect, m_tileToNodeTransform.getInversed());
    const float x = std::floor(rect.origin.x);
    // A position marks a cell's lower edge and the cell extends one row up from there, hence the 1
    // added. With 10 rows of 32 points and a view over the lowest 64 points, the tile space origin
    // is 7 and the height 2; this gives y = 8 and h = 2, so rows 8 and 9.
    const float y = std::floor(rect.origin.y + 1.0f);
    const float w = std::ceil(rect.origin.x + rect.size.width) - x;
    const float h = std::ceil(rect.origin.y + 1.0f + rect.size.height) - y;

    // Tiles larger than a cell reach into the view from cells outside it.
    const float tileWidth = m_tileSet->m_tileSize.width / scale;
    const float tileHeight = m_tileSet->m_tileSize.height / scale;
    const float mapTileWidth = m_mapTileSize.width / scale;
    const float mapTileHeight = m_mapTileSize.height / scale;
    // The longer side counts for both axes, which also covers tiles whose sides are exchanged by a
    // diagonal flip.
    const float largest = std::max(tileWidth, tileHeight);
    float overX = 0.0f;
    float overY = 0.0f;
    if (m_layerOrientation == kTMXOrientationOrtho) {
        // A tile of 64 points on cells of 32 points reaches one cell further, so the margin is 2 -
        // 1 = 1; a tile no larger than its cell needs none.
        overX = mapTileWidth > 0.0f ? std::max(0.0f, std::ceil(largest / mapTileWidth) - 1.0f) : 0.0f;
        overY = mapTileHeight > 0.0f ? std::max(0.0f, std::ceil(largest / mapTileHeight) - 1.0f) : 0.0f;
    } else if (m_layerOrientation == kTMXOrientationIso) {
        // The part of a tile that exceeds its cell is turned into tile space. Just the span of the
        // result is used, rounded outwards, so the translation in the transform adds at most a
        // cell through rounding.
        const Rect over = RectApplyTransform(Rect(0.0f, 0.0f, std::max(largest - mapTileWidth, 0.0f),
                                                  std::max(largest - mapTileHeight, 0.0f)),
                                             m_tileToNodeTransform.getInversed());
        overX = std::ceil(over.origin.x + over.size.width) - std::floor(over.origin.x);
        overY = std::ceil(over.origin.y + over.size.height) - std::floor(over.origin.y);
    }
    if (!std::isfinite(overX) || !std::isfinite(overY))
        overX = overY = 0.0f;

    const int64_t width = detail::tmxCells(m_layerSize.width);
    const int64_t height = detail::tmxCells(m_layerSize.height);
    // A degenerate transform leaves no cell in view.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return;
    // Ranges exclude their end. A view entirely to the left of the layer clamps to 0 and 0, one
    // entirely to the right to width and width, and neither yields a cell.
    const auto firstRow = static_cast<int>(clampCell(y - overY, height));
    const auto endRow = static_cast<int>(clampCell(y + h + overY, height));
    const auto firstColumn = static_cast<int>(clampCell(x - overX, width));
    const auto endColumn = static_cast<int>(clampCell(x + w + overX, width));
    if (m_wideIndices)
        writeVisibleIndices(m_indices32, firstRow, endRow, firstColumn, endColumn);
    else
        writeVisibleIndices(m_indices16, firstRow, endRow, firstColumn, endColumn);

    // Only the written ranges go to GL: the cost follows the cells in view, not the layer.
    for (const ZGroup& group : m_groups) {
        if (group.visible == 0)
            continue;
        // Offsets are the same in the array and in the GL buffer, and match the start that
        // updatePrimitives sets. Indices behind a group's visible part may be old, but lie outside
        // the drawn count.
        const int begin = group.first * 6;
        const int count = group.visible * 6;
        if (m_wideIndices)
            m_indexBuffer->updateIndices(m_indices32.data() + begin, count, begin);
        else
            m_indexBuffer->updateIndices(m_indices16.data() + begin, count, begin);
        m_visibleIndices += count;
    }
}

void TMXLayer::updatePrimitives()
{
    if (!m_vertexData || !m_indexBuffer)
        return;
    for (ZGroup& group : m_groups) {
        // Primitives are kept by z and reused for as long as the buffers live. A rebuild of the
        // quads can shift a group's range, so start and count are set again on each call.
        auto found = m_primitives.find(group.z);
        if (found == m_primitives.end()) {
            Primitive* primitive = Primitive::create(m_vertexData, m_indexBuffer, GL_TRIANGLES);
            // The group's primitive stays null in this case, and draw skips such a group.
            if (!primitive)
                continue;
            primitive->retain();
            found = m_primitives.emplace(group.z, primitive).first;
        }
        group.primitive = found->second;
        group.primitive->setStart(group.first * 6);
        // A z with no cell in view draws nothing: its old range would show quads that have since moved.
        group.primitive->setCount(group.visible * 6);
    }
}

// ---- Section: drawing

Rect TMXLayer::viewRect(Camera* camera, const Size& visible)
{
    // An orthographic camera (the 2D projection's) need not look at the middle of what it shows: the corners of
    // its view volume say where the view lies.
    if (camera && camera->getType() == Camera::Type::ORTHOGRAPHIC) {
        // The inverse matrix takes two opposite corners of the clip volume back to world space.
        // The minimum and the absolute difference keep the rectangle's size positive even if the
        // projection mirrors an axis. A matrix without a usable inverse falls through to the
        // calculation below.
        const Mat4 inverse = camera->getViewProjectionMatrix().getInversed();
        Vec3 low(-1.0f, -1.0f, 0.0f);
        Vec3 high(1.0f, 1.0f, 0.0f);
        inverse.transformPoint(&low);
        inverse.transformPoint(&high);
        const Rect rect(std::min(low.x, high.x), std::min(low.y, high.y), std::fabs(high.x - low.x),
                        std::fabs(high.y - low.y));
        if (std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
            std::isfinite(rect.size.height))
            return rect;
    }
    // A perspective camera looks at the middle of the visible size.
    const Vec2 eye = camera ? camera->getPosition() : Vec2(visible.width / 2.0f, visible.height / 2.0f);
    // A camera at (480, 320) with a visible size of 960x640 gives the rectangle from (0, 0) to
    // (960, 640).
    return Rect(eye.x - visible.width / 2.0f, eye.y - visible.height / 2.0f, visible.width, visible.height);
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    m_commandsQueued = 0;
    if (!renderer || !m_tiles || !m_texture || !m_tileSet)
        return;
    Director* director = Director::getInstance();
    // Quads, buffers and groups have to be rebuilt before the indices, which refer to them;
    // setting m_dirty makes the next step run even if the view stands still.
    if (m_quadsDirty) {
        updateTotalQuads();
        updateBuffers();
        m_quadsDirty = false;
        m_dirty = true;
        director->markFrameDirty();
    }

    Camera* camera = Camera::getVisitingCamera();
    Camera* defaultCamera = Camera::getDefaultCamera();
    // When the default camera is visiting and neither it, the node nor the cells have changed, the
    // index ranges written last are used again. Any other camera gets its ranges computed on each
    // draw.
    if (flags != 0 || m_dirty || camera != defaultCamera || (defaultCamera && defaultCamera->isViewProjectionUpdated())) {
        // The view rectangle is in world space, and the inverse of the node's transform brings it
        // into the layer's space, where cell positions are defined.
        updateIndexBuffer(RectApplyTransform(viewRect(camera, director->getVisibleSize()), transform.getInversed()));
        updatePrimitives();
        m_dirty = false;
        director->markFrameDirty();
    }

    // Grown before the loop, because the renderer receives addresses of the elements and growing
    // in between would move commands already queued.
    if (m_renderCommands.size() < m_groups.size())
        m_renderCommands.resize(m_groups.size());
    const BlendFunc blend =
        m_texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    for (const ZGroup& group : m_groups) {
        if (!group.primitive || group.primitive->getCount() <= 0)
            continue;
        PrimitiveCommand& command = m_renderCommands[static_cast<size_t>(m_commandsQueued++)];
        command.init(static_cast<float>(group.z), m_texture->getName(), getGLProgramState(), blend, group.primitive,
                     transform, flags);
        renderer->addCommand(&command);
    }
}

// ---- Section: cells

int64_t TMXLayer::cellIndex(const Vec2& tileCoordinate) const
{
    const int64_t width = detail::tmxCells(m_layerSize.width);
    const int64_t height = detail::tmxCells(m_layerSize.height);
    // The comparisons are negated so that NaN is refused too. Past this check both ordinates are
    // at least 0, so the casts below round down.
    if (!m_tiles || !(tileCoordinate.x >= 0.0f) || !(tileCoordinate.y >= 0.0f) ||
        !(tileCoordinate.x < static_cast<float>(width)) || !(tileCoordinate.y < static_cast<float>(height)))
        return -1;
    // Fractions are dropped: on a layer 10 cells wide, (2.7, 1.2) is cell (2, 1) with index 12.
    // The stored count is checked as well, since a layer size set later may promise more cells
    // than there are GIDs.
    const int64_t index = static_cast<int64_t>(tileCoordinate.x) + static_cast<int64_t>(tileCoordinate.y) * width;
    return index < static_cast<int64_t>(m_tileCount) ? index : -1;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags) const
{
    const int64_t index = cellIndex(tileCoordinate);
    uint32_t raw = 0;
    if (index >= 0) {
        raw = m_tiles[index];
        // Zero in the array means either an empty cell or one whose tile now lives as a sprite, so
        // the container has the last word. A coordinate outside the layer reports GID 0 and flags
        // 0.
        if (raw == 0) {
            const auto found = m_spriteContainer.find(index);
            if (found != m_spriteContainer.end())
                raw = found->second.second;
        }
    }
    if (flags)
        *flags = raw & kTMXFlippedAll;
    return raw & kTMXFlippedMask;
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    // A GID other than 0 also proves that the coordinate is inside the layer, so cellIndex cannot
    // return -1 below.
    const uint32_t gid = getTileGIDAt(tileCoordinate);
    if (gid == 0)
        return nullptr;
    const int64_t index = cellIndex(tileCoordinate);
    const auto found = m_spriteContainer.find(index);
    if (found != m_spriteContainer.end())
        return found->second.first;

    Sprite* tile = Sprite::createWithTexture(m_texture, tileRectInPoints(gid), false);
    if (!tile)
        return nullptr;
    // The sprite goes to the whole cell, the same one cellIndex picks, even for a fractional
    // coordinate.
    const Vec2 cell(std::floor(tileCoordinate.x), std::floor(tileCoordinate.y));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(getPositionAt(cell));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(static_cast<int>(cell.x), static_cast<int>(cell.y))));
    tile->setOpacity(getOpacity());
    // removeChild finds the container entry through this tag, so it has to remain the cell index
    // for as long as the sprite belongs to the layer.
    tile->setTag(static_cast<int>(index));
    addChild(tile, static_cast<int>(index), static_cast<int>(index));
    // A reference for the container, separate from the child list's. It is given back in
    // removeChild or in the destructor.
    tile->retain();
    m_spriteContainer[index] = {tile, gid};
    if (m_tiles[index] != 0) {
        // The cell leaves the quads: the sprite draws it from now on.
        m_tiles[index] = 0;
        setCellsChanged();
    }
    return tile;
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate)
{
    if (getTileGIDAt(tileCoordinate) == 0)
        return;
    const int64_t index = cellIndex(tileCoordinate);
    if (m_tiles[index] != 0) {
        m_tiles[index] = 0;
        setCellsChanged();
    }
    // For a sprite cell, removeChild also erases the container entry, after which the cell reads
    // as empty.
    const auto found = m_spriteContainer.find(index);
    if (found != m_spriteContainer.end())
        removeChild(found->second.first, true);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate)
{
    // With flags of 0, a cell drawn as a quad also loses the flips it had.
    setTileGID(gid, tileCoordinate, 0);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags)
{
    const int64_t index = cellIndex(tileCoordinate);
    if (index < 0)
        return;
    // Id and flags are compared separately, so a change of flip alone counts as a change, while
    // setting what is already there costs no rebuild.
    uint32_t currentFlags = 0;
    const uint32_t currentGID = getTileGIDAt(tileCoordinate, &currentFlags);
    if (currentGID == gid && currentFlags == flags)
        return;
    if (gid == 0) {
        removeTileAt(tileCoordinate);
        return;
    }
    const uint32_t gidAndFlags = gid | flags;
    const auto found = m_spriteContainer.find(index);
    // A sprite cell is changed on the sprite itself and in its container entry. The array keeps
    // its 0 and the quads stay valid, so nothing is marked dirty here.
    if (currentGID != 0 && found != m_spriteContainer.end()) {
        Sprite* sprite = found->second.first;
        const Rect rect = tileRectInPoints(gid);
        sprite->setTextureRect(rect, false, rect.size);
        reorderChild(sprite, static_cast<int>(index));
        if (flags)
            setupTileSprite(sprite, Vec2(std::floor(tileCoordinate.x), std::floor(tileCoordinate.y)), gidAndFlags);
        found->second.second = gidAndFlags;
        return;
    }
    // An empty cell or one drawn as a quad is changed in the array, and the quad itself follows at
    // the next draw.
    if (m_tiles[index] != gidAndFlags) {
        m_tiles[index] = gidAndFlags;
        setCellsChanged();
    }
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid)
{
    if (!sprite)
        return;
    detail::placeTmxTileSprite(sprite, getPositionAt(tileCoordinate), gid);
    // The coordinate passes through cellOrdinate because a plain cast of NaN or a huge value to
    // int would be undefined.
    sprite->setPositionZ(
        static_cast<float>(getVertexZForPos(cellOrdinate(tileCoordinate.x), cellOrdinate(tileCoordinate.y))));
    sprite->setOpacity(getOpacity());
}

// ---- Section: children and description

void TMXLayer::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    Sprite* held = nullptr;
    const auto found = m_spriteContainer.find(child->getTag());
    // The pointer is compared as well as the tag, since another child may carry a tag equal to
    // some cell index.
    if (found != m_spriteContainer.end() && found->second.first == child) {
        held = found->second.first;
        m_spriteContainer.erase(found);
    }
    // The container's reference is released after this call, so the child stays alive while the
    // base class detaches it. As the array already holds 0 for its cell, removing a tile sprite
    // empties that cell.
    Node::removeChild(child, cleanup);
    if (held)
        held->release();
}

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    const auto found = m_properties.find(propertyName);
    // A missing property gives an empty value of type NONE, which is what setupTiles tests for.
    return found != m_properties.end() ? found->second : Value();
}

std::string TMXLayer::getDescription() const
{
    // The size printed is that of a map tile in pixels, with fractions cut off, not the number of
    // cells.
    return StringUtils::format("<FastTMXLayer | tag = %d, size = %d,%d>", getTag(),
                               static_cast<int>(m_mapTileSize.width), static_cast<int>(m_mapTileSize.height));
}

} // namespace gx::experimental
