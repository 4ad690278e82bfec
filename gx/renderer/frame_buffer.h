#pragma once
// gx::experimental::FrameBuffer: a GL frame-buffer object that a camera renders into.

#include "gx/runtime/base/ref.h"

#include <cstdint>

namespace gx::experimental {

/** A GL frame-buffer name with a one-byte id (it orders the cameras that render into it) and a size in pixels.
 *  Render targets, clear values and the registry of frame buffers cleared every frame join with render textures. */
class FrameBuffer : public Ref
{
public:
    /** A new GL frame buffer of the given id and size; autoreleased, or null when GL gives no name. */
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);

    ~FrameBuffer() override;

    bool init(uint8_t fid, unsigned int width, unsigned int height);

    /** The GL name. */
    uint32_t getFBO() const { return m_fbo; }
    /** The id cameras sort by: lower ids render first. */
    uint8_t getFID() const { return m_fid; }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }

    /** Records the bound frame buffer, then binds this one. Applies do not nest: restore goes back to the binding
     *  found by the latest apply. */
    void apply();
    /** Binds the frame buffer recorded by the latest apply. */
    void restore();
    /** The names cameras call; the same as apply and restore. */
    void applyFBO() { apply(); }
    void restoreFBO() { restore(); }

protected:
    FrameBuffer() = default;

private:
    uint32_t m_fbo = 0;
    int32_t m_previousFBO = 0;
    uint8_t m_fid = 0;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
};

} // namespace gx::experimental
