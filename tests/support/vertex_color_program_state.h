#pragma once
// gx::test::VertexColorProgramState: a minimal program state for drawing tests, showing vertex colours in world
// coordinates over a pbuffer of a given size.

#include "gx/renderer/gl_program_state.h"

#include <cstdint>

namespace gx::test {

/** Compiles its program at construction (a GL context must be current); apply uses it through the GL state cache
 *  with an orthographic projection of (0, 0)–(width, height), and counts the calls. */
class VertexColorProgramState : public GLProgramState
{
public:
    VertexColorProgramState(int width, int height);
    ~VertexColorProgramState() override;

    void apply(const Mat4& modelView) override;

    /** Whether the program compiled and linked. */
    bool isValid() const { return m_program != 0; }
    uint32_t getProgram() const { return m_program; }
    /** How many times apply ran. */
    int getApplyCount() const { return m_applyCount; }

private:
    uint32_t m_program = 0;
    int m_projectionLocation = -1;
    float m_projection[16] = {};
    int m_applyCount = 0;
};

} // namespace gx::test
