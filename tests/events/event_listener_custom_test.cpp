#include "gx/events/event_listener_custom.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "tests/events/event_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using EventListenerCustomTest = test::EventTest;

TEST_F(EventListenerCustomTest, IsAvailableOnlyWithACallback)
{
    struct Case
    {
        const char* name;
        EventListenerCustom* listener;
        bool available;
    };
    auto* uninitialised = new EventListenerCustom();
    uninitialised->autorelease();
    const Case cases[] = {
        {"with callback", EventListenerCustom::create("x", [](EventCustom*) {}), true},
        {"empty callback", EventListenerCustom::create("x", nullptr), false},
        {"never initialised", uninitialised, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->checkAvailable(), c.available);
        EXPECT_FALSE(c.listener->isRegistered());
        EXPECT_FALSE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(c.listener->getAssociatedNode(), nullptr);
    }
    EventListenerCustom* listener = cases[0].listener;
    EXPECT_EQ(listener->getType(), EventListener::Type::CUSTOM);
    EXPECT_EQ(listener->getListenerID(), "x");
}

TEST_F(EventListenerCustomTest, CloneIsASecondUnregisteredListenerForTheSameName)
{
    std::vector<std::string> log;
    int calls = 0;
    auto* original = EventListenerCustom::create("ping", [&](EventCustom* event) {
        ++calls;
        log.push_back(event->getEventName());
    });
    EventDispatcher dispatcher;
    dispatcher.setEnabled(true);
    dispatcher.addEventListenerWithFixedPriority(original, 1);

    EventListenerCustom* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(copy->getListenerID(), "ping");
    EXPECT_EQ(copy->getReferenceCount(), 1u) << "returned autoreleased";

    dispatcher.addEventListenerWithFixedPriority(copy, 1);
    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"ping", "ping"}));
}

} // namespace
} // namespace gx
