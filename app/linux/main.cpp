// The gx client on Linux: launches the game headless, runs its frames and reports what ran.
#include "app/app_delegate.h"
#include "app/linux/app_controller.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/platform/gx_director_caller.h"
#include "gx/renderer/renderer.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/script_engine_protocol.h"
#include "gx/runtime/director.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The application singleton exists before main, as on the device.
AppDelegate s_sharedApplication;

constexpr int kDefaultFrames = 120;

std::atomic<bool> s_stopRequested{false};

void requestStop(int)
{
    s_stopRequested.store(true);
}

struct Options
{
    int frames = kDefaultFrames;
    bool forever = false;
};

void printUsage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--frames N | --forever]\n"
                 "  --frames N  run N frames, then report and exit (default %d)\n"
                 "  --forever   run until interrupted (SIGINT or SIGTERM)\n"
                 "Resources come from GX_RESOURCE_ROOT (default: the bundled sample game); files are written to\n"
                 "GX_WRITABLE_PATH (default: a per-user directory).\n",
                 program, kDefaultFrames);
}

bool parseOptions(int argc, char** argv, Options* outOptions)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--forever") == 0) {
            outOptions->forever = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || frames <= 0 || frames > 1000000000L)
                return false;
            outOptions->frames = static_cast<int>(frames);
        } else {
            return false;
        }
    }
    return true;
}

// Asks the game's Lua state a yes/no question.
bool scriptSays(const char* condition)
{
    gx::ScriptEngineProtocol* engine = gx::ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return false;
    const std::string code = std::string("return (") + condition + ") and 1 or 0";
    return engine->executeString(code.c_str()) == 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        printUsage(argv[0]);
        return 2;
    }

    const char* resourceRoot = std::getenv("GX_RESOURCE_ROOT");
    if (!resourceRoot || resourceRoot[0] == '\0')
        gx::FileUtilsLinux::setResourceRoot(GX_SAMPLE_ROOT);

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    AppController controller;
    controller.didFinishLaunchingWithOptions(gx::ValueMap());
    controller.applicationDidBecomeActive();

    const int framesRun =
        controller.runMainLoop(options.forever ? 0 : options.frames, [] { return s_stopRequested.load(); });

    gx::Director* director = gx::Director::getInstance();
    const gx::Renderer* renderer = director->getRenderer();
    std::printf("gx-client: %d frames run, %u drawn, %zu draw calls in the last frame, update: %s, %d start scripts "
                "run, game started: %s\n",
                framesRun, director->getTotalFrames(), renderer ? renderer->getDrawnBatches() : size_t(0),
                s_sharedApplication.getUpdateResult().c_str(), s_sharedApplication.getStartScriptRuns(),
                scriptSays("sampleGameStarted == true") ? "yes" : "no");
    std::fflush(stdout);

    // The director's purge tears the engine down; here it returns to main instead of ending the process.
    gx::Director::setExitHook([] {});
    director->end();
    director->mainLoop();
    gx::GXDirectorCaller::destroy();
    return 0;
}
