/*
 * Asks the owning node to schedule its update, both when the component is added and when it
 * enters; the component's own update does nothing.
 */
#include "gx/studio/legacy_scene/com_controller.h"

#include "gx/base/create_ref.h"
#include "gx/scene/node.h"

#include <new>

namespace studio {

gx::ObjectFactory::TInfo ComController::__Type("ComController", &ComController::createInstance);

ComController* ComController::create()
{
    return gx::detail::finishCreate(new (std::nothrow) ComController(), &ComController::init);
}

gx::Ref* ComController::createInstance()
{
    return create();
}

ComController::ComController()
{
    m_name = kComponentName;
}

ComController::~ComController() = default;

bool ComController::init()
{
    return true;
}

void ComController::update(float) {}

void ComController::onEnter()
{
    // A null m_owner leaves nothing to schedule, so the call is skipped.
    if (m_owner)
        m_owner->scheduleUpdate();
}

void ComController::onAdd()
{
    if (m_owner)
        m_owner->scheduleUpdate();
}

void ComController::onExit() {}
void ComController::onRemove() {}

} // namespace studio
