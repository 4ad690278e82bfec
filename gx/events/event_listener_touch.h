#pragma once
// The two touch listener kinds: one-by-one (claims single touches) and all-at-once (gets the remaining batch).

#include "gx/events/event_listener.h"
#include "gx/base/vector.h"

#include <functional>
#include <vector>

namespace gx {

class Event;
class Touch;

/** Sees one touch at a time; a touch claimed in onTouchBegan brings it the touch's later phases. */
class EventListenerTouchOneByOne : public EventListener
{
public:
    /** The ID every one-by-one listener is filed under. */
    static constexpr const char* kListenerID = "__gx_touch_one_by_one";

    /** Called with one touch at began; returns true to claim it. */
    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    /** Called with one claimed touch at moved, ended or cancelled. */
    using TouchCallback = std::function<void(Touch*, Event*)>;

    /** A new autoreleased listener, or null when it cannot be made. */
    static EventListenerTouchOneByOne* create();

    /** An uninitialised listener: no callbacks, not swallowing, no claimed touches. */
    EventListenerTouchOneByOne();
    ~EventListenerTouchOneByOne() override;

    /** Gives the listener its kind and ID; the base callback stays empty. False while a dispatcher holds it. */
    bool init();

    /** When set, a touch this listener claims goes to no later listener. */
    void setSwallowTouches(bool needSwallow) { m_needSwallow = needSwallow; }
    /** Whether claimed touches are hidden from later listeners. */
    bool isSwallowTouches() const { return m_needSwallow; }

    /** Touches claimed and not yet seen to end or cancel; each is retained while claimed. */
    const Vector<Touch*>& getClaimedTouches() const { return m_claimedTouches; }

    /** True when onTouchBegan is set: only a claim made there routes a touch's later phases here. */
    bool checkAvailable() override;
    /** A new listener with copies of the callbacks, the swallow flag and the claimed touches. */
    EventListenerTouchOneByOne* clone() override;

    /** Returns true to claim the touch. */
    TouchBeganCallback onTouchBegan;
    /** A claimed touch moved. */
    TouchCallback onTouchMoved;
    /** A claimed touch ended; it is no longer claimed afterwards. */
    TouchCallback onTouchEnded;
    /** A claimed touch was cancelled; it is no longer claimed afterwards. */
    TouchCallback onTouchCancelled;

private:
    friend class EventDispatcher;

    // Retaining keeps a claimed touch's address from being reused by a new touch while it is still listed.
    Vector<Touch*> m_claimedTouches;
    bool m_needSwallow = false;
};

/** Gets every touch of a batch that no one-by-one listener swallowed, in one call per event. */
class EventListenerTouchAllAtOnce : public EventListener
{
public:
    /** The ID every all-at-once listener is filed under. */
    static constexpr const char* kListenerID = "__gx_touch_all_at_once";

    /** Called with the touches of the batch that no one-by-one listener swallowed. */
    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    /** A new autoreleased listener, or null when it cannot be made. */
    static EventListenerTouchAllAtOnce* create();

    /** An uninitialised listener without callbacks. */
    EventListenerTouchAllAtOnce();
    ~EventListenerTouchAllAtOnce() override;

    /** Gives the listener its kind and ID; the base callback stays empty. False while a dispatcher holds it. */
    bool init();

    /** True when at least one of the four callbacks is set. */
    bool checkAvailable() override;
    /** A new listener with copies of the four callbacks. */
    EventListenerTouchAllAtOnce* clone() override;

    /** The remaining touches began. */
    TouchesCallback onTouchesBegan;
    /** The remaining touches moved. */
    TouchesCallback onTouchesMoved;
    /** The remaining touches ended. */
    TouchesCallback onTouchesEnded;
    /** The remaining touches were cancelled. */
    TouchesCallback onTouchesCancelled;
};

} // namespace gx
