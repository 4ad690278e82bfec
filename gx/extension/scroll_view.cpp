/*
 * Shows a movable, zoomable container node through a fixed-size window. Children and the content
 * size given to the view pass on to the container, whose position is the scroll offset. One finger
 * drags, two fingers zoom, and a lift after a drag schedules a per-frame glide that ends by
 * bringing the container back into its limits. Unanimated scrolling goes through setContentOffset,
 * which tells the delegate; animated scrolling runs as an action on the container while a
 * scheduled callback does the telling. Two render commands around the children set and restore the
 * scissor box.
 */
#include "gx/extension/scroll_view.h"

#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/property_actions.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/touch.h"
#include "gx/platform/device.h"
#include "gx/platform/gl_view.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace gx::extension {

namespace {

// Factor applied to the glide's step on each tick. A first step of 20 falls to 19, then 18.05, and
// drops below the stop distance of 1 after 59 ticks.
constexpr float kDeaccelerationRate = 0.95f;
// A lift keeps the last drag step as its momentum only when that step came this recently: a finger held still
// longer has no speed left to give.
constexpr int64_t kMomentumWindowMilliseconds = 100;
constexpr float kDeaccelerationStopDistance = 1.0f;
constexpr float kBounceDuration = 0.15f;
// Share of the view size that a glide may overshoot the limits by when bouncing: 40 for a view 200
// wide.
constexpr float kInsetRatio = 0.2f;
// Finger travel that turns a touch into a drag, about 0.044 inch. At 160 dots per inch and a view
// scale of 1 this is 7 points.
constexpr float kMoveStartInches = 7.0f / 160.0f;
// Steps of the finger while the container lies beyond its limits move it this much.
constexpr float kBounceResistance = 0.35f;
constexpr size_t kTouchCapacity = 15;
// A fourth finger is refused.
constexpr size_t kMaxTouches = 3;

// With limits 100 and 0, as for content 100 wide in a view 200 wide, every ordinary value gives
// 100, so the content rests against the view's far edge.
float clampInto(float value, float low, float high)
{
    // When the content is smaller than the view the limits cross, and the lower one wins.
    return std::max(low, std::min(high, value));
}

bool movesVertically(ScrollView::Direction direction)
{
    return direction == ScrollView::Direction::VERTICAL || direction == ScrollView::Direction::BOTH;
}

bool movesHorizontally(ScrollView::Direction direction)
{
    return direction == ScrollView::Direction::HORIZONTAL || direction == ScrollView::Direction::BOTH;
}

// Anchored at its origin, so that its position is directly the offset of the content's lower left
// corner.
Node* makeContainer()
{
    Layer* container = Layer::create();
    if (!container)
        return nullptr;
    container->setIgnoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2(0.0f, 0.0f));
    return container;
}

} // namespace

ScrollView* ScrollView::create(const Size& size, Node* container)
{
    return detail::finishCreate(new (std::nothrow) ScrollView(), &ScrollView::initWithViewSize, size, container);
}

ScrollView* ScrollView::create()
{
    return detail::finishCreate(new (std::nothrow) ScrollView(), &ScrollView::init);
}

// The callbacks are bound once and capture this; visit only re-initialises the commands and queues
// them.
ScrollView::ScrollView()
{
    m_beforeDrawCommand.func = [this] { onBeforeDraw(); };
    m_afterDrawCommand.func = [this] { onAfterDraw(); };
}

// The running scroll goes first, while the container is still there to stop it on, because its
// final step calls into this object.
ScrollView::~ScrollView()
{
    dropAnimatedScroll();
    if (m_container)
        m_container->release();
    hold(m_delegateOwner, nullptr);
}

void ScrollView::hold(Ref*& slot, Ref* next)
{
    // Retained first: next may be what the slot already holds.
    if (next)
        next->retain();
    Ref* previous = slot;
    slot = next;
    if (previous)
        previous->release();
}

// The delegate itself is a plain pointer; only the owner is retained. The pointer is replaced
// before the old owner is released, so it no longer refers to the old delegate if that release
// destroys it.
void ScrollView::setDelegate(ScrollViewDelegate* delegate, Ref* owner)
{
    m_delegate = delegate;
    hold(m_delegateOwner, owner);
}

bool ScrollView::init()
{
    return initWithViewSize(Size(200.0f, 200.0f), nullptr);
}

// Null is not refused here: init makes a container in that case, and setContainer tests for null
// itself.
bool ScrollView::refusesContainer(const Node* container, const char* function) const
{
    // The view inside itself would measure and size itself through itself for ever.
    if (!container || !isSelfOrAncestor(container))
        return false;
    const std::string message = std::string(function) + ": the view or an ancestor of it cannot be its container";
    GX_ASSERT(false, message.c_str());
    return true;
}

bool ScrollView::initWithViewSize(const Size& size, Node* container)
{
    if (refusesContainer(container, "ScrollView::initWithViewSize"))
        return false;
    if (!Layer::init())
        return false;
    if (!container)
        container = makeContainer();
    if (!container)
        return false;
    // The container has to be in place before the steps below, which position it and add it to the
    // view.
    replaceContainer(container);
    m_viewSize = size;
    // Called on Node because this class's own setContentSize would resize the container instead of
    // the view.
    Node::setContentSize(size);
    setTouchEnabled(true);
    m_touches.reserve(kTouchCapacity);
    setDelegate(nullptr);
    m_bounceable = true;
    m_clippingToBounds = true;
    m_direction = Direction::BOTH;
    m_container->setPosition(Vec2(0.0f, 0.0f));
    m_touchLength = 0.0f;
    Layer::addChild(m_container, 0, m_container->getTag());
    // With both limits at 1 the clamp in setZoomScale yields 1 for every request, so zooming has
    // an effect only once the limits differ.
    m_minScale = m_maxScale = 1.0f;
    return true;
}

// Swaps the held reference only; adding the nodes to the view and removing them is left to the
// callers. The animated scroll is dropped first because it must be stopped on the old container.
void ScrollView::replaceContainer(Node* container)
{
    if (container == m_container)
        return;
    dropAnimatedScroll();
    container->retain();
    if (m_container)
        m_container->release();
    m_container = container;
}

void ScrollView::dropAnimatedScroll()
{
    if (!m_animatedScroll)
        return;
    // The sequence's last step calls back into this view: it must not outlive the view's use of the container.
    if (m_container)
        m_container->stopAction(m_animatedScroll);
    m_animatedScroll->release();
    m_animatedScroll = nullptr;
    unschedule(GX_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
}

// ---- Offset and zoom

bool ScrollView::isNodeVisible(Node* node)
{
    if (!node)
        return false;
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    // The view's window expressed in container coordinates. With offset -100, scale 2 and a view
    // 200 wide it starts at 50 and is 100 wide. The node's bounding box is in its parent's space,
    // so the test suits direct children of the container.
    const Rect viewRect(-offset.x / scale, -offset.y / scale, m_viewSize.width / scale, m_viewSize.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

// Reaches the container and its direct children; the loop does not descend further.
void ScrollView::pause(Ref* /*sender*/)
{
    m_container->pause();
    for (Node* child : m_container->getChildren())
        child->pause();
}

void ScrollView::resume(Ref* /*sender*/)
{
    for (Node* child : m_container->getChildren())
        child->resume();
    m_container->resume();
}

// The limits are applied only on the unanimated path and only without bouncing. A bounceable view
// accepts positions beyond them and relies on relocateContainer to return.
void ScrollView::setContentOffset(const Vec2& offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    Vec2 placed = offset;
    if (!m_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        placed.x = clampInto(placed.x, minOffset.x, maxOffset.x);
        placed.y = clampInto(placed.y, minOffset.y, maxOffset.y);
    }
    m_container->setPosition(placed);
    if (m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

// Moves the container with an action and schedules a callback that reports progress on each tick.
// The action is retained so that a later stop has a valid pointer. That reference is kept after
// the action finishes, so a non-null m_animatedScroll does not mean that a scroll is still
// running.
void ScrollView::setContentOffsetInDuration(const Vec2& offset, float dt)
{
    if (m_animatedScroll)
        stopAnimatedContentOffset();
    auto* scroll = MoveTo::create(dt, offset);
    auto* expire = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    auto* sequence = Sequence::createWithTwoActions(scroll, expire);
    if (!sequence)
        return;
    m_animatedScroll = m_container->runAction(sequence);
    if (m_animatedScroll)
        m_animatedScroll->retain();
    schedule(GX_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
}

Vec2 ScrollView::getContentOffset()
{
    return m_container->getPosition();
}

// Leaves the container where the scroll had brought it and reports that position to the delegate.
void ScrollView::stopAnimatedContentOffset()
{
    dropAnimatedScroll();
    if (m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

// Makes no movement itself: the action moves the container and this only notifies. A drag ends
// these reports, since onTouchMoved then notifies through setContentOffset.
void ScrollView::performedAnimatedScroll(float /*dt*/)
{
    if (m_dragging) {
        unschedule(GX_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
        return;
    }
    if (m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

// Last step of the sequence: ends the per-tick reports and sends one more for the final position.
void ScrollView::stoppedAnimatedScroll(Node* /*node*/)
{
    unschedule(GX_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    if (m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

void ScrollView::setZoomScale(float s)
{
    // Not-a-number is refused because the clamp below would turn it into the maximum scale.
    if (m_container->getScale() == s || std::isnan(s))
        return;
    // The point to hold still while zooming: the middle of the view, or the midpoint between the
    // fingers when a pinch length is recorded.
    const Vec2 centre = convertToWorldSpace(m_touchLength == 0.0f
                                                ? Vec2(m_viewSize.width * 0.5f, m_viewSize.height * 0.5f)
                                                : m_touchPoint);
    // Remembers which spot of the content lies under that point. After the scale changes the spot
    // has moved, and the drift is the correction added to the container's position.
    const Vec2 oldCentre = m_container->convertToNodeSpace(centre);
    m_container->setScale(std::max(m_minScale, std::min(m_maxScale, s)));
    const Vec2 newCentre = m_container->convertToWorldSpace(oldCentre);
    const Vec2 drift = centre - newCentre;
    if (m_delegate)
        m_delegate->scrollViewDidZoom(this);
    setContentOffset(m_container->getPosition() + drift);
}

void ScrollView::setZoomScale(float s, bool animated)
{
    if (animated)
        setZoomScaleInDuration(s, kBounceDuration);
    else
        setZoomScale(s);
}

float ScrollView::getZoomScale()
{
    return m_container->getScale();
}

// A zero or negative duration applies the scale at once. Otherwise the tween feeds each
// intermediate value to updateTweenAction, so each step is clamped and centred like a direct call.
void ScrollView::setZoomScaleInDuration(float s, float dt)
{
    if (dt > 0.0f) {
        if (m_container->getScale() != s) {
            if (auto* tween = ActionTween::create(dt, "zoomScale", m_container->getScale(), s))
                runAction(tween);
        }
    } else {
        setZoomScale(s);
    }
}

void ScrollView::updateTweenAction(float value, const std::string& /*key*/)
{
    setZoomScale(value);
}

// Largest offset, at which the content's lower left corner meets the view's. For a container
// anchored at its origin this is (0, 0) at any scale.
Vec2 ScrollView::maxContainerOffset()
{
    const Vec2 anchor = m_container->isIgnoreAnchorPointForPosition() ? Vec2(0.0f, 0.0f)
                                                                      : m_container->getAnchorPoint();
    const Size& size = m_container->getContentSize();
    return Vec2(anchor.x * size.width * m_container->getScaleX(), anchor.y * size.height * m_container->getScaleY());
}

// Smallest offset, at which the content's upper right corner meets the view's. Content 500 wide in
// a view 200 wide gives -300 at scale 1 and -800 at scale 2, with the anchor at the origin.
Vec2 ScrollView::minContainerOffset()
{
    const Vec2 anchor = m_container->isIgnoreAnchorPointForPosition() ? Vec2(0.0f, 0.0f)
                                                                      : m_container->getAnchorPoint();
    const Size& size = m_container->getContentSize();
    return Vec2(m_viewSize.width - (1.0f - anchor.x) * size.width * m_container->getScaleX(),
                m_viewSize.height - (1.0f - anchor.y) * size.height * m_container->getScaleY());
}

// Widens the limits for the glide. With offsets from -300 to 0 and a view 200 wide, the insets
// become -340 and 40.
void ScrollView::updateInset()
{
    m_maxInset = maxContainerOffset();
    m_maxInset = Vec2(m_maxInset.x + m_viewSize.width * kInsetRatio, m_maxInset.y + m_viewSize.height * kInsetRatio);
    m_minInset = minContainerOffset();
    m_minInset = Vec2(m_minInset.x - m_viewSize.width * kInsetRatio, m_minInset.y - m_viewSize.height * kInsetRatio);
}

// Clamps only the axes the direction allows and does nothing when the container already lies
// within its limits, so an unneeded call sends no scroll event.
void ScrollView::relocateContainer(bool animated)
{
    const Vec2 oldPoint = m_container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    if (movesHorizontally(m_direction))
        newX = clampInto(newX, minOffset.x, maxOffset.x);
    if (movesVertically(m_direction))
        newY = clampInto(newY, minOffset.y, maxOffset.y);
    if (newX != oldPoint.x || newY != oldPoint.y)
        setContentOffset(Vec2(newX, newY), animated);
}

// One tick of the glide after a lift. A new touch sets m_dragging, which ends the glide here on
// its next tick.
void ScrollView::deaccelerateScrolling(float /*dt*/)
{
    if (m_dragging) {
        unschedule(GX_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        return;
    }
    m_container->setPosition(m_container->getPosition() + m_scrollDistance);
    const Vec2 maxInset = m_bounceable ? m_maxInset : maxContainerOffset();
    const Vec2 minInset = m_bounceable ? m_minInset : minContainerOffset();
    // Read before setContentOffset, which may clamp the position. Without bouncing, this is how
    // the tests below still see that the step went past a limit.
    const float newX = m_container->getPositionX();
    const float newY = m_container->getPositionY();
    m_scrollDistance = m_scrollDistance * kDeaccelerationRate;
    setContentOffset(Vec2(newX, newY));

    const bool stopped = std::fabs(m_scrollDistance.x) <= kDeaccelerationStopDistance &&
                         std::fabs(m_scrollDistance.y) <= kDeaccelerationStopDistance;
    const bool pastY = movesVertically(m_direction) && (newY >= maxInset.y || newY <= minInset.y);
    const bool pastX = movesHorizontally(m_direction) && (newX >= maxInset.x || newX <= minInset.x);
    // Whether the glide ran out of speed or hit an inset on a movable axis, the container is then
    // animated back to its limits if it lies outside them.
    if (stopped || pastY || pastX) {
        unschedule(GX_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// ---- Size and children

void ScrollView::setViewSize(const Size& size)
{
    m_viewSize = size;
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size)
{
    // Layer::init sizes the node before any container exists.
    if (!m_container) {
        Node::setContentSize(size);
        return;
    }
    m_container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const
{
    return m_container ? m_container->getContentSize() : m_contentSize;
}

// Clears the view, takes out the placeholder container and installs the given one with its anchor
// at the origin, which the offset arithmetic then treats as position 0.
void ScrollView::setContainer(Node* container)
{
    if (!container || refusesContainer(container, "ScrollView::setContainer"))
        return;
    // Held across the removal: the node may be the current container, whose last reference the view may hold.
    container->retain();
    removeAllChildrenWithCleanup(true);
    // Drops the empty container the removal installed.
    Layer::removeChild(m_container, true);
    replaceContainer(container);
    m_container->setIgnoreAnchorPointForPosition(false);
    m_container->setAnchorPoint(Vec2(0.0f, 0.0f));
    if (m_container->getParent() == nullptr)
        Layer::addChild(m_container, 0, m_container->getTag());
    setViewSize(m_viewSize);
    // Balances the retain at the top; replaceContainer has taken the view's own reference by now.
    container->release();
}

void ScrollView::addChild(Node* child, int zOrder, int tag)
{
    if (!child)
        return;
    // The container itself must go to the layer, or it would be added to itself. Everything else
    // becomes content.
    if (m_container != child)
        m_container->addChild(child, zOrder, tag);
    else
        Layer::addChild(child, zOrder, tag);
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!child)
        return;
    if (m_container != child)
        m_container->addChild(child, zOrder, name);
    else
        Layer::addChild(child, zOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    if (!m_container)
        return;
    if (m_container != child)
        m_container->removeChild(child, cleanup);
    else
        Layer::removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

// Empties both levels: first the content inside the container, then the view's direct children,
// the container among them.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_container) {
        Layer::removeAllChildrenWithCleanup(cleanup);
        return;
    }
    m_container->removeAllChildrenWithCleanup(cleanup);
    Layer::removeAllChildrenWithCleanup(cleanup);
    // The old container left the view with its children; a fresh one takes its place, size and offset.
    Node* fresh = makeContainer();
    if (!fresh)
        return;
    // The old container can still be read although it has left the view, because the view's
    // reference lasts until replaceContainer.
    fresh->setContentSize(m_container->getContentSize());
    fresh->setPosition(m_container->getPosition());
    fresh->setScale(m_container->getScaleX(), m_container->getScaleY());
    replaceContainer(fresh);
    Layer::addChild(m_container, 0, m_container->getTag());
}

// ---- Touches

void ScrollView::setTouchEnabled(bool enabled)
{
    if (m_touchListener) {
        if (m_eventDispatcher)
            m_eventDispatcher->removeEventListener(m_touchListener);
        m_touchListener->release();
        m_touchListener = nullptr;
    }
    m_touchEnabled = enabled;
    if (enabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        if (!listener)
            return;
        listener->setSwallowTouches(true);
        // Each callback holds the view: a delegate may remove it from the scene, dropping its last reference.
        listener->onTouchBegan = [this](Touch* touch, Event* event) {
            return onTouchBegan(touch, event);
        };
        listener->onTouchMoved = [this](Touch* touch, Event* event) {
            onTouchMoved(touch, event);
        };
        listener->onTouchEnded = [this](Touch* touch, Event* event) {
            onTouchEnded(touch, event);
        };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) {
            onTouchCancelled(touch, event);
        };
        m_eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        // The view keeps its own reference because it uses this pointer later to remove the
        // listener or change its swallowing.
        listener->retain();
        m_touchListener = listener;
    } else {
        // Once the listener is gone no end event will clear these, and stale touches would count
        // against the limit when touch is enabled again.
        m_dragging = false;
        m_touchMoved = false;
        m_touches.clear();
    }
}

// Affects the current listener only: setTouchEnabled makes a new one, which swallows touches
// again.
void ScrollView::setSwallowTouches(bool needSwallow)
{
    // The only listener this view makes is a one-by-one listener.
    if (m_touchListener)
        static_cast<EventListenerTouchOneByOne*>(m_touchListener)->setSwallowTouches(needSwallow);
}

bool ScrollView::hasVisibleParents() const
{
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

// Returns the view's box in world space, multiplying the scales of the view and its ancestors.
// Rotation is not taken into account.
Rect ScrollView::getViewRect()
{
    Vec2 origin = convertToWorldSpace(Vec2(0.0f, 0.0f));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // A mirrored axis puts the origin on the other side of the view.
    if (scaleX < 0.0f) {
        // With an origin at 300, a width of 200 and a scale of -1, the left edge becomes 100 and
        // the width stays 200.
        origin.x += m_viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        origin.y += m_viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, m_viewSize.width * scaleX, m_viewSize.height * scaleY);
}

// Multiplies points by the mean view scale and divides by the density: 10 points at scale 2 and
// 160 dots per inch are 0.125 inch. A density of 0 or less gives 0 instead of a division.
float ScrollView::pointsToInches(float points) const
{
    const GLView* view = m_director ? m_director->getOpenGLView() : nullptr;
    const float factor = view ? (view->getScaleX() + view->getScaleY()) / 2.0f : 1.0f;
    const int dpi = Device::getDPI();
    return dpi > 0 ? points * factor / static_cast<float>(dpi) : 0.0f;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isVisible() || !hasVisibleParents() || !touch)
        return false;
    // A drag that has begun keeps further fingers out, so a pinch has to start before the first
    // finger has travelled far enough to scroll.
    if (m_touches.size() >= kMaxTouches || m_touchMoved || !getViewRect().containsPoint(touch->getLocation()))
        return false;
    if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end())
        m_touches.push_back(touch);

    if (m_touches.size() == 1) {
        m_touchPoint = convertTouchToNodeSpace(touch);
        m_touchMoved = false;
        // Also ends a glide that is still running, at its next tick.
        m_dragging = true;
        m_scrollDistance = Vec2(0.0f, 0.0f);
        // Zero marks that there is no pinch, which makes setZoomScale use the middle of the view.
        m_touchLength = 0.0f;
    } else if (m_touches.size() == 2) {
        const Vec2 first = convertTouchToNodeSpace(m_touches[0]);
        const Vec2 second = convertTouchToNodeSpace(m_touches[1]);
        m_touchPoint = Vec2((first.x + second.x) * 0.5f, (first.y + second.y) * 0.5f);
        // Measured in the container's space, like the later lengths in onTouchMoved, while the
        // midpoint above is in the view's space.
        m_touchLength = m_container->convertTouchToNodeSpace(m_touches[0])
                            .distance(m_container->convertTouchToNodeSpace(m_touches[1]));
        // Stays false until all fingers have lifted and a new first touch begins, so the finger
        // left over from a pinch does not drag.
        m_dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (!isVisible())
        return;
    if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end())
        return;

    // One finger scrolls and two zoom; with three held, neither branch applies.
    if (m_touches.size() == 1 && m_dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(m_touches[0]);
        Vec2 move = newPoint - m_touchPoint;
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        const Vec2 position = m_container->getPosition();
        // Tested separately for each axis, so content pulled out sideways still follows the finger
        // at full speed vertically. Beyond a limit, a step of 20 moves the container 7.
        const bool outsideX = !(minOffset.x <= position.x && position.x <= maxOffset.x);
        const bool outsideY = !(minOffset.y <= position.y && position.y <= maxOffset.y);
        // Taken before the resistance is applied, so a drag starts after the same finger distance
        // inside and outside the limits.
        float travel = 0.0f;
        if (m_direction == Direction::VERTICAL) {
            travel = move.y;
            if (outsideY)
                move.y *= kBounceResistance;
        } else if (m_direction == Direction::HORIZONTAL) {
            travel = move.x;
            if (outsideX)
                move.x *= kBounceResistance;
        } else {
            travel = move.length();
            if (outsideX)
                move.x *= kBounceResistance;
            if (outsideY)
                move.y *= kBounceResistance;
        }

        // Returning without updating m_touchPoint lets slow movement add up: where the threshold
        // is 7 points, three steps of 3 start a drag.
        if (!m_touchMoved && std::fabs(pointsToInches(travel)) < kMoveStartInches)
            return;
        // The step that starts the drag only arms it, so a tap's jitter never moves the content.
        if (!m_touchMoved)
            move = Vec2(0.0f, 0.0f);
        m_touchPoint = newPoint;
        m_touchMoved = true;

        if (m_direction == Direction::VERTICAL)
            move.x = 0.0f;
        else if (m_direction == Direction::HORIZONTAL)
            move.y = 0.0f;
        // Kept as the glide's first step, with its time so that onTouchEnded can tell whether it
        // is still fresh.
        m_scrollDistance = move;
        m_scrollDistanceTime = utils::getTimeInMilliseconds();
        setContentOffset(m_container->getPosition() + move);
    } else if (m_touches.size() == 2 && !m_dragging) {
        // The container's space scales with the zoom, so the ratio settles by itself. Fingers
        // going from 100 to 150 apart at scale 1 give 1.5; measured again at that scale they are
        // 100 apart, and the zoom holds.
        const float length = m_container->convertTouchToNodeSpace(m_touches[0])
                                 .distance(m_container->convertTouchToNodeSpace(m_touches[1]));
        // Two fingers that began on one point give no ratio to zoom by.
        if (m_touchLength > 0.0f)
            setZoomScale(getZoomScale() * length / m_touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* /*event*/)
{
    if (!isVisible())
        return;
    const auto it = std::find(m_touches.begin(), m_touches.end(), touch);
    if (it == m_touches.end())
        return;
    // Only the last finger of a real drag starts the glide; a tap or the end of a pinch does not.
    if (m_touches.size() == 1 && m_touchMoved) {
        if (utils::getTimeInMilliseconds() - m_scrollDistanceTime > kMomentumWindowMilliseconds)
            m_scrollDistance = Vec2(0.0f, 0.0f);
        // Without momentum the first frame stops at once and puts the container back into its limits.
        schedule(GX_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
    }
    // The glide scheduled above relies on the flags cleared here: with m_dragging still true its
    // first tick would cancel it.
    m_touches.erase(it);
    if (m_touches.empty()) {
        m_dragging = false;
        m_touchMoved = false;
    }
}

// Forgets the touch as onTouchEnded does, but starts no glide.
void ScrollView::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    if (!isVisible())
        return;
    const auto it = std::find(m_touches.begin(), m_touches.end(), touch);
    if (it == m_touches.end())
        return;
    m_touches.erase(it);
    if (m_touches.empty()) {
        m_dragging = false;
        m_touchMoved = false;
    }
}

// ---- Drawing

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
    if (renderer) {
        m_beforeDrawCommand.init(m_globalZOrder);
        renderer->addCommand(&m_beforeDrawCommand);
    }
    // Decides only whether the view draws itself; the children are visited either way.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    visitChildrenAround(renderer, flags, [&]() {
        if (visibleByCamera)
            drawOrRecord(DrawOrderMerger::getInstance(), renderer, flags);
    });
    if (renderer) {
        m_afterDrawCommand.init(m_globalZOrder);
        renderer->addCommand(&m_afterDrawCommand);
    }
    m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
}

// Narrows the scissor to the view and records what onAfterDraw must undo. The flag is reset on
// each pass because a parent's clipping may have been switched on or off since the last one.
void ScrollView::onBeforeDraw()
{
    if (!m_clippingToBounds)
        return;
    m_scissorRestored = false;
    GLView* view = m_director->getOpenGLView();
    if (!view)
        return;
    const Rect frame = getViewRect();
    if (view->isScissorEnabled()) {
        m_scissorRestored = true;
        m_parentScissorRect = view->getScissorRect();
        // Disjoint boxes keep the enclosing one: nothing of this view shows through it anyway.
        if (frame.intersectsRect(m_parentScissorRect)) {
            // The overlap of both boxes, so a nested view never draws outside its parent's clip. A
            // frame from 0 to 200 inside a box from 50 to 150 gives x = 50 and a width of 100.
            const float x = std::max(frame.getMinX(), m_parentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), m_parentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), m_parentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), m_parentScissorRect.getMaxY());
            view->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

// Undoes onBeforeDraw by putting the enclosing box back, or by turning the test off when none was
// active. Clipping must not be switched off between the two callbacks, or the early return would
// leave the narrowed scissor in force.
void ScrollView::onAfterDraw()
{
    if (!m_clippingToBounds)
        return;
    GLView* view = m_director->getOpenGLView();
    if (!view)
        return;
    if (m_scissorRestored) {
        view->setScissorInPoints(m_parentScissorRect.origin.x, m_parentScissorRect.origin.y,
                                 m_parentScissorRect.size.width, m_parentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

} // namespace gx::extension
