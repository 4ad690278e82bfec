/*
 * Checks EventDispatcher by filing listeners that append a label to a log, dispatching an event
 * and comparing the log with the expected order. The first group of tests runs on a dispatcher
 * owned by the fixture or by the test itself, while the second runs on the dispatcher of a live
 * scene, where drawing order decides who hears an event first. Removals of single listeners, and
 * filings made during a delivery, take full effect only at the cleanup, so many tests announce an
 * after-draw event between a change and its check. Table-driven tests start each row with a new
 * dispatcher or scene, or else build each step on the one before it.
 */
#include "gx/events/event_dispatcher.h"

#include "gx/events/event.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_listener_custom.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "tests/events/event_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

using test::EventTest;
using test::ProbeListener;
using test::recordingListener;

using Log = std::vector<std::string>;

// The dispatcher listens to this event itself and runs its cleanup on it. Sending it by hand
// stands in for drawing a frame, so the name must match the dispatcher's own, or deferred removals
// would stay in the lists and the checks after afterDraw() would fail.
constexpr const char* kAfterDraw = "director_after_draw";

// Owns a dispatcher by value, so nothing filed in one test can reach the next. No scene is set up
// by the class itself, and its tests work with fixed priorities.
class EventDispatcherTest : public EventTest
{
protected:
    // A new dispatcher starts with both of its switches off and delivers nothing, so it has to be
    // enabled before a test can expect a callback. Tests that make a local dispatcher have to do
    // the same.
    EventDispatcherTest() { m_dispatcher.setEnabled(true); }

    // The cleanup as the director runs it: announced after a drawn frame.
    void afterDraw() { m_dispatcher.dispatchCustomEvent(kAfterDraw); }

    // Files a priority-1 listener for name that runs action.
    void onEvent(const std::string& name, std::function<void()> action)
    {
        // The action is captured by value because the listener outlives this call. What the action
        // itself captured by reference must still live until the last dispatch of name.
        m_dispatcher.addEventListenerWithFixedPriority(
            EventListenerCustom::create(name, [action](EventCustom*) { action(); }), 1);
    }

    // Returns only what this one delivery recorded: the log is emptied first and handed back as a
    // copy. Listeners have to write to m_log to show up here; entries recorded before the call are
    // lost.
    Log deliver(const std::string& name)
    {
        m_log.clear();
        m_dispatcher.dispatchCustomEvent(name);
        return m_log;
    }

    EventDispatcher m_dispatcher;
    Log m_log;
};

TEST_F(EventDispatcherTest, OrdersFixedPrioritiesLowestFirstKeepingFilingOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> priorities; // filed in this order, labelled a, b, c, ...
        Log expected;
    };
    // Labels follow the filing position, so in the mixed row a=3, b=-1, c=2, d=-5 and e=1. Sorted
    // upwards that is -5, -1, 1, 2, 3, which reads d, b, e, c, a. The row with equal values needs
    // a stable sort: b and d share 1 and keep their filing order, then a and c share 2.
    const Case cases[] = {
        {"ascending", {1, 2, 3}, {"a", "b", "c"}},
        {"descending", {3, 2, 1}, {"c", "b", "a"}},
        {"mixed signs", {3, -1, 2, -5, 1}, {"d", "b", "e", "c", "a"}},
        {"equal keep filing order", {2, 1, 2, 1}, {"b", "d", "a", "c"}},
        {"negative equal", {-3, -3, 4}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher dispatcher;
        dispatcher.setEnabled(true);
        Log log;
        // Index 0 gives the label "a", index 1 gives "b" and so on, which holds for rows of up to
        // 26 priorities.
        for (size_t i = 0; i < c.priorities.size(); ++i) {
            dispatcher.addEventListenerWithFixedPriority(
                recordingListener("x", &log, std::string(1, static_cast<char>('a' + i))), c.priorities[i]);
        }
        dispatcher.dispatchCustomEvent("x");
        EXPECT_EQ(log, c.expected);
        // A second delivery needs no resort and gives the same order.
        log.clear();
        dispatcher.dispatchCustomEvent("x");
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(EventDispatcherTest, SetPriorityReordersOnlyFixedListenersFiledHere)
{
    // a is filed at 1 and b at 2, so a comes first. Moving a to 5 has to trigger a new sort, since
    // both listeners stay in the same list and only the number changes.
    auto* a = recordingListener("x", &m_log, "a");
    auto* b = recordingListener("x", &m_log, "b");
    m_dispatcher.addEventListenerWithFixedPriority(a, 1);
    m_dispatcher.addEventListenerWithFixedPriority(b, 2);
    EXPECT_EQ(deliver("x"), (Log{"a", "b"}));

    m_dispatcher.setPriority(a, 5);
    EXPECT_EQ(a->getFixedPriority(), 5);
    EXPECT_EQ(deliver("x"), (Log{"b", "a"}));

    // Refused or ignored: null, 0, and a listener not filed here.
    auto* stranger = recordingListener("x", &m_log, "s");
    m_dispatcher.setPriority(nullptr, 3);
    // Zero is refused as a fixed priority, here as well as when filing. Node-bound listeners take
    // the place between the negative and the positive priorities.
    m_dispatcher.setPriority(a, 0);
    m_dispatcher.setPriority(stranger, 3);
    EXPECT_EQ(a->getFixedPriority(), 5);
    // A listener that was never filed reports priority 0, so this shows that the refused call did
    // not store the 3 either.
    EXPECT_EQ(stranger->getFixedPriority(), 0);
    EXPECT_EQ(deliver("x"), (Log{"b", "a"}));
}

TEST_F(EventDispatcherTest, StopsAtTheListenerThatStopsTheEvent)
{
    // The last argument makes this listener stop the event after recording its label. Priority -1
    // puts it ahead of "pos", which therefore hears nothing.
    m_dispatcher.addEventListenerWithFixedPriority(recordingListener("x", &m_log, "neg", true), -1);
    m_dispatcher.addEventListenerWithFixedPriority(recordingListener("x", &m_log, "pos"), 1);
    EXPECT_EQ(deliver("x"), (Log{"neg"}));

    // An event stopped before delivery still reaches the first eligible listener, then stops.
    m_dispatcher.addEventListenerWithFixedPriority(recordingListener("y", &m_log, "first"), 1);
    m_dispatcher.addEventListenerWithFixedPriority(recordingListener("y", &m_log, "second"), 2);
    m_log.clear();
    // dispatchCustomEvent takes only a name and user data, which leaves no event object to stop in
    // advance, so the event is built here and dispatched directly.
    EventCustom event("y");
    event.stopPropagation();
    m_dispatcher.dispatchEvent(&event);
    EXPECT_EQ(m_log, (Log{"first"}));
}

TEST_F(EventDispatcherTest, SetsCurrentTargetBeforeEachCallback)
{
    EventCustom event("x");
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
    // A non-null start value that is never dereferenced. Had it started as null, the check below
    // would pass even if the callback had not run; now null proves that it ran and saw no target,
    // as a fixed-priority listener has no node.
    Node* seen = reinterpret_cast<Node*>(0x1);
    auto* listener = EventListenerCustom::create("x", [&seen](EventCustom* e) { seen = e->getCurrentTarget(); });
    m_dispatcher.addEventListenerWithFixedPriority(listener, 1);
    m_dispatcher.dispatchEvent(&event);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
}

TEST_F(EventDispatcherTest, SwitchesGateDelivery)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool input;
        bool customDelivered;
        bool keyboardDelivered;
    };
    // Custom events depend on the first switch alone, keyboard events on both. In the last row the
    // input switch is on, yet the keyboard listener stays silent because the dispatcher as a whole
    // is disabled.
    const Case cases[] = {
        {"both on", true, true, true, true},
        {"input off", true, false, true, false},
        {"disabled", false, false, false, false},
        {"disabled with input on", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher dispatcher;
        Log log;
        dispatcher.addEventListenerWithFixedPriority(recordingListener("x", &log, "custom"), 1);
        dispatcher.addEventListenerWithFixedPriority(
            ProbeListener::create(EventListener::Type::KEYBOARD, "__gx_keyboard", &log, "keyboard"), 1);
        // The order matters: setEnabled overwrites the input switch too. Called the other way
        // round, the "input off" row would end with input on and the keyboard listener would be
        // heard.
        dispatcher.setEnabled(c.enabled);
        dispatcher.setInputEnabled(c.input);
        EXPECT_EQ(dispatcher.isEnabled(), c.enabled);
        EXPECT_EQ(dispatcher.isInputEnabled(), c.input);

        dispatcher.dispatchCustomEvent("x");
        Event keyboard(Event::Type::KEYBOARD);
        dispatcher.dispatchEvent(&keyboard);
        Log expected;
        if (c.customDelivered)
            expected.push_back("custom");
        if (c.keyboardDelivered)
            expected.push_back("keyboard");
        EXPECT_EQ(log, expected);
    }

    // setEnabled sets both switches; setInputEnabled only the second.
    EventDispatcher dispatcher;
    EXPECT_FALSE(dispatcher.isEnabled());
    EXPECT_FALSE(dispatcher.isInputEnabled());
    dispatcher.setEnabled(true);
    // Input is switched off on its own, then a round trip through setEnabled ends with it on
    // again. A choice made with setInputEnabled therefore does not survive a later setEnabled, and
    // a caller who wants input off has to repeat it.
    dispatcher.setInputEnabled(false);
    EXPECT_TRUE(dispatcher.isEnabled());
    dispatcher.setEnabled(false);
    dispatcher.setEnabled(true);
    EXPECT_TRUE(dispatcher.isInputEnabled());
}

TEST_F(EventDispatcherTest, OffersEachEventTypeToItsListenerID)
{
    struct Case
    {
        Event::Type type;
        const char* listenerID;
    };
    // The last three codes have no listener ID of their own and all go to "__invalid". They cover
    // a small number, a negative one and a large one, so a lookup by type must cope with values on
    // both sides of its range.
    const Case cases[] = {
        {Event::Type::KEYBOARD, "__gx_keyboard"},
        {Event::Type::ACCELERATION, "__gx_acceleration"},
        {Event::Type::MOUSE, "__gx_mouse"},
        {Event::Type::FOCUS, "__gx_focus_event"},
        {Event::Type::GAME_CONTROLLER, "__gx_controller"},
        {static_cast<Event::Type>(7), "__invalid"},
        {static_cast<Event::Type>(-1), "__invalid"},
        {static_cast<Event::Type>(1000), "__invalid"},
    };
    for (const Case& listenerCase : cases) {
        // Three rows share "__invalid". Filing a listener for each of them would make one event
        // record the label three times, while the check below expects it once.
        if (m_dispatcher.hasEventListener(listenerCase.listenerID))
            continue;
        m_dispatcher.addEventListenerWithFixedPriority(
            ProbeListener::create(EventListener::Type::UNKNOWN, listenerCase.listenerID, &m_log,
                                  listenerCase.listenerID),
            1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listenerID);
        m_log.clear();
        Event event(c.type);
        m_dispatcher.dispatchEvent(&event);
        EXPECT_EQ(m_log, (Log{c.listenerID}));
    }
}

TEST_F(EventDispatcherTest, RefusesBadInputWithoutChangingAnything)
{
    // Made with new because the dispatcher is reference counted and no pool holds this one; the
    // release at the end of the test gives up its only creation reference.
    auto* other = new EventDispatcher();
    auto* heldElsewhere = recordingListener("x", &m_log, "elsewhere");
    other->addEventListenerWithFixedPriority(heldElsewhere, 1);
    // A custom listener without a callback counts as unavailable. Filing it is refused quietly,
    // which is why its row expects no assertion, unlike the rows that break a precondition.
    auto* unavailable = EventListenerCustom::create("x", nullptr);
    auto* good = recordingListener("x", &m_log, "good");
    Node* node = Node::create();

    struct Case
    {
        const char* name;
        std::function<void()> act;
        bool asserts;
    };
    // The last column tells a refusal that raises an assertion from one that is silent. Removing
    // null is accepted as doing nothing, while null for an event, a target or a node is reported.
    const Case cases[] = {
        {"null listener, fixed", [&] { m_dispatcher.addEventListenerWithFixedPriority(nullptr, 1); }, true},
        {"null listener, node", [&] { m_dispatcher.addEventListenerWithSceneGraphPriority(nullptr, nullptr); }, true},
        {"null node", [&] { m_dispatcher.addEventListenerWithSceneGraphPriority(good, nullptr); }, true},
        {"node of another dispatcher", [&] { m_dispatcher.addEventListenerWithSceneGraphPriority(good, node); }, true},
        {"priority 0", [&] { m_dispatcher.addEventListenerWithFixedPriority(good, 0); }, true},
        {"unavailable", [&] { m_dispatcher.addEventListenerWithFixedPriority(unavailable, 1); }, false},
        {"held by another dispatcher", [&] { m_dispatcher.addEventListenerWithFixedPriority(heldElsewhere, 1); },
         true},
        {"remove another dispatcher's", [&] { m_dispatcher.removeEventListener(heldElsewhere); }, true},
        {"remove null", [&] { m_dispatcher.removeEventListener(nullptr); }, false},
        {"null event", [&] { m_dispatcher.dispatchEvent(nullptr); }, true},
        {"null target", [&] { m_dispatcher.removeEventListenersForTarget(nullptr); }, true},
        {"pause null", [&] { m_dispatcher.pauseEventListenersForTarget(nullptr, true); }, true},
        {"resume null", [&] { m_dispatcher.resumeEventListenersForTarget(nullptr, true); }, true},
        {"dirty null", [&] { m_dispatcher.setDirtyForNode(nullptr); }, true},
    };
    // Taken after the setup, when the other dispatcher already holds its listener. Equal counts
    // after each row show that a refused call neither kept a retain nor gave back one that
    // belonged to someone else.
    const unsigned int goodCount = good->getReferenceCount();
    const unsigned int elsewhereCount = heldElsewhere->getReferenceCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t assertsBefore = asserts().size();
        c.act();
        // Only asks whether the call raised an assertion at all, not how many, so a row still
        // passes if one bad call trips more than one check.
        EXPECT_EQ(asserts().size() > assertsBefore, c.asserts);
        EXPECT_FALSE(m_dispatcher.hasEventListener("x"));
        EXPECT_FALSE(good->isRegistered());
        EXPECT_FALSE(unavailable->isRegistered());
        EXPECT_TRUE(heldElsewhere->isRegistered());
        EXPECT_EQ(good->getReferenceCount(), goodCount);
        EXPECT_EQ(heldElsewhere->getReferenceCount(), elsewhereCount);
    }
    // A refused listener might still have been queued for later. Running the cleanup before this
    // delivery would file such a leftover and make it show in the log.
    afterDraw();
    EXPECT_TRUE(deliver("x").empty());
    // Never enabled so far, so without this call the dispatch would stay silent. Its listener
    // writes to m_log, which deliver() has just emptied, and must still be heard exactly once.
    other->setEnabled(true);
    other->dispatchCustomEvent("x");
    EXPECT_EQ(m_log, (Log{"elsewhere"}));
    other->release();
}

TEST_F(EventDispatcherTest, RejectsEventsWhoseClassDoesNotMatchTheirType)
{
    m_dispatcher.addEventListenerWithFixedPriority(
        ProbeListener::create(EventListener::Type::UNKNOWN, "", &m_log, "empty name"), 1);
    // Scripts can build a plain event with the custom or touch code; neither has the data its kind needs.
    Event custom(Event::Type::CUSTOM);
    Event touch(Event::Type::TOUCH);
    // Each of the two dispatches has to raise exactly one assertion and reach no listener, so the
    // count grows by 2 and the log stays empty.
    const size_t before = asserts().size();
    m_dispatcher.dispatchEvent(&custom);
    m_dispatcher.dispatchEvent(&touch);
    EXPECT_EQ(asserts().size(), before + 2);
    EXPECT_TRUE(m_log.empty());

    // A custom listener filed under another kind's ID ignores that kind's events.
    m_dispatcher.addEventListenerWithFixedPriority(recordingListener("__gx_keyboard", &m_log, "custom"), 1);
    Event keyboard(Event::Type::KEYBOARD);
    m_dispatcher.dispatchEvent(&keyboard);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(EventDispatcherTest, DefersRemovalUntilTheCleanup)
{
    auto* listener = recordingListener("x", &m_log, "x");
    m_dispatcher.addEventListenerWithFixedPriority(listener, 1);
    EXPECT_TRUE(listener->isRegistered());

    m_dispatcher.removeEventListener(listener);
    EXPECT_FALSE(listener->isRegistered());
    // Removal clears the registered mark at once but leaves the entry in the list. Until the
    // cleanup the ID therefore still exists, although a delivery skips the entry, so
    // hasEventListener does not tell whether anyone will actually be called.
    EXPECT_TRUE(m_dispatcher.hasEventListener("x"));
    EXPECT_TRUE(deliver("x").empty());

    afterDraw();
    EXPECT_FALSE(m_dispatcher.hasEventListener("x"));

    // The direct form of the cleanup does the same, and is refused during a delivery.
    auto* second = recordingListener("y", &m_log, "y");
    m_dispatcher.addEventListenerWithFixedPriority(second, 1);
    // Calls the cleanup from inside a callback, while the lists are being walked. That must be
    // refused with one assertion and leave "y" in place; the same call outside a delivery then
    // succeeds.
    onEvent("z", [this] { m_dispatcher.updateListeners(); });
    m_dispatcher.removeEventListener(second);
    const size_t before = asserts().size();
    deliver("z");
    EXPECT_EQ(asserts().size(), before + 1);
    EXPECT_TRUE(m_dispatcher.hasEventListener("y"));
    m_dispatcher.updateListeners();
    EXPECT_FALSE(m_dispatcher.hasEventListener("y"));

    // A disabled dispatcher hears no after-draw either: the removal waits until it is enabled again.
    auto* third = recordingListener("w", &m_log, "w");
    m_dispatcher.addEventListenerWithFixedPriority(third, 1);
    m_dispatcher.removeEventListener(third);
    m_dispatcher.setEnabled(false);
    afterDraw();
    EXPECT_TRUE(m_dispatcher.hasEventListener("w"));
    m_dispatcher.setEnabled(true);
    afterDraw();
    EXPECT_FALSE(m_dispatcher.hasEventListener("w"));
}

TEST_F(EventDispatcherTest, KeepsReferenceCountsBalanced)
{
    struct Case
    {
        const char* name;
        int removals;
        bool filed;
    };
    const Case cases[] = {
        {"filed, removed once", 1, true},
        {"filed, removed twice", 2, true},
        {"filed, removed three times", 3, true},
        {"never filed, removed twice", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* listener = recordingListener("x", &m_log, "x");
        // The test's own reference keeps the listener alive through the cleanup, so its count can
        // be read afterwards. It has to be taken before the baseline, which then covers the pool's
        // reference and this one.
        listener->retain();
        const unsigned int baseline = listener->getReferenceCount();
        if (c.filed) {
            m_dispatcher.addEventListenerWithFixedPriority(listener, 1);
            EXPECT_EQ(listener->getReferenceCount(), baseline + 1);
        }
        // The removals after the first must change nothing. With a baseline of 2, filing makes it
        // 3, and after the cleanup it is 2 again whether there was one removal or three. In the
        // unfiled row there is no retain to give back, so any release would drop the count below
        // the baseline.
        for (int i = 0; i < c.removals; ++i)
            m_dispatcher.removeEventListener(listener);
        afterDraw();
        EXPECT_EQ(listener->getReferenceCount(), baseline);
        EXPECT_FALSE(m_dispatcher.hasEventListener("x"));
        listener->release();
    }
}

TEST_F(EventDispatcherTest, ListenersFiledDuringDeliveryWaitForTheCleanup)
{
    auto* late = recordingListener("x", &m_log, "late");
    auto* lateOther = recordingListener("other", &m_log, "lateOther");
    // The event is dispatched several times, and without this flag each delivery would try to file
    // the two listeners again.
    bool added = false;
    onEvent("x", [&] {
        m_log.push_back("adder");
        if (added)
            return;
        added = true;
        // One listener goes to the ID being delivered right now and the other to an ID that is
        // idle. Both have to wait, so what counts is that some delivery is running, not which list
        // it is walking.
        m_dispatcher.addEventListenerWithFixedPriority(late, 2);
        m_dispatcher.addEventListenerWithFixedPriority(lateOther, 1);
    });
    EXPECT_EQ(deliver("x"), (Log{"adder"}));
    // A queued listener already counts as registered although no list holds it yet. So
    // isRegistered can be true while hasEventListener for its ID is false.
    EXPECT_TRUE(late->isRegistered());
    EXPECT_FALSE(m_dispatcher.hasEventListener("other"));
    // Nothing until the cleanup files them.
    EXPECT_EQ(deliver("x"), (Log{"adder"}));
    EXPECT_TRUE(deliver("other").empty());

    afterDraw();
    EXPECT_EQ(deliver("x"), (Log{"adder", "late"}));
    EXPECT_EQ(deliver("other"), (Log{"lateOther"}));
}

TEST_F(EventDispatcherTest, ListenersRemovedDuringDeliveryAreSkippedAtOnce)
{
    EventListenerCustom* victim = recordingListener("x", &m_log, "victim");
    onEvent("x", [&] {
        m_log.push_back("remover");
        // Runs again in the second delivery, when the victim has already left the lists. The
        // creation reference in the pool keeps the pointer valid, and removing an unregistered
        // listener does nothing.
        m_dispatcher.removeEventListener(victim);
    });
    // Priority 2 puts the victim after the remover at 1. Its entry is still in the list when its
    // turn comes, so it is the cleared registered mark that keeps it from being called.
    m_dispatcher.addEventListenerWithFixedPriority(victim, 2);
    EXPECT_EQ(deliver("x"), (Log{"remover"}));
    afterDraw();
    EXPECT_EQ(deliver("x"), (Log{"remover"}));
}

TEST_F(EventDispatcherTest, NestedAfterDrawDoesNotClean)
{
    auto* victim = recordingListener("y", &m_log, "victim");
    m_dispatcher.addEventListenerWithFixedPriority(victim, 1);
    onEvent("x", [&] {
        m_dispatcher.removeEventListener(victim);
        // Sends the after-draw event while "x" is still being delivered. Cleaning at this depth
        // would change lists that the outer delivery may still be walking, so the removal has to
        // wait for an after-draw at the outermost level. The log entry records what the callback
        // itself saw.
        afterDraw();
        m_log.push_back(m_dispatcher.hasEventListener("y") ? "kept" : "cleaned");
    });
    EXPECT_EQ(deliver("x"), (Log{"kept"}));
    afterDraw();
    EXPECT_FALSE(m_dispatcher.hasEventListener("y"));
}

TEST_F(EventDispatcherTest, DisabledListenerKeepsItsPlace)
{
    auto* a = recordingListener("x", &m_log, "a");
    auto* b = recordingListener("x", &m_log, "b");
    m_dispatcher.addEventListenerWithFixedPriority(a, 1);
    m_dispatcher.addEventListenerWithFixedPriority(b, 2);
    // Disabling leaves the entry and its priority in the list and only skips it at delivery. Once
    // enabled again, a returns to its place ahead of b without being filed anew.
    a->setEnabled(false);
    EXPECT_EQ(deliver("x"), (Log{"b"}));
    a->setEnabled(true);
    EXPECT_EQ(deliver("x"), (Log{"a", "b"}));
}

TEST_F(EventDispatcherTest, RemovesListenersByType)
{
    struct Kind
    {
        EventListener::Type type;
        const char* listenerID;
    };
    const Kind kinds[] = {
        {EventListener::Type::TOUCH_ONE_BY_ONE, "__gx_touch_one_by_one"},
        {EventListener::Type::TOUCH_ALL_AT_ONCE, "__gx_touch_all_at_once"},
        {EventListener::Type::KEYBOARD, "__gx_keyboard"},
        {EventListener::Type::MOUSE, "__gx_mouse"},
        {EventListener::Type::ACCELERATION, "__gx_acceleration"},
        {EventListener::Type::FOCUS, "__gx_focus_event"},
        {EventListener::Type::GAME_CONTROLLER, "__gx_controller"},
        {EventListener::Type::CUSTOM, "custom"},
    };
    struct Case
    {
        EventListener::Type removed;
        const char* goneID; // null: nothing goes
    };
    // Only five types stand for a listener ID that can be removed this way. For focus, controller,
    // custom, unknown and out-of-range values the call changes nothing, so all eight IDs must
    // still be there afterwards.
    const Case cases[] = {
        {EventListener::Type::TOUCH_ONE_BY_ONE, "__gx_touch_one_by_one"},
        {EventListener::Type::TOUCH_ALL_AT_ONCE, "__gx_touch_all_at_once"},
        {EventListener::Type::KEYBOARD, "__gx_keyboard"},
        {EventListener::Type::MOUSE, "__gx_mouse"},
        {EventListener::Type::ACCELERATION, "__gx_acceleration"},
        {EventListener::Type::FOCUS, nullptr},
        {EventListener::Type::GAME_CONTROLLER, nullptr},
        {EventListener::Type::CUSTOM, nullptr},
        {EventListener::Type::UNKNOWN, nullptr},
        {static_cast<EventListener::Type>(42), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.removed));
        EventDispatcher dispatcher;
        for (const Kind& kind : kinds)
            dispatcher.addEventListenerWithFixedPriority(
                ProbeListener::create(kind.type, kind.listenerID, nullptr, ""), 1);
        // Removing a whole ID outside a delivery takes effect at once, unlike removeEventListener.
        // The checks below rely on this: no cleanup runs in between, and this dispatcher is never
        // enabled, so it could not hear an after-draw anyway.
        dispatcher.removeEventListenersForType(c.removed);
        for (const Kind& kind : kinds) {
            // The null test has to come first, because a std::string must not be built from a null
            // pointer.
            const bool gone = c.goneID && std::string(c.goneID) == kind.listenerID;
            EXPECT_EQ(dispatcher.hasEventListener(kind.listenerID), !gone) << kind.listenerID;
        }
    }
}

TEST_F(EventDispatcherTest, RemoveAllKeepsInternalIDsAndTheAfterDrawListener)
{
    for (const char* name : {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated",
                             "director_after_draw", "game_event"})
        m_dispatcher.addEventListenerWithFixedPriority(recordingListener(name, &m_log, name), 2);

    m_dispatcher.removeAllEventListeners();
    afterDraw();
    EXPECT_TRUE(m_log.empty()) << "the other after-draw listener was removed";
    EXPECT_TRUE(m_dispatcher.hasEventListener("event_come_to_foreground"));
    EXPECT_TRUE(m_dispatcher.hasEventListener("event_come_to_background"));
    EXPECT_TRUE(m_dispatcher.hasEventListener("event_renderer_recreated"));
    // Still true because of the dispatcher's own cleanup listener. The one filed above under the
    // same name is gone, or it would have written to the log during afterDraw().
    EXPECT_TRUE(m_dispatcher.hasEventListener(kAfterDraw));
    EXPECT_FALSE(m_dispatcher.hasEventListener("game_event"));
    EXPECT_EQ(deliver("event_come_to_foreground"), (Log{"event_come_to_foreground"}));

    // The cleanup still runs: a listener filed during a delivery is filed at the next after-draw.
    auto* late = recordingListener("late", &m_log, "late");
    onEvent("x", [&] { m_dispatcher.addEventListenerWithFixedPriority(late, 1); });
    deliver("x");
    afterDraw();
    EXPECT_EQ(deliver("late"), (Log{"late"}));

    // Listeners still waiting to be filed go too.
    auto* pending = recordingListener("pending", &m_log, "pending");
    onEvent("y", [&] { m_dispatcher.addEventListenerWithFixedPriority(pending, 1); });
    deliver("y");
    // At this point "pending" sits in the queue and in no list. Clearing the lists alone would let
    // the next after-draw file it after all, so the queue has to be emptied as well.
    m_dispatcher.removeAllEventListeners();
    afterDraw();
    EXPECT_FALSE(pending->isRegistered());
    EXPECT_TRUE(deliver("pending").empty());
}

TEST_F(EventDispatcherTest, RemovingCustomListenersKeepsTheDispatchersOwn)
{
    m_dispatcher.addEventListenerWithFixedPriority(recordingListener(kAfterDraw, &m_log, "mine"), 1);
    // Two listeners share this ID: the one just filed and the dispatcher's own. Only the first may
    // go; losing the second would stop the cleanup for good, and deferred removals and filings
    // would pile up.
    m_dispatcher.removeCustomEventListeners(kAfterDraw);
    EXPECT_TRUE(m_dispatcher.hasEventListener(kAfterDraw));
    afterDraw();
    EXPECT_TRUE(m_log.empty());

    // The cleanup keeps working after that.
    auto* listener = recordingListener("x", &m_log, "x");
    m_dispatcher.addEventListenerWithFixedPriority(listener, 1);
    m_dispatcher.removeEventListener(listener);
    afterDraw();
    EXPECT_FALSE(m_dispatcher.hasEventListener("x"));
}

// A listener filed again while an earlier filing is still in the lists keeps one entry and one retain.
TEST_F(EventDispatcherTest, RefilingAHeldListenerKeepsOneEntry)
{
    struct Case
    {
        const char* name;
        // Steps run on the listener, outside or inside a delivery of "run".
        std::function<void(EventDispatcher&, EventListener*)> steps;
        bool duringDelivery;
        Log expected; // delivery of "x" after the cleanup
    };
    // "l" starts at priority 1 and "two" at 2. A refiling at 1 must give l, two, and one at 3 must
    // give two, l. A leftover second entry would show as a repeated "l" in the log. When a removal
    // comes last it wins, and only "two" remains.
    const Case cases[] = {
        {"removed, then refiled",
         [](EventDispatcher& d, EventListener* l) {
             d.removeEventListener(l);
             d.addEventListenerWithFixedPriority(l, 1);
         },
         false,
         {"l", "two"}},
        {"filed twice", [](EventDispatcher& d, EventListener* l) { d.addEventListenerWithFixedPriority(l, 1); }, false,
         {"l", "two"}},
        {"removed, then refiled during a delivery",
         [](EventDispatcher& d, EventListener* l) {
             d.removeEventListener(l);
             d.addEventListenerWithFixedPriority(l, 1);
         },
         true,
         {"l", "two"}},
        {"removed twice, refiled twice",
         [](EventDispatcher& d, EventListener* l) {
             d.removeEventListener(l);
             d.removeEventListener(l);
             d.addEventListenerWithFixedPriority(l, 1);
             d.addEventListenerWithFixedPriority(l, 1);
         },
         true,
         {"l", "two"}},
        {"refiled with another priority",
         [](EventDispatcher& d, EventListener* l) {
             d.removeEventListener(l);
             d.addEventListenerWithFixedPriority(l, 3);
         },
         false,
         {"two", "l"}},
        {"refiled, then removed",
         [](EventDispatcher& d, EventListener* l) {
             d.removeEventListener(l);
             d.addEventListenerWithFixedPriority(l, 1);
             d.removeEventListener(l);
         },
         true,
         {"two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher dispatcher;
        dispatcher.setEnabled(true);
        Log log;
        auto* listener = recordingListener("x", &log, "l");
        listener->retain();
        const unsigned int baseline = listener->getReferenceCount();
        dispatcher.addEventListenerWithFixedPriority(listener, 1);
        dispatcher.addEventListenerWithFixedPriority(recordingListener("x", &log, "two"), 2);
        if (c.duringDelivery) {
            // Running the steps from a callback of "run" puts them inside a delivery, where
            // removals and filings are deferred. The listener is captured by reference together
            // with the row, and both outlive the single dispatch that uses them.
            dispatcher.addEventListenerWithFixedPriority(
                EventListenerCustom::create("run", [&](EventCustom*) { c.steps(dispatcher, listener); }), 1);
            dispatcher.dispatchCustomEvent("run");
        } else {
            c.steps(dispatcher, listener);
        }
        // Settles what the steps left open before the log is cleared, so the delivery of "x" sees
        // the final lists.
        dispatcher.dispatchCustomEvent(kAfterDraw);
        log.clear();
        dispatcher.dispatchCustomEvent("x");
        EXPECT_EQ(log, c.expected);

        // Removing it once more leaves exactly the test's own references.
        dispatcher.removeEventListener(listener);
        // The entry is dropped only at the cleanup, so the count may be compared only after it. A
        // retain taken twice by the refilings would leave the count above the baseline here.
        dispatcher.dispatchCustomEvent(kAfterDraw);
        EXPECT_EQ(listener->getReferenceCount(), baseline);
        listener->release();
    }
}

TEST_F(EventDispatcherTest, AddCustomEventListenerReturnsTheListenerEvenWhenRefused)
{
    EventListenerCustom* filed = m_dispatcher.addCustomEventListener("x", [this](EventCustom* event) {
        m_log.push_back(event->getEventName());
    });
    ASSERT_NE(filed, nullptr);
    EXPECT_TRUE(filed->isRegistered());
    EXPECT_EQ(filed->getFixedPriority(), 1);
    EXPECT_EQ(deliver("x"), (Log{"x"}));

    // A null callback makes the listener unavailable, so it is not filed, yet the caller still
    // gets a valid object. A non-null result is therefore no proof of success; isRegistered has to
    // be asked.
    EventListenerCustom* refused = m_dispatcher.addCustomEventListener("y", nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->isRegistered());
    EXPECT_FALSE(m_dispatcher.hasEventListener("y"));
}

TEST_F(EventDispatcherTest, DispatchCustomEventCarriesTheUserData)
{
    int payload = 7;
    void* seen = nullptr;
    m_dispatcher.addCustomEventListener("x", [&seen](EventCustom* event) { seen = event->getUserData(); });
    m_dispatcher.dispatchCustomEvent("x", &payload);
    EXPECT_EQ(seen, &payload);
    // The pointer still holds the address of the payload from the first dispatch. Seeing null now
    // proves both that the callback ran again and that user data does not carry over from one
    // event to the next.
    m_dispatcher.dispatchCustomEvent("x");
    EXPECT_EQ(seen, nullptr);
}

TEST_F(EventDispatcherTest, DestructionReleasesEveryListener)
{
    // Created on the heap so that it can be destroyed in the middle of the test, while the
    // listeners can still be inspected.
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    auto* filed = recordingListener("x", &m_log, "filed");
    auto* removed = recordingListener("x", &m_log, "removed");
    auto* pending = recordingListener("y", &m_log, "pending");
    const std::vector<EventListener*> listeners{filed, removed, pending};
    for (EventListener* listener : listeners)
        listener->retain();
    dispatcher->addEventListenerWithFixedPriority(filed, 1);
    dispatcher->addEventListenerWithFixedPriority(removed, 1);
    // At destruction the three listeners are in three different states: filed in a list, removed
    // but still awaiting the cleanup, and queued by a delivery. No after-draw is sent, so the
    // destructor itself has to give back the retain in each state.
    dispatcher->removeEventListener(removed);
    auto* adder = EventListenerCustom::create(
        "z", [&](EventCustom*) { dispatcher->addEventListenerWithFixedPriority(pending, 1); });
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    dispatcher->dispatchCustomEvent("z");
    dispatcher->release();

    // Only the test's own reference and the pool's creation reference remain.
    for (EventListener* listener : listeners) {
        EXPECT_EQ(listener->getReferenceCount(), 2u);
        listener->release();
    }
    // Free to be filed elsewhere now.
    m_dispatcher.addEventListenerWithFixedPriority(filed, 1);
    EXPECT_TRUE(filed->isRegistered());
}

} // namespace
} // namespace gx

// ---- Node-bound listeners in the running scene

namespace gx {
namespace {

using test::SceneEventTest;

// A listener on node for "order" that records label.
EventListenerCustom* onNode(EventDispatcher* dispatcher, Node* node, Log* log, const std::string& label)
{
    EventListenerCustom* listener = recordingListener("order", log, label);
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    return listener;
}

// Attaches a new node under parent. Among siblings with equal local z-order, the one added later
// is drawn later and so hears events first, which makes the order of these calls part of a test's
// setup.
Node* child(Node* parent, int localZOrder = 0, float globalZOrder = 0.0f)
{
    Node* node = Node::create();
    parent->addChild(node, localZOrder);
    // Zero is taken as "leave the default". NaN passes this test as well, since NaN != 0 is true,
    // and the row with an undefined global z-order depends on that.
    if (globalZOrder != 0.0f)
        node->setGlobalZOrder(globalZOrder);
    return node;
}

TEST_F(SceneEventTest, DeliversInPriorityAndDrawingOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(EventDispatcher*, Scene*, Log*)> build;
        Log expected;
    };
    // Whatever is drawn last is offered the event first. A node draws its children with a negative
    // local z-order, then itself, then the others. For children at -1 and 1 the drawing runs
    // behind, parent, front, and the delivery reads it backwards: front, parent, behind.
    const Case cases[] = {
        {"child above its parent",
         [](EventDispatcher* d, Scene* s, Log* log) {
             Node* parent = child(s);
             onNode(d, parent, log, "parent");
             onNode(d, child(parent, 1), log, "child");
         },
         {"child", "parent"}},
        {"child behind its parent",
         [](EventDispatcher* d, Scene* s, Log* log) {
             Node* parent = child(s);
             onNode(d, child(parent, -1), log, "child");
             onNode(d, parent, log, "parent");
         },
         {"parent", "child"}},
        {"siblings by arrival",
         [](EventDispatcher* d, Scene* s, Log* log) {
             onNode(d, child(s), log, "first");
             onNode(d, child(s), log, "second");
         },
         {"second", "first"}},
        {"siblings by local z-order",
         [](EventDispatcher* d, Scene* s, Log* log) {
             onNode(d, child(s, 2), log, "front");
             onNode(d, child(s, 1), log, "back");
         },
         {"front", "back"}},
        {"behind, parent, front",
         [](EventDispatcher* d, Scene* s, Log* log) {
             Node* parent = child(s);
             onNode(d, parent, log, "parent");
             onNode(d, child(parent, 1), log, "front");
             onNode(d, child(parent, -1), log, "behind");
         },
         {"front", "parent", "behind"}},
        {"global z-order wins over the tree",
         [](EventDispatcher* d, Scene* s, Log* log) {
             // Three levels down and under a branch at local z-order -5, so the tree alone would
             // put this node behind the sibling at 9. Its global z-order of 1 beats the 0 of
             // "shallow", and "negative" at -1 comes last in spite of its local 3.
             Node* deep = child(child(child(s, -5)), 0, 1.0f);
             onNode(d, deep, log, "deep");
             onNode(d, child(s, 9), log, "shallow");
             onNode(d, child(s, 3, -1.0f), log, "negative");
         },
         {"deep", "shallow", "negative"}},
        {"an undefined global z-order counts as the highest",
         [](EventDispatcher* d, Scene* s, Log* log) {
             onNode(d, child(s, 0, 5.0f), log, "five");
             onNode(d, child(s, 0, std::nanf("")), log, "nan");
             onNode(d, child(s), log, "zero");
         },
         {"nan", "five", "zero"}},
        {"fixed priorities around the scene graph",
         [](EventDispatcher* d, Scene* s, Log* log) {
             // Filed in mixed order on purpose. Negative priorities run first, then the nodes from
             // front to back, then the positive ones; b was added after a, so it is drawn later
             // and heard earlier.
             d->addEventListenerWithFixedPriority(recordingListener("order", log, "pos"), 1);
             onNode(d, child(s), log, "a");
             d->addEventListenerWithFixedPriority(recordingListener("order", log, "neg"), -1);
             onNode(d, child(s), log, "b");
         },
         {"neg", "b", "a", "pos"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        c.build(m_dispatcher, m_scene, &log);
        deliverAfterFrame("order");
        EXPECT_EQ(log, c.expected);
        // Steady state: the same order without a resort.
        log.clear();
        deliverAfterFrame("order");
        EXPECT_EQ(log, c.expected);
        // The dispatcher serves all rows, and the listeners hold a pointer to this row's log. They
        // have to be gone before the log leaves scope and before the next row dispatches "order".
        resetScene();
    }
}

TEST_F(SceneEventTest, SplitIndexFollowsRemovalOfNegativePriorities)
{
    Log log;
    auto* first = recordingListener("order", &log, "n1");
    auto* second = recordingListener("order", &log, "n2");
    m_dispatcher->addEventListenerWithFixedPriority(first, -2);
    m_dispatcher->addEventListenerWithFixedPriority(second, -1);
    m_dispatcher->addEventListenerWithFixedPriority(recordingListener("order", &log, "pos"), 1);
    onNode(m_dispatcher, child(m_scene), &log, "node");
    deliverAfterFrame("order");
    EXPECT_EQ(log, (Log{"n1", "n2", "node", "pos"}));

    // With n1 and n2 the negative part of the fixed list is two entries long; once they are gone
    // it is empty. A boundary left at 2 would count "pos" as negative and run it ahead of "node".
    m_dispatcher->removeEventListener(first);
    m_dispatcher->removeEventListener(second);
    afterDraw();
    log.clear();
    deliverAfterFrame("order");
    EXPECT_EQ(log, (Log{"node", "pos"}));
}

TEST_F(SceneEventTest, OrderChangesResortOnTheNextEvent)
{
    Log log;
    Node* a = child(m_scene);
    Node* b = child(m_scene);
    // Two levels below b, so the path to this listener passes through a node that has no listener
    // itself. The drawing runs a, b, leaf, and the delivery is the reverse.
    Node* leaf = child(child(b));
    onNode(m_dispatcher, a, &log, "a");
    onNode(m_dispatcher, b, &log, "b");
    onNode(m_dispatcher, leaf, &log, "leaf");
    deliverAfterFrame("order");
    EXPECT_EQ(log, (Log{"leaf", "b", "a"}));

    struct Step
    {
        const char* name;
        std::function<void()> change;
        Log expected;
    };
    // Each step starts from the state the one before it left, so they cannot be reordered. With a
    // at local 5 the drawing is b, leaf, a. Raising b to global 2 lifts b alone: leaf keeps its
    // own 0 and stays behind a. Global 3 then puts leaf in front, and the last step returns both
    // to the tree with a at the back.
    const Step steps[] = {
        {"local z-order", [&] { a->setLocalZOrder(5); }, {"a", "leaf", "b"}},
        {"global z-order", [&] { b->setGlobalZOrder(2.0f); }, {"b", "a", "leaf"}},
        {"global z-order of a leaf", [&] { leaf->setGlobalZOrder(3.0f); }, {"leaf", "b", "a"}},
        {"back to the tree", [&] {
             b->setGlobalZOrder(0.0f);
             leaf->setGlobalZOrder(0.0f);
             a->setLocalZOrder(-1);
         },
         {"leaf", "b", "a"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        log.clear();
        deliverAfterFrame("order");
        EXPECT_EQ(log, step.expected);
    }
}

// A node that counts the sorts of its children.
class CountingNode : public Node
{
public:
    static CountingNode* create()
    {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Counts the calls, whether or not there is anything to sort, and then passes on to the base
    // class so that the children still end up in the right order.
    void sortAllChildren() override
    {
        ++sorts;
        Node::sortAllChildren();
    }
    int sorts = 0;
};

TEST_F(SceneEventTest, ResortEntersOnlyThePathsToListenerNodes)
{
    Log log;
    CountingNode* marked = CountingNode::create();
    CountingNode* unmarked = CountingNode::create();
    CountingNode* unmarkedChild = CountingNode::create();
    m_scene->addChild(marked);
    m_scene->addChild(unmarked);
    unmarked->addChild(unmarkedChild);
    onNode(m_dispatcher, child(marked), &log, "leaf");
    drawFrame();
    // The frame above may sort children too, so the counters start at zero after it. No further
    // frame is drawn in this test, and the counts below come from the dispatches and not from
    // drawing.
    for (CountingNode* node : {marked, unmarked, unmarkedChild})
        node->sorts = 0;

    m_dispatcher->setDirtyForNode(marked);
    m_dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ(log, (Log{"leaf"}));
    // This node is the parent of a listener node and so lies on a path the resort has to walk. The
    // other two have no listener at or below them and must not be entered, which keeps the cost of
    // a resort tied to the listeners and not to the size of the scene.
    EXPECT_EQ(marked->sorts, 1);
    EXPECT_EQ(unmarked->sorts, 0);
    EXPECT_EQ(unmarkedChild->sorts, 0);

    // Steady state: no resort at all.
    m_dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ(marked->sorts, 1);

    // A dirty mark with nothing changed since the last sort: the walk would find the same order.
    m_dispatcher->setDirtyForNode(marked);
    m_dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ(marked->sorts, 1);
    // Any change of order anywhere brings the walk back.
    child(unmarkedChild);
    m_dispatcher->setDirtyForNode(marked);
    m_dispatcher->dispatchCustomEvent("order");
    EXPECT_EQ(marked->sorts, 2);
}

// The order a resort makes depends on every parent, child list and z-order on the listeners' paths, whichever
// node the dirty mark was put on: changes that marked nothing themselves show at the next resort all the same.
TEST_F(SceneEventTest, AResortSeesChangesThatMarkedNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(Node* parent, Node* front)> change;
        Log expected;
    };
    // Before each change the drawing runs parent, front, other. In the last row the reorder makes
    // parent the latest arrival at z-order 0, so the drawing becomes other, parent, front and the
    // delivery front, parent, other.
    const Case cases[] = {
        {"nothing changed", [](Node*, Node*) {}, {"other", "front", "parent"}},
        // The children keep their places; only the sign of the z-order puts the child behind its parent.
        {"a child's local z-order stored negative", [](Node*, Node* front) { front->_setLocalZOrder(-1); },
         {"other", "parent", "front"}},
        // The first resort finds the reorder pending and leaves the scene out; the one after sees it.
        {"the parent sent to the front by a reorder",
         [](Node* parent, Node*) { parent->getParent()->reorderChild(parent, 0); }, {"front", "parent", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        Node* parent = child(m_scene);
        Node* front = child(parent, 1);
        Node* other = child(m_scene);
        onNode(m_dispatcher, parent, &log, "parent");
        onNode(m_dispatcher, front, &log, "front");
        onNode(m_dispatcher, other, &log, "other");
        deliverAfterFrame("order");
        EXPECT_EQ(log, (Log{"other", "front", "parent"}));

        c.change(parent, front);
        // The mark goes on a listener node that did not change.
        m_dispatcher->setDirtyForNode(other);
        // What this delivery records is thrown away, because in the reorder row it may still use
        // the old order. The next one is checked, without a second dirty mark in between.
        m_dispatcher->dispatchCustomEvent("order");
        log.clear();
        m_dispatcher->dispatchCustomEvent("order");
        EXPECT_EQ(log, c.expected);
        resetScene();
    }
}

TEST_F(SceneEventTest, ListenersOfNodesOutsideTheRunningSceneArePaused)
{
    Log log;
    Node* node = Node::create();
    EventListenerCustom* listener = onNode(m_dispatcher, node, &log, "node");
    EXPECT_TRUE(listener->isRegistered());
    // Registered and paused are separate states. The listener is filed at once, but its node is
    // not in the running scene, so it is skipped until the node enters.
    EXPECT_TRUE(listener->isPaused());
    deliverAfterFrame("order");
    EXPECT_TRUE(log.empty());

    m_scene->addChild(node);
    EXPECT_FALSE(listener->isPaused());
    deliverAfterFrame("order");
    EXPECT_EQ(log, (Log{"node"}));

    // The listener stays filed when its node leaves the scene this way and is merely paused again.
    node->removeFromParentAndCleanup(false);
    EXPECT_TRUE(listener->isPaused());
}

TEST_F(SceneEventTest, PausesResumesAndRemovesByTarget)
{
    Log log;
    Node* parent = child(m_scene);
    Node* kid = child(parent, 1);
    EventListenerCustom* parentListener = onNode(m_dispatcher, parent, &log, "parent");
    EventListenerCustom* kidListener = onNode(m_dispatcher, kid, &log, "kid");

    struct Step
    {
        const char* name;
        std::function<void()> act;
        Log expected;
    };
    // The steps build on one another. After both are paused, resuming the parent alone brings back
    // only "parent". In the last step the parent has no listener left, yet the recursive call must
    // still go down and remove the one on the child.
    const Step steps[] = {
        {"pause alone", [&] { m_dispatcher->pauseEventListenersForTarget(parent); }, {"kid"}},
        {"pause recursive", [&] { m_dispatcher->pauseEventListenersForTarget(parent, true); }, {}},
        {"resume alone", [&] { m_dispatcher->resumeEventListenersForTarget(parent); }, {"parent"}},
        {"resume recursive", [&] { m_dispatcher->resumeEventListenersForTarget(parent, true); }, {"kid", "parent"}},
        {"remove alone", [&] { m_dispatcher->removeEventListenersForTarget(parent); }, {"kid"}},
        {"remove recursive", [&] { m_dispatcher->removeEventListenersForTarget(parent, true); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        log.clear();
        deliverAfterFrame("order");
        EXPECT_EQ(log, step.expected);
    }
    EXPECT_EQ(parentListener->getAssociatedNode(), nullptr);
    EXPECT_EQ(kidListener->getAssociatedNode(), nullptr);
    EXPECT_FALSE(kidListener->isRegistered());
}

TEST_F(SceneEventTest, ANodeThatDiesTakesItsListenersAlong)
{
    Log log;
    Node* node = Node::create();
    // Sets up the moment of death. drainPool() gives up the node's creation reference and
    // removeChild() the scene's, so the release that follows is the last one. If the pool still
    // held the node, its destructor would not run there.
    node->retain();
    m_scene->addChild(node);
    EventListenerCustom* listener = onNode(m_dispatcher, node, &log, "node");
    listener->retain();
    // Leaves the node marked dirty when it dies. The dispatcher has to forget that mark along with
    // the listeners, or the next sort would read a destroyed node.
    m_dispatcher->setDirtyForNode(node);
    drainPool();
    m_scene->removeChild(node);
    node->release(); // the last reference: the node's destructor unbinds the listener
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    deliverAfterFrame("order");
    EXPECT_TRUE(log.empty());
    afterDraw();
    // The pool was drained and the cleanup has dropped the dispatcher's retain, so the test's own
    // reference is the only one left.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    listener->release();
}

TEST_F(SceneEventTest, ASortWaitsForARunningScene)
{
    Log log;
    Scene* waiting = Scene::create();
    Node* first = child(waiting);
    Node* second = child(waiting);
    // Entered by hand, without the director running it. The nodes count as active, so their
    // listeners are not paused, but there is no running scene whose tree could be sorted.
    waiting->onEnter();
    stopScene();
    ASSERT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    onNode(m_dispatcher, first, &log, "first");
    onNode(m_dispatcher, second, &log, "second");
    deliverAfterFrame("order");
    EXPECT_EQ(log, (Log{"first", "second"})) << "unsorted while no scene runs";
    // Balances the onEnter above, so that running the scene enters it again from a clean state.
    waiting->onExit();

    runScene(waiting);
    log.clear();
    deliverAfterFrame("order");
    // Filing order no longer counts: the sort that had to wait is made up for, and the node drawn
    // later comes first.
    EXPECT_EQ(log, (Log{"second", "first"}));
}

TEST_F(SceneEventTest, RefilingANodeListenerKeepsOneEntry)
{
    struct Case
    {
        const char* name;
        bool duringDelivery;
        std::function<void(EventDispatcher*, EventListener*, Node*, Node*)> steps;
        Log expected;
    };
    // "fixed" has priority 2. A node listener runs ahead of positive priorities, which gives l,
    // fixed; moved to priority 5 it runs after, which gives fixed, l. The order thus shows which
    // filing of "l" counts in the end.
    const Case cases[] = {
        {"to another node",
         false,
         [](EventDispatcher* d, EventListener* l, Node*, Node* other) {
             d->removeEventListener(l);
             d->addEventListenerWithSceneGraphPriority(l, other);
         },
         {"l", "fixed"}},
        {"to a fixed priority",
         false,
         [](EventDispatcher* d, EventListener* l, Node*, Node*) {
             d->removeEventListener(l);
             d->addEventListenerWithFixedPriority(l, 5);
         },
         {"fixed", "l"}},
        {"to a fixed priority during a delivery",
         true,
         [](EventDispatcher* d, EventListener* l, Node*, Node*) {
             d->removeEventListener(l);
             d->addEventListenerWithFixedPriority(l, 5);
         },
         {"fixed", "l"}},
        {"away and back during a delivery",
         true,
         [](EventDispatcher* d, EventListener* l, Node* node, Node*) {
             // No removal comes first, so both calls meet a listener that is still held. It has to
             // end up on its node with a single entry, ahead of "fixed".
             d->addEventListenerWithFixedPriority(l, 5);
             d->addEventListenerWithSceneGraphPriority(l, node);
         },
         {"l", "fixed"}},
        {"to a fixed priority, then the node dies",
         true,
         [](EventDispatcher* d, EventListener* l, Node* node, Node*) {
             d->addEventListenerWithFixedPriority(l, 5);
             d->addEventListenerWithSceneGraphPriority(l, node);
             // The removal goes by node and not by listener, so it finds "l" only if the listener
             // is bound to the node after the two filings before it.
             d->removeEventListenersForTarget(node);
         },
         {"fixed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        Node* node = child(m_scene);
        Node* other = child(m_scene);
        EventListenerCustom* listener = recordingListener("order", &log, "l");
        listener->retain();
        const unsigned int baseline = listener->getReferenceCount();
        m_dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        m_dispatcher->addEventListenerWithFixedPriority(recordingListener("order", &log, "fixed"), 2);
        if (c.duringDelivery) {
            m_dispatcher->addEventListenerWithFixedPriority(
                EventListenerCustom::create("run", [&](EventCustom*) { c.steps(m_dispatcher, listener, node, other); }),
                1);
            m_dispatcher->dispatchCustomEvent("run");
        } else {
            c.steps(m_dispatcher, listener, node, other);
        }
        afterDraw();
        deliverAfterFrame("order");
        EXPECT_EQ(log, c.expected);

        m_dispatcher->removeEventListener(listener);
        afterDraw();
        EXPECT_EQ(listener->getReferenceCount(), baseline);
        listener->release();
        resetScene();
    }
}

// ---- Touches and cameras

// A camera that reports its destruction (the flag may outlive the test body: the scene dies in TearDown).
class ProbeCamera : public Camera
{
public:
    // depth orders the cameras, and the one with the highest depth is drawn last. flag is the bit
    // a node's camera mask must contain for this camera to see the node. destroyed is shared with
    // the test and turns true when the camera dies.
    static ProbeCamera* create(std::shared_ptr<bool> destroyed, int8_t depth, uint32_t flag)
    {
        auto* camera = new ProbeCamera(destroyed);
        camera->initDefault();
        camera->setDepth(depth);
        camera->setCameraFlag(flag);
        camera->autorelease();
        return camera;
    }
    ~ProbeCamera() override { *m_destroyed = true; }

private:
    explicit ProbeCamera(std::shared_ptr<bool> destroyed) : m_destroyed(std::move(destroyed)) {}
    std::shared_ptr<bool> m_destroyed;
};

TEST_F(SceneEventTest, TouchListenersAreOfferedTheTouchOncePerCameraThatSeesTheNode)
{
    struct Case
    {
        const char* name;
        uint16_t cameraMask;
        bool swallows;
        bool secondCameraVisible;
        int expectedCalls;
    };
    // The default camera has flag 1 and the added one flag 2. Mask 3 contains both bits and gives
    // two calls, masks 1 and 2 match one camera each, and mask 4 matches neither. Swallowing ends
    // the pass after the first camera, and a hidden camera is left out even though its bit
    // matches.
    const Case cases[] = {
        {"seen by both", 3, false, true, 2},
        {"seen by both, swallows", 3, true, true, 1},
        {"seen by the default camera only", 1, false, true, 1},
        {"seen by the added camera only", 2, false, true, 1},
        {"added camera hidden", 3, false, false, 1},
        {"seen by none", 4, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* added = ProbeCamera::create(std::make_shared<bool>(false), 1, 2);
        added->setVisible(c.secondCameraVisible);
        m_scene->addChild(added);
        Node* node = child(m_scene);
        node->setCameraMask(c.cameraMask);

        std::vector<Camera*> visits;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(c.swallows);
        listener->onTouchBegan = [&visits](Touch*, Event*) {
            visits.push_back(Camera::getVisitingCamera());
            // Claims the touch. In the first row this alone does not keep it from the second
            // camera; only the row that also swallows stops after one call.
            return true;
        };
        m_dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

        auto* touch = new Touch();
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.addTouch(touch);
        drawFrame();
        m_dispatcher->dispatchEvent(&event);
        EXPECT_EQ(static_cast<int>(visits.size()), c.expectedCalls);
        // The camera drawn last comes first.
        if (c.expectedCalls == 2) {
            EXPECT_EQ(visits[0], added);
            EXPECT_EQ(visits[1], m_scene->getDefaultCamera());
        }
        // The visiting camera is set only while a pass is running and must be cleared afterwards,
        // or later code would take a stale camera for the current one.
        EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
        touch->release();
        resetScene();
    }
}

TEST_F(SceneEventTest, MouseListenersOnNodesArePerCameraOthersOnce)
{
    m_scene->addChild(ProbeCamera::create(std::make_shared<bool>(false), 1, 2));
    Node* node = child(m_scene);
    // Both cameras see the node, as 3 contains flags 1 and 2. The mouse listener is therefore
    // called twice, while the keyboard listener on the same node is called once, because keyboard
    // events do not go through the cameras.
    node->setCameraMask(3);
    Log log;
    std::vector<Node*> targets;
    m_dispatcher->addEventListenerWithSceneGraphPriority(
        ProbeListener::create(EventListener::Type::MOUSE, "__gx_mouse", &log, "mouse", false, &targets), node);
    m_dispatcher->addEventListenerWithSceneGraphPriority(
        ProbeListener::create(EventListener::Type::KEYBOARD, "__gx_keyboard", &log, "keyboard"), node);
    Event mouse(Event::Type::MOUSE);
    Event keyboard(Event::Type::KEYBOARD);
    drawFrame();
    m_dispatcher->dispatchEvent(&mouse);
    m_dispatcher->dispatchEvent(&keyboard);
    EXPECT_EQ(log, (Log{"mouse", "mouse", "keyboard"}));
    EXPECT_EQ(targets, (std::vector<Node*>{node, node}));
    // The target is set to the node for each callback and cleared once the dispatch is over, so
    // the event keeps no pointer to a node it no longer concerns.
    EXPECT_EQ(mouse.getCurrentTarget(), nullptr);
}

// The camera pass walks a counted copy of the camera list: a callback that takes a camera out of the scene
// cannot free it while the pass still holds it.
TEST_F(SceneEventTest, CameraRemovedByACallbackLivesUntilThePassEnds)
{
    auto frontDestroyed = std::make_shared<bool>(false);
    auto backDestroyed = std::make_shared<bool>(false);
    Camera* front = ProbeCamera::create(frontDestroyed, 2, 2);
    Camera* back = ProbeCamera::create(backDestroyed, 1, 4);
    m_scene->addChild(front);
    m_scene->addChild(back);
    Node* node = child(m_scene);
    // All three cameras see the node: the default one with flag 1, front with 2 and back with 4.
    // By depth the visits are expected in the order front, back, default.
    node->setCameraMask(1 | 2 | 4);

    std::vector<Camera*> visits;
    // Starts as true so that the check at the end passes only if back was really visited and was
    // still alive at that moment.
    bool backDestroyedAtVisit = true;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        Camera* camera = Camera::getVisitingCamera();
        visits.push_back(camera);
        // Takes back out of the scene during the visit before its own. The pool is already drained
        // by then, so the camera list of the running pass is all that keeps back alive. It is
        // still visited and is destroyed once the pass ends.
        if (camera == front)
            m_scene->removeChild(back);
        if (camera == back)
            backDestroyedAtVisit = *backDestroyed;
        // Leaves the touch unclaimed, so it goes on to the next camera and the listener gets all
        // three visits.
        return false;
    };
    m_dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    // From here the scene is the cameras' only holder.
    drainPool();

    auto* touch = new Touch();
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.addTouch(touch);
    drawFrame();
    m_dispatcher->dispatchEvent(&event);
    touch->release();

    // Must hold before the entries are indexed, so this check ends the test instead of only
    // recording a failure.
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(visits[0], front);
    EXPECT_EQ(visits[1], back);
    EXPECT_FALSE(backDestroyedAtVisit);
    EXPECT_TRUE(*backDestroyed);
    EXPECT_FALSE(*frontDestroyed);
}

TEST_F(SceneEventTest, TouchListenersOnNodesFollowDrawingOrder)
{
    Log log;
    Node* back = child(m_scene, 0);
    Node* front = child(m_scene, 1);
    for (auto [node, label] : {std::pair<Node*, const char*>{back, "back"}, {front, "front"}}) {
        auto* listener = EventListenerTouchOneByOne::create();
        // The label is copied into a string owned by the callback, which runs after the loop
        // variable is gone. The suffix records whether the event had a current target at the time
        // of the call.
        listener->onTouchBegan = [&log, label = std::string(label)](Touch*, Event* event) {
            log.push_back(label + (event->getCurrentTarget() ? "@node" : ""));
            // Returning false lets the touch pass from the front node on to the back one; both
            // entries are needed to compare the order.
            return false;
        };
        m_dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    auto* touch = new Touch();
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.addTouch(touch);
    drawFrame();
    m_dispatcher->dispatchEvent(&event);
    touch->release();
    EXPECT_EQ(log, (Log{"front@node", "back@node"}));
}

} // namespace
} // namespace gx
