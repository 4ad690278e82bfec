// Layout managers: linear rows and columns by gravity, anchor, margin and scale; the relative manager's alignment
// table, its later passes for forward references, cycles and names that match nothing.
#include "gx/ui/layout_manager.h"

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/ui/layout.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/geometry_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::ui {
namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;
using test::samePoint;

// An absolute panel: it supplies no parameters, so each child keeps the one the case gives it.
Layout& panel(const Size& size)
{
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    return *layout;
}

Widget* makeWidget(const std::string& name, const Size& size, const Vec2& anchor)
{
    Widget* widget = Widget::create();
    widget->setName(name);
    widget->setContentSize(size);
    widget->setAnchorPoint(anchor);
    return widget;
}

Widget* linearChild(const Size& size, const Vec2& anchor, Gravity gravity, const Margin& margin = Margin())
{
    Widget* widget = makeWidget("", size, anchor);
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    widget->setLayoutParameter(parameter);
    return widget;
}

Widget* relativeChild(const std::string& name, const Size& size, const Vec2& anchor, Align align,
                      const std::string& relativeTo, const Margin& margin = Margin())
{
    Widget* widget = makeWidget(name, size, anchor);
    auto* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(relativeTo);
    parameter->setMargin(margin);
    widget->setLayoutParameter(parameter);
    return widget;
}

class LayoutManagerTest : public ::testing::Test
{
protected:
    // The director's console takes the log file when it is made: made first, it leaves the captures alone.
    void SetUp() override { Director::getInstance(); }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

struct LinearCase
{
    Gravity gravity;
    Vec2 anchor;
    Margin margin;
    float scale;
    Vec2 horizontal;
    Vec2 vertical;
};

TEST_F(LayoutManagerTest, LinearLayoutsPlaceAChildByGravityAnchorMarginAndBoundingBox)
{
    // Layout 200 × 100, child 20 × 10.
    const LinearCase cases[] = {
        {Gravity::NONE, {0, 0}, {}, 1, {0, 90}, {0, 90}},
        {Gravity::TOP, {0, 0}, {}, 1, {0, 90}, {0, 90}},
        {Gravity::LEFT, {0, 0}, {}, 1, {0, 90}, {0, 90}},
        {Gravity::RIGHT, {0, 0}, {}, 1, {0, 90}, {180, 90}},
        {Gravity::BOTTOM, {0.5f, 0.5f}, {}, 1, {10, 5}, {10, 95}},
        {Gravity::CENTER_VERTICAL, {0, 0}, {3, 2, 7, 9}, 1, {3, 43}, {3, 88}},
        {Gravity::CENTER_HORIZONTAL, {0.5f, 0.5f}, {4, 3, 0, 0}, 1, {14, 92}, {104, 92}},
        // Scaled by 2, the child takes its 40 × 20 bounding box.
        {Gravity::NONE, {0.5f, 0.5f}, {}, 2, {20, 90}, {20, 90}},
        {Gravity::RIGHT, {1, 1}, {}, 2, {40, 100}, {200, 100}},
    };
    for (const LinearCase& c : cases) {
        for (bool horizontal : {true, false}) {
            Layout& layout = panel(Size(200, 100));
            Widget* child = linearChild(Size(20, 10), c.anchor, c.gravity, c.margin);
            child->setScale(c.scale);
            layout.addChild(child);
            if (horizontal)
                LinearHorizontalLayoutManager::create()->doLayout(&layout);
            else
                LinearVerticalLayoutManager::create()->doLayout(&layout);
            EXPECT_TRUE(samePoint(horizontal ? c.horizontal : c.vertical, child->getPosition()))
                << (horizontal ? "horizontal" : "vertical") << ", gravity " << static_cast<int>(c.gravity)
                << ", scale " << c.scale;
        }
    }
}

TEST_F(LayoutManagerTest, LinearLayoutsRunOnFromTheLastPlacedChildAndSkipOthers)
{
    // Horizontal: the second child starts at the first one's right boundary plus its right margin; the child
    // between them has no linear parameter and takes no room; neither does a plain node.
    Layout& row = panel(Size(200, 100));
    Widget* first = linearChild(Size(20, 10), Vec2(0.5f, 0), Gravity::BOTTOM, Margin(2, 0, 5, 0));
    Widget* unplaced = makeWidget("unplaced", Size(50, 50), Vec2::ZERO);
    unplaced->setPosition(Vec2(7, 7));
    Widget* second = linearChild(Size(30, 10), Vec2::ZERO, Gravity::BOTTOM, Margin(1, 0, 0, 0));
    row.addChild(first);
    row.addChild(unplaced);
    row.addChild(Node::create());
    row.addChild(second);
    LinearHorizontalLayoutManager::create()->doLayout(&row);
    EXPECT_TRUE(samePoint(Vec2(12, 0), first->getPosition()));
    EXPECT_TRUE(samePoint(Vec2(7, 7), unplaced->getPosition()));
    // first ends at 22, plus its right margin 5, plus the second's left margin 1.
    EXPECT_TRUE(samePoint(Vec2(28, 0), second->getPosition()));

    // Vertical: the next top edge is the child's bottom minus its bottom margin; the right margin is not used.
    Layout& column = panel(Size(200, 100));
    Widget* top = linearChild(Size(20, 10), Vec2(0, 0.5f), Gravity::NONE, Margin(0, 2, 9, 3));
    Widget* below = linearChild(Size(20, 10), Vec2::ZERO, Gravity::NONE, Margin(0, 1, 0, 0));
    below->setScale(2);
    column.addChild(top);
    column.addChild(below);
    LinearVerticalLayoutManager::create()->doLayout(&column);
    EXPECT_TRUE(samePoint(Vec2(0, 93), top->getPosition()));
    // top's bottom is 88, minus 3: edge 85; below is 20 high when scaled, minus its top margin 1.
    EXPECT_TRUE(samePoint(Vec2(0, 64), below->getPosition()));
}

struct AlignCase
{
    Align align;
    Vec2 position;
};

TEST_F(LayoutManagerTest, RelativeAlignmentsPlaceByTheirFormulaAndMarginRule)
{
    // Layout 200 × 100. "a" is centred: 40 × 20 at (100, 50), so its box is (80, 40)–(120, 60). The widget under
    // test is 20 × 10 with anchor (0.25, 0.5) and margin left 1, top 2, right 3, bottom 4; it comes before "a" in
    // child order, so every alignment next to "a" is placed in the second pass.
    const AlignCase cases[] = {
        {Align::NONE, {6, 93}},
        {Align::PARENT_TOP_LEFT, {6, 93}},
        {Align::PARENT_TOP_CENTER_HORIZONTAL, {95, 93}},
        {Align::PARENT_TOP_RIGHT, {182, 93}},
        {Align::PARENT_LEFT_CENTER_VERTICAL, {6, 50}},
        {Align::CENTER_IN_PARENT, {95, 50}},
        {Align::PARENT_RIGHT_CENTER_VERTICAL, {182, 50}},
        {Align::PARENT_LEFT_BOTTOM, {6, 9}},
        {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, {95, 9}},
        {Align::PARENT_RIGHT_BOTTOM, {182, 9}},
        {Align::LOCATION_ABOVE_LEFTALIGN, {86, 69}},
        {Align::LOCATION_ABOVE_CENTER, {95, 69}},
        {Align::LOCATION_ABOVE_RIGHTALIGN, {102, 69}},
        {Align::LOCATION_LEFT_OF_TOPALIGN, {62, 53}},
        {Align::LOCATION_LEFT_OF_CENTER, {62, 50}},
        {Align::LOCATION_LEFT_OF_BOTTOMALIGN, {62, 49}},
        {Align::LOCATION_RIGHT_OF_TOPALIGN, {126, 53}},
        {Align::LOCATION_RIGHT_OF_CENTER, {126, 50}},
        {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, {126, 49}},
        {Align::LOCATION_BELOW_LEFTALIGN, {86, 33}},
        {Align::LOCATION_BELOW_CENTER, {95, 33}},
        {Align::LOCATION_BELOW_RIGHTALIGN, {102, 33}},
        // Unknown alignments go to (0, 0) and take no margin.
        {static_cast<Align>(22), {0, 0}},
        {static_cast<Align>(-1), {0, 0}},
    };
    for (const AlignCase& c : cases) {
        test::LogCapture log;
        Layout& layout = panel(Size(200, 100));
        Widget* widget = relativeChild("b", Size(20, 10), Vec2(0.25f, 0.5f), c.align, "a", Margin(1, 2, 3, 4));
        widget->setPosition(Vec2(-50, -50));
        Widget* anchor = relativeChild("a", Size(40, 20), Vec2(0.5f, 0.5f), Align::CENTER_IN_PARENT, "");
        layout.addChild(widget);
        layout.addChild(anchor);
        RelativeLayoutManager::create()->doLayout(&layout);
        EXPECT_TRUE(samePoint(c.position, widget->getPosition())) << "alignment " << static_cast<int>(c.align);
        EXPECT_TRUE(samePoint(Vec2(100, 50), anchor->getPosition()));
        const bool unknown = static_cast<int>(c.align) < 0 || static_cast<int>(c.align) > 21;
        EXPECT_EQ(unknown, log.text().find("unknown alignment") != std::string::npos) << log.text();
    }
}

TEST_F(LayoutManagerTest, RelativeWidgetsThatCannotBePlacedKeepTheirPositions)
{
    test::LogCapture log;
    Layout& layout = panel(Size(200, 100));
    // "x" and "y" are placed next to each other: a cycle.
    Widget* x = relativeChild("x", Size(10, 10), Vec2::ZERO, Align::LOCATION_RIGHT_OF_CENTER, "y");
    Widget* y = relativeChild("y", Size(10, 10), Vec2::ZERO, Align::LOCATION_LEFT_OF_CENTER, "x");
    // A name that matches no widget: placed at (0, 0) plus its margin rule (left for RIGHT_OF_CENTER).
    Widget* lost = relativeChild("lost", Size(10, 10), Vec2::ZERO, Align::LOCATION_RIGHT_OF_CENTER, "nobody",
                                 Margin(5, 6, 7, 8));
    // A widget child with a linear parameter is counted but never moved.
    Widget* linear = linearChild(Size(10, 10), Vec2::ZERO, Gravity::BOTTOM);
    for (Widget* w : {x, y, lost, linear})
        w->setPosition(Vec2(7, 7));
    for (Widget* w : {x, y, lost, linear})
        layout.addChild(w);
    RelativeLayoutManager::create()->doLayout(&layout);
    EXPECT_TRUE(samePoint(Vec2(7, 7), x->getPosition()));
    EXPECT_TRUE(samePoint(Vec2(7, 7), y->getPosition()));
    EXPECT_TRUE(samePoint(Vec2(5, 0), lost->getPosition()));
    EXPECT_TRUE(samePoint(Vec2(7, 7), linear->getPosition()));
    EXPECT_NE(std::string::npos, log.text().find("\"x\" follows \"y\", which is never placed")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("\"nobody\", which names no widget")) << log.text();

    // A second pass over the same parameters clears their placed marks first, so a moved reference moves them.
    Layout& chain = panel(Size(200, 100));
    Widget* tail = relativeChild("tail", Size(10, 10), Vec2::ZERO, Align::LOCATION_BELOW_LEFTALIGN, "mid");
    Widget* mid = relativeChild("mid", Size(10, 10), Vec2::ZERO, Align::LOCATION_BELOW_LEFTALIGN, "head");
    Widget* head = relativeChild("head", Size(10, 10), Vec2::ZERO, Align::PARENT_TOP_LEFT, "");
    chain.addChild(tail);
    chain.addChild(mid);
    chain.addChild(head);
    RelativeLayoutManager::create()->doLayout(&chain);
    EXPECT_TRUE(samePoint(Vec2(0, 70), tail->getPosition()));
    auto* headParameter = static_cast<RelativeLayoutParameter*>(head->getLayoutParameter());
    headParameter->setAlign(Align::PARENT_TOP_RIGHT);
    RelativeLayoutManager::create()->doLayout(&chain);
    EXPECT_TRUE(samePoint(Vec2(190, 70), tail->getPosition()));
}

} // namespace
} // namespace gx::ui
