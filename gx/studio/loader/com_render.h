#pragma once
// studio::ComRender: a component holding a display node (sprite, map, particles, armature or widget tree) that it
// attaches to its owner.

#include "gx/base/object_factory.h"
#include "gx/scene/component.h"

#include <string>

namespace studio {

/**
 * Holds its node with a reference. On enter or add the node becomes a child of the owner when it has no parent;
 * exit and removal leave it where it is. serialize never leaves a null node held: when no node can be made it
 * returns false.
 */
class ComRender : public gx::Component
{
public:
    static gx::ObjectFactory::TInfo __Type;
    static constexpr const char* kComponentName = "GXComRender";

    /** A new autoreleased component named "GXComRender" without node, or null. */
    static ComRender* create();
    /** Holds the node (when not null) under the given name. */
    static ComRender* create(gx::Node* node, const char* name);
    /** create(), for the object factory. */
    static gx::Ref* createInstance();

    ~ComRender() override;

    /** Reads a component entry (a ComponentSerialData) and makes its node; false leaves the component unchanged. */
    bool serialize(void* record) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    virtual gx::Node* getNode() const { return m_render; }
    /** Releases the node held, then holds the new one (null clears). */
    virtual void setNode(gx::Node* node);

protected:
    ComRender();

private:
    void attachToOwner();

    gx::Node* m_render = nullptr;
};

} // namespace studio
