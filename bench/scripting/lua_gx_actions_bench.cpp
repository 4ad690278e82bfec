// What scripts pay for actions, beside native baselines in the same run: gx.ScaleTo:create taking its first trial
// (three numbers) and its third (four numbers, after two trials of other counts) beside a hand-written entry that
// reads four numbers and pushes the action; creating, running and stopping 1,000 MoveBy a frame from a script
// beside the same in C++; gx.Sequence:init of a 1,000-action list, the longest a script may fold (list conversion,
// self-holding and depth checks, fold)
// beside Sequence::create of the same vector; and a pair given to initWithTwoActions (with its self-holding and
// depth checks) beside an unchecked hand-written entry; and 100 eases made from a script (with the depth check of
// their inner action) beside the same made in C++.

#include "bench/scripting/bench_lua_engine.h"
#include "gx/actions/action_ease.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/action_manager.h"
#include "gx/actions/property_actions.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kCreates = 100;
constexpr int kNodes = 1000;
constexpr int kListLength = 1000; // the longest list scripts may fold

// The baseline entry: four numbers in, the action out, no receiver test, no count, no trials.
int handWrittenScaleTo(lua_State* L)
{
    const auto number = [L](int index) { return static_cast<float>(lua_tonumber(L, index)); };
    gx::ScaleTo* action = gx::ScaleTo::create(number(1), number(2), number(3), number(4));
    gx::object_to_luaval<gx::ScaleTo>(L, "gx.ScaleTo", action);
    return 1;
}

// The baseline pair entry: receiver and two actions taken unchecked, no self-holding or depth check.
int handWrittenInitWithTwoActions(lua_State* L)
{
    const auto action = [L](int index) {
        return static_cast<gx::FiniteTimeAction*>(static_cast<gx::Ref*>(tolua_tousertype(L, index, nullptr)));
    };
    auto* sequence = static_cast<gx::Sequence*>(static_cast<gx::Ref*>(tolua_tousertype(L, 1, nullptr)));
    lua_pushboolean(L, sequence->initWithTwoActions(action(2), action(3)));
    return 1;
}

// The Lua engine with every module as the script engine, 1,000 running nodes (also in the script's `nodes`) and
// 1,000 retained actions (also in the script's `list`).
struct Scripted : gx::bench::BenchLuaEngine
{
    Scripted()
    {
        lua_register(L, "handWrittenScaleTo", handWrittenScaleTo);
        lua_register(L, "handWrittenInitWithTwoActions", handWrittenInitWithTwoActions);
        lua_newtable(L); // stack: nodes
        for (int i = 0; i < kNodes; ++i) {
            auto* node = gx::Node::create();
            node->retain();
            node->onEnter();
            nodes.push_back(node);
            stack->pushObject(node, "gx.Node"); // stack: nodes, node
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "nodes");
        lua_newtable(L); // stack: list
        for (int i = 0; i < kListLength; ++i) {
            auto* action = gx::MoveBy::create(0.001f, gx::Vec2(1.0f, 0.0f));
            action->retain();
            actions.pushBack(action);
            action->release();
            stack->pushObject(action, "gx.MoveBy"); // stack: list, action
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "list");
        stack->executeString(
            "function scaleFirst() for i = 1, 100 do gx.ScaleTo:create(1, 2, 3) end end "
            "function scaleThird() for i = 1, 100 do gx.ScaleTo:create(1, 2, 3, 4) end end "
            "function scaleHandWritten() for i = 1, 100 do handWrittenScaleTo(1, 2, 3, 4) end end "
            "function runMoves() for i = 1, #nodes do nodes[i]:runAction(gx.MoveBy:create(1, {x = 1, y = 0})) end end "
            "function stopMoves() for i = 1, #nodes do nodes[i]:stopAllActions() end end "
            "function initLong() local s = gx.Sequence:new() s:init(list) end "
            "pairSequence = gx.Sequence:new() pairSequence:retain() "
            "function pairs100() local a, b = list[1], list[2] "
            "for i = 1, 100 do pairSequence:initWithTwoActions(a, b) end end "
            "function pairsHandWritten() local a, b = list[1], list[2] "
            "for i = 1, 100 do handWrittenInitWithTwoActions(pairSequence, a, b) end end "
            "function eases100() local a = list[1] for i = 1, 100 do gx.EaseSineIn:create(a) end end");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~Scripted()
    {
        for (gx::Node* node : nodes) {
            node->onExit();
            node->release();
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::vector<gx::Node*> nodes;
    gx::Vector<gx::FiniteTimeAction*> actions;
};

Scripted& scripted()
{
    static Scripted s;
    return s;
}

void clearPool()
{
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void runCreates(benchmark::State& state, const char* function)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        s.call(function);
        clearPool();
    }
    state.SetItemsProcessed(state.iterations() * kCreates);
}

void BM_ScaleToCreate_FirstTrial(benchmark::State& state)
{
    runCreates(state, "scaleFirst");
}
BENCHMARK(BM_ScaleToCreate_FirstTrial);

void BM_ScaleToCreate_ThirdTrial(benchmark::State& state)
{
    runCreates(state, "scaleThird");
}
BENCHMARK(BM_ScaleToCreate_ThirdTrial);

void BM_ScaleToCreate_HandWrittenBaseline(benchmark::State& state)
{
    runCreates(state, "scaleHandWritten");
}
BENCHMARK(BM_ScaleToCreate_HandWrittenBaseline);

// One frame: 1,000 MoveBy created and run from the script, the manager's step, all stopped from the script.
void BM_MoveByFrame_Script(benchmark::State& state)
{
    Scripted& s = scripted();
    gx::ActionManager* manager = gx::Director::getInstance()->getActionManager();
    for (auto _ : state) {
        s.call("runMoves");
        manager->update(1.0f / 60.0f);
        s.call("stopMoves");
        clearPool();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_MoveByFrame_Script)->Unit(benchmark::kMicrosecond);

void BM_MoveByFrame_NativeBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    gx::ActionManager* manager = gx::Director::getInstance()->getActionManager();
    for (auto _ : state) {
        for (gx::Node* node : s.nodes)
            node->runAction(gx::MoveBy::create(1.0f, gx::Vec2(1.0f, 0.0f)));
        manager->update(1.0f / 60.0f);
        for (gx::Node* node : s.nodes)
            node->stopAllActions();
        clearPool();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_MoveByFrame_NativeBaseline)->Unit(benchmark::kMicrosecond);

void BM_SequenceOfAThousand_Script(benchmark::State& state)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        s.call("initLong");
        clearPool();
    }
    state.SetItemsProcessed(state.iterations() * kListLength);
}
BENCHMARK(BM_SequenceOfAThousand_Script)->Unit(benchmark::kMicrosecond);

void BM_SequenceOfAThousand_NativeBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gx::Sequence::create(s.actions));
        clearPool();
    }
    state.SetItemsProcessed(state.iterations() * kListLength);
}
BENCHMARK(BM_SequenceOfAThousand_NativeBaseline)->Unit(benchmark::kMicrosecond);

// A sequence re-initialised with two plain actions: the guarded entry beside the unchecked one.
void BM_InitWithTwoActions_Script(benchmark::State& state)
{
    runCreates(state, "pairs100");
}
BENCHMARK(BM_InitWithTwoActions_Script);

void BM_InitWithTwoActions_HandWrittenBaseline(benchmark::State& state)
{
    runCreates(state, "pairsHandWritten");
}
BENCHMARK(BM_InitWithTwoActions_HandWrittenBaseline);

// Creating, autoreleasing and pushing an ease beside creating and autoreleasing it.
void BM_EaseCreate_Script(benchmark::State& state)
{
    runCreates(state, "eases100");
}
BENCHMARK(BM_EaseCreate_Script);

void BM_EaseCreate_NativeBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    auto* inner = static_cast<gx::ActionInterval*>(s.actions.at(0));
    for (auto _ : state) {
        for (int i = 0; i < kCreates; ++i)
            benchmark::DoNotOptimize(gx::EaseSineIn::create(inner));
        clearPool();
    }
    state.SetItemsProcessed(state.iterations() * kCreates);
}
BENCHMARK(BM_EaseCreate_NativeBaseline);

} // namespace

BENCHMARK_MAIN();
