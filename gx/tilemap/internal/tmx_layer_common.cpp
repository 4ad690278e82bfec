/*
 * Turns layer descriptions into what a tile layer needs for drawing: a cell count, a texture, a
 * tileset, a quad allowance and a placed sprite. The tileset chooser is prepared once from the
 * map's tilesets and then asked for one layer at a time. A layer that cannot be served gets null,
 * so callers test the pointer before they go on.
 */
#include "gx/tilemap/internal/tmx_layer_common.h"

#include "gx/renderer/texture_cache.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/sprite.h"
#include "gx/renderer/vertex_types.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tileset_info.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace gx::detail {

// Fractions are cut off and values above the cap become the cap: 10.9 gives 10, NaN or -3 gives 0,
// 1e30 gives 16777216. The limits come before the cast because converting a float that int64_t
// cannot hold is undefined.
int64_t tmxCells(float size)
{
    return std::isfinite(size) && size > 0.0f ? static_cast<int64_t>(std::min(size, 16777216.0f)) : 0;
}

Texture2D* tmxLayerTexture(const TMXTilesetInfo& tilesetInfo, const TMXLayerInfo& layerInfo, uint32_t* count)
{
    if (!TMXLayerInfo::cellCount(layerInfo.m_layerSize, count) || *count == 0 || !layerInfo.m_tiles) {
        log("TMXLayer: layer \"%s\" has no tiles", layerInfo.m_name.c_str());
        return nullptr;
    }
    // An empty image name never reaches the cache; it ends in the same log line as an image that
    // fails to load.
    Texture2D* texture = tilesetInfo.m_sourceImage.empty()
                             ? nullptr
                             : Director::getInstance()->getTextureCache()->addImage(tilesetInfo.m_sourceImage);
    if (!texture)
        log("TMXLayer: tileset image \"%s\" of layer \"%s\" does not load", tilesetInfo.m_sourceImage.c_str(),
            layerInfo.m_name.c_str());
    return texture;
}

TmxQuadBudget tmxQuadBudget(const std::string& mapFile)
{
    TmxQuadBudget budget;
    budget.map = mapFile.empty() ? std::string("TMX text") : "\"" + mapFile + "\"";
    // Whole quads only: a limit of 1000 bytes with quads of 96 bytes would give 10.
    budget.quadsLeft = static_cast<int64_t>(TMXMapInfo::kMaxMapQuadBytes / sizeof(V3F_C4B_T2F_Quad));
    return budget;
}

void logTmxQuadBudgetSpent(TmxQuadBudget& budget)
{
    if (budget.logged)
        return;
    // The flag lives in the shared budget, not in a layer, so the other layers of the map stay
    // silent too.
    budget.logged = true;
    log("TMXTiledMap: %s asks for more than %zu bytes of tile quads over all its layers; the other tiles are not "
        "drawn",
        budget.map.c_str(), TMXMapInfo::kMaxMapQuadBytes);
}

TmxTilesetChoice::TmxTilesetChoice(const Vector<TMXTilesetInfo*>& tilesets) : m_tilesets(tilesets)
{
    m_lastReached.reserve(tilesets.size());
    for (const TMXTilesetInfo* tileset : tilesets)
        m_lastReached.emplace_back(static_cast<uint32_t>(tileset->m_firstGid), m_lastReached.size());
    // After sorting, a running maximum of the positions makes one entry answer for all lower ones.
    // First GIDs 1, 100, 50 in map order sort to (1,0), (50,2), (100,1) and become (1,0), (50,2),
    // (100,2), so id 120 picks position 2, as a walk from the last tileset backwards would.
    std::sort(m_lastReached.begin(), m_lastReached.end());
    for (size_t i = 1; i < m_lastReached.size(); ++i)
        m_lastReached[i].second = std::max(m_lastReached[i].second, m_lastReached[i - 1].second);
}

TMXTilesetInfo* TmxTilesetChoice::forLayer(const TMXLayerInfo& layerInfo) const
{
    uint32_t count = 0;
    if (!layerInfo.m_tiles || !TMXLayerInfo::cellCount(layerInfo.m_layerSize, &count))
        return nullptr;
    bool anyTile = false;
    uint32_t highestId = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t gid = layerInfo.m_tiles[i];
        if (gid != 0) {
            anyTile = true;
            // The flip bits sit above the id; left in, one flipped tile would seem to reach every
            // tileset.
            highestId = std::max(highestId, gid & kTMXFlippedMask);
        }
    }
    if (!anyTile)
        return nullptr;
    // The last tileset in the map's order whose first GID is at most the highest id.
    const auto reached = std::upper_bound(m_lastReached.begin(), m_lastReached.end(),
                                          std::make_pair(highestId, static_cast<size_t>(-1)));
    // The search key pairs the id with the largest position, so a first GID equal to the id still
    // counts as reached. Landing on the first entry means that every first GID is above the id.
    if (reached == m_lastReached.begin()) {
        log("TMXTiledMap: layer \"%s\" has no tileset for its tiles", layerInfo.m_name.c_str());
        return nullptr;
    }
    return m_tilesets.at(std::prev(reached)->second);
}

void placeTmxTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid)
{
    // A sprite may still carry the turn and mirroring of an earlier tile, so everything is reset
    // before the flags are applied.
    sprite->setPosition(position);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (!(gid & kTMXTileDiagonalFlag)) {
        sprite->setFlippedX((gid & kTMXTileHorizontalFlag) != 0);
        sprite->setFlippedY((gid & kTMXTileVerticalFlag) != 0);
        return;
    }
    // The diagonal flip swaps the axes: a quarter turn about the centre, mirrored when needed.
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size& size = sprite->getContentSize();
    // The turn swaps width and height, so the centre uses them crosswise: a 32x16 tile at
    // (100,200) is centred on (108,216) and covers 16x32 from that same corner.
    sprite->setPosition(Vec2(position.x + size.height / 2.0f, position.y + size.width / 2.0f));
    // The diagonal flip is itself a mirroring. One more flip makes it a pure rotation, while none
    // or both leave a mirroring, which is why only those two cases also flip in x.
    const uint32_t flips = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
    if (flips == kTMXTileHorizontalFlag) {
        sprite->setRotation(90.0f);
    } else if (flips == kTMXTileVerticalFlag) {
        sprite->setRotation(270.0f);
    } else if (flips == (kTMXTileHorizontalFlag | kTMXTileVerticalFlag)) {
        sprite->setRotation(90.0f);
        sprite->setFlippedX(true);
    } else {
        sprite->setRotation(270.0f);
        sprite->setFlippedX(true);
    }
}

} // namespace gx::detail
