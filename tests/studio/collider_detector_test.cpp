// Collision outlines: bodies start at (0, 0), follow an active detector's transform, and stay put while inactive.
#include "gx/studio/armature/collider_detector.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

// Two contours become two bodies, whose transformed vertices are read before activation, while
// active and after deactivation.
TEST(ColliderDetector, BodiesFollowOnlyAnActiveDetector)
{
    studio::ContourData* square = studio::ContourData::create();
    for (Vec2 v : {Vec2(0, 0), Vec2(4, 0), Vec2(4, 4), Vec2(0, 4)})
        square->addVertex(v);
    studio::ContourData* triangle = studio::ContourData::create();
    for (Vec2 v : {Vec2(1, 1), Vec2(2, 1), Vec2(1, 2)})
        triangle->addVertex(v);
    Vector<studio::ContourData*> contours;
    contours.pushBack(square);
    contours.pushBack(triangle);

    studio::ColliderDetector* detector = studio::ColliderDetector::create(nullptr);
    detector->addContourDataList(contours);
    // A null contour is ignored, so the list still holds two bodies.
    detector->addContourData(nullptr);
    const auto& bodies = detector->getColliderBodyList();
    ASSERT_EQ(2u, bodies.size());
    ASSERT_EQ(4u, bodies.at(0)->getTransformedVertices().size());
    for (const Vec2& v : bodies.at(0)->getTransformedVertices())
        EXPECT_EQ(Vec2(0, 0), v);

    // A pure translation by (10, 5), which makes the expected vertices simple sums.
    Mat4 move;
    move.m[12] = 10;
    move.m[13] = 5;
    detector->updateTransform(move);
    EXPECT_EQ(Vec2(0, 0), bodies.at(0)->getTransformedVertices()[2]) << "inactive detectors keep their vertices";

    detector->setActive(true);
    detector->updateTransform(move);
    // The square's third vertex (4, 4) moves to (14, 9), and the triangle's (1, 2) to (11, 7).
    EXPECT_EQ(Vec2(14, 9), bodies.at(0)->getTransformedVertices()[2]);
    EXPECT_EQ(Vec2(11, 7), bodies.at(1)->getTransformedVertices()[2]);

    detector->setActive(false);
    // The matrix changes before the last update, because with the old one an update wrongly
    // applied would give the same vertices. Applied, the new one would give (4, 9).
    move.m[12] = 0;
    detector->updateTransform(move);
    EXPECT_EQ(Vec2(14, 9), bodies.at(0)->getTransformedVertices()[2]);
    // There is no fixture here to drain the pool, so the test does it once the bodies are no
    // longer read.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx::test
