/*
 * Draws a target node and the children inside a render group, bracketed by two custom commands
 * that let a grid capture the content and then draw it. visit() only queues the work;
 * onGridBeginDraw() and onGridEndDraw() run later, when the renderer executes the queue. The
 * grid's active state is therefore read at both times: during the visit for the projection, during
 * execution for the capture. The grid and the target are retained here and released in the
 * destructor.
 */
#include "gx/scene/node_grid.h"

#include "gx/actions/grid_base.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"

#include <cstdio>
#include <new>

namespace gx {

NodeGrid* NodeGrid::create()
{
    return detail::finishCreate(new (std::nothrow) NodeGrid(), &NodeGrid::init);
}

NodeGrid* NodeGrid::create(const Rect& rect)
{
    NodeGrid* node = create();
    if (node)
        node->setGridRect(rect);
    return node;
}

NodeGrid::NodeGrid()
{
    // Its target hangs below it without being its child.
    holdLinksBeyondChildren();
}

NodeGrid::~NodeGrid()
{
    if (m_nodeGrid)
        m_nodeGrid->release();
    if (m_gridTarget)
        m_gridTarget->release();
}

std::string NodeGrid::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<NodeGrid | Tag = %d>", m_tag);
    return text;
}

void NodeGrid::setGrid(GridBase* grid)
{
    detail::setRetained(m_nodeGrid, grid);
}

// Null passes both guards and clears the target. A refused node leaves the previous target in
// place.
void NodeGrid::setTarget(Node* target)
{
    // The target is visited inside this node: one above it would visit itself without end.
    if (target && isSelfOrAncestor(target)) {
        GX_ASSERT(false, "NodeGrid::setTarget: the node grid or one of its ancestors cannot be its target");
        return;
    }
    if (target && !hasRoomBelow(target, "NodeGrid::setTarget"))
        return;
    detail::setRetained(m_gridTarget, target);
}

// Reports the target beside the real children, so that code walking the tree through this method
// reaches it too.
void NodeGrid::appendTreeChildren(std::vector<Node*>& out) const
{
    Node::appendTreeChildren(out);
    if (m_gridTarget)
        out.push_back(m_gridTarget);
}

void NodeGrid::onGridBeginDraw()
{
    if (m_nodeGrid && m_nodeGrid->isActive())
        m_nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw()
{
    if (m_nodeGrid && m_nodeGrid->isActive())
        m_nodeGrid->afterDraw(this);
}

// The early return comes before the first begin or push; after it there is no other way out, so
// each push meets its pop.
void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Nothing can be bracketed without a queue to put the brackets in.
    if (!m_visible || !renderer)
        return;

    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The group command goes into the queue current at this point. After pushGroup(), commands
    // land in the group's own queue, which keeps the content between the two brackets.
    m_groupCommand.init(m_globalZOrder);
    renderer->addCommand(&m_groupCommand);
    renderer->pushGroup(m_groupCommand.getRenderQueueID());
    m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);

    // The content is visited under the grid's 2D projection and the director's comes back afterwards.
    Director::Projection projection = Director::Projection::k3D;
    // Remembered for the whole visit, so the projection is restored exactly when it was replaced,
    // even if visiting the content changes the grid's state.
    const bool gridActive = m_nodeGrid && m_nodeGrid->isActive();
    if (gridActive) {
        projection = m_director->getProjection();
        m_nodeGrid->set2DProjection();
    }

    m_gridBeginCommand.init(m_globalZOrder);
    m_gridBeginCommand.func = [this] { onGridBeginDraw(); };
    renderer->addCommand(&m_gridBeginCommand);

    if (m_gridTarget)
        m_gridTarget->visit(renderer, m_modelViewTransform, flags);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // The camera test guards just the node's own drawing; the children are visited whatever its
    // result.
    visitChildrenAround(renderer, flags, [&]() {
        if (visibleByCamera)
            drawOrRecord(batching, renderer, flags);
    });

    if (gridActive)
        m_director->setProjection(projection);

    m_gridEndCommand.init(m_globalZOrder);
    m_gridEndCommand.func = [this] { onGridEndDraw(); };
    renderer->addCommand(&m_gridEndCommand);

    renderer->popGroup();
    m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    batching->endVisit(this);
}

} // namespace gx
