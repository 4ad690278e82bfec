#pragma once
// gx::PointArray, the control points of a spline, and gx::cardinalSplineAt, one point of a Cardinal spline.

#include "gx/base/clonable.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"

#include <cstddef>
#include <vector>

namespace gx {

/** An ordered, growable list of points held by value. Spline actions, draw nodes and immediate drawing read it. */
class PointArray : public Ref, public Clonable
{
public:
    /** An empty autoreleased array with room for capacity points; null when that room cannot be had. */
    static PointArray* create(ptrdiff_t capacity);

    PointArray() = default;
    ~PointArray() override;

    bool initWithCapacity(ptrdiff_t capacity);

    /** Appends a copy of the point. */
    void addControlPoint(const Vec2& controlPoint);
    /** Inserts before index (clamped into 0..count). */
    void insertControlPoint(const Vec2& controlPoint, ptrdiff_t index);
    /** Replaces the point at index; an index outside the list changes nothing. */
    void replaceControlPoint(const Vec2& controlPoint, ptrdiff_t index);
    /** Removes the point at index; an index outside the list changes nothing. */
    void removeControlPointAtIndex(ptrdiff_t index);
    /** The point at index clamped into 0..count − 1; (0, 0) for an empty list. */
    Vec2 getControlPointAtIndex(ptrdiff_t index) const;
    ptrdiff_t count() const { return static_cast<ptrdiff_t>(m_controlPoints.size()); }

    /** A new autoreleased array with the same points. */
    PointArray* clone() const override;
    /** A new autoreleased array with the points in reverse order; this one is unchanged. */
    PointArray* reverse() const;
    /** Reverses the points in place. */
    void reverseInline();

    const std::vector<Vec2>& getControlPoints() const { return m_controlPoints; }
    void setControlPoints(std::vector<Vec2> controlPoints) { m_controlPoints = std::move(controlPoints); }

private:
    std::vector<Vec2> m_controlPoints;
};

/** The Cardinal spline through p1 (t = 0) and p2 (t = 1), shaped by p0 and p3; tension 1 gives a straight line. */
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

namespace detail {

/**
 * The segments + 1 points with which draw nodes and immediate drawing trace a spline: point i lies at u = i ÷
 * segments, each control point owning 1 ÷ count of u (so the last share stays on the last point). points must
 * not be empty; out holds segments + 1 points.
 */
void traceCardinalSpline(const PointArray& points, float tension, unsigned int segments, Vec2* out);

} // namespace detail

} // namespace gx
