#pragma once
// gx::EventCustom: a named event with an untyped payload.

#include "gx/events/event.h"

#include <string>

namespace gx {

/** A named notification (type CUSTOM); delivered to the listeners filed under its name. */
class EventCustom : public Event
{
public:
    /** An event called eventName, without user data. */
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    /** The name given at construction. */
    const std::string& getEventName() const { return m_eventName; }

    /** The payload; never owned or freed by the event. */
    void setUserData(void* data) { m_userData = data; }
    /** The payload, null unless set. */
    void* getUserData() const { return m_userData; }

private:
    void* m_userData = nullptr;
    std::string m_eventName;
};

} // namespace gx
