// A 1 MB binary body handed to a script as an array of byte numbers: the direct table fill that the network
// bindings use beside building one LuaValue per byte in a list and pushing that. The "heapPeakMB" counter is the
// C++ heap the list holds at its largest (the Lua table itself lives in Lua's allocator and is the same for both).

#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/lua_value.h"

#include <lua.hpp>
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t kBytes = 1 << 20;

std::string body()
{
    std::string bytes(kBytes, '\0');
    for (size_t i = 0; i < kBytes; ++i)
        bytes[i] = static_cast<char>(i * 31 % 256);
    return bytes;
}

void BM_ByteArrayDirect(benchmark::State& state)
{
    gx::LuaStack* stack = gx::LuaStack::create();
    stack->retain();
    lua_State* L = stack->getLuaState();
    const std::string bytes = body();
    for (auto _ : state) {
        gx::luaPushByteArray(L, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        lua_pop(L, 1);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    state.counters["heapPeakMB"] = 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    stack->release();
}
BENCHMARK(BM_ByteArrayDirect)->Unit(benchmark::kMillisecond);

void BM_ByteArrayThroughLuaValueList(benchmark::State& state)
{
    gx::LuaStack* stack = gx::LuaStack::create();
    stack->retain();
    lua_State* L = stack->getLuaState();
    const std::string bytes = body();
    double peak = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        gx::LuaValueArray values;
        for (const char byte : bytes)
            values.push_back(gx::LuaValue::intValue(static_cast<unsigned char>(byte)));
        peak = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        stack->pushLuaValueArray(values);
        lua_pop(L, 1);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    state.counters["heapPeakMB"] = peak;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    stack->release();
}
BENCHMARK(BM_ByteArrayThroughLuaValueList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
