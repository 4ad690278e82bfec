/*
 * Sets up a state directly over a program looked up in the cache and counts each apply before the
 * base class runs it.
 */
#include "tests/support/counting_program_state.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"

namespace gx::test {

CountingProgramState::CountingProgramState(const char* key)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    init(programs ? programs->getGLProgram(key) : nullptr);
}

void CountingProgramState::apply(const Mat4& modelView)
{
    ++m_applyCount;
    GLProgramState::apply(modelView);
}

bool CountingProgramState::isValid() const
{
    // OpenGL never gives a program the name 0.
    return getGLProgram() && getGLProgram()->getProgram() != 0;
}

} // namespace gx::test
