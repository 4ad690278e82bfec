// Camera background brushes: their kinds, the colour brush through a scene's frame, the depth brush's depth and
// restored state, and the sky box seen in six directions, with and without vertex array objects.
#include "gx/scene/camera_background_brush.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/draw_primitives.h"
#include "gx/scene/scene.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace gx {
namespace {

using Rgba = std::array<int, 4>;
using test::gl;

// Runs the body once with vertex array objects and once with client-side attribute set-up; brushes keep the mode
// they were made in.
template <typename Body>
void inBothBufferModes(Body body)
{
    // The first pass gathers the driver's facts and finds vertex array objects; the second
    // destroys the configuration, so whatever is built in it falls back to client-side set-up. The
    // body has to create its own brushes: one made outside would keep a single mode through both
    // passes.
    for (const bool vao : {true, false}) {
        SCOPED_TRACE(vao ? "VAO" : "client");
        if (vao)
            Configuration::getInstance()->gatherGPUInfo();
        else
            Configuration::destroyInstance(); // no gathered GPU facts: no VAO support
        // Stops a pass that would quietly test the other mode, for example on a driver without
        // vertex array objects.
        ASSERT_EQ(vao, Configuration::getInstance()->supportsShareableVAO());
        body(vao);
        // Releases the pass's autoreleased objects while its mode is still in force, so none
        // carries over into the next pass unless something else retains it.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The client pass runs last and leaves no gathered facts, so without this the code after the
    // loop would stay in client mode.
    Configuration::getInstance()->gatherGPUInfo();
}

TEST(CameraBackgroundBrush, KindsAndValidity)
{
    test::HeadlessGL context(4, 4);
    ASSERT_TRUE(context.isValid());
    Director::getInstance();
    Configuration::getInstance()->gatherGPUInfo();

    // Differs from the fresh sky box in the table by setActived(false) alone, so the false
    // expected for it can come from nothing else.
    CameraBackgroundSkyBoxBrush* inactive = CameraBackgroundSkyBoxBrush::create();
    ASSERT_NE(nullptr, inactive);
    inactive->setActived(false);
    const struct
    {
        CameraBackgroundBrush* brush;
        CameraBackgroundBrush::BrushType type;
        bool valid;
    } cases[] = {
        {CameraBackgroundBrush::createNoneBrush(), CameraBackgroundBrush::BrushType::NONE, true},
        {CameraBackgroundBrush::createDepthBrush(0.5f), CameraBackgroundBrush::BrushType::DEPTH, true},
        {CameraBackgroundBrush::createColorBrush(Color4F(1, 0, 0, 1), 0.0f), CameraBackgroundBrush::BrushType::COLOR,
         true},
        {CameraBackgroundSkyBoxBrush::create(), CameraBackgroundBrush::BrushType::SKYBOX, true},
        {inactive, CameraBackgroundBrush::BrushType::SKYBOX, false},
    };
    Camera* camera = Camera::create();
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, c.brush);
        EXPECT_EQ(c.type, c.brush->getBrushType());
        camera->setBackgroundBrush(c.brush);
        // Asks through the camera, which has to pass on the answer of the brush it was just given.
        EXPECT_EQ(c.valid, camera->isBrushValid()) << static_cast<int>(c.type);
    }

    // A deactivated sky box draws nothing.
    test::GLCallRecorder recorder;
    // Recording starts once the brushes exist, so their set-up calls are left out and an empty
    // list speaks for this one call.
    inactive->drawBackground(camera);
    EXPECT_TRUE(recorder.calls().empty());
    // The camera lets go of its last brush before the pool is emptied, so brushes and their GL
    // objects go while the local context still exists.
    camera->setBackgroundBrush(nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(CameraBackgroundBrush, ColourBrushPaintsTheCamerasViewport)
{
    test::ScreenDirector screen(32, 32);
    ASSERT_TRUE(screen.isValid());
    inBothBufferModes([&](bool vao) {
        Scene* scene = Scene::create();
        CameraBackgroundColorBrush* brush = CameraBackgroundBrush::createColorBrush(Color4F(1, 0.5f, 0, 1), 0.0f);
        ASSERT_NE(nullptr, brush);
        scene->getDefaultCamera()->setBackgroundBrush(brush);
        // The brush exists before recording starts, so binds made while building it do not count.
        // The comparison below works both ways: a frame in VAO mode must bind at least once, one
        // in client mode not at all.
        test::GLCallRecorder recorder;
        screen.run(scene);
        EXPECT_EQ(vao, recorder.count("glBindVertexArrayOES") > 0);
        // Each component × 255, truncated: 0.5 gives 127.
        EXPECT_EQ((Rgba{255, 127, 0, 255}), test::readPixel(16, 16));
        // A corner of the 32 × 32 window: together with the centre pixel it shows that the quad
        // reaches the edge and does not just cover the middle.
        EXPECT_EQ((Rgba{255, 127, 0, 255}), test::readPixel(0, 31));

        // A new colour reaches the quad already uploaded.
        brush->setColor(Color4F(0, 0, 1, 1));
        screen.drawFrame();
        EXPECT_EQ((Rgba{0, 0, 255, 255}), test::readPixel(16, 16));
    });
}

// Draws brushes straight into a 32 × 32 context with no scene or frame around them, so the test
// itself chooses the GL state a brush meets. The context is a member, built before SetUp and
// destroyed after TearDown, which lets TearDown release GL objects while it still exists.
class GLBrushTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        ASSERT_TRUE(m_gl.isValid());
        Configuration::getInstance()->gatherGPUInfo();
        // The state cache outlives a single test while the context is new and has default state;
        // stale entries would make the cache skip calls that this context needs.
        GL::invalidateStateCache();
        // One unit becomes one pixel, so a rectangle from (0, 0) to (32, 32) fills the target.
        m_gl.loadPixelProjection();
        glViewport(0, 0, 32, 32);
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
    }

    static void clearTo(const Color4F& color)
    {
        // glClear obeys the write masks: with the depth mask left off by an earlier case, the old
        // depth would survive. Depth writes stay on afterwards, so callers set their own mask
        // after this call.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(color.r, color.g, color.b, color.a);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    test::HeadlessGL m_gl{32, 32};
};

TEST_F(GLBrushTest, DepthBrushWritesDepthOnlyAndPutsTheDepthStateBack)
{
    struct Case
    {
        bool depthTest;
        GLenum depthFunction;
        GLboolean depthWrite;
    };
    // No single state fits all three rows, so a brush that resets to fixed values instead of those
    // it found fails at least one of them.
    const Case cases[] = {{false, GL_LESS, GL_FALSE}, {true, GL_LEQUAL, GL_TRUE}, {true, GL_GREATER, GL_FALSE}};
    inBothBufferModes([&](bool) {
        CameraBackgroundDepthBrush* brush = CameraBackgroundBrush::createDepthBrush(0.5f);
        ASSERT_NE(nullptr, brush);
        for (const Case& c : cases) {
            clearTo(Color4F(1, 0, 0, 1));
            c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glDepthFunc(c.depthFunction);
            glDepthMask(c.depthWrite);
            brush->drawBackground(nullptr);

            EXPECT_EQ(c.depthTest, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
            GLint function = 0;
            glGetIntegerv(GL_DEPTH_FUNC, &function);
            EXPECT_EQ(static_cast<GLint>(c.depthFunction), function);
            GLboolean write = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
            EXPECT_EQ(c.depthWrite, write);
            // clearTo opened all four channels, so a brush that masks colour while it writes depth
            // has to open them again.
            GLboolean colorMask[4] = {};
            glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
            EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]);
            EXPECT_EQ((Rgba{255, 0, 0, 255}), test::readPixel(16, 16)) << "the colour is left alone";
        }
    });

    // The depth written: a shape at window depth 0.5 passes a LESS test only over a farther background.
    const struct
    {
        float brushDepth; // clip space: window depth (d + 1) / 2
        Rgba seen;
    } depths[] = {{0.5f, {0, 255, 0, 255}}, {-0.5f, {255, 0, 0, 255}}};
    // A brush depth of 0.5 becomes window depth 0.75, and the rectangle at 0.5 is nearer, so green
    // shows. A depth of -0.5 becomes 0.25, the rectangle fails the test and the red stays. Since
    // clearTo sets the depth to 1, a brush that wrote nothing would show green both times.
    for (const auto& d : depths) {
        clearTo(Color4F(1, 0, 0, 1));
        CameraBackgroundBrush::createDepthBrush(d.brushDepth)->drawBackground(nullptr);
        // Set after the brush has drawn, so this comparison applies to the rectangle alone.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(32, 32), Color4F(0, 1, 0, 1));
        glDisable(GL_DEPTH_TEST);
        EXPECT_EQ(d.seen, test::readPixel(16, 16)) << d.brushDepth;
    }
}

class SkyBoxTest : public GLBrushTest
{
protected:
    void SetUp() override
    {
        GLBrushTest::SetUp();
        // Writes one flat 2 × 2 image per face. The files hold no alpha, so just the first three
        // components are copied, 4 × 3 = 12 bytes.
        for (size_t i = 0; i < 6; ++i) {
            test::Bytes pixels;
            for (int p = 0; p < 4; ++p)
                pixels.insert(pixels.end(), kFaces[i].begin(), kFaces[i].begin() + 3);
            const test::Bytes png = test::encodePng(2, 2, test::PngColour::Rgb, pixels);
            m_dir.write(kNames[i], std::string(png.begin(), png.end()));
        }
    }

    CameraBackgroundSkyBoxBrush* skyBox()
    {
        return CameraBackgroundBrush::createSkyboxBrush(m_dir.at(kNames[0]), m_dir.at(kNames[1]),
                                                        m_dir.at(kNames[2]), m_dir.at(kNames[3]),
                                                        m_dir.at(kNames[4]), m_dir.at(kNames[5]));
    }

    // +X, −X, +Y, −Y, +Z, −Z.
    static constexpr const char* kNames[6] = {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png"};
    // Opposite faces have complementary colours and all six differ, so a swapped axis or sign
    // shows up in one pixel. The index is shared with kNames and with the face column of the looks
    // below.
    static constexpr Rgba kFaces[6] = {{255, 0, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
                                       {255, 0, 255, 255}, {0, 0, 255, 255},   {255, 255, 0, 255}};
    test::TempDir m_dir;
};

TEST_F(SkyBoxTest, ShowsTheFaceTheCameraLooksAt)
{
    // Looking straight up or down needs another up vector: (0, 1, 0) would be parallel to the
    // direction and leave the camera's roll undefined.
    const struct
    {
        Vec3 direction;
        Vec3 up;
        int face;
    } looks[] = {
        {Vec3(0, 0, -1), Vec3(0, 1, 0), 5}, {Vec3(0, 0, 1), Vec3(0, 1, 0), 4}, {Vec3(1, 0, 0), Vec3(0, 1, 0), 0},
        {Vec3(-1, 0, 0), Vec3(0, 1, 0), 1}, {Vec3(0, 1, 0), Vec3(0, 0, 1), 2}, {Vec3(0, -1, 0), Vec3(0, 0, 1), 3},
    };
    inBothBufferModes([&](bool vao) {
        CameraBackgroundSkyBoxBrush* brush = skyBox();
        ASSERT_NE(nullptr, brush);
        Camera* camera = Camera::create();
        camera->setPosition3D(Vec3(50, 60, 70)); // only the rotation counts
        Renderer* renderer = Director::getInstance()->getRenderer();
        for (const auto& look : looks) {
            clearTo(Color4F(0, 0, 0, 1));
            camera->lookAt(camera->getPosition3D() + look.direction, look.up);
            // Statistics and recorder start afresh for each look, so the numbers below describe
            // one draw: a single batch with the cube's eight corners, shared between faces rather
            // than repeated for each.
            renderer->clearDrawStats();
            test::GLCallRecorder recorder;
            brush->drawBackground(camera);
            EXPECT_EQ(kFaces[look.face], test::readPixel(16, 16)) << "face " << look.face;
            EXPECT_EQ(vao, recorder.count("glBindVertexArrayOES") > 0);
            EXPECT_EQ(1u, renderer->getDrawnBatches());
            EXPECT_EQ(8u, renderer->getDrawnVertices());
        }
    });
}

TEST_F(SkyBoxTest, ACubeWithAFaceMissingGivesNoBrush)
{
    // SetUp wrote all six files, so this one is the sole reason for the failure, and the log has
    // to name its face.
    std::remove(m_dir.at("py.png").c_str());
    test::LogCapture log;
    EXPECT_EQ(nullptr, skyBox());
    EXPECT_NE(std::string::npos, log.text().find("face +Y image"));
}

} // namespace
} // namespace gx
