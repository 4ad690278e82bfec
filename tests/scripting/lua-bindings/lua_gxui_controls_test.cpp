// The generated gxui classes for sliders, text fields, bitmap-font text, page views, the helpers, rich elements and
// rich text, the boxes and nine-slice sprites: overloads and defaults as scripts meet them, nil objects, the
// helpers' colon calls, and virtual entries reaching overrides.
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"

#include "gx/base/autorelease_pool.h"
#include "gx/scene/text_field_ttf.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/ui/layout_component.h"
#include "gx/ui/rich_text.h"
#include "gx/ui/text_field.h"
#include "gx/ui/ui_helper.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// A text field subclass no script class names, counting the calls that reach its overrides.
class RecordingTextField : public ui::TextField
{
public:
    // The fixed 7 by 9 is what the script row must read back as "7x9", so the value alone shows
    // that the call went through the virtual method and not to a size worked out by the base
    // class.
    Size getAutoRenderSize() override
    {
        ++overrideCalls;
        return Size(7.0f, 9.0f);
    }
    void didNotSelectSelf() override { ++overrideCalls; }
    int overrideCalls = 0;
};

// Fixture for the tests below. They share the Lua state and the screen helpers of LuaScreenTest;
// what this class adds is putting the layout switch back. That switch is set through a static call
// on ui::Helper, so it belongs to no widget and no Lua state, and a test that left it off would
// change the layout results of whichever test runs next.
class LuaGxuiControlsTest : public test::LuaScreenTest
{
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT has left a test body early, so the switch is on
        // again even when the body never reached its own call that turns it on.
        ui::Helper::changeLayoutSystemActiveState(true);
        LuaScreenTest::TearDown();
    }
};

// Two kinds of refusal are pinned here. An entry with a single form and the right count but a
// wrong type reports invalid arguments, as loadBarTexture('bar.png', 'x') does. A creator with
// several forms tries them in turn and ends in the count message even when the count fits:
// create('bar', {}) has two arguments, as does the accepted create('bar.png', 'ball.png'), yet it
// reports "2, was expecting 0".
TEST_F(LuaGxuiControlsTest, SliderTextureLoadersFillOmittedNamesAndCreatorsTryTheirForms)
{
    // The reference taken by retain() keeps one slider alive for the rows that use s, and
    // s:release() at the end of the test gives it back. Later rows therefore see the state that
    // earlier rows left in it.
    run("s = gxui.Slider:create() s:retain()");
    // Each row pairs a script with the exact text of its result or error. Message endings differ
    // between entries (a space and a newline, a newline alone, or nothing), so the trailing
    // characters are part of what is checked. In the first row the two omitted ball names come
    // back as empty files with type 0, where the second row's fourth argument makes the type 1.
    expectRows({
        {"s:loadSlidBallTextures('n.png') local n, p, d = s:getBallNormalFile(), s:getBallPressedFile(), "
         "s:getBallDisabledFile() return n.file .. '|' .. p.file .. '|' .. d.file .. '|' .. n.type .. '|' .. n.plist",
         "n.png|||0|"},
        {"s:loadSlidBallTextures('a', 'b', 'c', 1) return s:getBallPressedFile().file .. s:getBallDisabledFile().type",
         "b1"},
        {"return s:loadSlidBallTextures()",
         "gxui.Slider:loadSlidBallTextures has wrong number of arguments: 0, was expecting 1 \n"},
        {"return s:loadSlidBallTextures('a', 'b', 'c', 0, 5)",
         "gxui.Slider:loadSlidBallTextures has wrong number of arguments: 5, was expecting 1 \n"},
        {"return s:loadBarTexture('bar.png', 'x')", "invalid arguments in function 'lua_gx_ui_Slider_loadBarTexture'"},
        {"s:loadProgressBarTexture('p.png', 1) local r = s:getProgressBarFile() return r.type .. ' ' .. r.file",
         "1 p.png"},
        {"return s:setMaxPercent(200):setPercent(150):getPercent() .. ' ' .. s:getMaxPercent()", "150 200"},
        {"return gxui.Slider:new():setCapInsets({x = 1, y = 2, width = 3, height = 4}):getCapInsetsBarRenderer().width",
         "3"},
        {"return tolua.type(s:getSlidBallNormalRenderer()) .. ' ' .. tolua.type(s:getSlidBallRenderer())",
         "gx.Sprite gx.Node"},
        {"local b = gxui.Slider:create('bar.png', 'ball.png') local r = b:getBackFile() "
         "return r.type .. ' ' .. r.file .. ' [' .. r.plist .. '] ' .. b:getBallNormalFile().file",
         "0 bar.png [] ball.png"},
        {"return gxui.Slider:create('bar.png', 'ball.png', 1):getBackFile().type", "1"},
        {"return gxui.Slider:create('bar')", "gxui.Slider:create has wrong number of arguments: 1, was expecting 0"},
        {"return gxui.Slider:create('bar', {})", "gxui.Slider:create has wrong number of arguments: 2, was expecting 0"},
        {"return s:addEventListener()",
         "'addEventListener' function of Slider has wrong number of arguments: 0, was expecting 1\n"},
    });
    run("s:release()");
}

// Scripts drive the field, while the cursor character is read from C++ through the renderer. The
// setters return the field itself, which is what lets the rows chain a setter and its getter in
// one expression.
TEST_F(LuaGxuiControlsTest, TextFieldColoursCharactersAndCreators)
{
    run("f = gxui.TextField:create('name', '', 20) f:retain()");
    auto* field = global<ui::TextField>("f");
    // This has to be an ASSERT: the pointer is dereferenced further down, and a field missing from
    // the Lua global would crash the test there instead of failing it.
    ASSERT_NE(field, nullptr);
    // The number 5 given as a colour fits the count but no overload, hence the odd looking "1, was
    // expecting 1". The style text 'ab\0c' comes back as "ab" because the text ends at its first
    // zero byte. setCursorFromPoint takes nil in the place of its second argument and still
    // returns the field.
    expectRows({
        // A table is always the four-part colour: alpha reads 255 when it is missing.
        {"local c = f:setPlaceHolderColor({r = 1, g = 2, b = 3}):getPlaceHolderColor() "
         "return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a",
         "1,2,3,255"},
        {"return f:setPlaceHolderColor({r = 1, g = 2, b = 3, a = 4}):getPlaceHolderColor().a", "4"},
        {"return f:setPlaceHolderColor(5)",
         "gxui.TextField:setPlaceHolderColor has wrong number of arguments: 1, was expecting 1 \n"},
        {"return f:setPasswordStyleText('ab\\0c'):getPasswordStyleText()", "ab"},
        {"return f:getPlaceHolder() .. ' ' .. f:getFontSize()", "name 20"},
        {"return rawequal(f:setCursorFromPoint({x = 1, y = 2}, nil), f)", "true"},
        {"return f:setMaxLengthEnabled(true):setMaxLength(3):getMaxLength() .. tostring(f:isMaxLengthEnabled())",
         "3true"},
        {"return gxui.TextField:create('a', 'b', 12, 4)",
         "gxui.TextField:create has wrong number of arguments: 4, was expecting 0"},
        {"return gxui.TextField:create('a', 'b', {})",
         "gxui.TextField:create has wrong number of arguments: 3, was expecting 0"},
    });
    // Only the low 8 bits reach the cursor: 298 is 42, '*'.
    run("f:setCursorChar(298)");
    EXPECT_EQ(field->getRenderer()->getCursorChar(), '*');
    // In -1 the low 8 bits are all set. The expected value is cast to char as well, so the
    // comparison holds whether the platform's char is signed or unsigned.
    run("f:setCursorChar(-1)");
    EXPECT_EQ(field->getRenderer()->getCursorChar(), static_cast<char>(-1));
    run("f:release()");
}

// Objects from new have run no init (no renderers): setters change nothing, and a drawn frame shows them safely.
TEST_F(LuaGxuiControlsTest, EntriesOnObjectsWithoutInitChangeNothing)
{
    // The screen is optional here. Without one, the setters and the rows still run and just the
    // drawn frame is left out, which is why the script tests for the scene global before it adds
    // children.
    const bool drawn = openScreen(64, 64);
    if (drawn)
        runSceneGlobal();
    // The widgets come from new and not from create, so each setter meets an object whose init has
    // not run. Six of them are retained, because later rows and the final script still use them by
    // name. The three boxes are made inside the loop's list and have no name, so there is nothing
    // to release for them at the end.
    run("f = gxui.TextField:new() f:retain() f:setPlaceHolderColor({r = 1, g = 2, b = 3}) "
        "f:setTextColor({r = 1, g = 2, b = 3}) f:setTextHorizontalAlignment(1) f:setTextVerticalAlignment(1) "
        "f:setCursorEnabled(true) f:setCursorChar(42) f:setCursorPosition(2) f:setCursorFromPoint({x = 1, y = 1}, nil) "
        "f:setMaxLengthEnabled(true) f:setMaxLength(2) f:setPasswordEnabled(true) f:setPasswordStyleText('#') "
        "f:setAttachWithIME(true) f:setDetachWithIME(true) f:setInsertText(true) f:setDeleteBackward(true) "
        "f:attachWithIME() f:didNotSelectSelf() f:setString('abc') f:setPlaceHolder('p') f:setFontName('x.ttf') "
        "f:setFontSize(30) f:setTextAreaSize({width = 10, height = 10}) "
        "s = gxui.Slider:new() s:retain() s:loadBarTexture('b.png') s:loadProgressBarTexture('p.png') "
        "s:loadSlidBallTextures('n.png', 'p.png', 'd.png') s:setScale9Enabled(true) s:setPercent(50) "
        "t = gxui.TextBMFont:new() t:retain() t:setFntFile('absent.fnt') t:setString('x') "
        "pv = gxui.PageView:new() pv:retain() pv:setIndicatorEnabled(true) pv:addPage(gxui.Layout:create()) "
        "rt = gxui.RichText:new() rt:retain() rt:pushBackElement(gxui.RichElementNewLine:create(1)) rt:formatText() "
        "n = gxui.Scale9Sprite:new() n:retain() n:setCapInsets({x = 1, y = 1, width = 1, height = 1}) "
        "n:setPreferredSize({width = 9, height = 9}) n:setState(1) n:setRenderingType(0) "
        "for _, o in ipairs({f, s, t, pv, rt, n, gxui.HBox:new(), gxui.VBox:new(), gxui.RelativeBox:new()}) do "
        "  if scene then scene:addChild(o) end end");
    // The text field answers with empty or zero values although 'abc', a maximum of 2, password
    // mode and '#' were all set above. Values that do not depend on a renderer are kept: the
    // slider reports its percent of 50, and the page view counts the one layout added to it. The
    // bitmap-font text stays empty, which leaves the gap before the bar in "50 |1".
    expectRows({
        {"return '[' .. f:getString() .. '] ' .. f:getMaxLength() .. ' ' .. tostring(f:isPasswordEnabled()) .. ' ' .. "
         "f:getPlaceHolderColor().a .. ' [' .. f:getPasswordStyleText() .. ']'",
         "[] 0 false 0 []"},
        {"return s:getPercent() .. ' ' .. t:getString() .. '|' .. pv:getItemsCount()", "50 |1"},
    });
    // The frame comes after the setters so that drawing visits the objects in the state those
    // calls left behind. It has no expectation of its own; getting through it is the check.
    if (drawn)
        m_screen->drawFrame();
    // The references are dropped while the names still exist, and the globals are cleared after
    // that. In the opposite order the loop would have no objects left to release.
    run("for _, o in ipairs({f, s, t, pv, rt, n}) do o:release() end f, s, t, pv, rt, n = nil scene = nil");
}

// Checks that the generated entries call through the vtable. The object is built in C++ as a
// subclass and handed to Lua under its base class name, so a script call can reach the overrides
// by virtual dispatch alone.
TEST_F(LuaGxuiControlsTest, TextFieldVirtualEntriesReachOverrides)
{
    auto* field = new RecordingTextField();
    field->init();
    // The reference that came with new passes to the autorelease pool, which is why the test has
    // no release of its own. The raw pointer is read once more at the end, so the pool must not be
    // drained before that point.
    field->autorelease();
    // The cast gives the conversion the bound base type, in line with the class name passed beside
    // it. The first row confirms that Lua sees a plain gxui.TextField and nothing of the subclass.
    object_to_luaval(L, "gxui.TextField", static_cast<ui::TextField*>(field));
    lua_setglobal(L, "r");
    expectRows({
        {"local s = r:getAutoRenderSize() return tolua.type(r) .. ' ' .. s.width .. 'x' .. s.height",
         "gxui.TextField 7x9"},
        {"return rawequal(r:didNotSelectSelf(), r)", "true"},
    });
    // One call comes from getAutoRenderSize and one from didNotSelectSelf. If an entry called the
    // base method by its qualified name, its override would be passed by and the count would fall
    // short of 2.
    EXPECT_EQ(field->overrideCalls, 2);
    run("r = nil");
}

// The rows share one page view and depend on their order: what an early row adds, enables or
// removes is what the later counts and getters see.
TEST_F(LuaGxuiControlsTest, BitmapFontTextAndPageView)
{
    test::LogCapture log;
    // The pages table holds on to the three layouts so that a later row can tell by identity which
    // page is left. Lua counts from 1 and the view from 0, so pages[1] starts out as item 0.
    run("pv = gxui.PageView:create() pv:retain() pv:setContentSize({width = 100, height = 100}) pages = {} "
        "for i = 1, 3 do pages[i] = gxui.Layout:create() pages[i]:setContentSize({width = 100, height = 100}) "
        "pv:addPage(pages[i]) end");
    // An opacity of 300 reads back as 300 - 256 = 44, and 256 as 0. The removal row starts from
    // three pages: inserting at 0 gives new, 1, 2, 3; removing pages[1] gives new, 2, 3; removing
    // index 0 leaves 2, 3. So the count is 2 and item 0 is pages[2]. The calls with nil or an
    // outside index come just before it, and it relies on them having left the three pages alone.
    expectRows({
        {"local t = gxui.TextBMFont:create('hi', 'absent.fnt') local r = t:getRenderFile() "
         "return tolua.type(t) .. ' ' .. r.type .. ' [' .. r.plist .. ']'",
         "gxui.TextBMFont 0 []"},
        {"return gxui.TextBMFont:create('hi')", "gxui.TextBMFont:create has wrong number of arguments: 1, was expecting 0"},
        {"return gxui.PageView:create(1)", "gxui.PageView:create has wrong number of arguments: 1, was expecting 0\n "},
        // The indicator exists only once enabled; opacities keep the low 8 bits.
        {"return tostring(pv:getIndicatorEnabled())", "false"},
        {"return pv:setIndicatorIndexNodesScale(2):setIndicatorSpaceBetweenIndexNodes(4):getItemsCount()", "3"},
        {"pv:setIndicatorEnabled(true) pv:setIndicatorIndexNodesOpacity(300):setIndicatorSelectedIndexOpacity(256) "
         "return tostring(pv:getIndicatorEnabled()) .. ' ' .. pv:getIndicatorIndexNodesOpacity() .. ' ' .. "
         "pv:getIndicatorSelectedIndexOpacity()",
         "true 44 0"},
        {"local c = pv:setIndicatorSelectedIndexColor({r = 9, g = 8, b = 7}):getIndicatorSelectedIndexColor() return c.g",
         "8"},
        // The scale set before the indicator existed changed nothing.
        {"return pv:setIndicatorIndexNodesTexture('dot.png'):setIndicatorIndexNodesScale(3):getIndicatorIndexNodesScale()",
         "3"},
        {"local p = pv:setIndicatorPositionAsAnchorPoint({x = 0.25, y = 0.75}):getIndicatorPositionAsAnchorPoint() "
         "return p.x .. ',' .. p.y",
         "0.25,0.75"},
        // An index and a time that is no number abandon the timed form: a count miss, never invalid arguments.
        {"return pv:scrollToPage(1, 'x')", "gxui.PageView:scrollToPage has wrong number of arguments: 2, was expecting 1 \n"},
        {"return pv:scrollToPage()", "gxui.PageView:scrollToPage has wrong number of arguments: 0, was expecting 1 \n"},
        {"return rawequal(pv:scrollToPage(1, 0.5):scrollToItem(2):scrollToPage(0), pv)", "true"},
        {"return pv:insertPage(gxui.Layout:create())",
         "gxui.PageView:insertPage has wrong number of arguments: 1, was expecting 2 \n"},
        {"return pv:addPage(gx.Node:create())", "invalid arguments in function 'lua_gx_ui_PageView_addPage'"},
        {"return pv:setCurrentPageIndex(2):getCurrentPageIndex()", "2"},
        // Nil pages and indexes outside the pages change nothing.
        {"pv:addPage(nil) pv:insertPage(nil, 0) pv:removePage(nil) pv:removePageAtIndex(7) pv:removePageAtIndex(-1) "
         "pv:setCurrentPageIndex(9) pv:scrollToPage(-3) pv:insertPage(gxui.Layout:create(), 40) return pv:getItemsCount()",
         "3"},
        {"pv:insertPage(gxui.Layout:create(), 0) pv:removePage(pages[1]) pv:removePageAtIndex(0) "
         "return pv:getItemsCount() .. ' ' .. tostring(rawequal(pv:getItem(0), pages[2]))",
         "2 true"},
        // The list view's entries serve a page view.
        {"return gxui.ListView.getItemsCount(pv) .. ' ' .. tolua.type(gxui.ListView.getItem(pv, 1))", "2 gxui.Layout"},
        {"return pv:removeAllPages():getItemsCount()", "0"},
    });
    run("pv:release() pages = nil");
    // The factory's entries arrive under the class itself, not gx.Ref.
    for (const char* cls : {"gxui.Slider", "gxui.TextField", "gxui.TextBMFont", "gxui.PageView"})
        EXPECT_EQ(outcome(std::string("return tolua.type(") + cls + ":createInstance())"), cls);
}

// The entries expect the gxui.Helper table as their first argument, which a colon call passes by
// itself. With a dot, root lands in that place, and the error names argument #1 as a gxui.Layout.
TEST_F(LuaGxuiControlsTest, HelpersAreColonCallsOnTheClassTable)
{
    // The button gets a tag, a name and an action tag with different values, so each search can
    // succeed by its own key alone. The rows then ask for getTag(), and 5 shows that the same
    // button was found each time.
    run("root = gxui.Layout:create() root:retain() root:setTag(1) b = gxui.Button:create() b:setTag(5) "
        "b:setName('ok') b:setActionTag(12) root:addChild(b)");
    // A search includes the widget it starts from (tag 1 gives root itself), and a miss or a nil
    // root gives nil. For the cap inset the texture is 50 wide, less than the 100 asked for, so x
    // becomes 50 / 2 = 25 and the width 1; the height of 200 is enough, so y and height stay.
    // Malformed UTF-8 gives an empty text, as does a start at or past the end. The expected
    // "\xC3\xA9" "cd" is written in two literals because c and d are hex digits and would be read
    // into the escape.
    expectRows({
        {"return gxui.Helper.seekWidgetByTag(root, 5)",
         "error in function 'lua_gx_ui_Helper_seekWidgetByTag'.\n     argument #1 is 'gxui.Layout'; 'gxui.Helper' "
         "expected.\n"},
        {"return tolua.type(gxui.Helper:seekWidgetByTag(root, 5)) .. ' ' .. "
         "tostring(rawequal(gxui.Helper:seekWidgetByTag(root, 1), root)) .. ' ' .. "
         "tostring(gxui.Helper:seekWidgetByTag(root, 6))",
         "gxui.Button true nil"},
        {"return gxui.Helper:seekWidgetByName(root, 'ok'):getTag() .. ' ' .. "
         "gxui.Helper:seekActionWidgetByActionTag(root, 12):getTag() .. ' ' .. "
         "tostring(gxui.Helper:seekWidgetByName(nil, 'ok'))",
         "5 5 nil"},
        {"return gxui.Helper:seekWidgetByName(root)",
         "gxui.Helper:seekWidgetByName has wrong number of arguments: 1, was expecting 2\n "},
        {"local r = gxui.Helper:restrictCapInsetRect({x = 10, y = 10, width = 100, height = 100}, "
         "{width = 50, height = 200}) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height",
         "25,10,1,100"},
        // Characters, not bytes: the second character takes two bytes.
        {"return gxui.Helper:getSubStringOfUTF8String('a\\195\\169cde', 1, 3)", "\xC3\xA9" "cd"},
        {"return '[' .. gxui.Helper:getSubStringOfUTF8String('abc', 3, 1) .. ']'", "[]"},
        {"return '[' .. gxui.Helper:getSubStringOfUTF8String('abc', 9, 1) .. ']'", "[]"},
        {"return '[' .. gxui.Helper:getSubStringOfUTF8String('a\\255c', 0, 2) .. ']'", "[]"},
        // A start and length whose sum passes 32 bits reach the end of the text.
        {"return gxui.Helper:getSubStringOfUTF8String('abc', 1, 4294967295)", "bc"},
        {"local r = gxui.Helper:convertBoundingBoxToScreen(root) return type(r) .. ' ' .. type(r.width)",
         "table number"},
        {"return rawequal(gxui.Helper:changeLayoutSystemActiveState(true), gxui.Helper)", "true"},
    });
    run("root:release()");
}

// The nodes and the layout component are set up in C++ and doLayout is called from a script, so
// one child width shows whether the switch set by the script governs the layout pass.
TEST_F(LuaGxuiControlsTest, LayoutSwitchStopsDoLayout)
{
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    ui::LayoutComponent* layout = ui::LayoutComponent::bindLayoutComponent(child);
    layout->setPercentWidthEnabled(true);
    // The percentage is a fraction of the parent's width: 0.5 of the root's 100 gives the 50
    // expected at the end.
    layout->setPercentWidth(0.5f);
    m_stack->pushObject(root, "gx.Node");
    lua_setglobal(L, "root");

    // The size is set after the component is bound and before the switch goes off. The first check
    // therefore also shows that resizing the root does not lay out the child by itself.
    root->setContentSize(Size(100, 10));
    // changeLayoutSystemActiveState returns the helper table, so doLayout can be chained to it and
    // runs right after the switch has changed.
    run("gxui.Helper:changeLayoutSystemActiveState(false):doLayout(root)");
    EXPECT_FLOAT_EQ(child->getContentSize().width, 0.0f);
    run("gxui.Helper:changeLayoutSystemActiveState(true):doLayout(root)");
    EXPECT_FLOAT_EQ(child->getContentSize().width, 50.0f);
    // doLayout takes nil without raising an error. Clearing the global drops the script's hold on
    // the node tree.
    run("gxui.Helper:doLayout(nil) root = nil");
}

// The text creator takes 6 to 15 arguments, while its init wants at least 8. The test reads the
// filled-in defaults from C++, where colours and sizes can be compared as values, and leaves the
// refusals to the script rows.
TEST_F(LuaGxuiControlsTest, RichElementsTakeTheirDefaultsAndCounts)
{
    run("red = {r = 255, g = 0, b = 0}");
    // Six arguments are the shortest accepted form, so what is checked after opacity and colour is
    // a default. The opacity of 256 keeps its low 8 bits and becomes 0. The table red has no
    // alpha, and the colour still reads back with 255.
    run("t = gxui.RichElementText:create(1, red, 256, 'hi', 'f.ttf', 12) t:retain()");
    auto* text = global<ui::RichElementText>("t");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getOpacity(), 0);
    EXPECT_EQ(text->getColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(text->getFlags(), 0u);
    EXPECT_EQ(text->getUrl(), "");
    EXPECT_EQ(text->getOutlineColor(), Color4B::WHITE);
    EXPECT_EQ(text->getOutlineSize(), -1);
    EXPECT_EQ(text->getShadowColor(), Color4B::BLACK);
    EXPECT_TRUE(text->getShadowOffset().equals(Size(2.0f, -2.0f)));
    EXPECT_EQ(text->getShadowBlurRadius(), 0);
    EXPECT_EQ(text->getGlowColor(), Color4B::WHITE);
    EXPECT_EQ(text->getAnchorPoint(), Vec2::ZERO);

    // Every argument given: the fifteenth is the anchor point.
    run("t2 = gxui.RichElementText:create(2, red, 300, 'x', 'f', 10, 3, 'u', red, 2, red, {width = 1, height = 1}, "
        "4, red, {x = 0.5, y = 1}) t2:retain()");
    // The opacity of 300 becomes 44. Flags of 3 and a shadow blur of 4 differ from the
    // neighbouring numbers, so an argument that slipped by one place would show up in these
    // checks.
    auto* full = global<ui::RichElementText>("t2");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getOpacity(), 44);
    EXPECT_EQ(full->getFlags(), 3u);
    EXPECT_EQ(full->getShadowBlurRadius(), 4);
    EXPECT_EQ(full->getAnchorPoint(), Vec2(0.5f, 1.0f));

    // Four arguments are the short form for an image; the texture type, the URL and the anchor
    // point are left to their defaults.
    run("img = gxui.RichElementImage:create(3, red, 255, 'i.png') img:retain()");
    auto* image = global<ui::RichElementImage>("img");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTextureType(), ui::Widget::TextureResType::LOCAL);
    EXPECT_EQ(image->getUrl(), "");
    EXPECT_EQ(image->getAnchorPoint(), Vec2::ZERO);

    // This is a full list of fifteen arguments plus a stray 9, kept as script text and pasted
    // between the brackets of a create call. The name red in it is looked up when the script runs,
    // so the global has to exist by then.
    const std::string sixteen = "1, red, 255, 'x', 'f', 10, 0, '', red, 1, red, {width = 1, height = 1}, 0, red, "
                                "{x = 0, y = 0}, 9";
    // Seven arguments to init are refused and eight accepted, which fixes its lower limit. For an
    // image, a table in the place of the URL is a type error and not a count miss. A custom
    // element without a node fails in two ways: create returns nil, and init returns false.
    expectRows({
        {"return gxui.RichElementText:create(1, red, 255, 'x', 'f')",
         "gxui.RichElementText:create has wrong number of arguments: 5, was expecting 6\n "},
        {"return gxui.RichElementText:create(" + sixteen + ")",
         "gxui.RichElementText:create has wrong number of arguments: 16, was expecting 6\n "},
        {"return t:init(1, red, 255, 'x', 'f', 10, 0)",
         "gxui.RichElementText:init has wrong number of arguments: 7, was expecting 8 \n"},
        {"return tostring(t:init(1, red, 255, 'x', 'f', 10, 0, ''))", "true"},
        {"return tostring(img:equalType(1)) .. ' ' .. tostring(img:equalType(0))", "true false"},
        {"return rawequal(img:setWidth(4):setHeight(5):setUrl('u'):setColor(red):setAnchorPoint({x = 1, y = 0}), img)",
         "true"},
        {"return img:init(1, red, 255, 'i.png', 'u', 0, {x = 0, y = 0}, 1)",
         "gxui.RichElementImage:init has wrong number of arguments: 8, was expecting 4 \n"},
        {"return img:init(1, red, 255, 'i.png', {})", "invalid arguments in function 'lua_gx_ui_RichElementImage_init'"},
        {"return gxui.RichElement:new():init(1, red, 255, 'u')",
         "gxui.RichElement:init has wrong number of arguments: 4, was expecting 5 \n"},
        {"return gxui.RichElementNewLine:create()",
         "gxui.RichElementNewLine:create has wrong number of arguments: 0, was expecting 1\n "},
        {"return tolua.type(gxui.RichElementNewLine:create(4))", "gxui.RichElementNewLine"},
        // The custom node: nil makes no element.
        {"return tostring(gxui.RichElementCustomNode:create(1, red, 255, nil))", "nil"},
        {"return tostring(gxui.RichElementCustomNode:new():init(1, red, 255, nil))", "false"},
        {"return tolua.type(gxui.RichElementCustomNode:create(1, red, 255, gx.Node:create(), 'u'))",
         "gxui.RichElementCustomNode"},
    });
    run("t:release() t2:release() img:release()");
}

// The rows build on one another. The glow is first set to 1, 2, 3 and then called without a
// colour, and 255 shows that an omitted colour goes back to the default instead of keeping the
// last one. 'Mono' is read again after the refused setDefaults with 'Sans', which shows that a map
// with one bad value is not applied in part.
TEST_F(LuaGxuiControlsTest, RichTextElementsStylesDefaultsAndMarkup)
{
    test::LogCapture log;
    // The two elements stay in globals because later calls need the same objects again, e2 to
    // remove it by reference.
    run("rt = gxui.RichText:create() rt:retain() red = {r = 255, g = 0, b = 0} "
        "e1 = gxui.RichElementText:create(1, red, 255, 'a', 'f', 10) e2 = gxui.RichElementNewLine:create(2)");
    auto* rich = global<ui::RichText>("rt");
    ASSERT_NE(rich, nullptr);
    // Pushing e1 and inserting e2 at 0 gives e2, e1; the second row's nil elements and outside
    // indexes leave that list alone. removeElement has an index form and an element form, and a
    // string fits neither, so it ends in the count message. In the colour row 16 prints as 10 in
    // hex, and the missing alpha as ff.
    expectRows({
        {"return rawequal(rt:pushBackElement(e1):insertElement(e2, 0):formatText(), rt)", "true"},
        {"rt:pushBackElement(nil) rt:insertElement(nil, 0) rt:insertElement(e1, 9) rt:removeElement(nil) "
         "rt:removeElement(7) rt:removeElement(-1) return 'kept'",
         "kept"},
        {"return rt:removeElement('x')", "gxui.RichText:removeElement has wrong number of arguments: 1, was expecting 1 \n"},
        {"return rt:insertElement(e1)", "gxui.RichText:insertElement has wrong number of arguments: 1, was expecting 2 \n"},
        {"return rt:setAnchorTextShadow(true, red, {width = 1, height = 1}, 0, 1)",
         "gxui.RichText:setAnchorTextShadow has wrong number of arguments: 5, was expecting 1 \n"},
        {"local c = rt:color3BWithString('#FF0000') return c.r .. ',' .. c.g .. ',' .. c.b .. ' ' .. "
         "rt:stringWithColor3B(c) .. ' ' .. rt:stringWithColor4B({r = 0, g = 16, b = 255})",
         "255,0,0 #ff0000 #0010ffff"},
        {"return rt:setFontColor('#00ff00'):setFontSize(18):setFontFace('Arial'):getFontColor() .. ' ' .. "
         "rt:getFontSize() .. ' ' .. rt:getFontFace()",
         "#00ff00 18 Arial"},
    });
    EXPECT_EQ(rich->getElementCount(), 2u);
    // Removes by element here and by index below, so both forms are covered: the list e2, e1
    // becomes e1 and then empty.
    run("rt:removeElement(e2)");
    // An ASSERT, since the removal at index 0 that follows has a meaning just while one element is
    // left.
    ASSERT_EQ(rich->getElementCount(), 1u);
    run("rt:removeElement(0)");
    EXPECT_EQ(rich->getElementCount(), 0u);

    // The anchor styling setters take their defaults for what scripts leave out.
    expectRows({
        {"rt:setAnchorTextShadow(true) local c, o = rt:getAnchorTextShadowColor3B(), rt:getAnchorTextShadowOffset() "
         "return tostring(rt:isAnchorTextShadowEnabled()) .. ' ' .. c.r .. c.g .. c.b .. ' ' .. o.width .. ',' .. "
         "o.height .. ' ' .. rt:getAnchorTextShadowBlurRadius()",
         "true 000 2,-2 0"},
        {"rt:setAnchorTextOutline(true) local c = rt:getAnchorTextOutlineColor3B() "
         "return c.r .. ',' .. c.b .. ' ' .. rt:getAnchorTextOutlineSize()",
         "255,255 -1"},
        {"rt:setAnchorTextGlow(true, {r = 1, g = 2, b = 3}) return rt:getAnchorTextGlowColor3B().b", "3"},
        {"rt:setAnchorTextGlow(true) return rt:getAnchorTextGlowColor3B().g", "255"},
        // The defaults go in as a map and never come back; a function in it is refused before the widget sees it.
        {"rt:setDefaults({KEY_FONT_FACE = 'Mono', KEY_FONT_SIZE = 30}) "
         "return next(rt:getDefaults()) == nil and rt:getFontFace() .. ' ' .. rt:getFontSize()",
         "Mono 30"},
        {"return rt:setDefaults({KEY_FONT_FACE = 'Sans', bad = function() end})",
         "ASSERT FAILED ON LUA EXECUTE: not supported type"},
        {"return rt:getFontFace()", "Mono"},
        // Markup: nil when it does not parse; the handler form is left to setOpenUrlHandler.
        {"local m = gxui.RichText:createWithXML('<font size=\"12\">hi</font>', {}) return tolua.type(m)",
         "gxui.RichText"},
        {"return tostring(gxui.RichText:createWithXML('<font>hi', {}))", "nil"},
        {"return gxui.RichText:createWithXML('hi')",
         "gxui.RichText:createWithXML has wrong number of arguments: 1, was expecting 2\n "},
        {"return gxui.RichText:createWithXML('hi', {}, function() end)",
         "invalid arguments in function 'lua_gx_ui_RichText_createWithXML'"},
        {"return gxui.RichText:new():initWithXML('hi', {}, function() end)",
         "invalid arguments in function 'lua_gx_ui_RichText_initWithXML'"},
        {"return tostring(gxui.RichText:new():initWithXML('<b>hi</b>', {}))", "true"},
    });
    run("rt:release() e1 = nil e2 = nil");
}

// Each box has an empty creator and one that takes a size. The layout type tells the classes
// apart: 1 for VBox, 2 for HBox, 3 for RelativeBox. A VBox made with new and then given
// initWithSize reports type 1 too, so that path also sets the direction.
TEST_F(LuaGxuiControlsTest, BoxesCreateBySizeOrEmpty)
{
    expectRows({
        {"local b = gxui.HBox:create() return tolua.type(b) .. ' ' .. b:getLayoutType()", "gxui.HBox 2"},
        {"local s = gxui.HBox:create({width = 200, height = 40}):getContentSize() return s.width .. 'x' .. s.height",
         "200x40"},
        {"return gxui.VBox:create():getLayoutType() .. ' ' .. gxui.RelativeBox:create():getLayoutType()", "1 3"},
        {"return gxui.VBox:create(5)", "gxui.VBox:create has wrong number of arguments: 1, was expecting 0"},
        {"return gxui.RelativeBox:create({width = 1, height = 1}, {width = 2, height = 2})",
         "gxui.RelativeBox:create has wrong number of arguments: 2, was expecting 0"},
        {"local b = gxui.VBox:new() local ok = b:initWithSize({width = 30, height = 20}) "
         "return tostring(ok) .. ' ' .. b:getContentSize().width .. ' ' .. b:getLayoutType()",
         "true 30 1"},
        {"return gxui.RelativeBox:new():initWithSize()",
         "gxui.RelativeBox:initWithSize has wrong number of arguments: 0, was expecting 1 \n"},
    });
}

// Several overloads take the same number of arguments, so the entries have to choose by type and
// order. The picture's real size shows which one ran, which is why the test writes and loads an
// actual file.
TEST_F(LuaGxuiControlsTest, NineSliceSpritesPickOverloadsByArgumentsAndRefuseNil)
{
    // The rows load textures and compare their sizes, so unlike the test on objects without init
    // this one cannot go on without an opened screen.
    GX_REQUIRE_GL(openScreen(64, 64));
    // The rows load the picture by its path, so the directory object has to stay in scope until
    // the last script has run.
    test::TempDir dir;
    // 8 by 8 pixels with four channels make 256 bytes.
    const test::Bytes pixels(8 * 8 * 4, 200);
    const test::Bytes png = test::encodePng(8, 8, test::PngColour::Rgba, pixels);
    // The string is built from iterators and so keeps the full length of the PNG data, including
    // zero bytes, at which a C string would end.
    dir.write("nine.png", std::string(png.begin(), png.end()));
    // The inner rect leaves a border of 2 on each side: 2 + 4 + 2 = 8. Its values differ from the
    // full size, so cap insets and picture size cannot be mistaken for each other in the results.
    run("file = '" + dir.at("nine.png") + "' inner = {x = 2, y = 2, width = 4, height = 4}");
    // The capture has to start before the calls that are meant to be refused, because the loop at
    // the end searches its text for their messages.
    test::LogCapture log;
    // With the table first, the original width stays 8; with the file first, the rect cuts it to
    // 4. initWithFile has no two-argument form that starts with the file, so (file, inner) ends in
    // the count message while (inner, file) succeeds. The 5 passed to init stands where the
    // six-argument form takes a boolean, and four arguments fit no form in any case. The copyTo
    // row turns nine-slicing off on the source first, so the false read from the target must have
    // come across with the copy.
    expectRows({
        // (cap insets, file) keeps the whole picture; (file, rect) cuts the picture to the rect.
        {"local s = gxui.Scale9Sprite:create(inner, file) local o, c = s:getOriginalSize(), s:getCapInsets() "
         "return o.width .. ' ' .. c.x .. ',' .. c.width",
         "8 2,4"},
        {"local s = gxui.Scale9Sprite:create(file, {x = 0, y = 0, width = 4, height = 4}) "
         "return s:getOriginalSize().width",
         "4"},
        {"return gxui.Scale9Sprite:create(file):getOriginalSize().height", "8"},
        {"local s = gxui.Scale9Sprite:create(file, {x = 0, y = 0, width = 8, height = 8}, inner) "
         "return s:getCapInsets().width",
         "4"},
        {"return gxui.Scale9Sprite:create(file, inner, inner, 1)",
         "gxui.Scale9Sprite:create has wrong number of arguments: 4, was expecting 1"},
        {"return gxui.Scale9Sprite:createWithSpriteFrameName()",
         "gxui.Scale9Sprite:createWithSpriteFrameName has wrong number of arguments: 0, was expecting 1"},
        {"local s = gxui.Scale9Sprite:create(file) return rawequal(s:getSprite(), s) and tolua.type(s:getSprite())",
         "gxui.Scale9Sprite"},
        {"local s = gxui.Scale9Sprite:create(file) "
         "return tolua.type(s:resizableSpriteWithCapInsets(inner)) .. ' ' .. s:setInsetLeft(3):getInsetLeft()",
         "gxui.Scale9Sprite 3"},
        {"local s = gxui.Scale9Sprite:new() return tostring(s:initWithFile(file, inner))",
         "gxui.Scale9Sprite:initWithFile has wrong number of arguments: 2, was expecting 3 \n"},
        {"local s = gxui.Scale9Sprite:new() return tostring(s:initWithFile(inner, file)) .. ' ' .. s:getCapInsets().x",
         "true 2"},
        {"local s = gxui.Scale9Sprite:create(file) return s:init(s, inner, false, {x = 0, y = 0}, inner)",
         "gxui.Scale9Sprite:init has wrong number of arguments: 5, was expecting 6 \n"},
        {"local s = gxui.Scale9Sprite:create(file) return s:init(s, inner, 5, inner)",
         "gxui.Scale9Sprite:init has wrong number of arguments: 4, was expecting 6 \n"},
        {"local s = gxui.Scale9Sprite:create(file) "
         "return tostring(s:init(gx.Sprite:create(file), {x = 0, y = 0, width = 8, height = 8}, inner))",
         "true"},
        {"local s = gxui.Scale9Sprite:create(file) return s:setSpriteFrame(gx.Sprite:create(file):getSpriteFrame())",
         "gxui.Scale9Sprite:setSpriteFrame has wrong number of arguments: 1, was expecting 2 \n"},
        {"local s = gxui.Scale9Sprite:create(file) s:setSpriteFrame(gx.Sprite:create(file):getSpriteFrame(), inner) "
         "return s:getCapInsets().y",
         "2"},
        {"local s, t = gxui.Scale9Sprite:create(file), gxui.Scale9Sprite:new() s:setScale9Enabled(false) s:copyTo(t) "
         "return tostring(t:isScale9Enabled()) .. ' ' .. t:getRenderingType()",
         "false 0"},
    });
    // Nil sources, targets and frames are refused before they reach the engine.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"init(nil, inner, inner)", "init"},
        {"init(nil, inner, false, {x = 0, y = 0}, {width = 8, height = 8}, inner)", "init"},
        {"updateWithSprite(nil, inner, false, inner)", "updateWithSprite"},
        {"copyTo(nil)", "copyTo"},
        {"setSpriteFrame(nil, inner)", "setSpriteFrame"},
        {"initWithSpriteFrame(nil, inner)", "initWithSpriteFrame"},
    };
    // The second part of each pair names the entry, since the call text also carries its
    // arguments; both init calls, with three and with six arguments, lead to the same wrapper.
    for (const auto& [call, name] : refused) {
        const std::string wrapper = "lua_gx_ui_Scale9Sprite_" + name;
        // The script sees just the general message. The call is streamed into the failure text
        // because the loop shares these lines between the pairs, and the line number would not
        // tell which one failed.
        EXPECT_EQ(outcome("return gxui.Scale9Sprite:create(file):" + call), "invalid arguments in function '" + wrapper + "'")
            << call;
        // The detail goes to the log: which argument was refused, and that the reason was nil.
        // This separates a nil refusal from an ordinary type mismatch, which gives the script the
        // same error text.
        EXPECT_NE(log.text().find(wrapper + ": argument 1 is refused (nonnull)"), std::string::npos) << call;
    }
    run("file = nil inner = nil");
}

} // namespace
} // namespace gx
