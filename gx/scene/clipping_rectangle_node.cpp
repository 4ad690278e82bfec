/*
 * Limits what a node and its children draw to a rectangle by wrapping the visit in two queued
 * commands, one turning the scissor test on and one turning it off. The rectangle is worked out
 * when the first command runs, not during the visit, so it follows the region, position and scales
 * of that moment. The enabled flag is read at that time too.
 */
#include "gx/scene/clipping_rectangle_node.h"

#include "gx/platform/gl_view.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"

#include <new>

namespace gx {

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    ClippingRectangleNode* node = create();
    if (node)
        node->setClippingRegion(clippingRegion);
    return node;
}

ClippingRectangleNode* ClippingRectangleNode::create()
{
    return detail::finishCreate(new (std::nothrow) ClippingRectangleNode(), &ClippingRectangleNode::init);
}

ClippingRectangleNode::ClippingRectangleNode()
{
    m_beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    m_afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
}

ClippingRectangleNode::~ClippingRectangleNode() = default;

void ClippingRectangleNode::onBeforeVisitScissor()
{
    if (!m_clippingEnabled)
        return;
    glEnable(GL_SCISSOR_TEST);

    // Scales only: rotation and skew of the ancestors are not followed.
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // With an own scale of 2, a parent at 0.5 and a grandparent at 3 the factor is 3, so a region
    // 100 wide becomes 300 wide.
    for (const Node* ancestor = getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
        scaleX *= ancestor->getScaleX();
        scaleY *= ancestor->getScaleY();
    }
    const Vec2 origin = convertToWorldSpace(m_clippingRegion.origin);
    const float width = scaleX * m_clippingRegion.size.width;
    const float height = scaleY * m_clippingRegion.size.height;
    // A mirroring scale can make the width or height negative, which glScissor refuses with an
    // error, so the branch without a view raises them to 0.
    if (GLView* view = m_director->getOpenGLView()) {
        view->setScissorInPoints(origin.x, origin.y, width, height);
    } else {
        // No view to convert design units: points are pixels.
        glScissor(static_cast<GLint>(origin.x), static_cast<GLint>(origin.y),
                  static_cast<GLsizei>(width > 0.0f ? width : 0.0f), static_cast<GLsizei>(height > 0.0f ? height : 0.0f));
    }
}

void ClippingRectangleNode::onAfterVisitScissor()
{
    if (m_clippingEnabled)
        glDisable(GL_SCISSOR_TEST);
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Queued even while invisible, as a pair, so the scissor test is never left on.
    if (renderer) {
        m_beforeVisitCmdScissor.init(m_globalZOrder);
        renderer->addCommand(&m_beforeVisitCmdScissor);
    }
    // The children queue their commands between the two. A null renderer leaves out both, so they
    // stay a pair.
    Node::visit(renderer, parentTransform, parentFlags);
    if (renderer) {
        m_afterVisitCmdScissor.init(m_globalZOrder);
        renderer->addCommand(&m_afterVisitCmdScissor);
    }
}

} // namespace gx
