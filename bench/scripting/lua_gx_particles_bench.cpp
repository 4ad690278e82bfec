// Emitter tuning from scripts: 100,000 calls of setEmissionRate and of setGravity with a table from a Lua loop,
// and getAllParticleSystems over 200 systems (one dynamic-type lookup per push), each beside the same work done
// from C++ on the engine object.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/particles/particle_system.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each benchmark builds its own ParticleState, times passes over it and tears it down again. The
// setter benchmarks make kCalls calls per pass, from a compiled Lua chunk through runLoop or from
// a C++ loop; the list benchmarks fetch the entered systems once per pass. The Lua chunks contain
// 100000 as text, so they have to be changed along with kCalls for the pairs to stay comparable.
constexpr int kCalls = 100000;
constexpr int kSystems = 200;

// A state with the gx module, one system as the global s and 200 systems entered (made without GL: the calls are
// what is measured).
struct ParticleState
{
    ParticleState()
    {
        gx::Director::getInstance();
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        system = gx::ParticleSystem::createWithTotalParticles(10);
        system->retain();
        stack->pushObject(system, "gx.ParticleSystem");
        lua_setglobal(L, "s");
        for (int i = 0; i < kSystems; ++i) {
            auto* entered = gx::ParticleSystem::createWithTotalParticles(1);
            entered->retain();
            // Entered by hand, as there is no scene to do it. The system used as s is retained but
            // not entered, so it stays apart from these.
            entered->onEnter();
            entered_.push_back(entered);
        }
    }
    ~ParticleState()
    {
        for (gx::ParticleSystem* entered : entered_) {
            // The list of systems is shared by the whole process, so each one leaves it here;
            // otherwise a second run would start with 200 left over and measure 400.
            entered->onExit();
            entered->release();
        }
        stack->release();
        system->release();
        // Drops what the pool still holds from the create calls, so that it does not pile up from
        // run to run.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void runLoop(benchmark::State& state, const char* code)
    {
        luaL_loadstring(L, code);
        // The chunk is compiled once, ahead of the timing, and kept in the registry because
        // lua_pcall consumes the function it calls; each pass fetches it again.
        const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
        for (auto _ : state) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
            if (lua_pcall(L, 0, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                // After SkipWithError the loop must be left by hand; the message still on the
                // stack is removed by the lua_settop below.
                break;
            }
        }
        luaL_unref(L, LUA_REGISTRYINDEX, chunk);
        lua_settop(L, 0);
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::ParticleSystem* system = nullptr;
    std::vector<gx::ParticleSystem*> entered_;
};

void BM_SetEmissionRate_Lua(benchmark::State& state)
{
    ParticleState scene;
    scene.runLoop(state, "for i = 1, 100000 do s:setEmissionRate(i) end");
}

void BM_SetEmissionRate_Cpp(benchmark::State& state)
{
    ParticleState scene;
    for (auto _ : state) {
        for (int i = 1; i <= kCalls; ++i) {
            scene.system->setEmissionRate(static_cast<float>(i));
            benchmark::ClobberMemory(); // an inline field store: keep every one
        }
        benchmark::DoNotOptimize(scene.system->getEmissionRate());
    }
}

void BM_SetGravityTable_Lua(benchmark::State& state)
{
    ParticleState scene;
    // g is created once per pass and only its x changes, so the loop measures reading the table
    // plus one field store, not 100,000 allocations.
    scene.runLoop(state, "local g = {x = 0, y = -10} for i = 1, 100000 do g.x = i s:setGravity(g) end");
}

void BM_SetGravity_Cpp(benchmark::State& state)
{
    ParticleState scene;
    for (auto _ : state) {
        for (int i = 1; i <= kCalls; ++i)
            scene.system->setGravity(gx::Vec2(static_cast<float>(i), -10.0f));
        benchmark::DoNotOptimize(scene.system->getGravity());
    }
}

void BM_GetAllParticleSystems200_Lua(benchmark::State& state)
{
    ParticleState scene;
    lua_State* L = scene.L;
    lua_getglobal(L, "gx");
    lua_getfield(L, -1, "ParticleSystem");
    // Keeps the class table, which a script's colon call would pass as the first argument.
    const int table = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        // The entry is called as a plain C++ function, which leaves out the cost of a Lua call;
        // the return value is only its count of results.
        benchmark::DoNotOptimize(lua_gx_ParticleSystem_getAllParticleSystems(L));
        lua_settop(L, 0);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, table);
}

void BM_GetAllParticleSystems200_Cpp(benchmark::State& state)
{
    ParticleState scene;
    for (auto _ : state) {
        // A new vector for each pass, as the Lua side gets a new result each time.
        std::vector<gx::ParticleSystem*> copy;
        for (gx::ParticleSystem* system : gx::ParticleSystem::getAllParticleSystems())
            copy.push_back(system);
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_SetEmissionRate_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetEmissionRate_Cpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetGravityTable_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetGravity_Cpp)->Unit(benchmark::kMillisecond);
// With no unit set, these two report in nanoseconds, unlike the millisecond setters above.
BENCHMARK(BM_GetAllParticleSystems200_Lua);
BENCHMARK(BM_GetAllParticleSystems200_Cpp);

} // namespace

BENCHMARK_MAIN();
