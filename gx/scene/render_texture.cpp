#include "gx/scene/render_texture.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/offscreen_frame_buffers.h"
#include "gx/renderer/renderer.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/director.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <new>
#include <vector>

namespace gx {

namespace {

using StackType = Director::MATRIX_STACK_TYPE;

bool hasDepth(uint32_t depthStencilFormat)
{
    return depthStencilFormat != 0 && depthStencilFormat != GL_STENCIL_INDEX8;
}

bool hasStencil(uint32_t depthStencilFormat)
{
    return depthStencilFormat == GL_DEPTH24_STENCIL8_OES || depthStencilFormat == GL_STENCIL_INDEX8;
}

} // namespace

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format,
                                     uint32_t depthStencilFormat)
{
    return detail::finishCreate(new (std::nothrow) RenderTexture(), &RenderTexture::initWithWidthAndHeight, width,
                              height, format, depthStencilFormat);
}

RenderTexture::RenderTexture()
{
    m_beginCommand.func = [this] { onBegin(); };
    m_endCommand.func = [this] { onEnd(); };
}

RenderTexture::~RenderTexture()
{
    removeOffscreenFrameBuffer(this);
    if (m_sprite)
        m_sprite->release();
    if (m_texture)
        m_texture->release();
    if (m_depthStencilBuffer != 0)
        glDeleteRenderbuffers(1, &m_depthStencilBuffer);
    if (m_frameBuffer != 0)
        glDeleteFramebuffers(1, &m_frameBuffer);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           uint32_t depthStencilFormat)
{
    if (width <= 0 || height <= 0 || !Node::init())
        return false;
    const float scale = m_director->getContentScaleFactor();
    m_pixelsWide = static_cast<int>(static_cast<float>(width) * scale);
    m_pixelsHigh = static_cast<int>(static_cast<float>(height) * scale);
    if (m_pixelsWide <= 0 || m_pixelsHigh <= 0)
        return false;

    m_texture = new (std::nothrow) Texture2D();
    // No pixels uploaded: the clear below gives the texture its first content.
    if (!m_texture ||
        !m_texture->initWithData(nullptr, 0, format, m_pixelsWide, m_pixelsHigh,
                                 Size(static_cast<float>(m_pixelsWide), static_cast<float>(m_pixelsHigh)), true))
        return false;

    GLint previousFrameBuffer = 0;
    GLint previousRenderBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderBuffer);

    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_depthStencilBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencilBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, m_pixelsWide, m_pixelsHigh);
        if (hasDepth(depthStencilFormat))
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
        if (hasStencil(depthStencilFormat))
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilBuffer);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        clearBuffers();
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFrameBuffer));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        gx::log("RenderTexture: frame buffer incomplete (0x%04X)", status);
        return false;
    }

    m_sprite = Sprite::createWithTexture(m_texture);
    if (!m_sprite)
        return false;
    m_sprite->retain();
    // GL keeps the bottom row first.
    m_sprite->setFlippedY(true);

    Mat4::createOrthographicOffCenter(0.0f, static_cast<float>(m_pixelsWide) / scale, 0.0f,
                                      static_cast<float>(m_pixelsHigh) / scale, -1024.0f, 1024.0f, &m_projection);
    addOffscreenFrameBuffer(this, [this] { clearBuffers(); });
    return true;
}

void RenderTexture::begin()
{
    // Made current now for whatever the visit computes, and again by onBegin for the draws themselves.
    m_director->pushMatrix(StackType::kProjection);
    m_director->loadMatrix(StackType::kProjection, m_projection);
    m_director->pushMatrix(StackType::kModelView);
    m_director->loadIdentityMatrix(StackType::kModelView);

    m_beginCommand.init(m_globalZOrder);
    if (Renderer* renderer = m_director->getRenderer())
        renderer->addCommand(&m_beginCommand);
}

void RenderTexture::end()
{
    m_endCommand.init(m_globalZOrder);
    if (Renderer* renderer = m_director->getRenderer())
        renderer->addCommand(&m_endCommand);

    m_director->popMatrix(StackType::kModelView);
    m_director->popMatrix(StackType::kProjection);
}

void RenderTexture::onBegin()
{
    m_director->pushMatrix(StackType::kProjection);
    m_director->loadMatrix(StackType::kProjection, m_projection);

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFrameBuffer);
    glGetIntegerv(GL_VIEWPORT, m_previousViewport);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glViewport(0, 0, m_pixelsWide, m_pixelsHigh);
}

void RenderTexture::onEnd()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFrameBuffer));
    glViewport(m_previousViewport[0], m_previousViewport[1], m_previousViewport[2], m_previousViewport[3]);

    m_director->popMatrix(StackType::kProjection);
}

void RenderTexture::clearBuffers()
{
    // The renderer's frame clear relies on the clear values and masks it set, so they are put back.
    GLfloat previousColor[4] = {};
    GLfloat previousDepth = 1.0f;
    GLint previousStencil = 0;
    GLboolean depthWrite = GL_TRUE;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousColor);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &previousDepth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &previousStencil);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;

    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glDepthMask(GL_TRUE);
    // The whole target, whatever scissor box the screen uses.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    glClearDepthf(m_clearDepth);
    glClearStencil(m_clearStencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glDepthMask(depthWrite);
    glClearColor(previousColor[0], previousColor[1], previousColor[2], previousColor[3]);
    glClearDepthf(previousDepth);
    glClearStencil(previousStencil);
}

Image* RenderTexture::newImage(bool flipImage)
{
    if (m_frameBuffer == 0)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(m_pixelsWide) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(m_pixelsHigh));

    GLint previousFrameBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    // RGBA rows are whole words, so the default pack alignment of 4 fits.
    glReadPixels(0, 0, m_pixelsWide, m_pixelsHigh, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFrameBuffer));

    if (flipImage) {
        for (int top = 0, bottom = m_pixelsHigh - 1; top < bottom; ++top, --bottom) {
            auto topRow = pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(top));
            auto bottomRow = pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(bottom));
            std::swap_ranges(topRow, topRow + static_cast<std::ptrdiff_t>(rowBytes), bottomRow);
        }
    }

    auto* image = new (std::nothrow) Image();
    if (image &&
        !image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), m_pixelsWide, m_pixelsHigh, 8)) {
        image->release();
        return nullptr;
    }
    return image;
}

} // namespace gx
