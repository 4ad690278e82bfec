// The extension scroll view: offset limits and bounce insets, the drag threshold and resistance, momentum and the
// return into the limits, zoom about a fixed centre, pinching and the touch limit, nested scissor boxes read back
// from the screen, and the container's lifetime.
#include "gx/extension/scroll_view.h"

#include "gx/actions/property_actions.h"
#include "gx/renderer/gl.h"
#include "gx/base/create_ref.h"
#include "gx/scene/layer_color.h"
#include "tests/extension/extension_fixture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace gx::extension {
namespace {

struct RecordingDelegate : ScrollViewDelegate
{
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

// Lets the tests read the bounce insets.
class ProbeScrollView : public ScrollView
{
public:
    static ProbeScrollView* create(const Size& size)
    {
        return detail::finishCreate(new (std::nothrow) ProbeScrollView(), &ProbeScrollView::initWithViewSize, size,
                                    nullptr);
    }
    Vec2 minInset() const { return m_minInset; }
    Vec2 maxInset() const { return m_maxInset; }
};

::testing::AssertionResult near(const Vec2& expected, const Vec2& actual, float tolerance = 0.01f)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), got ("
                                         << actual.x << ", " << actual.y << ")";
}

// A 200 × 200 view with its lower-left corner at (100, 60) of the screen, over a 200 × 600 container.
class ExtensionScrollViewTest : public test::ExtensionTouchTest
{
protected:
    void SetUp() override
    {
        ExtensionTouchTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_view = ProbeScrollView::create(Size(200.0f, 200.0f));
        m_view->setPosition(Vec2(100.0f, 60.0f));
        m_view->setContentSize(Size(200.0f, 600.0f));
        m_view->setDelegate(&m_delegate);
        m_scene->addChild(m_view);
    }

    float containerY() const { return m_view->getContainer()->getPositionY(); }

    ProbeScrollView* m_view = nullptr;
    RecordingDelegate m_delegate;
};

TEST_F(ExtensionScrollViewTest, LimitsInsetsAndOffsets)
{
    EXPECT_TRUE(near(Vec2(0.0f, -400.0f), m_view->minContainerOffset()));
    EXPECT_TRUE(near(Vec2(0.0f, 0.0f), m_view->maxContainerOffset()));
    EXPECT_TRUE(near(Vec2(-40.0f, -440.0f), m_view->minInset()));
    EXPECT_TRUE(near(Vec2(40.0f, 40.0f), m_view->maxInset()));

    const struct
    {
        bool bounceable;
        Vec2 offset;
        Vec2 placed;
    } cases[] = {
        {false, Vec2(0.0f, -500.0f), Vec2(0.0f, -400.0f)},
        {false, Vec2(0.0f, 50.0f), Vec2(0.0f, 0.0f)},
        {false, Vec2(30.0f, -100.0f), Vec2(0.0f, -100.0f)},
        {true, Vec2(0.0f, -500.0f), Vec2(0.0f, -500.0f)},
        {true, Vec2(-70.0f, 90.0f), Vec2(-70.0f, 90.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bounceable " << c.bounceable << " offset " << c.offset.x << ", "
                                        << c.offset.y);
        m_view->setBounceable(c.bounceable);
        const int before = m_delegate.scrolls;
        m_view->setContentOffset(c.offset);
        EXPECT_TRUE(near(c.placed, m_view->getContentOffset()));
        EXPECT_EQ(before + 1, m_delegate.scrolls);
    }

    // A container smaller than the view sits at its top.
    m_view->setBounceable(false);
    m_view->setContentSize(Size(200.0f, 100.0f));
    m_view->setContentOffset(Vec2(0.0f, 0.0f));
    EXPECT_TRUE(near(Vec2(0.0f, 100.0f), m_view->getContentOffset()));
}

TEST_F(ExtensionScrollViewTest, DragStartsPastThresholdAndResistsBeyondLimits)
{
    m_view->setDirection(ScrollView::Direction::VERTICAL);
    m_view->setContentOffset(Vec2(0.0f, -200.0f));
    down(Vec2(200.0f, 100.0f));
    ASSERT_TRUE(m_view->isDragging());

    // 7 points are 0.04375 inch at 160 dots per inch.
    const struct
    {
        const char* what;
        Vec2 finger;
        bool moved;
        float containerY;
    } steps[] = {
        {"under the threshold", Vec2(200.0f, 106.0f), false, -200.0f},
        {"the first step past it only arms the drag", Vec2(200.0f, 108.0f), true, -200.0f},
        {"then the container follows", Vec2(200.0f, 118.0f), true, -190.0f},
        {"and sideways travel is dropped", Vec2(230.0f, 128.0f), true, -180.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        move(s.finger);
        EXPECT_EQ(s.moved, m_view->isTouchMoved());
        EXPECT_FLOAT_EQ(s.containerY, containerY());
        EXPECT_FLOAT_EQ(0.0f, m_view->getContainer()->getPositionX());
    }

    // Beyond the upper limit a step moves the container by 0.35 of itself.
    m_view->setContentOffset(Vec2(0.0f, 20.0f));
    move(Vec2(230.0f, 138.0f));
    EXPECT_NEAR(23.5f, containerY(), 1e-3f);
    cancel(Vec2(230.0f, 138.0f));
    EXPECT_FALSE(m_view->isDragging());
    EXPECT_FALSE(m_view->isTouchMoved());
    // A cancelled drag has no momentum.
    frames(5);
    EXPECT_NEAR(23.5f, containerY(), 1e-3f);
}

TEST_F(ExtensionScrollViewTest, FlingDeceleratesAndReturnsIntoTheLimits)
{
    const struct
    {
        const char* what;
        float contentHeight;
        float startY;
        int framesMoving;
        float endY;
    } cases[] = {
        // 20 · 0.95^n ≤ 1 first for n = 59; the steps add up to 400 · (1 − 0.95^59).
        {"free fling", 10000.0f, -5000.0f, 59, -5000.0f + 20.0f + 400.0f * (1.0f - std::pow(0.95f, 59.0f))},
        // It stops at the inset (y ≥ 40) and animates back to 0 in 0.15 s.
        {"past the top", 600.0f, -60.0f, -1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->setContentSize(Size(200.0f, c.contentHeight));
        m_view->setContentOffset(Vec2(0.0f, c.startY));
        down(Vec2(200.0f, 100.0f));
        move(Vec2(200.0f, 108.0f));
        move(Vec2(200.0f, 128.0f));
        up(Vec2(200.0f, 128.0f));
        int moving = 0;
        float last = containerY();
        for (int frame = 0; frame < 200; ++frame) {
            frames(1);
            if (containerY() != last)
                ++moving;
            last = containerY();
        }
        if (c.framesMoving >= 0) {
            EXPECT_EQ(c.framesMoving, moving);
        }
        EXPECT_NEAR(c.endY, containerY(), 0.05f);
    }
}

TEST_F(ExtensionScrollViewTest, ZoomKeepsTheCentreWithinTheScaleLimits)
{
    m_view->setMinScale(0.5f);
    m_view->setMaxScale(2.0f);
    m_view->setContentOffset(Vec2(0.0f, -200.0f));
    const struct
    {
        float asked;
        float scale;
    } cases[] = {{3.0f, 2.0f}, {0.1f, 0.5f}, {1.5f, 1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const Vec2 centre = m_view->convertToWorldSpace(Vec2(100.0f, 100.0f));
        const Vec2 underCentre = m_view->getContainer()->convertToNodeSpace(centre);
        const int zooms = m_delegate.zooms;
        m_view->setZoomScale(c.asked);
        EXPECT_FLOAT_EQ(c.scale, m_view->getZoomScale());
        EXPECT_TRUE(near(centre, m_view->getContainer()->convertToWorldSpace(underCentre)));
        EXPECT_EQ(zooms + 1, m_delegate.zooms);
    }

    // Animated: the tween reaches the scale in 0.15 s.
    m_view->setZoomScale(1.0f, true);
    frames(12);
    EXPECT_FLOAT_EQ(1.0f, m_view->getZoomScale());
}

TEST_F(ExtensionScrollViewTest, TwoFingersPinchAndAFourthIsRefused)
{
    m_view->setMaxScale(4.0f);
    down(Vec2(150.0f, 160.0f), 1);
    down(Vec2(250.0f, 160.0f), 2);
    EXPECT_FALSE(m_view->isDragging());
    // Fingers twice as far apart double the scale.
    move(Vec2(100.0f, 160.0f), 1);
    move(Vec2(300.0f, 160.0f), 2);
    EXPECT_NEAR(2.0f, m_view->getZoomScale(), 1e-4f);

    down(Vec2(200.0f, 200.0f), 3);
    down(Vec2(210.0f, 200.0f), 4);
    ASSERT_EQ(1u, m_log.size()) << "only the fourth finger reaches the listener behind";
    // With three fingers held, moves do nothing.
    move(Vec2(60.0f, 160.0f), 1);
    EXPECT_NEAR(2.0f, m_view->getZoomScale(), 1e-4f);
    for (intptr_t id = 1; id <= 4; ++id)
        up(Vec2(200.0f, 200.0f), id);
    EXPECT_FALSE(m_view->isDragging());

    // Outside the view rectangle a touch is not taken.
    down(Vec2(20.0f, 20.0f), 5);
    EXPECT_EQ(2u, m_log.size());
    up(Vec2(20.0f, 20.0f), 5);
}

TEST_F(ExtensionScrollViewTest, AnimatedOffsetReportsEveryFrameAndArrives)
{
    m_view->setContentOffset(Vec2(0.0f, -300.0f), true);
    const int before = m_delegate.scrolls;
    frames(12);
    EXPECT_FLOAT_EQ(-300.0f, containerY());
    EXPECT_GE(m_delegate.scrolls - before, 9);

    // A second animation replaces the first; stopping reports the offset where it stands.
    m_view->setContentOffsetInDuration(Vec2(0.0f, -100.0f), 1.0f);
    frames(3);
    m_view->setContentOffsetInDuration(Vec2(0.0f, -350.0f), 1.0f);
    frames(3);
    const float standing = containerY();
    const int scrolls = m_delegate.scrolls;
    m_view->stopAnimatedContentOffset();
    EXPECT_EQ(scrolls + 1, m_delegate.scrolls);
    frames(10);
    EXPECT_FLOAT_EQ(standing, containerY());
    EXPECT_EQ(scrolls + 1, m_delegate.scrolls);
}

TEST_F(ExtensionScrollViewTest, ContainerOutlivesItsRemovalAndIsReplaced)
{
    LayerColor* child = LayerColor::create(Color4B(255, 0, 0, 255), 10.0f, 10.0f);
    m_view->addChild(child);
    EXPECT_EQ(m_view->getContainer(), child->getParent());
    m_view->setContentOffset(Vec2(0.0f, -120.0f));

    // Taken out of the view, the container is still the view's to use.
    Node* container = m_view->getContainer();
    m_view->removeChild(container);
    EXPECT_EQ(container, m_view->getContainer());
    m_view->setContentOffset(Vec2(0.0f, -100.0f));
    EXPECT_FLOAT_EQ(-100.0f, containerY());
    m_view->addChild(container);
    EXPECT_EQ(m_view, container->getParent());

    // Emptied, the view gets a fresh container of the same size and offset.
    m_view->removeAllChildren();
    Node* fresh = m_view->getContainer();
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(m_view, fresh->getParent());
    EXPECT_EQ(0u, fresh->getChildrenCount());
    EXPECT_FLOAT_EQ(600.0f, m_view->getContentSize().height);
    EXPECT_FLOAT_EQ(-100.0f, containerY());
    m_view->setContentOffset(Vec2(0.0f, -50.0f), true);
    frames(12);
    EXPECT_FLOAT_EQ(-50.0f, containerY());

    // Null is ignored; the current container given again stays.
    m_view->setContainer(nullptr);
    EXPECT_EQ(fresh, m_view->getContainer());
    m_view->setContainer(fresh);
    EXPECT_EQ(fresh, m_view->getContainer());
    EXPECT_EQ(m_view, fresh->getParent());
    EXPECT_EQ(1u, m_view->getChildrenCount());

    // A new container replaces every child, takes the view's anchoring and stops the old one's animation.
    m_view->setContentOffset(Vec2(0.0f, -300.0f), true);
    Node* next = Node::create();
    m_view->setContainer(next);
    EXPECT_EQ(next, m_view->getContainer());
    EXPECT_EQ(1u, m_view->getChildrenCount());
    EXPECT_FALSE(next->isIgnoreAnchorPointForPosition());
    frames(12);
    m_screen.drawFrame();
}

TEST_F(ExtensionScrollViewTest, PauseStopsTheContainerAndItsChildren)
{
    Node* child = Node::create();
    m_view->addChild(child);
    child->runAction(MoveBy::create(1.0f, Vec2(60.0f, 0.0f)));
    m_view->getContainer()->runAction(MoveBy::create(1.0f, Vec2(0.0f, -60.0f)));
    m_view->pause(nullptr);
    frames(30);
    EXPECT_FLOAT_EQ(0.0f, child->getPositionX());
    EXPECT_FLOAT_EQ(0.0f, containerY());
    m_view->resume(nullptr);
    frames(30);
    EXPECT_NEAR(30.0f, child->getPositionX(), 1.0f);
    EXPECT_NEAR(-30.0f, containerY(), 1.0f);
}

// Probes along the diagonal and beside it; each letter is the colour read: R red, B blue, G green, . clear.
TEST_F(ExtensionScrollViewTest, NestedViewsClipToTheIntersectionOfTheirBoxes)
{
    m_view->removeFromParent();
    const struct
    {
        const char* what;
        Vec2 inner;
        std::string row;
    } cases[] = {
        // Outer box x, y ∈ [40, 240]; the inner box from (140, 140): red only in [140, 240]², blue in the outer box
        // after the inner view (its box put back), green outside both (the scissor test off again).
        {"overlapping", Vec2(100.0f, 100.0f), "B.R..G"},
        // An inner box outside the outer one leaves the outer box in force.
        {"disjoint", Vec2(300.0f, 0.0f), "BRR..G"},
    };
    const std::vector<Vec2> probes{Vec2(60, 60),   Vec2(100, 200), Vec2(190, 190),
                                   Vec2(300, 300), Vec2(400, 100), Vec2(460, 10)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        ScrollView* outer = ScrollView::create(Size(200.0f, 200.0f));
        outer->setPosition(Vec2(40.0f, 40.0f));
        outer->setContentSize(Size(200.0f, 200.0f));
        ScrollView* inner = ScrollView::create(Size(200.0f, 200.0f));
        inner->setPosition(c.inner);
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 480.0f, 320.0f);
        red->setPosition(Vec2(-40.0f - c.inner.x, -40.0f - c.inner.y));
        inner->addChild(red);
        outer->addChild(inner);
        LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 40.0f, 40.0f);
        outer->addChild(blue, 1);
        scene->addChild(outer);
        LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 40.0f, 40.0f);
        green->setPosition(Vec2(440.0f, 0.0f));
        scene->addChild(green, 1);
        m_screen.run(scene);
        m_screen.drawFrame();

        std::string row;
        for (const Vec2& p : probes) {
            const auto px = test::readPixel(static_cast<int>(p.x), static_cast<int>(p.y));
            const bool r = px[0] > 200, g = px[1] > 200, b = px[2] > 200;
            row += (r && !g && !b) ? 'R' : (b && !r && !g) ? 'B' : (g && !r && !b) ? 'G' : (!r && !g && !b) ? '.' : '?';
        }
        EXPECT_EQ(c.row, row);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

} // namespace
} // namespace gx::extension
