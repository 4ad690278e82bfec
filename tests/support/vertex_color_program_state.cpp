/*
 * Builds a small shader program that passes vertex colours straight through, and applies it with a
 * fixed projection. Compiling, linking and matrix setup happen once, at construction; a failed
 * compile or link leaves the program 0, which callers can check before drawing.
 */
#include "tests/support/vertex_color_program_state.h"

#include "gx/renderer/gl_state_cache.h"

#include <GLES2/gl2.h>

namespace gx::test {

namespace {

constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_projection;
varying vec4 v_color;
void main()
{
    gl_Position = u_projection * a_position;
    v_color = a_color;
}
)";

constexpr const char* kFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

VertexColorProgramState::VertexColorProgramState(int width, int height)
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex && fragment) {
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // The engine's fixed attribute locations.
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_color");
        // Attribute locations take effect only at link time, so both bindings must come before
        // this.
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked)
            m_program = program;
        else
            glDeleteProgram(program);
    }
    // A shader attached to a live program is only flagged for deletion and lasts as long as that
    // program.
    if (vertex)
        glDeleteShader(vertex);
    if (fragment)
        glDeleteShader(fragment);
    if (m_program)
        m_projectionLocation = glGetUniformLocation(m_program, "u_projection");

    // Column-major orthographic projection of (0, 0)–(width, height) onto clip space.
    m_projection[0] = 2.0f / static_cast<float>(width);
    m_projection[5] = 2.0f / static_cast<float>(height);
    m_projection[10] = -1.0f;
    // Shifts the scaled range 0 to 2 onto -1 to 1: with width 64, x = 64 gives 2 - 1 = 1.
    m_projection[12] = -1.0f;
    m_projection[13] = -1.0f;
    m_projection[15] = 1.0f;
}

VertexColorProgramState::~VertexColorProgramState()
{
    if (m_program)
        GL::deleteProgram(m_program);
}

// The model-view is ignored, so vertices must already be in world coordinates. The program is made
// current first because glUniformMatrix4fv writes to the current one.
void VertexColorProgramState::apply(const Mat4& /*modelView*/)
{
    ++m_applyCount;
    GL::useProgram(m_program);
    glUniformMatrix4fv(m_projectionLocation, 1, GL_FALSE, m_projection);
}

} // namespace gx::test
