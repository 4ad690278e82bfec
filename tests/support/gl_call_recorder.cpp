// Interposes GL entry points in the test executable: each definition here wins over libGLESv2's, records the call
// when a GLCallRecorder exists and forwards to the driver's function (dlsym with RTLD_NEXT). The OES functions are
// reached through eglGetProcAddress, which is interposed as well.
#include "tests/support/gl_call_recorder.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gx::test {

namespace {

// The recorder that receives the calls, or null when calls are only forwarded. It is a plain
// pointer without a lock, so create and destroy recorders on the thread that makes the GL calls.
GLCallRecorder* s_active = nullptr;

// RTLD_NEXT starts the search after the object that holds this code, so the lookup reaches the GL
// library. A default search would find the wrapper itself, and forwarding to that would recurse
// without end.
template <typename Function>
Function nextSymbol(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Formats the call only while a recorder exists. Arguments must be numbers, because gl() casts
// integers to long long with static_cast, which a pointer does not allow; pass pointers through
// offsetOf first.
template <typename... Args>
void record(const char* name, Args... args)
{
    if (s_active)
        s_active->record(gl(name, args...));
}

// With a buffer bound, GL reads its pointer arguments as byte offsets, so a pointer made from 12
// is written as 12. Without a bound buffer the result is a real address, which can differ from run
// to run.
long long offsetOf(const void* pointer)
{
    return static_cast<long long>(reinterpret_cast<uintptr_t>(pointer));
}

// The driver's OES functions, captured when the engine resolves them.
PFNGLMAPBUFFEROESPROC s_mapBuffer = nullptr;
PFNGLMAPBUFFERRANGEEXTPROC s_mapBufferRange = nullptr;
PFNGLUNMAPBUFFEROESPROC s_unmapBuffer = nullptr;
PFNGLGENVERTEXARRAYSOESPROC s_genVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYOESPROC s_bindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC s_deleteVertexArrays = nullptr;

// The wrapper forwards through s_mapBuffer without a null check: eglGetProcAddress fills that
// pointer before it hands the wrapper out.
void* GL_APIENTRY recordMapBuffer(GLenum target, GLenum access)
{
    record("glMapBufferOES", target, access);
    // The call is already in the list at this point, so a forced failure still counts as a call.
    // The driver is not reached, so the buffer stays unmapped.
    if (s_active && s_active->takeMapFailure())
        return nullptr;
    return s_mapBuffer(target, access);
}

// Shares the one-shot failure flag with recordMapBuffer, so whichever of the two is called first
// uses it up and the next mapping reaches the driver.
void* GL_APIENTRY recordMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    record("glMapBufferRangeEXT", target, offset, length, access);
    if (s_active && s_active->takeMapFailure())
        return nullptr;
    return s_mapBufferRange(target, offset, length, access);
}

GLboolean GL_APIENTRY recordUnmapBuffer(GLenum target)
{
    record("glUnmapBufferOES", target);
    return s_unmapBuffer(target);
}

// Records only the count, because the array holds no names until the driver has written them.
void GL_APIENTRY recordGenVertexArrays(GLsizei count, GLuint* arrays)
{
    record("glGenVertexArraysOES", count);
    s_genVertexArrays(count, arrays);
}

void GL_APIENTRY recordBindVertexArray(GLuint array)
{
    record("glBindVertexArrayOES", array);
    s_bindVertexArray(array);
}

// Like the generating call, this records how many arrays are deleted but not which ones.
void GL_APIENTRY recordDeleteVertexArrays(GLsizei count, const GLuint* arrays)
{
    record("glDeleteVertexArraysOES", count);
    s_deleteVertexArrays(count, arrays);
}

} // namespace

// The newest recorder takes over the calls. An earlier one that still exists receives nothing more
// and is not reinstated when the newer one goes, so keep one at a time.
GLCallRecorder::GLCallRecorder()
{
    s_active = this;
}

// The test keeps an older recorder's destruction from switching off a newer one that has replaced
// it.
GLCallRecorder::~GLCallRecorder()
{
    if (s_active == this)
        s_active = nullptr;
}

GLCallRecorder* GLCallRecorder::active()
{
    return s_active;
}

// Compares the whole name up to the parenthesis: asking for glUniform1f selects "glUniform1f(3,
// 0.5)" but not "glUniform1fv(3, 2)". The order is that of the calls, not of the names given.
std::vector<std::string> GLCallRecorder::callsTo(std::initializer_list<const char*> names) const
{
    std::vector<std::string> selected;
    for (const std::string& call : m_calls) {
        const std::string name = call.substr(0, call.find('('));
        if (std::any_of(names.begin(), names.end(), [&](const char* wanted) { return name == wanted; }))
            selected.push_back(call);
    }
    return selected;
}

// The parenthesis is part of the prefix so that a longer name does not match: "glUniform1f(" is
// not the start of "glUniform1fv(3, 2)". A function that was not called gives 0.
size_t GLCallRecorder::count(const char* name) const
{
    const std::string prefix = std::string(name) + "(";
    return static_cast<size_t>(std::count_if(m_calls.begin(), m_calls.end(), [&](const std::string& call) {
        return call.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Appends to the queue, so codes from an earlier call that have not been fetched yet still come
// first. clear() leaves this queue alone.
void GLCallRecorder::injectErrors(std::initializer_list<uint32_t> errors)
{
    m_errors.insert(m_errors.end(), errors.begin(), errors.end());
}

// Hands out the oldest code and removes it. When the queue is empty, error is left untouched and
// the caller goes on to the driver.
bool GLCallRecorder::takeInjectedError(uint32_t& error)
{
    if (m_errors.empty())
        return false;
    error = m_errors.front();
    m_errors.pop_front();
    return true;
}

// Reports a requested failure once and resets the flag. The error joins the back of the queue: if
// GL_INVALID_ENUM was injected before, glGetError answers that first and GL_OUT_OF_MEMORY second.
bool GLCallRecorder::takeMapFailure()
{
    if (!m_failNextMap)
        return false;
    m_failNextMap = false;
    m_errors.push_back(GL_OUT_OF_MEMORY);
    return true;
}

} // namespace gx::test

// ---- The interposed functions (add a definition here to record another one).

using gx::test::offsetOf;
using gx::test::record;

// Declares s_next, the driver's function of the same name, inside the calling wrapper. Being a
// function-local static, it is looked up on the first call only. Its type comes from the GL or EGL
// header's declaration, so the forwarded arguments are checked by the compiler.
#define GX_NEXT(name) static const auto s_next = gx::test::nextSymbol<decltype(&::name)>(#name)

extern "C" {

// Not recorded itself, so error polling does not show up in the call lists.
GLenum GL_APIENTRY glGetError(void)
{
    GX_NEXT(glGetError);
    uint32_t injected = 0;
    // An injected code is returned without asking the driver, whose own pending error stays in
    // place for a later call. A loop that polls until GL_NO_ERROR therefore drains the injected
    // codes first and then the driver's.
    if (gx::test::s_active && gx::test::s_active->takeInjectedError(injected))
        return injected;
    return s_next();
}

// The wrappers record before they forward, so the list shows what was asked for even when the
// driver rejects the call with an error.
void GL_APIENTRY glActiveTexture(GLenum texture)
{
    GX_NEXT(glActiveTexture);
    record("glActiveTexture", texture);
    s_next(texture);
}

void GL_APIENTRY glBindTexture(GLenum target, GLuint texture)
{
    GX_NEXT(glBindTexture);
    record("glBindTexture", target, texture);
    s_next(target, texture);
}

// Only the count and the first name are written: deleting textures 7 and 8 gives
// "glDeleteTextures(2, 7)". With a count of zero the array is not read and the name is written as
// 0.
void GL_APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures)
{
    GX_NEXT(glDeleteTextures);
    record("glDeleteTextures", n, n > 0 ? textures[0] : 0);
    s_next(n, textures);
}

void GL_APIENTRY glUseProgram(GLuint program)
{
    GX_NEXT(glUseProgram);
    record("glUseProgram", program);
    s_next(program);
}

void GL_APIENTRY glDeleteProgram(GLuint program)
{
    GX_NEXT(glDeleteProgram);
    record("glDeleteProgram", program);
    s_next(program);
}

void GL_APIENTRY glEnable(GLenum cap)
{
    GX_NEXT(glEnable);
    record("glEnable", cap);
    s_next(cap);
}

void GL_APIENTRY glDisable(GLenum cap)
{
    GX_NEXT(glDisable);
    record("glDisable", cap);
    s_next(cap);
}

void GL_APIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    GX_NEXT(glScissor);
    record("glScissor", x, y, width, height);
    s_next(x, y, width, height);
}

void GL_APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    GX_NEXT(glBlendFunc);
    record("glBlendFunc", sfactor, dfactor);
    s_next(sfactor, dfactor);
}

// GLboolean is a character type, but the cast in glArgument makes GL_TRUE appear as 1 and not as a
// control character.
void GL_APIENTRY glDepthMask(GLboolean flag)
{
    GX_NEXT(glDepthMask);
    record("glDepthMask", flag);
    s_next(flag);
}

void GL_APIENTRY glDepthFunc(GLenum func)
{
    GX_NEXT(glDepthFunc);
    record("glDepthFunc", func);
    s_next(func);
}

void GL_APIENTRY glCullFace(GLenum mode)
{
    GX_NEXT(glCullFace);
    record("glCullFace", mode);
    s_next(mode);
}

void GL_APIENTRY glFrontFace(GLenum mode)
{
    GX_NEXT(glFrontFace);
    record("glFrontFace", mode);
    s_next(mode);
}

void GL_APIENTRY glEnableVertexAttribArray(GLuint index)
{
    GX_NEXT(glEnableVertexAttribArray);
    record("glEnableVertexAttribArray", index);
    s_next(index);
}

void GL_APIENTRY glDisableVertexAttribArray(GLuint index)
{
    GX_NEXT(glDisableVertexAttribArray);
    record("glDisableVertexAttribArray", index);
    s_next(index);
}

// The last argument is written as a byte offset. Two floats at offset 8 in a 16-byte vertex, for
// attribute 0, give "glVertexAttribPointer(0, 2, 5126, 0, 16, 8)", where 5126 is GL_FLOAT.
void GL_APIENTRY glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                       const void* pointer)
{
    GX_NEXT(glVertexAttribPointer);
    record("glVertexAttribPointer", index, size, type, normalized, stride, offsetOf(pointer));
    s_next(index, size, type, normalized, stride, pointer);
}

void GL_APIENTRY glBindBuffer(GLenum target, GLuint buffer)
{
    GX_NEXT(glBindBuffer);
    record("glBindBuffer", target, buffer);
    s_next(target, buffer);
}

// The data is not recorded, so allocating with a null pointer and uploading the same number of
// bytes look alike in the list.
void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    GX_NEXT(glBufferData);
    record("glBufferData", target, size, usage);
    s_next(target, size, data, usage);
}

void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    GX_NEXT(glBufferSubData);
    record("glBufferSubData", target, offset, size);
    s_next(target, offset, size, data);
}

// Follows glDeleteTextures: the count, then the first name or 0.
void GL_APIENTRY glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    GX_NEXT(glDeleteBuffers);
    record("glDeleteBuffers", n, n > 0 ? buffers[0] : 0);
    s_next(n, buffers);
}

// Floats are written with %g, so a width of 1.0f is recorded as "glLineWidth(1)", without a
// decimal point.
void GL_APIENTRY glLineWidth(GLfloat width)
{
    GX_NEXT(glLineWidth);
    record("glLineWidth", width);
    s_next(width);
}

// The offset is in bytes, not in indices. Six 16-bit indices drawn as triangles from the seventh
// index on give "glDrawElements(4, 6, 5123, 12)".
void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    GX_NEXT(glDrawElements);
    record("glDrawElements", mode, count, type, offsetOf(indices));
    s_next(mode, count, type, indices);
}

void GL_APIENTRY glPixelStorei(GLenum name, GLint value)
{
    GX_NEXT(glPixelStorei);
    record("glPixelStorei", name, value);
    s_next(name, value);
}

void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                              GLint border, GLenum format, GLenum type, const void* pixels)
{
    GX_NEXT(glTexImage2D);
    record("glTexImage2D", target, level, internalFormat, width, height, border, format, type);
    if (gx::test::GLCallRecorder* recorder = gx::test::GLCallRecorder::active()) {
        // Two bytes per pixel holds for the packed 16-bit types such as GL_UNSIGNED_SHORT_5_6_5,
        // whatever the format. Byte data depends on the format instead, with one byte for
        // single-channel formats: a 4 × 2 GL_RGB image is 4 * 2 * 3 = 24 bytes.
        size_t bytesPerPixel = 2;
        if (type == GL_UNSIGNED_BYTE)
            bytesPerPixel = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
        const auto* bytes = static_cast<const unsigned char*>(pixels);
        // Null pixels, which only reserve storage, and empty sizes give 0 bytes. The factors are
        // widened before the multiplication so that a large image does not overflow int.
        const size_t size = bytes && width > 0 && height > 0
                                ? static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel
                                : 0;
        // An empty image is stored too, so entry n of texImages() belongs to the nth recorded
        // glTexImage2D call. The bytes are copied because the caller may free or reuse its memory
        // after the call.
        recorder->recordTexImage(std::vector<unsigned char>(bytes, bytes + size));
    }
    s_next(target, level, internalFormat, width, height, border, format, type, pixels);
}

// Only the region and format are recorded; the pixels of partial updates are not added to
// texImages().
void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                 GLenum format, GLenum type, const void* pixels)
{
    GX_NEXT(glTexSubImage2D);
    record("glTexSubImage2D", target, level, x, y, width, height, format, type);
    s_next(target, level, x, y, width, height, format, type, pixels);
}

void GL_APIENTRY glTexParameteri(GLenum target, GLenum name, GLint value)
{
    GX_NEXT(glTexParameteri);
    record("glTexParameteri", target, name, value);
    s_next(target, name, value);
}

void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    GX_NEXT(glDrawArrays);
    record("glDrawArrays", mode, first, count);
    s_next(mode, first, count);
}

void GL_APIENTRY glClear(GLbitfield mask)
{
    GX_NEXT(glClear);
    record("glClear", mask);
    s_next(mask);
}

void GL_APIENTRY glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    GX_NEXT(glShaderSource);
    record("glShaderSource", shader, count);
    // Copies the strings by GL's own rule: a null lengths array or a negative length means
    // null-terminated, otherwise exactly that many characters count. Strings "ab" and "cd" with
    // lengths 1 and -1 are stored as "a" and "cd". The pieces stay separate, so a test can look at
    // each one.
    if (gx::test::s_active) {
        std::vector<std::string> texts;
        for (GLsizei i = 0; i < count; ++i)
            texts.emplace_back(strings[i], lengths && lengths[i] >= 0 ? static_cast<size_t>(lengths[i])
                                                                       : std::strlen(strings[i]));
        gx::test::s_active->recordShaderSource(std::move(texts));
    }
    s_next(shader, count, strings, lengths);
}

void GL_APIENTRY glLinkProgram(GLuint program)
{
    GX_NEXT(glLinkProgram);
    record("glLinkProgram", program);
    s_next(program);
}

// Uniforms: scalar forms record their values, array forms the location and count.
void GL_APIENTRY glUniform1i(GLint location, GLint v0)
{
    GX_NEXT(glUniform1i);
    record("glUniform1i", location, v0);
    s_next(location, v0);
}

void GL_APIENTRY glUniform1f(GLint location, GLfloat v0)
{
    GX_NEXT(glUniform1f);
    record("glUniform1f", location, v0);
    s_next(location, v0);
}

void GL_APIENTRY glUniform2f(GLint location, GLfloat v0, GLfloat v1)
{
    GX_NEXT(glUniform2f);
    record("glUniform2f", location, v0, v1);
    s_next(location, v0, v1);
}

void GL_APIENTRY glUniform3f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2)
{
    GX_NEXT(glUniform3f);
    record("glUniform3f", location, v0, v1, v2);
    s_next(location, v0, v1, v2);
}

void GL_APIENTRY glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3)
{
    GX_NEXT(glUniform4f);
    record("glUniform4f", location, v0, v1, v2, v3);
    s_next(location, v0, v1, v2, v3);
}

// Defines one recording wrapper for an array uniform. The values are left out: setting two vec4 at
// location 3 gives "glUniform4fv(3, 2)". The macro must be used inside the extern "C" block, or
// the definition would not replace the library's symbol.
#define GX_RECORD_UNIFORM_ARRAY(name, Type)                                                                        \
    void GL_APIENTRY name(GLint location, GLsizei count, const Type* value)                                        \
    {                                                                                                              \
        GX_NEXT(name);                                                                                             \
        record(#name, location, count);                                                                            \
        s_next(location, count, value);                                                                            \
    }

GX_RECORD_UNIFORM_ARRAY(glUniform1fv, GLfloat)
GX_RECORD_UNIFORM_ARRAY(glUniform2fv, GLfloat)
GX_RECORD_UNIFORM_ARRAY(glUniform3fv, GLfloat)
GX_RECORD_UNIFORM_ARRAY(glUniform4fv, GLfloat)
GX_RECORD_UNIFORM_ARRAY(glUniform2iv, GLint)
GX_RECORD_UNIFORM_ARRAY(glUniform3iv, GLint)
GX_RECORD_UNIFORM_ARRAY(glUniform4iv, GLint)

#undef GX_RECORD_UNIFORM_ARRAY

#define GX_RECORD_UNIFORM_MATRIX(name)                                                                             \
    void GL_APIENTRY name(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)                \
    {                                                                                                              \
        GX_NEXT(name);                                                                                             \
        record(#name, location, count, transpose);                                                                 \
        s_next(location, count, transpose, value);                                                                 \
    }

GX_RECORD_UNIFORM_MATRIX(glUniformMatrix2fv)
GX_RECORD_UNIFORM_MATRIX(glUniformMatrix3fv)
GX_RECORD_UNIFORM_MATRIX(glUniformMatrix4fv)

#undef GX_RECORD_UNIFORM_MATRIX

__eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* procname)
{
    GX_NEXT(eglGetProcAddress);
    using Function = __eglMustCastToProperFunctionPointerType;
    // The driver is asked first, since its answer decides whether there is anything to wrap.
    const Function driver = s_next(procname);
    // An entry point the driver lacks stays null, so the engine still sees that the extension is
    // missing. The check on procname protects the strcmp calls below.
    if (!driver || !procname)
        return driver;
    // Hand out the recording wrappers for the OES entry points, keeping the driver's functions behind them.
    struct Wrapper
    {
        const char* name;
        // Address of the static pointer that the matching wrapper forwards through, viewed as
        // void** so that pointers of different function types fit in one table.
        void** driver;
        Function wrapper;
    };
    static const Wrapper kWrappers[] = {
        {"glMapBufferOES", reinterpret_cast<void**>(&gx::test::s_mapBuffer),
         reinterpret_cast<Function>(&gx::test::recordMapBuffer)},
        {"glMapBufferRangeEXT", reinterpret_cast<void**>(&gx::test::s_mapBufferRange),
         reinterpret_cast<Function>(&gx::test::recordMapBufferRange)},
        {"glUnmapBufferOES", reinterpret_cast<void**>(&gx::test::s_unmapBuffer),
         reinterpret_cast<Function>(&gx::test::recordUnmapBuffer)},
        {"glGenVertexArraysOES", reinterpret_cast<void**>(&gx::test::s_genVertexArrays),
         reinterpret_cast<Function>(&gx::test::recordGenVertexArrays)},
        {"glBindVertexArrayOES", reinterpret_cast<void**>(&gx::test::s_bindVertexArray),
         reinterpret_cast<Function>(&gx::test::recordBindVertexArray)},
        {"glDeleteVertexArraysOES", reinterpret_cast<void**>(&gx::test::s_deleteVertexArrays),
         reinterpret_cast<Function>(&gx::test::recordDeleteVertexArrays)},
    };
    // The driver's function is stored before the wrapper is returned, as the wrapper calls it
    // unchecked. This happens whether or not a recorder exists, so one created after the engine
    // has resolved its functions still sees the calls.
    for (const Wrapper& wrapper : kWrappers) {
        if (std::strcmp(procname, wrapper.name) == 0) {
            *wrapper.driver = reinterpret_cast<void*>(driver);
            return wrapper.wrapper;
        }
    }
    // Other names get the driver's function directly, and calls through it are not recorded. To
    // record another one, add a wrapper, its static pointer and a table row.
    return driver;
}

} // extern "C"
