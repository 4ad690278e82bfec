// Faults of the scripting side kept fixed; run under AddressSanitizer too (tools/test).
#include "gx/events/event_touch.h"
#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/base/boxed_dictionary.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"
#include "gx/ui/text.h"
#include "gx/actions/action_manager.h"
#include "gx/base/scheduler.h"
#include "gx/scripting/lua/component_lua.h"
#include "gx/scripting/lua/lua_error_count.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/platform/application_notices.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/main_dispatch_queue.h"
#include "gx/renderer/renderer.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/pump_until.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"
#include "tests/support/test_font.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace gx {
namespace {

// The class table's own entries that a script table must never replace.
std::vector<const void*> classInternals(lua_State* L)
{
    std::vector<const void*> values;
    lua_getfield(L, LUA_REGISTRYINDEX, "gx.ComponentLua"); // stack: class
    for (const char* key : {"__index", "__newindex", "__gc", ".collector", "tolua_ubox"}) {
        lua_getfield(L, -1, key);
        values.push_back(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return values;
}

TEST(Regression, AComponentScriptCannotReplaceTheClassInternals)
{
    test::TempDir root;
    test::openGameFolder(root.path());
    test::LuaEngineScene scene;
    scene.start();
    lua_State* L = scene.L;
    root.write("hostile.lua", "return { __index = 1, __newindex = 2, __gc = 3, ['.collector'] = 4, tolua_ubox = 5,"
                              "  hello = function(self) return 'hello' end }");
    const std::vector<const void*> before = classInternals(L);

    ComponentLua* hostile = ComponentLua::create("hostile.lua");
    ASSERT_TRUE(hostile->isLoaded());
    EXPECT_EQ(classInternals(L), before);
    // The script's own functions still join the class, and every component still works as userdata.
    root.write("other.lua", "return {}");
    scene.pushAs("other", ComponentLua::create("other.lua"), "gx.ComponentLua");
    EXPECT_EQ(scene.outcome("return other:hello()"), "hello");
    scene.run("other = nil collectgarbage()");

    scene.finish();
    test::closeGameFolder();
}

TEST(Regression, AFixedPriorityLayerListenerGoesWithTheLayer)
{
    test::LuaEngineScene scene;
    scene.start();
    Layer* layer = Layer::create();
    scene.m_scene->addChild(layer);
    scene.pushAs("layer", layer, "gx.Layer");
    scene.run("layer:registerScriptTouchHandler(function(phase) note(phase) return true end, false, -10) "
              "layer:setTouchEnabled(true)");
    auto* state = dynamic_cast<__Dictionary*>(layer->getUserObject());
    ASSERT_NE(state, nullptr);
    auto* listener = dynamic_cast<EventListener*>(state->objectForKey("touchListenerOneByOne"));
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->getFixedPriority(), -10);
    listener->retain();

    // The layer dies; no node owns its fixed-priority listener.
    layer->removeFromParent();
    scene.run("layer = nil collectgarbage()");
    scene.m_pool->clear();
    EXPECT_FALSE(listener->isRegistered());

    auto* finger = new Touch();
    finger->setTouchInfo(1, 10, 20);
    EventTouch event;
    event.setTouches({finger});
    scene.m_dispatcher->dispatchEvent(&event);
    EXPECT_EQ(scene.calls(), "");
    finger->release();
    listener->release();
    scene.finish();
}

// A script's release or autorelease of a node the scene held freed it under its parent, and the next visit read
// it: scripts give back only the references they took, counted per object.
TEST(Regression, ScriptsReleaseOnlyTheReferencesTheyTook)
{
    test::LuaEngineScene scene;
    scene.start();
    Node* held = Node::create();
    scene.m_scene->addChild(held);
    scene.m_pool->clear();
    ASSERT_EQ(1u, held->getReferenceCount());
    scene.pushAs("n", held, "gx.Node");

    test::LogCapture log;
    EXPECT_EQ(scene.outcome("n:release()"), "invalid arguments in function 'lua_gx_Ref_release'");
    EXPECT_EQ(scene.outcome("n:autorelease()"), "invalid arguments in function 'lua_gx_Ref_autorelease'");
    EXPECT_NE(log.text().find("lua_gx_Ref_release: the receiver is refused (releasable)"), std::string::npos);
    EXPECT_EQ(1u, held->getReferenceCount());

    // What it retained it may give back, by release or autorelease, and no more.
    EXPECT_EQ(scene.outcome("n:retain() n:retain() n:release() return n:getReferenceCount()"), "2");
    EXPECT_EQ(scene.outcome("n:autorelease() return n:release()"),
              "invalid arguments in function 'lua_gx_Ref_release'");
    scene.m_pool->clear();
    EXPECT_EQ(1u, held->getReferenceCount());
    EXPECT_EQ(0u, held->getScriptReferenceCount());

    scene.m_director->setDirtyDraw();
    scene.m_director->drawScene();
    EXPECT_EQ(held->getParent(), scene.m_scene);
    scene.run("n = nil");
    scene.finish();
}

// A loop through the engine, as code that counts its handler calls in the global "calls".
struct LoopShape
{
    const char* shape;
    const char* code;
};

// Runs each loop as one outermost call: the script goes on after it, the loop made more than fewest and at most most
// calls, the refusal that cut it is logged once, and neither limit's refusal more than once.
void expectLoopsCutOnce(test::LuaEngineScene& scene, const std::vector<LoopShape>& loops, const std::string& refusal,
                        int fewest, int most)
{
    for (const LoopShape& loop : loops) {
        test::LogCapture log;
        scene.run(std::string("calls = 0 ") + loop.code + " finished = true");
        EXPECT_EQ(scene.outcome("return finished, calls > " + std::to_string(fewest) + " and calls <= " +
                                std::to_string(most)),
                  "true true")
            << loop.shape << ": " << scene.outcome("return calls");
        const std::string text = log.text();
        EXPECT_NE(text.find(refusal), std::string::npos) << loop.shape << ": " << text.substr(0, 400);
        for (const char* limit : {"too many nested calls", "too many calls from the engine"}) {
            EXPECT_EQ(text.find(limit), text.rfind(limit)) << loop.shape << ": " << limit << " reported once";
        }
        scene.run("finished = nil");
    }
}

// A script that calls itself back through the engine: each shape once ran the native stack out (SIGSEGV). The
// innermost call now fails as a Lua error naming the cause, every outer level returns, and scripts go on.
TEST(Regression, AScriptCallingItselfBackThroughTheEngineStopsAtTheNestingLimit)
{
    test::TempDir root;
    test::openGameFolder(root.path());
    root.write("itself.lua", "calls = calls + 1 gx.ComponentLua:create('itself.lua') return {}");
    test::LuaEngineScene scene;
    scene.start();
    scene.pushAs("scene", scene.m_scene, "gx.Scene");
    const std::vector<LoopShape> loops = {
        {"a custom listener dispatching its own event",
         "local dispatcher = gx.Director:getInstance():getEventDispatcher() "
         "local listener = gx.EventListenerCustom:create('again', function() "
         "  calls = calls + 1 dispatcher:dispatchCustomEvent('again') end) "
         "dispatcher:addEventListenerWithFixedPriority(listener, 1) "
         "dispatcher:dispatchCustomEvent('again') "
         "dispatcher:removeEventListener(listener)"},
        {"an enter handler adding a child with the same handler",
         "local function attach(node) "
         "  node:registerScriptHandler(function(event) "
         "    if event == 'enter' then calls = calls + 1 local child = gx.Node:create() attach(child) "
         "      node:addChild(child) end end) end "
         "local chain = gx.Node:create() attach(chain) scene:addChild(chain) chain:removeFromParent()"},
        {"a component script that makes a component of itself", "gx.ComponentLua:create('itself.lua')"},
        {"an enumerateChildren predicate that enumerates again",
         "local root, child = gx.Node:create(), gx.Node:create() child:setName('x') root:addChild(child) "
         "local function visit() calls = calls + 1 root:enumerateChildren('x', visit) return false end "
         "root:enumerateChildren('x', visit)"},
    };
    expectLoopsCutOnce(scene, loops, "too many nested calls from the engine into scripts", 100, 999);
    // Calls at rest are not limited by what came before.
    EXPECT_EQ(scene.outcome("return 'still running'"), "still running");
    scene.m_pool->clear();
    scene.finish();
    test::closeGameFolder();
}

// A handler that raises its own event more than once multiplies the calls at every level: under the nesting limit
// alone, two a level ran for ever, and every refused call at the bottom logged its own error (420,000 in 40 s). One
// outermost call now makes a bounded number of calls inside its nested calls: the first past it fails as a Lua error
// naming the loop, the rest (and any further refusal at the nesting limit) fail quietly, and scripts go on.
TEST(Regression, Issue159_HandlersRaisingTheirOwnEventsMoreThanOnceStopWithOneError)
{
    test::LuaEngineScene scene;
    scene.start();
    scene.pushAs("scene", scene.m_scene, "gx.Scene");
    const std::vector<LoopShape> loops = {
        {"a custom listener dispatching its own event twice",
         "local dispatcher = gx.Director:getInstance():getEventDispatcher() "
         "local listener = gx.EventListenerCustom:create('again', function() calls = calls + 1 "
         "  dispatcher:dispatchCustomEvent('again') dispatcher:dispatchCustomEvent('again') end) "
         "dispatcher:addEventListenerWithFixedPriority(listener, 1) "
         "dispatcher:dispatchCustomEvent('again') "
         "dispatcher:removeEventListener(listener)"},
        {"an enumerateChildren predicate that enumerates twice",
         "local root, child = gx.Node:create(), gx.Node:create() child:setName('x') root:addChild(child) "
         "local function visit() calls = calls + 1 root:enumerateChildren('x', visit) "
         "  root:enumerateChildren('x', visit) return false end "
         "root:enumerateChildren('x', visit)"},
        {"a list view's selection handler selecting twice",
         "local list = gxui.ListView:create() for i = 1, 3 do list:pushBackCustomItem(gxui.Widget:create()) end "
         "list:addEventListener(function() calls = calls + 1 list:setCurSelectedIndex(0) "
         "  list:setCurSelectedIndex(1) end) "
         "list:setCurSelectedIndex(2)"},
        {"a table view's cell handler updating the cells in sight",
         "local t = gx.TableView:create({width = 100, height = 100}) scene:addChild(t) "
         "t:registerScriptHandler(function() return 100, 40 end, 6) "
         "t:registerScriptHandler(function() return 10 end, 8) "
         "t:registerScriptHandler(function(view) calls = calls + 1 view:updateCellAtIndex(0) "
         "  view:updateCellAtIndex(1) return view:dequeueCell() or gx.TableViewCell:create() end, 7) "
         "t:reloadData() t:removeFromParent()"},
        {"a table view's size handler inserting a cell",
         "local t = gx.TableView:create({width = 100, height = 100}) scene:addChild(t) local count = 3 "
         "t:registerScriptHandler(function(view) calls = calls + 1 count = count + 1 view:insertCellAtIndex(0) "
         "  return 100, 40 end, 6) "
         "t:registerScriptHandler(function() return count end, 8) "
         "t:registerScriptHandler(function(view) return view:dequeueCell() or gx.TableViewCell:create() end, 7) "
         "t:reloadData() t:removeFromParent()"},
    };
    // Bounded work: whatever a loop's fan-out, its calls stay within the limit.
    expectLoopsCutOnce(scene, loops, "too many calls from the engine into scripts inside one call", 100, 65536);
    // The next outermost call starts with a fresh allowance.
    EXPECT_EQ(scene.outcome("local n = 0 local l = gx.EventListenerCustom:create('e', function() n = n + 1 end) "
                            "local d = gx.Director:getInstance():getEventDispatcher() "
                            "d:addEventListenerWithFixedPriority(l, 1) d:dispatchCustomEvent('e') "
                            "d:removeEventListener(l) return n"),
              "1");
    scene.m_pool->clear();
    scene.finish();
}

// Script failures were invisible: with no "__G__TRACKBACK__" nothing reported them. Each failure is now one
// "Lua error: " entry in the log, with the traceback of a run-time error; a script that defines the handler gets
// everything, compile errors too, and nothing is logged.
TEST(Regression, AFailingScriptIsLoggedUnlessItDefinesItsOwnHandler)
{
    test::TempDir root;
    test::openGameFolder(root.path());
    root.write("broken.lua", "local x = (");
    root.write("src/failing.lua", "local function inner() error('deep down') end\ninner()");
    LuaStack* stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    stack->retain();
    lua_State* L = stack->getLuaState();
    stack->addSearchPath("src");
    lua_pushcfunction(L, [](lua_State* state) { return luaL_error(state, "from a callback"); });
    const int callback = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);

    const struct
    {
        const char* what;
        std::function<void()> fail;
        std::vector<const char*> logged;
    } cases[] = {
        {"run-time error", [&] { stack->executeString("local t = nil\nreturn t.field"); },
         {"attempt to index local 't'", "stack traceback:"}},
        {"error object that is no text", [&] { stack->executeString("error({})"); },
         {"(error object is a table value)", "stack traceback:"}},
        {"chunk that does not compile", [&] { stack->executeString("return )"); }, {"[string \"return )\"]:1:"}},
        {"script file that does not compile", [&] { stack->executeScriptFile("broken.lua"); }, {"broken.lua:1:"}},
        {"required module that fails", [&] { stack->executeString("require 'failing'"); },
         {"src/failing.lua:1: deep down", "in function 'inner'", "in function 'require'"}},
        {"missing module", [&] { stack->executeString("require 'main'"); }, {"module 'main' not found"}},
        {"callback", [&] { stack->executeFunctionByHandler(callback, 0); }, {"from a callback"}},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        c.fail();
        const std::string text = log.text();
        EXPECT_EQ(text.rfind("Lua error: ", 0), 0u) << c.what << ": " << text;
        EXPECT_EQ(text.find("Lua error: ", 1), std::string::npos) << c.what << ": one entry";
        for (const char* part : c.logged)
            EXPECT_NE(text.find(part), std::string::npos) << c.what << " lacks " << part << ": " << text;
        EXPECT_TRUE(stack->lastCallFailed()) << c.what;
        EXPECT_NE(stack->lastError().find(c.logged.front()), std::string::npos) << c.what;
        EXPECT_EQ(stack->lastError().find("stack traceback:"), std::string::npos) << c.what;
        EXPECT_EQ(lua_gettop(L), 0) << c.what;
    }
    stack->executeString("return 1");
    EXPECT_FALSE(stack->lastCallFailed());
    EXPECT_EQ(stack->lastError(), "");

    // The script's own handler alone reports, compile errors included.
    stack->executeString("reported = {} function __G__TRACKBACK__(message) reported[#reported + 1] = message end");
    test::LogCapture log;
    for (const auto& c : cases)
        c.fail();
    EXPECT_EQ(log.text(), "");
    stack->executeString("count = #reported");
    lua_getglobal(L, "count");
    EXPECT_EQ(lua_tointeger(L, -1), static_cast<lua_Integer>(std::size(cases)));
    lua_pop(L, 1);

    // A handler that fails itself is no silent end either.
    stack->executeString("function __G__TRACKBACK__(message) error('handler broke') end");
    stack->executeString("error('first')");
    EXPECT_NE(log.text().find("Lua error: "), std::string::npos);
    // The message it failed to report is logged too.
    EXPECT_NE(log.text().find("first"), std::string::npos) << log.text();

    stack->removeScriptHandler(callback);
    stack->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    test::closeGameFolder();
}

// A snippet run in a game scene, and a text its outcome holds.
struct OutcomeRow
{
    const char* snippet;
    const char* expected;
};

void expectEachOutcomeHolds(std::initializer_list<OutcomeRow> rows)
{
    test::LuaEngineScene scene;
    scene.start();
    for (const OutcomeRow& row : rows)
        EXPECT_NE(scene.outcome(row.snippet).find(row.expected), std::string::npos)
            << row.snippet << "\n" << scene.outcome(row.snippet);
    scene.finish();
}

// A userdata given another class's metatable (debug.setmetatable, or tolua.cast to a class the object is not) was
// taken for that class: a texture used as a node, a node as a value. The entries now check the object's real class
// and refuse with the usual wrong-type error; the class events survive their upvalues being replaced.
TEST(Regression, Issue146_EntriesCheckTheRealClassOfAnObject)
{
    expectEachOutcomeHolds({
        {"local a = gx.DelayTime:create(1) debug.setmetatable(a, gx.Node) a:setPosition(1, 2)",
         "lua_gx_Node_setPosition"},
        {"local p = gxexp.AudioEngine:getDefaultProfile() debug.setmetatable(p, gx.Node) p:setPosition(1, 2)",
         "lua_gx_Node_setPosition"},
        {"local n = gx.Node:create() debug.setmetatable(n, gxexp.AudioProfile) return n.name",
         "argument #1 is 'gx.Node'; 'gxexp.AudioProfile' expected"},
        {"local n = gx.Node:create() debug.setmetatable(n, gx.Texture2D) return gx.Sprite:createWithTexture(n)",
         "gx.Sprite:createWithTexture has wrong number of arguments"},
        {"local n = gx.Node:create() debug.setmetatable(n, gx.Texture2D) return n:getPixelsWide()",
         "lua_gx_Texture2D_getPixelsWide"},
        {"return tostring(tolua.cast(gx.DelayTime:create(1), 'gx.Node'))", "nil"},
        {"return tostring(tolua.cast(gx.Node:create(), 'gxexp.AudioProfile'))", "nil"},
        {"local s = tolua.cast(gx.Sprite:create(), 'gx.Node') return tolua.type(s)", "gx.Sprite"},
        // The class events' own upvalues, replaced through debug.setupvalue, are no table to write into.
        {"debug.setupvalue(rawget(gx.Node, '__newindex'), 1, 5) local n = gx.Node:create() n.mine = 1 "
         "return n.mine",
         "1"},
        {"local f = rawget(gx.Sprite, '__index') for i = 1, 64 do local name, v = debug.getupvalue(f, i) "
         "if name == 'slow' then debug.setupvalue(v, 2, 5) end end local s = gx.Sprite:create() "
         "return s:getTag() .. ' ' .. tostring(s.unknownName)",
         "nil"},
        {"local n = gx.Node:create() n:setPosition(3, 4) return n:getPositionX()", "3"},
        // Issue 159: a refusal named the metatable's class as what it found ("argument #1 is 'gx.Label'; 'gx.Label'
        // expected"). It names the class the object really is, on every road a check reports by: generated
        // receivers, hand-written entries and arguments, value userdata and objects of a subclass.
        {"local node = gx.Node:create() debug.setmetatable(node, getmetatable(gx.Label:create())) "
         "node:setString('x')",
         "argument #1 is 'gx.Node'; 'gx.Label' expected"},
        {"local s = gx.Sprite:create() debug.setmetatable(s, gx.Label) s:setString('x')",
         "argument #1 is 'gx.Sprite'; 'gx.Label' expected"},
        {"local p = gxexp.AudioEngine:getDefaultProfile() debug.setmetatable(p, gx.Node) "
         "ScriptHandlerMgr:getInstance():registerScriptHandler(p, print, 0)",
         "argument #2 is 'gxexp.AudioProfile'; 'gx.Ref' expected"},
        {"local p = gxexp.AudioEngine:getDefaultProfile() debug.setmetatable(p, gx.Node) p:setPosition(1, 2)",
         "argument #1 is 'gxexp.AudioProfile'; 'gx.Node' expected"},
        {"local n = gx.Node:create() debug.setmetatable(n, sn.SkeletonAnimation) n:setAnimation(0, 'a', true)",
         "argument #1 is 'gx.Node'; 'sn.SkeletonAnimation' expected"},
        // What no push made keeps the name its metatable gives.
        {"gx.Node.setTag(gx.Node, 1)", "argument #1 is 'class gx.Node'; 'gx.Node' expected"},
    });
}

// Collectors were fields of the class tables: rawget(gx.XMLHttpRequest, ".collector")(sprite) freed a sprite the scene
// drew, and a __gc called by hand left a dangling userdata. Collectors are out of reach, Lua frees only what it owns,
// and a collected userdata holds nothing.
TEST(Regression, Issue146_ScriptsCannotRunACollectorOnWhatLuaDoesNotOwn)
{
    test::LuaEngineScene scene;
    scene.start();
    Sprite* drawn = Sprite::create();
    scene.m_scene->addChild(drawn);
    scene.m_pool->clear();
    scene.pushAs("drawn", drawn, "gx.Sprite");
    EXPECT_EQ(scene.outcome("return tostring(rawget(gx.XMLHttpRequest, '.collector'))"), "nil");
    EXPECT_EQ(scene.outcome("return tostring(rawget(gx.Sprite, '.collector'))"), "nil");
    scene.outcome("gx.XMLHttpRequest.__gc(drawn) getmetatable(drawn).__gc(drawn)");
    EXPECT_EQ(drawn->getReferenceCount(), 1u);
    EXPECT_EQ(scene.outcome("drawn:setPosition(5, 6) return drawn:getPositionX()"), "5");

    // A value a script made is freed once, by hand or not, and its userdata is cut off.
    EXPECT_NE(scene.outcome("local p = gxexp.AudioProfile:new() getmetatable(p).__gc(p) getmetatable(p).__gc(p) "
                            "return p.name")
                  .find("invalid"),
              std::string::npos);
    // A request made by a script gives back its one reference when collected, and only then.
    EXPECT_EQ(scene.outcome("local r = gx.XMLHttpRequest:new() r.__gc(r) r.__gc(r) collectgarbage() return 'ok'"),
              "ok");
    scene.run("drawn = nil collectgarbage()");
    scene.finish();
}

// tolua.takeownership made Lua delete singletons and objects other objects hold. Only what a script's constructor
// made may be Lua's again.
TEST(Regression, Issue146_TakeOwnershipRefusesWhatTheEngineOwns)
{
    test::LuaEngineScene scene;
    scene.start();
    for (const char* owned : {"gx.AsyncTaskPool:getInstance()", "gxs.ActionTimelineCache:getInstance()",
                              "gxexp.AudioEngine:getDefaultProfile()", "gx.Node:create()"}) {
        const std::string snippet = std::string("return tolua.takeownership(") + owned + ")";
        EXPECT_NE(scene.outcome(snippet).find("belongs to the engine"), std::string::npos)
            << owned << ": " << scene.outcome(snippet);
    }
    scene.run("collectgarbage() collectgarbage()");
    EXPECT_EQ(scene.outcome("return gx.AsyncTaskPool:getInstance() == gx.AsyncTaskPool:getInstance()"), "true");
    EXPECT_EQ(scene.outcome("local p = gxexp.AudioProfile:new() tolua.releaseownership(p) "
                            "return tolua.takeownership(p)"),
              "true");
    scene.finish();
}

// Capacities a script hands a container were committed whole: GXArray:createWithCapacity(2147483648) zero-filled
// 16 GB. Counts above 16,777,216 entries raise a Lua error.
TEST(Regression, Issue146_ContainerCapacitiesAreCapped)
{
    test::LuaEngineScene scene;
    scene.start();
    const struct
    {
        const char* snippet;
        const char* expected;
    } cases[] = {
        {"return GXArray:createWithCapacity(2147483648)", "invalid arguments"},
        {"return GXArray:createWithCapacity(16777217)", "invalid arguments"},
        {"return GXArray:createWithCapacity(16):capacity()", "16"},
        {"return gx.SpriteBatchNode:create('none.png', 2147483647)", "invalid arguments"},
        {"return gx.ParticleBatchNode:create('none.png', 2147483647)", "invalid arguments"},
        {"return gx.ParticleData:new():init(2147483647)", "invalid arguments"},
        {"local b = gx.SpriteBatchNode:new() return b:rebuildIndexInOrder(gx.Sprite:create(), 9223372036854775807)",
         "invalid arguments"},
    };
    for (const auto& c : cases)
        EXPECT_NE(scene.outcome(c.snippet).find(c.expected), std::string::npos)
            << c.snippet << "\n" << scene.outcome(c.snippet);
    scene.finish();
}

// Downloaded scripts could run a shell (os.execute, io.popen) and load native code (package.loadlib, the C
// searchers). None of it is in the client's state.
TEST(Regression, Issue146_ScriptsHaveNoShellAndNoNativeLoading)
{
    test::LuaEngineScene scene;
    scene.start();
    // Left: the preloaded modules, the engine's loader and the Lua file searcher.
    EXPECT_EQ(scene.outcome("return tostring(os.execute) .. tostring(io.popen) .. tostring(package.loadlib) .. "
                            "#package.loaders"),
              "nilnilnil3");
    EXPECT_EQ(scene.outcome("return type(os.time), type(io.open)"), "function function");
    scene.finish();
}

// Script numbers reached undefined conversions: an infinite system font size, a margin doubled past the int range.
TEST(Regression, Issue146_ScriptNumbersReachNoUndefinedConversion)
{
    test::LuaEngineScene scene;
    scene.start();
    EXPECT_EQ(scene.outcome("local l = gx.Label:create() l:setSystemFontSize(1/0) l:setSystemFontSize(0/0) "
                            "l:setString('x') return 'ok'"),
              "ok");
    EXPECT_EQ(scene.outcome("local b = gx.ControlButton:create() b:setMargins(2147483647, -2147483648) "
                            "b:setAdjustBackgroundImage(true) b:needsLayout() return 'ok'"),
              "ok");
    EXPECT_NE(scene.outcome("return gx.Downloader.new({countOfMaxProcessingTasks = -1})").find("from 0 to"),
              std::string::npos);
    EXPECT_NE(scene.outcome("return gx.Downloader.new({timeoutInSeconds = 1e300})").find("from 0 to"),
              std::string::npos);
    scene.finish();
}

// A label asking for a texture no device can hold is refused with a log line, and the script goes on.
TEST(Regression, Issue160_HugeLabelsFromScriptsAreRefusedWithALogLine)
{
    test::TempDir root;
    test::TestFont font;
    font.glyphs = {test::TestGlyph{'x', 0, 0, 20, 20, 64}};
    ASSERT_TRUE(font.writeTo(root.at("font.ttf")));
    test::openGameFolder(root.path());
    test::LuaEngineScene scene;
    scene.start();
    const struct
    {
        const char* create;
        const char* logged;
    } cases[] = {
        {"gx.Label:createWithSystemFont('x', '', 100000)",
         "font size 100000 makes glyphs beyond the largest text bitmap"},
        {"gx.Label:createWithTTF('x', 'font.ttf', 100000)", "font size 100000.00 of \"font.ttf\" is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        test::LogCapture log;
        // An empty label, without size.
        EXPECT_EQ(scene.outcome(std::string("local s = ") + c.create + ":getContentSize() "
                                "return s.width .. ' ' .. s.height"),
                  "0 0");
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_EQ(scene.outcome("return 'goes on'"), "goes on");
    }
    scene.finish();
    test::closeGameFolder();
}

// The engine's own uses of the Lua API ran outside any protected call: a finalizer the collector ran at one of their
// allocations, or a metamethod of the globals, raised there and the process stopped ("PANIC: unprotected error in call
// to Lua API", or, through Ref::~Ref, std::terminate). Each road below meets finalizers that raise, left waiting for
// the next step of the collector: the engine's work is done, the error reaches the next script call as its own
// (counted, logged), and nothing stops.
TEST(Regression, Issue164_AFinalizersErrorIsAScriptErrorWhereverTheEngineMeetsIt)
{
    test::TempDir root;
    test::openGameFolder(root.path());
    test::LuaEngineScene scene;
    scene.start();
    LuaStack* stack = scene.m_stack;
    scene.pushAs("scene", scene.m_scene, "gx.Scene");
    // Finalizers left from before go first; of four that raise, one ends a full cycle and three wait, and the
    // collector steps at the next allocation.
    const char* const kWaiting = "repeat until pcall(collectgarbage) "
                                 "for i = 1, 4 do getmetatable(newproxy(true)).__gc = function() "
                                 "error('finalizer raised') end end "
                                 "pcall(collectgarbage) collectgarbage('restart')";
    Node* node = nullptr;
    const auto runLua = [&scene](const char* code) { return [&scene, code] { scene.run(code); }; };
    const struct
    {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> road; // the engine's work, outside every script call
        const char* check;
        const char* expected;
        std::function<void()> cleanup;
    } roads[] = {
        {"a scheduled function the scheduler calls",
         runLua("ticks = 0 entry = d:getScheduler():scheduleScriptFunc(function() ticks = ticks + 1 end, 0, false)"),
         [&] {
             scene.m_director->getScheduler()->update(1.0f / 60);
             scene.m_director->getScheduler()->update(1.0f / 60);
         },
         "return ticks > 0", "true",
         runLua("d:getScheduler():unscheduleScriptEntry(entry)")},
        {"a node's enter handler, given the event's name",
         [&] {
             node = Node::create();
             scene.pushAs("n", node, "gx.Node");
             scene.run("first = false n:registerScriptHandler(function(event) first = first or event end)");
         },
         [&] { scene.m_scene->addChild(node); }, "return first", "enter", [&] { node->removeFromParent(); }},
        {"a custom listener, given its event",
         runLua("got = false d:getEventDispatcher():addEventListenerWithFixedPriority("
                "gx.EventListenerCustom:create('ping', function(event) got = event ~= nil end), 1)"),
         [&] { scene.m_dispatcher->dispatchCustomEvent("ping"); }, "return got", "true",
         runLua("d:getEventDispatcher():removeCustomEventListeners('ping')")},
        {"a CallFunc, given its target",
         runLua("called = false n = gx.Node:create() scene:addChild(n) "
                "n:runAction(gx.CallFunc:create(function(target) called = target ~= nil end))"),
         [&] { scene.m_director->getActionManager()->update(0); }, "return called", "true",
         runLua("n:removeFromParent()")},
        {"an object that dies outside every call, its userdata cut off",
         [&] {
             node = Node::create();
             node->retain();
             scene.pushAs("n", node, "gx.Node");
             scene.m_pool->clear();
         },
         [&] { node->release(); }, "return (pcall(n.getTag, n))", "false", [] {}},
        {"a chunk the engine runs, whose load steps the collector", [] {},
         [&] { stack->executeString("loaded = true"); }, "return loaded", "true", runLua("loaded = nil")},
        {"a global function the engine looks up, among globals that raise on unknown names",
         runLua("setmetatable(_G, {__index = function(_, k) error('undefined ' .. k) end})"),
         [&] { EXPECT_EQ(stack->executeGlobalFunction("missing"), 0); },
         "return tostring(rawget(_G, 'missing'))", "nil", [] {}},
    };
    scene.run("d = gx.Director:getInstance()");
    for (const auto& road : roads) {
        road.prepare();
        stack->executeString(kWaiting);
        ASSERT_FALSE(stack->lastCallFailed()) << road.what << ": " << stack->lastError();
        test::LogCapture log;
        const int before = luaErrorCount();
        road.road();
        // The first allocation of the next script call meets a finalizer waiting: its error is the call's.
        stack->executeString("local made = {} return 1");
        EXPECT_NE(stack->lastError().find("finalizer raised"), std::string::npos) << road.what;
        EXPECT_GT(luaErrorCount(), before) << road.what;
        EXPECT_NE(log.text().find("Lua error: "), std::string::npos) << road.what;
        EXPECT_EQ(lua_gettop(scene.L), 0) << road.what;
        // Through the stack: the fixture's own loads would meet the finalizers still waiting outside any call.
        stack->executeString("setmetatable(_G, nil) repeat until pcall(collectgarbage)");
        EXPECT_EQ(scene.outcome(road.check), road.expected) << road.what;
        road.cleanup();
        scene.run("n = nil");
    }
    scene.run("d = nil scene = nil");
    scene.m_pool->clear();
    scene.finish();
    test::closeGameFolder();
}

// A static entry called through an instance said "argument #1 is 'gxs.ActionTimelineCache';
// 'gxs.ActionTimelineCache' expected", which reads as a contradiction. The text names the mistake, on every road a
// static is checked by: generated entries, hand-written ones and chained checks.
TEST(Regression, Issue169_AStaticEntryCalledOnAnInstanceSaysToCallItOnTheClass)
{
    expectEachOutcomeHolds({
        {"gxs.ActionTimelineCache:getInstance():createAction('a.gsb')",
         "argument #1 is an instance of 'gxs.ActionTimelineCache'; call this static function on the class "
         "'gxs.ActionTimelineCache', not on an instance."},
        {"gx.Sprite:create():create()",
         "argument #1 is an instance of 'gx.Sprite'; call this static function on the class 'gx.Sprite', not on an "
         "instance."},
        {"ScriptHandlerMgr:getInstance():getInstance()",
         "argument #1 is an instance of 'ScriptHandlerMgr'; call this static function on the class "
         "'ScriptHandlerMgr', not on an instance."},
        {"GXString:create('a'):create('b')",
         "argument #1 is an instance of 'GXString'; call this static function on the class 'GXString', not on an "
         "instance."},
    });
}

// gx.utils:captureScreen refused a full path inside the writable folder, saying it "does not name a file under the
// writable folder": a share button building its path from getWritablePath() got false. The capture takes either form,
// a full path only inside the writable folder; one outside it is refused with that line and nothing is written.
TEST(Regression, Issue194_AScreenCaptureTakesAFullPathInsideTheWritableFolderOrANameUnderIt)
{
    test::ScreenDirector screen(16.0f, 8.0f);
    GX_REQUIRE_GL(screen.isValid());
    test::TempDir writable;
    test::TempDir outside;
    FileUtils* files = FileUtils::getInstance();
    const std::string savedWritablePath = files->getWritablePath();
    files->setWritablePath(writable.path());
    test::LuaEngineScene scene;
    scene.start();
    const struct
    {
        std::string file;  // a Lua expression
        std::string heard;
        bool logged;
    } cases[] = {
        {"gx.FileUtils:getInstance():getWritablePath() .. 'share.png'", "true " + writable.at("share.png"), false},
        {"'named.png'", "true " + writable.at("named.png"), false},
        {"'" + outside.at("escape.png") + "'", "false " + outside.at("escape.png"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::LogCapture log;
        scene.run("heard = nil gx.utils:captureScreen(function(ok, path) heard = tostring(ok) .. ' ' .. path end, " +
                  c.file + ")");
        test::Pump frames{[&screen] { screen.drawFrame(); }, std::chrono::minutes(10)};
        frames.maxRounds = 2000;
        EXPECT_TRUE(test::pumpUntil(frames, [&scene] { return scene.outcome("return heard ~= nil") == "true"; }));
        EXPECT_EQ(scene.outcome("return heard"), c.heard);
        EXPECT_EQ(c.logged, log.text().find("does not name a file under the writable folder") != std::string::npos)
            << log.text();
    }
    EXPECT_TRUE(files->isFileExist(writable.at("share.png")));
    EXPECT_TRUE(files->isFileExist(writable.at("named.png")));
    EXPECT_FALSE(files->isFileExist(outside.at("escape.png")));
    scene.run("heard = nil");
    scene.finish();
    files->setWritablePath(savedWritablePath);
}

// A script's render-texture save whose drawing was dropped while the application was inactive (a store's sheet over
// the game, past Renderer::kMostKeptTurns turns that drew) was written as nothing and told as written to the engine's
// callback. A script's save has no completion (the forms with one fail the count): its call answers true once the
// save is queued, and a dropped save writes no file and logs its full path.
TEST(Regression, Issue200_AScriptsSaveWhoseDrawingIsDroppedWritesNoFileAndSaysSo)
{
    test::ScreenDirector screen(16.0f, 8.0f);
    GX_REQUIRE_GL(screen.isValid());
    test::TempDir writable;
    FileUtils* files = FileUtils::getInstance();
    const std::string savedWritablePath = files->getWritablePath();
    files->setWritablePath(writable.path());
    test::LuaEngineScene scene;
    scene.start();
    scene.run("rt = gx.RenderTexture:create(8, 8) rt:retain()");
    const auto inTurnOfItsOwn = [&scene](const std::string& code) {
        MainDispatchQueue::async([&scene, code] { scene.run(code); });
        StandInControl::drainMainQueue();
    };

    for (const bool dropped : {true, false}) {
        SCOPED_TRACE(dropped ? "dropped" : "kept to the bound");
        const std::string name = dropped ? "dropped.png" : "kept.png";
        test::LogCapture log;
        ApplicationNotices::post(ApplicationNotices::Notice::WILL_RESIGN_ACTIVE);
        inTurnOfItsOwn("rt:clear(0, 1, 0, 1) queued = rt:saveToFile('" + name + "')");
        for (size_t i = 0; i + (dropped ? 0 : 1) < Renderer::kMostKeptTurns; ++i)
            inTurnOfItsOwn("rt:clear(0, 0, 1, 1)");
        ApplicationNotices::post(ApplicationNotices::Notice::DID_BECOME_ACTIVE);
        EXPECT_EQ(scene.outcome("return queued"), "true");
        EXPECT_EQ(!dropped, files->isFileExist(writable.at(name)));
        EXPECT_EQ(dropped, log.text().find("\"" + writable.at(name) + "\" is not written; its drawing was dropped") !=
                               std::string::npos)
            << log.text();
    }
    scene.run("rt:release() rt = nil queued = nil");
    scene.finish();
    files->setWritablePath(savedWritablePath);
}

// A script's label of 200 "W" at size 10 with an outline of 3,900 in a 512-point box took seconds at its first frame:
// every glyph was stroked whole, about 3,912 pixels a side. An outline is now bounded by the font size when it is set,
// with one log line naming the setter, on every road a script has (a label, a text widget, the older label's stroke,
// a TrueType configuration, a texture drawn from a font definition), and what each draws is what the same script
// with the bounded outline draws.
TEST(Regression, Issue206_AScriptsHugeOutlineIsBoundedWhenSetAndDrawsAsTheBoundedOne)
{
    test::ScreenDirector screen(64.0f, 64.0f);
    GX_REQUIRE_GL(screen.isValid());
    test::TempDir root;
    test::TestFont font;
    font.glyphs = {test::TestGlyph{'W', 0, 0, 60, 60, 64}};
    ASSERT_TRUE(font.writeTo(root.at("font.ttf")));
    test::openGameFolder(root.path());
    test::LuaEngineScene scene;
    scene.start();
    scene.run("black = {r = 0, g = 0, b = 0, a = 255} text = string.rep('W', 200) "
              "function show(node) node:setName('shown') "
              "gx.Director:getInstance():getRunningScene():addChild(node) end");
    const struct
    {
        const char* setter;
        // Makes the text with the outline given as `outline` and answers what the script sees of it.
        const char* script;
    } cases[] = {
        {"Label::enableOutline",
         "local l = gx.Label:createWithSystemFont(text, '', 10, {width = 512, height = 512}) "
         "l:enableOutline(black, outline) show(l) return l:getOutlineSize()"},
        {"Label::enableOutline",
         "local t = gxui.Text:create(text, '', 10) t:enableOutline(black, outline) "
         "t:enableShadow(black, {width = outline, height = -outline}, outline) show(t) return t:getOutlineSize()"},
        {"Label::enableOutline",
         "local l = gx.LabelTTF:create(text, '', 10) l:enableStroke({r = 0, g = 0, b = 0}, outline) show(l) "
         "return l:getContentSize().width"},
        {"Label::setTTFConfig",
         "local l = gx.Label:create() l:setTTFConfig({fontFilePath = 'font.ttf', fontSize = 10, "
         "outlineSize = outline}) l:setString(text) l:setWidth(512) show(l) "
         "local s = l:getContentSize() return l:getTTFConfig().outlineSize, s.width, s.height"},
        {"Texture2D::initWithString",
         "local t = gx.Texture2D:new() local drawn = t:initWithString(text, {fontName = '', fontSize = 10, "
         "fontDimensions = {width = 512, height = 512}, strokeEnabled = true, strokeSize = outline}) "
         "return drawn, t:getPixelsWide(), t:getPixelsHigh()"},
    };
    // The drawn node's system-font bitmap, as the label drawing it reports it.
    const auto drawnBitmap = [&screen]() {
        screen.drawFrame();
        Node* shown = Director::getInstance()->getRunningScene()->getChildByName("shown");
        if (!shown)
            return Size::ZERO;
        Label* label = dynamic_cast<Label*>(shown);
        if (auto* text = dynamic_cast<ui::Text*>(shown))
            label = static_cast<Label*>(text->getVirtualRenderer());
        else if (!label && !shown->getChildren().empty())
            label = dynamic_cast<Label*>(shown->getChildren().at(0));
        return label ? label->getSystemFontBitmapSize() : Size::ZERO;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string logged = std::string(c.setter) + ": an outline of 3900 is wider than 2 times the font "
                                                           "size 10: it is drawn 20 wide";
        std::string seen[2];
        Size bitmap[2];
        for (const int outline : {20, 3900}) {
            const bool huge = outline == 3900;
            test::LogCapture log;
            test::LargestAllocation largest;
            seen[huge] = scene.outcome("outline = " + std::to_string(outline) + " " + c.script);
            bitmap[huge] = drawnBitmap();
            const size_t at = log.text().find(logged);
            EXPECT_EQ(huge, at != std::string::npos) << log.text();
            EXPECT_EQ(at, log.text().rfind(logged)) << "one line";
            // Each stroked glyph was a block of about 15 MB.
            EXPECT_LE(largest.bytes(), size_t{4} << 20);
            scene.run("local shown = gx.Director:getInstance():getRunningScene():getChildByName('shown') "
                      "if shown then shown:removeFromParent() end");
        }
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_TRUE(bitmap[0].equals(bitmap[1]));
    }
    scene.finish();
    test::closeGameFolder();
}

// A plain object a script owns (not counted) was deleted by its finalizer at once: called by hand from the __index of
// the table gx.PolygonInfo:setRect converts, it freed the info the setter then wrote. A finalizer cuts the userdata off
// at once, so whatever the entry running on the object does next with it is a Lua error, and the delete waits for the
// end of the turn, so an entry still reading the object (a result being pushed) reads live memory.
TEST(Regression, Issue205_AnObjectLuaOwnsIsUnusableOnceItsFinalizerRanEvenInsideItsOwnEntry)
{
    test::TempDir root;
    root.write("p.properties", "name = plain\n");
    test::LuaEngineScene scene;
    scene.start();
    scene.run("folder = '" + root.path() + "/' "
              // freeing(o): a table whose first field read runs o's finalizer by hand; its fields read 2.
              "function freeing(o) return setmetatable({}, {__index = function() "
              "if o then getmetatable(o).__gc(o) o = nil end return 2 end}) end "
              // atNextAllocation(o): the next allocation of the running code (an entry pushing its result) runs a
              // whole collection, which finds a proxy dead; the proxy's finalizer runs o's by hand and notes it.
              // paced() puts the collector's pace back.
              "function atNextAllocation(o) "
              "  jit.off() pause, mul = collectgarbage('setpause', 0), collectgarbage('setstepmul', 0) "
              "  collectgarbage() "
              "  proxy = newproxy(true) getmetatable(proxy).__gc = function() order = order .. 'finalized ' "
              "    getmetatable(o).__gc(o) end "
              "  proxy = nil order = '' "
              "end "
              "function paced() collectgarbage('setpause', pause) collectgarbage('setstepmul', mul) jit.on() end");
    // How o's finalizer runs inside the entry: from a script the entry runs itself, or from the collector at the
    // first allocation of an entry that reads o (its calls then name the read, and the answer is what it read).
    enum class Road
    {
        Script,
        Collector,
    };
    const struct
    {
        const char* what;
        Road road;
        const char* makes; // o, an object Lua owns
        const char* calls; // an entry on o, during which o's finalizer runs
        const char* answer;
        const char* later; // a use of o afterwards
        const char* refused;
    } cases[] = {
        {"a generated method converting a table", Road::Script, "o = gx.PolygonInfo:new()",
         "return o:setRect(freeing(o))", "invalid 'cobj' in function 'lua_gx_PolygonInfo_setRect'",
         "return o:getArea()", "invalid 'cobj' in function 'lua_gx_PolygonInfo_getArea'"},
        {"a hand-written field setter", Road::Script, "o = gx.PolygonInfo:new()", "o.rect = freeing(o)",
         "invalid 'self' in function 'lua_gx_set_PolygonInfo_rect'\n", "return o.rect",
         "invalid 'self' in function 'lua_gx_get_PolygonInfo_rect'\n"},
        {"a field getter, after the object's own fields", Road::Script,
         "o = gx.PolygonInfo:new() tolua.setpeer(o, setmetatable({}, {__index = function() getmetatable(o).__gc(o) "
         "end}))",
         "return o.filename", "invalid 'self' in function 'lua_gx_get_PolygonInfo_filename'\n", "return o:getRect()",
         "invalid 'cobj' in function 'lua_gx_PolygonInfo_getRect'"},
        {"an object a hand-written entry made", Road::Script, "o = gx.AutoPolygon:generatePolygon('missing.png')",
         "return o:setRect(freeing(o))", "invalid 'cobj' in function 'lua_gx_PolygonInfo_setRect'",
         "o.filename = 'a'", "invalid 'self' in function 'lua_gx_set_PolygonInfo_filename'\n"},
        {"a generated getter pushing its result", Road::Collector,
         "o = gx.PolygonInfo:new() o:setFilename('traced.png')", "o:getFilename()", "traced.png finalized returned",
         "return o:getFilename()", "invalid 'cobj' in function 'lua_gx_PolygonInfo_getFilename'"},
        {"a property file a hand-written entry made", Road::Collector,
         "o = gx.Properties:createNonRefCounted(folder .. 'p.properties')", "o:getString('name')",
         "plain finalized returned", "return o:getString('name')",
         "invalid 'cobj' in function 'lua_gx_Properties_getString'"},
        // A field is looked up before its getter runs: the lookup's first allocation runs the finalizer.
        {"a sound profile's hand-written field", Road::Collector, "o = gxexp.AudioProfile:new() o.name = 'steps'",
         "o.name", "invalid 'self' in function 'lua_get_AudioProfile_name'\n", "return o.maxInstances",
         "invalid 'self' in function 'lua_get_AudioProfile_maxInstances'\n"},
        {"a loader a script made", Road::Collector, "o = gx.StudioLoader:new() o:setJsonPath('scenes/')",
         "o:getJsonPath()", "scenes/ finalized returned", "return o:getJsonPath()",
         "invalid 'cobj' in function 'lua_gx_studioloader_StudioLoader_getJsonPath'"},
        // A freed socket reads as an empty one that is closed, as the hand-written entries answer for it.
        {"a web socket", Road::Collector, "o = gx.WebSocket:create('ws://127.0.0.1:1/')", "o.url",
         " finalized returned", "return o:getReadyState()", "-1"},
        {"a request Lua holds a reference of (counted)", Road::Collector, "o = gx.XMLHttpRequest:new()",
         "o:getAllResponseHeaders()", " finalized returned", "return o.readyState",
         "invalid 'self' in function 'lua_get_XMLHttpRequest_readyState'\n"},
        {"a downloader its own entry's error handler frees", Road::Script,
         "o = gx.Downloader.new() o:setOnTaskError(function() getmetatable(o).__gc(o) end)",
         "return select('#', o:createDownloadDataTask(''))", "0", "return o:createDownloadDataTask('x')",
         "gx.Downloader: the downloader was already collected"},
    };
    for (const auto& c : cases) {
        scene.run(c.makes);
        const std::string calls =
            c.road == Road::Script
                ? std::string(c.calls)
                : "atNextAllocation(o) local got = " + std::string(c.calls) +
                      " paced() return got .. ' ' .. order .. 'returned'";
        EXPECT_EQ(scene.outcome(calls), c.answer) << c.what;
        EXPECT_EQ(scene.outcome(c.later), c.refused) << c.what;
        scene.run("o = nil collectgarbage() collectgarbage()");
    }
    scene.run("folder = nil freeing = nil atNextAllocation = nil paced = nil order = nil");
    scene.finish();
}

// A finalizer called by hand frees its object once, whether it runs again or on an object Lua does not own (a node
// the engine made, left as it is). The userdata it cut off stayed in tolua++'s cache: an object made later at the
// same address was handed to the script as that dead userdata, unusable, and never freed.
TEST(Regression, Issue205_AFinalizerCalledByHandLeavesLaterObjectsTheirOwnUserdata)
{
    test::LuaEngineScene scene;
    scene.start();
    EXPECT_EQ(scene.outcome("a = gx.PolygonInfo:new() getmetatable(a).__gc(a) getmetatable(a).__gc(a) "
                            "n = gx.Node:create() getmetatable(n).__gc(n) return n:getTag()"),
              "-1");
    EXPECT_EQ(scene.outcome("local unusable = 0 for i = 1, 64 do local b = gx.PolygonInfo:new() "
                            "if rawequal(a, b) or not pcall(b.getArea, b) then unusable = unusable + 1 end end "
                            "return unusable"),
              "0");
    scene.run("a = nil n = nil collectgarbage()");
    scene.finish();
}

} // namespace
} // namespace gx
