#pragma once
// gx::SpriteQuadShape: the quad a batched sprite writes, taken once and written again at other positions.

#include "gx/base/math/vec2.h"
#include "gx/renderer/vertex_types.h"

namespace gx {

class Sprite;

/**
 * Layers and labels stamp many quads of a few shapes through one reused sprite; setting the sprite up for each
 * quad costs more than the quad. A shape is taken from a batched sprite set up as the quad should be (rectangle,
 * flips, rotation, anchor, scale, colour); a quad at another position then adds that position to the sprite's
 * corners in the order its transform adds it, so it is bit for bit the quad the sprite would write there.
 */
class SpriteQuadShape
{
public:
    SpriteQuadShape() = default;
    /** The shape of the sprite as it is set up now, its position aside. The sprite must be in a batch without an
     *  atlas index, so that computing its quad writes nothing into the atlas. */
    explicit SpriteQuadShape(Sprite* sprite);

    /** Writes the quad the sprite would write with its position at position and its vertex z at z. */
    void write(const Vec2& position, float z, V3F_C4B_T2F_Quad& out) const;

private:
    V3F_C4B_T2F_Quad m_quad{}; // texture coordinates and colours
    // The corners (bl, br, tl, tr) through the sprite's rotation, scale and skew.
    float m_cornerX[4] = {};
    float m_cornerY[4] = {};
    // What the anchor adds to the position, when the sprite has one.
    bool m_anchored = false;
    float m_anchorX = 0.0f;
    float m_anchorY = 0.0f;
};

} // namespace gx
