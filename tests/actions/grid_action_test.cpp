// Grid actions on grid nodes: installing, reusing and stopping grids, refused targets, copies, and the vertex
// shapes of the continuous-mesh effects at chosen progress values, computed here from their formulas.
#include "gx/actions/grid_action.h"

#include "gx/actions/grid_3d.h"
#include "gx/actions/grid_3d_effects.h"
#include "gx/actions/page_turn_3d.h"
#include "gx/actions/tiled_grid_3d.h"
#include "gx/actions/tiled_grid_effects.h"
#include "gx/actions/action_interval.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/scene.h"
#include "tests/support/headless_gl.h"
#include "tests/support/screen_director.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace gx {
namespace {

constexpr float kPi = 3.1415927f;

class GridActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_screen.director()->setProjection(Director::Projection::k2D);
        // The node starts without a grid and is not retained here: the pool or a parent must keep
        // it alive while the test uses it.
        m_node = NodeGrid::create();
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Starts the action on the grid node and hands it progress t.
    void run(ActionInterval* action, float t)
    {
        // Starting comes first because it installs the grid that update writes. The action manager
        // is bypassed, so the effect sees exactly t, and the same action may be started again for
        // another run.
        action->startWithTarget(m_node);
        action->update(t);
    }
    // Null when the node has no grid or holds a tiled one, so a test checks it before relying on
    // the pointer.
    Grid3D* mesh() const { return dynamic_cast<Grid3D*>(m_node->getGrid()); }

    test::ScreenDirector m_screen{480.0f, 320.0f};
    NodeGrid* m_node = nullptr;
};

TEST_F(GridActionTest, StartInstallsReusesOrReplacesTheGrid)
{
    Waves3D* first = Waves3D::create(1, Size(4, 3), 1, 20);
    run(first, 0.5f);
    Grid3D* grid = mesh();
    ASSERT_NE(nullptr, grid);
    EXPECT_TRUE(grid->isActive());
    EXPECT_EQ(4.0f, grid->getGridSize().width);
    // At t = 0.5 the wave gives z = sin(π + (120 + 106.67) × 0.01) × 20, about -15.3, so this
    // point is clearly off the flat plane.
    const Vec3 shaped = grid->getGridVertex(Vec2(1, 1));
    EXPECT_NE(0.0f, shaped.z);

    // Without ReuseGrid the next effect starts on a fresh, flat grid and the old one is switched off.
    grid->retain();
    run(Waves3D::create(1, Size(4, 3), 1, 20), 0.0f);
    // The extra reference keeps the old grid alive after the node drops it. Its address therefore
    // cannot be given to the new grid, and its active flag can still be read.
    EXPECT_NE(grid, mesh());
    EXPECT_FALSE(grid->isActive());
    // The rest shape is checked, not the drawn one, because this effect already bends the mesh at
    // t = 0.
    EXPECT_EQ(0.0f, mesh()->getOriginalGridVertex(Vec2(1, 1)).z);
    grid->release();

    // ReuseGrid(1): the next effect of the same size goes on from the current shape.
    run(first, 0.5f);
    // Starting the action again installed a new grid, so the pointer has to be fetched anew.
    grid = mesh();
    ReuseGrid* reuse = ReuseGrid::create(1);
    // The count is set by the start alone; an instant action needs no update here.
    reuse->startWithTarget(m_node);
    EXPECT_EQ(1, grid->getReuseGrid());
    // A shake of range 0 adds nothing of its own. Starting it uses up the count of 1 and turns the
    // drawn wave into the new rest shape.
    run(Shaky3D::create(1, Size(4, 3), 0, false), 0.5f);
    EXPECT_EQ(grid, mesh());
    EXPECT_EQ(0, grid->getReuseGrid());
    EXPECT_EQ(shaped, grid->getOriginalGridVertex(Vec2(1, 1)));

    // A grid to reuse of another size cannot be continued: a fresh grid of the effect's size replaces it.
    grid->setReuseGrid(1);
    run(Waves3D::create(1, Size(2, 2), 1, 20), 0.5f);
    ASSERT_NE(nullptr, mesh());
    EXPECT_NE(grid, mesh());
    EXPECT_EQ(2.0f, mesh()->getGridSize().width);
    // So does a grid of the other kind.
    mesh()->setReuseGrid(1);
    run(TurnOffTiles::create(1, Size(2, 2)), 0.5f);
    // The sizes match here, 2 × 2 on both sides, so the kind of grid is the sole reason for the
    // replacement.
    EXPECT_NE(nullptr, dynamic_cast<TiledGrid3D*>(m_node->getGrid()));

    // An inactive grid with a reuse count stays and nothing is installed.
    GridBase* inactive = m_node->getGrid();
    // Stopping switches the grid off but leaves it on the node, which is why the pointer fetched
    // before stays valid for the checks.
    StopGrid::create()->startWithTarget(m_node);
    EXPECT_FALSE(inactive->isActive());
    inactive->setReuseGrid(1);
    // The size differs from the inactive grid's. An active grid would be replaced in this case,
    // but an inactive one with a count blocks the installation.
    run(Waves3D::create(1, Size(30, 30), 1, 20), 0.5f);
    EXPECT_EQ(inactive, m_node->getGrid());
    EXPECT_FALSE(inactive->isActive());
}

TEST_F(GridActionTest, TargetsThatAreNotGridNodesAreRefused)
{
    Node* plain = Node::create();
    // Factories rather than finished actions, so that each is built just before its use. The set
    // spans a continuous mesh, plain tiles, shuffled tiles and a split by rows.
    const std::function<ActionInterval*()> makers[] = {
        [] { return Waves3D::create(1, Size(2, 2), 1, 1); },
        [] { return TurnOffTiles::create(1, Size(2, 2)); },
        [] { return ShuffleTiles::create(1, Size(2, 2), 3); },
        [] { return SplitRows::create(1, 3); },
    };
    for (const auto& make : makers) {
        ActionInterval* action = make();
        action->startWithTarget(plain);
        EXPECT_EQ(nullptr, action->getTarget());
        // A refused action has no target and must count as done, or whoever runs it would wait for
        // it forever. The step and update that follow must cope with the missing target and grid.
        EXPECT_TRUE(action->isDone());
        action->step(0.1f);
        action->update(0.5f);
    }
    for (ActionInstant* instant : {static_cast<ActionInstant*>(StopGrid::create()),
                                   static_cast<ActionInstant*>(ReuseGrid::create(2))}) {
        instant->startWithTarget(plain);
        EXPECT_EQ(nullptr, instant->getTarget());
        instant->startWithTarget(m_node);  // no grid: nothing to do
        EXPECT_EQ(nullptr, m_node->getGrid());
    }
    // The accessors of an action that never started have no grid to reach.
    Waves3D* idle = Waves3D::create(1, Size(2, 2), 1, 1);
    // Without a grid the getters answer zero values and the setter does nothing, so a caller need
    // not check first.
    EXPECT_EQ(Vec3::ZERO, idle->getOriginalGridVertex(Vec2(1, 1)));
    idle->setGridVertex(Vec2(1, 1), Vec3(1, 1, 1));
    EXPECT_TRUE(Rect::ZERO.equals(idle->getGridRect()));
}

TEST_F(GridActionTest, StoppedActionsForgetTheirNode)
{
    // A script may keep an action after it ends and its node is gone: it must not reach that node any more.
    Waves3D* mesh = Waves3D::create(1, Size(2, 2), 1, 1);
    TurnOffTiles* tiles = TurnOffTiles::create(1, Size(2, 2));
    // Both actions use the same node in this order, so the tiled grid replaces the mesh and is the
    // one left afterwards.
    for (GridAction* action : {static_cast<GridAction*>(mesh), static_cast<GridAction*>(tiles)}) {
        action->startWithTarget(m_node);
        EXPECT_NE(nullptr, action->getGrid());
        action->stop();
        EXPECT_EQ(nullptr, action->getGrid());
    }
    EXPECT_TRUE(Rect::ZERO.equals(mesh->getGridRect()));
    // The node keeps the grid the tiled action installed; the stopped action no longer writes it.
    auto* grid = dynamic_cast<TiledGrid3D*>(m_node->getGrid());
    ASSERT_NE(nullptr, grid);
    tiles->turnOffTile(Vec2(1, 1));
    // The top right corner of tile (1, 1) rests at (480, 320, 0). It would be zero had the stopped
    // action still switched the tile off.
    EXPECT_FALSE(grid->getTileQuad(Vec2(1, 1)).tr == Vec3::ZERO);
}

TEST_F(GridActionTest, CopiesAndReverses)
{
    Waves3D* waves = Waves3D::create(2, Size(3, 3), 4, 12);
    // Set away from 1 so that the copy shows what it takes over: duration and amplitude carry
    // across, while the rate starts again at 1.
    waves->setAmplitudeRate(0.25f);
    Waves3D* copy = waves->clone();
    EXPECT_EQ(2.0f, copy->getDuration());
    EXPECT_EQ(12.0f, copy->getAmplitude());
    EXPECT_EQ(1.0f, copy->getAmplitudeRate());

    Lens3D* lens = Lens3D::create(1, Size(3, 3), Vec2(5, 6), 50);
    EXPECT_FLOAT_EQ(0.7f, lens->getLensEffect());
    lens->setLensEffect(0.2f);
    // The changed lens effect of 0.2 is not copied either. The clone is built from the creation
    // arguments and begins at 0.7 again.
    EXPECT_FLOAT_EQ(0.7f, lens->clone()->getLensEffect());
    EXPECT_EQ(Vec2(5, 6), lens->clone()->getPosition());

    FlipX3D* flip = FlipX3D::create(1);
    // The flip works on a single cell, so any other size is refused. The second call succeeds and
    // replaces the duration, which the clone then shows as 3.
    EXPECT_FALSE(flip->initWithSize(Size(2, 1), 1));
    EXPECT_TRUE(flip->initWithSize(Size(1, 1), 3));
    EXPECT_EQ(3.0f, flip->clone()->getDuration());
    // The copy has to keep its own class, as a copy made as FlipX3D would turn the page about the
    // wrong axis.
    EXPECT_NE(nullptr, dynamic_cast<FlipY3D*>(FlipY3D::create(1)->clone()));

    EXPECT_NE(nullptr, dynamic_cast<ReverseTime*>(waves->reverse()));
    EXPECT_EQ(3, ReuseGrid::create(3)->clone()->reverse() != nullptr ? 3 : 0);
    EXPECT_NE(nullptr, StopGrid::create()->reverse());
    // Columns become the grid's width and rows its height, with the 5 moving to the other side in
    // the next line.
    EXPECT_EQ(5.0f, SplitCols::create(1, 5)->clone()->getGridSize().width);
    EXPECT_EQ(5.0f, SplitRows::create(1, 5)->clone()->getGridSize().height);
}

// One effect, one progress, the vertices expected at chosen grid points (from the base vertices of a 4 × 3 grid
// over 480 × 320: step 120 × 106.67).
TEST_F(GridActionTest, EffectVertexTable)
{
    // Each case builds its own action, and expected maps the flat vertex of the point to the
    // displaced one. The formulas are written out here independently of the effects.
    struct Case
    {
        const char* what;
        std::function<ActionInterval*()> make;
        float t;
        Vec2 point;
        std::function<Vec3(Vec3)> expected;
    };
    const Case cases[] = {
        {"Waves3D at t = 0 is not flat", [] { return Waves3D::create(1, Size(4, 3), 2, 30); }, 0.0f, {1, 1},
         [](Vec3 v) {
             // The position alone sets the phase at t = 0: (106.67 + 120) × 0.01 = 2.27, and
             // sin(2.27) × 30 is about 23.
             v.z += std::sin(0.0f * kPi * 2 * 2 + (v.y + v.x) * 0.01f) * 30 * 1;
             return v;
         }},
        {"Waves3D at t = 0.3", [] { return Waves3D::create(1, Size(4, 3), 2, 30); }, 0.3f, {2, 3},
         [](Vec3 v) {
             v.z += std::sin(0.3f * kPi * 2 * 2 + (v.y + v.x) * 0.01f) * 30 * 1;
             return v;
         }},
        {"Ripple3D inside", [] { return Ripple3D::create(1, Size(4, 3), Vec2(240, 160), 200, 3, 10); }, 0.4f,
         {2, 1},
         [](Vec3 v) {
             // Point (2, 1) lies 53.33 below the centre, so inside is 146.67 and the fall-off
             // (146.67 / 200)² is about 0.54. The corner in the next case is 288 away, beyond the
             // radius of 200, and stays put.
             const float inside = 200 - (Vec2(240, 160) - Vec2(v.x, v.y)).length();
             v.z += std::sin(0.4f * kPi * 3 * 2 + inside * 0.1f) * 10 * 1 * std::pow(inside / 200, 2.0f);
             return v;
         }},
        {"Ripple3D beyond the radius", [] { return Ripple3D::create(1, Size(4, 3), Vec2(240, 160), 200, 3, 10); },
         0.4f, {0, 0}, [](Vec3 v) { return v; }},
        {"Liquid border stays", [] { return Liquid::create(1, Size(4, 3), 2, 15); }, 0.3f, {0, 1},
         [](Vec3 v) { return v; }},
        {"Liquid inner point", [] { return Liquid::create(1, Size(4, 3), 2, 15); }, 0.3f, {1, 2},
         [](Vec3 v) {
             const float b = 0.3f * kPi * 2 * 2;
             // Each axis is shifted by a sine of its own undisturbed coordinate. Only inner points
             // move, so a grid one row high, whose points all lie on the border, keeps its shape.
             return Vec3(v.x + std::sin(b + v.x * 0.01f) * 15, v.y + std::sin(b + v.y * 0.01f) * 15, v.z);
         }},
        {"Liquid on 4 x 1 changes nothing", [] { return Liquid::create(1, Size(4, 1), 2, 15); }, 0.3f, {1, 1},
         [](Vec3 v) { return Vec3(v.x, 320, v.z); }},
        {"Waves with both flags uses the displaced x", [] { return Waves::create(1, Size(4, 3), 1, 8, true, true); },
         0.2f, {3, 2},
         [](Vec3 v) {
             const float b = 0.2f * kPi * 1 * 2;
             // The order of these two assignments matters: y is computed from the x that has just
             // been shifted.
             v.x = v.x + std::sin(b + v.y * 0.01f) * 8;
             v.y = v.y + std::sin(b + v.x * 0.01f) * 8;
             return v;
         }},
        {"Waves y only", [] { return Waves::create(1, Size(4, 3), 1, 8, true, false); }, 0.2f, {3, 2},
         [](Vec3 v) {
             // With the other flag off, x keeps its rest value of 360 and feeds the sine
             // unchanged.
             v.y = v.y + std::sin(0.2f * kPi * 2 + v.x * 0.01f) * 8;
             return v;
         }},
        {"Twirl", [] { return Twirl::create(1, Size(4, 3), Vec2(200, 100), 2, 3); }, 0.6f, {3, 1},
         [](Vec3 v) {
             // The radius is counted in grid cells from the middle of the grid, (2, 1.5), and not
             // from the twirl's centre. For point (3, 1) it is about 1.118.
             const float r = Vec2(3 - 2.0f, 1 - 1.5f).length();
             const float angle = r * std::cos(1.5707964f + 0.6f * kPi * 2 * 2) * (0.1f * 3);
             const float dx = v.x - 200, dy = v.y - 100;
             // The rotation itself does turn about the given centre (200, 100), here by an angle
             // of about -0.32 radians.
             return Vec3(200 + std::sin(angle) * dy + std::cos(angle) * dx,
                         100 + std::cos(angle) * dy - std::sin(angle) * dx, v.z);
         }},
        {"Shaky3D with range 0 keeps still", [] { return Shaky3D::create(1, Size(4, 3), 0, true); }, 0.5f, {2, 2},
         [](Vec3 v) { return v; }},
        {"FlipX3D at t = 0", [] { return FlipX3D::create(1); }, 0.0f, {1, 0}, [](Vec3) { return Vec3(480, 0, 0); }},
        {"FlipX3D at t = 1: the left column goes right", [] { return FlipX3D::create(1); }, 1.0f, {0, 1},
         [](Vec3) {
             const float dx = 480 - 480 * std::cos(kPi / 2);
             // The float kPi is slightly above π, so its sine is a tiny negative number. floor
             // takes the quotient to -1 and fabs makes it 1, so a finished flip is expected at z =
             // 1 and not 0.
             return Vec3(dx, 320, std::fabs(std::floor(480 * std::sin(kPi) / 4)));
         }},
        {"FlipX3D at t = 1: the right column goes left", [] { return FlipX3D::create(1); }, 1.0f, {1, 1},
         [](Vec3) {
             const float dx = 480 - 480 * std::cos(kPi / 2);
             // The right column mirrors the left one: it ends at x = 480 - 480 = 0 with the
             // opposite z, here -1.
             return Vec3(480 - dx, 320, -std::fabs(std::floor(480 * std::sin(kPi) / 4)));
         }},
        {"FlipY3D at t = 0.5", [] { return FlipY3D::create(1); }, 0.5f, {1, 0},
         [](Vec3) {
             // Half way, cos(π / 4) lifts the bottom edge by 320 - 226.27 = 93.73, while z reaches
             // its peak of 320 / 4 = 80.
             const float dy = 320 - 320 * std::cos(kPi * 0.5f / 2);
             return Vec3(480, dy, std::fabs(std::floor(320 * std::sin(kPi * 0.5f) / 4)));
         }},
    };
    for (const Case& c : cases) {
        ActionInterval* action = c.make();
        ASSERT_NE(nullptr, action) << c.what;
        run(action, c.t);
        ASSERT_NE(nullptr, mesh()) << c.what;
        // Taken from the installed grid because the cases differ: most use 4 × 3 cells, one uses 4
        // × 1, and the flips use a single cell.
        const Size cells = mesh()->getGridSize();
        const Vec3 from = cells.width == 1.0f && cells.height == 1.0f
                              ? Vec3(480.0f * c.point.x, 320.0f * c.point.y, 0)
                              : Vec3(480.0f / cells.width * c.point.x, 320.0f / cells.height * c.point.y, 0);
        // An effect must write the drawn vertices and leave the rest shape alone, or displacements
        // would add up from one update to the next.
        EXPECT_EQ(from, mesh()->getOriginalGridVertex(c.point)) << c.what;
        const Vec3 expected = c.expected(from);
        const Vec3 drawn = mesh()->getGridVertex(c.point);
        EXPECT_NEAR(expected.x, drawn.x, 1e-3) << c.what;
        EXPECT_NEAR(expected.y, drawn.y, 1e-3) << c.what;
        EXPECT_NEAR(expected.z, drawn.z, 1e-3) << c.what;
    }
}

TEST_F(GridActionTest, ShakingStaysWithinItsRangeAroundTheRestShape)
{
    Shaky3D* shaky = Shaky3D::create(1, Size(4, 3), 5, true);
    run(shaky, 0.5f);
    bool moved = false;
    for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 3; ++j) {
            const Vec3 rest = mesh()->getOriginalGridVertex(Vec2(i, j));
            const Vec3 v = mesh()->getGridVertex(Vec2(i, j));
            for (float d : {v.x - rest.x, v.y - rest.y, v.z - rest.z}) {
                // A range of 5 allows ten whole offsets, -5 to 4, so the upper bound is one less
                // than the range.
                EXPECT_GE(d, -5.0f);
                EXPECT_LE(d, 4.0f);
                // The exact comparison holds because no digits are lost: 106.67 and its shifted
                // values, 101.67 to 110.67, share the same power-of-two range, as do those around
                // 213.33.
                EXPECT_EQ(d, std::floor(d)) << "whole offsets";
                moved = moved || d != 0.0f;
            }
        }
    }
    // Guards against an effect that does nothing, which would satisfy the bounds above. At least
    // one of the 20 × 3 offsets must differ from zero.
    EXPECT_TRUE(moved);
}

TEST_F(GridActionTest, LensRecomputesOnlyWhenItsPositionMoves)
{
    Lens3D* lens = Lens3D::create(1, Size(4, 3), Vec2(240, 160), 150);
    run(lens, 0.1f);
    const Vec2 inside(2, 2);  // (240, 213.3): 53.3 from the centre
    // The point has the same x as the centre, so the distance is the difference in y, 213.33 - 160
    // = 53.33.
    const float r = 320.0f / 3.0f * 2 - 160;
    // In numbers: (150 - 53.33) / 150 = 0.644, raised to the power 0.7 gives 0.735, and times 150
    // × 0.7 that is a height of about 77.2.
    const float expected = std::exp(std::log((150 - r) / 150) * 0.7f) * 150 * 0.7f;
    EXPECT_NEAR(expected, mesh()->getGridVertex(inside).z, 1e-3);
    EXPECT_EQ(0.0f, mesh()->getGridVertex(Vec2(0, 0)).z) << "beyond the radius";

    // Lens effect and concavity wait for the position to change; the same position changes nothing.
    lens->setLensEffect(0.2f);
    lens->setConcave(true);
    lens->setPosition(Vec2(240, 160));
    // A marker value written by hand: it survives the update only if the lens skips its
    // calculation.
    mesh()->setGridVertex(inside, Vec3(1, 2, 3));
    lens->update(0.5f);
    EXPECT_EQ(Vec3(1, 2, 3), mesh()->getGridVertex(inside));

    lens->setPosition(Vec2(240, 161));
    // One unit of movement is enough to trigger the calculation, which now picks up both waiting
    // settings. The effect of 0.2 gives about 27.5, and concavity makes it negative.
    lens->update(0.6f);
    const float r2 = 320.0f / 3.0f * 2 - 161;
    EXPECT_NEAR(-std::exp(std::log((150 - r2) / 150) * 0.2f) * 150 * 0.2f, mesh()->getGridVertex(inside).z, 1e-3);
}

TEST_F(GridActionTest, PageTurnKeepsEveryPointAboveThePageBelow)
{
    PageTurn3D* turn = PageTurn3D::create(1, Size(8, 6));
    turn->startWithTarget(m_node);
    ASSERT_NE(nullptr, mesh());
    // The turning page lies over itself, so the depth test has to decide which part is seen.
    EXPECT_TRUE(mesh()->getNeedDepthTestForBlit());
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        turn->update(t);
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 6; ++j)
                EXPECT_GE(mesh()->getGridVertex(Vec2(i, j)).z, 0.5f) << "t " << t << " at " << i << "," << j;
    }
    // At t = 0.2 the apex is still at -100: the left column (x = 0) stays where it is.
    turn->update(0.2f);
    // This progress comes after 1.0, so the page must be computed from the rest shape and not from
    // the previous update.
    EXPECT_NEAR(0.0f, mesh()->getGridVertex(Vec2(0, 3)).x, 1e-3);
    EXPECT_NEAR(160.0f, mesh()->getGridVertex(Vec2(0, 3)).y, 1e-2);
}

// Red on the left half, blue on the right, in a grid node running the action through the frame loop.
TEST_F(GridActionTest, FlipX3DMirrorsThePictureAndStopGridEndsTheEffect)
{
    Scene* scene = Scene::create();
    scene->addChild(m_node);
    LayerColor* left = LayerColor::create(Color4B(255, 0, 0, 255), 240, 320);
    LayerColor* right = LayerColor::create(Color4B(0, 0, 255, 255), 240, 320);
    right->setPosition(240, 0);
    m_node->addChild(left);
    m_node->addChild(right);
    m_screen.run(scene);

    // Draws the scene afresh for each pixel it reads, so a sample reflects the grid's state at the
    // time of the call.
    auto sample = [&](int x, int y) {
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        return test::readPixel(x, y);
    };
    auto isColour = [](const std::array<int, 4>& p, int r, int b) {
        return std::abs(p[0] - r) <= 3 && p[1] <= 3 && std::abs(p[2] - b) <= 3;
    };
    EXPECT_TRUE(isColour(sample(60, 160), 255, 0));

    // The flip ends at 0.05 s, the delay holds its final shape until 0.25 s, and then the grid is
    // stopped.
    m_node->runAction(Sequence::create(FlipX3D::create(0.05f), DelayTime::create(0.2f), StopGrid::create(), nullptr));
    // These six frames have to outlast the flip yet end before the stop, and the twenty below must
    // carry on past it. Changing the durations or the frame step means checking both counts.
    for (int frame = 0; frame < 6; ++frame)
        m_screen.drawFrame();
    ASSERT_NE(nullptr, mesh());
    EXPECT_TRUE(mesh()->isActive());
    // The pixel at x = 60 now shows what lies at 480 - 60 = 420 in the content, the blue half.
    EXPECT_TRUE(isColour(sample(60, 160), 0, 255)) << "blue on the left";
    EXPECT_TRUE(isColour(sample(420, 160), 255, 0)) << "red on the right";

    for (int frame = 0; frame < 20; ++frame)
        m_screen.drawFrame();
    // The grid is still installed after the stop, so its flag can be read; the node just no longer
    // draws through it.
    EXPECT_FALSE(mesh()->isActive());
    EXPECT_TRUE(isColour(sample(60, 160), 255, 0)) << "drawn directly again";
    EXPECT_TRUE(isColour(sample(420, 160), 0, 255));
}

} // namespace
} // namespace gx
