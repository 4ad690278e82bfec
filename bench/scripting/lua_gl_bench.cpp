// The script table "gl" against direct GL calls in the same run: gl.uniform1f (the binding's checks and
// conversions around one GL call) beside glUniform1f, and gl.bufferData from a table of 65,536 numbers beside
// glBufferData of the same floats (the difference is the table read).

#include "bench/scripting/bench_lua_engine.h"
#include "gx/renderer/gl.h"

#ifdef GX_BENCH_HEADLESS_GL
#include "tests/support/headless_gl.h"
#endif

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The script text below spells these counts as literals, 1000 in uniforms() and 65536 in the data
// loop and upload(). Change both places together, or the item rates no longer match the work done.
constexpr int kCalls = 1000;
constexpr int kEntries = 65536;

struct Scripted : gx::bench::BenchLuaEngine
{
    // The headless context, when built in, has to exist before the script runs, since the script's
    // first statement already calls GL.
    Scripted()
    {
#ifdef GX_BENCH_HEADLESS_GL
        context = std::make_unique<gx::test::HeadlessGL>(16, 16);
#endif
        // The program left in use and the buffer left bound here serve the direct baselines too,
        // which set up no GL state of their own. The names are globals so that uniforms() and
        // upload() find them on later calls.
        stack->executeString(R"(
            local vs = gl._createShader(0x8B31)
            gl._shaderSource(vs, 'uniform float u; void main() { gl_Position = vec4(u); }')
            gl._compileShader(vs)
            local fs = gl._createShader(0x8B30)
            gl._shaderSource(fs, 'void main() { gl_FragColor = vec4(1.0); }')
            gl._compileShader(fs)
            program = gl._createProgram()
            gl._attachShader(program, vs)
            gl._attachShader(program, fs)
            gl._linkProgram(program)
            gl._useProgram(program)
            location = gl._getUniformLocation(program, 'u')
            buffer = gl._createBuffer()
            gl._bindBuffer(0x8892, buffer)
            data = {}
            for i = 1, 65536 do data[i] = i * 0.5 end
            function uniforms() local f, l = gl.uniform1f, location for i = 1, 1000 do f(l, i) end end
            function upload() gl.bufferData(0x8892, 65536, data, 0x88E4) end)");
        // Reads back the location the script looked up, so both uniform benchmarks write the same
        // uniform. The pop leaves the Lua stack as it was.
        lua_getglobal(L, "location");
        location = static_cast<GLint>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        // Same values as the script's data table, moved to index 0: floats[0] is 0.5 and
        // floats[65535] is 32768.
        for (int i = 1; i <= kEntries; ++i)
            floats.push_back(static_cast<float>(i * 0.5));
    }

#ifdef GX_BENCH_HEADLESS_GL
    std::unique_ptr<gx::test::HeadlessGL> context;
#endif
    GLint location = -1;
    std::vector<float> floats;
};

Scripted& scripted()
{
    // Built on the first call, which each benchmark makes before its timed loop, so shader and
    // table setup is not measured.
    static Scripted s;
    return s;
}

void BM_Uniform1f_Script(benchmark::State& state)
{
    Scripted& s = scripted();
    for (auto _ : state)
        s.call("uniforms");
    // Counts single uniform writes, not script calls: 10 iterations report 10,000 items.
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_Uniform1f_Script)->Unit(benchmark::kMicrosecond);

void BM_Uniform1f_DirectBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        // Runs from 1 to 1000 like the Lua loop, so both sides send the same values.
        for (int i = 1; i <= kCalls; ++i)
            glUniform1f(s.location, static_cast<float>(i));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_Uniform1f_DirectBaseline)->Unit(benchmark::kMicrosecond);

void BM_BufferData_ScriptTable(benchmark::State& state)
{
    Scripted& s = scripted();
    for (auto _ : state)
        s.call("upload");
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_BufferData_ScriptTable)->Unit(benchmark::kMicrosecond);

void BM_BufferData_DirectBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    // Four bytes per float gives 65536 * 4 = 262,144 bytes, uploaded to the buffer that the
    // fixture's script left bound.
    for (auto _ : state)
        glBufferData(GL_ARRAY_BUFFER, kEntries * 4, s.floats.data(), GL_STATIC_DRAW);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_BufferData_DirectBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
