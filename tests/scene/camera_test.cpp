// Camera: the default set-ups, projection of points, depth in view, render order, frame buffers and brushes.
#include "gx/scene/camera.h"

#include "gx/renderer/frame_buffer.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/base/math/vec4.h"
#include "gx/director/director.h"
#include "gx/scene/camera_background_brush.h"
#include "gx/scene/scene.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/quad_node.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace gx {
namespace {

using Projection = Director::Projection;

void expectNear(const Vec3& expected, const Vec3& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Within a relative tolerance: float products of large and small elements lose the last bits.
void expectNear(const Mat4& expected, const Mat4& actual, float tolerance)
{
    // The tolerance is relative above 1 and absolute below: with 1e-5, an expected 500 may be off
    // by 0.005, an expected 0.2 by 0.00001.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], actual.m[i], tolerance * std::max(1.0f, std::fabs(expected.m[i]))) << i;
}

Mat4 translation(float x, float y, float z)
{
    Mat4 matrix;
    Mat4::createTranslation(x, y, z, &matrix);
    return matrix;
}

// The window depth (0 near … 1 far) at which the camera sees the point.
float windowDepth(const Camera* camera, const Vec3& point)
{
    // The point is transformed in place with w = 1. Dividing by the resulting w gives a depth from
    // -1 to 1 between the planes, which the last step moves to 0 to 1, so -1 becomes 0 and 0
    // becomes 0.5.
    Vec4 clip(point.x, point.y, point.z, 1.0f);
    camera->getViewProjectionMatrix().transformVector(&clip);
    return (clip.z / clip.w + 1.0f) * 0.5f;
}

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
    }

    // The projection has to be set first, because Camera::create takes its type and planes from
    // the director at that moment. Tests that hold a 2D and a 3D camera together rely on the
    // earlier one keeping its set-up when the projection changes again.
    Camera* defaultCamera(Projection projection)
    {
        m_screen.director()->setProjection(projection);
        return Camera::create();
    }

    test::ScreenDirector m_screen{960.0f, 640.0f};
};

TEST_F(CameraTest, DefaultCameraFollowsTheDirectorsProjectionAt960x640)
{
    // The eye distance is read from the director rather than written as a number, since the
    // perspective row derives both its far plane and its position from it.
    const float zEye = m_screen.director()->getZEye();
    struct Case
    {
        Projection projection;
        Camera::Type type;
        float nearPlane, farPlane;
        Vec3 position;
    } const cases[] = {
        {Projection::k2D, Camera::Type::ORTHOGRAPHIC, -1024.0f, 1024.0f, Vec3(0, 0, 0)},
        {Projection::k3D, Camera::Type::PERSPECTIVE, 10.0f, zEye + 320.0f, Vec3(480, 320, zEye)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.projection));
        Camera* camera = defaultCamera(c.projection);
        ASSERT_NE(nullptr, camera);
        EXPECT_EQ(c.type, camera->getType());
        EXPECT_FLOAT_EQ(c.nearPlane, camera->getNearPlane());
        EXPECT_FLOAT_EQ(c.farPlane, camera->getFarPlane());
        expectNear(c.position, camera->getPosition3D(), 1e-3f);
        EXPECT_TRUE(camera->getRotationQuat().isIdentity()) << "looking straight down -z";
        EXPECT_EQ(0, camera->getDepth());
        // 32512 is 127 × 256 plus a depth of 0, the value of a camera that draws to the screen.
        EXPECT_EQ(32512, camera->getRenderOrder());
        // The camera sees what the director's own projection of the window shows.
        expectNear(m_screen.director()->getProjectionMatrix(0), camera->getViewProjectionMatrix(), 1e-5f);

        // Points on the plane z = 0 land on the same pixel in both projections. Only the vertical
        // origin differs between the two calls: the world point (0, 0, 0) is at y = 640 counted
        // from the top and at 640 - 640 = 0 counted from the bottom.
        const struct
        {
            Vec3 world;
            Vec2 screen; // top-left origin
        } points[] = {{Vec3(480, 320, 0), Vec2(480, 320)}, {Vec3(0, 0, 0), Vec2(0, 640)}, {Vec3(960, 640, 0), Vec2(960, 0)}};
        for (const auto& p : points) {
            const Vec2 onScreen = camera->project(p.world);
            const Vec2 gl = camera->projectGL(p.world);
            EXPECT_NEAR(p.screen.x, onScreen.x, 1e-2f);
            EXPECT_NEAR(p.screen.y, onScreen.y, 1e-2f);
            EXPECT_NEAR(p.screen.x, gl.x, 1e-2f);
            EXPECT_NEAR(640.0f - p.screen.y, gl.y, 1e-2f);
        }
    }
}

TEST_F(CameraTest, UnprojectInvertsProjectForEveryKindOfCamera)
{
    // The aspect ratio of 1.5 is that of the window, 960 / 640.
    Camera* turned = Camera::createPerspective(45.0f, 1.5f, 1.0f, 2000.0f);
    turned->setPosition3D(Vec3(100, 50, 300));
    // The up vector has length 2, so lookAt must cope with one that is not normalised.
    turned->lookAt(Vec3(0, 0, 0), Vec3(0, 2, 0));
    // lookAt aims the camera: its target lands on the window centre.
    const Vec2 centre = turned->projectGL(Vec3(0, 0, 0));
    EXPECT_NEAR(480.0f, centre.x, 1e-2f);
    EXPECT_NEAR(320.0f, centre.y, 1e-2f);
    const Vec2 above = turned->projectGL(Vec3(0, 10, 0));
    EXPECT_GT(above.y, centre.y) << "up stays up";

    // The list is filled from left to right, so each default camera is created right after its own
    // projection is set. The turned camera was made with explicit values and does not depend on
    // either.
    const struct
    {
        const char* name;
        Camera* camera;
    } cameras[] = {{"2D", defaultCamera(Projection::k2D)},
                   {"3D", defaultCamera(Projection::k3D)},
                   {"turned perspective", turned}};
    // The points lie on, behind and in front of the plane z = 0. The last one has a negative x, so
    // the 2D camera sees it left of the window, and the round trip must hold there too.
    const Vec3 points[] = {Vec3(0, 0, 0), Vec3(480, 320, 0), Vec3(10.5f, 600, -50), Vec3(-40, 20, 100)};
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.name);
        for (const Vec3& point : points) {
            // Projecting drops the depth, and without it a window position stands for a whole line
            // of points. Computing it separately gives the unproject calls the third coordinate
            // they need to get back to one point.
            const float depth = windowDepth(c.camera, point);
            const Vec2 gl = c.camera->projectGL(point);
            const Vec2 screen = c.camera->project(point);
            EXPECT_NEAR(640.0f - gl.y, screen.y, 1e-2f);
            // A perspective depth keeps few bits of a far point: the tolerance grows with the distance.
            const float tolerance = 1e-2f + 1e-4f * point.length();
            expectNear(point, c.camera->unprojectGL(Vec3(gl.x, gl.y, depth)), tolerance);
            expectNear(point, c.camera->unproject(Vec3(screen.x, screen.y, depth)), tolerance);
        }
    }
}

TEST_F(CameraTest, ProjectionEdgesGiveNonFiniteOrUntouchedResults)
{
    Camera* camera = defaultCamera(Projection::k3D);
    const float zEye = m_screen.director()->getZEye();
    // A point on the eye's own plane has clip w = 0.
    const Vec2 onEyePlane = camera->project(Vec3(0, 0, zEye));
    EXPECT_FALSE(std::isfinite(onEyePlane.x) && std::isfinite(onEyePlane.y));

    const Vec3 src(1, 2, 0.5f);
    Vec3 dst(7, 7, 7);
    // The first two calls have a zero width and a zero height and share one destination, so a
    // write by either would show in the check. The third has a usable viewport but no destination,
    // and simply has to return.
    camera->unproject(Size(0, 640), &src, &dst);
    camera->unprojectGL(Size(960, 0), &src, &dst);
    camera->unproject(Size(960, 640), &src, nullptr);
    EXPECT_EQ(Vec3(7, 7, 7), dst) << "an empty viewport leaves the destination alone";
}

TEST_F(CameraTest, DepthInViewIsPositiveInFrontOfTheCamera)
{
    Camera* flat = defaultCamera(Projection::k2D);
    Camera* eye = defaultCamera(Projection::k3D);
    const float zEye = m_screen.director()->getZEye();
    // Depth is measured along the viewing direction, so x and y do not matter. The 3D camera sits
    // at zEye and looks down -z: a node at zEye + 100 gives zEye - (zEye + 100) = -100. The 2D
    // camera sits at 0, so a node at -12 gives 12 and one at 30 gives -30.
    const struct
    {
        const char* name;
        Camera* camera;
        Mat4 transform;
        float depth;
    } cases[] = {
        {"3D, on the scene plane", eye, translation(100, 100, 0), zEye},
        {"3D, behind the eye", eye, translation(480, 320, zEye + 100), -100.0f},
        {"2D, below the camera's plane", flat, translation(5, 5, -12), 12.0f},
        {"2D, raised past the camera", flat, translation(5, 5, 30), -30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.depth, c.camera->getDepthInView(c.transform), 1e-2f);
    }
}

TEST_F(CameraTest, RenderOrderComesFromTheFrameBufferIdThenTheDepth)
{
    struct Case
    {
        const char* name;
        int frameBufferId; // -1: on screen
        int8_t depth;
        int order;
    } const cases[] = {
        {"screen, depth 0", -1, 0, 32512},
        {"screen, depth -1", -1, -1, 32511},
        {"frame buffer 2, depth 5", 2, 5, 517},
        {"frame buffer 0, lowest depth", 0, -128, -128},
        {"frame buffer 255 renders after the screen", 255, 127, 65407},
    };
    Scene* scene = Scene::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* camera = Camera::create();
        camera->setName(c.name);
        camera->setDepth(c.depth);
        if (c.frameBufferId >= 0) {
            experimental::FrameBuffer* frameBuffer =
                experimental::FrameBuffer::create(static_cast<uint8_t>(c.frameBufferId), 4, 4);
            ASSERT_NE(nullptr, frameBuffer);
            camera->setFrameBufferObject(frameBuffer);
            // One reference belongs to the autorelease pool, the other to the camera.
            EXPECT_EQ(2u, frameBuffer->getReferenceCount()) << "the camera retains its frame buffer";
        }
        EXPECT_EQ(c.order, camera->getRenderOrder());
        scene->addChild(camera);
    }
    // The scene is entered by hand instead of being run by the director, because the test needs
    // its list of cameras and no frame.
    scene->onEnter();
    std::vector<std::string> names;
    for (Camera* camera : scene->getCameras())
        names.push_back(camera->getName());
    // The orders behind these names are -128, 517, 32511, 32512, 32512 and 65407. The two equal
    // ones keep the order in which they entered.
    const std::vector<std::string> expected = {"frame buffer 0, lowest depth", "frame buffer 2, depth 5",
                                               "screen, depth -1", "",
                                               "screen, depth 0", "frame buffer 255 renders after the screen"};
    EXPECT_EQ(expected, names) << "the default camera (no name) entered before the equal screen camera";

    // A new frame buffer re-sorts the cameras at the next look.
    Camera* moved = scene->getCameras().back();
    experimental::FrameBuffer* first = experimental::FrameBuffer::create(1, 4, 4);
    moved->setFrameBufferObject(first);
    EXPECT_EQ(moved, scene->getCameras().at(1));
    moved->setFrameBufferObject(nullptr);
    EXPECT_EQ(moved, scene->getCameras().back());
    scene->onExit();
}

TEST_F(CameraTest, FrameBufferCameraDrawsIntoItsViewportOfTheTarget)
{
    Director* director = m_screen.director();
    director->setProjection(Projection::k2D);
    Scene* scene = Scene::create();
    // This camera covers 8 × 8 world units, so the green node of that size fills its viewport
    // exactly, whatever part of the target the viewport takes.
    Camera* offscreen = Camera::createOrthographic(8, 8, -1024, 1024);
    // The flag matches the node's mask of 2, which keeps the node for this camera and out of the
    // default camera's picture.
    offscreen->setCameraFlag(2);
    // The viewport is given in fractions of the target: half of 8 is 4, so the drawing covers
    // pixels 4 to 7 in both directions.
    offscreen->setViewport(experimental::Viewport(0.5f, 0.5f, 0.5f, 0.5f));
    experimental::FrameBuffer* target = experimental::FrameBuffer::create(1, 8, 8);
    ASSERT_NE(nullptr, target);
    offscreen->setFrameBufferObject(target);
    scene->addChild(offscreen);
    test::QuadNode* green = test::QuadNode::create(Size(8, 8), Color3B(0, 255, 0));
    green->setCameraMask(2);
    scene->addChild(green);
    // The target's colour: an 8 × 8 texture, painted blue.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter reads mip levels, and this texture has just level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // The screen's frame buffer is looked up rather than taken to be 0, and the same value serves
    // for every return to the screen below.
    GLint screenFrameBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target->getFBO());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // Blue marks what the camera leaves alone. The texture was created without data, so its
    // content is undefined until this clear.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFrameBuffer));

    m_screen.run(scene);
    // A viewport that neither camera would choose, so finding it again after the render proves
    // that it was restored and not merely set to a usual value.
    glViewport(1, 2, 3, 4);
    Renderer* renderer = m_screen.renderer();
    // Drops commands still queued from the frame that run drew, so the next render holds this
    // scene once.
    renderer->clear();
    scene->render(renderer, Mat4::IDENTITY, nullptr);

    GLint binding = -1;
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(screenFrameBuffer, binding) << "the screen is bound again";
    EXPECT_EQ((std::array<GLint, 4>{1, 2, 3, 4}), viewport) << "the viewport found before is back";
    EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), test::readPixel(2, 2)) << "the screen camera skips mask-2 nodes";

    // Pixels are read from the bound frame buffer, so the target has to be bound before probing
    // it.
    glBindFramebuffer(GL_FRAMEBUFFER, target->getFBO());
    // The first two probes lie inside the square from 4 to 7 and must be green. (6, 2) and (2, 6)
    // are inside it in one direction only, so they catch a viewport applied to just x or just y.
    // Their blue also shows that the camera cleared nothing outside its viewport.
    const struct
    {
        int x, y;
        std::array<int, 4> rgba;
    } probes[] = {{6, 6, {0, 255, 0, 255}}, {5, 4, {0, 255, 0, 255}}, {2, 2, {0, 0, 255, 255}},
                  {6, 2, {0, 0, 255, 255}}, {2, 6, {0, 0, 255, 255}}};
    for (const auto& p : probes)
        EXPECT_EQ(p.rgba, test::readPixel(p.x, p.y)) << p.x << ", " << p.y;
    // The target is unbound before its texture is deleted, and the texture goes through the same
    // GL wrapper that bound it.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFrameBuffer));
    GL::deleteTexture(texture);
}

// Counts its clears and what was visiting meanwhile.
class CountingBrush : public CameraBackgroundBrush
{
public:
    // The new brush's single reference is handed to the autorelease pool, which is why the test
    // below counts 1 for a brush no camera holds and 2 for one that a camera retains.
    static CountingBrush* create(bool valid)
    {
        auto* brush = new CountingBrush();
        brush->m_valid = valid;
        brush->autorelease();
        return brush;
    }
    void drawBackground(Camera* camera) override { cleared.push_back(camera); }
    bool isValid() override { return m_valid; }

    // Cameras in the order of their clears. The pointers are compared only, so they are not
    // retained.
    std::vector<Camera*> cleared;

private:
    bool m_valid = true;
};

TEST_F(CameraTest, BrushIsRetainedAndAskedToClear)
{
    Camera* camera = Camera::create();
    EXPECT_FALSE(camera->isBrushValid()) << "no brush";
    // Without a brush this must do nothing; getting past the call is the check.
    camera->clearBackground();

    CameraBackgroundBrush* none = CameraBackgroundBrush::createNoneBrush();
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(CameraBackgroundBrush::BrushType::NONE, none->getBrushType());
    camera->setBackgroundBrush(none);
    EXPECT_TRUE(camera->isBrushValid());
    camera->clearBackground();

    CountingBrush* invalid = CountingBrush::create(false);
    camera->setBackgroundBrush(invalid);
    EXPECT_EQ(1u, none->getReferenceCount()) << "the old brush is released";
    EXPECT_EQ(2u, invalid->getReferenceCount());
    EXPECT_FALSE(camera->isBrushValid());
    camera->clearBackground();
    // The camera asks its brush to draw even when the brush calls itself invalid, so skipping the
    // work is up to the brush. Exactly one entry is expected, since the earlier clears happened
    // before this brush was set.
    EXPECT_EQ(std::vector<Camera*>{camera}, invalid->cleared);
    camera->setBackgroundBrush(nullptr);
    // Setting null gives up the camera's reference and leaves the pool's, so the brush is still
    // alive to be asked for its count.
    EXPECT_EQ(1u, invalid->getReferenceCount());
}

} // namespace
} // namespace gx
