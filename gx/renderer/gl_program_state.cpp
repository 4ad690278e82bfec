#include "gx/renderer/gl_program_state.h"

namespace gx {

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() = default;

void GLProgramState::apply(const Mat4& /*modelView*/) {}

} // namespace gx
