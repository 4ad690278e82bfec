// The gx client on Linux: launches the game headless, runs its frames and reports what ran.
#include "app/app_delegate.h"
#include "app/linux/app_controller.h"
#include "app/linux/client_run.h"
#include "gx/audio/engine/audio_engine.h"
#include "gx/audio/simple/simple_audio_engine.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/platform/gl_view.h"
#include "gx/platform/gx_director_caller.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/gx_es2_renderer_linux.h"
#include "gx/platform/linux/input_replay_linux.h"
#include "gx/renderer/renderer.h"
#include "gx/base/problem_log.h"
#include "gx/base/turn.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"
#include "gx/director/frame_drawn_hook.h"
#include "gx/network/network_end.h"
#include "gx/scripting/lua/lua_error_count.h"
#include "gx/scripting/lua/lua_stack.h"
#include "sdk/linux/sdk_stand_in_control.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// The application singleton exists before main, as on the device.
AppDelegate s_sharedApplication;

} // namespace

// AddressSanitizer builds: the client draws through Mesa as the test programs do (see kMesaSanitizerOptions); the
// tests that start it do not pass their options on.
extern "C" const char* __asan_default_options()
{
    return gx::detail::kMesaSanitizerOptions;
}

namespace {

std::atomic<bool> s_stopRequested{false};

// Only write(2) is safe in a signal handler.
void writeFromHandler(const char* text, size_t length)
{
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    (void)written;
}

// The first request stops the run after the frame, interrupting a script that runs now so that a loop in one cannot
// hold the frame for ever; a second ends the process at once (a loop the JIT compiled runs no interrupt hook, so
// the first one says so rather than leave the user waiting in silence).
void requestStop(int signal)
{
    if (s_stopRequested.exchange(true)) {
        static const char kMessage[] = "gx-client: stopped at once by a second stop request\n";
        writeFromHandler(kMessage, sizeof(kMessage) - 1);
        ::_exit(128 + signal);
    }
    static const char kMessage[] = "stop requested: the run stops after this frame; a second SIGINT or SIGTERM "
                                   "stops it at once\n";
    writeFromHandler(kMessage, sizeof(kMessage) - 1);
    gx::LuaStack::interruptScripts();
}

// The exit status: 0 for a run whose game started (or was still updating when the frames ran out).
int exitStatusOf(AppDelegate::GameStart start)
{
    switch (start) {
    case AppDelegate::GameStart::StartScriptFailed:
        return 3;
    case AppDelegate::GameStart::NoUpdaterScript:
    case AppDelegate::GameStart::UpdaterScriptFailed:
    case AppDelegate::GameStart::NoLuaState:
        return 4;
    case AppDelegate::GameStart::Started:
    case AppDelegate::GameStart::Waiting:
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
#if defined(GX_CHECK_TURNS)
    // Every entry into the engine from outside opens a turn: a last release outside one is a fault here.
    gx::Turn::checkReleases(true);
#endif
    ClientOptions options;
    std::string error;
    if (!parseClientOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", argv[0], error.c_str(), clientUsage(argv[0]).c_str());
        return kClientNotStarted;
    }
    if (options.help) {
        std::fputs(clientUsage(argv[0]).c_str(), stdout);
        return 0;
    }

    const char* resourceRoot = std::getenv("GX_RESOURCE_ROOT");
    if (!resourceRoot || resourceRoot[0] == '\0')
        gx::FileUtilsLinux::setResourceRoot(GX_SAMPLE_ROOT);
    error = resourceRootProblem(resourceRoot);
    WritableFolderLock writableLock;
    if (error.empty())
        writableLock.acquire(gx::FileUtils::getInstance()->getWritablePath(), &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s; not started\n", argv[0], error.c_str());
        return kClientNotStarted;
    }
    // The system's own diagnostic lines go to the console's "debug.log" in the writable folder, so standard output
    // keeps what the author must see; the director opens it before anything else can log.
    gx::detail::setQuietStandardOutput(true);
    gx::Director::getInstance();
    if (options.width > 0)
        gx::GXMainScreen::set(gx::Size(float(options.width), float(options.height)), 1.0f);

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    std::unique_ptr<FrameCapture> capture;
    if (!options.captureDir.empty()) {
        capture = std::make_unique<FrameCapture>(options.captureDir, options.captureEvery);
        if (!capture->prepare())
            capture.reset();
    }

    // Frames are counted from launch; game frames from the frame the game's scripts start in, which is where
    // scripted input and captures begin, so they do not depend on how long the update took.
    int frame = 0;
    int gameStartFrame = -1;
    gx::InputReplay replay;
    // The SDK's screens are not drawn here: "sdk" lines play the player's part on them, the shop page's and the
    // store's.
    gx::InputReplay::setControl("sdk", {&SdkStandInControl::checkReplayLine, &SdkStandInControl::runReplayLine});
    s_sharedApplication.setGameStartHook([&] {
        gameStartFrame = frame;
        // The engine's random draws (particles among them) start over with the game, whatever the update drew.
        std::srand(1);
        // The update before this waits on the network, so only the game's frames run on the fixed clock.
        if (options.fixedClock) {
            gx::GXDirectorCaller::getInstance()->setFixedFrameStep(ClientOptions::kFixedFrameStep);
            // The engine's clock follows the game's frames too, so velocities measured from scripted touches do
            // not depend on how fast the machine runs them. It starts on a whole second, so that the milliseconds
            // it gives (drag steps are timed in them) round the same way in every run.
            const double start = std::floor(gx::utils::gettime());
            gx::utils::setClockSource([start, &frame, &gameStartFrame] {
                return start + (frame - gameStartFrame) * ClientOptions::kFixedFrameStep;
            });
        }
        if (!options.input.empty())
            replay.loadFile(options.input);
    });

    // One line for every service this target stands in for, instead of one from each at its first call. Only the
    // summary starts with "gx-client: ".
    std::printf("stand-ins on this target: the publisher SDK's store, web view, third-party sign-in and install "
                "attribution answer as scripted, no crash-report client (native crashes are not captured)\n");
    std::fflush(stdout);

    AppController controller;
    controller.didFinishLaunchingWithOptions(gx::ValueMap());
    controller.applicationDidBecomeActive();

    gx::Director* director = gx::Director::getInstance();
    // Hooked into the draw itself: a transition pauses the event dispatcher, and with it "director_after_draw".
    if (capture) {
        gx::setFrameDrawnHook([&] {
            const gx::GLView* view = director->getOpenGLView();
            if (gameStartFrame >= 0 && view) {
                const gx::Size pixels = view->getFrameSize();
                capture->frameDrawn(frame - gameStartFrame, int(pixels.width), int(pixels.height));
            }
        });
    }

    // The game may end the run itself (it pops its last scene or calls Director:endToLua): the loop stops before the
    // pass that would purge the director, also when a main-queue task asked for the end, and the run is reported and
    // ended as any other.
    const auto stop = [director] { return s_stopRequested.load() || director->isEnding(); };
    int framesRun = 0;
    unsigned int framesDrawn = 0;
    size_t drawCalls = 0;
    while (options.forever || framesRun < options.frames) {
        ++frame;
        if (gameStartFrame >= 0) {
            replay.deliver(frame - gameStartFrame);
            // The director skips idle frames; a due one is drawn all the same, so a still scene is captured too.
            if (capture && capture->isDue(frame - gameStartFrame))
                director->setDirtyDraw();
        }
        if (controller.runMainLoop(1, stop) == 0)
            break;
        ++framesRun;
        framesDrawn = director->getTotalFrames();
        const gx::Renderer* renderer = director->getRenderer();
        drawCalls = renderer ? renderer->getDrawnBatches() : 0;
    }
    const bool gameEnded = director->isEnding();
    // An interrupt that found no script running must not fail the scripts that tear the game down.
    gx::LuaStack::clearInterrupt();

    std::string captured;
    if (capture)
        captured = ", " + std::to_string(capture->getWrittenCount()) + " frames captured in " + capture->getDir();
    std::string report = s_sharedApplication.getGameReport();
    if (!report.empty())
        report = ", " + report;
    // The count of script errors ends the line, so a job can require a clean run: a failing handler does not stop
    // the game.
    std::printf("gx-client: %d frames run, %u drawn, %zu draw calls in the last frame, update: %s, %d start scripts "
                "run, game started: %s%s%s%s, Lua errors: %d\n",
                framesRun, framesDrawn, drawCalls, s_sharedApplication.getUpdateResult().c_str(),
                s_sharedApplication.getStartScriptRuns(), s_sharedApplication.describeGameStart().c_str(),
                report.c_str(), captured.c_str(), gameEnded ? ", game ended: by the script" : "", gx::luaErrorCount());
    std::fflush(stdout);
    const int status = exitStatusOf(s_sharedApplication.getGameStart());

    gx::utils::setClockSource(nullptr);
    gx::setFrameDrawnHook(nullptr);
    // The client's end tears down what is left outside any turn, in one order whatever ended the run; what outlives
    // main goes with the process.
    const gx::Turn::Teardown teardown("the client's end");
    // The network ends first, for good: no connection starts from here, transfers still running are cancelled,
    // every completion runs or is told so and every thread that used the network ends (its TLS library's state with
    // it) while the engine still stands. What the purge's handlers ask later is refused.
    gx::network::endNetwork();
    SdkStandInControl::endUrlSession(std::chrono::milliseconds(0));
    // The game's sound ends with the run, which closes the audio device before the process ends. It ends while the
    // director still lives: the audio engine's teardown reaches for the director, and none may be made again after
    // the purge.
    gx::experimental::AudioEngine::end();
    gx::simple_audio::SimpleAudioEngine::end();
    // The director's purge tears the engine down and ends the Lua state; the exit hook makes it return here.
    gx::Director::setExitHook([] {});
    director->end();
    director->mainLoop();
    gx::GXDirectorCaller::destroy();
    // Sound a script started during the purge ends too.
    gx::experimental::AudioEngine::end();
    gx::simple_audio::SimpleAudioEngine::end();
    gx::Turn::checkReleases(false);
    return status;
}
