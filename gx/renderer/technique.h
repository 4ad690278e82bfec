#pragma once
// gx::Technique: a named, ordered set of passes within a material.

#include "gx/renderer/render_state.h"
#include "gx/base/vector.h"

#include <cstdint>
#include <string>

namespace gx {

class GLProgramState;
class Material;
class Pass;

/** Passes drawn in order; its parent in the render-state chain is its material. */
class Technique : public RenderState
{
public:
    /** An empty technique under the material; autoreleased. */
    static Technique* create(Material* parent);
    /** A technique with one pass holding the program state; autoreleased. */
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);

    /** Lets go of the passes; those still under this technique lose their parent. */
    ~Technique() override;

    /** Appends and retains the pass; its parent is left as it is. */
    void addPass(Pass* pass);
    /** The pass at the index; null out of range. */
    Pass* getPassByIndex(int64_t index) const;
    int64_t getPassCount() const { return static_cast<int64_t>(m_passes.size()); }
    const Vector<Pass*>& getPasses() const { return m_passes; }

    void setName(const std::string& name) { m_name = name; }

    /** A copy with the same name and render state, whose passes are clones under the copy; autoreleased. */
    Technique* clone() const;

protected:
    Technique() = default;
    bool init(Material* parent);

private:
    Vector<Pass*> m_passes;
};

} // namespace gx
