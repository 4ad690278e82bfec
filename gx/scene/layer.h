#pragma once
// gx::Layer: a window-sized node that can take touch, keyboard and accelerometer input; gx::LayerMultiplex shows one
// of several layers.

#include "gx/events/event_keyboard.h"
#include "gx/scene/node.h"

#include <cstdint>
#include <vector>

namespace gx {

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;
class Touch;

/**
 * The switches attach listeners bound to the layer (filed with its event dispatcher, paused while it is not
 * running; the layer holds a reference to each). Under the Lua engine every input callback becomes a script event for the handlers registered on the
 * layer; subclasses override the callbacks instead.
 */
class Layer : public Node
{
public:
    /** Touch mode giving an all-at-once listener. */
    static constexpr int32_t kTouchesAllAtOnce = 0;
    /** Touch mode giving a one-by-one listener (any value but 0 does). */
    static constexpr int32_t kTouchesOneByOne = 1;

    /** A new autoreleased layer the size of the window, or null. */
    static Layer* create();

    ~Layer() override;

    /** "<Layer | Tag = %d>". */
    std::string getDescription() const override;
    /** Takes the window size as content size. */
    bool init() override;

    /** Returns true (claims the touch) without Lua; under Lua, whether the script handled it. */
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    /** While touch is enabled, a change replaces the listener. */
    virtual void setTouchMode(int32_t mode);
    virtual int32_t getTouchMode() const { return m_touchMode; }
    /** While touch is enabled, a change replaces the listener. */
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return m_swallowsTouches; }
    virtual bool isAccelerometerEnabled() const { return m_accelerometerEnabled; }
    /** Switches the device accelerometer and attaches or removes the acceleration listener. */
    virtual void setAccelerometerEnabled(bool enabled);
    /** Reaches the device only while the accelerometer is enabled and the layer runs; otherwise it is dropped. */
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const { return m_keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);

    /** Nothing in this class. */
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return m_keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    /** Attaches (one-by-one or all-at-once by the touch mode) or removes the touch listener. */
    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled() const { return m_touchEnabled; }

    /** Uninitialised; scripts' `new` makes one. */
    Layer();

protected:

    bool m_touchEnabled = false;
    bool m_accelerometerEnabled = false;
    bool m_keyboardEnabled = false;
    EventListener* m_touchListener = nullptr;
    EventListenerKeyboard* m_keyboardListener = nullptr;
    EventListenerAcceleration* m_accelerationListener = nullptr;
    int32_t m_touchMode = kTouchesAllAtOnce;
    bool m_swallowsTouches = true;

private:
    int sendTouchEvent(int phase, Touch* touch, Event* event);
    void sendTouchesEvent(int phase, const std::vector<Touch*>& touches, Event* event);
};

/** Holds several layers (retained) and shows the enabled one as its only layer child. */
class LayerMultiplex : public Layer
{
public:
    /** A new autoreleased multiplex without layers, or null. */
    static LayerMultiplex* create();
    /** A new autoreleased multiplex showing the first of the layers, or null (also for no layers). */
    static LayerMultiplex* create(const Vector<Layer*>& layers);

    ~LayerMultiplex() override;

    /** "<LayerMultiplex | Tag = %d, Layers = %d", the second number counting the children. */
    std::string getDescription() const override;
    bool init() override;
    /** Appends the layers and shows the first; false, with a log line, for an empty list. */
    bool initWithArray(const Vector<Layer*>& layers);

    /** Appends the layer (retained) without showing it. */
    void addLayer(Layer* layer);
    /** switchTo with cleanup. */
    void switchTo(int index);
    /** Detaches the shown layer (cleaning it up when asked) and shows layer n; a bad index is logged and ignored. */
    void switchTo(int index, bool cleanup);
    /** Detaches, cleans up and releases the shown layer for good, then shows layer n. */
    void switchToAndReleaseMe(int index);

    /** Empty, showing nothing until initWithArray. */
    LayerMultiplex();

private:
    bool canShow(int index, const char* caller) const;
    void show(int index);

    uint32_t m_enabledLayer = 0;
    // Entries are empty after switchToAndReleaseMe, which a gx::Vector cannot hold; each other entry holds a
    // reference.
    std::vector<Layer*> m_layers;
};

} // namespace gx
