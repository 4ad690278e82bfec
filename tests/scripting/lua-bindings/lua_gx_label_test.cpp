// gx.Label from scripts: system-font text drawn for real, effects and their defaults, the TrueType forms and the
// configuration table (its size is the asked size), auto scale-down read back through the label, layout setters,
// the counts of every form, and texture forms and letters that never hand the engine a null or a bad index.
#include "gx/files/file_utils.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_fnt.h"
#include "gx/scene/font_free_type.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_label_test.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using LuaGxLabelTest = test::LuaLabelTest;
using LuaGxLabelFilesTest = test::LuaLabelFilesTest;

// Runs gx.Label's Lua functions from short scripts and compares the text they return, or the error
// text they raise, with an exact string. Most cases are rows of a script and its expected answer
// handed to expectRows. A row that stores a label in the global l leaves it as the receiver for
// the rows after it, so the order of rows matters and a new row must leave l fit for the next. The
// first test differs: it puts a label in a running scene, draws frames and counts lit pixels. The
// globals font and digits come from the fixtures.
TEST_F(LuaGxLabelTest, SystemFontLabelsDrawTheirText)
{
    // The names sc and l have no "local", so they outlive this chunk and the later run() and
    // outcome() calls can use the same label.
    run("sc = gx.Scene:create() l = gx.Label:createWithSystemFont('MMMM', 'DejaVu Sans', 40) "
        "l:setPosition(32, 32) sc:addChild(l) d:runWithScene(sc)");
    m_screen->drawFrame();
    // A lower bound is enough to show that glyphs were drawn, and it doesn't tie the test to the
    // exact shapes a font rasteriser gives.
    EXPECT_GT(litPixels(), 20);
    // Type 3 is the system-font form. Its text has neither an atlas nor letter sprites, so both
    // lookups answer nil. tostring is needed because joining a bare nil with ".." is itself a Lua
    // error.
    EXPECT_EQ(outcome("return l:getLabelType() .. ' ' .. tostring(l:getFontAtlas()) .. ' ' .. tostring(l:getLetter(0))"),
              "3 nil nil");
    // An empty string draws nothing.
    run("l:setString('')");
    // The pixels still show the old text until another frame is drawn, so the count below needs
    // this call.
    m_screen->drawFrame();
    EXPECT_EQ(litPixels(), 0);
}

// Defaults of the shadow are an offset of 2,-2, opaque black and blur 0. The blur reads back as 0
// even after a script passes 5. The effect numbers seen in this file are 0 for none, 1 for
// outline, 2 for shadow and 3 for glow, which is why disableEffect(2) turns the shadow off.
TEST_F(LuaGxLabelTest, EffectsTakeTheirDefaults)
{
    // Shadow colours go in as bytes and come back as fractions, so r = 255 reads 1, while a text
    // colour stays in bytes and 1, 2, 3, 4 reads "1234". The error texts are compared whole, with
    // the space before the newline. The count message also answers a wrong type: disableEffect({})
    // passes one argument, a valid count, and still gets "1, was expecting 0".
    expectRows({
        {"l = gx.Label:createWithSystemFont('a', 'DejaVu Sans', 12) l:enableShadow() local o = l:getShadowOffset() "
         "local c = l:getShadowColor() return tostring(l:isShadowEnabled()) .. ' ' .. o.width .. ',' .. o.height .. "
         "' ' .. c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a .. ' ' .. l:getShadowBlurRadius()",
         "true 2,-2 0,0,0,1 0"},
        {"l:enableShadow({r = 255, g = 0, b = 0, a = 255}, {width = 3, height = 4}, 5) local o = l:getShadowOffset() "
         "return o.width .. ',' .. o.height .. ' ' .. l:getShadowColor().r .. ' ' .. l:getShadowBlurRadius()",
         "3,4 1 0"},
        {"return l:enableShadow({r = 0, g = 0, b = 0, a = 255}, {width = 1, height = 1}, 1, 2)",
         "gx.Label:enableShadow has wrong number of arguments: 4, was expecting 0 \n"},
        {"return l:enableShadow({r = 0, g = 0, b = 0, a = 255}, 'x')",
         "invalid arguments in function 'lua_gx_Label_enableShadow'"},
        {"return l:enableOutline()", "gx.Label:enableOutline has wrong number of arguments: 0, was expecting 1 \n"},
        {"l:disableEffect(2) return tostring(l:isShadowEnabled())", "false"},
        {"return l:disableEffect({})", "gx.Label:disableEffect has wrong number of arguments: 1, was expecting 0 \n"},
        {"l:setTextColor({r = 1, g = 2, b = 3, a = 4}) local c = l:getTextColor() "
         "return c.r .. c.g .. c.b .. c.a .. ' ' .. l:getLabelEffectType()",
         "1234 0"},
    });
}

// The two forms of initWithTTF order their arguments differently: the table form takes the
// configuration and then the text, the file form takes the text, the font and the size. A call
// that fits neither form gets the count message even if its count is right, as in "3, was
// expecting 3" for (1, 2, {}).
TEST_F(LuaGxLabelTest, TrueTypeFormsAndTheConfigurationTable)
{
    // In the row comparing getTTFConfig with getTTFConfigRef, the test for nil matters: a key
    // missing from both tables would otherwise compare equal and pass. The text 'ab' has letters 0
    // and 1, so -1, 2 and 2147483648, one more than a 32-bit int holds, must answer nil. A text of
    // 20000 characters is cut to 16384. The row with the failed configuration leaves l without a
    // size, so a later row sets size 20 before it asks for letters.
    expectRows({
        // A table takes the configuration form, a string the file form.
        {"l = gx.Label:create() return tostring(l:initWithTTF({fontFilePath = font, fontSize = 24}, 'ab')) .. ' ' .. "
         "l:getLabelType() .. ' ' .. l:getTTFConfig().fontSize .. ' ' .. l:getHorizontalAlignment()",
         "true 0 24 0"},
        {"return tostring(l:initWithTTF('cd', font, 18)) .. ' ' .. l:getString() .. ' ' .. "
         "l:getTTFConfig().fontSize .. ' ' .. tostring(l:getTTFConfig().fontFilePath == font)",
         "true cd 18 true"},
        {"return tostring(l:initWithTTF('cd', font, 18, {width = 40, height = 20}, 1, 2)) .. ' ' .. "
         "l:getDimensions().width",
         "true 40"},
        {"return l:initWithTTF('x')", "gx.Label:initWithTTF has wrong number of arguments: 1, was expecting 3 \n"},
        {"return l:initWithTTF(1, 2, {})", "gx.Label:initWithTTF has wrong number of arguments: 3, was expecting 3 \n"},
        // The asked size is the configuration's size.
        {"return tostring(l:setTTFConfig({fontFilePath = font, fontSize = 40})) .. ' ' .. l:getRenderingFontSize()",
         "true 40"},
        {"local a, b = l:getTTFConfig(), l:getTTFConfigRef() local same = true "
         "for _, k in ipairs({'fontFilePath', 'fontSize', 'glyphs', 'customGlyphs', 'distanceFieldEnabled', "
         "'outlineSize'}) do same = same and a[k] == b[k] and a[k] ~= nil end return tostring(same)",
         "true"},
        // No size: no atlas, a false answer and a usable label.
        {"return tostring(l:setTTFConfig({fontFilePath = font})) .. ' ' .. tostring(l:setString('z'):getString())",
         "false z"},
        {"return l:setTTFConfig('x')", "invalid arguments in function 'lua_gx_Label_setTTFConfig'"},
        {"return tostring(gx.Label:create():initWithTTF('t', 'missing.ttf', 12))", "false"},
        // The atlas has no Lua class: nil, never the receiver.
        {"l:setTTFConfig({fontFilePath = font, fontSize = 20}) l:setString('ab') "
         "return tostring(l:getFontAtlas()) .. ' ' .. tolua.type(l:getLetter(0)) .. ' ' .. tostring(l:getLetter(-1)) "
         ".. ' ' .. tostring(l:getLetter(2)) .. ' ' .. tostring(l:getLetter(2147483648))",
         "nil gx.Sprite nil nil nil"},
        {"l:setString(string.rep('a', 20000)) return l:getStringLength()", "16384"},
        {"l:setString('ab') l:enableGlow({r = 0, g = 255, b = 0, a = 255}) "
         "return l:getEffectColor().g .. ' ' .. l:getLabelEffectType()",
         "1 3"},
        {"l:disableEffect() l:enableOutline({r = 0, g = 0, b = 255, a = 255}, 2) "
         "return l:getLabelEffectType() .. ' ' .. l:getOutlineSize()",
         "1 2"},
    });
}

// With scaling on, a script must read back the lengths it gave, not the scaled ones. Width 100
// with factor 2 still reads 100 and only the maximum line width shows the division, 100 / 2 = 50.
// The shadow offset reads 2,-2 just as it does without scaling.
TEST_F(LuaGxLabelTest, ScaledDownFontsReadBackTheLengthsScriptsGave)
{
    Director::getInstance()->setFontAutoScaleDownEnabled(true);
    // The factor 2 and the line width 50 expected below belong to this design size, so changing it
    // means working out both again.
    Director::getInstance()->getOpenGLView()->setDesignResolutionSize(256, 256, ResolutionPolicy::SHOW_ALL);
    // The last row checks that one dimension is kept while the other changes: from 100x30,
    // setWidth(60) gives 60x30, then setHeight(10) gives 60x10.
    expectRows({
        {"l = gx.Label:create() l:setTTFConfig({fontFilePath = font, fontSize = 40}) "
         "return l:getAutoScaleDown() .. ' ' .. l:getRenderingFontSize()",
         "2 40"},
        {"l:setDimensions(100, 30) return l:getWidth() .. ' ' .. l:getMaxLineWidth() .. ' ' .. l:getHeight() .. ' ' "
         ".. l:getDimensions().width",
         "100 50 30 100"},
        {"l:enableShadow() local o = l:getShadowOffset() return o.width .. ',' .. o.height", "2,-2"},
        {"l:setWidth(60) local a = l:getDimensions() l:setHeight(10) local b = l:getDimensions() "
         "return a.width .. 'x' .. a.height .. ' ' .. b.width .. 'x' .. b.height",
         "60x30 60x10"},
    });
}

// setAlignment(2, 1) sets horizontal 2 and vertical 1. The call with one argument then replaces
// only the horizontal value, so the digits read 1 and 1, followed by the text alignment, 1. The
// separate setters likewise leave each other's value alone, which gives "02".
TEST_F(LuaGxLabelTest, LayoutSettersKeepWhatTheyDoNotName)
{
    // "true " ends in a space because the label's string is empty. That row also shows that the
    // setter returns its label, since the getter is chained to it. For the huge label,
    // updateContent() makes the rendering attempt happen inside the row instead of in some later
    // frame.
    expectRows({
        {"l = gx.Label:create() l:setAlignment(2, 1) l:setAlignment(1) "
         "return l:getHorizontalAlignment() .. l:getVerticalAlignment() .. l:getTextAlignment()",
         "111"},
        {"l:setVerticalAlignment(2) l:setHorizontalAlignment(0) "
         "return l:getHorizontalAlignment() .. l:getVerticalAlignment()",
         "02"},
        {"return l:setAlignment('a')", "gx.Label:setAlignment has wrong number of arguments: 1, was expecting 1 \n"},
        {"return tostring(l:setClipMarginEnabled(true):isClipMarginEnabled()) .. ' ' .. l:getString()", "true "},
        {"l:setTTFConfig({fontFilePath = font, fontSize = 20}) l:setLineHeight(30) l:setAdditionalKerning(2) l:enableWrap(false) l:setOverflow(2) "
         "return l:getLineHeight() .. ' ' .. l:getAdditionalKerning() .. ' ' .. tostring(l:isWrapEnabled()) .. ' ' "
         ".. l:getOverflow()",
         "30 2 false 2"},
        {"return l:setDimensions(1)", "gx.Label:setDimensions has wrong number of arguments: 1, was expecting 2 \n"},
        // A size no device can render is not rendered: the label stays usable.
        {"local big = gx.Label:createWithSystemFont('x', 'DejaVu Sans', 1e9, {width = 1e9, height = 1e9}) "
         "big:updateContent() return tolua.type(big)",
         "gx.Label"},
    });
}

// A missing file and a bad argument end differently. A create function answers nil for a file it
// can't load, a setter on an existing label answers false, and an argument of the wrong type
// raises a Lua error. 'none.fnt' with 'x' as its third argument raises the error, so the arguments
// are checked before the missing file decides the answer.
TEST_F(LuaGxLabelTest, BitmapAndCharacterMapFormsCountAndRefuse)
{
    // The count messages here end in three ways: with nothing for createWithCharMap, with a
    // newline and a space for the other two create functions, and with a space and a newline for
    // setBMFontFilePath. "nilnilnilnil" is one nil for each of the calls with two, three, four and
    // five arguments.
    expectRows({
        {"return gx.Label:createWithCharMap('a', 'b')",
         "gx.Label:createWithCharMap has wrong number of arguments: 2, was expecting 1"},
        {"return gx.Label:createWithBMFont('a.fnt', 't', 0, 0, {x = 0, y = 0}, 1)",
         "gx.Label:createWithBMFont has wrong number of arguments: 6, was expecting 2\n "},
        {"return gx.Label:createWithSystemFont('a', 'b')",
         "gx.Label:createWithSystemFont has wrong number of arguments: 2, was expecting 3\n "},
        // Missing files: no label, whatever the count.
        {"return tostring(gx.Label:createWithBMFont('none.fnt', 't')) .. tostring(gx.Label:createWithBMFont("
         "'none.fnt', 't', 1)) .. tostring(gx.Label:createWithBMFont('none.fnt', 't', 1, 20)) .. "
         "tostring(gx.Label:createWithBMFont('none.fnt', 't', 1, 20, {x = 1, y = 1}))",
         "nilnilnilnil"},
        {"return gx.Label:createWithBMFont('none.fnt', 't', 'x')",
         "invalid arguments in function 'lua_gx_Label_createWithBMFont'"},
        {"return tostring(gx.Label:createWithCharMap('none.plist'))", "nil"},
        {"return tostring(gx.Label:createWithCharMap('none.png', 8, 8, 32))", "nil"},
        // A null texture never reaches the engine.
        {"return gx.Label:createWithCharMap(nil, 8, 8, 32)",
         "invalid arguments in function 'lua_gx_Label_createWithCharMap'"},
        {"l = gx.Label:create() return l:setCharMap(nil, 8, 8, 32)",
         "invalid arguments in function 'lua_gx_Label_setCharMap'"},
        {"return tostring(l:setCharMap('none.plist')) .. ' ' .. tostring(l:setBMFontFilePath('none.fnt', "
         "{x = 0, y = 0}, 12))",
         "false false"},
        {"return l:setBMFontFilePath()",
         "gx.Label:setBMFontFilePath has wrong number of arguments: 0, was expecting 1 \n"},
    });
}

// Here the font and image files exist, so the forms refused above for missing files now make
// labels: type 1 from a bitmap font and type 2 from a character map.
TEST_F(LuaGxLabelFilesTest, BitmapFontsAndCharacterMapsMakeLabels)
{
    // 'A V' with a line width of 10 wraps at the space into 2 lines. In the character map 48 is
    // the code of '0', the first cell, and cells are 16 wide, so '0123' measures 4 * 16 = 64. A
    // cell width of 0 is refused with false, and the same label still accepts a character map
    // afterwards.
    expectRows({
        {"l = gx.Label:createWithBMFont('font.fnt', 'AV') return l:getLabelType() .. ' ' .. l:getBMFontFilePath() .. "
         "' ' .. l:getStringLength() .. ' ' .. tolua.type(l:getLetter(1)) .. ' ' .. tostring(l:getFontAtlas())",
         "1 font.fnt 2 gx.Sprite nil"},
        {"return gx.Label:createWithBMFont('font.fnt', 'A V', 2, 10, {x = 1, y = 1}):getStringNumLines()", "2"},
        {"return tostring(l:setBMFontFilePath('font.fnt', {x = 0, y = 0}, 32)) .. ' ' .. l:getBMFontSize()",
         "true 32"},
        {"return gx.Label:createWithCharMap('digits.plist'):getLabelType()", "2"},
        {"l = gx.Label:createWithCharMap('digits.png', 16, 20, 48) l:setString('0123') "
         "return l:getLabelType() .. ' ' .. l:getContentSize().width",
         "2 64"},
        {"l = gx.Label:createWithCharMap(digits, 16, 20, 48) return l:getLabelType() .. ' ' .. "
         "tostring(l:setCharMap(digits, 0, 20, 48)) .. ' ' .. tostring(l:setCharMap('digits.plist'))",
         "2 false true"},
    });
}

} // namespace
} // namespace gx
