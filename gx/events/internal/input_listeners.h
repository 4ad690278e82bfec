#pragma once
// Input listeners an object makes for its own handlers and keeps a pointer to. The object holds a reference to
// each, since a script or a reset may remove them from the dispatcher behind its back, and the pointer must stay
// valid until the owner lets go.

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_acceleration.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_touch.h"

#include <vector>

namespace gx::detail {

/** Removes the held listener from the dispatcher (when set), drops the reference and clears the slot. */
template <class T>
void detachListener(EventDispatcher* dispatcher, T*& listener)
{
    if (!listener)
        return;
    dispatcher->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

/** Registers the listener behind the node (scene-graph priority) and holds it in the slot. */
template <class T>
void attachListener(EventDispatcher* dispatcher, Node* node, T* listener, T*& slot)
{
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    listener->retain();
    slot = listener;
}

/** Registers the listener at a fixed priority and holds it in the slot. */
template <class T>
void attachListener(EventDispatcher* dispatcher, int fixedPriority, T* listener, T*& slot)
{
    dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
    listener->retain();
    slot = listener;
}

// The callbacks below call the target's handlers through its table, so a subclass's overrides hear the input.

/** A new autoreleased all-at-once touch listener calling target's onTouches* handlers, or null. */
template <class T>
EventListener* touchesListenerFor(T* target)
{
    auto* listener = EventListenerTouchAllAtOnce::create();
    if (!listener)
        return nullptr;
    listener->onTouchesBegan = [target](const std::vector<Touch*>& t, Event* e) { target->onTouchesBegan(t, e); };
    listener->onTouchesMoved = [target](const std::vector<Touch*>& t, Event* e) { target->onTouchesMoved(t, e); };
    listener->onTouchesEnded = [target](const std::vector<Touch*>& t, Event* e) { target->onTouchesEnded(t, e); };
    listener->onTouchesCancelled = [target](const std::vector<Touch*>& t, Event* e) {
        target->onTouchesCancelled(t, e);
    };
    return listener;
}

/** A new autoreleased one-by-one touch listener calling target's onTouch* handlers, or null. */
template <class T>
EventListener* touchListenerFor(T* target, bool swallowTouches)
{
    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener)
        return nullptr;
    listener->setSwallowTouches(swallowTouches);
    listener->onTouchBegan = [target](Touch* touch, Event* event) { return target->onTouchBegan(touch, event); };
    listener->onTouchMoved = [target](Touch* touch, Event* event) { target->onTouchMoved(touch, event); };
    listener->onTouchEnded = [target](Touch* touch, Event* event) { target->onTouchEnded(touch, event); };
    listener->onTouchCancelled = [target](Touch* touch, Event* event) { target->onTouchCancelled(touch, event); };
    return listener;
}

/** A new autoreleased keyboard listener calling target's onKeyPressed and onKeyReleased, or null. */
template <class T>
EventListenerKeyboard* keyboardListenerFor(T* target)
{
    auto* listener = EventListenerKeyboard::create();
    if (!listener)
        return nullptr;
    listener->onKeyPressed = [target](EventKeyboard::KeyCode key, Event* event) { target->onKeyPressed(key, event); };
    listener->onKeyReleased = [target](EventKeyboard::KeyCode key, Event* event) {
        target->onKeyReleased(key, event);
    };
    return listener;
}

/** A new autoreleased acceleration listener calling target's onAcceleration, or null. */
template <class T>
EventListenerAcceleration* accelerationListenerFor(T* target)
{
    return EventListenerAcceleration::create(
        [target](Acceleration* acceleration, Event* event) { target->onAcceleration(acceleration, event); });
}

} // namespace gx::detail
