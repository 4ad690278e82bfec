#include "gx/renderer/render_command.h"

#include "gx/scene/camera.h"

namespace gx {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    m_globalOrder = globalZOrder;
    if (flags & kFlagsRenderAs3D) {
        if (Camera* camera = Camera::getVisitingCamera())
            m_depth = camera->getDepthInView(modelViewTransform);
        m_is3D = true;
    } else {
        m_is3D = false;
        m_depth = 0.0f;
    }
}

} // namespace gx
