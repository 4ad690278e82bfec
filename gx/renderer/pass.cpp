/*
 * Couples a program state and an optional vertex attribute binding with render state for one draw.
 * Both objects are retained by their setters and released in the destructor. A draw goes between
 * bind() and unbind(), and getHash() condenses program, texture and state into one number.
 */
#include "gx/renderer/pass.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/technique.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_attrib_binding.h"
#include "gx/base/create_ref.h"
#include "gx/base/math/mat4.h"

#include <new>

namespace gx {

Pass* Pass::create(Technique* parent)
{
    return detail::finishCreate(new (std::nothrow) Pass(), &Pass::init, parent, nullptr);
}

Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* programState)
{
    return detail::finishCreate(new (std::nothrow) Pass(), &Pass::init, parent, programState);
}

bool Pass::init(Technique* parent, GLProgramState* programState)
{
    if (!m_state)
        return false;
    setParent(parent);
    // A null program state is fine: the field starts null, so the setter returns at once.
    setGLProgramState(programState);
    return true;
}

Pass::~Pass()
{
    if (m_glProgramState)
        m_glProgramState->release();
    if (m_vertexAttributeBinding)
        m_vertexAttributeBinding->release();
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding)
{
    if (binding == m_vertexAttributeBinding)
        return;
    // The new object is retained before the old one is released, in case the old one holds the
    // last reference to it. The hash does not cover the binding, so it is not marked dirty.
    if (binding)
        binding->retain();
    if (m_vertexAttributeBinding)
        m_vertexAttributeBinding->release();
    m_vertexAttributeBinding = binding;
}

void Pass::setGLProgramState(GLProgramState* programState)
{
    if (programState == m_glProgramState)
        return;
    if (programState)
        programState->retain();
    if (m_glProgramState)
        m_glProgramState->release();
    m_glProgramState = programState;
    m_hashDirty = true;
}

uint32_t Pass::getHash()
{
    if (m_hashDirty || m_state->isDirty()) {
        const uint32_t program =
            m_glProgramState && m_glProgramState->getGLProgram() ? m_glProgramState->getGLProgram()->getProgram() : 0;
        const uint32_t texture = m_texture ? m_texture->getName() : 0xFFFFFFFFu;
        // Program 5, texture 3 and state hash 0 give 6; without a texture the same pass gives
        // 0xFFFFFFFA.
        m_hash = program ^ texture ^ m_state->getHash();
        m_hashDirty = false;
    }
    return m_hash;
}

void Pass::bind(const Mat4& modelView, bool bindAttributes)
{
    if (bindAttributes && m_vertexAttributeBinding)
        m_vertexAttributeBinding->bind();
    if (m_glProgramState) {
        m_glProgramState->applyGLProgram(modelView);
        m_glProgramState->applyUniforms();
    }
    RenderState::bind(this);
}

void Pass::unbind()
{
    StateBlock::restore(0);
    if (m_vertexAttributeBinding)
        m_vertexAttributeBinding->unbind();
}

Pass* Pass::clone() const
{
    auto* pass = new (std::nothrow) Pass();
    if (!pass)
        return nullptr;
    if (!pass->m_state) {
        // Both pointers are still null here, so the destructor releases nothing.
        delete pass;
        return nullptr;
    }
    RenderState::cloneInto(pass);
    // The program state is cloned while the attribute binding below is shared and gains a
    // reference.
    if (m_glProgramState)
        pass->setGLProgramState(m_glProgramState->clone());
    pass->setVertexAttribBinding(m_vertexAttributeBinding);
    pass->autorelease();
    return pass;
}

} // namespace gx
