// gx.TMXTiledMap, gx.TMXLayer, gx.TileMapAtlas and the TMX records from scripts, over one small map: loading from a
// file and from text, lookups that answer nil, tile reads and edits (flip flags, coordinates outside the layer),
// property tables (tile-property keys as strings), info arrays that keep only their own class, and refusals.
#include "gx/files/file_utils.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/tilemap/tmx_test_support.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace gx {
namespace {

// Two 4 × 3 layers over one tileset with a margin of 1 and a spacing of 2 (4 columns of 8-pixel tiles in 40
// pixels); tile id 4 (GID 5) has properties; the object group holds two objects named "spawn".
const char kTileset[] =
    "<tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" spacing=\"2\" margin=\"1\">"
    "<image source=\"tiles.png\" width=\"40\" height=\"40\"/>"
    "<tile id=\"4\"><properties><property name=\"kind\" value=\"door\"/></properties></tile></tileset>";
// Both objects share a name, so lookup by name and the full list differ: getObject('spawn') gives
// the first, at x 8, while getObjects counts two. The group's own property, layer = top, is read
// apart from the map's music.
const char kObjects[] =
    "<objectgroup name=\"things\"><properties><property name=\"layer\" value=\"top\"/></properties>"
    "<object name=\"spawn\" x=\"8\" y=\"0\"/><object name=\"spawn\" x=\"16\" y=\"8\"/></objectgroup>";

// Builds the whole map as text, which serves both as map.tmx and as the Lua global mapText. Cells
// run row by row from the top left: index 3 of ground is column 3 of row 0 and holds GID 5, and
// index 5 of top is column 1 of row 1 and holds GID 6. GID 0 is an empty cell. The tests count on
// these cells, so a change here changes their expected values.
std::string mapText()
{
    // std::string(kTileset) makes the first + a string concatenation, as two character arrays
    // cannot be added. The later pieces, kObjects included, append to that string.
    return test::mapDocument(4, 3, 8,
                             "<properties><property name=\"music\" value=\"calm\"/></properties>" +
                                 std::string(kTileset) +
                                 test::layerElement("ground", 4, 3, {1, 2, 0, 5, 0, 3, 4, 0, 1, 1, 1, 1}) +
                                 test::layerElement("top", 4, 3, {0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}) + kObjects);
}

// The tests' scripts keep what they create in Lua globals, which have to go before the base
// fixture tears down. TearDown clears the common names; a test that uses other names for engine
// objects sets them to nil itself.
class LuaGxTilemapTest : public test::LuaScreenTest
{
protected:
    // The order counts: the base set-up comes before any use of L, the screen before the scene
    // that runs on it, and the image, the map and the search path before a script loads map.tmx.
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        m_scene = runSceneGlobal();
        // Each 8-pixel tile one colour (tile id 1 + column + 4 × row); the margin and the spacing black.
        m_dir.write("tiles.png", test::rgbaPng(40, 40, [](int x, int y) {
            // x == 0 and y == 0 need their own test because (0 - 1) % 10 is -1 in C++, which is
            // not >= 8. For other pixels the remainder is the place inside a 10-pixel step of 8
            // tile and 2 spacing pixels: x 9 and 10 give 8 and 9 and are black, x 11 gives 0 and
            // starts the second tile. The last pixel, 39, gives 8 and is margin.
            if (x == 0 || y == 0 || (x - 1) % 10 >= 8 || (y - 1) % 10 >= 8)
                return Color4B(0, 0, 0, 255);
            // The number passed equals the tile's GID, because the tileset starts at 1. Pixel (12,
            // 13) lies in column 1 of row 1, so 1 + 1 + 4 = 6.
            return test::tileColour(1 + (x - 1) / 10 + 4 * ((y - 1) / 10));
        }));
        m_dir.write("map.tmx", mapText());
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // The pointer and the length come from two separate calls. Both strings have the same
        // content and live until the end of this statement, and Lua makes its own copy of the
        // bytes.
        lua_pushlstring(L, mapText().data(), mapText().size());
        lua_setglobal(L, "mapText");
        lua_pushstring(L, m_dir.path().c_str());
        lua_setglobal(L, "folder");
    }

    // GoogleTest calls TearDown even when SetUp ended early, so m_screen can be null, and the
    // script is then left out. Otherwise the globals are dropped and collected first, so that
    // these names hold no engine object when the base tears down. Setting a name that the test did
    // not use does no harm.
    void TearDown() override
    {
        if (m_screen)
            run("scene = nil mapText = nil folder = nil map = nil layer = nil info = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    Scene* m_scene = nullptr;
    // Lives as long as the fixture object, which is destroyed after TearDown, so the files stay
    // readable through the whole test body.
    test::TempDir m_dir;
};

TEST_F(LuaGxTilemapTest, MapsLoadFromFilesAndTextAndLookupsAnswerNil)
{
    run("map = gx.TMXTiledMap:create('map.tmx') scene:addChild(map)");
    // Each row is a script and the text it must give, whether a value or an error. Error texts are
    // matched to the last blank: create ends in a newline and a space here, while a method such as
    // setTileGID ends in a space and a newline.
    expectRows({
        {"return tolua.type(map)", "gx.TMXTiledMap"},
        {"return map:getLayerNum()", "2"},
        {"return tolua.type(map:getLayer('ground')) .. ' ' .. map:getLayer('top'):getLayerName()", "gx.TMXLayer top"},
        {"return map:getLayer('none')", "nil"},
        {"return map:getObjectGroup('none')", "nil"},
        {"return map:getProperty('music') .. ' ' .. tostring(map:getProperty('none'))", "calm nil"},
        {"local s = map:getMapSize() local t = map:getTileSize() return s.width .. 'x' .. s.height .. ' ' .. t.width",
         "4x3 8"},
        {"local g = map:getObjectGroups() return #g .. ' ' .. tolua.type(g[1]) .. ' ' .. g[1]:getGroupName()",
         "1 gx.TMXObjectGroup things"},
        // The layer answers its base's methods.
        {"return map:getLayer('ground'):getParent() == map", "true"},
        {"return gx.TMXTiledMap:create('missing.tmx')", "nil"},
        {"local m = gx.TMXTiledMap:createWithXML(mapText, folder) return m:getLayerNum() .. ' ' .. "
         "tostring(m:getLayer('ground'):getTileAt({x = 0, y = 0}) ~= nil)",
         "2 true"},
        {"local m = gx.TMXTiledMap:new() return tostring(m:initWithTMXFile('map.tmx')) .. ' ' .. m:getLayerNum()",
         "true 2"},
        {"return gx.TMXTiledMap:createWithXML('', '')", "nil"},
        {"return gx.TMXTiledMap:create()",
         "gx.TMXTiledMap:create has wrong number of arguments: 0, was expecting 1\n "},
    });
    // Text that is not a map.
    test::LogCapture log;
    // Both texts break off inside a tag, so parsing fails through both entry points, the bare map
    // info and the map node. The script gets nil and no Lua error; the log has to show that
    // something went wrong.
    EXPECT_EQ(outcome("return gx.TMXMapInfo:createWithXML('<map><layer name=', '')"), "nil");
    EXPECT_EQ(outcome("return gx.TMXTiledMap:createWithXML('<map width=\"2\"', '')"), "nil");
    EXPECT_FALSE(log.text().empty());
    // Tileset files named by script text stay inside the search folders.
    log.restart();
    // One source climbs out of the folder with "..", the other is an absolute path. Both tilesets
    // are dropped, yet the map info is still made. The "and" matters: a nil info would answer nil
    // instead of 0, so a map refused as a whole does not pass for one without tilesets.
    EXPECT_EQ(outcome("local i = gx.TMXMapInfo:createWithXML('<map width=\"1\" height=\"1\" tilewidth=\"8\" "
                      "tileheight=\"8\"><tileset firstgid=\"1\" source=\"../secret.tsx\"/>"
                      "<tileset firstgid=\"2\" source=\"/etc/passwd\"/></map>', folder) "
                      "return i and #i:getTilesets()"),
              "0");
    // A count of 0 could also come from files that were not found; the message shows that the path
    // was the reason.
    EXPECT_NE(log.text().find("leaves the map's folder"), std::string::npos) << log.text();
}

TEST_F(LuaGxTilemapTest, TilesReadAndChangeInsideTheLayerOnly)
{
    run("map = gx.TMXTiledMap:create('map.tmx') scene:addChild(map) layer = map:getLayer('ground')");
    // Row order counts: cell (2, 0) is read while still empty, and a later row fills it for the
    // C++ checks further down. Tile rows count from the top but positions from the bottom, so cell
    // (1, 0) of a map 3 rows high lies at x 1 * 8 = 8 and y (3 - 1 - 0) * 8 = 16. setTileGID takes
    // two or three arguments; with one or four its error names 2.
    expectRows({
        {"return layer:getTileAt({x = 2, y = 0})", "nil"},
        {"local a = layer:getTileAt({x = 0, y = 0}) return tolua.type(a) .. ' ' .. "
         "tostring(rawequal(a, layer:getTileAt({x = 0, y = 0})))",
         "gx.Sprite true"},
        // Outside the layer: nothing to read, nothing written.
        {"return tostring(layer:getTileAt({x = 4, y = 0})) .. tostring(layer:getTileAt({x = -1, y = 0})) .. "
         "tostring(layer:getTileAt({x = 0, y = 3}))",
         "nilnilnil"},
        {"layer:setTileGID(2, {x = 9, y = 9}, 2147483648) layer:setTileGID(2, {x = -3, y = 0}) "
         "layer:removeTileAt({x = 100000, y = 0}) return 'ok'",
         "ok"},
        {"return rawequal(layer:setTileGID(5, {x = 2, y = 0}, 2147483648), layer)", "true"},
        {"local p = layer:getPositionAt({x = 1, y = 0}) return p.x .. ',' .. p.y", "8,16"},
        {"return layer:setTileGID(5)", "gx.TMXLayer:setTileGID has wrong number of arguments: 1, was expecting 2 \n"},
        {"return layer:setTileGID(5, {x = 0, y = 0}, 0, 1)",
         "gx.TMXLayer:setTileGID has wrong number of arguments: 4, was expecting 2 \n"},
        {"return tostring(layer:getProperty('none')) .. ' ' .. tolua.type(layer:getTileSet())",
         "nil gx.TMXTilesetInfo"},
        // The layer's tileset: rectangles step over the margin and the spacing.
        {"local r = layer:getTileSet():getRectForGID(5) return r.x .. ',' .. r.y .. ' ' .. r.width .. 'x' .. r.height",
         "1,11 8x8"},
        {"local r = layer:getTileSet():getRectForGID(2) return r.x .. ',' .. r.y", "11,1"},
    });
    auto* layer = global<TMXLayer>("layer");
    ASSERT_NE(layer, nullptr);
    uint32_t flags = 0;
    // The script's 2147483648 is 2 to the power of 31, the top bit of a 32-bit value. The GID
    // comes back without it, as plain 5, and the bit is reported through flags.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0), &flags), 5u);
    EXPECT_EQ(flags, kTMXTileHorizontalFlag);
    run("layer:setTileGID(3, {x = 2, y = 0}) layer:removeTileAt({x = 0, y = 0})");
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0), &flags), 3u);
    // flags still held the horizontal flag from the first read. A 0 therefore shows that the call
    // writes the variable even with nothing to report, and that the new tile did not take over the
    // old flip.
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    // The two views of a removed cell have to agree: GID 0 in the layer's data and no sprite for
    // scripts.
    EXPECT_EQ(outcome("return layer:getTileAt({x = 0, y = 0})"), "nil");
}

TEST_F(LuaGxTilemapTest, AMapFromAScriptDrawsItsTilesAndEdits)
{
    // The map's top row (tiles 1, 2, empty, 5) lies at y 16 to 24 of the screen.
    run("map = gx.TMXTiledMap:create('map.tmx') scene:addChild(map)");
    m_screen->drawFrame();
    const auto colour = [](int id) {
        const Color4B c = test::tileColour(id);
        return std::array<int, 4>{c.r, c.g, c.b, 255};
    };
    // The samples are tile centres: column c lies at x 8 * c + 4, which gives 4, 12, 20 and 28,
    // and y 20 is midway between 16 and 24. The top layer is empty in this row, so it covers
    // nothing.
    EXPECT_EQ(colour(1), test::readPixel(4, 20));
    EXPECT_EQ(colour(2), test::readPixel(12, 20));
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), test::readPixel(20, 20));
    EXPECT_EQ(colour(5), test::readPixel(28, 20));
    // Each tile has one colour, so the flip cannot be seen in the pixels. What they show is that a
    // tile added and a tile removed after the first frame both reach the next one.
    run("map:getLayer('ground'):setTileGID(5, {x = 2, y = 0}, 2147483648) "
        "map:getLayer('ground'):removeTileAt({x = 0, y = 0})");
    m_screen->drawFrame();
    EXPECT_EQ(colour(5), test::readPixel(20, 20));
    EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), test::readPixel(4, 20));
}

TEST_F(LuaGxTilemapTest, InfosCopyTablesAndArraysKeepTheirOwnClass)
{
    run("info = gx.TMXMapInfo:create('map.tmx')");
    // Tile id 4 in a tileset that starts at GID 1 has GID 5, hence the key '5'; the number 5 is a
    // different Lua key. getObject answers an unknown name with an empty table, not nil, so next
    // gives nil. The row that sets 'loud' changes info for the rows after it.
    expectRows({
        {"return tolua.type(info)", "gx.TMXMapInfo"},
        // Tile-property keys are the decimal text of the GID.
        {"local t = info:getTileProperties() return t['5'].kind .. ' ' .. tostring(t[5])", "door nil"},
        {"return #info:getLayers() .. ' ' .. tostring(info:getLayers()[1]:getProperties().none)", "2 nil"},
        {"local g = info:getObjectGroups()[1] "
         "return g:getObject('spawn').x .. ' ' .. tostring(next(g:getObject('none')))",
         "8 nil"},
        {"local g = info:getObjectGroups()[1] return #g:getObjects() .. ' ' .. g:getProperty('layer') .. ' ' .. "
         "tostring(g:getProperty('none'))",
         "2 top nil"},
        // Snapshots: a changed table changes nothing until it is set.
        {"local p = info:getProperties() p.music = 'loud' return info:getProperties().music", "calm"},
        {"info:setProperties({music = 'loud'}) return info:getProperties().music", "loud"},
        {"return gx.TMXMapInfo:create('missing.tmx')", "nil"},
        // No gx.Ref methods on a map info; the records have them.
        {"return info.retain", "nil"},
        {"local g = gx.TMXObjectGroup:new() g:retain() g:release() return g:getReferenceCount()", "1"},
        {"return gx.TMXLayerInfo:new():getReferenceCount() + gx.TMXTilesetInfo:new():getReferenceCount()", "2"},
    });
    test::LogCapture log;
    // The list holds the two layers in reverse order with other values around them. They come back
    // as b, a without gaps, and rawequal shows that they are the same Lua objects. The refused
    // call with 'x' leaves both in place.
    expectRows({
        {"local a, b = info:getLayers()[1], info:getLayers()[2] "
         "info:setLayers({b, 5, 'x', gx.TMXTilesetInfo:new(), a, gx.Node:create()}) "
         "local l = info:getLayers() return #l .. tostring(rawequal(l[1], b)) .. tostring(rawequal(l[2], a))",
         "2truetrue"},
        {"return info:setLayers('x')", "invalid arguments in function 'lua_gx_TMXMapInfo_setLayers'"},
        {"return #info:getLayers()", "2"},
    });
    // Four entries were dropped but the message counts 2: the tileset info and the node are
    // objects of another class, while the number and the string are left out of the count.
    EXPECT_NE(log.text().find("2 list entries that are not gx.TMXLayerInfo left out"), std::string::npos)
        << log.text();
}

TEST_F(LuaGxTilemapTest, LayersRefuseMissingInfos)
{
    // The rows below pass nil for one argument at a time, so each refusal is down to that
    // argument. The same three records do make a layer when all are given.
    run("info = gx.TMXMapInfo:create('map.tmx') li = info:getLayers()[1] ts = info:getTilesets()[1]");
    test::LogCapture log;
    expectRows({
        {"return gx.TMXLayer:create(nil, li, info)", "invalid arguments in function 'lua_gx_TMXLayer_create'"},
        {"return gx.TMXLayer:create(ts, nil, info)", "invalid arguments in function 'lua_gx_TMXLayer_create'"},
        {"return gx.TMXLayer:create(ts, li, nil)", "invalid arguments in function 'lua_gx_TMXLayer_create'"},
        {"return gx.TMXLayer:new():initWithTilesetInfo(ts, li, nil)",
         "invalid arguments in function 'lua_gx_TMXLayer_initWithTilesetInfo'"},
        {"local l = gx.TMXLayer:create(ts, li, info) return tolua.type(l) .. ' ' .. l:getLayerName()",
         "gx.TMXLayer ground"},
        // nil drops the tileset.
        {"local l = gx.TMXLayer:create(ts, li, info) l:setTileSet(nil) return l:getTileSet()", "nil"},
    });
    EXPECT_NE(log.text().find("lua_gx_TMXLayer_create"), std::string::npos) << log.text();
    // TearDown clears info but not these two names.
    run("li = nil ts = nil");
}

TEST_F(LuaGxTilemapTest, TileMapAtlasAnswersNilOutsideItsMapImage)
{
    // A 3 × 2 map image; red 0 marks an empty cell.
    m_dir.write("map.tga", test::tgaImage(3, 2, {{1, 2, 3}, {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 1, 1}, {0, 9, 9}}));
    run("atlas = gx.TileMapAtlas:create('tiles.png', 'map.tga', 8, 8)");
    // getTileAt gives a copy of the cell: c is read before the write to (2, 0) and still shows red
    // 2 afterwards, while d shows 456. The write to (5, 5) falls outside the 3 × 2 image and
    // changes nothing that is read here. An atlas made with new has no map image, so even (0, 0)
    // answers nil.
    expectRows({
        {"return tolua.type(atlas)", "gx.TileMapAtlas"},
        {"local c = atlas:getTileAt({x = 0, y = 0}) return c.r .. c.g .. c.b", "123"},
        {"return tostring(atlas:getTileAt({x = 3, y = 0})) .. tostring(atlas:getTileAt({x = 0, y = -1}))", "nilnil"},
        {"atlas:setTile({r = 7, g = 7, b = 7}, {x = 5, y = 5}) local c = atlas:getTileAt({x = 2, y = 0}) "
         "atlas:setTile({r = 4, g = 5, b = 6}, {x = 2, y = 0}) local d = atlas:getTileAt({x = 2, y = 0}) "
         "return c.r .. ' ' .. d.r .. d.g .. d.b",
         "2 456"},
        {"return gx.TileMapAtlas:new():getTileAt({x = 0, y = 0})", "nil"},
        {"return gx.TileMapAtlas:create('tiles.png', 'none.tga', 8, 8)", "nil"},
    });
    run("atlas = nil");
}

} // namespace
} // namespace gx
