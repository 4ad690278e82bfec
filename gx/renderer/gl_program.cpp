#include "gx/renderer/gl_program.h"

namespace gx {

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() = default;

void GLProgram::use() {}

void GLProgram::setUniformsForBuiltins(const Mat4& /*modelView*/) {}

} // namespace gx
