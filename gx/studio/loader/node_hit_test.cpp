/*
 * Converts a world point to a node's own space and tests it there against the content rectangle,
 * which starts at the origin.
 */
#include "gx/studio/loader/node_hit_test.h"

#include "gx/scene/node.h"

namespace studio {

bool nodeContainsWorldPoint(const gx::Node* node, gx::Vec2 worldPoint, gx::Vec2& nodePoint)
{
    nodePoint = node->convertToNodeSpace(worldPoint);
    const gx::Size& size = node->getContentSize();
    return gx::Rect(0, 0, size.width, size.height).containsPoint(nodePoint);
}

} // namespace studio
