// Touches, events, listeners and the event dispatcher from scripts: points as they are updated, the dispatcher's
// switches and removals, listener kinds made by `new` and `init`, engine refusals and events of the wrong class.
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener.h"
#include "gx/director/director.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gx {
namespace {

// Drives events, listeners and dispatchers from Lua and checks what each snippet returns or which
// error text it raises. Callbacks registered by scripts call note(), which appends to the global
// list seen; drain() joins that list into one string and empties it, so a test can compare exactly
// who heard what and in which order. makeDispatcher prepares a separate dispatcher d with one
// custom and one keyboard listener, and releaseDispatcher must follow when the test is done with
// it. Snippets share one Lua state and often build on the row before, so their order matters.
struct Row
{
    const char* snippet;
    const char* expected;
};

class LuaGxEventsTest : public test::LuaBindingTest
{
protected:
    // Installs the Lua helpers used by the snippets. pt rounds each coordinate with floor(v * 1000
    // + 0.5) / 1000, so 289.99997 reads as 290 and comparisons as text stay stable.
    void SetUp() override
    {
        // Has to come first, because the run() below executes in the Lua state that the base
        // fixture sets up.
        LuaBindingTest::SetUp();
        // Points to a thousandth: converted ones carry float noise.
        run("local function r(v) return math.floor(v * 1000 + 0.5) / 1000 end "
            "function pt(p) return r(p.x) .. ',' .. r(p.y) end "
            "seen = {} function note(s) seen[#seen + 1] = s end "
            "function drain() local s = table.concat(seen, ' ') seen = {} return s end");
    }

    void TearDown() override
    {
        // Clears the globals shared by the dispatcher tests while the Lua state can still run
        // code. Other globals, such as l, n or t, are cleared by the tests that set them.
        run("d = nil custom = nil keys = nil");
        LuaBindingTest::TearDown();
    }

    // Rows run in order in one Lua state, and several depend on what earlier rows did to d, t, m
    // or l. A failure names its snippet and does not stop the rest.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    // d: a dispatcher made by a script; custom ("x") and keys (pressed and released) filed on it; deliver() hands
    // it one custom and one key-press event and answers who heard what.
    void makeDispatcher()
    {
        // The script retains d so that it stays alive across separate snippets; releaseDispatcher
        // gives that reference back. Handler 38 hears key presses and 39 key releases, and
        // deliver() sends a press of key 6, so with everything switched on it answers "custom
        // pressed6". Nothing arrives until a test calls d:setEnabled(true), as a new dispatcher
        // starts switched off.
        run("d = gx.EventDispatcher:new() d:retain() "
            "custom = gx.EventListenerCustom:create('x', function() note('custom') end) "
            "keys = gx.EventListenerKeyboard:create() "
            "keys:registerScriptHandler(function(code) note('pressed' .. code) end, 38) "
            "keys:registerScriptHandler(function(code) note('released' .. code) end, 39) "
            "d:addEventListenerWithFixedPriority(custom, 1) d:addEventListenerWithFixedPriority(keys, 1) "
            "function deliver() d:dispatchCustomEvent('x') d:dispatchEvent(gx.EventKeyboard:new(6, true)) "
            "return drain() end");
    }

    // Balances the retain in makeDispatcher, or the one in a test that builds its own d. It must
    // be the last use of d in the test.
    void releaseDispatcher() { run("d:release()"); }
};

// ---- Section: touches and events

TEST_F(LuaGxEventsTest, TouchAndMousePointsFollowTheirUpdates)
{
    // Here t and m are globals that carry their state from row to row. The first update fixes the
    // start point at 10,20, and later updates move just the current and previous points, so the
    // start is still 10,20 after the third. Three arguments of a wrong type match no form and give
    // the odd-looking "3, was expecting 3".
    expectRows({
        {"t = gx.Touch:new() return t:getId() .. ' ' .. pt(t:getLocationInView()) .. ' ' .. pt(t:getDelta())",
         "0 0,0 0,0"},
        {"t:setTouchInfo(1, 10, 20) t:setTouchInfo(1, 15, 20) return pt(t:getStartLocationInView()) .. ' ' .. "
         "pt(t:getPreviousLocationInView()) .. ' ' .. pt(t:getLocationInView()) .. ' ' .. t:getCurrentForce() .. "
         "' ' .. t:getMaxForce()",
         "10,20 10,20 15,20 0 0"},
        {"t:setTouchInfo(2, 16, 21, 0.5, 2) return t:getId() .. ' ' .. t:getCurrentForce() .. ' ' .. "
         "t:getMaxForce() .. ' ' .. pt(t:getStartLocationInView())",
         "2 0.5 2 10,20"},
        {"return t:setTouchInfo(1, 2, 3, 4)",
         "gx.Touch:setTouchInfo has wrong number of arguments: 4, was expecting 3 \n"},
        {"return t:setTouchInfo(1, 2, 'y')",
         "gx.Touch:setTouchInfo has wrong number of arguments: 3, was expecting 3 \n"},
        {"return t:getID()", "attempt to call method 'getID' (a nil value)"},

        {"m = gx.EventMouse:new(1) return m:getMouseButton() .. ' ' .. m:getCursorX() .. m:getCursorY() .. "
         "m:getScrollX() .. m:getScrollY() .. ' ' .. pt(m:getLocationInView()) .. ' ' .. m:getType()",
         "-1 0000 0,0 3"},
        {"m:setCursorPosition(10, 20) m:setCursorPosition(30, 40) return pt(m:getLocationInView()) .. ' ' .. "
         "pt(m:getPreviousLocationInView()) .. ' ' .. pt(m:getStartLocationInView()) .. ' ' .. m:getCursorX() .. "
         "',' .. m:getCursorY()",
         "30,40 10,20 10,20 30,40"},
        {"m:setScrollData(1.5, -2) m:setMouseButton(2) return m:getScrollX() .. ' ' .. m:getScrollY() .. ' ' .. "
         "m:getMouseButton()",
         "1.5 -2 2"},
    });
    // TearDown does not know these two names, so they are cleared here.
    run("t = nil m = nil");
}

// A 480 × 320 screen; the director it ends takes the Lua engine with it, so it outlives the fixture's engine.
class LuaGxScreenPointsTest : public LuaGxEventsTest
{
protected:
    // The screen is made before the Lua engine and destroyed after it, so SetUp and TearDown
    // mirror each other. Swapping either pair would leave the fixture's engine in use after the
    // director had ended it.
    void SetUp() override
    {
        m_screen.emplace(480.0f, 320.0f);
        LuaGxEventsTest::SetUp();
    }
    void TearDown() override
    {
        LuaGxEventsTest::TearDown();
        m_screen.reset();
    }
    // Optional, so that construction and destruction happen at chosen points inside SetUp and
    // TearDown instead of with the fixture object.
    std::optional<test::ScreenDirector> m_screen;
};

TEST_F(LuaGxScreenPointsTest, ConvertedByTheDirector)
{
    // The conversions below depend on the director's 320-point screen height, so a valid screen is
    // required before any row runs.
    GX_REQUIRE_GL(m_screen->isValid());
    // View coordinates count y from the top and converted ones from the bottom: y becomes 320 - y.
    // The touch at 15,30 therefore reads 15,290 and the start at 10,20 reads 10,300. The delta is
    // taken between converted points, 290 - 300 = -10, so its sign is flipped against the view.
    expectRows({
        {"local t = gx.Touch:new() t:setTouchInfo(1, 10, 20) t:setTouchInfo(1, 15, 30) return pt(t:getLocation()) "
         ".. ' ' .. pt(t:getPreviousLocation()) .. ' ' .. pt(t:getStartLocation()) .. ' ' .. pt(t:getDelta())",
         "15,290 10,300 10,300 5,-10"},
        {"local m = gx.EventMouse:new(3) m:setCursorPosition(10, 20) m:setCursorPosition(30, 40) "
         "return pt(m:getLocation()) .. ' ' .. pt(m:getStartLocation()) .. ' ' .. pt(m:getDelta())",
         "30,280 10,300 20,-20"},
    });
}

TEST_F(LuaGxEventsTest, EventsMadeByScripts)
{
    // getType answers 0 for touch, 3 for mouse, 4 for focus and 6 for custom events. EventFocus
    // accepts nil for both of its objects but refuses a plain Node. The last row shows that
    // booleans are checked strictly: 1 does not pass as true.
    expectRows({
        {"local e = gx.Event:new(1) local s = e:getType() .. ' ' .. tostring(e:isStopped()) .. ' ' .. "
         "tostring(e:getCurrentTarget()) e:stopPropagation() return s .. ' ' .. tostring(e:isStopped())",
         "1 false nil true"},
        {"return gx.Event:new('one')", "invalid arguments in function 'lua_gx_Event_constructor'"},
        {"return gx.Event:new()", "gx.Event:Event has wrong number of arguments: 0, was expecting 1 \n"},
        {"local e = gx.EventTouch:new() local s = e:getType() .. ' ' .. e:getEventCode() e:setEventCode(3) "
         "return s .. ' ' .. e:getEventCode() .. ' ' .. tolua.type(e)",
         "0 0 3 gx.EventTouch"},
        {"local e = gx.EventCustom:new('x') return e:getEventName() .. ' ' .. e:getType()", "x 6"},
        {"return gx.EventCustom:new()",
         "gx.EventCustom:EventCustom has wrong number of arguments: 0, was expecting 1 \n"},
        {"local e = gx.EventFocus:new(nil, nil) return tolua.type(e) .. ' ' .. e:getType()", "gx.EventFocus 4"},
        {"return gx.EventFocus:new(gx.Node:create(), nil)",
         "invalid arguments in function 'lua_gx_EventFocus_constructor'"},
        {"return gx.EventKeyboard:new(6)",
         "gx.EventKeyboard:EventKeyboard has wrong number of arguments: 1, was expecting 2 \n"},
        // A number is not a boolean.
        {"return gx.EventKeyboard:new(6, 1)", "invalid arguments in function 'lua_gx_EventKeyboard_constructor'"},
    });
    // Two forms of three arguments, tried in order; no invalid-arguments text.
    const Row controller[] = {
        {"true", "0 true 2 nil"},
        {"7", "7 true 2 nil"},
        {"false", "0 false 2 nil"},
        {"'s'", "gx.EventController:EventController has wrong number of arguments: 3, was expecting 3 \n"},
    };
    // The third argument picks the constructor. A boolean sets the connection state and leaves the
    // key code at 0; a number sets the key code, and the event then reports itself as connected. A
    // string fits neither form, so the count text appears although three arguments were given.
    for (const Row& row : controller)
        EXPECT_EQ(outcome(std::string("local e = gx.EventController:new(2, nil, ") + row.snippet +
                          ") return e:getKeyCode() .. ' ' .. tostring(e:isConnected()) .. ' ' .. "
                          "e:getControllerEventType() .. ' ' .. tostring(e:getController())"),
                  row.expected)
            << row.snippet;
    // An object of the wrong class in the second place also fails both forms and ends in the same
    // count text. The setters work whichever form made the event.
    expectRows({
        {"return gx.EventController:new(2, nil)",
         "gx.EventController:EventController has wrong number of arguments: 2, was expecting 3 \n"},
        {"return gx.EventController:new(2, gx.Node:create(), true)",
         "gx.EventController:EventController has wrong number of arguments: 3, was expecting 3 \n"},
        {"local e = gx.EventController:new(1, nil, false) e:setKeyCode(9) e:setConnectStatus(true) "
         "return e:getKeyCode() .. ' ' .. tostring(e:isConnected())",
         "9 true"},
    });
}

// ---- Section: the dispatcher

TEST_F(LuaGxEventsTest, DispatcherSwitchesDecideWhatIsDelivered)
{
    // The rows below share this one dispatcher, so each has to begin from a known state; the loop
    // takes care of that.
    makeDispatcher();
    // One combination of switches, with the flags it should leave and the deliveries it should
    // allow.
    const struct
    {
        // Lua code run after the reset; empty means that the reset state itself is checked.
        const char* switches;
        // isEnabled and isInputEnabled, in that order, joined by a space.
        const char* state;
        // What deliver() answers: names in the order heard, or an empty string when nothing got
        // through.
        const char* delivered;
    } rows[] = {
        {"", "false false", ""},
        {"d:setEnabled(true)", "true true", "custom pressed6"},
        {"d:setEnabled(true) d:setInputEnabled(false)", "true false", "custom"},
        {"d:setEnabled(true) d:setInputEnabled(false) d:setEnabled(false)", "false false", ""},
        {"d:setInputEnabled(true)", "false true", ""},
        // A disabled listener stays filed but hears nothing.
        {"d:setEnabled(true) custom:setEnabled(false)", "true true", "pressed6"},
    };
    for (const auto& row : rows) {
        // setEnabled also sets the input switch, as the first two rows show, so this reset turns
        // both off. For the same reason setInputEnabled(false) has to come after setEnabled(true)
        // to have an effect. With input off, key events are held back while custom events still
        // pass.
        run(std::string("d:setEnabled(false) custom:setEnabled(true) ") + row.switches);
        EXPECT_EQ(outcome("return tostring(d:isEnabled()) .. ' ' .. tostring(d:isInputEnabled())"), row.state)
            << row.switches;
        // Delivery is checked in addition to the flags, because a switch could report the right
        // value and still not affect dispatching. Draining also empties seen before the next row.
        EXPECT_EQ(outcome("return deliver()"), row.delivered) << row.switches;
    }
    // The last row left custom disabled. Switching it back on makes it available again without
    // filing it anew.
    EXPECT_EQ(outcome("custom:setEnabled(true) return tostring(custom:isEnabled()) .. ' ' .. "
                      "tostring(custom:checkAvailable())"),
              "true true");
    releaseDispatcher();
}

TEST_F(LuaGxEventsTest, RemovalsPrioritiesAndRefiling)
{
    makeDispatcher();
    // A new dispatcher delivers nothing until enabled, and without this every row that expects an
    // empty string would pass for the wrong reason.
    run("d:setEnabled(true)");
    // The numbers given to removeEventListenersForType are listener types, not event types: 3
    // silences the keyboard listener, though a mouse event answers 3 from getType, and 6 leaves
    // the custom listener alone. Lower priorities hear first. With a at 1 and b at 2 the first
    // dispatch gives "a b"; moving b to -1 gives "b a"; removing a leaves "b". Removing nil is
    // accepted and returns the dispatcher.
    expectRows({
        {"d:removeEventListenersForType(6) return deliver()", "custom pressed6"},
        {"d:removeEventListenersForType(3) return deliver()", "custom"},
        {"d:removeCustomEventListeners('x') return deliver()", ""},
        // Adding a listed listener again refiles it: one entry, one reference.
        {"local l = gx.EventListenerCustom:create('x', function() note('once') end) "
         "d:addEventListenerWithFixedPriority(l, 1) local count = l:getReferenceCount() "
         "d:addEventListenerWithFixedPriority(l, 2) "
         "return tostring(count == l:getReferenceCount()) .. ' ' .. deliver()",
         "true once"},
        {"d:removeAllEventListeners() return deliver()", ""},
        {"local a = gx.EventListenerCustom:create('y', function() note('a') end) "
         "local b = gx.EventListenerCustom:create('y', function() note('b') end) "
         "d:addEventListenerWithFixedPriority(a, 1) d:addEventListenerWithFixedPriority(b, 2) "
         "d:dispatchCustomEvent('y') d:setPriority(b, -1) d:dispatchCustomEvent('y') "
         "d:removeEventListener(a) d:dispatchCustomEvent('y') "
         "return drain() .. ' ' .. tostring(rawequal(d:removeEventListener(nil), d))",
         "a b b a b true"},
        // A listener made by new has no ID until init: filed as it is, no key reaches it.
        {"l = gx.EventListenerKeyboard:new() l:registerScriptHandler(function(code) note('made ' .. code) end, 39) "
         "d:addEventListenerWithFixedPriority(l, 1) d:dispatchEvent(gx.EventKeyboard:new(7, nil)) return drain()",
         ""},
        // A held listener keeps its ID and node: init waits until the dispatcher lets it go (its after-draw cleanup).
        {"return l:init()", "ASSERT FAILED ON LUA EXECUTE: EventListener::init: a dispatcher holds the listener"},
        {"d:removeEventListener(l) d:dispatchCustomEvent('director_after_draw') local ready = l:init() "
         "d:addEventListenerWithFixedPriority(l, 1) d:dispatchEvent(gx.EventKeyboard:new(7, nil)) "
         "return tostring(ready) .. ' ' .. drain()",
         "true made 7"},
    });
    // TearDown does not clear l, so the script's hold on this listener is dropped here.
    run("l = nil");

    // The three internal listener IDs survive removeAllEventListeners.
    run("for _, name in ipairs({'event_come_to_foreground', 'event_come_to_background', 'event_renderer_recreated', "
        "'x'}) do d:addEventListenerWithFixedPriority(gx.EventListenerCustom:create(name, function() note(name) end), "
        "1) end d:removeAllEventListeners()");
    // The listener for 'x' was filed in the same way as the other three, so its absence from the
    // answer shows that the removal did run and spared just the internal names.
    EXPECT_EQ(outcome("for _, name in ipairs({'event_come_to_foreground', 'event_come_to_background', "
                      "'event_renderer_recreated', 'x'}) do d:dispatchCustomEvent(name) end return drain()"),
              "event_come_to_foreground event_come_to_background event_renderer_recreated");
    releaseDispatcher();
}

TEST_F(LuaGxEventsTest, NodeBoundListenersPauseWithTheirNodes)
{
    // Both nodes must be given d before listeners are bound to them, as a node of another
    // dispatcher is refused. This deliver() replaces the one from makeDispatcher: it turns seen
    // into a set and answers two flags, n first and c second, so the test does not depend on which
    // node hears the event first.
    run("d = gx.EventDispatcher:new() d:retain() d:setEnabled(true) "
        "n = gx.Node:create() c = gx.Node:create() n:addChild(c) n:setEventDispatcher(d) c:setEventDispatcher(d) "
        "d:addEventListenerWithSceneGraphPriority(gx.EventListenerCustom:create('x', function() note('n') end), n) "
        "d:addEventListenerWithSceneGraphPriority(gx.EventListenerCustom:create('x', function() note('c') end), c) "
        "function deliver() d:dispatchCustomEvent('x') local s = {} for _, v in ipairs(seen) do s[v] = true end "
        "seen = {} return tostring(s.n ~= nil) .. ' ' .. tostring(s.c ~= nil) end");
    // Without the second argument, pausing or resuming touches the named node alone; with true it
    // includes the children. So after everything is resumed, pausing n leaves c hearing, which
    // gives "false true". Removing with true drops the listeners of both nodes, and resuming
    // afterwards does not bring them back.
    expectRows({
        {"return tostring(rawequal(n:getEventDispatcher(), d)) .. ' ' .. tolua.type(d)", "true gx.EventDispatcher"},
        // Listeners of nodes outside the running scene start paused.
        {"return deliver()", "false false"},
        {"d:resumeEventListenersForTarget(n, true) return deliver()", "true true"},
        {"d:pauseEventListenersForTarget(n) return deliver()", "false true"},
        {"d:pauseEventListenersForTarget(n, true) return deliver()", "false false"},
        {"d:resumeEventListenersForTarget(c) return deliver()", "false true"},
        {"d:removeEventListenersForTarget(n, true) d:resumeEventListenersForTarget(n, true) return deliver()",
         "false false"},
        // The current target is the listener's node during the call only.
        {"local e = gx.EventCustom:new('x') local during "
         "local l = gx.EventListenerCustom:create('x', function(heard) during = rawequal(heard, e) and "
         "rawequal(e:getCurrentTarget(), n) end) d:addEventListenerWithSceneGraphPriority(l, n) "
         "d:resumeEventListenersForTarget(n) d:dispatchEvent(e) d:removeEventListener(l) "
         "return tostring(during) .. ' ' .. tostring(e:getCurrentTarget())",
         "true nil"},
        {"return d:pauseEventListenersForTarget(n, true, 1)",
         "gx.EventDispatcher:pauseEventListenersForTarget has wrong number of arguments: 3, was expecting 1 \n"},
    });
    // These names are used by this test but not cleared in TearDown.
    run("n = nil c = nil");
    releaseDispatcher();
}

// A node made by a script hands out the director's dispatcher; what a script files there and dispatches is heard,
// and it leaves with the listener.
TEST_F(LuaGxEventsTest, TheDirectorsDispatcherThroughANode)
{
    EventDispatcher* director = Director::getInstance()->getEventDispatcher();
    // This dispatcher belongs to the director and not to the test, so its switch is remembered
    // here and put back at the end for whatever runs later.
    const bool wasEnabled = director->isEnabled();
    director->setEnabled(true);
    // The event is sent once by name and once as an object, so the listener's note appears twice.
    // After removal the listener hears nothing at once, yet hasEventListener still answers true,
    // because the entry stays in the list until the next update.
    expectRows({
        {"d = gx.Node:create():getEventDispatcher() "
         "custom = gx.EventListenerCustom:create('lua-director', function(e) note(e:getEventName()) end) "
         "d:addEventListenerWithFixedPriority(custom, 1) d:dispatchCustomEvent('lua-director') "
         "d:dispatchEvent(gx.EventCustom:new('lua-director')) "
         "return tolua.type(d) .. ' ' .. tostring(d:hasEventListener('lua-director')) .. ' ' .. drain()",
         "gx.EventDispatcher true lua-director lua-director"},
        {"d:removeEventListener(custom) d:dispatchCustomEvent('lua-director') "
         "return tostring(d:hasEventListener('lua-director')) .. ' [' .. drain() .. ']'",
         "true []"},
    });
    lua_getglobal(L, "d"); // stack: dispatcher
    // tolua hands back an untyped pointer, so it is read as Ref* first. The comparison then shows
    // that the script holds the director's own dispatcher and not a copy.
    EXPECT_EQ(static_cast<Ref*>(tolua_tousertype(L, -1, nullptr)), director);
    // Removes the value pushed by lua_getglobal, so the stack is level again.
    lua_pop(L, 1);
    // Removed listeners leave the lists at the end of a frame.
    director->updateListeners();
    // After the update the entry itself is gone, in contrast to the "true" seen just after the
    // removal above.
    EXPECT_FALSE(director->hasEventListener("lua-director"));
    // Restores the state saved at the start.
    director->setEnabled(wasEnabled);
}

// Nil objects, priority 0 and a node of another dispatcher are the engine's refusals; callback and user-data forms
// have no conversion. Each fails as a Lua error and leaves the dispatcher as it was.
TEST_F(LuaGxEventsTest, RefusalsRaiseLuaErrors)
{
    // Supplies the baseline that is measured after every refusal: one custom and one keyboard
    // listener, both heard.
    makeDispatcher();
    // spare listens to 'x' but is never successfully filed. If a refused call filed it after all,
    // deliver() would also answer "spare".
    run("d:setEnabled(true) spare = gx.EventListenerCustom:create('x', function() note('spare') end)");
    // Shared start of the engine's refusal texts, ending in "::" so that a method name can follow.
    // The row about a listener held by another dispatcher has no method name in its text, so it
    // cuts the last two characters off and goes on with a single colon.
    const std::string asserted = "ASSERT FAILED ON LUA EXECUTE: EventDispatcher::";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"d:addEventListenerWithFixedPriority(nil, 1)",
         asserted + "addEventListenerWithFixedPriority: listener must not be null"},
        {"d:addEventListenerWithFixedPriority(spare, 0)",
         asserted + "addEventListenerWithFixedPriority: priority 0 is reserved for node-bound listeners"},
        {"d:addEventListenerWithSceneGraphPriority(spare, nil)",
         asserted + "addEventListenerWithSceneGraphPriority: listener and node must not be null"},
        {"d:addEventListenerWithSceneGraphPriority(nil, gx.Node:create())",
         asserted + "addEventListenerWithSceneGraphPriority: listener and node must not be null"},
        {"d:addEventListenerWithSceneGraphPriority(spare, gx.Node:create())",
         asserted + "addEventListenerWithSceneGraphPriority: the node belongs to another dispatcher"},
        {"d:dispatchEvent(nil)", asserted + "dispatchEvent: event must not be null"},
        {"d:pauseEventListenersForTarget(nil)", asserted + "pauseEventListenersForTarget: node must not be null"},
        {"d:resumeEventListenersForTarget(nil, true)",
         asserted + "resumeEventListenersForTarget: node must not be null"},
        {"d:removeEventListenersForTarget(nil)", asserted + "removeEventListenersForTarget: node must not be null"},
        {"d:setPriority(custom, 0)", asserted + "setPriority: priority 0 is reserved for node-bound listeners"},
        {"gx.EventDispatcher:new():addEventListenerWithFixedPriority(custom, 1)",
         asserted.substr(0, asserted.size() - 2) + ": the listener is held by another dispatcher"},
        {"d:dispatchCustomEvent('x', 1)", "invalid arguments in function 'lua_gx_EventDispatcher_dispatchCustomEvent'"},
        {"d:dispatchCustomEvent()",
         "gx.EventDispatcher:dispatchCustomEvent has wrong number of arguments: 0, was expecting 1 \n"},
        {"d:addCustomEventListener('x', function() note('never') end)",
         "invalid arguments in function 'lua_gx_EventDispatcher_addCustomEventListener'"},
        {"d:addCustomEventListener('x')",
         "gx.EventDispatcher:addCustomEventListener has wrong number of arguments: 1, was expecting 2 \n"},
        {"gx.EventDispatcher:new(1)",
         "gx.EventDispatcher:EventDispatcher has wrong number of arguments: 1, was expecting 0 \n"},
        {"gx.EventListenerAcceleration:new():init(function() end)",
         "invalid arguments in function 'lua_gx_EventListenerAcceleration_init'"},
    };
    // Each row is a bare expression; "return " is put in front when it is run. The error is raised
    // before anything could be returned, so the message is what outcome() reports.
    for (const auto& [snippet, expected] : rows) {
        EXPECT_EQ(outcome("return " + snippet), expected) << snippet;
        // Run after each refusal, this shows that the failed call filed nothing, removed nothing,
        // changed no priority and left the dispatcher able to dispatch.
        EXPECT_EQ(outcome("return deliver()"), "custom pressed6") << snippet;
    }
    releaseDispatcher();
}

// A plain event of any type reaches no listener: touch and custom types are refused, the others find no listener
// of their class.
TEST_F(LuaGxEventsTest, PlainEventsReachNoListener)
{
    makeDispatcher();
    // Each listener gets a handler for every number from 40 to 51, so whichever callback the
    // engine might pick would leave a note with the class name and the number. An empty drain()
    // then really means that no handler ran.
    run("d:setEnabled(true) "
        "for _, kind in ipairs({'EventListenerTouchOneByOne', 'EventListenerTouchAllAtOnce', 'EventListenerMouse'}) "
        "do local l = gx[kind]:create() for type = 40, 51 do "
        "l:registerScriptHandler(function() note(kind .. type) end, type) end "
        "d:addEventListenerWithFixedPriority(l, 1) end "
        "d:addEventListenerWithFixedPriority(gx.EventListenerAcceleration:create(function() note('acc') end), 1)");
    // The left value is the type number given to gx.Event:new, the right one the outcome. 77 is
    // far outside the types used elsewhere here and is still taken without an error.
    const Row rows[] = {
        {"0", "ASSERT FAILED ON LUA EXECUTE: EventDispatcher::dispatchEvent: a touch-type event must be an EventTouch"},
        {"1", "true"},
        {"2", "true"},
        {"3", "true"},
        {"4", "true"},
        {"5", "true"},
        {"6",
         "ASSERT FAILED ON LUA EXECUTE: EventDispatcher::dispatchEvent: a custom-type event must be an EventCustom"},
        {"77", "true"},
    };
    for (const Row& row : rows) {
        // dispatchEvent returns the dispatcher itself, so "true" means that the event was
        // accepted, not that anyone heard it.
        EXPECT_EQ(outcome(std::string("return rawequal(d:dispatchEvent(gx.Event:new(") + row.snippet + ")), d)"),
                  row.expected)
            << row.snippet;
        // Checked after refused events as well, and the custom and keyboard listeners from
        // makeDispatcher are filed too, so they are covered by the same check.
        EXPECT_EQ(outcome("return drain()"), "") << row.snippet;
    }
    // The listeners are filed: events of their own class reach them.
    EXPECT_EQ(outcome("d:dispatchEvent(gx.EventMouse:new(1)) return drain()"), "EventListenerMouse48");
    releaseDispatcher();
}

// ---- Section: listeners

TEST_F(LuaGxEventsTest, ListenersMadeByNewTakeTheirKindFromInit)
{
    // One listener class with what init should give it; the ID and the type are read in C++, next
    // to the values seen from Lua.
    const struct
    {
        // Class name without the "gx." prefix, which is added when the snippets are built.
        const char* cls;
        // The ID is empty after new and takes this value in init. Events are matched to listeners
        // by this ID, so a listener filed before init hears nothing.
        const char* listenerID;
        EventListener::Type type;
        // Whether the dispatcher would file it as it is: the mouse kind needs no callback.
        const char* available;
    } rows[] = {
        {"EventListenerKeyboard", "__gx_keyboard", EventListener::Type::KEYBOARD, "false"},
        {"EventListenerMouse", "__gx_mouse", EventListener::Type::MOUSE, "true"},
        {"EventListenerFocus", "__gx_focus_event", EventListener::Type::FOCUS, "false"},
        {"EventListenerTouchOneByOne", "__gx_touch_one_by_one", EventListener::Type::TOUCH_ONE_BY_ONE, "false"},
        {"EventListenerTouchAllAtOnce", "__gx_touch_all_at_once", EventListener::Type::TOUCH_ALL_AT_ONCE, "false"},
    };
    for (const auto& row : rows) {
        const std::string cls = row.cls;
        // Reusing the global l replaces the listener of the previous pass, so the Lua and C++
        // checks of one pass look at the same object.
        run("l = gx." + cls + ":new()");
        // Availability is read before init on purpose: it depends on the callbacks a kind needs,
        // and none are set here.
        EXPECT_EQ(outcome("return tolua.type(l) .. ' ' .. tostring(l:checkAvailable())"),
                  "gx." + cls + " " + row.available);
        lua_getglobal(L, "l"); // stack: l
        // The pointer goes through Ref* before being narrowed to EventListener*, because a direct
        // cast from the untyped pointer would skip any adjustment between base and derived class.
        auto* listener = static_cast<EventListener*>(static_cast<Ref*>(tolua_tousertype(L, -1, nullptr)));
        lua_pop(L, 1);
        // Stops the test on null, as the following lines read through the pointer.
        ASSERT_NE(listener, nullptr) << cls;
        // Pairs with the check after init below: an ID already present here would mean that new
        // had done part of init's work.
        EXPECT_EQ(listener->getListenerID(), "") << cls;
        EXPECT_EQ(outcome("return l:init()"), "true") << cls;
        EXPECT_EQ(listener->getListenerID(), row.listenerID) << cls;
        EXPECT_EQ(listener->getType(), row.type) << cls;
    }
    // clone gives a separate object of the same class. The copy of a complete listener is
    // available, while the copy of one made by new is as unusable as its source. The acceleration
    // listener differs from the kinds above, since its init wants one argument.
    expectRows({
        {"local l = gx.EventListenerTouchOneByOne:new() local s = tostring(l:isSwallowTouches()) "
         "l:setSwallowTouches(true) return s .. ' ' .. tostring(l:isSwallowTouches())",
         "false true"},
        {"local l = gx.EventListenerCustom:create('x', function() end) local c = l:clone() "
         "return tolua.type(c) .. ' ' .. tostring(rawequal(c, l)) .. ' ' .. tostring(c:checkAvailable())",
         "gx.EventListenerCustom false true"},
        {"local c = gx.EventListenerCustom:new():clone() return tolua.type(c) .. ' ' .. tostring(c:checkAvailable())",
         "gx.EventListenerCustom false"},
        {"return gx.EventListenerAcceleration:new():init()",
         "gx.EventListenerAcceleration:init has wrong number of arguments: 0, was expecting 1 \n"},
    });
    // Drops the listener left over from the last pass, as TearDown does not clear l.
    run("l = nil");
}

} // namespace
} // namespace gx
