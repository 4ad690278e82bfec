#include "gx/studio/timeline/com_extension_data.h"

#include "gx/studio/timeline/action_timeline_data.h"
#include "gx/base/create_ref.h"

namespace studio {

gx::ObjectFactory::TInfo ComExtensionData::__Type("ComExtensionData", &ComExtensionData::createInstance);

ComExtensionData* ComExtensionData::create()
{
    return gx::detail::finishCreate(new (std::nothrow) ComExtensionData(), &ComExtensionData::init);
}

gx::Ref* ComExtensionData::createInstance()
{
    return create();
}

ComExtensionData::ComExtensionData()
{
    m_name = kComponentName;
    replaceTimelineData();
}

ComExtensionData::~ComExtensionData()
{
    if (m_timelineData)
        m_timelineData->release();
}

bool ComExtensionData::init()
{
    // The constructor's record serves unless its allocation failed; init only restarts it at tag 0.
    if (m_timelineData)
        m_timelineData->init(0);
    else
        replaceTimelineData();
    return m_timelineData != nullptr;
}

void ComExtensionData::replaceTimelineData()
{
    // Not the autoreleased create(): a record made here must not depend on a pool being drained.
    auto* data = new (std::nothrow) timeline::ActionTimelineData();
    if (!data)
        return;
    data->init(0);
    if (m_timelineData)
        m_timelineData->release();
    m_timelineData = data;
}

void ComExtensionData::setActionTag(int actionTag)
{
    if (m_timelineData)
        m_timelineData->setActionTag(actionTag);
}

int ComExtensionData::getActionTag() const
{
    return m_timelineData ? m_timelineData->getActionTag() : 0;
}

} // namespace studio
