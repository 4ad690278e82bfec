// mat4_multiply from a script (two 16-entry tables converted in, one built out) beside the same 10^5 products of
// native Mat4 values: the cost of crossing as tables.

#include "gx/base/math/mat4.h"
#include "gx/scripting/lua-bindings/handwritten/lua_math_globals.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

namespace {

// The native benchmark multiplies two Mat4 values directly, while the script one calls
// mat4_multiply in a Lua loop that receives kCalls as its argument, so both do the same number of
// products per pass.
constexpr int kCalls = 100000;

void BM_NativeMat4Multiply(benchmark::State& state)
{
    gx::Mat4 a;
    gx::Mat4::createRotationZ(0.3f, &a);
    gx::Mat4 b;
    gx::Mat4::createTranslation(1.0f, 2.0f, 3.0f, &b);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            gx::Mat4 product = a;
            product.multiply(b);
            benchmark::DoNotOptimize(product);
            // Feeds each product into the next input so that the compiler cannot reuse one result.
            // The tiny factor keeps the element near 1: about 0.955 * 1e-6 + 1.
            a.m[0] = product.m[0] * 1e-6f + 1.0f;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_NativeMat4Multiply)->Unit(benchmark::kMillisecond);

void BM_ScriptMat4Multiply(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    register_math_globals(L);
    const char* code = "local a = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1} "
                       "local b = {1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1} "
                       "return function(n) local p for i = 1, n do p = mat4_multiply(a, b) end return p end";
    // On success the chunk leaves its function on the stack, with a and b captured, so the input
    // tables are built only once.
    if (luaL_dostring(L, code) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    const int run = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, run);
        lua_pushinteger(L, kCalls);
        lua_call(L, 1, 1);
        // Drops the last product, keeping the stack level between passes.
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    lua_close(L);
}
BENCHMARK(BM_ScriptMat4Multiply)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
