/*
 * Sets up the two touch listener kinds, which keep their callbacks in public members. Both give
 * the base init a null callback, so neither does any routing here, unlike a listener that installs
 * a lambda. EventDispatcher is a friend of the one-by-one kind and can reach its claimed touches
 * and swallow flag directly.
 */
#include "gx/events/event_listener_touch.h"

#include "gx/events/touch.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

// ---- One by one

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    return detail::finishCreate(new (std::nothrow) EventListenerTouchOneByOne(),
                                &EventListenerTouchOneByOne::init);
}

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

bool EventListenerTouchOneByOne::init()
{
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, kListenerID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable()
{
    // Tests the public callback alone, because init left the base one empty. Setting just
    // onTouchMoved is not enough.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    EventListenerTouchOneByOne* copy = create();
    if (!copy)
        return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // A touch already claimed when clone is called is therefore listed as claimed by both
    // listeners.
    copy->m_claimedTouches = m_claimedTouches;
    copy->m_needSwallow = m_needSwallow;
    return copy;
}

// ---- All at once

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    return detail::finishCreate(new (std::nothrow) EventListenerTouchAllAtOnce(),
                                &EventListenerTouchAllAtOnce::init);
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, kListenerID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // Any one phase is enough, as no claim comes first: a listener with just onTouchesEnded
    // passes.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    EventListenerTouchAllAtOnce* copy = create();
    if (!copy)
        return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

} // namespace gx
