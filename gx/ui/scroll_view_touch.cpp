// How touches drive a scroll view: drags, the release velocity, inertia, edge reports and touches taken from
// children.
#include "gx/events/touch.h"
#include "gx/platform/device.h"
#include "gx/platform/gl_view.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/scroll_view_bar.h"

#include <algorithm>
#include <cmath>

namespace gx::ui {

namespace {

constexpr size_t kNumberOfRecordedMoves = 5;
// What the view counts as no distance at all.
constexpr float kSmall = 0.0001f;
// A fling goes on over this fraction of its release velocity.
constexpr float kInertiaDeltaFactor = 0.7f;
// How far back from the lift drag steps tell the finger's speed: a finger held still longer flings nothing.
constexpr float kVelocityWindowSeconds = 0.1f;
// The density a device that reports none is taken to have.
constexpr float kFallbackDPI = 160.0f;

} // namespace

// ---- Touch callbacks

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    const bool pass = Layout::onTouchBegan(touch, event);
    if (!isIntercepting() && m_hit)
        handlePressLogic(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    if (!isIntercepting())
        handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    if (!isIntercepting())
        handleReleaseLogic(touch);
    setIntercepts(false);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    if (!isIntercepting())
        handleReleaseLogic(touch);
    setIntercepts(false);
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    if (!isTouchEnabled()) {
        Layout::interceptTouchEvent(type, sender, touch);
        return;
    }
    if (m_direction == Direction::NONE || !sender || !touch)
        return;

    const Vec2 location = touch->getLocation();
    switch (type) {
    case TouchEventType::BEGAN:
        setIntercepts(true);
        m_touchBeganPosition = location;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        m_touchMovePosition = location;
        const Vec2 travel = sender->getTouchBeganPosition() - location;
        Vec2 along;
        switch (m_direction) {
        case Direction::HORIZONTAL:
            along = Vec2(std::fabs(travel.x), 0.0f);
            break;
        case Direction::VERTICAL:
            along = Vec2(0.0f, std::fabs(travel.y));
            break;
        case Direction::BOTH:
            along = travel;
            break;
        case Direction::NONE:
            break;
        }
        // Short travel leaves the child pressed; a location that is not a number compares false here.
        if (pointsToInches(along) > m_childFocusCancelOffsetInInch) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        m_touchEndPosition = location;
        handleReleaseLogic(touch);
        if (sender->isSwallowTouches())
            setIntercepts(false);
        break;
    }
}

// ---- Press, move, release

void ScrollView::handlePressLogic(Touch* /*touch*/)
{
    m_isPressed = true;
    // A press stops a running automatic scroll where it is, without an event.
    m_autoScrolling = false;
    m_touchMovePreviousTimestamp = utils::getTimeInMilliseconds();
    m_touchMotionTimestamp = m_touchMovePreviousTimestamp;
    m_touchMoveDisplacements.clear();
    m_touchMoveTimeDeltas.clear();
    forEachScrollBar([&](ScrollViewBar* bar) { bar->beginTouch(); });
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    if (!m_isPressed)
        return;
    noteTouchMotion(touch);
    Vec3 current;
    Vec3 previous;
    if (!getTouchPointsInView(touch, &current, &previous))
        return;
    const Vec2 delta(current.x - previous.x, current.y - previous.y);
    // A step whose location is not a number is dropped.
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y))
        return;
    scrollInnerContainerBy(delta, false);
    recordTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch)
{
    if (!m_isPressed)
        return;
    // The lift's own step comes first, so the time the finger rested before it slows the fling.
    noteTouchMotion(touch);
    Vec3 current;
    Vec3 previous;
    if (getTouchPointsInView(touch, &current, &previous)) {
        const Vec2 delta(current.x - previous.x, current.y - previous.y);
        if (std::isfinite(delta.x) && std::isfinite(delta.y))
            recordTouchMove(delta);
    }
    const Vec2 velocity = estimateReleaseVelocity();

    const bool flung = velocity.x != 0.0f || velocity.y != 0.0f;
    // Reports an edge the fling points at when the container cannot move that way.
    if (flung)
        scrollInnerContainerBy(flattenByDirection(velocity), true);

    m_isPressed = false;
    const bool bouncing = bounceBackIfOutOfBoundary();
    if (!bouncing && m_inertiaScrollEnabled && flung)
        startInertialAutoScroll(velocity * kInertiaDeltaFactor, velocity);

    forEachScrollBar([&](ScrollViewBar* bar) { bar->endTouch(); });

    if (m_scrolling) {
        m_scrolling = false;
        sendScrollEvent(EventType::SCROLLING_ENDED);
    }
}

// ---- Dragging

void ScrollView::scrollInnerContainerBy(const Vec2& deltaMove, bool edgeCheckOnly)
{
    if (!m_innerContainer)
        return;
    // Only the axes the view scrolls along move or reach an edge: a sideways wobble of the finger on a vertical
    // view is no scroll.
    const Vec2 delta = flattenByDirection(deltaMove);
    Vec2 realMove = delta;
    if (m_bounceEnabled) {
        // Out of bounds the container follows at half the finger's speed.
        const Vec2 outOfBoundary = getOutOfBoundaryAmount();
        realMove.x *= outOfBoundary.x == 0.0f ? 1.0f : 0.5f;
        realMove.y *= outOfBoundary.y == 0.0f ? 1.0f : 0.5f;
    } else {
        // Without bounce the move stops at the edge.
        realMove += getOutOfBoundaryAmount(delta);
    }

    // Finger points come through the camera with rounding noise: a residue this small is no move, and an edge
    // missed by that much is reached.
    if (std::fabs(realMove.x) <= kSmall)
        realMove.x = 0.0f;
    if (std::fabs(realMove.y) <= kSmall)
        realMove.y = 0.0f;

    Vec2 direction;
    if (edgeCheckOnly) {
        if (!fltEqualZero(realMove))
            return;
        direction = delta;
    }

    bool reachedTop = false;
    bool reachedBottom = false;
    bool reachedLeft = false;
    bool reachedRight = false;
    if (realMove.y > 0.0f || direction.y > 0.0f)
        reachedBottom = m_innerContainer->getBottomBoundary() + realMove.y >= m_bottomBoundary - kSmall;
    else if (realMove.y < 0.0f || direction.y < 0.0f)
        reachedTop = m_innerContainer->getTopBoundary() + realMove.y <= m_topBoundary + kSmall;
    if (realMove.x < 0.0f || direction.x < 0.0f)
        reachedRight = m_innerContainer->getRightBoundary() + realMove.x <= m_rightBoundary + kSmall;
    else if (realMove.x > 0.0f || direction.x > 0.0f)
        reachedLeft = m_innerContainer->getLeftBoundary() + realMove.x >= m_leftBoundary - kSmall;

    moveInnerContainer(realMove, false);

    if (realMove.x != 0.0f || realMove.y != 0.0f) {
        if (!m_scrolling) {
            m_scrolling = true;
            sendScrollEvent(EventType::SCROLLING_BEGAN);
        }
        sendScrollEvent(EventType::SCROLLING);
    }
    if (reachedBottom)
        sendScrollEvent(EventType::REACHED_BOTTOM);
    if (reachedTop)
        sendScrollEvent(EventType::REACHED_TOP);
    if (reachedLeft)
        sendScrollEvent(EventType::REACHED_LEFT);
    if (reachedRight)
        sendScrollEvent(EventType::REACHED_RIGHT);
}

bool ScrollView::getTouchPointsInView(Touch* touch, Vec3* outCurrent, Vec3* outPrevious) const
{
    if (!touch || !m_touchBeganCamera)
        return false;
    return hitTest(touch->getLocation(), m_touchBeganCamera, outCurrent) &&
           hitTest(touch->getPreviousLocation(), m_touchBeganCamera, outPrevious);
}

// ---- Velocity and inertia

void ScrollView::recordTouchMove(const Vec2& deltaMove)
{
    while (m_touchMoveDisplacements.size() >= kNumberOfRecordedMoves) {
        m_touchMoveDisplacements.pop_front();
        m_touchMoveTimeDeltas.pop_front();
    }
    m_touchMoveDisplacements.push_back(deltaMove);
    const int64_t now = utils::getTimeInMilliseconds();
    m_touchMoveTimeDeltas.push_back(static_cast<float>(now - m_touchMovePreviousTimestamp) / 1000.0f);
    m_touchMovePreviousTimestamp = now;
}

void ScrollView::noteTouchMotion(Touch* touch)
{
    if (touch && touch->getLocation() != touch->getPreviousLocation())
        m_touchMotionTimestamp = utils::getTimeInMilliseconds();
}

Vec2 ScrollView::estimateReleaseVelocity() const
{
    if (m_touchMoveTimeDeltas.empty())
        return Vec2::ZERO;
    const int64_t now = utils::getTimeInMilliseconds();
    const auto secondsSince = [now](int64_t then) { return std::max(0.0f, static_cast<float>(now - then) / 1000.0f); };
    // A finger that rests adds time and no distance. Time it spent moving outside the view, where no step is
    // taken, is no rest.
    const float rest = secondsSince(std::max(m_touchMovePreviousTimestamp, m_touchMotionTimestamp));
    float totalTime = rest;
    for (float delta : m_touchMoveTimeDeltas)
        totalTime += delta;
    // No time between the steps (or a clock that went back), or a slow drag: no fling.
    if (!(totalTime > 0.0f) || totalTime >= m_touchTotalTimeThreshold)
        return Vec2::ZERO;
    // Newest first; a step that ended longer than the window ago says nothing of the speed now.
    Vec2 movement;
    float time = rest;
    float age = secondsSince(m_touchMovePreviousTimestamp);
    for (size_t i = m_touchMoveTimeDeltas.size(); i-- > 0 && age <= kVelocityWindowSeconds;) {
        movement += m_touchMoveDisplacements[i];
        time += m_touchMoveTimeDeltas[i];
        age += m_touchMoveTimeDeltas[i];
    }
    if (!(time > 0.0f))
        return Vec2::ZERO;
    return movement / time;
}

void ScrollView::startInertialAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    // A fifth-degree ease-out from the release speed.
    const float time = std::sqrt(std::sqrt(initialVelocity.length() / 5.0f));
    beginAutoScroll(deltaMove, time, true);
}

float ScrollView::pointsToInches(const Vec2& points) const
{
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (const GLView* view = Director::getInstance()->getOpenGLView()) {
        scaleX = view->getScaleX();
        scaleY = view->getScaleY();
    }
    const int reported = Device::getDPI();
    const float dpi = reported > 0 ? static_cast<float>(reported) : kFallbackDPI;
    return std::sqrt(std::pow(points.x * scaleX / dpi, 2.0f) + std::pow(points.y * scaleY / dpi, 2.0f));
}

} // namespace gx::ui
