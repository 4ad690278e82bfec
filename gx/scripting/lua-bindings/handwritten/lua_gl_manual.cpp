// The functions of the script table "gl" that move tables and strings: arrays built from a table of n entries
// before the GL call, and tables and strings made from what GL answers. A call whose GL transfer would reach past
// the n entries is refused (logged, no GL call, no result).
#include "gx/base/log.h"
#include "gx/renderer/gl.h"
#include "gx/scripting/lua-bindings/generated/lua_gl_auto_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/lua_gl_calls.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using gx::log;
using gx::luaBindingError;
using gx::LuaErrorText;
using gx::luaFillError;
using gx::luaNumberToInt32;
using gx::luaNumberToUint32;
namespace luagl = gx::luagl;

using gxb::Check;
using gxb::checkArguments;

constexpr Check N = Check::Number;
constexpr Check T = Check::Table;

// Tables longer than this are not copied: 64 MB of floats.
constexpr int64_t kMostElements = int64_t{1} << 24;

unsigned int u32At(lua_State* L, int index)
{
    return luaNumberToUint32(lua_tonumber(L, index));
}

int i32At(lua_State* L, int index)
{
    return luaNumberToInt32(lua_tonumber(L, index));
}

// Whether n elements are enough for what GL takes (and few enough to copy); logs the refusal otherwise.
bool fits(const char* luaName, int64_t needed, int64_t n)
{
    if (n > kMostElements) {
        log("gl.%s: refused, %lld elements are more than a call takes (%lld)", luaName, static_cast<long long>(n),
            static_cast<long long>(kMostElements));
        return false;
    }
    if (needed > n) {
        log("gl.%s: refused, GL would take %lld elements and the call gives %lld", luaName,
            static_cast<long long>(needed), static_cast<long long>(n));
        return false;
    }
    return true;
}

// Entries 1 to n of the table at index, as an ordinary index reads them: nil and values that are not numbers
// (or numeric strings) read 0.
template <class E, class Convert>
std::vector<E> elements(lua_State* L, int index, unsigned int n, Convert convert)
{
    std::vector<E> values(n);
    for (unsigned int i = 0; i < n; ++i)
        values[i] = convert(tolua_tofieldnumber(L, index, static_cast<int>(i) + 1, 0));
    return values;
}

std::vector<GLfloat> floats(lua_State* L, int index, unsigned int n)
{
    return elements<GLfloat>(L, index, n, [](double v) { return static_cast<GLfloat>(v); });
}

std::vector<GLint> ints(lua_State* L, int index, unsigned int n)
{
    return elements<GLint>(L, index, n, luaNumberToInt32);
}

std::vector<GLubyte> bytes(lua_State* L, int index, unsigned int n)
{
    return elements<GLubyte>(L, index, n, [](double v) { return static_cast<GLubyte>(luaNumberToUint32(v) & 0xFFu); });
}

template <class E>
int pushTable(lua_State* L, const E* values, size_t count)
{
    lua_createtable(L, static_cast<int>(count), 0); // stack: ..., table
    for (size_t i = 0; i < count; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(values[i]));
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

// Uniform and attribute vectors, one template per shape.

bool isIndexType(unsigned int type)
{
    return type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT || type == GL_UNSIGNED_INT;
}

template <class I>
void drawIndices(lua_State* L, unsigned int mode, int count, unsigned int type, unsigned int n)
{
    const std::vector<I> indices = elements<I>(L, 5, n, [](double v) { return static_cast<I>(luaNumberToUint32(v)); });
    glDrawElements(mode, count, type, indices.data());
}

// uniform{1-4}{f,i}v: location, count of vectors, n, table.
template <int Size, bool Float>
int uniformVector(lua_State* L, const char* cName, const char* luaName,
                  void (*upload)(GLint, GLsizei, const typename std::conditional<Float, GLfloat, GLint>::type*))
{
    checkArguments(L, cName, {N, N, N, T});
    const int count = i32At(L, 2);
    const unsigned int n = u32At(L, 3);
    if (!fits(luaName, static_cast<int64_t>(count) * Size, n))
        return 0;
    if constexpr (Float) {
        const std::vector<GLfloat> values = floats(L, 4, n);
        upload(i32At(L, 1), count, values.data());
    } else {
        const std::vector<GLint> values = ints(L, 4, n);
        upload(i32At(L, 1), count, values.data());
    }
    return 0;
}

// uniformMatrix{2,3,4}fv: location, transpose, n, table; always one matrix.
template <int Side>
int uniformMatrix(lua_State* L, const char* cName, const char* luaName,
                  void (*upload)(GLint, GLsizei, GLboolean, const GLfloat*))
{
    // The 4x4 form takes its flag as a boolean, the others as a number.
    const Check flag = Side == 4 ? Check::Boolean : Check::Number;
    checkArguments(L, cName, {N, flag, N, T});
    const GLboolean transpose = Side == 4 ? static_cast<GLboolean>(lua_toboolean(L, 2) != 0)
                                          : static_cast<GLboolean>(u32At(L, 2) & 0xFFu);
    const unsigned int n = u32At(L, 3);
    if (!fits(luaName, Side * Side, n))
        return 0;
    const std::vector<GLfloat> values = floats(L, 4, n);
    upload(i32At(L, 1), 1, transpose, values.data());
    return 0;
}

// vertexAttrib{1-4}fv: index, n, table.
template <int Size>
int vertexAttribVector(lua_State* L, const char* cName, const char* luaName, void (*upload)(GLuint, const GLfloat*))
{
    checkArguments(L, cName, {N, N, T});
    const unsigned int n = u32At(L, 2);
    if (!fits(luaName, Size, n))
        return 0;
    const std::vector<GLfloat> values = floats(L, 3, n);
    upload(u32At(L, 1), values.data());
    return 0;
}

using ActiveQuery = void (*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*);

// Size, type and name of an active attribute or uniform; -1 (type: 4294967295) and "" when GL does not answer.
int pushActive(lua_State* L, const char* cName, GLenum longestName, ActiveQuery query)
{
    checkArguments(L, cName, {N, N});
    const unsigned int program = u32At(L, 1);
    const int longest = luagl::programParameter(program, longestName);
    std::vector<GLchar> name(static_cast<size_t>(longest > 0 ? longest : 0) + 1, 0);
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    query(program, u32At(L, 2), static_cast<GLsizei>(name.size()), nullptr, &size, &type, name.data());
    lua_pushnumber(L, size);
    lua_pushnumber(L, type);
    lua_pushstring(L, name.data());
    return 3;
}

using TextQuery = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

// A log or source whose length (counting its terminating zero) the length query gives; "" for none.
int pushText(lua_State* L, const char* cName, int (*parameter)(uint32_t, uint32_t), GLenum lengthName,
             TextQuery query)
{
    checkArguments(L, cName, {N});
    const unsigned int object = u32At(L, 1);
    const int length = parameter(object, lengthName);
    if (length <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, 0);
    query(object, length, nullptr, text.data());
    lua_pushstring(L, text.data());
    return 1;
}

// The type of the program's active uniform at the location; -1 when none is there.
GLenum uniformTypeAt(GLuint program, GLint location)
{
    if (location < 0)
        return static_cast<GLenum>(-1);
    const int count = luagl::programParameter(program, GL_ACTIVE_UNIFORMS);
    const int longest = luagl::programParameter(program, GL_ACTIVE_UNIFORM_MAX_LENGTH);
    std::vector<GLchar> name(static_cast<size_t>(longest > 0 ? longest : 0) + 1, 0);
    for (int i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        name[0] = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        if (name[0] != 0 && glGetUniformLocation(program, name.data()) == location)
            return type;
    }
    return static_cast<GLenum>(-1);
}

struct UniformShape
{
    GLenum type;
    int count;
    bool isFloat;
};

constexpr UniformShape kUniformShapes[] = {
    {GL_FLOAT, 1, true},       {GL_FLOAT_VEC2, 2, true}, {GL_FLOAT_VEC3, 3, true}, {GL_FLOAT_VEC4, 4, true},
    {GL_FLOAT_MAT2, 4, true},  {GL_FLOAT_MAT3, 9, true}, {GL_FLOAT_MAT4, 16, true}, {GL_INT, 1, false},
    {GL_INT_VEC2, 2, false},   {GL_INT_VEC3, 3, false},  {GL_INT_VEC4, 4, false},
};

} // namespace

// ---- Section: data into GL (the named entries that lua_gl_auto_entries.h declares)

int lua_gl_bufferData(lua_State* L)
{
    checkArguments(L, "glBufferData", {N, N, T, N});
    const unsigned int n = u32At(L, 2);
    if (!fits("bufferData", 0, n))
        return 0;
    const std::vector<GLfloat> data = floats(L, 3, n);
    glBufferData(u32At(L, 1), static_cast<GLsizeiptr>(n) * 4, data.data(), u32At(L, 4));
    return 0;
}

int lua_gl_bufferSubData(lua_State* L)
{
    checkArguments(L, "glBufferSubData", {N, N, N, T});
    const unsigned int n = u32At(L, 3);
    if (!fits("bufferSubData", 0, n))
        return 0;
    const std::vector<GLfloat> data = floats(L, 4, n);
    // The offset counts floats.
    glBufferSubData(u32At(L, 1), static_cast<GLintptr>(i32At(L, 2)) * 4, static_cast<GLsizeiptr>(n) * 4,
                    data.data());
    return 0;
}

// Compressed data are bytes, as the pixels of _texImage2D: GL reads imageSize of them.
int lua_gl_compressedTexImage2D(lua_State* L)
{
    checkArguments(L, "glCompressedTexImage2D", {N, N, N, N, N, N, N, N, T});
    const int imageSize = i32At(L, 7);
    const unsigned int n = u32At(L, 8);
    if (!fits("compressedTexImage2D", imageSize, n))
        return 0;
    const std::vector<GLubyte> data = bytes(L, 9, n);
    glCompressedTexImage2D(u32At(L, 1), i32At(L, 2), u32At(L, 3), i32At(L, 4), i32At(L, 5), i32At(L, 6), imageSize,
                           data.data());
    return 0;
}

int lua_gl_compressedTexSubImage2D(lua_State* L)
{
    checkArguments(L, "glCompressedTexSubImage2D", {N, N, N, N, N, N, N, N, N, T});
    const int imageSize = i32At(L, 8);
    const unsigned int n = u32At(L, 9);
    if (!fits("compressedTexSubImage2D", imageSize, n))
        return 0;
    const std::vector<GLubyte> data = bytes(L, 10, n);
    glCompressedTexSubImage2D(u32At(L, 1), i32At(L, 2), i32At(L, 3), i32At(L, 4), i32At(L, 5), i32At(L, 6),
                              u32At(L, 7), imageSize, data.data());
    return 0;
}

int lua_gl__texImage2D(lua_State* L)
{
    checkArguments(L, "glTexImage2D", {N, N, N, N, N, N, N, N, N, T});
    const int width = i32At(L, 4);
    const int height = i32At(L, 5);
    const unsigned int format = u32At(L, 7);
    const unsigned int type = u32At(L, 8);
    const unsigned int n = u32At(L, 9);
    // No bytes: GL makes the texture's storage and reads nothing.
    if (n != 0 && !fits("_texImage2D", luagl::imageBytes(width, height, format, type, GL_UNPACK_ALIGNMENT), n))
        return 0;
    const std::vector<GLubyte> pixels = bytes(L, 10, n);
    glTexImage2D(u32At(L, 1), i32At(L, 2), i32At(L, 3), width, height, i32At(L, 6), format, type,
                 n != 0 ? pixels.data() : nullptr);
    return 0;
}

// Uploads n zero bytes and answers them: scripts have used it to clear a region.
int lua_gl__texSubImage2D(lua_State* L)
{
    checkArguments(L, "glTexSubImage2D", {N, N, N, N, N, N, N, N, N});
    const int width = i32At(L, 5);
    const int height = i32At(L, 6);
    const unsigned int format = u32At(L, 7);
    const unsigned int type = u32At(L, 8);
    const unsigned int n = u32At(L, 9);
    if (!fits("_texSubImage2D", luagl::imageBytes(width, height, format, type, GL_UNPACK_ALIGNMENT), n))
        return 0;
    const std::vector<GLubyte> pixels(n, 0);
    glTexSubImage2D(u32At(L, 1), i32At(L, 2), i32At(L, 3), i32At(L, 4), width, height, format, type, pixels.data());
    return pushTable(L, pixels.data(), pixels.size());
}

int lua_gl_drawElements(lua_State* L)
{
    checkArguments(L, "glDrawElements", {N, N, N, N, Check::OptionalTable});
    const unsigned int mode = u32At(L, 1);
    const int count = i32At(L, 2);
    const unsigned int type = u32At(L, 3);
    const unsigned int n = u32At(L, 4);
    if (!isIndexType(type) || !luagl::attributesInBuffers("gl.drawElements"))
        return 0;
    if (n == 0) {
        glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    GLint elementBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (lua_isnoneornil(L, 5) || elementBuffer != 0) {
        // With a bound element buffer GL would take the array's address as an offset into it.
        log("gl.drawElements: refused, %s", elementBuffer != 0 ? "indices from a table while an element array "
                                                                 "buffer is bound"
                                                               : "no table of indices");
        return 0;
    }
    if (!fits("drawElements", count, n))
        return 0;
    if (type == GL_UNSIGNED_BYTE)
        drawIndices<GLubyte>(L, mode, count, type, n);
    else if (type == GL_UNSIGNED_SHORT)
        drawIndices<GLushort>(L, mode, count, type, n);
    else
        drawIndices<GLuint>(L, mode, count, type, n);
    return 0;
}

// ---- Section: data out of GL

int lua_gl_readPixels(lua_State* L)
{
    checkArguments(L, "glReadPixels", {N, N, N, N, N, N, N});
    const int width = i32At(L, 3);
    const int height = i32At(L, 4);
    const unsigned int format = u32At(L, 5);
    const unsigned int type = u32At(L, 6);
    const unsigned int n = u32At(L, 7);
    if (!fits("readPixels", luagl::imageBytes(width, height, format, type, GL_PACK_ALIGNMENT), n))
        return 0;
    std::vector<GLubyte> pixels(n, 0);
    glReadPixels(i32At(L, 1), i32At(L, 2), width, height, format, type, pixels.data());
    return pushTable(L, pixels.data(), pixels.size());
}

int lua_gl_getSupportedExtensions(lua_State* L)
{
    checkArguments(L, "glGetSupportedExtensions", {});
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::vector<std::string> names = luagl::splitExtensionNames(text ? text : "");
    lua_createtable(L, static_cast<int>(names.size()), 0); // stack: names
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

int lua_gl__getActiveAttrib(lua_State* L)
{
    return pushActive(L, "glGetActiveAttrib", GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib);
}

int lua_gl__getActiveUniform(lua_State* L)
{
    return pushActive(L, "glGetActiveUniform", GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform);
}

int lua_gl__getAttachedShaders(lua_State* L)
{
    checkArguments(L, "glGetAttachedShaders", {N});
    const unsigned int program = u32At(L, 1);
    const int count = luagl::programParameter(program, GL_ATTACHED_SHADERS);
    std::vector<GLuint> shaders(static_cast<size_t>(count > 0 ? count : 0), 0);
    GLsizei written = 0;
    if (!shaders.empty())
        glGetAttachedShaders(program, static_cast<GLsizei>(shaders.size()), &written, shaders.data());
    return pushTable(L, shaders.data(), shaders.size());
}

int lua_gl__getProgramInfoLog(lua_State* L)
{
    return pushText(L, "glGetProgramInfoLog", luagl::programParameter, GL_INFO_LOG_LENGTH, glGetProgramInfoLog);
}

int lua_gl__getShaderInfoLog(lua_State* L)
{
    return pushText(L, "glGetShaderInfoLog", luagl::shaderParameter, GL_INFO_LOG_LENGTH, glGetShaderInfoLog);
}

int lua_gl__getShaderSource(lua_State* L)
{
    return pushText(L, "glGetShaderSource", luagl::shaderParameter, GL_SHADER_SOURCE_LENGTH, glGetShaderSource);
}

int lua_gl__getUniform(lua_State* L)
{
    const char* cName = "glGetUniformfv";
    checkArguments(L, cName, {N, N});
    const unsigned int program = u32At(L, 1);
    const int location = i32At(L, 2);
    const GLenum type = uniformTypeAt(program, location);
    for (const UniformShape& shape : kUniformShapes) {
        if (shape.type != type)
            continue;
        if (shape.isFloat) {
            GLfloat values[16] = {};
            glGetUniformfv(program, location, values);
            return pushTable(L, values, static_cast<size_t>(shape.count));
        }
        GLint values[16] = {};
        glGetUniformiv(program, location, values);
        return pushTable(L, values, static_cast<size_t>(shape.count));
    }
    // Booleans, samplers and locations of no active uniform: the record names no argument.
    tolua_Error error{};
    luaFillError(&error, 0, nullptr);
    return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
}

// ---- Section: uniform and attribute vectors

int lua_gl_uniform1fv(lua_State* L)
{
    return uniformVector<1, true>(L, "glUniform1fv", "uniform1fv", glUniform1fv);
}

int lua_gl_uniform1iv(lua_State* L)
{
    return uniformVector<1, false>(L, "glUniform1iv", "uniform1iv", glUniform1iv);
}

int lua_gl_uniform2fv(lua_State* L)
{
    return uniformVector<2, true>(L, "glUniform2fv", "uniform2fv", glUniform2fv);
}

int lua_gl_uniform2iv(lua_State* L)
{
    return uniformVector<2, false>(L, "glUniform2iv", "uniform2iv", glUniform2iv);
}

int lua_gl_uniform3fv(lua_State* L)
{
    return uniformVector<3, true>(L, "glUniform3fv", "uniform3fv", glUniform3fv);
}

int lua_gl_uniform3iv(lua_State* L)
{
    return uniformVector<3, false>(L, "glUniform3iv", "uniform3iv", glUniform3iv);
}

int lua_gl_uniform4fv(lua_State* L)
{
    return uniformVector<4, true>(L, "glUniform4fv", "uniform4fv", glUniform4fv);
}

int lua_gl_uniform4iv(lua_State* L)
{
    return uniformVector<4, false>(L, "glUniform4iv", "uniform4iv", glUniform4iv);
}

int lua_gl_uniformMatrix2fv(lua_State* L)
{
    return uniformMatrix<2>(L, "glUniformMatrix2fv", "uniformMatrix2fv", glUniformMatrix2fv);
}

int lua_gl_uniformMatrix3fv(lua_State* L)
{
    return uniformMatrix<3>(L, "glUniformMatrix3fv", "uniformMatrix3fv", glUniformMatrix3fv);
}

int lua_gl_uniformMatrix4fv(lua_State* L)
{
    return uniformMatrix<4>(L, "glUniformMatrix4fv", "uniformMatrix4fv", glUniformMatrix4fv);
}

int lua_gl_vertexAttrib1fv(lua_State* L)
{
    return vertexAttribVector<1>(L, "glVertexAttrib1fv", "vertexAttrib1fv", glVertexAttrib1fv);
}

int lua_gl_vertexAttrib2fv(lua_State* L)
{
    return vertexAttribVector<2>(L, "glVertexAttrib2fv", "vertexAttrib2fv", glVertexAttrib2fv);
}

int lua_gl_vertexAttrib3fv(lua_State* L)
{
    return vertexAttribVector<3>(L, "glVertexAttrib3fv", "vertexAttrib3fv", glVertexAttrib3fv);
}

int lua_gl_vertexAttrib4fv(lua_State* L)
{
    return vertexAttribVector<4>(L, "glVertexAttrib4fv", "vertexAttrib4fv", glVertexAttrib4fv);
}
