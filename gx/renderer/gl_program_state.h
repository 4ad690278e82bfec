#pragma once
// gx::GLProgramState: a GL program with the uniform and attribute values one drawer gives it.

#include "gx/runtime/base/math/math_fwd.h"
#include "gx/runtime/base/ref.h"

namespace gx {

/** What commands apply before they draw; program binding and values are filled in with the programs. */
class GLProgramState : public Ref
{
public:
    ~GLProgramState() override;

    /** Binds the program and sends its built-in and user values for a draw with this model-view. */
    virtual void apply(const Mat4& modelView);

protected:
    GLProgramState();
};

} // namespace gx
