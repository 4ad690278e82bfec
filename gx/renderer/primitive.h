#pragma once
// gx::Primitive: vertex data, an optional index buffer and a GL primitive type with the range to draw.

#include "gx/runtime/base/ref.h"

namespace gx {

/** What primitive commands call of a primitive; its buffers are filled in with the GPU buffers. */
class Primitive : public Ref
{
public:
    ~Primitive() override;

    /** Number of vertices or indices drawn. */
    int getCount() const { return m_count; }
    void setCount(int count) { m_count = count; }

    /** Issues the draw call. */
    virtual void draw();

protected:
    Primitive();

    int m_count = 0;
};

} // namespace gx
