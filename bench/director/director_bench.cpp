// Director::mainLoop with an empty scene: a drawn frame beside a frame the dirty-draw rule skips. Scenes taken off a
// deep stack by one popToRootScene, beside the same scenes taken off by as many plain pops and beside their bare
// cleanups: all three grow as the scenes do.

#include "gx/platform/gl_view.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// A pbuffer context so the renderer's clear and draw calls reach a real driver.
class HeadlessContext
{
public:
    HeadlessContext()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY)
            m_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
            return;
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_DEPTH_SIZE,   24,              EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(m_display, configAttribs, &config, 1, &count) || count != 1)
            return;
        const EGLint surfaceAttribs[] = {EGL_WIDTH, 960, EGL_HEIGHT, 640, EGL_NONE};
        m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttribs);
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
        m_valid = m_surface != EGL_NO_SURFACE && m_context != EGL_NO_CONTEXT &&
                  eglMakeCurrent(m_display, m_surface, m_surface, m_context);
    }
    ~HeadlessContext()
    {
        if (m_display == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
        eglTerminate(m_display);
    }
    bool isValid() const { return m_valid; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    bool m_valid = false;
};

class BenchView : public gx::GLView
{
public:
    static BenchView* create()
    {
        auto* view = new BenchView();
        view->setFrameSize(960.0f, 640.0f);
        view->autorelease();
        return view;
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// A director with a view and an empty running scene; purged (without ending the process) when done.
class DirectorSetUp
{
public:
    DirectorSetUp()
    {
        gx::Director::setExitHook([] {});
        m_director = gx::Director::getInstance();
        BenchView* view = BenchView::create();
        m_director->setOpenGLView(view);
        view->setDesignResolutionSize(960.0f, 640.0f, gx::ResolutionPolicy::SHOW_ALL);
        m_director->runWithScene(gx::Scene::create());
        m_director->mainLoop(1.0f / 60.0f);
    }
    ~DirectorSetUp()
    {
        m_director->end();
        m_director->mainLoop();
        gx::Director::setExitHook(nullptr);
    }
    gx::Director* director() const { return m_director; }

private:
    gx::Director* m_director = nullptr;
};

void BM_MainLoopDrawnFrame(benchmark::State& state)
{
    HeadlessContext context;
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    DirectorSetUp setUp;
    gx::Director* director = setUp.director();
    for (auto _ : state) {
        director->setDirtyDraw();
        director->mainLoop(1.0f / 60.0f);
    }
    state.counters["drawn"] = static_cast<double>(director->getTotalFrames());
}
BENCHMARK(BM_MainLoopDrawnFrame);

void BM_MainLoopSkippedFrame(benchmark::State& state)
{
    HeadlessContext context;
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    DirectorSetUp setUp;
    gx::Director* director = setUp.director();
    // A huge frame rate keeps the rule from drawing its once-per-second frame during the measurement.
    director->setAnimationInterval(1e-9f);
    while (!director->isInDrawSkipping())
        director->mainLoop(1.0f / 60.0f);
    const unsigned int drawn = director->getTotalFrames();
    for (auto _ : state)
        director->mainLoop(1.0f / 60.0f);
    state.counters["drawn"] = static_cast<double>(director->getTotalFrames() - drawn);
}
BENCHMARK(BM_MainLoopSkippedFrame);

// Each scene taken off gets its cleanup; the frame after switches back to the root and frees them. Per scene: the
// scenes made by the untimed set-up, each taken off by the timed take. A bare loop of the same scenes' cleanups, with
// no director, is the floor: a scene's own cleanup costs more as the heap grows.
void sceneTakeBenchmark(benchmark::State& state, const std::function<void(gx::Director*, int64_t)>& setUp,
                        const std::function<void(gx::Director*, int64_t)>& take)
{
    HeadlessContext context;
    if (!context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    DirectorSetUp director;
    const int64_t depth = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        setUp(director.director(), depth);
        state.ResumeTiming();
        take(director.director(), depth);
        state.PauseTiming();
        director.director()->mainLoop(1.0f / 60.0f);
        state.ResumeTiming();
    }
    state.counters["per_scene"] = benchmark::Counter(static_cast<double>(depth - 1),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Pushes scenes over the running one until the stack holds depth scenes; none of them switches in.
void pushScenes(gx::Director* director, int64_t depth)
{
    for (int64_t i = 1; i < depth; ++i)
        director->pushScene(gx::Scene::create());
}

void BM_PopToRootScene(benchmark::State& state)
{
    sceneTakeBenchmark(state, pushScenes, [](gx::Director* director, int64_t) { director->popToRootScene(); });
}
BENCHMARK(BM_PopToRootScene)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_PopSceneOneAtATime(benchmark::State& state)
{
    sceneTakeBenchmark(state, pushScenes, [](gx::Director* director, int64_t depth) {
        for (int64_t i = 1; i < depth; ++i)
            director->popScene();
    });
}
BENCHMARK(BM_PopSceneOneAtATime)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_SceneCleanupsWithoutDirector(benchmark::State& state)
{
    std::vector<gx::Scene*> scenes;
    sceneTakeBenchmark(
        state,
        [&scenes](gx::Director*, int64_t depth) {
            for (int64_t i = 1; i < depth; ++i)
                scenes.push_back(gx::Scene::create());
        },
        [&scenes](gx::Director*, int64_t) {
            for (gx::Scene* scene : scenes)
                scene->cleanup();
            scenes.clear();
        });
}
BENCHMARK(BM_SceneCleanupsWithoutDirector)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
