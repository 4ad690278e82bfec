// Lights: rotation taken from a direction, the kinds' fields, and the scene's light list.
#include "gx/scene/light.h"

#include "gx/scene/scene.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace gx {
namespace {

// Directions and angles pass through trigonometry and come back slightly rounded, so each
// component may differ by 0.0001.
void expectNear(const Vec3& expected, const Vec3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

TEST(Light, DirectionsTurnTheNode)
{
    // About 0.7071, which gives the slanted direction below length 1: 0.5 + 0.5.
    const float diagonal = std::sqrt(0.5f);
    // Rotations are in degrees, starting from a node that faces (0, 0, -1). Turning it -90 about Y
    // brings that to (1, 0, 0). Turning it -45 about X gives y = sin(-45) and z = -cos(-45), both
    // -0.7071, which is down and ahead.
    const struct
    {
        const char* what;
        Vec3 direction;
        Vec3 rotation;
    } cases[] = {
        {"ahead, down the Z axis", Vec3(0, 0, -1), Vec3(0, 0, 0)},
        {"along X", Vec3(1, 0, 0), Vec3(0, -90, 0)},
        {"along -X", Vec3(-1, 0, 0), Vec3(0, 90, 0)},
        {"up", Vec3(0, 1, 0), Vec3(90, -180, 0)}, // the horizontal part (-0, -0) reads as -180°
        {"down and ahead", Vec3(0, -diagonal, -diagonal), Vec3(-45, 0, 0)},
    };
    for (const auto& c : cases) {
        DirectionLight* light = DirectionLight::create(c.direction, Color3B(10, 20, 30));
        ASSERT_NE(nullptr, light);
        expectNear(c.rotation, light->getRotation3D(), c.what);
        // The node's facing reads back as the direction it was given.
        expectNear(c.direction, light->getDirection(), c.what);
        // The light has no parent, so its direction in the world equals its own.
        expectNear(c.direction, light->getDirectionInWorld(), c.what);
        EXPECT_EQ(BaseLight::LightType::DIRECTIONAL, light->getLightType());
        EXPECT_EQ(Color3B(10, 20, 30), light->getColor());
    }
}

TEST(Light, KindsKeepTheirFields)
{
    // The angles are in radians: the cosines checked below are about 0.878 for the inner 0.5 and
    // 0.540 for the outer 1.0.
    SpotLight* spot = SpotLight::create(Vec3(1, 0, 0), Vec3(1, 2, 3), Color3B::RED, 0.5f, 1.0f, 40.0f);
    ASSERT_NE(nullptr, spot);
    EXPECT_EQ(BaseLight::LightType::SPOT, spot->getLightType());
    EXPECT_EQ(Vec3(1, 2, 3), spot->getPosition3D());
    EXPECT_FLOAT_EQ(0.5f, spot->getInnerAngle());
    EXPECT_FLOAT_EQ(std::cos(0.5f), spot->getCosInnerAngle());
    EXPECT_FLOAT_EQ(std::cos(1.0f), spot->getCosOuterAngle());
    EXPECT_FLOAT_EQ(40.0f, spot->getRange());
    expectNear(Vec3(1, 0, 0), spot->getDirection(), "spot");

    PointLight* point = PointLight::create(Vec3(4, 5, 6), Color3B::GREEN, 12.0f);
    ASSERT_NE(nullptr, point);
    EXPECT_EQ(BaseLight::LightType::POINT, point->getLightType());
    EXPECT_EQ(Vec3(4, 5, 6), point->getPosition3D());
    EXPECT_FLOAT_EQ(12.0f, point->getRange());

    AmbientLight* ambient = AmbientLight::create(Color3B::BLUE);
    ASSERT_NE(nullptr, ambient);
    EXPECT_EQ(BaseLight::LightType::AMBIENT, ambient->getLightType());
    EXPECT_EQ(Color3B::BLUE, ambient->getColor());
    // Intensity, flag and the enabled state are not passed to create(), so these are the defaults.
    EXPECT_FLOAT_EQ(1.0f, ambient->getIntensity());
    EXPECT_EQ(1, ambient->getLightFlag());
    EXPECT_TRUE(ambient->isEnabled());
}

TEST(Light, RunningLightsAreListedOnceInTheirScene)
{
    test::ScreenDirector screen(32, 32);
    ASSERT_TRUE(screen.isValid());
    Scene* scene = Scene::create();
    // The scene has to be running before the lights are added, because a light gets into the list
    // when it enters.
    screen.run(scene);

    AmbientLight* ambient = AmbientLight::create(Color3B::WHITE);
    PointLight* point = PointLight::create(Vec3(0, 0, 0), Color3B::WHITE, 10.0f);
    Node* holder = Node::create();
    holder->addChild(point);
    scene->addChild(ambient);
    scene->addChild(holder);
    // The list follows the order of entering the scene. The point light got its parent first, but
    // enters only with its holder, after the ambient light.
    EXPECT_EQ((std::vector<BaseLight*>{ambient, point}), scene->getLights()) << "nested lights too";

    ambient->onEnter();
    EXPECT_EQ(2u, scene->getLights().size()) << "entering again adds no second entry";

    // Only the holder is removed, yet the light inside it leaves the list too.
    holder->removeFromParent();
    EXPECT_EQ((std::vector<BaseLight*>{ambient}), scene->getLights());

    // A light in a scene that is not running is in no list.
    Scene* idle = Scene::create();
    idle->addChild(DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE));
    EXPECT_TRUE(idle->getLights().empty());

    scene->removeAllChildren();
    EXPECT_TRUE(scene->getLights().empty());
}

} // namespace
} // namespace gx
