#pragma once
// gx::ActionManager: steps the running actions of every target once per frame.

#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <sys/types.h>

namespace gx {

class Action;
class Node;

/**
 * The director's one action manager, updated before every other per-frame update. It keeps one entry per node
 * that has actions, in order of creation; an entry retains its node and its actions, and goes when its last
 * action goes or when the entry holds the node's last reference (checked at the end of the node's turn in
 * update, paused or not). Only finished actions are stopped; every removal drops actions without stop.
 * Main thread only.
 */
class ActionManager : public Ref
{
public:
    ActionManager();
    ~ActionManager() override;

    /** Retains the action in the target's entry and starts it; an existing entry keeps its pause state. An action
     *  already running on another node is refused with a log line. */
    virtual void addAction(Action* action, Node* target, bool paused);
    /** Removes every action of every target. */
    virtual void removeAllActions();
    /** Removes every action of the target. */
    virtual void removeAllActionsFromTarget(Node* target);
    /** Removes the action from the entry of its original target. */
    virtual void removeAction(Action* action);
    /** Removes the target's first action with the tag whose original target is the target. */
    virtual void removeActionByTag(int tag, Node* target);
    /** Removes each of the target's actions with the tag whose original target is the target. */
    virtual void removeAllActionsByTag(int tag, Node* target);
    /** Removes the target's actions sharing a bit with flags; nothing for flags 0. */
    virtual void removeActionsByFlags(unsigned int flags, Node* target);
    /** The target's first action with the tag, whatever its original target; null when none. */
    virtual Action* getActionByTag(int tag, const Node* target) const;
    /** The target's action count, paused ones included. */
    virtual ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    /** The action count over every target. */
    virtual ssize_t getNumberOfRunningActions() const;
    /** The target's count of actions with the tag. */
    virtual unsigned int getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;
    /** Holds the target's actions; a node without an entry keeps no pause state here. */
    virtual void pauseTarget(Node* target);
    /** Lets the target's actions run again. */
    virtual void resumeTarget(Node* target);
    /** Pauses every running target and returns those it paused, so resumeTargets restores the earlier state. */
    virtual Vector<Node*> pauseAllRunningActions();
    /** resumeTarget for each node, in order. */
    virtual void resumeTargets(const Vector<Node*>& targetsToResume);
    /** Steps every action of every unpaused target by the delta in seconds; stops and drops finished ones. Refused
     *  (a Lua error during a script call) from inside its own update. */
    virtual void update(float dt);

private:
    struct TargetEntry;

    TargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(int64_t index, TargetEntry* entry);
    void deleteEntry(TargetEntry* entry);
    /** Marks the current entry emptied, or deletes any other emptied entry at once. */
    void dropIfEmptied(TargetEntry* entry);

    TargetEntry* m_targets = nullptr;
    TargetEntry* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    /** The entry update visits next, kept valid when a destructor deletes it meanwhile. */
    TargetEntry* m_nextTarget = nullptr;
    bool m_updating = false;
};

} // namespace gx
