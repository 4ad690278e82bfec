#include "gx/studio/timeline/action_timeline_node.h"

#include <new>

namespace studio::timeline {

ActionTimelineNode* ActionTimelineNode::create(gx::Node* root, ActionTimeline* action)
{
    auto* node = new (std::nothrow) ActionTimelineNode();
    if (!node)
        return nullptr;
    // Node's own init first: the node must be usable before the root joins it.
    if (!node->gx::Node::init() || !node->init(root, action)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool ActionTimelineNode::init(gx::Node* root, ActionTimeline* action)
{
    m_root = root;
    m_action = action;
    if (m_root) {
        // Held across the move: the old parent may hold its last reference.
        m_root->retain();
        m_root->removeFromParentAndCleanup(false); // moved, not discarded: its actions keep running
        addChild(m_root);
        m_root->release();
    }
    return true;
}

} // namespace studio::timeline
