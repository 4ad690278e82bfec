#pragma once
// gx::NodeGrid: a node whose content (a target and its children) is drawn through a grid effect's grid.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/group_command.h"
#include "gx/base/math/geometry.h"
#include "gx/scene/node.h"

#include <string>
#include <vector>

namespace gx {

class GridBase;

/**
 * Everything the node draws goes into a render group of its own, between a command that starts the grid's capture
 * and one that draws the capture through the grid; both act only while the grid is there and active. Without an
 * active grid the content draws as it would anywhere else.
 */
class NodeGrid : public Node
{
public:
    /** Autoreleased, or null. */
    static NodeGrid* create();
    /** Autoreleased with the grid rectangle, or null. */
    static NodeGrid* create(const Rect& rect);

    /** A node as its constructor leaves it; scripts' new() makes one. Prefer create(). */
    NodeGrid();
    ~NodeGrid() override;

    /** The grid of the running grid action, or null. */
    GridBase* getGrid() const { return m_nodeGrid; }
    /** Retains the new grid before releasing the old one. */
    void setGrid(GridBase* grid);
    /** A node visited inside the grid without being a child; retained like the grid. The node grid itself, its
     *  ancestors and a tree too deep to go below it are refused (logged). */
    void setTarget(Node* target);
    Node* getTarget() const { return m_gridTarget; }
    /** The area the grid actions cover. */
    const Rect& getGridRect() const { return m_gridRect; }
    void setGridRect(const Rect& gridRect) { m_gridRect = gridRect; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    /** "<NodeGrid | Tag = %d>". */
    std::string getDescription() const override;

protected:
    /** The children and the target. */
    void appendTreeChildren(std::vector<Node*>& out) const override;
    void onGridBeginDraw();
    void onGridEndDraw();

    Node* m_gridTarget = nullptr;
    GridBase* m_nodeGrid = nullptr;
    GroupCommand m_groupCommand;
    CustomCommand m_gridBeginCommand;
    CustomCommand m_gridEndCommand;
    Rect m_gridRect;

private:
    NodeGrid(const NodeGrid&) = delete;
    NodeGrid& operator=(const NodeGrid&) = delete;
};

} // namespace gx
