#pragma once
// gx::update::EventListenerAssetsManagerEx: a custom-event listener bound to one content updater.

#include "gx/events/event_listener_custom.h"

#include <functional>
#include <string>

namespace gx::update {

class AssetsManagerEx;
class EventAssetsManagerEx;

/** Receives the events of exactly the updater it was made for and hands each to its callback. */
class EventListenerAssetsManagerEx : public EventListenerCustom
{
public:
    /** The callback given each event; the event lives only during the call. */
    using Callback = std::function<void(EventAssetsManagerEx*)>;

    /** Prefix of the listener id and of the updater's event name. */
    static constexpr const char kListenerIdPrefix[] = "__gx_assets_manager_";

    /** The prefix followed by the updater's address: its event name and its listeners' id. */
    static std::string listenerIdFor(const AssetsManagerEx* manager);

    /** A new autoreleased listener for manager's events, or null. */
    static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager, const Callback& callback);

    EventListenerAssetsManagerEx();
    ~EventListenerAssetsManagerEx() override;

    /** Stores the manager (not owned) and the callback and files the listener under the manager's event name. */
    bool init(AssetsManagerEx* manager, const Callback& callback);

    /** The base check, and both a manager and a callback are set. */
    bool checkAvailable() override;
    /** A new autoreleased listener for the same manager and callback, or null. */
    EventListenerAssetsManagerEx* clone() override;

private:
    Callback m_onAssetsManagerExEvent;
    AssetsManagerEx* m_manager = nullptr;
};

} // namespace gx::update
