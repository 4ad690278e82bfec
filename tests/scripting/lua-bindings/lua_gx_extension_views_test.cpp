// Control events and the extension scroll and table views from scripts: generated members, table views laid out by script data
// sources, delegate events, script handlers by event number, and what scripts answer checked before the view sees
// it.
#include "gx/extension/control.h"
#include "gx/extension/scroll_view.h"
#include "gx/extension/table_view.h"
#include "gx/extension/table_view_cell.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_extension_manual.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Table views are built by makeTable, which leaves a laid-out view in the Lua global t, while
// scroll views go into s. Tests then drive the same object from both sides: C++ fetches it with
// global and calls it directly, and scripts report back through outcome and expectRows. Handlers
// record into the Lua global seen, so assigning a new table to seen also redirects handlers that
// are already registered. Each retain made in a script needs one release, either in the test,
// which then sets the global to nil, or in TearDown.
class LuaGxExtensionViewsTest : public test::LuaBindingTest
{
protected:
    void TearDown() override
    {
        // Runs before the base teardown because it still needs the Lua state. The nil checks skip
        // views a test has already released, so none is released twice, and clearing both globals
        // lets the collector take their userdata.
        run("if t then t:release() end if s then s:release() end t = nil s = nil collectgarbage()");
        LuaBindingTest::TearDown();
    }

    // A table view made by the script's create over handlers 6 to 8 whose bodies are given.
    void makeTable(const std::string& size, const std::string& cell, const std::string& count)
    {
        // The three strings are spliced in as Lua function bodies, so each must be whole
        // statements; size and cell may use view and index, count only view. The explicit retain
        // keeps the view alive once the autorelease pool is cleared. The closing reloadData means
        // the layout is done on return. The global t is simply overwritten, so a caller that loops
        // must release the previous table first.
        run("t = gx.TableView:create({width = 300, height = 200}) t:retain() "
            "t:registerScriptHandler(function(view, index) " + size + " end, 6) "
            "t:registerScriptHandler(function(view, index) " + cell + " end, 7) "
            "t:registerScriptHandler(function(view) " + count + " end, 8) t:reloadData()");
    }
};

TEST_F(LuaGxExtensionViewsTest, ScriptDataSourceLaysOutCells)
{
    // Three rows of 40 need 120 of the 200 high view, so every row is in sight and the container's
    // child count equals the answered count.
    makeTable("return 100, 40", "local c = view:dequeueCell() or gx.TableViewCell:create() return c", "return 3");
    auto* table = global<extension::TableView>("t");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 3);
    for (int i = 0; i < 3; ++i) {
        extension::TableViewCell* cell = table->cellAtIndex(i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->getIdx(), i);
    }
    // 3 cells times 40 gives 120; the width of 100 that the handler also returns plays no part in
    // this figure.
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 120.0f);
    // Index 2 is the last row. Index 3 is one past the end and must give nil to the script, not an
    // error.
    expectRows({
        {"return tolua.type(t:cellAtIndex(2)) .. ' ' .. t:cellAtIndex(2):getIdx()", "gx.TableViewCell 2"},
        {"return tostring(t:cellAtIndex(3))", "nil"},
    });
}

TEST_F(LuaGxExtensionViewsTest, ScriptAnswersAreCheckedBeforeTheTableSeesThem)
{
    struct Case
    {
        // size, cell and count are Lua bodies handed to makeTable in that order.
        const char* size;
        const char* cell;
        const char* count;
        int cells; // -1: cells of no height, placed as the table sees fit
        // Expected container height: the count as accepted times the cell height as accepted. A
        // refused cell still takes up its row, so two refused cells of 40 leave 80 with no
        // children.
        float height;
    };
    // The conversions expected here: 2.9 cells become 2 (2 * 40 = 80), the string '3' becomes 3
    // (120), and -1, 0/0 and 2^40 all become 0 rows. Sizes that are not finite, or a size handler
    // that raises an error, give a height of 0.
    const Case cases[] = {
        // One number is the width: the height is 0.
        {"return 100", "return gx.TableViewCell:create()", "return 2", -1, 0.0f},
        {"return 100, 40", "return gx.TableViewCell:create()", "return 2.9", 2, 80.0f},
        {"return 100, 40", "return gx.TableViewCell:create()", "return '3'", 3, 120.0f},
        // Not a cell: refused, never used as one.
        {"return 100, 40", "return gx.Sprite:create()", "return 2", 0, 80.0f},
        {"return 100, 40", "return {}", "return 2", 0, 80.0f},
        {"return 100, 40", "return nil", "return 2", 0, 80.0f},
        {"return 0/0, 1/0", "return gx.TableViewCell:create()", "return 1", 1, 0.0f},
        {"return 100, 40", "return gx.TableViewCell:create()", "return -1", 0, 0.0f},
        {"return 100, 40", "return gx.TableViewCell:create()", "return 0/0", 0, 0.0f},
        {"return 100, 40", "return gx.TableViewCell:create()", "return 2^40", 0, 0.0f},
        {"error('no size')", "return gx.TableViewCell:create()", "return 2", -1, 0.0f},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        makeTable(c.size, c.cell, c.count);
        auto* table = global<extension::TableView>("t");
        ASSERT_NE(table, nullptr);
        // Rows marked -1 are checked by height alone.
        if (c.cells >= 0) {
            EXPECT_EQ(table->getContainer()->getChildrenCount(), static_cast<size_t>(c.cells)) << c.cell << c.count;
        }
        EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, c.height) << c.size << c.count;
        // Pairs with the retain in makeTable before the next round overwrites t; setting nil keeps
        // TearDown from releasing it again.
        run("t:release() t = nil");
    }
}

TEST_F(LuaGxExtensionViewsTest, DelegateEventsFlowOnlyAfterSetDelegate)
{
    makeTable("return 100, 40", "return gx.TableViewCell:create()", "return 3");
    // Both handlers are registered while the table has no delegate, which shows that registering
    // alone does not attach one.
    run("seen = {} t:registerScriptHandler(function(view, cell) seen[#seen + 1] = 'touched ' .. cell:getIdx() end, 2) "
        "t:registerScriptHandler(function(view) seen[#seen + 1] = 'scroll ' .. tolua.type(view) end, 0)");
    auto* table = global<extension::TableView>("t");
    ASSERT_NE(table, nullptr);
    // The middle row is used so that the index in 'touched 1' can't be mistaken for a default of
    // 0.
    extension::TableViewCell* cell = table->cellAtIndex(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(table->getDelegate(), nullptr);
    run("t:setDelegate()");
    ASSERT_NE(table->getDelegate(), nullptr);
    // The touch is delivered by calling the delegate directly, with no touch events simulated,
    // whereas the scroll event below comes from the view itself when its offset changes.
    table->getDelegate()->cellTouched(table, cell);
    table->setContentOffset(Vec2(0.0f, -10.0f));
    EXPECT_EQ(outcome("return seen[1] .. ',' .. seen[2]"), "touched 1,scroll gx.TableView");
    // A second setDelegate keeps one adapter: the first goes, the view points at the new one.
    run("seen = {} t:setDelegate()");
    // The delegate is fetched again because the second setDelegate replaced the adapter; a pointer
    // kept from before would be stale.
    table->getDelegate()->cellTouched(table, cell);
    EXPECT_EQ(outcome("return table.concat(seen, ',')"), "touched 1");
    // Unregistering one number leaves the others.
    run("seen = {} t:unregisterScriptHandler(2)");
    table->getDelegate()->cellTouched(table, cell);
    table->setContentOffset(Vec2(0.0f, -20.0f));
    // The touch sent just before leaves no trace, while event 0, registered in the same call as
    // event 2, still arrives.
    EXPECT_EQ(outcome("return table.concat(seen, ',')"), "scroll gx.TableView");
}

TEST_F(LuaGxExtensionViewsTest, AReloadAskedForByAHandlerOfTheTablesOwnReloadIsRefused)
{
    // Issue 159: a will-recycle handler that reloads made every recycling reload again, each level fanning out over
    // the cells in sight, without end. Whichever handler of the reload asks, the inner reload is refused once logged.
    const struct
    {
        const char* what;
        int number;
        // Appended after the inner reload, so the handler must still answer as its number
        // requires: a size for 6, a cell for 7, a count for 8. Events 0 and 5 need no answer.
        const char* body;
    } cases[] = {
        {"will recycle", 5, ""},
        {"cell", 7, "return view:dequeueCell() or gx.TableViewCell:create()"},
        {"size", 6, "return 100, 40"},
        {"count", 8, "return 10"},
        {"scroll", 0, ""},
    };
    for (const auto& c : cases) {
        makeTable("return 100, 40", "return view:dequeueCell() or gx.TableViewCell:create()", "return 10");
        auto* table = global<extension::TableView>("t");
        ASSERT_NE(table, nullptr);
        // Ten rows of 40 make 400, twice the view's height, so not every row has to be built. The
        // number is read from an undisturbed reload and serves as the reference for the later
        // ones.
        const size_t inSight = table->getContainer()->getChildrenCount();
        ASSERT_GT(inSight, 1u) << c.what;
        // Opened afresh for each case, after the table is built, so the search below sees only
        // messages from this case's reloads.
        test::LogCapture log;
        // setDelegate is needed for the scroll case, whose event arrives through the delegate. The
        // flag again is a global, so the same registered handler can later be told to stop
        // reloading.
        run("n = 0 again = true t:setDelegate() t:registerScriptHandler(function(view) n = n + 1 "
            "if again then view:reloadData() end " + std::string(c.body) + " end, " + std::to_string(c.number) +
            ") t:reloadData()");
        // n > 0 proves the handler ran at all, without which the case would pass emptily; the
        // ceiling of 100 catches reloads that nest or repeat.
        EXPECT_EQ(outcome("return n > 0 and n <= 100"), "true") << c.what << ": " << outcome("return n");
        const std::string refusal = "gx.TableView: reloadData called from a handler the table's own reload calls";
        EXPECT_NE(log.text().find(refusal), std::string::npos) << c.what << ": " << log.text().substr(0, 400);
        // The first and last occurrence being at the same position means there is exactly one,
        // however many times the handler asked.
        EXPECT_EQ(log.text().find(refusal), log.text().rfind(refusal)) << c.what << ": logged once";
        EXPECT_EQ(table->getContainer()->getChildrenCount(), inSight) << c.what << ": the outer reload fills the view";

        // A reload at rest is no inner one.
        run("again = false t:reloadData()");
        EXPECT_EQ(table->getContainer()->getChildrenCount(), inSight) << c.what;
        // Still a single occurrence, so the reload from outside any handler added no second
        // refusal.
        EXPECT_EQ(log.text().find(refusal), log.text().rfind(refusal)) << c.what;
        // Gives back this round's retain before makeTable reuses t.
        run("t:release() t = nil");
    }
}

TEST_F(LuaGxExtensionViewsTest, ScrollViewDelegateCallsHandlersZeroAndOne)
{
    // The brackets around name make the argument visible in the result, not just the fact of the
    // call.
    run("s = gx.ScrollView:create({width = 100, height = 100}) s:retain() seen = {} "
        "s:registerScriptHandler(function(name) seen[#seen + 1] = 'scroll[' .. name .. ']' end, 0) "
        "s:registerScriptHandler(function(name) seen[#seen + 1] = 'zoom[' .. name .. ']' end, 1)");
    auto* view = global<extension::ScrollView>("s");
    ASSERT_NE(view, nullptr);
    // With no delegate set, moving the view must leave seen empty even though handler 0 is
    // registered.
    view->setContentOffset(Vec2(-5.0f, 0.0f));
    EXPECT_EQ(outcome("return #seen"), "0");
    run("s:setDelegate()");
    view->setContentOffset(Vec2(-6.0f, 0.0f));
    // The limits are set first so that 1.5 lies within 0.5 to 2 when the zoom is applied.
    run("s:setMinScale(0.5) s:setMaxScale(2) s:setZoomScale(1.5)");
    // Zooming moves the container too: zoom, then scroll.
    EXPECT_EQ(outcome("return table.concat(seen, ',')"), "scroll[],zoom[],scroll[]");
    // Only number 0 is dropped, and the offset change that follows raises no zoom, so nothing at
    // all should be recorded.
    run("seen = {} s:unregisterScriptHandler(0)");
    view->setContentOffset(Vec2(-7.0f, 0.0f));
    EXPECT_EQ(outcome("return #seen"), "0");
}

TEST_F(LuaGxExtensionViewsTest, ViewsHoldTheAdaptersTheyCallWhenTheUserObjectIsReplaced)
{
    // The adapters also live in the view's user object; a script replacing it must not free what the view calls.
    struct Case {
        const char* what;
        // Lua source run with the local v bound to the view under test, once for t and once for s.
        const char* replace;
    };
    const Case cases[] = {
        {"replaced", "v:setUserObject(gx.Node:create())"},
        // The table refuses a delegate over a foreign user object; the scroll view takes a new one.
        {"replaced, then the delegate set again", "v:setUserObject(gx.Node:create()) v:setDelegate()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeTable("return 100, 40", "return view:dequeueCell() or gx.TableViewCell:create()", "return 3");
        // The data source, the table's delegate and the scroll view's delegate are all in place
        // before the replacement, so each of them is put to the test.
        run("seen = {} t:registerScriptHandler(function() seen[#seen + 1] = 'table' end, 0) t:setDelegate() "
            "s = gx.ScrollView:create({width = 100, height = 100}) s:retain() s:setDelegate() "
            "s:registerScriptHandler(function() seen[#seen + 1] = 'scroll' end, 0)");
        // The collection drops script-side references to the old user object, so that they can't
        // keep the adapters alive by accident.
        for (const char* view : {"t", "s"})
            run(std::string("local v = ") + view + " " + c.replace + " collectgarbage()");
        // Objects held only by the autorelease pool go now. Without this, an adapter the view
        // failed to hold could survive long enough to let the test pass. The views themselves live
        // on through their explicit retains.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The reload goes through the data source and must build 3 cells; the two offset changes
        // go through the delegates and must each call their handler exactly once, in that order.
        expectRows({
            {"t:reloadData() return #t:getContainer():getChildren()", "3"},
            {"seen = {} t:setContentOffset({x = 0, y = -10}) s:setContentOffset({x = -5, y = 0}) "
             "return table.concat(seen, ',')",
             "table,scroll"},
        });
        // The adapters go with their views.
        run("t:release() s:release() t = nil s = nil collectgarbage()");
        // Empties the pool again so that anything autoreleased while the views were torn down is
        // freed within this round.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(LuaGxExtensionViewsTest, ForeignUserObjectsAndEventNumbersAreRefused)
{
    test::LogCapture log;
    makeTable("return 100, 40", "return gx.TableViewCell:create()", "return 3");
    auto* table = global<extension::TableView>("t");
    ASSERT_NE(table, nullptr);
    // Kept only to compare identity later: refused calls must leave this very object in place.
    Ref* dictionary = table->getUserObject();
    // The first row calls the base class's function with the table as self, going round the
    // table's own setDelegate. The second tries numbers 9, -21 and 100; the reload still giving 3
    // cells shows that the handlers for 6 to 8 were left alone.
    expectRows({
        // The scroll view's delegate would replace the adapters' dictionary the table still uses.
        {"gx.ScrollView.setDelegate(t) t:reloadData() return #t:getContainer():getChildren()", "3"},
        {"t:registerScriptHandler(function() return 1, 1 end, 9) t:registerScriptHandler(print, -21) "
         "t:unregisterScriptHandler(100) t:reloadData() return #t:getContainer():getChildren()",
         "3"},
    });
    EXPECT_EQ(table->getUserObject(), dictionary);
    EXPECT_NE(log.text().find("gx.TableView:registerScriptHandler: event number 9"), std::string::npos) << log.text();

    // A user object that is not the dictionary is never taken for it.
    table->setDataSource(nullptr);
    // Done after the data source is detached, so that a null data source at the end proves that
    // the script's setDataSource was refused.
    table->setUserObject(Node::create());
    // The reload also runs with neither delegate nor data source attached and has to return
    // normally.
    run("t:setDelegate() t:setDataSource() t:reloadData()");
    EXPECT_EQ(table->getDelegate(), nullptr);
    EXPECT_EQ(table->getDataSource(), nullptr);
    EXPECT_NE(log.text().find("gx.TableView:setDelegate: the table view's user object is not its adapters' "
                              "dictionary"),
              std::string::npos)
        << log.text();
}

TEST_F(LuaGxExtensionViewsTest, GeneratedMembersAndEntryTexts)
{
    // Neither view is given handlers, so t has no cells to offer: both cellAtIndex and dequeueCell
    // answer nil.
    run("s = gx.ScrollView:create() s:retain() t = gx.TableView:create({width = 10, height = 10}) t:retain()");
    // A row expects either the returned value or the text of the error raised. Spacing and
    // trailing newlines belong to those texts. Argument numbers count self, so in
    // gx.TableView:create({}, 5) the class is #1, the table #2 and the number 5 is #3.
    expectRows({
        {"local v = gx.ScrollView:create({width = 100}) return v:getViewSize().width .. ' ' .. v:getViewSize().height",
         "100 0"},
        {"local c = gx.TableViewCell:create() c:setIdx(2.9) local a = c:getIdx() c:reset() return a .. ' ' .. "
         "c:getIdx()",
         "2 -1"},
        {"return tostring(t:cellAtIndex(0)) .. ' ' .. tostring(t:dequeueCell())", "nil nil"},
        {"return gx.TableView:new():reloadData()",
         "invalid arguments in function 'lua_gx_extension_TableView_reloadData'"},
        {"return tostring(gx.TableView:new():cellAtIndex(0))", "nil"},
        {"return tostring(gx.ScrollView.isBounceable(t))", "true"},
        {"return s:setZoomScale(1.5, 2)",
         "gx.ScrollView:setZoomScale has wrong number of arguments: 2, was expecting 1 \n"},
        {"return gx.ScrollView:create(5)", "gx.ScrollView:create has wrong number of arguments: 1, was expecting 1"},
        {"return s:setDelegate(1)",
         "'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0\n"},
        {"return s:registerScriptHandler(print)",
         "gx.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 1, was expecting "
         "2\n"},
        {"return s:unregisterScriptHandler()",
         "gx.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was "
         "expecting 1\n"},
        {"return t:setDataSource(1)",
         "'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n"},
        {"return gx.TableView:create()",
         "'create' function of TableView wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.TableView:create({}, 5)",
         "error in function 'create'.\n     argument #3 is 'number'; 'gx.Node' expected.\n"},
        {"return t:unregisterScriptHandler()",
         "gx.TableView:unregisterScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"return gx.TableView.registerScriptHandler(s, print, 6)",
         "error in function 'tolua_gx_TableView_registerScriptHandler'.\n     argument #1 is 'gx.ScrollView'; "
         "'gx.TableView' expected.\n"},
        {"return gx.TableView.setDelegate(nil)", "invalid 'self' in function 'lua_gx_TableView_setDelegate'\n"},
    });
}

// Views made by new have no container: every member either works or refuses, none reads through null.
TEST_F(LuaGxExtensionViewsTest, MembersOfViewsFromNewNeverCrash)
{
    // C stores the member's name at index 1, its arguments from index 2, and their number in n.
    // Taking n from select('#') counts nil arguments, which the length operator could lose:
    // C('pause', nil) has n = 1 and unpacks indices 2 to 2, passing one nil. pcall turns a refusal
    // into a call that isn't counted, so sweep returns how many members worked.
    run("function C(name, ...) return {name, n = select('#', ...), ...} end calls = {"
        "C('setContainer', nil), C('setContentOffsetInDuration', {x = 1, y = 1}, 0.5), "
        "C('setZoomScaleInDuration', 2, 0.5),"
        "C('updateTweenAction', 1, 'zoomScale'), C('setMaxScale', 2), C('hasVisibleParents'), "
        "C('setSwallowTouches', true),"
        "C('getContainer'), C('setMinScale', 0.5), C('getZoomScale'), C('updateInset'), C('pause', nil), "
        "C('setDirection', 1),"
        "C('stopAnimatedContentOffset'), C('setContentOffset', {x = 1, y = 1}), C('setContentOffset', {x = 1, "
        "y = 1}, true),"
        "C('isDragging'), C('isTouchEnabled'), C('isBounceable'), C('setTouchEnabled', true), C('getContentOffset'),"
        "C('resume', nil), C('setClippingToBounds', false), C('setViewSize', {width = 5, height = 5}), "
        "C('getViewSize'),"
        "C('maxContainerOffset'), C('setBounceable', false), C('isTouchMoved'), C('isNodeVisible', gx.Node:create()),"
        "C('minContainerOffset'), C('getDirection'), C('setZoomScale', 2), C('setZoomScale', 2, true),"
        "C('isClippingToBounds'), C('setTouchEnabled', false) }"
        "tableCalls = {C('updateCellAtIndex', 0), C('setVerticalFillOrder', 1), C('_updateContentSize'),"
        "C('getVerticalFillOrder'), C('removeCellAtIndex', 0), C('scrollViewDidScroll', nil), C('reloadData'),"
        "C('scrollViewDidZoom', nil), C('insertCellAtIndex', 0), C('cellAtIndex', 0), C('dequeueCell'),"
        "C('setDelegate'), C('setDataSource'), C('registerScriptHandler', function() return 1 end, 8)}"
        "function sweep(view, list) local n = 0 for _, c in ipairs(list) do "
        "if pcall(view[c[1]], view, unpack(c, 2, c.n + 1)) then n = n + 1 end end return n end");
    // The exact number is left open; what matters is that the sweep finishes and that at least one
    // call succeeded.
    EXPECT_NE(outcome("return sweep(gx.ScrollView:new(), calls)"), "0");
    // Both lists run on the same table, so the table's own members meet whatever state the scroll
    // view calls left behind.
    EXPECT_NE(outcome("local t = gx.TableView:new() return sweep(t, calls) + sweep(t, tableCalls)"), "0");
    // A swept view must still accept initialisation. The expression gives the child count only if
    // initWithViewSize returns true; it is 0 although the sweep registered a count handler
    // answering 1, as the script does not reload after initialising.
    EXPECT_EQ(outcome("local t = gx.TableView:new() sweep(t, tableCalls) return t:initWithViewSize({width = 10, "
                      "height = 10}) and #t:getContainer():getChildren()"),
              "0");
}

// Until the controls' own descriptions join the module, the test registers the bare class the entries patch.
TEST_F(LuaGxExtensionViewsTest, ControlMaskGivesEachEventItsOwnHandler)
{
    // Each tolua_beginmodule needs its tolua_endmodule: the global table is opened first, then gx
    // inside it, and they close in reverse.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx");
    test::detail::registerIfAbsent<extension::Control>(L, "gx.Control", "Control", "gx.Layer");
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Comes after the class is registered, since it adds its entries to gx.Control.
    register_extension_manual(L);
    extension::Control* control = extension::Control::create();
    ASSERT_NE(control, nullptr);
    // Keeps the control alive independently of the pool and of Lua; matched by the release at the
    // end.
    control->retain();
    // Leaves the control's Lua value on top of the stack, and lua_setglobal then pops it into c.
    m_stack->pushObject(control, "gx.Control");
    lua_setglobal(L, "c");
    const auto send = [control](int mask) {
        control->sendActionsForControlEvents(static_cast<extension::Control::EventType>(mask));
    };

    // The mask 1 + 4 registers the function for two events, and each call receives its own event's
    // value, not the combined 5. Event 2 is outside the mask and stays silent.
    run("seen = {} c:registerControlEventHandler(function(sender, mask) seen[#seen + 1] = mask end, 1 + 4)");
    send(1);
    send(4);
    send(2);
    EXPECT_EQ(outcome("return table.concat(seen, ',')"), "1,4");
    // Only the lowest event goes; the other keeps calling the function.
    run("seen = {} c:unregisterControlEventHandler(1 + 4)");
    // Of mask 5 only event 1 has lost its handler, so this one is silent and 4 still gets through.
    send(1);
    send(4);
    EXPECT_EQ(outcome("return table.concat(seen, ',')"), "4");
    run("seen = {} c:registerControlEventHandler(function() seen[#seen + 1] = 'none' end, 512)");
    // Event 1 has no handler left from the steps above, so an empty seen shows that the mask 512
    // did not attach the new function to it.
    send(1);
    EXPECT_EQ(outcome("return #seen"), "0");
    expectRows({
        {"return c:registerControlEventHandler(print)",
         "gx.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting "
         "2\n"},
        {"return c:unregisterControlEventHandler()",
         "gx.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was "
         "expecting 1\n"},
        {"return c:registerControlEventHandler(print, 'x')",
         "error in function 'tolua_gx_Control_registerControlEventHandler'.\n     argument #3 is 'string'; 'number' "
         "expected.\n"},
    });
    // Drops the script's reference before the C++ side gives up its own.
    run("c = nil");
    control->release();
}

} // namespace
} // namespace gx
