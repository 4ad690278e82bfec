// Render textures: their buffers, drawing between begin and end, what end puts back, the frame clear and read-back.
#include "gx/scene/render_texture.h"

#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/offscreen_frame_buffers.h"
#include "gx/renderer/renderer.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/base/math/vec3.h"
#include "gx/runtime/director.h"
#include "gx/scene/sprite.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace gx {
namespace {

using Rgba = std::array<int, 4>;
using StackType = Director::MATRIX_STACK_TYPE;
using PixelFormat = Texture2D::PixelFormat;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

Rgba pixelOf(const Image& image, int x, int y)
{
    const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The colour texture attached to the bound frame buffer; 0 for the window's.
GLint boundColorTexture()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound == 0)
        return 0;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    return name;
}

std::array<GLint, 4> currentViewport()
{
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

// Where a point in points lands in clip space under the matrix.
Vec3 clipOf(const Mat4& matrix, float x, float y)
{
    Vec3 point(x, y, 0.0f);
    matrix.transformPoint(&point);
    return point;
}

bool sameMatrix(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6f)
            return false;
    }
    return true;
}

GLuint textureName(const RenderTexture& target)
{
    return target.getSprite()->getTexture()->getName();
}

class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_gl.isValid())
            GTEST_SKIP() << "no headless GL context";
        m_director = Director::getInstance();
        m_renderer = m_director->getRenderer();
        m_renderer->initGLView();
    }

    void TearDown() override
    {
        if (!m_director)
            return;
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The next test gets a director that has never seen a GL context.
        Director::setExitHook([] {});
        m_director->end();
        m_director->mainLoop();
        Director::setExitHook(nullptr);
    }

    // Queues a custom command that runs the function when the renderer reaches it.
    void queue(std::function<void()> function)
    {
        m_commands.push_back(std::make_unique<CustomCommand>());
        m_commands.back()->init(0.0f);
        m_commands.back()->func = std::move(function);
        m_renderer->addCommand(m_commands.back().get());
    }

    test::HeadlessGL m_gl{16, 16};
    Director* m_director = nullptr;
    Renderer* m_renderer = nullptr;
    std::vector<std::unique_ptr<CustomCommand>> m_commands;
};

TEST_F(RenderTextureTest, CreatesATextureOfItsSizeInPixelsOrNothing)
{
    const struct
    {
        const char* what;
        int width;
        int height;
        PixelFormat format;
        uint32_t depthStencil;
        float contentScale;
        bool created;
        int pixelsWide;
        int pixelsHigh;
    } cases[] = {
        {"RGBA8888 with depth and stencil", 4, 2, PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES, 1.0f, true, 4, 2},
        {"RGBA8888 alone", 3, 5, PixelFormat::RGBA8888, 0, 1.0f, true, 3, 5},
        {"RGBA4444", 4, 2, PixelFormat::RGBA4444, 0, 1.0f, true, 4, 2},
        {"RGB565", 4, 2, PixelFormat::RGB565, GL_DEPTH_COMPONENT16, 1.0f, true, 4, 2},
        {"points times the content scale", 4, 2, PixelFormat::RGBA8888, 0, 2.0f, true, 8, 4},
        {"zero width", 0, 2, PixelFormat::RGBA8888, 0, 1.0f, false, 0, 0},
        {"negative height", 4, -1, PixelFormat::RGBA8888, 0, 1.0f, false, 0, 0},
        {"compressed format", 4, 4, PixelFormat::PVRTC4, 0, 1.0f, false, 0, 0},
        {"no format", 4, 4, PixelFormat::NONE, 0, 1.0f, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_director->setContentScaleFactor(c.contentScale);
        GLint bound = -1;
        RenderTexture* target = RenderTexture::create(c.width, c.height, c.format, c.depthStencil);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        m_director->setContentScaleFactor(1.0f);
        EXPECT_EQ(bound, 0) << "creation leaves the window's frame buffer bound";
        ASSERT_EQ(target != nullptr, c.created);
        if (!target)
            continue;
        Sprite* sprite = target->getSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->isFlippedY());
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getTexture()->getPixelsWide(), c.pixelsWide);
        EXPECT_EQ(sprite->getTexture()->getPixelsHigh(), c.pixelsHigh);
        EXPECT_EQ(sprite->getTexture()->getPixelFormat(), c.format);
    }
}

TEST_F(RenderTextureTest, DepthAndStencilBuffersAsAsked)
{
    const struct
    {
        const char* what;
        uint32_t format;
        bool depth;
        bool stencil;
    } cases[] = {
        {"none", 0, false, false},
        {"packed depth and stencil", GL_DEPTH24_STENCIL8_OES, true, true},
        {"depth only", GL_DEPTH_COMPONENT16, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTexture* target = RenderTexture::create(4, 4, PixelFormat::RGBA8888, c.format);
        ASSERT_NE(target, nullptr);
        GLint depthBits = -1;
        GLint stencilBits = -1;
        target->begin();
        queue([&] {
            glGetIntegerv(GL_DEPTH_BITS, &depthBits);
            glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        });
        target->end();
        m_renderer->render();
        EXPECT_EQ(depthBits > 0, c.depth);
        EXPECT_EQ(stencilBits > 0, c.stencil);
    }
}

TEST_F(RenderTextureTest, DrawsBetweenBeginAndEndAndReadsBackEitherWayUp)
{
    RenderTexture* target = RenderTexture::create(3, 4, PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(target, nullptr);
    target->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    clearOffscreenFrameBuffers();

    // Green over the bottom row of the target; the same command after end must not reach it.
    auto paintBottomRow = [](float r, float g, float b) {
        return [r, g, b] {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 3, 1);
            glClearColor(r, g, b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        };
    };
    target->begin();
    queue(paintBottomRow(0.0f, 1.0f, 0.0f));
    target->end();
    queue(paintBottomRow(0.0f, 0.0f, 1.0f));
    m_renderer->render();

    const struct
    {
        bool flip;
        Rgba firstRow;
        Rgba lastRow;
    } cases[] = {
        {true, kRed, kGreen},
        {false, kGreen, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flip ? "flipped: top row first" : "as GL keeps it: bottom row first");
        Image* image = target->newImage(c.flip);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getReferenceCount(), 1u);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image->getWidth(), 3);
        ASSERT_EQ(image->getHeight(), 4);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixelOf(*image, x, 0), c.firstRow);
            EXPECT_EQ(pixelOf(*image, x, 1), kRed);
            EXPECT_EQ(pixelOf(*image, x, 2), kRed);
            EXPECT_EQ(pixelOf(*image, x, 3), c.lastRow);
        }
        image->release();
    }
}

TEST_F(RenderTextureTest, EndPutsBackTheTargetViewportAndProjectionThatBeginFound)
{
    RenderTexture* outer = RenderTexture::create(6, 4, PixelFormat::RGBA8888, 0);
    RenderTexture* inner = RenderTexture::create(2, 8, PixelFormat::RGBA8888, 0);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);

    // The frame buffer and viewport the renderer starts from are not the window's defaults.
    GLuint texture = 0;
    GLuint frameBuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(1, 2, 3, 4);

    const Mat4 screenProjection = m_director->getMatrix(StackType::kProjection);
    Mat4 screenModelView;
    Mat4::createTranslation(5.0f, 6.0f, 0.0f, &screenModelView);
    m_director->pushMatrix(StackType::kModelView, screenModelView);

    struct Seen
    {
        GLint texture = -1;
        std::array<GLint, 4> viewport{};
        Mat4 projection;
    };
    Seen seen[5];
    auto probe = [&](int at) {
        queue([&, at] {
            seen[at].texture = boundColorTexture();
            seen[at].viewport = currentViewport();
            seen[at].projection = m_director->getMatrix(StackType::kProjection);
        });
    };

    probe(0);
    outer->begin();
    EXPECT_TRUE(sameMatrix(m_director->getMatrix(StackType::kModelView), Mat4::IDENTITY))
        << "visits inside place nodes in the target's own points";
    const Vec3 corner = clipOf(m_director->getMatrix(StackType::kProjection), 6.0f, 4.0f);
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    probe(1);
    inner->begin();
    probe(2);
    inner->end();
    probe(3);
    outer->end();
    probe(4);
    EXPECT_TRUE(sameMatrix(m_director->getMatrix(StackType::kModelView), screenModelView));
    EXPECT_TRUE(sameMatrix(m_director->getMatrix(StackType::kProjection), screenProjection));
    m_renderer->render();

    const struct
    {
        const char* what;
        GLint texture;
        std::array<GLint, 4> viewport;
        float widthPoints;
        float heightPoints;
    } expected[] = {
        {"before begin", static_cast<GLint>(texture), {1, 2, 3, 4}, 0.0f, 0.0f},
        {"inside the outer target", static_cast<GLint>(textureName(*outer)), {0, 0, 6, 4}, 6.0f, 4.0f},
        {"inside the inner target", static_cast<GLint>(textureName(*inner)), {0, 0, 2, 8}, 2.0f, 8.0f},
        {"back in the outer target", static_cast<GLint>(textureName(*outer)), {0, 0, 6, 4}, 6.0f, 4.0f},
        {"after end", static_cast<GLint>(texture), {1, 2, 3, 4}, 0.0f, 0.0f},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(seen[i].texture, expected[i].texture);
        EXPECT_EQ(seen[i].viewport, expected[i].viewport);
        if (expected[i].widthPoints == 0.0f) {
            EXPECT_TRUE(sameMatrix(seen[i].projection, screenProjection));
            continue;
        }
        // The target's points span its clip space: bottom left to (-1, -1), top right to (1, 1).
        const Vec3 low = clipOf(seen[i].projection, 0.0f, 0.0f);
        const Vec3 high = clipOf(seen[i].projection, expected[i].widthPoints, expected[i].heightPoints);
        EXPECT_NEAR(low.x, -1.0f, 1e-5f);
        EXPECT_NEAR(low.y, -1.0f, 1e-5f);
        EXPECT_NEAR(high.x, 1.0f, 1e-5f);
        EXPECT_NEAR(high.y, 1.0f, 1e-5f);
    }

    m_director->popMatrix(StackType::kModelView);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteTextures(1, &texture);
}

TEST_F(RenderTextureTest, FrameClearUsesItsOwnValuesAndLeavesTheScreensAlone)
{
    RenderTexture* blue = RenderTexture::create(2, 2, PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    RenderTexture* untouched = RenderTexture::create(2, 2, PixelFormat::RGBA8888, 0);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(untouched, nullptr);
    blue->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    blue->setClearDepth(0.5f);
    blue->setClearStencil(3);

    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    clearOffscreenFrameBuffers();

    GLfloat color[4] = {};
    GLfloat depth = 0.0f;
    GLint stencil = -1;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_FLOAT_EQ(color[0], 0.25f) << "the screen's clear values are put back";
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    EXPECT_EQ(stencil, 0);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);

    const struct
    {
        const char* what;
        RenderTexture* target;
        Rgba expected;
    } cases[] = {
        {"its own colour, past the screen's scissor box", blue, kBlue},
        {"transparent black by default", untouched, Rgba{0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image* image = c.target->newImage(true);
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(pixelOf(*image, x, y), c.expected);
        image->release();
    }
}

} // namespace
} // namespace gx
