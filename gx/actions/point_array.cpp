/*
 * Keeps an ordered list of control points and evaluates Cardinal splines over it. Reading clamps
 * the index, while replacing and removing ignore one outside the list. traceCardinalSpline relies
 * on that clamping when it asks for neighbours before the first point and after the last. Clones
 * and reversed copies go through create as well, so they are autoreleased too.
 */
#include "gx/actions/point_array.h"

#include "gx/base/log.h"

#include <algorithm>
#include <new>

namespace gx {

PointArray* PointArray::create(ptrdiff_t capacity)
{
    auto* array = new (std::nothrow) PointArray();
    if (!array)
        return nullptr;
    // autorelease comes only after a successful init, so a refused array can be deleted directly.
    if (!array->initWithCapacity(capacity)) {
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

PointArray::~PointArray() = default;

bool PointArray::initWithCapacity(ptrdiff_t capacity)
{
    // Zero or less just means that no room is set aside; the list still grows on demand.
    if (capacity <= 0)
        return true;
    // The capacity comes from scripts: a count that cannot be reserved refuses the array instead of throwing.
    if (static_cast<size_t>(capacity) > m_controlPoints.max_size()) {
        log("PointArray: capacity %td is too large", capacity);
        return false;
    }
    // reserve throws std::length_error above max_size, which the test before excludes, so
    // bad_alloc is left to catch.
    try {
        m_controlPoints.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        log("PointArray: no room for %td points", capacity);
        return false;
    }
    return true;
}

void PointArray::addControlPoint(const Vec2& controlPoint)
{
    m_controlPoints.push_back(controlPoint);
}

void PointArray::insertControlPoint(const Vec2& controlPoint, ptrdiff_t index)
{
    // With 3 points, index 9 becomes 3 and appends, and -2 becomes 0 and inserts at the front.
    index = std::clamp<ptrdiff_t>(index, 0, count());
    m_controlPoints.insert(m_controlPoints.begin() + index, controlPoint);
}

void PointArray::replaceControlPoint(const Vec2& controlPoint, ptrdiff_t index)
{
    if (index >= 0 && index < count())
        m_controlPoints[static_cast<size_t>(index)] = controlPoint;
}

void PointArray::removeControlPointAtIndex(ptrdiff_t index)
{
    if (index >= 0 && index < count())
        m_controlPoints.erase(m_controlPoints.begin() + index);
}

Vec2 PointArray::getControlPointAtIndex(ptrdiff_t index) const
{
    // The empty case has to go first: the clamp needs an upper bound, count() - 1, that is not
    // below 0.
    if (m_controlPoints.empty())
        return Vec2::ZERO;
    index = std::clamp<ptrdiff_t>(index, 0, count() - 1);
    return m_controlPoints[static_cast<size_t>(index)];
}

PointArray* PointArray::clone() const
{
    PointArray* copy = create(count());
    if (copy)
        copy->m_controlPoints = m_controlPoints;
    return copy;
}

PointArray* PointArray::reverse() const
{
    PointArray* copy = create(count());
    if (copy)
        copy->m_controlPoints.assign(m_controlPoints.rbegin(), m_controlPoints.rend());
    return copy;
}

void PointArray::reverseInline()
{
    std::reverse(m_controlPoints.begin(), m_controlPoints.end());
}

Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) * 0.5f;
    // The four weights add up to 1. With tension 0 and t = 0.5 they are -0.0625, 0.5625, 0.5625
    // and -0.0625; with tension 1, s is 0 and p0 and p3 drop out.
    const float b1 = s * (2.0f * t2 - t3 - t);
    const float b2 = s * (t2 - t3) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (3.0f * t2 - 2.0f * t3);
    const float b4 = s * (t3 - t2);
    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return Vec2(x, y);
}

namespace detail {

void traceCardinalSpline(const PointArray& points, float tension, unsigned int segments, Vec2* out)
{
    const ptrdiff_t count = points.count();
    const float deltaT = 1.0f / static_cast<float>(count);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        ptrdiff_t p = 0;
        float lt = 0.0f;
        if (dt == 1.0f) {
            // lt = 1 selects point p + 1, which clamps back to count - 1, so the trace ends
            // exactly on the last point.
            p = count - 1;
            lt = 1.0f;
        } else {
            // With 4 points and 8 segments, i = 3 gives dt = 0.375, hence p = 1 and lt = 0.5,
            // halfway between points 1 and 2.
            p = static_cast<ptrdiff_t>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        out[i] = cardinalSplineAt(points.getControlPointAtIndex(p - 1), points.getControlPointAtIndex(p),
                                  points.getControlPointAtIndex(p + 1), points.getControlPointAtIndex(p + 2),
                                  tension, lt);
    }
}

} // namespace detail

} // namespace gx
