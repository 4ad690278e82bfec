/*
 * Stores a finger's points in view coordinates and converts them through the director at each
 * read.
 */
#include "gx/events/touch.h"

#include "gx/director/director.h"

namespace gx {

Touch::Touch() = default;

Touch::~Touch() = default;

void Touch::setTouchInfo(int id, float x, float y)
{
    setTouchInfo(id, x, y, 0.0f, 0.0f);
}

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce)
{
    m_id = id;
    // Has to run before m_point is overwritten: a move from (10, 10) to (13, 14) leaves (10, 10)
    // here.
    m_prevPoint = m_point;
    m_point.set(x, y);
    m_curForce = force;
    m_maxForce = maxForce;
    // The first report has no history: a zero delta.
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_prevPoint = m_point;
        m_startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const
{
    return Director::getInstance()->convertToGL(m_point);
}

Vec2 Touch::getPreviousLocation() const
{
    return Director::getInstance()->convertToGL(m_prevPoint);
}

Vec2 Touch::getStartLocation() const
{
    return Director::getInstance()->convertToGL(m_startPoint);
}

Vec2 Touch::getDelta() const
{
    // Both points are converted before subtracting, so an upward drag gives a positive y.
    return getLocation() - getPreviousLocation();
}

} // namespace gx
