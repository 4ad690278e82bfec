// Off-screen frame buffers: each registered target is cleared, and the binding before is restored.
#include "gx/renderer/offscreen_frame_buffers.h"

#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace gx {
namespace {

TEST(OffscreenFrameBuffers, ClearsEachRegisteredTargetAndRestoresTheBinding)
{
    test::HeadlessGL gl(2, 2);
    ASSERT_TRUE(gl.isValid());

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    int clears = 0;
    addOffscreenFrameBuffer(&frameBuffer, [&] {
        ++clears;
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    });
    clearOffscreenFrameBuffers();
    EXPECT_EQ(1, clears);

    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);

    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    removeOffscreenFrameBuffer(&frameBuffer);
    clearOffscreenFrameBuffers();
    EXPECT_EQ(1, clears) << "a removed target is not cleared again";

    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteTextures(1, &texture);
}

} // namespace
} // namespace gx
