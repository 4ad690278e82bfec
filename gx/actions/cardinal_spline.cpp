/*
 * Moves a node along a cardinal spline whose control points share the run time equally. The start
 * derives the length of one segment, and update picks the segment, evaluates the curve from four
 * neighbouring points and passes the result to the virtual updatePosition. The relative variants
 * override that step to add the node's starting position, and build their reverse from a
 * recomputed path. The Catmull-Rom classes reuse all of this with a fixed tension.
 */
#include "gx/actions/cardinal_spline.h"

#include "gx/actions/point_array.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"

#include <new>

namespace gx {
namespace {

constexpr float kCatmullRomTension = 0.5f;

PointArray* cloneOf(const PointArray* points)
{
    return points ? points->clone() : nullptr;
}

} // namespace

// ---- CardinalSplineTo

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    auto init = static_cast<bool (CardinalSplineTo::*)(float, PointArray*, float)>(&CardinalSplineTo::initWithDuration);
    return detail::finishCreate(new (std::nothrow) CardinalSplineTo(), init, duration, points, tension);
}

CardinalSplineTo::~CardinalSplineTo()
{
    if (m_points)
        m_points->release();
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    // Null passes here and is refused only at the start, where it counts as zero points.
    setPoints(points);
    m_tension = tension;
    return true;
}

void CardinalSplineTo::setPoints(PointArray* points)
{
    detail::setRetained(m_points, points);
}

CardinalSplineTo* CardinalSplineTo::clone() const
{
    return create(m_duration, cloneOf(m_points), m_tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    return create(m_duration, m_points ? m_points->reverse() : nullptr, m_tension);
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Zero means not running: after a null target or too few points, update returns before it
    // touches m_points or divides by this value.
    m_deltaT = 0.0f;
    m_accumulatedDiff = Vec2::ZERO;
    if (!target)
        return;
    m_previousPosition = target->getPosition();
    // One point makes the segment length 1/0 and every position NaN: refuse, so the node stays where it is.
    const ptrdiff_t count = m_points ? m_points->count() : 0;
    if (count < 2) {
        log("CardinalSplineTo: a spline needs at least two points, got %td", count);
        m_done = true;
        return;
    }
    // Points bound the segments, so five points make four segments of 0.25 each.
    m_deltaT = 1.0f / static_cast<float>(count - 1);
}

void CardinalSplineTo::update(float time)
{
    if (!m_target || !running())
        return;
    ptrdiff_t p = 0;
    float lt = 0.0f;
    if (time == 1.0f) {
        p = m_points->count() - 1;
        lt = 1.0f;
    } else {
        // Truncation picks the segment and lt is the fraction inside it: with segments of 0.25,
        // time 0.6 gives p = 2 and lt = (0.6 - 0.5) / 0.25 = 0.4.
        p = static_cast<ptrdiff_t>(time / m_deltaT);
        lt = (time - m_deltaT * static_cast<float>(p)) / m_deltaT;
    }
    // The indices run from -1 in the first segment to count + 1 at time 1, so
    // getControlPointAtIndex has to accept values outside the array.
    const Vec2 pp0 = m_points->getControlPointAtIndex(p - 1);
    const Vec2 pp1 = m_points->getControlPointAtIndex(p + 0);
    const Vec2 pp2 = m_points->getControlPointAtIndex(p + 1);
    const Vec2 pp3 = m_points->getControlPointAtIndex(p + 2);
    Vec2 newPos = cardinalSplineAt(pp0, pp1, pp2, pp3, m_tension, lt);

    // Moves made by others since the last update are kept, summed over the whole run.
    const Vec2 diff = m_target->getPosition() - m_previousPosition;
    if (diff.x != 0.0f || diff.y != 0.0f) {
        m_accumulatedDiff = m_accumulatedDiff + diff;
        newPos = newPos + m_accumulatedDiff;
    }
    // Virtual, so the relative variants can shift the path point before it reaches the node.
    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(Vec2& newPos)
{
    // Scripts may call this on a spline that runs on no node.
    if (!m_target)
        return;
    m_target->setPosition(newPos);
    // update compares the node's position with this value; without it, the action's own move would
    // look like one made by others.
    m_previousPosition = newPos;
}

// ---- CardinalSplineBy

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    // This class adds no init of its own, so the inherited one runs on the new object.
    auto init = static_cast<bool (CardinalSplineTo::*)(float, PointArray*, float)>(&CardinalSplineTo::initWithDuration);
    return detail::finishCreate(new (std::nothrow) CardinalSplineBy(), init, duration, points, tension);
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    return create(m_duration, cloneOf(m_points), m_tension);
}

// Turns the points into steps, reverses the steps and sums them up again with opposite sign. In
// one dimension, 0, 10, 30 becomes the steps 0, 10, 20, reversed 20, 10, 0, and ends as 0, -20,
// -30: from the far end back by 20 and then by 10 more.
PointArray* CardinalSplineBy::reversedPath() const
{
    if (!m_points)
        return nullptr;
    PointArray* copy = m_points->clone();
    if (!copy)
        return nullptr;
    const ptrdiff_t count = copy->count();
    // An empty array has no first or last point for the steps below to read.
    if (count == 0)
        return copy;

    // Absolute points to the steps between them.
    Vec2 p = copy->getControlPointAtIndex(0);
    for (ptrdiff_t i = 1; i < count; ++i) {
        const Vec2 current = copy->getControlPointAtIndex(i);
        copy->replaceControlPoint(current - p, i);
        // Keeps the absolute point, since the array now holds the step in its place.
        p = current;
    }

    // The steps backwards, starting from the negated end.
    PointArray* reversed = copy->reverse();
    if (!reversed)
        return nullptr;
    // The original first point is last after the reversal; it moves to the front, negated, and the
    // running sum begins there.
    p = reversed->getControlPointAtIndex(count - 1);
    reversed->removeControlPointAtIndex(count - 1);
    p = -p;
    reversed->insertControlPoint(p, 0);
    for (ptrdiff_t i = 1; i < count; ++i) {
        const Vec2 current = reversed->getControlPointAtIndex(i);
        const Vec2 value = -current + p;
        reversed->replaceControlPoint(value, i);
        p = value;
    }
    return reversed;
}

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    return create(m_duration, reversedPath(), m_tension);
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    // Read at every start, so a repeated run continues from where the node then stands.
    if (target)
        m_startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(Vec2& newPos)
{
    if (!m_target)
        return;
    // A path point (10, 0) on a node that started at (100, 50) gives (110, 50). That sum is also
    // what gets recorded, because update compares it with the node's real position.
    const Vec2 p = newPos + m_startPosition;
    m_target->setPosition(p);
    m_previousPosition = p;
}

// ---- CatmullRomTo

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points)
{
    auto init = static_cast<bool (CatmullRomTo::*)(float, PointArray*)>(&CatmullRomTo::initWithDuration);
    return detail::finishCreate(new (std::nothrow) CatmullRomTo(), init, duration, points);
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return create(m_duration, cloneOf(m_points));
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    return create(m_duration, m_points ? m_points->reverse() : nullptr);
}

// ---- CatmullRomBy

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points)
{
    auto init = static_cast<bool (CatmullRomBy::*)(float, PointArray*)>(&CatmullRomBy::initWithDuration);
    return detail::finishCreate(new (std::nothrow) CatmullRomBy(), init, duration, points);
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points)
{
    // Supplies the fixed tension; the relative behaviour comes from the overrides in
    // CardinalSplineBy, not from initialisation.
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const
{
    return create(m_duration, cloneOf(m_points));
}

CatmullRomBy* CatmullRomBy::reverse() const
{
    // Uses the recomputed relative path, where CatmullRomTo can simply reverse its absolute
    // points.
    return create(m_duration, reversedPath());
}

} // namespace gx
