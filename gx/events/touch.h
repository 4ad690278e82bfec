#pragma once
// gx::Touch: one finger on the screen, from the began event that creates it to its ended or cancelled event.

#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"

namespace gx {

/** One finger; points are stored in view coordinates (design units, top-left origin, y down). */
class Touch : public Ref
{
public:
    /** A touch at (0, 0) with id 0, no start point and zero forces. */
    Touch();
    ~Touch() override;

    /** Moves the touch to (x, y) with zero forces; the first call also sets the start and previous points. */
    void setTouchInfo(int id, float x, float y);
    /** Moves the touch to (x, y) with the given forces; the first call also sets the start and previous points. */
    void setTouchInfo(int id, float x, float y, float force, float maxForce);

    /** The slot index the GL view gave the touch. */
    int getID() const { return m_id; }

    /** The current point, as stored. */
    Vec2 getLocationInView() const { return m_point; }
    /** The point before the last update, as stored. */
    Vec2 getPreviousLocationInView() const { return m_prevPoint; }
    /** The first point ever set, as stored. */
    Vec2 getStartLocationInView() const { return m_startPoint; }

    /** The current point in GL coordinates (bottom-left origin), converted by the director now. */
    Vec2 getLocation() const;
    /** The previous point in GL coordinates. */
    Vec2 getPreviousLocation() const;
    /** The start point in GL coordinates. */
    Vec2 getStartLocation() const;
    /** getLocation minus getPreviousLocation. */
    Vec2 getDelta() const;

    /** The force of the last update (0 unless the platform reports it). */
    float getCurrentForce() const { return m_curForce; }
    /** The maximum force the platform reports. */
    float getMaxForce() const { return m_maxForce; }

private:
    int m_id = 0;
    bool m_startPointCaptured = false;
    Vec2 m_startPoint;
    Vec2 m_point;
    Vec2 m_prevPoint;
    float m_curForce = 0.0f;
    float m_maxForce = 0.0f;
};

} // namespace gx
