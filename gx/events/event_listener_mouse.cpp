/*
 * Sorts mouse events by type into four public callbacks. init hands the base one lambda, which
 * checks the event's class, picks the matching member and calls it if set. The members are read at
 * each delivery, so they may be assigned or replaced after create.
 */
#include "gx/events/event_listener_mouse.h"

#include "gx/events/event_mouse.h"
#include "gx/events/internal/listener_ids.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

EventListenerMouse* EventListenerMouse::create()
{
    return detail::finishCreate(new (std::nothrow) EventListenerMouse(), &EventListenerMouse::init);
}

EventListenerMouse::EventListenerMouse() = default;

EventListenerMouse::~EventListenerMouse() = default;

bool EventListenerMouse::init()
{
    auto onEvent = [this](Event* event) {
        // A script can dispatch a plain event carrying the mouse type code.
        auto* mouseEvent = dynamic_cast<EventMouse*>(event);
        if (!mouseEvent)
            return;
        // Points at the member, which avoids copying a std::function for each event.
        const MouseCallback* callback = nullptr;
        switch (mouseEvent->getMouseEventType()) {
        case EventMouse::MouseEventType::DOWN:
            callback = &onMouseDown;
            break;
        case EventMouse::MouseEventType::UP:
            callback = &onMouseUp;
            break;
        case EventMouse::MouseEventType::MOVE:
            callback = &onMouseMove;
            break;
        case EventMouse::MouseEventType::SCROLL:
            callback = &onMouseScroll;
            break;
        default:
            // NONE and undeclared type values leave here, so the pointer is set whenever the
            // dereference below is reached.
            return;
        }
        if (*callback)
            (*callback)(mouseEvent);
    };
    return EventListener::init(Type::MOUSE, detail::kMouseListenerID, onEvent);
}

bool EventListenerMouse::checkAvailable()
{
    return true;
}

EventListenerMouse* EventListenerMouse::clone()
{
    EventListenerMouse* copy = create();
    if (!copy)
        return nullptr;
    // The copy's own init has already built its routing, so the callbacks are what remains to
    // carry over.
    copy->onMouseDown = onMouseDown;
    copy->onMouseUp = onMouseUp;
    copy->onMouseMove = onMouseMove;
    copy->onMouseScroll = onMouseScroll;
    return copy;
}

} // namespace gx
