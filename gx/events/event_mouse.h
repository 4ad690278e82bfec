#pragma once
// gx::EventMouse: one mouse action with its cursor, scroll and button data.

#include "gx/events/event.h"
#include "gx/base/math/vec2.h"

#include <cstdint>

namespace gx {

/**
 * A mouse event (type MOUSE). Points are stored in view coordinates (design units, top-left origin, y down), as
 * for touches. Nothing on the device makes these; scripts build and dispatch them.
 */
class EventMouse : public Event
{
public:
    /** What happened; other values are carried but reach no callback of a mouse listener. */
    enum class MouseEventType : std::int32_t
    {
        NONE = 0,
        DOWN = 1,
        UP = 2,
        MOVE = 3,
        SCROLL = 4,
    };

    /** Button numbers are the scripts' own; only "no button" is fixed. */
    enum class MouseButton : std::int32_t
    {
        UNSET = -1,
    };

    /** An event of that kind: no button, cursor and scroll at 0, no start point yet, every point (0, 0). */
    explicit EventMouse(MouseEventType mouseEventType);
    ~EventMouse() override;

    /** The kind given at construction. */
    MouseEventType getMouseEventType() const { return m_mouseEventType; }

    /** Moves the cursor to (x, y); the first call also makes (x, y) the start point (the previous point stays). */
    void setCursorPosition(float x, float y);
    /** The x of the last setCursorPosition. */
    float getCursorX() const { return m_x; }
    /** The y of the last setCursorPosition. */
    float getCursorY() const { return m_y; }

    /** Stores the scroll amounts. */
    void setScrollData(float scrollX, float scrollY)
    {
        m_scrollX = scrollX;
        m_scrollY = scrollY;
    }
    /** The horizontal scroll amount. */
    float getScrollX() const { return m_scrollX; }
    /** The vertical scroll amount. */
    float getScrollY() const { return m_scrollY; }

    /** Stores the button number. */
    void setMouseButton(MouseButton button) { m_mouseButton = button; }
    /** The button number; UNSET (-1) until set. */
    MouseButton getMouseButton() const { return m_mouseButton; }

    /** The current point, as stored. */
    Vec2 getLocationInView() const { return m_point; }
    /** The point before the last move, as stored. */
    Vec2 getPreviousLocationInView() const { return m_prevPoint; }
    /** The first point set, as stored. */
    Vec2 getStartLocationInView() const { return m_startPoint; }

    /** The current point in GL coordinates (bottom-left origin), converted by the director now. */
    Vec2 getLocation() const;
    /** The previous point in GL coordinates. */
    Vec2 getPreviousLocation() const;
    /** The start point in GL coordinates. */
    Vec2 getStartLocation() const;
    /** getLocation minus getPreviousLocation. */
    Vec2 getDelta() const;

private:
    MouseEventType m_mouseEventType;
    MouseButton m_mouseButton = MouseButton::UNSET;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_scrollX = 0.0f;
    float m_scrollY = 0.0f;
    bool m_startPointCaptured = false;
    Vec2 m_startPoint;
    Vec2 m_point;
    Vec2 m_prevPoint;
};

} // namespace gx
