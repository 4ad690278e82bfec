/*
 * Builds an off-screen ES 2 context through EGL, step by step, and stores each handle as soon as
 * it exists, so that the destructor can undo a setup that stopped halfway. Only a successful
 * eglMakeCurrent at the end makes the object valid. Tests then draw through the engine, optionally
 * with the pixel projection loaded, and read results back with readPixel while the context is
 * current. Teardown runs the other way round, with the engine's cached GL objects first and the
 * context and surface last.
 */
#include "tests/support/headless_gl.h"

#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state_cache.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/platform/linux/gx_es2_renderer_linux.h"
#include "gx/scene/draw_primitives.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

// AddressSanitizer builds: see kMesaSanitizerOptions.
extern "C" const char* __asan_default_options()
{
    // The AddressSanitizer runtime looks this function up by its C name at startup, so it must
    // stay global and extern "C".
    return gx::detail::kMesaSanitizerOptions;
}

namespace gx::test {

namespace {

EGLDisplay openHeadlessDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Reached with no display when the extension function is missing or when it does not support
    // the surfaceless platform.
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

} // namespace

HeadlessGL::HeadlessGL(int width, int height) : m_width(width), m_height(height)
{
    EGLDisplay display = openHeadlessDisplay();
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    // Stored only after initialization succeeds, so the destructor returns at once when there is
    // no usable display.
    m_display = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return;

    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                    EGL_DEPTH_SIZE,   24,              EGL_STENCIL_SIZE,    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches and then reports a count of 0, so both
    // results are checked.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count != 1)
        return;

    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
        return;
    m_surface = surface;

    // The version must be given, because EGL creates an ES 1 context by default.
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
        return;
    m_context = context;
    // The same surface serves for drawing and reading, so readPixel sees what was drawn.
    m_valid = eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
    // A fresh context binds nothing, whatever the cache remembers from an earlier one.
    gx::GL::invalidateStateCache();
}

HeadlessGL::~HeadlessGL()
{
    if (!m_display)
        return;
    // Their GL objects die with the context; the next context builds its own.
    DrawPrimitives::free();
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    // Releasing the context first lets the two destroy calls take effect at once; EGL puts off
    // destroying whatever is still current.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    if (m_surface)
        eglDestroySurface(m_display, m_surface);
    // The display is not terminated: Mesa shares it process-wide and later contexts reuse it.
}

// On a pbuffer 200 wide, x = 50 maps to 50 / 200 * 2 - 1 = -0.5 in clip space, which the full-size
// viewport puts back at pixel 50.
void HeadlessGL::loadPixelProjection() const
{
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0.0f, static_cast<float>(m_width), 0.0f, static_cast<float>(m_height), -1.0f,
                                      1.0f, &projection);
    Director::getInstance()->loadMatrix(Director::MATRIX_STACK_TYPE::kProjection, projection);
}

// Needs a current context. The buffer starts at zero, so a failed read gives four zeros. The bytes
// are widened to int so that a failed comparison prints numbers, not characters.
std::array<int, 4> readPixel(int x, int y)
{
    unsigned char pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

} // namespace gx::test
