/*
 * Draws a range of vertex data, through an index buffer when there is one. The init function takes
 * the references that the destructor gives back. The range starts as 0 and 0, so draw issues an
 * empty call until setCount is used.
 */
#include "gx/renderer/primitive.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/vertex_data.h"
#include "gx/renderer/vertex_index_buffer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"

#include <cstdint>
#include <new>

namespace gx {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type)
{
    return detail::finishCreate(new (std::nothrow) Primitive(), &Primitive::init, verts, indices, type);
}

Primitive::Primitive() = default;

Primitive::~Primitive()
{
    if (m_verts)
        m_verts->release();
    if (m_indices)
        m_indices->release();
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type)
{
    // Refused before anything is retained, so the destructor then finds only null pointers.
    if (!verts)
        return false;
    m_verts = verts;
    m_verts->retain();
    m_indices = indices;
    if (m_indices)
        m_indices->retain();
    m_type = type;
    return true;
}

void Primitive::draw()
{
    if (!m_verts)
        return;
    // An index range past the buffer would have GL read indices that are not there.
    if (m_start < 0 || m_count < 0 ||
        (m_indices && static_cast<int64_t>(m_start) + m_count > m_indices->getIndexNumber())) {
        log("Primitive::draw: range %d + %d does not fit the data", m_start, m_count);
        return;
    }
    m_verts->use();
    if (m_indices) {
        const bool shortIndices = m_indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices->getVBO());
        // With an element buffer bound, the last argument is a byte offset and not an address:
        // start 6 with two-byte indices gives 12.
        glDrawElements(static_cast<GLenum>(m_type), m_count, shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<intptr_t>(m_start) * m_indices->getSizePerIndex()));
    } else {
        glDrawArrays(static_cast<GLenum>(m_type), m_start, m_count);
    }
    // Later calls that pass client memory would have their pointers read as buffer offsets if
    // these stayed bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace gx
