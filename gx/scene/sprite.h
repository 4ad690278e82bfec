#pragma once
// gx::Sprite: a node showing a rectangle of a texture.

#include "gx/runtime/base/math/geometry.h"
#include "gx/scene/node.h"

namespace gx {

class Texture2D;

/** Shows a rectangle of a texture (retained); drawing the textured quad comes with quad commands. */
class Sprite : public Node
{
public:
    /** A sprite showing the whole texture; autoreleased, or null without a texture. */
    static Sprite* createWithTexture(Texture2D* texture);
    /** A sprite showing the rectangle (points) of the texture; autoreleased, or null without a texture. */
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    ~Sprite() override;

    /** Shows the rectangle of the texture; the content size becomes the rectangle's size. */
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);

    virtual Texture2D* getTexture() const { return m_texture; }
    /** Retains the new texture and releases the old one. */
    virtual void setTexture(Texture2D* texture);
    /** The shown rectangle of the texture, in points. */
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }

    /** Mirrors the texture horizontally. */
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return m_flippedX; }
    /** Mirrors the texture vertically. */
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return m_flippedY; }

protected:
    Sprite();

    Texture2D* m_texture = nullptr;
    Rect m_rect;
    bool m_rectRotated = false;
    bool m_flippedX = false;
    bool m_flippedY = false;
};

} // namespace gx
