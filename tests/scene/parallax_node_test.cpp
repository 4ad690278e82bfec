// Parallax nodes: children placed by ratio and offset from the absolute position, only through the ratio form.
#include "gx/scene/parallax_node.h"

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Checks where children land when their parallax node moves, with expected coordinates that
// follow, per axis, ratio × absolute − absolute + offset. Each test adds children, moves the node,
// calls visit and then reads their positions, because the visit is what places them again after a
// move. The fixture clears the current autorelease pool after each test, so nodes left there do
// not pile up.
class ParallaxNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { Director::getInstance(); }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ParallaxNodeTest, ChildrenMoveByTheirRatioOfTheAbsolutePosition)
{
    Node* root = Node::create();
    root->setPosition(10, 0);
    ParallaxNode* parallax = ParallaxNode::create();
    root->addChild(parallax);
    Node* half = Node::create();
    Node* fixed = Node::create();
    parallax->addChild(half, 1, Vec2(0.5f, 1.0f), Vec2(0, 0));
    // A zero ratio cancels the node's own movement: at the absolute position (100, 20) this child
    // gets 0 − 100 + 5 = −95 and 0 − 20 + 5 = −15, which keeps it at (5, 5) on screen.
    parallax->addChild(fixed, 2, Vec2(0.0f, 0.0f), Vec2(5, 5));
    ASSERT_EQ(2u, parallax->getChildrenCount());
    EXPECT_EQ(1, half->getLocalZOrder());

    const struct
    {
        Vec2 parallaxPosition;
        Vec2 half, fixed; // positions relative to the parallax node
    } moves[] = {
        // The parent's (10, 0) counts: half of it shows.
        {{0, 0}, {-5, 0}, {-5, 5}},
        // Moved by (100, 0) in all: the half-ratio child moves 50 on screen, so −50 relative to its parent.
        {{90, 0}, {-50, 0}, {-95, 5}},
        {{90, 20}, {-50, 0}, {-95, -15}},
    };
    for (const auto& m : moves) {
        parallax->setPosition(m.parallaxPosition);
        root->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(m.half, half->getPosition()) << m.parallaxPosition.x << ", " << m.parallaxPosition.y;
        EXPECT_EQ(m.fixed, fixed->getPosition()) << m.parallaxPosition.x << ", " << m.parallaxPosition.y;
    }
}

TEST_F(ParallaxNodeTest, FirstVisitAtTheStartingPositionMovesNothing)
{
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->setPosition(-100, -100);
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2(0, 0));
    EXPECT_EQ(Vec2(50, 50), child->getPosition()) << "placed when added";
    // A position set by hand acts as a marker: it survives the visit only if an unchanged absolute
    // position skips the placing.
    child->setPosition(7, 7);
    parallax->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(7, 7), child->getPosition());
    // Only y changes, yet both axes are placed again: x returns from 7 to 100 − 50 = 50 and y
    // becomes 90 − 45 = 45.
    parallax->setPosition(-100, -90);
    parallax->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(50, 45), child->getPosition());
}

TEST_F(ParallaxNodeTest, OnlyTheRatioFormAddsAndRemovedChildrenAreLeftAlone)
{
    ParallaxNode* parallax = ParallaxNode::create();
    Node* plain = Node::create();
    plain->setName("plain");
    parallax->addChild(plain);
    parallax->addChild(plain, 3);
    parallax->addChild(plain, 3, 7);
    parallax->addChild(plain, 3, std::string("plain"));
    EXPECT_EQ(0u, parallax->getChildrenCount());
    EXPECT_EQ("<ParallaxNode | Tag = -1>", parallax->getDescription());

    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    b->setTag(4);
    for (Node* n : {a, b, c}) {
        // The extra reference keeps the nodes readable after their removal; the last loop gives it
        // back.
        n->retain();
        parallax->addChild(n, 0, Vec2(0, 0), Vec2(1, 1));
    }
    parallax->removeChild(a);
    parallax->removeChildByTag(4);
    // With ratio 0 and offset 1, a child still placed goes to 1 − 30 = −29, while removed ones
    // keep the (1, 1) they got when added at the origin.
    parallax->setPosition(30, 30);
    parallax->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(1, 1), a->getPosition()) << "removed: no longer placed";
    EXPECT_EQ(Vec2(1, 1), b->getPosition()) << "removed by tag: no longer placed";
    EXPECT_EQ(Vec2(-29, -29), c->getPosition());

    parallax->removeAllChildren();
    // A child still placed would move on to 1 − 60 = −59.
    parallax->setPosition(60, 60);
    parallax->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(-29, -29), c->getPosition());
    EXPECT_EQ(0u, parallax->getChildrenCount());
    for (Node* n : {a, b, c})
        n->release();
}

} // namespace
} // namespace gx
