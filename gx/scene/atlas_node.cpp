#include "gx/scene/atlas_node.h"

#include "gx/renderer/texture_2d.h"
#include "gx/runtime/internal/release_and_clear.h"

namespace gx {

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode()
{
    if (m_texture)
        m_texture->release();
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    m_itemWidth = tileWidth;
    m_itemHeight = tileHeight;
    if (!texture)
        return false;
    setTexture(texture);

    const Size size = m_ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    m_itemsPerRow = tileWidth > 0 ? static_cast<int>(size.width / static_cast<float>(tileWidth)) : 0;
    m_itemsPerColumn = tileHeight > 0 ? static_cast<int>(size.height / static_cast<float>(tileHeight)) : 0;
    m_quadsToDraw = itemsToRender;
    return true;
}

void AtlasNode::updateAtlasValues() {}

void AtlasNode::setTexture(Texture2D* texture)
{
    detail::setRetained(m_texture, texture);
}

void AtlasNode::setIgnoreContentScaleFactor(bool ignoreContentScaleFactor)
{
    m_ignoreContentScaleFactor = ignoreContentScaleFactor;
}

} // namespace gx
