// Scene: the default camera, camera order, and rendering once per camera.
#include "gx/scene/scene.h"

#include "gx/renderer/frame_buffer.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/camera_background_brush.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/quad_node.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace gx {
namespace {

using Projection = Director::Projection;

// Records, in one log, each camera's clear and each draw of the witness node under a camera.
struct PassLog
{
    // Both witnesses append to this one list, so its order shows the clear of a pass against the
    // draws of the same pass and how the passes follow each other.
    std::vector<std::string> entries;
    // Can only turn from true to false, so one mismatch in any pass stays visible at the end. It
    // also stays true when nothing is drawn, so it means something only together with a check of
    // the entries.
    bool projectionWasTheCameras = true;
};

// Stands in for a camera's background and clears nothing; it only notes when the camera asked for
// it. The log is a plain pointer that the brush does not own, so the PassLog must outlive every
// pass that uses the brush.
class WitnessBrush : public CameraBackgroundBrush
{
public:
    static WitnessBrush* create(PassLog* log)
    {
        auto* brush = new WitnessBrush();
        brush->m_log = log;
        brush->autorelease();
        return brush;
    }
    void drawBackground(Camera* camera) override { m_log->entries.push_back("clear " + camera->getName()); }

private:
    PassLog* m_log = nullptr;
};

class WitnessNode : public Node
{
public:
    static WitnessNode* create(PassLog* log)
    {
        auto* node = new WitnessNode();
        node->m_log = log;
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        // Without a visiting camera the entry reads "draw -", which shows up as a difference in
        // the expected list instead of dereferencing null.
        Camera* camera = Camera::getVisitingCamera();
        m_log->entries.push_back("draw " + (camera ? camera->getName() : std::string("-")));
        // The comparison is byte for byte, without tolerance: the director must have loaded
        // exactly the matrix the camera reports, not one worked out again with other rounding.
        const Mat4& loaded = Director::getInstance()->getProjectionMatrix(0);
        if (camera && std::memcmp(camera->getViewProjectionMatrix().m, loaded.m, sizeof loaded.m) != 0)
            m_log->projectionWasTheCameras = false;
    }

private:
    PassLog* m_log = nullptr;
};

// The name is what the log entries carry, so each camera in a test needs its own.
Camera* namedCamera(const std::string& name, PassLog* log)
{
    Camera* camera = Camera::create();
    camera->setName(name);
    camera->setBackgroundBrush(WitnessBrush::create(log));
    return camera;
}

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
    }

    // The probes and the 16 by 16 orthographic camera below count on this size, which makes one
    // scene unit one pixel.
    test::ScreenDirector m_screen{16.0f, 16.0f};
};

TEST_F(SceneTest, RendersEachVisibleCameraInRenderOrderClearingFirst)
{
    PassLog log;
    Scene* scene = Scene::create();
    ASSERT_NE(nullptr, scene);
    ASSERT_EQ(1u, scene->getChildrenCount());
    Camera* byDefault = scene->getDefaultCamera();
    EXPECT_EQ(byDefault, scene->getChildren().at(0));
    byDefault->setName("default");
    byDefault->setBackgroundBrush(WitnessBrush::create(&log));

    // The four cameras each set up one rule: front keeps the default depth, back goes below it,
    // hidden gets no pass, and offscreen has the highest depth yet must come first because of its
    // frame buffer.
    Camera* front = namedCamera("front", &log);
    Camera* back = namedCamera("back", &log);
    back->setDepth(-1);
    Camera* hidden = namedCamera("hidden", &log);
    hidden->setVisible(false);
    Camera* offscreen = namedCamera("offscreen", &log);
    offscreen->setDepth(5);
    offscreen->setFrameBufferObject(experimental::FrameBuffer::create(2, 4, 4));
    for (Camera* camera : {front, back, hidden, offscreen})
        scene->addChild(camera);
    scene->addChild(WitnessNode::create(&log));
    m_screen.run(scene);

    // The default camera entered the scene at its creation, so among those of equal depth it
    // precedes front and hidden. The hidden camera stays in this list and is left out only when
    // rendering.
    EXPECT_EQ((std::vector<Camera*>{offscreen, back, byDefault, front, hidden}), scene->getCameras())
        << "the frame buffer first; equal render orders keep their order of entry";

    // Drops whatever was logged while the scene was being put on screen, so the list below
    // describes exactly one render call.
    log.entries.clear();
    scene->render(m_screen.renderer(), Mat4::IDENTITY, nullptr);
    const std::vector<std::string> expected = {"clear offscreen", "draw offscreen", "clear back",  "draw back",
                                               "clear default",   "draw default",   "clear front", "draw front"};
    EXPECT_EQ(expected, log.entries);
    EXPECT_TRUE(log.projectionWasTheCameras) << "each pass loads its camera's view-projection";
    EXPECT_EQ(nullptr, Camera::getVisitingCamera());
}

TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCameraWhichExitsAndReenters)
{
    Scene* scene = Scene::create();
    Camera* extra = Camera::create();
    scene->addChild(extra);
    scene->addChild(Node::create());
    m_screen.run(scene);
    // The default camera and the extra one; the plain node does not count as a camera.
    ASSERT_EQ(2u, scene->getCameras().size());

    Camera* byDefault = scene->getDefaultCamera();
    // A depth that differs from a new camera's, so a default camera that had been rebuilt or reset
    // would not pass the last check.
    byDefault->setDepth(3);
    scene->removeAllChildren();
    EXPECT_EQ(1u, scene->getChildrenCount());
    EXPECT_EQ(byDefault, scene->getChildren().at(0));
    // Being back among the children is not enough: a camera that left and was not entered again
    // would no longer be running.
    EXPECT_TRUE(byDefault->isRunning());
    EXPECT_EQ(std::vector<Camera*>{byDefault}, scene->getCameras()) << "the other camera left with its node";
    EXPECT_EQ(3, byDefault->getDepth()) << "the same camera came back";
}

TEST_F(SceneTest, ProjectionChangeSetsOnlyTheDefaultCameraUpAgain)
{
    Director* director = m_screen.director();
    // Set before the scene and the extra camera are created, so both cameras start out as
    // perspective ones.
    director->setProjection(Projection::k3D);
    Scene* scene = Scene::create();
    Camera* own = Camera::create();
    scene->addChild(own);
    m_screen.run(scene);

    // The 2D case has to come first: it is a real change from the 3D start, and only there do the
    // two cameras differ in type. The second case then shows the way back.
    const struct
    {
        Projection projection;
        Camera::Type type;
    } cases[] = {{Projection::k2D, Camera::Type::ORTHOGRAPHIC}, {Projection::k3D, Camera::Type::PERSPECTIVE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.projection));
        director->setProjection(c.projection);
        EXPECT_EQ(c.type, scene->getDefaultCamera()->getType());
        EXPECT_EQ(Camera::Type::PERSPECTIVE, own->getType()) << "other cameras keep their set-up";
    }
}

TEST_F(SceneTest, EyeTransformsAndProjectionsReachEveryCamera)
{
    Scene* scene = Scene::create();
    m_screen.run(scene);
    Camera* camera = scene->getDefaultCamera();
    // Taken by value before rendering, because the render call below moves the camera and with it
    // the view.
    const Mat4 view = camera->getViewMatrix();

    Mat4 eyeProjection;
    // A range of 32 units gives an x scale of 2 / 32 = 0.0625, so the translation of 3 units below
    // shifts clip x by 0.1875, far beyond the tolerance of the checks.
    Mat4::createOrthographicOffCenter(0, 32, 0, 32, -10, 10, &eyeProjection);
    Mat4 eyeTransform;
    Mat4::createTranslation(3, 0, 0, &eyeTransform);
    scene->render(m_screen.renderer(), eyeTransform, &eyeProjection);

    // The camera moves by the inverse eye transform, so the view gains the eye transform itself.
    const Mat4 expected = eyeProjection * eyeTransform * view;
    for (int i = 0; i < 16; ++i) {
        // The camera still holds the eye's projection after the call. The tolerance allows for
        // rounding on the way through the inverse transform.
        EXPECT_NEAR(eyeProjection.m[i], camera->getProjectionMatrix().m[i], 1e-5f) << i;
        EXPECT_NEAR(expected.m[i], camera->getViewProjectionMatrix().m[i], 1e-5f) << i;
    }
}

TEST_F(SceneTest, EachCameraDrawsOnlyTheNodesItsFlagShares)
{
    Director* director = m_screen.director();
    director->setProjection(Projection::k2D);
    Scene* scene = Scene::create();
    test::QuadNode* red = test::QuadNode::create(Size(4, 4), Color3B(255, 0, 0));
    // Red covers x 0 to 4 and y 4 to 8, green the square below it from y 0 to 4, so each has its
    // own row of probes.
    red->setPosition(0, 4);
    test::QuadNode* green = test::QuadNode::create(Size(4, 4), Color3B(0, 255, 0));
    green->setCameraMask(2);
    // A second screen camera, flag 2, looking from 8 points further left: it shows the scene 8 pixels right.
    Camera* second = Camera::createOrthographic(16, 16, -1024, 1024);
    // The flag matches the mask of green and leaves out red, which keeps the default mask.
    second->setCameraFlag(2);
    second->setPosition(-8, 0);
    scene->addChild(red);
    scene->addChild(green);
    scene->addChild(second);
    m_screen.run(scene);

    Renderer* renderer = m_screen.renderer();
    renderer->clear();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    // The second camera shows green at x 8 to 12, hence the probe at 10. The red probe also needs
    // the second pass to leave the colours of the first in place, as both draw to the same screen.
    const struct
    {
        const char* what;
        int x, y;
        std::array<int, 4> rgba;
    } probes[] = {
        {"red through the default camera", 2, 6, {255, 0, 0, 255}},
        {"green skipped by the default camera", 2, 2, {0, 0, 0, 255}},
        {"green through the second camera", 10, 2, {0, 255, 0, 255}},
        {"red skipped by the second camera", 10, 6, {0, 0, 0, 255}},
    };
    for (const auto& p : probes)
        EXPECT_EQ(p.rgba, test::readPixel(p.x, p.y)) << p.what;
}

} // namespace
} // namespace gx
