/*
 * Stores cursor points in view coordinates and converts them through the Director at each read, so
 * getDelta subtracts two points that are already in GL coordinates.
 */
#include "gx/events/event_mouse.h"

#include "gx/director/director.h"

namespace gx {

EventMouse::EventMouse(MouseEventType mouseEventType) : Event(Type::MOUSE), m_mouseEventType(mouseEventType) {}

EventMouse::~EventMouse() = default;

void EventMouse::setCursorPosition(float x, float y)
{
    m_x = x;
    m_y = y;
    // Must come before m_point is overwritten. Calls with (10, 20) then (30, 50) leave the
    // previous point at (10, 20).
    m_prevPoint = m_point;
    m_point.set(x, y);
    // Unlike a touch, the previous point keeps its old value on the first call.
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const
{
    return Director::getInstance()->convertToGL(m_point);
}

Vec2 EventMouse::getPreviousLocation() const
{
    return Director::getInstance()->convertToGL(m_prevPoint);
}

Vec2 EventMouse::getStartLocation() const
{
    return Director::getInstance()->convertToGL(m_startPoint);
}

Vec2 EventMouse::getDelta() const
{
    return getLocation() - getPreviousLocation();
}

} // namespace gx
