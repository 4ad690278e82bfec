#pragma once
// What the classic and the buffer-drawn tile layers share: whole cells of a size, their tileset image and the
// placing of tile sprites.

#include "gx/base/math/vec2.h"
#include "gx/base/vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
class Sprite;
class Texture2D;
class TMXLayerInfo;
class TMXTilesetInfo;
} // namespace gx

namespace gx::detail {

/** A layer dimension in whole cells: sizes that scripts set may be anything (none, NaN, huge). */
int64_t tmxCells(float size);

/** The layer's cell count and its tileset's image through the texture cache; null (logged) when the layer has no
 *  cells or tiles, or the image does not load. */
Texture2D* tmxLayerTexture(const TMXTilesetInfo& tilesetInfo, const TMXLayerInfo& layerInfo, uint32_t* count);

/**
 * The tileset each layer of one map draws with: the last of the map's tilesets whose first GID the layer's highest
 * tile id reaches. The first GIDs are sorted once a map, so a map of many layers and many tilesets costs a binary
 * search a layer, not a walk of every tileset.
 */
class TmxTilesetChoice
{
public:
    /** Over the tilesets as they are now; they must outlive the choice. */
    explicit TmxTilesetChoice(const Vector<TMXTilesetInfo*>& tilesets);

    /** The layer's tileset; null (logged) when the layer has no cells, no tile, or none reaches a tileset. */
    TMXTilesetInfo* forLayer(const TMXLayerInfo& layerInfo) const;

private:
    const Vector<TMXTilesetInfo*>& m_tilesets;
    // First GIDs ascending, each with the last position in the map's order among tilesets of that GID or lower.
    std::vector<std::pair<uint32_t, size_t>> m_lastReached;
};

/** Puts the sprite at position by its lower-left corner and applies the flip flags of gid; the diagonal flag turns it
 *  a quarter about its centre, mirrored when needed. */
void placeTmxTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid);

/** The quads the layers of one map may still build, shared by those layers; the first layer that finds it spent
 *  logs, once for the map. */
struct TmxQuadBudget
{
    std::string map;     // as the log line names it
    int64_t quadsLeft = 0;
    bool logged = false;
};

/** A full budget (TMXMapInfo::kMaxMapQuadBytes of quads) for the map read from the file (empty: from text). */
TmxQuadBudget tmxQuadBudget(const std::string& mapFile);
/** The one log line of a spent budget: once for it. */
void logTmxQuadBudgetSpent(TmxQuadBudget& budget);

} // namespace gx::detail
