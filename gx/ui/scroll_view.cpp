/*
 * Shows a window onto an inner container that is at least as large as the view, and moves that
 * container at once or over time. Children and the layout type given to the view are passed on to
 * the container, while the container and the scroll bars are the view's protected children. Moves
 * come together in setInnerContainerPosition, which marks the cached overshoot as stale and sends
 * the events. Timed scrolls are set up by beginAutoScroll and carried on by update. With bouncing
 * on, a container left outside the boundaries is brought back by another timed scroll; with it
 * off, a timed scroll ends at the edge.
 */
#include "gx/ui/scroll_view.h"

#include "gx/actions/tween_function.h"
#include "gx/base/create_ref.h"
#include "gx/ui/scroll_view_bar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace gx::ui {

namespace {

// A scroll that heads further out of bounds runs its time this much faster and moves by this fraction.
constexpr float kOutOfBoundaryBreakingFactor = 0.05f;
// In seconds, as passed to beginAutoScroll.
constexpr float kBounceBackDuration = 1.0f;

// Keeps infinities and NaN out of the container's position, where they would spread into each
// later sum.
bool isFinite(const Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

// The tolerance absorbs rounding left over from moving the container back to an edge; without it a
// finished bounce could start another one.
bool ScrollView::fltEqualZero(const Vec2& v)
{
    return std::fabs(v.x) <= 0.0001f && std::fabs(v.y) <= 0.0001f;
}

// Ties the class name to createInstance, so that a view can be made from its name.
ObjectFactory::TInfo ScrollView::__Type("ScrollView", &ScrollView::createInstance);

ScrollView* ScrollView::create()
{
    return detail::finishCreate(new (std::nothrow) ScrollView(), &ScrollView::init);
}

Ref* ScrollView::createInstance()
{
    return create();
}

ScrollView::ScrollView() : m_childFocusCancelOffsetInInch(0.04375f)
{
    setTouchEnabled(true);
    // Its own touches stay with it: the parent widget does not take them over.
    setPropagateTouchEvents(false);
}

ScrollView::~ScrollView()
{
    // The bars and the inner container go with the protected children.
    m_verticalScrollBar = nullptr;
    m_horizontalScrollBar = nullptr;
}

bool ScrollView::init()
{
    // The container is made in initRenderer and that can fail, so it is checked here before its
    // first use.
    if (!Layout::init() || !m_innerContainer)
        return false;
    setClippingEnabled(true);
    // The container fills the view, so with touches enabled it could take those meant for the
    // view.
    m_innerContainer->setTouchEnabled(false);
    if (m_scrollBarEnabled)
        createScrollBars();
    return true;
}

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    // The container exists from here on. Methods that may run earlier test for null and fall back
    // to Layout's own behaviour.
    m_innerContainer = Layout::create();
    if (!m_innerContainer)
        return;
    m_innerContainer->setColor(Color3B(255, 255, 255));
    m_innerContainer->setOpacity(255);
    m_innerContainer->setCascadeColorEnabled(true);
    m_innerContainer->setCascadeOpacityEnabled(true);
    // Z-order 1 keeps the container below the scroll bars, which are added at 2. As a protected
    // child it stays out of getChildren.
    addProtectedChild(m_innerContainer, 1, 1);
}

// ---- Life

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Timed scrolls advance only through update, so without this they would start and never move.
    scheduleUpdate();
}

void ScrollView::onExit()
{
    Layout::onExit();
    // Listeners can still receive the closing events of a running scroll here, after Layout has
    // left the stage.
    stopOverallScroll();
}

void ScrollView::update(float deltaTime)
{
    if (m_autoScrolling)
        advanceAutoScroll(deltaTime);
}

// ---- Children

void ScrollView::addChild(Node* child)
{
    if (!child)
        return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    addChild(child, localZOrder, child->getTag());
}

// The shorter overloads end up here. Before the container exists the child goes to the view
// itself; afterwards it goes to the container and takes over the view's global z-order.
void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    if (!child)
        return;
    if (!m_innerContainer) {
        Layout::addChild(child, localZOrder, tag);
        return;
    }
    child->setGlobalZOrder(m_globalZOrder);
    m_innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child)
        return;
    if (!m_innerContainer) {
        Layout::addChild(child, localZOrder, name);
        return;
    }
    child->setGlobalZOrder(m_globalZOrder);
    m_innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const
{
    return m_innerContainer ? m_innerContainer->getChildByTag(tag) : Layout::getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return m_innerContainer ? m_innerContainer->getChildByName(name) : Layout::getChildByName(name);
}

Vector<Node*>& ScrollView::getChildren()
{
    return m_innerContainer ? m_innerContainer->getChildren() : Layout::getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    // The cast to const picks the const overload of getChildren on the container.
    return m_innerContainer ? static_cast<const Layout*>(m_innerContainer)->getChildren() : Layout::getChildren();
}

size_t ScrollView::getChildrenCount() const
{
    return m_innerContainer ? m_innerContainer->getChildrenCount() : Layout::getChildrenCount();
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    if (m_innerContainer)
        m_innerContainer->removeChild(child, cleanup);
    else
        Layout::removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_innerContainer)
        m_innerContainer->removeAllChildrenWithCleanup(cleanup);
    else
        Layout::removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::setLayoutType(Type type)
{
    // The container arranges the children, so the layout type belongs to it and not to the view.
    if (m_innerContainer)
        m_innerContainer->setLayoutType(type);
    else
        Layout::setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return m_innerContainer ? m_innerContainer->getLayoutType() : Layout::getLayoutType();
}

// The view has nothing to arrange itself: the children lie in the container, which does its own
// layout. Clearing the flag keeps this from running again until the next change.
void ScrollView::doLayout()
{
    if (!isLayoutDirty())
        return;
    clearLayoutDirty();
    markFrameDirty();
}

// ---- Inner container

const Size& ScrollView::getInnerContainerSize() const
{
    return m_innerContainer ? m_innerContainer->getContentSize() : Size::ZERO;
}

const Vec2& ScrollView::getInnerContainerPosition() const
{
    return m_innerContainer ? m_innerContainer->getPosition() : Vec2::ZERO;
}

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    // The boundaries are the view's own edges in its coordinates, so a container that covers the
    // view touches or passes all of them.
    m_topBoundary = m_contentSize.height;
    m_rightBoundary = m_contentSize.width;
    if (!m_innerContainer)
        return;
    const Size& inner = m_innerContainer->getContentSize();
    m_innerContainer->setContentSize(
        Size(std::max(m_contentSize.width, inner.width), std::max(m_contentSize.height, inner.height)));
    // The boundaries and the container's size changed even when its position does not.
    m_outOfBoundaryAmountDirty = true;
    // Lines up the top edges, which shows the start of the content: a view 100 high with a
    // container 300 high gives y = 100 - 300 = -200. An earlier scroll position is lost on a
    // resize.
    setInnerContainerPosition(Vec2(0.0f, m_contentSize.height - m_innerContainer->getContentSize().height));
    const Vec2 outOfBoundary = getOutOfBoundaryAmount();
    // Needed because the call above returns early when the position is unchanged, and the bars
    // still depend on the new sizes.
    forEachScrollBar([&](ScrollViewBar* bar) { bar->refreshForScroll(outOfBoundary); });
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    if (!m_innerContainer)
        return;
    // Never smaller than the view; a size that is not a number counts as too small.
    const Size newSize(std::isfinite(size.width) && size.width >= m_contentSize.width ? size.width
                                                                                       : m_contentSize.width,
                       std::isfinite(size.height) && size.height >= m_contentSize.height ? size.height
                                                                                          : m_contentSize.height);
    const Size oldSize = m_innerContainer->getContentSize();
    m_innerContainer->setContentSize(newSize);
    m_outOfBoundaryAmountDirty = true;

    // Puts the left and top edges back where they were, unless they line up with the view's.
    Vec2 correction;
    // A node grows around its anchor, so a resize can move its edges. With a vertical anchor of 0,
    // a view 100 high and a container at y = -100 growing from 200 to 300, the top moves from 100
    // to 200; the correction of 200 - 300 = -100 brings it back.
    const Vec2& anchor = m_innerContainer->getAnchorPoint();
    if (m_innerContainer->getLeftBoundary() != 0.0f)
        correction.x = anchor.x * (newSize.width - oldSize.width);
    if (m_innerContainer->getTopBoundary() != m_topBoundary)
        correction.y = (1.0f - anchor.y) * (oldSize.height - newSize.height);
    // No bounce may start here, as a scroll in progress is carried on below.
    moveInnerContainer(correction, false);

    if (m_autoScrolling) {
        // The start moves along with the container, so the running scroll keeps its distance and
        // timing. The step of zero seconds then places the container again without using up any
        // time.
        m_autoScrollStartPosition += correction;
        advanceAutoScroll(0.0f);
    }
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    // An unchanged position sends no events, so listeners are not told of moves that did not
    // happen.
    if (!m_innerContainer || !isFinite(position) || position == m_innerContainer->getPosition())
        return;
    m_innerContainer->setPosition(position);
    // Must come before the edge tests below, which would otherwise judge the old position from the
    // cache.
    m_outOfBoundaryAmountDirty = true;

    if (m_bounceEnabled) {
        // These events follow each move that leaves the container past an edge, not just the first
        // one. Past a corner, two are sent.
        const std::pair<MoveDirection, EventType> edges[] = {
            {MoveDirection::TOP, EventType::BOUNCED_TOP},
            {MoveDirection::BOTTOM, EventType::BOUNCED_BOTTOM},
            {MoveDirection::LEFT, EventType::BOUNCED_LEFT},
            {MoveDirection::RIGHT, EventType::BOUNCED_RIGHT},
        };
        for (const auto& edge : edges) {
            if (isOutOfBoundary(edge.first))
                sendScrollEvent(edge.second);
        }
    }
    onInnerContainerMoved();
    // Sent last, once the position and the derived state are up to date.
    sendScrollEvent(EventType::CONTAINER_MOVED);
}

// The common path for relative moves: the delta loses the axis that the direction locks, the bars
// follow, and only then may a bounce start. The bars are refreshed even when the position stays
// the same.
void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    if (!m_innerContainer)
        return;
    setInnerContainerPosition(getInnerContainerPosition() + flattenByDirection(deltaMove));
    const Vec2 outOfBoundary = getOutOfBoundaryAmount();
    forEachScrollBar([&](ScrollViewBar* bar) { bar->refreshForScroll(outOfBoundary); });
    if (m_bounceEnabled && canStartBounceBack)
        bounceBackIfOutOfBoundary();
}

// ---- Bounds

Vec2 ScrollView::flattenByDirection(const Vec2& vector) const
{
    // A vertical view turns (5, 7) into (0, 7) and a horizontal one into (5, 0); other directions
    // leave it alone.
    Vec2 result = vector;
    if (m_direction == Direction::VERTICAL)
        result.x = 0.0f;
    else if (m_direction == Direction::HORIZONTAL)
        result.y = 0.0f;
    return result;
}

// Gives the move that would bring the container back inside. With an addition it answers for a
// position not yet taken; such a result is never cached, as the cache stands for the current
// position only.
Vec2 ScrollView::getOutOfBoundaryAmount(const Vec2& addition)
{
    const bool noAddition = addition.x == 0.0f && addition.y == 0.0f;
    if (noAddition && !m_outOfBoundaryAmountDirty)
        return m_outOfBoundaryAmount;
    if (!m_innerContainer)
        return Vec2::ZERO;

    const Vec2 amount =
        outOfBoundaryAmountWithin(addition, m_leftBoundary, m_topBoundary, m_rightBoundary, m_bottomBoundary);
    if (noAddition) {
        m_outOfBoundaryAmount = amount;
        m_outOfBoundaryAmountDirty = false;
    }
    return amount;
}

Vec2 ScrollView::outOfBoundaryAmountWithin(const Vec2& addition, float leftBound, float topBound, float rightBound,
                                           float bottomBound) const
{
    // The caller must have checked the container. Signs tell the side: with a view 100 high, a
    // container from -250 to 50 leaves a gap at the top and gives y = 50; one whose left edge is
    // at 20 gives x = -20.
    const Rect box = m_innerContainer->getBoundingBox();
    const float left = box.origin.x + addition.x;
    const float right = left + box.size.width;
    const float bottom = box.origin.y + addition.y;
    const float top = bottom + box.size.height;
    Vec2 amount;
    // The left edge is tested before the right one and the top before the bottom, so each axis
    // yields one correction.
    if (left > leftBound)
        amount.x = leftBound - left;
    else if (right < rightBound)
        amount.x = rightBound - right;
    if (top < topBound)
        amount.y = topBound - top;
    else if (bottom > bottomBound)
        amount.y = bottomBound - bottom;
    return amount;
}

// Compares signs exactly, without the tolerance that the overload without arguments applies.
bool ScrollView::isOutOfBoundary(MoveDirection direction)
{
    const Vec2 amount = getOutOfBoundaryAmount();
    switch (direction) {
    case MoveDirection::TOP:
        return amount.y > 0.0f;
    case MoveDirection::BOTTOM:
        return amount.y < 0.0f;
    case MoveDirection::LEFT:
        return amount.x < 0.0f;
    case MoveDirection::RIGHT:
        return amount.x > 0.0f;
    }
    return false;
}

bool ScrollView::isOutOfBoundary()
{
    return !fltEqualZero(getOutOfBoundaryAmount());
}

// ---- Automatic scrolling

bool ScrollView::bounceBackIfOutOfBoundary()
{
    if (!m_bounceEnabled)
        return false;
    const Vec2 amount = getOutOfBoundaryAmount();
    if (fltEqualZero(amount))
        return false;
    // The amount is already the way back, so it serves directly as the scroll's distance. True
    // tells the caller that a bounce has begun.
    beginAutoScroll(amount, kBounceBackDuration, true);
    return true;
}

// Replaces any timed scroll in progress: target, start and clock are all set anew, and no end
// event is sent for the old one. The braking flag is cleared because it would otherwise slow down
// a scroll that stays inside.
void ScrollView::beginAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated)
{
    const Vec2 delta = flattenByDirection(deltaMove);
    m_autoScrollTargetDelta = delta;
    m_autoScrolling = true;
    m_autoScrollAttenuate = attenuated;
    m_autoScrollStartPosition = getInnerContainerPosition();
    m_autoScrollTotalTime = timeInSec;
    m_autoScrollAccumulatedTime = 0.0f;
    m_autoScrollBraking = false;
    m_autoScrollBrakingStartPosition = Vec2::ZERO;

    const Vec2 current = getOutOfBoundaryAmount();
    if (!fltEqualZero(current)) {
        // Marks the overshoot as known, so that needsAutoScrollBrake does not brake a scroll that
        // starts outside and leads back in, as a bounce does.
        m_autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = getOutOfBoundaryAmount(delta);
        // Equal signs mean that the target is still past the same edge. With an overshoot of 50, a
        // move of 50 leaves 0 and is not braked, while a move of -30 leaves 80, and 50 * 80 > 0
        // starts the brake.
        if (current.x * after.x > 0.0f || current.y * after.y > 0.0f) {
            // Heading further out: brake from where the container is, as a scroll that leaves the bounds later
            // does.
            m_autoScrollBraking = true;
            m_autoScrollBrakingStartPosition = getInnerContainerPosition();
        }
    }
    sendScrollEvent(EventType::AUTO_SCROLL_BEGAN);
}

void ScrollView::scrollToDestination(const Vec2& destination, float timeInSec, bool attenuated)
{
    if (!isFinite(destination))
        return;
    // The destination becomes a distance from the current position, since timed scrolls are kept
    // as a start and a delta.
    beginAutoScroll(destination - getInnerContainerPosition(), timeInSec, attenuated);
}

void ScrollView::jumpInnerContainerTo(const Vec2& destination)
{
    if (!isFinite(destination))
        return;
    // Switched off first, or the next update would pull the container back onto the old path. No
    // end event is sent for the scroll dropped here, and the move may start a bounce.
    m_autoScrolling = false;
    moveInnerContainer(destination - getInnerContainerPosition(), true);
}

// Braking begins at the moment a scroll crosses a boundary and then lasts until the scroll ends.
// The position at the crossing is kept, because the slowed movement is measured from there. A
// scroll that began outside is not braked, but coming inside clears the flag, so that leaving
// again brakes it.
bool ScrollView::needsAutoScrollBrake()
{
    if (m_autoScrollBraking)
        return true;
    if (!isOutOfBoundary()) {
        m_autoScrollCurrentlyOutOfBoundary = false;
        return false;
    }
    if (m_autoScrollCurrentlyOutOfBoundary)
        return false;
    m_autoScrollCurrentlyOutOfBoundary = true;
    m_autoScrollBraking = true;
    m_autoScrollBrakingStartPosition = getInnerContainerPosition();
    return true;
}

float ScrollView::getAutoScrollStopEpsilon() const
{
    return std::numeric_limits<float>::epsilon();
}

// Computes the position from the start and the elapsed time, not from the last position, so
// rounding does not build up over the frames.
void ScrollView::advanceAutoScroll(float deltaTime)
{
    // Time never runs backwards: a negative or missing step advances nothing.
    const float step = deltaTime > 0.0f ? deltaTime : 0.0f;
    const float brakingFactor = needsAutoScrollBrake() ? kOutOfBoundaryBreakingFactor : 1.0f;
    // While braking, the factor of 0.05 makes time pass 20 times faster: a frame of 0.016 s counts
    // as 0.32 s, so the overshoot is soon over.
    m_autoScrollAccumulatedTime += step * (1.0f / brakingFactor);

    // A scroll of no duration is at its end at once.
    float percentage = m_autoScrollTotalTime > 0.0f
                           ? std::min(1.0f, m_autoScrollAccumulatedTime / m_autoScrollTotalTime)
                           : 1.0f;
    // The share of time becomes a share of distance that is large at first and slows towards the
    // end.
    if (m_autoScrollAttenuate)
        percentage = tweenfunc::quintEaseOut(percentage);

    Vec2 newPosition = m_autoScrollStartPosition + m_autoScrollTargetDelta * percentage;
    // Compared with a tolerance because the eased value may miss 1 by a rounding error; the exact
    // target is then used.
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    if (reachedEnd)
        newPosition = m_autoScrollStartPosition + m_autoScrollTargetDelta;

    const Vec2 current = getInnerContainerPosition();
    if (m_bounceEnabled) {
        // Beyond the braking point only a twentieth of the way is kept: 200 past it becomes 10.
        // With a factor of 1 the formula gives back the same position.
        newPosition = m_autoScrollBrakingStartPosition + (newPosition - m_autoScrollBrakingStartPosition) * brakingFactor;
    } else {
        // Tests the position before it is taken. With bouncing off, the overshoot is added to land
        // on the edge, and the scroll ends there even if time is left.
        const Vec2 outOfBoundary = getOutOfBoundaryAmount(newPosition - current);
        if (!fltEqualZero(outOfBoundary)) {
            newPosition += outOfBoundary;
            reachedEnd = true;
        }
    }

    if (reachedEnd) {
        // Cleared before the last move, because that move may start a bounce, which sets the flag
        // again; clearing it afterwards would stop the bounce at once.
        m_autoScrolling = false;
        sendScrollEvent(EventType::AUTO_SCROLL_ENDED);
    }
    // Listeners have AUTO_SCROLL_ENDED before this last move. The position is read again because a
    // callback may have moved the container in the meantime.
    moveInnerContainer(newPosition - getInnerContainerPosition(), reachedEnd);
}

// ---- Stopping

void ScrollView::stopScroll()
{
    // Without a scroll in progress nothing is sent, so repeated calls are harmless.
    if (!m_scrolling)
        return;
    forEachScrollBar([&](ScrollViewBar* bar) { bar->endTouch(); });
    m_scrolling = false;
    m_isPressed = false;
    // A bounce announces itself with AUTO_SCROLL_BEGAN, which therefore comes before
    // SCROLLING_ENDED.
    bounceBackIfOutOfBoundary();
    sendScrollEvent(EventType::SCROLLING_ENDED);
}

void ScrollView::stopAutoScroll()
{
    if (!m_autoScrolling)
        return;
    forEachScrollBar([&](ScrollViewBar* bar) { bar->endTouch(); });
    // The container stays where it is; no bounce is started from here.
    m_autoScrolling = false;
    m_autoScrollAttenuate = true;
    m_autoScrollTotalTime = 0.0f;
    m_autoScrollAccumulatedTime = 0.0f;
    sendScrollEvent(EventType::AUTO_SCROLL_ENDED);
}

void ScrollView::stopOverallScroll()
{
    // The order matters: stopScroll may start a bounce, and stopAutoScroll then ends that one too.
    stopScroll();
    stopAutoScroll();
}

// ---- Scroll-to and jump-to. W, H: the view's size; w, h: the container's; (x, y): its position.

void ScrollView::scrollToBottom(float timeInSec, bool attenuated)
{
    // Content is at its bottom when the lower edges meet, at y = 0, and at its top at y = H - h:
    // with H = 100 and h = 300 that is -200. The other axis keeps its current value.
    scrollToDestination(Vec2(getInnerContainerPosition().x, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated)
{
    scrollToDestination(Vec2(getInnerContainerPosition().x, m_contentSize.height - getInnerContainerSize().height),
                        timeInSec, attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated)
{
    scrollToDestination(Vec2(0.0f, getInnerContainerPosition().y), timeInSec, attenuated);
}

void ScrollView::scrollToRight(float timeInSec, bool attenuated)
{
    // The right edges meet at x = W - w, which is zero or negative because the container is never
    // narrower than the view.
    scrollToDestination(Vec2(m_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y),
                        timeInSec, attenuated);
}

void ScrollView::scrollToTopLeft(float timeInSec, bool attenuated)
{
    // Corners need both axes free; in a one-way view the call does nothing and does not fall back
    // to a single edge.
    if (m_direction != Direction::BOTH)
        return;
    scrollToDestination(Vec2(0.0f, m_contentSize.height - getInnerContainerSize().height), timeInSec, attenuated);
}

void ScrollView::scrollToTopRight(float timeInSec, bool attenuated)
{
    if (m_direction != Direction::BOTH)
        return;
    const Size& inner = getInnerContainerSize();
    scrollToDestination(Vec2(m_contentSize.width - inner.width, m_contentSize.height - inner.height), timeInSec,
                        attenuated);
}

void ScrollView::scrollToBottomLeft(float timeInSec, bool attenuated)
{
    if (m_direction != Direction::BOTH)
        return;
    scrollToDestination(Vec2::ZERO, timeInSec, attenuated);
}

void ScrollView::scrollToBottomRight(float timeInSec, bool attenuated)
{
    if (m_direction != Direction::BOTH)
        return;
    scrollToDestination(Vec2(m_contentSize.width - getInnerContainerSize().width, 0.0f), timeInSec, attenuated);
}

// Percentages run from 0 at the top to 100 at the bottom and are not clamped. With H = 100 and h =
// 300, 25 percent gives -200 + 50 = -150.
void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated)
{
    const float minY = m_contentSize.height - getInnerContainerSize().height;
    scrollToDestination(Vec2(getInnerContainerPosition().x, minY - percent * minY / 100.0f), timeInSec, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated)
{
    const float w = getInnerContainerSize().width - m_contentSize.width;
    // Scrolling right moves the container left, hence the minus sign: with w - W = 200, 25 percent
    // gives x = -50.
    scrollToDestination(Vec2(-(percent * w / 100.0f), getInnerContainerPosition().y), timeInSec, attenuated);
}

// The x part follows the horizontal rule and the y part the vertical one, in a single scroll so
// that both axes arrive together.
void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated)
{
    if (m_direction != Direction::BOTH)
        return;
    const float minY = m_contentSize.height - getInnerContainerSize().height;
    const float w = getInnerContainerSize().width - m_contentSize.width;
    scrollToDestination(Vec2(-(percent.x * w / 100.0f), minY - percent.y * minY / 100.0f), timeInSec, attenuated);
}

// The jumps use the same destinations as the timed scrolls above, but take effect within the call
// and stop a timed scroll that is running.
void ScrollView::jumpToBottom()
{
    jumpInnerContainerTo(Vec2(getInnerContainerPosition().x, 0.0f));
}

void ScrollView::jumpToTop()
{
    jumpInnerContainerTo(Vec2(getInnerContainerPosition().x, m_contentSize.height - getInnerContainerSize().height));
}

void ScrollView::jumpToLeft()
{
    jumpInnerContainerTo(Vec2(0.0f, getInnerContainerPosition().y));
}

void ScrollView::jumpToRight()
{
    jumpInnerContainerTo(Vec2(m_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y));
}

void ScrollView::jumpToTopLeft()
{
    if (m_direction != Direction::BOTH)
        return;
    jumpInnerContainerTo(Vec2(0.0f, m_contentSize.height - getInnerContainerSize().height));
}

void ScrollView::jumpToTopRight()
{
    if (m_direction != Direction::BOTH)
        return;
    const Size& inner = getInnerContainerSize();
    jumpInnerContainerTo(Vec2(m_contentSize.width - inner.width, m_contentSize.height - inner.height));
}

void ScrollView::jumpToBottomLeft()
{
    if (m_direction != Direction::BOTH)
        return;
    jumpInnerContainerTo(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight()
{
    if (m_direction != Direction::BOTH)
        return;
    jumpInnerContainerTo(Vec2(m_contentSize.width - getInnerContainerSize().width, 0.0f));
}

// Uses the vertical scale of scrollToPercentVertical: 0 shows the top and 100 the bottom.
void ScrollView::jumpToPercentVertical(float percent)
{
    const float minY = m_contentSize.height - getInnerContainerSize().height;
    jumpInnerContainerTo(Vec2(getInnerContainerPosition().x, minY - percent * minY / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    const float w = getInnerContainerSize().width - m_contentSize.width;
    jumpInnerContainerTo(Vec2(-(percent * w / 100.0f), getInnerContainerPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    if (m_direction != Direction::BOTH)
        return;
    const float minY = m_contentSize.height - getInnerContainerSize().height;
    const float w = getInnerContainerSize().width - m_contentSize.width;
    jumpInnerContainerTo(Vec2(-(percent.x * w / 100.0f), minY - percent.y * minY / 100.0f));
}

// The inverse of the percentage scroll: y = -150 with H - h = -200 gives (1 - 0.75) * 100 = 25.
// During an overshoot the result lies below 0 or above 100.
float ScrollView::getScrolledPercentVertical() const
{
    const float minY = m_contentSize.height - getInnerContainerSize().height;
    // A container exactly as high as the view has nowhere to scroll; 0 is returned instead of
    // dividing by zero.
    if (minY == 0.0f)
        return 0.0f;
    return (1.0f - getInnerContainerPosition().y / minY) * 100.0f;
}

float ScrollView::getScrolledPercentHorizontal() const
{
    const float minX = m_contentSize.width - getInnerContainerSize().width;
    if (minX == 0.0f)
        return 0.0f;
    // Both values are negative inside the range, so the quotient is positive: -50 / -200 gives 25.
    return getInnerContainerPosition().x / minX * 100.0f;
}

Vec2 ScrollView::getScrolledPercentBothDirection() const
{
    return Vec2(getScrolledPercentHorizontal(), getScrolledPercentVertical());
}

// ---- Events

void ScrollView::addEventListener(const ScrollViewCallback& callback)
{
    // There is one callback of this kind; a new one replaces the old, and an empty one turns it
    // off.
    m_eventCallback = callback;
}

void ScrollView::sendScrollEvent(EventType type)
{
    // Copies: a callback may replace itself.
    if (ScrollViewCallback callback = m_eventCallback)
        callback(this, type);
    // The second callback gets the same event as a plain number, after the first one has returned.
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(type));
}

// ---- Direction and scroll bars

ScrollViewBar* ScrollView::firstScrollBar() const
{
    // The getters below read from this bar, the vertical one if both exist, while the setters
    // write to both. Without a bar the getters return fixed defaults.
    return m_verticalScrollBar ? m_verticalScrollBar : m_horizontalScrollBar;
}

void ScrollView::forEachScrollBar(const std::function<void(ScrollViewBar*)>& action)
{
    if (m_verticalScrollBar)
        action(m_verticalScrollBar);
    if (m_horizontalScrollBar)
        action(m_horizontalScrollBar);
}

void ScrollView::setDirection(Direction direction)
{
    m_direction = direction;
    // The bars are made anew even for an unchanged direction. Width, colour and other settings
    // made on the old bars are not carried over, so set them after the direction.
    if (m_scrollBarEnabled) {
        destroyScrollBars();
        createScrollBars();
    }
}

// A view for both directions gets both bars. An existing bar is kept, and if one cannot be made
// its pointer stays null, which the other methods allow for.
void ScrollView::createScrollBars()
{
    if (m_direction != Direction::HORIZONTAL && !m_verticalScrollBar) {
        if (ScrollViewBar* bar = ScrollViewBar::create(this, Direction::VERTICAL)) {
            m_verticalScrollBar = bar;
            // The parent owns the bar; the member is a plain pointer to it.
            addProtectedChild(bar, 2);
        }
    }
    if (m_direction != Direction::VERTICAL && !m_horizontalScrollBar) {
        if (ScrollViewBar* bar = ScrollViewBar::create(this, Direction::HORIZONTAL)) {
            m_horizontalScrollBar = bar;
            addProtectedChild(bar, 2);
        }
    }
}

void ScrollView::destroyScrollBars()
{
    if (m_verticalScrollBar) {
        removeProtectedChild(m_verticalScrollBar, true);
        // Removing the bar may free it, so the pointer is cleared at once; createScrollBars also
        // needs the null to make a new one.
        m_verticalScrollBar = nullptr;
    }
    if (m_horizontalScrollBar) {
        removeProtectedChild(m_horizontalScrollBar, true);
        m_horizontalScrollBar = nullptr;
    }
}

// Settings live in the bars themselves, so values set while the bars are off have nowhere to go
// and are lost.
void ScrollView::setScrollBarEnabled(bool enabled)
{
    if (m_scrollBarEnabled == enabled)
        return;
    if (m_scrollBarEnabled)
        destroyScrollBars();
    m_scrollBarEnabled = enabled;
    if (m_scrollBarEnabled)
        createScrollBars();
}

// Each direction sets only the bar it uses; for both directions the two bars get the same value.
void ScrollView::setScrollBarPositionFromCorner(const Vec2& positionFromCorner)
{
    if (m_direction != Direction::HORIZONTAL)
        setScrollBarPositionFromCornerForVertical(positionFromCorner);
    if (m_direction != Direction::VERTICAL)
        setScrollBarPositionFromCornerForHorizontal(positionFromCorner);
}

void ScrollView::setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner)
{
    if (m_verticalScrollBar)
        m_verticalScrollBar->setCornerMargins(positionFromCorner);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForVertical() const
{
    return m_verticalScrollBar ? m_verticalScrollBar->getCornerMargins() : Vec2::ZERO;
}

void ScrollView::setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner)
{
    if (m_horizontalScrollBar)
        m_horizontalScrollBar->setCornerMargins(positionFromCorner);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForHorizontal() const
{
    return m_horizontalScrollBar ? m_horizontalScrollBar->getCornerMargins() : Vec2::ZERO;
}

void ScrollView::setScrollBarWidth(float width)
{
    forEachScrollBar([&](ScrollViewBar* bar) { bar->setBarWidth(width); });
}

float ScrollView::getScrollBarWidth() const
{
    const ScrollViewBar* bar = firstScrollBar();
    return bar ? bar->getBarWidth() : 0.0f;
}

void ScrollView::setScrollBarColor(const Color3B& color)
{
    forEachScrollBar([&](ScrollViewBar* bar) { bar->setColor(color); });
}

const Color3B& ScrollView::getScrollBarColor() const
{
    const ScrollViewBar* bar = firstScrollBar();
    return bar ? bar->getColor() : Color3B::WHITE;
}

void ScrollView::setScrollBarOpacity(uint8_t opacity)
{
    forEachScrollBar([&](ScrollViewBar* bar) { bar->setOpacity(opacity); });
}

uint8_t ScrollView::getScrollBarOpacity() const
{
    const ScrollViewBar* bar = firstScrollBar();
    return bar ? bar->getOpacity() : 255;
}

void ScrollView::setScrollBarAutoHideEnabled(bool autoHideEnabled)
{
    forEachScrollBar([&](ScrollViewBar* bar) { bar->setAutoHide(autoHideEnabled); });
}

bool ScrollView::isScrollBarAutoHideEnabled() const
{
    const ScrollViewBar* bar = firstScrollBar();
    return bar ? bar->isAutoHideEnabled() : false;
}

void ScrollView::setScrollBarAutoHideTime(float autoHideTime)
{
    forEachScrollBar([&](ScrollViewBar* bar) { bar->setAutoHideTime(autoHideTime); });
}

float ScrollView::getScrollBarAutoHideTime() const
{
    const ScrollViewBar* bar = firstScrollBar();
    return bar ? bar->getAutoHideTime() : 0.0f;
}

// ---- Cloning and focus

Widget* ScrollView::createCloneInstance()
{
    return create();
}

void ScrollView::copySpecialProperties(Widget* widget)
{
    // A model of another type, or null, leaves this view untouched.
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model)
        return;
    Layout::copySpecialProperties(model);
    // Comes before the bar settings further down, because it recreates the bars to suit the
    // direction.
    setDirection(model->m_direction);
    setInnerContainerPosition(model->getInnerContainerPosition());
    setInnerContainerSize(model->getInnerContainerSize());
    m_topBoundary = model->m_topBoundary;
    m_bottomBoundary = model->m_bottomBoundary;
    m_leftBoundary = model->m_leftBoundary;
    m_rightBoundary = model->m_rightBoundary;
    m_isPressed = model->m_isPressed;
    m_childFocusCancelOffsetInInch = model->m_childFocusCancelOffsetInInch;
    m_touchMoveDisplacements = model->m_touchMoveDisplacements;
    m_touchMoveTimeDeltas = model->m_touchMoveTimeDeltas;
    m_touchMovePreviousTimestamp = model->m_touchMovePreviousTimestamp;
    m_touchMotionTimestamp = model->m_touchMotionTimestamp;
    m_scrolling = model->m_scrolling;
    // The state of a timed scroll is copied whole, so a clone of a moving view carries on from the
    // same point of the same scroll.
    m_autoScrolling = model->m_autoScrolling;
    m_autoScrollAttenuate = model->m_autoScrollAttenuate;
    m_autoScrollStartPosition = model->m_autoScrollStartPosition;
    m_autoScrollTargetDelta = model->m_autoScrollTargetDelta;
    m_autoScrollTotalTime = model->m_autoScrollTotalTime;
    m_autoScrollAccumulatedTime = model->m_autoScrollAccumulatedTime;
    m_autoScrollCurrentlyOutOfBoundary = model->m_autoScrollCurrentlyOutOfBoundary;
    m_autoScrollBraking = model->m_autoScrollBraking;
    m_autoScrollBrakingStartPosition = model->m_autoScrollBrakingStartPosition;
    m_inertiaScrollEnabled = model->m_inertiaScrollEnabled;
    m_bounceEnabled = model->m_bounceEnabled;
    // The clone reports to the model's listeners, with itself as the sender.
    m_eventCallback = model->m_eventCallback;
    m_studioEventCallback = model->m_studioEventCallback;

    // The bars must exist before their settings are copied, as the setters act on existing bars
    // only.
    setScrollBarEnabled(model->m_scrollBarEnabled);
    if (m_scrollBarEnabled) {
        if (m_direction != Direction::HORIZONTAL)
            setScrollBarPositionFromCornerForVertical(model->getScrollBarPositionFromCornerForVertical());
        if (m_direction != Direction::VERTICAL)
            setScrollBarPositionFromCornerForHorizontal(model->getScrollBarPositionFromCornerForHorizontal());
        // Without a bar the model reports a width of 0, which must not be applied to the bars
        // here.
        if (model->m_verticalScrollBar || model->m_horizontalScrollBar)
            setScrollBarWidth(model->getScrollBarWidth());
        setScrollBarColor(model->getScrollBarColor());
        setScrollBarAutoHideEnabled(model->isScrollBarAutoHideEnabled());
        setScrollBarAutoHideTime(model->getScrollBarAutoHideTime());
    }
}

void ScrollView::copyClonedWidgetChildren(Widget* model)
{
    // The model's children are those of its inner container; added here they go to this one's.
    Layout::copyClonedWidgetChildren(model);
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // This is the container's layout type. For a linear layout the container searches among its
    // children; otherwise Widget's search is used directly, passing over Layout's, since the
    // view's own children are not the ones laid out.
    const Type type = getLayoutType();
    if (m_innerContainer && (type == Type::VERTICAL || type == Type::HORIZONTAL))
        return m_innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

} // namespace gx::ui
