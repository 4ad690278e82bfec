#pragma once
// gx::extension::Control: the base of the extension controls (states, touch hooks, control events to native
// targets and Lua handlers) and gx::extension::Invocation, one registered target/action pair.

#include "gx/base/vector.h"
#include "gx/scene/layer.h"

#include <unordered_map>

namespace gx {
class Touch;
class Event;
} // namespace gx

namespace gx::extension {

class Invocation;

/** A layer with enabled, selected and highlighted flags, a state, a swallowing one-by-one touch listener that
 *  calls the four touch hooks, and control events sent to target/action pairs and to Lua handlers. */
class Control : public Layer
{
public:
    /** Control states; also the keys of per-state tables. */
    enum class State : int
    {
        NORMAL = 1,
        HIGHLIGHTED = 2,
        DISABLED = 4,
    };

    /** Control events, one bit each; masks combine them. Only bits 0 to 8 are looked at. */
    enum class EventType : int
    {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };

    /** Number of event bits; higher bits of a mask are ignored. */
    static constexpr int kEventBits = 9;

    /** An action: a member function of a Ref subclass taking the sender and the single event. */
    using Handler = void (Ref::*)(Ref* sender, EventType event);

    /** A new autoreleased control, or null. */
    static Control* create();

    ~Control() override;

    /** The layer's init, then NORMAL, enabled, not selected, not highlighted, and the touch listener. */
    bool init() override;

    /** Stores the flag and hands it to every child. */
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    /** The base claims no touch. */
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    /** NORMAL when enabled, DISABLED otherwise; then needsLayout. */
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return m_enabled; }
    /** Leaves the state as it is. */
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return m_selected; }
    /** Leaves the state as it is (the button sets it). */
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return m_highlighted; }
    /** Rebuilds the look; empty here. */
    virtual void needsLayout() {}

    /**
     * Calls the targets of every event bit set in the mask, bit by bit in ascending order, then (with Lua as the
     * script engine) sends one control event carrying the whole mask, so each Lua handler runs once per call.
     * The lists are walked as snapshots: actions may add or remove targets, or drop the control.
     */
    virtual void sendActionsForControlEvents(EventType events);
    /** One registration per bit set in the mask. Targets are not retained: remove them before they die. */
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType events);
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType events);

    /** The touch's GL location in the control's node space; (0, 0) without a touch. */
    virtual Vec2 getTouchLocation(Touch* touch);
    /** Whether the touch lies on the bounding box (edges included); false without a parent. */
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return m_state; }

    /** False when an ancestor is invisible. */
    bool hasVisibleParents() const;
    /** The targets of one event, made empty on first use. */
    Vector<Invocation*>& dispatchListForControlEvent(EventType event);
    /** Appends a registration; the same pair added twice runs twice. */
    void addTargetWithActionForControlEvent(Ref* target, Handler action, EventType event);
    /** Null target and action clear the event's list; otherwise removes every entry matching the given ones. */
    void removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType event);

    Control();

protected:
    bool m_enabled = false;
    bool m_selected = false;
    bool m_highlighted = false;
    std::unordered_map<int, Vector<Invocation*>> m_dispatchTable;
    bool m_opacityModifyRGB = false;
    State m_state = State::NORMAL;
};

constexpr Control::EventType operator|(Control::EventType a, Control::EventType b)
{
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

/** Turns a member function of a Ref subclass into a Control::Handler. */
#define GX_CONTROL_SELECTOR(selector) static_cast<::gx::extension::Control::Handler>(&selector)

/** One target/action pair registered for a single control event. */
class Invocation : public Ref
{
public:
    /** A new autoreleased invocation. */
    static Invocation* create(Ref* target, Control::Handler action, Control::EventType controlEvent);

    Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent);
    ~Invocation() override;

    /** Calls the action on the target with the sender and the registered event; nothing when either is null. */
    void invoke(Ref* sender);

    virtual Control::Handler getAction() const { return m_action; }
    virtual Ref* getTarget() const { return m_target; }
    virtual Control::EventType getControlEvent() const { return m_controlEvent; }

private:
    Control::Handler m_action;
    Ref* m_target;
    Control::EventType m_controlEvent;
};

} // namespace gx::extension
