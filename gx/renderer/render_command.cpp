/*
 * Records the sorting values of a render command and takes it out of the renderer's queues when it
 * is destroyed.
 */
#include "gx/renderer/render_command.h"

#include "gx/renderer/renderer.h"
#include "gx/scene/camera.h"

namespace gx {

RenderCommand::~RenderCommand()
{
    withdrawFromQueues();
}

// The queue marks keep their defaults, so destroying the copy withdraws nothing on the original's
// behalf.
RenderCommand::RenderCommand(const RenderCommand& other)
    : m_type(other.m_type), m_globalOrder(other.m_globalOrder), m_isTransparent(other.m_isTransparent),
      m_skipBatching(other.m_skipBatching), m_is3D(other.m_is3D), m_depth(other.m_depth)
{
}

RenderCommand& RenderCommand::operator=(const RenderCommand& other)
{
    // The queue marks stay: they describe this object's own place in the queues.
    m_type = other.m_type;
    m_globalOrder = other.m_globalOrder;
    m_isTransparent = other.m_isTransparent;
    m_skipBatching = other.m_skipBatching;
    m_is3D = other.m_is3D;
    m_depth = other.m_depth;
    return *this;
}

void RenderCommand::withdrawFromQueues()
{
    if (m_timesQueued != 0 && m_queuedIn)
        m_queuedIn->withdraw(this);
}

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    m_globalOrder = globalZOrder;
    if (flags & kFlagsRenderAs3D) {
        // Without a visiting camera the depth keeps its previous value.
        if (Camera* camera = Camera::getVisitingCamera())
            m_depth = camera->getDepthInView(modelViewTransform);
        m_is3D = true;
    } else {
        // A command can be reused, so a 2D init clears what an earlier 3D one left.
        m_is3D = false;
        m_depth = 0.0f;
    }
}

} // namespace gx
