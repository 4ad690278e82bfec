// Animate: frames shown from their split times, loops, announcements of frames with user information (in order,
// also when one update passes several), the restore flag, reverses, and animations without delay units.
#include "gx/actions/animate.h"

#include "gx/actions/action_manager.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/animation.h"
#include "gx/scene/animation_frame.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx::test {
namespace {

struct AnimateTest : ::testing::Test
{
    void SetUp() override
    {
        // Ends the set-up when there is no GL context, because the sprite and its texture need
        // one. None of the members below are set in that case.
        GX_REQUIRE_GL(m_gl.isValid());
        m_manager = new ActionManager();
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        // The dispatcher belongs to the shared director, so its state is remembered here and put
        // back in the tear-down.
        m_dispatcherWasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        m_sprite = Sprite::create();
        m_sprite->retain();
        Texture2D* texture = m_sprite->getTexture();
        // Four frames of 1 × 1 laid out as a 2 × 2 grid: (0, 0), (1, 0), (0, 1) and (1, 1). No two
        // rectangles are equal, which is what lets shown() tell the frames apart.
        for (int i = 0; i < 4; ++i) {
            SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(static_cast<float>(i % 2),
                                                                              static_cast<float>(i / 2), 1, 1));
            frame->retain();
            m_frames.push_back(frame);
        }
        // The fourth frame stands for the sprite's own frame before any animation.
        m_original = m_frames[3];
        // Has to happen before any animation starts, as this is the frame the restore flag is
        // expected to bring back.
        m_sprite->setSpriteFrame(m_original);
        m_listener = dispatcher->addCustomEventListener("GXAnimationFrameDisplayedNotification", [this](EventCustom* e) {
            auto* info = static_cast<AnimationFrameDisplayedInfo*>(e->getUserData());
            // A leading "?" marks a target other than the sprite. The lookup requires a "name",
            // which each frame with user information here has.
            m_heard.push_back((info->target == m_sprite ? "" : "?") + info->userInfo->at("name").asString());
        });
    }
    void TearDown() override
    {
        // The tear-down runs even when the set-up stopped, and then there is nothing to undo.
        if (!m_gl.isValid())
            return;
        // The listener captures the fixture, so it must be gone before the fixture is.
        Director::getInstance()->getEventDispatcher()->removeEventListener(m_listener);
        Director::getInstance()->getEventDispatcher()->setEnabled(m_dispatcherWasEnabled);
        m_manager->removeAllActionsFromTarget(m_sprite);
        m_manager->release();
        m_sprite->release();
        for (SpriteFrame* frame : m_frames)
            frame->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** Frames 0, 1, 2 of 1, 1 and 2 delay units, 0.25 s a unit: splits 0, 0.25, 0.5; frame 2 says "two". */
    Animation* threeFrames(unsigned int loops = 1)
    {
        Vector<AnimationFrame*> frames;
        // Four units of 0.25 s make a loop of 1 s, and each split is the units before the frame
        // over the total: 0/4, 1/4 and 2/4.
        const float units[] = {1, 1, 2};
        for (int i = 0; i < 3; ++i) {
            // Frame 0 keeps an empty map and is therefore never announced; only "one" and "two"
            // can be heard.
            ValueMap info;
            if (i != 0)
                info["name"] = Value(i == 1 ? "one" : "two");
            frames.pushBack(AnimationFrame::create(m_frames[static_cast<size_t>(i)], units[i], info));
        }
        return Animation::create(frames, 0.25f, loops);
    }

    /** The frame the sprite shows, by its rectangle (copies count): 0 to 2, or −1 for the original one. */
    int shown() const
    {
        const Rect rect = m_sprite->getSpriteFrame()->getRect();
        // Tested first because the original is also the fourth entry of the list, and the loop
        // below would report it as 3.
        if (rect.equals(m_original->getRect()))
            return -1;
        for (size_t i = 0; i < m_frames.size(); ++i)
            if (rect.equals(m_frames[i]->getRect()))
                return static_cast<int>(i);
        // A rectangle that belongs to none of the frames, which no test expects.
        return -2;
    }

    // Built with the fixture, before the set-up asks whether it is valid, and destroyed after the
    // members declared below it.
    HeadlessGL m_gl{8, 8};
    ActionManager* m_manager = nullptr;
    Sprite* m_sprite = nullptr;
    SpriteFrame* m_original = nullptr;
    std::vector<SpriteFrame*> m_frames;
    EventListenerCustom* m_listener = nullptr;
    std::vector<std::string> m_heard;
    bool m_dispatcherWasEnabled = false;
};

std::string joinedHeard(const std::vector<std::string>& heard)
{
    std::string text;
    for (const std::string& name : heard)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

TEST_F(AnimateTest, FramesShowFromTheirSplitTimes)
{
    Animate* animate = Animate::create(threeFrames());
    ASSERT_NE(nullptr, animate);
    EXPECT_FLOAT_EQ(1.0f, animate->getDuration());
    const struct
    {
        float t;
        // Pairs lie on both sides of each split: 0.2 still shows frame 0, 0.25 already shows frame
        // 1, and 0.49 and 0.5 do the same for frame 2.
        int frame;
    } samples[] = {{0.0f, 0}, {0.2f, 0}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2}, {1.0f, 2}};
    animate->startWithTarget(m_sprite);
    for (const auto& s : samples) {
        animate->update(s.t);
        EXPECT_EQ(s.frame, shown()) << s.t;
        EXPECT_EQ(s.frame, animate->getCurrentFrameIndex()) << s.t;
    }
    EXPECT_EQ("one two", joinedHeard(m_heard)) << "each user-info frame once";
}

TEST_F(AnimateTest, TwoLoopsShowEveryFrameTwice)
{
    Animate* animate = Animate::create(threeFrames(2));
    EXPECT_FLOAT_EQ(2.0f, animate->getDuration());
    animate->startWithTarget(m_sprite);
    // Progress covers both loops, so it is doubled to find the place: 0.3 is 0.6 into the first
    // loop, past the split at 0.5. This one update also passes frame 1, which is still announced.
    animate->update(0.3f);
    EXPECT_EQ(2, shown());
    animate->update(0.5f);
    EXPECT_EQ(0, shown()) << "the second loop starts on the first frame";
    animate->update(0.6f);
    EXPECT_EQ(0, shown()) << "0.2 into the second loop";
    // 0.65 × 2 = 1.3, which is 0.3 into the second loop and past the split at 0.25.
    animate->update(0.65f);
    EXPECT_EQ(1, shown());
    // The very end stays on the last frame and does not wrap round to the first.
    animate->update(1.0f);
    EXPECT_EQ(2, shown());
    EXPECT_EQ("one two one two", joinedHeard(m_heard));
}

// One long frame passes all split times: each passed frame is set and announced in order.
TEST_F(AnimateTest, OneUpdatePastSeveralFramesAnnouncesEachInOrder)
{
    m_manager->addAction(Animate::create(threeFrames()), m_sprite, false);
    // The first tick counts no time, so the following one starts from 0 and its 0.9 crosses the
    // splits at 0.25 and 0.5 together.
    m_manager->update(0);
    EXPECT_EQ("", joinedHeard(m_heard));
    m_manager->update(0.9f);
    EXPECT_EQ("one two", joinedHeard(m_heard));
    EXPECT_EQ(2, shown());
    // 0.9 + 0.5 is beyond the duration of 1, so the action finishes and is removed.
    m_manager->update(0.5f);
    EXPECT_EQ(0u, m_manager->getNumberOfRunningActionsInTarget(m_sprite));
    EXPECT_EQ(2, shown()) << "without the restore flag the last frame stays";
}

TEST_F(AnimateTest, RestoreFlagPutsTheOriginalFrameBack)
{
    Animation* animation = threeFrames();
    animation->setRestoreOriginalFrame(true);
    const BlendFunc additive{GL_ONE, GL_ONE};
    // Set before the animation starts, to show that putting the frame back leaves the blend
    // function alone.
    m_sprite->setBlendFunc(additive);
    m_manager->addAction(Animate::create(animation), m_sprite, false);
    m_manager->update(0);
    m_manager->update(0.6f);
    EXPECT_EQ(2, shown());
    // 1.2 s in total exceeds the duration, so the manager stops the action, and the stop restores
    // the frame.
    m_manager->update(0.6f);
    EXPECT_EQ(-1, shown()) << "the frame it had before";
    EXPECT_EQ(additive.src, m_sprite->getBlendFunc().src);
    EXPECT_EQ(additive.dst, m_sprite->getBlendFunc().dst);

    // Stopped early by its composite: the same.
    Animate* again = Animate::create(animation);
    // Driven by hand, without a manager, so that the stop comes in the middle of the animation.
    // Starting again records the sprite's frame anew.
    again->startWithTarget(m_sprite);
    again->update(0.3f);
    EXPECT_EQ(1, shown());
    again->stop();
    EXPECT_EQ(-1, shown());
}

TEST_F(AnimateTest, ReverseAndClone)
{
    Animation* animation = threeFrames(3);
    animation->setRestoreOriginalFrame(true);
    Animate* reversed = Animate::create(animation)->reverse();
    ASSERT_NE(nullptr, reversed);
    const Animation* back = reversed->getAnimation();
    ASSERT_EQ(3u, back->getFrames().size());
    // The frame of 2 units was last and now comes first; each frame takes its units with it.
    EXPECT_FLOAT_EQ(2.0f, back->getFrames().at(0)->getDelayUnits());
    EXPECT_EQ(3u, back->getLoops());
    EXPECT_TRUE(back->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(0.25f, back->getDelayPerUnit());
    reversed->startWithTarget(m_sprite);
    // Over three loops 0.01 is 0.03 into the first one, where the reversed order shows frame 2.
    reversed->update(0.01f);
    EXPECT_EQ(2, shown()) << "C, B, A";

    Animate* copy = Animate::create(animation)->clone();
    ASSERT_NE(nullptr, copy);
    // The clone has an animation of its own, so changing one does not alter the other. Three loops
    // of 1 s give its duration of 3.
    EXPECT_NE(animation, copy->getAnimation());
    EXPECT_FLOAT_EQ(3.0f, copy->getDuration());
}

// Frames of 0 delay units make every split 0/0: the frames share the loop evenly, never NaN.
TEST_F(AnimateTest, NoDelayUnitsSplitTheLoopEvenly)
{
    Vector<AnimationFrame*> frames;
    for (int i = 0; i < 3; ++i)
        frames.pushBack(AnimationFrame::create(m_frames[static_cast<size_t>(i)], 0, ValueMap()));
    Animate* animate = Animate::create(Animation::create(frames, 0.1f, 1));
    animate->startWithTarget(m_sprite);
    // Three equal shares put the splits at 0, 1/3 and 2/3: 0.3 falls just before the second frame
    // and 0.34 just after it.
    animate->update(0.3f);
    EXPECT_EQ(0, shown());
    animate->update(0.34f);
    EXPECT_EQ(1, shown());
    animate->update(1.0f);
    EXPECT_EQ(2, shown());

    LogCapture log;
    EXPECT_EQ(nullptr, Animate::create(nullptr));
    EXPECT_NE(std::string::npos, log.text().find("Animate::initWithAnimation: argument Animation must be non-nullptr"));
}

// On a node that is no sprite there are no frames to set; announcements still name the node.
TEST_F(AnimateTest, PlainNodesShowNothing)
{
    Node* node = Node::create();
    Animation* animation = threeFrames();
    // With the flag set, the end of the action also takes the restoring path on a node that has no
    // frame to restore.
    animation->setRestoreOriginalFrame(true);
    m_manager->addAction(Animate::create(animation), node, false);
    m_manager->update(0);
    // One step of the full duration passes both announced frames and finishes the action. The "?"
    // shows that the target named was the plain node and not the sprite.
    m_manager->update(1);
    EXPECT_EQ("?one ?two", joinedHeard(m_heard));
    EXPECT_EQ(0u, m_manager->getNumberOfRunningActionsInTarget(node));
}

} // namespace
} // namespace gx::test
