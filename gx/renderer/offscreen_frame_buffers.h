#pragma once
// The director's per-frame clear of off-screen frame buffers.

namespace gx {

/** Clears every registered frame buffer with its clear values (FrameBuffer::clearAll); the binding stays. */
void clearOffscreenFrameBuffers();

} // namespace gx
