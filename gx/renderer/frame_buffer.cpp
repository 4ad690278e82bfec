#include "gx/renderer/frame_buffer.h"

#include "gx/renderer/gl.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/base/log.h"

#include <new>

namespace gx::experimental {

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height)
{
    return detail::finishCreate(new (std::nothrow) FrameBuffer(), &FrameBuffer::init, fid, width, height);
}

FrameBuffer::~FrameBuffer()
{
    if (m_fbo != 0)
        glDeleteFramebuffers(1, &m_fbo);
}

bool FrameBuffer::init(uint8_t fid, unsigned int width, unsigned int height)
{
    glGenFramebuffers(1, &m_fbo);
    if (m_fbo == 0) {
        gx::log("FrameBuffer: no frame-buffer name from GL");
        return false;
    }
    m_fid = fid;
    m_width = width;
    m_height = height;
    return true;
}

void FrameBuffer::apply()
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

void FrameBuffer::restore()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFBO));
}

} // namespace gx::experimental
