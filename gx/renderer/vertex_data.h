#pragma once
// gx::VertexData: vertex attributes (by semantic) mapped to vertex buffers and their stream formats.

#include "gx/base/ref.h"

#include <cstdint>
#include <map>

namespace gx {

class VertexBuffer;

/** Where one attribute sits in a vertex: GL attribute index (semantic), component type and count, byte offset. */
struct VertexStreamFormat
{
    bool normalize = false;
    int32_t offset = 0;
    int32_t semantic = 0;
    uint32_t type = 0;
    int32_t size = 0;
};
static_assert(sizeof(VertexStreamFormat) == 20, "VertexStreamFormat layout");

/** The streams of a primitive, kept in ascending semantic; each retains its vertex buffer. */
class VertexData : public Ref
{
public:
    /** Highest semantic a stream may have: the GL state cache tracks 16 attribute locations. */
    static constexpr int32_t kMaxSemantic = 15;

    /** An empty set of streams; autoreleased. */
    static VertexData* create();

    ~VertexData() override;

    /** Sets the stream of the format's semantic, replacing the buffer and format held for it. False for a null
     *  buffer or a semantic outside 0 to kMaxSemantic. */
    bool setStream(VertexBuffer* buffer, const VertexStreamFormat& format);

    /** Number of streams. */
    int getVertexStreamCount() const { return static_cast<int>(m_streams.size()); }

    /** Enables exactly the streams' attributes and points each at its buffer, binding a buffer shared by
     *  consecutive streams once. */
    void use();

protected:
    VertexData() = default;
    bool init() { return true; }

private:
    struct Stream
    {
        VertexBuffer* buffer = nullptr;
        VertexStreamFormat format;
    };
    std::map<int32_t, Stream> m_streams;
};

} // namespace gx
