// Regression tests of the actions area: faults found while building it, run under AddressSanitizer too.
#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/action_manager.h"
#include "gx/actions/cardinal_spline.h"
#include "gx/actions/grid_3d.h"
#include "gx/actions/grid_3d_effects.h"
#include "gx/actions/property_actions.h"
#include "gx/actions/targeted_action.h"
#include "gx/actions/tiled_grid_3d.h"
#include "gx/actions/tiled_grid_effects.h"
#include "gx/actions/transition_progress.h"
#include "gx/actions/transitions.h"
#include "gx/events/event_dispatcher.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/scene.h"
#include "tests/support/base/log_capture.h"
#include "tests/actions/probe_action.h"
#include "tests/support/base/requirements.h"
#include "tests/support/director_test_access.h"
#include "tests/support/director_test_support.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gx {
namespace {

// A grid of 1.5 × 1.5 cells used to index 3.5 points per column into arrays of 6 points; a grid whose size grew
// after it was built (setGridSize does not rebuild) drew and reused past its arrays.
TEST(Regression, GridsDrawAndReuseWithinTheArraysTheyBuilt)
{
    test::ScreenDirector screen(64.0f, 48.0f);
    GX_REQUIRE_GL(screen.isValid());
    Grid3D* mesh = Grid3D::create(Size(1.5f, 1.5f));
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2.5f, 1.5f));
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, tiles);
    for (GridBase* grid : {static_cast<GridBase*>(mesh), static_cast<GridBase*>(tiles)}) {
        grid->setGridSize(Size(60, 60));
        grid->setReuseGrid(1);
        grid->reuse();
        grid->setActive(true);
        grid->beforeDraw();
        grid->afterDraw(nullptr);
    }
    EXPECT_EQ(Vec3::ZERO, mesh->getGridVertex(Vec2(2, 0))) << "one whole cell: points 0 and 1 only";
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// An effect kept on a smaller inactive grid (a positive reuse count installs nothing) wrote its own size's points.
TEST(Regression, EffectsOnAKeptSmallerGridStayInsideIt)
{
    test::ScreenDirector screen(64.0f, 48.0f);
    GX_REQUIRE_GL(screen.isValid());
    NodeGrid* node = NodeGrid::create();
    Grid3D* mesh = Grid3D::create(Size(2, 2));
    mesh->setReuseGrid(1);
    node->setGrid(mesh);
    for (ActionInterval* action : {static_cast<ActionInterval*>(Waves3D::create(1, Size(20, 20), 1, 5)),
                                   static_cast<ActionInterval*>(Twirl::create(1, Size(20, 20), Vec2(1, 1), 1, 5)),
                                   static_cast<ActionInterval*>(ShakyTiles3D::create(1, Size(20, 20), 3, true))}) {
        action->startWithTarget(node);
        action->update(0.5f);
        EXPECT_EQ(mesh, node->getGrid());
    }
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 2));
    tiles->setReuseGrid(1);
    node->setGrid(tiles);
    for (ActionInterval* action : {static_cast<ActionInterval*>(ShuffleTiles::create(1, Size(20, 20), 1)),
                                   static_cast<ActionInterval*>(TurnOffTiles::create(1, Size(20, 20))),
                                   static_cast<ActionInterval*>(FadeOutTRTiles::create(1, Size(20, 20))),
                                   static_cast<ActionInterval*>(Lens3D::create(1, Size(20, 20), Vec2(1, 1), 9))}) {
        action->startWithTarget(node);
        action->update(0.5f);
        EXPECT_EQ(tiles, node->getGrid());
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A script keeps fadeIn:reverse() and drops the original: the reversed fade reads its partner when it starts, so
// it must keep the partner alive.
TEST(Regression, ReversedFadeKeepsItsPartnerAlive)
{
    Director::getInstance();
    auto* manager = new ActionManager();
    Node* node = Node::create();
    node->setOpacity(90);

    FadeOut* fadeOut = FadeOut::create(1);
    fadeOut->retain();
    fadeOut->startWithTarget(node);
    fadeOut->update(1);
    FadeTo* reversed = fadeOut->reverse();
    reversed->retain();
    fadeOut->release();
    PoolManager::getInstance()->getCurrentPool()->clear();

    node = Node::create();
    node->setOpacity(0);
    manager->addAction(reversed, node, false);
    manager->update(0);
    manager->update(1);
    EXPECT_EQ(90, node->getOpacity()) << "up to where the partner started";
    reversed->release();
    manager->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Scripts reach updatePosition directly: on a spline that runs on no node it moves nothing and does not fail.
TEST(Regression, SplineUpdatePositionWithoutTargetDoesNothing)
{
    for (CardinalSplineTo* spline : {static_cast<CardinalSplineTo*>(new CardinalSplineTo()),
                                     static_cast<CardinalSplineTo*>(new CardinalSplineBy())}) {
        Vec2 point(3, 4);
        spline->updatePosition(point);
        EXPECT_EQ(point, Vec2(3, 4));
        EXPECT_EQ(spline->getTarget(), nullptr);
        spline->release();
    }
}

// A stopped TargetedAction forgot the node it ran on, which it does not retain: a script keeping the action read a
// freed node through getTarget.
TEST(Regression, StoppedTargetedActionForgetsItsTarget)
{
    Node* node = Node::create();
    TargetedAction* targeted = TargetedAction::create(nullptr, MoveBy::create(1, Vec2(5, 5)));
    targeted->retain();
    targeted->startWithTarget(node);
    EXPECT_EQ(targeted->getTarget(), node);
    targeted->stop();
    EXPECT_EQ(targeted->getTarget(), nullptr);
    targeted->release();
}

// The cross-fade's second picture and the progress wipe's picture were used unchecked: a window beyond the largest
// texture dereferenced null and left event delivery off. They now hand over at once.
TEST(Regression, TransitionsWithoutTheirPicturesStillHandOver)
{
    const std::function<TransitionScene*(float, Scene*)> makers[] = {
        [](float t, Scene* s) -> TransitionScene* { return TransitionCrossFade::create(t, s); },
        [](float t, Scene* s) -> TransitionScene* { return TransitionProgressRadialCCW::create(t, s); },
        [](float t, Scene* s) -> TransitionScene* { return TransitionProgressInOut::create(t, s); },
    };
    for (const auto& make : makers) {
        test::ScreenDirector screen(480.0f, 320.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        screen.run(Scene::create());
        const int tooBig = Configuration::getInstance()->getMaxTextureSize() + 16;
        director->getOpenGLView()->setDesignResolutionSize(static_cast<float>(tooBig), 320.0f,
                                                           ResolutionPolicy::STRETCH);
        ASSERT_GE(director->getWinSize().width, static_cast<float>(tooBig));
        Scene* in = Scene::create();
        screen.run(make(1.0f, in));
        for (int i = 0; i < 5 && director->getRunningScene() != in; ++i)
            screen.drawFrame();
        EXPECT_EQ(director->getRunningScene(), in);
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        EXPECT_TRUE(in->isVisible());
    }
}

// One action run on two nodes moved only the second and left the first node's entry stepping it: once the second
// node went, that entry updated an action aimed at a freed node.
TEST(Regression, AnActionRunsOnOneNodeAtATime)
{
    ActionManager* manager = Director::getInstance()->getActionManager();
    Node* first = Node::create();
    Node* second = Node::create();
    Node* third = Node::create();
    for (Node* node : {first, second, third}) {
        node->retain();
        // Running, so their actions step.
        node->onEnter();
    }
    MoveBy* move = MoveBy::create(1.0f, Vec2(10.0f, 0.0f));
    move->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    test::LogCapture log;
    first->runAction(move);
    second->runAction(move);
    EXPECT_NE(std::string::npos, log.text().find("already runs on another node; it is not added"));
    EXPECT_EQ(1, manager->getNumberOfRunningActionsInTarget(first));
    EXPECT_EQ(0, manager->getNumberOfRunningActionsInTarget(second)) << "no entry for the refused node";
    second->release();
    // An interval's first step only starts its clock.
    manager->update(0.0f);
    manager->update(0.5f);
    EXPECT_NEAR(5.0f, first->getPositionX(), 1e-3f);

    // Run on its node again it restarts there; stopped, it may run on another.
    first->runAction(move);
    EXPECT_EQ(2, manager->getNumberOfRunningActionsInTarget(first));
    first->stopAllActions();
    third->runAction(move);
    EXPECT_EQ(1, manager->getNumberOfRunningActionsInTarget(third));
    manager->update(0.0f);
    manager->update(1.0f);
    EXPECT_NEAR(10.0f, third->getPositionX(), 1e-3f);
    EXPECT_EQ(0, manager->getNumberOfRunningActionsInTarget(third));
    move->release();
    for (Node* node : {first, third}) {
        node->onExit();
        node->release();
    }
}

// Stopping by tag empties the action's slot instead of moving the rest: the first action with the tag still
// goes, tags changed while running are seen, counts and the step order ignore the emptied slots, and a stop made
// from inside a step is safe.
TEST(Regression, Issue148_StoppingByTagKeepsTheOrderAndTheCounts)
{
    ActionManager* manager = Director::getInstance()->getActionManager();
    Node* node = Node::create();
    node->retain();
    node->onEnter();
    test::ActionLog log;
    std::vector<test::ProbeAction*> probes;
    for (int i = 0; i < 8; ++i) {
        test::ProbeAction* probe = test::ProbeAction::create(std::string(1, static_cast<char>('a' + i)), 10.0f, &log);
        probe->setTag(i % 4);
        probe->logSteps = true;
        node->runAction(probe);
        probes.push_back(probe);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    const auto stepped = [&] {
        log.clear();
        manager->update(0.1f);
        std::string text;
        for (const std::string& entry : log) {
            if (entry.size() > 5 && entry.compare(entry.size() - 5, 5, ".step") == 0)
                text += entry.substr(0, 1);
        }
        return text;
    };
    EXPECT_EQ(stepped(), "abcdefgh");

    node->stopActionByTag(1);
    node->stopActionByTag(2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 6);
    EXPECT_EQ(manager->getActionByTag(1, node)->getTag(), 1);
    EXPECT_EQ(stepped(), "adefgh") << "b and c were the first with tags 1 and 2";

    // A running action's new tag is found; the old one is not.
    probes[7]->setTag(9);
    node->stopActionByTag(3);
    node->stopActionByTag(3);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(node, 3), 0u);
    EXPECT_EQ(stepped(), "aefgh");
    node->stopActionByTag(9);
    node->stopActionByTag(9);

    // Stopped from inside a step: the stepping one and one behind it.
    probes[0]->onStep = [&] {
        node->stopActionByTag(0);
        node->stopActionByTag(0);
    };
    EXPECT_EQ(stepped(), "afg");
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    test::ProbeAction* late = test::ProbeAction::create("z", 10.0f, &log);
    late->logSteps = true;
    node->runAction(late);
    EXPECT_EQ(stepped(), "fgz");
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 3);
    node->stopActionByTag(1);
    node->stopActionByTag(2);
    node->stopActionByTag(Action::INVALID_TAG);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(stepped(), "");
    node->onExit();
    node->release();
    // The probes write to the log as they go: the last one must go while the log is here.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// An action manager's update called from inside a step of its own update (a CallFunc) stepped the running sequence
// again and lost the hold on it, so stopping the node's actions freed the sequence under the outer step. The inner
// update is refused, naming itself; the rest of the callback still runs, and another manager may be updated.
TEST(Regression, Issue164_AnActionManagerUpdatedInsideItsOwnUpdateRefusesTheInnerOne)
{
    ActionManager* manager = Director::getInstance()->getActionManager();
    ActionManager* other = new ActionManager();
    Node* node = Node::create();
    node->retain();
    node->onEnter();
    Node* second = Node::create();
    second->retain();
    int otherSteps = 0;
    other->addAction(CallFunc::create([&] { ++otherSteps; }), second, false);
    int calls = 0;
    node->runAction(Sequence::create(CallFunc::create([&] {
                                         ++calls;
                                         manager->update(0.0f);
                                         other->update(0.0f);
                                         node->stopAllActions();
                                     }),
                                     DelayTime::create(1.0f), nullptr));
    PoolManager::getInstance()->getCurrentPool()->clear();

    test::LogCapture log;
    manager->update(0.0f);
    manager->update(0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(otherSteps, 1);
    EXPECT_NE(log.text().find("ActionManager::update: called from inside its own update"), std::string::npos)
        << log.text();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    node->onExit();
    node->release();
    second->release();
    other->release();
}

// A transition driven by hand: it hands over when the test says so, as its last scheduled step would.
class HandTransition : public TransitionScene
{
public:
    static HandTransition* create(Scene* scene)
    {
        auto* transition = new HandTransition();
        if (!transition->initWithDuration(1.0f, scene)) {
            delete transition;
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }
    void handOver() { replaceWithInScene(0.0f); }
};

// A scene change asked while a transition ran was applied under it: the new scene never entered, or entered
// without its enter, and a transition asked then never started and left event delivery off for good. Every
// change now waits for the hand-over and then applies in order, at whichever moment of the transition it came.
TEST(Regression, Issue169_SceneChangesAskedDuringATransitionApplyOnceItHasHandedOver)
{
    using test::CallLog;
    enum class Moment
    {
        MidTransition,
        LastFrame, // finish has run; the hand-over is scheduled
        HandOver,  // the incoming scene is the director's next scene
    };
    const CallLog handOver = {"A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup"};
    const CallLog bLeaves = {"B.onExitTransitionDidStart", "B.onExit", "B.cleanup"};
    const CallLog bPushedOver = {"B.onExitTransitionDidStart", "B.onExit"};
    const CallLog cEnters = {"C.onEnter", "C.onEnterTransitionDidFinish"};
    const CallLog rEnters = {"R.onEnter", "R.onEnterTransitionDidFinish"};
    const CallLog cByTransition = {"B.onExitTransitionDidStart", "C.onEnter", "B.onExit", "C.onEnterTransitionDidFinish"};
    const CallLog cLeaves = {"C.onExitTransitionDidStart", "C.onExit", "C.cleanup"};
    auto join = [](std::initializer_list<CallLog> parts) {
        CallLog all;
        for (const CallLog& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Each request is asked while T (A to B) runs, with R below on the stack; C is the scene asked for.
    const struct
    {
        const char* what;
        std::function<void(Director*, Scene* c)> ask;
        CallLog expected;
        const char* runningAtEnd;
    } cases[] = {
        {"replace", [](Director* d, Scene* c) { d->replaceScene(c); }, join({handOver, bLeaves, cEnters}), "C"},
        {"push", [](Director* d, Scene* c) { d->pushScene(c); }, join({handOver, bPushedOver, cEnters}), "C"},
        {"pop", [](Director* d, Scene*) { d->popScene(); }, join({handOver, bLeaves, rEnters}), "R"},
        // The running scene leaves at the switch, as a popped one does.
        {"pop to level", [](Director* d, Scene*) { d->popToSceneStackLevel(1); }, join({handOver, bLeaves, rEnters}),
         "R"},
        {"replace with a transition", [](Director* d, Scene* c) { d->replaceScene(HandTransition::create(c)); },
         join({handOver, cByTransition, {"B.cleanup"}}), "C"},
        {"push with a transition", [](Director* d, Scene* c) { d->pushScene(HandTransition::create(c)); },
         join({handOver, cByTransition}), "C"},
        {"replace with a transition, then pop",
         [](Director* d, Scene* c) {
             d->replaceScene(HandTransition::create(c));
             d->popScene();
         },
         join({handOver, cByTransition, {"B.cleanup"}, cLeaves, rEnters}), "R"},
    };
    for (Moment moment : {Moment::MidTransition, Moment::LastFrame, Moment::HandOver}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at moment " + std::to_string(static_cast<int>(moment)));
            CallLog log; // outlives the director, whose end frees the scenes
            test::ScreenDirector screen(480.0f, 320.0f);
            GX_REQUIRE_GL(screen.isValid());
            Director* director = screen.director();
            EventDispatcher* dispatcher = director->getEventDispatcher();
            std::map<std::string, Scene*> scenes;
            Vector<Scene*> held; // each frame empties the autorelease pool
            for (const char* name : {"R", "A", "B", "C"}) {
                scenes[name] = test::LoggingScene::create(name, &log);
                held.pushBack(scenes[name]);
            }
            screen.run(scenes["R"]);
            director->pushScene(scenes["A"]);
            screen.drawFrame();
            auto* transition = HandTransition::create(scenes["B"]);
            director->replaceScene(transition);
            screen.drawFrame();
            ASSERT_EQ(transition, director->getRunningScene());
            ASSERT_FALSE(dispatcher->isEnabled());
            log.clear();

            if (moment != Moment::MidTransition)
                transition->finish();
            if (moment == Moment::HandOver)
                transition->handOver();
            c.ask(director, scenes["C"]);
            if (moment == Moment::MidTransition)
                transition->finish();

            // Delivery is on exactly while no transition runs; a transition asked for is handed over by hand.
            for (int frame = 0; frame < 12; ++frame) {
                screen.drawFrame();
                auto* running = dynamic_cast<HandTransition*>(director->getRunningScene());
                EXPECT_EQ(running == nullptr, dispatcher->isEnabled()) << "frame " << frame;
                if (running && running != transition)
                    running->handOver();
            }
            CallLog calls;
            for (const std::string& call : log)
                if (call.find(".destroyed") == std::string::npos)
                    calls.push_back(call);
            EXPECT_EQ(c.expected, calls);
            EXPECT_EQ(scenes[c.runningAtEnd], director->getRunningScene());
            EXPECT_TRUE(dispatcher->isEnabled());
        }
    }
}

// A transition replaced or popped in the pass that asked for it never ran, and its incoming scene, which never entered,
// got no cleanup: a scene that releases in its cleanup what its script holds leaked it. It now gets its cleanup, unless
// the director goes on with that scene itself. A replace asked before the transition starts takes its place (#191); a
// pop asked behind it waits for it to hand over (#185), so the incoming scene enters first and gets its cleanup when
// it leaves; a restart tears the transition down before it ran.
TEST(Regression, Issue179_ATransitionsIncomingSceneGetsItsCleanupWhenTheTransitionNeverRan)
{
    using test::CallLog;
    const CallLog bByTransition = {"A.onExitTransitionDidStart", "B.onEnter", "A.onExit",
                                   "B.onEnterTransitionDidFinish"};
    const auto then = [](CallLog first, const CallLog& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const struct
    {
        const char* what;
        // Asked in one pass while A runs, with T the transition to B and S a scene of its own.
        std::function<void(Director*, Scene* t, Scene* b, Scene* s)> ask;
        CallLog expected;
        const char* runningAtEnd;
    } cases[] = {
        {"replaced by another scene",
         [](Director* d, Scene* t, Scene*, Scene* s) {
             d->replaceScene(t);
             d->replaceScene(s);
         },
         {"B.cleanup", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "S.onEnter",
          "S.onEnterTransitionDidFinish"},
         "S"},
        {"pushed, then popped",
         [](Director* d, Scene* t, Scene*, Scene*) {
             d->pushScene(t);
             d->popScene();
         },
         then(bByTransition, {"B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "A.onEnter",
                              "A.onEnterTransitionDidFinish"}),
         "A"},
        {"replaced by its incoming scene",
         [](Director* d, Scene* t, Scene* b, Scene*) {
             d->replaceScene(t);
             d->replaceScene(b);
         },
         {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "B.onEnter", "B.onEnterTransitionDidFinish"}, "B"},
        {"torn down by a restart",
         [](Director* d, Scene* t, Scene*, Scene*) {
             d->replaceScene(t);
             d->restart();
         },
         {"A.onExit", "A.cleanup", "B.cleanup"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallLog log; // outlives the director, whose end frees the scenes
        test::ScreenDirector screen(480.0f, 320.0f);
        GX_REQUIRE_GL(screen.isValid());
        Director* director = screen.director();
        Vector<Scene*> held; // each frame empties the autorelease pool
        for (const char* name : {"A", "B", "S"})
            held.pushBack(test::LoggingScene::create(name, &log));
        screen.run(held.at(0));
        const size_t before = log.size();

        c.ask(director, HandTransition::create(held.at(1)), held.at(1), held.at(2));
        // Frames until every change has switched, a transition handed over by hand once it runs.
        for (int frame = 0; frame < 10 && !detail::DirectorTestAccess::sceneChangesSettled(director); ++frame) {
            director->mainLoop(1.0f / 60.0f);
            if (auto* running = dynamic_cast<HandTransition*>(director->getRunningScene()))
                running->handOver();
        }
        EXPECT_EQ(c.expected, CallLog(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()));
        EXPECT_EQ(c.runningAtEnd ? held.at(std::string("ABS").find(c.runningAtEnd)) : nullptr,
                  director->getRunningScene());
        // Once the restart has ended everything, each scene got at most one cleanup, one that entered got it, and
        // each enter was followed by an exit.
        director->restart();
        director->mainLoop(1.0f / 60.0f);
        for (const std::string name : {"A", "B", "S"}) {
            const auto count = [&log, &name](const char* call) {
                return std::count(log.begin(), log.end(), name + call);
            };
            EXPECT_EQ(count(".onExit"), count(".onEnter")) << name;
            EXPECT_LE(count(".cleanup"), 1) << name;
            if (count(".onEnter") > 0) {
                EXPECT_EQ(count(".cleanup"), 1) << name;
            }
        }
    }
}

} // namespace
} // namespace gx
