// Regressions of the scene area.
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace gx {
namespace {

TEST(Regression, Issue21_AdditionalProjectionRefreshesTheViewProjection)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    Camera* camera = Camera::createOrthographic(16, 16, -1, 1);
    camera->setPosition(3, 5);
    const Mat4 before = camera->getViewProjectionMatrix();
    Mat4 doubling;
    Mat4::createScale(2, 2, 1, &doubling);
    // The camera has not moved since, which alone used to decide whether the cached product was rebuilt.
    camera->setAdditionalProjection(doubling);
    const Mat4 expected = doubling * before;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m[i], camera->getViewProjectionMatrix().m[i]) << i;
}

TEST(Regression, Issue21_CamerasAndScenesLinkedByHandForgetEachOtherWhenEitherDies)
{
    test::ScreenDirector screen(16.0f, 16.0f);

    Scene* scene = Scene::create();
    Scene* doomed = Scene::create();
    Camera* loose = Camera::create();
    Camera* kept = Camera::create();
    for (Ref* object : std::initializer_list<Ref*>{scene, doomed, loose, kept})
        object->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // A camera given a scene by hand, outside its tree, leaves the scene's list when it dies.
    loose->setScene(scene);
    loose->setScene(scene);
    ASSERT_EQ(1u, scene->getCameras().size()) << "joining twice keeps one entry";
    loose->release();
    EXPECT_TRUE(scene->getCameras().empty());

    // A scene dying before the camera it was given to leaves the camera with no scene to touch.
    kept->setScene(doomed);
    doomed->release();
    kept->setDepth(4);
    kept->setScene(scene);
    EXPECT_EQ(1u, scene->getCameras().size());
    kept->release();
    EXPECT_TRUE(scene->getCameras().empty());
    scene->release();
}

} // namespace
} // namespace gx
