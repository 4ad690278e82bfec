#pragma once
// gx::VertexAttribBinding: the vertex attribute set-up a pass may bind before it draws.

#include "gx/base/ref.h"

#include <cstdint>
#include <vector>

namespace gx {

class ProgramAttribValue;

/**
 * Binds vertex attributes either through one vertex array object or by enabling a mask of attributes and setting
 * each attribute's pointer. Nothing in the engine builds a filled one yet; a pass holds whatever it is given.
 */
class VertexAttribBinding : public Ref
{
public:
    /** A binding with no vertex array object and no attributes; autoreleased. */
    static VertexAttribBinding* create();

    ~VertexAttribBinding() override;

    /** Binds the vertex array object, or enables the attribute mask and applies every attribute pointer. */
    void bind();
    /** Binds vertex array object 0, or unbinds the array and element buffers. */
    void unbind();

    uint32_t getVertexArrayObject() const { return m_handle; }
    uint32_t getVertexAttribsFlags() const { return m_vertexAttribsFlags; }

protected:
    VertexAttribBinding();
    bool init() { return true; }

    uint32_t m_handle = 0;
    uint32_t m_vertexAttribsFlags = 0;
    std::vector<ProgramAttribValue> m_attributes;
};

} // namespace gx
