/*
 * Wraps GL frame buffers and the textures or render buffers they draw into. The attach methods
 * only store a target and mark the attachments dirty; apply binds the frame buffer and does the
 * pending GL attachment, and restore binds back what apply found. clear is built on that pair, and
 * clearAll runs it over a shared registry that init fills and the destructor empties. All of it
 * changes GL binding state, so each step that binds something also records what was bound before.
 */
#include "gx/renderer/frame_buffer.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/geometry.h"
#include "gx/director/internal/release_and_clear.h"

#include <new>
#include <vector>

namespace gx::experimental {

// ---- Render targets

bool RenderTargetBase::init(unsigned int width, unsigned int height)
{
    // An empty size is refused before either derived init creates a GL object, so a failure here
    // leaves nothing to free.
    if (width == 0 || height == 0)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

RenderTarget* RenderTarget::create(unsigned int width, unsigned int height)
{
    return detail::finishCreate(new (std::nothrow) RenderTarget(), &RenderTarget::init, width, height);
}

RenderTarget::~RenderTarget()
{
    // Still null when init stopped before the texture was made.
    if (m_texture)
        m_texture->release();
}

bool RenderTarget::init(unsigned int width, unsigned int height)
{
    if (!RenderTargetBase::init(width, height))
        return false;
    // FrameBuffer::apply chooses between texture and render-buffer attachment by this value, so it
    // has to agree with the getter that is overridden.
    m_type = Type::Texture;
    m_texture = new (std::nothrow) Texture2D();
    if (!m_texture)
        return false;
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    // No pixel data is handed over, since the content comes from rendering. If this fails,
    // m_texture stays set and the destructor releases it.
    return m_texture->initWithData(nullptr, 0, Texture2D::PixelFormat::RGBA8888, w, h,
                                   Size(static_cast<float>(w), static_cast<float>(h)));
}

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height)
{
    return detail::finishCreate(new (std::nothrow) RenderTargetDepthStencil(), &RenderTargetDepthStencil::init,
                                width, height);
}

RenderTargetDepthStencil::~RenderTargetDepthStencil()
{
    if (m_buffer != 0)
        glDeleteRenderbuffers(1, &m_buffer);
}

bool RenderTargetDepthStencil::init(unsigned int width, unsigned int height)
{
    if (!RenderTargetBase::init(width, height))
        return false;
    glGenRenderbuffers(1, &m_buffer);
    if (m_buffer == 0)
        return false;
    // The render-buffer binding is global GL state, so the one in force is saved here and bound
    // back after the storage is allocated.
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, m_buffer);
    // One packed buffer holds both depth and stencil, which is why FrameBuffer::apply can attach
    // the same name at both points.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return true;
}

// ---- Frame buffer

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height)
{
    return detail::finishCreate(new (std::nothrow) FrameBuffer(), &FrameBuffer::init, fid, width, height);
}

FrameBuffer::~FrameBuffer()
{
    // Erasing comes first so that the registry never lists a half-destroyed object. It does
    // nothing when init failed, as the object was then never inserted.
    mutableRegistry().erase(this);
    if (m_renderTarget)
        m_renderTarget->release();
    if (m_depthStencilTarget)
        m_depthStencilTarget->release();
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
    // Inserted only once a GL name exists, so clearAll meets no frame buffer without one. The
    // registry stores a bare pointer and takes no reference.
    mutableRegistry().insert(this);
    return true;
}

// Makes no GL attachment call: the change waits for the next apply, so targets can be swapped
// whatever frame buffer is bound. Passing the current target again changes nothing and causes no
// reattachment.
void FrameBuffer::attachRenderTarget(RenderTargetBase* renderTarget)
{
    if (renderTarget == m_renderTarget)
        return;
    detail::setRetained(m_renderTarget, renderTarget);
    m_attachmentsDirty = true;
}

void FrameBuffer::attachDepthStencilTarget(RenderTargetBase* renderTarget)
{
    if (renderTarget == m_depthStencilTarget)
        return;
    detail::setRetained(m_depthStencilTarget, renderTarget);
    m_attachmentsDirty = true;
}

void FrameBuffer::apply()
{
    // Each apply overwrites the record. With 0 bound, applying frame buffer 3 twice records 0 and
    // then 3, so restore would leave 3 bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // Attachments are stored in the GL frame-buffer object, so they need sending only after a
    // change. One that never had a target set is not dirty, which keeps attachments made by hand
    // intact.
    if (!m_attachmentsDirty || m_isDefault)
        return;

    if (m_renderTarget && m_renderTarget->getType() == RenderTargetBase::Type::Texture) {
        Texture2D* texture = m_renderTarget->getTexture();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->getName() : 0,
                               0);
    } else {
        // No colour target detaches colour: the frame buffer is then incomplete and is not cleared.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  m_renderTarget ? m_renderTarget->getBuffer() : 0);
    }
    // OpenGL ES 2.0 has no combined depth-stencil attachment point, so the name goes to both. No
    // target, or a texture target whose getBuffer gives 0, detaches both.
    const GLuint depthStencil = m_depthStencilTarget ? m_depthStencilTarget->getBuffer() : 0;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    m_attachmentsDirty = false;
    // A new set of attachments may be reported again if it is incomplete.
    m_incompleteLogged = false;
}

void FrameBuffer::restore()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFBO));
}

void FrameBuffer::clear()
{
    // Attachments made by hand, outside the targets, are not this object's to clear.
    if (!m_renderTarget && !m_isDefault)
        return;
    // Must come before the status check, which looks at the bound frame buffer and needs the
    // pending attachments made.
    apply();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // A clear would only raise a GL error; said once per set of attachments.
        if (!m_incompleteLogged) {
            gx::log("FrameBuffer: frame buffer %u incomplete (0x%04X); not cleared", m_fbo, status);
            m_incompleteLogged = true;
        }
        restore();
        return;
    }
    // The window's clear relies on the values it set, so they are put back.
    GLfloat previousColor[4] = {};
    GLfloat previousDepth = 1.0f;
    GLint previousStencil = 0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousColor);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &previousDepth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &previousStencil);

    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    glClearDepthf(m_clearDepth);
    glClearStencil(m_clearStencil);
    // Without a depth-stencil target the depth and stencil bits have no effect, so one mask serves
    // every case.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glClearColor(previousColor[0], previousColor[1], previousColor[2], previousColor[3]);
    glClearDepthf(previousDepth);
    glClearStencil(previousStencil);
    restore();
}

void FrameBuffer::clearAll()
{
    // A copy: nothing here should add or remove, but a frame buffer must never vanish under the walk.
    const std::vector<FrameBuffer*> frameBuffers(registry().begin(), registry().end());
    for (FrameBuffer* frameBuffer : frameBuffers)
        frameBuffer->clear();
}

const std::set<FrameBuffer*>& FrameBuffer::registry()
{
    return mutableRegistry();
}

std::set<FrameBuffer*>& FrameBuffer::mutableRegistry()
{
    // Main thread only; lives to process exit and owns no frame buffer.
    static auto* s_registry = new std::set<FrameBuffer*>();
    // The set is allocated once and never deleted, so a frame buffer destroyed late, during static
    // destruction, can still erase itself.
    return *s_registry;
}

} // namespace gx::experimental
