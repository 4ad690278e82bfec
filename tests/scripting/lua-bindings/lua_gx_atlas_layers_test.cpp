// gx.AtlasNode, gx.LabelAtlas, the clipping nodes and the layers from scripts: which form each count takes, the
// count texts of the overloaded statics, and the refusals that keep an atlas node without an atlas from the engine.
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// The rows run against one strip of digits, offered both as a plain image and through a plist, so
// the file, plist and texture forms can be compared on the same picture.
class LuaGxAtlasLayersTest : public test::LuaScreenTest
{
protected:
    // The plist repeats what the image holds: cells 4 wide and 8 high, starting at character code
    // 48, which is '0'. A strip of 40 x 8 has 40 / 4 = 10 cells in one row, so the digits '0' to
    // '9' each have one.
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        // Ten characters of 4 x 8 from '0'.
        m_dir.write("digits.png", test::rgbaPng(40, 8, [](int, int) { return Color4B(255, 255, 255, 255); }));
        m_dir.write("digits.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                    "<key>textureFilename</key><string>digits.png</string>"
                                    "<key>itemWidth</key><integer>4</integer>"
                                    "<key>itemHeight</key><integer>8</integer>"
                                    "<key>firstChar</key><integer>48</integer></dict></plist>\n");
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // This texture is loaded from the same file the atlas rows name, which lets them test by
        // identity that a file form ends up with this very object.
        ASSERT_NE(setTextureGlobal("tex", "digits.png"), nullptr);
        run("red = {r = 255, g = 0, b = 0, a = 255} blue = {r = 0, g = 0, b = 255, a = 128}");
    }
    void TearDown() override
    {
        // The rows may leave nodes in the globals a, l and c. Clearing them and then forcing a
        // full collection finalises their userdata while the base fixture is still up, not at some
        // later moment.
        run("tex = nil red = nil blue = nil a = nil l = nil c = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    test::TempDir m_dir;
};

// The size forms differ in what they leave alone: changeWidth(5) on a 10 x 20 layer keeps the
// height at 20, and changeHeight(3) then keeps the new width. A single argument of the wrong kind
// yields the odd looking "1, was expecting 1", since an overloaded entry that matches no form
// reports the count. For the opacity, 300 - 256 leaves 44.
TEST_F(LuaGxAtlasLayersTest, LayerFormsCountsAndSizes)
{
    expectRows({
        {"return tolua.type(gx.Layer:create()) .. ' ' .. tolua.type(gx.LayerColor:create())",
         "gx.Layer gx.LayerColor"},
        // One colour covers the window; three arguments give the size.
        {"local s = gx.LayerColor:create(red):getContentSize() return s.width .. ' ' .. s.height", "64 64"},
        {"local s = gx.LayerColor:create(red, 10, 20):getContentSize() return s.width .. ' ' .. s.height", "10 20"},
        {"return gx.LayerColor:create('x')", "gx.LayerColor:create has wrong number of arguments: 1, was expecting 1"},
        {"return gx.LayerColor:create(red, 1)",
         "gx.LayerColor:create has wrong number of arguments: 2, was expecting 1"},
        {"return gx.LayerColor:new():initWithColor(red, 3)",
         "gx.LayerColor:initWithColor has wrong number of arguments: 2, was expecting 3 \n"},
        {"local l = gx.LayerColor:new() local ok = l:initWithColor(red, 6, 7) local s = l:getContentSize() "
         "return tostring(ok) .. ' ' .. s.width .. ' ' .. s.height",
         "true 6 7"},
        {"local l = gx.LayerColor:create(red, 10, 20) l:changeWidth(5) local s = l:getContentSize() "
         "l:changeHeight(3) local t = l:getContentSize() "
         "return s.width .. ' ' .. s.height .. ' ' .. t.width .. ' ' .. t.height",
         "5 20 5 3"},
        {"local b = gx.LayerColor:create():setBlendFunc({src = 1, dst = 0}):getBlendFunc() "
         "return b.src .. ' ' .. b.dst",
         "1 0"},
        {"return gx.LayerColor:create():setBlendFunc(1, 0, 1)",
         "gx.LayerColor:setBlendFunc has wrong number of arguments: 3, was expecting 1 \n"},
        // Two colours point the gradient down.
        {"local v = gx.LayerGradient:create(red, blue):getVector() return v.x .. ' ' .. v.y", "0 -1"},
        {"local l = gx.LayerGradient:new() local ok = l:initWithColor(red, blue) local v = l:getVector() "
         "return tostring(ok) .. ' ' .. v.x .. ' ' .. v.y",
         "true 0 -1"},
        {"local v = gx.LayerGradient:create(red, blue, {x = 1, y = 0}):getVector() return v.x .. ' ' .. v.y", "1 0"},
        {"return gx.LayerGradient:create(red)",
         "gx.LayerGradient:create has wrong number of arguments: 1, was expecting 3"},
        {"return gx.LayerGradient:new():initWithColor(red)",
         "gx.LayerGradient:initWithColor has wrong number of arguments: 1, was expecting 2 \n"},
        // The opacity keeps the low byte of the number.
        {"local l = gx.LayerGradient:create(red, blue) l:setStartOpacity(300) l:setEndOpacity(7) "
         "return l:getStartOpacity() .. ' ' .. l:getEndOpacity()",
         "44 7"},
        {"local l = gx.LayerGradient:create(red, blue) local s, e = l:getStartColor(), l:getEndColor() "
         "return s.r .. ' ' .. e.b .. ' ' .. "
         "tostring(l:setCompressedInterpolation(false):isCompressedInterpolation())",
         "255 255 false"},
    });
}

// The stencil is optional: create() has none, and setStencil(nil) takes one away again. Setters
// answer their receiver, which is what lets the rows chain them. Neither clipping class has a new
// entry in its own table, so scripts make these nodes through create.
TEST_F(LuaGxAtlasLayersTest, ClippingNodesFormsAndStencils)
{
    expectRows({
        {"return tostring(gx.ClippingNode:create():getStencil())", "nil"},
        {"local st = gx.Node:create() return rawequal(gx.ClippingNode:create(st):getStencil(), st)", "true"},
        {"return gx.ClippingNode:create(5)",
         "gx.ClippingNode:create has wrong number of arguments: 1, was expecting 0"},
        {"return gx.ClippingNode:create():init()",
         "gx.ClippingNode:init has wrong number of arguments: 0, was expecting 1 \n"},
        {"local c = gx.ClippingNode:create(gx.Node:create()) c:setStencil(nil) return tostring(c:getStencil())",
         "nil"},
        {"local c = gx.ClippingNode:create() c:setInverted(true):setAlphaThreshold(0.5) "
         "return tostring(c:isInverted()) .. ' ' .. c:getAlphaThreshold() .. ' ' .. tostring(c:hasContent())",
         "true 0.5 false"},
        {"local r = gx.ClippingRectangleNode:create({x = 1, y = 2, width = 3, height = 4}):getClippingRegion() "
         "return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height",
         "1 2 3 4"},
        {"return gx.ClippingRectangleNode:create({x = 1, y = 2, width = 3, height = 4}, 2)",
         "gx.ClippingRectangleNode:create has wrong number of arguments: 2, was expecting 1"},
        {"return tostring(gx.ClippingRectangleNode:create():setClippingEnabled(false):isClippingEnabled())", "false"},
        {"return tostring(rawget(gx.ClippingNode, 'new')) .. ' ' .. "
         "tostring(rawget(gx.ClippingRectangleNode, 'new'))",
         "nil nil"},
    });
}

// The rows depend on their order, because the global a made in the fourth row is used by the ones
// after it. It starts with an atlas and a texture, loses the atlas through setTextureAtlas(nil),
// and from then on is refused exactly as a node that never had one.
TEST_F(LuaGxAtlasLayersTest, AtlasNodesWithoutAnAtlasRefuseTheirTexture)
{
    // Both texts serve two situations: a node fresh from new and one whose atlas was taken away.
    // They name the wrapper function, not the script name.
    const std::string getRefused = "invalid arguments in function 'lua_gx_AtlasNode_getTexture'";
    const std::string setRefused = "invalid arguments in function 'lua_gx_AtlasNode_setTexture'";
    expectRows({
        {"return gx.AtlasNode:new():getTexture()", getRefused},
        {"return gx.AtlasNode:new():setTexture(tex)", setRefused},
        {"return gx.LabelAtlas:new():getTexture()", getRefused},
        {"a = gx.AtlasNode:create('digits.png', 4, 8, 10) return rawequal(a:getTexture(), tex)", "true"},
        // Texture atlases are no script class: the atlas arrives as nil, and anything but nil is refused.
        {"return tostring(a:getTextureAtlas())", "nil"},
        {"return a:setTextureAtlas(tex)", "invalid arguments in function 'lua_gx_AtlasNode_setTextureAtlas'"},
        {"return rawequal(a:updateAtlasValues(), a) and a:setQuadsToDraw(5):getQuadsToDraw()", "5"},
        {"local b = a:setBlendFunc({src = 1, dst = 771}):getBlendFunc() return b.src .. ' ' .. b.dst", "1 771"},
        {"a:setTextureAtlas(nil) return tostring(a:getTextureAtlas())", "nil"},
        {"return a:getTexture()", getRefused},
        {"return a:setTexture(tex)", setRefused},
        {"return tostring(gx.AtlasNode:new():initWithTexture(tex, 4, 8, 3))", "true"},
        {"return tostring(gx.AtlasNode:create('missing.png', 4, 8, 10))", "nil"},
    });
}

// A form is picked by argument count first and by kind where counts coincide. Five arguments fit
// two forms, so the second one, a string or a texture, decides, and a table there fits neither and
// gives "5, was expecting 5". The entry is called _create in scripts while its texts say create.
// The three characters of '345' need three quads.
TEST_F(LuaGxAtlasLayersTest, LabelAtlasFormsByCountAndKind)
{
    expectRows({
        {"local l = gx.LabelAtlas:_create() return tolua.type(l) .. ' [' .. l:getString() .. ']'", "gx.LabelAtlas []"},
        {"return gx.LabelAtlas:_create(1, 2, 3)",
         "gx.LabelAtlas:create has wrong number of arguments: 3, was expecting 2"},
        // Without an atlas the text is kept and nothing else is touched.
        {"return gx.LabelAtlas:new():setString('12'):updateAtlasValues():getString()", "12"},
        {"return gx.LabelAtlas:_create('12', 'digits.png', 4, 8, 48):getString()", "12"},
        {"return gx.LabelAtlas:_create('345', 'digits.plist'):getQuadsToDraw()", "3"},
        // At five arguments a string takes the file form, a texture the texture form.
        {"local l = gx.LabelAtlas:new() return tostring(l:initWithString('34', tex, 4, 8, 48)) .. ' ' .. "
         "tostring(rawequal(l:getTexture(), tex))",
         "true true"},
        {"local l = gx.LabelAtlas:new() return tostring(l:initWithString('34', 'digits.png', 4, 8, 48)) .. ' ' .. "
         "tostring(rawequal(l:getTexture(), tex))",
         "true true"},
        {"return tostring(gx.LabelAtlas:new():initWithString('7', 'digits.plist'))", "true"},
        {"return gx.LabelAtlas:new():initWithString('7', {}, 4, 8, 48)",
         "gx.LabelAtlas:initWithString has wrong number of arguments: 5, was expecting 5 \n"},
        {"return gx.LabelAtlas:new():initWithString('7')",
         "gx.LabelAtlas:initWithString has wrong number of arguments: 1, was expecting 5 \n"},
        {"return gx.LabelAtlas:_create('1', 'digits.png', 4, 8, 48):setString('90'):getString()", "90"},
    });
}

} // namespace
} // namespace gx
