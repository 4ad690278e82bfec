#pragma once
// gx::VertexBuffer and gx::IndexBuffer: one GL buffer object each, sized once and updated in place.

#include "gx/base/ref.h"

#include <cstdint>

namespace gx {

/** A GL array buffer of vertexCapacity vertices of sizePerVertex bytes; owns the GL name. */
class VertexBuffer : public Ref
{
public:
    /** Allocates the buffer without data with the GL usage hint; null when either number is below 1. Autoreleased. */
    static VertexBuffer* create(int sizePerVertex, int vertexCapacity, uint32_t usage);

    ~VertexBuffer() override;

    /**
     * Uploads count vertices at vertex index begin. A negative begin writes at 0; a range past the capacity is cut
     * at the capacity. False for null data, a count below 1 or a begin at or past the capacity.
     */
    bool updateVertices(const void* vertices, int count, int begin);

    int getSizePerVertex() const { return m_sizePerVertex; }
    int getVertexNumber() const { return m_vertexNumber; }
    uint32_t getVBO() const { return m_vbo; }

protected:
    VertexBuffer() = default;
    bool init(int sizePerVertex, int vertexCapacity, uint32_t usage);

private:
    uint32_t m_vbo = 0;
    int m_sizePerVertex = 0;
    int m_vertexNumber = 0;
    uint32_t m_usage = 0;
};

/** A GL element array buffer of 16-bit or 32-bit indices; owns the GL name. */
class IndexBuffer : public Ref
{
public:
    /** The width of one index. */
    enum class IndexType : int32_t
    {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    /** Allocates the buffer without data; null when the capacity is below 1. Autoreleased. */
    static IndexBuffer* create(IndexType type, int indexCapacity, uint32_t usage);

    ~IndexBuffer() override;

    /** The same rules as VertexBuffer::updateVertices, counted in indices. */
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return m_type; }
    /** 2 bytes for 16-bit indices, 4 otherwise. */
    int getSizePerIndex() const { return m_type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return m_indexNumber; }
    uint32_t getVBO() const { return m_vbo; }

protected:
    IndexBuffer() = default;
    bool init(IndexType type, int indexCapacity, uint32_t usage);

private:
    uint32_t m_vbo = 0;
    IndexType m_type = IndexType::INDEX_TYPE_SHORT_16;
    int m_indexNumber = 0;
    uint32_t m_usage = 0;
};

} // namespace gx
