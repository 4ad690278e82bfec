// Every transition run to its hand-over between two solid scenes on 480×320: life cycle, events off then on,
// one hand-over, the incoming scene left plain; pixel probes mid-run; the numbers each one starts from; and the
// cross-fade when its pictures cannot be made.
#include "gx/actions/transitions.h"

#include "gx/actions/transition_page_turn.h"
#include "gx/actions/transition_progress.h"

#include "gx/actions/action_ease.h"
#include "gx/actions/action_interval.h"
#include "gx/events/event_dispatcher.h"
#include "gx/platform/gl_view.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>
#include <string>

namespace gx::test {
namespace {

using Pixel = std::array<int, 4>;
// Compared exactly, without tolerance, so a probe must lie where one opaque scene covers the pixel
// completely and no blending takes place.
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};

// Counts its life-cycle calls per object. The totals show a call that came twice, which a simple
// flag would hide.
struct CountingScene : Scene
{
    int entered = 0, exited = 0, didFinish = 0, didStart = 0;
    static CountingScene* make(const Color4B& color)
    {
        auto* scene = new CountingScene();
        scene->init();
        scene->autorelease();
        scene->addChild(LayerColor::create(color));
        return scene;
    }
    // In these overrides the comma operator counts first and then forwards to the base class, so
    // the normal scene behaviour is kept.
    void onEnter() override { ++entered, Scene::onEnter(); }
    void onExit() override { ++exited, Scene::onExit(); }
    void onEnterTransitionDidFinish() override { ++didFinish, Scene::onEnterTransitionDidFinish(); }
    void onExitTransitionDidStart() override { ++didStart, Scene::onExitTransitionDidStart(); }
};

// A screen position with y growing upwards, as the MoveInT row shows: the scene coming from the
// top is seen at y = 310 and not yet at y = 10.
struct Probe
{
    int x, y;
    Pixel colour;
};

struct TransitionCase
{
    const char* name;
    // Takes the duration and the incoming scene. This common signature lets one test body drive
    // classes whose create functions differ.
    std::function<TransitionScene*(float, Scene*)> make;
    // An empty list skips the mid-run pixels; the life cycle and the final picture are checked all
    // the same.
    std::vector<Probe> midRun; // read after half the duration
};

// The result becomes part of the test's name, so the names in the table must be unique and made of
// letters, digits or underscores, as GoogleTest demands.
std::string caseName(const ::testing::TestParamInfo<TransitionCase>& info)
{
    return info.param.name;
}

class EveryTransition : public ::testing::TestWithParam<TransitionCase>
{
};

TEST_P(EveryTransition, RunsToOneHandOverAndLeavesTheIncomingScenePlain)
{
    ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    Director* director = screen.director();
    CountingScene* red = CountingScene::make(Color4B(255, 0, 0, 255));
    screen.run(red);
    CountingScene* green = CountingScene::make(Color4B(0, 255, 0, 255));
    TransitionScene* transition = GetParam().make(1.0f, green);
    ASSERT_NE(transition, nullptr);
    screen.run(transition);
    // Running the transition already enters it: events are off and both scenes have been told
    // before any time is stepped.
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(red->didStart, 1);
    EXPECT_EQ(green->entered, 1);

    const float dt = 0.05f;
    for (int i = 0; i < 9; ++i) { // 0.45 s after the first (dt-free) step: just before the middle
        // Requests a redraw for this step, since the probes below read back what was last drawn.
        director->setDirtyDraw();
        director->mainLoop(dt);
    }
    for (const Probe& p : GetParam().midRun)
        EXPECT_EQ(readPixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";

    // Up to 40 steps of 0.05 s are 2 s more, well over the 1 s duration. The loop ends quietly if
    // that is not enough, and the assertion after it reports the failure.
    for (int i = 0; i < 40 && director->getRunningScene() != green; ++i) {
        director->setDirtyDraw();
        director->mainLoop(dt);
    }
    ASSERT_EQ(director->getRunningScene(), green);
    // Extra frames after the hand-over give a repeated callback time to show up in the counts, and
    // make the final pixel come from the incoming scene running by itself.
    for (int i = 0; i < 3; ++i) {
        director->setDirtyDraw();
        director->mainLoop(dt);
    }
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    // Still one: the scene was entered when the transition began and must not be entered again
    // when it becomes the running scene.
    EXPECT_EQ(green->entered, 1);
    EXPECT_EQ(green->didFinish, 1);
    EXPECT_EQ(red->exited, 1);
    EXPECT_EQ(green->getPosition(), Vec2::ZERO);
    EXPECT_EQ(green->getScale(), 1.0f);
    EXPECT_EQ(green->getRotation(), 0.0f);
    EXPECT_TRUE(green->isVisible());
    const Mat4& m = green->getNodeToParentTransform();
    // Catches what the getters above do not cover, such as a leftover skew or additional
    // transform. The small tolerance allows for rounding in the matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], Mat4::IDENTITY.m[i], 1e-5f) << "element " << i;
    EXPECT_EQ(readPixel(240, 160), kGreen);
}

template <typename T>
TransitionCase plain(const char* name, std::vector<Probe> probes = {})
{
    // The lambda lets T::create fill in its default arguments, as with the fade's colour, and the
    // stated return type brings every T down to the common base pointer.
    return {name, [](float t, Scene* s) -> TransitionScene* { return T::create(t, s); }, std::move(probes)};
}

// Probes are given where a solid colour can be predicted at 0.45 s. The remaining rows still go
// through the complete life-cycle check.
INSTANTIATE_TEST_SUITE_P(
    Transitions, EveryTransition,
    ::testing::Values(
        plain<TransitionRotoZoom>("RotoZoom"), plain<TransitionJumpZoom>("JumpZoom"),
        // Eased move-in: well past half way at 0.45 s, so the left edge is in the incoming colour.
        plain<TransitionMoveInL>("MoveInL", {{20, 160, kGreen}, {470, 160, kRed}}),
        plain<TransitionMoveInR>("MoveInR", {{20, 160, kRed}, {470, 160, kGreen}}),
        plain<TransitionMoveInT>("MoveInT", {{240, 10, kRed}, {240, 310, kGreen}}),
        plain<TransitionMoveInB>("MoveInB", {{240, 10, kGreen}, {240, 310, kRed}}),
        plain<TransitionSlideInL>("SlideInL", {{20, 160, kGreen}, {470, 160, kRed}}),
        plain<TransitionSlideInR>("SlideInR", {{20, 160, kRed}, {470, 160, kGreen}}),
        plain<TransitionSlideInT>("SlideInT"), plain<TransitionSlideInB>("SlideInB"),
        plain<TransitionShrinkGrow>("ShrinkGrow"), plain<TransitionFlipX>("FlipX"),
        plain<TransitionFlipY>("FlipY"), plain<TransitionFlipAngular>("FlipAngular"),
        plain<TransitionZoomFlipX>("ZoomFlipX"), plain<TransitionZoomFlipY>("ZoomFlipY"),
        plain<TransitionZoomFlipAngular>("ZoomFlipAngular"),
        // Black fade: near the middle the screen is almost black everywhere.
        plain<TransitionFade>("Fade"), plain<TransitionCrossFade>("CrossFade"),
        plain<TransitionTurnOffTiles>("TurnOffTiles"), plain<TransitionSplitCols>("SplitCols"),
        plain<TransitionSplitRows>("SplitRows"), plain<TransitionFadeTR>("FadeTR"),
        plain<TransitionFadeBL>("FadeBL"), plain<TransitionFadeUp>("FadeUp"), plain<TransitionFadeDown>("FadeDown"),
        TransitionCase{"PageTurn", [](float t, Scene* s) -> TransitionScene* {
                           // The third argument is the direction, which the two-argument helper
                           // cannot pass. Turning forwards keeps the outgoing scene on top, since
                           // that is the page being lifted.
                           return TransitionPageTurn::create(t, s, false);
                       }, {}},
        TransitionCase{"PageTurnBack", [](float t, Scene* s) -> TransitionScene* {
                           // Turning back lays the incoming page over the old one, so here the
                           // incoming scene is on top.
                           return TransitionPageTurn::create(t, s, true);
                       }, {}},
        // A timer-less progress transition hands over at once.
        plain<TransitionProgress>("Progress", {{240, 160, kGreen}}),
        // The outgoing picture shrinks towards its midpoint (1, 0): the right part still shows it.
        plain<TransitionProgressHorizontal>("ProgressHorizontal", {{20, 160, kGreen}, {470, 160, kRed}}),
        plain<TransitionProgressVertical>("ProgressVertical"), plain<TransitionProgressRadialCCW>("ProgressRadialCCW"),
        plain<TransitionProgressRadialCW>("ProgressRadialCW"),
        // Out-in shrinks the outgoing picture to the middle; in-out grows the incoming one from there.
        plain<TransitionProgressOutIn>("ProgressOutIn", {{240, 160, kRed}, {5, 5, kGreen}}),
        plain<TransitionProgressInOut>("ProgressInOut", {{240, 160, kGreen}, {5, 5, kRed}})),
    caseName);

// A transition stepped by hand on a 480×320 screen, to read the numbers it starts from.
struct TransitionNumbers : ::testing::Test
{
    void SetUp() override
    {
        m_screen.emplace(480.0f, 320.0f);
        // Has to end the test during set-up, because the bodies use the screen and m_in without
        // checking them.
        GX_REQUIRE_GL(m_screen->isValid());
        m_screen->run(CountingScene::make(Color4B(255, 0, 0, 255)));
        // Autoreleased and not retained by the fixture, so a test should hand it to a transition
        // before it steps any frames.
        m_in = CountingScene::make(Color4B(0, 255, 0, 255));
    }
    // Advances one drawn frame by a time of the caller's choice, so a test can stop at an exact
    // point of the animation.
    void step(float dt)
    {
        m_screen->director()->setDirtyDraw();
        m_screen->director()->mainLoop(dt);
    }
    std::optional<ScreenDirector> m_screen;
    CountingScene* m_in = nullptr;
};

TEST_F(TransitionNumbers, MoveAndSlideStartPositions)
{
    m_screen->run(TransitionMoveInL::create(1.0f, m_in));
    // One full screen width to the left of its final place.
    EXPECT_NEAR(m_in->getPositionX(), -480.0f, 0.01f);
    // A scene asked for while a transition runs waits for its hand-over.
    for (int i = 0; i < 20 && m_screen->director()->getRunningScene() != m_in; ++i)
        step(0.1f);
    // The second half needs the first transition to be over; otherwise its scenes would still be
    // waiting and the start position could not be read.
    ASSERT_EQ(m_in, m_screen->director()->getRunningScene());
    m_screen->run(CountingScene::make(Color4B(255, 0, 0, 255)));
    CountingScene* slid = CountingScene::make(Color4B(0, 255, 0, 255));
    auto* slide = TransitionSlideInL::create(1.0f, slid);
    EXPECT_FALSE(slide->isInSceneOnTop());
    m_screen->run(slide);
    // A slide starts half a unit nearer than a move, at -480 + 0.5, so the two scenes overlap
    // slightly. The tolerance of 0.01 is tight enough to tell -479.5 from -480.
    EXPECT_NEAR(slid->getPositionX(), -479.5f, 0.01f);
}

TEST_F(TransitionNumbers, FlipDefaultOrientationsAndFadeColour)
{
    using O = TransitionScene::Orientation;
    // The defaults are pinned as numbers and not by name, so reordering the enumeration would fail
    // here: 1 for the X and angular flips, 0 for the Y flips.
    EXPECT_EQ(TransitionFlipX::create(1, m_in)->getOrientation(), static_cast<O>(1));
    EXPECT_EQ(TransitionFlipAngular::create(1, m_in)->getOrientation(), static_cast<O>(1));
    EXPECT_EQ(TransitionZoomFlipX::create(1, m_in)->getOrientation(), static_cast<O>(1));
    EXPECT_EQ(TransitionZoomFlipAngular::create(1, m_in)->getOrientation(), static_cast<O>(1));
    EXPECT_EQ(TransitionFlipY::create(1, m_in)->getOrientation(), static_cast<O>(0));
    EXPECT_EQ(TransitionZoomFlipY::create(1, m_in)->getOrientation(), static_cast<O>(0));

    auto* fade = TransitionFade::create(1.0f, m_in, Color3B(0, 0, 255));
    m_screen->run(fade);
    // The coloured layer is a child of the transition itself and exists once the transition has
    // been entered, so it is looked up after the run.
    auto* layer = dynamic_cast<LayerColor*>(fade->getChildByTag(TransitionFade::kFadeTag));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    EXPECT_EQ(layer->getColor(), Color3B(0, 0, 255));
    EXPECT_LT(layer->getOpacity(), 10) << "starts (nearly) transparent";
    // Ten steps of 0.05 s make 0.5 s, half of the duration.
    for (int i = 0; i < 10; ++i)
        step(0.05f); // near the middle: almost the full colour over the outgoing red
    const Pixel mid = readPixel(240, 160);
    // The limits describe one mix: blue over 215 of 255 leaves less than 40 for the red beneath,
    // so the layer covers at least about 84 percent. Green at exactly 0 means the incoming scene
    // is not visible yet.
    EXPECT_LT(mid[0], 40);
    EXPECT_EQ(mid[1], 0);
    EXPECT_GT(mid[2], 215);
}

// The cross-fade shows the pictures taken at its start, not the live scenes.
TEST_F(TransitionNumbers, CrossFadeShowsStillPictures)
{
    m_screen->run(TransitionCrossFade::create(1.0f, m_in));
    // Added after the transition has started and so after its pictures were taken. The layer would
    // cover the green one completely if the live scene were drawn.
    m_in->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    for (int i = 0; i < 10; ++i)
        step(0.05f);
    const Pixel mid = readPixel(240, 160);
    EXPECT_EQ(mid[2], 0) << "the blue added to the live scene must not show";
    // Both colours well above zero show that the two pictures are blended, not switched.
    EXPECT_GT(mid[0], 60);
    EXPECT_GT(mid[1], 60);
}

TEST_F(TransitionNumbers, EaseWrappers)
{
    // Passes a plain delay through the transition's easing hook; the type that comes back tells
    // which curve was put around it, without running anything.
    auto wrapped = [](TransitionEaseScene* t) { return t->easeActionWithAction(DelayTime::create(1.0f)); };
    EXPECT_NE(dynamic_cast<EaseOut*>(wrapped(TransitionMoveInR::create(1, m_in))), nullptr);
    EXPECT_NE(dynamic_cast<EaseOut*>(wrapped(TransitionSlideInB::create(1, m_in))), nullptr);
    EXPECT_NE(dynamic_cast<EaseOut*>(wrapped(TransitionShrinkGrow::create(1, m_in))), nullptr);
    EXPECT_NE(dynamic_cast<EaseInOut*>(wrapped(TransitionSplitRows::create(1, m_in))), nullptr);
    // Getting the delay itself back means that these two add no easing.
    EXPECT_NE(dynamic_cast<DelayTime*>(wrapped(TransitionTurnOffTiles::create(1, m_in))), nullptr);
    EXPECT_NE(dynamic_cast<DelayTime*>(wrapped(TransitionFadeDown::create(1, m_in))), nullptr);
}

TEST_F(TransitionNumbers, PageTurnGridFollowsTheWindowShape)
{
    auto* t = TransitionPageTurn::create(1.0f, m_in, false);
    EXPECT_FALSE(t->isInSceneOnTop());
    EXPECT_TRUE(TransitionPageTurn::create(1.0f, m_in, true)->isInSceneOnTop());
    // A landscape window of 480×320 has the longer side of the grid across.
    EXPECT_EQ(t->gridSize().width, 16.0f);
    EXPECT_EQ(t->gridSize().height, 12.0f);
    // The same transition is asked again after the change, so the grid must be worked out on each
    // call and not stored at creation. The window is now square, which shows that equal sides take
    // the upright grid of 12 by 16.
    m_screen->director()->getOpenGLView()->setDesignResolutionSize(320.0f, 320.0f, ResolutionPolicy::STRETCH);
    EXPECT_EQ(t->gridSize().width, 12.0f);
    EXPECT_EQ(t->gridSize().height, 16.0f);
}

TEST_F(TransitionNumbers, TileGridFollowsTheWindowShape)
{
    // 12 tiles high, int(12 · w / h) wide: 18 on 480×320, 8 on 320×480.
    auto* t = TransitionTurnOffTiles::create(1.0f, m_in);
    // 12 · 480 / 320 is exactly 18.
    EXPECT_EQ(t->tileGridSize().width, 18.0f);
    EXPECT_EQ(t->tileGridSize().height, 12.0f);
    m_screen->director()->getOpenGLView()->setDesignResolutionSize(320.0f, 480.0f, ResolutionPolicy::STRETCH);
    // 12 · 320 / 480 is exactly 8. The height stays at 12, so the number of columns alone follows
    // the window.
    EXPECT_EQ(t->tileGridSize().width, 8.0f);
    EXPECT_EQ(t->tileGridSize().height, 12.0f);
}

} // namespace
} // namespace gx::test
