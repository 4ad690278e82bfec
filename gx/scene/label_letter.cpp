/*
 * A letter sprite here owns no drawing of its own. Changes to its transform or colour are computed
 * into m_quad and copied to its slot in the label's texture atlas. Both updateTransform and
 * updateColor check the index against the atlas capacity before they write.
 */
#include "gx/scene/label_letter.h"

#include "gx/renderer/texture_atlas.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

LabelLetter* LabelLetter::create()
{
    return detail::finishCreate(new (std::nothrow) LabelLetter(), &LabelLetter::init);
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    using Init = bool (Sprite::*)(Texture2D*, const Rect&, bool);
    // The cast picks one overload of initWithTexture, as a bare member pointer would be ambiguous.
    return detail::finishCreate(new (std::nothrow) LabelLetter(), static_cast<Init>(&Sprite::initWithTexture),
                                texture, rect, rotated);
}

void LabelLetter::setVisible(bool visible)
{
    // Visibility is kept in this class's own flag and takes effect through updateColor.
    m_letterVisible = visible;
    updateColor();
}

void LabelLetter::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/)
{
}

void LabelLetter::updateTransform()
{
    if (isDirty()) {
        m_transformToBatch = getNodeToParentTransform();
        updateQuadVertices();
        if (m_textureAtlas && m_atlasIndex >= 0 && m_atlasIndex < m_textureAtlas->getCapacity())
            m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
        // Cleared after the quad was written, so the letter is not computed again until it
        // changes.
        m_recursiveDirty = false;
        setDirty(false);
        markFrameDirty();
    }
    Node::updateTransform();
}

void LabelLetter::updateColor()
{
    if (!m_textureAtlas)
        return;
    Color4B color(getDisplayedColor(), m_letterVisible ? getDisplayedOpacity() : 0);
    // Premultiplied textures need the colour scaled by alpha: red 200 at alpha 128 becomes 200 *
    // 128 / 255 = 100. A hidden letter ends up with zeros in all channels.
    if (m_opacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    m_quad.bl.colors = m_quad.br.colors = m_quad.tl.colors = m_quad.tr.colors = color;
    if (m_atlasIndex >= 0 && m_atlasIndex < m_textureAtlas->getCapacity())
        m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
    markFrameDirty();
}

} // namespace gx
