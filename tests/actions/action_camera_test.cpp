// Camera actions: the look-at matrix put on the node about its anchor, the orbit's spherical form with NaN filled
// from the eye, clone and reverse, and setters before a target.
#include "gx/actions/action_camera.h"

#include "gx/actions/action_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace gx::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct CameraActionTest : ::testing::Test
{
    void SetUp() override
    {
        Director::getInstance();
        m_manager = new ActionManager();
        m_node = Node::create();
        m_node->retain();
        m_node->setContentSize(Size(100, 100));
        m_node->setAnchorPoint(Vec2(0.5f, 0.5f));
        m_node->setIgnoreAnchorPointForPosition(true); // keep the base transform the identity
    }
    void TearDown() override
    {
        m_manager->removeAllActionsFromTarget(m_node);
        m_node->release();
        m_manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            m_manager->update(dt);
    }
    Vec3 mapped(const Vec3& p) const
    {
        Vec3 out = p;
        m_node->getNodeToParentTransform().transformPoint(&out);
        return out;
    }

    ActionManager* m_manager = nullptr;
    Node* m_node = nullptr;
};

void expectMat(const Mat4& got, const Mat4& want)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i], want.m[i], 1e-4f) << "element " << i;
}

TEST(ActionCamera, DefaultsAndCloneCopiesNothing)
{
    Director::getInstance();
    auto* cam = new ActionCamera();
    cam->initWithDuration(3.0f);
    cam->setEye(1, 2, 3);
    EXPECT_EQ(cam->getCenter(), Vec3(0, 0, 0));
    EXPECT_EQ(cam->getUp(), Vec3(0, 1, 0));
    EXPECT_EQ(cam->getEye(), Vec3(1, 2, 3)); // no target: stored only
    ActionCamera* copy = cam->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 0.0f);
    EXPECT_EQ(copy->getEye(), Vec3(0, 0, FLT_EPSILON));
    ActionInterval* rev = cam->reverse();
    ASSERT_NE(dynamic_cast<ReverseTime*>(rev), nullptr);
    cam->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(CameraActionTest, SettersApplyLookAtAboutTheAnchor)
{
    auto* cam = new ActionCamera();
    cam->initWithDuration(1.0f);
    m_manager->addAction(cam, m_node, false);
    const Vec3 eye(0, 0, 10), center(0, 0, 0), up(0, 1, 0);
    cam->setEye(eye);
    Mat4 look, t1, t2;
    Mat4::createLookAt(eye, center, up, &look);
    Mat4::createTranslation(50, 50, 0, &t1);
    Mat4::createTranslation(-50, -50, 0, &t2);
    expectMat(m_node->getNodeToParentTransform(), t1 * look * t2);

    // Anchor (0, 0): the plain look-at.
    m_node->setAnchorPoint(Vec2::ZERO);
    cam->setUp(up);
    expectMat(m_node->getNodeToParentTransform(), look);
    cam->release();
}

TEST(OrbitCamera, SphericalRadiusTable)
{
    Director::getInstance();
    struct Case
    {
        Vec3 eye;
        float radius, zenith, azimuth;
    } cases[] = {
        {Vec3(0, 0, FLT_EPSILON), 1.0f, 0.0f, 0.0f},
        {Vec3(1, 0, 0), 8388608.0f, 1.5707964f, 0.0f},
        {Vec3(-1, 1, 0), 11863283.0f, 1.5707964f, 3.14159265f - std::asin(1.0f / std::sqrt(2.0f))},
        {Vec3(0, 0, 0), 1.0f, 1.5707964f, 0.0f}, // zero distance counts as FLT_EPSILON
    };
    for (const auto& c : cases) {
        auto* orbit = OrbitCamera::create(1, 0, 0, 0, 0, 0, 0);
        ASSERT_NE(orbit, nullptr);
        orbit->setEye(c.eye);
        float r = 0, z = 0, a = 0;
        orbit->sphericalRadius(&r, &z, &a);
        EXPECT_NEAR(r, c.radius, c.radius * 1e-5f);
        EXPECT_NEAR(z, c.zenith, 1e-5f);
        EXPECT_NEAR(a, c.azimuth, 1e-5f);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(CameraActionTest, OrbitTurnsEdgeOnAboutTheAnchor)
{
    auto* orbit = OrbitCamera::create(1.0f, 1, 0, 0, 90, 0, 0);
    m_manager->addAction(orbit, m_node, false);
    frames(1, 0.0f);
    // Near t = 0 the view is unrotated: the corner stays where it is.
    Vec3 corner = mapped(Vec3(100, 100, 0));
    EXPECT_NEAR(corner.x, 100, 0.01f);
    EXPECT_NEAR(corner.y, 100, 0.01f);
    frames(1, 1.0f);
    EXPECT_TRUE(orbit->isDone());
    // At t = 1 the node is edge-on about x = 50: every x collapses onto the anchor's line, y untouched.
    corner = mapped(Vec3(100, 100, 0));
    EXPECT_NEAR(corner.x, 50, 0.01f);
    EXPECT_NEAR(corner.y, 100, 0.01f);
    EXPECT_NEAR(mapped(Vec3(0, 20, 0)).x, 50, 0.01f);
}

TEST_F(CameraActionTest, OrbitNaNContinuesFromTheEye)
{
    auto* orbit = OrbitCamera::create(1.0f, kNaN, 0, kNaN, 0, kNaN, 0);
    orbit->setEye(Vec3(0, 0, 2 * FLT_EPSILON)); // no target yet: stored only
    expectMat(m_node->getNodeToParentTransform(), Mat4::IDENTITY);
    m_manager->addAction(orbit, m_node, false);
    frames(1, 0.5f);
    // Radius 2, angles 0: the eye stays on +Z at the same distance.
    EXPECT_NEAR(orbit->getEye().z, 2 * FLT_EPSILON, 1e-12f);
    EXPECT_NEAR(orbit->getEye().x, 0, 1e-12f);

    // A clone keeps the filled values; reverse plays it backwards.
    OrbitCamera* copy = orbit->clone();
    ASSERT_NE(copy, nullptr);
    float r = 0;
    copy->sphericalRadius(&r, nullptr, nullptr);
    EXPECT_NEAR(r, 1.0f, 1e-5f); // a clone's eye is the default one
    auto* turn = OrbitCamera::create(1.0f, 1, 0, 0, 90, 0, 0);
    ActionInterval* back = turn->reverse();
    ASSERT_NE(back, nullptr);
    m_manager->addAction(back, m_node, false);
    frames(1, 0.0f);
    EXPECT_NEAR(mapped(Vec3(100, 100, 0)).x, 50, 0.01f); // starts edge-on
}

} // namespace
} // namespace gx::test
