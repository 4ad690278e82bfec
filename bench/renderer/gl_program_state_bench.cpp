// GLProgramState::apply 1,000 times a frame with values that do not change: through the program's value cache,
// beside the same uniform sends made straight to GL (no cache). Also the start-up cost of building the built-ins.

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec4.h"
#include "gx/director/director.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int kAppliesPerFrame = 1000;
// The uniform functions that are counted; a send through another glUniform function would not show
// in the counter.
const char* const kUniformCalls[] = {"glUniform1i", "glUniform4f", "glUniformMatrix4fv"};

size_t uniformCalls(const gx::test::GLCallRecorder& recorder)
{
    size_t calls = 0;
    for (const char* name : kUniformCalls)
        calls += recorder.count(name);
    return calls;
}

// Runs frame() per iteration after one counted frame, and reports that frame's uniform calls.
void measureFrames(benchmark::State& state, const std::function<void()>& frame)
{
    {
        // The recorder lives only in this block, so the timed loop below runs without it.
        gx::test::GLCallRecorder recorder;
        frame();
        state.counters["glUniform_per_frame"] = static_cast<double>(uniformCalls(recorder));
    }
    for (auto _ : state)
        frame();
    // One item is one apply, which makes the rate comparable between the two benchmarks.
    state.SetItemsProcessed(state.iterations() * kAppliesPerFrame);
}

void BM_ApplyUnchanged_ValueCache(benchmark::State& state)
{
    gx::test::HeadlessGL context(64, 64);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    context.loadPixelProjection();
    gx::GLProgramState* programState = gx::GLProgramState::create(
        gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::kShaderPositionTextureUColor));
    programState->retain();
    programState->setUniformVec4("u_color", gx::Vec4(1.0f, 0.5f, 0.25f, 1.0f));
    gx::Mat4 modelView;
    gx::Mat4::createTranslation(10.0f, 20.0f, 0.0f, &modelView);
    // Applied once before measuring, so the counted frame already meets values that were sent
    // before. Otherwise it would include the first sends.
    programState->apply(modelView);

    measureFrames(state, [&] {
        for (int i = 0; i < kAppliesPerFrame; ++i)
            programState->apply(modelView);
    });
    programState->release();
}

// The comparison for the benchmark above: same program, same matrix and same colour, but two
// uniform calls in every round, so 2,000 per frame.
void BM_ApplyUnchanged_NoValueCache(benchmark::State& state)
{
    gx::test::HeadlessGL context(64, 64);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    context.loadPixelProjection();
    gx::GLProgram* program =
        gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::kShaderPositionTextureUColor);
    // Looked up once outside the measured frames, so the loop pays for sending values and not for
    // finding names.
    const GLint mvpLocation = program->getUniformLocationForName("GX_MVPMatrix");
    const GLint colorLocation = program->getUniformLocationForName("u_color");
    gx::Director* director = gx::Director::getInstance();
    gx::Mat4 modelView;
    gx::Mat4::createTranslation(10.0f, 20.0f, 0.0f, &modelView);

    // What apply sends for this program, every time.
    measureFrames(state, [&] {
        for (int i = 0; i < kAppliesPerFrame; ++i) {
            gx::GL::useProgram(program->getProgram());
            // Multiplied anew each round although the result never changes, so the matrix work is
            // part of the measured cost.
            const gx::Mat4 mvp = director->getMatrix(gx::Director::MATRIX_STACK_TYPE::kProjection) * modelView;
            glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp.m);
            glUniform4f(colorLocation, 1.0f, 0.5f, 0.25f, 1.0f);
        }
    });
}

void BM_BuildBuiltInPrograms(benchmark::State& state)
{
    gx::test::HeadlessGL context(64, 64);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Each round destroys the cache again with the clock stopped, so the next getInstance has to
    // build the programs anew. The returned pointer is not needed, as the building itself is what
    // is timed.
    for (auto _ : state) {
        gx::GLProgramCache::getInstance();
        state.PauseTiming();
        gx::GLProgramCache::destroyInstance();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ApplyUnchanged_ValueCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyUnchanged_NoValueCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildBuiltInPrograms)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
