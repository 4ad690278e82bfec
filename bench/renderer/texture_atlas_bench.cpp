// TextureAtlas::drawQuads of 10,000 quads that all change every frame: the upload by orphaning the vertex buffer and
// writing it through a mapping (vertex array object mode) beside one glBufferSubData of the used part (client
// buffers, the baseline). Timed: the edit of every quad, the upload and the draw, then glFinish, so the driver's
// copy counts. Counters: bytes uploaded and draw calls per frame.

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/headless_gl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

namespace {

constexpr int kQuads = 10000;
constexpr int kWidth = 960;
constexpr int kHeight = 640;

void drawDirtyQuads(benchmark::State& state, bool clientBuffers)
{
    gx::test::HeadlessGL context(kWidth, kHeight);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Configuration::getInstance()->gatherGPUInfo();
    context.loadPixelProjection();
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    renderer->setForceClientBuffers(clientBuffers);

    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    auto* image = new gx::Image();
    image->initWithRawData(white, sizeof(white), 2, 2, 8);
    auto* texture = new gx::Texture2D();
    texture->initWithImage(image);
    image->release();
    auto* atlas = new gx::TextureAtlas();
    if (!atlas->initWithTexture(texture, kQuads) || atlas->isUsingVAO() == clientBuffers) {
        state.SkipWithError("atlas not in the asked buffer mode");
        atlas->release();
        texture->release();
        return;
    }
    atlas->increaseTotalQuadsWith(kQuads);

    gx::GLProgram* program = gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::kShaderPositionTextureColorNoMVP);
    program->use();
    program->setUniformsForBuiltins(gx::Mat4::IDENTITY);

    float shift = 0.0f;
    for (auto _ : state) {
        // Every quad moves: the whole used part is dirty each frame.
        shift = shift > 100.0f ? 0.0f : shift + 1.0f;
        gx::V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (int i = 0; i < kQuads; ++i) {
            const float x = static_cast<float>(i * 7 % kWidth) + shift;
            const float y = static_cast<float>(i * 13 % kHeight);
            gx::V3F_C4B_T2F_Quad& q = quads[i];
            q.tl.vertices = gx::Vec3(x, y + 8, 0);
            q.bl.vertices = gx::Vec3(x, y, 0);
            q.tr.vertices = gx::Vec3(x + 8, y + 8, 0);
            q.br.vertices = gx::Vec3(x + 8, y, 0);
            q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = gx::Color4B(255, 255, 255, 255);
        }
        renderer->clearDrawStats();
        atlas->drawQuads();
        glFinish();
    }
    state.counters["draws_per_frame"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["bytes_per_frame"] = static_cast<double>(kQuads * sizeof(gx::V3F_C4B_T2F_Quad));
    state.SetItemsProcessed(state.iterations() * kQuads);
    renderer->setForceClientBuffers(false);
    atlas->release();
    texture->release();
}

void BM_AtlasDirtyQuads_MappedOrphaned(benchmark::State& state)
{
    drawDirtyQuads(state, false);
}
void BM_AtlasDirtyQuads_BufferSubData_Baseline(benchmark::State& state)
{
    drawDirtyQuads(state, true);
}

BENCHMARK(BM_AtlasDirtyQuads_MappedOrphaned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtlasDirtyQuads_BufferSubData_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
