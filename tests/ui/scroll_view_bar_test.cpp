// ScrollViewBar: its length and place drawn and read back at the top, the bottom and over-pulled, the auto-hide
// fade, the bars a direction has, and the scroll view's bar settings with and without bars.
#include "gx/ui/scroll_view_bar.h"

#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/support/headless_gl.h"
#include "tests/ui/scroll_view_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace gx {
namespace {

using test::ScrollViewTest;
using Direction = ui::ScrollView::Direction;

// The vertical bar's axis line runs 20 points left of the view's right edge: screen column 180.
constexpr int kBarColumn = 180;

// The lowest and highest screen rows of the bar's column (within the view) that are drawn brighter than half.
std::pair<int, int> drawnRows()
{
    int low = -1;
    int high = -1;
    for (int y = 100; y < 200; ++y) {
        if (test::readPixel(kBarColumn, y)[0] > 128) {
            if (low < 0)
                low = y;
            high = y;
        }
    }
    return {low, high};
}

TEST_F(ScrollViewTest, TheBarIsAsLongAsTheShareShownAndSitsWhereTheViewIs)
{
    ui::ScrollViewBar* bar = m_view->verticalBar();
    ASSERT_NE(nullptr, bar);
    m_view->setScrollBarColor(Color3B::WHITE);
    m_view->setScrollBarOpacity(255);
    m_view->setScrollBarAutoHideEnabled(false);

    // Track: 100 − 2 × 20 points; the body is 60 × 100 / 300 = 20 points long, and each cap adds 6 points.
    const struct
    {
        const char* what;
        std::function<void(ui::ScrollView*)> place;
        int low;
        int high;
    } cases[] = {
        {"at the top: the upper end at the view's height − 20", [](ui::ScrollView* v) { v->jumpToTop(); }, 154, 185},
        {"at the bottom: the lower end at 20", [](ui::ScrollView* v) { v->jumpToBottom(); }, 114, 145},
        {"over-pulled by 10 at the top: 200 more in the length's denominator",
         [](ui::ScrollView* v) {
             v->setBounceEnabled(true);
             v->jumpToPercentVertical(-5.0f);
             v->stopAutoScroll();
         },
         162, 185},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.place(m_view);
        bar->setAutoHide(false);
        m_screen.drawFrame();
        const auto rows = drawnRows();
        EXPECT_NEAR(c.low, rows.first, 1);
        EXPECT_NEAR(c.high, rows.second, 1);
    }
}

TEST_F(ScrollViewTest, TheBarShowsOnEveryMoveAndFadesOutOnceTheFingerLifts)
{
    // New bars, hidden until the view first moves or resizes.
    m_view->setScrollBarEnabled(false);
    m_view->setScrollBarEnabled(true);
    ui::ScrollViewBar* bar = m_view->verticalBar();
    ASSERT_NE(nullptr, bar);
    m_view->setScrollBarColor(Color3B::WHITE);
    // The test steps the fade itself.
    m_director->getScheduler()->pauseTarget(bar);
    EXPECT_EQ(0, bar->getDisplayedOpacity());

    const struct
    {
        const char* what;
        std::function<void()> act;
        int opacity;
    } steps[] = {
        {"a move shows it at 102", [this] { m_view->jumpToPercentVertical(50.0f); }, 102},
        {"half the fade", [bar] { bar->update(0.1f); }, 51},
        {"a finger holds it", [bar] { bar->beginTouch(); }, 51},
        {"no fade while held", [bar] { bar->update(0.3f); }, 51},
        {"the fade starts over when the finger lifts", [bar] { bar->endTouch(); }, 51},
        {"a quarter of the fade", [bar] { bar->update(0.05f); }, 76},
        {"a step of no time", [bar] { bar->update(0.0f); }, 76},
        {"the end of the fade", [bar] { bar->update(0.5f); }, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(s.opacity, bar->getDisplayedOpacity());
        m_screen.drawFrame();
        // White at that opacity over black.
        EXPECT_NEAR(s.opacity, test::readPixel(kBarColumn, 150)[0], 2);
    }
}

TEST_F(ScrollViewTest, SwitchingAutoHideOffShowsTheBarWhateverItsState)
{
    const struct
    {
        const char* what;
        std::function<void(ui::ScrollViewBar*)> state;
    } cases[] = {
        {"hidden", [](ui::ScrollViewBar*) {}},
        {"showing", [](ui::ScrollViewBar* bar) { bar->refreshForScroll(Vec2::ZERO); }},
        {"held by a finger",
         [](ui::ScrollViewBar* bar) {
             bar->refreshForScroll(Vec2::ZERO);
             bar->beginTouch();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->setScrollBarEnabled(false);
        m_view->setScrollBarEnabled(true);
        ui::ScrollViewBar* bar = m_view->verticalBar();
        c.state(bar);
        m_view->setScrollBarAutoHideEnabled(false);
        EXPECT_EQ(102, bar->getDisplayedOpacity());
        bar->update(1.0f);
        EXPECT_EQ(102, bar->getDisplayedOpacity()) << "and nothing fades it";
    }
    // Back on while nothing holds or shows it: hidden again.
    m_view->setScrollBarEnabled(false);
    m_view->setScrollBarEnabled(true);
    m_view->setScrollBarAutoHideEnabled(false);
    m_view->setScrollBarAutoHideEnabled(true);
    EXPECT_EQ(0, m_view->verticalBar()->getDisplayedOpacity());
}

TEST_F(ScrollViewTest, EachDirectionHasItsBarsAndTheSettingsReachThem)
{
    const struct
    {
        Direction direction;
        bool vertical;
        bool horizontal;
    } cases[] = {
        {Direction::VERTICAL, true, false},
        {Direction::HORIZONTAL, false, true},
        {Direction::BOTH, true, true},
        {Direction::NONE, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        m_view->setDirection(c.direction);
        EXPECT_EQ(c.vertical, m_view->verticalBar() != nullptr);
        EXPECT_EQ(c.horizontal, m_view->horizontalBar() != nullptr);
    }

    m_view->setDirection(Direction::VERTICAL);
    EXPECT_EQ(ui::SCROLL_BAR_DEFAULT_COLOR, m_view->getScrollBarColor());
    EXPECT_EQ(Color3B(52, 65, 87), ui::SCROLL_BAR_DEFAULT_COLOR);
    EXPECT_EQ(102, m_view->getScrollBarOpacity());
    EXPECT_FLOAT_EQ(12.0f, m_view->getScrollBarWidth()) << "the pictures' own width";
    m_view->setScrollBarWidth(6.0f);
    EXPECT_FLOAT_EQ(6.0f, m_view->getScrollBarWidth());
    m_view->setScrollBarPositionFromCorner(Vec2(30.0f, 40.0f));
    EXPECT_EQ(Vec2(30.0f, 40.0f), m_view->getScrollBarPositionFromCornerForVertical());
    // A vertical view has no horizontal bar: its margins are ignored and read as zero.
    m_view->setScrollBarPositionFromCornerForHorizontal(Vec2(5.0f, 6.0f));
    EXPECT_EQ(Vec2::ZERO, m_view->getScrollBarPositionFromCornerForHorizontal());

    m_view->setDirection(Direction::HORIZONTAL);
    m_view->setScrollBarPositionFromCornerForHorizontal(Vec2(5.0f, 6.0f));
    EXPECT_EQ(Vec2(5.0f, 6.0f), m_view->getScrollBarPositionFromCornerForHorizontal());

    m_view->setScrollBarEnabled(false);
    EXPECT_EQ(nullptr, m_view->horizontalBar());
    EXPECT_FLOAT_EQ(0.0f, m_view->getScrollBarWidth());
    EXPECT_EQ(Color3B::WHITE, m_view->getScrollBarColor());
    EXPECT_EQ(255, m_view->getScrollBarOpacity());
    EXPECT_FALSE(m_view->isScrollBarAutoHideEnabled());
    EXPECT_FLOAT_EQ(0.0f, m_view->getScrollBarAutoHideTime());
}

} // namespace
} // namespace gx
