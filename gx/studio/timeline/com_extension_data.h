#pragma once
// studio::ComExtensionData: the component that carries a node's editor data (custom property, action tag).

#include "gx/base/object_factory.h"
#include "gx/scene/component.h"

#include <string>

namespace studio {

namespace timeline {
class ActionTimelineData;
}

/**
 * Every node a scene-file reader builds holds one, named "ComExtensionData"; the timeline action finds a node's
 * timelines through its action tag.
 */
class ComExtensionData : public gx::Component
{
public:
    static constexpr const char* kComponentName = "ComExtensionData";
    static gx::ObjectFactory::TInfo __Type;

    /** A new autoreleased component, or null. */
    static ComExtensionData* create();
    /** create(), for the object factory. */
    static gx::Ref* createInstance();

    /** Named and holding its action-tag record already, so one made with new is usable before init. */
    ComExtensionData();
    ~ComExtensionData() override;

    /** Starts the action-tag record at tag 0; false only when it could not be made. */
    bool init() override;
    void onEnter() override {}
    void onExit() override {}
    void onAdd() override {}
    void onRemove() override {}

    virtual void setCustomProperty(const std::string& property) { m_customProperty = property; }
    virtual const std::string& getCustomProperty() const { return m_customProperty; }
    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;

    /** The action-tag record (never null). */
    timeline::ActionTimelineData* getTimelineData() const { return m_timelineData; }

private:
    void replaceTimelineData();

    std::string m_customProperty;
    timeline::ActionTimelineData* m_timelineData = nullptr;
};

} // namespace studio
