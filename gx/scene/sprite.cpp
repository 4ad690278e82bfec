#include "gx/scene/sprite.h"

#include "gx/renderer/texture_2d.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/internal/release_and_clear.h"

#include <new>

namespace gx {

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    if (!texture)
        return nullptr;
    const Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height), false);
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return detail::finishCreate(new (std::nothrow) Sprite(), &Sprite::initWithTexture, texture, rect, rotated);
}

Sprite::Sprite() = default;

Sprite::~Sprite()
{
    if (m_texture)
        m_texture->release();
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    if (!texture || !Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTexture(texture);
    m_rect = rect;
    m_rectRotated = rotated;
    setContentSize(rect.size);
    return true;
}

void Sprite::setTexture(Texture2D* texture)
{
    if (texture == m_texture)
        return;
    detail::setRetained(m_texture, texture);
    markFrameDirty();
}

void Sprite::setFlippedX(bool flippedX)
{
    if (m_flippedX == flippedX)
        return;
    m_flippedX = flippedX;
    markFrameDirty();
}

void Sprite::setFlippedY(bool flippedY)
{
    if (m_flippedY == flippedY)
        return;
    m_flippedY = flippedY;
    markFrameDirty();
}

} // namespace gx
