#include "gx/events/event_listener_keyboard.h"

#include "gx/events/internal/listener_ids.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

EventListenerKeyboard* EventListenerKeyboard::create()
{
    return detail::finishCreate(new (std::nothrow) EventListenerKeyboard(), &EventListenerKeyboard::init);
}

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init()
{
    // The callbacks are read at delivery time, so ones set after filing are the ones called. The cast is checked:
    // a script can dispatch a plain event carrying the keyboard type code.
    auto onEvent = [this](Event* event) {
        auto* keyEvent = dynamic_cast<EventKeyboard*>(event);
        if (!keyEvent)
            return;
        const KeyCallback& callback = keyEvent->isPressed() ? onKeyPressed : onKeyReleased;
        if (callback)
            callback(keyEvent->getKeyCode(), event);
    };
    return EventListener::init(Type::KEYBOARD, detail::kKeyboardListenerID, onEvent);
}

bool EventListenerKeyboard::checkAvailable()
{
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    EventListenerKeyboard* copy = create();
    if (!copy)
        return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

} // namespace gx
