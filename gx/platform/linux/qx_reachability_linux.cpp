/*
 * Answers reachability queries from one process-wide, mutex-guarded record of flags, readability
 * and an optional forced status, without touching the network. The setters hand a small edit to
 * changeStandIn, which compares the record before and after and, on a real difference, has
 * announceChange queue one notice for each started notifier. A queued notice looks its object up
 * again by id before dispatching the event. The objects hold just an id and a started mark, so the
 * host name or address given at creation does not affect the answers.
 */
#include "gx/platform/linux/qx_reachability_linux.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#include <netinet/in.h>

#include <map>
#include <mutex>
#include <optional>

namespace gx {

namespace {

// What the stand-in answers; read on whatever thread asks, written by tests.
struct StandIn
{
    std::mutex mutex;
    std::uint32_t flags = QXReachability::kFlagReachable;
    bool readable = true;
    // Empty means the flags decide. A set value overrides the status they map to, but not
    // unreadable flags, and connectionRequired ignores it.
    std::optional<std::int32_t> forced;
};

StandIn& standIn()
{
    static StandIn s_standIn;
    return s_standIn;
}

// Main thread only: the objects with a started notifier, by id, so a queued notice never reaches a freed object.
std::map<std::uint64_t, QXReachability*>& notifying()
{
    static std::map<std::uint64_t, QXReachability*> s_notifying;
    return s_notifying;
}

// Ids are handed out in rising order and not reused, so a notice queued for a destroyed object
// cannot hit a newer one, as it could if keyed by address.
std::uint64_t s_nextId = 1;

// Like the platform's run-loop callback, the notice comes later on the main thread, once per change.
void announceChange()
{
    // Without a scheduler the notice is dropped, not kept for later; the changed state itself
    // stays in place.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    for (const auto& entry : notifying()) {
        const std::uint64_t id = entry.first;
        // Captures the id, not the pointer. An object stopped or destroyed before this runs is
        // skipped; one stopped and started again still gets the notice, as its id is unchanged.
        scheduler->performFunctionInGxThread([id] {
            auto found = notifying().find(id);
            EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
            if (found == notifying().end() || !dispatcher)
                return;
            // The event carries no status. A listener that queries sees the state at dispatch
            // time, so two quick changes give two events that may both read the second state.
            EventCustom event(QXReachability::kChangedNotification);
            event.setUserData(found->second);
            dispatcher->dispatchEvent(&event);
        });
    }
}

template <typename Change>
void changeStandIn(Change change)
{
    bool changed = false;
    {
        StandIn& state = standIn();
        std::lock_guard<std::mutex> lock(state.mutex);
        const std::uint32_t flags = state.flags;
        const bool readable = state.readable;
        const std::optional<std::int32_t> forced = state.forced;
        // Runs with the mutex held, and std::mutex is not recursive: an edit must not call a query
        // or another setter.
        change(state);
        // Compares values, not calls: setting flags that are already set announces nothing, unless
        // the same edit also clears a forced status.
        changed = flags != state.flags || readable != state.readable || forced != state.forced;
    }
    if (changed)
        announceChange();
}

} // namespace

QXReachability::QXReachability() : m_id(s_nextId++)
{
}

QXReachability::~QXReachability()
{
    stopNotifier();
}

std::unique_ptr<QXReachability> QXReachability::reachabilityWithHostName(const std::string& hostName)
{
    if (hostName.empty()) {
        gx::log("QXReachability: no host name");
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<QXReachability>(new QXReachability());
}

std::unique_ptr<QXReachability> QXReachability::reachabilityWithAddress(const sockaddr* address)
{
    if (!address)
        return nullptr;
    return std::unique_ptr<QXReachability>(new QXReachability());
}

std::unique_ptr<QXReachability> QXReachability::reachabilityForInternetConnection()
{
    // The zero IPv4 address; the stand-in answers the same flags for every address.
    sockaddr_in zeroAddress{};
    zeroAddress.sin_family = AF_INET;
    // The address is just tested for null, so a local that dies on return is enough.
    return reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress));
}

QXReachability::NetworkStatus QXReachability::currentReachabilityStatus() const
{
    std::uint32_t flags = 0;
    std::optional<std::int32_t> forced;
    {
        StandIn& state = standIn();
        std::lock_guard<std::mutex> lock(state.mutex);
        // Tested first, so unreadable flags win even over a forced REACHABLE, and no log line is
        // written.
        if (!state.readable)
            return NetworkStatus::NOT_REACHABLE;
        flags = state.flags;
        forced = state.forced;
    }
    // Mapped even when a status is forced, so that the log line still appears; done after the lock
    // is released, to keep logging out of it.
    const NetworkStatus status = networkStatusForFlags(flags);
    return forced ? static_cast<NetworkStatus>(*forced) : status;
}

bool QXReachability::connectionRequired() const
{
    StandIn& state = standIn();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.readable && (state.flags & kFlagConnectionRequired) != 0;
}

bool QXReachability::startNotifier()
{
    // Keyed by id, so a second start rewrites the same entry and a change still gives one notice.
    notifying()[m_id] = this;
    m_notifying = true;
    return true;
}

void QXReachability::stopNotifier()
{
    if (!m_notifying)
        return;
    notifying().erase(m_id);
    m_notifying = false;
}

QXReachability::NetworkStatus QXReachability::networkStatusForFlags(std::uint32_t flags)
{
    gx::log("Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s", '-', (flags & kFlagReachable) ? 'R' : '-',
            (flags & kFlagTransientConnection) ? 't' : '-', (flags & kFlagConnectionRequired) ? 'c' : '-',
            (flags & kFlagConnectionOnTraffic) ? 'C' : '-', (flags & kFlagInterventionRequired) ? 'i' : '-',
            (flags & kFlagConnectionOnDemand) ? 'D' : '-', (flags & kFlagIsLocalAddress) ? 'l' : '-',
            (flags & kFlagIsDirect) ? 'd' : '-', "networkStatusForFlags");
    // Traced with the bit values: 2 (reachable) gives REACHABLE; 6 adds connection required and
    // gives NOT_REACHABLE; 14 adds on-traffic and gives REACHABLE; 30 adds intervention and gives
    // NOT_REACHABLE again.
    if ((flags & kFlagReachable) == 0)
        return NetworkStatus::NOT_REACHABLE;
    if ((flags & kFlagConnectionRequired) == 0)
        return NetworkStatus::REACHABLE;
    // A connection made on demand or on traffic counts, unless the user must step in first.
    if ((flags & kFlagInterventionRequired) == 0 &&
        (flags & (kFlagConnectionOnTraffic | kFlagConnectionOnDemand)) != 0)
        return NetworkStatus::REACHABLE;
    return NetworkStatus::NOT_REACHABLE;
}

void QXReachability::setStandInFlags(std::uint32_t flags)
{
    changeStandIn([flags](StandIn& state) {
        state.flags = flags;
        state.forced.reset();
    });
}

void QXReachability::setStandInFlagsReadable(bool readable)
{
    // Flags and any forced status are left alone, so they count again once reading is switched
    // back on.
    changeStandIn([readable](StandIn& state) { state.readable = readable; });
}

void QXReachability::setStandInStatus(NetworkStatus status)
{
    changeStandIn([status](StandIn& state) { state.forced = static_cast<std::int32_t>(status); });
}

void QXReachability::resetStandIn()
{
    // One edit for all three fields, so a reset gives each started notifier at most one notice,
    // and none if nothing differed.
    changeStandIn([](StandIn& state) {
        state.flags = kFlagReachable;
        state.readable = true;
        state.forced.reset();
    });
}

} // namespace gx
