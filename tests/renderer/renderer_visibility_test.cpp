// Renderer::checkVisibility: culling off-screen nodes for the running scene's default camera only.
#include "gx/renderer/renderer.h"

#include "gx/base/math/math_util.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"
#include "tests/support/base/requirements.h"
#include "tests/support/quad_node.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

using Projection = Director::Projection;

// A 100 × 100 node: translated so its centre lands on (x, y), after turning by degrees and scaling.
Mat4 placing(float x, float y, float degrees = 0.0f, float scale = 1.0f)
{
    // A point goes through shape first and move last, so the shift has to be worked out from where
    // shape sends the box's own centre, (50, 50). With scale 3 that centre lands on (150, 150), so
    // placing(-140, 320, 0, 3) shifts by -290 in x and the box spans x from -290 to 10. Without
    // this step, turning and scaling about the origin would drag the centre away from the
    // requested point.
    Mat4 turn;
    Mat4::createRotationZ(degrees * kDegreesToRadians, &turn);
    Mat4 grow;
    Mat4::createScale(scale, scale, 1.0f, &grow);
    const Mat4 shape = turn * grow;
    Vec3 centre(50.0f, 50.0f, 0.0f);
    shape.transformPoint(&centre);
    Mat4 move;
    Mat4::createTranslation(x - centre.x, y - centre.y, 0.0f, &move);
    return move * shape;
}

class RendererVisibility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
    }

    // The visiting camera is static state that outlives the fixture, so it is cleared before the
    // next test can meet a pointer to this test's camera.
    void TearDown() override { Camera::setVisitingCamera(nullptr); }

    // The table below depends on this size: the visible rectangle is 960 × 640.
    test::ScreenDirector m_screen{960.0f, 640.0f};
};

TEST_F(RendererVisibility, KeepsWhatReachesTheVisibleRectangleGrownByHalfTheBox)
{
    const Size size(100, 100);
    // A box counts as visible while its centre lies within the rectangle widened by the box's half
    // extents on the axes. For the plain box that is 50: -49.5 passes and -50.5 fails, and at the
    // top the limit is 640 + 50 = 690. Turned 45 degrees, the half extent is about 70.7, which
    // admits -60; tripled it is 150, which admits -140 but not -400.
    const struct
    {
        const char* name;
        Mat4 transform;
        bool visible;
    } cases[] = {
        {"inside", placing(480, 320), true},
        {"half out on the left", placing(-40, 320), true},
        {"centre just inside the grown left edge", placing(-49.5f, 320), true},
        {"centre just past the grown left edge", placing(-50.5f, 320), false},
        {"far right", placing(1100, 320), false},
        {"above the top, reaching it", placing(300, 689), true},
        {"above the top", placing(300, 691), false},
        {"turned 45 degrees reaches further", placing(-60, 320, 45), true},
        {"three times larger reaches further", placing(-140, 320, 0, 3), true},
        {"below, however large", placing(480, -400, 0, 3), false},
    };
    for (Projection projection : {Projection::k2D, Projection::k3D}) {
        m_screen.director()->setProjection(projection);
        Scene* scene = Scene::create();
        m_screen.run(scene);
        Renderer* renderer = m_screen.renderer();
        // Culling needs the visiting camera to be the running scene's default camera, so this
        // follows run(), which makes the scene the running one.
        Camera::setVisitingCamera(scene->getDefaultCamera());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (projection == Projection::k2D ? ", 2D" : ", 3D"));
            EXPECT_EQ(c.visible, renderer->checkVisibility(c.transform, size));
        }

        // Other cameras, and calls outside a camera pass, never cull.
        Camera* other = Camera::create();
        Camera::setVisitingCamera(other);
        // The centre (5000, 5000) is far beyond any limit in the table, so true here can come only
        // from the test being skipped.
        EXPECT_TRUE(renderer->checkVisibility(placing(5000, 5000), size));
        Camera::setVisitingCamera(nullptr);
        EXPECT_TRUE(renderer->checkVisibility(placing(5000, 5000), size));
    }
}

TEST_F(RendererVisibility, WithoutARunningSceneNothingIsCulled)
{
    // The scene is created but not run, which leaves its default camera visiting while the
    // director has no running scene to compare it with.
    Scene* scene = Scene::create();
    Camera::setVisitingCamera(scene->getDefaultCamera());
    ASSERT_EQ(nullptr, m_screen.director()->getRunningScene());
    EXPECT_TRUE(m_screen.renderer()->checkVisibility(placing(5000, 5000), Size(100, 100)));
}

// Queued counts add up over the frames. The shown node gets 1 from run(), 1 from the next frame
// and 2 from the frame with two cameras, hence 4. The other gets 0, then 1 while on screen, then 1
// from the second camera, hence 2.
TEST_F(RendererVisibility, OffScreenNodesQueueNothingForTheDefaultCameraOnly)
{
    m_screen.director()->setProjection(Projection::k2D);
    Scene* scene = Scene::create();
    test::QuadNode* shown = test::QuadNode::create(Size(100, 100), Color3B::WHITE);
    test::QuadNode* away = test::QuadNode::create(Size(100, 100), Color3B::WHITE);
    away->setPosition(2000, 0);
    for (test::QuadNode* node : {shown, away}) {
        node->setCulling(true);
        scene->addChild(node);
    }
    m_screen.run(scene);
    EXPECT_EQ(1, shown->getQueuedCount());
    EXPECT_EQ(0, away->getQueuedCount());

    // Moved on screen, the node is asked about again.
    away->setPosition(100, 0);
    m_screen.drawFrame();
    EXPECT_EQ(1, away->getQueuedCount());

    // A second camera draws everything, off-screen or not.
    away->setPosition(2000, 0);
    Camera* second = Camera::create();
    scene->addChild(second);
    m_screen.drawFrame();
    EXPECT_EQ(2, away->getQueuedCount()) << "queued for the second camera only";
    EXPECT_EQ(4, shown->getQueuedCount());
}

} // namespace
} // namespace gx
