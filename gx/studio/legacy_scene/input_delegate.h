#pragma once
// studio::InputDelegate: touch, keyboard and accelerometer switches with overridable handlers, for components.

#include "gx/events/event_keyboard.h"

#include <cstdint>
#include <vector>

namespace gx {
class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;
class Touch;
} // namespace gx

namespace studio {

/**
 * Each switch registers a listener of its kind with the director's event dispatcher of the moment, at a fixed
 * priority, and removes it when switched off. The delegate holds a reference to each listener it registered, so a
 * bulk removal from the dispatcher leaves no dangling pointer. The handlers do nothing (a one-by-one touch is
 * claimed); subclasses override them. Main thread only.
 */
class InputDelegate
{
public:
    /** All-at-once touch mode; any other mode is one touch at a time. */
    static constexpr int32_t kTouchesAllAtOnce = 0;
    static constexpr int32_t kTouchesOneByOne = 1;

    InputDelegate() = default;
    /** Removes the listeners; switches the device accelerometer off only when this delegate had it on. */
    virtual ~InputDelegate();
    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

    virtual bool isTouchEnabled() const { return m_touchEnabled; }
    /** On: a one-by-one listener that swallows claimed touches, or an all-at-once one, at the touch priority. */
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return m_accelerometerEnabled; }
    /** Switches the device accelerometer with the listener (fixed priority -1). */
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeyboardEnabled() const { return m_keyboardEnabled; }
    /** Registers or removes the keyboard listener (fixed priority -1). */
    virtual void setKeyboardEnabled(bool enabled);
    /** While touch is on, a change rebuilds the listener; while off it is only stored. */
    virtual void setTouchMode(int32_t mode);
    virtual int32_t getTouchMode() const { return m_touchMode; }
    /** While touch is on, a change registers the listener again at the new priority. */
    virtual void setTouchPriority(int32_t priority);
    virtual int32_t getTouchPriority() const { return m_touchPriority; }

    // Older hooks kept for subclasses written against them; the delegate never calls them.
    virtual void didAccelerate(gx::Acceleration* acceleration);
    virtual bool touchBegan(gx::Touch* touch, gx::Event* event);
    virtual void touchMoved(gx::Touch* touch, gx::Event* event);
    virtual void touchEnded(gx::Touch* touch, gx::Event* event);
    virtual void touchCancelled(gx::Touch* touch, gx::Event* event);
    virtual void touchesBegan(const std::vector<gx::Touch*>& touches, gx::Event* event);
    virtual void touchesMoved(const std::vector<gx::Touch*>& touches, gx::Event* event);
    virtual void touchesEnded(const std::vector<gx::Touch*>& touches, gx::Event* event);
    virtual void touchesCancelled(const std::vector<gx::Touch*>& touches, gx::Event* event);

    virtual void onAcceleration(gx::Acceleration* acceleration, gx::Event* event);
    virtual void onKeyPressed(gx::EventKeyboard::KeyCode keyCode, gx::Event* event);
    virtual void onKeyReleased(gx::EventKeyboard::KeyCode keyCode, gx::Event* event);
    /** Returns true: the touch is claimed (and, one by one, swallowed). */
    virtual bool onTouchBegan(gx::Touch* touch, gx::Event* event);
    virtual void onTouchMoved(gx::Touch* touch, gx::Event* event);
    virtual void onTouchEnded(gx::Touch* touch, gx::Event* event);
    virtual void onTouchCancelled(gx::Touch* touch, gx::Event* event);
    virtual void onTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event* event);
    virtual void onTouchesMoved(const std::vector<gx::Touch*>& touches, gx::Event* event);
    virtual void onTouchesEnded(const std::vector<gx::Touch*>& touches, gx::Event* event);
    virtual void onTouchesCancelled(const std::vector<gx::Touch*>& touches, gx::Event* event);

protected:
    bool m_touchEnabled = false;
    gx::EventListener* m_touchListener = nullptr;
    bool m_accelerometerEnabled = false;
    gx::EventListenerAcceleration* m_accelerometerListener = nullptr;
    bool m_keyboardEnabled = false;
    gx::EventListenerKeyboard* m_keyboardListener = nullptr;
    int32_t m_touchPriority = -1;
    int32_t m_touchMode = kTouchesAllAtOnce;
};

} // namespace studio
