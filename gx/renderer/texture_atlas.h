#pragma once
// gx::TextureAtlas: quads of one texture kept in GL buffers and drawn with one call.

#include "gx/base/ref.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace gx {

class Renderer;
class Texture2D;
struct V3F_C4B_T2F_Quad;

/**
 * An array of textured quads over one texture, mirrored in a GL vertex buffer with a fixed index buffer; any run of
 * consecutive quads is one indexed draw. Edits are memory moves in the client array; the used part is uploaded
 * again before the next draw whenever something changed.
 *
 * Quad i owns indices 6i..6i+5 (4i, 4i+1, 4i+2, 4i+3, 4i+2, 4i+1), so vertices 0 and 3 of a quad are opposite
 * corners. Indices are 16-bit: at most kMaxCapacity quads. Every edit checks its indices and refuses (with a log
 * line) whatever would reach outside the arrays.
 */
class TextureAtlas : public Ref
{
public:
    /** Quads a 16-bit index can reach (65536 vertices). */
    static constexpr ssize_t kMaxCapacity = 16384;

    /** An empty atlas; call initWithTexture. */
    TextureAtlas();
    ~TextureAtlas() override;

    /** initWithTexture on a new atlas, autoreleased; null when it fails. */
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    /**
     * Room for capacity quads (0 to kMaxCapacity) and the GL buffers. The buffer mode (vertex array object with a
     * mapped upload, or client-side attribute pointers) is fixed here.
     */
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return m_totalQuads; }
    ssize_t getCapacity() const { return m_capacity; }
    /** The texture every quad samples (retained). */
    Texture2D* getTexture() const { return m_texture; }
    /** Retains the new texture and releases the previous one. */
    void setTexture(Texture2D* texture);
    /** The quad array (capacity entries); the atlas counts as changed, since the caller may write through it. */
    V3F_C4B_T2F_Quad* getQuads();
    /** Whether the quads changed since the last upload. */
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    /** Whether draws go through a vertex array object and a mapped buffer. */
    bool isUsingVAO() const { return m_useVAO; }

    /** Copies the quad into slot index (below the capacity); the total grows to index + 1 when it was smaller. */
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    /** One more quad (the atlas must not be full) at index (below the capacity); later quads move up one slot. */
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    /** Removes the quad at index (below the total); later quads move down one slot. */
    void removeQuadAtIndex(ssize_t index);
    /** Removes amount quads from index; the run must lie within the total. */
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    /** Total 0; the quads and the changed flag stay. */
    void removeAllQuads();
    /** Counts amount more quads in use (within the capacity); the caller fills them. */
    bool increaseTotalQuadsWith(ssize_t amount);
    /** Moves the run of amount quads at oldIndex so that it starts at newIndex, the quads between shifting over. */
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    /** Moves every quad from index to the end of the total so that they start at newIndex (within the capacity);
     *  the total stays. */
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    /** Sets amount quads from index (within the capacity) to the all-zero quad; the total stays. */
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);
    /** New room (0 to kMaxCapacity); the total is cut to it. False, with an empty atlas, when memory runs out. */
    bool resizeCapacity(ssize_t newCapacity);

    /** Draws every quad in use. */
    virtual void drawQuads();
    /** Draws number quads from start (the run must lie within the capacity) with the caller's program. */
    void drawNumberOfQuads(ssize_t number, ssize_t start = 0);

    /** "<TextureAtlas | totalQuads = %d>". */
    virtual std::string getDescription() const;

private:
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    void setupIndices();
    void setupVBOandVAO();
    void refreshBuffers();
    /** Frees the arrays; the quads when the turn ends (a queued command reads them). */
    void releaseArrays();

    uint16_t* m_indices = nullptr;
    uint32_t m_vao = 0;
    uint32_t m_buffersVBO[2] = {0, 0};
    bool m_dirty = false;
    bool m_useVAO = false;
    ssize_t m_totalQuads = 0;
    ssize_t m_capacity = 0;
    Texture2D* m_texture = nullptr;
    V3F_C4B_T2F_Quad* m_quads = nullptr;
};

} // namespace gx
