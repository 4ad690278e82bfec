// The gxui edit box, layout component and tab classes as scripts see them: misuse texts, the edit box's create
// forms, conversions, objects made by new, components without an owner, and tab controls driven by header or index.
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"

#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/ui/edit_box.h"
#include "gx/ui/layout.h"
#include "gx/ui/tab_control.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Pairs a Lua chunk with the exact text it must come to: the value it returns, as text, or the
// message of the error it raises. The whole string is compared, so the blanks at the end of a
// message count: "was expecting 0 \n" and "was expecting 0\n " are different results, and both
// occur below.
struct Row
{
    std::string snippet;
    std::string expected;
};

// files(box): "normal|pressed|disabled|normal type", the images the box was asked to load.
int imageFiles(lua_State* state)
{
    // The userdata block stores a pointer to the object, not the object itself, hence the extra
    // dereference before held can turn it into an EditBox. An argument that is not userdata gives
    // a null block, which the next line tests before dereferencing.
    void** block = lua_isuserdata(state, 1) ? static_cast<void**>(lua_touserdata(state, 1)) : nullptr;
    const ui::EditBox* box = block ? gxb::held<ui::EditBox>(*block) : nullptr;
    // luaL_error does not return, and it may leave by a long jump that runs no destructors. The
    // test therefore stands before the ResourceData and std::string locals are built.
    if (!box)
        return luaL_error(state, "no box");
    const ResourceData n = box->getNormalFile(), p = box->getPressedFile(), d = box->getDisabledFile();
    // The type comes from the normal image alone. An image that was not given leaves its place
    // empty but keeps its bar, so a box with only normal and pressed images reads
    // "n.png|p.png||0".
    const std::string text = n.file + "|" + p.file + "|" + d.file + "|" + std::to_string(n.type);
    // Lua makes its own copy of the bytes, so text may be destroyed when the function returns.
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

// Adds a table-driven check to the shared Lua fixture. Rows run in order in one Lua state, so a
// global or an object changed by one row is seen by the rows after it; reordering rows can change
// their results.
class LuaGxuiInputTabsTest : public test::LuaBindingTest
{
protected:
    // A mismatch is recorded without stopping the loop, and the snippet is printed to tell which
    // row failed. After a failure, later rows that build on that row's state may fail as well.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

// The texts show the stages a call goes through. A missing receiver fails the type check, while a
// nil receiver passes it and fails as an invalid 'cobj'. Then the number of arguments is checked,
// not counting the receiver, and last their conversion. Entries with several forms, such as
// EditBox's create, can report a count when no form fits.
TEST_F(LuaGxuiInputTabsTest, MisuseRaisesTheExactTexts)
{
    // The retains give the script its own reference to both objects, so they stay alive for all
    // the rows whatever happens to the autorelease pool; the releases at the end of the test give
    // them back.
    run("size = {width = 100, height = 30} eb = gxui.EditBox:create(size, 'n.png') eb:retain() "
        "tc = gxui.TabControl:create() tc:retain()");
    expectRows({
        {"return gxui.EditBox.getFontSize()",
         "error in function 'lua_gx_ui_EditBox_getFontSize'.\n     argument #1 is '[no object]'; 'gxui.EditBox' "
         "expected.\n"},
        {"return gxui.EditBox.getFontSize(nil)", "invalid 'cobj' in function 'lua_gx_ui_EditBox_getFontSize'"},
        {"return eb:getFontSize(1)", "gxui.EditBox:getFontSize has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gxui.LayoutComponent:create(1)",
         "gxui.LayoutComponent:create has wrong number of arguments: 1, was expecting 0\n "},
        {"return gxui.EditBox:create(size)", "gxui.EditBox:create has wrong number of arguments: 1, was expecting 2"},
        {"return gxui.TabHeader:create('t', 'a', 'b', 'c', 'd')",
         "gxui.TabHeader:create has wrong number of arguments: 5, was expecting 6"},
        {"return gxui.EditBox:new(1)", "gxui.EditBox:EditBox has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gxui.LayoutComponent:new(1)",
         "gxui.LayoutComponent:LayoutComponent has wrong number of arguments: 1, was expecting 0 \n"},
        {"return eb:setMaxLength('many')", "invalid arguments in function 'lua_gx_ui_EditBox_setMaxLength'"},
        {"return gxui.EditBox.create(size, 'n.png')",
         "error in function 'lua_gx_ui_EditBox_create'.\n     argument #1 is 'table'; 'gxui.EditBox' expected.\n"},
        // No script value is a keyboard notice or an engine callback.
        {"return eb:keyboardDidShow({})", "invalid arguments in function 'lua_gx_ui_EditBox_keyboardDidShow'"},
        {"return eb:keyboardWillHide()",
         "gxui.EditBox:keyboardWillHide has wrong number of arguments: 0, was expecting 1 \n"},
        {"return tc:setTabChangedEventListener(function() end)",
         "invalid arguments in function 'lua_gx_ui_TabControl_setTabChangedEventListener'"},
        {"return tc:setTabChangedEventListener()",
         "gxui.TabControl:setTabChangedEventListener has wrong number of arguments: 0, was expecting 1 \n"},
        {"return eb:initWithSizeAndTexture(size, 'a', 'b', 'c', 0, 1)",
         "gxui.EditBox:initWithSizeAndTexture has wrong number of arguments: 6, was expecting 2 \n"},
        {"return eb:initWithSizeAndBackgroundSprite(size, {})",
         "gxui.EditBox:initWithSizeAndBackgroundSprite has wrong number of arguments: 2, was expecting 4 \n"},
    });
    run("eb:release() tc:release()");
}

// Each create form, seen through the images the box was asked to load.
TEST_F(LuaGxuiInputTabsTest, EditBoxCreatePicksItsFormByCountAndConversion)
{
    // The file getters are engine-only: scripts here read them through a helper of this test.
    lua_register(L, "files", imageFiles);
    // The helper puts size in front of its arguments, so made('n.png', 1) is a create call with
    // three arguments. Rows that expect an error call create directly.
    run("size = {width = 100, height = 30} function made(...) return files(gxui.EditBox:create(size, ...)) end");
    // With three arguments the last one chooses the form: if it converts to a number it is the
    // image type, otherwise it is the pressed image. So '1' gives "n.png|||1" while 'p.png' gives
    // "n.png|p.png||0". With five arguments the last must be a number; 'x' is not, no other form
    // takes five, and the call ends in the count message.
    expectRows({
        {"return made('n.png', 1)", "n.png|||1"},
        {"return made('n.png', '1')", "n.png|||1"},
        {"return made('n.png')", "n.png|||0"},
        {"return made('n.png', 'p.png')", "n.png|p.png||0"},
        {"return made('n.png', 'p.png', 'd.png')", "n.png|p.png|d.png|0"},
        {"return made('n.png', 'p.png', 'd.png', 1)", "n.png|p.png|d.png|1"},
        {"return gxui.EditBox:create(size, 'n.png', 'p.png', 'd.png', 'x')",
         "gxui.EditBox:create has wrong number of arguments: 5, was expecting 2"},
        {"return gxui.EditBox:create(size, gxui.Layout:create(), 'p.png')",
         "gxui.EditBox:create has wrong number of arguments: 3, was expecting 2"},
        // A nil normal sprite never reaches the engine.
        {"return gxui.EditBox:create(size, nil)", "invalid arguments in function 'lua_gx_ui_EditBox_create'"},
        {"return gxui.EditBox:create(size, nil, nil, nil)", "invalid arguments in function 'lua_gx_ui_EditBox_create'"},
        {"return gxui.EditBox:new():initWithSizeAndBackgroundSprite(size, nil)",
         "invalid arguments in function 'lua_gx_ui_EditBox_initWithSizeAndBackgroundSprite'"},
        {"local b = gxui.EditBox:new() return tostring(b:initWithSizeAndBackgroundSprite(size, 'n.png', 1)) .. ' ' .. "
         "files(b)",
         "true n.png|||1"},
        {"local b = gxui.EditBox:new() return tostring(b:initWithSizeAndTexture(size, 'n', 'p', 'd')) .. ' ' .. "
         "files(b)",
         "true n|p|d|0"},
        {"return tolua.type(gxui.EditBox:create(size, 'n.png'))", "gxui.EditBox"},
    });
}

TEST_F(LuaGxuiInputTabsTest, EditBoxConversionsSettersAndGetters)
{
    run("eb = gxui.EditBox:create({width = 100, height = 30}, 'n.png') eb:retain()");
    // Missing colour parts read as 0, except alpha, which reads as 255: {r = 255} becomes 255 0 0
    // 255. Numbers are fitted to int: 2^40 is held at 2147483647 and -3.7 is cut towards zero to
    // -3. Some rows lean on the one before: "x p 2" reads back what the chained setters stored,
    // and the last handler row removes the handler registered just above it.
    expectRows({
        {"local c = eb:setFontColor({r = 255}):getFontColor() return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a",
         "255 0 0 255"},
        {"return eb:setFontColor(5)", "gxui.EditBox:setFontColor has wrong number of arguments: 1, was expecting 1 \n"},
        {"local c = eb:setPlaceholderFontColor({g = 9, a = 7}):getPlaceholderFontColor() return c.g .. ' ' .. c.a",
         "9 7"},
        {"return eb:setFontSize('14'):getFontSize()", "14"},
        {"return eb:setMaxLength(2^40):getMaxLength()", "2147483647"},
        {"return eb:setMaxLength(-3.7):getMaxLength()", "-3"},
        // Setters chain, handing back the receiver.
        {"return rawequal(eb:setText('x'):setPlaceHolder('p'):setInputMode(2), eb)", "true"},
        {"return eb:getText() .. ' ' .. eb:getPlaceHolder() .. ' ' .. eb:getInputMode()", "x p 2"},
        {"return '[' .. eb:setText(nil):getText() .. ']'", "[]"},
        // A C text ends at its first NUL.
        {"return #eb:setText('a\\0b'):getText()", "1"},
        {"return eb:setFont('f.ttf', 20):getFontName() .. ' ' .. eb:getFontSize()", "f.ttf 20"},
        {"return eb:setPlaceholderFont('g.ttf', 11):getPlaceholderFontName() .. ' ' .. eb:getPlaceholderFontSize()",
         "g.ttf 11"},
        {"return eb:setInputFlag(0):setReturnType(3):getInputFlag() .. eb:getReturnType()", "03"},
        {"return eb:setTextHorizontalAlignment(2):getTextHorizontalAlignment()", "2"},
        {"local r = eb:setCapInsets({}):getCapInsetsNormalRenderer() return r.x + r.y + r.width + r.height", "0"},
        {"eb:registerScriptEditBoxHandler(print) return tostring(eb:getScriptEditBoxHandler() > 0)", "true"},
        {"eb:openKeyboard():unregisterScriptEditBoxHandler() return eb:getScriptEditBoxHandler()", "0"},
        // An edit box is a widget; a base entry takes it.
        {"return tostring(gxui.Widget.setEnabled(eb, false):isEnabled())", "false"},
    });
    run("eb:release()");
}

// A box made by new has run no init: no renderers, no platform view. Every entry still answers safely.
TEST_F(LuaGxuiInputTabsTest, EditBoxFromNewAnswersUntilThePoolFreesIt)
{
    // The script does not retain the box, so storing it in a global does not keep the C++ object
    // alive; only the autorelease pool does.
    run("bare = gxui.EditBox:new()");
    // The font size is still -1 after the textures, text and colour are set, as none of those
    // calls gives the box a font size.
    expectRows({
        {"return type(bare:getText()) .. ' [' .. bare:getText() .. ']'", "string []"},
        {"bare:loadTextureNormal('n.png'):loadTextures('a', 'b', 'c', 1):setCapInsetsNormalRenderer({width = 1}) "
         "bare:setCapInsets({}):setText('t'):setFontColor({r = 1}) return bare:getFontSize()",
         "-1"},
        {"return tolua.type(bare)", "gxui.EditBox"},
    });
    // Emptying the pool drops the last reference and frees the box. The Lua value outlives it, but
    // its pointer has been voided, so the next call raises an error instead of reaching freed
    // memory.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(outcome("return bare:getText()"), "invalid 'cobj' in function 'lua_gx_ui_EditBox_getText'");
    run("bare = nil");
}

TEST_F(LuaGxuiInputTabsTest, AnEngineBoxArrivesUnderItsOwnClass)
{
    // The box is made in C++ and then pushed as a plain Widget, by static type and by class name.
    // Lua must still see its real class, otherwise setText would not be found on it.
    ui::EditBox* box = ui::EditBox::create(Size(10.0f, 10.0f), "n.png");
    // A fatal check, because the lines below dereference box.
    ASSERT_NE(box, nullptr);
    object_to_luaval(L, "gxui.Widget", static_cast<ui::Widget*>(box));
    lua_setglobal(L, "w");
    EXPECT_EQ(outcome("return tolua.type(w) .. ' ' .. w:setText('hi'):getText()"), "gxui.EditBox hi");
    // Reading the text back from C++ proves that the script worked on this very object and not on
    // a copy.
    EXPECT_STREQ(box->getText(), "hi");
    run("w = nil");
}

TEST_F(LuaGxuiInputTabsTest, LayoutComponentsBindOnceAndWorkWithoutAnOwner)
{
    // Only the parent is retained: it keeps the child alive, and the child keeps the component
    // bound to it. One release of the parent at the end is therefore enough for all three.
    run("parent = gx.Node:create() parent:retain() parent:setContentSize({width = 100, height = 100}) "
        "child = gx.Node:create() parent:addChild(child) "
        "c = gxui.LayoutComponent:bindLayoutComponent(child)");
    // The x percent rows form a sequence. With a parent 100 wide, 0.5 puts the child at 50.
    // Widening the parent to 200 while the component is inactive leaves it at 50, and activating
    // and refreshing moves it to 0.5 * 200 = 100. Fields missing from a table read as 0, so {width
    // = 10} gives the size 10,0.
    expectRows({
        {"return tostring(rawequal(c, gxui.LayoutComponent:bindLayoutComponent(child)))", "true"},
        {"return tolua.type(child:getComponent('__ui_layout'))", "gxui.LayoutComponent"},
        {"return gxui.LayoutComponent:bindLayoutComponent(nil)",
         "invalid arguments in function 'lua_gx_ui_LayoutComponent_bindLayoutComponent'"},
        {"return gxui.LayoutComponent:bindLayoutComponent({})",
         "invalid arguments in function 'lua_gx_ui_LayoutComponent_bindLayoutComponent'"},
        {"local p = c:setPosition({}):getPosition() return p.x .. ',' .. p.y", "0,0"},
        {"local s = c:setSize({width = 10}):getSize() return s.width .. ',' .. s.height", "10,0"},
        {"return c:setPercentWidth('0.5'):getPercentWidth()", "0.5"},
        {"return c:setHorizontalEdge(2):getHorizontalEdge() .. c:setVerticalEdge(3):getVerticalEdge()", "23"},
        {"return c:setLeftMargin(4):setRightMargin(5):getLeftMargin() + c:getRightMargin()", "9"},
        // The x percent follows a resized parent only while the component is active; nil reads as false.
        {"c:setPositionPercentXEnabled(true):setPositionPercentX(0.5) return child:getPositionX()", "50"},
        {"parent:setContentSize({width = 200, height = 100}) c:setActiveEnabled(nil):refreshLayout() "
         "return child:getPositionX()",
         "50"},
        {"c:setActiveEnabled(true):refreshLayout() return child:getPositionX()", "100"},
        {"local p = c:setPercentContentSize({x = 0.25}):getPercentContentSize() return p.x .. ',' .. p.y", "0.25,0"},
        {"return tostring(c:setUsingPercentContentSize(true):getUsingPercentContentSize())", "true"},
    });
    // Components from create and new have no owner: what reads or moves the owner does nothing and reads zeros.
    for (const char* made : {"gxui.LayoutComponent:create()", "gxui.LayoutComponent:new()"}) {
        // The space at the end separates this statement from the code appended to it. The variable
        // is local to its chunk, so each row starts with a new component.
        const std::string local = std::string("local o = ") + made + " ";
        // All the values set are positive, so nothing can cancel out in the sum: a single getter
        // that returned a stored value would make it differ from 0.
        expectRows({
            {local + "o:setPosition({x = 5, y = 6}):setAnchorPosition({x = 1, y = 1}):setSize({width = 7}) "
                     "o:setSizeWidth(8):setSizeHeight(9):setPercentWidthEnabled(true):setPercentWidth(0.5) "
                     "o:setPositionPercentXEnabled(true):setPositionPercentX(0.5):refreshLayout() "
                     "local p, a, s = o:getPosition(), o:getAnchorPosition(), o:getSize() "
                     "return p.x + p.y + a.x + a.y + s.width + s.height + o:getSizeWidth() + o:getSizeHeight()",
             "0"},
            {local + "return tolua.type(o) .. ' ' .. o:getPercentWidth()", "gxui.LayoutComponent 0"},
        });
    }
    // This frees the components without an owner and drops the pool's reference to the parent,
    // which lives on through the script's retain until the release below.
    PoolManager::getInstance()->getCurrentPool()->clear();
    run("parent:release() parent = nil child = nil c = nil");
}

// The control is made in C++ because the test needs a native listener to count changes, and a
// script function is refused as a listener.
TEST_F(LuaGxuiInputTabsTest, TabControlsInsertAndSelectByHeaderOrIndex)
{
    ui::TabControl* native = ui::TabControl::create();
    int changes = 0;
    // The lambda holds changes by reference, so the counter must live as long as selections can
    // still be made on this control.
    native->setTabChangedEventListener([&changes](int, ui::TabControl::EventType) { ++changes; });
    object_to_luaval(L, "gxui.TabControl", native);
    lua_setglobal(L, "tc");
    // Tab indexes start at 0 and the Lua table at 1, so headers[3] is tab 2. The header stray sits
    // in a second control, where its index is 0, which lets the rows check that tc does not know
    // it and answers -1.
    run("tc:retain() headers = {} for i = 1, 3 do headers[i] = gxui.TabHeader:create('t' .. i, 'b.png', 'x.png') "
        "tc:insertTab(i - 1, headers[i], gxui.Layout:create()) end "
        "other = gxui.TabControl:create() other:retain() stray = gxui.TabHeader:create() "
        "other:insertTab(0, stray, gxui.Layout:create())");
    // Fatal, since the indexes and counts in the rows below assume exactly three tabs.
    ASSERT_EQ(native->getTabCount(), 3);
    // The order matters. Index 3 is just past the end only while there are three tabs, so the
    // lookups that give nil come before removeTab(0). That removal leaves two tabs and moves
    // headers[3] from index 2 to 1. Header sizes are whole numbers, so 60.7 is stored as 60.
    expectRows({
        // Refused insertions leave the count alone.
        {"tc:insertTab(-1, gxui.TabHeader:create(), gxui.Layout:create()) "
         "tc:insertTab(0, nil, gxui.Layout:create()) tc:insertTab(0, gxui.TabHeader:create(), nil) "
         "tc:insertTab(9, gxui.TabHeader:create(), gxui.Layout:create()) return tc:getTabCount()",
         "3"},
        {"return tc:insertTab(0, gxui.TabHeader:create(), {})",
         "invalid arguments in function 'lua_gx_ui_TabControl_insertTab'"},
        {"return tc:setSelectTab(2):getSelectedTabIndex()", "2"},
        {"return tc:setSelectTab(headers[2]):getSelectedTabIndex()", "1"},
        {"return tc:setSelectTab(nil):getSelectedTabIndex()", "-1"},
        {"return tc:setSelectTab('x')",
         "gxui.TabControl:setSelectTab has wrong number of arguments: 1, was expecting 1 \n"},
        {"return tc:indexOfTabHeader(stray) .. ' ' .. tc:indexOfTabHeader(headers[3])", "-1 2"},
        {"return tostring(tc:getTabHeader(3)) .. ' ' .. tostring(tc:getTabContainer(3)) .. ' ' .. "
         "tostring(tc:getTabHeader(-1))",
         "nil nil nil"},
        {"return tolua.type(tc:getTabHeader(0)) .. ' ' .. tolua.type(tc:getTabContainer(0))",
         "gxui.TabHeader gxui.Layout"},
        {"return headers[3]:getIndexInTabControl() .. ' ' .. stray:getIndexInTabControl()", "2 0"},
        {"return tc:removeTab(0):getTabCount() .. ' ' .. headers[3]:getIndexInTabControl()", "2 1"},
        {"return tc:setHeaderWidth(60.7):setHeaderHeight(25):getHeaderWidth() .. ' ' .. tc:getHeaderHeight()",
         "60 25"},
        {"return tc:setHeaderDockPlace(2):getHeaderDockPlace() .. ' ' .. "
         "tc:setHeaderSelectedZoom(0.5):getHeaderSelectedZoom()",
         "2 0.5"},
        {"return tostring(tc:ignoreHeadersTextureSize(false):isIgnoreHeadersTextureSize())", "false"},
        {"return tc:setTabChangedEventListener(print)",
         "invalid arguments in function 'lua_gx_ui_TabControl_setTabChangedEventListener'"},
    });
    // The listener set from native code is still the one told of changes.
    const int before = changes;
    // The rows above also fire the listener, so the count is compared with its value just before
    // this call. The last successful selection there was nil, which gave index -1, so choosing tab
    // 0 is a real change.
    run("tc:setSelectTab(0)");
    EXPECT_EQ(changes, before + 1);
    run("tc:release() other:release() tc = nil other = nil headers = nil stray = nil");
}

// A header can be created from no arguments, from a title with back and cross images, or from a
// title with five images; both image forms accept a type as an extra last argument.
TEST_F(LuaGxuiInputTabsTest, TabHeadersTakeEachCreateFormAndKeepTheirTitle)
{
    // Four arguments fit only if the last converts to a number, so 'no' is refused. The results
    // are joined without separators: "05255" is red 0, green 5 and the default alpha 255. Unlike
    // the edit box, which cuts 'a\0b' to one character, a title keeps all three. The last row uses
    // rawget to look at the class tables alone, where a normal lookup could find an inherited new.
    expectRows({
        {"return '[' .. gxui.TabHeader:create():getTitleText() .. ']'", "[]"},
        {"local h = gxui.TabHeader:create('t', 'b.png', 'x.png') "
         "return h:getTitleText() .. ' ' .. h:getBackNormalFile().file .. ' ' .. h:getCrossNormalFile().file .. ' ' .. "
         "h:getBackNormalFile().type",
         "t b.png x.png 0"},
        {"return gxui.TabHeader:create('t', 'b.png', 'x.png', 1):getCrossNormalFile().type", "1"},
        {"local h = gxui.TabHeader:create('t', 'b', 'bs', 'x', 'bd', 'xd') "
         "return h:getBackPressedFile().file .. h:getBackDisabledFile().file .. h:getCrossDisabledFile().file .. "
         "h:getBackDisabledFile().type",
         "bsbdxd0"},
        {"return gxui.TabHeader:create('t', 'b', 'bs', 'x', 'bd', 'xd', 1):getCrossDisabledFile().type", "1"},
        {"return gxui.TabHeader:create('t', 'b', 'x', 'no')",
         "gxui.TabHeader:create has wrong number of arguments: 4, was expecting 6"},
        // A title keeps its whole length both ways.
        {"return #gxui.TabHeader:create():setTitleText('a\\0b'):getTitleText()", "3"},
        {"local c = gxui.TabHeader:create():setTitleColor({g = 5}):getTitleColor() return c.r .. c.g .. c.a", "05255"},
        {"return gxui.TabHeader:create():setTitleFontSize('18'):getTitleFontSize()", "18"},
        {"return gxui.TabHeader:create():setTitleFontName('f.ttf'):getTitleFontName()", "f.ttf"},
        {"return tolua.type(gxui.TabHeader:create('t', 'b', 'x'):getTitleRenderer())", "gx.Label"},
        // A tab header is a two-state button; the base entries take it.
        {"local h = gxui.TabHeader:create() gxui.AbstractCheckButton.setSelected(h, true) return tostring(h:isSelected())",
         "true"},
        {"return tostring(rawget(gxui.TabHeader, 'new')) .. ' ' .. tostring(rawget(gxui.TabControl, 'new'))", "nil nil"},
    });
}

} // namespace
} // namespace gx
