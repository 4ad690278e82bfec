// gxexp.TMXTiledMap and gxexp.TMXLayer from scripts, over one small map: building from text and files, layers,
// object groups and properties, GIDs set, read and removed (inside the layer only), what the bindings refuse, who
// holds tile sets and object groups, the manifest's texts, and the tiles a script's map draws.
#include "gx/files/file_utils.h"
#include "gx/scene/scene.h"
#include "gx/scripting/lua-bindings/generated/lua_experimental_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/tilemap/fast_tmx_layer.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace gx {
namespace {

// One 4 × 2 layer of 8-pixel tiles over the 4 × 4 tileset picture; tile id 1 (GID 2) has a property.
std::string mapText()
{
    // A GID is the tileset's firstgid plus the tile id. With firstgid 1, id 1 is GID 2, the value
    // the scripts pass to getPropertiesForGID to read "door". The 32-pixel picture holds 32 / 8 =
    // 4 tiles a row, so GID 5 is the first tile of its second row.
    const std::string tileset = "<tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\">"
                                "<image source=\"tiles.png\" width=\"32\" height=\"32\"/>"
                                "<tile id=\"1\"><properties><property name=\"kind\" value=\"door\"/></properties>"
                                "</tile></tileset>";
    // The eight numbers are GIDs, row by row from the top: cells (0, 0) to (3, 0) hold 1, 2, 0, 4
    // and cells (0, 1) to (3, 1) hold 3, 0, 0, 1. 0 marks an empty cell. Many expected values in
    // the tests below come from this list, so changing a cell here changes them as well.
    return test::mapDocument(
        4, 2, 8,
        "<properties><property name=\"music\" value=\"calm\"/></properties>" + tileset +
            test::layerElement("ground", 4, 2, {1, 2, 0, 4, 3, 0, 0, 1}, test::Encoding::Csv, "",
                               "<properties><property name=\"depth\" value=\"2\"/></properties>") +
            "<objectgroup name=\"things\"><object name=\"spawn\" x=\"8\" y=\"0\"/></objectgroup>");
}

// Gives every test a new map in a scene and script globals to reach it by. The tests are mostly
// rows of a Lua snippet and the text expected from it, either its result or the error it raises.
// Rows of one test share the Lua state, so what an earlier row writes to map or layer is still
// there for later ones.
class LuaGxExperimentalTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // When no screen can be opened, SetUp may end here, before any script global is set.
        // Googletest still calls TearDown then, which is why TearDown looks at m_screen first.
        GX_REQUIRE_GL(openScreen(64, 64));
        m_scene = runSceneGlobal();
        // The picture and the map file must be on disk before the script below builds the map,
        // since the tileset names tiles.png. The search path serves create('map.tmx'), which gets
        // a bare file name, while createWithXML is told the folder by its second argument.
        m_dir.write("tiles.png", test::tilesetPng(8));
        m_dir.write("map.tmx", mapText());
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // mapText() builds a new string at each call, so data and size come from two temporaries.
        // They agree because the function returns the same text each time, and both live until the
        // end of the statement, by which time Lua has made its own copy.
        lua_pushlstring(L, mapText().data(), mapText().size());
        lua_setglobal(L, "mapText");
        lua_pushstring(L, m_dir.path().c_str());
        lua_setglobal(L, "folder");
        // The same text is parsed twice, once for map and once for info. So ts and li belong to
        // info and are not the objects that map's own layer was built from. The test on reference
        // counts relies on this: setting ts on the layer must add a new holder.
        run("map = gxexp.TMXTiledMap:createWithXML(mapText, folder) scene:addChild(map) "
            "layer = map:getLayer('ground') info = gx.TMXMapInfo:createWithXML(mapText, folder) "
            "ts = info:getTilesets()[1] li = info:getLayers()[1]");
    }

    void TearDown() override
    {
        // Lua may hold the last names for these objects, so they are dropped and a full collection
        // is run while the Lua state still exists, before the base class's TearDown. g and old are
        // set by one test only; setting them to nil in the others does no harm. A test that makes
        // a further global has to clear it itself.
        if (m_screen)
            run("scene = nil mapText = nil folder = nil map = nil layer = nil info = nil ts = nil li = nil "
                "g = nil old = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    Scene* m_scene = nullptr;
    test::TempDir m_dir;
};

TEST_F(LuaGxExperimentalTest, MapsAnswerLayersGroupsAndProperties)
{
    // The order of rows matters: sizes and properties are read before the setters change them. A
    // table field left out counts as 0, so setMapSize({width = 6}) leaves height 0. Setters return
    // the very object they were called on, which rawequal checks; if one did not, the "and" chain
    // would give false instead of the numbers. A missing file or broken XML gives nil, whereas a
    // wrong argument raises an error.
    expectRows({
        {"return tolua.type(map) .. ' ' .. tolua.type(layer) .. ' ' .. layer:getLayerName()",
         "gxexp.TMXTiledMap gxexp.TMXLayer ground"},
        {"return tostring(map:getLayer('none')) .. ' ' .. tostring(map:getObjectGroup('none'))", "nil nil"},
        {"local g = map:getObjectGroup('things') return tolua.type(g) .. ' ' .. g:getObject('spawn').x .. ' ' .. "
         "#map:getObjectGroups()",
         "gx.TMXObjectGroup 8 1"},
        {"return map:getProperty('music') .. ' ' .. tostring(map:getProperty('none')) .. ' ' .. "
         "map:getProperties().music",
         "calm nil calm"},
        {"return map:getPropertiesForGID(2).kind .. ' ' .. tostring(map:getPropertiesForGID(1)) .. ' ' .. "
         "tostring(map:getPropertiesForGID(-1))",
         "door nil nil"},
        {"local s, t = map:getMapSize(), map:getTileSize() return s.width .. 'x' .. s.height .. ' ' .. t.width .. "
         "' ' .. map:getMapOrientation()",
         "4x2 8 0"},
        {"return rawequal(map:setMapSize({width = 6}), map) and rawequal(map:setTileSize({height = 4}), map) and "
         "rawequal(map:setMapOrientation(2), map) and map:getMapSize().height .. ' ' .. map:getTileSize().width .. "
         "' ' .. map:getMapOrientation()",
         "0 0 2"},
        {"map:setProperties({music = 'loud', n = 3}) return map:getProperty('music') .. map:getProperty('n')",
         "loud3"},
        {"return map:setProperties(5)", "invalid arguments in function 'lua_gx_experimental_TMXTiledMap_setProperties'"},
        {"return map:setMapSize(5)", "invalid arguments in function 'lua_gx_experimental_TMXTiledMap_setMapSize'"},
        {"local m = gxexp.TMXTiledMap:create('map.tmx') return tolua.type(m) .. ' ' .. m:getLayer('ground'):getLayerName()",
         "gxexp.TMXTiledMap ground"},
        {"return gxexp.TMXTiledMap:create('missing.tmx')", "nil"},
        {"return gxexp.TMXTiledMap:createWithXML('<map width=\"2\"', '')", "nil"},
        {"return gxexp.TMXTiledMap:create()",
         "gxexp.TMXTiledMap:create has wrong number of arguments: 0, was expecting 1\n "},
        {"return gxexp.TMXTiledMap.createWithXML(gx.TMXTiledMap, mapText, folder)",
         "error in function 'lua_gx_experimental_TMXTiledMap_createWithXML'.\n     argument #1 is "
         "'class gx.TMXTiledMap'; 'gxexp.TMXTiledMap' expected.\n"},
        {"return gxexp.TMXTiledMap.getMapSize(layer)",
         "error in function 'lua_gx_experimental_TMXTiledMap_getMapSize'.\n     argument #1 is 'gxexp.TMXLayer'; "
         "'gxexp.TMXTiledMap' expected.\n"},
        // The classic map is another class.
        {"return gxexp.TMXTiledMap.getMapSize(gx.TMXTiledMap:create('map.tmx'))",
         "error in function 'lua_gx_experimental_TMXTiledMap_getMapSize'.\n     argument #1 is 'gx.TMXTiledMap'; "
         "'gxexp.TMXTiledMap' expected.\n"},
    });
}

TEST_F(LuaGxExperimentalTest, LayersSetReadAndRemoveTilesInsideTheirCellsOnly)
{
    // A second argument to getTileGIDAt asks for the flags as a second result. Positions count y
    // upwards, so cell (1, 0) in the top of two rows lies at 1 * 8, (2 - 0 - 1) * 8 = 8,8, and
    // cell (0, 1) at 0,0. The column has to be checked by itself: x = 4 in row 0 would, as a plain
    // row-by-row index, be cell (0, 1). Wrong argument types differ by method: getTileGIDAt('x')
    // gives nil, getPositionAt(5) raises.
    expectRows({
        {"return layer:getTileGIDAt({x = 1, y = 0})", "2"},
        {"return select(2, layer:getTileGIDAt({x = 1, y = 0}, 0))", "0"},
        {"return rawequal(layer:setTileGID(3, {x = 1, y = 0}), layer) and layer:getTileGIDAt({x = 1, y = 0})", "3"},
        // The flags are read as a signed number: 2147483648 is the horizontal flip, given back negative.
        {"layer:setTileGID(4, {x = 2, y = 0}, 2147483648) local gid, flags = layer:getTileGIDAt({x = 2, y = 0}, 0) "
         "return gid .. ' ' .. flags",
         "4 -2147483648"},
        {"return layer:setTileGID(1, {x = 0, y = 0}, 'x')",
         "gxexp.TMXLayer:setTileGID has wrong number of arguments: 3, was expecting 2 \n"},
        {"return layer:setTileGID(1)", "gxexp.TMXLayer:setTileGID has wrong number of arguments: 1, was expecting 2 \n"},
        {"return layer:setTileGID(1, {x = 0, y = 0}, 0, 0)",
         "gxexp.TMXLayer:setTileGID has wrong number of arguments: 4, was expecting 2 \n"},
        {"return layer:getTileGIDAt({x = 1, y = 2}, 0, 0)",
         "gxexp.TMXLayer:getTileGIDAt has wrong number of arguments: 3, was expecting 1 \n"},
        {"return layer:getTileGIDAt('x')", "nil"},
        {"return gxexp.TMXLayer.getTileGIDAt(nil, {x = 0, y = 0})",
         "invalid 'cobj' in function 'lua_gx_experimental_TMXLayer_getTileGIDAt'"},
        {"return gxexp.TMXLayer.getTileGIDAt(5, {x = 0, y = 0})",
         "error in function 'lua_gx_experimental_TMXLayer_getTileGIDAt'.\n     argument #1 is 'number'; "
         "'gxexp.TMXLayer' expected.\n"},
        {"local s = layer:getTileAt({x = 0, y = 0}) return tolua.type(s) .. ' ' .. "
         "tostring(rawequal(s, layer:getTileAt({x = 0, y = 0}))) .. ' ' .. tostring(layer:getTileAt({x = 2, y = 1}))",
         "gx.Sprite true nil"},
        {"return rawequal(layer:removeTileAt({x = 0, y = 1}), layer) and layer:getTileGIDAt({x = 0, y = 1})", "0"},
        // Outside the cells: nothing read, nothing written.
        {"layer:setTileGID(1, {x = 4, y = 0}) layer:setTileGID(1, {x = -1, y = 0}, 1) layer:setTileGID(1, {x = 0, y = 2}) "
         "layer:removeTileAt({x = 1e10, y = 0}) layer:removeTileAt({x = 0/0, y = 0}) "
         "return layer:getTileGIDAt({x = 1e10, y = -1e10}) .. ' ' .. tostring(layer:getTileAt({x = 0/0, y = 0})) .. "
         "' ' .. layer:getTileGIDAt({x = 3, y = 1})",
         "0 nil 1"},
        {"local p = layer:getPositionAt({x = 1, y = 0}) return p.x .. ',' .. p.y", "8,8"},
        {"local p = layer:getPositionAt({y = 1}) return p.x .. ',' .. p.y", "0,0"},
        {"return layer:getPositionAt(5)", "invalid arguments in function 'lua_gx_experimental_TMXLayer_getPositionAt'"},
    });
    // Reads in C++ the cell that a row above set to GID 4 with the horizontal flip. No later row
    // writes to (2, 0), so both values must still be there.
    auto* fast = global<experimental::TMXLayer>("layer");
    ASSERT_NE(fast, nullptr);
    uint32_t flags = 0;
    EXPECT_EQ(fast->getTileGIDAt(Vec2(2, 0), &flags), 4u);
    // The same bit that the script got back as -2147483648 is 2147483648 here, because the C++
    // side holds the flags unsigned.
    EXPECT_EQ(flags, 0x80000000u);
}

TEST_F(LuaGxExperimentalTest, LayerFieldsTextsAndProperties)
{
    // The doubled backslash leaves \0 for Lua to turn into a zero byte, so the name is 'a', zero,
    // 'b': length 3, where a copy ending at the zero would give 1. The argument counts in the
    // error texts leave out the object before the colon. new does not look at that first argument,
    // so new(5) called with a dot still makes a layer.
    expectRows({
        {"local s, t = layer:getLayerSize(), layer:getMapTileSize() return s.width .. 'x' .. s.height .. ' ' .. "
         "t.width .. 'x' .. t.height",
         "4x2 8x8"},
        {"return layer:getProperty('depth') .. ' ' .. tostring(layer:getProperty('none')) .. ' ' .. "
         "layer:getProperties().depth",
         "2 nil 2"},
        // Texts keep their zero bytes.
        {"return #layer:setLayerName('a\\0b'):getLayerName()", "3"},
        {"local l = gxexp.TMXLayer:new() l:setLayerSize({width = 100}) l:setMapTileSize({height = 2}) "
         "l:setLayerOrientation(1) l:setProperties({k = 'v'}) local s, t = l:getLayerSize(), l:getMapTileSize() "
         "return s.width .. 'x' .. s.height .. ' ' .. t.width .. 'x' .. t.height .. ' ' .. l:getLayerOrientation() .. "
         "' ' .. l:getProperty('k')",
         "100x0 0x2 1 v"},
        {"return layer:setProperties(5)", "invalid arguments in function 'lua_gx_experimental_TMXLayer_setProperties'"},
        {"return layer:getLayerSize(1)",
         "gxexp.TMXLayer:getLayerSize has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gxexp.TMXLayer:new(1)", "gxexp.TMXLayer:TMXLayer has wrong number of arguments: 1, was expecting 0 \n"},
        {"return tolua.type(gxexp.TMXLayer.new(5))", "gxexp.TMXLayer"},
    });
}

// A layer made by new has no cells, tileset or texture: every member still answers.
TEST_F(LuaGxExperimentalTest, NoMemberOfAFreshLayerCrashes)
{
    // The layer goes into the scene so that drawing a frame reaches it too, not just the calls
    // from the script.
    run("fresh = gxexp.TMXLayer:new() scene:addChild(fresh)");
    expectRows({
        {"return tostring(fresh:getTileAt({x = 0, y = 0})) .. ' ' .. fresh:getTileGIDAt({x = 0, y = 0})", "nil 0"},
        {"fresh:setTileGID(1, {x = 0, y = 0}) fresh:setTileGID(1, {x = 0, y = 0}, 1) fresh:removeTileAt({x = 0, y = 0}) "
         "fresh:setupTiles() fresh:setupTileSprite(gx.Sprite:create(), {x = 1, y = 1}, 1) "
         "return tostring(fresh:getTileSet()) .. ' ' .. type(fresh:getPositionAt({x = 1, y = 1}).x) .. ' [' .. "
         "fresh:getLayerName() .. ']'",
         "nil number []"},
    });
    // There is no pixel to compare: the check is that a layer without tiles or texture gets
    // through a whole frame.
    m_screen->drawFrame();
    // TearDown's list of globals does not include fresh, so it is taken out of the scene and
    // cleared here.
    run("fresh:removeFromParent() fresh = nil");
}

TEST_F(LuaGxExperimentalTest, LayersAndTileSpritesNeedRealObjects)
{
    // The capture has to exist before the rows run, as the refused create calls write the log text
    // looked for at the end.
    test::LogCapture log;
    // Each of the three arguments is replaced by nil in turn, then info by an object of an
    // unrelated class, so every check in create is met separately. The call with real objects
    // shows that the others fail for their arguments alone; it reads GID 4 from cell (3, 0).
    // setupTileSprite puts its sprite where getPositionAt places the cell, 8,8 for (1, 0).
    expectRows({
        {"return gxexp.TMXLayer:create(nil, li, info)",
         "invalid arguments in function 'lua_gx_experimental_TMXLayer_create'"},
        {"return gxexp.TMXLayer:create(ts, nil, info)",
         "invalid arguments in function 'lua_gx_experimental_TMXLayer_create'"},
        {"return gxexp.TMXLayer:create(ts, li, nil)",
         "invalid arguments in function 'lua_gx_experimental_TMXLayer_create'"},
        {"return gxexp.TMXLayer:create(ts, li, gx.Node:create())",
         "invalid arguments in function 'lua_gx_experimental_TMXLayer_create'"},
        {"local l = gxexp.TMXLayer:create(ts, li, info) return tolua.type(l) .. ' ' .. l:getTileGIDAt({x = 3, y = 0})",
         "gxexp.TMXLayer 4"},
        {"return layer:setupTileSprite(nil, {x = 0, y = 0}, 1)",
         "invalid arguments in function 'lua_gx_experimental_TMXLayer_setupTileSprite'"},
        {"return layer:setupTileSprite(gx.Sprite:create(), {x = 0, y = 0}, 'x')",
         "invalid arguments in function 'lua_gx_experimental_TMXLayer_setupTileSprite'"},
        {"local s = gx.Sprite:create() return rawequal(layer:setupTileSprite(s, {x = 1, y = 0}, 2), layer) and "
         "s:getPositionX() .. ',' .. s:getPositionY()",
         "8,8"},
        // A cell far outside the layer places the sprite there, with a defined depth.
        {"local s = gx.Sprite:create() layer:setupTileSprite(s, {x = 1e10, y = 0/0}, 1) "
         "layer:setupTileSprite(s, {x = -1e30, y = 2^40}, 1) return s:getPositionZ()",
         "0"},
    });
    EXPECT_NE(log.text().find("lua_gx_experimental_TMXLayer_create"), std::string::npos) << log.text();
}

TEST_F(LuaGxExperimentalTest, TileSetsAndObjectGroupsAreHeldByReference)
{
    // With n references to ts at the start, setTileSet(ts) makes n + 1 and setTileSet(nil) goes
    // back to n, hence "1 0 nil". Only differences are compared, because info holds ts as well and
    // the starting count is not the test's concern.
    expectRows({
        // setTileSet retains the new set and releases the old one; nil leaves none.
        {"local before = ts:getReferenceCount() layer:setTileSet(ts) local held = ts:getReferenceCount() "
         "layer:setTileSet(nil) return held - before .. ' ' .. ts:getReferenceCount() - before .. ' ' .. "
         "tostring(layer:getTileSet())",
         "1 0 nil"},
        {"layer:setTileSet(ts) return rawequal(layer:getTileSet(), ts)", "true"},
        {"return layer:setTileSet(gx.Node:create())",
         "invalid arguments in function 'lua_gx_experimental_TMXLayer_setTileSet'"},
    });
    test::LogCapture log;
    // old is retained first so that it outlives its release by the map and its count can still be
    // read; the count then falls by exactly 1. g stands at 2, one reference from new and one from
    // the map. Of the four elements passed only g is a group, so one remains. g and old are
    // globals because later rows, being separate chunks, read them again. The refused 'x' leaves
    // the list as it was.
    expectRows({
        // Elements of another class are left out; the new groups are retained, the old released.
        {"old = map:getObjectGroups()[1] old:retain() g = gx.TMXObjectGroup:new() local before = old:getReferenceCount() "
         "map:setObjectGroups({gx.Sprite:create(), g, 5, gx.TMXLayerInfo:new()}) "
         "local groups = map:getObjectGroups() "
         "return #groups .. ' ' .. tostring(rawequal(groups[1], g)) .. ' ' .. g:getReferenceCount() .. ' ' .. "
         "before - old:getReferenceCount()",
         "1 true 2 1"},
        {"return map:setObjectGroups('x')",
         "invalid arguments in function 'lua_gx_experimental_TMXTiledMap_setObjectGroups'"},
        {"return #map:getObjectGroups()", "1"},
        // Lua's collector releases nothing.
        {"local c = old:getReferenceCount() collectgarbage() collectgarbage() "
         "return g:getReferenceCount() .. ' ' .. old:getReferenceCount() - c",
         "2 0"},
    });
    EXPECT_NE(log.text().find("not gx.TMXObjectGroup left out"), std::string::npos) << log.text();
    // Balances the old:retain() above. It comes after the last row that reads old, since this may
    // be the reference that keeps the object alive.
    run("old:release()");
}

TEST_F(LuaGxExperimentalTest, EveryEntryRaisesItsOwnTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_EXPERIMENTAL_MANIFEST);
    EXPECT_STREQ(manifest["table"].GetString(), "gxexp");
    std::vector<std::string> layerKeys;
    for (const auto& entry : manifest["entries"].GetArray()) {
        // GetString returns a char pointer, so one side is made a std::string to compare the text
        // and not the addresses.
        if (entry["class"].GetString() == std::string("gxexp.TMXLayer"))
            layerKeys.push_back(entry["key"].GetString());
    }
    // Comparing vectors checks order as well as content: an entry added, dropped or moved in the
    // manifest fails here and this list has to follow.
    EXPECT_EQ(layerKeys, (std::vector<std::string>{"new", "getPositionAt", "setLayerOrientation", "getLayerSize",
                                                   "setMapTileSize", "getLayerOrientation", "setProperties",
                                                   "setLayerName", "removeTileAt", "getProperties", "setupTiles",
                                                   "setupTileSprite", "setTileGID", "getMapTileSize", "getProperty",
                                                   "setLayerSize", "getLayerName", "setTileSet", "getTileSet",
                                                   "getTileAt", "create"}));
    // The last argument names, for each class, the script global that holds a live object of it.
    // These are the map and layer made in SetUp, so a class added to the manifest needs an
    // expression here too.
    test::expectEveryEntryRaisesItsOwnTexts(
        L, GX_LUA_EXPERIMENTAL_MANIFEST,
        [](lua_State* state) {
            register_core_bindings(state);
            register_tmx_experimental_bindings(state);
        },
        [this](const std::string& snippet) { return outcome(snippet); },
        {{"gxexp.TMXTiledMap", "map"}, {"gxexp.TMXLayer", "layer"}});
}

TEST_F(LuaGxExperimentalTest, AScriptsMapDrawsItsTilesAndEdits)
{
    // The top row (tiles 1, 2, empty, 4) lies at y 8 to 16 of the screen, the bottom row (3, empty, empty, 1) below.
    m_screen->drawFrame();
    // Takes a GID, counted from 1. Alpha is fixed at 255, so only red, green and blue come from
    // the tile's colour.
    const auto colour = [](int id) {
        const Color4B c = test::tileColour(id);
        return std::array<int, 4>{c.r, c.g, c.b, 255};
    };
    // An empty cell draws nothing, so the background shows through.
    const std::array<int, 4> black{0, 0, 0, 255};
    // Pixels are read at the middle of the 8-pixel cells, away from their edges: x 4, 12 and 20
    // for columns 0, 1 and 2, y 12 for the top row and 4 for the bottom one.
    EXPECT_EQ(colour(1), test::readPixel(4, 12));
    EXPECT_EQ(colour(2), test::readPixel(12, 12));
    EXPECT_EQ(black, test::readPixel(20, 12));
    EXPECT_EQ(colour(3), test::readPixel(4, 4));
    // The layer has already been drawn once, so both edits must reach what it prepared for that
    // frame: one fills an empty cell, the other empties a filled one. GID 5 also takes its picture
    // from the second row of the tileset.
    run("layer:setTileGID(5, {x = 2, y = 0}) layer:removeTileAt({x = 0, y = 0})");
    m_screen->drawFrame();
    EXPECT_EQ(colour(5), test::readPixel(20, 12));
    EXPECT_EQ(black, test::readPixel(4, 12));
}

} // namespace
} // namespace gx
