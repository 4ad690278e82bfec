// Renderer::render of 10,000 sprite-sized quads of one material: merged into batches beside the same queue with
// skip-batching on every command (one draw per quad), in both buffer modes.

#include "gx/renderer/gl_program.h"
#include "gx/renderer/quad_command.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/vertex_types.h"
#include "gx/director/configuration.h"
#include "tests/support/headless_gl.h"
#include "tests/support/counting_program_state.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kQuads = 10000;
constexpr int kWidth = 960;
constexpr int kHeight = 640;

void renderQuads(benchmark::State& state, bool skipBatching, bool clientBuffers)
{
    gx::test::HeadlessGL context(kWidth, kHeight);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Configuration::getInstance()->gatherGPUInfo();
    auto* programState = new gx::test::CountingProgramState(gx::GLProgram::kShaderPositionColorNoMVP);
    context.loadPixelProjection();
    {
        gx::Renderer renderer;
        renderer.setForceClientBuffers(clientBuffers);
        renderer.initGLView();

        // 32 × 32 sprites spread over the surface, each with its own model-view.
        std::vector<gx::V3F_C4B_T2F_Quad> quads(kQuads);
        std::vector<gx::Mat4> transforms(kQuads);
        for (int i = 0; i < kQuads; ++i) {
            gx::V3F_C4B_T2F_Quad& q = quads[static_cast<size_t>(i)];
            q.tl.vertices = gx::Vec3(0, 32, 0);
            q.bl.vertices = gx::Vec3(0, 0, 0);
            q.tr.vertices = gx::Vec3(32, 32, 0);
            q.br.vertices = gx::Vec3(32, 0, 0);
            q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = gx::Color4B(255, 255, 255, 128);
            gx::Mat4::createTranslation(static_cast<float>(i * 7 % kWidth), static_cast<float>(i * 13 % kHeight), 0,
                                        &transforms[static_cast<size_t>(i)]);
        }
        std::vector<gx::QuadCommand> commands(kQuads);

        size_t draws = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // Finish the previous frame's rasterising so only this frame's submission is timed.
            glFinish();
            for (int i = 0; i < kQuads; ++i) {
                gx::QuadCommand& command = commands[static_cast<size_t>(i)];
                command.init(0.0f, 0u, programState, gx::BlendFunc::ALPHA_PREMULTIPLIED, &quads[static_cast<size_t>(i)],
                             1, transforms[static_cast<size_t>(i)], 0);
                command.setSkipBatching(skipBatching);
                renderer.addCommand(&command);
            }
            renderer.clearDrawStats();
            state.ResumeTiming();
            renderer.render();
            draws = renderer.getDrawnBatches();
        }
        state.counters["glDrawElements"] = static_cast<double>(draws);
        state.SetItemsProcessed(state.iterations() * kQuads);
    }
    programState->release();
}

void BM_RenderQuads_Batched_VAO(benchmark::State& state)
{
    renderQuads(state, false, false);
}
void BM_RenderQuads_Batched_ClientBuffers(benchmark::State& state)
{
    renderQuads(state, false, true);
}
void BM_RenderQuads_SkipBatching_VAO(benchmark::State& state)
{
    renderQuads(state, true, false);
}
void BM_RenderQuads_SkipBatching_ClientBuffers(benchmark::State& state)
{
    renderQuads(state, true, true);
}

BENCHMARK(BM_RenderQuads_Batched_VAO)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderQuads_Batched_ClientBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderQuads_SkipBatching_VAO)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderQuads_SkipBatching_ClientBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
