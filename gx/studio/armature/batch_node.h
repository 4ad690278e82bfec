#pragma once
// studio::BatchNode: a node whose armature children draw their commands into render groups.

#include "gx/scene/node.h"

#include <memory>
#include <vector>

namespace gx {
class GroupCommand;
}

namespace studio {

/**
 * Each run of consecutive armature children is drawn into a render group of its own, sorted and issued together at
 * the run's place among the other children. The renderer's group stack is left as it was found.
 */
class BatchNode : public gx::Node
{
public:
    static BatchNode* create();

    BatchNode();
    ~BatchNode() override;

    bool init() override;

    using gx::Node::addChild;
    /** An armature child learns its batch node. */
    void addChild(gx::Node* child, int localZOrder, int tag) override;
    void addChild(gx::Node* child, int localZOrder, const std::string& name) override;
    /** An armature child forgets its batch node. */
    void removeChild(gx::Node* child, bool cleanup) override;
    using gx::Node::removeChild;

    void visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) override;
    using gx::Node::visit;
    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
    using gx::Node::draw;

private:
    void adopt(gx::Node* child);
    /** Queues the next group command of this frame and makes it the target of the armatures' commands. */
    void openGroup(gx::Renderer* renderer, std::size_t run);

    // One per run of armatures, reused frame after frame: a command queued twice would draw its group twice.
    std::vector<std::unique_ptr<gx::GroupCommand>> m_groupCommands;
};

} // namespace studio
