// Instant actions: each acts once per start under the manager and in composites, what they do to the node, their
// copies and reverses, and the call actions' function and kept object.
#include "gx/actions/action_instant.h"

#include "gx/actions/action_interval.h"
#include "gx/actions/action_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace gx::test {
namespace {

// Unlike a fixture with its own manager, this one uses the director's, because runAction hands
// actions to that one. Whatever a test leaves in it would outlast the test.
struct ActionInstantTest : ::testing::Test
{
    void SetUp() override
    {
        m_manager = Director::getInstance()->getActionManager();
        m_parent = Node::create();
        // The fixture's own hold on the parent lets a test clear the pool midway. m_node needs
        // none, since being a child keeps it alive.
        m_parent->retain();
        m_node = Node::create();
        m_parent->addChild(m_node);
        // Running, so runAction starts unpaused.
        m_parent->onEnter();
    }
    void TearDown() override
    {
        // Undoes SetUp in order: leave the running state, drop the actions from the shared
        // manager, then give up the fixture's hold. The pool goes last and releases what create()
        // still holds.
        m_parent->onExit();
        m_parent->cleanup();
        m_parent->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Advances the shared manager by half a second per frame. An interval action ignores its first
    // dt, so n frames give it (n - 1) * 0.5 s.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_manager->update(0.5f);
    }

    ActionManager* m_manager = nullptr;
    Node* m_parent = nullptr;
    Node* m_node = nullptr;
};

TEST_F(ActionInstantTest, EffectsRunOncePerStart)
{
    int calls = 0;
    Node* seen = nullptr;
    m_node->runAction(CallFunc::create([&calls] { ++calls; }));
    m_node->runAction(CallFuncN::create([&seen](Node* n) { seen = n; }));
    // One frame would be enough for the effects. The other two would show a second call if an
    // action stayed in the manager.
    frames(3);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(m_node, seen);
    EXPECT_EQ(0u, m_node->getNumberOfRunningActions()) << "done and removed after the first step";

    // A repeated sequence starts it three times: three calls.
    calls = 0;
    // The call takes no time and the delay 1 s, so three rounds last 3 s. Ten frames give 4.5 s of
    // progress, which leaves time for a wrong fourth call to show.
    m_node->runAction(Repeat::create(
        Sequence::create(CallFunc::create([&calls] { ++calls; }), DelayTime::create(1), nullptr), 3));
    frames(10);
    EXPECT_EQ(3, calls);

    // A toggle followed by its reverse leaves the visibility as it was.
    ToggleVisibility* toggle = ToggleVisibility::create();
    // The node starts visible, the toggle hides it and the reverse, itself a toggle, shows it
    // again.
    m_node->runAction(Sequence::create(toggle, toggle->reverse(), nullptr));
    frames(2);
    EXPECT_TRUE(m_node->isVisible());
}

// A row for one action. read turns the state of the node into text, so visibility, position and
// parentage can share one comparison.
struct EffectCase
{
    const char* name;
    std::function<Action*()> make;
    // Receives the node and the fixture's parent, in that order. Only the RemoveSelf row needs the
    // parent.
    std::function<std::string(Node*, Node*)> read;
    std::string expected;
};

TEST_F(ActionInstantTest, EachActionDoesItsOneThing)
{
    auto visibility = [](Node* n, Node*) { return std::string(n->isVisible() ? "visible" : "hidden"); };
    // The positions are spelled with six decimals because std::to_string prints floating-point
    // values that way.
    const EffectCase cases[] = {
        {"Hide", [] { return Hide::create(); }, visibility, "hidden"},
        {"Show after Hide", [] { return Sequence::create(Hide::create(), Show::create(), nullptr); }, visibility,
         "visible"},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); }, visibility, "hidden"},
        {"Place", [] { return Place::create(Vec2(3, 4)); },
         [](Node* n, Node*) { return std::to_string(n->getPosition().x) + "," + std::to_string(n->getPosition().y); },
         "3.000000,4.000000"},
        {"Place reversed places the same", [] { return Place::create(Vec2(3, 4))->reverse(); },
         [](Node* n, Node*) { return std::to_string(n->getPosition().x); }, "3.000000"},
        {"RemoveSelf", [] { return RemoveSelf::create(); },
         [](Node* n, Node* parent) { return std::string(n->getParent() == parent ? "child" : "removed"); },
         "removed"},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each row, so that a node hidden or moved by one action isn't the starting
        // state of the next.
        Node* node = Node::create();
        m_parent->addChild(node);
        node->runAction(c.make());
        frames(3);
        // The RemoveSelf row reads a node that has already left its parent. It is still alive
        // because the pool isn't cleared inside the loop.
        EXPECT_EQ(c.expected, c.read(node, m_parent));
        node->removeFromParentAndCleanup(true);
    }
}

// With cleanup the removed node's other actions stop; without, they keep running.
TEST_F(ActionInstantTest, RemoveSelfCleansUpUnlessAskedNotTo)
{
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup);
        Node* node = Node::create();
        m_parent->addChild(node);
        // The bystander action. At 10 s it can't finish within the one frame, so only the cleanup
        // can take it away.
        node->runAction(DelayTime::create(10));
        // The first form leaves the argument out, which checks that cleaning up is the default.
        node->runAction(cleanup ? RemoveSelf::create() : RemoveSelf::create(false));
        // The parent lets go of the node during the frame. This hold keeps it valid for the checks
        // that follow, whatever happens to the pool.
        node->retain();
        frames(1);
        EXPECT_EQ(nullptr, node->getParent());
        // RemoveSelf itself is finished and gone in both rounds, so the count is that of the delay
        // alone: 0 with cleanup, 1 without.
        EXPECT_EQ(cleanup ? 0u : 1u, node->getNumberOfRunningActions());
        // In the round without cleanup the delay is still in the director's manager and has to be
        // stopped before the node is given up.
        node->stopAllActions();
        node->release();
    }
}

// The classes expected from clone and reverse. Among the rows only Show and Hide turn into each
// other; the rest keep their class.
struct CopyCase
{
    std::function<ActionInstant*()> make;
    std::type_index cloneType;
    std::type_index reverseType;
};

TEST_F(ActionInstantTest, ClonesAndReverses)
{
    const CopyCase cases[] = {
        {[] { return Show::create(); }, typeid(Show), typeid(Hide)},
        {[] { return Hide::create(); }, typeid(Hide), typeid(Show)},
        {[] { return ToggleVisibility::create(); }, typeid(ToggleVisibility), typeid(ToggleVisibility)},
        {[] { return RemoveSelf::create(); }, typeid(RemoveSelf), typeid(RemoveSelf)},
        {[] { return FlipX::create(true); }, typeid(FlipX), typeid(FlipX)},
        {[] { return FlipY::create(true); }, typeid(FlipY), typeid(FlipY)},
        {[] { return Place::create(Vec2(1, 2)); }, typeid(Place), typeid(Place)},
        {[] { return CallFunc::create([] {}); }, typeid(CallFunc), typeid(CallFunc)},
        {[] { return CallFuncN::create([](Node*) {}); }, typeid(CallFuncN), typeid(CallFuncN)},
    };
    for (const CopyCase& c : cases) {
        ActionInstant* action = c.make();
        // The trace takes its name from the object just made, so it has to come after make.
        SCOPED_TRACE(typeid(*action).name());
        Action* copy = action->clone();
        Action* reversed = action->reverse();
        ASSERT_NE(nullptr, copy);
        ASSERT_NE(nullptr, reversed);
        EXPECT_EQ(c.cloneType, std::type_index(typeid(*copy)));
        EXPECT_EQ(c.reverseType, std::type_index(typeid(*reversed)));
    }

    // Lives on the stack, without create() and outside the pool, so it must not be handed to
    // anything that would release it.
    ActionInstant bare;
    EXPECT_EQ(nullptr, bare.clone());
    EXPECT_EQ(nullptr, bare.reverse());
}

TEST_F(ActionInstantTest, FlipsActOnSpritesOnly)
{
    HeadlessGL gl(8, 8);
    // A sprite needs a working GL context, so nothing below makes sense without one.
    GX_REQUIRE_GL(gl.isValid());
    Sprite* sprite = Sprite::create();
    ASSERT_NE(nullptr, sprite);
    m_parent->addChild(sprite);
    FlipX* flipX = FlipX::create(true);
    sprite->runAction(Sequence::create(flipX, FlipY::create(true), nullptr));
    frames(2);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_TRUE(sprite->isFlippedY());
    // The reverse of a flip carries the opposite value: FlipX(true) becomes FlipX(false), which
    // sets the sprite back.
    sprite->runAction(Sequence::create(flipX->reverse(), FlipY::create(true)->reverse(), nullptr));
    frames(2);
    EXPECT_FALSE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_TRUE(flipX->reverse()->reverse()->clone() != nullptr);

    // A plain node is left alone, and the action is still done at once.
    m_node->runAction(FlipX::create(true));
    m_node->runAction(FlipY::create(true));
    frames(1);
    EXPECT_EQ(0u, m_node->getNumberOfRunningActions());
    sprite->removeFromParentAndCleanup(true);
}

// A kept object is held while the action lives; the copy keeps it too and gets no function.
TEST_F(ActionInstantTest, CallActionsWithAKeptObject)
{
    Node* kept = Node::create();
    kept->retain();
    // The baseline is 2: one hold by the pool from create() and one by the retain above.
    const unsigned int before = kept->getReferenceCount();
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    call->setTargetCallback(kept);
    // Setting the same object again must not add a second hold, so the count ends at before + 1,
    // not before + 2.
    call->setTargetCallback(kept);
    EXPECT_EQ(before + 1, kept->getReferenceCount());
    EXPECT_EQ(kept, call->getTargetCallback());

    CallFunc* copy = call->clone();
    EXPECT_EQ(kept, copy->getTargetCallback());
    copy->startWithTarget(m_node);
    // One step completes an instant action, even with a dt of 0.
    copy->step(0);
    EXPECT_TRUE(copy->isDone());
    EXPECT_EQ(0, calls) << "a copy of a call with a kept object calls nothing";

    CallFunc* reversed = call->reverse();
    EXPECT_EQ(kept, reversed->getTargetCallback());

    // This call has no kept object, so here the function does travel along with the reverse.
    CallFunc* plain = CallFunc::create([&calls] { ++calls; });
    plain->reverse()->update(1);
    EXPECT_EQ(1, calls) << "a reversed call calls the same function";
    // Passes by returning: a call without a function has nothing to run.
    CallFunc::create(nullptr)->update(1);

    Node* target = nullptr;
    CallFuncN* callN = CallFuncN::create([&target](Node* n) { target = n; });
    CallFuncN* copyN = callN->clone();
    // The function receives the target the copy was started on, so the copy needs its own start
    // before the update.
    copyN->startWithTarget(m_node);
    copyN->update(1);
    EXPECT_EQ(m_node, target);

    // Clearing the kept object gives back the hold of the original call. The pool then destroys
    // the copies with theirs and drops its own hold on the node, which leaves the test's retain: 2
    // - 1 = 1.
    call->setTargetCallback(nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(before - 1, kept->getReferenceCount()) << "the copies let go when they die (and the pool's hold)";
    kept->release();
}

} // namespace
} // namespace gx::test
