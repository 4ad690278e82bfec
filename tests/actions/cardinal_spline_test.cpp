// Point arrays and spline actions: the path through the control points, the By reverse, tension, outside moves
// and arrays too short to follow.
#include "gx/actions/cardinal_spline.h"

#include "gx/actions/action_manager.h"
#include "gx/actions/point_array.h"
#include "gx/actions/property_actions.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace gx::test {
namespace {

PointArray* points(std::initializer_list<Vec2> list)
{
    PointArray* array = PointArray::create(static_cast<ptrdiff_t>(list.size()));
    for (const Vec2& p : list)
        array->addControlPoint(p);
    return array;
}

std::vector<Vec2> pointsOf(const PointArray* array)
{
    return array ? array->getControlPoints() : std::vector<Vec2>{};
}

// The first tick counts 0.000001 s, so positions reached through the manager differ by up to about 1e-4.
void expectNear(const Vec2& expected, const Vec2& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3) << "y " << actual.y;
    EXPECT_NEAR(expected.y, actual.y, 1e-3) << "x " << actual.x;
}

struct SplineTest : ::testing::Test
{
    void SetUp() override
    {
        Director::getInstance();
        m_manager = new ActionManager();
        m_node = Node::create();
        m_node->retain();
    }
    void TearDown() override
    {
        m_manager->removeAllActionsFromTarget(m_node);
        m_node->release();
        m_manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** Starts the action on the node and shows it at t. */
    Vec2 at(ActionInterval* action, float t)
    {
        action->startWithTarget(m_node);
        action->update(t);
        return m_node->getPosition();
    }

    ActionManager* m_manager = nullptr;
    Node* m_node = nullptr;
};

TEST_F(SplineTest, PointArrayLookupCopiesAndReverse)
{
    PointArray* array = points({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(Vec2(1, 1), array->getControlPointAtIndex(-5));
    EXPECT_EQ(Vec2(3, 3), array->getControlPointAtIndex(7));
    PointArray* reversed = array->reverse();
    EXPECT_EQ((std::vector<Vec2>{{3, 3}, {2, 2}, {1, 1}}), pointsOf(reversed));
    EXPECT_EQ((std::vector<Vec2>{{1, 1}, {2, 2}, {3, 3}}), pointsOf(array)) << "reverse leaves the array alone";
    EXPECT_EQ(pointsOf(array), pointsOf(array->clone()));
    EXPECT_EQ(Vec2(), PointArray::create(0)->getControlPointAtIndex(0)) << "an empty array answers (0, 0)";
    EXPECT_EQ(nullptr, PointArray::create(PTRDIFF_MAX)) << "a capacity that cannot be had";
}

TEST_F(SplineTest, CardinalPointFormula)
{
    const Vec2 a(0, 0), b(10, 0), c(20, 10), d(30, 10);
    EXPECT_EQ(b, cardinalSplineAt(a, b, c, d, 0.5f, 0));
    EXPECT_EQ(c, cardinalSplineAt(a, b, c, d, 0.5f, 1));
    // Tension 1: s = 0, a straight segment between b and c.
    expectNear(Vec2(15, 5), cardinalSplineAt(a, b, c, d, 1.0f, 0.5f));
    // ... eased along it: 3t² − 2t³ of the way at t.
    expectNear(b + (c - b) * 0.15625f, cardinalSplineAt(a, b, c, d, 1.0f, 0.25f));
}

TEST_F(SplineTest, TwoPointsRunFromTheFirstToTheSecond)
{
    PointArray* array = points({{0, 0}, {100, 0}});
    expectNear(Vec2(0, 0), at(CardinalSplineTo::create(1, array, 0.5f), 0));
    expectNear(Vec2(50, 0), at(CardinalSplineTo::create(1, array, 0.5f), 0.5f));
    expectNear(Vec2(100, 0), at(CardinalSplineTo::create(1, array, 0.5f), 1));
}

TEST_F(SplineTest, ThreePointsPassTheMiddleOneHalfWay)
{
    PointArray* array = points({{0, 0}, {100, 0}, {100, 100}});
    expectNear(Vec2(100, 0), at(CatmullRomTo::create(1, array), 0.5f));
    expectNear(Vec2(100, 100), at(CatmullRomTo::create(1, array), 1));
    // Catmull-Rom is the Cardinal spline of tension 0.5.
    const float ts[] = {0.1f, 0.3f, 0.7f, 0.9f};
    for (float t : ts) {
        const Vec2 catmull = at(CatmullRomTo::create(1, array), t);
        expectNear(catmull, at(CardinalSplineTo::create(1, array, 0.5f), t));
    }
    // Tension 1 runs straight along the segments.
    expectNear(Vec2(50, 0), at(CardinalSplineTo::create(1, array, 1.0f), 0.25f));
    expectNear(Vec2(100, 50), at(CardinalSplineTo::create(1, array, 1.0f), 0.75f));

    // By: relative to where the node starts.
    m_node->setPosition(10, 20);
    expectNear(Vec2(110, 120), at(CatmullRomBy::create(1, array), 1));
    // The To reverse runs the points backwards.
    m_node->setPosition(0, 0);
    expectNear(Vec2(0, 0), at(CatmullRomTo::create(1, array)->reverse(), 1));
}

TEST_F(SplineTest, ByReverseRunsThePathBack)
{
    PointArray* array = points({{0, 0}, {100, 0}, {100, 100}});
    for (CardinalSplineBy* by : {static_cast<CardinalSplineBy*>(CardinalSplineBy::create(1, array, 0.2f)),
                                 static_cast<CardinalSplineBy*>(CatmullRomBy::create(1, array))}) {
        CardinalSplineBy* reversed = by->reverse();
        ASSERT_NE(nullptr, reversed);
        EXPECT_EQ((std::vector<Vec2>{{0, 0}, {0, -100}, {-100, -100}}), pointsOf(reversed->getPoints()));
        EXPECT_EQ((std::vector<Vec2>{{0, 0}, {100, 0}, {100, 100}}), pointsOf(by->getPoints()));
        EXPECT_EQ(typeid(*by), typeid(*reversed));
        // Run forth and back: the node ends where it began.
        m_node->setPosition(5, 5);
        m_manager->addAction(Sequence::create(by->clone(), reversed, nullptr), m_node, false);
        m_manager->update(0);
        for (int i = 0; i < 4; ++i)
            m_manager->update(0.5f);
        expectNear(Vec2(5, 5), m_node->getPosition());
    }
}

// Another mover's steps are added up: its frame shows the spline plus all moves so far; the spline alone holds in
// a frame without outside moves.
TEST_F(SplineTest, OutsideMovesAccumulate)
{
    PointArray* array = points({{0, 0}, {100, 0}});
    m_manager->addAction(CardinalSplineTo::create(1, array, 1.0f), m_node, false);
    m_manager->update(0);
    // Tension 1 between two points: x = 100 × (3t² − 2t³).
    m_manager->update(0.25f);
    expectNear(Vec2(15.625f, 0), m_node->getPosition());
    m_node->setPosition(m_node->getPosition() + Vec2(10, 0));
    m_manager->update(0.25f);
    expectNear(Vec2(60, 0), m_node->getPosition());
    m_node->setPosition(m_node->getPosition() + Vec2(10, 0));
    m_manager->update(0.25f);
    expectNear(Vec2(104.375f, 0), m_node->getPosition()); // both moves summed
    m_manager->update(0.125f);
    expectNear(Vec2(95.703125f, 0), m_node->getPosition()); // no move this frame: on the spline itself
}

// One point would make every position NaN; none has nothing to follow. Both refuse the start and end at once.
TEST_F(SplineTest, TooFewPointsRefuseToStart)
{
    LogCapture log;
    for (PointArray* array : {points({}), points({{5, 5}}), static_cast<PointArray*>(nullptr)}) {
        m_node->setPosition(1, 2);
        ActionInterval* actions[] = {CardinalSplineTo::create(1, array, 0.5f), CatmullRomBy::create(1, array)};
        for (ActionInterval* action : actions) {
            m_manager->addAction(action, m_node, false);
            m_manager->update(0);
            EXPECT_EQ(0u, m_manager->getNumberOfRunningActionsInTarget(m_node));
            EXPECT_EQ(Vec2(1, 2), m_node->getPosition());
            EXPECT_NE(nullptr, action->clone());
            EXPECT_NE(nullptr, action->reverse());
        }
    }
    EXPECT_NE(std::string::npos, log.text().find("at least two points"));
}

} // namespace
} // namespace gx::test
