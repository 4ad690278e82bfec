#pragma once
// gx::GLNode: a node whose drawing is a script's own GL calls, made by its draw handler in the frame's order.

#include "gx/base/math/mat4.h"
#include "gx/renderer/custom_command.h"
#include "gx/scene/node.h"

#include <cstdint>

namespace gx {

/**
 * Each visit queues the node's one custom command; when the renderer runs it, the node's handler of type
 * GL_NODE_DRAW (if any) is called as f(transform, flags): the model-view transform of that visit as 16 numbers
 * (column-major, element 0 at key 1) and the visit flags. Afterwards GL and the engine's state cache are brought
 * back in step, whatever the handler changed. The scripting layer makes the call through the hook it sets.
 */
class GLNode : public Node
{
public:
    /** Calls the node's draw handler with the transform and flags; false when the node has none. */
    using DrawHandlerCall = bool (*)(GLNode* node, const Mat4& transform, uint32_t flags);
    /** Set by the scripting layer when it registers the node's script entries; without it nothing is drawn. */
    static void setDrawHandlerCall(DrawHandlerCall call);

    /** A new node (no init step), autoreleased; null when it cannot be allocated. */
    static GLNode* create();

    GLNode();
    ~GLNode() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** The command's body: calls the handler with the transform and flags. */
    void onDraw(const Mat4& transform, uint32_t flags);

private:
    CustomCommand m_customCommand;
    // What the visit that queued the command saw; the node may move before the renderer runs it.
    Mat4 m_drawTransform;
    uint32_t m_drawFlags = 0;
};

} // namespace gx
