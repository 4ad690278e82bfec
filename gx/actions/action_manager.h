#pragma once
// gx::ActionManager: steps the running actions of every target once per frame.

#include "gx/runtime/base/ref.h"

#include <unordered_set>

namespace gx {

class Node;

/** The director's one action manager; scheduled to update before every other per-frame update. */
class ActionManager : public Ref
{
public:
    ActionManager();
    ~ActionManager() override;

    /** Steps every running action of every unpaused target by the delta in seconds. */
    virtual void update(float dt);

    /** Stops the target's actions until resumeTarget. */
    void pauseTarget(Node* target);
    /** Lets the target's actions run again. */
    void resumeTarget(Node* target);
    /** Whether the target's actions are held by pauseTarget. */
    bool isTargetPaused(const Node* target) const;
    /** Removes every action of the target. */
    void removeAllActionsFromTarget(Node* target);

private:
    // Targets are not counted: a node leaves through removeAllActionsFromTarget before it dies.
    std::unordered_set<const Node*> m_pausedTargets;
};

} // namespace gx
