#pragma once
// gx::ProtectedNode: a node with a second, private list of children that the ordinary child calls never see.

#include "gx/scene/node.h"

namespace gx {

/**
 * Protected children are visited, entered, exited, cleaned up and cascaded with the ordinary ones and interleaved
 * with them by local z-order: negative ordinary, negative protected, the node, the other protected, the other
 * ordinary. Widgets keep their inner parts here so scripts changing the ordinary children cannot disturb them.
 */
class ProtectedNode : public Node
{
public:
    /** A new autoreleased node, or null. */
    static ProtectedNode* create();
    ProtectedNode();

    ~ProtectedNode() override;

    /** Adds with the child's own local z-order and tag. */
    virtual void addProtectedChild(Node* child);
    /** Adds with the given local z-order and the child's tag. */
    virtual void addProtectedChild(Node* child, int localZOrder);
    /** Adds with the given local z-order and tag; null, parented children and ancestors are refused. */
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    /** The first protected child with the tag, or null. */
    virtual Node* getProtectedChildByTag(int tag);
    /** Detaches the protected child (exit calls when running, cleanup when asked); nothing when it is not one. */
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    /** Removes the first protected child with the tag; nothing when none has it. */
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    /** removeAllProtectedChildrenWithCleanup with true. */
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    /** Gives the child a new local z-order and moves it behind its equals at the next sort. */
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    /** When a reorder is pending, sorts the protected children by local z-order then arrival. */
    virtual void sortAllProtectedChildren();

    /** The ordinary or the protected children. */
    bool holdsChild(const Node* child) const override;
    /** Also copied to every protected child, changed or not. */
    void setGlobalZOrder(float globalZOrder) override;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    /** Protected children always receive the displayed opacity; ordinary ones only when it cascades. */
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    /** Protected children always receive the displayed colour; ordinary ones only when it cascades. */
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

protected:
    void appendTreeChildren(std::vector<Node*>& out) const override;

    /** The visit's middle: sorts both child lists, visits the negative children, then the negative protected
     *  ones, draws (or records) itself when the camera sees it, then the other protected children and the other
     *  children, each announced to the batching first. */
    void visitAllChildrenAround(DrawOrderMerger* batching, Renderer* renderer, uint32_t flags);

    /** Sends the node event first under an engine of type 2; true when it handled the event. */
    bool scriptHandledFirst(int action);

    Vector<Node*> m_protectedChildren;
    bool m_reorderProtectedChildDirty = false;
};

} // namespace gx
