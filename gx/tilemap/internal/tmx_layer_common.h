#pragma once
// What the classic and the buffer-drawn tile layers share: whole cells of a size, their tileset image and the
// placing of tile sprites.

#include "gx/base/math/vec2.h"

#include <cstdint>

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

/** Puts the sprite at position by its lower-left corner and applies the flip flags of gid; the diagonal flag turns it
 *  a quarter about its centre, mirrored when needed. */
void placeTmxTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid);

} // namespace gx::detail
