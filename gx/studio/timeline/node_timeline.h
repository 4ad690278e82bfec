#pragma once
// studio::timeline::Timeline: the key frames of one property of one node, and which of them is current.

#include "gx/studio/timeline/timeline_frame.h"
#include "gx/base/vector.h"

namespace studio::timeline {

class ActionTimeline;

/**
 * Turns a frame index into calls on its key frames: a jump (gotoFrame) finds the key frame by binary search, a
 * step (stepToFrame) walks forward from the current one and enters every frame entered when passed on the way.
 * Frames are kept in non-decreasing frame-index order by the readers; a walk over frames added out of order ends
 * after one round. The bound node is retained until setNode(null) or destruction.
 */
class Timeline : public gx::Ref
{
public:
    /** A new autoreleased empty timeline, or null. */
    static Timeline* create();

    Timeline() = default;
    ~Timeline() override;

    virtual void gotoFrame(unsigned int frameIndex);
    virtual void stepToFrame(unsigned int frameIndex);

    virtual const gx::Vector<Frame*>& getFrames() const { return m_frames; }
    virtual void addFrame(Frame* frame);
    /** index 0 to the frame count; anything else is refused with a log line. */
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { m_actionTag = tag; }
    virtual int getActionTag() const { return m_actionTag; }
    /** Binds the node (retained) to this timeline and every frame; null unbinds. */
    virtual void setNode(gx::Node* node);
    virtual gx::Node* getNode() const { return m_node; }
    /** The owning action; not retained. */
    virtual void setActionTimeline(ActionTimeline* action) { m_actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return m_actionTimeline; }

    /** A new autoreleased timeline with the same tag and clones of the frames; no node, no action. */
    virtual Timeline* clone() const;

protected:
    virtual void apply(unsigned int frameIndex);
    virtual void binarySearchKeyFrame(unsigned int frameIndex);
    virtual void updateCurrentKeyFrame(unsigned int frameIndex);

    gx::Vector<Frame*> m_frames;
    Frame* m_currentKeyFrame = nullptr;
    unsigned int m_currentKeyFrameIndex = 0;
    int m_fromIndex = 0;
    int m_toIndex = 0;
    unsigned int m_betweenDuration = 0;
    int m_actionTag = 0;
    ActionTimeline* m_actionTimeline = nullptr;
    gx::Node* m_node = nullptr;
};

} // namespace studio::timeline
