#include "gx/events/event_listener.h"

#include "gx/base/log.h"

namespace gx {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID, const Callback& callback)
{
    // The dispatcher files the listener by its ID and node: changing them under it would strand its entries.
    if (m_dispatcher) {
        GX_ASSERT(false, "EventListener::init: a dispatcher holds the listener");
        return false;
    }
    m_onEvent = callback;
    m_type = type;
    m_listenerID = listenerID;
    m_isRegistered = false;
    m_node = nullptr;
    m_isPaused = false;
    m_isEnabled = true;
    return true;
}

bool EventListener::checkAvailable()
{
    return static_cast<bool>(m_onEvent);
}

} // namespace gx
