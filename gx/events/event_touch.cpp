/*
 * Builds a batch of touches in call order, with room reserved at construction.
 */
#include "gx/events/event_touch.h"

#include "gx/base/log.h"

namespace gx {

EventTouch::EventTouch() : Event(Type::TOUCH)
{
    m_touches.reserve(kMaxTouches);
}

EventTouch::~EventTouch() = default;

void EventTouch::addTouch(Touch* touch)
{
    if (!touch) {
        GX_ASSERT(false, "EventTouch::addTouch: touch is null");
        // Keeps null out of the batch even if the assert lets execution continue.
        return;
    }
    m_touches.push_back(touch);
}

} // namespace gx
