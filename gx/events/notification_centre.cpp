/*
 * Pairs sit in one vector in insertion order, so a lookup is a linear scan and the earliest match
 * wins.
 */
#include "gx/events/notification_centre.h"

#include <algorithm>

namespace gx {

void NotificationCentre::addObserver(const std::string& name, int handler)
{
    m_observers.push_back({name, handler});
}

void NotificationCentre::removeObserver(const std::string& name, int handler)
{
    // remove_if moves the survivors forward without reordering them, so the remaining observers
    // keep their precedence in lookups.
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [&](const Observer& o) { return o.handler == handler && o.name == name; }),
                      m_observers.end());
}

int NotificationCentre::findScriptHandlerByName(const std::string& name) const
{
    if (name.empty())
        return 0;
    for (const Observer& observer : m_observers) {
        if (observer.name == name)
            return observer.handler;
    }
    return 0;
}

} // namespace gx
