#pragma once
// GXEAGLContext and GXES2Renderer: the GL ES 2 context (on an EGL pbuffer) and the frame buffer it draws into.

#include "gx/base/math/geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gx {

struct GXEAGLLayer;

namespace detail {
/** What a program drawing through Mesa gives AddressSanitizer, from its __asan_default_options: Mesa's driver
 *  threads take dynamic TLS blocks, and the sanitizer's tracking of such blocks reads a made-up header in front of any
 *  block lying 16 bytes past a page, then the leak check crashes on the range it found there (whether one lies there
 *  depends on how the driver threads' allocations interleave with the others'). Untracked, the blocks are still
 *  ordinary heap blocks the leak check reaches. */
inline constexpr const char* kMesaSanitizerOptions = "intercept_tls_get_addr=0";
} // namespace detail

/**
 * A GL ES 2 context made current on its own 1 × 1 pbuffer. Nothing is drawn into the pbuffer: frames go to the
 * renderer's frame buffer object, as they do on the device, so the pbuffer only anchors the context.
 */
class GXEAGLContext
{
public:
    /** Opens the display (Mesa surfaceless, else the default one) and creates a context sharing the objects of
     *  sharegroup's context when given; null when EGL cannot provide one. */
    static std::unique_ptr<GXEAGLContext> create(const GXEAGLContext* sharegroup);
    /** Makes the context current on this thread (null makes none current); false when EGL refuses. */
    static bool setCurrentContext(GXEAGLContext* context);
    /** Flushes whatever context is current on this thread; nothing when none is. */
    static void flushCurrentContext();

    /** Releases the context; it stops being current first. */
    ~GXEAGLContext();

    /** Whether this context is current on this thread. */
    bool isCurrent() const;
    /** Hands the finished frame to the display: the driver completes its queued drawing (when the context is
     *  current), then an EGL swap, which has no visible effect on a pbuffer. */
    bool presentRenderbuffer();
    /** Frames presented so far. */
    uint64_t getPresentCount() const { return m_presentCount; }

private:
    GXEAGLContext() = default;
    GXEAGLContext(const GXEAGLContext&) = delete;
    GXEAGLContext& operator=(const GXEAGLContext&) = delete;

    // EGL handles, kept opaque so the header stays free of EGL.
    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
    uint64_t m_presentCount = 0;
};

/**
 * Owns the context and the frame buffer the engine draws into: a colour render buffer (RGBA8 or RGB565) and, when
 * a depth format is given, a depth (or packed depth-stencil) render buffer, sized to the layer's drawable.
 * Multisampling is not available on this target: a request for it is logged and drawing stays single-sampled.
 */
class GXES2Renderer
{
public:
    /** Creates the context, makes it current and builds the frame buffer; null when there is no ES 2 context. */
    static std::unique_ptr<GXES2Renderer> create(uint32_t depthFormat, uint32_t pixelFormat,
                                                 const GXEAGLContext* sharegroup, bool multiSampling,
                                                 unsigned int numberOfSamples);

    /** Deletes the GL objects in its own context, then releases the context. */
    ~GXES2Renderer();

    /** Sizes the buffers to the layer's drawable; returns whether the frame buffer is complete. */
    bool resizeFromLayer(const GXEAGLLayer& layer);
    /** The drawable size in pixels after the last resize. */
    Size backingSize() const
    {
        return Size(static_cast<float>(m_backingWidth), static_cast<float>(m_backingHeight));
    }

    uint32_t colorRenderBuffer() const { return m_colorRenderbuffer; }
    uint32_t defaultFrameBuffer() const { return m_defaultFramebuffer; }
    /** 0: no multisample frame buffer on this target. */
    uint32_t msaaFrameBuffer() const { return 0; }
    /** 0: no multisample colour buffer on this target. */
    uint32_t msaaColorBuffer() const { return 0; }
    uint32_t depthBuffer() const { return m_depthBuffer; }
    GXEAGLContext* context() const { return m_context.get(); }
    /** Whether drawing goes to a multisample buffer; always false on this target. */
    bool isMultiSampling() const { return false; }

    /** "<GXES2Renderer = address | size = WxH>". */
    std::string description() const;

    /** Whether the driver reports GL_EXT_discard_framebuffer. */
    bool isDiscardFramebufferSupported() const { return m_discardFramebuffer != nullptr; }
    /** Discards attachments of the bound frame buffer; nothing when the extension is missing. */
    void discardFramebuffer(uint32_t target, int count, const uint32_t* attachments) const;

private:
    GXES2Renderer() = default;
    GXES2Renderer(const GXES2Renderer&) = delete;
    GXES2Renderer& operator=(const GXES2Renderer&) = delete;

    bool init(uint32_t depthFormat, uint32_t pixelFormat, const GXEAGLContext* sharegroup, bool multiSampling,
              unsigned int numberOfSamples);

    int32_t m_backingWidth = 0;
    int32_t m_backingHeight = 0;
    uint32_t m_depthFormat = 0;
    uint32_t m_pixelFormat = 0;
    uint32_t m_defaultFramebuffer = 0;
    uint32_t m_colorRenderbuffer = 0;
    uint32_t m_depthBuffer = 0;
    std::unique_ptr<GXEAGLContext> m_context;
    // glDiscardFramebufferEXT, when the driver has it.
    void (*m_discardFramebuffer)(uint32_t, int, const uint32_t*) = nullptr;
};

namespace detail {
/** Prints one pending GL error as "OpenGL error 0x%04X in %s %d\n"; nothing when there is none. */
void printGLError(const char* function, int line);
/** Reads an integer GL state that may lie outside core ES 2.0: a name the driver rejects leaves no error behind and
 *  reads 0. */
int32_t queryGLIntegerOrZero(uint32_t name);
/** Reports a surface failure through the engine's assertion, naming the source and line ("GXEAGLView-ios", 208). */
void reportSurfaceFailure(const char* source, int line, const char* message);
} // namespace detail

} // namespace gx
