#pragma once
// studio::ComController: a controller hook with input switches that turns on its owner's per-frame update.

#include "gx/studio/legacy_scene/input_delegate.h"
#include "gx/base/object_factory.h"
#include "gx/scene/component.h"

namespace studio {

/** Entering or being added schedules the owner's update; nothing unschedules it. Game code overrides the hooks. */
class ComController : public gx::Component, public InputDelegate
{
public:
    static gx::ObjectFactory::TInfo __Type;
    static constexpr const char* kComponentName = "GXComController";

    /** A new autoreleased component named "GXComController", or null. */
    static ComController* create();
    /** create(), for the object factory. */
    static gx::Ref* createInstance();

    /** The constructor alone, without init (scripts' new). */
    ComController();
    ~ComController() override;

    bool init() override;
    void update(float delta) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
};

} // namespace studio
