// ScrollView: drags through the held view and the real dispatcher, release velocity and inertia on a stepped clock,
// automatic scrolls stepped frame by frame, jumps and percentages, container resizes, touches taken from a child,
// cloning, and views destroyed from inside their own events.
#include "gx/ui/scroll_view.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/ui/scroll_view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::ScrollViewTest;
using Direction = ui::ScrollView::Direction;
using Event = ui::ScrollView::EventType;
using Phase = ui::Widget::TouchEventType;

// Used as a touch coordinate, a jump percent and a container size. NaN compares unequal to
// everything, itself included, so a value that leaked into the container's position would fail the
// comparisons that follow.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A point of the view that is not on its child.
const Vec2 kOnView(120.0f, 120.0f);

// Share of the way covered at elapsed share t: 0 at t = 0, 1 at t = 1, and already 0.96875 at t =
// 0.5, because the curve slows towards its end. Nothing clamps t, so callers keep it between 0 and
// 1. Tests multiply the result by the distance and add the start.
float quintic(float t)
{
    return std::pow(t - 1.0f, 5.0f) + 1.0f;
}

// Drops the move and edge reports between the automatic-scroll events (12 began, 13 ended). Order
// and repeats are kept, so {12, 13, 12} shows a second scroll starting after the first one ended.
std::vector<int> onlyAutoScrollEvents(const std::vector<int>& events)
{
    std::vector<int> kept;
    for (int e : events) {
        if (e == static_cast<int>(Event::AUTO_SCROLL_BEGAN) || e == static_cast<int>(Event::AUTO_SCROLL_ENDED))
            kept.push_back(e);
    }
    return kept;
}

// ---- Dragging

TEST_F(ScrollViewTest, DragStepsMoveTheContainerAndReportTheirEventsInOrder)
{
    // The container's y runs from -200 (top edge) to 0 (bottom edge), 100 − 300 being the lower
    // limit. Fingers start at y = 120, so a move to 130 is 10 points: -200 becomes -190 inside the
    // bounds, but 10 becomes 15 when already out of them. Code 10 comes with the first scrolling
    // step of a touch and not with the second.
    const struct
    {
        const char* what;
        bool bounce;
        float startY;
        std::vector<Vec2> fingers;
        std::vector<std::vector<int>> events;
        std::vector<float> ys;
    } cases[] = {
        {"inside the bounds", false, -200.0f, {{120, 130}, {120, 140}}, {{9, 10, 4}, {9, 4}}, {-190.0f, -180.0f}},
        {"out of bounds at the bottom with bounce: half speed, bounced, then the edge",
         true,
         10.0f,
         {{120, 130}, {120, 140}},
         {{6, 9, 10, 4, 1}, {6, 9, 4, 1}},
         {15.0f, 20.0f}},
        {"without bounce the step stops at the bottom edge", false, -5.0f, {{120, 130}}, {{9, 10, 4, 1}}, {0.0f}},
        {"a step down that reaches the top edge", false, -190.0f, {{120, 110}}, {{9, 10, 4, 0}}, {-200.0f}},
        {"at the top limit without bounce, dragging down moves nothing",
         false,
         -200.0f,
         {{120, 110}, {120, 100.5f}},
         {{}, {}},
         {-200.0f, -200.0f}},
        {"a sideways step on a vertical view is no scroll", true, -200.0f, {{135, 120}}, {{}}, {-200.0f}},
        {"a step whose location is not a number is dropped", false, -150.0f, {{120, kNaN}}, {{}}, {-150.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->setBounceEnabled(c.bounce);
        m_view->setInnerContainerPosition(Vec2(0.0f, c.startY));
        touch(Phase::BEGAN, kOnView);
        for (size_t i = 0; i < c.fingers.size(); ++i) {
            // Cleared before every step, so that the reports of placing the container, of the
            // press and of earlier steps stay out of the comparison.
            m_events.clear();
            touch(Phase::MOVED, c.fingers[i]);
            EXPECT_EQ(c.events[i], m_events) << "step " << i;
            EXPECT_NEAR(c.ys[i], containerY(), 1e-3f) << "step " << i;
        }
        touch(Phase::CANCELED, kOnView);
        // Ends whatever scroll the cancelled touch may have left running, for instance from the
        // out-of-bounds case, before the next case places the container.
        m_view->stopOverallScroll();
        m_events.clear();
    }
}

// ---- Release velocity and inertia

// The finger moves up to its lift: the lift's own step is the last of the five.
TEST_F(ScrollViewTest, AReleaseFlingsByTheLastFiveStepsOverTheFourthRootOfTheSpeed)
{
    // The step points are the MOVED touches; the lift adds 8 more points, which count for the
    // speed but not for the container. In the second case the two steps of 20 fall out of the
    // window, leaving 40 points in 0.08 s, again 500 points/s. In the third the five steps take
    // 0.65 s, too long for a fling.
    const struct
    {
        const char* what;
        std::vector<float> stepPoints;
        double stepSeconds;
        bool flings;
        // The eased progress reaches 1 within the float's precision a few frames before the planned time.
        int endFrame;
        float endY;
    } cases[] = {
        // 5 × 8 points in 5 × 16 ms: 500 points/s, 0.7 × 500 = 350 points over √√(500 / 5) ≈ 3.162 s. The lift's
        // step moves no container.
        {"five quick steps", {8, 8, 8, 8}, 0.016, true, 190, -2900.0f + 32.0f + 350.0f},
        {"only the last five steps count", {20, 20, 8, 8, 8, 8}, 0.016, true, 190, -2900.0f + 72.0f + 350.0f},
        {"steps spanning half a second give no fling", {8, 8, 8, 8}, 0.13, false, 0, -2900.0f + 32.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A container this long leaves room for the fling: the farthest case ends at -2478, well
        // short of the bottom edge at 0, so no edge cuts the scroll short.
        m_view->setInnerContainerSize(Size(100.0f, 3000.0f));
        m_view->jumpToTop();
        const float startY = containerY();
        ASSERT_FLOAT_EQ(-2900.0f, startY);

        // Starts just above the view's lower edge at 100. The longest drag, 72 points and the
        // lift's 8, ends at 185, still inside the view's 200.
        float fingerY = 105.0f;
        touch(Phase::BEGAN, Vec2(120.0f, fingerY));
        for (float points : c.stepPoints) {
            fingerY += points;
            touch(Phase::MOVED, Vec2(120.0f, fingerY), c.stepSeconds);
        }
        m_events.clear();
        touch(Phase::ENDED, Vec2(120.0f, fingerY + 8.0f), c.stepSeconds);
        EXPECT_EQ(c.flings, m_view->isAutoScrolling());
        if (c.flings) {
            // Read after the lift and before the first frame, so it is the position the fling
            // starts from.
            const float releasedY = containerY();
            // One second in, the container is where the quintic ease-out of the elapsed share puts it.
            step(60, 1.0f / 60.0f);
            // √√100 ≈ 3.162 s, so after one second the share is about 0.316, its eased value about
            // 0.85, and the container has moved about 298 of the 350 points.
            const float duration = std::sqrt(std::sqrt(500.0f / 5.0f));
            EXPECT_NEAR(releasedY + 350.0f * quintic(1.0f / duration), containerY(), 0.01f);
            // step() counts from 1 in each call, hence the 60 added. If the scroll ended too early
            // or not at all, this call returns 0 and the sum of 60 misses the lower bound of 180.
            const int ended = 60 + step(200, 1.0f / 60.0f);
            EXPECT_LE(c.endFrame - 10, ended);
            EXPECT_GE(c.endFrame, ended);
        }
        // Checked without a fling too: no frames are stepped then, and the container must still be
        // where the drag left it, at -2868.
        EXPECT_NEAR(c.endY, containerY(), 0.01f);
        m_events.clear();
    }
}

// The container already rests at its top limit, so the downward drag moves nothing, yet the
// finger's own steps still give the release a speed. The fling therefore comes from the finger's
// travel and not from the container's.
TEST_F(ScrollViewTest, AFlingAgainstAnEdgeWithoutBounceReportsItAndEndsOnItsFirstFrame)
{
    touch(Phase::BEGAN, kOnView);
    touch(Phase::MOVED, Vec2(120.0f, 110.0f));
    touch(Phase::MOVED, Vec2(120.0f, 105.0f));
    m_events.clear();
    touch(Phase::ENDED, Vec2(120.0f, 105.0f));
    EXPECT_EQ((std::vector<int>{0, 12}), m_events) << "REACHED_TOP once, then the inertia scroll begins";
    m_events.clear();
    // The first frame would carry the container past the edge; it is held at -200 and the scroll
    // ends there instead of running out its planned time.
    EXPECT_EQ(1, step(1, 1.0f / 60.0f));
    EXPECT_EQ((std::vector<int>{13}), m_events);
    EXPECT_FLOAT_EQ(-200.0f, containerY());
}

// Starting 10 points out of bounds, the 10-point drag counts half and leaves the container at 15.
// The release then starts the spring back (12) before it reports the end of the drag (11).
TEST_F(ScrollViewTest, AnOverPullWithBounceSpringsBackInOneSecondWithoutInertia)
{
    m_view->setBounceEnabled(true);
    m_view->setInnerContainerPosition(Vec2(0.0f, 10.0f));
    touch(Phase::BEGAN, kOnView);
    touch(Phase::MOVED, Vec2(120.0f, 130.0f));
    m_events.clear();
    touch(Phase::ENDED, Vec2(120.0f, 130.0f));
    EXPECT_EQ((std::vector<int>{12, 11}), m_events);
    // One second is 60 frames, and the eased progress can reach 1 a few frames sooner. A scroll
    // that never ended would return 0 and fail the lower bound.
    const int ended = step(70, 1.0f / 60.0f);
    EXPECT_LE(50, ended);
    EXPECT_GE(60, ended);
    EXPECT_FLOAT_EQ(0.0f, containerY());
}

// ---- Automatic scrolls

TEST_F(ScrollViewTest, AutomaticScrollsEaseBrakeAndEndAsStepped)
{
    // Each y is the position after one frame. 150 percent lies at -200 + 300 = 100, so a linear
    // second moves 37.5 points per eighth. Once braking, time runs 20 times as fast and the
    // distance beyond the braking point shrinks to 0.05: from 10 towards 200, a frame of 1/64 s
    // gives 10 + 190 × 20/64 × 0.05 ≈ 12.97. Trailing repeated values show that a finished scroll
    // stays put.
    const struct
    {
        const char* what;
        bool bounce;
        float startY;
        std::function<void(ui::ScrollView*)> start;
        float deltaTime;
        std::vector<float> ys;
        std::vector<int> autoEvents;
    } cases[] = {
        {"to the bottom over 1 s, eased: exact end at start + delta",
         false,
         -200.0f,
         [](ui::ScrollView* v) { v->scrollToBottom(1.0f, true); },
         0.125f,
         {-200.0f + 200.0f * quintic(0.125f), -200.0f + 200.0f * quintic(0.25f), -200.0f + 200.0f * quintic(0.375f),
          -200.0f + 200.0f * quintic(0.5f), -200.0f + 200.0f * quintic(0.625f), -200.0f + 200.0f * quintic(0.75f),
          -200.0f + 200.0f * quintic(0.875f), 0.0f, 0.0f},
         {12, 13}},
        {"past 100 percent without bounce: ends on the frame it hits the edge",
         false,
         -200.0f,
         [](ui::ScrollView* v) { v->scrollToPercentVertical(150.0f, 1.0f, false); },
         0.125f,
         {-162.5f, -125.0f, -87.5f, -50.0f, -12.5f, 0.0f, 0.0f},
         {12, 13}},
        {"past 100 percent with bounce: brakes from the first out-of-bounds frame, then springs back",
         true,
         -200.0f,
         [](ui::ScrollView* v) { v->scrollToPercentVertical(150.0f, 1.0f, false); },
         0.125f,
         {-162.5f, -125.0f, -87.5f, -50.0f, -12.5f, 25.0f, 25.0f + 75.0f * 0.05f},
         {12, 13, 12}},
        {"starting out of bounds heading out: brakes from where it starts",
         true,
         10.0f,
         [](ui::ScrollView* v) { v->scrollToPercentVertical(200.0f, 1.0f, false); },
         1.0f / 64.0f,
         {10.0f + 190.0f * (20.0f / 64.0f) * 0.05f},
         {12}},
        {"no time: at the end on the first frame",
         false,
         0.0f,
         [](ui::ScrollView* v) { v->scrollToTop(0.0f, true); },
         0.125f,
         {-200.0f},
         {12, 13}},
        {"steps of no or negative time advance nothing",
         false,
         -200.0f,
         [](ui::ScrollView* v) { v->scrollToBottom(1.0f, false); },
         0.0f,
         {-200.0f, -200.0f},
         {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->setBounceEnabled(c.bounce);
        m_view->setInnerContainerPosition(Vec2(0.0f, c.startY));
        // Cleared after the container is placed and before the scroll starts, so the list begins
        // with this scroll's own 12.
        m_events.clear();
        c.start(m_view);
        for (size_t i = 0; i < c.ys.size(); ++i) {
            m_view->update(c.deltaTime);
            EXPECT_NEAR(c.ys[i], containerY(), 1e-3f) << "frame " << i + 1;
        }
        const float before = containerY();
        // Matters for the cases whose scroll or spring back is still running here: time must not
        // run backwards and pull the container towards its start.
        m_view->update(-0.125f);
        EXPECT_EQ(before, containerY()) << "a negative step";
        EXPECT_EQ(c.autoEvents, onlyAutoScrollEvents(m_events));
        // Some cases end in mid-scroll; without this the next one would begin with that scroll
        // still active.
        m_view->stopAutoScroll();
    }
}

// Follows the braking case to its end. Six frames reach 25, and the seventh ends the braked scroll
// at 28.75 and starts the spring back. That takes one second, eight frames of 0.125 s, a step that
// floats add up exactly.
TEST_F(ScrollViewTest, BounceBackAfterABrakedScrollSettlesExactlyOnTheEdge)
{
    m_view->setBounceEnabled(true);
    m_view->scrollToPercentVertical(150.0f, 1.0f, false);
    step(7, 0.125f);
    ASSERT_TRUE(m_view->isAutoScrolling());
    EXPECT_EQ(8, step(10, 0.125f));
    EXPECT_FLOAT_EQ(0.0f, containerY());
}

// ---- Jumps, percentages, sizes

TEST_F(ScrollViewTest, JumpsPlaceTheContainerAndPercentagesReadItBack)
{
    // The scroll range is the container's size less the view's, here 200 points. Vertically 0
    // percent is the top: 75 percent is y = -200 + 150 = -50. Horizontally x falls as the
    // percentage grows: 25 percent is x = -50. With a range of 0 the percentage must read 0 rather
    // than the result of 0 / 0.
    const struct
    {
        const char* what;
        Direction direction;
        Size inner;
        bool bounce;
        std::function<void(ui::ScrollView*)> jump;
        Vec2 position;
        Vec2 percent;
        bool autoScrolling;
    } cases[] = {
        {"half way down", Direction::VERTICAL, Size(100, 300), false,
         [](ui::ScrollView* v) { v->jumpToPercentVertical(50.0f); }, Vec2(0, -100), Vec2(0, 50), false},
        {"to the bottom", Direction::VERTICAL, Size(100, 300), false, [](ui::ScrollView* v) { v->jumpToBottom(); },
         Vec2(0, 0), Vec2(0, 100), false},
        {"a corner on a vertical view does nothing", Direction::VERTICAL, Size(100, 300), false,
         [](ui::ScrollView* v) { v->jumpToBottomRight(); }, Vec2(0, -200), Vec2(0, 0), false},
        {"both directions: bottom right", Direction::BOTH, Size(300, 300), false,
         [](ui::ScrollView* v) { v->jumpToBottomRight(); }, Vec2(-200, 0), Vec2(100, 100), false},
        {"both directions: percent", Direction::BOTH, Size(300, 300), false,
         [](ui::ScrollView* v) { v->jumpToPercentBothDirection(Vec2(25, 75)); }, Vec2(-50, -50), Vec2(25, 75), false},
        {"horizontal: right", Direction::HORIZONTAL, Size(300, 100), false,
         [](ui::ScrollView* v) { v->jumpToRight(); }, Vec2(-200, 0), Vec2(100, 0), false},
        {"past 100 percent without bounce stays out of bounds", Direction::VERTICAL, Size(100, 300), false,
         [](ui::ScrollView* v) { v->jumpToPercentVertical(150.0f); }, Vec2(0, 100), Vec2(0, 150), false},
        {"past 100 percent with bounce springs back", Direction::VERTICAL, Size(100, 300), true,
         [](ui::ScrollView* v) { v->jumpToPercentVertical(150.0f); }, Vec2(0, 100), Vec2(0, 150), true},
        {"a container as large as the view reads 0 percent", Direction::BOTH, Size(100, 100), false,
         [](ui::ScrollView* v) { v->jumpToBottomLeft(); }, Vec2(0, 0), Vec2(0, 0), false},
        {"a percent that is not a number is ignored", Direction::VERTICAL, Size(100, 300), false,
         [](ui::ScrollView* v) { v->jumpToPercentVertical(kNaN); }, Vec2(0, -200), Vec2(0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Bounce stays off while direction, size and start are set, and gets the case's value just
        // before the jump, so a spring back seen afterwards belongs to the jump.
        m_view->setBounceEnabled(false);
        m_view->setDirection(c.direction);
        m_view->setInnerContainerSize(c.inner);
        // Top-aligned: a container 300 high starts at y = -200, one 100 high at 0.
        m_view->setInnerContainerPosition(Vec2(0, 100 - c.inner.height));
        m_view->setBounceEnabled(c.bounce);
        c.jump(m_view);
        EXPECT_EQ(c.position, m_view->getInnerContainerPosition());
        EXPECT_EQ(c.percent, m_view->getScrolledPercentBothDirection());
        EXPECT_EQ(c.autoScrolling, m_view->isAutoScrolling());
        m_view->stopAutoScroll();
    }
}

// The top edge, y plus height, stays fixed while the height changes: from -200 with 300, growing
// to 400 gives -300 and shrinking to 100 gives 0. From y = 0, growing to 400 gives -100.
TEST_F(ScrollViewTest, TheContainerNeverShrinksBelowTheViewAndKeepsItsTopEdge)
{
    const struct
    {
        const char* what;
        float startY;
        Size requested;
        Size size;
        float y;
    } cases[] = {
        {"smaller than the view", -200.0f, Size(50, 50), Size(100, 100), 0.0f},
        {"top-aligned and growing stays top-aligned", -200.0f, Size(100, 400), Size(100, 400), -300.0f},
        {"scrolled away from the top keeps its top edge", 0.0f, Size(100, 400), Size(100, 400), -100.0f},
        {"a size that is not a number is the view's", -200.0f, Size(kNaN, kNaN), Size(100, 100), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is reset before the position. The other way round, going back from the 400 high
        // container would keep its top edge and shift the y just set by 100.
        m_view->setInnerContainerSize(Size(100, 300));
        m_view->setInnerContainerPosition(Vec2(0.0f, c.startY));
        m_view->setInnerContainerSize(c.requested);
        EXPECT_TRUE(c.size.equals(m_view->getInnerContainerSize()));
        EXPECT_FLOAT_EQ(c.y, containerY());
    }
}

// ---- Touches taken from a child

TEST_F(ScrollViewTest, AChildLosesItsPressOnceTheFingerTravelsFarEnoughAlongTheScroll)
{
    // The view takes the touch once the finger has gone far enough in its own direction, and then
    // scrolls by the whole travel: 10 points give -190, with the threshold not subtracted.
    const struct
    {
        const char* what;
        Vec2 travel;
        bool stillPressed;
        float y;
    } cases[] = {
        // 0.04375 inch at 160 dots per inch is 7 points.
        {"5 points: the child keeps the touch", Vec2(0, 5), true, -200.0f},
        {"10 points up: the view scrolls", Vec2(0, 10), false, -190.0f},
        {"10 points sideways on a vertical view: the child keeps it", Vec2(10, 0), true, -200.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int clicks = 0;
        m_child->addClickEventListener([&clicks](Ref*) { ++clicks; });
        // Puts the child's centre at 100 − 200 + 250 = 150 on the screen, under the press below.
        m_view->setInnerContainerPosition(Vec2(0.0f, -200.0f));
        const Vec2 onChild(150.0f, 150.0f);
        touch(Phase::BEGAN, onChild);
        ASSERT_TRUE(m_child->isHighlighted());
        touch(Phase::MOVED, onChild + c.travel);
        EXPECT_EQ(c.stillPressed, m_child->isHighlighted());
        EXPECT_NEAR(c.y, containerY(), 1e-3f);
        // The lift comes a second after the move, longer than the half second that already rules
        // out a fling, so the release adds no inertia. A click counts if the child still held its
        // press at that moment.
        touch(Phase::ENDED, onChild + c.travel, 1.0);
        EXPECT_EQ(c.stillPressed ? 1 : 0, clicks);
        m_view->stopOverallScroll();
    }
}

// ---- Creation, cloning, life

TEST_F(ScrollViewTest, TheFactoryAndACloneGiveScrollViewsLikeTheModel)
{
    // The factory builds objects by name, so the type has to be registered before the name is
    // asked for.
    ObjectFactory::getInstance()->registerType(ui::ScrollView::__Type);
    auto* made = dynamic_cast<ui::ScrollView*>(ObjectFactory::getInstance()->createObject("ScrollView"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("ScrollView", made->getDescription());

    m_view->setBounceEnabled(true);
    m_view->setLayoutType(ui::Layout::Type::VERTICAL);
    m_view->setScrollBarColor(Color3B(10, 20, 30));
    m_view->jumpToPercentVertical(50.0f);
    auto* copy = dynamic_cast<ui::ScrollView*>(m_view->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_EQ(ui::Layout::Type::VERTICAL, copy->getLayoutType());
    EXPECT_EQ(Color3B(10, 20, 30), copy->getScrollBarColor());
    EXPECT_TRUE(m_view->getInnerContainerSize().equals(copy->getInnerContainerSize()));
    EXPECT_EQ(1u, copy->getChildrenCount()) << "the child is cloned into the copy's container";
    // Children added to a scroll view live in its inner container; the copy's child must hang in
    // the copy's own container, not in the model's.
    EXPECT_EQ(copy->getInnerContainer(), copy->getChildren().at(0)->getParent());

    // Emptied so that what arrives next can come from the copy alone: the callback set on the
    // model writes to this list.
    m_events.clear();
    copy->jumpToTop();
    EXPECT_FALSE(m_events.empty()) << "the copy reports to the model's callback";
}

// The listener removes the view while the view is still reporting. The scene holds the last
// reference the test leaves, so the code after the callback must cope with losing it.
TEST_F(ScrollViewTest, AViewRemovedFromInsideItsOwnEventIsSafe)
{
    const struct
    {
        const char* what;
        Event removeOn;
        std::function<void()> drive;
    } cases[] = {
        {"while dragging", Event::SCROLLING,
         [this] {
             // The touches go on after the removal: the first scrolling step takes the view away,
             // and the later move and the lift must cope with its absence.
             touch(Phase::BEGAN, kOnView);
             touch(Phase::MOVED, Vec2(120, 130));
             touch(Phase::MOVED, Vec2(120, 140));
             touch(Phase::ENDED, Vec2(120, 140));
         }},
        {"at the end of a drag", Event::SCROLLING_ENDED,
         [this] {
             touch(Phase::BEGAN, kOnView);
             touch(Phase::MOVED, Vec2(120, 130));
             touch(Phase::ENDED, Vec2(120, 130));
         }},
        {"at the end of an automatic scroll", Event::AUTO_SCROLL_ENDED,
         [this] {
             // A scroll of 0.1 s lasts about six frames; the rest of the 20 run with the view
             // gone. They go through the scheduler because m_view no longer points at a live view
             // by then.
             m_view->scrollToBottom(0.1f, true);
             for (int i = 0; i < 20; ++i)
                 m_director->getScheduler()->update(1.0f / 60.0f);
         }},
    };
    // The fixture's view covers the same place and would otherwise compete for the touches meant
    // for the new one.
    m_view->removeFromParent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_view = test::ProbeScrollView::create();
        m_view->setContentSize(Size(100, 100));
        m_view->setPosition(Vec2(100, 100));
        m_view->setInnerContainerSize(Size(100, 300));
        // The view must be in the scene before the pool is cleared: until then the pool's
        // reference is what keeps it alive.
        m_scene->addChild(m_view);
        // The scene is the view's only holder.
        PoolManager::getInstance()->getCurrentPool()->clear();
        bool removed = false;
        const Event removeOn = c.removeOn;
        m_view->addEventListener([&removed, removeOn](Ref* sender, Event type) {
            // The flag keeps a second event of the same type from removing the view again. It also
            // proves below that the event came at all, without which the case would pass having
            // tested nothing.
            if (type == removeOn && !removed) {
                removed = true;
                static_cast<Node*>(sender)->removeFromParent();
            }
        });
        c.drive();
        EXPECT_TRUE(removed);
    }
    // The last case's view is destroyed by now, so the fixture's pointer must not keep its
    // address.
    m_view = nullptr;
}

} // namespace
} // namespace gx
