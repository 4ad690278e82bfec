// PageView: turning and snapping on release (timed synthetic touches), the turn event and its repeat, page sizes,
// the indicator's dots (positions, adding and removing, defaults while off, a refused texture type, read back),
// the factory and clones.
#include "gx/ui/page_view.h"

#include "gx/base/object_factory.h"
#include "gx/base/turn.h"
#include "gx/scene/sprite.h"
#include "gx/ui/layout.h"
#include "gx/ui/layout_component.h"
#include "gx/ui/page_view_indicator.h"
#include "gx/ui/ui_helper.h"
#include "tests/support/base/log_capture.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/ui/scroll_view_fixture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace gx::ui {
namespace {

// Five 100 × 100 pages in a page view whose bottom-left corner is at (300, 100) of the screen.
class PageViewTest : public test::ScrollViewTest
{
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_pages = PageView::create();
        m_pages->setContentSize(Size(100, 100));
        m_pages->setPosition(Vec2(300, 100));
        for (int i = 0; i < 5; ++i)
            m_pages->addPage(Widget::create());
        m_pages->addEventListener(
            [this](Ref*, PageView::EventType type) { m_turns.push_back(static_cast<int>(type)); });
        m_scene->addChild(m_pages);
        m_screen.drawFrame();
    }

    // A horizontal drag through the view's middle, in three equal steps of `seconds` each, then the release.
    void drag(float travel, double seconds)
    {
        const float y = 150.0f;
        float x = 380.0f;
        touch(Phase::BEGAN, Vec2(x, y), seconds);
        for (int i = 0; i < 3; ++i) {
            x += travel / 3.0f;
            touch(Phase::MOVED, Vec2(x, y), seconds);
        }
        touch(Phase::ENDED, Vec2(x, y), seconds);
    }

    // Runs the page view's automatic scroll to its end.
    void settle()
    {
        for (int i = 0; i < 300 && m_pages->isAutoScrolling(); ++i)
            m_pages->update(1.0f / 60.0f);
    }

    // Where page index's centre is from the view's left edge.
    float pageCentre(ssize_t index) const
    {
        Widget* page = m_pages->getItem(index);
        return m_pages->getInnerContainerPosition().x + page->getLeftBoundary() + 50.0f;
    }

    PageView* m_pages = nullptr;
    std::vector<int> m_turns;
};

TEST_F(PageViewTest, ReleasesTurnOnePageOrSnap)
{
    const double fast = 0.008; // a third of a page in 32 ms: about 1000 points per second
    const double slow = 0.2;   // drag steps spanning more than half a second: no speed at all
    const struct
    {
        const char* what;
        ssize_t start;
        float travel;
        double seconds;
        ssize_t expected;
    } cases[] = {
        {"fast third to the left turns", 2, -33.0f, fast, 3},
        {"fast third to the right turns back", 2, 33.0f, fast, 1},
        {"fast third at the last page stays", 4, -33.0f, fast, 4},
        {"fast third at the first page stays", 0, 33.0f, fast, 0},
        {"slow third snaps back", 2, -33.0f, slow, 2},
        {"slow two thirds snaps to the nearest", 2, -66.0f, slow, 3},
        {"fast two thirds stays on the page it reached", 2, -66.0f, fast, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pages->setCurrentPageIndex(c.start);
        EXPECT_EQ(m_pages->getCurrentPageIndex(), c.start);
        drag(c.travel, c.seconds);
        settle();
        EXPECT_EQ(m_pages->getCurrentPageIndex(), c.expected);
        EXPECT_NEAR(pageCentre(c.expected), 50.0f, 0.01f);
    }
}

TEST_F(PageViewTest, PagesTakeTheViewsSize)
{
    for (ssize_t i = 0; i < m_pages->getItemsCount(); ++i)
        EXPECT_TRUE(m_pages->getItem(i)->getContentSize().equals(Size(100, 100)));
    Widget* page = Widget::create();
    m_pages->insertPage(page, 1);
    EXPECT_TRUE(page->getContentSize().equals(Size(100, 100)));
    EXPECT_EQ(m_pages->getIndex(page), 1);
    // Null pages are ignored.
    m_pages->addPage(nullptr);
    m_pages->insertPage(nullptr, 0);
    EXPECT_EQ(m_pages->getItemsCount(), 6);
    m_pages->removePage(page);
    m_pages->removePageAtIndex(0);
    EXPECT_EQ(m_pages->getItemsCount(), 4);
    m_pages->removeAllPages();
    EXPECT_EQ(m_pages->getItemsCount(), 0);
    EXPECT_EQ(m_pages->getCurrentPageIndex(), -1);
    // A release over no pages does nothing more.
    drag(-33.0f, 0.008);
    EXPECT_EQ(m_pages->getCurrentPageIndex(), -1);
}

// A page view of its own kind: the refresh treats it as any other node.
class OwnPageView : public PageView
{
public:
    static OwnPageView* create() { return detail::finishCreate(new (std::nothrow) OwnPageView(), &OwnPageView::init); }
};

TEST_F(PageViewTest, RefreshingThePageViewsLayoutRefreshesEveryPage)
{
    const struct
    {
        const char* name;
        bool exactClass;
    } cases[] = {{"page view", true}, {"a class derived from it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageView* view = c.exactClass ? PageView::create() : OwnPageView::create();
        view->setContentSize(Size(100, 100));
        // Each page holds a child placed by percent and one stretched across the page's width.
        std::vector<Widget*> placed;
        std::vector<Widget*> stretched;
        for (int i = 0; i < 3; ++i) {
            Widget* page = Widget::create();
            view->addPage(page);
            Widget* a = Widget::create();
            page->addChild(a);
            LayoutComponent* layoutA = LayoutComponent::bindLayoutComponent(a);
            layoutA->setPositionPercentXEnabled(true);
            layoutA->setPositionPercentYEnabled(true);
            layoutA->setPositionPercentX(0.25f);
            layoutA->setPositionPercentY(0.5f);
            Widget* b = Widget::create();
            b->setContentSize(Size(10, 10));
            page->addChild(b);
            LayoutComponent* layoutB = LayoutComponent::bindLayoutComponent(b);
            layoutB->setHorizontalEdge(LayoutComponent::HorizontalEdge::Left);
            layoutB->setStretchWidthEnabled(true);
            layoutB->setPercentWidth(1.0f);
            placed.push_back(a);
            stretched.push_back(b);
        }
        m_scene->addChild(view);
        view->forceDoLayout();
        for (Widget* page : view->getItems())
            Helper::doLayout(page);
        ASSERT_FLOAT_EQ(placed[0]->getPosition().x, 25.0f);

        // The page view takes half its parent; its pages follow, and with them their children.
        LayoutComponent* viewLayout = LayoutComponent::bindLayoutComponent(view);
        viewLayout->setUsingPercentContentSize(true);
        viewLayout->setPercentContentSize(Vec2(0.5f, 0.5f));
        viewLayout->refreshLayout();
        const Size parentSize = m_scene->getContentSize();
        const Size pageSize(parentSize.width * 0.5f, parentSize.height * 0.5f);
        ASSERT_TRUE(view->getContentSize().equals(pageSize));
        for (size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.exactClass) {
                EXPECT_TRUE(view->getItem(static_cast<ssize_t>(i))->getContentSize().equals(pageSize));
                EXPECT_FLOAT_EQ(placed[i]->getPosition().x, pageSize.width * 0.25f);
                EXPECT_FLOAT_EQ(placed[i]->getPosition().y, pageSize.height * 0.5f);
                EXPECT_FLOAT_EQ(stretched[i]->getContentSize().width, pageSize.width);
            } else {
                // Left to its own layout: the children keep what the 100 × 100 pages gave them.
                EXPECT_FLOAT_EQ(placed[i]->getPosition().x, 25.0f);
                EXPECT_FLOAT_EQ(stretched[i]->getContentSize().width, 100.0f);
            }
        }
        view->removeFromParent();
    }
}

TEST_F(PageViewTest, TheTurnIsReportedWhenTheScrollEnds)
{
    m_pages->setCurrentPageIndex(2);
    drag(-33.0f, 0.008);
    EXPECT_TRUE(m_turns.empty());
    settle();
    EXPECT_EQ(m_turns, std::vector<int>{0});

    // The previous page moves only on a press: scrolls away from page 2 report again, one back to it does not.
    const struct
    {
        ssize_t page;
        size_t turns;
    } steps[] = {{4, 2}, {3, 3}, {2, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.page);
        m_pages->scrollToPage(s.page, 0.1f);
        settle();
        EXPECT_EQ(m_pages->getCurrentPageIndex(), s.page);
        EXPECT_EQ(m_turns.size(), s.turns);
    }

    // A snap back to the page of the press is no turn.
    m_turns.clear();
    drag(-33.0f, 0.2);
    settle();
    EXPECT_TRUE(m_turns.empty());
}

TEST_F(PageViewTest, ACallbackMayDropTheView)
{
    // The scene holds the only reference; the callback removes the view while it is being told.
    m_pages->addEventListener([this](Ref* sender, PageView::EventType) {
        m_turns.push_back(0);
        static_cast<PageView*>(sender)->removeFromParent();
    });
    m_pages->setIndicatorEnabled(true);
    m_pages->scrollToPage(3, 0.1f);
    PageView* pages = m_pages;
    m_pages = nullptr;
    {
        // Stepped as the scheduler's update steps it: inside a turn, which keeps the view to its end.
        const Turn turn;
        for (int i = 0; i < 60 && m_turns.empty(); ++i)
            pages->update(1.0f / 60.0f);
    }
    EXPECT_EQ(m_turns.size(), 1u);
}

TEST_F(PageViewTest, IndicatorDotsFollowThePages)
{
    m_pages->removePageAtIndex(0);
    m_pages->removePageAtIndex(0);
    m_pages->setIndicatorEnabled(true);
    m_pages->setIndicatorEnabled(true);
    PageViewIndicator* indicator = m_pages->getIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getParent(), m_pages);
    EXPECT_EQ(indicator->getLocalZOrder(), 10000);
    EXPECT_EQ(indicator->getPosition(), Vec2(50, 10));
    EXPECT_EQ(m_pages->getIndicatorSelectedIndexColor(), Color3B(100, 100, 255));

    // Three 32-point dots 23 apart, centred on the indicator.
    ASSERT_EQ(indicator->getIndexNodeCount(), 3);
    const float expected[] = {-55.0f, 0.0f, 55.0f};
    for (ssize_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(indicator->getIndexNode(i)->getPositionX(), expected[i]);
        EXPECT_EQ(indicator->getIndexNode(i)->getOpacity(), 76);
    }
    EXPECT_TRUE(indicator->getCurrentIndexNode()->isVisible());
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), indicator->getIndexNode(0)->getPosition());
    EXPECT_FALSE(indicator->getIndexNode(0)->isVisible());

    // Adding a page adds a dot; removing removes the leftmost dots and centres the row again.
    m_pages->addPage(Widget::create());
    ASSERT_EQ(indicator->getIndexNodeCount(), 4);
    Sprite* last = indicator->getIndexNode(3);
    m_pages->removePageAtIndex(0);
    m_pages->removePageAtIndex(0);
    ASSERT_EQ(indicator->getIndexNodeCount(), 2);
    EXPECT_EQ(indicator->getIndexNode(1), last);
    EXPECT_FLOAT_EQ(indicator->getIndexNode(0)->getPositionX(), -27.5f);
    EXPECT_FLOAT_EQ(last->getPositionX(), 27.5f);

    // The current-page dot follows the scroll.
    m_pages->setCurrentPageIndex(1);
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), last->getPosition());
    EXPECT_FALSE(last->isVisible());
    EXPECT_TRUE(indicator->getIndexNode(0)->isVisible());

    m_pages->removeAllPages();
    EXPECT_FALSE(indicator->getCurrentIndexNode()->isVisible());
    m_pages->setIndicatorEnabled(false);
    EXPECT_EQ(m_pages->getIndicator(), nullptr);
    EXPECT_EQ(indicator->getParent(), nullptr);
}

TEST_F(PageViewTest, IndicatorSettingsAndTheirDefaultsWhileOff)
{
    // While off: setters do nothing, getters give defaults, the anchor is kept.
    m_pages->setIndicatorSpaceBetweenIndexNodes(40.0f);
    m_pages->setIndicatorIndexNodesColor(Color3B(1, 2, 3));
    m_pages->setIndicatorPosition(Vec2(5, 5));
    m_pages->setIndicatorPositionAsAnchorPoint(Vec2(0.5f, 0.9f));
    EXPECT_FLOAT_EQ(m_pages->getIndicatorSpaceBetweenIndexNodes(), 0.0f);
    EXPECT_FLOAT_EQ(m_pages->getIndicatorIndexNodesScale(), 0.0f);
    EXPECT_EQ(m_pages->getIndicatorIndexNodesOpacity(), 0);
    EXPECT_EQ(m_pages->getIndicatorSelectedIndexOpacity(), 0);
    EXPECT_EQ(m_pages->getIndicatorIndexNodesColor(), Color3B::WHITE);
    EXPECT_EQ(m_pages->getIndicatorSelectedIndexColor(), Color3B::WHITE);
    EXPECT_EQ(m_pages->getIndicatorPosition(), Vec2::ZERO);
    EXPECT_EQ(m_pages->getIndicatorPositionAsAnchorPoint(), Vec2(0.5f, 0.9f));

    m_pages->setIndicatorEnabled(true);
    EXPECT_EQ(m_pages->getIndicatorPosition(), Vec2(50, 90));
    m_pages->setIndicatorPosition(Vec2(20, 30));
    EXPECT_EQ(m_pages->getIndicatorPositionAsAnchorPoint(), Vec2(0.2f, 0.3f));
    m_pages->setIndicatorSpaceBetweenIndexNodes(8.0f);
    m_pages->setIndicatorIndexNodesScale(0.5f);
    m_pages->setIndicatorIndexNodesOpacity(200);
    m_pages->setIndicatorIndexNodesColor(Color3B(1, 2, 3));
    EXPECT_FLOAT_EQ(m_pages->getIndicatorSpaceBetweenIndexNodes(), 8.0f);
    EXPECT_FLOAT_EQ(m_pages->getIndicatorIndexNodesScale(), 0.5f);
    EXPECT_EQ(m_pages->getIndicatorIndexNodesOpacity(), 200);
    EXPECT_EQ(m_pages->getIndicatorIndexNodesColor(), Color3B(1, 2, 3));
    PageViewIndicator* indicator = m_pages->getIndicator();
    EXPECT_FLOAT_EQ(indicator->getCurrentIndexNode()->getScale(), 0.5f);
    // Unscaled dot widths: 5 × 32 + 4 × 8 = 192, so the first dot's centre is at 16 − 96.
    EXPECT_FLOAT_EQ(indicator->getIndexNode(0)->getPositionX(), -80.0f);

    // The direction moves the indicator to its default place and turns the row into a column.
    m_pages->setDirection(ScrollView::Direction::VERTICAL);
    EXPECT_EQ(m_pages->getIndicatorPosition(), Vec2(10, 50));
    EXPECT_FLOAT_EQ(indicator->getIndexNode(0)->getPositionY(), 80.0f);
    EXPECT_FLOAT_EQ(indicator->getIndexNode(0)->getPositionX(), 16.0f);
}

TEST_F(PageViewTest, AnUnknownDotTextureTypeIsRefused)
{
    m_pages->setIndicatorEnabled(true);
    test::LogCapture logs;
    m_pages->setIndicatorIndexNodesTexture("dot.png", static_cast<Widget::TextureResType>(3));
    EXPECT_NE(logs.text().find("texture type 3"), std::string::npos);
    m_pages->addPage(Widget::create());
    EXPECT_EQ(m_pages->getItemsCount(), 6);
    EXPECT_EQ(m_pages->getIndicator()->getIndexNodeCount(), 5);
}

TEST_F(PageViewTest, DrawsTheCurrentPageDot)
{
    m_pages->setContentSize(Size(200, 100));
    m_pages->removePageAtIndex(0);
    m_pages->removePageAtIndex(0);
    m_pages->setIndicatorEnabled(true);
    // The dots' centres: 300 + 100 ± 55, at 100 + 10 + 16.
    const struct
    {
        ssize_t page;
        int blueAt;
        int greyAt;
    } cases[] = {{0, 345, 400}, {2, 455, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        m_pages->setCurrentPageIndex(c.page);
        m_screen.drawFrame();
        const test::Pixel blue = test::readPixel(c.blueAt, 126);
        EXPECT_TRUE(test::near({100, 100, 255, 255}, blue, 4));
        // White at opacity 76 over black (the buffer's alpha is not what is shown).
        const test::Pixel grey = test::readPixel(c.greyAt, 126);
        EXPECT_TRUE(test::near({76, 76, 76, grey[3]}, grey, 4));
    }
}

TEST_F(PageViewTest, FactoryAndClones)
{
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    auto* made = dynamic_cast<PageView*>(ObjectFactory::getInstance()->createObject("PageView"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "PageView");
    EXPECT_EQ(made->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(made->getMagneticType(), ListView::MagneticType::CENTER);
    EXPECT_FALSE(made->isScrollBarEnabled());
    EXPECT_EQ(made->getCurrentPageIndex(), -1);

    m_pages->setIndicatorPositionAsAnchorPoint(Vec2(0.3f, 0.2f));
    auto* copy = dynamic_cast<PageView*>(m_pages->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getIndicatorPositionAsAnchorPoint(), Vec2(0.3f, 0.2f));
    EXPECT_EQ(copy->getItemsCount(), 5);
    // The copied callback hears the copy's turns.
    copy->retain();
    copy->scrollToPage(1, 0.1f);
    for (int i = 0; i < 60 && copy->isAutoScrolling(); ++i)
        copy->update(1.0f / 60.0f);
    EXPECT_EQ(m_turns.size(), 1u);
    copy->release();
}

} // namespace
} // namespace gx::ui
