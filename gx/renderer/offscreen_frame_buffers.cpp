#include "gx/renderer/offscreen_frame_buffers.h"

#include "gx/renderer/gl.h"

#include <map>
#include <utility>

namespace gx {

namespace {

// Main thread only. Ordered by owner so the pass is the same from frame to frame.
std::map<const void*, std::function<void()>>& registry()
{
    static std::map<const void*, std::function<void()>> s_registry;
    return s_registry;
}

} // namespace

void addOffscreenFrameBuffer(const void* owner, std::function<void()> clear)
{
    registry()[owner] = std::move(clear);
}

void removeOffscreenFrameBuffer(const void* owner)
{
    registry().erase(owner);
}

void clearOffscreenFrameBuffers()
{
    if (registry().empty())
        return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    for (auto& entry : registry()) {
        if (entry.second)
            entry.second();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

} // namespace gx
