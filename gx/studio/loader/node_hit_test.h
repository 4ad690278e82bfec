#pragma once
// studio::nodeContainsWorldPoint: whether a world point lies on a node's content rectangle.

#include "gx/base/math/math_fwd.h"

namespace gx {
class Node;
}

namespace studio {

/** True when worldPoint, in the node's space, lies in (0, 0)–content size with all four edges inside; a NaN
 *  coordinate is outside. nodePoint receives the node-space point whatever the answer. */
bool nodeContainsWorldPoint(const gx::Node* node, gx::Vec2 worldPoint, gx::Vec2& nodePoint);

} // namespace studio
