// TransitionScene: event delivery is off while it runs, and the two scenes get their half of the life cycle.
#include "gx/actions/transition_scene.h"

#include "gx/events/event_dispatcher.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/director.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

class TransitionSceneTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(TransitionSceneTest, SwitchesEventsOffWhileRunningAndHandsTheScenesTheirCalls)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    ASSERT_NE(nullptr, dispatcher);
    dispatcher->setEnabled(true);
    dispatcher->setInputEnabled(false);

    Scene* incoming = Scene::create();
    TransitionScene* transition = TransitionScene::create(0.5f, incoming);
    ASSERT_NE(nullptr, transition);
    EXPECT_EQ(incoming, transition->getInScene());
    EXPECT_FLOAT_EQ(0.5f, transition->getDuration());

    transition->onEnter();
    EXPECT_FALSE(dispatcher->isEnabled());
    EXPECT_TRUE(incoming->isRunning());

    transition->onExit();
    EXPECT_TRUE(dispatcher->isEnabled());
    EXPECT_TRUE(dispatcher->isInputEnabled()) << "both switches come back on";
    EXPECT_TRUE(incoming->isRunning()) << "the incoming scene stays in";

    incoming->onExit();
    dispatcher->setEnabled(false);
}

TEST_F(TransitionSceneTest, FinishPutsBothScenesBackInPlace)
{
    Scene* incoming = Scene::create();
    TransitionScene* transition = TransitionScene::create(0.0f, incoming);
    ASSERT_NE(nullptr, transition);
    incoming->setPosition(30.0f, 40.0f);
    incoming->setScale(2.0f);
    incoming->setRotation(90.0f);
    incoming->setVisible(false);

    transition->finish();
    EXPECT_TRUE(incoming->isVisible());
    EXPECT_EQ(Vec2::ZERO, incoming->getPosition());
    EXPECT_FLOAT_EQ(1.0f, incoming->getScale());
    EXPECT_FLOAT_EQ(0.0f, incoming->getRotation());
    transition->unscheduleAllCallbacks();
}

} // namespace
} // namespace gx
