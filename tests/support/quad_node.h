#pragma once
// gx::test::QuadNode: a node drawing its content size as one quad in its displayed colour, optionally culled as
// sprites cull.

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/quad_command.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/vertex_types.h"
#include "gx/scene/camera.h"
#include "gx/scene/node.h"

namespace gx::test {

/** Needs a current GL context with the program cache (the program state is built at create). */
class QuadNode : public Node
{
public:
    static QuadNode* create(const Size& size, const Color3B& color)
    {
        auto* node = new QuadNode();
        node->setContentSize(size);
        node->setColor(color);
        node->setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionColorNoMVP));
        node->autorelease();
        return node;
    }

    /** Asks the renderer whether the quad shows before queueing it; off by default. */
    void setCulling(bool culling) { m_culling = culling; }
    /** Commands queued since creation. */
    int getQueuedCount() const { return m_queued; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        if (!renderer)
            return;
        if (m_culling && !insideBounds(renderer, transform, flags))
            return;
        const float w = getContentSize().width;
        const float h = getContentSize().height;
        m_quad.tl.vertices = Vec3(0, h, 0);
        m_quad.bl.vertices = Vec3(0, 0, 0);
        m_quad.tr.vertices = Vec3(w, h, 0);
        m_quad.br.vertices = Vec3(w, 0, 0);
        m_quad.tl.colors = m_quad.bl.colors = m_quad.tr.colors = m_quad.br.colors =
            Color4B(getDisplayedColor(), getDisplayedOpacity());
        m_command.init(getGlobalZOrder(), 0u, getGLProgramState(), BlendFunc::DISABLE, &m_quad, 1, transform, flags);
        renderer->addCommand(&m_command);
        ++m_queued;
    }

private:
    // The last answer stands while neither the node nor the default camera moved.
    bool insideBounds(Renderer* renderer, const Mat4& transform, uint32_t flags)
    {
        Camera* camera = Camera::getVisitingCamera();
        if (!camera)
            m_insideBounds = true;
        else if (camera != Camera::getDefaultCamera() || (flags & kFlagsTransformDirty) != 0 ||
                 camera->isViewProjectionUpdated())
            m_insideBounds = renderer->checkVisibility(transform, getContentSize());
        return m_insideBounds;
    }

    V3F_C4B_T2F_Quad m_quad;
    QuadCommand m_command;
    bool m_culling = false;
    bool m_insideBounds = true;
    int m_queued = 0;
};

} // namespace gx::test
