/*
 * Creates, fills and deletes the GL buffer objects behind vertex and index buffers. Both classes
 * go through the same helpers: init allocates fixed storage, updates are clamped in elements and
 * then uploaded in bytes, and the destructor deletes the name. Each helper that binds a target
 * leaves it bound to 0, so callers must bind their own buffer again before drawing.
 */
#include "gx/renderer/vertex_index_buffer.h"

#include "gx/renderer/gl.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"

#include <new>

namespace gx {

namespace {

// Clamps an update to the buffer: a negative begin writes at 0 and the count stops at the capacity. A begin at or
// past the capacity leaves nothing to write, and would hand GL a negative size.
bool clampUpdate(const char* function, const void* data, int capacity, int& count, int& begin)
{
    if (!data || count < 1)
        return false;
    // Only the position moves, not the count: begin -5 with count 10 writes all ten elements, from
    // the first one in data, at 0 to 9.
    if (begin < 0)
        begin = 0;
    if (begin >= capacity) {
        log("%s: begin %d is at or past the capacity %d", function, begin, capacity);
        return false;
    }
    // With capacity 100, begin 90 and count 20, the count becomes 10. The sum is taken in 64 bits
    // because begin + count could overflow an int.
    if (static_cast<int64_t>(begin) + count > capacity)
        count = capacity - begin;
    return true;
}

void deleteBuffer(uint32_t& name)
{
    // A name the current context does not know as a buffer is not deleted, just forgotten by the
    // reset below.
    if (name != 0 && glIsBuffer(name))
        glDeleteBuffers(1, &name);
    name = 0;
}

// Generates a buffer on the target and allocates bytes without data.
uint32_t allocateBuffer(GLenum target, int64_t bytes, GLenum usage)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, usage);
    glBindBuffer(target, 0);
    return name;
}

void upload(GLenum target, uint32_t name, int64_t offset, int64_t bytes, const void* data)
{
    // The element array binding is part of the bound vertex array object's state, so an index
    // upload also changes that object's binding.
    glBindBuffer(target, name);
    glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    glBindBuffer(target, 0);
}

} // namespace

// ---- VertexBuffer

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexCapacity, uint32_t usage)
{
    return detail::finishCreate(new (std::nothrow) VertexBuffer(), &VertexBuffer::init, sizePerVertex,
                                vertexCapacity, usage);
}

bool VertexBuffer::init(int sizePerVertex, int vertexCapacity, uint32_t usage)
{
    // Rejected before any GL call, so m_vbo stays 0 and deleteBuffer has nothing to delete.
    if (sizePerVertex < 1 || vertexCapacity < 1)
        return false;
    m_sizePerVertex = sizePerVertex;
    m_vertexNumber = vertexCapacity;
    m_usage = usage;
    m_vbo = allocateBuffer(GL_ARRAY_BUFFER, static_cast<int64_t>(sizePerVertex) * vertexCapacity, usage);
    return true;
}

VertexBuffer::~VertexBuffer()
{
    deleteBuffer(m_vbo);
}

bool VertexBuffer::updateVertices(const void* vertices, int count, int begin)
{
    if (!clampUpdate("VertexBuffer::updateVertices", vertices, m_vertexNumber, count, begin))
        return false;
    // Elements become bytes here: begin 10 with 24-byte vertices starts at byte 240.
    upload(GL_ARRAY_BUFFER, m_vbo, static_cast<int64_t>(begin) * m_sizePerVertex,
           static_cast<int64_t>(count) * m_sizePerVertex, vertices);
    return true;
}

// ---- IndexBuffer

IndexBuffer* IndexBuffer::create(IndexType type, int indexCapacity, uint32_t usage)
{
    return detail::finishCreate(new (std::nothrow) IndexBuffer(), &IndexBuffer::init, type, indexCapacity, usage);
}

bool IndexBuffer::init(IndexType type, int indexCapacity, uint32_t usage)
{
    if (indexCapacity < 1)
        return false;
    // Must be set before the allocation, since getSizePerIndex reads it: 100 indices take 200
    // bytes at 16 bits and 400 at 32.
    m_type = type;
    m_indexNumber = indexCapacity;
    m_usage = usage;
    m_vbo = allocateBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<int64_t>(getSizePerIndex()) * indexCapacity, usage);
    return true;
}

IndexBuffer::~IndexBuffer()
{
    deleteBuffer(m_vbo);
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin)
{
    if (!clampUpdate("IndexBuffer::updateIndices", indices, m_indexNumber, count, begin))
        return false;
    upload(GL_ELEMENT_ARRAY_BUFFER, m_vbo, static_cast<int64_t>(begin) * getSizePerIndex(),
           static_cast<int64_t>(count) * getSizePerIndex(), indices);
    return true;
}

} // namespace gx
