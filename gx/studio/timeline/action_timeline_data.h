#pragma once
// studio::timeline::ActionTimelineData: the record that carries a node's action tag for the timeline action.

#include "gx/base/ref.h"

namespace studio::timeline {

/** A node's action tag; timelines with the same tag animate that node. */
class ActionTimelineData : public gx::Ref
{
public:
    /** A new autoreleased record holding the tag. */
    static ActionTimelineData* create(int actionTag);

    ActionTimelineData() = default;
    ~ActionTimelineData() override = default;

    virtual void setActionTag(int actionTag) { m_actionTag = actionTag; }
    virtual int getActionTag() const { return m_actionTag; }
    /** Stores the tag; true. */
    virtual bool init(int actionTag);

private:
    int m_actionTag = 0;
};

} // namespace studio::timeline
