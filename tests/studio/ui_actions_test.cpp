// The older studio UI actions: lists read per file from JSON and binary studio data, durations and total time from
// frame indexes, playing, looping, stopping and scrubbing by name on widgets found by action tag.
#include "gx/studio/legacy_ui/action_manager_ex.h"

#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/studio/legacy_ui/action_node.h"
#include "gx/studio/legacy_ui/action_object.h"
#include "gx/studio/format/binary_document.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "gx/ui/widget.h"
#include "tests/studio/gx_data_writer.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

namespace gx {
namespace {

using namespace studio;

// Track 5 moves from frame 5 to 25, track 6 scales from frame 0 to 10: 2 s at 0.1 s a frame. "miss" animates a
// widget that is not there; "tint" has a record without green.
const char* const kAnimation = R"({"actionlist": [
    {"name": "walk", "loop": false, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 5, "actionframelist": [
            {"frameid": 5, "tweenType": 0, "positionx": 10, "positiony": 20},
            {"frameid": 25, "tweenType": 0, "positionx": 50, "positiony": 60}]},
        {"ActionTag": 6, "actionframelist": [
            {"frameid": 0, "scalex": 1, "scaley": 1},
            {"frameid": 10, "tweenType": 4, "tweenParameter": [0.5, 1], "scalex": 2, "scaley": 3}]}]},
    {"name": "miss", "loop": true, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 99, "actionframelist": [{"frameid": 0, "rotation": 10}, {"frameid": 10, "rotation": 20}]}]},
    {"name": "tint", "loop": 1, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 5, "actionframelist": [{"frameid": 0, "colorr": 10, "colorb": 30, "opacity": 100}]}]}
]})";

class UiActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_root = ui::Widget::create();
        m_mover = ui::Widget::create();
        m_mover->setActionTag(5);
        m_scaler = ui::Widget::create();
        m_scaler->setActionTag(6);
        m_root->addChild(m_mover);
        m_mover->addChild(m_scaler);
        Scene* scene = Scene::create();
        scene->addChild(m_root);
        m_screen.run(scene);
        m_document.Parse(kAnimation);
        ASSERT_FALSE(m_document.HasParseError());
    }
    void TearDown() override { ActionManagerEx::destroyInstance(); }

    // Headless frames of dt seconds through the director's scheduler.
    void frames(int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            Director::getInstance()->getScheduler()->update(dt);
    }

    test::ScreenDirector m_screen{64, 64};
    ui::Widget* m_root = nullptr;
    ui::Widget* m_mover = nullptr;
    ui::Widget* m_scaler = nullptr;
    rapidjson::Document m_document;
};

TEST_F(UiActionsTest, ListsAreKeptPerFileName)
{
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    EXPECT_EQ(manager->getStudioVersionNumber(), 0);
    manager->initWithDictionary("ui/a.json", m_document, m_root);
    EXPECT_EQ(manager->getStudioVersionNumber(), 1600);
    ActionObject* walk = manager->getActionByName("a.json", "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(manager->getActionByName("other/ui/a.json", "walk"), walk);
    EXPECT_EQ(manager->getActionByName("b.json", "walk"), nullptr);
    EXPECT_EQ(manager->getActionByName("a.json", "run"), nullptr);
    EXPECT_EQ(manager->playActionByName("a.json", "run"), nullptr);
    EXPECT_EQ(manager->stopActionByName(nullptr, nullptr), nullptr);

    EXPECT_FLOAT_EQ(walk->getTotalTime(), 2.0f);
    EXPECT_FALSE(walk->getLoop());
    EXPECT_TRUE(manager->getActionByName("a.json", "miss")->getLoop());
    EXPECT_FALSE(manager->getActionByName("a.json", "tint")->getLoop()) << "JSON loop is true only for true";
    ASSERT_EQ(walk->getActionNodes().size(), 2u);
    EXPECT_EQ(walk->getActionNodes().at(0)->getObject(), m_mover);
    EXPECT_EQ(walk->getActionNodes().at(1)->getObject(), m_scaler);
    EXPECT_EQ(walk->getActionNodes().at(1)->getFrames(kKeyframeScale).at(1)->getEasingParameters(),
              (std::vector<float>{0.5f, 1.0f}));

    // A JSON tint record without green reads green 0; the same record also made a fade frame.
    const ActionNode* tint = manager->getActionByName("a.json", "tint")->getActionNodes().at(0);
    EXPECT_EQ(static_cast<ActionTintFrame*>(tint->getFrames(kKeyframeTint).at(0))->getColor(), Color3B(10, 0, 30));
    EXPECT_EQ(static_cast<ActionFadeFrame*>(tint->getFrames(kKeyframeFade).at(0))->getOpacity(), 100);

    // Reading the file again replaces its list.
    walk->retain();
    const unsigned held = walk->getReferenceCount();
    manager->initWithDictionary("a.json", m_document, m_root, 1700);
    EXPECT_NE(manager->getActionByName("a.json", "walk"), walk);
    EXPECT_EQ(walk->getReferenceCount(), held - 1);
    walk->release();
    EXPECT_EQ(manager->getStudioVersionNumber(), 1700);

    manager->releaseActions();
    EXPECT_EQ(manager->getActionByName("a.json", "walk"), nullptr);
}

TEST_F(UiActionsTest, PlayingRunsTheTracksAndTheEndCallback)
{
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    manager->initWithDictionary("a.json", m_document, m_root);
    int ends = 0;
    ActionObject* walk = manager->playActionByName("a.json", "walk", CallFunc::create([&] { ++ends; }));
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->isPlaying());
    // Time 0 applies the first frames: the move track waits at frame 5's place.
    EXPECT_EQ(m_mover->getPosition(), Vec2(10, 20));

    frames(11);
    EXPECT_TRUE(walk->isPlaying());
    EXPECT_EQ(ends, 0);
    EXPECT_FLOAT_EQ(m_scaler->getScaleX(), 2.0f);
    frames(12);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(walk->isPlaying());
    EXPECT_NEAR(m_mover->getPosition().x, 50.0f, 1e-3f);
    EXPECT_NEAR(m_mover->getPosition().y, 60.0f, 1e-3f);
    frames(5);
    EXPECT_EQ(ends, 1) << "a run without loop ends its check";

    // Stopped midway the widget stays where it was.
    manager->playActionByName("a.json", "walk");
    frames(5);
    EXPECT_EQ(manager->stopActionByName("a.json", "walk"), walk);
    EXPECT_FALSE(walk->isPlaying());
    const Vec2 stoppedAt = m_mover->getPosition();
    frames(30);
    EXPECT_EQ(m_mover->getPosition(), stoppedAt);
    EXPECT_EQ(ends, 1);

    walk->play();
    walk->pause();
    EXPECT_FALSE(walk->isPlaying());
    frames(25);
    EXPECT_EQ(ends, 2) << "pause clears the flag only; the kept callback still runs";
}

TEST_F(UiActionsTest, ActionsWithoutTargetsEndAtTheFirstCheckAndLoop)
{
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    manager->initWithDictionary("a.json", m_document, m_root);
    int ends = 0;
    ActionObject* miss = manager->playActionByName("a.json", "miss", CallFunc::create([&] { ++ends; }));
    ASSERT_NE(miss, nullptr);
    // A timer's first frame only starts it.
    frames(2);
    EXPECT_EQ(ends, 1);
    // It loops, so every check ends a run and starts the next (a restarted check may again skip a frame).
    frames(4);
    EXPECT_GE(ends, 3);
    EXPECT_TRUE(miss->isPlaying());
    manager->stopActionByName("a.json", "miss");
    const int stoppedAt = ends;
    frames(4);
    EXPECT_EQ(ends, stoppedAt);

    // An end callback that tears the registry down mid-check.
    manager->playActionByName("a.json", "miss", CallFunc::create([&] {
        ++ends;
        ActionManagerEx::destroyInstance();
    }));
    frames(4);
    EXPECT_EQ(ends, stoppedAt + 1) << "the loop does not restart an action its callback stopped";
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("a.json", "miss"), nullptr);
}

TEST_F(UiActionsTest, ScrubbingAppliesTheFramesAroundTheTime)
{
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    manager->initWithDictionary("a.json", m_document, m_root);
    ActionObject* walk = manager->getActionByName("a.json", "walk");
    const struct
    {
        float time;
        Vec2 position;
        float scaleX;
    } rows[] = {
        {0.0f, {10, 20}, 1.0f},  // before the move track's first frame: that frame in full
        {0.5f, {10, 20}, 1.25f}, // on the first move frame; halfway through the quadratic ease-in scale
        {1.5f, {30, 40}, 1.25f}, // halfway through the move; the scale track is past its end and stays
        {2.5f, {50, 60}, 1.25f}, // on the last move frame
    };
    for (const auto& row : rows) {
        walk->updateToFrameByTime(row.time);
        EXPECT_FLOAT_EQ(walk->getCurrentTime(), row.time);
        EXPECT_NEAR(m_mover->getPosition().x, row.position.x, 1e-3f) << row.time;
        EXPECT_NEAR(m_mover->getPosition().y, row.position.y, 1e-3f) << row.time;
        EXPECT_NEAR(m_scaler->getScaleX(), row.scaleX, 1e-3f) << row.time;
    }
    // Past the last frame nothing changes.
    m_mover->setPosition(Vec2(1, 1));
    walk->updateToFrameByTime(9.0f);
    EXPECT_EQ(m_mover->getPosition(), Vec2(1, 1));
}

TEST_F(UiActionsTest, TrackDurationsFollowFrameIndexes)
{
    AutoreleasePool pool("tracks");
    const struct
    {
        const char* what;
        std::vector<int> indexes;
        float unitTime;
        float duration;
    } rows[] = {
        {"0, 10, 30", {0, 10, 30}, 0.1f, 3.0f},
        {"one frame", {7}, 0.1f, 0.0f},
        {"decreasing indexes clamp to 0", {30, 10, 20}, 0.1f, 1.0f},
        {"negative unit time", {0, 10}, -1.0f, 0.0f},
        {"non-finite unit time", {0, 10}, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& row : rows) {
        auto* node = new ActionNode();
        node->autorelease();
        for (int index : row.indexes) {
            auto* frame = new ActionMoveFrame();
            frame->autorelease();
            frame->setFrameIndex(index);
            node->addFrame(frame);
        }
        EXPECT_EQ(node->refreshActionProperty(), nullptr) << "no target, no actions: " << row.what;
        node->setObject(m_mover);
        node->setUnitTime(row.unitTime);
        Spawn* spawn = node->refreshActionProperty();
        ASSERT_NE(spawn, nullptr) << row.what;
        EXPECT_NEAR(spawn->getDuration(), row.duration, 1e-3f) << row.what;
    }

    // The move track's steps last 1.0 and 2.0 s: at 1.0 s it stands on the middle frame.
    auto* node = new ActionNode();
    node->autorelease();
    const Vec2 places[] = {{0, 0}, {10, 0}, {30, 0}};
    const int indexes[] = {0, 10, 30};
    for (int i = 0; i < 3; ++i) {
        auto* frame = new ActionMoveFrame();
        frame->autorelease();
        frame->setFrameIndex(indexes[i]);
        frame->setPosition(places[i]);
        node->addFrame(frame);
    }
    node->setObject(m_mover);
    node->setUnitTime(0.1f);
    ActionObject* action = new ActionObject();
    action->autorelease();
    action->addActionNode(node);
    action->addActionNode(nullptr);
    action->play();
    // The first frame of a run only starts its actions.
    frames(11);
    EXPECT_NEAR(m_mover->getPosition().x, 10.0f, 1e-3f);
    frames(10);
    EXPECT_NEAR(m_mover->getPosition().x, 20.0f, 1e-3f);
    action->removeActionNode(node);
    action->removeActionNode(nullptr);
    EXPECT_TRUE(action->getActionNodes().empty());
}

TEST_F(UiActionsTest, BinaryListsReadLikeJson)
{
    // The binary tint record names red before green, so green keeps its start value.
    const std::string animation = R"({"actionlist": [
        {"name": "walk", "loop": 1, "unittime": 0.1, "actionnodelist": [
            {"ActionTag": 5, "actionframelist": [
                {"frameid": 5, "positionx": 10, "positiony": 20},
                {"frameid": 25, "tweenType": 4, "tweenParameter": [0.5, 1], "positionx": 50, "positiony": 60},
                {"frameid": 30, "colorr": 10, "colorg": 20, "colorb": 30}]},
            {"ActionTag": 6, "actionframelist": [{"frameid": 0, "scalex": 2}, {"scaley": 3}]}]}]})";
    const std::string file = test::gxFile(test::encodeGxBody(animation), true);
    BinaryDocument loader;
    ASSERT_TRUE(loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size()));

    ActionManagerEx* manager = ActionManagerEx::getInstance();
    manager->initWithBinary("ui/b.gsb", m_root, &loader, loader.getRootNode());
    EXPECT_EQ(manager->getStudioVersionNumber(), 0) << "binary lists leave the version";
    ActionObject* walk = manager->getActionByName("b.gsb", "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->getLoop());
    EXPECT_FLOAT_EQ(walk->getTotalTime(), 2.5f);
    ASSERT_EQ(walk->getActionNodes().size(), 2u);
    const ActionNode* mover = walk->getActionNodes().at(0);
    EXPECT_EQ(mover->getObject(), m_mover);
    ASSERT_EQ(mover->getFrames(kKeyframeMove).size(), 2u);
    const auto* second = static_cast<ActionMoveFrame*>(mover->getFrames(kKeyframeMove).at(1));
    EXPECT_EQ(second->getFrameIndex(), 25);
    EXPECT_EQ(second->getEasingType(), 4);
    EXPECT_EQ(second->getEasingParameters(), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(second->getPosition(), Vec2(50, 60));
    ASSERT_EQ(mover->getFrames(kKeyframeTint).size(), 1u);
    EXPECT_EQ(static_cast<ActionTintFrame*>(mover->getFrames(kKeyframeTint).at(0))->getColor(),
              Color3B(10, 255, 255));

    // The second record's scale y carries the index and scale x of the record before.
    const ActionNode* scaler = walk->getActionNodes().at(1);
    ASSERT_EQ(scaler->getFrames(kKeyframeScale).size(), 1u);
    const auto* scale = static_cast<ActionScaleFrame*>(scaler->getFrames(kKeyframeScale).at(0));
    EXPECT_EQ(scale->getFrameIndex(), 0);
    EXPECT_FLOAT_EQ(scale->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(scale->getScaleY(), 3.0f);

    // A node without "actionlist" first gives the file an empty list.
    manager->initWithBinary("b.gsb", m_root, &loader, &loader.getRootNode()->getChildArray(&loader)[0]);
    EXPECT_EQ(manager->getActionByName("b.gsb", "walk"), nullptr);
    manager->initWithBinary("b.gsb", m_root, nullptr, nullptr);
    EXPECT_EQ(manager->getActionByName("b.gsb", "walk"), nullptr);
}

} // namespace
} // namespace gx
