/*
 * Forwards the clear, sparing callers the frame buffer header.
 */
#include "gx/renderer/offscreen_frame_buffers.h"

#include "gx/renderer/frame_buffer.h"

namespace gx {

void clearOffscreenFrameBuffers()
{
    experimental::FrameBuffer::clearAll();
}

} // namespace gx
