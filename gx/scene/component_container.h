#pragma once
// gx::ComponentContainer: a node's components by name, and the calls that reach all of them.

#include <string>
#include <unordered_map>

namespace gx {

class Component;
class Node;

/** Owned by its node; holds each component retained under its name. */
class ComponentContainer
{
public:
    explicit ComponentContainer(Node* owner);
    /** Forgets the map without callbacks or releases: the node removes its components first. */
    ~ComponentContainer();

    /** The component under the name, or null. */
    Component* get(const std::string& name) const;
    /** Stores and retains it, sets its owner, then calls onAdd; false for null or a name already present. */
    bool add(Component* component);
    /** Erases the entry, then onRemove, owner null and release; false when the name is absent. */
    bool remove(const std::string& name);
    /** remove with the component's name: whatever is stored under it goes. */
    bool remove(Component* component);
    /** Removes every component, then unschedules the owner's update (and its script handler). */
    void removeAll();
    /** Every component's update, the owner held meanwhile. */
    void visit(float delta);
    void onEnter();
    void onExit();
    bool isEmpty() const { return m_components.empty(); }

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    template <class F>
    void forEachComponent(F f);

    std::unordered_map<std::string, Component*> m_components;
    Node* m_owner;
};

} // namespace gx
