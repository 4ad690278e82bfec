#pragma once
// Placing a tile's sprite, shared by the classic and the buffer-drawn tile layers.

#include "gx/runtime/base/math/vec2.h"

#include <cstdint>

namespace gx {
class Sprite;
}

namespace gx::detail {

/** Puts the sprite at position by its lower-left corner and applies the flip flags of gid; the diagonal flag turns it
 *  a quarter about its centre, mirrored when needed. */
void placeTmxTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid);

} // namespace gx::detail
