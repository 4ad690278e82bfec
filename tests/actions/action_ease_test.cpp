// Ease actions: the class and parameter each reverse and clone gives, the eased progress the inner action sees,
// durations taken at creation and the refusals of missing targets and inner actions.
#include "gx/actions/action_ease.h"

#include "gx/actions/action_manager.h"
#include "gx/actions/property_actions.h"
#include "gx/actions/tween_function.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/actions/probe_action.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace gx::test {
namespace {

// One row of the table that both table-driven tests walk. make wraps a given inner action, and the
// other fields hold what the result is checked against.
struct EaseCase
{
    std::function<ActionEase*(ActionInterval*)> make;
    // std::type_index is used because std::type_info can't be copied into a row. Comparing with
    // typeid of the dereferenced pointer then gives the class actually built, although make
    // returns only the base pointer.
    std::type_index type;
    std::type_index reverseType;
    // The expected progress comes from calling the tween function itself, so a row pins which
    // function a class uses, not the shape of its curve.
    std::function<float(float)> curve;
};

// Makes a row for a class whose create takes the inner action alone. T appears in no parameter and
// has to be named at the call. reverseType is passed in because it can't be derived from T: some
// families swap In and Out, others reverse to their own class.
template <class T>
EaseCase plain(std::type_index reverseType, float (*curve)(float))
{
    return {[](ActionInterval* a) -> ActionEase* { return T::create(a); }, typeid(T), reverseType, curve};
}

// Builds the table anew on each call. No action exists until a row's make is called, so building
// the table touches neither the director nor the pool.
std::vector<EaseCase> plainCases()
{
    namespace tf = tweenfunc;
    // The last six rows carry a parameter, and each repeats the same number in make and in curve:
    // rate 2 for the rate actions, period 0.4 for the elastic ones. Change both together, and mind
    // that the reverse test expects 0.5 from the rate of 2.
    return {
        plain<EaseExponentialIn>(typeid(EaseExponentialOut), tf::expoEaseIn),
        plain<EaseExponentialOut>(typeid(EaseExponentialIn), tf::expoEaseOut),
        plain<EaseExponentialInOut>(typeid(EaseExponentialInOut), tf::expoEaseInOut),
        plain<EaseSineIn>(typeid(EaseSineOut), tf::sineEaseIn),
        plain<EaseSineOut>(typeid(EaseSineIn), tf::sineEaseOut),
        plain<EaseSineInOut>(typeid(EaseSineInOut), tf::sineEaseInOut),
        plain<EaseBounceIn>(typeid(EaseBounceOut), tf::bounceEaseIn),
        plain<EaseBounceOut>(typeid(EaseBounceIn), tf::bounceEaseOut),
        plain<EaseBounceInOut>(typeid(EaseBounceInOut), tf::bounceEaseInOut),
        plain<EaseBackIn>(typeid(EaseBackOut), tf::backEaseIn),
        plain<EaseBackOut>(typeid(EaseBackIn), tf::backEaseOut),
        plain<EaseBackInOut>(typeid(EaseBackInOut), tf::backEaseInOut),
        plain<EaseQuadraticActionIn>(typeid(EaseQuadraticActionIn), tf::quadEaseIn),
        plain<EaseQuadraticActionOut>(typeid(EaseQuadraticActionOut), tf::quadEaseOut),
        plain<EaseQuadraticActionInOut>(typeid(EaseQuadraticActionInOut), tf::quadEaseInOut),
        plain<EaseCubicActionIn>(typeid(EaseCubicActionIn), tf::cubicEaseIn),
        plain<EaseCubicActionOut>(typeid(EaseCubicActionOut), tf::cubicEaseOut),
        plain<EaseCubicActionInOut>(typeid(EaseCubicActionInOut), tf::cubicEaseInOut),
        plain<EaseQuarticActionIn>(typeid(EaseQuarticActionIn), tf::quartEaseIn),
        plain<EaseQuarticActionOut>(typeid(EaseQuarticActionOut), tf::quartEaseOut),
        plain<EaseQuarticActionInOut>(typeid(EaseQuarticActionInOut), tf::quartEaseInOut),
        plain<EaseQuinticActionIn>(typeid(EaseQuinticActionIn), tf::quintEaseIn),
        plain<EaseQuinticActionOut>(typeid(EaseQuinticActionOut), tf::quintEaseOut),
        plain<EaseQuinticActionInOut>(typeid(EaseQuinticActionInOut), tf::quintEaseInOut),
        plain<EaseCircleActionIn>(typeid(EaseCircleActionIn), tf::circEaseIn),
        plain<EaseCircleActionOut>(typeid(EaseCircleActionOut), tf::circEaseOut),
        plain<EaseCircleActionInOut>(typeid(EaseCircleActionInOut), tf::circEaseInOut),
        {[](ActionInterval* a) -> ActionEase* { return EaseIn::create(a, 2); }, typeid(EaseIn), typeid(EaseIn),
         [](float t) { return tweenfunc::rateEaseIn(t, 2); }},
        {[](ActionInterval* a) -> ActionEase* { return EaseOut::create(a, 2); }, typeid(EaseOut), typeid(EaseOut),
         [](float t) { return tweenfunc::rateEaseOut(t, 2); }},
        {[](ActionInterval* a) -> ActionEase* { return EaseInOut::create(a, 2); }, typeid(EaseInOut),
         typeid(EaseInOut), [](float t) { return tweenfunc::rateEaseInOut(t, 2); }},
        {[](ActionInterval* a) -> ActionEase* { return EaseElasticIn::create(a, 0.4f); }, typeid(EaseElasticIn),
         typeid(EaseElasticOut), [](float t) { return tweenfunc::elasticEaseIn(t, 0.4f); }},
        {[](ActionInterval* a) -> ActionEase* { return EaseElasticOut::create(a, 0.4f); }, typeid(EaseElasticOut),
         typeid(EaseElasticIn), [](float t) { return tweenfunc::elasticEaseOut(t, 0.4f); }},
        {[](ActionInterval* a) -> ActionEase* { return EaseElasticInOut::create(a, 0.4f); },
         typeid(EaseElasticInOut), typeid(EaseElasticInOut),
         [](float t) { return tweenfunc::elasticEaseInOut(t, 0.4f); }},
    };
}

struct ActionEaseTest : ::testing::Test
{
    // The director has to exist before a test makes its first node. It also comes before any
    // LogCapture, since creating it takes over the log file.
    void SetUp() override { Director::getInstance(); }
    // Objects from create() stay in the autorelease pool until it is cleared, so clearing here
    // keeps one test's actions out of the next.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Reads the one parameter an ease may have, a rate or a period, through the base pointer, so that
// the tests can compare any two eases in one line.
float rateOf(ActionEase* ease)
{
    if (auto* rate = dynamic_cast<EaseRateAction*>(ease))
        return rate->getRate();
    if (auto* elastic = dynamic_cast<EaseElastic*>(ease))
        return elastic->getPeriod();
    // Plain eases have no parameter. Returning 0 makes the comparison of a plain ease with its
    // reverse or clone hold trivially, 0 against 0.
    return 0.0f;
}

// Reverse: the partner class around the inner reverse, rate 1/rate, period kept. Clone: same class, deep copy.
TEST_F(ActionEaseTest, ReverseAndCloneGiveThePartnerClassAndParameter)
{
    for (const EaseCase& c : plainCases()) {
        SCOPED_TRACE(c.type.name());
        MoveBy* move = MoveBy::create(1, Vec2(100, 0));
        ActionEase* ease = c.make(move);
        // An ASSERT, because the next lines dereference the pointer. It leaves the whole test, not
        // just this row.
        ASSERT_NE(nullptr, ease);
        EXPECT_EQ(c.type, std::type_index(typeid(*ease)));
        EXPECT_EQ(move, ease->getInnerAction()) << "the very object given";

        // dynamic_cast of a null pointer is null, so the ASSERT below catches both a missing
        // reverse and one that isn't an ease.
        ActionEase* reversed = dynamic_cast<ActionEase*>(ease->reverse());
        ASSERT_NE(nullptr, reversed);
        EXPECT_EQ(c.reverseType, std::type_index(typeid(*reversed)));
        // All rate rows are made with rate 2, so their reverse must have 1/2 = 0.5. Elastic rows
        // keep 0.4.
        if (dynamic_cast<EaseRateAction*>(ease))
            EXPECT_FLOAT_EQ(0.5f, rateOf(reversed));
        else
            EXPECT_FLOAT_EQ(rateOf(ease), rateOf(reversed));
        Node* node = Node::create();
        // Drives the inner action directly, past the ease. At progress 1 no curve is involved, and
        // a node starting at the origin must land on the exact opposite of (100, 0).
        reversed->getInnerAction()->startWithTarget(node);
        reversed->getInnerAction()->update(1);
        EXPECT_EQ(Vec2(-100, 0), node->getPosition()) << "around the reversed move";

        ActionEase* copy = dynamic_cast<ActionEase*>(ease->clone());
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(c.type, std::type_index(typeid(*copy)));
        // A shared inner action would let the copy and the original disturb each other's running
        // state, so the clone must hold an object of its own.
        EXPECT_NE(move, copy->getInnerAction());
        EXPECT_FLOAT_EQ(rateOf(ease), rateOf(copy));

        // An inner action without a reverse gives no reverse.
        EXPECT_EQ(nullptr, c.make(MoveTo::create(1, Vec2()))->reverse());
    }
    // Two reverses give 1 / (1 / 2) = 2, the rate at the start. The move can be zero because only
    // the rate is read.
    EaseIn* twice = dynamic_cast<EaseIn*>(EaseIn::create(MoveBy::create(1, Vec2()), 2)->reverse()->reverse());
    ASSERT_NE(nullptr, twice);
    EXPECT_FLOAT_EQ(2.0f, twice->getRate());
}

// The inner action sees the curve of its progress, through update only.
TEST_F(ActionEaseTest, InnerActionSeesTheEasedProgress)
{
    for (const EaseCase& c : plainCases()) {
        SCOPED_TRACE(c.type.name());
        ActionLog log;
        ProbeAction* probe = ProbeAction::create("p", 2, &log);
        ActionEase* ease = c.make(probe);
        Node* node = Node::create();
        ease->startWithTarget(node);
        // Calls update directly instead of step, so the ease receives exactly these progress
        // values with no clock in between.
        for (float t : {0.3f, 0.5f, 1.0f})
            ease->update(t);
        ease->stop();
        // The expected values go through formatProgress, so they are compared at the log's
        // rounding and not at full float precision.
        EXPECT_EQ("p.start p.update(" + formatProgress(c.curve(0.3f)) + ") p.update(" +
                      formatProgress(c.curve(0.5f)) + ") p.update(" + formatProgress(c.curve(1.0f)) + ") p.stop",
                  joined(log));
        // Stepping the inner action would run it on its own clock and bypass the curve.
        EXPECT_EQ(0, probe->steps);
        // The probes log their end into this iteration's log.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(ActionEaseTest, BezierValuesCloneAsTheyAreAndReverseBackwards)
{
    EaseBezierAction* ease = EaseBezierAction::create(MoveBy::create(1, Vec2(100, 0)));
    // create takes only the inner action and the four curve values are set afterwards, so the
    // clone has to copy them separately.
    ease->setBezierParamer(0, 0.5f, 1, 1);
    // Runs an action halfway on a new node at the origin, so the returned x is the eased progress
    // times the length of the move.
    auto values = [](EaseBezierAction* action) {
        Node* node = Node::create();
        action->startWithTarget(node);
        action->update(0.5f);
        return node->getPosition().x;
    };
    // With the cubic Bezier weights 1/8, 3/8, 3/8, 1/8 at 0.5, the values 0, 0.5, 1, 1 give 0.1875
    // + 0.375 + 0.125 = 0.6875, so x is 68.75.
    EXPECT_FLOAT_EQ(tweenfunc::bezierValueAt(0, 0.5f, 1, 1, 0.5f) * 100, values(ease));
    EXPECT_FLOAT_EQ(tweenfunc::bezierValueAt(0, 0.5f, 1, 1, 0.5f) * 100, values(ease->clone()));
    // The reverse takes the four values in opposite order and wraps the reversed move, hence the
    // factor -100.
    EXPECT_FLOAT_EQ(tweenfunc::bezierValueAt(1, 1, 0.5f, 0, 0.5f) * -100, values(ease->reverse()));
}

TEST_F(ActionEaseTest, ExponentialInStopsAMoveShortOfItsEnd)
{
    // A manager of its own lets the test choose each dt. It comes from new, so the test holds the
    // reference and releases it at the end.
    ActionManager* manager = new ActionManager();
    Node* node = Node::create();
    manager->addAction(EaseExponentialIn::create(MoveBy::create(1, Vec2(1000, 0))), node, false);
    // An interval action ignores the dt of its first step. This update uses that step up, and the
    // next one, of 1 s, completes the move.
    manager->update(0);
    manager->update(1);
    // The exponential-in curve gives 0.999 at progress 1, so a move of 1000 ends at 999. Code that
    // needs the exact end position can't rely on this ease to reach it.
    EXPECT_FLOAT_EQ(999.0f, node->getPosition().x);
    manager->release();
}

TEST_F(ActionEaseTest, DurationIsTakenAtCreation)
{
    MoveBy* move = MoveBy::create(2, Vec2(1, 0));
    EaseSineIn* ease = EaseSineIn::create(move);
    // The ease copied the duration of 2 when it was created, so a later change to the inner action
    // doesn't reach it.
    move->setDuration(5);
    EXPECT_FLOAT_EQ(2.0f, ease->getDuration());
    // A zero duration is replaced by 0.000001, and the ease takes over the replaced value.
    EXPECT_FLOAT_EQ(0.000001f, EaseSineIn::create(MoveBy::create(0, Vec2()))->getDuration());
}

TEST_F(ActionEaseTest, BasesAndBadInput)
{
    EXPECT_EQ(nullptr, EaseSineIn::create(nullptr));
    EXPECT_EQ(nullptr, EaseIn::create(nullptr, 2));
    EXPECT_EQ(nullptr, EaseElasticIn::create(nullptr));
    // Without a period argument the elastic eases use 0.3.
    EXPECT_FLOAT_EQ(0.3f, EaseElasticOut::create(MoveBy::create(1, Vec2()))->getPeriod());

    // A bare rate action runs linearly and has no copy and no reverse.
    ActionLog log;
    // Rate 3 must have no effect here: 0.25 goes in and the probe sees 0.25, since the bare class
    // applies no curve.
    EaseRateAction* rate = EaseRateAction::create(ProbeAction::create("p", 1, &log), 3);
    ASSERT_NE(nullptr, rate);
    Node* node = Node::create();
    rate->startWithTarget(node);
    rate->update(0.25f);
    EXPECT_EQ("p.start p.update(0.25)", joined(log));
    EXPECT_EQ(nullptr, rate->clone());
    EXPECT_EQ(nullptr, rate->reverse());

    // No target: logged, nothing started; the update that may follow reaches no node.
    LogCapture capture;
    // Removes the entries of the first probe, so that the empty log expected below speaks for the
    // second one alone.
    log.clear();
    EaseSineIn* ease = EaseSineIn::create(ProbeAction::create("q", 1, &log));
    ease->startWithTarget(nullptr);
    EXPECT_NE(std::string::npos, capture.text().find("ActionEase::startWithTarget error: target or _inner is nullptr!"));
    EXPECT_EQ("", joined(log));
    // The probes write to the local log, which is gone by the time TearDown runs, so they have to
    // be destroyed here.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx::test
