/*
 * Keeps a map from attribute location to vertex buffer and replays it into GL before a draw.
 * setStream fills the map; use walks it once to build the enabled mask and again to set the
 * pointers. Each entry owns one reference on its buffer, given back on replacement or destruction.
 */
#include "gx/renderer/vertex_data.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/vertex_index_buffer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"

#include <cstdint>
#include <new>

namespace gx {

VertexData* VertexData::create()
{
    return detail::finishCreate(new (std::nothrow) VertexData(), &VertexData::init);
}

VertexData::~VertexData()
{
    for (auto& entry : m_streams)
        entry.second.buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamFormat& format)
{
    if (!buffer)
        return false;
    // The semantic is an attribute location and a bit of the enabled mask.
    if (format.semantic < 0 || format.semantic > kMaxSemantic) {
        log("VertexData::setStream: semantic %d is outside 0 to %d", format.semantic, kMaxSemantic);
        return false;
    }
    // Creates the entry when absent, so it comes after the checks: a rejected call leaves no entry
    // with a null buffer for use or the destructor to dereference.
    Stream& stream = m_streams[format.semantic];
    // Retaining before releasing keeps the buffer alive when the same one is set again.
    buffer->retain();
    if (stream.buffer)
        stream.buffer->release();
    stream.buffer = buffer;
    stream.format = format;
    return true;
}

void VertexData::use()
{
    uint32_t flags = 0;
    // Semantics 0 and 2 give 1 | 4 = 5.
    for (const auto& entry : m_streams)
        flags |= 1u << entry.first;
    GL::enableVertexAttribs(flags);

    bool anyBound = false;
    uint32_t lastVBO = 0;
    for (const auto& entry : m_streams) {
        const VertexStreamFormat& format = entry.second.format;
        VertexBuffer* buffer = entry.second.buffer;
        // glVertexAttribPointer records the buffer bound at the time of the call, so the binding
        // must be right first. Streams on buffers A, A, B bind twice, but A, B, A bind three
        // times. anyBound forces the first bind even if that buffer's name is 0.
        if (!anyBound || buffer->getVBO() != lastVBO) {
            lastVBO = buffer->getVBO();
            anyBound = true;
            glBindBuffer(GL_ARRAY_BUFFER, lastVBO);
        }
        glVertexAttribPointer(static_cast<GLuint>(format.semantic), format.size, format.type,
                              format.normalize ? GL_TRUE : GL_FALSE, buffer->getSizePerVertex(),
                              reinterpret_cast<const void*>(static_cast<intptr_t>(format.offset)));
    }
}

} // namespace gx
