/*
 * Keeps a node's components in a map by name and holds one reference to each. Adding and removing
 * change the map before the component is called back. Walks that call update, onEnter or onExit go
 * through forEachComponent.
 */
#include "gx/scene/component_container.h"

#include "gx/base/log.h"
#include "gx/scene/component.h"
#include "gx/scene/node.h"

#include <utility>
#include <vector>

namespace gx {

ComponentContainer::ComponentContainer(Node* owner) : m_owner(owner)
{
    m_components.max_load_factor(1.0f);
}

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const
{
    const auto it = m_components.find(name);
    return it == m_components.end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component)
{
    if (!component) {
        log("ComponentContainer::add: no component");
        return false;
    }
    // emplace leaves the map alone when the name is taken, so a duplicate is refused before it is
    // retained or given an owner.
    if (!m_components.emplace(component->getName(), component).second)
        return false;
    component->retain();
    component->setOwner(m_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    const auto it = m_components.find(name);
    if (it == m_components.end())
        return false;
    Component* component = it->second;
    // Erased first, so onRemove no longer finds the component by its name. The reference taken by
    // add keeps it alive until the release below.
    m_components.erase(it);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component)
{
    return component && remove(component->getName());
}

void ComponentContainer::removeAll()
{
    if (m_components.empty())
        return;
    // Taken out first: onRemove may reach scripts that add or remove components while the walk runs.
    auto removed = std::move(m_components);
    // A moved-from map is valid but its contents are not specified, so it is emptied explicitly.
    m_components.clear();
    for (auto& entry : removed) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    m_owner->unscheduleUpdate();
}

template <class F>
void ComponentContainer::forEachComponent(F f)
{
    // A held copy: a callback may add or remove components, which would break a walk over the map itself.
    std::vector<Component*> components;
    components.reserve(m_components.size());
    for (auto& entry : m_components) {
        entry.second->retain();
        components.push_back(entry.second);
    }
    // If A is called first and removes B, B has lost its owner and is skipped, but its hold is
    // still released. A component added meanwhile waits for the next walk.
    for (Component* component : components) {
        // One removed by an earlier callback is no longer this node's.
        if (component->getOwner() == m_owner && get(component->getName()) == component)
            f(component);
        component->release();
    }
}

void ComponentContainer::visit(float delta)
{
    if (m_components.empty())
        return;
    forEachComponent([delta](Component* component) { component->update(delta); });
}

void ComponentContainer::onEnter()
{
    forEachComponent([](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit()
{
    forEachComponent([](Component* component) { component->onExit(); });
}

} // namespace gx
