/*
 * Compares, tests and merges sizes and rectangles using the edges derived from origin and size,
 * which assumes that sizes are not negative.
 */
#include "gx/base/math/geometry.h"

#include "gx/base/math/internal/tolerance.h"

#include <algorithm>
#include <cmath>

namespace gx {

bool Size::equals(const Size& other) const
{
    // The tolerance is absolute: once both values are 1 or more, neighbouring floats are at least
    // 2^-23 apart, so only identical values pass.
    return std::fabs(width - other.width) < detail::kEpsilon && std::fabs(height - other.height) < detail::kEpsilon;
}

bool Rect::equals(const Rect& other) const
{
    return origin.equals(other.origin) && size.equals(other.size);
}

bool Rect::containsPoint(const Vec2& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& other) const
{
    return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() || getMaxY() < other.getMinY() ||
             other.getMaxY() < getMinY());
}

// An empty rectangle still counts as a point: merging with Rect::ZERO stretches the result to (0,
// 0).
void Rect::merge(const Rect& other)
{
    const float minX = std::min(origin.x, other.origin.x);
    const float minY = std::min(origin.y, other.origin.y);
    const float maxX = std::max(getMaxX(), other.getMaxX());
    const float maxY = std::max(getMaxY(), other.getMaxY());
    setRect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace gx
