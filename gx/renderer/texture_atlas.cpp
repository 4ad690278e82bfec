#include "gx/renderer/texture_atlas.h"

#include "gx/renderer/texture_2d.h"

namespace gx {

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas()
{
    if (m_texture)
        m_texture->release();
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    if (texture == m_texture)
        return;
    if (texture)
        texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
}

void TextureAtlas::drawQuads() {}

} // namespace gx
