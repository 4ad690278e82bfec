// Scene: the default camera, camera order, and rendering once per camera.
#include "gx/scene/scene.h"

#include "gx/renderer/renderer.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/director.h"
#include "gx/scene/camera.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <vector>

namespace gx {
namespace {

// Records which camera was visiting whenever it is drawn.
class CameraWitness : public Node
{
public:
    static CameraWitness* create()
    {
        auto* node = new CameraWitness();
        node->autorelease();
        return node;
    }

    void draw(Renderer*, const Mat4&, uint32_t) override { seen.push_back(Camera::getVisitingCamera()); }

    std::vector<Camera*> seen;
};

class SceneTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(SceneTest, RendersOncePerVisibleCameraInRenderOrder)
{
    test::HeadlessGL gl(4, 4);
    ASSERT_TRUE(gl.isValid());
    Renderer renderer;
    renderer.initGLView();

    Scene* scene = Scene::create();
    ASSERT_NE(nullptr, scene);
    ASSERT_EQ(1u, scene->getChildrenCount());
    EXPECT_EQ(scene->getDefaultCamera(), scene->getChildren().at(0));

    Camera* front = Camera::create();
    Camera* back = Camera::create();
    Camera* hidden = Camera::create();
    back->setDepth(-1);
    hidden->setVisible(false);
    scene->addChild(front);
    scene->addChild(back);
    scene->addChild(hidden);
    CameraWitness* witness = CameraWitness::create();
    scene->addChild(witness);
    scene->onEnter();

    // Equal render orders keep their order of entry; the lower depth comes first.
    const std::vector<Camera*> expected = {back, scene->getDefaultCamera(), front, hidden};
    EXPECT_EQ(expected, scene->getCameras());

    scene->render(&renderer, Mat4::IDENTITY, nullptr);
    EXPECT_EQ((std::vector<Camera*>{back, scene->getDefaultCamera(), front}), witness->seen);
    EXPECT_EQ(nullptr, Camera::getVisitingCamera());

    scene->removeAllChildren();
    EXPECT_EQ(1u, scene->getChildrenCount());
    EXPECT_EQ(std::vector<Camera*>{scene->getDefaultCamera()}, scene->getCameras())
        << "the default camera leaves and comes back";
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

} // namespace
} // namespace gx
