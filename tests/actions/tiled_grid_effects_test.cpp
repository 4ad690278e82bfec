// Tiled grid effects: which tiles are off, shuffled, faded, split or shaken at chosen progress values, and how
// many values they take from the shared generator.
#include "gx/actions/tiled_grid_effects.h"

#include "gx/actions/tiled_grid_3d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node_grid.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"
#include "tests/support/tile_corners_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace gx {
namespace {

using test::isOff;
using test::same;

// The generator's next n values from where it stands.
std::vector<int> draws(int n)
{
    std::vector<int> values;
    // This moves the shared generator on by n values, so a test has to seed again before it runs
    // the effect it compares with.
    for (int k = 0; k < n; ++k)
        values.push_back(std::rand());
    return values;
}

// Effects started on m_node give it a new grid, and the helpers below read whichever grid is
// current. They therefore describe the effect started last and need a fresh read after every
// start.
class TiledEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_screen.director()->setProjection(Director::Projection::k2D);
        m_node = NodeGrid::create();
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Null until a tiled effect has been started on m_node. offTiles() and whole() use the result
    // unchecked, so call them only after startWithTarget().
    TiledGrid3D* tiles() const { return dynamic_cast<TiledGrid3D*>(m_node->getGrid()); }
    // Positions of the tiles that are off, as i × height + j.
    std::set<int> offTiles(int width, int height) const
    {
        // With j below height each tile gets its own number: in a 4 × 4 grid (2, 1) becomes 2 × 4
        // + 1 = 9. Two effects can then be compared by comparing sets.
        std::set<int> off;
        for (int i = 0; i < width; ++i)
            for (int j = 0; j < height; ++j)
                if (isOff(tiles()->getTileQuad(Vec2(i, j))))
                    off.insert(i * height + j);
        return off;
    }
    // Whether tile (i, j) is drawn as its rest shape.
    bool whole(int i, int j) const
    {
        return same(tiles()->getOriginalTileQuad(Vec2(i, j)), tiles()->getTileQuad(Vec2(i, j)));
    }

    // As a member, the screen outlives TearDown, so the pool lets go of nodes and grids while the
    // screen still exists.
    test::ScreenDirector m_screen{480.0f, 320.0f};
    NodeGrid* m_node = nullptr;
};

TEST_F(TiledEffectTest, TurnOffTilesTurnsOffItsShareInAReproducibleOrder)
{
    // The seed here differs from the 12345 set before the second action. Equal sets can then only
    // come from the effect seeding the generator itself.
    std::srand(99);
    TurnOffTiles* first = TurnOffTiles::create(1, Size(4, 4));
    first->startWithTarget(m_node);
    // Half of 16 tiles is 8. The later steps to 1 and back to 0 show that each update settles
    // every tile anew: tiles already off come back on when progress falls.
    first->update(0.5f);
    const std::set<int> half = offTiles(4, 4);
    EXPECT_EQ(8u, half.size());
    first->update(1.0f);
    EXPECT_EQ(16u, offTiles(4, 4).size());
    first->update(0.0f);
    EXPECT_EQ(0u, offTiles(4, 4).size());

    // Seed 0 is set at every start, so another action (or the same one again) turns off the same tiles.
    std::srand(12345);
    TurnOffTiles* second = TurnOffTiles::create(1, Size(4, 4));
    second->startWithTarget(m_node);
    second->update(0.5f);
    EXPECT_EQ(half, offTiles(4, 4));

    // With the keep-the-generator seed the order follows the generator's state.
    std::srand(7);
    TurnOffTiles* kept = TurnOffTiles::create(1, Size(4, 4), 4294967295u);
    kept->startWithTarget(m_node);
    // A quarter of 16 tiles is 4.
    kept->update(0.25f);
    const std::set<int> quarter = offTiles(4, 4);
    EXPECT_EQ(4u, quarter.size());
    std::srand(7);
    TurnOffTiles* again = TurnOffTiles::create(1, Size(4, 4), 4294967295u);
    // The first of this pair was seeded only before create(), this one again just before its
    // start. Equal sets mean that create() takes nothing from the generator that would change the
    // order.
    std::srand(7);
    again->startWithTarget(m_node);
    again->update(0.25f);
    EXPECT_EQ(quarter, offTiles(4, 4));
}

TEST_F(TiledEffectTest, ShuffleDrawsOneValuePerTileAndReseedsUnlessTold)
{
    const int n = 3 * 4;
    // Seed 4294967295: no srand, n draws from where the generator stands.
    std::srand(5);
    // One value more than the 12 tiles need: reference[12] is what rand() returns after exactly 12
    // draws. An effect that drew 11 or 13 would leave the generator at a different value.
    const std::vector<int> reference = draws(n + 1);
    std::srand(5);
    ShuffleTiles::create(1, Size(3, 4), 4294967295u)->startWithTarget(m_node);
    EXPECT_EQ(reference[n], std::rand());

    // Any other seed: srand(seed) first, then n draws.
    std::srand(31);
    const std::vector<int> seeded = draws(n + 1);
    // Moves the generator away from seed 31, so the match with seeded[12] shows that the start
    // seeded it again.
    std::srand(1);
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(3, 4), 31);
    shuffle->startWithTarget(m_node);
    EXPECT_EQ(seeded[n], std::rand());

    // t = 0: every tile in its own cell; t = 1: each tile in the cell its delta names, in whole steps.
    shuffle->update(0.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(whole(i, j));
    shuffle->update(1.0f);
    const Vec2 step = tiles()->getStep();
    std::set<std::pair<float, float>> cells;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The delta counts cells, not pixels, and is negative for a move left or down. With a
            // step of 160, for example, a delta of -2 shifts the tile by -320. The offset loses
            // its fraction towards zero, hence trunc and not floor.
            const Size delta = shuffle->getDelta(Size(i, j));
            const TileCorners c = tiles()->getTileQuad(Vec2(i, j));
            const TileCorners rest = tiles()->getOriginalTileQuad(Vec2(i, j));
            EXPECT_FLOAT_EQ(rest.bl.x + std::trunc(step.x * delta.width), c.bl.x);
            EXPECT_FLOAT_EQ(rest.tr.y + std::trunc(step.y * delta.height), c.tr.y);
            // Home cell plus delta is the destination. The set drops duplicates, so a size of 12
            // proves that no two tiles share a cell.
            cells.insert({i + delta.width, j + delta.height});
        }
    }
    EXPECT_EQ(12u, cells.size()) << "the tiles end in twelve different cells";
    // Column 3 is one past the last of the columns 0 to 2; the lookup must answer with zero rather
    // than read beyond its records.
    EXPECT_EQ(Size::ZERO.width, shuffle->getDelta(Size(3, 0)).width) << "outside the grid";
}

TEST_F(TiledEffectTest, ShuffleInitialisedAgainWhileRunningMovesOnlyTheTilesOfItsStart)
{
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(2, 2), 7);
    shuffle->startWithTarget(m_node);
    // A larger grid size from a new initialisation: the records made at the start still number four.
    ASSERT_TRUE(shuffle->initWithDuration(1, Size(8, 8), 7));
    shuffle->update(1.0f);
    // Only the set of corners matters, not which tile went where: a tile left behind or sent
    // outside the four cells would make the sets differ.
    std::set<std::pair<float, float>> drawn;
    std::set<std::pair<float, float>> rest;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const Vec3 at = tiles()->getTileQuad(Vec2(i, j)).bl;
            const Vec3 home = tiles()->getOriginalTileQuad(Vec2(i, j)).bl;
            drawn.insert({at.x, at.y});
            rest.insert({home.x, home.y});
        }
    }
    EXPECT_EQ(rest, drawn) << "the four tiles end in the four cells";
}

TEST_F(TiledEffectTest, FadeOutRules)
{
    // Shrunk stands for any shape that is neither off nor the rest shape; how far the tile has
    // shrunk is not checked in the table.
    struct Expect
    {
        int i, j;
        enum { Whole, Off, Shrunk } state;
    };
    struct Case
    {
        const char* what;
        FadeOutTRTiles* action;
        float t;
        std::vector<Expect> tiles;
    };
    // The actions belong to the pool and run in turn on the same node, each on a grid of its own,
    // so no case sees tiles changed by an earlier one. Tile (0, 0) is bottom-left and (3, 3)
    // top-right. For Down, row j has the value (gh (1 - t) / j)^6: at 0.9 row 3 gets (0.4 / 3)^6,
    // tiny but above zero, so it shrinks; at 1 the value is 0 and the row goes.
    const Case cases[] = {
        {"TR at 0 leaves all", FadeOutTRTiles::create(1, Size(4, 4)), 0.0f,
         {{0, 0, Expect::Whole}, {3, 3, Expect::Whole}}},
        {"TR removes the bottom-left at once", FadeOutTRTiles::create(1, Size(4, 4)), 0.1f,
         {{0, 0, Expect::Off}, {3, 3, Expect::Whole}}},
        {"TR at 1 shrinks without removing", FadeOutTRTiles::create(1, Size(4, 4)), 1.0f,
         {{0, 0, Expect::Off}, {1, 0, Expect::Shrunk}, {3, 3, Expect::Shrunk}}},
        {"BL keeps the bottom-left, removes the rest at 1", FadeOutBLTiles::create(1, Size(4, 4)), 1.0f,
         {{0, 0, Expect::Whole}, {1, 0, Expect::Off}, {3, 3, Expect::Off}}},
        {"BL at 0.5", FadeOutBLTiles::create(1, Size(4, 4)), 0.5f,
         {{0, 0, Expect::Whole}, {1, 1, Expect::Whole}, {3, 3, Expect::Shrunk}}},
        {"Up removes row 0 at once", FadeOutUpTiles::create(1, Size(4, 4)), 0.1f,
         {{2, 0, Expect::Off}, {2, 1, Expect::Whole}}},
        {"Down keeps row 0 while gh (1 - t) >= 0.1", FadeOutDownTiles::create(1, Size(4, 4)), 0.9f,
         {{1, 0, Expect::Whole}, {1, 3, Expect::Shrunk}}},
        {"Down removes every row at 1", FadeOutDownTiles::create(1, Size(4, 4)), 1.0f,
         {{1, 0, Expect::Off}, {1, 3, Expect::Off}}},
    };
    for (const Case& c : cases) {
        c.action->startWithTarget(m_node);
        c.action->update(c.t);
        for (const Expect& e : c.tiles) {
            const TileCorners drawn = tiles()->getTileQuad(Vec2(e.i, e.j));
            const TileCorners rest = tiles()->getOriginalTileQuad(Vec2(e.i, e.j));
            // The off test comes first, because an off tile also differs from its rest shape and
            // would otherwise count as shrunk. Names instead of enum values make a failure
            // readable.
            const char* state = isOff(drawn) ? "off" : same(drawn, rest) ? "whole" : "shrunk";
            const char* wanted = e.state == Expect::Off ? "off" : e.state == Expect::Whole ? "whole" : "shrunk";
            EXPECT_STREQ(wanted, state) << c.what << " tile " << e.i << "," << e.j;
        }
    }

    // Shrinking keeps the centre: both ways for TR, only vertically for Up (x stays).
    FadeOutTRTiles* tr = FadeOutTRTiles::create(1, Size(4, 4));
    tr->startWithTarget(m_node);
    // Called directly with a factor of 0.5, so the result does not depend on progress: the width
    // halves while the midpoint between left and right edge stays.
    tr->transformTile(Vec2(2, 2), 0.5f);
    const TileCorners rest = tiles()->getOriginalTileQuad(Vec2(2, 2));
    const TileCorners half = tiles()->getTileQuad(Vec2(2, 2));
    EXPECT_FLOAT_EQ((rest.tr.x - rest.bl.x) / 2, half.tr.x - half.bl.x);
    EXPECT_FLOAT_EQ((rest.bl.x + rest.tr.x) / 2, (half.bl.x + half.tr.x) / 2);
    FadeOutDownTiles* down = FadeOutDownTiles::create(1, Size(4, 4));
    down->startWithTarget(m_node);
    down->transformTile(Vec2(2, 2), 0.5f);
    const TileCorners squeezed = tiles()->getTileQuad(Vec2(2, 2));
    // rest was read from the TR action's grid. It serves here too, since both actions lay 4 × 4
    // tiles over the same node.
    EXPECT_EQ(rest.bl.x, squeezed.bl.x);
    EXPECT_FLOAT_EQ((rest.tl.y - rest.bl.y) / 2, squeezed.tl.y - squeezed.bl.y);
    // Row 2 at half time gives 4 × 0.5 / 2 = 1, and 1 to the sixth is 1. Row 1 would give 2^6 =
    // 64, row 3 about 0.09.
    EXPECT_FLOAT_EQ(std::pow(4 * 0.5f / 2, 6.0f), down->testFunc(Size(1, 2), 0.5f));
}

TEST_F(TiledEffectTest, ShatteringHappensOncePerInitialisation)
{
    ShatteredTiles3D* shatter = ShatteredTiles3D::create(1, Size(3, 3), 6, false);
    shatter->startWithTarget(m_node);
    shatter->update(0.1f);
    // Kept as a copy, to compare with the shape at 0.7: the displacement neither grows with
    // progress nor is applied a second time.
    const TileCorners first = tiles()->getTileQuad(Vec2(1, 1));
    EXPECT_FALSE(same(first, tiles()->getOriginalTileQuad(Vec2(1, 1))));
    shatter->update(0.7f);
    EXPECT_TRUE(same(first, tiles()->getTileQuad(Vec2(1, 1)))) << "the shattered shape stays";

    // Started again without a new initialisation: the fresh grid stays flat.
    shatter->startWithTarget(m_node);
    shatter->update(0.5f);
    EXPECT_TRUE(whole(1, 1));

    // Range 0 or less shakes nothing (and draws nothing from the generator).
    std::srand(3);
    // The first value after seed 3. Getting it again after the start and the update shows that not
    // a single draw was made.
    const int next = std::rand();
    std::srand(3);
    ShakyTiles3D* still = ShakyTiles3D::create(1, Size(3, 3), 0, true);
    still->startWithTarget(m_node);
    still->update(0.5f);
    EXPECT_TRUE(whole(2, 2));
    EXPECT_EQ(next, std::rand());
}

TEST_F(TiledEffectTest, WavesAndJumpsMoveWholeTilesInZ)
{
    WavesTiles3D* waves = WavesTiles3D::create(1, Size(4, 4), 2, 10);
    waves->startWithTarget(m_node);
    waves->update(0.3f);
    const TileCorners a = tiles()->getTileQuad(Vec2(1, 2));
    EXPECT_EQ(a.bl.z, a.tr.z) << "flat tiles";
    // x and y are untouched by the wave, so the drawn corner still gives the phase of its tile.
    // The bottom-left corner sets one height for all four corners; progress adds 0.3 × π × 2 waves
    // × 2, and the amplitude is 10.
    const float expected =
        std::sin(0.3f * 3.1415927f * 2 * 2 + (a.bl.y + a.bl.x) * 0.01f) * 10;
    EXPECT_NEAR(expected, a.bl.z, 1e-4);

    JumpTiles3D* jumps = JumpTiles3D::create(1, Size(4, 4), 1, 10);
    jumps->startWithTarget(m_node);
    // A quarter of the way through a single jump is its peak, so tiles stand at the full amplitude
    // of 10. The sign follows i + j: (1, 1) gives 2, even and up; (1, 2) gives 3, odd and down.
    // (3, 3) is even as well and matches (1, 1), even at another corner.
    jumps->update(0.25f);
    const float even = tiles()->getTileQuad(Vec2(1, 1)).br.z;
    const float odd = tiles()->getTileQuad(Vec2(1, 2)).br.z;
    EXPECT_NEAR(10.0f, even, 1e-4);
    EXPECT_NEAR(-10.0f, odd, 1e-4) << "half a jump apart";
    EXPECT_EQ(even, tiles()->getTileQuad(Vec2(3, 3)).tl.z);
}


TEST(SplitEffects, MoveByTheWindowSizeInPixels)
{
    // Taller than it is wide, so a split that used the wrong side of the window would give other
    // numbers: columns shift by the height of 640, rows by the width of 480.
    test::ScreenDirector screen(480.0f, 640.0f);
    GX_REQUIRE_GL(screen.isValid());
    NodeGrid* node = NodeGrid::create();
    SplitCols* cols = SplitCols::create(1, 3);
    cols->startWithTarget(node);
    cols->update(0.5f);
    auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
    ASSERT_NE(nullptr, grid);
    // Half of 640 is 320. Columns alternate, the even ones down and the odd one up.
    const float shift[] = {-320, 320, -320};
    for (int i = 0; i < 3; ++i) {
        const TileCorners drawn = grid->getTileQuad(Vec2(i, 0));
        const TileCorners rest = grid->getOriginalTileQuad(Vec2(i, 0));
        EXPECT_FLOAT_EQ(rest.bl.y + shift[i], drawn.bl.y) << i;
        EXPECT_FLOAT_EQ(rest.tr.y + shift[i], drawn.tr.y) << i;
        EXPECT_EQ(rest.tr.x, drawn.tr.x);
    }

    SplitRows* rows = SplitRows::create(1, 2);
    rows->startWithTarget(node);
    rows->update(1.0f);
    // Starting the rows gave the node another grid, so the pointer from the columns must not be
    // used any more.
    grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
    // At 1 each row has moved a full width: row 0 from left edge 0 to -480, row 1 from right edge
    // 480 to 960.
    EXPECT_FLOAT_EQ(-480.0f, grid->getTileQuad(Vec2(0, 0)).bl.x);
    EXPECT_FLOAT_EQ(480.0f + 480.0f, grid->getTileQuad(Vec2(0, 1)).br.x);
    // There is no fixture here to do it; clearing now comes before the local screen is destroyed.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
