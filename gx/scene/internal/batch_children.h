#pragma once
// The check that batch nodes and batched sprites share before a node joins the batch as a child.

namespace gx {
class Node;
class Sprite;
} // namespace gx

namespace gx::detail {

/** The child as a sprite when parent may adopt it into a batch: a sprite without a parent that is not parent or
 *  one of its ancestors and leaves the tree within its depth. Otherwise logs why under the function's name and
 *  answers null. */
Sprite* batchChildSprite(const Node* parent, Node* child, const char* function);

} // namespace gx::detail
