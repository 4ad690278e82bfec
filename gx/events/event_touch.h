#pragma once
// gx::EventTouch: one batch of touches in one phase, as the GL view delivers it.

#include "gx/events/event.h"

#include <cstdint>
#include <vector>

namespace gx {

class Touch;

/** A touch event (type TOUCH): a phase code and the touches of the batch (not counted by the event). */
class EventTouch : public Event
{
public:
    /** The most touches one event carries (the size of the GL view's touch table). */
    static constexpr int kMaxTouches = 15;

    /** The phase of every touch of the batch. */
    enum class EventCode : std::int32_t
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    /** An empty batch with room for kMaxTouches; the code is set by whoever dispatches it. */
    EventTouch();
    ~EventTouch() override;

    /** The phase of the batch. */
    EventCode getEventCode() const { return m_eventCode; }
    /** Set by whoever dispatches the event, before dispatching. */
    void setEventCode(EventCode code) { m_eventCode = code; }

    /** The touches of the batch, in the order the GL view added them. */
    const std::vector<Touch*>& getTouches() const { return m_touches; }
    /** Replaces the batch; the event does not count the touches. */
    void setTouches(const std::vector<Touch*>& touches) { m_touches = touches; }
    /** Appends one touch; a null touch is refused. */
    void addTouch(Touch* touch);

private:
    EventCode m_eventCode = EventCode::BEGAN;
    std::vector<Touch*> m_touches;
};

} // namespace gx
