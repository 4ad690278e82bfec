#pragma once
// gx::Primitive: vertex data, an optional index buffer and a GL primitive type with the range to draw.

#include "gx/base/ref.h"

namespace gx {

class IndexBuffer;
class VertexData;

/** What a primitive command draws: indexed when it has an index buffer, otherwise straight from the vertices. */
class Primitive : public Ref
{
public:
    /** Retains the vertex data and the index buffer (which may be null); null without vertex data. Autoreleased. */
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    ~Primitive() override;

    /** First vertex, or first index with an index buffer. */
    int getStart() const { return m_start; }
    void setStart(int start) { m_start = start; }
    /** Number of vertices or indices drawn. */
    int getCount() const { return m_count; }
    void setCount(int count) { m_count = count; }
    /** The GL primitive type (GL_TRIANGLES, …). */
    int getType() const { return m_type; }

    VertexData* getVertexData() const { return m_verts; }
    IndexBuffer* getIndexData() const { return m_indices; }

    /** Sets up the vertex streams and issues the draw call; nothing without vertex data, or when the range does
     *  not fit the index buffer. */
    virtual void draw();

protected:
    Primitive();
    bool init(VertexData* verts, IndexBuffer* indices, int type);

    VertexData* m_verts = nullptr;
    IndexBuffer* m_indices = nullptr;
    int m_start = 0;
    int m_count = 0;
    int m_type = 0;
};

} // namespace gx
