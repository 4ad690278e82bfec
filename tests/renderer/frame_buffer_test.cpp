// Frame buffers: targets attached at apply, the registry cleared every frame with each one's values, the binding
// and the window's clear values kept.
#include "gx/renderer/frame_buffer.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/offscreen_frame_buffers.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace gx {
namespace {

using experimental::FrameBuffer;
using experimental::RenderTarget;
using experimental::RenderTargetDepthStencil;

// Runs against a 4 by 4 headless GL context and reads results back from GL itself. Frame buffers
// and targets come from create and belong to the autorelease pool, so clearing the pool ends those
// a test has not retained.
class FrameBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        // A fatal failure in SetUp keeps the test body from running without a context.
        ASSERT_TRUE(m_gl.isValid());
    }
    // Must happen here: m_gl goes after TearDown, so the pooled objects can still delete their GL
    // names in a live context.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The pixel at (1, 1) of the frame buffer, read with it bound.
    std::array<int, 4> pixelOf(FrameBuffer* frameBuffer)
    {
        // Reading takes the bound frame buffer, hence apply before and restore after, which leaves
        // the binding as the caller had it.
        frameBuffer->apply();
        const std::array<int, 4> pixel = test::readPixel(1, 1);
        frameBuffer->restore();
        return pixel;
    }

    test::HeadlessGL m_gl{4, 4};
};

TEST_F(FrameBufferTest, AttachesTargetsAtApplyAndRestoresTheBindingItFound)
{
    FrameBuffer* frameBuffer = FrameBuffer::create(3, 4, 4);
    ASSERT_NE(frameBuffer, nullptr);
    EXPECT_EQ(frameBuffer->getFID(), 3);
    EXPECT_EQ(FrameBuffer::registry().count(frameBuffer), 1u);
    RenderTarget* colour = RenderTarget::create(4, 4);
    RenderTargetDepthStencil* depthStencil = RenderTargetDepthStencil::create(4, 4);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depthStencil, nullptr);
    EXPECT_EQ(colour->getType(), experimental::RenderTargetBase::Type::Texture);
    frameBuffer->attachRenderTarget(colour);
    frameBuffer->attachDepthStencilTarget(depthStencil);

    // Attaching stores the targets; the GL attachment is inspected after apply, when it has to be
    // in place.
    frameBuffer->apply();
    GLint bound = 0;
    GLint attached = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    // Stencil bits are those of the bound frame buffer, so this query must come before restore.
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(static_cast<GLuint>(bound), frameBuffer->getFBO());
    EXPECT_EQ(static_cast<GLuint>(attached), colour->getTexture()->getName());
    EXPECT_EQ(stencilBits, 8);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    frameBuffer->restore();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // A depth buffer as the colour target leaves it incomplete: the clear skips it with a log line, no GL error.
    test::LogCapture log;
    // Replaces the colour target of the frame buffer that was complete a moment ago.
    frameBuffer->attachRenderTarget(RenderTargetDepthStencil::create(4, 4));
    FrameBuffer::clearAll();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NE(log.text().find("incomplete"), std::string::npos);
}

TEST_F(FrameBufferTest, ClearAllClearsEachWithItsValuesAndKeepsTheWindowsClearValues)
{
    FrameBuffer* red = FrameBuffer::create(1, 4, 4);
    FrameBuffer* blue = FrameBuffer::create(2, 4, 4);
    // Gets no targets. Clearing an incomplete frame buffer raises a GL error, so the error check
    // at the end shows whether it was skipped.
    FrameBuffer* bare = FrameBuffer::create(4, 4, 4);
    ASSERT_TRUE(red && blue && bare);
    red->attachRenderTarget(RenderTarget::create(4, 4));
    blue->attachRenderTarget(RenderTarget::create(4, 4));
    red->setClearColor(Color4F(1, 0, 0, 1));
    blue->setClearColor(Color4F(0, 0, 1, 1));

    // Values that differ from both frame buffers' colours, so a clear colour left behind by the
    // pass is noticed.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // The director's per-frame pass.
    clearOffscreenFrameBuffers();
    // Starts at -1 so that a query that writes nothing cannot pass for binding 0.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_EQ(pixelOf(red), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelOf(blue), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the frame buffer without targets is skipped";

    // Keeps red alive through the pool's clearing while blue and bare go, leaving one registry
    // entry. The release below drops the last reference, so red must not be used after it.
    red->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FrameBuffer::registry().size(), 1u) << "frame buffers leave the registry when they go";
    red->release();
    EXPECT_TRUE(FrameBuffer::registry().empty());
}

} // namespace
} // namespace gx
