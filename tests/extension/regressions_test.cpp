// Regression tests of the extension views: faults found after they were built, run under AddressSanitizer too.
#include "gx/extension/table_view.h"
#include "gx/extension/table_view_cell.h"
#include "gx/scene/scene.h"
#include "tests/support/base/requirements.h"
#include "tests/support/replayed_frames.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace gx::extension {
namespace {

// 50 cells of 300 × 36 points; remembers the last one touched.
struct FiftyCells : TableViewDataSource, TableViewDelegate
{
    Size tableCellSizeForIndex(TableView*, int64_t) override { return Size(300.0f, 36.0f); }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t) override
    {
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    int64_t numberOfCellsInTableView(TableView*) override { return 50; }
    void cellTouched(TableView*, TableViewCell* cell) override { touched = cell->getIdx(); }

    int64_t touched = -1;
};

// A lift after any drag kept the last drag step as the momentum, however long the finger had rested: a table dragged,
// held still and lifted ran on for some 380 points, and the next tap touched a cell far from the one aimed at. The
// last step now counts only when it came within a tenth of a second of the lift; a flick keeps its momentum as before
// (the last step each frame, falling by 0.95 a frame).
TEST(Regression, Issue205_ATableDraggedHeldStillAndLiftedStaysWhereTheFingerLeftIt)
{
    test::ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    // The finger drags up from view y 220 (points, downwards) in steps of 20 points, each frame from frame 11 on;
    // the first step only starts the drag.
    const std::string drag = test::fingerDrag(10, 240.0f, 220.0f, -20.0f, 6);
    // A step of 20 points a frame falls to 1 in 59 frames.
    const float momentum = 400.0f * (1.0f - std::pow(0.95f, 59.0f));
    const struct
    {
        const char* what;
        std::string script;
        float momentum;
    } cases[] = {
        {"dragged two frames a step, held 18 frames, lifted",
         test::fingerDrag(10, 240.0f, 220.0f, -20.0f, 6, 2) + test::fingerLine(40, "touch-ended", 240, 100), 0.0f},
        {"lifted a frame after its last step", drag + test::fingerLine(17, "touch-ended", 240, 100), momentum},
        {"lifted in the frame of its last step", drag + test::fingerLine(16, "touch-ended", 240, 100), momentum},
        {"held for half the window, lifted", drag + test::fingerLine(19, "touch-ended", 240, 100), momentum},
        {"held for more than the window, lifted", drag + test::fingerLine(23, "touch-ended", 240, 100), 0.0f},
    };
    // Then a tap at view y 158, 102 points below the table's top, once the table is still.
    const std::string tap = test::fingerTap(400, 240, 158);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A 300 × 200 table whose top-left corner is at (90, 60) of the view, filled from the top.
        Scene* scene = Scene::create();
        FiftyCells cells;
        TableView* table = TableView::create(&cells, Size(300.0f, 200.0f));
        table->setDirection(ScrollView::Direction::VERTICAL);
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->setBounceable(false);
        table->setPosition(Vec2(90.0f, 60.0f));
        table->setDelegate(&cells);
        scene->addChild(table);
        screen.run(scene);
        test::ReplayedFrames frames(screen, c.script + tap);
        ASSERT_TRUE(frames.loaded());
        frames.runTo(9);
        const float top = table->getContentOffset().y;
        ASSERT_FLOAT_EQ(-1600.0f, top);
        frames.runTo(40);
        float last = std::numeric_limits<float>::quiet_NaN();
        ASSERT_TRUE(frames.runWhile([&] {
            const float y = table->getContentOffset().y;
            const bool moved = !(y == last);
            last = y;
            return moved;
        }));
        ASSERT_LT(frames.frame(), 400);
        EXPECT_NEAR(top + 100.0f + c.momentum, table->getContentOffset().y, 0.05f);

        frames.runTo(403);
        const float fromTop = 1800.0f - (102.0f - table->getContentOffset().y);
        EXPECT_EQ(static_cast<int64_t>(fromTop / 36.0f), cells.touched);
        if (c.momentum == 0.0f) {
            EXPECT_EQ(5, cells.touched) << "(100 + 102) / 36 cells down";
        }
        table->removeFromParent();
        screen.drawFrame();
    }
}

} // namespace
} // namespace gx::extension
