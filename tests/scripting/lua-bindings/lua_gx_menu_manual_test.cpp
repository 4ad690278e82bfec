// Menus for scripts: tap handlers reached by a touch through the menu (replaced and unregistered handlers released),
// items and menus created from argument lists, nil images and labels, toggles, layout from counts, and the exact
// texts.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Holds one script and the exact text it must produce. That text is either the returned value or
// the whole error message, line breaks included, because expectRows compares for equality.
struct Row
{
    std::string snippet;
    std::string expected;
};

class LuaGxMenuManualTest : public test::LuaEngineClassTest
{
protected:
    // The base class goes first, since run() needs the Lua state to define box() in.
    void SetUp() override
    {
        test::LuaEngineClassTest::SetUp();
        // box(w, h): a plain node of that size, an image or label for the items.
        run("function box(w, h) local b = gx.Node:create() b:setContentSize(w or 40, h or 20) return b end");
    }

    // Drops the globals the tests share before the base class tears down, so no script variable
    // still refers to an item or menu. In Lua one nil on the right is enough: the names without a
    // value get nil too.
    void TearDown() override
    {
        run("item, other, m, t = nil");
        test::LuaEngineClassTest::TearDown();
    }

    // The rows run in order in one Lua state, so a global set by one row is seen by the next.
    // EXPECT keeps going after a mismatch, and the snippet is printed to tell which row failed.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

// ---- Section: tap handlers

// A menu on a GL screen, tapped through the dispatcher as the device hands touches over.
class LuaGxMenuTapTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        test::LuaScreenTest::SetUp();
        // The screen has to be open before m_screen is used below. Its size puts the centre at
        // (240, 160), the point the tap test aims at.
        GX_REQUIRE_GL(openScreen(480, 320));
        // A scene must be running, because the test adds its menu to the director's running scene.
        m_screen->run(Scene::create());
        // held() counts the entries of the registry table that maps handler ids to Lua functions.
        // It walks with pairs because ids that were released leave gaps, which would make the
        // length operator unreliable. Comparing two counts shows whether a handler was kept or let
        // go.
        run("taps = {} function box() local b = gx.Node:create() b:setContentSize(40, 20) return b end "
            "function held() local n = 0 for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do "
            "n = n + 1 end return n end");
    }

    void TearDown() override
    {
        run("taps, box, held, item, m = nil");
        test::LuaScreenTest::TearDown();
    }

    // Plays one whole tap at a point given in GL coordinates: the same finger, id 1, goes down and
    // comes up without moving.
    void tap(const Vec2& glPoint)
    {
        Director* director = Director::getInstance();
        Touch finger;
        // A touch carries UI coordinates, so the GL point is converted before it is stored.
        const Vec2 ui = director->convertToUI(glPoint);
        finger.setTouchInfo(1, ui.x, ui.y);
        // Each phase gets its own event, but both carry the same Touch object, so the end belongs
        // to the finger that began.
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.addTouch(&finger);
            director->getEventDispatcher()->dispatchEvent(&event);
        }
    }

    // Joins what the handlers noted and empties the list, so each call reports only the taps since
    // the one before. An empty string means that no handler ran.
    std::string taps() { return outcome("local t = table.concat(taps, '|') taps = {} return t"); }
};

// Follows one item through its handler's life: registered twice, tapped, missed, unregistered,
// registered again and destroyed. The held() count is checked next to the taps, since a handler
// that no longer runs could still be held.
TEST_F(LuaGxMenuTapTest, ATapReachesTheItemsHandlerWithTagAndItem)
{
    // The count is taken as a baseline because the table may already hold functions from the
    // set-up.
    const std::string before = outcome("return held()");
    // The menu sits at the centre of the window, its item at the menu's origin.
    run("item = gx.MenuItemSprite:create(box(), box()) item:setTag(7) "
        "item:registerScriptTapHandler(function(tag, it) taps[#taps + 1] = 'first ' .. tag end) "
        "item:registerScriptTapHandler(function(tag, it) "
        "taps[#taps + 1] = tag .. ' ' .. tostring(rawequal(it, item)) .. ' ' .. tolua.type(it) end) "
        "m = gx.Menu:create(item) gx.Director:getInstance():getRunningScene():addChild(m)");
    // Two registrations raise the count by one, not two.
    EXPECT_EQ(outcome("return held()"), std::to_string(std::stoi(before) + 1)) << "the replaced handler is released";
    const Vec2 centre(240, 160);
    tap(centre);
    // The 7 is the item's tag and "true" says that the handler got the very userdata the script
    // holds in item, not a second wrapper. A note starting with "first" would mean the replaced
    // handler still ran.
    EXPECT_EQ(taps(), "7 true gx.MenuItemSprite");
    // The boxes are 40 by 20, so a point 100 units away on both axes is outside the item however
    // it is anchored.
    tap(centre + Vec2(100, 100));
    EXPECT_EQ(taps(), "") << "a tap off the item";

    run("item:unregisterScriptTapHandler()");
    EXPECT_EQ(outcome("return held()"), before);
    // The item is still in the menu and under the finger, so silence here comes from the missing
    // handler.
    tap(centre);
    EXPECT_EQ(taps(), "");

    // The handler dies with its item.
    run("item:registerScriptTapHandler(function() end) m:removeFromParent() m = nil item = nil collectgarbage()");
    // Objects made by create() can stay referenced by the autorelease pool after the script lets
    // go of them. Clearing the pool lets the item be destroyed, and only then can its handler
    // leave the table.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(outcome("return held()"), before);
}

TEST_F(LuaGxMenuManualTest, TapHandlerTexts)
{
    // Counts leave out self, but argument numbers include it: the first value after the colon is
    // argument #2. A self of the wrong type is named as argument #1, while a nil self gets past
    // the type check and ends in the "invalid 'cobj'" text.
    expectRows({
        {"return gx.MenuItem:new():registerScriptTapHandler()",
         "gx.MenuItem:registerScriptTapHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.MenuItem:new():registerScriptTapHandler(5)",
         "error in function 'tolua_gx_MenuItem_registerScriptTapHandler'.\n     argument #2 is 'number'; "
         "'[not function]' expected.\n"},
        {"return gx.MenuItem.registerScriptTapHandler(box(), print)",
         "error in function 'tolua_gx_MenuItem_registerScriptTapHandler'.\n     argument #1 is 'gx.Node'; "
         "'gx.MenuItem' expected.\n"},
        {"return gx.MenuItem.registerScriptTapHandler(nil, print)",
         "invalid 'cobj' in function 'tolua_gx_MenuItem_registerScriptTapHandler'\n"},
        {"return gx.MenuItem:new():unregisterScriptTapHandler(1)",
         "gx.MenuItem:unregisterScriptTapHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"return gx.MenuItem.unregisterScriptTapHandler(nil)",
         "invalid 'cobj' in function 'tolua_gx_MenuItem_unregisterScriptTapHandler'\n"},
    });
}

// ---- Section: items

TEST_F(LuaGxMenuManualTest, ItemsFromTheirArguments)
{
    // MenuItemImage:create accepts no arguments, two or three. With two, a table ends in the
    // wrong-count text; with three, the error names the bad argument, and the third string is #4
    // because the class itself is #1. MenuItemSprite:create works with two images and then has no
    // disabled one, although its count text mentions 3.
    expectRows({
        {"return tolua.type(gx.MenuItemImage:create())", "gx.MenuItemImage"},
        // Numbers pass as strings; missing images leave the item without them.
        {"return tolua.type(gx.MenuItemImage:create(1, 2)) .. ' ' .. "
         "tolua.type(gx.MenuItemImage:create('a', 'b', 'c'))",
         "gx.MenuItemImage gx.MenuItemImage"},
        {"return gx.MenuItemImage:create('a', {})",
         "gx.MenuItemImage:create has wrong number of arguments: 2, was expecting 0\n"},
        {"return gx.MenuItemImage:create('a')",
         "gx.MenuItemImage:create has wrong number of arguments: 1, was expecting 0\n"},
        {"return gx.MenuItemImage:create('a', 'b', {})",
         "error in function 'tolua_gx_MenuItemImage_create'.\n\n     argument #4 is 'table'; 'string' expected.\n"},
        {"local i = gx.MenuItemLabel:create(box(30, 10)) local s = i:getContentSize() "
         "return tolua.type(i) .. ' ' .. s.width .. 'x' .. s.height",
         "gx.MenuItemLabel 30x10"},
        {"return gx.MenuItemLabel:create(5)",
         "error in function 'tolua_gx_MenuItemLabel_create'.\n     argument #2 is 'number'; 'gx.Node' expected.\n"},
        {"return gx.MenuItemLabel:create()",
         "gx.MenuItemLabel:create has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.MenuItemFont:create(5):getString()", "5"},
        {"return gx.MenuItemFont:create({})",
         "error in function 'tolua_gx_MenuItemFont_create'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"local i = gx.MenuItemSprite:create(box(), box()) return tostring(i:getDisabledImage())", "nil"},
        {"local d = box() return rawequal(gx.MenuItemSprite:create(box(), box(), d):getDisabledImage(), d)", "true"},
        {"return gx.MenuItemSprite:create(box())",
         "gx.MenuItemSprite:create has wrong number of arguments: 1, was expecting 3\n"},
        {"return gx.MenuItemSprite:create(box(), 'x')",
         "error in function 'tolua_gx_MenuItemSprite_create'.\n     argument #3 is 'string'; 'gx.Node' expected.\n"},
        {"return gx.MenuItemLabel.create(box())",
         "error in function 'tolua_gx_MenuItemLabel_create'.\n     argument #1 is 'gx.Node'; 'gx.MenuItemLabel' "
         "expected.\n"},
    });

    // Items without a label or a normal image live through a tap's whole path.
    run("item = gx.MenuItemLabel:create(nil) other = gx.MenuItemSprite:create(nil, nil) "
        "for _, i in ipairs({item, other}) do i:registerScriptTapHandler(function(tag) note('tap', tag) end) "
        "i:selected() i:unselected() i:selected() i:activate() end");
    // Neither item was given a tag, so both handlers receive -1. Each item is activated once,
    // which gives one note per item, in the order of the list.
    EXPECT_EQ(calls(), "tap -1|tap -1");
}

TEST_F(LuaGxMenuManualTest, TogglesSelectTheirFirstItem)
{
    // a and b are globals so that the rows can check identity with rawequal against the items they
    // passed in.
    run("a = gx.MenuItem:new() b = gx.MenuItem:new()");
    // Nil arguments are skipped and take no index: create(nil, b, nil) yields a toggle whose index
    // 0 is b. With nothing but nil the toggle has no selected item, and each call on it must still
    // return.
    expectRows({
        {"t = gx.MenuItemToggle:create(a, b) return t:getSelectedIndex() .. ' ' .. "
         "tostring(rawequal(t:getSelectedItem(), a))",
         "0 true"},
        {"t = gx.MenuItemToggle:create(nil, b, nil) return t:getSelectedIndex() .. ' ' .. "
         "tostring(rawequal(t:getSelectedItem(), b))",
         "0 true"},
        // No item: nothing to select, and the toggle stays safe to use.
        {"t = gx.MenuItemToggle:create(nil) t:setEnabled(true) t:activate() t:selected() t:unselected() "
         "return tostring(t:getSelectedItem())",
         "nil"},
        {"return gx.MenuItemToggle:create()",
         "gx.MenuItemToggle:create has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.MenuItemToggle:create(a, 5)",
         "error in function 'tolua_gx_MenuItemToggle_create'.\n     argument #3 is 'number'; 'gx.MenuItem' "
         "expected.\n"},
    });
    // TearDown clears t but not these two.
    run("a, b = nil");
}

// ---- Section: menus

TEST_F(LuaGxMenuManualTest, MenusFromArgumentsAndLayoutFromCounts)
{
    run("a = gx.MenuItem:new() b = gx.MenuItem:new()");
    // The nil between a and b leaves no hole: the menu has two children and b is the second. In
    // the error rows the first item after the colon is argument #2, so the 5 in second place is
    // reported as #3.
    expectRows({
        {"return tolua.type(gx.Menu:create()) .. ' ' .. #gx.Menu:create():getChildren()", "gx.Menu 0"},
        {"local m = gx.Menu:create(a, nil, b) local c = m:getChildren() "
         "return #c .. ' ' .. tostring(rawequal(c[1], a) and rawequal(c[2], b))",
         "2 true"},
        {"return gx.Menu:create(gx.MenuItem:new(), 5)",
         "error in function 'tolua_gx_Menu_create'.\n\n     argument #3 is 'number'; 'gx.MenuItem' expected.\n"},
        {"return gx.Menu.create(a)",
         "error in function 'tolua_gx_Menu_create'.\n\n     argument #1 is 'gx.MenuItem'; 'gx.Menu' expected.\n"},
    });

    // Five items in columns of 2 and 3: a row of two above a row of three.
    run("m = gx.Menu:create() items = {} for i = 1, 5 do "
        "items[i] = gx.MenuItemSprite:create(box(20, 10), box()) m:addChild(items[i]) end "
        "m:alignItemsInColumns(2, 3) "
        "function ys() local t = {} for i = 1, 5 do t[i] = items[i]:getPositionY() end "
        "return table.concat(t, ' ') end");
    // Equal heights mean the same row. Items 1 and 2 fill the first row and 3 to 5 the second, so
    // 2 + 3 places all five. Y grows upwards, hence the first row has the larger value.
    EXPECT_EQ(outcome("local y = {} for i = 1, 5 do y[i] = items[i]:getPositionY() end "
                      "return y[1] == y[2] and y[3] == y[4] and y[4] == y[5] and y[1] > y[3]"),
              "true");
    // Counts that do not convert leave the layout alone (the conversion raises its assertion).
    EXPECT_EQ(outcome("local before = ys() local ok = pcall(m.alignItemsInColumns, m, 1, function() end) "
                      "return tostring(ok) .. ' ' .. tostring(ys() == before)"),
              "false true");
    // One count of 5 puts all five items into a single column, so the first and the last share
    // their X.
    EXPECT_EQ(outcome("m:alignItemsInRows(5) local y = {} for i = 1, 5 do y[i] = items[i]:getPositionX() end "
                      "return y[1] == y[5]"),
              "true");
    // The function name inside a text differs between entries and even between the checks of one
    // entry: alignItemsInRows appears bare, with a tolua_ prefix and with a lua_ prefix. Scripts
    // see these strings as they are, so no row can be derived from its neighbour.
    expectRows({
        {"return m:alignItemsInRows()",
         "'alignItemsInRows' has wrong number of arguments in tolua_gx_Menu_alignItemsInRows: 0, was expecting 1\n"},
        {"return m:alignItemsInColumns()",
         "'alignItemsInColumns' has wrong number of arguments in tolua_gx_Menu_alignItemsInColumns: 0, was expecting "
         "1\n"},
        {"return gx.Menu.alignItemsInRows(a, 1)",
         "error in function 'alignItemsInRows'.\n\n     argument #1 is 'gx.MenuItem'; 'gx.Menu' expected.\n"},
        {"return gx.Menu.alignItemsInColumns(a, 1)",
         "error in function 'tolua_gx_Menu_alignItemsInColumns'.\n\n     argument #1 is 'gx.MenuItem'; 'gx.Menu' "
         "expected.\n"},
        {"return gx.Menu.alignItemsInRows(nil, 1)", "invalid 'self' in function 'lua_gx_Menu_alignItemsInRows'\n"},
        {"return gx.Menu.alignItemsInColumns(nil, 1)",
         "invalid 'self' in function 'tolua_gx_Menu_alignItemsInColumns'\n"},
    });
    // The list and the helper go here with the items; m is left to TearDown.
    run("a, b, items, ys = nil");
}

} // namespace
} // namespace gx
