// Per-frame cost of 1,000 running nodes whose update is a Lua function (scheduleUpdateWithPriorityLua) beside the
// same nodes with a native update; and one touch through 100 one-by-one listeners whose began callbacks are Lua
// functions (registerScriptHandler) beside 100 native ones.

#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>


namespace {

// Both comparisons build a fresh Scripted environment, attach many receivers to it, and then time
// only the call that drives them all: one scheduler update for the nodes, one dispatched touch for
// the listeners. A bool picks Lua or native receivers, and the driving loop is the same for both.
// Setup and teardown run outside the timed loop but again for each run of a benchmark function, so
// the destructor has to leave the process-wide director, engine manager and pool fit for the next
// run.
constexpr int kNodes = 1000;
constexpr int kListeners = 100;

// The native side: an update doing as little as the Lua one.
class CountingNode : public gx::Node
{
public:
    // Adds up the time step, the same arithmetic as the script's onUpdate, so the difference
    // between the runs lies in reaching the callback.
    void update(float delta) override { total += delta; }
    float total = 0;
};

// The Lua engine as script engine, gx.Node and the touch listener class registered as generated code does, the
// core patches applied, and a running parent for the nodes.
struct Scripted
{
    Scripted()
    {
        gx::Director::getInstance();
        engine = gx::LuaEngine::getInstance();
        gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        // A null name stands for the global table; gx is then opened inside it, and each
        // tolua_beginmodule needs its own tolua_endmodule.
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "gx", 0);
        tolua_beginmodule(L, "gx");
        // Base classes are registered ahead of the classes that name them as base: Ref, then Node
        // and EventListener, then the touch listener.
        gx::registerLuaClass<gx::Ref>(L, "gx.Ref", "Ref", "");
        gx::registerLuaClass<gx::Node>(L, "gx.Node", "Node", "gx.Ref");
        gx::registerLuaClass<gx::EventListener>(L, "gx.EventListener", "EventListener", "gx.Ref");
        gx::registerLuaClass<gx::EventListenerTouchOneByOne>(L, "gx.EventListenerTouchOneByOne",
                                                             "EventListenerTouchOneByOne", "gx.EventListener");
        tolua_endmodule(L);
        tolua_endmodule(L);
        // Comes after the class registrations because it extends classes that must already exist
        // in the state.
        register_core_manual_extensions(L);
        // Despite its name, frames sums seconds: one pass over 1,000 nodes at 1/60 s adds about
        // 16.7 to it.
        stack->executeString("frames = 0 function onUpdate(dt) frames = frames + dt end "
                             "function onBegan(touch, event) return false end");
        parent = gx::Node::create();
        parent->retain();
        parent->onEnter();
    }
    ~Scripted()
    {
        // The parent is stopped, cleaned up and released while the script engine is still set,
        // since its children may hold Lua update handlers.
        parent->onExit();
        parent->cleanup();
        parent->release();
        gx::ScriptEngineManager::getInstance()->removeScriptEngine();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs a chunk with one object as the global "object".
    void runWith(gx::Ref* object, const char* type, const char* code)
    {
        // The global is overwritten by the next call, so a chunk must use the object at once and
        // not rely on the name later.
        stack->pushObject(object, type);
        lua_setglobal(L, "object");
        stack->executeString(code);
    }

    gx::LuaEngine* engine = nullptr;
    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::Node* parent = nullptr;
};

void frames(benchmark::State& state, bool lua)
{
    Scripted scripted;
    for (int i = 0; i < kNodes; ++i) {
        if (lua) {
            gx::Node* node = gx::Node::create();
            scripted.parent->addChild(node);
            scripted.runWith(node, "gx.Node", "object:scheduleUpdateWithPriorityLua(onUpdate, 0)");
        } else {
            // There is no create() for this class, so autorelease hands the reference from new to
            // the pool, as addChild takes care of the node from then on.
            auto* node = new CountingNode();
            node->autorelease();
            scripted.parent->addChild(node);
            node->scheduleUpdate();
        }
    }
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    for (auto _ : state)
        scheduler->update(1.0f / 60);
    // The reported time is for the whole frame: 200 us with 1,000 nodes means 0.2 us per node.
    state.counters["nodes"] = kNodes;
}

void BM_Frame_NativeUpdate_Baseline(benchmark::State& state)
{
    frames(state, false);
}
BENCHMARK(BM_Frame_NativeUpdate_Baseline)->Unit(benchmark::kMicrosecond);

void BM_Frame_LuaUpdate(benchmark::State& state)
{
    frames(state, true);
}
BENCHMARK(BM_Frame_LuaUpdate)->Unit(benchmark::kMicrosecond);

void touches(benchmark::State& state, bool lua)
{
    Scripted scripted;
    // A dispatcher of its own keeps other listeners out of the measurement. Being declared after
    // scripted, it is destroyed first, while the Lua engine is still there.
    gx::EventDispatcher dispatcher;
    dispatcher.setEnabled(true);
    for (int i = 0; i < kListeners; ++i) {
        auto* listener = gx::EventListenerTouchOneByOne::create();
        if (lua)
            scripted.runWith(listener, "gx.EventListenerTouchOneByOne", "object:registerScriptHandler(onBegan, 40)");
        else
            listener->onTouchBegan = [](gx::Touch*, gx::Event*) { return false; };
        // Priorities run from 1 to 100, so no two listeners share one and none gets 0.
        dispatcher.addEventListenerWithFixedPriority(listener, i + 1);
    }
    auto* finger = new gx::Touch();
    finger->setTouchInfo(1, 10, 20);
    gx::EventTouch event;
    event.setEventCode(gx::EventTouch::EventCode::BEGAN);
    event.setTouches({finger});
    for (auto _ : state)
        dispatcher.dispatchEvent(&event);
    dispatcher.removeAllEventListeners();
    // Pays back the reference from new, once the last dispatch that uses the touch is over.
    finger->release();
    state.counters["listeners"] = kListeners;
}

void BM_Touch_NativeListeners_Baseline(benchmark::State& state)
{
    touches(state, false);
}
BENCHMARK(BM_Touch_NativeListeners_Baseline)->Unit(benchmark::kMicrosecond);

void BM_Touch_LuaListeners(benchmark::State& state)
{
    touches(state, true);
}
BENCHMARK(BM_Touch_LuaListeners)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
