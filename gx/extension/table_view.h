#pragma once
// gx::extension::TableView: a one-axis list on the extension scroll view that asks its data source only for the
// cells in sight and recycles the cells that scroll out.

#include "gx/extension/scroll_view.h"
#include "gx/extension/table_view_cell.h"

#include <cstdint>
#include <set>
#include <vector>

namespace gx::extension {

class TableView;

/** Answers a table view's questions about its cells. */
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() {}
    /** By default cellSizeByDefault. */
    virtual Size tableCellSizeForIndex(TableView* table, int64_t idx);
    /** By default zero. */
    virtual Size cellSizeByDefault(TableView* table);
    /** A cell for the index, usually one from dequeueCell; null places nothing. */
    virtual TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) = 0;
    /** A negative count counts as none. */
    virtual int64_t numberOfCellsInTableView(TableView* table) = 0;
};

/** Hears about touches on cells, highlight changes and recycling, besides the scroll view's calls. */
class TableViewDelegate : public ScrollViewDelegate
{
public:
    virtual void cellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void cellHighlighted(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void cellUnhighlighted(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void cellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

/**
 * Only the cells in sight exist as children of the container; cells that scroll out wait in a free list for
 * dequeueCell. Cell operations ignore indices outside [0, count). Main thread only.
 */
class TableView : public ScrollView, public ScrollViewDelegate
{
public:
    enum class VerticalFillOrder
    {
        TOP_DOWN = 0,
        BOTTOM_UP = 1,
    };

    /** An autoreleased vertical table over a new container, or null. */
    static TableView* create(TableViewDataSource* dataSource, const Size& size);
    /** An autoreleased vertical table over the container (a new one when null), or null. */
    static TableView* create(TableViewDataSource* dataSource, const Size& size, Node* container);

    ~TableView() override;

    bool initWithViewSize(const Size& size, Node* container = nullptr) override;

    TableViewDataSource* getDataSource() { return m_dataSource; }
    /** Not retained. */
    void setDataSource(TableViewDataSource* source) { setDataSource(source, nullptr); }
    /** As setDataSource, and the table keeps owner (the object behind the source) counted while it stays the source. */
    void setDataSource(TableViewDataSource* source, Ref* owner);
    TableViewDelegate* getDelegate() { return m_tableViewDelegate; }
    /** Not retained; the scroll view's own delegate stays the table. */
    void setDelegate(TableViewDelegate* delegate) { setDelegate(delegate, nullptr); }
    /** As setDelegate, and the table keeps owner (the object behind the delegate) counted while it stays so. */
    void setDelegate(TableViewDelegate* delegate, Ref* owner);

    /** Reloads when the order changes while cells are in use. */
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() { return m_vordering; }

    /** Asks the data source again for the cell at the index. */
    void updateCellAtIndex(int64_t idx);
    /** Places a new cell at the index (the data source already counts it); placed cells from there on move up by one. */
    void insertCellAtIndex(int64_t idx);
    /** Recycles the cell at the index (the data source still counts it); later cells move down by one. */
    void removeCellAtIndex(int64_t idx);
    /** Recycles every cell, measures the cells again, returns to the start and fills the view. Refused, with a log
     *  line, from inside a reload of this table (from a handler it calls). */
    void reloadData();
    /** A recycled cell, autoreleased, or null when none waits. */
    TableViewCell* dequeueCell();
    /** The placed cell at the index, or null. */
    TableViewCell* cellAtIndex(int64_t idx);

    /** Shows the cells in sight and recycles the rest. */
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* /*view*/) override {}

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    /** Besides emptying the view, frees the placed cells so that the next scroll asks for them again. */
    void removeAllChildrenWithCleanup(bool cleanup) override;

    /** Sizes the container from the cell positions; a direction change returns to the start. */
    void _updateContentSize();

    /** Uninitialised; prefer create(). */
    TableView();

protected:
    /** The start of every cell along the axis, then the total length. */
    void updateCellPositions();
    Vec2 offsetFromIndex(int64_t index);
    /** The cell index at a point of the container, or −1 past the last cell. */
    int64_t indexFromOffset(Vec2 offset);
    void setIndexForCell(int64_t index, TableViewCell* cell);
    void addCellIfNecessary(TableViewCell* cell);
    void moveCellOutOfSight(TableViewCell* cell);

    TableViewCell* m_touchedCell = nullptr;
    VerticalFillOrder m_vordering = VerticalFillOrder::BOTTOM_UP;
    std::set<int64_t> m_indices;
    std::vector<float> m_cellsPositions;
    // Both lists hold a reference to each of their cells.
    std::vector<TableViewCell*> m_cellsUsed;
    std::vector<TableViewCell*> m_cellsFreed;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_tableViewDelegate = nullptr;
    Ref* m_dataSourceOwner = nullptr;
    Ref* m_tableViewDelegateOwner = nullptr;
    Direction m_oldDirection = Direction::NONE;
    bool m_isUsedCellsDirty = false;

private:
    int64_t cellCount();
    float cellPosition(int64_t index) const;
    float cellLength(int64_t index);
    int64_t searchPositions(float value, int64_t count) const;
    void sortUsedCells();
    void rebuildIndices();
    void setTouchedCell(TableViewCell* cell);
    void unhighlightTouchedCell();
    TableViewCell* askForCell(int64_t idx);

    // A data source's fault is logged once per table, not once a frame.
    bool m_loggedNegativeCount = false;
    bool m_loggedNullCell = false;
    bool m_loggedNestedReload = false;
    bool m_reloading = false;
};

} // namespace gx::extension
