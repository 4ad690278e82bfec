// ActionTimeline: binding timelines to tagged nodes, stepping in frame intervals, speeds, ends and loops, the
// order of callbacks, inner actions and event frames, listeners that change the action mid-step, clones, and the
// node that carries a root and its action.
#include "gx/studio/timeline/action_timeline.h"

#include "gx/actions/action_manager.h"
#include "gx/studio/timeline/action_timeline_node.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/studio/timeline_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

using namespace studio::timeline;
using test::tagged;
using Log = std::vector<std::string>;

// Drives real timeline actions through the director's action manager over a four-node tree and
// checks positions, current frames and logs of callbacks. A test builds an action, attaches it
// with run() or startWithTarget(), gives it a range with a goto or play call, and then moves time
// with step(). The manager outlives a single test, so the fixture has to take its root out again
// afterwards. Expected values follow from simple tracks: node a's x equals the frame number, and
// node b's is 100 more.
constexpr float kFrame = 1.0f / 60.0f;

// Seconds for a number of frames; tests step by half frames where a step must not land on a boundary.
float framesOf(float count)
{
    // framesOf(15.5f) is about 0.258 s. It falls midway between frames 15 and 16, so float
    // rounding cannot tip the result to a neighbouring frame.
    return count * kFrame;
}

PositionFrame* positionAt(unsigned int index, float x)
{
    // y stays 0, so a test only has to compare x.
    PositionFrame* frame = PositionFrame::create();
    frame->setFrameIndex(index);
    frame->setPosition(Vec2(x, 0));
    return frame;
}

Timeline* positionTimeline(int tag, std::initializer_list<std::pair<unsigned int, float>> keys)
{
    // Each key is a pair of frame index and x. The tag set here is matched against a node's action
    // tag, not against the tag from Node::setTag.
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(tag);
    for (const auto& key : keys)
        timeline->addFrame(positionAt(key.first, key.second));
    return timeline;
}

// root (tag 7) -> holder (no extension data) -> a (action tag 1), b (action tag 2)
class ActionTimelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager = Director::getInstance()->getActionManager();
        m_root = Node::create();
        // The root has no parent to own it, so the fixture holds its own reference. The other
        // nodes are owned by their parents.
        m_root->retain();
        m_root->setTag(7);
        Node* holder = Node::create();
        m_a = tagged(Node::create(), 1);
        m_b = tagged(Node::create(), 2);
        holder->addChild(m_a);
        holder->addChild(m_b);
        m_root->addChild(holder);
        // No scene enters the root in these tests, so the fixture does it by hand once the tree is
        // complete.
        m_root->onEnter();
    }

    void TearDown() override
    {
        // Exit and cleanup need a live root, so they come before the release. Clearing the pool
        // last frees the autoreleased actions and frames, so that nothing carries over into the
        // next test.
        m_root->onExit();
        m_root->cleanup();
        m_root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // An action of the duration with a position timeline for a (0 at 0, 60 at 60) and one for b.
    ActionTimeline* makeAction(int duration = 60)
    {
        // At frame f the two tracks put a at x = f and b at x = 100 + f, the latter up to frame
        // 30. A duration of 0 is allowed and gives an action that does not advance.
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(duration);
        action->addTimeline(positionTimeline(1, {{0, 0}, {60, 60}}));
        action->addTimeline(positionTimeline(2, {{0, 100}, {30, 130}}));
        return action;
    }

    // Hands back its argument so that building and running fit in one expression. The run only
    // attaches the action; tests start the play with a separate goto or play call.
    ActionTimeline* run(ActionTimeline* action)
    {
        m_root->runAction(action);
        return action;
    }

    // Updates the whole manager, so the actions of all nodes advance by the same time, not just
    // the one under test.
    void step(float seconds) { m_manager->update(seconds); }

    ActionManager* m_manager = nullptr;
    Node* m_root = nullptr;
    // Borrowed pointers: the holder node owns both children.
    Node* m_a = nullptr;
    Node* m_b = nullptr;
};

TEST_F(ActionTimelineTest, StartingBindsTimelinesToTaggedNodesBelowUntaggedOnes)
{
    ActionTimeline* action = run(makeAction());
    // The action was created without a tag and takes the root's when it starts, which is why the
    // lookup by tag 7 below finds it.
    EXPECT_EQ(7, action->getTag());
    EXPECT_EQ(m_a, action->getTimelines().at(0)->getNode());
    EXPECT_EQ(m_b, action->getTimelines().at(1)->getNode());
    EXPECT_EQ(action, m_root->getActionByTag(7));

    action->gotoFrameAndPlay(0);
    // 15.5 frames show frame 15. Positions come from the whole frame, so a is at 15 and b at 100 +
    // 15 = 115.
    step(framesOf(15.5f));
    EXPECT_EQ(15, action->getCurrentFrame());
    EXPECT_FLOAT_EQ(15.0f, m_a->getPosition().x);
    EXPECT_FLOAT_EQ(115.0f, m_b->getPosition().x);
}

TEST_F(ActionTimelineTest, StepsMoveInWholeFrameIntervalsAtTheTimeSpeed)
{
    ActionTimeline* action = run(makeAction());
    action->gotoFrameAndPlay(0);
    // 0.01 s is shorter than a frame of about 0.0167 s, so nothing moves yet, but the time is
    // kept. The second step brings the sum to 0.02 s and passes one frame; x is then exactly 1,
    // not 1.2.
    step(0.01f);
    EXPECT_EQ(0, action->getCurrentFrame());
    step(0.01f);
    EXPECT_EQ(1, action->getCurrentFrame());
    EXPECT_FLOAT_EQ(1.0f, m_a->getPosition().x);

    action->gotoFrameAndPlay(0);
    action->setTimeSpeed(2.0f);
    // 1.25 frames at double speed make 2.5, which shows as frame 2.
    step(framesOf(1.25f));
    EXPECT_EQ(2, action->getCurrentFrame());

    // Speed 0 freezes the frame but does not end the play, so isPlaying() stays true.
    action->setTimeSpeed(0.0f);
    step(framesOf(10));
    EXPECT_EQ(2, action->getCurrentFrame());
    EXPECT_TRUE(action->isPlaying());

    // Two actions that cannot advance: one has a duration but no timelines, the other has
    // timelines but a duration of 0. Both must stay on frame 0 while being stepped.
    ActionTimeline* empty = ActionTimeline::create();
    empty->setDuration(60);
    ActionTimeline* still = makeAction(0);
    m_root->runAction(empty);
    m_root->runAction(still);
    empty->gotoFrameAndPlay(0);
    still->gotoFrameAndPlay(0);
    step(framesOf(5.5f));
    EXPECT_EQ(0, empty->getCurrentFrame());
    EXPECT_EQ(0, still->getCurrentFrame());
}

TEST_F(ActionTimelineTest, EndsLoopsAndCallbacksRunInOrder)
{
    ActionTimeline* action = run(makeAction());
    Log log;
    action->setLastFrameCallFunc([&log] { log.push_back("last"); });
    action->addFrameEndCallFunc(10, "end", [&log] { log.push_back("frame 10"); });

    // Once, to the end: the last frame is reached once and the play stops there.
    action->gotoFrameAndPlay(0, 10, false);
    // The first step lands on frame 10. The callback of the frame comes before the last-frame
    // callback, and the two further steps must add no second entry.
    step(framesOf(10.5f));
    step(framesOf(1));
    step(framesOf(1));
    EXPECT_EQ((Log{"frame 10", "last"}), log);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(10, action->getCurrentFrame());

    // Looped: the step past the end restarts at 0 and calls nothing.
    log.clear();
    // Registered on frame 0 so that a restart which fired frame callbacks would show up in the
    // log.
    action->addFrameEndCallFunc(0, "start", [&log] { log.push_back("frame 0"); });
    action->gotoFrameAndPlay(0, 10, true);
    step(framesOf(10.5f));
    // Reaching frame 10 has logged its own entries; they are dropped so that only the restart is
    // judged.
    log.clear();
    step(framesOf(1));
    EXPECT_EQ(Log{}, log);
    EXPECT_EQ(0, action->getCurrentFrame());
    EXPECT_TRUE(action->isPlaying());

    // A named range whose end a single step jumps past still ends with its clip callback.
    log.clear();
    action->addAnimationInfo(AnimationInfo("hit", 20, 40));
    action->setAnimationEndCallFunc("hit", [&log] { log.push_back("hit ends"); });
    // play() moves to the start of the range at once, so frame 20 shows before any step.
    action->play("hit", false);
    EXPECT_EQ(20, action->getCurrentFrame());
    // 20 + 25 would be frame 45, past the end at 40. The frame and the pose are brought back to
    // 40, and the clip callback runs before the last-frame callback.
    step(framesOf(25));
    EXPECT_EQ((Log{"hit ends", "last"}), log);
    EXPECT_EQ(40, action->getCurrentFrame());
    EXPECT_FLOAT_EQ(40.0f, m_a->getPosition().x);
}

TEST_F(ActionTimelineTest, FrameEndCallbacksRunFromACopyInKeyOrder)
{
    ActionTimeline* action = run(makeAction());
    Log log;
    action->addFrameEndCallFunc(5, "b", [&log] { log.push_back("b"); });
    // "b" was added first, yet "a" runs first because the callbacks of a frame are ordered by key.
    // "a" removes "b" while both are being called; "b" still runs this time and is gone on the
    // second pass, which gives a, b, a.
    action->addFrameEndCallFunc(5, "a", [&log, action] {
        log.push_back("a");
        action->removeFrameEndCallFunc(5, "b");
    });
    // The steps go from frame 5 to frame 8, so 7 is jumped over. A frame-end callback runs only
    // when a step lands on its frame. Frame 9, with its empty function, is not reached.
    action->addFrameEndCallFunc(7, "jumped", [&log] { log.push_back("jumped"); });
    action->addFrameEndCallFunc(9, "empty", nullptr);
    action->gotoFrameAndPlay(0);
    step(framesOf(5.5f));
    EXPECT_EQ((Log{"a", "b"}), log);
    step(framesOf(3));
    EXPECT_EQ((Log{"a", "b"}), log);
    action->gotoFrameAndPlay(0);
    step(framesOf(5.5f));
    EXPECT_EQ((Log{"a", "b", "a"}), log);
}

TEST_F(ActionTimelineTest, EventFramesEmitInsideThePlayedRangeOnly)
{
    ActionTimeline* action = run(ActionTimeline::create());
    action->setDuration(60);
    Timeline* events = Timeline::create();
    events->setActionTag(1);
    for (unsigned int index : {10u, 25u}) {
        EventFrame* frame = EventFrame::create();
        frame->setFrameIndex(index);
        frame->setEvent("at " + std::to_string(index));
        events->addFrame(frame);
    }
    action->addTimeline(events);
    // run() happened before the timeline was added. Starting is what binds timelines to their
    // nodes, so the action is started once more.
    action->startWithTarget(m_root);
    Log log;
    // The cast relies on this action holding nothing but event frames.
    action->setFrameEventCallFunc([&log](Frame* frame) { log.push_back(static_cast<EventFrame*>(frame)->getEvent()); });

    // Frame 10 lies before the range and must stay silent. The step from 24 to 27 passes 25
    // without landing on it and still emits it once, unlike a frame-end callback.
    action->gotoFrameAndPlay(20, 40, false);
    step(framesOf(4.5f)); // 24
    step(framesOf(3));    // 27: jumps over 25
    step(framesOf(5));
    EXPECT_EQ(Log{"at 25"}, log);
}

TEST_F(ActionTimelineTest, InnerActionsPlayTheirRangeClippedByTheOuterAction)
{
    // The node tag has to be set before the inner action runs, because the action takes it over at
    // the start. The outer timeline still finds this node through its action tag 1.
    m_a->setTag(3);
    ActionTimeline* inner = ActionTimeline::create();
    inner->setDuration(40);
    inner->addAnimationInfo(AnimationInfo("walk", 5, 15));
    // Gives the inner action a track, since one without timelines does not advance. Tag 0 belongs
    // to neither a nor b.
    inner->addTimeline(positionTimeline(0, {{0, 0}}));
    m_a->runAction(inner);
    EXPECT_EQ(3, inner->getTag());

    struct Case
    {
        const char* name;
        InnerActionType type;
        bool byName;
        std::string animation;
        // These three and the fields above configure the inner action frame; the fields below are
        // the state expected of the inner action. playedEnd is not compared for SingleFrame.
        int start, end, single;
        int playedStart, playedEnd, current;
        bool playing;
    };
    // The inner frame sits at 50 of 60, so 10 frames are left to play. That cuts 0 to 30 and the
    // whole 0 to 40 down to 0 to 10, while "walk" from 5 to 15 just fits.
    const Case cases[] = {
        {"loop, clipped by the outer end", LoopAction, false, "", 0, 30, 0, 0, 10, 0, true},
        {"once, the whole inner action", NoLoopAction, true, "-- ALL --", 0, 0, 0, 0, 10, 0, true},
        {"once, a named range", NoLoopAction, true, "walk", 0, 0, 0, 5, 15, 5, true},
        {"once, an unknown name plays the stored range", NoLoopAction, true, "run", 0, 0, 0, 0, 0, 0, true},
        {"a single frame ignores the name", SingleFrame, true, "walk", 0, 0, 12, 12, 0, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionTimeline* outer = ActionTimeline::create();
        outer->setDuration(60);
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(1);
        InnerActionFrame* frame = InnerActionFrame::create();
        frame->setFrameIndex(50);
        frame->setInnerActionType(c.type);
        frame->setStartFrameIndex(c.start);
        frame->setEndFrameIndex(c.end);
        frame->setSingleFrameIndex(c.single);
        frame->setEnterWithName(c.byName);
        frame->setAnimationName(c.animation);
        timeline->addFrame(frame);
        outer->addTimeline(timeline);
        outer->startWithTarget(m_root);
        // Puts the inner action on frame 33 with the range 33 to 39, paused. No case expects these
        // values, so a result left over from the case before cannot pass.
        inner->gotoFrameAndPause(33);
        inner->gotoFrameAndPlay(33, 39, false);
        inner->pause();
        // Jumping onto the frame enters it at once; no step is needed for the inner action to
        // change.
        outer->gotoFrameAndPause(50);
        EXPECT_EQ(c.playedStart, inner->getStartFrame());
        if (c.type != SingleFrame) {
            EXPECT_EQ(c.playedEnd, inner->getEndFrame());
        }
        EXPECT_EQ(c.current, inner->getCurrentFrame());
        EXPECT_EQ(c.playing, inner->isPlaying());
    }
}

TEST_F(ActionTimelineTest, ListenersMayRemoveTimelinesNodesOrTheActionMidStep)
{
    enum class Change { RemoveTimeline, StopAction, RemoveAction, RemoveNode, ClearListener };
    for (Change change : {Change::RemoveTimeline, Change::StopAction, Change::RemoveAction, Change::RemoveNode,
                          Change::ClearListener}) {
        SCOPED_TRACE(static_cast<int>(change));
        ActionTimeline* action = makeAction();
        Timeline* events = Timeline::create();
        events->setActionTag(2);
        EventFrame* frame = EventFrame::create();
        frame->setFrameIndex(3);
        events->addFrame(frame);
        action->addTimeline(events);
        // Moved last in the list by its tag: the walk over the list meets the event after both positions.
        Timeline* later = action->getTimelines().at(1);
        run(action);
        int eventsSeen = 0;
        action->setFrameEventCallFunc([&, action](Frame*) {
            ++eventsSeen;
            switch (change) {
            case Change::RemoveTimeline:
                // Both position timelines leave while the action is still walking its list. The
                // event's own timeline stays.
                action->removeTimeline(later);
                action->removeTimeline(action->getTimelines().at(0));
                break;
            case Change::StopAction:
                action->stop();
                break;
            case Change::RemoveAction:
                // The manager lets go of the action here, but the autorelease pool still holds it,
                // so the pointer stays usable until the pool is cleared at the end of the case.
                m_manager->removeAction(action);
                break;
            case Change::RemoveNode:
                m_b->removeFromParent();
                break;
            case Change::ClearListener:
                // Clears the listener from inside its own call.
                action->clearFrameEventCallFunc();
                break;
            }
        });
        // Eight steps of 1.5 frames reach frame 12 of 60. They pass the event at 3 once and go on
        // stepping afterwards, so the changed action is walked again without a loop that could
        // emit twice.
        action->gotoFrameAndPlay(0);
        for (int i = 0; i < 8; ++i)
            step(framesOf(1.5f));
        EXPECT_EQ(1, eventsSeen);
        if (change == Change::StopAction) {
            EXPECT_FALSE(action->isPlaying());
        }
        if (change == Change::RemoveNode)
            m_root->getChildren().at(0)->addChild(m_b); // back for the next case
        m_root->stopAllActions();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(ActionTimelineTest, AListenerThatJumpsOnEveryEventEndsWithALogLine)
{
    ActionTimeline* action = run(ActionTimeline::create());
    action->setDuration(10);
    Timeline* events = Timeline::create();
    events->setActionTag(1);
    // The event stays on the index it was created with, the frame the listener jumps back to, so
    // each jump emits again from inside the previous call.
    events->addFrame(EventFrame::create());
    action->addTimeline(events);
    action->startWithTarget(m_root);
    int calls = 0;
    action->setFrameEventCallFunc([&calls, action](Frame*) {
        ++calls;
        action->gotoFrameAndPlay(0);
    });
    test::LogCapture log;
    action->gotoFrameAndPlay(0);
    // More than one call shows that a nested jump does emit. The upper bound only demands that the
    // nesting is cut off and leaves the exact limit open.
    EXPECT_GT(calls, 1);
    EXPECT_LT(calls, 20);
    EXPECT_NE(std::string::npos, log.text().find("ActionTimeline"));
}

TEST_F(ActionTimelineTest, ClonesKeepInfosAndTheirCallbacksButNoListenersOrPlayState)
{
    ActionTimeline* action = makeAction();
    action->setTimeSpeed(0.5f);
    int clipEnds = 0;
    AnimationInfo info("walk", 0, 4);
    // This callback is part of the info record and is copied with it. The last-frame listener set
    // below belongs to the action and is not.
    info.clipEndCallBack = [&clipEnds] { ++clipEnds; };
    action->addAnimationInfo(info);
    action->addAnimationInfo(AnimationInfo("walk", 9, 9)); // a name that exists is ignored
    int lastFrames = 0;
    action->setLastFrameCallFunc([&lastFrames] { ++lastFrames; });
    // The original is left playing, so isPlaying() being false on the copy shows that play state
    // is not cloned.
    action->gotoFrameAndPlay(0, 4, true);

    ActionTimeline* copy = action->clone();
    EXPECT_EQ(60, copy->getDuration());
    EXPECT_FLOAT_EQ(0.5f, copy->getTimeSpeed());
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(4, copy->getAnimationInfo("walk").endIndex);
    ASSERT_EQ(2u, copy->getTimelines().size());
    EXPECT_NE(action->getTimelines().at(0), copy->getTimelines().at(0));

    run(copy);
    // At the cloned speed of 0.5 the 4.5 frames below would only reach frame 2. Full speed reaches
    // 4, the end of "walk", and fires the clip callback.
    copy->setTimeSpeed(1.0f);
    copy->play("walk", false);
    step(framesOf(4.5f));
    EXPECT_EQ(1, clipEnds);
    EXPECT_EQ(0, lastFrames);

    // Unknown names change nothing and read as an empty record.
    copy->play("nothing", true);
    copy->removeAnimationInfo("nothing");
    EXPECT_EQ("", copy->getAnimationInfo("nothing").name);
    EXPECT_FALSE(copy->IsAnimationInfoExists("nothing"));
}

TEST_F(ActionTimelineTest, TimelinesJoinOnceAndLeaveOnlyFromTheirTag)
{
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = positionTimeline(4, {{0, 0}});
    action->addTimeline(timeline);
    action->addTimeline(timeline);
    EXPECT_EQ(1u, action->getTimelines().size());
    // Removal looks a timeline up under its current tag. After the change to 5 the entry stored
    // under 4 is not found and stays; setting 4 again lets it go.
    timeline->setActionTag(5);
    action->removeTimeline(timeline); // no entry for tag 5
    EXPECT_EQ(1u, action->getTimelines().size());
    timeline->setActionTag(4);
    action->removeTimeline(timeline);
    EXPECT_EQ(0u, action->getTimelines().size());
    EXPECT_EQ(nullptr, timeline->getActionTimeline());

    // Not yet run: the range is set and play starts, but no timeline moves.
    action->addTimeline(positionTimeline(1, {{0, 50}}));
    action->setDuration(10);
    // Without a target no node is bound, so a stays at 0 instead of moving to 50.
    action->gotoFrameAndPlay(2, 8, false);
    EXPECT_TRUE(action->isPlaying());
    EXPECT_EQ(0.0f, m_a->getPosition().x);
    // 9 lies outside the range 2 to 8, so the frame stays at 2; 6 is inside and is taken.
    action->setCurrentFrame(9);
    EXPECT_EQ(2, action->getCurrentFrame());
    action->setCurrentFrame(6);
    EXPECT_EQ(6, action->getCurrentFrame());
}

TEST_F(ActionTimelineTest, TimelineNodeMovesTheRootUnderItself)
{
    ActionTimeline* action = makeAction();
    Node* holder = m_a->getParent();
    ActionTimelineNode* node = ActionTimelineNode::create(m_a, action);
    EXPECT_EQ(node, m_a->getParent());
    EXPECT_FALSE(holder->getChildren().contains(m_a));
    EXPECT_EQ(m_a, node->getRoot());
    EXPECT_EQ(action, node->getActionTimeline());
    // The new root replaces the old one, so one child remains instead of two.
    node->setRoot(m_b);
    EXPECT_EQ(m_b, node->getRoot());
    EXPECT_EQ(1u, node->getChildren().size());

    // Null arguments are accepted and give a node with no root and no children.
    ActionTimelineNode* empty = ActionTimelineNode::create(nullptr, nullptr);
    EXPECT_EQ(nullptr, empty->getRoot());
    EXPECT_TRUE(empty->getChildren().empty());
}

} // namespace
} // namespace gx
