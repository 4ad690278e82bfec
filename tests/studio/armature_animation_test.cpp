// Movements and tweens: key-frame interpolation and loop events, frame events of key frames jumped over, the
// sine blend-in, the track delay, the short turn of blend-ins, hidden segments, the holding easing, movements that
// play once, movement lists, jumps, and bad tracks and indexes from data or scripts.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/tween.h"

#include "gx/base/autorelease_pool.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/armature_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {
namespace {

using studio::MovementEventType;

// Builds small armatures from records, plays movements on them and compares the tweened pose and
// the reported events with values worked out by hand. The order is fixed: registerArmature()
// stores the records in a shared data manager, make() creates the armature by name and attaches
// the recording listeners, a play call picks a movement, and update() advances it, mostly one
// frame at a time. Poses are read from the bone's tween data, and events collect in the fixture's
// vectors. Since the data manager is shared, records are dropped after each test, and inside loops
// that register the same name again.
constexpr float kFrame = 1.0f / 60.0f;

class ArmatureAnimationTest : public SpriteFixture
{
protected:
    void TearDown() override
    {
        // Drops the records so that the next test can register the same names with other data.
        studio::ArmatureDataManager::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** Creates the armature and records every event it reports. */
    studio::Armature* make(const std::string& name)
    {
        // The result is autoreleased and belongs to the pool. On failure null comes back and
        // m_animation keeps its old value, so tests assert the pointer first.
        studio::Armature* armature = studio::Armature::create(name);
        if (!armature)
            return nullptr;
        m_animation = armature->getAnimation();
        m_animation->setMovementEventCallFunc(
            [this](studio::Armature*, MovementEventType type, const std::string& id) {
                m_movementEvents.emplace_back(type, id);
            });
        // Writes an event as name@origin>current: "two@2>9" is the event of key frame 2, reported
        // while the track was at frame 9.
        m_animation->setFrameEventCallFunc([this](studio::Bone*, const std::string& name, int origin, int current) {
            m_frameEvents.push_back(name + "@" + std::to_string(origin) + ">" + std::to_string(current));
        });
        return armature;
    }

    /** Steps the armature n frames; the movement events each step gave, by step number from 1. */
    std::vector<int> step(studio::Armature* armature, int n, MovementEventType type)
    {
        // Numbers count from this call, not from the start of the movement. Only events added
        // during an update are looked at, and two of the type in one update give the same number
        // twice.
        std::vector<int> at;
        for (int i = 1; i <= n; ++i) {
            const std::size_t before = m_movementEvents.size();
            armature->update(kFrame);
            for (std::size_t e = before; e < m_movementEvents.size(); ++e)
                if (m_movementEvents[e].first == type)
                    at.push_back(i);
        }
        return at;
    }

    // Reads the interpolated value before the bone's world transform. The bone must exist, as the
    // pointer is not checked.
    static float x(studio::Armature* armature, const char* bone = "body")
    {
        return armature->getBone(bone)->getTweenData()->x;
    }

    // Not owned: it points to the animation of the armature that make() created last and is valid
    // only while that armature holds it.
    studio::ArmatureAnimation* m_animation = nullptr;
    std::vector<std::pair<MovementEventType, std::string>> m_movementEvents;
    std::vector<std::string> m_frameEvents;
};

TEST_F(ArmatureAnimationTest, LoopInterpolatesKeyFramesAndReportsEachLoop)
{
    registerArmature("walker", {boneRecord("body", "", {})},
                     {movement("walk", 11, true, {track("body", {keyFrame(0, 0), keyFrame(10, 100)})})});
    studio::Armature* armature = make("walker");
    ASSERT_NE(nullptr, armature);
    m_animation->play("walk", 0);
    // Play shows the first pose at once, and without a blend-in that update starts the movement.
    ASSERT_EQ(1u, m_movementEvents.size());
    EXPECT_EQ(MovementEventType::START, m_movementEvents[0].first);
    EXPECT_FLOAT_EQ(0.0f, x(armature));
    // Stepping divides by the 11 frames of the movement, so five steps give 5/11 of the way to
    // 100, about 45.45, and not 50.
    step(armature, 5, MovementEventType::START);
    // Five frames of eleven across the ten-frame span of the track.
    EXPECT_NEAR(100.0f * 5 / 11, x(armature), 1e-3f);
    EXPECT_NEAR(100.0f * 5 / 11, armature->getBone("body")->getWorldInfo()->x, 1e-3f) << "the bone follows";

    // Five steps have already been made, so 6 and 17 are steps 11 and 22 of the movement.
    EXPECT_EQ((std::vector<int>{6, 17}), step(armature, 20, MovementEventType::LOOP_COMPLETE))
        << "every eleven frames";
    EXPECT_EQ("walk", m_animation->getCurrentMovementID());

    // A jump measures against the last frame index instead: 5 of 10 is exactly half, where five
    // steps gave only 5/11.
    m_animation->gotoAndPause(5);
    EXPECT_FLOAT_EQ(50.0f, x(armature)) << "a jump shows the frame at once";
    EXPECT_FLOAT_EQ(5.0f / 10.0f, m_animation->getCurrentPercent());
}

TEST_F(ArmatureAnimationTest, SpeedScaleAndAReplacedAnimation)
{
    registerArmature("walker", {boneRecord("body", "", {})},
                     {movement("walk", 11, true, {track("body", {keyFrame(0, 0), keyFrame(10, 100)})})});
    studio::Armature* armature = make("walker");
    ASSERT_NE(nullptr, armature);
    m_animation->play("walk", 0);
    m_animation->setSpeedScale(2);
    // Setting the same scale again must not multiply it. Three steps at 2 are six frames, about
    // 54.5; a scale of 4 would give twelve and loop.
    m_animation->setSpeedScale(2);
    step(armature, 3, MovementEventType::START);
    EXPECT_NEAR(100.0f * 6 / 11, x(armature), 1e-3f) << "two frames a step";

    // A script's animation is autoreleased: the armature holds it, and the tweens follow it.
    studio::ArmatureAnimation* replacement = studio::ArmatureAnimation::create(armature);
    replacement->setAnimationData(m_animation->getAnimationData());
    armature->setAnimation(replacement);
    // Clearing the pool drops its references to the armature and the replacement. This reference
    // keeps the armature alive, and the armature alone then keeps the replacement.
    armature->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(replacement, armature->getBone("body")->getTween()->getAnimation());
    replacement->play("walk", 0);
    // Two steps move two frames, about 18.2, so the scale of 2 set on the old animation is not
    // taken over.
    step(armature, 2, MovementEventType::START);
    EXPECT_NEAR(100.0f * 2 / 11, x(armature), 1e-3f);
    armature->release();
}

TEST_F(ArmatureAnimationTest, JumpedKeyFramesReportTheirEventsInOrder)
{
    registerArmature("drum", {boneRecord("body", "", {})},
                     {movement("beat", 11, true,
                               {track("body", {keyFrame(0, 0), keyFrame(2, 0, 0, "two"), keyFrame(4, 0, 0, "four"),
                                               keyFrame(6, 0, 0, "six"), keyFrame(10, 0)})})});
    studio::Armature* armature = make("drum");
    ASSERT_NE(nullptr, armature);
    m_animation->play("beat", 0);
    // 1.1 of 11 frames over a span of 10 is track frame 1, still before the first event at 2.
    armature->update(1.1f * kFrame);
    EXPECT_TRUE(m_frameEvents.empty());
    // The total is now 10 of 11 frames, or about 9.09 on the track. The key frames 2, 4 and 6 are
    // passed in a single update and reported in track order, each with its own index and the
    // current frame 9.
    armature->update(8.9f * kFrame);
    EXPECT_EQ((std::vector<std::string>{"two@2>9", "four@4>9", "six@6>9"}), m_frameEvents);

    m_frameEvents.clear();
    // These jumps move across key frames with events. The ignore flag has to be off again
    // afterwards, or later events would be swallowed as well.
    m_animation->gotoAndPlay(3);
    m_animation->gotoAndPlay(8);
    EXPECT_TRUE(m_frameEvents.empty()) << "jumps report nothing";
    EXPECT_FALSE(m_animation->isIgnoreFrameEvent());
}

TEST_F(ArmatureAnimationTest, BlendInsAndSegmentsMoveTheExpectedWay)
{
    // The first movement gives the starting pose; "to" blends from it over 10 frames, then holds.
    struct Case
    {
        const char* what;
        studio::FrameData* start;
        studio::FrameData* target;
        int steps;
        // A plain function pointer, so the lambdas stored here must not capture anything.
        float (*read)(const studio::FrameData&);
        float expected;
    };
    auto skew = [](float kx) {
        studio::FrameData* frame = keyFrame(0, 0);
        frame->skewX = kx;
        return frame;
    };
    auto readX = [](const studio::FrameData& f) { return f.x; };
    auto readSkew = [](const studio::FrameData& f) { return f.skewX; };
    // From 3 to -3 the direct difference is -6. Adding a full turn leaves about 0.283, so half-way
    // the skew is 3 + 0.707 * 0.283, about 3.2. The end at 3.283 is the same angle as -3, the
    // value the key frame then sets.
    const float shortTurn = static_cast<float>(2 * M_PI - 6.0);
    const Case cases[] = {
        {"half-way follows the quarter sine", keyFrame(0, 0), keyFrame(0, 100), 5, readX, 70.710678f},
        {"the whole blend-in reaches the pose", keyFrame(0, 0), keyFrame(0, 100), 10, readX, 100.0f},
        {"blend-ins turn the short way", skew(3), skew(-3), 5, readSkew, 3.0f + 0.70710678f * shortTurn},
        {"then the key frame decides", skew(3), skew(-3), 10, readSkew, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeats the target pose at frame 10, so the movement itself is flat and only the
        // blend-in changes the value.
        studio::FrameData* end = studio::FrameData::create();
        end->copy(c.target);
        end->frameIndex = 10;
        registerArmature("blend", {boneRecord("body", "", {})},
                         {movement("from", 11, true, {track("body", {c.start, keyFrame(10, 0)})}),
                          movement("to", 11, true, {track("body", {c.target, end})})});
        studio::Armature* armature = make("blend");
        ASSERT_NE(nullptr, armature);
        // Ten blend-in frames: after five the share is sin(pi / 4), about 0.707, and after ten it
        // is 1.
        m_animation->play("to", 10);
        for (int i = 0; i < c.steps; ++i)
            armature->update(kFrame);
        EXPECT_NEAR(c.expected, c.read(*armature->getBone("body")->getTweenData()), 1e-3f);
        // Each case registers "blend" again with other frames, so the old records have to go
        // first.
        studio::ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureAnimationTest, SegmentsBetweenKeyFrames)
{
    struct Case
    {
        const char* what;
        float fromSkew, toSkew;
        int fromDisplay, toDisplay;
        float x, skew;
    };
    // Between key frames the skew is interpolated as it stands: 3 to -3 is 0 at half-way, with no
    // short turn as in a blend-in. Display index -1 hides the bone, and a segment with one hidden
    // end shows the pose of its visible end without moving.
    const Case cases[] = {
        {"half-way, turning the long way through zero", 3, -3, 0, 0, 50, 0},
        {"into a hidden display nothing moves", 0, 0, 0, -1, 0, 0},
        {"out of a hidden display it stays at the shown end", 0, 0, -1, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        studio::FrameData* from = keyFrame(0, 0, c.fromDisplay);
        from->skewX = c.fromSkew;
        studio::FrameData* to = keyFrame(10, 100, c.toDisplay);
        to->skewX = c.toSkew;
        registerArmature("spin", {boneRecord("body", "", {})},
                         {movement("turn", 11, true, {track("body", {from, to})})});
        studio::Armature* armature = make("spin");
        ASSERT_NE(nullptr, armature);
        m_animation->play("turn", 0);
        // Frame 5 of 10 is exactly half-way, so the expected values are round.
        m_animation->gotoAndPause(5);
        EXPECT_NEAR(c.x, x(armature), 1e-4f);
        EXPECT_NEAR(c.skew, armature->getBone("body")->getTweenData()->skewX, 1e-4f);
        studio::ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureAnimationTest, TrackDelayAimsTheBlendInAndTheLoopAtItsShare)
{
    registerArmature("late", {boneRecord("body", "", {})},
                     {movement("idle", 11, true, {track("body", {keyFrame(0, 0), keyFrame(10, 0)})}),
                      movement("walk", 11, true, {track("body", {keyFrame(0, 0), keyFrame(10, 100)}, 0.25f)})});
    studio::Armature* armature = make("late");
    ASSERT_NE(nullptr, armature);
    // The delay of 0.25 makes the track begin at 1 - 0.25 of its span, where x is 75. The blend-in
    // over four frames aims there: after two of them x is 75 * 0.707, about 53, and after four it
    // is 75.
    m_animation->play("walk", 4);
    armature->update(kFrame);
    armature->update(kFrame);
    EXPECT_NEAR(75.0f * std::sin(M_PI / 4), x(armature), 1e-3f) << "towards 75 %";
    armature->update(kFrame);
    armature->update(kFrame);
    EXPECT_NEAR(75.0f, x(armature), 1e-3f) << "the loop begins at 75 %";
}

TEST_F(ArmatureAnimationTest, HoldingEasingFreezesThePose)
{
    studio::FrameData* hold = keyFrame(0, 0);
    // With this easing the segment keeps its first pose. Plain interpolation would have reached
    // about 54.5 after the six steps below.
    hold->tweenEasing = 10000;
    registerArmature("still", {boneRecord("body", "", {})},
                     {movement("pose", 11, true, {track("body", {hold, keyFrame(10, 100)})})});
    studio::Armature* armature = make("still");
    ASSERT_NE(nullptr, armature);
    m_animation->play("pose", 0);
    step(armature, 6, MovementEventType::START);
    EXPECT_FLOAT_EQ(0.0f, x(armature));
}

TEST_F(ArmatureAnimationTest, OnceMovementBlendsInThenCompletes)
{
    registerArmature("boxer", {boneRecord("body", "", {})},
                     {movement("hit", 10, false, {track("body", {keyFrame(0, 0), keyFrame(9, 90)})}, 5)});
    studio::Armature* armature = make("boxer");
    ASSERT_NE(nullptr, armature);
    // Without a blend-in argument the 5 from the movement's record is used, so START comes on the
    // fifth step and not at once.
    m_animation->play("hit");
    EXPECT_EQ((std::vector<int>{5}), step(armature, 5, MovementEventType::START)) << "the movement's own blend-in";
    // Ten steps after the blend-in the ten-frame movement ends. The other ten steps must not
    // report it again, and completing empties the current movement ID.
    EXPECT_EQ((std::vector<int>{10}), step(armature, 20, MovementEventType::COMPLETE));
    EXPECT_TRUE(m_animation->isComplete());
    EXPECT_EQ("", m_animation->getCurrentMovementID());
    EXPECT_FLOAT_EQ(90.0f, x(armature)) << "ends on the last key frame";
}

TEST_F(ArmatureAnimationTest, MovementListsPlayInTurn)
{
    // The movements are recorded as looping, but inside a list each one plays once and hands over
    // to the next.
    auto once = [](const char* name) {
        return movement(name, 3, true, {track("body", {keyFrame(0, 0), keyFrame(2, 0)})});
    };
    registerArmature("dancer", {boneRecord("body", "", {})}, {once("a"), once("b")});
    studio::Armature* armature = make("dancer");
    ASSERT_NE(nullptr, armature);
    auto started = [this] {
        std::string order;
        for (const auto& e : m_movementEvents)
            if (e.first == MovementEventType::START)
                order += e.second;
        return order;
    };

    m_animation->playWithNames({"a", "b"}, 0, false);
    // Two movements of three frames are over long before 30 steps, so a repeat would show as extra
    // letters after "ab".
    step(armature, 30, MovementEventType::START);
    EXPECT_EQ("ab", started()) << "each once, then complete";
    EXPECT_TRUE(m_animation->isComplete());

    m_movementEvents.clear();
    // Indexes follow the order of registration: 0 is "a" and 1 is "b". Only the first ten starts
    // are compared, as one more may fall within the 30 steps.
    m_animation->playWithIndexes({0, 1}, 0, true);
    step(armature, 30, MovementEventType::START);
    EXPECT_EQ("ababababab", started().substr(0, 10)) << "the list loops";

    m_movementEvents.clear();
    m_animation->play("a", 0, 0);
    // If the list were still active, "b" would start within these steps.
    step(armature, 30, MovementEventType::START);
    EXPECT_EQ("a", started()) << "a direct play ends the list";
}

TEST_F(ArmatureAnimationTest, BadIndexesAndTracksChangeNothingAndNeverHang)
{
    // The indexes run 5, 2, 8, 1 instead of rising, and display indexes 7 and -5 point to nothing,
    // because the bone has no displays.
    studio::FrameData* shuffled[] = {keyFrame(5, 50), keyFrame(2, 20), keyFrame(8, 80, 7), keyFrame(1, 10, -5)};
    registerArmature("odd", {boneRecord("body", "", {})},
                     {movement("mixed", 10, true,
                               {track("body", {shuffled[0], shuffled[1], shuffled[2], shuffled[3]})}),
                      movement("single", 1, true, {track("body", {keyFrame(0, 0)})})});
    studio::Armature* armature = make("odd");
    ASSERT_NE(nullptr, armature);

    // Two movements are registered, so 2 is the first index past the end. None of these calls may
    // set a movement ID.
    for (int index : {-1, 2, 1000}) {
        m_animation->playWithIndex(index);
        EXPECT_EQ("", m_animation->getCurrentMovementID()) << index;
    }
    // An empty list or an unknown name starts nothing, so the update below has nothing to advance.
    m_animation->playWithIndexes({}, 0, true);
    m_animation->playWithNames({}, 0, true);
    m_animation->play("nowhere");
    armature->update(kFrame);
    EXPECT_TRUE(m_animation->isComplete()) << "nothing started";

    // 7 and -3 are left out of the list, and the remaining 0 is "mixed". The 100 steps after it
    // loop over the unsorted track; no pose is compared, the calls only have to return.
    m_animation->playWithIndexes({7, 0, -3}, 0, true);
    EXPECT_EQ("mixed", m_animation->getCurrentMovementID()) << "only the valid index";
    step(armature, 100, MovementEventType::START);

    // The only frame index is 0, so a percentage of the last index would be 0 / 0; the result has
    // to be 0. The jumps to 5 and -1 lie outside the movement and only have to return.
    m_animation->play("single", 0);
    m_animation->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(0.0f, m_animation->getCurrentPercent()) << "a one-frame movement has no span to divide";
    m_animation->gotoAndPlay(5);
    m_animation->gotoAndPlay(-1);
    armature->update(kFrame);
}

TEST_F(ArmatureAnimationTest, BareObjectsStayInert)
{
    // Built directly instead of through create(), so there is no armature and no data behind it.
    // Each call has to return without effect, and the animation counts as complete.
    studio::ArmatureAnimation bareAnimation;
    bareAnimation.play("walk");
    bareAnimation.playWithIndex(0);
    bareAnimation.playWithNames({"walk"}, 0, true);
    bareAnimation.gotoAndPlay(1);
    bareAnimation.setSpeedScale(2);
    bareAnimation.update(kFrame);
    EXPECT_TRUE(bareAnimation.isComplete());

    studio::Tween bareTween;
    // Null movement data starts nothing, so the jump and the update find no track and the stored
    // data stays null.
    bareTween.play(nullptr, 0, 10, 1, 0);
    bareTween.gotoAndPlay(3);
    bareTween.update(kFrame);
    EXPECT_EQ(nullptr, bareTween.getMovementBoneData());
}

TEST_F(ArmatureAnimationTest, AnimationKeptPastItsArmaturePlaysNothing)
{
    auto* armature = studio::Armature::create();
    studio::ArmatureAnimation* animation = armature->getAnimation();
    // The armature belongs to the pool alone, while the animation gets this extra reference.
    // Clearing the pool therefore destroys the armature and leaves the animation alive.
    animation->retain();
    EXPECT_EQ(armature, animation->getArmature());
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The animation's pointer to its armature is cleared when the armature goes. Without that, the
    // play and update calls below would reach a destroyed object.
    EXPECT_EQ(nullptr, animation->getArmature());
    animation->play("walk");
    animation->update(kFrame);
    EXPECT_EQ("", animation->getCurrentMovementID());
    // Balances the retain above and frees the animation.
    animation->release();
}

} // namespace
} // namespace gx::test
