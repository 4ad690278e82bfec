// Grid3D and TiledGrid3D: vertex, texture-coordinate and index layout over a window-sized texture, refused sizes,
// reuse, and drawing the captured content back through an untouched mesh.
#include "gx/actions/grid_3d.h"

#include "gx/actions/tiled_grid_3d.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/scene.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

namespace gx {
namespace {

using InitWithSize = bool (GridBase::*)(const Size&);

// Grids whose arrays the tests read.
class MeshProbe : public Grid3D
{
public:
    static MeshProbe* create(const Size& cells)
    {
        // The cast selects the initWithSize that takes nothing but the cell counts, so
        // finishCreate receives a member pointer of one definite type.
        return detail::finishCreate(new (std::nothrow) MeshProbe(), static_cast<InitWithSize>(&GridBase::initWithSize), cells);
    }
    std::vector<uint16_t> indices() const
    {
        // Six indices make the two triangles of a cell, so a 1 × 2 grid yields 12. The length
        // comes from the current mesh counts, which must therefore match the array that was built.
        return std::vector<uint16_t>(m_indices, m_indices + m_meshWidth * m_meshHeight * 6);
    }
    std::array<float, 2> uv(int i, int j) const
    {
        // Points are stored column by column, one more per column than there are cells, with two
        // floats each. On 16 × 12 cells, point (16, 0) is number 16 × 13 = 208, at floats 416 and
        // 417. There is no range check: i may run to the mesh width and j to the mesh height, both
        // inclusive.
        const float* p = m_texCoordinates + (i * (m_meshHeight + 1) + j) * 2;
        return {p[0], p[1]};
    }
};

class TilesProbe : public TiledGrid3D
{
public:
    static TilesProbe* create(const Size& cells)
    {
        return detail::finishCreate(new (std::nothrow) TilesProbe(), static_cast<InitWithSize>(&GridBase::initWithSize),
                                    cells);
    }
    std::vector<uint16_t> indices() const
    {
        return std::vector<uint16_t>(m_indices, m_indices + m_meshWidth * m_meshHeight * 6);
    }
    // Corner c (bl, br, tl, tr) of tile (i, j).
    std::array<float, 2> uv(int i, int j, int c) const
    {
        // Tiles share no vertices, so each has four of its own. On 16 × 12 cells, corner 1 of tile
        // (15, 0) is vertex 15 × 12 × 4 + 1 = 721, at floats 1442 and 1443.
        const float* p = m_texCoordinates + ((i * m_meshHeight + j) * 4 + c) * 2;
        return {p[0], p[1]};
    }
};

class GridMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_screen.director()->setProjection(Director::Projection::k2D);
    }
    // Objects from create() belong to the pool unless something else retains them, so pointers a
    // test got that way end here.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The expected numbers in these tests follow from this size: 16 columns give a step of 480 /
    // 16 = 30, and 2 × 2 cells put the middle point at (240, 160).
    test::ScreenDirector m_screen{480.0f, 320.0f};
};

TEST_F(GridMeshTest, OneCellIndexPatterns)
{
    MeshProbe* mesh = MeshProbe::create(Size(1, 1));
    TilesProbe* tiles = TilesProbe::create(Size(1, 1));
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, tiles);
    // Column order numbers the corners 0 bottom left, 1 top left, 2 bottom right, 3 top right. The
    // two triangles are thus bl, br, tl and br, tr, tl, both counter-clockwise.
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1, 2, 3, 1}), mesh->indices());
    // Tile corners are numbered bl, br, tl, tr, so the same two triangles read 0, 1, 2 and 1, 2,
    // 3. The second one winds the opposite way to the first.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 1, 2, 3}), tiles->indices());

    // Two tiles: the second tile's indices start at its fourth vertex.
    TilesProbe* two = TilesProbe::create(Size(1, 2));
    ASSERT_NE(nullptr, two);
    // The second tile repeats the pattern with 4 added to each index, so 3 becomes 7.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}), two->indices());
}

TEST_F(GridMeshTest, WindowSizedGridGeometry)
{
    MeshProbe* mesh = MeshProbe::create(Size(16, 12));
    TilesProbe* tiles = TilesProbe::create(Size(16, 12));
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, tiles);
    for (GridBase* grid : {static_cast<GridBase*>(mesh), static_cast<GridBase*>(tiles)}) {
        EXPECT_FLOAT_EQ(30.0f, grid->getStep().x);
        EXPECT_FLOAT_EQ(320.0f / 12.0f, grid->getStep().y);
        EXPECT_TRUE(Rect(0, 0, 480, 320).equals(grid->getGridRect()));
    }
    // The texture is the window rounded up to powers of two: 512 × 512.
    EXPECT_FLOAT_EQ(0.9375f, mesh->uv(16, 0)[0]);
    // Point (0, 12) lies on the top edge at y = 320, and 320 / 512 = 0.625. The u above is 480 /
    // 512 in the same way.
    EXPECT_FLOAT_EQ(0.625f, mesh->uv(0, 12)[1]);
    // The bottom right corner of the last column ends at x = 480, so it needs the same u as the
    // mesh's right edge.
    EXPECT_FLOAT_EQ(0.9375f, tiles->uv(15, 0, 1)[0]);

    // Points run from 0 to the cell count inclusive, so (16, 12) is the last valid one and 17 the
    // first column outside.
    const struct
    {
        Vec2 point;
        Vec3 vertex;
    } points[] = {
        {{0, 0}, {0, 0, 0}},
        {{16, 12}, {480, 320, 0}},
        {{3, 5}, {90, 5 * (320.0f / 12.0f), 0}},
        {{17, 0}, {0, 0, 0}},  // outside: zero
        {{-1, 0}, {0, 0, 0}},
    };
    for (const auto& p : points) {
        const Vec3 v = mesh->getOriginalGridVertex(p.point);
        EXPECT_NEAR(p.vertex.x, v.x, 1e-4) << p.point.x << "," << p.point.y;
        EXPECT_NEAR(p.vertex.y, v.y, 1e-4) << p.point.x << "," << p.point.y;
    }
    // Tiles, unlike points, stop one short of the cell count: (15, 11) is the last, spanning x
    // from 15 × 30 = 450 to 480, and column 16 is already outside.
    const TileCorners last = tiles->getOriginalTileQuad(Vec2(15, 11));
    EXPECT_FLOAT_EQ(450.0f, last.bl.x);
    EXPECT_FLOAT_EQ(480.0f, last.tr.x);
    EXPECT_FLOAT_EQ(320.0f, last.tr.y);
    EXPECT_FLOAT_EQ(last.bl.y, last.br.y);
    EXPECT_FLOAT_EQ(0.0f, tiles->getOriginalTileQuad(Vec2(16, 0)).tr.x) << "outside: zero";
}

TEST_F(GridMeshTest, FlippedTextureMirrorsVWithinTheContentHeight)
{
    MeshProbe* mesh = MeshProbe::create(Size(2, 2));
    TilesProbe* tiles = TilesProbe::create(Size(2, 2));
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, tiles);
    mesh->setTextureFlipped(true);
    tiles->setTextureFlipped(true);
    // The window-sized texture's content height is its full 512 pixels (textures made from bytes keep their size
    // as content), so y = 0 maps to v = 1 and y = 320 to (512 - 320) / 512.
    EXPECT_FLOAT_EQ(1.0f, mesh->uv(0, 0)[1]);
    // Row 2 of 2 sits at y = 320, giving (512 - 320) / 512 = 0.375. The coordinates are read
    // straight after the switch, with no draw between, so flipping has to recompute them at once.
    EXPECT_FLOAT_EQ(0.375f, mesh->uv(0, 2)[1]);
    EXPECT_FLOAT_EQ(1.0f, tiles->uv(0, 0, 0)[1]);
    // Corner 2 is the top left of the upper tile, again at y = 320, so both layouts must agree on
    // 0.375.
    EXPECT_FLOAT_EQ(0.375f, tiles->uv(0, 1, 2)[1]);
    mesh->setTextureFlipped(false);
    EXPECT_FLOAT_EQ(0.0f, mesh->uv(0, 0)[1]);
}

TEST_F(GridMeshTest, ReuseCopiesTheDrawnShapeWhileTheCountLasts)
{
    Grid3D* mesh = Grid3D::create(Size(2, 2));
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, tiles);
    // The rest position of point (1, 1) is (240, 160, 0), so this value cannot be mistaken for an
    // uncopied vertex.
    const Vec3 moved(1, 2, 3);
    TileCorners corners{moved, moved, moved, moved};

    // Count 0: nothing copied.
    mesh->setGridVertex(Vec2(1, 1), moved);
    // The setters write the drawn shape, while the getOriginal calls read a separate rest shape.
    // Reuse is the step that copies the first over the second.
    tiles->setTileQuad(Vec2(1, 1), corners);
    mesh->reuse();
    tiles->reuse();
    EXPECT_EQ(0, mesh->getReuseGrid());
    EXPECT_EQ(Vec3(240, 160, 0), mesh->getOriginalGridVertex(Vec2(1, 1)));
    EXPECT_EQ(Vec3(240, 160, 0), tiles->getOriginalTileQuad(Vec2(1, 1)).bl);

    // Count 2: copies and leaves 1.
    mesh->setReuseGrid(2);
    // The moved vertices from above are still in the drawn arrays, so they need not be set again
    // before this reuse.
    tiles->setReuseGrid(2);
    mesh->reuse();
    tiles->reuse();
    EXPECT_EQ(1, mesh->getReuseGrid());
    EXPECT_EQ(1, tiles->getReuseGrid());
    EXPECT_EQ(moved, mesh->getOriginalGridVertex(Vec2(1, 1)));
    EXPECT_EQ(moved, tiles->getOriginalTileQuad(Vec2(1, 1)).tr);
}

TEST_F(GridMeshTest, NewRectangleOrSizeMovesNoVertexAndDrawsWithinTheArrays)
{
    Grid3D* mesh = Grid3D::create(Size(2, 2));
    ASSERT_NE(nullptr, mesh);
    // The rectangle is changed after the vertices were built. They keep the full-window step of
    // 240 × 160 instead of moving to the new area.
    mesh->setGridRect(Rect(100, 100, 10, 10));
    EXPECT_EQ(Vec3(240, 160, 0), mesh->getOriginalGridVertex(Vec2(1, 1)));
    EXPECT_EQ(Vec3(240, 160, 0), mesh->getGridVertex(Vec2(1, 1)));

    // A larger size without a rebuild: the arrays stay 2 × 2 and nothing reads past them (ASan watches the blit).
    mesh->setGridSize(Size(40, 40));
    // Built for 2 × 2 cells, the arrays hold points 0 to 2 in each direction. Point (3, 3) is
    // inside the new size but outside the arrays, so the answer must be zero.
    EXPECT_EQ(Vec3::ZERO, mesh->getOriginalGridVertex(Vec2(3, 3)));
    mesh->setGridVertex(Vec2(39, 39), Vec3(1, 1, 1));
    mesh->setActive(true);
    mesh->beforeDraw();
    mesh->afterDraw(nullptr);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GridMeshTest, RefusedSizes)
{
    // The limit comes from 16-bit indices, which can address 65,536 vertices. A mesh needs (w + 1)
    // × (h + 1) of them, so 255 × 255 cells just fit with 65,535 as the highest index. Tiles need
    // four each, so 16,384 is their maximum, and 128 × 129 would take 66,048.
    const struct
    {
        Size cells;
        bool mesh, tiles;
    } cases[] = {
        {{0, 4}, false, false},
        {{4, 0}, false, false},
        {{255, 255}, true, false},   // 65,536 points; 65,025 tiles
        {{256, 255}, false, false},  // 65,792 points
        {{128, 128}, true, true},    // 16,641 points; 16,384 tiles
        {{128, 129}, true, false},   // 16,512 tiles
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mesh, Grid3D::create(c.cells) != nullptr) << c.cells.width << " x " << c.cells.height;
        EXPECT_EQ(c.tiles, TiledGrid3D::create(c.cells) != nullptr) << c.cells.width << " x " << c.cells.height;
    }
}

// ---- Drawing through a grid

class GridDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
        m_screen.director()->setProjection(Director::Projection::k2D);
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A grid node holding four coloured quadrants of 30 × 20 at (4, 6).
    NodeGrid* quadrants()
    {
        NodeGrid* node = NodeGrid::create();
        const Color4B colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
        // k % 2 picks the column and k / 2 the row: k = 3 lands at (19, 16). Together the layers
        // cover x from 4 to 34 and y from 6 to 26.
        for (int k = 0; k < 4; ++k) {
            LayerColor* layer = LayerColor::create(colours[k], 15, 10);
            layer->setPosition(4 + 15 * (k % 2), 6 + 10 * (k / 2));
            node->addChild(layer);
        }
        return node;
    }

    std::vector<std::array<int, 4>> drawAndSample(Scene* scene)
    {
        m_screen.run(scene);
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        std::vector<std::array<int, 4>> pixels;
        // The raster of 17 × 13 = 221 pixels reaches past the quadrants, so stray drawing on the
        // black background is compared too.
        for (int y = 2; y < 40; y += 3)
            for (int x = 1; x < 50; x += 3)
                pixels.push_back(test::readPixel(x, y));
        return pixels;
    }

    // 50 × 40 points: the capture texture is 64 × 64, so texture coordinates are not the whole texture.
    test::ScreenDirector m_screen{50.0f, 40.0f};
};

TEST_F(GridDrawTest, UntouchedGridsDrawWhatTheContentDrawsDirectly)
{
    // The same node without a grid supplies the reference picture.
    Scene* direct = Scene::create();
    direct->addChild(quadrants());
    const auto expected = drawAndSample(direct);

    for (bool tiled : {false, true}) {
        Scene* scene = Scene::create();
        NodeGrid* node = quadrants();
        scene->addChild(node);
        // Cells of 10 × 10 put the colour edges at x = 4, 19, 34 and y = 6, 16, 26 inside cells,
        // so wrong texture coordinates would shift them visibly.
        GridBase* grid = tiled ? static_cast<GridBase*>(TiledGrid3D::create(Size(5, 4)))
                               : static_cast<GridBase*>(Grid3D::create(Size(5, 4)));
        ASSERT_NE(nullptr, grid);
        node->setGrid(grid);
        grid->setActive(true);
        const auto pixels = drawAndSample(scene);
        ASSERT_EQ(expected.size(), pixels.size());
        // Counts colour channels rather than pixels. A difference of up to 3 out of 255 is
        // accepted as rounding on the way through the texture.
        int differing = 0;
        for (size_t k = 0; k < pixels.size(); ++k) {
            for (int c = 0; c < 4; ++c)
                differing += std::abs(expected[k][c] - pixels[k][c]) > 3 ? 1 : 0;
        }
        EXPECT_EQ(0, differing) << (tiled ? "tiled" : "mesh");
    }
}

TEST_F(GridDrawTest, OnlyTheTiledGridCountsItsDrawInTheStatistics)
{
    Renderer* renderer = m_screen.renderer();
    const struct
    {
        GridBase* grid;
        size_t batches, vertices;
    } cases[] = {
        {Grid3D::create(Size(5, 4)), 0, 0},
        {TiledGrid3D::create(Size(5, 4)), 1, 5 * 4 * 6},
    };
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, c.grid);
        // Cleared for each case, so one grid's counts cannot leak into the next.
        renderer->clearDrawStats();
        c.grid->setActive(true);
        c.grid->beforeDraw();
        c.grid->afterDraw(nullptr);
        EXPECT_EQ(c.batches, renderer->getDrawnBatches());
        // The tiled grid reports six vertices for each of its 20 tiles, 120 in all, although only
        // four per tile are stored.
        EXPECT_EQ(c.vertices, renderer->getDrawnVertices());
    }
}

TEST_F(GridDrawTest, DepthBlitRestoresDepthStateInGlAndTheDefaultBlock)
{
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(nullptr, grid);
    grid->setNeedDepthTestForBlit(true);
    RenderState::StateBlock* state = RenderState::StateBlock::defaultState();
    ASSERT_NE(nullptr, state);
    // GL and the state block are both set to the same disabled state first. If they disagreed at
    // the start, the checks at the end could not tell what had been restored.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    state->setDepthTest(false);
    state->setDepthWrite(false);

    grid->setActive(true);
    grid->beforeDraw();
    grid->beforeBlit();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(state->isDepthTest());
    EXPECT_TRUE(state->isDepthWrite());
    grid->afterBlit();
    grid->afterDraw(nullptr);

    // Starts as true so that a query that writes nothing fails the check below instead of passing
    // it.
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_FALSE, writes);
    EXPECT_FALSE(state->isDepthTest());
    EXPECT_FALSE(state->isDepthWrite());
    // glClear leaves the depth buffer untouched while the mask is off, so writing is switched on
    // again for later drawing.
    glDepthMask(GL_TRUE);
}

} // namespace
} // namespace gx
