#pragma once
// gx::LabelLetter: the sprite a label hands out for one of its letters; it edits that letter's quad in place.

#include "gx/scene/sprite.h"

namespace gx {

/**
 * A child of its label that never draws itself: moving, tinting, fading or hiding it rewrites the letter's quad in
 * the label's batch atlas (at its atlas index). Hiding keeps the quad with alpha 0.
 */
class LabelLetter : public Sprite
{
public:
    /** A letter without picture; autoreleased. */
    static LabelLetter* create();
    /** A letter showing the rectangle (points) of the page texture; autoreleased, null on failure. */
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    void setVisible(bool visible) override;
    bool isVisible() const override { return m_letterVisible; }
    /** Letters are drawn by their label. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** While dirty: the quad in the label's space, written at the atlas index. */
    void updateTransform() override;
    /** The displayed colour (alpha 0 while hidden) on all four corners of the quad. */
    void updateColor() override;

protected:
    LabelLetter() = default;

    bool m_letterVisible = true;
};

} // namespace gx
