// Files, user defaults, labels and tile maps from scripts: a file's text and exact bytes, the user-default store,
// both createWithTTF forms, tile properties by GID, and a layer's GIDs read with their flags or replaced from a
// table (short tables and coordinates outside the layer never reach past the tile array).
#include "gx/files/file_utils.h"
#include "gx/services/user_default.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_free_type.h"
#include "gx/tilemap/tmx_layer.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Drives the script bindings by running short Lua snippets and comparing the text they return, or
// the error they raise, with an expected string. The fixture opens a small screen, fills a
// temporary folder with a text file, a binary file, a tileset and a map, and makes that folder the
// search path, so snippets can use bare file names. Snippets of one test share Lua globals such as
// f, l, map and layer, so their order matters. Those globals are dropped either at the end of the
// test or in the teardown, before the font caches go.
constexpr const char* kDejaVu = test::kSystemFontFile;

class LuaGxFileLabelManualTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // The screen comes before the search path and the snippets, since labels and tile maps
        // need a GL context to build their textures.
        GX_REQUIRE_GL(openScreen(32, 32));
        m_dir.write("text.txt", "hello");
        // The explicit length keeps the zero bytes: built from the bare literal, the string would
        // end after "a". The file holds four bytes: a, 0, b, 0.
        m_dir.write("bytes.bin", std::string("a\0b\0", 4));
        m_dir.write("tiles.png", test::tilesetPng(8));
        // A 2 × 2 layer; GID 2 has properties; the cell (1, 1) holds GID 3 flipped horizontally.
        m_dir.write("map.tmx",
                    test::mapDocument(2, 2, 8,
                                      "<tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\">"
                                      "<image source=\"tiles.png\" width=\"32\" height=\"32\"/>"
                                      "<tile id=\"1\"><properties><property name=\"kind\" value=\"door\"/>"
                                      "</properties></tile></tileset>" +
                                          test::layerElement("ground", 2, 2, {1, 2, 0, 0x80000003u})));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
    }

    // Goes from users to providers: script references first, then cached atlases, then the screen
    // and Lua state, and FreeType last, when nothing built with it remains.
    void TearDown() override
    {
        // Without a screen the snippets never ran, so there is nothing to drop. The explicit
        // collection makes Lua let go of its objects now, not when the state closes.
        if (m_screen)
            run("map = nil layer = nil l = nil collectgarbage()");
        FontAtlasCache::purgeCachedData();
        LuaScreenTest::TearDown();
        FontFreeType::shutdownFreeType();
    }

    test::TempDir m_dir;
};

TEST_F(LuaGxFileLabelManualTest, FilesAndTheUserDefaultStore)
{
    run("f = gx.FileUtils:getInstance()");
    // A missing text file reads as an empty string, but missing data reads as nil. A table
    // argument has the right count yet does not convert, so its message says 1 while also
    // expecting 1.
    expectRows({
        {"return f:getStringFromFile('text.txt')", "hello"},
        {"return '[' .. f:getStringFromFile('missing.txt') .. ']'", "[]"},
        {"local b = f:getDataFromFile('bytes.bin') return #b .. ' ' .. b:byte(2) .. ' ' .. b:sub(3, 3)", "4 0 b"},
        {"return tostring(f:getDataFromFile('missing.bin'))", "nil"},
        {"return f:getDataFromFile({})", "gx.FileUtils:getDataFromFile has wrong number of arguments: 1, was expecting 1\n"},
        {"return f:getStringFromFile()", "gx.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.FileUtils.getStringFromFile(nil, 'a')",
         "invalid 'self' in function 'tolua_gx_FileUtils_getStringFromFile'\n"},
        {"local u = gx.UserDefault:getInstance() u:setStringForKey('lua.key', 'kept') "
         "return tolua.type(u) .. ' ' .. gx.UserDefault:getInstance():getStringForKey('lua.key') .. ' ' .. "
         "tostring(rawequal(u, gx.UserDefault:getInstance()))",
         "gx.UserDefault kept true"},
        {"return gx.UserDefault:getInstance(1)", "gx.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n"},
    });
    // The store outlives the test's Lua globals, so the key is removed from C++ to leave no value
    // for later tests.
    UserDefault::getInstance()->deleteValueForKey("lua.key");
    run("f = nil");
}

TEST_F(LuaGxFileLabelManualTest, BothTrueTypeForms)
{
    run(std::string("font = '") + kDejaVu + "'");
    // The type of the first argument picks the form: text, font and size, or a config table
    // followed by the text. Their defaults differ: the text form starts with horizontal alignment
    // 0, the config form with 1. In the config form the third and fourth arguments are alignment
    // and line width, so 0, 30 reads back as "0 30". The colon call passes the class as argument
    // 1, which is why the bad 5 is reported as #2.
    expectRows({
        {"l = gx.Label:createWithTTF('Hi', font, 12) return tolua.type(l) .. ' ' .. l:getHorizontalAlignment() .. "
         "' ' .. l:getVerticalAlignment() .. ' ' .. l:getString()",
         "gx.Label 0 0 Hi"},
        {"l = gx.Label:createWithTTF('Hi', font, 12, {width = 40, height = 20}, 2, 1) "
         "return l:getHorizontalAlignment() .. ' ' .. l:getVerticalAlignment() .. ' ' .. l:getDimensions().width",
         "2 1 40"},
        {"l = gx.Label:createWithTTF({fontFilePath = font, fontSize = 14}, 'Ho') "
         "return l:getHorizontalAlignment() .. ' ' .. l:getMaxLineWidth() .. ' ' .. l:getTTFConfig().fontSize",
         "1 0 14"},
        {"l = gx.Label:createWithTTF({fontFilePath = font, fontSize = 14}, 'Ho', 0, 30) "
         "return l:getHorizontalAlignment() .. ' ' .. l:getMaxLineWidth()",
         "0 30"},
        {"return tostring(gx.Label:createWithTTF('Hi', 'missing.ttf', 12))", "nil"},
        {"return gx.Label:createWithTTF('Hi')", "gx.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n "},
        {"return gx.Label:createWithTTF(5, 'Hi')",
         "error in function 'lua_gx_Label_createWithTTF'.\n     argument #2 is 'number'; 'table' expected.\n"},
    });
    run("font = nil");
}

TEST_F(LuaGxFileLabelManualTest, TileGIDsAndProperties)
{
    run("map = gx.TMXTiledMap:create('map.tmx') layer = map:getLayer('ground')");
    // Cells are stored row by row, so (1, 1) in the two-wide layer is index 1 + 1 * 2 = 3, the
    // last entry. A second argument to getTileGIDAt asks for the flags; without it they read as 0.
    // In setTiles, 2147483649 is 0x80000001: GID 1 plus the flip bit, hence "1 -2147483648". The
    // layer needs four entries, so a table of three is refused.
    expectRows({
        {"return map:getPropertiesForGID(2).kind .. ' ' .. tostring(map:getPropertiesForGID(1))", "door nil"},
        {"return map:getPropertiesForGID('x')", "nil"},
        {"return table.concat({layer:getTileGIDAt({x = 0, y = 0})}, ' ')", "1 0"},
        // The flags come back as a signed number: the horizontal flip is the sign bit.
        {"return table.concat({layer:getTileGIDAt({x = 1, y = 1}, 0)}, ' ')", "3 -2147483648"},
        {"return table.concat({layer:getTileGIDAt({x = 1, y = 1})}, ' ')", "3 0"},
        // Outside the layer: read nothing past the tile array, answer 0.
        {"return table.concat({layer:getTileGIDAt({x = 5, y = -7}, 0)}, ' ')", "0 0"},
        {"return layer:getTileGIDAt()", "gx.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"return rawequal(layer:setTiles({4, 0, 0, 2147483649}), layer)", "true"},
        {"return table.concat({layer:getTileGIDAt({x = 0, y = 0})}, ' ') .. ' ' .. "
         "table.concat({layer:getTileGIDAt({x = 1, y = 1}, 0)}, ' ')",
         "4 0 1 -2147483648"},
        {"return layer:setTiles({1, 2, 3})", "invalid arguments in function 'lua_gx_TMXLayer_setTiles'"},
        {"return layer:setTiles({})", "Table's len equal 0"},
        {"return layer:setTiles(5)",
         "error in function 'lua_gx_TMXLayer_setTiles'.\n     argument #2 is 'number'; 'table' expected.\n"},
        {"return gx.TMXLayer.setTiles(nil, {1})", "invalid 'cobj' in function 'lua_gx_TMXLayer_setTiles'"},
    });
}

} // namespace
} // namespace gx
