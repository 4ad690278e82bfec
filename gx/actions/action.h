#pragma once
// gx::Action, the root of every node animation, and gx::FiniteTimeAction, an action with a duration.

#include "gx/base/clonable.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>

namespace gx {

class Node;

/**
 * Something done to a node over one or more frames. The action manager starts it on a target with
 * startWithTarget, calls step once per frame until isDone answers true, then calls stop and drops it.
 * Neither target is retained: the manager's entry holds the node while the action is registered. A node that is
 * destroyed is forgotten by every action naming it, so an action kept by a script never reaches a freed node.
 */
class Action : public Ref, public Clonable
{
public:
    /** Tag of an action without a tag. */
    static constexpr int INVALID_TAG = -1;

    /** The bare state: no targets, tag -1, flags 0, the installed script engine's kind. */
    Action();
    ~Action() override;

    /** "<Action | Tag = %d", with no closing bracket. */
    virtual std::string description() const;
    /** A new autoreleased copy; null for a class without a copy of its own. */
    Action* clone() const override;
    /** A new autoreleased action doing the opposite; null where there is none. */
    virtual Action* reverse() const;
    /** Whether the manager may stop and drop the action. */
    virtual bool isDone() const;
    /** Starts running on the node: both targets become the node. */
    virtual void startWithTarget(Node* target);
    /** Stops running: the target is cleared, the original target stays. */
    virtual void stop();
    /** One frame of the action; dt is the seconds since the last frame. */
    virtual void step(float dt);
    /** Shows the state at the progress t (0 to 1 for timed actions). */
    virtual void update(float t);

    Node* getTarget() const { return m_target; }
    /** Stores the node as given; no reference is taken. */
    void setTarget(Node* target);
    /** The node given to the last startWithTarget; the manager finds the action's entry through it. */
    Node* getOriginalTarget() const { return m_originalTarget; }
    void setOriginalTarget(Node* originalTarget);

    /** Called as a node is destroyed: every action naming it forgets it. */
    static void nodeDestroyed(const Node* node);
    int getTag() const { return m_tag; }
    void setTag(int tag)
    {
        m_tag = tag;
        if (m_originalTarget)
            ++s_runningTagChanges;
    }
    /** Counts tag changes of actions that were started, so the manager's index by tag knows when it is out of date. */
    static uint64_t runningTagChanges() { return s_runningTagChanges; }
    unsigned int getFlags() const { return m_flags; }
    /** A user bit set, matched by the manager's removal by flags. */
    void setFlags(unsigned int flags) { m_flags = flags; }

protected:
    /** The node is being destroyed: the action forgets it wherever it holds it. */
    virtual void forgetNode(const Node* node);
    /** A link of a derived class moves from one node to another (either may be null): the action is listed as
     *  naming the new one, so that its destruction reaches forgetNode. The derived destructor moves it to null. */
    void relinkNode(const Node* from, const Node* to);

    // Written through setTarget and setOriginalTarget only (nulled directly only by forgetNode): they keep the
    // list of actions naming each node.
    Node* m_originalTarget = nullptr;
    Node* m_target = nullptr;
    int m_tag = INVALID_TAG;
    unsigned int m_flags = 0;
    /** Kind of the script engine at construction (0 none, 1 Lua); kind 2 offers updates to the engine first. */
    int m_scriptType = 0;

private:
    static uint64_t s_runningTagChanges;
};

/** An action with a duration in seconds: the base of instant and interval actions. */
class FiniteTimeAction : public Action
{
public:
    FiniteTimeAction() = default;

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

    float getDuration() const { return m_duration; }
    /** Stores the value as given; interval actions bound it only when they are initialised. */
    void setDuration(float duration) { m_duration = duration; }

protected:
    float m_duration = 0.0f;
};

namespace detail {

/** Script engine kind whose engine is offered every update before the action runs it. */
constexpr int kScriptTypeOffersUpdates = 2;

/** Sends the update value to the script engine as an action event; true when the engine took it. */
bool sendActionUpdate(Action* action, float* value);

/** Offers the update value to the script engine when the sender's kind asks for it; true when the engine took it. */
inline bool offerActionUpdate(int senderScriptType, Action* action, float* value)
{
    // The Lua engine is kind 1: on every per-frame path this is one compare.
    return senderScriptType == kScriptTypeOffersUpdates && sendActionUpdate(action, value);
}

} // namespace detail

} // namespace gx
