/*
 * Puts a grid on a NodeGrid when an effect starts, gives the effect's updates access to that
 * grid's vertices, and provides the instant actions that switch a grid off or let it carry over.
 * startWithTarget remembers the node first, then either continues its current grid or installs the
 * one getGrid builds. The vertex and tile accessors look the grid up again through the remembered
 * node on each call, so they follow a grid that is replaced while the effect runs. The node's
 * reuse count links the parts: ReuseGrid raises it and startWithTarget reads it.
 */
#include "gx/actions/grid_action.h"

#include "gx/actions/grid_3d.h"
#include "gx/actions/tiled_grid_3d.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/scene/node_grid.h"

#include <new>

namespace gx {

// ---- GridAction

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    // The size is stored only once the interval has accepted the duration, so a failed call leaves
    // the old size in place.
    if (!ActionInterval::initWithDuration(duration))
        return false;
    m_gridSize = gridSize;
    return true;
}

ActionInterval* GridAction::reverse() const
{
    // ReverseTime holds a clone of what it is given.
    return ReverseTime::create(const_cast<GridAction*>(this));
}

GridBase* GridAction::getGrid()
{
    return nullptr;
}

bool GridAction::fitsGrid(GridBase* grid) const
{
    // A null grid fits no kind, because dynamic_cast of a null pointer gives null. An action whose
    // kind is None never continues an existing grid.
    switch (m_gridKind) {
    case GridKind::Mesh:
        return dynamic_cast<Grid3D*>(grid) != nullptr;
    case GridKind::Tiles:
        return dynamic_cast<TiledGrid3D*>(grid) != nullptr;
    case GridKind::None:
        break;
    }
    return false;
}

GridAction::~GridAction()
{
    // Passing null here unlinks the action from its node, so the node is not left referring to a
    // destroyed action.
    setGridNode(nullptr);
}

void GridAction::setGridNode(NodeGrid* node)
{
    // The link is moved while the field still holds the old node, since both the old and the new
    // one are needed. Assigning the field first would lose the old one.
    relinkNode(m_gridNodeTarget, node);
    m_gridNodeTarget = node;
}

void GridAction::startWithTarget(Node* target)
{
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (!node) {
        log("GridAction: the target is not a NodeGrid; the effect does not start");
        setTarget(nullptr);
        setGridNode(nullptr);
        // The base start is skipped on this path, so the action is marked done here and ends
        // instead of running without a grid node.
        m_done = true;
        return;
    }
    ActionInterval::startWithTarget(target);
    // This has to come before getGrid below: the mesh and tile versions take their rectangle from
    // the remembered node and return null without one.
    setGridNode(node);

    GridBase* current = node->getGrid();
    if (current && current->getReuseGrid() > 0) {
        // An inactive grid stays as it is and draws nothing; the updates keep inside its arrays.
        if (!current->isActive())
            return;
        const Size& size = current->getGridSize();
        // Both cell counts must match exactly and the kind must agree. A 15 x 10 mesh effect
        // continues a 15 x 10 Grid3D, but not a 10 x 15 one or a 15 x 10 TiledGrid3D.
        if (size.width == m_gridSize.width && size.height == m_gridSize.height && fitsGrid(current)) {
            current->reuse();
            return;
        }
        // Another size or kind: its shape cannot be continued, so the effect starts on a fresh grid.
        log("GridAction: the grid to reuse is %g x %g of another kind or size; a fresh %g x %g grid replaces it",
            size.width, size.height, m_gridSize.width, m_gridSize.height);
    }
    // Switching the old grid off re-applies the director's projection. It is done before setGrid,
    // after which the old pointer is not used again.
    if (current && current->isActive())
        current->setActive(false);
    // A null result is still handed to the node. The effect then runs its time without a grid, and
    // the accessors below return zero or ignore writes.
    GridBase* grid = getGrid();
    node->setGrid(grid);
    if (grid)
        grid->setActive(true);
}

void GridAction::forgetNode(const Node* node)
{
    // Another node's notice leaves the link alone; the base class is told in either case.
    if (m_gridNodeTarget == node)
        m_gridNodeTarget = nullptr;
    ActionInterval::forgetNode(node);
}

void GridAction::stop()
{
    setGridNode(nullptr);
    ActionInterval::stop();
}

// ---- Grid3DAction

GridBase* Grid3DAction::getGrid()
{
    return m_gridNodeTarget ? Grid3D::create(m_gridSize, m_gridNodeTarget->getGridRect()) : nullptr;
}

Grid3D* Grid3DAction::currentGrid() const
{
    // The cast gives null when the node now holds a tile grid, so mesh updates cannot write into
    // the wrong kind of array.
    return m_gridNodeTarget ? dynamic_cast<Grid3D*>(m_gridNodeTarget->getGrid()) : nullptr;
}

Vec3 Grid3DAction::getOriginalGridVertex(const Vec2& position) const
{
    Grid3D* grid = currentGrid();
    return grid ? grid->getOriginalGridVertex(position) : Vec3::ZERO;
}

void Grid3DAction::setGridVertex(const Vec2& position, const Vec3& vertex)
{
    if (Grid3D* grid = currentGrid())
        grid->setGridVertex(position, vertex);
}

Rect Grid3DAction::getGridRect() const
{
    // No cast is needed here, because the rectangle belongs to the common base and can be read
    // from either kind of grid.
    GridBase* grid = m_gridNodeTarget ? m_gridNodeTarget->getGrid() : nullptr;
    return grid ? grid->getGridRect() : Rect::ZERO;
}

// ---- TiledGrid3DAction

GridBase* TiledGrid3DAction::getGrid()
{
    return m_gridNodeTarget ? TiledGrid3D::create(m_gridSize, m_gridNodeTarget->getGridRect()) : nullptr;
}

TiledGrid3D* TiledGrid3DAction::currentGrid() const
{
    return m_gridNodeTarget ? dynamic_cast<TiledGrid3D*>(m_gridNodeTarget->getGrid()) : nullptr;
}

TileCorners TiledGrid3DAction::getOriginalTileQuad(const Vec2& position) const
{
    TiledGrid3D* grid = currentGrid();
    return grid ? grid->getOriginalTileQuad(position) : TileCorners();
}

void TiledGrid3DAction::setTileQuad(const Vec2& position, const TileCorners& corners)
{
    if (TiledGrid3D* grid = currentGrid())
        grid->setTileQuad(position, corners);
}

// ---- StopGrid

StopGrid* StopGrid::create()
{
    auto* action = new (std::nothrow) StopGrid();
    if (action)
        action->autorelease();
    return action;
}

StopGrid* StopGrid::clone() const
{
    return create();
}

StopGrid* StopGrid::reverse() const
{
    return clone();
}

void StopGrid::startWithTarget(Node* target)
{
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (!node) {
        log("StopGrid: the target is not a NodeGrid");
        setTarget(nullptr);
        m_gridNodeTarget = nullptr;
        return;
    }
    ActionInstant::startWithTarget(target);
    m_gridNodeTarget = node;
    GridBase* grid = node->getGrid();
    // An inactive grid is left alone, which avoids re-applying the projection for nothing. The
    // grid stays installed on the node.
    if (grid && grid->isActive())
        grid->setActive(false);
}

void StopGrid::forgetNode(const Node* node)
{
    if (m_gridNodeTarget == node)
        m_gridNodeTarget = nullptr;
    ActionInstant::forgetNode(node);
}

// ---- ReuseGrid

ReuseGrid* ReuseGrid::create(int times)
{
    return detail::finishCreate(new (std::nothrow) ReuseGrid(), &ReuseGrid::initWithTimes, times);
}

bool ReuseGrid::initWithTimes(int times)
{
    m_times = times;
    return true;
}

ReuseGrid* ReuseGrid::clone() const
{
    return create(m_times);
}

ReuseGrid* ReuseGrid::reverse() const
{
    return clone();
}

void ReuseGrid::startWithTarget(Node* target)
{
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (!node) {
        log("ReuseGrid: the target is not a NodeGrid");
        setTarget(nullptr);
        m_gridNodeTarget = nullptr;
        return;
    }
    ActionInstant::startWithTarget(target);
    m_gridNodeTarget = node;
    GridBase* grid = node->getGrid();
    // Counts add up: with one reuse still pending, a ReuseGrid of 2 leaves 3. An inactive or
    // absent grid gets no count, so the next effect starts on a fresh one.
    if (grid && grid->isActive())
        grid->setReuseGrid(grid->getReuseGrid() + m_times);
}

void ReuseGrid::forgetNode(const Node* node)
{
    if (m_gridNodeTarget == node)
        m_gridNodeTarget = nullptr;
    ActionInstant::forgetNode(node);
}

} // namespace gx
