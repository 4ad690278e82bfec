// The table view: which cells the first display asks for in each fill order, recycling on scroll, unique indices
// after inserts and removals, bad data sources and indices, reloads, and the delegate's view of taps and drags.
#include "gx/extension/table_view.h"

#include "tests/extension/extension_fixture.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace gx::extension {
namespace {

// 100 cells of 320 × 50 by default; records every index asked for and reuses recycled cells.
struct Source : TableViewDataSource
{
    Size tableCellSizeForIndex(TableView*, int64_t) override { return cellSize; }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) override
    {
        asked.push_back(idx);
        if (nullCells)
            return nullptr;
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            ++created;
        }
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView*) override { return count; }

    int64_t count = 100;
    Size cellSize{320.0f, 50.0f};
    bool nullCells = false;
    std::vector<int64_t> asked;
    int created = 0;
};

struct Delegate : TableViewDelegate
{
    void scrollViewDidScroll(ScrollView*) override { removeIf("scrolled"); }
    void cellTouched(TableView*, TableViewCell* cell) override
    {
        add("touched", cell);
        removeIf("touched");
    }
    void cellHighlighted(TableView*, TableViewCell* cell) override { add("highlighted", cell); }
    void cellUnhighlighted(TableView*, TableViewCell* cell) override { add("unhighlighted", cell); }
    void cellWillRecycle(TableView*, TableViewCell* cell) override { recycled.push_back(cell->getIdx()); }
    void add(const char* what, TableViewCell* cell)
    {
        log.push_back(std::string(what) + " " + std::to_string(cell->getIdx()));
    }
    // Takes the table out of the scene (its last reference) at the first call of that name.
    void removeIf(const char* what)
    {
        if (removeOn != what)
            return;
        removeOn.clear();
        table->removeFromParent();
    }
    std::vector<std::string> log;
    std::vector<int64_t> recycled;
    std::string removeOn;
    TableView* table = nullptr;
};

std::vector<int64_t> range(int64_t first, int64_t last)
{
    std::vector<int64_t> out;
    for (int64_t i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

// A 320 × 200 table with its lower-left corner at (80, 60) of the screen.
class TableViewTest : public test::ExtensionTouchTest
{
protected:
    void SetUp() override
    {
        ExtensionTouchTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_table = makeTable();
    }

    TableView* makeTable()
    {
        TableView* table = TableView::create(&m_source, Size(320.0f, 200.0f));
        table->setPosition(Vec2(80.0f, 60.0f));
        table->setDelegate(&m_delegate);
        m_scene->addChild(table);
        return table;
    }

    // Switches to top-down (which reloads) and forgets what the first display asked.
    void topDown()
    {
        m_table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        m_source.asked.clear();
        m_delegate.recycled.clear();
    }

    // The indices of the cells in the container, in order; a repeated index shows up twice.
    std::vector<int64_t> shown() const
    {
        std::vector<int64_t> out;
        for (Node* child : m_table->getContainer()->getChildren()) {
            if (auto* cell = dynamic_cast<TableViewCell*>(child))
                out.push_back(cell->getIdx());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static bool unique(const std::vector<int64_t>& sorted)
    {
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }

    Source m_source;
    Delegate m_delegate;
    TableView* m_table = nullptr;
};

TEST_F(TableViewTest, FirstDisplayAsksOnlyForTheCellsInSight)
{
    // Bottom-up (the default): cell 0 at the bottom of the container, the display at its top.
    EXPECT_EQ(range(96, 99), m_source.asked);
    EXPECT_EQ(range(96, 99), shown());
    EXPECT_FLOAT_EQ(5000.0f, m_table->getContentSize().height);
    EXPECT_FLOAT_EQ(320.0f, m_table->getContentSize().width);
    EXPECT_FLOAT_EQ(-4800.0f, m_table->getContentOffset().y);
    EXPECT_FLOAT_EQ(4950.0f, m_table->cellAtIndex(99)->getPositionY());

    // Top-down: the lower edge of the view falls on the boundary of cells 3 and 4, and the search answers 3.
    topDown();
    m_table->reloadData();
    EXPECT_EQ(range(0, 3), m_source.asked);
    EXPECT_EQ(range(0, 3), shown());
    EXPECT_FLOAT_EQ(4950.0f, m_table->cellAtIndex(0)->getPositionY());
    EXPECT_FLOAT_EQ(4800.0f, m_table->cellAtIndex(3)->getPositionY());
    EXPECT_EQ(nullptr, m_table->cellAtIndex(4));

    // Horizontal: cells of 80 along x from the left edge; the right edge of the view falls on cells 3 and 4.
    Source wide;
    wide.cellSize = Size(80.0f, 200.0f);
    TableView* row = TableView::create(&wide, Size(320.0f, 200.0f));
    row->setDirection(ScrollView::Direction::HORIZONTAL);
    wide.asked.clear();
    row->reloadData();
    EXPECT_EQ(range(0, 3), wide.asked);
    EXPECT_FLOAT_EQ(8000.0f, row->getContentSize().width);
    EXPECT_FLOAT_EQ(0.0f, row->getContentOffset().x);
    EXPECT_FLOAT_EQ(160.0f, row->cellAtIndex(2)->getPositionX());
    EXPECT_FLOAT_EQ(0.0f, row->cellAtIndex(2)->getPositionY());
}

TEST_F(TableViewTest, ScrollingOneCellRecyclesOneAndAsksForOne)
{
    topDown();
    m_table->setContentOffset(Vec2(0.0f, -4775.0f));
    EXPECT_EQ(range(0, 4), shown());
    TableViewCell* first = m_table->cellAtIndex(0);
    const int created = m_source.created;
    m_source.asked.clear();

    m_table->setContentOffset(Vec2(0.0f, -4725.0f));
    EXPECT_EQ(std::vector<int64_t>{0}, m_delegate.recycled);
    EXPECT_EQ(std::vector<int64_t>{5}, m_source.asked);
    EXPECT_EQ(range(1, 5), shown());
    EXPECT_EQ(first, m_table->cellAtIndex(5)) << "the recycled cell comes back through dequeueCell";
    EXPECT_EQ(created, m_source.created);
}

TEST_F(TableViewTest, InsertsAndRemovalsKeepEveryIndexOnOneCell)
{
    topDown();
    TableViewCell* second = m_table->cellAtIndex(1);

    // The data source counts the new cell before the insert.
    m_source.count = 101;
    m_table->insertCellAtIndex(1);
    EXPECT_EQ(range(0, 4), shown());
    EXPECT_EQ(second, m_table->cellAtIndex(2)) << "the shifted cell answers to its new index";
    m_table->setContentOffset(Vec2(0.0f, -4800.0f));
    EXPECT_TRUE(unique(shown()));
    for (int64_t i : shown())
        EXPECT_NE(nullptr, m_table->cellAtIndex(i)) << i;

    // The data source still counts the cell at the removal.
    m_table->removeCellAtIndex(1);
    m_source.count = 100;
    EXPECT_TRUE(unique(shown()));
    EXPECT_EQ(second, m_table->cellAtIndex(1));
    m_table->setContentOffset(Vec2(0.0f, -4700.0f));
    EXPECT_TRUE(unique(shown()));

    // An insert above the cells in sight moves them too, so they keep showing the rows they showed.
    m_table->setVerticalFillOrder(TableView::VerticalFillOrder::BOTTOM_UP);
    EXPECT_EQ(range(96, 99), shown());
    TableViewCell* top = m_table->cellAtIndex(99);
    m_source.count = 101;
    m_table->insertCellAtIndex(0);
    EXPECT_EQ(top, m_table->cellAtIndex(100));
    m_table->setContentOffset(m_table->getContentOffset());
    EXPECT_TRUE(unique(shown()));
}

TEST_F(TableViewTest, RemovingACellOutOfSightMovesThePlacedCellsAfterIt)
{
    topDown();
    m_table->setContentOffset(Vec2(0.0f, -2010.0f));
    ASSERT_EQ(range(55, 59), shown());
    ASSERT_EQ(nullptr, m_table->cellAtIndex(10));
    TableViewCell* sixth = m_table->cellAtIndex(56);
    const float y55 = m_table->cellAtIndex(55)->getPositionY();

    // The data source still counts the cell at the removal.
    m_table->removeCellAtIndex(10);
    m_source.count = 99;
    EXPECT_EQ(range(54, 58), shown());
    EXPECT_EQ(sixth, m_table->cellAtIndex(55)) << "the cell now shows row 55";
    EXPECT_FLOAT_EQ(y55, sixth->getPositionY());
    EXPECT_EQ(nullptr, m_table->cellAtIndex(59));

    // Cells before the index keep theirs.
    m_table->removeCellAtIndex(90);
    m_source.count = 98;
    EXPECT_EQ(range(54, 58), shown());
    EXPECT_EQ(sixth, m_table->cellAtIndex(55));
}

TEST_F(TableViewTest, BadSourcesAndIndicesAreIgnored)
{
    // Indices outside [0, count) change nothing.
    m_source.asked.clear();
    for (int64_t idx : {int64_t(-1), int64_t(-7), int64_t(100), int64_t(1000)}) {
        m_table->updateCellAtIndex(idx);
        m_table->insertCellAtIndex(idx);
        m_table->removeCellAtIndex(idx);
        EXPECT_EQ(nullptr, m_table->cellAtIndex(idx));
    }
    EXPECT_TRUE(m_source.asked.empty());
    EXPECT_EQ(range(96, 99), shown());

    const struct
    {
        const char* what;
        int64_t count;
        Size cellSize;
        bool nullCells;
        float contentHeight;
        bool noCells;
        const char* logged;
    } cases[] = {
        {"negative count", -5, Size(320.0f, 50.0f), false, 0.0f, true,
         "TableView: the data source counts -5 cells; the table shows none"},
        {"null cells", 100, Size(320.0f, 50.0f), true, 5000.0f, true,
         "TableView: the data source gave no cell for index 96; nothing is placed there"},
        {"zero-size cells", 10, Size(0.0f, 0.0f), false, 0.0f, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture capture;
        m_source.count = c.count;
        m_source.cellSize = c.cellSize;
        m_source.nullCells = c.nullCells;
        m_table->reloadData();
        EXPECT_FLOAT_EQ(c.contentHeight, m_table->getContentSize().height);
        EXPECT_EQ(c.noCells, shown().empty());
        EXPECT_TRUE(unique(shown()));
        m_table->setContentOffset(Vec2(0.0f, -100.0f));
        m_table->updateCellAtIndex(0);
        EXPECT_TRUE(unique(shown()));
        // Once for the table, however often the data source repeats itself.
        const std::string text = capture.text();
        if (*c.logged) {
            EXPECT_NE(std::string::npos, text.find(c.logged)) << text;
            EXPECT_EQ(text.find("TableView:"), text.rfind("TableView:")) << text;
        } else {
            EXPECT_EQ(std::string::npos, text.find("TableView:")) << text;
        }
    }

    // Made without a data source (as scripts' new does), a table has no cells.
    TableView* bare = TableView::create(nullptr, Size(100.0f, 100.0f));
    ASSERT_NE(nullptr, bare);
    bare->reloadData();
    bare->updateCellAtIndex(0);
    bare->insertCellAtIndex(0);
    bare->setContentOffset(Vec2(0.0f, -10.0f));
    EXPECT_EQ(nullptr, bare->cellAtIndex(0));
    EXPECT_FLOAT_EQ(0.0f, bare->getContentSize().height);
}

TEST_F(TableViewTest, ReloadReturnsToTheStartAndEmptyingFreesTheCells)
{
    topDown();
    m_table->setContentOffset(Vec2(0.0f, -2010.0f));
    ASSERT_EQ(range(55, 59), shown());
    m_delegate.recycled.clear();
    m_table->reloadData();
    EXPECT_EQ(range(55, 59), m_delegate.recycled);
    EXPECT_FLOAT_EQ(-4800.0f, m_table->getContentOffset().y);
    EXPECT_EQ(range(0, 3), shown());

    // Emptied, the table places its cells again at the next scroll.
    m_table->removeAllChildren();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(nullptr, m_table->cellAtIndex(0));
    m_source.asked.clear();
    m_table->setContentOffset(Vec2(0.0f, -4800.0f));
    EXPECT_EQ(range(0, 3), m_source.asked);
    EXPECT_EQ(range(0, 3), shown());
}

// Cell 0 of the top-down table lies at y ∈ [210, 260] of the screen, cell 1 at [160, 210].
TEST_F(TableViewTest, TouchesReachTheDelegateAsTapsDragsAndPinches)
{
    topDown();
    const Vec2 onCell0(200.0f, 230.0f);
    const struct
    {
        const char* what;
        void (*fingers)(TableViewTest&, const Vec2&);
        std::vector<std::string> log;
    } cases[] = {
        {"tap",
         [](TableViewTest& t, const Vec2& p) {
             t.down(p);
             t.move(p + Vec2(0.0f, 3.0f));
             t.up(p + Vec2(0.0f, 3.0f));
         },
         {"highlighted 0", "unhighlighted 0", "touched 0"}},
        {"drag past the threshold",
         [](TableViewTest& t, const Vec2& p) {
             t.down(p);
             t.move(p + Vec2(0.0f, 10.0f));
             t.up(p + Vec2(0.0f, 10.0f));
         },
         {"highlighted 0", "unhighlighted 0"}},
        {"second finger",
         [](TableViewTest& t, const Vec2& p) {
             t.down(p, 1);
             t.down(Vec2(200.0f, 120.0f), 2);
             t.up(Vec2(200.0f, 120.0f), 2);
             t.up(p, 1);
         },
         {"highlighted 0", "unhighlighted 0"}},
        {"a refused touch leaves the touched cell alone",
         [](TableViewTest& t, const Vec2& p) {
             t.down(p, 1);
             t.down(Vec2(20.0f, 20.0f), 2);
             t.up(Vec2(20.0f, 20.0f), 2);
             t.up(p, 1);
         },
         {"highlighted 0", "unhighlighted 0", "touched 0"}},
        {"cancelled",
         [](TableViewTest& t, const Vec2& p) {
             t.down(p);
             t.cancel(p);
         },
         {"highlighted 0", "unhighlighted 0"}},
        {"released outside the table without a drag",
         [](TableViewTest& t, const Vec2& p) {
             t.down(p);
             t.up(Vec2(20.0f, 20.0f));
         },
         {"highlighted 0", "unhighlighted 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_delegate.log.clear();
        c.fingers(*this, onCell0);
        EXPECT_EQ(c.log, m_delegate.log);
        frames(120);
        m_table->setContentOffset(Vec2(0.0f, -4800.0f));
    }
}

TEST_F(TableViewTest, DelegatesMayRemoveTheTableFromInsideTheirCalls)
{
    const Vec2 p(200.0f, 230.0f);
    const struct
    {
        const char* removeOn;
        bool armAfterRelease;
    } cases[] = {{"touched", false}, {"scrolled", false}, {"scrolled", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.removeOn << (c.armAfterRelease ? " in the momentum" : ""));
        m_table->removeFromParent();
        m_table = makeTable();
        m_delegate.table = m_table;
        // The frame empties the autorelease pool: the scene holds the only reference.
        m_screen.drawFrame();
        m_delegate.removeOn = c.armAfterRelease ? "" : c.removeOn;
        const bool drag = std::string(c.removeOn) == "scrolled";
        down(p);
        if (drag) {
            move(p + Vec2(0.0f, 10.0f));
            move(p + Vec2(0.0f, 20.0f));
        }
        up(drag ? p + Vec2(0.0f, 20.0f) : p);
        if (c.armAfterRelease)
            m_delegate.removeOn = c.removeOn;
        frames(30);
        EXPECT_TRUE(m_delegate.removeOn.empty());
        m_table = makeTable();
    }
}

} // namespace
} // namespace gx::extension
