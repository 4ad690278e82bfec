#include "gx/studio/timeline/action_timeline_data.h"

#include "gx/base/create_ref.h"

namespace studio::timeline {

ActionTimelineData* ActionTimelineData::create(int actionTag)
{
    return gx::detail::finishCreate(new (std::nothrow) ActionTimelineData(), &ActionTimelineData::init, actionTag);
}

bool ActionTimelineData::init(int actionTag)
{
    m_actionTag = actionTag;
    return true;
}

} // namespace studio::timeline
