/*
 * Gives derived controls their touch input and event delivery: init registers a listener that
 * calls four virtual hooks, and a control that claims touches answers them through
 * sendActionsForControlEvents. Registrations live in a table keyed by a single event's value, so
 * the methods that take a mask split it into bits first. Sending walks the native lists bit by bit
 * and then hands the whole mask to the script engine once. The enabled, selected and highlighted
 * setters end in needsLayout, where a derived class rebuilds its look.
 */
#include "gx/extension/control.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/touch.h"
#include "gx/base/create_ref.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"

#include <vector>

namespace gx::extension {

namespace {

bool hasBit(Control::EventType events, int bit)
{
    // TOUCH_DOWN with TOUCH_UP_INSIDE is 1 + 32 = 33, so this is true for bits 0 and 5 only.
    return (static_cast<int>(events) & (1 << bit)) != 0;
}

Control::EventType eventAt(int bit)
{
    return static_cast<Control::EventType>(1 << bit);
}

} // namespace

// ---- Invocation

Invocation* Invocation::create(Ref* target, Control::Handler action, Control::EventType controlEvent)
{
    auto* invocation = new Invocation(target, action, controlEvent);
    invocation->autorelease();
    return invocation;
}

Invocation::Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent)
    : m_action(action), m_target(target), m_controlEvent(controlEvent)
{
}

Invocation::~Invocation() = default;

void Invocation::invoke(Ref* sender)
{
    if (!m_target || !m_action)
        return;
    (m_target->*m_action)(sender, m_controlEvent);
}

// ---- Control

Control* Control::create()
{
    return detail::finishCreate(new (std::nothrow) Control(), &Control::init);
}

Control::Control() = default;

Control::~Control() = default;

bool Control::init()
{
    if (!Layer::init())
        return false;
    m_state = State::NORMAL;
    // These setters are virtual, so a derived class's overrides run here before its own init has
    // finished; they must cope with parts that are not set yet.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The lambdas hold a plain this and call the virtual hooks, so overrides in derived controls
    // receive the touches.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    if (EventDispatcher* dispatcher = getEventDispatcher())
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setOpacityModifyRGB(bool value)
{
    m_opacityModifyRGB = value;
    for (Node* child : getChildren())
        child->setOpacityModifyRGB(value);
}

bool Control::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    // A control that wants the touch overrides this and returns true, as ControlButton does.
    return false;
}

void Control::onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}

void Control::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}

void Control::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}

void Control::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected)
{
    m_selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    needsLayout();
}

void Control::sendActionsForControlEvents(EventType events)
{
    bool any = false;
    for (int bit = 0; bit < kEventBits; ++bit) {
        if (!hasBit(events, bit))
            continue;
        // Stays false for a mask without a known bit, such as 512, so that no script event is sent
        // either.
        any = true;
        // A snapshot: an action that adds or removes targets changes the next dispatch, not this walk.
        const Vector<Invocation*> snapshot = dispatchListForControlEvent(eventAt(bit));
        for (Invocation* invocation : snapshot)
            invocation->invoke(this);
    }
    // One script event per call: the Lua engine calls every set bit's handler for it, so one event per bit
    // would run each handler once for every bit of the mask.
    if (any && getScriptType() == 1) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            // Passed by address, so it has to stay in scope until sendEvent returns.
            int mask = static_cast<int>(events);
            ObjectScriptData data(this, &mask);
            ScriptEvent event{kControlEvent, &data};
            engine->sendEvent(&event);
        }
    }
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType events)
{
    for (int bit = 0; bit < kEventBits; ++bit) {
        if (hasBit(events, bit))
            addTargetWithActionForControlEvent(target, action, eventAt(bit));
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType events)
{
    for (int bit = 0; bit < kEventBits; ++bit) {
        if (hasBit(events, bit))
            removeTargetWithActionForControlEvent(target, action, eventAt(bit));
    }
}

Vec2 Control::getTouchLocation(Touch* touch)
{
    if (!touch)
        return Vec2::ZERO;
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch)
{
    Node* parent = getParent();
    if (!parent || !touch)
        return false;
    // The bounding box is in the parent's space, so the touch is converted with the parent; using
    // the control's own space would compare different origins.
    return getBoundingBox().containsPoint(parent->convertToNodeSpace(touch->getLocation()));
}

bool Control::hasVisibleParents() const
{
    // Starts at the parent, so callers test the control's own visibility separately.
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

// Takes a single event, not a mask: a value of 3 would get a list of its own that
// sendActionsForControlEvents never visits.
Vector<Invocation*>& Control::dispatchListForControlEvent(EventType event)
{
    return m_dispatchTable[static_cast<int>(event)];
}

void Control::addTargetWithActionForControlEvent(Ref* target, Handler action, EventType event)
{
    dispatchListForControlEvent(event).pushBack(Invocation::create(target, action, event));
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType event)
{
    // The reference stays good while it is used, as an unordered_map does not move its values when
    // other keys are added.
    Vector<Invocation*>& list = dispatchListForControlEvent(event);
    if (!target && !action) {
        list.clear();
        return;
    }
    // Matches are collected first because erasing inside the range loop would invalidate its
    // iterators.
    std::vector<Invocation*> matches;
    for (Invocation* invocation : list) {
        // Null acts as a wildcard: a target with a null action removes that target's entries
        // whatever their action.
        const bool targetMatches = !target || invocation->getTarget() == target;
        const bool actionMatches = !action || invocation->getAction() == action;
        if (targetMatches && actionMatches)
            matches.push_back(invocation);
    }
    // Each match still holds the list's reference until it is erased.
    for (Invocation* invocation : matches) {
        // Looked up anew each time, since an earlier erase shifts the later entries down by one.
        const auto index = list.getIndex(invocation);
        if (index >= 0)
            list.erase(static_cast<std::size_t>(index));
    }
}

} // namespace gx::extension
