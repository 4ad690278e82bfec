/*
 * Forwards the two widgets of a focus event to one public callback. init installs the routing
 * lambda while that callback is still empty. Since the lambda looks it up at delivery, it can be
 * assigned after create and replaced later.
 */
#include "gx/events/event_listener_focus.h"

#include "gx/events/event_focus.h"
#include "gx/events/internal/listener_ids.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

EventListenerFocus* EventListenerFocus::create()
{
    return detail::finishCreate(new (std::nothrow) EventListenerFocus(), &EventListenerFocus::init);
}

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus::~EventListenerFocus() = default;

bool EventListenerFocus::init()
{
    auto onEvent = [this](Event* event) {
        // A script can dispatch a plain event carrying the focus type code.
        auto* focusEvent = dynamic_cast<EventFocus*>(event);
        if (focusEvent && onFocusChanged)
            onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, detail::kFocusListenerID, onEvent);
}

bool EventListenerFocus::checkAvailable()
{
    return static_cast<bool>(onFocusChanged);
}

EventListenerFocus* EventListenerFocus::clone()
{
    EventListenerFocus* copy = create();
    if (!copy)
        return nullptr;
    // create takes no callback, so it is carried over by hand; without this the clone would fail
    // checkAvailable.
    copy->onFocusChanged = onFocusChanged;
    return copy;
}

} // namespace gx
