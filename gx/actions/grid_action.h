#pragma once
// gx::GridAction and its mesh and tile bases, the interval actions that run grid effects on a node grid, and the
// instant actions StopGrid and ReuseGrid.

#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/tiled_grid_3d.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec3.h"

namespace gx {

class Grid3D;
class GridBase;
class NodeGrid;

/**
 * At start gives the node grid a fresh grid from getGrid and switches it on, or lets the current grid go on from
 * its shape while its reuse count is positive; updates then move the grid's vertices. The grid stays on the node
 * after the action: a StopGrid switches it off. With a positive reuse count, an active grid of another size or kind
 * is replaced by a fresh one, and an inactive grid is kept as it is (nothing is installed; updates stay inside its
 * arrays). A target that is not a NodeGrid is refused: the action does not start and ends at its first step.
 */
class GridAction : public ActionInterval
{
public:
    /** Null: only the concrete effects copy themselves. */
    GridAction* clone() const override { return nullptr; }
    /** A ReverseTime around a clone; null when the action cannot be cloned. */
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    /** Forgets the node grid too: nothing holds that node once the action is stopped. */
    void stop() override;

    /** The interval initialisation, then the grid size in cells. */
    bool initWithDuration(float duration, const Size& gridSize);
    /** A new grid for this action, or null; a grid action without a kind of grid of its own makes none. */
    virtual GridBase* getGrid();

    const Size& getGridSize() const { return m_gridSize; }

protected:
    GridAction() = default;
    ~GridAction() override;
    void forgetNode(const Node* node) override;
    /** Whether the grid is of the kind this action's updates write. */
    bool fitsGrid(GridBase* grid) const;

    Size m_gridSize;
    // Not retained: the action manager holds the node while the action runs. Written through setGridNode only, so
    // that the node's destruction clears it even after a script gave the action other targets.
    NodeGrid* m_gridNodeTarget = nullptr;
    // Which grid kind the updates write; set by the mesh and tile bases.
    enum class GridKind : unsigned char { None, Mesh, Tiles };
    GridKind m_gridKind = GridKind::None;

private:
    void setGridNode(NodeGrid* node);
};

/** A grid action on a Grid3D: one vertex per grid point. */
class Grid3DAction : public GridAction
{
public:
    /** A Grid3D of the action's size over the node's grid rectangle, or null. */
    GridBase* getGrid() override;
    /** The base vertex of the node's grid; zero without a grid or outside it. */
    Vec3 getOriginalGridVertex(const Vec2& position) const;
    /** Writes the drawn vertex of the node's grid; ignored without a grid or outside it. */
    void setGridVertex(const Vec2& position, const Vec3& vertex);
    /** The rectangle of the node's grid; zero without one. */
    Rect getGridRect() const;

protected:
    Grid3DAction() { m_gridKind = GridKind::Mesh; }
    /** The node's grid when it is a Grid3D, else null. */
    Grid3D* currentGrid() const;
};

/** A grid action on a TiledGrid3D: four corners per tile. */
class TiledGrid3DAction : public GridAction
{
public:
    /** A TiledGrid3D of the action's size over the node's grid rectangle, or null. */
    GridBase* getGrid() override;
    /** The tile's base corners in the node's grid; zero without a grid or outside it. */
    TileCorners getOriginalTileQuad(const Vec2& position) const;
    /** Writes the tile's drawn corners; ignored without a grid or outside it. */
    void setTileQuad(const Vec2& position, const TileCorners& corners);

protected:
    TiledGrid3DAction() { m_gridKind = GridKind::Tiles; }
    /** The node's grid when it is a TiledGrid3D, else null. */
    TiledGrid3D* currentGrid() const;
};

/** Switches the node grid's grid off, so the node draws its content directly again. */
class StopGrid : public ActionInstant
{
public:
    static StopGrid* create();

    StopGrid* clone() const override;
    StopGrid* reverse() const override;
    /** Refuses a target that is not a NodeGrid. */
    void startWithTarget(Node* target) override;

protected:
    void forgetNode(const Node* node) override;

    NodeGrid* m_gridNodeTarget = nullptr;
};

/** Lets the next `times` grid actions of the same size start from the shape the active grid has then. */
class ReuseGrid : public ActionInstant
{
public:
    static ReuseGrid* create(int times);

    /** true. */
    bool initWithTimes(int times);
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;
    /** Refuses a target that is not a NodeGrid. */
    void startWithTarget(Node* target) override;

protected:
    void forgetNode(const Node* node) override;

    NodeGrid* m_gridNodeTarget = nullptr;
    int m_times = 0;
};

} // namespace gx
