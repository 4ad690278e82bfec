#pragma once
// gx::Pass: one drawing pass of a technique: a GL program state and the render state it wants.

#include "gx/renderer/render_state.h"
#include "gx/base/math/math_fwd.h"

#include <cstdint>

namespace gx {

class GLProgramState;
class Technique;
class VertexAttribBinding;

/** A program state (may be null) with render state; its parent in the render-state chain is its technique. */
class Pass : public RenderState
{
public:
    /** A pass without program state; autoreleased. */
    static Pass* create(Technique* parent);
    /** A pass holding (retaining) the program state; autoreleased. */
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* programState);

    ~Pass() override;

    GLProgramState* getGLProgramState() const { return m_glProgramState; }
    /** Retains the new state, releases the old one. */
    void setGLProgramState(GLProgramState* programState);

    /** Program name XOR texture name (0xFFFFFFFF without texture) XOR the state block's hash; recomputed while
     *  the state block reports itself dirty, which it always does. */
    uint32_t getHash();

    /** The vertex attribute binding bound before drawing (retained); may be null. */
    VertexAttribBinding* getVertexAttributeBinding() const { return m_vertexAttributeBinding; }
    /** Retains the new binding, releases the old one. */
    void setVertexAttribBinding(VertexAttribBinding* binding);
    /** Binds the vertex attribute binding (when asked and set), the program with the model-view and its uniforms,
     *  then the render state of the material, the technique and this pass. A pass without program state binds
     *  only the render state. */
    void bind(const Mat4& modelView, bool bindAttributes = true);
    /** Resets the GL state the binding changed to the defaults, then unbinds the vertex attribute binding. */
    void unbind();

    /** A copy with the same render state, a clone of the program state and the same vertex attribute binding,
     *  under the same parent; autoreleased. */
    Pass* clone() const;

protected:
    Pass() = default;
    bool init(Technique* parent, GLProgramState* programState);

private:
    GLProgramState* m_glProgramState = nullptr;
    VertexAttribBinding* m_vertexAttributeBinding = nullptr;
};

} // namespace gx
