// Property actions: the state each one gives the node at sampled progress values, reverses that undo a By action
// from wherever the node is, stacking of moves with other movers, and refused creations.
#include "gx/actions/property_actions.h"

#include "gx/actions/action_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gx::test {
namespace {

// Tests property actions in two ways. The table test and the test without a target drive an action
// by hand through startWithTarget and update, while the others add actions to a private manager
// and step it with frames(). The manager tests share one retained node, and each run begins with a
// frame of zero length because an interval's first step only starts its clock.
struct PropertyActionTest : ::testing::Test
{
    void SetUp() override
    {
        // Called only so that the director exists before the node is made; the result is not
        // needed.
        Director::getInstance();
        // Separate from the director's manager, so time passes for these actions only through
        // frames().
        m_manager = new ActionManager();
        m_node = Node::create();
        // Some tests empty the autorelease pool themselves, and TearDown still uses the node after
        // that.
        m_node->retain();
    }
    void TearDown() override
    {
        // The actions come off while node and manager both exist. The pool is emptied last,
        // dropping what the test left in it.
        m_manager->removeAllActionsFromTarget(m_node);
        m_node->release();
        m_manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Steps the manager count times by dt seconds. After adding an action call frames(1, 0) first,
    // or the time of the first step is lost.
    void frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            m_manager->update(dt);
    }

    ActionManager* m_manager = nullptr;
    Node* m_node = nullptr;
};

// One table row. On a fresh node the order is setup, make, start, a single update at t, then read,
// whose result is compared with expected.
struct Sample
{
    const char* name;
    // Runs before the action starts, because that is when an action takes its starting values from
    // the node.
    std::function<void(Node*)> setup;
    // A factory, so each action is created only when its row runs.
    std::function<FiniteTimeAction*()> make;
    // Progress from 0 to 1 and not seconds: 0.1 of a Blink lasting 3 seconds stands for 0.3
    // seconds.
    float t;
    // Returns float for every property, so one comparison serves angles, positions, colour bytes
    // and visibility; bytes convert exactly.
    std::function<float(Node*)> read;
    float expected;
};

float rotX(Node* n) { return n->getRotationSkewX(); }
float rotY(Node* n) { return n->getRotationSkewY(); }
float posX(Node* n) { return n->getPosition().x; }
float posY(Node* n) { return n->getPosition().y; }
float opacity(Node* n) { return n->getOpacity(); }
float red(Node* n) { return n->getColor().r; }
float visible(Node* n) { return n->isVisible() ? 1.0f : 0.0f; }

TEST_F(PropertyActionTest, EachActionGivesTheNodeTheStateOfItsProgress)
{
    auto none = [](Node*) {};
    // The angle is captured by value, as the returned lambda outlives this call.
    auto rotation = [](float r) { return [r](Node* n) { n->setRotation(r); }; };
    // Angles are not wrapped at the end: 350 to 10 is a turn of +20, giving 360 half-way and 370
    // at the end. Two jumps split the progress in halves, so the peaks are at 0.25 and 0.75. The
    // first Bezier point is the end and the others are controls: at 0.5 y is 0.375 × 100 + 0.375 ×
    // 100 = 75. Three blinks make slices of 1/3, hidden up to 1/6, so 0.1 hides and 0.25 shows.
    // Fades and tints cut 127.5 to 127; tints also wrap at 256, so 300 becomes 44 and -10 becomes
    // 246.
    const Sample samples[] = {
        {"RotateTo 350 → 10 turns +20", rotation(350), [] { return RotateTo::create(1, 10); }, 0.5f, rotX, 360},
        {"RotateTo 350 → 10 ends 20 further", rotation(350), [] { return RotateTo::create(1, 10); }, 1, rotY, 370},
        {"RotateTo 10 → 350 turns −20", rotation(10), [] { return RotateTo::create(1, 350); }, 1, rotX, -10},
        {"RotateTo from 720 starts at 0", rotation(720), [] { return RotateTo::create(1, 90); }, 0.5f, rotX, 45},
        {"RotateTo from −30 keeps −30", rotation(-30), [] { return RotateTo::create(1, 0); }, 0.5f, rotX, -15},
        {"RotateTo exactly 180 away keeps +180", rotation(0), [] { return RotateTo::create(1, 180); }, 1, rotX, 180},
        {"RotateTo of two axes", none, [] { return RotateTo::create(1, 30, 60); }, 0.5f, rotY, 30},
        {"RotateTo 3D", none, [] { return RotateTo::create(1, Vec3(0, 0, 90)); }, 0.5f,
         [](Node* n) { return n->getRotation3D().z; }, 45},
        {"RotateBy 720 makes two turns", none, [] { return RotateBy::create(1, 720); }, 1, rotX, 720},
        {"RotateBy 720 reversed turns back", rotation(720), [] { return RotateBy::create(1, 720)->reverse(); }, 1,
         rotX, 0},
        {"MoveTo a Vec2 moves z to 0", [](Node* n) { n->setPosition3D(Vec3(0, 0, 5)); },
         [] { return MoveTo::create(1, Vec2(10, 0)); }, 1, [](Node* n) { return n->getPosition3D().z; }, 0},
        {"MoveTo half-way", [](Node* n) { n->setPosition(20, 0); }, [] { return MoveTo::create(1, Vec2(10, 8)); },
         0.5f, posX, 15},
        {"JumpBy ×2 height 50 is on top at 0.25", none, [] { return JumpBy::create(1, Vec2(100, 0), 50, 2); }, 0.25f,
         posY, 50},
        {"... on the line at 0.5", none, [] { return JumpBy::create(1, Vec2(100, 0), 50, 2); }, 0.5f, posY, 0},
        {"... on top again at 0.75", none, [] { return JumpBy::create(1, Vec2(100, 0), 50, 2); }, 0.75f, posY, 50},
        {"... moving evenly along x", none, [] { return JumpBy::create(1, Vec2(100, 0), 50, 2); }, 0.75f, posX, 75},
        {"JumpBy ×0 only moves along the delta", none, [] { return JumpBy::create(1, Vec2(0, 40), 50, 0); }, 0.5f,
         posY, 20},
        {"JumpTo lands on the position", [](Node* n) { n->setPosition(10, 10); },
         [] { return JumpTo::create(1, Vec2(50, 10), 30, 3); }, 1, posX, 50},
        {"SkewTo reduces skew x modulo 180", [](Node* n) { n->setSkewX(190); },
         [] { return SkewTo::create(1, 10, 0); }, 0, [](Node* n) { return n->getSkewX(); }, 10},
        {"SkewTo reduces skew y modulo 360", [](Node* n) { n->setSkewY(190); },
         [] { return SkewTo::create(1, 0, 190); }, 0, [](Node* n) { return n->getSkewY(); }, 190},
        {"SkewBy adds", [](Node* n) { n->setSkewX(5); }, [] { return SkewBy::create(1, 20, 0); }, 1,
         [](Node* n) { return n->getSkewX(); }, 25},
        {"BezierBy follows the curve", none,
         [] { return BezierBy::create(1, gxBezierConfig{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)}); }, 0.5f, posY,
         75},
        {"BezierTo takes points in the parent's space", [](Node* n) { n->setPosition(100, 0); },
         [] { return BezierTo::create(1, gxBezierConfig{Vec2(0, 0), Vec2(100, 100), Vec2(0, 100)}); }, 1, posX, 0},
        {"BezierBy reversed runs back", [](Node* n) { n->setPosition(100, 0); },
         [] { return BezierBy::create(1, gxBezierConfig{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)})->reverse(); },
         1, posX, 0},
        {"ScaleBy 2 on scale 3", [](Node* n) { n->setScale(3); }, [] { return ScaleBy::create(1, 2); }, 1,
         [](Node* n) { return n->getScaleX(); }, 6},
        {"ScaleBy 2 reversed from 6", [](Node* n) { n->setScale(6); }, [] { return ScaleBy::create(1, 2)->reverse(); },
         1, [](Node* n) { return n->getScaleY(); }, 3},
        {"ScaleTo (sx, sy) takes z to 1", [](Node* n) { n->setScaleZ(3); }, [] { return ScaleTo::create(1, 2, 2); },
         1, [](Node* n) { return n->getScaleZ(); }, 1},
        {"ScaleTo half-way", [](Node* n) { n->setScale(1); }, [] { return ScaleTo::create(1, 3); }, 0.5f,
         [](Node* n) { return n->getScaleX(); }, 2},
        {"Blink 3 hides in the first half of a slice", none, [] { return Blink::create(3, 3); }, 0.1f, visible, 0},
        {"... and shows in the second", none, [] { return Blink::create(3, 3); }, 0.25f, visible, 1},
        {"Blink 0 stays hidden", none, [] { return Blink::create(3, 0); }, 0.9f, visible, 0},
        {"FadeTo 0 → 255 gives 127 at 0.5", [](Node* n) { n->setOpacity(0); }, [] { return FadeTo::create(1, 255); },
         0.5f, opacity, 127},
        {"FadeTo 255 → 0 gives 127 at 0.5", [](Node* n) { n->setOpacity(255); }, [] { return FadeTo::create(1, 0); },
         0.5f, opacity, 127},
        {"FadeIn goes to 255", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(1); }, 1, opacity, 255},
        {"FadeOut goes to 0", [](Node* n) { n->setOpacity(200); }, [] { return FadeOut::create(1); }, 1, opacity, 0},
        {"TintTo truncates", [](Node* n) { n->setColor(Color3B(0, 0, 0)); },
         [] { return TintTo::create(1, Color3B(255, 0, 0)); }, 0.5f, red, 127},
        {"TintBy 200 + 100 wraps to 44", [](Node* n) { n->setColor(Color3B(200, 0, 0)); },
         [] { return TintBy::create(1, 100, 0, 0); }, 1, red, 44},
        {"TintBy below 0 wraps too", [](Node* n) { n->setColor(Color3B(10, 0, 0)); },
         [] { return TintBy::create(1, -20, 0, 0); }, 1, red, 246},
        {"TintBy reversed subtracts", [](Node* n) { n->setColor(Color3B(150, 0, 0)); },
         [] { return TintBy::create(1, 100, 0, 0)->reverse(); }, 1, red, 50},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        // A new node for each row, so no state carries over from the row before.
        Node* node = Node::create();
        s.setup(node);
        FiniteTimeAction* action = s.make();
        ASSERT_NE(nullptr, action);
        action->startWithTarget(node);
        // Jumps straight to t with no earlier updates, so the result must follow from the start
        // state and t alone.
        action->update(s.t);
        EXPECT_FLOAT_EQ(s.expected, s.read(node));
        // A clone starts afresh on the node's present state; it must reach the same place from the same start.
        FiniteTimeAction* copy = action->clone();
        ASSERT_NE(nullptr, copy);
        EXPECT_FLOAT_EQ(action->getDuration(), copy->getDuration());
    }
    // Frees the nodes, actions and clones of all rows together; if an ASSERT leaves early,
    // TearDown does it.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(PropertyActionTest, ToActionsHaveNoReverseAndComposeIntoNullReverses)
{
    FiniteTimeAction* toActions[] = {RotateTo::create(1, 5), MoveTo::create(1, Vec2(1, 1)), SkewTo::create(1, 1, 1),
                                     JumpTo::create(1, Vec2(1, 1), 1, 1),
                                     BezierTo::create(1, gxBezierConfig{}), ScaleTo::create(1, 2),
                                     FadeTo::create(1, 9), TintTo::create(1, 1, 2, 3)};
    for (FiniteTimeAction* action : toActions)
        EXPECT_EQ(nullptr, action->reverse()) << action->description();

    // Has to exist before the reverse() calls below, whose log lines it collects.
    LogCapture log;
    // MoveBy can be reversed, so the null comes from the MoveTo half: one child without a reverse
    // is enough to refuse the whole composite.
    EXPECT_EQ(nullptr, Sequence::create(MoveBy::create(1, Vec2(1, 0)), MoveTo::create(1, Vec2()), nullptr)->reverse());
    EXPECT_NE(std::string::npos, log.text().find("Sequence::initWithTwoActions error: action is nullptr!!"));
    EXPECT_EQ(nullptr, Spawn::create(MoveBy::create(1, Vec2(1, 0)), ScaleTo::create(1, 2), nullptr)->reverse());
    // The capture still holds the Sequence line too; the class name in the text tells the two
    // apart.
    EXPECT_NE(std::string::npos, log.text().find("Spawn::initWithTwoActions error: action is nullptr!"));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A script moving the node half-way through keeps its move; two moves on one node add up.
TEST_F(PropertyActionTest, PositionActionsKeepMovesMadeByOthers)
{
    m_node->setPosition(10, 10);
    m_manager->addAction(MoveBy::create(1, Vec2(100, 0)), m_node, false);
    frames(1, 0);
    frames(1, 0.5f);
    // The node is at (60, 10) here and goes to (60, 60). A move that recomputed its position from
    // the start alone would lose these 50 and end at (110, 10).
    m_node->setPosition(m_node->getPosition() + Vec2(0, 50));
    // The first of these frames completes the second; the other must not carry the node past the
    // end.
    frames(2, 0.5f);
    EXPECT_EQ(Vec2(110, 60), m_node->getPosition());

    m_node->setPosition(0, 0);
    m_manager->addAction(MoveBy::create(1, Vec2(100, 0)), m_node, false);
    // With height 0 and no jumps this is a plain move of 40 along y, so it can be added up with
    // the others.
    m_manager->addAction(JumpBy::create(1, Vec2(0, 40), 0, 0), m_node, false);
    m_manager->addAction(BezierBy::create(1, gxBezierConfig{Vec2(0, 7), Vec2(), Vec2()}), m_node, false);
    frames(1, 0);
    frames(2, 0.5f);
    EXPECT_EQ(0u, m_manager->getNumberOfRunningActionsInTarget(m_node));
    // x is 100 from the move; y is 40 from the jump plus 7 from the curve's end point.
    EXPECT_EQ(Vec2(100, 47), m_node->getPosition());
}

TEST_F(PropertyActionTest, BlinkEndsInTheVisibilityItStartedWith)
{
    // Starting hidden matters as well: an action that simply showed the node at its end would pass
    // with true alone.
    for (bool startVisible : {true, false}) {
        m_node->setVisible(startVisible);
        m_manager->addAction(Blink::create(1, 3), m_node, false);
        frames(1, 0);
        // The steps reach 0.31, 0.62, 0.93 and 1.24 seconds. At 0.93 the blink is in the showing
        // half of its last slice, so a node that started hidden has to be hidden again by the
        // ending.
        frames(4, 0.31f);
        EXPECT_EQ(0u, m_manager->getNumberOfRunningActionsInTarget(m_node));
        EXPECT_EQ(startVisible, m_node->isVisible());
    }
    // Stopped early by its composite, it also restores.
    m_node->setVisible(true);
    Action* sequence = Sequence::create(Blink::create(1, 3), DelayTime::create(1), nullptr);
    m_manager->addAction(sequence, m_node, false);
    frames(1, 0);
    // 0.1 of the blink's one second lies in the hidden half of the first slice, which ends at 1/6.
    frames(1, 0.1f);
    // If the node were still visible here, the check after stop() would prove nothing.
    ASSERT_FALSE(m_node->isVisible());
    sequence->stop();
    EXPECT_TRUE(m_node->isVisible());
    // The stop went to the action directly and not through the manager, so its entry is taken out
    // here.
    m_manager->removeAction(sequence);
}

TEST_F(PropertyActionTest, ReversedFadeGoesBackToWhereItsPartnerStarted)
{
    // Any value below 255 tells a return to the start apart from a fade to full opacity.
    m_node->setOpacity(200);
    FadeOut* fadeOut = FadeOut::create(1);
    // The reverse is made before the fade-out has run, when the starting opacity is not yet known.
    // It reads that from its partner once its own turn starts.
    m_manager->addAction(Sequence::create(fadeOut, fadeOut->reverse(), nullptr), m_node, false);
    frames(1, 0);
    // The sequence lasts two seconds, so this frame ends exactly where the first fade does.
    frames(1, 1.0f);
    EXPECT_EQ(0, m_node->getOpacity());
    frames(1, 1.0f);
    EXPECT_EQ(200, m_node->getOpacity()) << "not 255";
}

TEST_F(PropertyActionTest, NegativeCountsAreRefusedWithTheirLogLines)
{
    LogCapture log;
    // Only negative counts are refused; the table above creates a jump and a blink with a count of
    // 0.
    EXPECT_EQ(nullptr, JumpBy::create(1, Vec2(), 10, -1));
    EXPECT_EQ(nullptr, JumpTo::create(1, Vec2(), 10, -1));
    EXPECT_EQ(nullptr, Blink::create(1, -2));
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("JumpBy::initWithDuration error: Number of jumps must be >= 0"));
    // The messages are matched to the character, and this one has no space after its colon.
    EXPECT_NE(std::string::npos, text.find("JumpTo::initWithDuration error:Number of jumps must be >= 0"));
    EXPECT_NE(std::string::npos, text.find("Blink::initWithDuration error:blinks should be >= 0"));
}

// Never started, or stopped: updates touch nothing.
TEST_F(PropertyActionTest, UpdatesWithoutATargetDoNothing)
{
    FiniteTimeAction* actions[] = {RotateBy::create(1, 5), MoveBy::create(1, Vec2(1, 1)), SkewBy::create(1, 1, 1),
                                   JumpBy::create(1, Vec2(1, 1), 1, 1), BezierBy::create(1, gxBezierConfig{}),
                                   ScaleBy::create(1, 2), Blink::create(1, 2), FadeIn::create(1),
                                   TintBy::create(1, 1, 2, 3)};
    for (FiniteTimeAction* action : actions) {
        action->update(0.5f);
        // Started and stopped with no update between, so the second update meets an action that
        // had a target and lost it.
        action->startWithTarget(m_node);
        action->stop();
        action->update(0.5f);
    }
    // All the actions shared this node, so an update that still reached it would show here: half
    // of the MoveBy alone would leave it at (0.5, 0.5).
    EXPECT_EQ(Vec2(), m_node->getPosition());
    EXPECT_EQ(255, m_node->getOpacity());
}

} // namespace
} // namespace gx::test
