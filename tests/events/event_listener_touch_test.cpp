#include "gx/events/event_listener_touch.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "tests/events/event_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using Log = std::vector<std::string>;
using Code = EventTouch::EventCode;

// Touches owned the way the GL view owns them: one reference each until released.
class Touches
{
public:
    explicit Touches(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* touch = new Touch();
            touch->setTouchInfo(i, 10.0f * static_cast<float>(i), 5.0f);
            m_touches.push_back(touch);
        }
    }
    ~Touches()
    {
        for (Touch* touch : m_touches)
            touch->release();
    }
    Touch* operator[](size_t i) const { return m_touches[i]; }
    const std::vector<Touch*>& all() const { return m_touches; }

private:
    std::vector<Touch*> m_touches;
};

std::string name(const Touch* touch)
{
    return "t" + std::to_string(touch->getID());
}

std::string names(const std::vector<Touch*>& touches)
{
    std::string text;
    for (const Touch* touch : touches)
        text += (text.empty() ? "" : ",") + name(touch);
    return text;
}

// A one-by-one listener that records every callback as "<label>.<phase>:<touch>".
EventListenerTouchOneByOne* oneByOne(Log* log, const std::string& label, bool claims, bool swallows = false,
                                     bool stopsInBegan = false)
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallows);
    listener->onTouchBegan = [=](Touch* touch, Event* event) {
        log->push_back(label + ".began:" + name(touch));
        if (stopsInBegan)
            event->stopPropagation();
        return claims;
    };
    listener->onTouchMoved = [=](Touch* touch, Event*) { log->push_back(label + ".moved:" + name(touch)); };
    listener->onTouchEnded = [=](Touch* touch, Event*) { log->push_back(label + ".ended:" + name(touch)); };
    listener->onTouchCancelled = [=](Touch* touch, Event*) { log->push_back(label + ".cancelled:" + name(touch)); };
    return listener;
}

EventListenerTouchAllAtOnce* allAtOnce(Log* log, const std::string& label)
{
    auto* listener = EventListenerTouchAllAtOnce::create();
    auto record = [=](const char* phase) {
        return [=](const std::vector<Touch*>& touches, Event*) {
            log->push_back(label + "." + phase + ":" + names(touches));
        };
    };
    listener->onTouchesBegan = record("began");
    listener->onTouchesMoved = record("moved");
    listener->onTouchesEnded = record("ended");
    listener->onTouchesCancelled = record("cancelled");
    return listener;
}

class TouchListenerTest : public test::EventTest
{
protected:
    TouchListenerTest() { m_dispatcher.setEnabled(true); }

    Log send(Code code, const std::vector<Touch*>& touches)
    {
        m_log.clear();
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        m_dispatcher.dispatchEvent(&event);
        return m_log;
    }

    EventDispatcher m_dispatcher;
    Log m_log;
};

TEST_F(TouchListenerTest, AvailabilityAndKinds)
{
    auto* single = EventListenerTouchOneByOne::create();
    EXPECT_EQ(single->getType(), EventListener::Type::TOUCH_ONE_BY_ONE);
    EXPECT_EQ(single->getListenerID(), "__gx_touch_one_by_one");
    EXPECT_FALSE(single->isSwallowTouches());
    EXPECT_TRUE(single->getClaimedTouches().empty());
    EXPECT_FALSE(single->checkAvailable());
    single->onTouchMoved = [](Touch*, Event*) {};
    EXPECT_FALSE(single->checkAvailable()) << "only a began callback can claim";
    single->onTouchBegan = [](Touch*, Event*) { return true; };
    EXPECT_TRUE(single->checkAvailable());

    using Callback = EventListenerTouchAllAtOnce::TouchesCallback;
    Callback EventListenerTouchAllAtOnce::*const callbacks[] = {
        &EventListenerTouchAllAtOnce::onTouchesBegan, &EventListenerTouchAllAtOnce::onTouchesMoved,
        &EventListenerTouchAllAtOnce::onTouchesEnded, &EventListenerTouchAllAtOnce::onTouchesCancelled};
    for (auto callback : callbacks) {
        auto* all = EventListenerTouchAllAtOnce::create();
        EXPECT_EQ(all->getType(), EventListener::Type::TOUCH_ALL_AT_ONCE);
        EXPECT_EQ(all->getListenerID(), "__gx_touch_all_at_once");
        EXPECT_FALSE(all->checkAvailable());
        all->*callback = [](const std::vector<Touch*>&, Event*) {};
        EXPECT_TRUE(all->checkAvailable());
    }

    // Unavailable listeners are refused.
    m_dispatcher.addEventListenerWithFixedPriority(EventListenerTouchOneByOne::create(), 1);
    m_dispatcher.addEventListenerWithFixedPriority(EventListenerTouchAllAtOnce::create(), 1);
    EXPECT_FALSE(m_dispatcher.hasEventListener("__gx_touch_one_by_one"));
    EXPECT_FALSE(m_dispatcher.hasEventListener("__gx_touch_all_at_once"));
}

TEST_F(TouchListenerTest, ClaimSwallowAndTheRemainingBatch)
{
    struct Case
    {
        const char* name;
        bool claims;
        bool swallows;
        bool withAllAtOnce;
        Log began;
        Log moved;
    };
    const Case cases[] = {
        {"claims and swallows",
         true,
         true,
         true,
         {"a.began:t0", "a.began:t1", "b.began:t1", "all.began:t1"},
         {"a.moved:t0", "all.moved:t1"}},
        {"claims without swallowing",
         true,
         false,
         true,
         {"a.began:t0", "b.began:t0", "a.began:t1", "b.began:t1", "all.began:t0,t1"},
         {"a.moved:t0", "b.moved:t0", "all.moved:t0,t1"}},
        {"does not claim",
         false,
         true,
         true,
         {"a.began:t0", "b.began:t0", "a.began:t1", "b.began:t1", "all.began:t0,t1"},
         {"b.moved:t0", "all.moved:t0,t1"}},
        // Without all-at-once listeners nothing edits the batch; swallowing still hides the touch.
        {"swallows, one-by-one only", true, true, false, {"a.began:t0", "a.began:t1", "b.began:t1"}, {"a.moved:t0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher dispatcher;
        dispatcher.setEnabled(true);
        Log log;
        Touches touches(2);
        // "a" claims only t0; "b" claims everything it is offered.
        auto* a = oneByOne(&log, "a", c.claims, c.swallows);
        a->onTouchBegan = [&log, claims = c.claims](Touch* touch, Event*) {
            log.push_back("a.began:" + name(touch));
            return claims && touch->getID() == 0;
        };
        dispatcher.addEventListenerWithFixedPriority(a, 1);
        dispatcher.addEventListenerWithFixedPriority(oneByOne(&log, "b", true), 2);
        if (c.withAllAtOnce)
            dispatcher.addEventListenerWithFixedPriority(allAtOnce(&log, "all"), 1);

        auto sendTo = [&](Code code, const std::vector<Touch*>& batch) {
            log.clear();
            EventTouch event;
            event.setEventCode(code);
            event.setTouches(batch);
            dispatcher.dispatchEvent(&event);
            return log;
        };
        EXPECT_EQ(sendTo(Code::BEGAN, touches.all()), c.began);
        Log moved = sendTo(Code::MOVED, {touches[0], touches[1]});
        // "b" claimed t1 in every case; only t0's lines differ.
        moved.erase(std::remove(moved.begin(), moved.end(), "b.moved:t1"), moved.end());
        EXPECT_EQ(moved, c.moved);
    }
}

TEST_F(TouchListenerTest, UnclaimedTouchGetsNoLaterPhase)
{
    Touches touches(1);
    m_dispatcher.addEventListenerWithFixedPriority(oneByOne(&m_log, "a", false), 1);
    EXPECT_EQ(send(Code::BEGAN, touches.all()), (Log{"a.began:t0"}));
    EXPECT_TRUE(send(Code::MOVED, touches.all()).empty());
    EXPECT_TRUE(send(Code::ENDED, touches.all()).empty());
    EXPECT_TRUE(send(Code::CANCELLED, touches.all()).empty());
}

TEST_F(TouchListenerTest, EndingAndCancellingReleaseTheClaim)
{
    for (Code last : {Code::ENDED, Code::CANCELLED}) {
        SCOPED_TRACE(static_cast<int>(last));
        EventDispatcher dispatcher;
        dispatcher.setEnabled(true);
        Log log;
        Touches touches(1);
        auto* listener = oneByOne(&log, "a", true);
        dispatcher.addEventListenerWithFixedPriority(listener, 1);

        EventTouch began;
        began.setEventCode(Code::BEGAN);
        began.setTouches(touches.all());
        dispatcher.dispatchEvent(&began);
        ASSERT_EQ(listener->getClaimedTouches().size(), 1u);
        // The listener holds the touch while it is claimed.
        EXPECT_EQ(touches[0]->getReferenceCount(), 2u);

        EventTouch end;
        end.setEventCode(last);
        end.setTouches(touches.all());
        dispatcher.dispatchEvent(&end);
        EXPECT_TRUE(listener->getClaimedTouches().empty());
        EXPECT_EQ(touches[0]->getReferenceCount(), 1u);
        EXPECT_EQ(log.back(), last == Code::ENDED ? "a.ended:t0" : "a.cancelled:t0");
    }
}

TEST_F(TouchListenerTest, StopInBeganSkipsTheRestOfTheEvent)
{
    Touches touches(2);
    m_dispatcher.addEventListenerWithFixedPriority(oneByOne(&m_log, "a", false, false, true), 1);
    m_dispatcher.addEventListenerWithFixedPriority(oneByOne(&m_log, "b", true), 2);
    m_dispatcher.addEventListenerWithFixedPriority(allAtOnce(&m_log, "all"), 1);
    EXPECT_EQ(send(Code::BEGAN, touches.all()), (Log{"a.began:t0"}));
}

TEST_F(TouchListenerTest, TwoTouchesBeganReachEachKindOnce)
{
    Touches touches(2);
    auto* swallowFirst = oneByOne(&m_log, "a", true, true);
    swallowFirst->onTouchBegan = [this](Touch* touch, Event*) {
        m_log.push_back("a.began:" + name(touch));
        return touch->getID() == 0;
    };
    m_dispatcher.addEventListenerWithFixedPriority(swallowFirst, 1);
    m_dispatcher.addEventListenerWithFixedPriority(allAtOnce(&m_log, "all"), 1);
    EXPECT_EQ(send(Code::BEGAN, touches.all()), (Log{"a.began:t0", "a.began:t1", "all.began:t1"}));

    // Nothing remains for the all-at-once listener once every touch is swallowed.
    Touches one(1);
    EXPECT_EQ(send(Code::BEGAN, one.all()), (Log{"a.began:t0"}));
}

TEST_F(TouchListenerTest, CloneInTheMiddleOfAGestureGetsTheRestOfIt)
{
    Touches touches(1);
    auto* original = oneByOne(&m_log, "a", true, true);
    m_dispatcher.addEventListenerWithFixedPriority(original, 1);
    send(Code::BEGAN, touches.all());

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ(copy->getClaimedTouches().size(), 1u);
    EXPECT_EQ(touches[0]->getReferenceCount(), 3u) << "both listeners hold the claimed touch";

    m_dispatcher.removeEventListener(original);
    m_dispatcher.addEventListenerWithFixedPriority(copy, 1);
    m_dispatcher.updateListeners();
    EXPECT_EQ(send(Code::ENDED, touches.all()), (Log{"a.ended:t0"}));

    auto* all = allAtOnce(&m_log, "all");
    EventListenerTouchAllAtOnce* allCopy = all->clone();
    ASSERT_NE(allCopy, nullptr);
    EXPECT_TRUE(allCopy->checkAvailable());
    EXPECT_EQ(allCopy->getListenerID(), "__gx_touch_all_at_once");
}

// A touch that a listener has claimed stays alive while claimed, so a new touch can never take its address
// and be mistaken for it; the GL view's reset entry ends such claims with a cancel.
TEST_F(TouchListenerTest, ForgottenTouchesAreCancelledAndNeverMistakenForNewOnes)
{
    struct Case
    {
        const char* name;
        bool callsResetEntry;
        bool inputEnabled;
        Log resetLog;
    };
    const Case cases[] = {
        {"reset entry", true, true, {"a.cancelled:t0", "all.cancelled:t0"}},
        {"reset entry with input off", true, false, {}},
        {"no reset entry", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher dispatcher;
        dispatcher.setEnabled(true);
        Log log;
        auto* listener = oneByOne(&log, "a", true);
        dispatcher.addEventListenerWithFixedPriority(listener, 1);
        dispatcher.addEventListenerWithFixedPriority(allAtOnce(&log, "all"), 1);

        auto* forgotten = new Touch();
        forgotten->setTouchInfo(0, 1.0f, 1.0f);
        EventTouch began;
        began.setEventCode(Code::BEGAN);
        began.addTouch(forgotten);
        dispatcher.dispatchEvent(&began);
        ASSERT_EQ(listener->getClaimedTouches().size(), 1u);

        // The GL view's table reset: it may tell the dispatcher, then drops its reference.
        log.clear();
        dispatcher.setInputEnabled(c.inputEnabled);
        if (c.callsResetEntry)
            dispatcher.cancelForgottenTouches({forgotten});
        dispatcher.setInputEnabled(true);
        EXPECT_EQ(log, c.resetLog);
        EXPECT_EQ(listener->getClaimedTouches().empty(), c.callsResetEntry);
        forgotten->retain();
        forgotten->release();
        const unsigned int heldByListener = c.callsResetEntry ? 0u : 1u;
        EXPECT_EQ(forgotten->getReferenceCount(), 1u + heldByListener);
        forgotten->release();

        // A new touch: whatever its address, the listener has not claimed it.
        auto* fresh = new Touch();
        fresh->setTouchInfo(0, 2.0f, 2.0f);
        log.clear();
        EventTouch moved;
        moved.setEventCode(Code::MOVED);
        moved.addTouch(fresh);
        dispatcher.dispatchEvent(&moved);
        EXPECT_EQ(log, (Log{"all.moved:t0"}));
        fresh->release();

        // The listener going away releases what it still holds.
        dispatcher.removeEventListener(listener);
        dispatcher.updateListeners();
    }
}

TEST_F(TouchListenerTest, InputSwitchOffDropsTouchesButNotCustomEvents)
{
    Touches touches(1);
    m_dispatcher.addEventListenerWithFixedPriority(oneByOne(&m_log, "a", true), 1);
    m_dispatcher.addEventListenerWithFixedPriority(test::recordingListener("x", &m_log, "custom"), 1);
    m_dispatcher.setInputEnabled(false);
    EXPECT_TRUE(send(Code::BEGAN, touches.all()).empty());
    m_dispatcher.dispatchCustomEvent("x");
    EXPECT_EQ(m_log, (Log{"custom"}));

    m_dispatcher.setEnabled(false);
    m_log.clear();
    m_dispatcher.dispatchCustomEvent("x");
    EXPECT_TRUE(m_log.empty());
}

TEST_F(TouchListenerTest, OtherKindsFiledUnderTouchIDsAreNotCalledAsTouchListeners)
{
    Touches touches(1);
    m_dispatcher.addEventListenerWithFixedPriority(test::recordingListener("__gx_touch_one_by_one", &m_log, "c1"), 1);
    m_dispatcher.addEventListenerWithFixedPriority(test::recordingListener("__gx_touch_all_at_once", &m_log, "c2"),
                                                   1);
    m_dispatcher.addEventListenerWithFixedPriority(oneByOne(&m_log, "a", false), 2);
    EXPECT_EQ(send(Code::BEGAN, touches.all()), (Log{"a.began:t0"}));
}

} // namespace
} // namespace gx
