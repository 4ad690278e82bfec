// Key frames and timelines: every kind's value on enter and while tweening, easing with too few parameters,
// clones, the guarded inner-action setters, playable acts, and the timeline's jump and step over recorded frames.
#include "gx/studio/timeline/node_timeline.h"

#include "gx/actions/tween_function.h"
#include "gx/studio/timeline/action_timeline.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/component.h"
#include "tests/studio/timeline_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace gx {
namespace {

using namespace studio::timeline;
using test::ProbeNode;
using test::RecordingFrame;

class TimelineFrameTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

struct KindCase
{
    const char* name;
    // Makes the key frame (a) and the next one (b) of one kind.
    std::function<std::pair<Frame*, Frame*>()> make;
    std::function<std::vector<float>(ProbeNode*)> read;
    std::vector<float> afterEnter;
    float percent;
    std::vector<float> afterApply;
};

template <typename T, typename Set>
std::pair<Frame*, Frame*> pairOf(Set set, bool tween = true, int tweenType = 0, std::vector<float> params = {})
{
    T* a = T::create();
    T* b = T::create();
    set(a, b);
    a->setTween(tween);
    a->setTweenType(tweenType);
    a->setEasingParams(params);
    return {a, b};
}

auto rotation(float from, float to, bool tween = true, int type = 0, std::vector<float> params = {})
{
    return [=] {
        return pairOf<RotationFrame>(
            [&](RotationFrame* a, RotationFrame* b) {
                a->setRotation(from);
                b->setRotation(to);
            },
            tween, type, params);
    };
}

std::vector<float> rotationOf(ProbeNode* n)
{
    return {n->getRotation()};
}

using Values = std::vector<float>;

// What each kind changes on the node.
Values visibleOf(ProbeNode* n) { return {float(n->isVisible())}; }
Values skewOf(ProbeNode* n) { return {n->getSkewX(), n->getSkewY()}; }
Values rotationSkewOf(ProbeNode* n) { return {n->getRotationSkewX(), n->getRotationSkewY()}; }
Values positionOf(ProbeNode* n) { return {n->getPosition().x, n->getPosition().y}; }
Values scaleOf(ProbeNode* n) { return {n->getScaleX(), n->getScaleY()}; }
Values anchorOf(ProbeNode* n) { return {n->getAnchorPoint().x, n->getAnchorPoint().y}; }
Values colourOf(ProbeNode* n) { return {float(n->getColor().r), float(n->getColor().g), float(n->getColor().b)}; }
Values opacityOf(ProbeNode* n) { return {float(n->getOpacity())}; }
Values zOrderOf(ProbeNode* n) { return {float(n->getLocalZOrder())}; }
Values blendOf(ProbeNode* n) { return {float(n->getBlendFunc().src), float(n->getBlendFunc().dst)}; }
Values playsOf(ProbeNode* n) { return {float(n->plays.size())}; }

// The key frame and the next one of each kind.
std::pair<Frame*, Frame*> visibles()
{
    return pairOf<VisibleFrame>([](VisibleFrame* a, VisibleFrame*) { a->setVisible(false); });
}
template <typename T>
std::pair<Frame*, Frame*> skews()
{
    return pairOf<T>([](T* a, T* b) {
        a->setSkewX(10);
        a->setSkewY(20);
        b->setSkewX(30);
        b->setSkewY(40);
    });
}
std::pair<Frame*, Frame*> positions()
{
    return pairOf<PositionFrame>([](PositionFrame* a, PositionFrame* b) {
        a->setPosition(Vec2(0, 0));
        b->setPosition(Vec2(10, 20));
    });
}
std::pair<Frame*, Frame*> scales()
{
    return pairOf<ScaleFrame>([](ScaleFrame* a, ScaleFrame* b) {
        a->setScaleX(1);
        a->setScaleY(2);
        b->setScale(4);
    });
}
std::pair<Frame*, Frame*> anchorsFromTheDefault()
{
    return pairOf<AnchorPointFrame>([](AnchorPointFrame*, AnchorPointFrame* b) { b->setAnchorPoint(Vec2(1, 0)); });
}
std::pair<Frame*, Frame*> colours()
{
    return pairOf<ColorFrame>([](ColorFrame* a, ColorFrame* b) {
        a->setColor(Color3B(255, 0, 0));
        b->setColor(Color3B(0, 0, 255));
    });
}
std::pair<Frame*, Frame*> alphas()
{
    return pairOf<AlphaFrame>([](AlphaFrame* a, AlphaFrame* b) {
        a->setAlpha(200);
        b->setAlpha(100);
    });
}
std::pair<Frame*, Frame*> zOrders()
{
    return pairOf<ZOrderFrame>([](ZOrderFrame* a, ZOrderFrame* b) {
        a->setZOrder(3);
        b->setZOrder(9);
    });
}
std::pair<Frame*, Frame*> additiveBlends()
{
    return pairOf<BlendFuncFrame>([](BlendFuncFrame* a, BlendFuncFrame*) { a->setBlendFunc(BlendFunc::ADDITIVE); });
}
auto playables(const char* act)
{
    return [act] { return pairOf<PlayableFrame>([act](PlayableFrame* a, PlayableFrame*) { a->setPlayableAct(act); }); };
}

TEST_F(TimelineFrameTest, EveryKindSetsItsValueOnEnterAndTweensTowardsTheNext)
{
    const Values eightParams{0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1};
    const float bezierHalf = tweenfunc::tweenTo(0.5f, -1, eightParams.data());
    const float sineInHalf = tweenfunc::tweenTo(0.5f, 1, nullptr);
    const float additive[] = {float(BlendFunc::ADDITIVE.src), float(BlendFunc::ADDITIVE.dst)};
    const KindCase cases[] = {
        // kind, frames, what is read, after onEnter, percent, after apply
        {"visible", visibles, visibleOf, {0}, 0.5f, {0}},
        {"rotation linear", rotation(10, 30), rotationOf, {10}, 0.5f, {20}},
        {"rotation tween off", rotation(10, 30, false), rotationOf, {10}, 0.5f, {10}},
        {"rotation type 10000 is raw", rotation(10, 30, true, 10000), rotationOf, {10}, 0.25f, {15}},
        {"rotation sine in", rotation(10, 30, true, 1), rotationOf, {10}, 0.5f, {10 + 20 * sineInHalf}},
        {"rotation custom, 8 params", rotation(10, 30, true, -1, eightParams), rotationOf, {10}, 0.5f,
         {10 + 20 * bezierHalf}},
        {"rotation custom, 4 params is raw", rotation(10, 30, true, -1, {0, 0, 1, 1}), rotationOf, {10}, 0.5f, {20}},
        {"rotation custom, no params is raw", rotation(10, 30, true, -1), rotationOf, {10}, 0.5f, {20}},
        {"skew", skews<SkewFrame>, skewOf, {10, 20}, 0.5f, {20, 30}},
        {"rotation skew", skews<RotationSkewFrame>, rotationSkewOf, {10, 20}, 0.5f, {20, 30}},
        {"position", positions, positionOf, {0, 0}, 0.5f, {5, 10}},
        {"scale", scales, scaleOf, {1, 2}, 0.5f, {2.5f, 3}},
        {"anchor point, never set", anchorsFromTheDefault, anchorOf, {0.5f, 0.5f}, 0.5f, {0.75f, 0.25f}},
        {"colour, 127.5 narrows to 127", colours, colourOf, {255, 0, 0}, 0.5f, {127, 0, 127}},
        {"alpha", alphas, opacityOf, {200}, 0.5f, {150}},
        {"z-order", zOrders, zOrderOf, {3}, 0.5f, {3}},
        {"blend function", additiveBlends, blendOf, {additive[0], additive[1]}, 0.5f, {additive[0], additive[1]}},
        {"playable start", playables("start"), playsOf, {1}, 0.5f, {1}},
        {"playable Start (case differs)", playables("Start"), playsOf, {0}, 0.5f, {0}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeNode* node = ProbeNode::create();
        auto frames = c.make();
        frames.first->setNode(node);
        frames.first->onEnter(frames.second, 0);
        EXPECT_EQ(c.afterEnter, c.read(node));
        frames.first->apply(c.percent);
        const std::vector<float> applied = c.read(node);
        ASSERT_EQ(c.afterApply.size(), applied.size());
        for (size_t i = 0; i < applied.size(); ++i)
            EXPECT_NEAR(c.afterApply[i], applied[i], 1e-4f) << "value " << i;
    }
}

TEST_F(TimelineFrameTest, AlphaAppliesEveryTimeWhileAStillRotationCallsNothing)
{
    ProbeNode* node = ProbeNode::create();
    auto rotations = rotation(10, 10)();
    rotations.first->setNode(node);
    rotations.first->onEnter(rotations.second, 0);
    const int afterEnter = node->rotationCalls;
    rotations.first->apply(0.3f);
    rotations.first->apply(0.6f);
    EXPECT_EQ(afterEnter, node->rotationCalls);

    AlphaFrame* alpha = AlphaFrame::create();
    alpha->setAlpha(80);
    alpha->setNode(node);
    alpha->onEnter(alpha, 0);
    const int opacityAfterEnter = node->opacityCalls;
    alpha->apply(0.3f);
    alpha->apply(0.6f);
    EXPECT_EQ(opacityAfterEnter + 2, node->opacityCalls);
    EXPECT_EQ(80, node->getOpacity());
}

TEST_F(TimelineFrameTest, PlayableFrameReachesTheComponentWhenTheNodeIsNotPlayable)
{
    struct PlayableComponent : Component, PlayableProtocol
    {
        void start() override { ++starts; }
        void stop() override { ++stops; }
        int starts = 0, stops = 0;
    };
    auto* component = new PlayableComponent();
    component->init();
    component->setName(PlayableFrame::PLAYABLE_EXTENTION);
    Node* node = Node::create();
    node->addComponent(component);
    component->release();

    PlayableFrame* frame = PlayableFrame::create();
    frame->setNode(node);
    for (const char* act : {"start", "stop", "stop", "", "STOP"}) {
        frame->setPlayableAct(act);
        frame->onEnter(frame, 0);
    }
    EXPECT_EQ(1, component->starts);
    EXPECT_EQ(2, component->stops);
}

TEST_F(TimelineFrameTest, ClonesCopyValuesButNoNodeTimelineOrPassFlag)
{
    Node* node = Node::create();
    Timeline* timeline = Timeline::create();
    EventFrame* event = EventFrame::create();
    event->setEvent("hit");
    event->setFrameIndex(7);
    event->setTweenType(5);
    event->setEasingParams({1, 2});
    PositionFrame* position = PositionFrame::create();
    position->setPosition(Vec2(3, 4));
    position->setTween(false);
    timeline->addFrame(event);
    timeline->addFrame(position);
    timeline->setNode(node);

    auto* eventCopy = static_cast<EventFrame*>(event->clone());
    auto* positionCopy = static_cast<PositionFrame*>(position->clone());
    EXPECT_EQ("hit", eventCopy->getEvent());
    EXPECT_EQ(7u, eventCopy->getFrameIndex());
    EXPECT_EQ(5, eventCopy->getTweenType());
    EXPECT_EQ((std::vector<float>{1, 2}), eventCopy->getEasingParams());
    EXPECT_TRUE(eventCopy->isEnterWhenPassed());
    EXPECT_FALSE(positionCopy->isEnterWhenPassed());
    EXPECT_FALSE(positionCopy->isTween());
    EXPECT_EQ(Vec2(3, 4), positionCopy->getPosition());
    for (Frame* copy : {static_cast<Frame*>(eventCopy), static_cast<Frame*>(positionCopy)}) {
        EXPECT_EQ(nullptr, copy->getNode());
        EXPECT_EQ(nullptr, copy->getTimeline());
    }

    Timeline* timelineCopy = timeline->clone();
    EXPECT_EQ(nullptr, timelineCopy->getNode());
    ASSERT_EQ(2u, timelineCopy->getFrames().size());
    EXPECT_NE(event, timelineCopy->getFrames().at(0));
    EXPECT_EQ(timelineCopy, timelineCopy->getFrames().at(0)->getTimeline());
}

TEST_F(TimelineFrameTest, InnerActionSettersAreGuardedByEnterWithName)
{
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setAnimationName("ignored");
    frame->setStartFrameIndex(3);
    frame->setEndFrameIndex(9);
    frame->setEnterWithName(true);
    frame->setStartFrameIndex(4);
    frame->setEndFrameIndex(5);
    frame->setAnimationName("walk");
    EXPECT_EQ(3, frame->getStartFrameIndex());
    EXPECT_EQ(9, frame->getEndFrameIndex());
    auto* copy = static_cast<InnerActionFrame*>(frame->clone());
    // The copy is entered by name, so its stored range stays at the defaults.
    EXPECT_EQ(0, copy->getStartFrameIndex());
    EXPECT_EQ(0, copy->getEndFrameIndex());
}

TEST_F(TimelineFrameTest, AFrameKeepsItsNodeAliveUntilUnbound)
{
    Node* node = Node::create();
    node->retain();
    auto* frame = new VisibleFrame(); // not autoreleased: the last release below destroys it
    const unsigned int before = node->getReferenceCount();
    frame->setNode(node);
    EXPECT_EQ(before + 1, node->getReferenceCount());
    frame->setNode(nullptr);
    EXPECT_EQ(before, node->getReferenceCount());
    frame->setNode(node);
    frame->release(); // the frame goes and gives its reference back
    EXPECT_EQ(before, node->getReferenceCount());
    node->release();
}

// ---- Timeline jump and step

class TimelineWalkTest : public TimelineFrameTest
{
protected:
    Timeline* timelineOf(std::initializer_list<unsigned int> indices, bool enterWhenPassed = false)
    {
        Timeline* timeline = Timeline::create();
        for (unsigned int index : indices)
            timeline->addFrame(RecordingFrame::create(index, &m_log, enterWhenPassed));
        return timeline;
    }

    // The log since the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(m_log);
        return out;
    }

    static float percentOf(Timeline* timeline, size_t position)
    {
        return static_cast<RecordingFrame*>(timeline->getFrames().at(position))->lastPercent;
    }

    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

TEST_F(TimelineWalkTest, JumpsFindTheKeyFrameByBinarySearch)
{
    Timeline* t = timelineOf({0, 10, 20});
    t->gotoFrame(15);
    EXPECT_EQ((Log{"enter 10 next 20 at 15"}), take());
    EXPECT_FLOAT_EQ(0.5f, percentOf(t, 1));
    t->gotoFrame(25);
    EXPECT_EQ((Log{"enter 20 next 20 at 25"}), take());
    EXPECT_FLOAT_EQ(0.0f, percentOf(t, 2));

    Timeline* late = timelineOf({5, 10});
    late->gotoFrame(2);
    EXPECT_EQ((Log{"enter 5 next 5 at 2"}), take());
    EXPECT_FLOAT_EQ(0.4f, percentOf(late, 0));
    late->gotoFrame(3);
    EXPECT_EQ(Log{}, take());

    Timeline* empty = Timeline::create();
    empty->gotoFrame(4);
    empty->stepToFrame(4);
    EXPECT_EQ(Log{}, take());
}

TEST_F(TimelineWalkTest, StepsWalkForwardEnteringPassedFramesAndWrapBackwards)
{
    Timeline* t = timelineOf({0, 10, 20}, true);
    t->stepToFrame(5);
    take();
    t->stepToFrame(15);
    EXPECT_EQ((Log{"enter 10 next 20 at 15"}), take());
    t->stepToFrame(16);
    EXPECT_EQ(Log{}, take());

    Timeline* jump = timelineOf({0, 10, 20}, true);
    jump->stepToFrame(5);
    take();
    jump->stepToFrame(25);
    EXPECT_EQ((Log{"enter 10 next 20 at 10", "enter 20 next 20 at 20"}), take());

    Timeline* single = timelineOf({25});
    single->stepToFrame(24);
    EXPECT_EQ((Log{"enter 25 next 25 at 24"}), take());
    single->stepToFrame(27);
    EXPECT_EQ((Log{"enter 25 next 25 at 25"}), take());
    single->stepToFrame(28);
    EXPECT_EQ(Log{}, take());

    // Backwards from the frame at 10: leave 20 (entered as it is passed), wrap to 0.
    Timeline* back = timelineOf({0, 10, 20}, true);
    back->stepToFrame(12);
    take();
    back->stepToFrame(5);
    EXPECT_EQ((Log{"enter 20 next 0 at 20", "enter 0 next 10 at 5"}), take());
}

TEST_F(TimelineWalkTest, FramesOutOfOrderNeverHangAStepOrAJump)
{
    Timeline* t = timelineOf({20, 0, 10}, true);
    t->insertFrame(RecordingFrame::create(5, &m_log), 1);
    t->insertFrame(RecordingFrame::create(1, &m_log), 99); // refused: past the end
    EXPECT_EQ(4u, t->getFrames().size());
    for (unsigned int f : {3u, 25u, 7u, 0u, 12u, 2u}) {
        t->stepToFrame(f);
        t->gotoFrame(f);
    }
    SUCCEED();
}

TEST_F(TimelineWalkTest, RemovingTheCurrentKeyFrameLeavesNothingDangling)
{
    Timeline* t = timelineOf({0, 10, 20});
    t->gotoFrame(12);
    Frame* current = t->getFrames().at(1);
    t->removeFrame(current);
    EXPECT_EQ(nullptr, current->getTimeline());
    t->removeFrame(t->getFrames().at(1));
    t->stepToFrame(13);
    t->gotoFrame(3);
    EXPECT_EQ(1u, t->getFrames().size());
}

} // namespace
} // namespace gx
