#pragma once
// gx::Follow: moves its target so that a followed node stays in view, optionally inside a world rectangle.

#include "gx/actions/action.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"

namespace gx {

/**
 * Each frame places the target at (half window + offsets) − the followed node's position, clamped to the
 * world rectangle's boundaries when one is set. Runs until the followed node stops running.
 */
class Follow : public Action
{
public:
    /** createWithOffset with offsets 0 and 0. */
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    /** An autoreleased follow action; null (logged) for a null followed node. */
    static Follow* createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect = Rect::ZERO);

    Follow() = default;
    ~Follow() override;

    /** initWithTargetAndOffset with offsets 0 and 0. */
    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    /** Retains the followed node and computes the boundaries from the window size; false for a null node. */
    bool initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect = Rect::ZERO);

    bool isBoundarySet() const { return m_boundarySet; }
    /** Stores the flag only; the boundaries are not recomputed. */
    void setBoundarySet(bool value) { m_boundarySet = value; }

    Follow* clone() const override;
    /** An equal copy, not a mirror. */
    Follow* reverse() const override;
    /** True once the followed node stops running. */
    bool isDone() const override;
    /** Clears the target; the followed node stays retained until the action goes. */
    void stop() override;
    /** Places the target; dt is not used. */
    void step(float dt) override;

private:
    Node* m_followedNode = nullptr;
    bool m_boundarySet = false;
    bool m_boundaryFullyCovered = false;
    Vec2 m_halfScreenSize;
    Vec2 m_fullScreenSize;
    float m_leftBoundary = 0.0f;
    float m_rightBoundary = 0.0f;
    float m_topBoundary = 0.0f;
    float m_bottomBoundary = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    Rect m_worldRect = Rect::ZERO;
};

} // namespace gx
