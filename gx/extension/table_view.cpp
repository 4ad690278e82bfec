#include "gx/extension/table_view.h"

#include "gx/events/touch.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"

#include <algorithm>
#include <new>

namespace gx::extension {

// ---- Data source defaults

Size TableViewDataSource::tableCellSizeForIndex(TableView* table, int64_t /*idx*/)
{
    return cellSizeByDefault(table);
}

Size TableViewDataSource::cellSizeByDefault(TableView* /*table*/)
{
    return Size::ZERO;
}

// ---- Life cycle

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size)
{
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size, Node* container)
{
    TableView* table = detail::finishCreate(new (std::nothrow) TableView(), &TableView::initWithViewSize, size,
                                            container);
    if (!table)
        return nullptr;
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::TableView() = default;

TableView::~TableView()
{
    setTouchedCell(nullptr);
    for (TableViewCell* cell : m_cellsUsed)
        cell->release();
    for (TableViewCell* cell : m_cellsFreed)
        cell->release();
    hold(m_dataSourceOwner, nullptr);
    hold(m_tableViewDelegateOwner, nullptr);
}

void TableView::setDataSource(TableViewDataSource* source, Ref* owner)
{
    m_dataSource = source;
    hold(m_dataSourceOwner, owner);
}

void TableView::setDelegate(TableViewDelegate* delegate, Ref* owner)
{
    m_tableViewDelegate = delegate;
    hold(m_tableViewDelegateOwner, owner);
}

bool TableView::initWithViewSize(const Size& size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    m_indices.clear();
    m_vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (m_vordering == order)
        return;
    m_vordering = order;
    if (!m_cellsUsed.empty())
        reloadData();
}

// ---- Counting and measuring

int64_t TableView::cellCount()
{
    // No data source (a table made by scripts' new) has no cells, and a negative count is none.
    if (!m_dataSource)
        return 0;
    const int64_t count = m_dataSource->numberOfCellsInTableView(this);
    if (count >= 0)
        return count;
    if (!m_loggedNegativeCount) {
        m_loggedNegativeCount = true;
        log("TableView: the data source counts %lld cells; the table shows none", static_cast<long long>(count));
    }
    return 0;
}

TableViewCell* TableView::askForCell(int64_t idx)
{
    TableViewCell* cell = m_dataSource->tableCellAtIndex(this, idx);
    if (!cell) {
        if (!m_loggedNullCell) {
            m_loggedNullCell = true;
            log("TableView: the data source gave no cell for index %lld; nothing is placed there",
                static_cast<long long>(idx));
        }
        return nullptr;
    }
    // A cell handed back without dequeueCell may still wait in the free list, or stand at another index.
    const auto freed = std::find(m_cellsFreed.begin(), m_cellsFreed.end(), cell);
    if (freed != m_cellsFreed.end()) {
        m_cellsFreed.erase(freed);
        cell->autorelease();
    } else if (std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell) != m_cellsUsed.end()) {
        m_indices.erase(cell->getIdx());
    }
    return cell;
}

float TableView::cellPosition(int64_t index) const
{
    // The count may have changed since the positions were measured: stay inside what was measured.
    if (m_cellsPositions.empty() || index < 0)
        return 0.0f;
    if (static_cast<uint64_t>(index) >= m_cellsPositions.size())
        return m_cellsPositions.back();
    return m_cellsPositions[static_cast<size_t>(index)];
}

float TableView::cellLength(int64_t index)
{
    if (!m_dataSource)
        return 0.0f;
    const Size size = m_dataSource->tableCellSizeForIndex(this, index);
    return m_direction == Direction::HORIZONTAL ? size.width : size.height;
}

void TableView::updateCellPositions()
{
    const int64_t count = cellCount();
    m_cellsPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    float total = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        m_cellsPositions[static_cast<size_t>(i)] = total;
        total += cellLength(i);
    }
    m_cellsPositions[static_cast<size_t>(count)] = total;
}

void TableView::_updateContentSize()
{
    Size size = Size::ZERO;
    const int64_t count = cellCount();
    if (count > 0) {
        const float total = cellPosition(count);
        if (m_direction == Direction::HORIZONTAL)
            size = Size(total, m_viewSize.height);
        else
            size = Size(m_viewSize.width, total);
    }
    setContentSize(size);

    if (m_oldDirection != m_direction) {
        if (m_direction == Direction::HORIZONTAL)
            setContentOffset(Vec2(0.0f, 0.0f));
        else
            setContentOffset(Vec2(0.0f, minContainerOffset().y));
        m_oldDirection = m_direction;
    }
}

Vec2 TableView::offsetFromIndex(int64_t index)
{
    Vec2 offset = m_direction == Direction::HORIZONTAL ? Vec2(cellPosition(index), 0.0f)
                                                        : Vec2(0.0f, cellPosition(index));
    if (m_vordering == VerticalFillOrder::TOP_DOWN) {
        const float height = m_dataSource ? m_dataSource->tableCellSizeForIndex(this, index).height : 0.0f;
        offset.y = m_container->getContentSize().height - offset.y - height;
    }
    return offset;
}

int64_t TableView::searchPositions(float value, int64_t count) const
{
    const int64_t measured = m_cellsPositions.empty() ? 0 : static_cast<int64_t>(m_cellsPositions.size()) - 1;
    const int64_t n = std::min(count, measured);
    if (n <= 0)
        return 0;
    int64_t low = 0;
    int64_t high = n - 1;
    while (high >= low) {
        const int64_t mid = low + (high - low) / 2;
        const float start = m_cellsPositions[static_cast<size_t>(mid)];
        const float end = m_cellsPositions[static_cast<size_t>(mid) + 1];
        if (value >= start && value <= end)
            return mid;
        if (value < start)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return low <= 0 ? 0 : -1;
}

int64_t TableView::indexFromOffset(Vec2 offset)
{
    const int64_t count = cellCount();
    if (m_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = m_container->getContentSize().height - offset.y;
    int64_t index = searchPositions(m_direction == Direction::HORIZONTAL ? offset.x : offset.y, count);
    if (index != -1) {
        index = std::max<int64_t>(0, index);
        if (index > count - 1)
            index = -1;
    }
    return index;
}

// ---- Cells

void TableView::sortUsedCells()
{
    std::stable_sort(m_cellsUsed.begin(), m_cellsUsed.end(),
                     [](const TableViewCell* a, const TableViewCell* b) { return a->getIdx() < b->getIdx(); });
}

void TableView::rebuildIndices()
{
    m_indices.clear();
    for (const TableViewCell* cell : m_cellsUsed)
        m_indices.insert(cell->getIdx());
}

void TableView::setIndexForCell(int64_t index, TableViewCell* cell)
{
    cell->setAnchorPoint(Vec2(0.0f, 0.0f));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

void TableView::addCellIfNecessary(TableViewCell* cell)
{
    if (cell->getParent() != m_container)
        m_container->addChild(cell);
    if (std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell) == m_cellsUsed.end()) {
        cell->retain();
        m_cellsUsed.push_back(cell);
    }
    m_indices.insert(cell->getIdx());
    m_isUsedCellsDirty = true;
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    if (m_tableViewDelegate)
        m_tableViewDelegate->cellWillRecycle(this, cell);
    const auto used = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell);
    if (used == m_cellsUsed.end())
        return;
    // The free list takes its reference before the used list lets go of its own.
    m_cellsFreed.push_back(cell);
    m_cellsUsed.erase(used);
    m_isUsedCellsDirty = true;
    m_indices.erase(cell->getIdx());
    cell->reset();
    // Without cleanup: the cell's actions and timers survive for its reuse.
    if (cell->getParent() == m_container)
        m_container->removeChild(cell, false);
}

TableViewCell* TableView::dequeueCell()
{
    if (m_cellsFreed.empty())
        return nullptr;
    TableViewCell* cell = m_cellsFreed.front();
    m_cellsFreed.erase(m_cellsFreed.begin());
    // The free list's reference moves to the autorelease pool, which keeps the cell until the data source adds it.
    cell->autorelease();
    return cell;
}

TableViewCell* TableView::cellAtIndex(int64_t idx)
{
    if (m_indices.find(idx) == m_indices.end())
        return nullptr;
    for (TableViewCell* cell : m_cellsUsed) {
        if (cell->getIdx() == idx)
            return cell;
    }
    return nullptr;
}

void TableView::updateCellAtIndex(int64_t idx)
{
    if (idx < 0 || idx > cellCount() - 1)
        return;
    if (TableViewCell* old = cellAtIndex(idx))
        moveCellOutOfSight(old);
    TableViewCell* cell = askForCell(idx);
    if (!cell)
        return;
    setIndexForCell(idx, cell);
    addCellIfNecessary(cell);
}

void TableView::insertCellAtIndex(int64_t idx)
{
    if (idx < 0 || idx > cellCount() - 1)
        return;
    // Every placed cell from the index on moves up by one, also when the index itself is out of sight: otherwise
    // the cells below it would show the rows they showed before.
    sortUsedCells();
    m_isUsedCellsDirty = false;
    bool shifted = false;
    for (auto i = m_cellsUsed.rbegin(); i != m_cellsUsed.rend() && (*i)->getIdx() >= idx; ++i) {
        setIndexForCell((*i)->getIdx() + 1, *i);
        shifted = true;
    }
    // The shifted cells answer to their new indices only.
    if (shifted)
        rebuildIndices();
    if (TableViewCell* cell = askForCell(idx)) {
        setIndexForCell(idx, cell);
        addCellIfNecessary(cell);
    }
    updateCellPositions();
    _updateContentSize();
}

void TableView::removeCellAtIndex(int64_t idx)
{
    if (idx < 0 || idx > cellCount() - 1)
        return;
    TableViewCell* cell = cellAtIndex(idx);
    sortUsedCells();
    m_isUsedCellsDirty = false;
    // Without a cell placed at the index (out of sight) the placed cells after it still move down by one, or
    // they would show the rows they showed before.
    std::ptrdiff_t from = std::find_if(m_cellsUsed.begin(), m_cellsUsed.end(),
                                       [idx](const TableViewCell* used) { return used->getIdx() > idx; }) -
                          m_cellsUsed.begin();
    if (cell) {
        from = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell) - m_cellsUsed.begin();
        moveCellOutOfSight(cell);
        m_indices.erase(idx);
    }
    updateCellPositions();
    // The cells that followed the removed one now start at its former place in the list.
    for (auto i = static_cast<std::ptrdiff_t>(m_cellsUsed.size()) - 1; i >= from; --i) {
        TableViewCell* moved = m_cellsUsed[static_cast<size_t>(i)];
        setIndexForCell(moved->getIdx() - 1, moved);
    }
    rebuildIndices();
}

void TableView::reloadData()
{
    // A handler the reload calls (recycle, cell, size, count, scroll) that reloads again would reload once for
    // every cell at every level: the inner reload is refused.
    if (m_reloading) {
        if (!m_loggedNestedReload) {
            m_loggedNestedReload = true;
            logProblem("gx.TableView: reloadData called from a handler the table's own reload calls (will-recycle, "
                       "cell, size, count or scroll); the inner reload is refused, as reloading from there never ends");
        }
        return;
    }
    m_reloading = true;
    m_oldDirection = Direction::NONE;
    // Taken out first: the delegate hears each recycling and may reach the table meanwhile.
    std::vector<TableViewCell*> used;
    used.swap(m_cellsUsed);
    for (TableViewCell* cell : used) {
        if (m_tableViewDelegate)
            m_tableViewDelegate->cellWillRecycle(this, cell);
        m_cellsFreed.push_back(cell);
        cell->reset();
        if (cell->getParent() == m_container)
            m_container->removeChild(cell, false);
    }
    m_indices.clear();
    m_isUsedCellsDirty = false;
    updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0)
        scrollViewDidScroll(this);
    m_reloading = false;
}

void TableView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    // The cells left with the old container; free them so the next scroll places cells again.
    for (TableViewCell* cell : m_cellsUsed) {
        cell->reset();
        m_cellsFreed.push_back(cell);
    }
    m_cellsUsed.clear();
    m_indices.clear();
    m_isUsedCellsDirty = false;
}

// ---- Showing the cells in sight

void TableView::scrollViewDidScroll(ScrollView* /*view*/)
{
    const int64_t count = cellCount();
    if (count == 0)
        return;
    if (m_isUsedCellsDirty) {
        m_isUsedCellsDirty = false;
        sortUsedCells();
    }

    Vec2 offset = getContentOffset();
    offset = Vec2(-offset.x, -offset.y);
    const int64_t maxIdx = std::max<int64_t>(count - 1, 0);
    const float viewHeight = m_viewSize.height / m_container->getScaleY();
    const float viewWidth = m_viewSize.width / m_container->getScaleX();

    if (m_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y += viewHeight;
    int64_t startIdx = indexFromOffset(offset);
    if (startIdx == -1)
        startIdx = count - 1;

    if (m_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y -= viewHeight;
    else
        offset.y += viewHeight;
    offset.x += viewWidth;
    int64_t endIdx = indexFromOffset(offset);
    if (endIdx == -1)
        endIdx = count - 1;

    while (!m_cellsUsed.empty() && m_cellsUsed.front()->getIdx() < startIdx)
        moveCellOutOfSight(m_cellsUsed.front());
    while (!m_cellsUsed.empty()) {
        const int64_t idx = m_cellsUsed.back()->getIdx();
        if (idx > maxIdx || idx <= endIdx)
            break;
        moveCellOutOfSight(m_cellsUsed.back());
    }

    for (int64_t i = startIdx; i <= endIdx; ++i) {
        if (m_indices.find(i) == m_indices.end())
            updateCellAtIndex(i);
    }

    if (m_tableViewDelegate)
        m_tableViewDelegate->scrollViewDidScroll(this);
}

// ---- Touches

void TableView::setTouchedCell(TableViewCell* cell)
{
    // Held while touched: a reload or the data source may drop the cell before the touch ends.
    if (cell)
        cell->retain();
    if (m_touchedCell)
        m_touchedCell->release();
    m_touchedCell = cell;
}

void TableView::unhighlightTouchedCell()
{
    if (!m_touchedCell)
        return;
    if (m_tableViewDelegate)
        m_tableViewDelegate->cellUnhighlighted(this, m_touchedCell);
    setTouchedCell(nullptr);
}

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    for (Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
    }
    // A refused touch (outside the view, a fourth finger) leaves the touched cell alone.
    if (!ScrollView::onTouchBegan(touch, event))
        return false;
    if (m_touches.size() == 1) {
        const int64_t index = indexFromOffset(m_container->convertTouchToNodeSpace(touch));
        setTouchedCell(index == -1 ? nullptr : cellAtIndex(index));
        if (m_touchedCell && m_tableViewDelegate)
            m_tableViewDelegate->cellHighlighted(this, m_touchedCell);
    } else {
        unhighlightTouchedCell();
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    ScrollView::onTouchMoved(touch, event);
    if (m_touchedCell && isTouchMoved())
        unhighlightTouchedCell();
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (!isVisible())
        return;
    if (m_touchedCell) {
        Rect box = getBoundingBox();
        if (m_parent)
            box.origin = m_parent->convertToWorldSpace(box.origin);
        if (m_tableViewDelegate) {
            // Held across both calls: the delegate may end the touch's cell meanwhile. Released outside, the
            // cell is only unhighlighted; it would otherwise stay lit.
            TableViewCell* cell = m_touchedCell;
            m_tableViewDelegate->cellUnhighlighted(this, cell);
            if (box.containsPoint(touch->getLocation()))
                m_tableViewDelegate->cellTouched(this, cell);
        }
        setTouchedCell(nullptr);
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    ScrollView::onTouchCancelled(touch, event);
    unhighlightTouchedCell();
}

} // namespace gx::extension
