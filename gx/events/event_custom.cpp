/*
 * Builds custom events, which keep their own name string.
 */
#include "gx/events/event_custom.h"

namespace gx {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), m_eventName(eventName) {}

EventCustom::~EventCustom() = default;

} // namespace gx
