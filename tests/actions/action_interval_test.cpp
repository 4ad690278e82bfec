// Interval and composite actions: the progress each inner action sees frame by frame, the create forms, copies and
// reverses, and composites that were never properly started.
#include "gx/actions/action_interval.h"

#include "gx/actions/action_manager.h"
#include "gx/actions/speed.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/actions/probe_action.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace gx::test {
namespace {

// Drives actions through a manager of its own, so a test sets the dt of each frame. All probes
// write to one log, which shows the order of events across actions as well as within one.
struct ActionIntervalTest : ::testing::Test
{
    void SetUp() override
    {
        // Nodes need the director; made first, since it takes over the log file a capture installs.
        Director::getInstance();
        m_manager = new ActionManager();
    }
    void TearDown() override
    {
        // The manager lets go first, then the pool gives up the last holds. m_log is a member and
        // outlives both, so what the probes write at their end still has a place to go.
        m_manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    ProbeAction* probe(const char* name, float duration) { return ProbeAction::create(name, duration, &m_log); }
    ProbeInstant* instant(const char* name) { return ProbeInstant::create(name, &m_log); }

    ActionManager* m_manager = nullptr;
    ActionLog m_log;
};

// A row is an action, the dt of each frame and the log it must leave.
struct TimingCase
{
    const char* name;
    // Takes the fixture, because the probes have to be made on its log.
    std::function<Action*(ActionIntervalTest&)> make;
    std::vector<float> frames;
    const char* expected;
    /** The frame (from 1) after which the manager no longer holds the action; 0 when it never finishes. */
    int doneAtFrame;
};

// Probes log what the outer action drives: start, update(progress) and stop, progress rounded to 6 decimals.
TEST_F(ActionIntervalTest, InnerActionsSeeTheProgressOfEachFrame)
{
    using T = ActionIntervalTest;
    // The first step sets the elapsed time to 0.000001 instead of adding its dt, which is where
    // 1e-06 and 0.500001 come from. Sequence 1 s + 1 s: after 1.5 s the elapsed 1.500001 is
    // 0.7500005 of 2 s, past the split at 0.5, so a gets its final 1 and stops, and b sees
    // (0.7500005 - 0.5) / 0.5 = 0.500001. A name with ' marks a copy of a probe.
    const TimingCase cases[] = {
        {"the first step ignores its dt", [](T& t) { return t.probe("p", 1); }, {0.5f, 0.5f, 0.5f},
         "p.start p.update(1e-06) p.update(0.500001) p.update(1) p.stop", 3},
        {"duration 0 is done after one step", [](T& t) { return t.probe("p", 0); }, {0.5f, 0.5f},
         "p.start p.update(1) p.stop", 1},
        {"a negative duration is done at once", [](T& t) { return t.probe("p", -2); }, {0.5f, 0.5f},
         "p.start p.update(0) p.stop", 1},
        {"a NaN duration shows 1 and ends",
         [](T& t) {
             // The NaN is set after creation, so the first step meets it as it is, without the
             // treatment durations get in create.
             ProbeAction* p = t.probe("p", 1);
             p->setDuration(std::numeric_limits<float>::quiet_NaN());
             return p;
         },
         {0.5f, 0.5f}, "p.start p.update(1) p.stop", 1},
        {"a sequence of 1 s + 1 s splits at 0.5",
         [](T& t) { return Sequence::create(t.probe("a", 1), t.probe("b", 1), nullptr); }, {0.0f, 1.5f, 0.5f},
         "a.start a.update(1e-06) a.update(1) a.stop b.start b.update(0.500001) b.update(1) b.stop", 3},
        {"an instant first action runs before the second's first update",
         [](T& t) { return Sequence::create(t.instant("i"), t.probe("b", 1), nullptr); }, {0.0f, 1.0f},
         "i.start i.update(1) i.stop b.start b.update(1e-06) b.update(1) b.stop", 2},
        {"an instant second action runs at the end",
         [](T& t) { return Sequence::create(t.probe("a", 1), t.instant("i"), nullptr); }, {0.0f, 1.0f},
         "a.start a.update(1e-06) a.update(1) a.stop i.start i.update(1) i.stop", 2},
        {"progress going back over the split stops the second action",
         [](T& t) { return ReverseTime::create(Sequence::create(t.probe("a", 1), t.probe("b", 1), nullptr)); },
         {0.0f, 1.0f, 1.0f},
         "a'.start a'.update(1) a'.stop b'.start b'.update(0.999999) b'.update(0) b'.stop a'.start "
         "a'.update(0.999999) a'.update(0) a'.stop",
         3},
        {"a spawn pads the shorter action, which holds its end",
         [](T& t) { return Spawn::create(t.probe("a", 1), t.probe("b", 3), nullptr); }, {0.0f, 1.0f, 1.0f, 1.0f},
         "b.start a.start a.update(1e-06) b.update(0) a.update(1) a.stop b.update(0.333334) b.update(0.666667) "
         "b.update(1) b.stop",
         4},
        {"repeat x3 gives the inner action 1 exactly three times",
         [](T& t) { return Repeat::create(t.probe("p", 1), 3); }, {0.0f, 1.0f, 1.0f, 1.0f},
         "p.start p.update(1e-06) p.update(1) p.stop p.start p.update(0) p.update(1) p.stop p.start p.update(0) "
         "p.update(1) p.stop p.start p.stop p.stop",
         4},
        {"repeat x0 updates an interval action once with 0",
         [](T& t) { return Repeat::create(t.probe("p", 1), 0); }, {0.5f, 0.5f}, "p.start p.update(0) p.stop", 1},
        {"repeat x0 never updates an instant action", [](T& t) { return Repeat::create(t.instant("i"), 0); },
         {0.5f}, "i.start i.stop", 1},
        {"repeat of an instant action runs it every time in one step",
         [](T& t) { return Repeat::create(t.instant("i"), 3); }, {0.5f, 0.5f},
         "i.start i.update(1) i.stop i.start i.update(1) i.stop i.start i.update(1) i.stop i.start i.stop", 1},
        {"repeat forever carries the overshoot into the next cycle",
         [](T& t) { return RepeatForever::create(t.probe("p", 1)); }, {0.0f, 1.199999f},
         "p.start p.update(1e-06) p.update(1) p.start p.update(1e-06) p.update(0.200001)", 0},
        {"repeat forever inside a spawn is started, never updated",
         [](T& t) { return Spawn::create(RepeatForever::create(t.probe("p", 1)), DelayTime::create(1), nullptr); },
         {0.0f, 1.0f}, "p.start", 2},
        {"reverse time runs a copy backwards",
         [](T& t) { return ReverseTime::create(t.probe("p", 1)); }, {0.5f, 0.5f, 0.5f},
         "p'.start p'.update(0.999999) p'.update(0.499999) p'.update(0) p'.stop", 3},
        {"speed 2 runs twice as fast",
         [](T& t) { return Speed::create(t.probe("p", 1), 2); }, {0.25f, 0.25f, 0.25f},
         "p.start p.update(1e-06) p.update(0.500001) p.update(1) p.stop", 3},
        {"speed 0 holds the first tick", [](T& t) { return Speed::create(t.probe("p", 1), 0); }, {1.0f, 1.0f, 1.0f},
         "p.start p.update(1e-06) p.update(1e-06) p.update(1e-06)", 0},
        {"a delay is done after its duration", [](T&) { return DelayTime::create(1); }, {0.5f, 0.5f, 0.5f}, "", 3},
    };

    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A node of its own for each row, so the count asked of the manager below is about this
        // action alone.
        Node* node = Node::create();
        Action* action = c.make(*this);
        ASSERT_NE(nullptr, action);
        m_manager->addAction(action, node, false);
        // 0 stands for "never finished", the same meaning it has in doneAtFrame.
        int doneAt = 0;
        for (size_t frame = 0; frame < c.frames.size(); ++frame) {
            m_manager->update(c.frames[frame]);
            // Keeps the first frame at which the action is gone. The loop goes on through the
            // remaining frames, so an action still driven after its end would add to the log and
            // fail the row.
            if (doneAt == 0 && m_manager->getNumberOfRunningActionsInTarget(node) == 0)
                doneAt = static_cast<int>(frame) + 1;
        }
        EXPECT_EQ(c.expected, joined(m_log));
        EXPECT_EQ(c.doneAtFrame, doneAt);
        // Rows that never finish, such as the endless repeat, are still in the manager here and
        // would run on into the next row.
        m_manager->removeAllActionsFromTarget(node);
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Comes last, because probes may still log while the two lines above stop and destroy
        // them.
        m_log.clear();
    }
}

TEST_F(ActionIntervalTest, DurationsAndSplitsFollowTheirParts)
{
    // The smallest duration is 0.000001, which keeps the division by the duration defined.
    EXPECT_FLOAT_EQ(0.000001f, probe("p", 0)->getDuration());
    // The replacement goes by size, not sign: a negative value closer to 0 than 0.000001 becomes
    // 0.000001 as well, while -2 below is kept.
    EXPECT_FLOAT_EQ(0.000001f, probe("p", -0.0000005f)->getDuration());
    EXPECT_FLOAT_EQ(-2.0f, probe("p", -2)->getDuration());
    // A sequence adds its parts up, 1 + 1 = 2. A spawn takes the longest, 3 of 1 and 3.
    EXPECT_FLOAT_EQ(2.0f, Sequence::create(probe("a", 1), probe("b", 1), nullptr)->getDuration());
    EXPECT_FLOAT_EQ(3.0f, Spawn::create(probe("a", 1), probe("b", 3), nullptr)->getDuration());
    EXPECT_FLOAT_EQ(3.0f, Repeat::create(probe("a", 1), 3)->getDuration());
    // 0 * 1 s is 0, which is then replaced by the smallest duration.
    EXPECT_FLOAT_EQ(0.000001f, Repeat::create(probe("a", 1), 0)->getDuration());
    // A real 0 here, not 0.000001, which the comparison would tell apart. It is also why a spawn
    // can start an endless repeat but not keep it running.
    EXPECT_FLOAT_EQ(0.0f, RepeatForever::create(probe("a", 1))->getDuration());

    ActionInterval* plain = probe("p", 1);
    // An interval action without an amplitude ignores the value, and the getter goes on giving 0.
    plain->setAmplitudeRate(5);
    EXPECT_FLOAT_EQ(0.0f, plain->getAmplitudeRate());
}

TEST_F(ActionIntervalTest, ListsFoldFromTheLeftAndOneActionGetsAFiller)
{
    // The filler takes no time, so the duration stays that of the single action.
    Sequence* one = Sequence::create(probe("a", 1), nullptr);
    ASSERT_NE(nullptr, one);
    EXPECT_FLOAT_EQ(1.0f, one->getDuration());
    // Null ends the argument list. Here it comes first, so the list is empty and the probe after
    // it is never looked at.
    EXPECT_EQ(nullptr, Sequence::create(nullptr, probe("a", 1), nullptr));
    EXPECT_EQ(nullptr, Sequence::create(Vector<FiniteTimeAction*>()));
    EXPECT_EQ(nullptr, Spawn::create(Vector<FiniteTimeAction*>()));

    // ((a, b), c) splits at 2/3 with a 1 s last action: the 0.7 frame belongs to c.
    Vector<FiniteTimeAction*> three;
    for (const char* name : {"a", "b", "c"})
        three.pushBack(probe(name, 1));
    Sequence* folded = Sequence::create(three);
    ASSERT_NE(nullptr, folded);
    EXPECT_FLOAT_EQ(3.0f, folded->getDuration());
    Node* node = Node::create();
    m_manager->addAction(folded, node, false);
    m_manager->update(0);
    // The elapsed 2.100001 is 0.7000003 of 3 s. Less 2/3 and divided by 1/3, that is 0.100001 for
    // c. The jump passes over b completely, yet b must still be started, brought to 1 and stopped
    // before c begins.
    m_manager->update(2.1f);
    EXPECT_EQ("a.start a.update(1e-06) a.update(1) a.stop b.start b.update(1) b.stop c.start c.update(0.100001)",
              joined(m_log));

    Vector<FiniteTimeAction*> single;
    single.pushBack(probe("s", 2));
    Spawn* spawn = Spawn::create(single);
    ASSERT_NE(nullptr, spawn);
    // The filler is padded to the length of the single action, so the duration stays 2.
    EXPECT_FLOAT_EQ(2.0f, spawn->getDuration());
}

TEST_F(ActionIntervalTest, CopiesAndReversesBuildTheSameShape)
{
    LogCapture capture;
    // The second action's reverse is asked first, and comes first.
    Sequence* reversed = Sequence::create(probe("a", 1), probe("b", 2), nullptr)->reverse();
    ASSERT_NE(nullptr, reversed);
    // Each probe logs when its reverse is asked for, so the log shows the order of the calls, not
    // just the result.
    EXPECT_EQ("b.reverse a.reverse", joined(m_log));
    m_log.clear();
    Spawn* spawnReversed = Spawn::create(probe("a", 1), probe("b", 1), nullptr)->reverse();
    ASSERT_NE(nullptr, spawnReversed);
    EXPECT_EQ("a.reverse b.reverse", joined(m_log));
    m_log.clear();

    Node* node = Node::create();
    m_manager->addAction(reversed, node, false);
    m_manager->update(0);
    // A first frame touches only the first part of a sequence, so two entries are all there can
    // be. An ASSERT, because both are indexed next.
    ASSERT_EQ(2u, m_log.size());
    EXPECT_EQ("b~.start", m_log[0]);
    // rfind from position 0 can match only at the start, which makes this a prefix test. The
    // progress itself, 0.000001 / 3 divided by the 2/3 share of b, about 5e-07, isn't pinned.
    EXPECT_EQ(0u, m_log[1].rfind("b~.update(", 0));
    m_log.clear();

    // An inner action without a reverse makes every composite's reverse null.
    ProbeAction* oneWay = probe("x", 1);
    // From here on the probe's reverse is null. It goes into four composites, whose other parts do
    // have a reverse.
    oneWay->reversible = false;
    EXPECT_EQ(nullptr, Sequence::create(oneWay, probe("b", 1), nullptr)->reverse());
    EXPECT_EQ(nullptr, Spawn::create(oneWay, probe("b", 1), nullptr)->reverse());
    EXPECT_EQ(nullptr, Repeat::create(oneWay, 2)->reverse());
    EXPECT_EQ(nullptr, RepeatForever::create(oneWay)->reverse());
    const std::string logged = capture.text();
    // The log lines show where the null comes from: reverse passes the missing inner reverse to
    // the composite's own init, which refuses it.
    EXPECT_NE(std::string::npos, logged.find("Sequence::initWithTwoActions error: action is nullptr!!"));
    EXPECT_NE(std::string::npos, logged.find("Spawn::initWithTwoActions error: action is nullptr!"));
    EXPECT_NE(std::string::npos, logged.find("RepeatForever::initWithAction error:action is nullptr!"));

    // ReverseTime's reverse runs the held action forwards; clones keep counts and durations.
    ActionInterval* forwards = ReverseTime::create(probe("p", 1))->reverse();
    ASSERT_NE(nullptr, forwards);
    EXPECT_FLOAT_EQ(1.0f, forwards->getDuration());
    Repeat* repeatCopy = Repeat::create(probe("p", 1), 4)->clone();
    ASSERT_NE(nullptr, repeatCopy);
    // 4 * 1 s, so the copy kept the count as well as the inner duration.
    EXPECT_FLOAT_EQ(4.0f, repeatCopy->getDuration());
    EXPECT_NE(nullptr, dynamic_cast<ProbeAction*>(repeatCopy->getInnerAction()));
    EXPECT_FLOAT_EQ(3.0f, DelayTime::create(3)->reverse()->getDuration());
    Clonable* asClonable = DelayTime::create(3);
    EXPECT_NE(nullptr, dynamic_cast<DelayTime*>(asClonable->clone())) << "the Clonable side reaches the same copy";
}

TEST_F(ActionIntervalTest, RefusedOrBareCompositesStayInertWhenDriven)
{
    LogCapture capture;
    Node* node = Node::create();

    Sequence* sequence = Sequence::create(probe("a", 1), probe("b", 1), nullptr);
    // The refusal leaves a fully built composite unstarted. The step and update further down must
    // then reach neither of its parts.
    sequence->startWithTarget(nullptr);
    Spawn* spawn = Spawn::create(probe("c", 1), probe("d", 1), nullptr);
    spawn->startWithTarget(nullptr);
    // Made with new and never initialised, so they hold no inner action. They aren't in the pool
    // either, and the test has to release each one.
    std::vector<ActionInterval*> bare = {new Sequence(), new Spawn(), new Repeat(), new RepeatForever(),
                                         new ReverseTime()};
    // Kept apart from the list because Speed isn't an ActionInterval.
    Speed* bareSpeed = new Speed();

    for (ActionInterval* action : bare)
        action->startWithTarget(node);
    bareSpeed->startWithTarget(node);
    // The casts give both elements one type, which a braced list in a range-for needs.
    for (ActionInterval* action : {static_cast<ActionInterval*>(sequence), static_cast<ActionInterval*>(spawn)}) {
        action->step(0.5f);
        action->update(0.5f);
    }
    // Their start was refused for the lack of inner actions. Each later call has to notice that
    // again for itself, stop included.
    for (ActionInterval* action : bare) {
        action->step(0.5f);
        action->update(0.5f);
        action->stop();
    }
    bareSpeed->step(0.5f);
    // A manager removes an action only once it is done. One with nothing to run has to report
    // that, or it would stay there for good.
    EXPECT_TRUE(bareSpeed->isDone()) << "a bare speed action must not run forever";
    EXPECT_EQ("", joined(m_log)) << "no inner action was started or updated";
    EXPECT_EQ(nullptr, bareSpeed->clone());

    const std::string logged = capture.text();
    // "(nil)" is how glibc prints a null pointer, so the last text depends on the C library.
    for (const char* line :
         {"Sequence::startWithTarget error: target is nullptr!", "Spawn::startWithTarget error: target is nullptr!",
          "Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!",
          "Spawn::startWithTarget error: _one or _two is nullptr!",
          "_innerAction((nil)) is nullptr!"})
        EXPECT_NE(std::string::npos, logged.find(line)) << line;

    for (ActionInterval* action : bare)
        action->release();
    bareSpeed->release();

    // Null inputs give null, with their log lines where they have them.
    capture.restart();
    EXPECT_EQ(nullptr, Repeat::create(nullptr, 3));
    EXPECT_EQ(nullptr, RepeatForever::create(nullptr));
    EXPECT_EQ(nullptr, ReverseTime::create(nullptr));
    EXPECT_EQ(nullptr, Speed::create(nullptr, 1));
    // The two-action forms are tried with null in either place: second for the sequence, first for
    // the spawn.
    EXPECT_EQ(nullptr, Sequence::createWithTwoActions(probe("a", 1), nullptr));
    EXPECT_EQ(nullptr, Spawn::createWithTwoActions(nullptr, probe("a", 1)));
    ReverseTime* held = ReverseTime::create(probe("a", 1));
    // Initialising a working action again with null must report failure through the return value,
    // besides the log line checked below.
    EXPECT_FALSE(held->initWithAction(nullptr));
    EXPECT_NE(std::string::npos, capture.text().find("Speed::initWithAction error: action is nullptr!"));
    EXPECT_NE(std::string::npos,
              capture.text().find("ReverseTime::initWithAction error: action is null or action equal to _other"));
}

} // namespace
} // namespace gx::test
