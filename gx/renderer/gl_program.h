#pragma once
// gx::GLProgram: a linked GL shader program and the built-in uniforms it is given before each draw.

#include "gx/runtime/base/math/math_fwd.h"
#include "gx/runtime/base/ref.h"

namespace gx {

/** What batch commands call of a program; compiling and linking are filled in with the built-in shaders. */
class GLProgram : public Ref
{
public:
    ~GLProgram() override;

    /** Makes the program current through the GL state cache. */
    virtual void use();
    /** Sends the built-in uniforms (matrices, time, samplers) for a draw with this model-view. */
    virtual void setUniformsForBuiltins(const Mat4& modelView);

protected:
    GLProgram();
};

} // namespace gx
