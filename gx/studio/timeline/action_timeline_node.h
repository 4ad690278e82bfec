#pragma once
// studio::timeline::ActionTimelineNode: a node that carries a loaded node tree and the timeline action meant for it.

#include "gx/scene/node.h"

namespace studio::timeline {

class ActionTimeline;

/**
 * Holds the root as its child and the action by plain pointer; it never runs the action itself. Neither link ever
 * dangles: the root is forgotten when it stops being a child of this node, the action when it is destroyed.
 */
class ActionTimelineNode : public gx::Node
{
public:
    /** A new autoreleased node; a root is moved from its parent to the new node. Null when allocation fails. */
    static ActionTimelineNode* create(gx::Node* root, ActionTimeline* action);

    ActionTimelineNode() = default;
    ~ActionTimelineNode() override;

    using gx::Node::init;
    /** The same as create on an existing node; true. A root that cannot become a child (this node or one of its
     *  ancestors) is not recorded. */
    bool init(gx::Node* root, ActionTimeline* action);

    /** Records the pointer only: no child is added or removed. Scripts may name only a child of this node. */
    virtual void setRoot(gx::Node* root) { m_root = root; }
    virtual gx::Node* getRoot() const { return m_root; }
    /** Records the pointer only; the action is not retained. */
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const { return m_action; }

    void removeChild(gx::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    gx::Node* m_root = nullptr;
    ActionTimeline* m_action = nullptr;

private:
    friend class ActionTimeline;
    // The root is held only as a child: once it is no longer one it may go at any time.
    void forgetRootUnlessChild();
};

} // namespace studio::timeline
