/*
 * Wraps an off-screen GL frame buffer. A texture is attached first, then drawing is bracketed by
 * beginCapture and endCapture. These two share one saved binding and one saved clear colour, so
 * captures on the same object must be paired and cannot nest.
 */
#include "gx/actions/grabber.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/texture_2d.h"

namespace gx {

Grabber::Grabber()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    m_frameBuffer = name;
}

Grabber::~Grabber()
{
    // Zero is GL's name for the default frame buffer, not for one made here.
    if (m_frameBuffer != 0) {
        GLuint name = m_frameBuffer;
        glDeleteFramebuffers(1, &name);
    }
}

void Grabber::attachTexture(Texture2D* texture)
{
    if (!texture)
        return;
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    // An incomplete buffer only shows as nothing captured; the answer is not acted upon.
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
}

void Grabber::beginCapture(Texture2D* /*texture*/)
{
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    m_oldFrameBuffer = old;
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    // Has to be read before the next call overwrites it; endCapture puts it back.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::endCapture(Texture2D* /*texture*/)
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFrameBuffer));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

} // namespace gx
