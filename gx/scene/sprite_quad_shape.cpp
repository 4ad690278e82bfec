#include "gx/scene/sprite_quad_shape.h"

#include "gx/scene/sprite.h"

namespace gx {

SpriteQuadShape::SpriteQuadShape(Sprite* sprite)
{
    if (!sprite)
        return;
    sprite->setDirty(true);
    sprite->updateTransform();
    m_quad = sprite->getQuad();
    // The transform's terms as Node::getNodeToParentTransform and Sprite::updateQuadVertices compute them.
    const float* m = sprite->getNodeToParentTransform().m;
    const Vec2& offset = sprite->getOffsetPosition();
    const Rect& rect = sprite->getTextureRect();
    const float x1 = offset.x;
    const float y1 = offset.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    const float xs[] = {x1, x2, x1, x2};
    const float ys[] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i) {
        m_cornerX[i] = xs[i] * m[0] + ys[i] * m[4];
        m_cornerY[i] = xs[i] * m[1] + ys[i] * m[5];
    }
    const Vec2& anchor = sprite->getAnchorPointInPoints();
    m_anchored = anchor != Vec2::ZERO;
    m_anchorX = m[0] * -anchor.x + m[4] * -anchor.y;
    m_anchorY = m[1] * -anchor.x + m[5] * -anchor.y;
}

void SpriteQuadShape::write(const Vec2& position, float z, V3F_C4B_T2F_Quad& out) const
{
    float x = position.x;
    float y = position.y;
    if (m_anchored) {
        x += m_anchorX;
        y += m_anchorY;
    }
    out = m_quad;
    out.bl.vertices = Vec3(m_cornerX[0] + x, m_cornerY[0] + y, z);
    out.br.vertices = Vec3(m_cornerX[1] + x, m_cornerY[1] + y, z);
    out.tl.vertices = Vec3(m_cornerX[2] + x, m_cornerY[2] + y, z);
    out.tr.vertices = Vec3(m_cornerX[3] + x, m_cornerY[3] + y, z);
}

} // namespace gx
