/*
 * Turns touches into highlight changes, callbacks, clicks and focus moves, and keeps a node's size
 * and position in step with its parent. A touch comes in through the listener built by
 * setTouchEnabled, is claimed in onTouchBegan and then drives the later handlers, which reuse the
 * camera stored at the claim. Size changes pass through setContentSize, which ends in
 * onSizeChanged, so child widgets reapply their own rules down the tree. Two file-level pointers
 * hold the focused widget and the D-pad controller; setFocused updates them, and the Widget
 * destructor clears them before they can dangle.
 */
#include "gx/ui/widget.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_focus.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/touch.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/base/create_ref.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/sprite.h"
#include "gx/ui/layout_component.h"
#include "gx/ui/scale9_sprite.h"

#include <cmath>
#include <new>

namespace gx::ui {

/** Listens for D-pad key releases and moves the focus from its first focused widget. */
class Widget::FocusNavigationController
{
public:
    FocusNavigationController() = default;
    ~FocusNavigationController();

    void enableFocusNavigation(bool flag);
    void setFirstFocusedWidget(Widget* widget) { m_firstFocusedWidget = widget; }
    Widget* getFirstFocusedWidget() const { return m_firstFocusedWidget; }

private:
    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;

    void addKeyboardEventListener();
    void removeKeyboardEventListener();
    void onNavigationKey(EventKeyboard::KeyCode keyCode, Event* event);

    // Held here too: a director reset drops the dispatcher's reference while navigation stays on.
    EventListenerKeyboard* m_keyboardListener = nullptr;
    // Where the next key search starts. Not retained: the Widget destructor either resets it or
    // deletes the whole controller.
    Widget* m_firstFocusedWidget = nullptr;
    bool m_enableFocusNavigation = false;
    const int m_keyboardEventPriority = 1;
};

namespace {

// Class-wide focus state; neither pointer is retained. The focused widget clears itself when destroyed.
Widget* s_focusedWidget = nullptr;
Widget::FocusNavigationController* s_focusNavigationController = nullptr;

// NaN and infinities become 0 before they reach a transform.
float finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

Size finite(const Size& size)
{
    return Size(finite(size.width), finite(size.height));
}

Vec2 finite(const Vec2& v)
{
    return Vec2(finite(v.x), finite(v.y));
}

// part / whole per axis, 0 on an axis whose whole is not above 0.
Vec2 fractionOf(const Size& part, const Size& whole)
{
    // Each axis stands alone: 50 by 30 in a whole of 200 by 0 gives (0.25, 0). The inner finite
    // call catches a NaN part and a quotient that overflows.
    return Vec2(whole.width > 0.0f ? finite(part.width / whole.width) : 0.0f,
                whole.height > 0.0f ? finite(part.height / whole.height) : 0.0f);
}

Size scaled(const Size& size, const Vec2& fraction)
{
    // The reverse of fractionOf: 200 by 100 scaled by (0.25, 0.5) is 50 by 50.
    return finite(Size(size.width * fraction.x, size.height * fraction.y));
}

} // namespace

// ---- The navigation controller

Widget::FocusNavigationController::~FocusNavigationController()
{
    // The listener's lambda captures this controller, so it must leave the dispatcher before the
    // controller's memory goes.
    removeKeyboardEventListener();
}

void Widget::FocusNavigationController::enableFocusNavigation(bool flag)
{
    if (m_enableFocusNavigation == flag)
        return;
    m_enableFocusNavigation = flag;
    if (flag)
        addKeyboardEventListener();
    else
        removeKeyboardEventListener();
}

void Widget::FocusNavigationController::addKeyboardEventListener()
{
    if (m_keyboardListener)
        return;
    m_keyboardListener = EventListenerKeyboard::create();
    if (!m_keyboardListener)
        return;
    m_keyboardListener->retain();
    // onNavigationKey checks the enable flag again, so a key that still arrives after switching
    // off is ignored.
    m_keyboardListener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        onNavigationKey(code, event);
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(m_keyboardListener,
                                                                                    m_keyboardEventPriority);
}

void Widget::FocusNavigationController::removeKeyboardEventListener()
{
    if (!m_keyboardListener)
        return;
    // Unregister first, release second: the pointer must still be valid when the dispatcher is
    // asked to drop it.
    Director::getInstance()->getEventDispatcher()->removeEventListener(m_keyboardListener);
    m_keyboardListener->release();
    m_keyboardListener = nullptr;
}

void Widget::FocusNavigationController::onNavigationKey(EventKeyboard::KeyCode keyCode, Event* /*event*/)
{
    // Relies on the four D-pad codes being consecutive and in the order of FocusDirection. A code
    // two above KEY_DPAD_LEFT gives 2, which is UP; results outside 0 to 3 belong to other keys
    // and are dropped below.
    const int direction = static_cast<int>(keyCode) - static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_LEFT);
    if (!m_enableFocusNavigation || !m_firstFocusedWidget || direction < 0 || direction > 3)
        return;
    Widget* first = m_firstFocusedWidget;
    Widget* next = first->findNextFocusedWidget(static_cast<FocusDirection>(direction), first);
    // The search runs game callbacks, which may have switched navigation off (deleting this controller) or on
    // again: the controller in charge now takes the result.
    if (s_focusNavigationController)
        s_focusNavigationController->m_firstFocusedWidget = next;
}

// ---- Creation

Widget* Widget::create()
{
    return detail::finishCreate(new (std::nothrow) Widget(), &Widget::init);
}

Widget::Widget() = default;

Widget::~Widget()
{
    // The listener's callbacks capture this widget, so a listener left registered would call into
    // freed memory.
    if (m_touchListener) {
        if (m_eventDispatcher)
            m_eventDispatcher->removeEventListener(m_touchListener);
        m_touchListener->release();
        m_touchListener = nullptr;
    }
    if (s_focusedWidget == this) {
        // Destroying the focused widget ends D-pad navigation altogether. Keys do nothing until
        // enableDpadNavigation(true) builds a new controller.
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
        s_focusedWidget = nullptr;
    } else if (s_focusNavigationController && s_focusNavigationController->getFirstFocusedWidget() == this) {
        // A search may settle on a widget that never took the focus; the next key must not start from it.
        s_focusNavigationController->setFirstFocusedWidget(nullptr);
    }
    // The camera of a claimed touch stays held after the touch ends, so its reference is given
    // back here at the latest.
    setTouchBeganCamera(nullptr);
}

bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    // Must come before setBright and ignoreContentAdaptWithSize: these call the press-state and
    // renderer-size virtuals, which a subclass may answer from the renderers made here.
    initRenderer();
    setBright(true);
    // Bound to this instance, which is why copyProperties leaves the callback out: a copied one
    // would run on the model instead of the clone.
    focusChangedCallback = [this](Widget* lose, Widget* get) { onFocusChange(lose, get); };
    nextFocusedWidgetCallback = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // m_ignoreSize starts out false, so in the base class this is a real switch: it goes through
    // showRendererSize and leaves m_customSizeGiven false.
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

// ---- Bright and highlight state

void Widget::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    m_bright = bright;
    if (bright) {
        // Written directly, not through setBrightStyle, which returns early on an unchanged style.
        // A disabled widget whose style is still NORMAL would otherwise keep its disabled look
        // when made bright again.
        m_brightStyle = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (m_brightStyle == style)
        return;
    m_brightStyle = style;
    switch (style) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    // NONE is stored but changes no look. As the initial value it lets the first NORMAL or
    // HIGHLIGHT request get past the equality check above.
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight)
{
    if (highlight == m_highlight)
        return;
    // Kept up to date even while the widget is not bright, because onTouchEnded reads it to choose
    // between a click and a cancel.
    m_highlight = highlight;
    if (m_bright)
        setBrightStyle(highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

// ---- Touches

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == m_touchEnabled)
        return;
    if (enabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Leaves m_touchEnabled false, so a later call can try again.
        if (!listener || !m_eventDispatcher)
            return;
        m_touchListener = listener;
        m_touchListener->retain();
        m_touchListener->setSwallowTouches(true);
        // Through the virtual table, so subclasses' handlers run. The listener does not hold the widget: the
        // widget removes it when destroyed.
        m_touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        m_touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        m_touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        m_touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        m_eventDispatcher->addEventListenerWithSceneGraphPriority(m_touchListener, this);
    } else {
        m_eventDispatcher->removeEventListener(m_touchListener);
        m_touchListener->release();
        m_touchListener = nullptr;
    }
    // Reached only after a listener was made or dropped, so the flag is true exactly while
    // m_touchListener is set. The disabling branch depends on that when it uses the listener
    // unchecked.
    m_touchEnabled = enabled;
}

void Widget::setSwallowTouches(bool swallow)
{
    // The setting lives in the listener alone. Switching touches off and on again discards it, and
    // a clone starts out swallowing.
    if (m_touchListener)
        m_touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const
{
    return m_touchListener && m_touchListener->isSwallowTouches();
}

void Widget::addTouchEventListener(const TouchCallback& callback)
{
    m_touchEventCallback = callback;
}

void Widget::addClickEventListener(const ClickCallback& callback)
{
    m_clickEventCallback = callback;
}

void Widget::addGXSEventListener(const EventCallback& callback)
{
    m_studioEventCallback = callback;
}

bool Widget::hitTest(const Vec2& point, const Camera* camera, Vec3* outHit) const
{
    // The test runs in the widget's own space, where the content is a plain rectangle from (0, 0).
    // Rotation, scale and flips are dealt with by the world-to-node transform.
    const Rect rect(0.0f, 0.0f, m_contentSize.width, m_contentSize.height);
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), rect, outHit);
}

// Looks up only the nearest clipping layout, then asks that layout the same question. The
// recursion thus reaches each enclosing clip in turn, stopping at the first that misses the point.
// With no clipping layout above, the answer is true.
bool Widget::isClippingParentContainsPoint(const Vec2& point)
{
    m_clippedByParent = false;
    Widget* clipping = nullptr;
    for (Node* parent = getParent(); parent && !clipping; parent = parent->getParent()) {
        auto* widget = dynamic_cast<Widget*>(parent);
        if (widget && widget->isClippingLayout())
            clipping = widget;
    }
    if (!clipping)
        return true;
    // Records that a clipping layout exists above, whichever way the hit test below turns out.
    m_clippedByParent = true;
    // Outside a touch offer no camera visits: the one the touch began through stands in.
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        camera = m_touchBeganCamera;
    if (!clipping->hitTest(point, camera, nullptr))
        return false;
    return clipping->isClippingParentContainsPoint(point);
}

bool Widget::isTouchable() const
{
    if (!m_visible || !m_enabled)
        return false;
    // A plain node in the chain can block the touch only by being invisible; a widget can also
    // block it by being disabled.
    for (const Node* node = getParent(); node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
        auto* widget = dynamic_cast<const Widget*>(node);
        if (widget && !widget->isEnabled())
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/)
{
    m_hit = false;
    if (touch && isTouchable()) {
        // Stored before the hit test, so getTouchBeganPosition also changes for a touch that this
        // widget then declines.
        m_touchBeganPosition = touch->getLocation();
        const Camera* camera = Camera::getVisitingCamera();
        if (hitTest(m_touchBeganPosition, camera, nullptr) && isClippingParentContainsPoint(m_touchBeganPosition)) {
            setTouchBeganCamera(camera);
            m_hit = true;
        }
    }
    if (!m_hit)
        return false;
    setHighlighted(true);
    // The parent hears of the event before the widget's own callback runs, here and in the moved,
    // ended and cancelled handlers.
    if (m_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (!touch)
        return;
    m_touchMovePosition = touch->getLocation();
    // Sliding off the widget clears the highlight and sliding back restores it, so the state at
    // release tells where the finger was last seen.
    setHighlighted(hitTest(m_touchMovePosition, m_touchBeganCamera, nullptr));
    if (m_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/)
{
    if (!touch)
        return;
    m_touchEndPosition = touch->getLocation();
    if (m_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the parent was told and before the highlight is cleared. A container that takes
    // over the drag may have removed the highlight in interceptTouchEvent; the touch then ends as
    // CANCELED, with no click.
    const bool highlighted = m_highlight;
    setHighlighted(false);
    if (highlighted)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    // The touch itself is not read in this handler, so null is accepted here and handed to the
    // parent as it is.
    if (m_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    Widget* parent = getWidgetParent();
    if (!parent)
        return;
    // Lends this widget's camera to the parent for the length of the call, so that an
    // interceptTouchEvent override can hit-test through it.
    parent->setTouchBeganCamera(m_touchBeganCamera);
    parent->interceptTouchEvent(type, sender, touch);
    parent->setTouchBeganCamera(nullptr);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    // The sender stays the widget that was touched, however far the event climbs.
    propagateTouchEvent(type, sender, touch);
}

void Widget::pushDownEvent()
{
    // A copy: the callback may replace itself.
    if (TouchCallback callback = m_touchEventCallback)
        callback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent()
{
    if (TouchCallback callback = m_touchEventCallback)
        callback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent()
{
    // Comes first, so that with the default focus callbacks the ENDED and click callbacks already
    // see this widget as the focused one.
    if (m_focusEnabled)
        requestFocus();
    if (TouchCallback callback = m_touchEventCallback)
        callback(this, TouchEventType::ENDED);
    // Read only after the touch callback has run, so a click listener replaced during ENDED takes
    // effect for this same click.
    if (ClickCallback callback = m_clickEventCallback)
        callback(this);
}

void Widget::cancelUpEvent()
{
    if (TouchCallback callback = m_touchEventCallback)
        callback(this, TouchEventType::CANCELED);
}

// m_touchBeganCamera carries one reference, taken when it is set and given back when it changes.
// The const_cast is there because retaining and releasing alter the camera's count.
void Widget::setTouchBeganCamera(const Camera* camera)
{
    if (camera == m_touchBeganCamera)
        return;
    // Held so that a camera removed during a drag cannot leave the next move hit-testing through freed memory.
    if (camera)
        const_cast<Camera*>(camera)->retain();
    if (m_touchBeganCamera)
        const_cast<Camera*>(m_touchBeganCamera)->release();
    m_touchBeganCamera = camera;
}

// ---- Size and position

Widget* Widget::getWidgetParent() const
{
    return dynamic_cast<Widget*>(m_parent);
}

// Stores the request as the custom size even when another size ends up showing. For a widget
// ignoring size with a 64 by 64 renderer, a request for 200 by 100 leaves the content at 64 by 64
// and the custom size at 200 by 100.
void Widget::setContentSize(const Size& contentSize)
{
    const Size size = finite(contentSize);
    // Compared with the size on show, not with the custom size. A request equal to the current
    // content size therefore leaves the custom size and the percent as they were, and the children
    // are not laid out again.
    if (size.equals(m_contentSize))
        return;
    ProtectedNode::setContentSize(size);
    m_customSize = size;
    m_customSizeGiven = true;
    if (!m_unifySize && m_ignoreSize)
        ProtectedNode::setContentSize(finite(getVirtualRendererSize()));
    // An explicit size also becomes the new percent: 50 by 20 in a 200 by 100 parent stores (0.25,
    // 0.2). Before the widget runs the percent is left alone, so one set in advance is still there
    // for updateSizeAndPosition on entering.
    if (!m_layoutComponentEnabled && m_running && m_parent)
        m_sizePercent = fractionOf(m_customSize, getPercentParentSize());
    onSizeChanged();
}

void Widget::setSize(const Size& size)
{
    setContentSize(size);
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With unified sizing the flag itself does not change; the custom size is simply applied
    // again.
    if (m_unifySize) {
        setContentSize(m_customSize);
        return;
    }
    if (m_ignoreSize == ignore)
        return;
    // Must be set before the size calls below, since setContentSize reads it. If it were still
    // true when leaving ignore mode, the renderer's size would at once replace the custom size.
    m_ignoreSize = ignore;
    if (ignore)
        showRendererSize(getVirtualRendererSize());
    else
        setContentSize(m_customSize);
}

// With a custom size of 200 by 100 given and a 64 by 64 renderer, the content becomes 64 by 64
// while the custom size stays 200 by 100, ready for ignoreContentAdaptWithSize(false).
void Widget::showRendererSize(const Size& rendererSize)
{
    // Leaving ignore mode must bring back the size the caller asked for, not the renderer's latest one.
    const Size custom = m_customSize;
    const bool given = m_customSizeGiven;
    setContentSize(rendererSize);
    if (given)
        m_customSize = custom;
    // setContentSize may just have set this to true, but a renderer's size must not count as one a
    // caller gave.
    m_customSizeGiven = given;
}

void Widget::setSizePercent(const Vec2& percent)
{
    if (m_layoutComponentEnabled) {
        if (LayoutComponent* component = LayoutComponent::bindLayoutComponent(this)) {
            component->setUsingPercentContentSize(true);
            component->setPercentContentSize(finite(percent));
            component->refreshLayout();
        }
        return;
    }
    m_sizePercent = finite(percent);
    Size size = m_customSize;
    // Applied whatever m_sizeType says: (0.5, 0.25) of a 400 by 200 parent gives 200 by 50.
    // Without a running parent the percent is only remembered and the custom size stands.
    if (m_running && m_parent)
        size = scaled(getPercentParentSize(), m_sizePercent);
    if (m_ignoreSize)
        showRendererSize(getVirtualRendererSize());
    else
        setContentSize(size);
    // Written explicitly because setContentSize skips the store when the size on show is
    // unchanged, and showRendererSize puts the old custom size back.
    m_customSize = size;
}

const Vec2& Widget::getSizePercent()
{
    if (m_layoutComponentEnabled) {
        if (LayoutComponent* component = LayoutComponent::bindLayoutComponent(this))
            m_sizePercent = component->getPercentContentSize();
    }
    // The method returns a reference, so the component's value is first copied into the member for
    // it to refer to. getPositionPercent works the same way.
    return m_sizePercent;
}

void Widget::setSizeType(SizeType type)
{
    // Nothing is resized here. Under the widget's own rules the type takes effect the next time
    // applyParentSizes runs.
    m_sizeType = type;
    if (m_layoutComponentEnabled) {
        if (LayoutComponent* component = LayoutComponent::bindLayoutComponent(this))
            component->setUsingPercentContentSize(type == SizeType::PERCENT);
    }
}

void Widget::setPosition(const Vec2& position)
{
    if (!m_layoutComponentEnabled && m_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& size = parent->getContentSize();
            // Unlike in fractionOf, one empty axis clears both values: x 50 in a 200 by 0 parent
            // gives (0, 0), not (0.25, 0).
            m_positionPercent = size.width > 0.0f && size.height > 0.0f
                                    ? finite(Vec2(position.x / size.width, position.y / size.height))
                                    : Vec2::ZERO;
        }
    }
    // The base class must be named: a plain setPosition(x, y) would reach the overload below,
    // which calls back into this one without end.
    ProtectedNode::setPosition(position.x, position.y);
}

void Widget::setPosition(float x, float y)
{
    setPosition(Vec2(x, y));
}

void Widget::setPositionPercent(const Vec2& percent)
{
    if (m_layoutComponentEnabled) {
        if (LayoutComponent* component = LayoutComponent::bindLayoutComponent(this)) {
            const Vec2 value = finite(percent);
            component->setPositionPercentX(value.x);
            component->setPositionPercentY(value.y);
            component->refreshLayout();
        }
        return;
    }
    m_positionPercent = finite(percent);
    if (m_running) {
        if (Widget* parent = getWidgetParent()) {
            // For example, (0.5, 0.25) of a 400 by 200 parent puts the widget at (200, 50).
            const Size size = scaled(parent->getContentSize(), m_positionPercent);
            setPosition(Vec2(size.width, size.height));
        }
    }
}

const Vec2& Widget::getPositionPercent()
{
    if (m_layoutComponentEnabled) {
        if (LayoutComponent* component = LayoutComponent::bindLayoutComponent(this))
            m_positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return m_positionPercent;
}

void Widget::setPositionType(PositionType type)
{
    m_positionType = type;
    if (m_layoutComponentEnabled) {
        if (LayoutComponent* component = LayoutComponent::bindLayoutComponent(this)) {
            const bool percent = type != PositionType::ABSOLUTE;
            component->setPositionPercentXEnabled(percent);
            component->setPositionPercentYEnabled(percent);
        }
    }
}

void Widget::updateSizeAndPosition()
{
    // The two sizes can differ only under a container sized by its children. Sizes then refer to
    // the container's parent, while positions still refer to the container itself.
    if (m_parent)
        applyParentSizes(getPercentParentSize(), m_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    applyParentSizes(parentSize, parentSize);
}

// An absolute rule keeps the value and recomputes its percent; a percent rule keeps the percent
// and recomputes the value. Either way both forms are left ready for a later change of type.
void Widget::applyParentSizes(const Size& sizeParentIn, const Size& positionParentIn)
{
    const Size sizeParent = finite(sizeParentIn);
    const Size positionParent = finite(positionParentIn);
    switch (m_sizeType) {
    case SizeType::ABSOLUTE:
        if (m_ignoreSize)
            showRendererSize(getVirtualRendererSize());
        else
            setContentSize(m_customSize);
        // Done here as well because setContentSize updates the percent only while running and only
        // when the size changes. A custom size of 100 by 50 under 400 by 200 gives (0.25, 0.25).
        m_sizePercent = fractionOf(m_customSize, sizeParent);
        break;
    case SizeType::PERCENT: {
        const Size size = customSizeIn(sizeParent);
        if (m_ignoreSize)
            showRendererSize(getVirtualRendererSize());
        else
            setContentSize(size);
        // Recorded even when the renderer's size is the one on show, so leaving ignore mode later
        // brings back the size derived from the percent.
        m_customSize = size;
        break;
    }
    }

    Vec2 position = getPosition();
    switch (m_positionType) {
    case PositionType::ABSOLUTE:
        if (positionParent.width <= 0.0f || positionParent.height <= 0.0f)
            m_positionPercent = Vec2::ZERO;
        else
            m_positionPercent = finite(Vec2(position.x / positionParent.width, position.y / positionParent.height));
        break;
    case PositionType::PERCENT: {
        const Size at = scaled(positionParent, m_positionPercent);
        position = Vec2(at.width, at.height);
        break;
    }
    }
    setPosition(position);
}

Size Widget::customSizeIn(const Size& parentSize) const
{
    return m_sizeType == SizeType::PERCENT ? scaled(finite(parentSize), m_sizePercent) : m_customSize;
}

Size Widget::getPercentParentSize() const
{
    if (!m_parent)
        return Size::ZERO;
    // Children sized in percent of a container they size would grow it, and themselves with it, at every layout.
    const Widget* container = getWidgetParent();
    // An item half as wide as its list gets 150 in a 300 wide list view, however wide the inner
    // container has grown. A container without a parent falls through to its own content size.
    if (container && container->m_sizedByChildren && container->getParent())
        return container->getParent()->getContentSize();
    return m_parent->getContentSize();
}

void Widget::onSizeChanged()
{
    if (m_layoutComponentEnabled)
        return;
    // By index: a child's update may reach game code that changes the list.
    for (size_t i = 0; i < m_children.size(); ++i) {
        // Plain nodes are passed over, and with them any widgets deeper in their subtrees.
        if (auto* child = dynamic_cast<Widget*>(m_children.at(i)))
            child->updateSizeAndPosition();
    }
}

void Widget::fitContentSizeToRenderer(const Size& rendererSize)
{
    if (m_unifySize)
        setContentSize(rendererSize);
    else if (m_ignoreSize)
        showRendererSize(rendererSize);
    else
        setContentSize(m_customSize);
}

void Widget::applySlicingToContentAdapt(bool slicing, bool& previousIgnore)
{
    if (slicing) {
        // The setting is read first and stored last because the call between is virtual: an
        // override using ignoreContentAdaptUnlessSlicing may write its false argument into
        // previousIgnore. A widget that ignored size before slicing thus gets true back
        // afterwards.
        const bool ignoreBefore = m_ignoreSize;
        ignoreContentAdaptWithSize(false);
        previousIgnore = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(previousIgnore);
    }
}

void Widget::ignoreContentAdaptUnlessSlicing(bool ignore, bool slicing, bool& previousIgnore)
{
    if (slicing && ignore)
        return;
    // Naming the class avoids virtual dispatch. An override that calls this helper would otherwise
    // be entered again without end.
    Widget::ignoreContentAdaptWithSize(ignore);
    previousIgnore = ignore;
}

bool Widget::loadNineSliceTexture(Scale9Sprite* renderer, const std::string& name, TextureResType texType)
{
    if (name.empty()) {
        renderer->resetRender();
        return false;
    }
    switch (texType) {
    case TextureResType::LOCAL:
        renderer->initWithFile(name);
        break;
    case TextureResType::PLIST:
        renderer->initWithSpriteFrameName(name);
        break;
    default:
        break;
    }
    return true;
}

void Widget::loadSpriteTexture(Sprite* sprite, const std::string& name, TextureResType texType)
{
    switch (texType) {
    case TextureResType::LOCAL:
        sprite->setTexture(name);
        break;
    case TextureResType::PLIST:
        sprite->setSpriteFrame(name);
        break;
    default:
        break;
    }
}

Vec2 Widget::stretchRendererToContent(Node* renderer)
{
    const Vec2 centre(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f);
    if (m_ignoreSize) {
        renderer->setScale(1.0f);
        renderer->setPosition(centre);
        return Vec2(1.0f, 1.0f);
    }
    const Size& size = renderer->getContentSize();
    // Keeps the divisions below away from zero, for instance for a renderer whose texture is not
    // loaded yet.
    if (size.width <= 0.0f || size.height <= 0.0f) {
        renderer->setScale(1.0f);
        return Vec2(1.0f, 1.0f);
    }
    // Content of 200 by 50 over a renderer of 100 by 100 gives (2, 0.5), placed at (100, 25). The
    // axes scale separately, so proportions are not kept.
    const Vec2 scale(m_contentSize.width / size.width, m_contentSize.height / size.height);
    renderer->setScaleX(scale.x);
    renderer->setScaleY(scale.y);
    renderer->setPosition(centre);
    return scale;
}

void Widget::reapplyColorAndOpacity()
{
    setColor(getColor());
    setOpacity(getOpacity());
}

GLProgramState* Widget::getNormalProgramState(Texture2D* texture) const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColorNoMVP, texture);
}

GLProgramState* Widget::getGrayProgramState(Texture2D* texture) const
{
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderUIGrayScale, texture);
}

float Widget::getLeftBoundary() const
{
    return getBoundingBox().origin.x;
}

float Widget::getBottomBoundary() const
{
    return getBoundingBox().origin.y;
}

float Widget::getRightBoundary() const
{
    const Rect box = getBoundingBox();
    return box.origin.x + box.size.width;
}

float Widget::getTopBoundary() const
{
    const Rect box = getBoundingBox();
    return box.origin.y + box.size.height;
}

Vec2 Widget::getWorldPosition() const
{
    // The anchor is a fraction of the content: (0.5, 0.5) of 100 by 40 is the local point (50,
    // 20), which is then taken to world space.
    return convertToWorldSpace(
        Vec2(m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height));
}

// ---- Flipping and scale

void Widget::setFlippedX(bool flippedX)
{
    // Read under the old flag and written back under the new one, so callers see the same scale
    // while the node's sign flips. At scale 2, turning the flip on makes the node scale -2 and
    // getScaleX still returns 2.
    const float scale = getScaleX();
    m_flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    m_flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX)
{
    ProtectedNode::setScaleX(m_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const
{
    const float scale = ProtectedNode::getScaleX();
    return m_flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(m_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const
{
    const float scale = ProtectedNode::getScaleY();
    return m_flippedY ? -scale : scale;
}

void Widget::setScale(float scale)
{
    // Goes through the widget's own axis setters so that a flipped axis keeps its negative node
    // scale.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScale() const
{
    // Reports the x axis only, also when y was given a different scale.
    return getScaleX();
}

// ---- Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter)
        return;
    m_layoutParameters.insert(static_cast<int>(parameter->getLayoutType()), parameter);
    m_layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return m_layoutParameters.at(static_cast<int>(m_layoutParameterType));
}

// ---- Focus

Widget* Widget::getCurrentFocusedWidget()
{
    return s_focusedWidget;
}

void Widget::enableDpadNavigation(bool enable)
{
    if (enable) {
        if (!s_focusNavigationController) {
            s_focusNavigationController = new (std::nothrow) FocusNavigationController();
            if (!s_focusNavigationController)
                return;
            // Without a focused widget the controller starts empty and ignores keys until
            // setFocused(true) hands it one.
            if (s_focusedWidget)
                s_focusNavigationController->setFirstFocusedWidget(s_focusedWidget);
        }
        s_focusNavigationController->enableFocusNavigation(true);
    } else if (s_focusNavigationController) {
        FocusNavigationController* controller = s_focusNavigationController;
        // Cleared before the delete, so nothing reached from the controller's destructor can find
        // it half destroyed. This can run from a callback inside onNavigationKey, which therefore
        // looks at the pointer again afterwards.
        s_focusNavigationController = nullptr;
        delete controller;
    }
}

void Widget::setFocused(bool focus)
{
    m_focused = focus;
    // Losing the focus changes only the flag; s_focusedWidget goes on naming this widget until
    // another one is focused.
    if (focus) {
        s_focusedWidget = this;
        if (s_focusNavigationController)
            s_focusNavigationController->setFirstFocusedWidget(this);
    }
}

void Widget::requestFocus()
{
    if (this == s_focusedWidget)
        return;
    dispatchFocusEvent(s_focusedWidget, this);
}

// One focus move can run this twice, once through each widget's callback. Both runs set the same
// flags, so the second changes nothing.
void Widget::onFocusChange(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    if (widgetLoseFocus)
        widgetLoseFocus->setFocused(false);
    if (widgetGetFocus)
        widgetGetFocus->setFocused(true);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // A search that climbed into a layout passes that layout as the loser although the focus sits
    // on one of its children. The widget that really has the focus is used instead.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused())
        widgetLoseFocus = s_focusedWidget;
    if (widgetGetFocus == widgetLoseFocus)
        return;
    if (widgetGetFocus) {
        if (FocusChangedCallback callback = widgetGetFocus->focusChangedCallback)
            callback(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus) {
        if (FocusChangedCallback callback = widgetLoseFocus->focusChangedCallback)
            callback(widgetLoseFocus, widgetGetFocus);
    }
    // The event lives on the stack, so listeners must not keep a pointer to it after the dispatch.
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// Returning current means that the focus stays put. The game's callback is asked first, and a
// widget it names gets the focus at once; a null answer falls through to the search by layout.
Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    if (NextFocusCallback callback = nextFocusedWidgetCallback) {
        if (Widget* next = callback(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    // A null current counts as no layout, so an unfocused widget hands the null straight back.
    const bool currentIsLayout = current && current->isLayout();
    if (!isFocused() && !currentIsLayout)
        return current;
    Widget* parent = getWidgetParent();
    // The choice among siblings belongs to the enclosing layout, whose override does the actual
    // search.
    if (parent && parent->isLayout())
        return parent->findNextFocusedWidget(direction, current);
    return currentIsLayout ? current->findNextFocusedWidget(direction, current) : current;
}

// ---- Enter, exit and visit

void Widget::onEnter()
{
    if (scriptHandledFirst(kNodeOnEnter))
        return;
    // Runs before the base onEnter, so whatever that call sets off finds the widget already sized
    // and placed for its parent.
    if (!m_layoutComponentEnabled)
        updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    if (scriptHandledFirst(kNodeOnExit))
        return;
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    // Also runs for a culled widget, so its renderers are already fitted when culling is lifted.
    adaptRenderers();
    if (m_cullingHide)
        return;
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// ---- Cloning

Widget* Widget::createCloneInstance()
{
    // A subclass overrides this to have clone() build its own class; create() is static and cannot
    // be dispatched.
    return create();
}

Widget* Widget::clone()
{
    Widget* copy = createCloneInstance();
    if (!copy)
        return nullptr;
    copy->copyProperties(this);
    // Recurses through each child's own clone(), so the whole tree of directly nested widgets is
    // copied. Children that are not widgets are left out.
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    if (!model)
        return;
    // A copy of the list: cloning into the model itself must not walk its own additions.
    const Vector<Node*> children = model->getChildren();
    for (Node* node : children) {
        if (auto* child = dynamic_cast<Widget*>(node)) {
            if (Widget* copy = child->clone())
                addChild(copy);
        }
    }
    m_children.shrinkToFit();
}

void Widget::copyProperties(Widget* model)
{
    if (!model || model == this)
        return;
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // Must follow setEnabled, which sets the bright flag to the enabled one. An enabled model with
    // the disabled look would otherwise produce a bright clone.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Assigned directly, before setContentSize reads it; ignoreContentAdaptWithSize would resize
    // the widget as a side effect.
    m_ignoreSize = model->m_ignoreSize;
    setContentSize(model->m_contentSize);
    // Restores what setContentSize may just have overwritten with the size on show. A model
    // showing its 64 by 64 renderer can still carry a custom size of 200 by 100.
    m_customSize = model->m_customSize;
    m_customSizeGiven = model->m_customSizeGiven;
    m_sizeType = model->m_sizeType;
    m_sizePercent = model->m_sizePercent;
    m_positionType = model->m_positionType;
    m_positionPercent = model->m_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The getters hide the flip, so plain values are copied here and the flip calls below add the
    // sign. For a flipped model at scale 2, the clone's node goes to 2 and then to -2.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    m_touchEventCallback = model->m_touchEventCallback;
    m_clickEventCallback = model->m_clickEventCallback;
    m_focused = model->m_focused;
    m_focusEnabled = model->m_focusEnabled;
    m_propagateTouchEvents = model->m_propagateTouchEvents;
    // Comes after the shared properties, so a subclass works on a widget that already has its
    // size, flags and callbacks.
    copySpecialProperties(model);

    for (const auto& entry : model->m_layoutParameters)
        setLayoutParameter(entry.second->clone());
    // The entries come in hash order; the clone must use the kind its model uses.
    if (!model->m_layoutParameters.empty())
        m_layoutParameterType = model->m_layoutParameterType;
}

} // namespace gx::ui
