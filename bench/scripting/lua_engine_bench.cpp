// Script event dispatch with 10,000 registered objects: schedule ticks (kind 3, no registry lookup) and layer
// touches (kind 4, a lookup per event) through LuaEngine::sendEvent, the same touch dispatch over an ordered and
// a hash map, the bare lookups, and the direct executeFunctionByHandler call of each as the baseline.

#include "gx/events/touch.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using HandlerType = gx::ScriptHandlerMgr::HandlerType;
using Handlers = std::vector<std::pair<HandlerType, int>>;

constexpr int kObjects = 10000;
// A fixed count instead of one the library picks, so all rows do equal work: with 10,000 layers, a
// row that walks them visits each 100 times.
constexpr int kDispatches = 1000000;

// Adds nothing to Ref; the maps below use just the object's address as their key.
class BenchLayer : public gx::Ref
{
};

// An engine with 10,000 layers, each with a node handler and a touch handler of its own, visited in a fixed
// shuffled order. The same pairs also sit in an ordered and a hash map for the side-by-side runs.
struct Registered
{
    // Runs the script first, since refFunction needs the global onEvent to exist, and then fills
    // the registry and both maps with the same handler ids.
    Registered()
    {
        engine = gx::LuaEngine::getInstance();
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        // onEvent does next to nothing, so a row's time is mostly that of the dispatch; the value
        // it returns comes back through the call and is added to the loop's sum.
        stack->executeString("function __G__TRACKBACK__(message) return message end "
                             "count = 0 function onEvent(name, x, y) count = count + 1 return 1 end");
        gx::ScriptHandlerMgr* registry = gx::ScriptHandlerMgr::getInstance();
        for (int i = 0; i < kObjects; ++i) {
            // Each layer has its own heap allocation, so its address, used as a key from here on,
            // stays the same while the vector grows.
            layers.push_back(std::make_unique<BenchLayer>());
            void* object = layers.back().get();
            // Two references are taken to the same Lua function, one for each handler type.
            const int node = refFunction();
            const int touch = refFunction();
            registry->addObjectHandler(object, node, HandlerType::NODE);
            registry->addObjectHandler(object, touch, HandlerType::TOUCHES);
            // The node handler comes first, so a search for the touch handler compares two entries
            // before it returns.
            ordered[object] = {{HandlerType::NODE, node}, {HandlerType::TOUCHES, touch}};
            hashed[object] = ordered[object];
        }
        order.resize(kObjects);
        for (int i = 0; i < kObjects; ++i)
            order[i] = i;
        // Visiting the layers in creation order would favour the caches. The constant seed makes
        // the shuffle repeat from run to run, so all rows walk the same sequence.
        std::shuffle(order.begin(), order.end(), std::mt19937(42));
        touch.setTouchInfo(1, 100.0f, 200.0f);
    }
    // The handlers are taken out of the registry while the layers and the engine still exist; then
    // the engine goes, and the pool is emptied last.
    ~Registered()
    {
        for (auto& layer : layers)
            gx::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(layer.get());
        delete engine;
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Returns a new handler id for onEvent and leaves the stack at the height it had.
    int refFunction()
    {
        lua_getglobal(L, "onEvent");
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    }

    // Callers pass a counter that keeps growing, and the modulo wraps it round: i = 10,003 gives
    // the same layer as i = 3.
    BenchLayer* layerAt(size_t i) const { return layers[order[i % kObjects]].get(); }

    gx::LuaEngine* engine = nullptr;
    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    std::vector<std::unique_ptr<BenchLayer>> layers;
    std::vector<int> order;
    std::map<const void*, Handlers> ordered;
    std::unordered_map<const void*, Handlers> hashed;
    gx::Touch touch;
};

// The registry's lookup, over either map.
template <typename Map>
int lookUp(const Map& map, const void* object, HandlerType type)
{
    // Finds the object by address, then scans its short handler list. The result 0 means no
    // handler, whether the object is unknown or has none of that type.
    const auto found = map.find(object);
    if (found == map.end())
        return 0;
    for (const auto& pair : found->second) {
        if (pair.first == type)
            return pair.second;
    }
    return 0;
}

// ---- Kind 3: the record carries the handler id

void BM_Kind3_Baseline_ExecuteFunctionByHandler(benchmark::State& state)
{
    Registered fixture;
    const int handler = fixture.refFunction();
    // The results are summed and handed to DoNotOptimize after the loop, so the compiler cannot
    // drop them as unused.
    long sum = 0;
    for (auto _ : state) {
        // The count passed to the call has to match the number of values pushed, one here.
        fixture.stack->pushFloat(0.016f);
        sum += fixture.stack->executeFunctionByHandler(handler, 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Kind3_Baseline_ExecuteFunctionByHandler)->Iterations(kDispatches);

void BM_Kind3_SendEvent(benchmark::State& state)
{
    Registered fixture;
    // Built once, because each tick carries the same handler id. The event only points at this
    // record, so the record has to outlive the loop.
    gx::ScheduleEventData data{fixture.refFunction(), 0.016f, nullptr};
    gx::ScriptEvent event{gx::kScheduleEvent, &data};
    long sum = 0;
    for (auto _ : state)
        sum += fixture.engine->sendEvent(&event);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Kind3_SendEvent)->Iterations(kDispatches);

// ---- Kind 4: a registry lookup per event

void BM_Kind4_Baseline_ExecuteFunctionByHandler(benchmark::State& state)
{
    Registered fixture;
    // Resolved before timing starts and in layerAt's order, so the loop runs the same handlers in
    // the same sequence as the other touch rows but without a lookup.
    std::vector<int> handlers;
    for (int i = 0; i < kObjects; ++i)
        handlers.push_back(lookUp(fixture.hashed, fixture.layerAt(i), HandlerType::TOUCHES));
    gx::Director* director = gx::Director::getInstance();
    long sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        const gx::Vec2 location = director->convertToGL(fixture.touch.getLocationInView());
        // The push order is the parameter order of onEvent(name, x, y), and the 3 below counts
        // these values.
        fixture.stack->pushString("began");
        fixture.stack->pushFloat(location.x);
        fixture.stack->pushFloat(location.y);
        sum += fixture.stack->executeFunctionByHandler(handlers[i++ % kObjects], 3);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Kind4_Baseline_ExecuteFunctionByHandler)->Iterations(kDispatches);

void BM_Kind4_SendEvent(benchmark::State& state)
{
    Registered fixture;
    long sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        // Made per event because the layer changes each time; both records stay on the C++ stack
        // until sendEvent returns.
        gx::LayerTouchScriptData data{gx::kLayerTouchBegan, fixture.layerAt(i++), &fixture.touch, nullptr};
        gx::ScriptEvent event{gx::kTouchEvent, &data};
        sum += fixture.engine->sendEvent(&event);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Kind4_SendEvent)->Iterations(kDispatches);

// The touch dispatch's steps with the lookup over the chosen map.
template <typename Map>
void touchDispatchOver(benchmark::State& state, const Map Registered::*map)
{
    // The fixture is created only here, so the caller names the map by a pointer to member and
    // fixture.*map picks it out of this instance.
    Registered fixture;
    gx::Director* director = gx::Director::getInstance();
    long sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        // The one step that differs between the two map rows; the rest of the loop matches the
        // baseline.
        const int handler = lookUp(fixture.*map, fixture.layerAt(i++), HandlerType::TOUCHES);
        const gx::Vec2 location = director->convertToGL(fixture.touch.getLocationInView());
        fixture.stack->pushString("began");
        fixture.stack->pushFloat(location.x);
        fixture.stack->pushFloat(location.y);
        sum += fixture.stack->executeFunctionByHandler(handler, 3);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_Kind4_OrderedMap(benchmark::State& state)
{
    touchDispatchOver(state, &Registered::ordered);
}
BENCHMARK(BM_Kind4_OrderedMap)->Iterations(kDispatches);

void BM_Kind4_HashMap(benchmark::State& state)
{
    touchDispatchOver(state, &Registered::hashed);
}
BENCHMARK(BM_Kind4_HashMap)->Iterations(kDispatches);

// ---- The lookup alone

template <typename Map>
void lookUpIn(benchmark::State& state, const Map Registered::*map)
{
    // The loop never enters Lua: it adds up handler ids, so the time is that of layerAt and the
    // lookup.
    Registered fixture;
    long sum = 0;
    size_t i = 0;
    for (auto _ : state)
        sum += lookUp(fixture.*map, fixture.layerAt(i++), HandlerType::TOUCHES);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_LookUp_OrderedMap(benchmark::State& state)
{
    lookUpIn(state, &Registered::ordered);
}
BENCHMARK(BM_LookUp_OrderedMap)->Iterations(kDispatches);

void BM_LookUp_HashMap(benchmark::State& state)
{
    lookUpIn(state, &Registered::hashed);
}
BENCHMARK(BM_LookUp_HashMap)->Iterations(kDispatches);

} // namespace

BENCHMARK_MAIN();
