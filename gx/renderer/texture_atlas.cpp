/*
 * Keeps a growable array of textured quads in client memory, mirrors it into a GL vertex buffer
 * and draws runs of it with one texture in a single indexed call. Edits work on the client array
 * and its quad count; a dirty flag tells the next draw to upload the counted quads first. Indices
 * follow a fixed pattern, so they are rewritten and uploaded at set-up and after a change of
 * capacity, not on edits. Initialisation picks one of two draw paths, a vertex array object with
 * mapped uploads or plain buffers with attribute pointers set per draw. Ranges are checked before
 * memory is touched, and a refused call logs and leaves the quads as they were.
 */
#include "gx/renderer/texture_atlas.h"

#include "gx/base/turn.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Two triangles of three 16-bit indices each, so 12 bytes per quad.
constexpr size_t kQuadIndexBytes = 6 * sizeof(uint16_t);

// Logs every pending GL error, one line each; true when there was one.
bool logGLErrors(int line)
{
    // GL can hold several error flags and returns one per glGetError call, so the loop runs until
    // none is left. Errors raised earlier by other GL code are picked up here too and make the
    // result true. The line is a parameter because __LINE__ in this body would name the helper
    // instead of the caller.
    bool any = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        gx::log("OpenGL error 0x%04X in %s %s %d\n", error, __FILE__, "drawNumberOfQuads", line);
        any = true;
    }
    return any;
}

// Position, colour (normalised bytes) and texture coordinates of the bound quad buffer.
void setQuadVertexPointers()
{
    // With a buffer bound to GL_ARRAY_BUFFER the last argument of each call is a byte offset into
    // it, not an address. GL records the buffer bound at the time of the call, so the quad buffer
    // must be bound before this runs.
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// The renderer's buffer mode also rules atlases, so one switch puts every batched draw on client buffers.
bool mappedVAOSupported()
{
    // A missing renderer does not veto the mapped path. The answer is stored in m_useVAO at
    // initialisation, so a later change of the renderer's mode leaves existing atlases on the path
    // they started with.
    const Configuration* configuration = Configuration::getInstance();
    const Renderer* renderer = Director::getInstance()->getRenderer();
    return configuration->supportsShareableVAO() && configuration->supportsMapBuffer() &&
           !(renderer && renderer->isForcingClientBuffers());
}

// Counts six vertices per quad, the number of indices drawn, although a quad stores four: 10 quads
// add 60.
void countDraw(ssize_t quads)
{
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<size_t>(quads) * 6);
    }
}

// Whether [index, index + amount) lies within [0, limit).
bool runWithin(ssize_t index, ssize_t amount, ssize_t limit)
{
    // Compares the amount with limit - index instead of adding index and amount, which could
    // overflow for huge arguments. With limit 10, index 8 and amount 3 the test is 3 <= 2 and
    // fails; index 10 with amount 0 passes as an empty run at the end.
    return index >= 0 && amount >= 0 && index <= limit && amount <= limit - index;
}

} // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas()
{
    // Replaced atlases are held until the flush: no queued command reads the quads of one that goes.
    releaseArrays();
    if (m_buffersVBO[0] != 0 || m_buffersVBO[1] != 0)
        glDeleteBuffers(2, m_buffersVBO);
    if (m_vao != 0) {
        glext::deleteVertexArraysOES(1, &m_vao);
        GL::bindVAO(0);
    }
    detail::releaseAndClear(m_texture);
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    // The nothrow form yields null when memory runs out, so finishCreate can be handed a null
    // atlas.
    return detail::finishCreate(new (std::nothrow) TextureAtlas(), &TextureAtlas::initWithTexture, texture,
                                capacity);
}

void TextureAtlas::releaseArrays()
{
    // The quads are handed to freeAfterTurn because queued draw commands may still read them. The
    // indices can go at once, since glBufferData has already copied them for GL. Clearing both
    // pointers prevents a second free and, after a failed initialisation, lets initWithTexture be
    // tried again.
    freeAfterTurn(m_quads, std::free);
    std::free(m_indices);
    m_quads = nullptr;
    m_indices = nullptr;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    // A second init would leak the buffers of the first.
    if (m_buffersVBO[0] != 0 || m_quads) {
        log("TextureAtlas::initWithTexture: the atlas is already initialised");
        return false;
    }
    if (capacity < 0 || capacity > kMaxCapacity) {
        log("TextureAtlas::initWithTexture: capacity %zd refused (0 to %zd)", capacity, kMaxCapacity);
        return false;
    }
    m_totalQuads = 0;
    m_capacity = capacity;
    detail::setRetained(m_texture, texture);

    // Zeroed memory makes every slot an empty quad until it is written. For capacity 0 calloc may
    // return null without having failed, which is why the check below also asks for a capacity
    // above zero.
    m_quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(capacity), kQuadBytes));
    m_indices = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(capacity), kQuadIndexBytes));
    if ((!m_quads || !m_indices) && capacity > 0) {
        log("TextureAtlas::initWithTexture: no memory for %zd quads", capacity);
        releaseArrays();
        m_capacity = 0;
        detail::releaseAndClear(m_texture);
        return false;
    }
    // The index pattern must be in place before either branch below, as both upload m_indices, and
    // m_capacity must be set before it because it bounds the loop.
    setupIndices();
    m_useVAO = mappedVAOSupported();
    if (m_useVAO)
        setupVBOandVAO();
    else {
        glGenBuffers(2, m_buffersVBO);
        refreshBuffers();
    }
    m_dirty = true;
    return true;
}

void TextureAtlas::setupIndices()
{
    // Each quad has four vertices of its own, and its two triangles share the vertices at offsets
    // 1 and 2. Quad 1 gets the indices 4, 5, 6 and 7, 6, 5. Quad 16383 ends at vertex 65535, the
    // largest a 16-bit index can hold, so a higher quad number would wrap to the first vertices.
    for (ssize_t i = 0; i < m_capacity; ++i) {
        const auto base = static_cast<uint16_t>(i * 4);
        uint16_t* index = m_indices + i * 6;
        index[0] = base;
        index[1] = static_cast<uint16_t>(base + 1);
        index[2] = static_cast<uint16_t>(base + 2);
        index[3] = static_cast<uint16_t>(base + 3);
        index[4] = static_cast<uint16_t>(base + 2);
        index[5] = static_cast<uint16_t>(base + 1);
    }
}

void TextureAtlas::setupVBOandVAO()
{
    // Records the attribute switches, the attribute pointers and the element buffer in the vertex
    // array object, so that a draw on this path needs just to bind it.
    glext::genVertexArraysOES(1, &m_vao);
    GL::bindVAO(m_vao);
    glGenBuffers(2, m_buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(m_capacity)), m_quads,
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    setQuadVertexPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * static_cast<size_t>(m_capacity)),
                 m_indices, GL_STATIC_DRAW);
    // The element binding belongs to the vertex array object: unbind that first, then the buffers.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::refreshBuffers()
{
    // The element buffer binding is part of the bound vertex array object. Without this line the
    // final unbind below could strip the index buffer from whichever object was bound. The buffers
    // keep their names while their stores are replaced, so the pointers recorded in m_vao still
    // hold after a resize.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(m_capacity)), m_quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * static_cast<size_t>(m_capacity)),
                 m_indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    detail::setRetained(m_texture, texture);
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    // The caller may write through the pointer, so the quads count as changed from here on. A draw
    // clears the flag, so fetch the pointer again for later writes; resizeCapacity also replaces
    // the block it points to.
    m_dirty = true;
    return m_quads;
}

// ---- Section: edits

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (!quad || index < 0 || index >= m_capacity) {
        log("TextureAtlas::updateQuad: index %zd refused (capacity %zd)", index, m_capacity);
        return;
    }
    // Writing past the current count raises it to include the index. With 2 quads, an update at
    // index 5 makes the count 6, and slots 2 to 4 are then drawn with whatever they hold.
    m_totalQuads = index + 1 > m_totalQuads ? index + 1 : m_totalQuads;
    m_quads[index] = *quad;
    m_dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (!quad || index < 0 || index >= m_capacity || m_totalQuads >= m_capacity) {
        log("TextureAtlas::insertQuad: index %zd refused (total %zd, capacity %zd)", index, m_totalQuads,
            m_capacity);
        return;
    }
    ++m_totalQuads;
    // The quads from index on move up by one slot. With 5 quads and index 2 the count becomes 6,
    // remaining is 3, and quads 2 to 4 move to 3 to 5. Inserting at the old count moves nothing
    // and appends. The ranges overlap, hence memmove.
    const ssize_t remaining = m_totalQuads - 1 - index;
    if (remaining > 0)
        std::memmove(m_quads + index + 1, m_quads + index, kQuadBytes * static_cast<size_t>(remaining));
    m_quads[index] = *quad;
    m_dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    removeQuadsAtIndex(index, 1);
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount)
{
    if (!runWithin(index, amount, m_totalQuads)) {
        log("TextureAtlas::removeQuadsAtIndex: %zd quads at %zd refused (total %zd)", amount, index, m_totalQuads);
        return;
    }
    // Closes the gap with the quads behind the run. With 10 quads, removing 3 at index 2 leaves 5
    // behind it, so quads 5 to 9 move to 2 to 6. The slots past the new count keep their old
    // contents.
    const ssize_t remaining = m_totalQuads - index - amount;
    m_totalQuads -= amount;
    if (remaining > 0)
        std::memmove(m_quads + index, m_quads + index + amount, kQuadBytes * static_cast<size_t>(remaining));
    m_dirty = true;
}

void TextureAtlas::removeAllQuads()
{
    // Just the count drops; the array, its capacity and the GL buffers stay for reuse.
    m_totalQuads = 0;
}

bool TextureAtlas::increaseTotalQuadsWith(ssize_t amount)
{
    if (!runWithin(m_totalQuads, amount, m_capacity)) {
        log("TextureAtlas::increaseTotalQuadsWith: %zd more quads refused (total %zd, capacity %zd)", amount,
            m_totalQuads, m_capacity);
        return false;
    }
    // Adds slots to the count without writing them; they show what the array already holds there.
    m_totalQuads += amount;
    return true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex)
{
    if (!runWithin(oldIndex, amount, m_totalQuads) || !runWithin(newIndex, amount, m_totalQuads)) {
        log("TextureAtlas::moveQuadsFromIndex: %zd quads from %zd to %zd refused (total %zd)", amount, oldIndex,
            newIndex, m_totalQuads);
        return;
    }
    // newIndex is where the run starts once the move is done, so newIndex + amount may not pass
    // the count.
    if (oldIndex == newIndex || amount == 0)
        return;
    const size_t runBytes = kQuadBytes * static_cast<size_t>(amount);
    void* saved = MemoryPool::allocate(runBytes);
    if (!saved) {
        log("TextureAtlas::moveQuadsFromIndex: no memory for %zd quads", amount);
        return;
    }
    // The run is set aside because the quads between the two positions slide over its place.
    // Moving 2 quads from 1 to 4 in A B C D E F saves B C, shifts D E F down to slot 1 and gives A
    // D E F B C. Moving 2 from 4 to 1 saves E F, shifts B C D up to slot 3 and gives A E F B C D.
    std::memcpy(saved, m_quads + oldIndex, runBytes);
    if (newIndex > oldIndex) {
        std::memmove(m_quads + oldIndex, m_quads + oldIndex + amount,
                     kQuadBytes * static_cast<size_t>(newIndex - oldIndex));
    } else {
        std::memmove(m_quads + newIndex + amount, m_quads + newIndex,
                     kQuadBytes * static_cast<size_t>(oldIndex - newIndex));
    }
    std::memcpy(m_quads + newIndex, saved, runBytes);
    MemoryPool::free(saved);
    m_dirty = true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex)
{
    // Moves the whole tail from index to the last counted quad. The target is checked against the
    // capacity, not the count, since opening a gap pushes the tail past the count. With 5 quads,
    // capacity 10 and index 2, the tail has 3 quads and newIndex may be at most 7. The count
    // itself does not change.
    if (index < 0 || index > m_totalQuads || !runWithin(newIndex, m_totalQuads - index, m_capacity)) {
        log("TextureAtlas::moveQuadsFromIndex: quads from %zd to %zd refused (total %zd, capacity %zd)", index,
            newIndex, m_totalQuads, m_capacity);
        return;
    }
    if (index == newIndex)
        return;
    std::memmove(m_quads + newIndex, m_quads + index, kQuadBytes * static_cast<size_t>(m_totalQuads - index));
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount)
{
    if (!runWithin(index, amount, m_capacity)) {
        log("TextureAtlas::fillWithEmptyQuadsFromIndex: %zd quads at %zd refused (capacity %zd)", amount, index,
            m_capacity);
        return;
    }
    // A zeroed quad has all its corners at one point, so its triangles cover no pixels. The range
    // may reach past the count, which stays as it is.
    std::memset(static_cast<void*>(m_quads + index), 0, kQuadBytes * static_cast<size_t>(amount));
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity)
{
    if (newCapacity < 0 || newCapacity > kMaxCapacity) {
        log("TextureAtlas::resizeCapacity: capacity %zd refused (0 to %zd)", newCapacity, kMaxCapacity);
        return false;
    }
    if (newCapacity == m_capacity)
        return true;
    const ssize_t oldCapacity = m_capacity;
    const size_t count = static_cast<size_t>(newCapacity);
    // A new block, not a realloc: a queued quad command of the atlas's node reads the old quads until the flush.
    // One byte at least, so null always means failure.
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(count ? kQuadBytes * count : 1));
    if (quads) {
        if (m_quads)
            std::memcpy(static_cast<void*>(quads), m_quads,
                        kQuadBytes * static_cast<size_t>(std::min(oldCapacity, newCapacity)));
        freeAfterTurn(m_quads, std::free);
        m_quads = quads;
    }
    // Indices can be reallocated in place because draws read GL's copy. On failure realloc leaves
    // the old block valid, and m_indices still points to it for releaseArrays below.
    auto* indices = static_cast<uint16_t*>(std::realloc(m_indices, count ? kQuadIndexBytes * count : 1));
    if (indices)
        m_indices = indices;
    // Failure of either allocation empties the atlas: its quads are gone, and with capacity 0
    // later edits and non-empty draws are refused. A later resize to a positive capacity can fill
    // it again.
    if (!quads || !indices) {
        log("TextureAtlas::resizeCapacity: no memory for %zd quads", newCapacity);
        releaseArrays();
        m_capacity = 0;
        m_totalQuads = 0;
        return false;
    }
    // Shrinking drops the quads that no longer fit: 10 quads resized to 6 leave 6.
    m_totalQuads = m_totalQuads < newCapacity ? m_totalQuads : newCapacity;
    m_capacity = newCapacity;
    // malloc leaves the added slots undefined, so they are zeroed into empty quads. Growing from 4
    // to 8 copies slots 0 to 3 and clears 4 to 7.
    if (newCapacity > oldCapacity) {
        std::memset(static_cast<void*>(m_quads + oldCapacity), 0,
                    kQuadBytes * static_cast<size_t>(newCapacity - oldCapacity));
    }
    setupIndices();
    // An atlas that never had buffers (init not called) gets them now.
    if (m_buffersVBO[0] == 0)
        glGenBuffers(2, m_buffersVBO);
    // Must come after the new capacity and indices are set, as it sizes and fills both GL stores
    // from them.
    refreshBuffers();
    m_dirty = true;
    return true;
}

// ---- Section: drawing

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t number, ssize_t start)
{
    // An empty draw returns before the checks, so it logs nothing even for an atlas without
    // buffers.
    if (number == 0)
        return;
    if (!runWithin(start, number, m_capacity) || m_buffersVBO[0] == 0) {
        log("TextureAtlas::drawNumberOfQuads: %zd quads from %zd refused (capacity %zd)", number, start, m_capacity);
        return;
    }
    GL::bindTexture2D(m_texture);
    const auto indexCount = static_cast<GLsizei>(number * 6);
    // With an element buffer bound, glDrawElements takes a byte offset here: start 3 gives 36. The
    // indices there already name the vertices of quad 3, so the vertex pointers need no shift.
    const auto* firstIndex = reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * kQuadIndexBytes);

    if (m_useVAO) {
        if (m_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
            // Orphaning gives a fresh store, so the driver need not wait for draws still reading the old one.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(m_capacity)),
                         nullptr, GL_DYNAMIC_DRAW);
            // Leaving early here or below keeps m_dirty set, so the next draw tries the upload
            // again.
            if (logGLErrors(__LINE__)) {
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                return;
            }
            void* mapped = glext::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (!mapped) {
                logGLErrors(__LINE__);
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                return;
            }
            // Uploads all counted quads, not just the run being drawn, so that later draws of
            // other runs can use the same upload.
            std::memcpy(mapped, m_quads, kQuadBytes * static_cast<size_t>(m_totalQuads));
            glext::unmapBufferOES(GL_ARRAY_BUFFER);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            m_dirty = false;
        }
        GL::bindVAO(m_vao);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        GL::bindVAO(0);
    } else {
        // Attribute pointers below are client state of the default vertex array object.
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
        if (m_dirty) {
            if (logGLErrors(__LINE__)) {
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                return;
            }
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(m_totalQuads)),
                            m_quads);
            m_dirty = false;
        }
        if (logGLErrors(__LINE__)) {
            // The upload above may have failed after the flag was cleared, so it is set again and
            // the next draw repeats the upload.
            m_dirty = true;
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            return;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // These pointers are not kept in an object of the atlas, and other drawing code can change
        // them, so this path sets them before each draw.
        setQuadVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    countDraw(number);
}

std::string TextureAtlas::getDescription() const
{
    // The fixed text and the longest int take 41 characters, so 64 bytes hold the result without
    // truncation.
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(m_totalQuads));
    return text;
}

} // namespace gx
