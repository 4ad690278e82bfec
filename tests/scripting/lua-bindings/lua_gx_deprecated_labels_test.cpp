// gx.LabelBMFont and gx.LabelTTF for older scripts: the generated shape with their own defaults and texts, real
// text drawn off-screen, bitmap-font files, and later pushes of such labels under these classes.
#include "gx/actions/action_manager.h"
#include "gx/director/director.h"
#include "gx/scene/label_ttf.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua/lua_types.h"
#include "tests/scripting/lua-bindings/lua_label_test.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using LuaGxDeprecatedLabelTest = test::LuaLabelFilesTest;

TEST_F(LuaGxDeprecatedLabelTest, TrueTypeLabelsKeepTheirDefaultsAndTexts)
{
    expectRows({
        {"return tolua.type(gx.LabelTTF:new()) .. ' ' .. gx.LabelTTF:new():getString()", "gx.LabelTTF "},
        // create centres, initWithString on an existing label aligns left.
        {"local a = gx.LabelTTF:create('hi', font, 12) local b = gx.LabelTTF:new() "
         "return a:getHorizontalAlignment() .. tostring(b:initWithString('hi', font, 12)) .. "
         "b:getHorizontalAlignment() .. b:getVerticalAlignment()",
         "1true00"},
        {"local l = gx.LabelTTF:create('hi', font, 12, {width = 40, height = 20}, 2, 1) local d = l:getDimensions() "
         "return l:getHorizontalAlignment() .. l:getVerticalAlignment() .. d.width .. 'x' .. d.height",
         "2140x20"},
        {"local l = gx.LabelTTF:createWithFontDefinition('def', {fontName = font, fontSize = 20}) "
         "return l:getString() .. ' ' .. l:getFontSize() .. ' ' .. l:getTextDefinition().fontSize",
         "def 20 20"},
        {"local l = gx.LabelTTF:create() l:setString('x') l:setFontName(font) l:setFontSize(9) "
         "l:enableShadow({width = 1, height = -1}, 0.5, 0) l:disableShadow() l:disableShadow(false) "
         "l:enableStroke({r = 1, g = 2, b = 3}, 2) l:disableStroke() l:setFontFillColor({r = 255, g = 0, b = 0}) "
         "return l:getString() .. l:getFontSize() .. tostring(l:getFontName() == font)",
         "x9true"},
        {"local l = gx.LabelTTF:create() l:setBlendFunc({src = 1, dst = 0}) local b = l:getBlendFunc() "
         "return b.src .. ' ' .. b.dst",
         "1 0"},
        {"return gx.LabelTTF:create('a', font)",
         "gx.LabelTTF:create has wrong number of arguments: 2, was expecting 3"},
        {"return gx.LabelTTF:create():disableShadow(true, 1)",
         "gx.LabelTTF:disableShadow has wrong number of arguments: 2, was expecting 0 \n"},
        {"return gx.LabelTTF:create():initWithString('a', font)",
         "gx.LabelTTF:initWithString has wrong number of arguments: 2, was expecting 3 \n"},
        {"return gx.LabelTTF:createWithFontDefinition('a')",
         "gx.LabelTTF:createWithFontDefinition has wrong number of arguments: 1, was expecting 2\n "},
        {"return gx.LabelTTF:create():setBlendFunc('x')",
         "invalid arguments in function 'lua_gx_LabelTTF_setBlendFunc'"},
        {"return gx.LabelTTF.setFontSize(nil, 3)", "invalid 'cobj' in function 'lua_gx_LabelTTF_setFontSize'"},
        {"return gx.LabelTTF.create(gx.Node:create())",
         "error in function 'lua_gx_LabelTTF_create'.\n     argument #1 is 'gx.Node'; 'gx.LabelTTF' expected.\n"},
    });
}

TEST_F(LuaGxDeprecatedLabelTest, BitmapFontLabelsReadTheirFiles)
{
    expectRows({
        {"return tolua.type(gx.LabelBMFont:new()) .. ' [' .. gx.LabelBMFont:new():getString() .. ']'",
         "gx.LabelBMFont []"},
        {"return gx.LabelBMFont:new(1)", "gx.LabelBMFont:new has wrong number of arguments: 1, was expecting 0 \n"},
        {"l = gx.LabelBMFont:create('AV', 'font.fnt') return l:getString() .. ' ' .. l:getFntFile() .. ' ' .. "
         "tolua.type(l:getLetter(1)) .. ' ' .. tostring(l:getLetter(7))",
         "AV font.fnt gx.Sprite nil"},
        // The same file again changes nothing.
        {"l:setFntFile('font.fnt') l:setString('VA') return l:getFntFile() .. l:getString()", "font.fntVA"},
        {"return tostring(gx.LabelBMFont:create('AV', 'none.fnt')) .. ' ' .. "
         "tostring(gx.LabelBMFont:new():initWithString('AV', 'none.fnt'))",
         "nil false"},
        {"local l = gx.LabelBMFont:create('A V', 'font.fnt', 8, 1, {x = 0, y = 0}) l:setWidth(0) l:setAlignment(2) "
         "l:setLineBreakWithoutSpace(true) l:setOpacityModifyRGB(false) return tostring(l:isOpacityModifyRGB())",
         "false"},
        {"return gx.LabelBMFont:create('A')",
         "gx.LabelBMFont:create has wrong number of arguments: 1, was expecting 2"},
        {"return gx.LabelBMFont:create():setBlendFunc(5)",
         "invalid arguments in function 'lua_gx_LabelBMFont_setBlendFunc'"},
        {"return gx.LabelBMFont.setString(gx.Node:create(), 'x')",
         "error in function 'lua_gx_LabelBMFont_setString'.\n     argument #1 is 'gx.Node'; 'gx.LabelBMFont' "
         "expected.\n"},
    });
}

TEST_F(LuaGxDeprecatedLabelTest, LabelsDrawAndComeBackUnderTheirClasses)
{
    run("sc = gx.Scene:create() l = gx.LabelTTF:create('MMMM', font, 40) l:setPosition(32, 32) sc:addChild(l) "
        "d:runWithScene(sc)");
    m_screen->drawFrame();
    EXPECT_GT(litPixels(), 20);

    // A label made natively reaches scripts through another binding under its deprecated class.
    Node* parent = Node::create();
    parent->addChild(LabelTTF::create());
    m_stack->pushObject(parent, "gx.Node");
    lua_setglobal(L, "parent");
    EXPECT_EQ(outcome("return tolua.type(parent:getChildren()[1])"), "gx.LabelTTF");
    EXPECT_EQ(luaTypeNameByClassName["LabelBMFont"], "gx.LabelBMFont");
    EXPECT_EQ(luaTypeNameByClassName["LabelTTF"], "gx.LabelTTF");
    run("parent = nil");
}

// A script written against the older interface builds, runs and draws a scene.
TEST_F(LuaGxDeprecatedLabelTest, OldStyleScriptBuildsItsScene)
{
    run("sc = gx.Scene:create() "
        "local label = gx.LabelTTF:create('MMMM', font, 40) label:setPosition(GXPoint(20, 30)) "
        "local actions = GXArray:create() "
        "actions:addObject(gx.MoveBy:create(0.1, GXPoint(12, 0))) actions:addObject(gx.MoveBy:create(0.1, GXPoint(0, 2))) "
        "local steps = {} for i = 0, actions:count() - 1 do steps[#steps + 1] = actions:objectAtIndex(i) end "
        "l = tolua.cast(label, 'Node') l:runAction(gx.Sequence:create(steps)) sc:addChild(l) d:runWithScene(sc) "
        "kmGLPushMatrix() kmGLTranslatef(1, 1, 0) kmGLPopMatrix()");
    m_screen->drawFrame();
    EXPECT_EQ(outcome("return tolua.type(l) .. ' ' .. tostring(rawequal(l:getParent(), sc))"), "gx.LabelTTF true");
    for (int frame = 0; frame < 3; ++frame)
        Director::getInstance()->getActionManager()->update(0.1f);
    EXPECT_EQ(outcome("local x, y = l:getPosition() return x .. ' ' .. y"), "32 32");
    m_screen->drawFrame();
    EXPECT_GT(litPixels(), 10);
}

} // namespace
} // namespace gx
