#pragma once
// Spline actions: CardinalSplineTo/By move a node along a Cardinal spline through a point array; CatmullRomTo/By
// are the same with tension 0.5.

#include "gx/actions/action_interval.h"
#include "gx/base/math/vec2.h"

namespace gx {

class PointArray;

/**
 * Moves the node through the points (parent space). Moves made by others during the run are added up and kept.
 * Fewer than two points (or none) refuse the start with a log line: the action is done after its first step.
 */
class CardinalSplineTo : public ActionInterval
{
public:
    /** An autoreleased action; null when initialisation fails. */
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    CardinalSplineTo() = default;
    ~CardinalSplineTo() override;

    /** The interval duration, then the points are retained (null allowed) and the tension stored; true. */
    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return m_points; }
    void setPoints(PointArray* points);

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    /** Puts the node at the position and records it as the position this action gave. */
    virtual void updatePosition(Vec2& newPos);

protected:
    /** Whether the start accepted the points; update does nothing otherwise. */
    bool running() const { return m_deltaT > 0.0f; }

    PointArray* m_points = nullptr;
    float m_deltaT = 0.0f;
    float m_tension = 0.0f;
    Vec2 m_previousPosition;
    Vec2 m_accumulatedDiff;
};

/** As CardinalSplineTo, with the points taken relative to the node's position at the start. */
class CardinalSplineBy : public CardinalSplineTo
{
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy() = default;

    CardinalSplineBy* clone() const override;
    /** The same path run back from its end to its start. */
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(Vec2& newPos) override;

protected:
    /** The reversed relative path of reverse(), in a new autoreleased array; null when none can be made. */
    PointArray* reversedPath() const;

    Vec2 m_startPosition;
};

/** CardinalSplineTo with tension 0.5. */
class CatmullRomTo : public CardinalSplineTo
{
public:
    static CatmullRomTo* create(float duration, PointArray* points);

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

/** CardinalSplineBy with tension 0.5. */
class CatmullRomBy : public CardinalSplineBy
{
public:
    static CatmullRomBy* create(float duration, PointArray* points);

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

} // namespace gx
