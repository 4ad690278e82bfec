// Sprites and the plain objects scripts own: every sprite create form (polygon sprites from a traced image too),
// polygon-info fields, polygon infos and property files deleted by Lua's collector, and a batch node's descendants
// listed without touching their reference counts.
#include "gx/services/properties.h"
#include "gx/scene/polygon_info.h"
#include "gx/scene/sprite.h"
#include "gx/scripting/lua/lua_types.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Shared by all instances of countingCollector. It sits at file level because a collector is a
// plain function without room for state; a test must reset it before counting.
int s_collected = 0;

// Stands in for a class's collector: counts, then deletes as the real one does.
template <typename T>
void countingCollector(void* object)
{
    ++s_collected;
    // Counting alone would leak the object, since the Lua value was its only owner.
    luaCollectorDelete<T>(object);
}

// Provides an image with a known opaque shape, a small property file and a way to replace a
// class's collector. Tests that replace one have to put the usual one back themselves.
class LuaGxSpriteManualTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // Sprites need a screen for their textures; without one SetUp ends here and the files
        // below are not written.
        GX_REQUIRE_GL(openScreen(32, 32));
        // A 16 × 16 image whose middle 8 × 8 square is opaque.
        m_dir.write("square.png", test::rgbaPng(16, 16, [](int x, int y) {
            // The upper bounds are exclusive, so x and y run from 4 to 11, which is 8 pixels each
            // way with a clear border of 4 around them.
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            return inside ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 0, 0);
        }));
        // One value at the top level and one inside a named section, so that loading the whole
        // file and loading only "#inner" can be told apart.
        m_dir.write("p.properties", "name = plain\nsection inner\n{\n  depth = 3\n}\n");
        // Lets scripts use the bare file names.
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        run("folder = '" + m_dir.path() + "'");
    }

    void TearDown() override
    {
        // Guards the cleanup for the case that SetUp stopped before a screen was opened. The
        // collection runs before the base teardown, so objects owned by Lua are deleted while the
        // fixture is still whole.
        if (m_screen)
            run("folder = nil s = nil info = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    // Replaces the function that Lua's collector calls for the named class. The collector must
    // match the class's C++ type, because it receives an untyped pointer and deletes it as that
    // type.
    void setCollector(const char* luaClass, LuaCollector collector)
    {
        detail::setLuaClassCollector(luaClass, collector);
    }

    test::TempDir m_dir;
};

// Takes gx.Sprite:create through its forms, then uses traced polygons as sprite sources. Missing
// files and wrong arguments sit next to the good calls, so both outcomes of a form can be read
// together.
TEST_F(LuaGxSpriteManualTest, EveryCreateFormAndPolygonSprites)
{
    // A sprite without an image is 0x0, one from a file takes the image's 16x16, and a rectangle
    // limits it to 8x6. Equal vertex and triangle counts for the short and the long
    // generatePolygon call show that the defaults are an empty rect, 2 and 0.05. An empty rect
    // stands for the whole image, hence the width of 16 although only 8 columns are opaque; the
    // sprite made from it is 16 wide too.
    expectRows({
        {"local c = gx.Sprite:create():getContentSize() return c.width .. 'x' .. c.height", "0x0"},
        {"local c = gx.Sprite:create('square.png'):getContentSize() return c.width .. 'x' .. c.height", "16x16"},
        {"local c = gx.Sprite:create('square.png', {x = 0, y = 0, width = 8, height = 6}):getContentSize() "
         "return c.width .. 'x' .. c.height",
         "8x6"},
        {"return tostring(gx.Sprite:create('missing.png'))", "nil"},
        {"return gx.Sprite:create(1, 2, 3)", "gx.Sprite:create has wrong number of arguments: 3, was expecting 2"},
        {"return gx.Sprite:create({})", "gx.Sprite:create has wrong number of arguments: 1, was expecting 2"},
        // Traced: the opaque square, its rect and file; the defaults are those of the longer forms.
        {"local a = gx.AutoPolygon:generatePolygon('square.png') "
         "local b = gx.AutoPolygon:generatePolygon('square.png', {x = 0, y = 0, width = 0, height = 0}, 2, 0.05) "
         "return tolua.type(a) .. ' ' .. tostring(a:getVertCount() > 0) .. ' ' .. "
         "tostring(a:getVertCount() == b:getVertCount() and a:getTrianglesCount() == b:getTrianglesCount()) .. ' ' .. "
         "a.rect.width .. ' ' .. tostring(a.filename:find('square.png', 1, true) ~= nil)",
         "gx.PolygonInfo true true 16 true"},
        {"local s = gx.Sprite:create(gx.AutoPolygon:generatePolygon('square.png')) return tolua.type(s) .. ' ' .. "
         "s:getContentSize().width",
         "gx.Sprite 16"},
        {"local s = gx.Sprite:create() local info = gx.AutoPolygon:generatePolygon('square.png') "
         "return tostring(s:initWithPolygon(info)) .. ' ' .. tostring(rawequal(s:setPolygonInfo(info), s))",
         "true true"},
        {"return gx.Sprite:create():initWithPolygon(nil)", "invalid arguments in function 'lua_gx_Sprite_initWithPolygon'"},
        {"return gx.Sprite:create():setPolygonInfo(gx.Node:create())",
         "invalid arguments in function 'lua_gx_Sprite_setPolygonInfo'"},
        {"return gx.Sprite:create():setPolygonInfo()",
         "gx.Sprite:setPolygonInfo has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gx.AutoPolygon:generatePolygon('square.png', 5)",
         "invalid arguments in function 'lua_gx_AutoPolygon_generatePolygon'"},
        {"return gx.AutoPolygon:generatePolygon()",
         "gx.AutoPolygon:generatePolygon has wrong number of arguments: 0, was expecting 1\n "},
        // A missing image gives an empty mesh, never a crash.
        {"return gx.AutoPolygon:generatePolygon('missing.png'):getVertCount()", "0"},
    });
}

// rect and filename can be used as fields as well as through methods, and both ways reach the same
// value.
TEST_F(LuaGxSpriteManualTest, PolygonInfoFields)
{
    run("info = gx.PolygonInfo:new()");
    // The rect table has no height, which reads back as 0. In the error text for a bad assignment,
    // argument 2 is the assigned value, as the info itself is argument 1.
    expectRows({
        {"info.rect = {x = 1, y = 2, width = 3} local r = info.rect "
         "return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height",
         "1 2 3 0"},
        {"info.filename = 'a.png' return info.filename .. ' ' .. info:getFilename()", "a.png a.png"},
        {"info.rect = 5",
         "error in function 'lua_gx_set_PolygonInfo_rect'.\n     argument #2 is 'number'; 'table' expected.\n"},
    });
}

// Counts deletions to show that each object made by a script is collected once, and that calls
// returning nil or raising an error leave nothing to collect.
TEST_F(LuaGxSpriteManualTest, PolygonInfosAndPropertiesBelongToLuasCollector)
{
    // Both collectors are replaced before the first object is made, so no deletion escapes the
    // count.
    setCollector("gx.PolygonInfo", &countingCollector<PolygonInfo>);
    setCollector("gx.Properties", &countingCollector<Properties>);
    // The counter outlives a single test, so it starts from 0 here.
    s_collected = 0;
    // The sprite copies the info, so collecting it leaves the sprite drawing its mesh.
    run("s = gx.Sprite:create() do local info = gx.AutoPolygon:generatePolygon('square.png') s:setPolygonInfo(info) "
        "local p = gx.Properties:createNonRefCounted('p.properties') assert(p:getString('name') == 'plain') end "
        "collectgarbage() collectgarbage()");
    // One info and one property object became unreachable at the end of the do block. The check is
    // not fatal on purpose of the restore below: a fatal one would leave the test with the
    // counting collectors still installed.
    EXPECT_EQ(s_collected, 2);
    // Read from the C++ sprite after its source info was deleted, so a mesh that was only borrowed
    // would show up here.
    EXPECT_GT(global<Sprite>("s")->getPolygonInfo().getVertCount(), 0u);
    // An empty path and an unknown section both give nil rather than an error. "#inner" loads just
    // that section, where depth is 3; this is the one row that creates an object.
    expectRows({
        {"return gx.Properties:createNonRefCounted('')", "nil"},
        {"return gx.Properties:createNonRefCounted('p.properties#none')", "nil"},
        {"return gx.Properties:createNonRefCounted('p.properties#inner'):getInt('depth')", "3"},
        {"return gx.Properties:createNonRefCounted({})",
         "invalid arguments in function 'lua_gx_Properties_createNonRefCounted'"},
        {"return gx.Properties:createNonRefCounted()",
         "gx.Properties:createNonRefCounted has wrong number of arguments: 0, was expecting 1\n "},
    });
    // The object from the section row was never stored in a variable, so a collection can delete
    // it.
    run("collectgarbage()");
    // Two collected above, one more for the section: the refused calls made none.
    EXPECT_EQ(s_collected, 3);
    // Puts the plain deleters back, so that objects collected from here on, teardown included, are
    // no longer counted.
    setCollector("gx.PolygonInfo", &luaCollectorDelete<PolygonInfo>);
    setCollector("gx.Properties", &luaCollectorDelete<Properties>);
}

// The returned table holds the sprites themselves, and building it must not change their counts; a
// hidden retain would keep sprites alive after their batch node is gone.
TEST_F(LuaGxSpriteManualTest, DescendantsAreListedWithoutARetain)
{
    // The counts are taken after both addChild calls, because adding a child changes them, and
    // before the first getDescendants call.
    run("b = gx.SpriteBatchNode:create('square.png') s1 = gx.Sprite:create('square.png') "
        "s2 = gx.Sprite:create('square.png') b:addChild(s1) b:addChild(s2) "
        "counts = function() return s1:getReferenceCount() .. ' ' .. s2:getReferenceCount() end before = counts()");
    // The list follows the order of adding, and rawequal shows that it holds the same Lua value as
    // s1, not a second wrapper. The tables from two further calls leave both counts as they were.
    // A batch node without children gives an empty table, not nil. The text for a nil self uses
    // the prefix tolua_gx_, unlike the type error's lua_gx_.
    expectRows({
        {"local list = b:getDescendants() return #list .. ' ' .. tostring(rawequal(list[1], s1)) .. ' ' .. "
         "tolua.type(list[2])",
         "2 true gx.Sprite"},
        {"b:getDescendants() b:getDescendants() return counts() == before", "true"},
        {"return #gx.SpriteBatchNode:create('square.png'):getDescendants()", "0"},
        {"return b:getDescendants(1)",
         "gx.SpriteBatchNode:getDescendants has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gx.SpriteBatchNode.getDescendants(nil)",
         "invalid 'cobj' in function 'tolua_gx_SpriteBatchNode_getDescendants'"},
        {"return gx.SpriteBatchNode.getDescendants(gx.Node:create())",
         "error in function 'lua_gx_SpriteBatchNode_getDescendants'.\n     argument #1 is 'gx.Node'; "
         "'gx.SpriteBatchNode' expected.\n"},
    });
    // TearDown does not know these names, so they are cleared here. In Lua a multiple assignment
    // fills missing values with nil, so the single nil clears all five.
    run("b, s1, s2, counts, before = nil");
}

} // namespace
} // namespace gx
