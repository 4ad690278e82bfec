#pragma once
// gx::experimental::Viewport: the rectangle a camera draws into.

namespace gx::experimental {

/** Left, bottom, width and height: fractions of the target for a camera's own viewport, pixels for the default one. */
struct Viewport
{
    float left = 0.0f;
    float bottom = 0.0f;
    float width = 1.0f;
    float height = 1.0f;

    constexpr Viewport() = default;
    constexpr Viewport(float l, float b, float w, float h) : left(l), bottom(b), width(w), height(h) {}
};

} // namespace gx::experimental
