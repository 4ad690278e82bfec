/*
 * Puts GL's array and pointer calls behind functions on single plain values for the script
 * bindings. Where GL would read memory at a place a script chose, the live GL state is queried
 * first, and vertexAttribPointer and drawArrays log and skip the call when an array buffer is
 * missing. imageBytes combines bytesPerPixel with the current row alignment to size a pixel
 * transfer. No GL state is cached, so the functions that call GL need a current context and answer
 * for that moment.
 */
#include "gx/scripting/lua-bindings/handwritten/internal/lua_gl_calls.h"

#include "gx/base/log.h"
#include "gx/renderer/gl.h"

namespace gx::luagl {

namespace {

// Room for any query's answer: a query GL answers with several values must not write past one.
constexpr int kQueryRoom = 16;

// The name starts at 0, which GL never hands out, so a generate call that writes nothing reads as
// no object.
GLuint generateOne(void (*generate)(GLsizei, GLuint*))
{
    GLuint name = 0;
    generate(1, &name);
    return name;
}

} // namespace

uint32_t genBuffer()
{
    return generateOne(glGenBuffers);
}

uint32_t genTexture()
{
    return generateOne(glGenTextures);
}

uint32_t genFramebuffer()
{
    return generateOne(glGenFramebuffers);
}

uint32_t genRenderbuffer()
{
    return generateOne(glGenRenderbuffers);
}

void deleteBuffer(uint32_t buffer)
{
    // GL takes an array of names; the parameter's own address serves as an array of one. GL
    // ignores the name 0.
    glDeleteBuffers(1, &buffer);
}

void deleteFramebuffer(uint32_t framebuffer)
{
    glDeleteFramebuffers(1, &framebuffer);
}

void deleteRenderbuffer(uint32_t renderbuffer)
{
    glDeleteRenderbuffers(1, &renderbuffer);
}

int programParameter(uint32_t program, uint32_t pname)
{
    GLint values[kQueryRoom] = {};
    glGetProgramiv(program, pname, values);
    return values[0];
}

int shaderParameter(uint32_t shader, uint32_t pname)
{
    GLint values[kQueryRoom] = {};
    glGetShaderiv(shader, pname, values);
    return values[0];
}

float texParameter(uint32_t target, uint32_t pname)
{
    GLfloat values[kQueryRoom] = {};
    glGetTexParameterfv(target, pname, values);
    return values[0];
}

void shaderSource(uint32_t shader, const char* source)
{
    // The null length array makes GL measure the string itself. GL copies the text, so source need
    // only live through the call.
    glShaderSource(shader, 1, &source, nullptr);
}

void vertexAttribPointer(uint32_t index, int size, uint32_t type, bool normalized, int stride, int offset)
{
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    if (arrayBuffer == 0 || offset < 0) {
        log("gl.vertexAttribPointer: refused, %s", arrayBuffer == 0 ? "no array buffer is bound (the offset would "
                                                                      "be an address)"
                                                                    : "the offset is negative");
        return;
    }
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
}

bool attributesInBuffers(const char* cName)
{
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    for (GLint i = 0; i < count && i < 64; ++i) {
        GLint enabled = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        // A disabled array is not read from memory: GL uses the attribute's constant value, so its
        // buffer binding does not matter.
        if (!enabled)
            continue;
        GLint buffer = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer == 0) {
            log("%s: refused, vertex attribute %d is enabled without an array buffer", cName, static_cast<int>(i));
            return false;
        }
    }
    return true;
}

void drawArrays(uint32_t mode, int first, int count)
{
    if (attributesInBuffers("gl.drawArrays"))
        glDrawArrays(mode, first, count);
}

int64_t bytesPerPixel(uint32_t format, uint32_t type)
{
    int64_t components = 0;
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT: components = 1; break;
    case GL_LUMINANCE_ALPHA: components = 2; break;
    case GL_RGB: components = 3; break;
    case GL_RGBA:
    case GL_BGRA_EXT: components = 4; break;
    default: return 16;
    }
    switch (type) {
    case GL_UNSIGNED_BYTE: return components;
    // Packed types hold all channels of a pixel in one 16-bit value, so the component count does
    // not multiply.
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1: return 2;
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_OES: return 2 * components;
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return 4 * components;
    default: return 16;
    }
}

int64_t imageBytes(int width, int height, uint32_t format, uint32_t type, uint32_t alignmentParameter)
{
    if (width <= 0 || height <= 0)
        return 0;
    GLint alignment = 4;
    glGetIntegerv(alignmentParameter, &alignment);
    if (alignment < 1)
        alignment = 1;
    const int64_t row = static_cast<int64_t>(width) * bytesPerPixel(format, type);
    // Rounds the row up to the alignment: 3 RGB byte pixels give a row of 9, alignment 4 makes the
    // stride 12, and a height of 2 needs 12 + 9 = 21 bytes.
    const int64_t stride = (row + alignment - 1) / alignment * alignment;
    // The last row is not padded.
    return (static_cast<int64_t>(height) - 1) * stride + row;
}

std::vector<std::string> splitExtensionNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    size_t i = 0;
    while (i <= text.size()) {
        if (i == text.size() || text[i] == ' ' || text[i] == ',') {
            if (i > start)
                names.push_back(text.substr(start, i - start));
            start = i + 1;
            // Steps over the character after the separator without testing it: "a, b" gives "a"
            // and " b", since start stays at the space.
            i += 2;
        } else {
            ++i;
        }
    }
    return names;
}

} // namespace gx::luagl
