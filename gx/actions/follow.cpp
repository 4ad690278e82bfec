/*
 * Scrolls one node opposite to another's movement. Initialisation turns the window size, the
 * offsets and the world rectangle into a fixed centre point and four limits; step then only
 * subtracts, clamps and sets the position. A changed window size therefore takes effect only when
 * the action is initialised again. The followed node stays retained until it is replaced or the
 * action is destroyed, while the target belongs to the base class and is cleared by stop.
 */
#include "gx/actions/follow.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"

#include <new>
#include <utility>

namespace gx {
namespace {

// Limits in either order.
float clampBetween(float value, float limit1, float limit2)
{
    if (limit1 > limit2)
        std::swap(limit1, limit2);
    return value < limit1 ? limit1 : (value > limit2 ? limit2 : value);
}

} // namespace

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    return createWithOffset(followedNode, 0.0f, 0.0f, rect);
}

Follow* Follow::createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    return detail::finishCreate(new (std::nothrow) Follow(), &Follow::initWithTargetAndOffset, followedNode, xOffset,
                                yOffset, rect);
}

Follow::~Follow()
{
    if (m_followedNode)
        m_followedNode->release();
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    return initWithTargetAndOffset(followedNode, 0.0f, 0.0f, rect);
}

bool Follow::initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    if (!followedNode) {
        log("Follow::initWithTarget error: followedNode is nullptr!");
        return false;
    }
    // Retained before the old node is released, so that initialising again with the same node
    // cannot drop its last reference in between.
    followedNode->retain();
    if (m_followedNode)
        m_followedNode->release();
    m_followedNode = followedNode;
    m_worldRect = rect;
    m_boundarySet = !rect.equals(Rect::ZERO);
    m_boundaryFullyCovered = false;

    const Size winSize = Director::getInstance()->getWinSize();
    m_fullScreenSize.set(winSize.width, winSize.height);
    m_offsetX = xOffset;
    m_offsetY = yOffset;
    // The offsets are folded in here, so step needs no separate addition; the plain values are
    // kept for clone.
    m_halfScreenSize.set(winSize.width * 0.5f + xOffset, winSize.height * 0.5f + yOffset);

    if (m_boundarySet) {
        // For a window 480 wide and a world from x 0 to 1000, the target may move between -520 and
        // 0. A world 300 wide gives 180 and 0, which meet at 90 below.
        m_leftBoundary = -((rect.origin.x + rect.size.width) - m_fullScreenSize.x);
        m_rightBoundary = -rect.origin.x;
        m_topBoundary = -rect.origin.y;
        m_bottomBoundary = -((rect.origin.y + rect.size.height) - m_fullScreenSize.y);
        // A world narrower (or lower) than the screen pins that axis at the middle.
        if (m_rightBoundary < m_leftBoundary)
            m_rightBoundary = m_leftBoundary = (m_leftBoundary + m_rightBoundary) / 2.0f;
        if (m_topBoundary < m_bottomBoundary)
            m_topBoundary = m_bottomBoundary = (m_topBoundary + m_bottomBoundary) / 2.0f;
        if (m_topBoundary == m_bottomBoundary && m_leftBoundary == m_rightBoundary)
            m_boundaryFullyCovered = true;
    }
    return true;
}

Follow* Follow::clone() const
{
    // Runs the whole initialisation again, so the copy takes its limits from the window size of
    // that moment.
    return createWithOffset(m_followedNode, m_offsetX, m_offsetY, m_worldRect);
}

Follow* Follow::reverse() const
{
    return clone();
}

bool Follow::isDone() const
{
    return !m_followedNode || !m_followedNode->isRunning();
}

void Follow::stop()
{
    setTarget(nullptr);
}

void Follow::step(float /*dt*/)
{
    if (!m_target || !m_followedNode)
        return;
    // With a half width of 240, a followed node at x 900 asks for -660; a left limit of -520 wins.
    const Vec2 p = m_halfScreenSize - m_followedNode->getPosition();
    if (m_boundarySet) {
        if (m_boundaryFullyCovered)
            return;
        m_target->setPosition(clampBetween(p.x, m_leftBoundary, m_rightBoundary),
                              clampBetween(p.y, m_bottomBoundary, m_topBoundary));
    } else {
        m_target->setPosition(p.x, p.y);
    }
}

} // namespace gx
