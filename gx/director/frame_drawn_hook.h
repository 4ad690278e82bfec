#pragma once
// A call the director makes in every frame it draws, for a client that reads the frames back.

#include <functional>

namespace gx {

/** Called by the director's draw after the frame's draws are rendered, before the buffers swap; null: none. Unlike
 *  the "director_after_draw" event it is not held back while the event dispatcher is paused (a transition). */
void setFrameDrawnHook(std::function<void()> hook);

} // namespace gx
