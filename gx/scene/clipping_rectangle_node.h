#pragma once
// gx::ClippingRectangleNode: a node whose children draw only inside an axis-aligned rectangle, by the scissor test.

#include "gx/renderer/custom_command.h"
#include "gx/base/math/geometry.h"
#include "gx/scene/node.h"

namespace gx {

/**
 * Scissors its children to the clipping region (node space, scaled by the node's and its ancestors' scales;
 * rotation and skew are not followed). The scissor is not intersected with an enclosing one: the end of an inner
 * clipping rectangle turns the scissor test off.
 */
class ClippingRectangleNode : public Node
{
public:
    /** A new node clipping to the region; autoreleased. */
    static ClippingRectangleNode* create(const Rect& clippingRegion);
    /** A new node with an empty region; autoreleased. */
    static ClippingRectangleNode* create();

    ~ClippingRectangleNode() override;

    const Rect& getClippingRegion() const { return m_clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { m_clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return m_clippingEnabled; }
    /** While off, the two scissor commands are still queued and do nothing. */
    void setClippingEnabled(bool enabled) { m_clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    using Node::visit;

protected:
    ClippingRectangleNode();

private:
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    Rect m_clippingRegion;
    bool m_clippingEnabled = true;
    CustomCommand m_beforeVisitCmdScissor;
    CustomCommand m_afterVisitCmdScissor;
};

} // namespace gx
