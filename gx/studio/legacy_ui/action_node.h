#pragma once
// studio::ActionNode: one track of an older studio UI action, the key frames that animate one widget.

#include "gx/studio/legacy_ui/action_frame.h"
#include "gx/base/vector.h"

#include <rapidjson/fwd.h>

namespace gx {
class Action;
class Node;
class Spawn;
} // namespace gx

namespace studio {

class BinaryDocument;
struct BinaryNode;

/**
 * Finds its widget by action tag below the root it is read with, and keeps one frame list per kind. The lists turn
 * into one sequence per kind, run together as a spawn; durations come from the unit time (seconds per frame index).
 * A track without a widget builds nothing and counts as done.
 */
class ActionNode : public gx::Ref
{
public:
    ActionNode();
    ~ActionNode() override;

    /** Stores the unit time (negative or non-finite counts as 0) and rebuilds the actions. */
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_unitTime; }
    void setActionTag(int tag) { m_actionTag = tag; }
    int getActionTag() const { return m_actionTag; }
    /** The animated object, retained in place of the previous one. */
    void setObject(gx::Ref* object);
    gx::Ref* getObject() const { return m_object; }
    /** Appends the frame to its kind's list (retained); frames of an unknown kind are ignored. */
    void addFrame(ActionFrame* frame);
    /** The frames of a kind, in the order read. */
    const gx::Vector<ActionFrame*>& getFrames(int frameType) const;
    /** The smallest first index and the largest last index over the non-empty lists; 0 when all are empty. */
    int getFirstFrameIndex() const { return frameIndexBound(true); }
    int getLastFrameIndex() const { return frameIndexBound(false); }

    /** Applies every list's state at time; true when some list lay between or on its frames. */
    virtual bool updateActionToTimeLine(float time);
    /** Runs a fresh sequence of the spawn on the target node. */
    virtual void playAction();
    /** Removes the running action from the target node. */
    virtual void stopAction();
    /** Reads a JSON track ("ActionTag", "actionframelist") when root is a widget. */
    virtual void initWithDictionary(const rapidjson::Value& dic, gx::Ref* root);
    /** Reads a binary track; keys are taken in file order. */
    virtual void initWithBinary(BinaryDocument* loader, const BinaryNode* node, gx::Ref* root);
    /** True when the running action is done, or when there is none. */
    virtual bool isActionDoneOnce();
    /** The target when it is a node. */
    virtual gx::Node* getActionNode();
    /** Rebuilds the spawn from the frames; null without a target or without actions. */
    virtual gx::Spawn* refreshActionProperty();
    virtual void runAction();
    /** Targets the first widget below root (root first, depth first) with this track's action tag. */
    virtual void initActionNodeFromRoot(gx::Ref* root);
    /** Starts destFrame's action from srcFrame on the target node and applies it at progress (0..1) at once. */
    virtual void easingToFrame(float duration, float progress, ActionFrame* srcFrame, ActionFrame* destFrame);

private:
    int frameIndexBound(bool first) const;
    float durationBetween(const ActionFrame* from, const ActionFrame* to) const;

    float m_unitTime = 0.1f;
    int m_actionTag = 0;
    gx::Spawn* m_actionSpawn = nullptr;
    gx::Action* m_action = nullptr;
    gx::Ref* m_object = nullptr;
    gx::Vector<ActionFrame*> m_frames[kKeyframeMax];
};

} // namespace studio
