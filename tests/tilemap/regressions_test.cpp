// Regressions of the tile maps: cell lookups on layers staggered along x, layers made from one description, the
// tile map atlas keeping to its own cell and its own quads, maps asking for more than one map may hold, layers
// building no more quads than their budgets hold, and point sums clamped without overflow.
#include "gx/files/file_utils.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/vertex_types.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/tilemap/fast_tmx_layer.h"
#include "gx/tilemap/fast_tmx_tiled_map.h"
#include "gx/tilemap/tile_map_atlas.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_object_group.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

std::vector<V3F_C4B_T2F_Quad> quadsOf(TMXLayer* layer)
{
    TextureAtlas* atlas = layer->getTextureAtlas();
    return std::vector<V3F_C4B_T2F_Quad>(atlas->getQuads(), atlas->getQuads() + atlas->getTotalQuads());
}

bool sameQuads(const std::vector<V3F_C4B_T2F_Quad>& a, const std::vector<V3F_C4B_T2F_Quad>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(V3F_C4B_T2F_Quad)) == 0;
}

// Hexagonal layers staggered along x keep their quads in a column-parity order; every lookup must use that order,
// or a cell's sprite draws over (and a cell edit rewrites) another cell's quad.
TEST(Regression, CellLookupsFindTheCellsOwnQuadInEveryOrientation)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    struct Case
    {
        const char* name;
        std::string orientation;
        int width;
    };
    const Case cases[] = {
        {"orthogonal", "orientation=\"orthogonal\"", 5},
        {"isometric", "orientation=\"isometric\"", 4},
        {"staggered", "orientation=\"staggered\"", 5},
        {"hexagonal y", "orientation=\"hexagonal\" staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"4\"", 5},
        {"hexagonal x odd, even width",
         "orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"4\"", 4},
        {"hexagonal x odd, odd width",
         "orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"4\"", 5},
        {"hexagonal x even, even width",
         "orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"even\" hexsidelength=\"4\"", 4},
        {"hexagonal x even, odd width",
         "orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"even\" hexsidelength=\"4\"", 5},
    };
    const int height = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> gids;
        for (int i = 0; i < c.width * height; ++i)
            gids.push_back(static_cast<uint32_t>(1 + i % 16));
        const std::string xml = "<map " + c.orientation + " width=\"" + std::to_string(c.width) +
                                "\" height=\"3\" tilewidth=\"8\" tileheight=\"8\">" +
                                test::tilesetElement("tiles.png", 1, 8, 32, 32) +
                                test::layerElement("l", c.width, height, gids) + "</map>";
        TMXTiledMap* map = TMXTiledMap::createWithXML(xml, screen.dir.path());
        ASSERT_NE(nullptr, map);
        TMXLayer* layer = map->getLayer("l");
        ASSERT_NE(nullptr, layer);
        const std::vector<V3F_C4B_T2F_Quad> before = quadsOf(layer);

        // Every cell's sprite rewrites exactly the quad its cell had.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                Sprite* tile = layer->getTileAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
                ASSERT_NE(nullptr, tile) << x << ", " << y;
                tile->updateTransform();
            }
        }
        EXPECT_TRUE(sameQuads(before, quadsOf(layer)));

        // Removing cells through their sprites as children empties those cells and no others.
        layer->removeChild(layer->getTileAt(Vec2(1, 0)), true);
        EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(1, 0)));
        EXPECT_EQ(gids[2], layer->getTileGIDAt(Vec2(2, 0)));

        // Cell edits without sprites change the cell's own quad: the others keep theirs.
        TMXTiledMap* fresh = TMXTiledMap::createWithXML(xml, screen.dir.path());
        TMXLayer* plain = fresh->getLayer("l");
        const std::vector<V3F_C4B_T2F_Quad> original = quadsOf(plain);
        plain->setTileGID(16, Vec2(1, 1));
        plain->setTileGID(gids[static_cast<size_t>(1 + c.width)], Vec2(1, 1));
        EXPECT_TRUE(sameQuads(original, quadsOf(plain)));
        plain->removeTileAt(Vec2(2, 1));
        plain->setTileGID(gids[static_cast<size_t>(2 + c.width)], Vec2(2, 1));
        EXPECT_TRUE(sameQuads(original, quadsOf(plain)));
    }
}

// Each layer takes its own copy of the GIDs: two layers from one description neither share edits nor free the
// same array twice.
TEST(Regression, LayersMadeFromOneDescriptionOwnTheirGids)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        test::mapDocument(2, 1, 8,
                          test::tilesetElement("tiles.png", 1, 8, 32, 32) + test::layerElement("l", 2, 1, {1, 2})),
        screen.dir.path());
    ASSERT_NE(nullptr, info);
    TMXLayerInfo* layerInfo = info->getLayers().at(0);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    TMXLayer* first = TMXLayer::create(tileset, layerInfo, info);
    TMXLayer* second = TMXLayer::create(tileset, layerInfo, info);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    first->retain();
    second->retain();
    first->setupTiles();
    second->setupTiles();
    first->setTileGID(5, Vec2(0, 0));
    EXPECT_EQ(5u, first->getTileGIDAt(Vec2(0, 0)));
    EXPECT_EQ(1u, second->getTileGIDAt(Vec2(0, 0)));
    EXPECT_EQ(1u, layerInfo->m_tiles[0]);
    first->release();
    EXPECT_EQ(1u, layerInfo->m_tiles[0]);
    second->release();
}

// setTile at a position with a fraction looked its quad up under a key no cell has and rewrote quad 0, which
// shows another cell.
TEST(Regression, SetTileWithAFractionRewritesOnlyItsOwnCell)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    screen.write("map.tga", test::tgaImage(2, 1, {{1, 0, 0}, {2, 0, 0}}));
    TileMapAtlas* atlas = TileMapAtlas::create("tiles.png", "map.tga", 8, 8);
    ASSERT_NE(nullptr, atlas);
    const std::vector<V3F_C4B_T2F_Quad> before(atlas->getTextureAtlas()->getQuads(),
                                               atlas->getTextureAtlas()->getQuads() + 2);
    atlas->setTile(Color3B(3, 0, 0), Vec2(1.5f, 0.25f));
    const V3F_C4B_T2F_Quad* after = atlas->getTextureAtlas()->getQuads();
    EXPECT_EQ(0, std::memcmp(&before[0], &after[0], sizeof(V3F_C4B_T2F_Quad))) << "cell (0, 0) keeps its quad";
    EXPECT_EQ(8.0f, after[1].bl.vertices.x);
    EXPECT_EQ(0.75f, after[1].bl.texCoords.u) << "cell (1, 0) shows tile 3";
    EXPECT_EQ(3, atlas->getTileAt(Vec2(1, 0)).r);
}

// The quads to draw are a public count: set beyond the atlas, the quad command read quads that are not there.
TEST(Regression, AnAtlasNodeDrawsNoMoreQuadsThanItsAtlasHolds)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    screen.write("map.tga", test::tgaImage(1, 1, {{1, 0, 0}}));
    TileMapAtlas* atlas = TileMapAtlas::create("tiles.png", "map.tga", 8, 8);
    ASSERT_NE(nullptr, atlas);
    atlas->setQuadsToDraw(100000);
    Scene* scene = Scene::create();
    scene->addChild(atlas);
    screen.screen.run(scene);
    Renderer* renderer = screen.screen.renderer();
    renderer->clear();
    renderer->clearDrawStats();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_EQ(6u, renderer->getDrawnVertices());
}

// Each layer was capped, the map was not: 64 layers of 4 × 1,000,000 cells with empty data (a 2,944-byte file) held
// a gigabyte of tiles, and so did one layer with many "data" elements or an external tileset named many times.
// What a map asks for in all is capped; past a cap it is refused with a log line, and within it loads as before.
TEST(Regression, Issue165_MapsAskingForMoreThanOneMapMayHoldAreRefusedWithALogLine)
{
    test::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.at(name), std::ios::binary) << bytes;
    };
    std::stringstream fixture;
    fixture << std::ifstream(std::string(GX_TILEMAP_FIXTURES) + "/tile-map-64-layers-1gb.tmx").rdbuf();
    const std::string layer = "<layer width=\"4\" height=\"1e6\"><data/></layer>";
    const std::string rest = "<layer width=\"4\" height=\"194304\"><data/></layer>";
    const auto repeated = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += text;
        return all;
    };
    const auto map = [](const std::string& body) {
        return "<map width=\"4\" height=\"2\" tilewidth=\"16\" tileheight=\"16\">" + body + "</map>";
    };
    // A tileset file of exactly 1 MiB: sixteen references reach the external cap, a seventeenth passes it.
    const std::string tileset = "<tileset name=\"t\" tilewidth=\"8\" tileheight=\"8\"/><!--";
    write("big.tsx", tileset + std::string((size_t{1} << 20) - tileset.size() - 3, 'x') + "-->");
    const std::string reference = "<tileset firstgid=\"1\" source=\"big.tsx\"/>";
    constexpr uint64_t kCap = TMXMapInfo::kMaxMapCells;
    const struct
    {
        const char* file;
        std::string bytes;
        const char* logged; // null: the map loads
        uint64_t cells;     // what a loaded map holds
        size_t tilesets;
    } cases[] = {
        {"tile-map-64-layers-1gb.tmx", fixture.str(), "asks for more than 16777216 cells over all its layers", 0, 0},
        // Four such layers and one of 4 × 194,304 cells: exactly the cap; one cell more is past it.
        {"at-the-cap.tmx", map(repeated(layer, 4) + rest), nullptr, kCap, 0},
        {"one-cell-more.tmx", map(repeated(layer, 4) + rest + "<layer width=\"1\" height=\"1\"><data/></layer>"),
         "asks for more than 16777216 cells over all its layers", 0, 0},
        {"data-again.tmx", map("<layer width=\"4\" height=\"1e6\">" + repeated("<data/>", 5) + "</layer>"),
         "asks for more than 16777216 cells over all its layers", 0, 0},
        {"sixteen-tilesets.tmx", map(repeated(reference, 16) + layer), nullptr, 4000000, 16},
        {"seventeen-tilesets.tmx", map(repeated(reference, 17)),
         "asks for more than 16777216 bytes of external tilesets", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.bytes);
        test::LogCapture log;
        test::LargestAllocation largest;
        auto* info = new TMXMapInfo();
        const bool loaded = info->initWithTMXFile(c.file);
        EXPECT_EQ(c.logged == nullptr, loaded);
        if (c.logged) {
            EXPECT_NE(std::string::npos, log.text().find(std::string("\"") + c.file + "\" " + c.logged)) << log.text();
            EXPECT_TRUE(info->getLayers().empty());
        }
        EXPECT_EQ(c.cells, info->getCellsHeld());
        EXPECT_LE(info->getCellsHeld(), kCap);
        EXPECT_EQ(c.tilesets, info->getTilesets().size());
        // No block beyond one layer's 16 MB of tiles.
        EXPECT_LE(largest.bytes(), size_t{20} << 20);
        info->release();
    }
    FileUtils::destroyInstance();
}

// Each layer walked the map's tilesets from the last: layers × tilesets. The first GIDs are now sorted once a map;
// a layer still takes the last tileset, in the map's order, whose first GID its highest tile id reaches.
TEST(Regression, Issue165_MapsChooseEachLayersTilesetAsTheWalkFromTheLastDid)
{
    const struct
    {
        std::vector<int> firstGids; // in the map's order
        uint32_t gid;               // the layer's one tile
        int expected;               // the tileset's position; -1: none (logged)
    } cases[] = {
        {{1, 5, 9}, 7, 1},
        {{9, 5, 1}, 7, 2},
        {{1, 5, 5}, 5, 2},
        {{5, 1, 5}, 3, 1},
        {{5, 1, 5}, 5, 2},
        {{1, 9, 5, 9}, 9, 3},
        {{10, 20}, 3, -1},
        {{}, 3, -1},
        {{1, 4}, 3 | kTMXTileHorizontalFlag | kTMXTileDiagonalFlag, 0}, // flip bits are no part of the id
        {{1, -1, 2}, 5, 2},                                              // a negative first GID reaches no id
        {{1, -1}, 5, 0},
    };
    for (const auto& c : cases) {
        std::string tilesets;
        for (const int firstGid : c.firstGids)
            tilesets += "<tileset firstgid=\"" + std::to_string(std::max(firstGid, 0)) + "\"/>";
        TMXMapInfo* info = TMXMapInfo::createWithXML(
            test::mapDocument(1, 1, 8, tilesets + test::layerElement("l", 1, 1, {c.gid})), std::string());
        ASSERT_NE(nullptr, info);
        for (size_t i = 0; i < c.firstGids.size(); ++i)
            info->getTilesets().at(i)->m_firstGid = c.firstGids[i];
        test::LogCapture log;
        TMXTilesetInfo* chosen = TMXTiledMap::tilesetForLayer(info->getLayers().at(0), info);
        const ptrdiff_t position = chosen ? info->getTilesets().getIndex(chosen) : -1;
        EXPECT_EQ(c.expected, position) << tilesets << " gid " << c.gid;
        if (c.expected < 0) {
            EXPECT_NE(std::string::npos, log.text().find("has no tileset for its tiles")) << log.text();
        }
    }
}

// A classic layer reserved quads for 35% of its cells, up to the atlas's 16,384, whatever tiles it had: a map of many
// large layers holding one tile each reserved 1.5 MB of quads a layer. A layer reserves room for its tiles; the
// atlas grows as cells are set.
TEST(Regression, Issue165_ClassicLayersReserveRoomForTheirTilesNotTheirCells)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    constexpr int kLayers = 16;
    constexpr int kWidth = 256, kHeight = 183; // 46,848 cells: 35% of them is past the atlas's limit
    std::string layers;
    for (int i = 0; i < kLayers; ++i)
        layers += "<layer name=\"l" + std::to_string(i) + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
                  std::to_string(kHeight) + "\"><data encoding=\"csv\">1</data></layer>";
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        test::mapDocument(kWidth, kHeight, 8, test::tilesetElement("tiles.png", 1, 8, 32, 32) + layers),
        screen.dir.path());
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(static_cast<size_t>(kLayers), map->getChildren().size());
    ssize_t reserved = 0;
    for (Node* child : map->getChildren())
        reserved += static_cast<TMXLayer*>(child)->getTextureAtlas()->getCapacity();
    EXPECT_LE(reserved, 2 * kLayers);
    // A cell set later still finds room.
    TMXLayer* layer = map->getLayer("l0");
    ASSERT_NE(nullptr, layer);
    for (int x = 1; x < 40; ++x)
        layer->setTileGID(2, Vec2(static_cast<float>(x), 0.0f));
    EXPECT_EQ(1u, layer->getTileGIDAt(Vec2(0.0f, 0.0f)));
    EXPECT_EQ(2u, layer->getTileGIDAt(Vec2(39.0f, 0.0f)));
    EXPECT_EQ(40, layer->getTextureAtlas()->getTotalQuads());
}

std::string fixtureText(const std::string& name)
{
    std::stringstream text;
    text << std::ifstream(std::string(GX_TILEMAP_FIXTURES) + "/" + name).rdbuf();
    return text.str();
}

// A layer turned each of its tiles into a quad, or set up each one's sprite: a fast map of one 1449 × 1449 layer
// (11 KB) asked for 402 MB in one block when first drawn, 48 full 512 × 512 layers for 4 GB, and a classic layer
// went on setting up the sprite of each of its 4 million tiles once its atlas of 16,384 quads was full (19 s for
// two layers). A map's quads come out of one budget in bytes for the whole map, and a classic layer stops at a full
// atlas; past either, one log line and the other tiles are left out. A map within them draws as before.
TEST(Regression, Issue170_LayersBuildNoMoreQuadsThanTheirBudgetsHold)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    using FastMap = experimental::TMXTiledMap;
    using FastLayer = experimental::TMXLayer;
    constexpr int kQuads = static_cast<int>(TMXMapInfo::kMaxMapQuadBytes / sizeof(V3F_C4B_T2F_Quad));
    static_assert(kQuads == 775 * 451, "the budget is a layer of 775 × 451 tiles");
    const auto full = [](const std::string& name, int width, int height) {
        return test::layerElement(name, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 1),
                                  test::Encoding::Base64Zlib);
    };
    const auto map = [](const std::string& layers) {
        return test::mapDocument(1, 1, 8, test::tilesetElement("tiles.png", 1, 8, 32, 32) + layers);
    };
    // Full layers of one size, one data element deflated once.
    const auto fullLayers = [&full](int count, int side) {
        const std::string layer = full("", side, side);
        const std::string data = layer.substr(layer.find("<data"));
        std::string layers;
        for (int i = 0; i < count; ++i)
            layers += "<layer name=\"l" + std::to_string(i) + "\" width=\"" + std::to_string(side) + "\" height=\"" +
                      std::to_string(side) + "\">" + data;
        return layers;
    };
    const char* const pastTheBudget = "asks for more than 33554432 bytes of tile quads over all its layers; the other "
                                      "tiles are not drawn";
    const char* const pastTheAtlas = "has more than 16384 tiles; the others are not drawn";
    const struct
    {
        const char* file;
        std::string bytes;
        bool fast;
        const char* logged; // null: nothing
        int lines;          // of that text
        int quads;          // over all layers
    } cases[] = {
        {"fast-tile-map-one-layer-402mb.tmx", fixtureText("fast-tile-map-one-layer-402mb.tmx"), true, pastTheBudget,
         1, kQuads},
        {"fast-48-full-layers.tmx", map(fullLayers(48, 512)), true, pastTheBudget, 1, kQuads},
        {"fast-at-the-budget.tmx", map(full("l", 775, 451)), true, nullptr, 0, kQuads},
        {"fast-one-tile-more.tmx", map(full("l", 775, 451) + full("m", 1, 1)), true, pastTheBudget, 1, kQuads},
        {"fast-within.tmx", map(full("l", 300, 300) + full("m", 300, 300)), true, nullptr, 0, 180000},
        {"tile-map-two-full-layers-19s.tmx", fixtureText("tile-map-two-full-layers-19s.tmx"), false, pastTheAtlas, 2,
         2 * 16384},
        {"classic-at-the-atlas.tmx", map(full("l", 128, 128)), false, nullptr, 0, 16384},
        {"classic-one-tile-more.tmx", map(full("l", 128, 129)), false, pastTheAtlas, 1, 16384},
        // Full atlases count against the map's budget too: 22 of them hold more than it.
        {"classic-22-full-layers.tmx", map(fullLayers(22, 128)), false, pastTheBudget, 1, kQuads},
    };
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        test::LogCapture log;
        test::LargestAllocation largest;
        int quads = 0;
        Scene* scene = Scene::create();
        if (c.fast) {
            FastMap* fast = FastMap::create(c.file);
            ASSERT_NE(nullptr, fast);
            scene->addChild(fast);
            screen.screen.run(scene);
            // The quads are built when a layer is first drawn.
            scene->render(screen.screen.renderer(), Mat4::IDENTITY, nullptr);
            for (Node* child : fast->getChildren())
                quads += static_cast<FastLayer*>(child)->getQuadCount();
        } else {
            TMXTiledMap* classic = TMXTiledMap::create(c.file);
            ASSERT_NE(nullptr, classic);
            scene->addChild(classic);
            for (Node* child : classic->getChildren())
                quads += static_cast<int>(static_cast<TMXLayer*>(child)->getTextureAtlas()->getTotalQuads());
        }
        EXPECT_EQ(c.quads, quads);
        if (c.logged) {
            EXPECT_EQ(c.lines, count(log.text(), c.logged)) << log.text();
            if (c.logged == pastTheBudget) {
                EXPECT_NE(std::string::npos, log.text().find(std::string("\"") + c.file + "\" " + c.logged));
            }
        } else {
            EXPECT_EQ(0, count(log.text(), pastTheBudget) + count(log.text(), pastTheAtlas)) << log.text();
        }
        // The 11 KB file asked for 402 MB in one block; one layer's quads and their GL copy are about 38 MB now.
        EXPECT_LT(largest.bytes(), size_t{64} << 20);
    }
}

// A classic layer set up each tile's quad through a sprite (position, flips, opacity, a batch insert): 24 full layers
// took 2.7 s under AddressSanitizer to reach the map's quad budget, against 0.4 s for the fast map. Each tile id is
// now set up once and every cell adds its place to that quad; the quads are still bit for bit what the sprite writes
// for the cell, whatever the flips, orientation, opacity and vertex z.
TEST(Regression, Issue175_ClassicLayersWriteTheQuadsTheirTileSpritesWould)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    const struct
    {
        const char* name;
        std::string orientation;
        std::string extra;
        int tileHeight; // of the tileset: not square turns the diagonal flips about a centre off the cell's
        std::string layerExtra;
        std::string properties;
    } cases[] = {
        {"orthogonal", "orthogonal", "", 8, "", ""},
        {"orthogonal, tall tiles, half opaque", "orthogonal", "", 16, " opacity=\"0.5\"", ""},
        {"isometric, vertex z by row", "isometric", "", 8, "",
         "<properties><property name=\"gx_vertexz\" value=\"automatic\"/></properties>"},
        {"staggered, fixed vertex z", "staggered", "", 8, "",
         "<properties><property name=\"gx_vertexz\" value=\"-3\"/></properties>"},
        {"hexagonal x even", "hexagonal", " staggeraxis=\"x\" staggerindex=\"even\" hexsidelength=\"4\"", 8, "",
         ""},
        {"hexagonal y odd", "hexagonal", " staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"4\"", 16, "", ""},
    };
    constexpr int kWidth = 8, kHeight = 5;
    const uint32_t flips[] = {0,
                              kTMXTileHorizontalFlag,
                              kTMXTileVerticalFlag,
                              kTMXTileDiagonalFlag,
                              kTMXTileHorizontalFlag | kTMXTileVerticalFlag,
                              kTMXTileHorizontalFlag | kTMXTileDiagonalFlag,
                              kTMXTileVerticalFlag | kTMXTileDiagonalFlag,
                              kTMXFlippedAll};
    std::vector<uint32_t> gids;
    for (int i = 0; i < kWidth * kHeight; ++i)
        gids.push_back(i % 7 == 3 ? 0 : (1 + static_cast<uint32_t>(i * 5) % 16) | flips[i % 8]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tileset = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"" +
                                    std::to_string(c.tileHeight) + "\"><image source=\"tiles.png\" width=\"32\" "
                                    "height=\"32\"/></tileset>";
        const std::string xml = test::mapDocument(
            kWidth, kHeight, 8,
            tileset + test::layerElement("l", kWidth, kHeight, gids, test::Encoding::Csv, c.layerExtra, c.properties),
            c.orientation, c.extra);
        TMXTiledMap* built = TMXTiledMap::createWithXML(xml, screen.dir.path());
        TMXTiledMap* rebuilt = TMXTiledMap::createWithXML(xml, screen.dir.path());
        ASSERT_NE(nullptr, built);
        ASSERT_NE(nullptr, rebuilt);
        TMXLayer* layer = built->getLayer("l");
        TMXLayer* reference = rebuilt->getLayer("l");
        ASSERT_NE(nullptr, layer);
        ASSERT_NE(nullptr, reference);
        // The reference empties every cell, then sets each again through the layer's reused tile sprite.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reference->setTileGID(0, Vec2(static_cast<float>(x), static_cast<float>(y)));
        ASSERT_EQ(0, reference->getTextureAtlas()->getTotalQuads());
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t gid = gids[static_cast<size_t>(y * kWidth + x)];
                reference->setTileGID(gid & kTMXFlippedMask, Vec2(static_cast<float>(x), static_cast<float>(y)),
                                      gid & kTMXFlippedAll);
            }
        }
        EXPECT_EQ(static_cast<ssize_t>(gids.size() - 6), layer->getTextureAtlas()->getTotalQuads());
        EXPECT_TRUE(sameQuads(quadsOf(reference), quadsOf(layer)));
    }
}

// The classic map of 24 full 128 × 128 layers took 2.7 s under AddressSanitizer to reach the map's quad budget, the
// fast map 0.4 s. Both now reach it with the same quads, however many tile ids and flips the layers hold.
TEST(Regression, Issue175_ClassicMapsReachTheQuadBudgetAsFastMapsDo)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    screen.write("tiles.png", test::tilesetPng(8));
    constexpr int kQuads = static_cast<int>(TMXMapInfo::kMaxMapQuadBytes / sizeof(V3F_C4B_T2F_Quad));
    const auto layers = [](int count, int side, const std::function<uint32_t(int)>& gid) {
        std::vector<uint32_t> gids;
        for (int i = 0; i < side * side; ++i)
            gids.push_back(gid(i));
        const std::string layer = test::layerElement("", side, side, gids, test::Encoding::Base64Zlib);
        const std::string data = layer.substr(layer.find("<data"));
        std::string all;
        for (int i = 0; i < count; ++i)
            all += "<layer name=\"l" + std::to_string(i) + "\" width=\"" + std::to_string(side) + "\" height=\"" +
                   std::to_string(side) + "\">" + data;
        return test::mapDocument(1, 1, 8, test::tilesetElement("tiles.png", 1, 8, 32, 32) + all);
    };
    const struct
    {
        const char* file;
        std::string bytes;
        int quads;
    } cases[] = {
        {"tile-map-24-full-layers-classic.tmx", layers(24, 128, [](int) { return 1u; }), kQuads},
        {"every-id-and-flip.tmx",
         layers(24, 128,
                [](int i) { return (1u + static_cast<uint32_t>(i % 16)) | (static_cast<uint32_t>(i % 8) << 29); }),
         kQuads},
        {"within-the-budget.tmx", layers(4, 128, [](int i) { return i % 3 == 0 ? 0u : 2u; }), 4 * 10922},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        screen.write(c.file, c.bytes);
        test::LogCapture log;
        test::LargestAllocation largest;
        TMXTiledMap* classic = TMXTiledMap::create(c.file);
        ASSERT_NE(nullptr, classic);
        int classicQuads = 0;
        for (Node* child : classic->getChildren())
            classicQuads += static_cast<int>(static_cast<TMXLayer*>(child)->getTextureAtlas()->getTotalQuads());
        EXPECT_LT(largest.bytes(), size_t{64} << 20);
        Scene* scene = Scene::create();
        auto* fast = experimental::TMXTiledMap::create(c.file);
        ASSERT_NE(nullptr, fast);
        scene->addChild(fast);
        screen.screen.run(scene);
        scene->render(screen.screen.renderer(), Mat4::IDENTITY, nullptr);
        int fastQuads = 0;
        for (Node* child : fast->getChildren())
            fastQuads += static_cast<experimental::TMXLayer*>(child)->getQuadCount();
        EXPECT_EQ(c.quads, classicQuads);
        EXPECT_EQ(c.quads, fastQuads);
        const bool past = log.text().find("bytes of tile quads over all its layers") != std::string::npos;
        EXPECT_EQ(c.quads == kQuads, past) << log.text();
    }
}

// An external tileset was parsed again at every reference: a 9 KB map naming one 700 KB tileset 197 times parsed
// 16 MiB of it (3 to 5 s under AddressSanitizer) before the map's cap on external tileset bytes refused it. A file
// is parsed once a map; its other references add copies of what it made, each with its own first GID, and still
// count its bytes against the cap. The map holds what parsing every reference gave.
TEST(Regression, Issue175_ExternalTilesetsAreParsedOnceAMap)
{
    test::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.at(name), std::ios::binary) << bytes;
    };
    // Tiles with two properties each: about 110 bytes a tile.
    const auto tileset = [](const std::string& name, int tiles, const std::string& extra = std::string()) {
        std::string text = "<tileset name=\"" + name + "\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\" margin=\"2\">"
                           "<tileoffset x=\"3\" y=\"-4\"/><image source=\"" + name +
                           ".png\" width=\"32\" height=\"32\"/>";
        for (int id = 0; id < tiles; ++id)
            text += "<tile id=\"" + std::to_string(id) + "\"><properties><property name=\"kind\" value=\"wall\"/>"
                    "<property name=\"cost\" value=\"" + std::to_string(id) + "\"/></properties></tile>";
        return text + extra + "</tileset>";
    };
    const auto references = [](const std::vector<std::string>& files, int step) {
        std::string text;
        for (size_t i = 0; i < files.size(); ++i)
            text += "<tileset firstgid=\"" + std::to_string(1 + static_cast<int>(i) * step) + "\" source=\"" +
                    files[i] + "\"/>";
        return test::mapDocument(4, 4, 8, text + test::layerElement("l", 4, 4, std::vector<uint32_t>(16, 1)));
    };
    const std::string big = tileset("big", 6400);
    ASSERT_LT(size_t{700} << 10, big.size());
    const size_t fits = TMXMapInfo::kMaxExternalTilesetBytes / big.size(); // 23
    // A tileset file that nests a second tileset and one whose tile holds a collision shape (an object group, which
    // reaches outside the file: it is parsed again at every reference).
    const std::string nested = tileset("outer", 3, "<tileset name=\"inner\"><tile id=\"1\"><properties>"
                                                   "<property name=\"k\" value=\"v\"/></properties></tile></tileset>");
    const std::string shaped = tileset("shaped", 2, "<tile id=\"5\"><objectgroup><object x=\"1\" y=\"2\"/>"
                                                    "</objectgroup></tile>");
    const struct
    {
        const char* file;
        std::string tileset;
        int times;
        int step;
        bool refused;
    } cases[] = {
        {"tileset-named-197-times", big, 197, 6400, true},
        {"tileset-named-within-the-cap", big, static_cast<int>(fits), 6400, false},
        {"nested-tilesets", nested, 3, 100, false},
        {"tile-with-a-shape", shaped, 3, 100, false},
        {"overlapping-first-gids", tileset("close", 40), 4, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write("named.tsx", c.tileset);
        std::vector<std::string> same(static_cast<size_t>(c.times), "named.tsx");
        std::vector<std::string> copies;
        for (int i = 0; i < c.times && !c.refused; ++i) {
            copies.push_back("copy" + std::to_string(i) + ".tsx");
            write(copies.back(), c.tileset);
        }
        write("same.tmx", references(same, c.step));
        write("copies.tmx", references(copies, c.step));
        test::LogCapture log;
        test::LargestAllocation largest;
        TMXMapInfo* info = TMXMapInfo::create("same.tmx");
        EXPECT_LE(largest.bytes(), size_t{20} << 20);
        if (c.refused) {
            EXPECT_EQ(nullptr, info);
            EXPECT_NE(std::string::npos, log.text().find("\"same.tmx\" asks for more than 16777216 bytes of external "
                                                         "tilesets"))
                << log.text();
            continue;
        }
        ASSERT_NE(nullptr, info);
        // Parsing every reference, each a file of its own, makes the same tilesets and tile properties.
        TMXMapInfo* parsed = TMXMapInfo::create("copies.tmx");
        ASSERT_NE(nullptr, parsed);
        ASSERT_EQ(parsed->getTilesets().size(), info->getTilesets().size());
        for (size_t i = 0; i < info->getTilesets().size(); ++i) {
            const TMXTilesetInfo* a = info->getTilesets().at(i);
            const TMXTilesetInfo* b = parsed->getTilesets().at(i);
            EXPECT_EQ(b->m_name, a->m_name);
            EXPECT_EQ(b->m_firstGid, a->m_firstGid);
            EXPECT_TRUE(b->m_tileSize.equals(a->m_tileSize));
            EXPECT_EQ(b->m_spacing, a->m_spacing);
            EXPECT_EQ(b->m_margin, a->m_margin);
            EXPECT_EQ(b->m_tileOffset, a->m_tileOffset);
            EXPECT_EQ(b->m_sourceImage, a->m_sourceImage);
            EXPECT_EQ(b->m_originSourceImage, a->m_originSourceImage);
        }
        EXPECT_TRUE(parsed->getTileProperties() == info->getTileProperties());
        EXPECT_EQ(parsed->getObjectGroups().size(), info->getObjectGroups().size());
    }
    FileUtils::destroyInstance();
}

// A map's text saturates a point's coordinate to a long, then the object group's offset was added: LONG_MAX + 8 is
// undefined. Each term is clamped to an int before the sum, which is clamped again.
TEST(Regression, Issue170_PointsAndOffsetsSumWithoutOverflow)
{
    const auto mapWith = [](const std::string& group, const std::string& shape) {
        return test::mapDocument(1, 1, 8, "<objectgroup " + group + "><object>" + shape + "</object></objectgroup>");
    };
    const struct
    {
        const char* what;
        std::string text;
        const char* key;
        int x;
        int y;
    } cases[] = {
        {"tile-map-polygon-point-overflow.tmx", fixtureText("tile-map-polygon-point-overflow.tmx"), "points", INT_MAX,
         0},
        {"both ends", mapWith("x=\"-1\" y=\"1\"", "<polygon points=\"-99999999999999999999,99999999999999999999\"/>"),
         "points", INT_MIN, INT_MAX},
        {"an int's ends", mapWith("x=\"1\" y=\"-1\"", "<polyline points=\"2147483647,-2147483648\"/>"),
         "polylinePoints", INT_MAX, INT_MIN},
        {"within", mapWith("x=\"1\" y=\"2\"", "<polygon points=\"3,-4 5,6\"/>"), "points", 11, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMXMapInfo* info = TMXMapInfo::createWithXML(c.text, std::string());
        ASSERT_NE(nullptr, info);
        ASSERT_EQ(1u, info->getObjectGroups().size());
        const ValueVector& objects = info->getObjectGroups().at(0)->getObjects();
        ASSERT_EQ(1u, objects.size());
        const ValueMap& object = objects[0].asValueMap();
        ASSERT_EQ(1u, object.count(c.key));
        const ValueMap& point = object.at(c.key).asValueVector().at(0).asValueMap();
        EXPECT_EQ(c.x, point.at("x").asInt());
        EXPECT_EQ(c.y, point.at("y").asInt());
    }
}

} // namespace
} // namespace gx
