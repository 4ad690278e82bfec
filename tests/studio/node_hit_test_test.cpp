// The content hit test: inclusive edges, points left of or below the node, an empty node, NaN, and the node-space
// point written on a miss.
#include "gx/studio/loader/node_hit_test.h"

#include "gx/scene/node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gx {
namespace {

TEST(NodeHitTest, ContentRectangleWithInclusiveEdges)
{
    Node node;
    node.setPosition(Vec2(100, 50));
    node.setScale(2.0f);
    node.setContentSize(Size(30, 20));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec2 world;
        bool inside;
        Vec2 local;
    };
    const Case cases[] = {
        {{100, 50}, true, {0, 0}},    // origin
        {{160, 90}, true, {30, 20}},  // top-right corner
        {{160, 70}, true, {30, 10}},  // right edge
        {{130, 90}, true, {15, 20}},  // top edge
        {{98, 70}, false, {-1, 10}},  // left of the node
        {{130, 48}, false, {15, -1}}, // below it
        {{162, 70}, false, {31, 10}}, // past the right edge
    };
    for (const Case& c : cases) {
        Vec2 local(-99, -99);
        EXPECT_EQ(c.inside, studio::nodeContainsWorldPoint(&node, c.world, local)) << c.world.x << ", " << c.world.y;
        EXPECT_FLOAT_EQ(c.local.x, local.x);
        EXPECT_FLOAT_EQ(c.local.y, local.y);
    }
    Vec2 local;
    EXPECT_FALSE(studio::nodeContainsWorldPoint(&node, Vec2(nan, 60), local));
    EXPECT_TRUE(std::isnan(local.x));
}

TEST(NodeHitTest, AnEmptyNodeContainsOnlyItsOrigin)
{
    Node node;
    node.setPosition(Vec2(10, 10));
    Vec2 local;
    EXPECT_TRUE(studio::nodeContainsWorldPoint(&node, Vec2(10, 10), local));
    EXPECT_FALSE(studio::nodeContainsWorldPoint(&node, Vec2(10.5f, 10), local));
    EXPECT_FLOAT_EQ(0.5f, local.x);
}

} // namespace
} // namespace gx
