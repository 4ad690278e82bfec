// Reading a 1024 × 1024 render texture back as an image (newImage: read-back, rows flipped in place, the image),
// beside the same read without the flip and, as the floor, a plain glReadPixels of a 1024 × 1024 frame buffer into a
// buffer allocated once. Reported in ms per read.

#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/render_texture.h"
#include "tests/support/headless_gl.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSide = 1024;

void newImage(benchmark::State& state, bool flip)
{
    gx::test::HeadlessGL context(64, 64);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Configuration::getInstance()->gatherGPUInfo();
    gx::RenderTexture* target = gx::RenderTexture::create(kSide, kSide);
    if (!target) {
        state.SkipWithError("no 1024 x 1024 render texture");
        return;
    }
    target->retain();
    target->clear(1.0f, 0.0f, 0.0f, 1.0f);
    gx::Director::getInstance()->getRenderer()->render();
    glFinish();
    for (auto _ : state) {
        gx::Image* image = target->newImage(flip);
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    target->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_RenderTexture_NewImage(benchmark::State& state)
{
    newImage(state, true);
}
void BM_RenderTexture_NewImageUnflipped(benchmark::State& state)
{
    newImage(state, false);
}

// The floor: the same frame buffer read with nothing around it.
void BM_RenderTexture_PlainReadPixels(benchmark::State& state)
{
    gx::test::HeadlessGL context(64, 64);
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    GLuint texture = 0;
    GLuint frameBuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (auto _ : state) {
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteTextures(1, &texture);
}

} // namespace

BENCHMARK(BM_RenderTexture_NewImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTexture_NewImageUnflipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTexture_PlainReadPixels)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
