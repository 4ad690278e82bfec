#include "gx/update/event_listener_assets_manager_ex.h"

#include "gx/base/create_ref.h"
#include "gx/update/event_assets_manager_ex.h"

#include <cstdio>
#include <new>

namespace gx::update {

std::string EventListenerAssetsManagerEx::listenerIdFor(const AssetsManagerEx* manager)
{
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(manager));
    return std::string(kListenerIdPrefix) + address;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(AssetsManagerEx* manager,
                                                                   const Callback& callback)
{
    return gx::detail::finishCreate(new (std::nothrow) EventListenerAssetsManagerEx(),
                                &EventListenerAssetsManagerEx::init, manager, callback);
}

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx() = default;

EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() = default;

bool EventListenerAssetsManagerEx::init(AssetsManagerEx* manager, const Callback& callback)
{
    m_manager = manager;
    m_onAssetsManagerExEvent = callback;
    // Anything may dispatch a plain custom event under this name (scripts can); only updater events reach the
    // callback, which may rely on getting one.
    return EventListenerCustom::init(listenerIdFor(manager), [this](EventCustom* event) {
        auto* updaterEvent = dynamic_cast<EventAssetsManagerEx*>(event);
        if (updaterEvent && m_onAssetsManagerExEvent)
            m_onAssetsManagerExEvent(updaterEvent);
    });
}

bool EventListenerAssetsManagerEx::checkAvailable()
{
    return EventListenerCustom::checkAvailable() && m_manager != nullptr &&
           static_cast<bool>(m_onAssetsManagerExEvent);
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone()
{
    return create(m_manager, m_onAssetsManagerExEvent);
}

} // namespace gx::update
