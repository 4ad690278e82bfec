// The OES entry points of gx/renderer/gl.h, resolved through EGL: Mesa's libGLESv2 does not export them.
#include "gx/renderer/gl.h"

#include "gx/base/log.h"

#include <EGL/egl.h>

namespace gx::glext {

namespace {

// EGL hands out context-independent entry points, so each is resolved once per process.
template <typename Function>
Function resolve(const char* name)
{
    // The cast is unchecked: Function must match the entry point's real signature, or the call
    // through it is undefined behaviour.
    auto function = reinterpret_cast<Function>(eglGetProcAddress(name));
    if (!function)
        gx::log("GL: %s is not available on this driver", name);
    return function;
}

} // namespace

void* mapBufferOES(GLenum target, GLenum access)
{
    // A local static is initialised once even when threads race to the first call, so a failed
    // lookup is logged once and its null result is kept for the life of the process.
    static const auto s_function = resolve<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
    return s_function ? s_function(target, access) : nullptr;
}

GLboolean unmapBufferOES(GLenum target)
{
    static const auto s_function = resolve<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
    // GL_FALSE is also GL's answer when a buffer's contents were lost while mapped, so callers can
    // treat both as a failed unmap.
    return s_function ? s_function(target) : GL_FALSE;
}

void* mapBufferRangeEXT(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    static const auto s_function = resolve<PFNGLMAPBUFFERRANGEEXTPROC>("glMapBufferRangeEXT");
    return s_function ? s_function(target, offset, length, access) : nullptr;
}

void genVertexArraysOES(GLsizei count, GLuint* arrays)
{
    static const auto s_function = resolve<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
    if (s_function) {
        s_function(count, arrays);
        return;
    }
    // Gives the caller defined names instead of whatever the array held: a count of 3 writes three
    // zeros, and 0 is GL's name for the default vertex array.
    for (GLsizei i = 0; i < count; ++i)
        arrays[i] = 0;
}

void bindVertexArrayOES(GLuint array)
{
    static const auto s_function = resolve<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
    if (s_function)
        s_function(array);
}

void deleteVertexArraysOES(GLsizei count, const GLuint* arrays)
{
    static const auto s_function = resolve<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
    // GL ignores the name 0 on deletion, so skipping the call loses nothing for names that came
    // from the zero fill in genVertexArraysOES.
    if (s_function)
        s_function(count, arrays);
}

} // namespace gx::glext
