#include "gx/events/event_listener_custom.h"

#include "gx/events/event_custom.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

EventListenerCustom* EventListenerCustom::create(const ListenerID& eventName, const CustomCallback& callback)
{
    return detail::finishCreate(new (std::nothrow) EventListenerCustom(), &EventListenerCustom::init, eventName,
                                callback);
}

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

bool EventListenerCustom::init(const ListenerID& eventName, const CustomCallback& callback)
{
    // Read at delivery time, so a callback replaced later is the one called. The type test guards a listener
    // filed under a name that another kind of event also uses.
    auto onEvent = [this](Event* event) {
        if (m_onCustomEvent && event->getType() == Event::Type::CUSTOM)
            m_onCustomEvent(static_cast<EventCustom*>(event));
    };
    if (!EventListener::init(Type::CUSTOM, eventName, onEvent))
        return false;
    m_onCustomEvent = callback;
    return true;
}

bool EventListenerCustom::checkAvailable()
{
    return EventListener::checkAvailable() && static_cast<bool>(m_onCustomEvent);
}

EventListenerCustom* EventListenerCustom::clone()
{
    return create(getListenerID(), m_onCustomEvent);
}

} // namespace gx
