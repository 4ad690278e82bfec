/*
 * Implements the event base, which fixes its type at construction.
 */
#include "gx/events/event.h"

namespace gx {

Event::Event(Type type) : m_type(type) {}

Event::~Event() = default;

} // namespace gx
