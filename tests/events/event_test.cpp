/*
 * Checks the state that events of any type start with, and the payloads that custom and touch
 * events carry. The fixture collects assertion messages, so the touch test can count the one
 * raised for a null touch and carry on.
 */
#include "gx/events/event.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "tests/events/event_test_support.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

using EventTypes = test::EventTest;

TEST_F(EventTypes, StartsUnstoppedWithoutTarget)
{
    const Event::Type types[] = {Event::Type::TOUCH,           Event::Type::KEYBOARD, Event::Type::ACCELERATION,
                                 Event::Type::MOUSE,           Event::Type::FOCUS,    Event::Type::GAME_CONTROLLER,
                                 Event::Type::CUSTOM,          static_cast<Event::Type>(99)};
    for (Event::Type type : types) {
        Event event(type);
        EXPECT_EQ(event.getType(), type);
        EXPECT_FALSE(event.isStopped());
        EXPECT_EQ(event.getCurrentTarget(), nullptr);
        event.stopPropagation();
        EXPECT_TRUE(event.isStopped());
    }

    EventCustom custom("game_over");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getEventName(), "game_over");
    EXPECT_EQ(custom.getUserData(), nullptr);
    // The event hands back this very address, so the variable has to outlive any reading through
    // the event.
    int payload = 0;
    custom.setUserData(&payload);
    EXPECT_EQ(custom.getUserData(), &payload);
}

TEST_F(EventTypes, TouchEventCarriesItsBatchUncounted)
{
    EventTouch event;
    EXPECT_EQ(event.getType(), Event::Type::TOUCH);
    EXPECT_TRUE(event.getTouches().empty());
    EXPECT_EQ(EventTouch::kMaxTouches, 15);

    auto* first = new Touch();
    auto* second = new Touch();
    event.addTouch(first);
    event.addTouch(second);
    // The count is taken just before the null touch, so that only its own assertion is measured.
    const size_t before = asserts().size();
    event.addTouch(nullptr);
    EXPECT_EQ(asserts().size(), before + 1);
    EXPECT_EQ(event.getTouches(), (std::vector<Touch*>{first, second}));
    // Adding a touch takes no reference, so its creator must keep it alive while the event is in
    // use.
    EXPECT_EQ(first->getReferenceCount(), 1u);

    event.setEventCode(EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::CANCELLED);
    // Setting replaces the batch instead of extending it: {first, second} becomes {second}.
    event.setTouches({second});
    EXPECT_EQ(event.getTouches(), (std::vector<Touch*>{second}));
    first->release();
    second->release();
}

} // namespace
} // namespace gx
