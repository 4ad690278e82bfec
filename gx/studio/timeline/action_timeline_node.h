#pragma once
// studio::timeline::ActionTimelineNode: a node that carries a loaded node tree and the timeline action meant for it.

#include "gx/scene/node.h"

namespace studio::timeline {

class ActionTimeline;

/** Holds the root as its child and the action by plain pointer; it never runs the action itself. */
class ActionTimelineNode : public gx::Node
{
public:
    /** A new autoreleased node; a root is moved from its parent to the new node. Null when allocation fails. */
    static ActionTimelineNode* create(gx::Node* root, ActionTimeline* action);

    ActionTimelineNode() = default;
    ~ActionTimelineNode() override = default;

    using gx::Node::init;
    /** The same as create on an existing node; true. */
    bool init(gx::Node* root, ActionTimeline* action);

    /** Records the pointer only: no child is added or removed. */
    virtual void setRoot(gx::Node* root) { m_root = root; }
    virtual gx::Node* getRoot() const { return m_root; }
    /** Records the pointer only; the action is not retained. */
    virtual void setActionTimeline(ActionTimeline* action) { m_action = action; }
    virtual ActionTimeline* getActionTimeline() const { return m_action; }

protected:
    gx::Node* m_root = nullptr;
    ActionTimeline* m_action = nullptr;
};

} // namespace studio::timeline
