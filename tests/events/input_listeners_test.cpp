/*
 * Sends input events to the listeners of each kind and checks which callback runs, what it is
 * given, when a dispatcher accepts a listener and what a clone keeps. Callbacks push text into a
 * log, so a single comparison covers the callback chosen, the order and, where they are written
 * out, the arguments. The dispatchers are locals of the test bodies, so they are gone before the
 * fixture drops its autorelease pool in TearDown. Controller events have no listener to go to and
 * are checked only for the values they hold.
 */
#include "gx/events/acceleration.h"
#include "gx/events/event_acceleration.h"
#include "gx/events/event_controller.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_focus.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_listener_acceleration.h"
#include "gx/events/event_listener_controller.h"
#include "gx/events/event_listener_focus.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_mouse.h"
#include "gx/events/event_mouse.h"
#include "gx/ui/widget.h"
#include "tests/events/event_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace gx {
namespace {

using InputListeners = test::EventTest;
using KeyCode = EventKeyboard::KeyCode;
using MouseEventType = EventMouse::MouseEventType;
using MouseButton = EventMouse::MouseButton;

// Widgets are only compared as addresses; a focus event holds them, so they are real ones, kept for the run.
ui::Widget* keptWidget()
{
    auto* widget = ui::Widget::create();
    // This reference is never given back. Without it the widget could die when an autorelease pool
    // is cleared, and the two constants below would dangle.
    widget->retain();
    return widget;
}

// Both widgets are made during static initialisation, before any test body runs and before a
// fixture has made its pool.
ui::Widget* const kWidgetA = keptWidget();
ui::Widget* const kWidgetB = keptWidget();

// Names a widget by its address so that expected log lines can be plain text. A pointer that is
// neither constant gives "?", which fails the comparison instead of passing for null.
std::string describeWidget(ui::Widget* w)
{
    if (w == kWidgetA)
        return "A";
    if (w == kWidgetB)
        return "B";
    return w ? "?" : "null";
}

// Puts the callback's name and all the event's values on one line, so wrong data fails a case just
// as a wrong callback does. %g drops trailing zeros, which is why a scroll of (1.5, -2.0) is
// expected as "(1.5, -2)".
std::string describeMouse(const char* callback, EventMouse* event)
{
    char text[160];
    // The size limit makes snprintf cut an overlong text instead of writing past the buffer; the
    // lines expected in these tests are well below it.
    std::snprintf(text, sizeof text, "%s button %d cursor (%g, %g) scroll (%g, %g)", callback,
                  static_cast<int>(event->getMouseButton()), event->getCursorX(), event->getCursorY(),
                  event->getScrollX(), event->getScrollY());
    return text;
}

// Takes the kind as a plain number so that values without a callback can be made too. The five
// values set here all differ from each other and from those of a new event, so a swapped or
// forgotten one shows up in the log.
std::unique_ptr<EventMouse> mouseEvent(int kind)
{
    auto event = std::make_unique<EventMouse>(static_cast<MouseEventType>(kind));
    event->setCursorPosition(3.0f, 4.0f);
    event->setScrollData(1.5f, -2.0f);
    event->setMouseButton(static_cast<MouseButton>(2));
    return event;
}

std::unique_ptr<EventAcceleration> accelerationEvent(double x, double y, double z, double timestamp)
{
    Acceleration sample;
    sample.x = x;
    sample.y = y;
    sample.z = z;
    sample.timestamp = timestamp;
    // The local sample ends with this function, yet its values are read later during a dispatch,
    // so the event has to hold its own copy.
    return std::make_unique<EventAcceleration>(sample);
}

// One listener of every kind that can be made, each writing what it heard to the log, filed on one dispatcher.
class AllListeners
{
public:
    // The callbacks capture this to reach the log, so the object must not be copied or moved and
    // must outlive the last dispatch.
    explicit AllListeners(EventDispatcher& dispatcher)
    {
        auto* keyboard = EventListenerKeyboard::create();
        keyboard->onKeyPressed = [this](KeyCode code, Event* event) { key("pressed", code, event); };
        keyboard->onKeyReleased = [this](KeyCode code, Event* event) { key("released", code, event); };

        auto* mouse = EventListenerMouse::create();
        mouse->onMouseDown = [this](EventMouse* event) { log.push_back(describeMouse("down", event)); };
        mouse->onMouseUp = [this](EventMouse* event) { log.push_back(describeMouse("up", event)); };
        mouse->onMouseMove = [this](EventMouse* event) { log.push_back(describeMouse("move", event)); };
        mouse->onMouseScroll = [this](EventMouse* event) { log.push_back(describeMouse("scroll", event)); };

        auto* focus = EventListenerFocus::create();
        // This callback receives the two widgets rather than the event, with the one losing focus
        // first.
        focus->onFocusChanged = [this](ui::Widget* losing, ui::Widget* getting) {
            log.push_back("focus from " + describeWidget(losing) + " to " + describeWidget(getting));
        };

        auto* acceleration = EventListenerAcceleration::create([this](Acceleration* acc, Event* event) {
            char text[120];
            std::snprintf(text, sizeof text, "acceleration (%g, %g, %g) at %g", acc->x, acc->y, acc->z,
                          acc->timestamp);
            log.push_back(text);
            // The callback must be given the sample inside the event, compared by address, not a
            // copy of it. The cast relies on the event really being an EventAcceleration, so a
            // bare event that only carries the ACCELERATION type must never get this far.
            EXPECT_EQ(acc, static_cast<EventAcceleration*>(event)->getAcceleration());
        });

        // The list names its element type because the four pointers have different types and none
        // could be deduced. Sharing priority 1 does no harm, since no event in the test is
        // expected to be heard by more than one of them.
        for (EventListener* listener : std::initializer_list<EventListener*>{keyboard, mouse, focus, acceleration})
            dispatcher.addEventListenerWithFixedPriority(listener, 1);
    }

    std::vector<std::string> log;

private:
    // Logs the code as a number, so codes without a name can be checked as well: -1 pressed gives
    // "pressed -1".
    void key(const char* what, KeyCode code, Event* event)
    {
        EXPECT_EQ(event->getType(), Event::Type::KEYBOARD);
        log.push_back(std::string(what) + " " + std::to_string(static_cast<std::int32_t>(code)));
    }
};

// All four listeners stay on one dispatcher for the whole table, so an event taken by a listener
// of another kind would add or change a log line.
TEST_F(InputListeners, EachEventReachesOnlyTheCallbackOfItsKind)
{
    struct Case
    {
        const char* name;
        // A factory instead of a finished event: each event is made just before its dispatch and
        // freed at the end of that loop pass.
        std::function<std::unique_ptr<Event>()> make;
        std::vector<std::string> heard;
    };
    // At 2147483647, the top of the 32-bit range, a code that was narrowed on its way to the
    // callback would come out changed.
    constexpr std::int32_t kMaxCode = std::numeric_limits<std::int32_t>::max();
    // Mouse kinds 0 and 5 sit just outside 1 to 4, the kinds that have a callback, so they expect
    // an empty log. The controller rows do too, because no listener for them is filed.
    const Case cases[] = {
        {"back key down", [] { return std::make_unique<EventKeyboard>(KeyCode::KEY_BACK, true); }, {"pressed 6"}},
        {"back key up", [] { return std::make_unique<EventKeyboard>(KeyCode::KEY_BACK, false); }, {"released 6"}},
        // Key codes nobody named travel unchanged.
        {"negative code", [] { return std::make_unique<EventKeyboard>(static_cast<KeyCode>(-1), true); },
         {"pressed -1"}},
        {"largest code", [] { return std::make_unique<EventKeyboard>(static_cast<KeyCode>(kMaxCode), false); },
         {"released " + std::to_string(kMaxCode)}},
        {"mouse kind 0", [] { return mouseEvent(0); }, {}},
        {"mouse kind 1", [] { return mouseEvent(1); }, {"down button 2 cursor (3, 4) scroll (1.5, -2)"}},
        {"mouse kind 2", [] { return mouseEvent(2); }, {"up button 2 cursor (3, 4) scroll (1.5, -2)"}},
        {"mouse kind 3", [] { return mouseEvent(3); }, {"move button 2 cursor (3, 4) scroll (1.5, -2)"}},
        {"mouse kind 4", [] { return mouseEvent(4); }, {"scroll button 2 cursor (3, 4) scroll (1.5, -2)"}},
        {"mouse kind 5", [] { return mouseEvent(5); }, {}},
        {"new mouse event", [] { return std::make_unique<EventMouse>(MouseEventType::DOWN); },
         {"down button -1 cursor (0, 0) scroll (0, 0)"}},
        {"focus A to B", [] { return std::make_unique<EventFocus>(kWidgetA, kWidgetB); }, {"focus from A to B"}},
        {"focus to B", [] { return std::make_unique<EventFocus>(nullptr, kWidgetB); }, {"focus from null to B"}},
        {"acceleration", [] { return accelerationEvent(0.5, -0.25, -1.0, 12.5); },
         {"acceleration (0.5, -0.25, -1) at 12.5"}},
        {"controller key", [] { return std::make_unique<EventController>(2, nullptr, 7); }, {}},
        {"controller connection", [] { return std::make_unique<EventController>(2, nullptr, false); }, {}},
        // A script can make a bare event with any type code; no listener may take it for its own kind.
        {"bare keyboard type", [] { return std::make_unique<Event>(Event::Type::KEYBOARD); }, {}},
        {"bare mouse type", [] { return std::make_unique<Event>(Event::Type::MOUSE); }, {}},
        {"bare focus type", [] { return std::make_unique<Event>(Event::Type::FOCUS); }, {}},
        {"bare acceleration type", [] { return std::make_unique<Event>(Event::Type::ACCELERATION); }, {}},
    };
    EventDispatcher dispatcher;
    // Switched on explicitly, so that an empty log means no callback was chosen and not that the
    // dispatcher was off.
    dispatcher.setEnabled(true);
    AllListeners listeners(dispatcher);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listeners are shared by all the cases, so lines left from an earlier one would spoil
        // the comparison.
        listeners.log.clear();
        std::unique_ptr<Event> event = c.make();
        dispatcher.dispatchEvent(event.get());
        EXPECT_EQ(listeners.log, c.heard);
    }
    // Events that nobody handles must also be dropped quietly: an empty log would not reveal an
    // assertion raised on the way.
    EXPECT_TRUE(asserts().empty());
}

// Each listener must be filed exactly when it reports itself available. The keyboard kind needs at
// least one of its two callbacks and the focus kind needs its only one, while the mouse and
// acceleration kinds are accepted with none.
TEST_F(InputListeners, AvailabilityDecidesWhetherTheDispatcherFilesThem)
{
    struct Case
    {
        const char* name;
        EventListener* listener;
        const char* listenerID;
        EventListener::Type type;
        bool available;
    };
    // Sets only the callbacks asked for. Either one alone must be enough, so just (false, false)
    // is refused.
    auto keyboard = [](bool pressed, bool released) {
        auto* listener = EventListenerKeyboard::create();
        if (pressed)
            listener->onKeyPressed = [](KeyCode, Event*) {};
        if (released)
            listener->onKeyReleased = [](KeyCode, Event*) {};
        return listener;
    };
    auto* focusWithCallback = EventListenerFocus::create();
    focusWithCallback->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    const Case cases[] = {
        {"keyboard without callbacks", keyboard(false, false), "__gx_keyboard", EventListener::Type::KEYBOARD,
         false},
        {"keyboard, pressed only", keyboard(true, false), "__gx_keyboard", EventListener::Type::KEYBOARD, true},
        {"keyboard, released only", keyboard(false, true), "__gx_keyboard", EventListener::Type::KEYBOARD, true},
        {"mouse without callbacks", EventListenerMouse::create(), "__gx_mouse", EventListener::Type::MOUSE, true},
        {"focus without callback", EventListenerFocus::create(), "__gx_focus_event", EventListener::Type::FOCUS,
         false},
        {"focus with callback", focusWithCallback, "__gx_focus_event", EventListener::Type::FOCUS, true},
        {"acceleration, empty callback", EventListenerAcceleration::create(nullptr), "__gx_acceleration",
         EventListener::Type::ACCELERATION, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test here on null, because the lines below dereference the pointer.
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getListenerID(), c.listenerID);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->checkAvailable(), c.available);
        // A new dispatcher for each case lets hasEventListener answer for this listener alone. The
        // keyboard cases share one ID, so an accepted listener left behind would make the answer
        // true for a refused one.
        EventDispatcher dispatcher;
        dispatcher.addEventListenerWithFixedPriority(c.listener, 1);
        EXPECT_EQ(c.listener->isRegistered(), c.available);
        EXPECT_EQ(dispatcher.hasEventListener(c.listenerID), c.available);
    }
}

// Covers listeners that are filed but have nothing to run for the event they get: the empty
// callback must be passed over, and delivery must continue to the next listener.
TEST_F(InputListeners, EmptyCallbacksAreSkipped)
{
    EventDispatcher dispatcher;
    dispatcher.setEnabled(true);
    std::vector<std::string> log;

    // One callback is enough to be filed, yet it leaves nothing to run when a key is released.
    auto* pressedOnly = EventListenerKeyboard::create();
    pressedOnly->onKeyPressed = [&](KeyCode, Event*) { log.push_back("pressed"); };
    auto* silentMouse = EventListenerMouse::create();
    auto* silentAcceleration = EventListenerAcceleration::create(nullptr);
    // The probes after them show that delivery went on past the silent listeners.
    auto* keyProbe = test::ProbeListener::create(EventListener::Type::KEYBOARD, "__gx_keyboard", &log, "key probe");
    auto* mouseProbe = test::ProbeListener::create(EventListener::Type::MOUSE, "__gx_mouse", &log, "mouse probe");
    auto* accProbe =
        test::ProbeListener::create(EventListener::Type::ACCELERATION, "__gx_acceleration", &log, "acc probe");
    dispatcher.addEventListenerWithFixedPriority(pressedOnly, 1);
    dispatcher.addEventListenerWithFixedPriority(silentMouse, 1);
    dispatcher.addEventListenerWithFixedPriority(silentAcceleration, 1);
    // Priority 2 is served after priority 1, so a probe hears an event only once the listener
    // ahead of it with the same ID has had its turn.
    dispatcher.addEventListenerWithFixedPriority(keyProbe, 2);
    dispatcher.addEventListenerWithFixedPriority(mouseProbe, 2);
    dispatcher.addEventListenerWithFixedPriority(accProbe, 2);
    // If this listener had been refused, the probe would still log its line and the test would
    // pass without ever meeting the empty callback.
    ASSERT_TRUE(silentAcceleration->isRegistered());

    EventKeyboard released(KeyCode::KEY_MENU, false);
    EventKeyboard pressed(KeyCode::KEY_MENU, true);
    EventMouse down(MouseEventType::DOWN);
    std::unique_ptr<EventAcceleration> sample = accelerationEvent(1, 2, 3, 4);
    for (Event* event : std::initializer_list<Event*>{&released, &pressed, &down, sample.get()})
        dispatcher.dispatchEvent(event);
    // The release comes first and gives only "key probe"; the press gives "pressed" and then "key
    // probe". The mouse and acceleration events add one probe line each, so four events make five
    // lines.
    EXPECT_EQ(log, (std::vector<std::string>{"key probe", "pressed", "key probe", "mouse probe", "acc probe"}));
}

// Shows that a clone carries over the kind, the ID and every callback, but starts with its own
// reference count and no registration.
TEST_F(InputListeners, ClonesAreNewUnregisteredListenersWithTheSameCallbacks)
{
    EventDispatcher dispatcher;
    dispatcher.setEnabled(true);
    std::vector<std::string> log;

    auto* keyboard = EventListenerKeyboard::create();
    // The log is captured by reference, so a copied callback still writes to this same vector.
    keyboard->onKeyPressed = [&](KeyCode, Event*) { log.push_back("pressed"); };
    keyboard->onKeyReleased = [&](KeyCode, Event*) { log.push_back("released"); };
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](EventMouse*) { log.push_back("down"); };
    mouse->onMouseUp = [&](EventMouse*) { log.push_back("up"); };
    mouse->onMouseMove = [&](EventMouse*) { log.push_back("move"); };
    mouse->onMouseScroll = [&](EventMouse*) { log.push_back("scroll"); };
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget*, ui::Widget*) { log.push_back("focus"); };
    auto* acceleration = EventListenerAcceleration::create([&](Acceleration*, Event*) { log.push_back("acc"); });

    EventKeyboard down(KeyCode::KEY_HOME, true);
    EventKeyboard up(KeyCode::KEY_HOME, false);
    EventMouse mouseDown(MouseEventType::DOWN);
    EventMouse mouseUp(MouseEventType::UP);
    EventMouse mouseMove(MouseEventType::MOVE);
    EventMouse mouseScroll(MouseEventType::SCROLL);
    EventFocus focusChange(kWidgetA, kWidgetB);
    std::unique_ptr<EventAcceleration> sample = accelerationEvent(0, 0, 1, 0);

    struct Case
    {
        const char* name;
        EventListener* original;
        // Plain pointers to the locals above, which own the events and outlive the loop.
        std::vector<Event*> events;
        std::vector<std::string> heard;
    };
    // The mouse and keyboard rows send one event for each callback, so a clone that dropped just
    // one of them would leave a gap in the log.
    const Case cases[] = {
        {"keyboard", keyboard, {&down, &up}, {"pressed", "released"}},
        {"mouse", mouse, {&mouseDown, &mouseUp, &mouseMove, &mouseScroll}, {"down", "up", "move", "scroll"}},
        {"focus", focus, {&focusChange}, {"focus"}},
        {"acceleration", acceleration, {sample.get()}, {"acc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* copy = c.original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, c.original);
        EXPECT_EQ(copy->getType(), c.original->getType());
        EXPECT_EQ(copy->getListenerID(), c.original->getListenerID());
        EXPECT_FALSE(copy->isRegistered());
        // The only reference is the one the pool will drop, so the test must not release the copy
        // itself.
        EXPECT_EQ(copy->getReferenceCount(), 1u) << "returned autoreleased";
        // Only the copy is filed: whatever is heard, it heard.
        dispatcher.addEventListenerWithFixedPriority(copy, 1);
        // Copies from earlier cases stay filed on the shared dispatcher. They remain silent
        // because each case sends events of a different kind.
        log.clear();
        for (Event* event : c.events)
            dispatcher.dispatchEvent(event);
        EXPECT_EQ(log, c.heard);
    }
}

// A plain TEST is enough here, as nothing in it needs the autorelease pool or the recorded
// assertions.
TEST(EventListenerController, CannotBeMadeSoControllerEventsReachNoOne)
{
    // Checked at compile time: giving the listener a public default constructor would stop this
    // test from building, a sign that delivery of controller events then needs tests too.
    static_assert(!std::is_default_constructible_v<EventListenerController>);
    static_assert(std::is_base_of_v<EventListener, EventListenerController>);

    struct Case
    {
        const char* name;
        EventController event;
        int keyCode;
        bool connected;
    };
    // The type of the third argument picks the constructor, so 0 and false are not
    // interchangeable. With 0 the event has key code 0 and counts as connected; with false it also
    // has key code 0 but is disconnected. The array is not const because the loop changes the
    // events.
    Case cases[] = {
        {"with a key code", EventController(2, nullptr, 7), 7, true},
        {"with key code 0", EventController(2, nullptr, 0), 0, true},
        {"connected", EventController(2, nullptr, true), 0, true},
        {"disconnected", EventController(2, nullptr, false), 0, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event.getType(), Event::Type::GAME_CONTROLLER);
        EXPECT_EQ(c.event.getControllerEventType(), 2);
        EXPECT_EQ(c.event.getController(), nullptr);
        EXPECT_EQ(c.event.getKeyCode(), c.keyCode);
        EXPECT_EQ(c.event.isConnected(), c.connected);
        // Both setters run before either value is read back, so one that reset the other's field
        // would be caught: the key code must still be 40 after the connection status is flipped.
        c.event.setKeyCode(40);
        c.event.setConnectStatus(!c.connected);
        EXPECT_EQ(c.event.getKeyCode(), 40);
        EXPECT_EQ(c.event.isConnected(), !c.connected);
    }
}

} // namespace
} // namespace gx
