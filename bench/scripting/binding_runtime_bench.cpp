// Generated entries (gxb::run over their descriptions) beside hand-written lua_CFunctions doing the same work with
// the same checks and conversions, called the same way; with heap allocations per call. What registering the
// classes costs is in lua_module_register_bench.
// Raising the argument slots of a call from 8 to 15 (gxb::kMaxArgs) left every row within the run-to-run spread
// (fastest of three runs, 8 against 15 slots: setPosition(x, y) 43.1 / 42.8 ns, getPositionX 28.7 / 28.0 ns,
// getChildByTag 92.0 / 89.9 ns): unused slots are never touched; a call's frame grows from about 0.9 to 1.7 KB.
// Reading the receiver and object arguments again once the conversions ran (a conversion may run a finalizer) left
// the generated rows beside their hand-written ones (fastest of nine runs on a loaded machine, generated / hand, before
// and after): setPosition(x, y) 126 / 148 and 138 / 151 ns, setPosition(point) 190 / 195 and 197 / 193 ns,
// setEasingParams(4) 332 / 320 and 360 / 344 ns; entries without arguments read nothing again.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua-bindings/generated/lua_gxs_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxs_auto_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/studio/timeline/timeline_frame.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/counting_new.h"

namespace {

// ---- Hand-written references, kept only here.

int handSetPosition(lua_State* L)
{
    // The receiver sits at stack index 1 and the arguments follow it, so the count below is the
    // stack top less one: node:setPosition(3, 4) arrives with a top of 3 and gives argc 2.
    auto* self = gx::luaBindingSelf<gx::Node>(L, "gx.Node", "lua_gx_Node_setPosition");
    const int argc = lua_gettop(L) - 1;
    if (argc == 2) {
        double x = 0;
        double y = 0;
        // Both conversions must succeed before the node is touched. On failure nothing is raised
        // here: argc is still 2, so the one-argument branch is passed over as well and the call
        // ends in the count error at the bottom.
        if (gx::luaval_to_number(L, 2, &x, "gx.Node:setPosition") &&
            gx::luaval_to_number(L, 3, &y, "gx.Node:setPosition")) {
            self->setPosition(static_cast<float>(x), static_cast<float>(y));
            // Cutting the stack back to the receiver leaves it on top, so the one result is the
            // node itself and a script can chain calls on it.
            lua_settop(L, 1);
            return 1;
        }
    }
    if (argc == 1) {
        gx::Vec2 position;
        // The one-argument form takes a table such as {x = 3, y = 4}; both forms end in the same
        // result, the receiver.
        if (gx::luaval_to_vec2(L, 2, &position, "gx.Node:setPosition")) {
            self->setPosition(position);
            lua_settop(L, 1);
            return 1;
        }
    }
    return gx::luaArgCountError(L, gx::LuaArgCountText::SpaceNewline, "gx.Node:setPosition", argc, 1);
}

int handGetPositionX(lua_State* L)
{
    auto* self = gx::luaBindingSelf<gx::Node>(L, "gx.Node", "lua_gx_Node_getPositionX");
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        // Lua takes results from the top of the stack, so the receiver below the pushed number can
        // stay where it is.
        lua_pushnumber(L, self->getPositionX());
        return 1;
    }
    return gx::luaArgCountError(L, gx::LuaArgCountText::SpaceNewline, "gx.Node:getPositionX", argc, 0);
}

int handGetChildByTag(lua_State* L)
{
    auto* self = gx::luaBindingSelf<gx::Node>(L, "gx.Node", "lua_gx_Node_getChildByTag");
    const int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        int tag = 0;
        // With a single overload there is nothing further to try, so a failed conversion raises
        // its own invalid-arguments error instead of falling through to the count error as
        // handSetPosition does.
        if (!gx::luaval_to_int32(L, 2, &tag, "gx.Node:getChildByTag"))
            return gx::luaBindingError(L, gx::LuaErrorText::InvalidArguments, "lua_gx_Node_getChildByTag");
        // callEntry passes tag 57, which is among the scene's tags 0 to 99, so the row times a
        // lookup that finds a child and pushes it.
        gx::object_to_luaval<gx::Node>(L, "gx.Node", self->getChildByTag(tag));
        return 1;
    }
    return gx::luaArgCountError(L, gx::LuaArgCountText::SpaceNewline, "gx.Node:getChildByTag", argc, 1);
}

int handGetChildren(lua_State* L)
{
    auto* self = gx::luaBindingSelf<gx::Node>(L, "gx.Node", "lua_gx_Node_getChildren");
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        // One call converts the whole child list, 100 nodes in this scene, so the row's time is
        // that of a list and not of one object.
        gx::gxvector_to_luaval(L, self->getChildren());
        return 1;
    }
    return gx::luaArgCountError(L, gx::LuaArgCountText::SpaceNewline, "gx.Node:getChildren", argc, 0);
}

int handSetEasingParams(lua_State* L)
{
    auto* self = gx::luaBindingSelf<studio::timeline::Frame>(L, "gxs.Frame", "lua_gx_studio_Frame_setEasingParams");
    const int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        // Made anew on each call, so the heap buffer that receives the four floats is part of this
        // row's allocs/call.
        std::vector<float> params;
        if (!gx::luaval_to_std_vector_float(L, 2, &params, "gxs.Frame:setEasingParams"))
            return gx::luaBindingError(L, gx::LuaErrorText::InvalidArguments, "lua_gx_studio_Frame_setEasingParams");
        self->setEasingParams(params);
        lua_settop(L, 1);
        return 1;
    }
    return gx::luaArgCountError(L, gx::LuaArgCountText::SpaceNewline, "gxs.Frame:setEasingParams", argc, 1);
}

int handGetEasingParams(lua_State* L)
{
    auto* self = gx::luaBindingSelf<studio::timeline::Frame>(L, "gxs.Frame", "lua_gx_studio_Frame_getEasingParams");
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        gx::std_vector_float_to_luaval(L, self->getEasingParams());
        return 1;
    }
    return gx::luaArgCountError(L, gx::LuaArgCountText::SpaceNewline, "gxs.Frame:getEasingParams", argc, 0);
}

// A state with the gx module, a node with 100 children (tags 0 to 99) and the values the calls take.
struct Scene
{
    // Prepares all values up front and parks the Lua ones in the registry, so that a timed loop
    // only has to fetch them. The bindings are registered before any object is pushed under a
    // class name, and the children exist before the map of names is filled from them.
    Scene()
    {
        gx::Director::getInstance();
        stack = gx::LuaStack::create();
        // Held by this retain, as are the node and the frame below, so that the pool's clear() at
        // the end of the constructor does not take them away.
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        register_studio_bindings(L);
        node = gx::Node::create();
        node->retain();
        // The children get no retain of their own: the parent's hold on them is what carries them
        // past the clearing of the pool.
        for (int tag = 0; tag < 100; ++tag)
            node->addChild(gx::Node::create(), 0, tag);
        stack->pushObject(node, "gx.Node");
        // luaL_ref pops the pushed value and returns an integer key for it. The registry entry
        // also keeps the value from being collected while the loops clear the stack.
        self = luaL_ref(L, LUA_REGISTRYINDEX);
        // The chunk's returned table stays on top of the stack, where the luaL_ref after it picks
        // it up; the other tables below are stored the same way.
        luaL_dostring(L, "return {x = 3, y = 4}");
        point = luaL_ref(L, LUA_REGISTRYINDEX);
        frame = studio::timeline::VisibleFrame::create();
        frame->retain();
        // Gives the frame four values of its own, so the getter row has a list to return even
        // though no setter ran in its scene.
        frame->setEasingParams({0.1f, 0.2f, 0.3f, 0.4f});
        stack->pushObject(frame, "gxs.Frame");
        frameRef = luaL_ref(L, LUA_REGISTRYINDEX);
        luaL_dostring(L, "return {0.25, 0.1, 0.25, 1}");
        easing = luaL_ref(L, LUA_REGISTRYINDEX);
        // The names "node0" to "node99" lead to the very nodes in the child list, so the map and
        // list rows convert the same objects and differ in the container and its keys.
        for (int i = 0; i < 100; ++i)
            named.insert("node" + std::to_string(i), node->getChildByTag(i));
        luaL_dostring(L, "local t = {} for i = 1, 10 do t['key' .. i] = 'value' .. i end return t");
        pairs = luaL_ref(L, LUA_REGISTRYINDEX);
        // Gives up the pool's references before any timing starts; what is still needed is held by
        // the retains above, the parent node or the map.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Undoes the constructor's holds. The stack goes first, while the frame and the node are still
    // retained, so both are alive as the Lua side is taken down; the pool is emptied last to catch
    // whatever the releases left in it.
    ~Scene()
    {
        named.clear();
        stack->release();
        frame->release();
        node->release();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::Node* node = nullptr;
    // A registry key, not a stack index, and so still good after lua_settop(L, 0); the same holds
    // for point, frameRef, easing and pairs.
    int self = 0;
    int point = 0;
    studio::timeline::Frame* frame = nullptr;
    int frameRef = 0;
    int easing = 0;
    gx::Map<std::string, gx::Node*> named;
    int pairs = 0;
};

// Selects what callEntry puts on the stack. Easing and FrameOnly use the frame as receiver and the
// others the node, so the value has to suit the class and the argument count of the entry it is
// paired with.
enum class Args
{
    None,
    TwoNumbers,
    Point,
    Tag,
    Easing, // the frame as receiver, a list of four numbers
    FrameOnly,
};

// Calls the entry as Lua would, with the receiver and the arguments on a fresh stack.
void callEntry(benchmark::State& state, int (*entry)(lua_State*), Args args)
{
    // Built before the allocation counter is read, so the set-up's own allocations stay out of
    // allocs/call.
    Scene scene;
    lua_State* L = scene.L;
    const long before = gx::bench::allocations.load();
    for (auto _ : state) {
        // Removes the previous call's result. Without this the new receiver would not land at
        // index 1 and the argument count would be too high.
        lua_settop(L, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX,
                    args == Args::Easing || args == Args::FrameOnly ? scene.frameRef : scene.self);
        // The choice and the pushes run inside the timed loop. They cost a generated row and its
        // hand-written partner the same, so the difference between the two is the entry's, while
        // the absolute times include this part.
        switch (args) {
        case Args::None: break;
        case Args::TwoNumbers:
            lua_pushnumber(L, 1.5);
            lua_pushnumber(L, 2.5);
            break;
        case Args::Point: lua_rawgeti(L, LUA_REGISTRYINDEX, scene.point); break;
        // Pushed as a Lua number, so the entry's conversion to an int is part of what is timed.
        case Args::Tag: lua_pushnumber(L, 57); break;
        case Args::Easing: lua_rawgeti(L, LUA_REGISTRYINDEX, scene.easing); break;
        case Args::FrameOnly: break;
        }
        // A plain C++ call on the current stack, without lua_pcall: Lua's own call overhead is
        // left out, and an error raised in the entry would have no protected call to land in. The
        // arguments must therefore be ones the entry accepts.
        benchmark::DoNotOptimize(entry(L));
    }
    lua_settop(L, 0);
    // The average over the whole run: 2,000 allocations in 1,000 iterations show as 2.
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(gx::bench::allocations.load() - before) / static_cast<double>(state.iterations()));
}

// Rows come in pairs that share the same Args value, so both entries see an identical scene and
// stack; a change to one row's arguments has to be made to its partner too.
void BM_SetPositionXY_Generated(benchmark::State& s) { callEntry(s, lua_gx_Node_setPosition, Args::TwoNumbers); }
void BM_SetPositionXY_Hand(benchmark::State& s) { callEntry(s, handSetPosition, Args::TwoNumbers); }
void BM_SetPositionPoint_Generated(benchmark::State& s) { callEntry(s, lua_gx_Node_setPosition, Args::Point); }
void BM_SetPositionPoint_Hand(benchmark::State& s) { callEntry(s, handSetPosition, Args::Point); }
void BM_GetPositionX_Generated(benchmark::State& s) { callEntry(s, lua_gx_Node_getPositionX, Args::None); }
void BM_GetPositionX_Hand(benchmark::State& s) { callEntry(s, handGetPositionX, Args::None); }
void BM_GetChildByTag_Generated(benchmark::State& s) { callEntry(s, lua_gx_Node_getChildByTag, Args::Tag); }
void BM_GetChildByTag_Hand(benchmark::State& s) { callEntry(s, handGetChildByTag, Args::Tag); }
void BM_GetChildren100_Generated(benchmark::State& s) { callEntry(s, lua_gx_Node_getChildren, Args::None); }
void BM_GetChildren100_Hand(benchmark::State& s) { callEntry(s, handGetChildren, Args::None); }

void BM_SetEasingParams4_Generated(benchmark::State& s)
{
    callEntry(s, lua_gx_studio_Frame_setEasingParams, Args::Easing);
}
void BM_SetEasingParams4_Hand(benchmark::State& s) { callEntry(s, handSetEasingParams, Args::Easing); }
void BM_GetEasingParams4_Generated(benchmark::State& s)
{
    callEntry(s, lua_gx_studio_Frame_getEasingParams, Args::FrameOnly);
}
void BM_GetEasingParams4_Hand(benchmark::State& s) { callEntry(s, handGetEasingParams, Args::FrameOnly); }

// The string-keyed conversions beside their nearest neighbours: ten string pairs against a ten-string list
// (luaval_to_std_vector_string), a map of 100 nodes against the list of the same 100 nodes.
void BM_StringMapArg10(benchmark::State& state)
{
    Scene scene;
    lua_State* L = scene.L;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, scene.pairs);
        // Declared inside the loop so that each pass fills an empty map; building and freeing its
        // entries is part of the time.
        std::map<std::string, std::string> out;
        benchmark::DoNotOptimize(gx::luaval_to_std_map_string_string(L, -1, &out, "bench"));
        lua_settop(L, 0);
    }
}
void BM_StringListArg10(benchmark::State& state)
{
    Scene scene;
    lua_State* L = scene.L;
    // Holds the same strings, value1 to value10, as the values of the scene's pairs table, so the
    // gap between the two rows comes from the keys and the map.
    luaL_dostring(L, "local t = {} for i = 1, 10 do t[i] = 'value' .. i end return t");
    const int list = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, list);
        std::vector<std::string> out;
        benchmark::DoNotOptimize(gx::luaval_to_std_vector_string(L, -1, &out, "bench"));
        lua_settop(L, 0);
    }
}
void BM_ObjectMapResult100(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        gx::gxmap_string_key_to_luaval(scene.L, scene.named);
        // Each pass leaves a 100-entry table as garbage, so the collector's work on it falls into
        // the timed loop, here and in the list row below.
        lua_settop(scene.L, 0);
    }
}
void BM_ObjectListResult100(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        gx::gxvector_to_luaval(scene.L, scene.node->getChildren());
        lua_settop(scene.L, 0);
    }
}

// Registration order is also the order of the report, which puts each generated row directly above
// its hand-written one.
BENCHMARK(BM_SetEasingParams4_Generated);
BENCHMARK(BM_SetEasingParams4_Hand);
BENCHMARK(BM_GetEasingParams4_Generated);
BENCHMARK(BM_GetEasingParams4_Hand);
BENCHMARK(BM_StringMapArg10);
BENCHMARK(BM_StringListArg10);
BENCHMARK(BM_ObjectMapResult100);
BENCHMARK(BM_ObjectListResult100);
BENCHMARK(BM_SetPositionXY_Generated);
BENCHMARK(BM_SetPositionXY_Hand);
BENCHMARK(BM_SetPositionPoint_Generated);
BENCHMARK(BM_SetPositionPoint_Hand);
BENCHMARK(BM_GetPositionX_Generated);
BENCHMARK(BM_GetPositionX_Hand);
BENCHMARK(BM_GetChildByTag_Generated);
BENCHMARK(BM_GetChildByTag_Hand);
BENCHMARK(BM_GetChildren100_Generated);
BENCHMARK(BM_GetChildren100_Hand);

} // namespace

BENCHMARK_MAIN();
