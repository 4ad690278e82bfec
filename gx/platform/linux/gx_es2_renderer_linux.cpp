/*
 * Sets up off-screen OpenGL ES 2 drawing on EGL: a context kept current on a tiny pbuffer, and a
 * frame buffer object that receives the frames. Creating a renderer makes its context current and
 * attaches a colour buffer without storage; resizeFromLayer then allocates colour and depth
 * storage, so it has to run before drawing and after each size change. Context switches drop the
 * GL state cache whenever the current context really changes, because that cache describes one
 * context. Teardown runs the other way round: GL objects first, in their own context, then the
 * context and its surface.
 */
#include "gx/platform/linux/gx_es2_renderer_linux.h"

#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gx {

namespace {

// Mesa shares one display per platform in the process, so it is opened once and never terminated: terminating
// it would destroy every other context on it.
EGLDisplay sharedDisplay()
{
    // The initialiser runs once, on the first call, and its result is kept even when it is
    // EGL_NO_DISPLAY: a failed opening is not tried again in this process.
    static EGLDisplay s_display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay display = EGL_NO_DISPLAY;
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // A display that cannot be initialised is treated like a missing one, so the default
        // display below still gets its turn.
        if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr))
            display = EGL_NO_DISPLAY;
        if (display == EGL_NO_DISPLAY) {
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr))
                display = EGL_NO_DISPLAY;
        }
        return display;
    }();
    return s_display;
}

// Needs a current context: without one glGetString gives null and the answer is false.
bool hasExtension(const char* name)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    // Matches whole names, since one extension name may be the beginning of another. Looking for
    // "GL_OES_rgb8" in "GL_OES_rgb8_rgba8" finds it at 0, but the next character is '_', so the
    // hit is rejected and the search resumes 11 characters on.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name)) {
        const bool startsToken = at == extensions || at[-1] == ' ';
        const bool endsToken = at[length] == ' ' || at[length] == '\0';
        if (startsToken && endsToken)
            return true;
    }
    return false;
}

} // namespace

// ---- Context

std::unique_ptr<GXEAGLContext> GXEAGLContext::create(const GXEAGLContext* sharegroup)
{
    EGLDisplay display = sharedDisplay();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;

    // The sizes are minimums per channel. No depth or stencil is asked for, as those belong to the
    // renderer's frame buffer and not to the pbuffer.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0, so the count has to
    // be tested too.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count != 1)
        return nullptr;

    // From here on each early return destroys this object, and the destructor releases what has
    // been stored so far. The display goes in first because the destructor does nothing without
    // it.
    std::unique_ptr<GXEAGLContext> context(new GXEAGLContext());
    context->m_display = display;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
        return nullptr;
    context->m_surface = surface;

    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext share = sharegroup ? static_cast<EGLContext>(sharegroup->m_context) : EGL_NO_CONTEXT;
    EGLContext eglContext = eglCreateContext(display, config, share, contextAttribs);
    if (eglContext == EGL_NO_CONTEXT)
        return nullptr;
    context->m_context = eglContext;
    return context;
}

GXEAGLContext::~GXEAGLContext()
{
    if (!m_display)
        return;
    // EGL puts off destroying a context that is still current, so it is released from this thread
    // before the destroy calls.
    if (isCurrent())
        setCurrentContext(nullptr);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    if (m_surface)
        eglDestroySurface(m_display, m_surface);
}

bool GXEAGLContext::setCurrentContext(GXEAGLContext* context)
{
    // Taken before the switch so that making the same context current again keeps the state cache,
    // while a real change drops it.
    const EGLContext previous = eglGetCurrentContext();
    bool made = false;
    if (context) {
        made = eglMakeCurrent(context->m_display, context->m_surface, context->m_surface, context->m_context) ==
               EGL_TRUE;
    } else {
        EGLDisplay display = eglGetCurrentDisplay();
        // With no current display there is nothing to release, which counts as success.
        made = display == EGL_NO_DISPLAY ||
               eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    // The state cache describes the context it was filled in; another one starts from nothing it knows.
    if (made && eglGetCurrentContext() != previous)
        gx::GL::invalidateStateCache();
    return made;
}

void GXEAGLContext::flushCurrentContext()
{
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        glFlush();
}

bool GXEAGLContext::isCurrent() const
{
    // The null test matters for a half-built object: its null handle would equal EGL_NO_CONTEXT
    // when nothing is current.
    return m_context && eglGetCurrentContext() == static_cast<EGLContext>(m_context);
}

bool GXEAGLContext::presentRenderbuffer()
{
    // Counts calls, so a frame whose swap fails is included.
    ++m_presentCount;
    // Swapping a pbuffer shows nothing and hands nothing to the driver, which then keeps every frame's queued
    // draws: memory grew by tens of kilobytes a frame. Finishing here ends the frame as a device's present does;
    // it measured below a flush in both memory and time.
    if (isCurrent())
        glFinish();
    return eglSwapBuffers(m_display, m_surface) == EGL_TRUE;
}

// ---- Renderer

std::unique_ptr<GXES2Renderer> GXES2Renderer::create(uint32_t depthFormat, uint32_t pixelFormat,
                                                     const GXEAGLContext* sharegroup, bool multiSampling,
                                                     unsigned int numberOfSamples)
{
    std::unique_ptr<GXES2Renderer> renderer(new GXES2Renderer());
    // On failure the renderer is destroyed here; its destructor copes with a context that was
    // never created.
    if (!renderer->init(depthFormat, pixelFormat, sharegroup, multiSampling, numberOfSamples))
        return nullptr;
    return renderer;
}

// On success the context stays current and the frame buffer stays bound. GL calls need a current
// context, so that step comes before any object is generated.
bool GXES2Renderer::init(uint32_t depthFormat, uint32_t pixelFormat, const GXEAGLContext* sharegroup,
                         bool multiSampling, unsigned int numberOfSamples)
{
    m_context = GXEAGLContext::create(sharegroup);
    if (!m_context || !GXEAGLContext::setCurrentContext(m_context.get()))
        return false;

    m_depthFormat = depthFormat;
    m_pixelFormat = pixelFormat;

    glGenFramebuffers(1, &m_defaultFramebuffer);
    if (!m_defaultFramebuffer)
        detail::reportSurfaceFailure("GXES2Renderer-ios", 73, "Can't create default frame buffer");
    glGenRenderbuffers(1, &m_colorRenderbuffer);
    if (!m_colorRenderbuffer)
        detail::reportSurfaceFailure("GXES2Renderer-ios", 76, "Can't create default render buffer");
    glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    // The attachment is by name, so the storage resizeFromLayer allocates later belongs to the
    // frame buffer without attaching the colour buffer again.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRenderbuffer);

    if (multiSampling) {
        // Multisample render buffers are not core ES 2.0, so this target always draws single-sampled; the limit
        // is a query outside core ES 2.0 as well.
        gx::log("GXES2Renderer: multisampling (%u samples asked, limit %d) is not available on this target; "
                "drawing single-sampled",
                numberOfSamples, detail::queryGLIntegerOrZero(GL_MAX_SAMPLES_APPLE));
    }

    if (m_pixelFormat == GL_RGBA8_OES && !hasExtension("GL_OES_rgb8_rgba8"))
        gx::log("GXES2Renderer: the driver lacks GL_OES_rgb8_rgba8; the RGBA8 colour buffer will be incomplete");
    if (m_depthFormat == GL_DEPTH24_STENCIL8_OES && !hasExtension("GL_OES_packed_depth_stencil"))
        gx::log("GXES2Renderer: the driver lacks GL_OES_packed_depth_stencil; the depth buffer will be incomplete");
    // The extension is checked before the address is fetched, as eglGetProcAddress may return a
    // pointer for a function the driver does not support. A null pointer is what marks discarding
    // as unavailable.
    if (hasExtension("GL_EXT_discard_framebuffer")) {
        m_discardFramebuffer = reinterpret_cast<void (*)(uint32_t, int, const uint32_t*)>(
            eglGetProcAddress("glDiscardFramebufferEXT"));
    }

    detail::printGLError("GXES2Renderer::initWithDepthFormat", 95);
    return true;
}

GXES2Renderer::~GXES2Renderer()
{
    if (!m_context)
        return;
    // GL names belong to a context: delete them in this one, then give the thread back what it had current.
    const EGLDisplay previousDisplay = eglGetCurrentDisplay();
    const EGLContext previousContext = eglGetCurrentContext();
    const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    const bool wasCurrent = m_context->isCurrent();
    // If this context cannot be made current the deletes are skipped, since the same numbers could
    // name another context's objects.
    if (wasCurrent || GXEAGLContext::setCurrentContext(m_context.get())) {
        if (m_defaultFramebuffer)
            glDeleteFramebuffers(1, &m_defaultFramebuffer);
        if (m_colorRenderbuffer)
            glDeleteRenderbuffers(1, &m_colorRenderbuffer);
        if (m_depthBuffer)
            glDeleteRenderbuffers(1, &m_depthBuffer);
    }
    m_defaultFramebuffer = m_colorRenderbuffer = m_depthBuffer = 0;

    // When this context was current, or none was, the thread is left with none: the context is
    // about to be destroyed.
    if (wasCurrent || previousContext == EGL_NO_CONTEXT) {
        GXEAGLContext::setCurrentContext(nullptr);
    } else {
        // The earlier context is known only by its EGL handles, so it is restored through EGL
        // directly and the cache has to be dropped by hand.
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
        gx::GL::invalidateStateCache();
    }
    m_context.reset();
}

bool GXES2Renderer::resizeFromLayer(const GXEAGLLayer& layer)
{
    // Storage made while another context is current would land in that context.
    if (!m_context->isCurrent())
        GXEAGLContext::setCurrentContext(m_context.get());
    // Attachments go to the bound frame buffer, which must be this one whatever drew last.
    glBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);

    // The drawable's storage: the layer's size in the colour format.
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    // GL rejects negative sizes, so a width of -5 is passed as 0.
    glRenderbufferStorage(GL_RENDERBUFFER, m_pixelFormat, std::max(layer.drawableWidth, 0),
                          std::max(layer.drawableHeight, 0));
    // The size is read back from GL, and the depth buffer below uses it: ES 2.0 wants all
    // attachments to have equal dimensions.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_backingHeight);

    detail::printGLError("GXES2Renderer::resizeFromLayer", 145);

    if (m_depthFormat) {
        // Generated on the first resize and reused afterwards; later calls just replace its
        // storage.
        if (!m_depthBuffer) {
            glGenRenderbuffers(1, &m_depthBuffer);
            if (!m_depthBuffer)
                detail::reportSurfaceFailure("GXES2Renderer-ios", 151, "Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, m_depthFormat, m_backingWidth, m_backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // The packed format holds both depth and stencil, so one buffer serves both attachment
        // points.
        if (m_depthFormat == GL_DEPTH24_STENCIL8_OES)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // Leaves the colour buffer bound, the same state as when there is no depth format.
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    }

    detail::printGLError("GXES2Renderer::resizeFromLayer", 171);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // A drawable of 0 × 0 ends here, as an attachment without area is incomplete. The GL objects
    // are kept, so a later resize with a real size can still succeed.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        gx::log("GXES2Renderer: frame buffer incomplete (0x%04X) at %dx%d", status, m_backingWidth,
                m_backingHeight);
    }
    return status == GL_FRAMEBUFFER_COMPLETE;
}

std::string GXES2Renderer::description() const
{
    char text[96];
    // The address is shown by its low 32 bits.
    std::snprintf(text, sizeof text, "<GXES2Renderer = %08X | size = %ix%i>",
                  static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this)), m_backingWidth, m_backingHeight);
    return text;
}

void GXES2Renderer::discardFramebuffer(uint32_t target, int count, const uint32_t* attachments) const
{
    // Discarding is a hint that the contents are no longer needed, so skipping it does not change
    // the picture.
    if (m_discardFramebuffer)
        m_discardFramebuffer(target, count, attachments);
}

// ---- Messages

void detail::printGLError(const char* function, int line)
{
    // glGetError clears the flag it returns. Error 0x0502 at the first check of a resize reads
    // "OpenGL error 0x0502 in GXES2Renderer::resizeFromLayer 145".
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        char text[512];
        std::snprintf(text, sizeof text, "OpenGL error 0x%04X in %s %d\n", error, function, line);
        gx::detail::writeDiagnosticText(text);
    }
}

// A driver that rejects the name leaves an error behind; it is read away here so the next error check does not
// report it against unrelated code.
int32_t detail::queryGLIntegerOrZero(uint32_t name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    if (glGetError() != GL_NO_ERROR)
        value = 0;
    return value;
}

void detail::reportSurfaceFailure(const char* source, int line, const char* message)
{
    char text[256];
    // Gives, for example, "GXES2Renderer-ios:73: Can't create default frame buffer"; a text over
    // 255 characters is cut.
    std::snprintf(text, sizeof text, "%s:%d: %s", source, line, message);
    GX_ASSERT(false, text);
}

} // namespace gx
