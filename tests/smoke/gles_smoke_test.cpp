// A headless GLES 2 context on Mesa: clear a pbuffer and read the pixel back.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

namespace {

// Tries Mesa's surfaceless platform first, which needs no window system, then the default display.
// If both fail the result is EGL_NO_DISPLAY, which the caller must check.
EGLDisplay openHeadlessDisplay()
{
    // This is an extension entry point, so it is looked up at run time and may be null.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

} // namespace

TEST(GlesSmoke, ClearsPbufferAndReadsBack)
{
    EGLDisplay display = openHeadlessDisplay();
    ASSERT_NE(EGL_NO_DISPLAY, display);
    ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
    // eglCreateContext makes a context for the API bound here.
    ASSERT_TRUE(eglBindAPI(EGL_OPENGL_ES_API));

    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    ASSERT_TRUE(eglChooseConfig(display, configAttribs, &config, 1, &count));
    // eglChooseConfig can succeed with no match, so the count is checked as well.
    ASSERT_EQ(1, count);

    const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    ASSERT_NE(EGL_NO_SURFACE, surface);
    // Without a version attribute EGL would ask for an ES 1 context.
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    ASSERT_NE(EGL_NO_CONTEXT, context);
    ASSERT_TRUE(eglMakeCurrent(display, surface, surface, context));

    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_EQ(255, pixel[0]);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(128, pixel[1], 1);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_EQ(255, pixel[3]);

    // The context is released first, because EGL puts off destroying a context or surface that is
    // still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
}
