// Layout component: refreshLayout across edges, stretching, percents and the percent-only switch; the setters
// that move or resize at once; the exclusive switches; Helper::doLayout carrying the refresh down the tree and
// stopping when the layout system is switched off; widgets handing percent requests to it.
#include "gx/ui/layout_component.h"

#include "gx/base/autorelease_pool.h"
#include "gx/ui/ui_helper.h"
#include "gx/ui/widget.h"
#include "tests/support/geometry_checks.h"

#include <gtest/gtest.h>

namespace gx::ui {
namespace {

using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;
using test::samePoint;
using test::sameSize;

class LayoutComponentTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The switch is global and one test leaves it off on purpose; without this reset, later
        // calls of doLayout would refresh nothing.
        Helper::changeLayoutSystemActiveState(true);
        // The nodes are autoreleased and no test releases them by hand, so they stay valid through
        // the whole test and go when the pool is cleared here.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A parent of the size holding a 20 × 10 owner centred on its anchor at (50, 50).
    Node* ownerUnder(const Size& parentSize)
    {
        // Kept in the fixture so that a test can resize the parent later. Each call replaces the
        // pointer; the earlier parent stays in the pool until TearDown.
        parent = Node::create();
        parent->setContentSize(parentSize);
        Node* owner = Node::create();
        owner->setContentSize(Size(20, 10));
        owner->setAnchorPoint(Vec2(0.5f, 0.5f));
        owner->setPosition(Vec2(50, 50));
        parent->addChild(owner);
        return owner;
    }

    Node* parent = nullptr;
};

struct RefreshCase
{
    bool vertical;
    // Cast to either edge type, so one column serves both axes: 0 is no edge, 1 left or bottom, 2
    // right or top, 3 centre.
    int edge;
    bool stretch;
    bool percentSize;
    bool percentPosition;
    bool percentOnly;
    // Position and extent along the axis after the refresh.
    float position;
    float extent;
};

TEST_F(LayoutComponentTest, RefreshAppliesTheEdgeStretchAndPercentRules)
{
    // Parent 200 × 100. Margins: left 10, right 30, bottom 5, top 15. Percents: size 0.25, position 0.4.
    // The owner starts at 50 with width 20 and height 10, anchor 0.5.
    const RefreshCase cases[] = {
        {false, 0, false, false, false, false, 50, 20},
        {false, 0, false, false, true, false, 80, 20},
        {false, 0, false, true, true, false, 80, 50},
        {false, 0, true, false, false, false, 35, 50},
        {false, 0, true, false, true, true, 80, 20}, // percent-only: the percent rules still apply
        {false, 1, false, false, false, false, 20, 20},
        {false, 1, false, true, false, false, 35, 50},
        {false, 1, true, false, false, false, 35, 50},
        {false, 1, false, true, false, true, 50, 20}, // percent-only skips edges
        {false, 2, false, false, false, false, 160, 20},
        {false, 2, false, true, false, false, 145, 50},
        {false, 3, true, false, false, false, 90, 160},
        {false, 3, false, false, false, false, 80, 20},
        {false, 3, false, true, false, false, 80, 50},
        {false, 3, true, false, false, true, 50, 20},
        {true, 0, false, false, true, false, 40, 10},
        {true, 1, false, false, false, false, 10, 10},
        {true, 2, false, true, false, false, 72.5f, 25},
        {true, 3, true, false, false, false, 45, 80},
        {true, 2, false, true, false, true, 50, 10},
    };
    for (const RefreshCase& c : cases) {
        Node* owner = ownerUnder(Size(200, 100));
        // A new component for each case keeps switches from carrying over, which matters because
        // turning one on can turn another off.
        auto* component = LayoutComponent::create();
        // Values first: with no owner yet, the setters only store.
        component->setPercentWidth(0.25f);
        component->setPercentHeight(0.25f);
        component->setPositionPercentX(0.4f);
        component->setPositionPercentY(0.4f);
        if (c.vertical) {
            component->setVerticalEdge(static_cast<VEdge>(c.edge));
            component->setStretchHeightEnabled(c.stretch);
            if (c.percentSize)
                component->setPercentHeightEnabled(true);
            if (c.percentPosition)
                component->setPositionPercentYEnabled(true);
        } else {
            component->setHorizontalEdge(static_cast<HEdge>(c.edge));
            component->setStretchWidthEnabled(c.stretch);
            if (c.percentSize)
                component->setPercentWidthEnabled(true);
            if (c.percentPosition)
                component->setPositionPercentXEnabled(true);
        }
        component->setPercentOnlyEnabled(c.percentOnly);
        ASSERT_TRUE(owner->addComponent(component));
        // Moving or resizing the owner through the component remeasures the margins, so the wanted
        // ones go in last, right before the refresh that uses them.
        component->setLeftMargin(10);
        component->setRightMargin(30);
        component->setBottomMargin(5);
        component->setTopMargin(15);
        // An edge puts the box at its margin, and the anchor adds half the extent: left gives 10 +
        // 20 / 2 = 20, right gives 200 - 30 - 10 = 160. Percent size, or stretching without the
        // centre edge, makes the width 0.25 × 200 = 50, so left gives 10 + 25 = 35. Centre with
        // stretching fills the space between the margins, 200 - 10 - 30 = 160, at 10 + 80 = 90;
        // without it the position is the percent, 0.4 × 200 = 80.
        component->refreshLayout();
        const float position = c.vertical ? owner->getPosition().y : owner->getPosition().x;
        const float extent = c.vertical ? owner->getContentSize().height : owner->getContentSize().width;
        EXPECT_FLOAT_EQ(c.position, position) << (c.vertical ? "vertical" : "horizontal") << " edge " << c.edge;
        EXPECT_FLOAT_EQ(c.extent, extent) << (c.vertical ? "vertical" : "horizontal") << " edge " << c.edge;
        // The other axis is left alone.
        EXPECT_FLOAT_EQ(50.0f, c.vertical ? owner->getPosition().x : owner->getPosition().y);
    }
}

TEST_F(LayoutComponentTest, RefreshNeedsAParentAndTheActiveFlag)
{
    // Centred and stretched in a parent narrower than both margins: width 0.
    Node* owner = ownerUnder(Size(30, 100));
    LayoutComponent* component = LayoutComponent::bindLayoutComponent(owner);
    ASSERT_NE(nullptr, component);
    EXPECT_EQ(component, LayoutComponent::bindLayoutComponent(owner)) << "one component a node";
    EXPECT_EQ(component, owner->getComponent("__ui_layout"));
    component->setHorizontalEdge(HEdge::Center);
    component->setStretchWidthEnabled(true);
    component->setLeftMargin(10);
    component->setRightMargin(30);

    // An inactive component keeps its edge, stretch and margins, so switching it on again needs no
    // new setup before the refresh.
    component->setActiveEnabled(false);
    component->refreshLayout();
    EXPECT_TRUE(sameSize(Size(20, 10), owner->getContentSize()));
    component->setActiveEnabled(true);
    component->refreshLayout();
    EXPECT_TRUE(sameSize(Size(0, 10), owner->getContentSize()));
    EXPECT_FLOAT_EQ(10.0f, owner->getPositionX());

    owner->removeFromParent();
    // The width goes back to 20 first; left at 0, it could not show whether the refresh without a
    // parent had done anything.
    owner->setContentSize(Size(20, 10));
    component->refreshLayout();
    EXPECT_TRUE(sameSize(Size(20, 10), owner->getContentSize()));
}

TEST_F(LayoutComponentTest, SettersMoveTheOwnerAndRemeasureTheMargins)
{
    Node* owner = ownerUnder(Size(200, 100));
    LayoutComponent* component = LayoutComponent::bindLayoutComponent(owner);
    // The setter derives the percents, 100 / 200 and 40 / 100, and measures the margins from the
    // 20 × 10 box round the new position: left 100 - 10 = 90, right 200 - 110 = 90, bottom 40 - 5
    // = 35, top 100 - 45 = 55.
    component->setPosition(Vec2(100, 40));
    EXPECT_FLOAT_EQ(0.5f, component->getPositionPercentX());
    EXPECT_FLOAT_EQ(0.4f, component->getPositionPercentY());
    EXPECT_FLOAT_EQ(90.0f, component->getLeftMargin());
    EXPECT_FLOAT_EQ(90.0f, component->getRightMargin());
    EXPECT_FLOAT_EQ(35.0f, component->getBottomMargin());
    EXPECT_FLOAT_EQ(55.0f, component->getTopMargin());

    // Growing about the centred anchor moves both sides: the left margin falls from 90 to 100 - 50
    // / 2 = 75.
    component->setSize(Size(50, 20));
    EXPECT_FLOAT_EQ(0.25f, component->getPercentWidth());
    EXPECT_FLOAT_EQ(0.2f, component->getPercentHeight());
    EXPECT_FLOAT_EQ(75.0f, component->getLeftMargin());

    component->setPercentWidthEnabled(true);
    component->setPercentWidth(0.5f);
    EXPECT_FLOAT_EQ(100.0f, owner->getContentSize().width);
    component->setPositionPercentXEnabled(true);
    component->setPositionPercentX(0.1f);
    // The position is 0.1 × 200 = 20 and the width is now 100, so the left side lies at 20 - 50 =
    // -30. Margins may be negative when the box sticks out of its parent.
    EXPECT_FLOAT_EQ(20.0f, owner->getPositionX());
    EXPECT_FLOAT_EQ(-30.0f, component->getLeftMargin());

    // A new anchor leaves the box where it was.
    const Rect box = owner->getBoundingBox();
    // The box runs from (-30, 30) to (70, 50), so with its anchor at the top left corner the
    // position has to become (-30, 50).
    component->setAnchorPosition(Vec2(0, 1));
    EXPECT_TRUE(test::sameRect(box, owner->getBoundingBox()));

    // An empty parent extent gives percent 0, and zero where a percent rule holds the axis.
    parent->setContentSize(Size(0, 0));
    // Only x has its position percent switched on, so x drops to 0 while y keeps the 40 it was
    // given.
    component->setPosition(Vec2(30, 40));
    EXPECT_TRUE(samePoint(Vec2(0, 40), owner->getPosition()));
    EXPECT_FLOAT_EQ(0.0f, component->getPositionPercentX());
    EXPECT_FLOAT_EQ(0.0f, component->getPositionPercentY());
    component->setStretchHeightEnabled(true);
    // Width is held by its percent switch and height by stretching; setSize treats both as rules
    // and gives zero on each axis.
    component->setSize(Size(30, 40));
    EXPECT_TRUE(sameSize(Size(0, 0), owner->getContentSize()));
    component->setSizeHeight(12);
    EXPECT_FLOAT_EQ(12.0f, owner->getContentSize().height) << "setSizeHeight zeroes only for the percent switch";
}

TEST_F(LayoutComponentTest, SwitchesThatExcludeOneAnother)
{
    // No owner is needed here, since only the switches are read back and nothing is laid out.
    auto* component = LayoutComponent::create();
    component->setStretchWidthEnabled(true);
    component->setPercentWidthEnabled(true);
    EXPECT_FALSE(component->isStretchWidthEnabled());
    component->setPercentWidthEnabled(false);
    EXPECT_FALSE(component->isStretchWidthEnabled()) << "switching off restores nothing";
    component->setPercentHeightEnabled(true);
    component->setStretchHeightEnabled(true);
    EXPECT_FALSE(component->isPercentHeightEnabled());

    component->setPositionPercentXEnabled(true);
    // A real edge and a position percent both decide where the owner sits, so the later call wins
    // in either direction: the edge clears the percent here, and the percent resets the edge to
    // None below.
    component->setHorizontalEdge(HEdge::Right);
    EXPECT_FALSE(component->isPositionPercentXEnabled());
    component->setPositionPercentXEnabled(true);
    EXPECT_EQ(HEdge::None, component->getHorizontalEdge());
    component->setVerticalEdge(VEdge::None);
    component->setPositionPercentYEnabled(true);
    component->setVerticalEdge(VEdge::None);
    EXPECT_TRUE(component->isPositionPercentYEnabled()) << "None clears nothing";
    component->setVerticalEdge(VEdge::Top);
    EXPECT_FALSE(component->isPositionPercentYEnabled());

    // Stretch height has been on since the earlier call. This one turns percent sizing on without
    // clearing it, unlike the setter for a single axis.
    component->setUsingPercentContentSize(true);
    EXPECT_TRUE(component->getUsingPercentContentSize());
    EXPECT_TRUE(component->isStretchHeightEnabled()) << "the two switches alone change";
}

// A node that switches the layout system off when it is resized.
class SwitchingNode : public Node
{
public:
    // Hides Node::create, which would build a plain node without the override below.
    static SwitchingNode* create()
    {
        auto* node = new SwitchingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void setContentSize(const Size& size) override
    {
        Node::setContentSize(size);
        if (switchOff)
            Helper::changeLayoutSystemActiveState(false);
        // Removal drops the parent's reference in the middle of a refresh; the node survives it
        // because the autorelease pool still holds one. The parent check lets the node be resized
        // again once it is detached.
        if (leave && getParent())
            removeFromParent();
    }
    bool switchOff = false;
    bool leave = false;
};

TEST_F(LayoutComponentTest, DoLayoutCarriesTheRefreshDownUntilTheSystemIsSwitchedOff)
{
    // root 200 × 100 > middle (stretched to the root) > leaf (half the middle's width); a second child follows
    // the middle.
    Node* root = Node::create();
    root->setContentSize(Size(200, 100));
    SwitchingNode* middle = SwitchingNode::create();
    Node* leaf = Node::create();
    Node* sibling = Node::create();
    root->addChild(middle);
    root->addChild(sibling);
    middle->addChild(leaf);
    // A plain grandchild without a component is passed over, not an end of the walk.
    middle->addChild(Node::create(), -1);

    LayoutComponent* middleLayout = LayoutComponent::bindLayoutComponent(middle);
    middleLayout->setHorizontalEdge(HEdge::Left);
    middleLayout->setStretchWidthEnabled(true);
    // With an edge and stretching, the width is this share of the parent's, so 1.0 makes the
    // middle follow the root exactly.
    middleLayout->setPercentWidth(1.0f);
    LayoutComponent* leafLayout = LayoutComponent::bindLayoutComponent(leaf);
    leafLayout->setPercentWidthEnabled(true);
    leafLayout->setPercentWidth(0.5f);
    LayoutComponent* siblingLayout = LayoutComponent::bindLayoutComponent(sibling);
    siblingLayout->setPercentHeightEnabled(true);
    siblingLayout->setPercentHeight(0.5f);

    root->setContentSize(Size(300, 100));
    // The order is from the top down: the leaf takes 0.5 × 300 = 150, which is right only if the
    // middle has its new width by then.
    Helper::doLayout(root);
    EXPECT_FLOAT_EQ(300.0f, middle->getContentSize().width);
    EXPECT_FLOAT_EQ(150.0f, leaf->getContentSize().width);
    EXPECT_FLOAT_EQ(50.0f, sibling->getContentSize().height);

    // From inside the middle's refresh, the system goes off: the leaf and the sibling stay as they were.
    middle->switchOff = true;
    root->setContentSize(Size(400, 200));
    // The middle's own refresh is already running and still reaches 400. Had the walk gone on, the
    // leaf would be 200 wide and the sibling 100 high.
    Helper::doLayout(root);
    EXPECT_FLOAT_EQ(400.0f, middle->getContentSize().width);
    EXPECT_FLOAT_EQ(150.0f, leaf->getContentSize().width);
    EXPECT_FLOAT_EQ(50.0f, sibling->getContentSize().height);
    // With the system off from the start, the call returns without refreshing, and it does not
    // switch the system on again.
    Helper::doLayout(root);
    EXPECT_FALSE(Helper::isLayoutSystemActive());
    EXPECT_FLOAT_EQ(50.0f, sibling->getContentSize().height);

    // A child that leaves its parent while it is refreshed ends its own refresh; the walk goes on.
    Helper::changeLayoutSystemActiveState(true);
    middle->switchOff = false;
    middle->leave = true;
    root->setContentSize(Size(400, 300));
    // The middle leaves the root's children during the walk over them. The sibling after it must
    // still be reached and take 0.5 × 300 = 150.
    Helper::doLayout(root);
    EXPECT_EQ(nullptr, middle->getParent());
    EXPECT_FLOAT_EQ(150.0f, sibling->getContentSize().height);
}

TEST_F(LayoutComponentTest, WidgetsWithTheFlagHandPercentsToTheirComponent)
{
    Widget* parentWidget = Widget::create();
    parentWidget->setContentSize(Size(200, 100));
    Widget* widget = Widget::create();
    parentWidget->addChild(widget);
    // The flag comes before the percent calls, because it is what sends them to a component; the
    // test never binds one itself, so the lookup below shows that the widget did.
    widget->setLayoutComponentEnabled(true);

    widget->setSizePercent(Vec2(0.5f, 0.25f));
    // The percents apply at once against the 200 × 100 parent, 0.5 × 200 and 0.25 × 100, with no
    // call of refreshLayout or doLayout.
    EXPECT_TRUE(sameSize(Size(100, 25), widget->getContentSize()));
    auto* component = dynamic_cast<LayoutComponent*>(widget->getComponent("__ui_layout"));
    ASSERT_NE(nullptr, component);
    EXPECT_TRUE(component->getUsingPercentContentSize());

    widget->setPositionType(Widget::PositionType::PERCENT);
    EXPECT_TRUE(component->isPositionPercentXEnabled());
    widget->setPositionPercent(Vec2(0.1f, 0.2f));
    EXPECT_TRUE(samePoint(Vec2(20, 20), widget->getPosition()));
    EXPECT_TRUE(samePoint(Vec2(0.1f, 0.2f), widget->getPositionPercent()));

    // The component's values come back through the widget's getters.
    component->setPercentContentSize(Vec2(0.3f, 0.3f));
    EXPECT_TRUE(samePoint(Vec2(0.3f, 0.3f), widget->getSizePercent()));
    // Changing the type reaches the component too, so its percent switches go off together with
    // the widget's own mode.
    widget->setSizeType(Widget::SizeType::ABSOLUTE);
    EXPECT_FALSE(component->getUsingPercentContentSize());
    widget->setPositionType(Widget::PositionType::ABSOLUTE);
    EXPECT_FALSE(component->isPositionPercentYEnabled());
}

} // namespace
} // namespace gx::ui
