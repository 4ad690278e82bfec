#pragma once
// gx::Component: a named piece of behaviour attached to a node, told of add, enter, update, exit and remove.

#include "gx/base/ref.h"

#include <string>

namespace gx {

class Node;

/**
 * Base of node components. A container owns it by name; its owner is the node it was added to (not retained).
 * Under a script engine of type 2 the base callbacks send component events; subclasses override them.
 */
class Component : public Ref
{
public:
    /** A new autoreleased component, or null. */
    static Component* create();

    ~Component() override;

    virtual bool init();

    bool isEnabled() const { return m_enabled; }
    /** Stores the flag; nothing here consults it. */
    virtual void setEnabled(bool enabled);
    const std::string& getName() const { return m_name; }
    /** The key a container files the component under; rename it only while it is in no container. */
    virtual void setName(const std::string& name);
    Node* getOwner() const { return m_owner; }
    /** Stores the owner (not retained). */
    virtual void setOwner(Node* owner);

    /** Every frame while the owner is scheduled and running. */
    virtual void update(float delta);
    /** Reads the component's properties from a scene-file record; true in this class. */
    virtual bool serialize(void* record);
    /** The owner entered the running scene. */
    virtual void onEnter();
    /** The owner left the running scene. */
    virtual void onExit();
    /** The component was added to a node (its owner is set). */
    virtual void onAdd();
    /** The component was removed from its node (its owner is still set). */
    virtual void onRemove();

protected:
    Component();

    Node* m_owner = nullptr;
    std::string m_name;
    bool m_enabled = true;
    // The installed engine's type at construction; only type 2 hears component events.
    int m_scriptType = 0;

private:
    void sendComponentEvent(int action);
};

} // namespace gx
