#pragma once
// gx::Size and gx::Rect, the 2D extents and axis-aligned rectangles.

#include "gx/base/math/vec2.h"

namespace gx {

/** A width and a height; (0, 0) by default. */
struct Size
{
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    /** Sets both extents. */
    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }
    /** True when |Δwidth| and |Δheight| are both below FLT_EPSILON. */
    bool equals(const Size& other) const;

    constexpr Size operator+(const Size& s) const { return {width + s.width, height + s.height}; }
    constexpr Size operator-(const Size& s) const { return {width - s.width, height - s.height}; }
    constexpr Size operator*(float a) const { return {width * a, height * a}; }
    constexpr Size operator/(float a) const { return {width / a, height / a}; }

    /** (0, 0). */
    static const Size ZERO;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

/** An axis-aligned rectangle: origin (its minimum corner) then size; all zero by default. */
struct Rect
{
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    /** Sets origin and size. */
    void setRect(float x, float y, float width, float height)
    {
        origin.set(x, y);
        size.setSize(width, height);
    }

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }

    /** Origins equal by Vec2::equals and sizes within FLT_EPSILON. */
    bool equals(const Rect& other) const;
    /** True when the point lies inside or on an edge. */
    bool containsPoint(const Vec2& point) const;
    /** True when the rectangles overlap or touch. */
    bool intersectsRect(const Rect& other) const;
    /** Grows to the smallest rectangle holding both. */
    void merge(const Rect& other);

    /** Origin (0, 0), size (0, 0). */
    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace gx
