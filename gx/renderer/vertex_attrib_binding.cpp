/*
 * Sets up and tears down vertex attributes along one of two paths, chosen by whether m_handle is
 * non-zero; bind and unbind test the same field, so it must not change between the two calls.
 */
#include "gx/renderer/vertex_attrib_binding.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

VertexAttribBinding* VertexAttribBinding::create()
{
    return detail::finishCreate(new (std::nothrow) VertexAttribBinding(), &VertexAttribBinding::init);
}

VertexAttribBinding::VertexAttribBinding() = default;

VertexAttribBinding::~VertexAttribBinding() = default;

void VertexAttribBinding::bind()
{
    if (m_handle != 0) {
        GL::bindVAO(m_handle);
        return;
    }
    GL::enableVertexAttribs(m_vertexAttribsFlags);
    for (ProgramAttribValue& attribute : m_attributes)
        attribute.apply();
}

void VertexAttribBinding::unbind()
{
    if (m_handle != 0) {
        GL::bindVAO(0);
        return;
    }
    // Clears just the two buffer bindings; the attributes that bind enabled stay enabled.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace gx
