#pragma once
// Walks that tell whether one node hangs below another, for refusing links that would make a cycle.

#include <functional>
#include <vector>

namespace gx {

class Node;

/** Whether target is node or hangs below it through children and the links `more` adds for a node (a transition's
 *  scenes, a toggle's sub-items); each node is looked at once, so a cycle ends the walk. */
bool reachesThrough(const Node* node, const Node* target,
                    const std::function<void(const Node*, std::vector<const Node*>&)>& more);

} // namespace gx
