#pragma once
// gx::ClippingNode: a node whose children draw only where its stencil node drew (or, inverted, where it did not).

#include "gx/renderer/custom_command.h"
#include "gx/renderer/group_command.h"
#include "gx/scene/node.h"

#include <memory>

namespace gx {

class GLProgram;
class StencilStateManager;

/**
 * Draws its stencil tree into one bit layer of the stencil buffer, then its own content and children only where
 * that bit is set. The stencil is not a child: the node retains it and carries it through enter and exit. Clipping
 * nodes nest, one stencil bit per level, at most eight deep.
 */
class ClippingNode : public Node
{
public:
    /** A new clipping node without a stencil; autoreleased. */
    static ClippingNode* create();
    /** A new clipping node clipping by the stencil tree; autoreleased. */
    static ClippingNode* create(Node* stencil);

    ~ClippingNode() override;

    Node* getStencil() const { return m_stencil; }
    /** Retains the stencil (null allowed) and brings it into the node's running state; refuses, with a log line,
     *  this node or one of its ancestors, and a stencil that would make the tree too deep. */
    void setStencil(Node* stencil);

    /** True when the node has children; without them it draws nothing at all. */
    virtual bool hasContent() const;

    /** Stencil pixels with texture alpha at most the threshold do not count; 1 (the default) counts every pixel. */
    float getAlphaThreshold() const;
    void setAlphaThreshold(float alphaThreshold);
    bool isInverted() const;
    void setInverted(bool inverted);

    bool init() override;
    /** Sets the stencil (or none) and binds the three stencil steps; always true. */
    virtual bool init(Node* stencil);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;

    using Node::visit;

protected:
    ClippingNode();
    /** The children and the stencil. */
    void appendTreeChildren(std::vector<Node*>& out) const override;

private:
    bool scriptHandledFirst(int action);
    // The three steps, each also the body of a batching callback: (index, count) of a merged run, or (-1, -1).
    void beforeStencil(Renderer* renderer, int index, int count);
    void afterStencil(Renderer* renderer, int index, int count);
    void afterContent(Renderer* renderer, int index, int count);

    Node* m_stencil = nullptr;
    GLProgram* m_originalStencilProgram = nullptr;
    std::unique_ptr<StencilStateManager> m_stencilStateManager;
    GroupCommand m_groupCommand;
    CustomCommand m_beforeVisitCmd;
    CustomCommand m_afterDrawStencilCmd;
    CustomCommand m_afterVisitCmd;
};

} // namespace gx
