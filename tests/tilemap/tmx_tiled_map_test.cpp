// The classic map and layer: layers by visible index, one batch per layer, tiles read back at their cells,
// positions per orientation, vertex z, flip bits, and getTileAt, setTileGID and removeTileAt keeping GIDs, quads,
// keys and sprites in step (checked by drawing every cell and reading it back).
#include "gx/tilemap/tmx_tiled_map.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_map_info.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::Encoding;
using test::layerElement;
using test::mapDocument;

// First GID 1 over a 32 x 32 picture of 8-pixel tiles gives GIDs 1 to 16, the same numbers as the
// tile ids of tilesetPng, so a cell's expected colour is simply tileColour(gid).
const std::string kTiles = test::tilesetElement("tiles.png", 1, 8, 32, 32);

// The tests edit a layer and a plain GID vector side by side, then let expectCellsShow compare the
// drawn pixels with the vector. A change to one without the other shows up as a wrong cell.
class TMXTiledMapTest : public test::TilemapFixture
{
protected:
    // Writes over the same map.tmx on each call, so a test may load several maps in turn, but the
    // file holds only the latest text.
    TMXTiledMap* mapFrom(const std::string& xml)
    {
        write("map.tmx", xml);
        return TMXTiledMap::create("map.tmx");
    }

    // Draws the scene holding the map once, as the director would.
    void render(Node* map)
    {
        // Only the first call puts the map into a scene; later calls redraw that scene, so edits
        // to the same map become visible. The cast of the parent below relies on this: a map drawn
        // here must have no parent or a Scene.
        if (!map->getParent()) {
            Scene* scene = Scene::create();
            scene->addChild(map);
            m_screen.run(scene);
        }
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        // The counters restart before the draw, so getDrawnBatches and getDrawnVertices read
        // afterwards cover this one render and not the sum of all so far.
        renderer->clearDrawStats();
        static_cast<Scene*>(map->getParent())->render(renderer, Mat4::IDENTITY, nullptr);
    }

    // Every cell of a width × height map of 8-pixel tiles at the origin shows its GID's colour, or black.
    void expectCellsShow(TMXTiledMap* map, const std::vector<uint32_t>& gids, int width, int height)
    {
        // Draws first, as the pixels read below must come from the map's current state. The GIDs
        // passed in must be free of flip bits, because they are turned straight into a tile id for
        // the colour.
        render(map);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Cells are stored row by row from the top: cell (1, 2) of a map 4 wide is entry 1
                // + 2 * 4 = 9.
                const uint32_t gid = gids[static_cast<size_t>(x + y * width)];
                const test::Pixel expected =
                    gid ? test::pixelOf(test::tileColour(static_cast<int>(gid))) : test::Pixel{0, 0, 0, 255};
                // Samples the middle of the cell, away from its neighbours. Map rows count from
                // the top and pixel rows from the bottom, hence the turn: in a map 4 high, cell
                // (1, 2) is read at x = 12, y = (4 - 1 - 2) * 8 + 4 = 12.
                EXPECT_TRUE(test::near(expected, test::readPixel(x * 8 + 4, (height - 1 - y) * 8 + 4)))
                    << "cell (" << x << ", " << y << ") of GID " << gid;
            }
        }
    }
};

TEST_F(TMXTiledMapTest, DrawsEveryCellOfALayerWithOneBatch)
{
    std::vector<uint32_t> gids;
    for (uint32_t i = 1; i <= 16; ++i)
        gids.push_back(i);
    // A plain text encoding and a compressed one must lead to the same picture and the same draw
    // counts.
    for (Encoding encoding : {Encoding::Csv, Encoding::Base64Zlib}) {
        SCOPED_TRACE(test::encodingName(encoding));
        TMXTiledMap* map = mapFrom(mapDocument(4, 4, 8, kTiles + layerElement("ground", 4, 4, gids, encoding)));
        ASSERT_NE(nullptr, map);
        EXPECT_EQ("32 x 32", test::str(map->getContentSize()));
        // This draw comes before the recorder exists, so the recorded count holds just the redraw
        // made by expectCellsShow.
        render(map);
        test::GLCallRecorder recorder;
        expectCellsShow(map, gids, 4, 4);
        EXPECT_EQ(1u, recorder.count("glDrawElements"));
        EXPECT_EQ(1u, m_screen.renderer()->getDrawnBatches());
        // Two triangles per tile are counted as 6 indices, so 16 tiles give 96.
        EXPECT_EQ(16 * 6u, m_screen.renderer()->getDrawnVertices());
    }

    // Two layers, two batches; the upper one shows through where it has no tile.
    std::vector<uint32_t> top(16, 0);
    // Only the top left cell of the upper layer is filled. It must hide GID 1 below it with the
    // colour of GID 9, while the other 15 cells keep the colours of the lower layer.
    top[0] = 9;
    TMXTiledMap* map =
        mapFrom(mapDocument(4, 4, 8, kTiles + layerElement("a", 4, 4, gids) + layerElement("b", 4, 4, top)));
    ASSERT_NE(nullptr, map);
    std::vector<uint32_t> seen = gids;
    seen[0] = 9;
    expectCellsShow(map, seen, 4, 4);
    EXPECT_EQ(2u, m_screen.renderer()->getDrawnBatches());
}

TEST_F(TMXTiledMapTest, LayersTakeTheirIndexAmongTheVisibleOnes)
{
    const std::vector<uint32_t> one = {1, 2, 3, 4};
    // The visible layers are numbered A 0, empty 1, C 2, D 3 and E 4; B is hidden and takes no
    // number. The second tileset names a picture that does not exist, and only layer D uses it.
    const std::string body =
        kTiles + "<properties><property name=\"m\" value=\"1\"/></properties>" +
        layerElement("A", 2, 2, one) + layerElement("B", 2, 2, one, Encoding::Csv, " visible=\"0\"") +
        layerElement("empty", 2, 2, {0, 0, 0, 0}) + layerElement("C", 2, 2, one) +
        "<tileset firstgid=\"100\" name=\"gone\" tilewidth=\"8\" tileheight=\"8\"><image source=\"missing.png\"/>"
        "<tile id=\"1\"><properties><property name=\"p\" value=\"q\"/></properties></tile></tileset>" +
        layerElement("D", 2, 2, {100, 0, 0, 0}) + layerElement("E", 2, 2, one, Encoding::Csv, " x=\"1\" y=\"1\"") +
        "<objectgroup name=\"g\"/>";
    test::LogCapture log;
    TMXTiledMap* map = mapFrom(mapDocument(2, 2, 8, body));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(5, map->getLayerNum()) << "A, empty, C, D and E are visible";
    // "empty" has no GID to choose a tileset by and the picture of D cannot be loaded, so neither
    // becomes a child. Both still use up an index, which is why the tags below have gaps.
    ASSERT_EQ(3u, map->getChildrenCount());
    const struct
    {
        const char* name;
        int tag;
    } made[] = {{"A", 0}, {"C", 2}, {"E", 4}};
    for (const auto& m : made) {
        TMXLayer* layer = map->getLayer(m.name);
        ASSERT_NE(nullptr, layer) << m.name;
        EXPECT_EQ(m.tag, layer->getTag()) << m.name;
        EXPECT_EQ(m.tag, layer->getLocalZOrder()) << m.name;
    }
    EXPECT_EQ(nullptr, map->getLayer("B"));
    EXPECT_EQ(nullptr, map->getLayer("D"));
    EXPECT_NE(std::string::npos, log.text().find("missing.png")) << log.text();
    // Layer E sits one tile right and one down.
    EXPECT_EQ(Vec2(8, -8), map->getLayer("E")->getPosition());
    EXPECT_EQ("1", map->getProperty("m").asString());
    EXPECT_EQ(Value::Type::NONE, map->getProperty("x").getType());
    // Tile properties are found under the first GID plus the tile's id, here 100 + 1 = 101. They
    // are kept even though the tileset's picture is missing.
    EXPECT_EQ("q", map->getPropertiesForGID(101).asValueMap().at("p").asString());
    EXPECT_EQ(Value::Type::NONE, map->getPropertiesForGID(5).getType());
    EXPECT_NE(nullptr, map->getObjectGroup("g"));
    EXPECT_EQ(nullptr, map->getObjectGroup("h"));
    EXPECT_EQ("<TMXTiledMap | Tag = -1, Layers = 3", map->getDescription());
    // The size shown is that of one tile in pixels; the layer itself covers 2 x 2 cells.
    EXPECT_EQ("<TMXLayer | tag = 0, size = 8,8>", map->getLayer("A")->getDescription());
    EXPECT_EQ("map.tmx", map->getResourceFile());

    EXPECT_EQ(nullptr, TMXTiledMap::create("nothing.tmx"));
    EXPECT_EQ(nullptr, TMXTiledMap::createWithXML("", ""));
    TMXTiledMap* fromText = TMXTiledMap::createWithXML(mapDocument(2, 2, 8, kTiles + layerElement("A", 2, 2, one)),
                                                       m_dir.path());
    ASSERT_NE(nullptr, fromText);
    EXPECT_NE(nullptr, fromText->getLayer("A"));
}

TEST_F(TMXTiledMapTest, PositionsFollowTheOrientation)
{
    struct Case
    {
        const char* name;
        std::string orientation;
        std::string extra;
        int tileWidth, tileHeight;
        // Column and row, with row 0 at the top of the map.
        Vec2 cell;
        Vec2 expected;
    };
    // The map has 10 x 10 cells and positions grow upwards. Orthogonal (2, 3) gives x = 2 * 32 =
    // 64 and y = (10 - 3 - 1) * 32 = 192. Isometric (3, 1) gives x = 32 * (10 + 3 - 1 - 1) = 352
    // and y = 16 * (20 - 3 - 1 - 2) = 224. Staggered (2, 1) lies in an odd row, shifted by half a
    // tile: x = 2 * 64 + 32 = 160, with rows half a tile apart: y = 8 * 16 = 128.
    const Case cases[] = {
        {"orthogonal (0, 0)", "orthogonal", "", 32, 32, {0, 0}, {0, 288}},
        {"orthogonal (2, 3)", "orthogonal", "", 32, 32, {2, 3}, {64, 192}},
        {"isometric (0, 0)", "isometric", "", 64, 32, {0, 0}, {288, 288}},
        {"isometric (3, 1)", "isometric", "", 64, 32, {3, 1}, {352, 224}},
        {"staggered odd row", "staggered", "", 64, 32, {2, 1}, {160, 128}},
        {"hexagonal y, odd row, odd index", "hexagonal",
         " staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"16\"", 32, 32, {2, 1}, {80, 192}},
        {"hexagonal y, odd row, even index", "hexagonal",
         " staggeraxis=\"y\" staggerindex=\"even\" hexsidelength=\"16\"", 32, 32, {2, 1}, {48, 192}},
        {"hexagonal x, odd column, odd index", "hexagonal",
         " staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"16\"", 32, 32, {1, 2}, {24, 208}},
        {"hexagonal x, odd column, even index", "hexagonal",
         " staggeraxis=\"x\" staggerindex=\"even\" hexsidelength=\"16\"", 32, 32, {1, 2}, {24, 240}},
    };
    // A picture of 64 x 32 holds tile 1 at both tile sizes used in the cases, so one file serves
    // them all. Its colour does not matter, as this test compares positions and draws nothing.
    write("big.png", test::rgbaPng(64, 32, [](int, int) { return Color4B(255, 255, 255, 255); }));
    // All cells are filled, so getTileAt has a sprite to give for whichever cell a case names.
    const std::vector<uint32_t> gids(100, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tileset = "<tileset firstgid=\"1\" tilewidth=\"" + std::to_string(c.tileWidth) +
                                    "\" tileheight=\"" + std::to_string(c.tileHeight) +
                                    "\"><image source=\"big.png\"/></tileset>";
        // The map element is put together here because mapDocument takes one number for both tile
        // sides, while some cases need tiles of 64 x 32.
        write("map.tmx", "<map orientation=\"" + c.orientation + "\" width=\"10\" height=\"10\" tilewidth=\"" +
                             std::to_string(c.tileWidth) + "\" tileheight=\"" + std::to_string(c.tileHeight) + "\"" +
                             c.extra + ">" + tileset + layerElement("l", 10, 10, gids) + "</map>");
        TMXTiledMap* map = TMXTiledMap::create("map.tmx");
        ASSERT_NE(nullptr, map);
        TMXLayer* layer = map->getLayer("l");
        ASSERT_NE(nullptr, layer);
        // Hexagonal rows or columns lie 32 - (32 - 16) / 2 = 24 pixels apart along the stagger
        // axis. For axis y, cell (2, 1) has y = 8 * 24 = 192 and x = 64 + 16 for index odd or 64 -
        // 16 for even. For axis x, cell (1, 2) has x = 24 and y = 7 * 32 = 224, lowered by 16 for
        // odd and raised by 16 for even.
        EXPECT_EQ(c.expected, layer->getPositionAt(c.cell));
        Sprite* tile = layer->getTileAt(c.cell);
        ASSERT_NE(nullptr, tile);
        // The sprite made for the cell must sit exactly where the layer computes the cell, or a
        // tile would jump once its sprite is requested.
        EXPECT_EQ(c.expected, tile->getPosition());
    }
}

TEST_F(TMXTiledMapTest, VertexZComesFromTheLayersProperties)
{
    const std::vector<uint32_t> gids(100, 1);
    const std::string fixed = layerElement("fixed", 10, 10, gids, Encoding::Csv, "",
                                           "<properties><property name=\"gx_vertexz\" value=\"-10\"/></properties>");
    // "automatic" derives the depth from the cell's row instead of using one value for the whole
    // layer. The alpha function property goes with it and makes the layer draw with the alpha test
    // program checked below.
    const std::string automatic = layerElement("auto", 10, 10, gids, Encoding::Csv, "",
                                               "<properties><property name=\"gx_vertexz\" value=\"automatic\"/>"
                                               "<property name=\"gx_alpha_func\" value=\"0.5\"/></properties>");
    TMXTiledMap* map =
        mapFrom(mapDocument(10, 10, 8, kTiles + fixed + automatic + layerElement("plain", 10, 10, gids)));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(-10.0f, map->getLayer("fixed")->getTileAt(Vec2(3, 4))->getPositionZ());
    EXPECT_EQ(-10.0f, map->getLayer("fixed")->getTileAt(Vec2(9, 0))->getPositionZ());
    // In an orthogonal map the automatic depth is the row minus the layer's height: row 4 gives 4
    // - 10 = -6, and row 0 gives -10. Lower rows therefore lie nearer to the viewer.
    EXPECT_EQ(-6.0f, map->getLayer("auto")->getTileAt(Vec2(3, 4))->getPositionZ());
    EXPECT_EQ(-10.0f, map->getLayer("auto")->getTileAt(Vec2(0, 0))->getPositionZ());
    EXPECT_EQ(0.0f, map->getLayer("plain")->getTileAt(Vec2(3, 4))->getPositionZ());
    GLProgram* alphaTest = map->getLayer("auto")->getGLProgram();
    ASSERT_NE(nullptr, alphaTest);
    // Compares pointers: the layer must use the shared program from the cache, and the layer
    // without properties must keep another one.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionTextureColorAlphaTest), alphaTest);
    EXPECT_NE(alphaTest, map->getLayer("plain")->getGLProgram());
}

TEST_F(TMXTiledMapTest, FlipBitsTurnAndMirrorTheTile)
{
    // Replaces the picture that SetUp wrote, before the first map of this test is loaded. In tiles
    // of a single colour no flip or turn could be seen.
    write("tiles.png", test::tilesetPng(8, true));
    const uint32_t H = kTMXTileHorizontalFlag;
    const uint32_t V = kTMXTileVerticalFlag;
    const uint32_t D = kTMXTileDiagonalFlag;
    struct Case
    {
        const char* name;
        uint32_t flags;
        float rotation;
        bool flippedX, flippedY;
        // Where the black half of the tile ends up.
        const char* black;
    };
    // The angles are clockwise degrees, and the flip applies before the turn. With only the
    // diagonal bit, the flip in x moves the black half from left to right, and 270 degrees then
    // carry it from the right to the top. With diagonal and horizontal there is no flip, and 90
    // degrees carry it from the left to the top.
    const Case cases[] = {
        {"none", 0, 0, false, false, "left"},
        {"horizontal", H, 0, true, false, "right"},
        {"vertical", V, 0, false, true, "left"},
        {"diagonal", D, 270, true, false, "top"},
        {"diagonal and horizontal", D | H, 90, false, false, "top"},
        {"diagonal and vertical", D | V, 270, false, false, "bottom"},
        {"all three", D | H | V, 90, true, false, "bottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMXTiledMap* map = mapFrom(mapDocument(1, 1, 8, kTiles + layerElement("l", 1, 1, {2 | c.flags})));
        ASSERT_NE(nullptr, map);
        TMXLayer* layer = map->getLayer("l");
        // Starts with a value that is no flip flag, so the case without flags also proves that the
        // call writes 0 here.
        uint32_t flags = 1;
        EXPECT_EQ(2u, layer->getTileGIDAt(Vec2(0, 0), &flags));
        EXPECT_EQ(c.flags, flags);
        render(map);
        const bool left = std::string(c.black) == "left";
        const bool right = std::string(c.black) == "right";
        const bool top = std::string(c.black) == "top";
        const test::Pixel black{0, 0, 0, 255};
        const test::Pixel green = test::pixelOf(test::tileColour(2));
        EXPECT_TRUE(test::near(left || top ? black : green, test::readPixel(1, 6))) << "top-left";
        EXPECT_TRUE(test::near(right || top ? black : green, test::readPixel(6, 6))) << "top-right";
        // "bottom" is the case in which left, right and top are all false. The negated part is
        // thus true for left and bottom, and the matching one in the next check for right and
        // bottom.
        EXPECT_TRUE(test::near(left || !(top || right) ? black : green, test::readPixel(1, 1))) << "bottom-left";
        EXPECT_TRUE(test::near(right || !(top || left) ? black : green, test::readPixel(6, 1))) << "bottom-right";

        // The same flags set on a cell's sprite turn the sprite the same way.
        TMXTiledMap* plain = mapFrom(mapDocument(1, 1, 8, kTiles + layerElement("l", 1, 1, {1})));
        // The sprite has to be fetched before the edit: setTileGID then changes this existing
        // sprite, and the values below are read through the same pointer.
        Sprite* tile = plain->getLayer("l")->getTileAt(Vec2(0, 0));
        plain->getLayer("l")->setTileGID(2, Vec2(0, 0), c.flags);
        EXPECT_EQ(c.rotation, tile->getRotation());
        EXPECT_EQ(c.flippedX, tile->isFlippedX());
        EXPECT_EQ(c.flippedY, tile->isFlippedY());
    }
}

TEST_F(TMXTiledMapTest, CellEditsKeepQuadsKeysAndSpritesInStep)
{
    // Row by row from the top; zeros are empty cells.
    std::vector<uint32_t> gids = {1, 0, 3, 4, 0, 6, 0, 8, 9, 10, 0, 12, 13, 0, 15, 16};
    TMXTiledMap* map = mapFrom(mapDocument(4, 4, 8, kTiles + layerElement("l", 4, 4, gids)));
    ASSERT_NE(nullptr, map);
    TMXLayer* layer = map->getLayer("l");
    TextureAtlas* atlas = layer->getTextureAtlas();
    // Only filled cells take a quad: 16 cells less 5 zeros leave 11. The quads follow cell order,
    // so the atlas index of a cell equals the number of filled cells before it.
    EXPECT_EQ(11, atlas->getTotalQuads());
    layer->setupTiles();
    EXPECT_EQ(11, atlas->getTotalQuads()) << "a second setup adds nothing";

    // A sprite is made once per cell, over the cell's own quad.
    Sprite* late = layer->getTileAt(Vec2(3, 3));
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(late, layer->getTileAt(Vec2(3, 3)));
    EXPECT_EQ(late, layer->getTileAt(Vec2(3.7f, 3.2f))) << "coordinates are truncated to the cell";
    // Cell (3, 3) has all other filled cells before it, so it owns the last quad, 10. Its tag is
    // the cell index, 3 + 3 * 4 = 15, which stays fixed while the atlas index moves with edits.
    EXPECT_EQ(10, late->getAtlasIndex());
    EXPECT_EQ(15, late->getTag());
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(1, 0))) << "an empty cell";
    // A row of -0.5 would truncate to the valid row 0, and converting NaN to an integer is
    // undefined in C++. The range must therefore be checked on the float values, before
    // truncation.
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(4, 0), Vec2(0, 4), Vec2(0, -0.5f), Vec2(std::nanf(""), 1)}) {
        EXPECT_EQ(nullptr, layer->getTileAt(outside));
        EXPECT_EQ(0u, layer->getTileGIDAt(outside));
        layer->setTileGID(5, outside);
        layer->removeTileAt(outside);
    }
    Sprite* early = layer->getTileAt(Vec2(2, 0));
    EXPECT_EQ(1, early->getAtlasIndex());
    // Also shows that the edits outside the map changed no cell.
    expectCellsShow(map, gids, 4, 4);

    // Inserting before the sprites moves their atlas indices up.
    layer->setTileGID(2, Vec2(1, 0));
    gids[1] = 2;
    EXPECT_EQ(12, atlas->getTotalQuads());
    EXPECT_EQ(2, early->getAtlasIndex());
    EXPECT_EQ(11, late->getAtlasIndex());
    expectCellsShow(map, gids, 4, 4);

    // The same GID and flags change nothing; another GID rewrites in place (with and without a sprite).
    layer->setTileGID(2, Vec2(1, 0));
    EXPECT_EQ(12, atlas->getTotalQuads());
    // Cell (0, 0) has no sprite, so the edit touches the quad alone; cell (3, 3) in the next line
    // has one, which must be kept and updated.
    layer->setTileGID(14, Vec2(0, 0));
    layer->setTileGID(7, Vec2(3, 3));
    gids[0] = 14;
    gids[15] = 7;
    EXPECT_EQ(12, atlas->getTotalQuads());
    EXPECT_EQ(late, layer->getTileAt(Vec2(3, 3)));
    expectCellsShow(map, gids, 4, 4);

    // Removing a cell without a sprite drops its quad and moves the later sprites down.
    layer->removeTileAt(Vec2(1, 1));
    gids[5] = 0;
    EXPECT_EQ(11, atlas->getTotalQuads());
    EXPECT_EQ(10, late->getAtlasIndex());
    EXPECT_EQ(2, early->getAtlasIndex());
    expectCellsShow(map, gids, 4, 4);

    // Removing a cell with a sprite removes the sprite; GID 0 empties a cell too.
    late->retain();
    layer->removeTileAt(Vec2(3, 3));
    gids[15] = 0;
    EXPECT_EQ(nullptr, late->getParent());
    late->release();
    layer->setTileGID(0, Vec2(2, 0));
    gids[2] = 0;
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(2, 0)));
    // The two removals, one through removeTileAt and one through GID 0, take the count from 11 to
    // 9.
    EXPECT_EQ(9, atlas->getTotalQuads());
    EXPECT_EQ(0u, layer->getChildrenCount());
    expectCellsShow(map, gids, 4, 4);

    // Removing a sprite as a child empties its cell; adding children does nothing.
    Sprite* child = layer->getTileAt(Vec2(1, 2));
    // The layer has to clear the GID and drop the quad as well. If only the child went, the cell
    // would still be drawn and report its GID.
    layer->removeChild(child, true);
    gids[9] = 0;
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(1, 2)));
    // Tags of the layer's children serve as cell indices, so a foreign sprite with tag 1 would
    // pass for the sprite of cell (1, 0). Both forms, by tag and by name, must refuse it.
    layer->addChild(Sprite::create(), 0, 1);
    layer->addChild(Sprite::create(), 0, std::string("s"));
    EXPECT_EQ(0u, layer->getChildrenCount());
    expectCellsShow(map, gids, 4, 4);

    // After releaseMap the cell operations do nothing.
    layer->releaseMap();
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(0, 0)));
    layer->setTileGID(3, Vec2(0, 0));
    layer->removeTileAt(Vec2(0, 0));
    // The cell held GID 14 until releaseMap, so 0 shows that the GIDs are gone and that the edits
    // above did not bring them back.
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(0, 0)));
}

TEST_F(TMXTiledMapTest, CellsBelowTheTilesetOrBeyondTheAtlasAreNotDrawn)
{
    // 130 × 130 cells of one tile: more than one atlas holds.
    const std::vector<uint32_t> full(130 * 130, 3);
    test::LogCapture log;
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        mapDocument(130, 130, 8, kTiles + test::tilesetElement("tiles.png", 5, 8, 32, 32) +
                                     layerElement("full", 130, 130, full, Encoding::Base64Zlib) +
                                     layerElement("low", 2, 1, {3, 9})),
        m_dir.path());
    ASSERT_NE(nullptr, map);
    TMXLayer* layer = map->getLayer("full");
    // The layer has 130 * 130 = 16900 cells. Quads are handed out in cell order until the atlas is
    // full, so the cells left without one are at the end, such as (129, 129).
    EXPECT_EQ(TextureAtlas::kMaxCapacity, layer->getTextureAtlas()->getTotalQuads());
    EXPECT_NE(std::string::npos, log.text().find("the others are not drawn")) << log.text();
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(129, 129)));
    // A cell without a quad has no sprite, but its GID can still be read.
    EXPECT_EQ(3u, layer->getTileGIDAt(Vec2(129, 129)));
    layer->setTileGID(4, Vec2(129, 129));
    EXPECT_EQ(TextureAtlas::kMaxCapacity, layer->getTextureAtlas()->getTotalQuads());
    // Frees one quad. The same edit that could add nothing to the full atlas now gets a quad for
    // the last cell, and with it a sprite.
    layer->removeTileAt(Vec2(0, 0));
    layer->setTileGID(4, Vec2(129, 129));
    EXPECT_EQ(4u, layer->getTileGIDAt(Vec2(129, 129)));
    EXPECT_NE(nullptr, layer->getTileAt(Vec2(129, 129)));

    // The last tileset is chosen (first GID 5); GID 3 lies below it and is not drawn, GID 9 is.
    TMXLayer* low = map->getLayer("low");
    ASSERT_NE(nullptr, low);
    EXPECT_EQ(1, low->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(nullptr, low->getTileAt(Vec2(0, 0)));
    // GID 6 is within the range of the chosen tileset, so the cell that was left out before now
    // gains a quad.
    low->setTileGID(6, Vec2(0, 0));
    EXPECT_EQ(2, low->getTextureAtlas()->getTotalQuads());
}

TEST_F(TMXTiledMapTest, MutatedAndTruncatedMapsAreReadWithoutHarm)
{
    // A map with every encoding, objects and properties; one byte at a time is replaced by characters that keep the
    // XML well-formed but break numbers, Base64, compression and sizes; then the text is cut short.
    const std::vector<uint32_t> gids = {1, 2, 3, 0x80000004u, 5, 6, 7, 0x20000008u, 9};
    const std::string body =
        kTiles + "<tileset firstgid=\"20\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\" margin=\"1\">"
                 "<image source=\"tiles.png\"/></tileset>" +
        layerElement("a", 3, 3, gids, Encoding::Xml) + layerElement("b", 3, 3, gids, Encoding::Csv) +
        layerElement("c", 3, 3, gids, Encoding::Base64Zlib, " x=\"1\" opacity=\"0.5\"",
                     "<properties><property name=\"gx_vertexz\" value=\"-2\"/></properties>") +
        layerElement("d", 3, 3, gids, Encoding::Base64Gzip) +
        "<objectgroup name=\"o\"><object x=\"3\" y=\"4\"><polygon points=\"1,2 3,4\"/></object></objectgroup>";
    const std::string xml = mapDocument(3, 3, 8, body, "hexagonal", " staggeraxis=\"x\" hexsidelength=\"4\"");
    const char replacements[] = {'0', '9', '-', '=', 'A', '/', ' ', ',', 'x', '.'};
    // The fixed seed makes the sequence of changes the same in each run, so a failing round can be
    // repeated.
    uint32_t seed = 12345;
    int made = 0;
    for (size_t i = 0; i < 400; ++i) {
        // Unsigned arithmetic wraps round at 32 bits, which is well defined and part of how this
        // generator works.
        seed = seed * 1664525u + 1013904223u;
        std::string mutated = xml;
        // The replacement is chosen from bits 16 upwards because the lowest bits of such a
        // generator repeat after a few steps. The new character may equal the old one, which
        // leaves the text as it was.
        mutated[seed % mutated.size()] = replacements[(seed >> 16) % sizeof(replacements)];
        // One round in four, 100 in all, also cuts the text to a random length, which can be as
        // short as 0.
        if (i % 4 == 0)
            mutated.resize((seed >> 8) % mutated.size());
        TMXTiledMap* map = TMXTiledMap::createWithXML(mutated, m_dir.path());
        // Getting no map is a valid outcome for a damaged text. No cell is compared either; the
        // loop only requires that reading, editing and drawing run through.
        if (!map)
            continue;
        ++made;
        for (Node* child : map->getChildren()) {
            auto* layer = static_cast<TMXLayer*>(child);
            // From -1 to 3 on a layer of 3 x 3 cells, the loops also reach one cell beyond each
            // edge.
            for (float y = -1; y <= 3; ++y) {
                for (float x = -1; x <= 3; ++x) {
                    layer->getTileAt(Vec2(x, y));
                    // The GIDs run from -1 - 7 + 20 = 12 to 3 + 21 + 20 = 44, on both sides of the
                    // second tileset's first GID of 20. The sum must not go below zero, since
                    // converting a negative float to an unsigned integer is undefined.
                    layer->setTileGID(static_cast<uint32_t>(x + y * 7 + 20), Vec2(y, x));
                    layer->removeTileAt(Vec2(x + 1, y));
                }
            }
        }
        // Draws only a few of the maps. Of the eight multiples of 50 below 400, the rounds 50,
        // 150, 250 and 350 use an uncut text.
        if (i % 50 == 0)
            render(map);
    }
    // Cut or broken XML makes no map; enough mutated maps remain to edit.
    EXPECT_GT(made, 100);
}

} // namespace
} // namespace gx
