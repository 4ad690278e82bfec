#include "gx/studio/timeline/action_timeline_node.h"

#include "gx/studio/timeline/action_timeline.h"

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

ActionTimelineNode::~ActionTimelineNode()
{
    setActionTimeline(nullptr);
}

bool ActionTimelineNode::init(gx::Node* root, ActionTimeline* action)
{
    setActionTimeline(action);
    m_root = nullptr;
    if (root) {
        // Held across the move: the old parent may hold its last reference.
        root->retain();
        root->removeFromParentAndCleanup(false); // moved, not discarded: its actions keep running
        addChild(root);
        // A root that could not join (this node or one of its ancestors) is not recorded.
        if (getChildren().contains(root))
            m_root = root;
        root->release();
    }
    return true;
}

void ActionTimelineNode::setActionTimeline(ActionTimeline* action)
{
    if (action == m_action)
        return;
    if (m_action)
        m_action->unlinkCarrier(this);
    m_action = action;
    if (action)
        action->m_carriers.push_back(this);
}

void ActionTimelineNode::removeChild(gx::Node* child, bool cleanup)
{
    gx::Node::removeChild(child, cleanup);
    if (child && child == m_root)
        forgetRootUnlessChild();
}

void ActionTimelineNode::removeAllChildrenWithCleanup(bool cleanup)
{
    gx::Node::removeAllChildrenWithCleanup(cleanup);
    forgetRootUnlessChild();
}

void ActionTimelineNode::forgetRootUnlessChild()
{
    if (m_root && !getChildren().contains(m_root))
        m_root = nullptr;
}

} // namespace studio::timeline
