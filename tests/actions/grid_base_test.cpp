// GridBase: the window-sized texture and the grid geometry it gives, refused grids, and the projection handed
// back when a grid is switched off.
#include "gx/actions/grid_base.h"

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace gx {
namespace {

// Runs GridBase on a live 48 by 40 screen whose projection is set to 2D before each test, so both
// the geometry and the matrix start from known values. One test reads the size and step a new grid
// works out for itself, the other follows the director's projection through switching a grid on
// and off.
class GridBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_screen.director()->setProjection(Director::Projection::k2D);
    }
    // Runs before m_screen is destroyed, so pooled grids go while the director still exists.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    test::ScreenDirector m_screen{48.0f, 40.0f};
};

TEST_F(GridBaseTest, WindowSizedGridCoversTheWindowInCells)
{
    GridBase* grid = GridBase::create(Size(4, 5));
    ASSERT_NE(nullptr, grid);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(0, grid->getReuseGrid());
    EXPECT_TRUE(Rect(0, 0, 48, 40).equals(grid->getGridRect())) << "the texture's content, not its 64 × 64 pixels";
    // 48 / 4 = 12 and 40 / 5 = 8; dividing the 64 pixel texture would give 16 for x.
    EXPECT_EQ(Vec2(12, 8), grid->getStep());

    grid->setGridRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(Vec2(12, 8), grid->getStep()) << "a new rectangle waits for the next initialisation";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN fails every ordered comparison, so a plain "not positive" test alone would let it
    // through.
    for (const Size& cells : {Size(0, 3), Size(3, 0), Size(-2, 2), Size(nan, 2)})
        EXPECT_EQ(nullptr, GridBase::create(cells)) << cells.width << " x " << cells.height;
    EXPECT_EQ(nullptr, GridBase::create(Size(2, 2), nullptr, false)) << "nothing to capture into";
}

TEST_F(GridBaseTest, SwitchingOffGivesTheDirectorItsProjectionBack)
{
    Director* director = m_screen.director();
    // A copy, since the director's own matrix changes below.
    const Mat4 projection = director->getMatrix(Director::MATRIX_STACK_TYPE::kProjection);
    GridBase* grid = GridBase::create(Size(2, 2));
    ASSERT_NE(nullptr, grid);
    grid->setActive(true);
    grid->set2DProjection();
    // Without this check the last comparison would also pass if the projection had never changed.
    EXPECT_NE(0, std::memcmp(projection.m, director->getMatrix(Director::MATRIX_STACK_TYPE::kProjection).m,
                             sizeof projection.m));
    grid->setActive(false);
    EXPECT_EQ(0, std::memcmp(projection.m, director->getMatrix(Director::MATRIX_STACK_TYPE::kProjection).m,
                             sizeof projection.m));
}

} // namespace
} // namespace gx
