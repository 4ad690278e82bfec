#include "gx/director/director.h"
#include "gx/director/frame_drawn_hook.h"

#include "gx/director/configuration.h"
#include "gx/services/console.h"
#include "gx/services/internal/old_user_defaults_file.h"
#include "gx/services/user_default.h"
#include "gx/platform/application.h"

#include "gx/actions/action_manager.h"
#include "gx/actions/transition_scene.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/platform/gl_view.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state_cache.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/offscreen_frame_buffers.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/async_task_pool.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/log.h"
#include "gx/base/object_factory.h"
#include "gx/base/scope_flag.h"
#include "gx/base/turn.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/animation_cache.h"
#include "gx/scene/draw_primitives.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_fnt.h"
#include "gx/scene/font_free_type.h"
#include "gx/scene/label_atlas.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_frame_cache.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

namespace gx {

using detail::releaseAndClear;
using detail::setRetained;

namespace {

Director* s_sharedDirector = nullptr;
Director::ExitHook s_exitHook;
std::function<void()> s_workerPoolStart;
std::function<void()> s_workerPoolStop;
std::function<void()> s_frameDrawnHook;

// Actions step before every other per-frame update.
constexpr int kSystemPriority = INT_MIN;
constexpr size_t kSceneStackReserve = 15;
// After this many unmarked frames the dirty-draw rule starts skipping.
constexpr int32_t kIdleFramesBeforeSkipping = 10;
// A frame started from inside another (by a callback, draw handler or exit handler the outer one runs) would switch
// or free the scene the outer one is walking, or purge the director under it.
constexpr const char* kNestedMainLoop = "Director::mainLoop: called from inside a frame (a callback or draw handler "
                                        "it runs); a frame runs to its end before the next starts";
constexpr const char* kNestedDrawScene = "Director::drawScene: called from inside a frame (a callback or draw "
                                         "handler it runs); a frame runs to its end before the next starts";
// 1 ÷ (1/60 as a float) is 59.999996; the slack keeps the skip bound at the whole frame count it stands for.
constexpr float kFrameRateSlack = 0.001f;

EventCustom* createDirectorEvent(const char* name, Director* userData)
{
    EventCustom* event = new (std::nothrow) EventCustom(name);
    if (event)
        event->setUserData(userData);
    return event;
}

ScriptEngineProtocol* scriptEngine()
{
    return ScriptEngineManager::getInstance()->getScriptEngine();
}

} // namespace

// ---- Lifetime

Director* Director::getInstance()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new (std::nothrow) Director();
        GX_ASSERT(s_sharedDirector, "FATAL: Not enough memory");
        if (s_sharedDirector)
            s_sharedDirector->init();
    }
    return s_sharedDirector;
}

void setFrameDrawnHook(std::function<void()> hook)
{
    s_frameDrawnHook = std::move(hook);
}

void Director::setExitHook(ExitHook hook)
{
    s_exitHook = std::move(hook);
}

void Director::setWorkerPoolHooks(std::function<void()> start, std::function<void()> stop)
{
    s_workerPoolStart = std::move(start);
    s_workerPoolStop = std::move(stop);
}

Director::Director() = default;

bool Director::init()
{
    detail::setMainThread();
    setDefaultValues();
    m_scenesStack.reserve(kSceneStackReserve);
    m_lastUpdate = now();

    m_console = new (std::nothrow) Console();
    m_scheduler = new (std::nothrow) Scheduler();
    detail::setMainThreadScheduler(m_scheduler);
    m_actionManager = new (std::nothrow) ActionManager();
    if (m_scheduler && m_actionManager)
        m_scheduler->scheduleUpdate(m_actionManager, kSystemPriority, false);

    m_eventDispatcher = new (std::nothrow) EventDispatcher();
    m_beforeSetNextScene = createDirectorEvent("director_before_set_next_scene", this);
    m_afterSetNextScene = createDirectorEvent("director_after_set_next_scene", this);
    m_eventAfterDraw = createDirectorEvent("director_after_draw", this);
    m_eventBeforeDraw = createDirectorEvent("director_before_draw", this);
    m_eventAfterVisit = createDirectorEvent("director_after_visit", this);
    m_eventBeforeUpdate = createDirectorEvent("director_before_update", this);
    m_eventAfterUpdate = createDirectorEvent("director_after_update", this);
    m_eventProjectionChanged = createDirectorEvent("director_projection_changed", this);
    m_eventResetDirector = createDirectorEvent("director_reset", nullptr);
    m_eventSinewThreadDisabled = createDirectorEvent("director_sinew_thread_disabled", this);

    m_textureCache = new (std::nothrow) TextureCache();
    initMatrixStack();
    m_renderer = new (std::nothrow) Renderer();
    RenderState::initialize();
    if (s_workerPoolStart)
        s_workerPoolStart();
    return true;
}

Director::~Director()
{
    // Scripts end while this director still answers getInstance (the purge has ended them already).
    ScriptEngineManager::destroyInstance();
    // The console's listener may post to the scheduler: stop it first.
    releaseAndClear(m_console);
    releaseStatsLabels();

    // The purge ended every scene; what a director ended otherwise still holds goes without a call.
    dropHoldsQuietly();
    releaseAndClear(m_notificationNode);
    // Entries hold their nodes and the nodes hold the manager: empty it, or neither would ever go.
    if (m_actionManager)
        m_actionManager->removeAllActions();
    detail::setMainThreadScheduler(nullptr);
    // No frame runs again: what was posted to the scheduler is dropped, giving back what it holds (a task's
    // completion holds the scheduler itself, which it would otherwise keep alive for good).
    if (m_scheduler)
        m_scheduler->removeAllFunctionsToBePerformedInGxThread();
    releaseAndClear(m_scheduler);
    releaseAndClear(m_actionManager);

    releaseAndClear(m_beforeSetNextScene);
    releaseAndClear(m_afterSetNextScene);
    releaseAndClear(m_eventAfterDraw);
    releaseAndClear(m_eventBeforeDraw);
    releaseAndClear(m_eventAfterVisit);
    releaseAndClear(m_eventBeforeUpdate);
    releaseAndClear(m_eventAfterUpdate);
    releaseAndClear(m_eventProjectionChanged);
    releaseAndClear(m_eventResetDirector);
    releaseAndClear(m_eventSinewThreadDisabled);

    delete m_renderer;
    m_renderer = nullptr;
    releaseAndClear(m_eventDispatcher);

    Configuration::destroyInstance();
    ObjectFactory::destroyInstance();

    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;

    if (s_exitHook)
        s_exitHook();
    else
        std::exit(0);
}

// ---- Frame loop

void Director::mainLoop(float dt)
{
    if (refuseNestedFrame(kNestedMainLoop))
        return;
    // A negative, NaN or infinite step would poison every timer and action downstream.
    if (!(dt >= 0.0f) || std::isinf(dt)) {
        GX_ASSERT(false, "Director::mainLoop: delta time must be a finite number of seconds, not negative");
        dt = 0.0f;
    }
    m_deltaTime = dt;
    m_deltaTimePassedByCaller = true;
    mainLoop();
}

void Director::mainLoop()
{
    if (refuseNestedFrame(kNestedMainLoop))
        return;
    detail::lookAgainForOldUserDefaultsFile();
    // A purge or restart tears the engine down in order, each object going as it is let go while the services its
    // destructor reaches still stand: it runs outside any turn.
    if (m_purgeDirectorInNextLoop && Turn::isOpen()) {
        // A pass run from inside a turn (a script's own mainLoop) would end the scripts and the engine under its
        // caller, and skip the host's end: the purge waits, still asked, for the next pass outside any turn.
        if (!m_purgeWaitLogged)
            log("Director::mainLoop: the end is asked; the purge waits for the host's pass outside this turn");
        m_purgeWaitLogged = true;
    } else if (m_purgeDirectorInNextLoop) {
        m_purgeDirectorInNextLoop = false;
        // Never cleared: the purge ends with this director. Exit handlers it runs cannot start a frame.
        m_inFrame = true;
        purgeDirector();
    } else if (m_restartDirectorInNextLoop) {
        m_restartDirectorInNextLoop = false;
        const ScopeFlag frame(m_inFrame);
        restartDirector();
    } else if (!m_invalid) {
        // A main-loop pass is a turn: nothing its update, visit, render or flush reads is destroyed under it.
        const Turn turn;
        const ScopeFlag frame(m_inFrame);
        drawFrame();
        // Skipped frames clear the pool too, so objects autoreleased during their update do not pile up.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

bool Director::refuseNestedFrame(const char* message) const
{
    if (!m_inFrame)
        return false;
    GX_ASSERT(false, message);
    return true;
}

std::chrono::steady_clock::time_point Director::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void Director::computeDeltaTime()
{
    const auto now = this->now();
    if (m_nextDeltaTimeZero) {
        m_deltaTime = 0.0f;
        m_nextDeltaTimeZero = false;
        m_lastUpdate = now;
        return;
    }
    if (!m_deltaTimePassedByCaller) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastUpdate).count();
        m_deltaTime = static_cast<float>(micros) / 1000000.0f;
    }
    m_lastUpdate = now;
    if (m_deltaTime < 0.0f)
        m_deltaTime = 0.0f;
}

void Director::dispatchDirectorEvent(EventCustom* event)
{
    if (m_eventDispatcher && event)
        m_eventDispatcher->dispatchEvent(event);
}

void Director::drawScene()
{
    if (refuseNestedFrame(kNestedDrawScene))
        return;
    const Turn turn;
    const ScopeFlag frame(m_inFrame);
    drawFrame();
}

void Director::drawFrame()
{
    computeDeltaTime();

    if (m_glView)
        m_glView->pollEvents();

    // Changes that waited for a transition's hand-over apply as if asked at the start of this frame.
    applyWaitingSceneChanges();

    if (m_paused) {
        // Nothing of the update phase runs while paused: no actions, timers or posted functions.
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->executeGlobalFunction("onPausedUpdate");
    } else {
        dispatchDirectorEvent(m_eventBeforeUpdate);
        if (m_scheduler)
            m_scheduler->update(m_deltaTime);
        dispatchDirectorEvent(m_eventAfterUpdate);
    }

    // Dirty-draw: after more than 10 unmarked frames, draw only about once per second's worth of frames.
    if (m_dirtyCounter == 0)
        ++m_idleCounter;
    if (m_dirtyDrawEnabled && m_idleCounter > kIdleFramesBeforeSkipping) {
        ++m_skipCounter;
        if (framesPerSecond() + kFrameRateSlack >= static_cast<float>(m_skipCounter)) {
            if (m_renderer)
                m_renderer->clean();
            return;
        }
        m_skipCounter = 0;
        ++m_dirtyCounter;
        m_idleCounter = 0;
    }

    if (m_renderer)
        m_renderer->clear();
    clearOffscreenFrameBuffers();

    dispatchDirectorEvent(m_eventBeforeDraw);

    if (m_nextScene)
        setNextScene();

    pushMatrix(MATRIX_STACK_TYPE::kModelView);

    if (Scene* scene = m_runningScene) {
        if (m_renderer)
            m_renderer->clearDrawStats();
        if (m_glView && m_renderer)
            m_glView->renderScene(scene, m_renderer);
        dispatchDirectorEvent(m_eventAfterVisit);
    }

    if (Node* notification = m_notificationNode) {
        notification->update(m_deltaTime);
        if (notification == m_notificationNode)
            notification->visit(m_renderer, Mat4::IDENTITY, 0);
    }

    m_frameRate = 1.0f / m_deltaTime;

    if (m_displayStats)
        showStats();

    // A list view's preparation that no visit took up must not block the next frame's.
    DrawOrderMerger::getInstance()->endFrame();

    if (m_renderer)
        m_renderer->render();

    if (s_frameDrawnHook)
        s_frameDrawnHook();
    dispatchDirectorEvent(m_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::kModelView);

    ++m_totalFrames;
    m_dirtyCounter = 0;

    if (m_glView)
        m_glView->swapBuffers();

    if (m_displayStats) {
        m_secondsPerFrame = m_deltaTime * 0.1f + m_previousSecondsPerFrame * 0.9f;
        m_previousSecondsPerFrame = m_secondsPerFrame;
    }
}

void Director::end()
{
    m_purgeDirectorInNextLoop = true;
}

void Director::restart()
{
    m_restartDirectorInNextLoop = true;
}

void Director::setDirtyDraw()
{
    ++m_dirtyCounter;
    m_idleCounter = 0;
}

bool Director::isInDrawSkipping() const
{
    return m_dirtyDrawEnabled && m_idleCounter > kIdleFramesBeforeSkipping;
}

// ---- Animation

void Director::startAnimation()
{
    m_lastUpdate = now();
    m_invalid = false;
    m_mainThreadId = std::this_thread::get_id();
    detail::setMainThread();
    if (Application* application = Application::getInstance())
        application->setAnimationInterval(m_animationInterval);
    m_sinewInterval = m_animationInterval;
    // Uncapped rates want the swap interval off; without a view (after a crash dump) there is nothing to tell.
    if (framesPerSecond() > 500.0f && m_glView)
        m_glView->closeVSync();
    m_nextDeltaTimeZero = true;
    setDirtyDraw();
}

void Director::stopAnimation()
{
    m_invalid = true;
}

void Director::restartAnimationIfRunning()
{
    if (!m_invalid)
        startAnimation();
}

void Director::setAnimationInterval(float interval)
{
    if (!(interval > 0.0f) || std::isinf(interval)) {
        GX_ASSERT(false, "Director::setAnimationInterval: the interval must be a positive number of seconds");
        return;
    }
    m_animationInterval = interval;
    restartAnimationIfRunning();
}

void Director::pause()
{
    if (m_paused)
        return;
    m_oldAnimationInterval = m_animationInterval;
    m_animationInterval = 0.25f;
    restartAnimationIfRunning();
    m_paused = true;
}

void Director::resume()
{
    if (!m_paused)
        return;
    m_animationInterval = m_oldAnimationInterval;
    restartAnimationIfRunning();
    m_paused = false;
    m_deltaTime = 0.0f;
    m_nextDeltaTimeZero = true;
}

// ---- Services

void Director::setScheduler(Scheduler* scheduler)
{
    if (scheduler == m_scheduler)
        return;
    if (scheduler)
        scheduler->retain();
    // A callback may swap schedulers inside the running one's update: it goes when the frame's pool drains.
    if (m_scheduler)
        m_scheduler->autorelease();
    m_scheduler = scheduler;
    detail::setMainThreadScheduler(scheduler);
}

void Director::setActionManager(ActionManager* actionManager)
{
    if (m_actionManager == actionManager)
        return;
    // The scheduler calls the manager by raw pointer: the released one must leave it, and the new one takes its
    // place so actions keep running.
    if (m_scheduler && m_actionManager)
        m_scheduler->unscheduleUpdate(m_actionManager);
    if (m_scheduler && actionManager)
        m_scheduler->scheduleUpdate(actionManager, kSystemPriority, false);
    setRetained(m_actionManager, actionManager);
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    setRetained(m_eventDispatcher, dispatcher);
}

// ---- Scene stack

namespace {

// A transition a script made and never initialised is a plain scene.
TransitionScene* asTransition(Scene* scene)
{
    auto* transition = dynamic_cast<TransitionScene*>(scene);
    return transition && transition->getInScene() && transition->getOutScene() ? transition : nullptr;
}

bool handsOverByItself(Scene* scene)
{
    const TransitionScene* transition = asTransition(scene);
    return transition && transition->handsOverByItself();
}

// Whether switching to scene runs target: a transition runs its incoming scene.
bool switchesTo(Scene* scene, const Scene* target)
{
    const TransitionScene* transition = asTransition(scene);
    return scene == target || (transition && transition->getInScene() == target);
}

} // namespace

void Director::runWithScene(Scene* scene)
{
    if (!scene) {
        GX_ASSERT(false, "Director::runWithScene: the scene should not be null");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene)
{
    if (!scene) {
        GX_ASSERT(false, "Director::pushScene: the scene should not be null");
        return;
    }
    askSceneChange({SceneChange::Push, scene, 0, false});
}

void Director::replaceScene(Scene* scene)
{
    if (!scene) {
        GX_ASSERT(false, "Director::replaceScene: the scene should not be null");
        return;
    }
    // The running transition's own incoming scene is its hand-over, as its finish would ask.
    TransitionScene* running = asTransition(m_runningScene);
    if (running && running->getInScene() == scene && !m_resetting) {
        running->finishNow();
        return;
    }
    askSceneChange({SceneChange::Replace, scene, 0, false});
}

void Director::popScene()
{
    askSceneChange({SceneChange::Pop, nullptr, 0, false});
}

void Director::popToRootScene()
{
    popToSceneStackLevel(1);
}

void Director::popToSceneStackLevel(int level)
{
    if (level < 0) {
        GX_ASSERT(false, "Director::popToSceneStackLevel: the level should not be negative");
        return;
    }
    askSceneChange({SceneChange::PopToLevel, nullptr, level, false});
}

void Director::replaceSceneFromTransition(Scene* transition, Scene* scene)
{
    if (!scene) {
        GX_ASSERT(false, "Director::replaceScene: the scene should not be null");
        return;
    }
    const bool handOver = transition == m_runningScene && asTransition(transition);
    askSceneChange({SceneChange::Replace, scene, 0, handOver});
}

bool Director::transitionRuns() const
{
    return handsOverByItself(m_runningScene);
}

// ---- The director's holds

void Director::holdScene(Scene* scene)
{
    scene->retain();
    if (scene->m_directorHolds++ > 0)
        return;
    // A transition leads on to both its scenes: they are held as long as it is.
    if (TransitionScene* transition = asTransition(scene)) {
        scene->m_heldInScene = transition->getInScene();
        scene->m_heldOutScene = transition->getOutScene();
        holdScene(scene->m_heldInScene);
        holdScene(scene->m_heldOutScene);
    }
}

void Director::letGoOfScene(Scene* scene, bool endsLife)
{
    if (scene->m_directorHolds == 0) {
        GX_ASSERT(false, "Director: a scene is let go of that the director does not hold");
        return;
    }
    if (--scene->m_directorHolds == 0) {
        Scene* in = std::exchange(scene->m_heldInScene, nullptr);
        Scene* out = std::exchange(scene->m_heldOutScene, nullptr);
        // Nothing the director runs leads to it any more: a life that never entered, or has left, ends here.
        const Scene::Life life = scene->getLife();
        if (endsLife && (life == Scene::Life::Made || life == Scene::Life::Left))
            scene->cleanup();
        // A transition lets go of the scene it leaves, then of the one it leads to.
        if (out)
            letGoOfScene(out, endsLife);
        if (in)
            letGoOfScene(in, endsLife);
    }
    // Handlers above may have let every other reference go: the turn keeps it until it ends.
    scene->release();
}

void Director::letGoOfSceneAsAChange(Scene* scene)
{
    if (m_changing) {
        letGoOfScene(scene);
        return;
    }
    {
        const ScopeFlag changing(m_changing);
        letGoOfScene(scene);
    }
    askHeldBackSceneChanges();
}

void Director::dropHoldsQuietly()
{
    std::vector<Scene*> held = std::move(m_scenesStack);
    m_scenesStack.clear();
    for (Scene* scene : {std::exchange(m_runningScene, nullptr), std::exchange(m_nextScene, nullptr)}) {
        if (scene)
            held.push_back(scene);
    }
    for (const SceneChangeAsk& ask : m_waitingSceneChanges)
        countWaiting(ask, -1);
    for (auto* asks : {&m_waitingSceneChanges, &m_heldBackSceneChanges}) {
        for (const SceneChangeAsk& ask : *asks) {
            if (ask.scene)
                held.push_back(ask.scene);
        }
        asks->clear();
    }
    for (Scene* scene : held)
        letGoOfScene(scene, false);
}

// ---- Asking for a change

void Director::askSceneChange(const SceneChangeAsk& ask)
{
    if (m_resetting) {
        // Every scene goes with the reset: one asked by a handler it runs would be kept by nothing.
        ++m_droppedWhileResetting;
        return;
    }
    SceneChangeList* filed = filedListFor(ask);
    if (const char* why = transitionRefusal(ask, filed, false)) {
        refuseSceneChange(ask, why, false);
        return;
    }
    if (ask.scene)
        holdScene(ask.scene);
    fileOrApplySceneChange(ask, filed, false);
}

Director::SceneChangeList* Director::filedListFor(const SceneChangeAsk& ask)
{
    // The change applying works on the stack as it found it; what its handlers ask comes after it, in order.
    if (m_changing)
        return &m_heldBackSceneChanges;
    if (ask.handOver)
        return nullptr;
    // Changes asked behind waiting ones wait too, so that all apply in the order asked.
    if (transitionRuns() || !m_waitingSceneChanges.empty())
        return &m_waitingSceneChanges;
    // A replace right behind a transition that has not started takes its place, as it takes any pending scene's;
    // nothing else is buried under one.
    if (ask.change != SceneChange::Replace && handsOverByItself(m_nextScene))
        return &m_waitingSceneChanges;
    return nullptr;
}

const char* Director::transitionRefusal(const SceneChangeAsk& ask, const SceneChangeList* filed,
                                        bool askHoldsIt) const
{
    TransitionScene* transition = asTransition(ask.scene);
    if (!transition)
        return nullptr;
    if (ask.scene->m_directorHolds > (askHoldsIt ? 1u : 0u) || transition->getLife() == Scene::Life::Entered)
        return "a transition asked again while it is asked or runs";
    if (transition->hasRun())
        return "a transition asked again after it ran";
    Scene* in = transition->getInScene();
    if (dynamic_cast<TransitionScene*>(in))
        return "a transition to a transition";
    // A scene leaving through the running transition has left by the time a change asked now applies.
    const TransitionScene* running = transitionRuns() ? asTransition(m_runningScene) : nullptr;
    if (in->getLife() == Scene::Life::Entered && !(running && in == running->getOutScene()))
        return "a transition to a scene that runs";
    // What switches in before a filed change: the pending scene, a change waiting, or the change held back before
    // it (what is held back is asked again before anything waits behind it).
    if (filed && (switchesTo(m_nextScene, in) || in->m_waitingSwitchIns > 0 ||
                  (filed == &m_heldBackSceneChanges && !filed->empty() && switchesTo(filed->back().scene, in))))
        return "a transition to a scene that switches in before it";
    return nullptr;
}

void Director::refuseSceneChange(const SceneChangeAsk& ask, const char* why, bool askHoldsIt)
{
    log("Director: %s is refused", why);
    // What the ask held is let go: a transition never asked before ends, with what only it led to.
    if (!askHoldsIt)
        holdScene(ask.scene);
    letGoOfSceneAsAChange(ask.scene);
}

void Director::fileOrApplySceneChange(const SceneChangeAsk& ask, SceneChangeList* filed, bool waited)
{
    if (filed) {
        filed->push_back(ask);
        if (filed == &m_waitingSceneChanges) {
            countWaiting(ask, 1);
            // A transition that waits leaves whatever runs when it starts: until then it holds nothing of what runs
            // now, which the changes before it may take off the screen.
            if (TransitionScene* transition = asTransition(ask.scene)) {
                {
                    const ScopeFlag changing(m_changing);
                    setOutScene(transition, nullptr);
                }
                askHeldBackSceneChanges();
            }
        }
        return;
    }
    // A change switches scenes in a drawn frame only: the next one is drawn, however still the screen was.
    setDirtyDraw();
    applySceneChange(ask, waited);
}

void Director::applySceneChange(const SceneChangeAsk& ask, bool waited)
{
    {
        const ScopeFlag changing(m_changing);
        switch (ask.change) {
        case SceneChange::Replace: replaceNow(ask.scene); break;
        case SceneChange::Push: pushNow(ask.scene); break;
        case SceneChange::Pop:
            if (!m_scenesStack.empty())
                popNow();
            else if (waited)
                log("Director: a popScene that waited found the scene stack empty; nothing is popped");
            else
                GX_ASSERT(false, "Director::popScene: the scene stack is empty");
            break;
        case SceneChange::PopToLevel: popToLevelNow(static_cast<size_t>(ask.level)); break;
        }
        // The ask's hold lasted through the change, whose handlers may let every other hold go.
        if (ask.scene)
            letGoOfScene(ask.scene);
    }
    askHeldBackSceneChanges();
}

Director::SceneChangeAsk Director::takeFirstWaiting()
{
    const SceneChangeAsk ask = m_waitingSceneChanges.front();
    m_waitingSceneChanges.pop_front();
    countWaiting(ask, -1);
    return ask;
}

void Director::countWaiting(const SceneChangeAsk& ask, int by)
{
    if (!ask.scene)
        return;
    ask.scene->m_waitingSwitchIns += by;
    if (TransitionScene* transition = asTransition(ask.scene))
        transition->getInScene()->m_waitingSwitchIns += by;
}

void Director::askHeldBackSceneChanges()
{
    // A change applied from the loop below leaves what its own handlers asked to the loop: none nests.
    if (m_askingHeldBack)
        return;
    const ScopeFlag asking(m_askingHeldBack);
    while (!m_heldBackSceneChanges.empty()) {
        const SceneChangeAsk ask = m_heldBackSceneChanges.front();
        m_heldBackSceneChanges.pop_front();
        // Asked again now that the change that held it back is done; it holds its scene already.
        SceneChangeList* filed = filedListFor(ask);
        if (const char* why = transitionRefusal(ask, filed, true))
            refuseSceneChange(ask, why, true);
        else
            fileOrApplySceneChange(ask, filed, true);
    }
}

void Director::applyWaitingSceneChanges()
{
    // A transition made the next scene holds back the rest until it has handed over in turn: what waited for a
    // running transition shows in the order asked.
    while (!m_waitingSceneChanges.empty() && !transitionRuns() && !handsOverByItself(m_nextScene)) {
        const SceneChangeAsk waiting = takeFirstWaiting();
        // It applies now, on what the hand-over and the changes before it left: its incoming scene may run by now.
        if (const char* why = transitionRefusal(waiting, nullptr, true))
            refuseSceneChange(waiting, why, true);
        else
            fileOrApplySceneChange(waiting, nullptr, true);
    }
}

// ---- Applying a change

void Director::setPendingScene(Scene* scene)
{
    if (scene == m_nextScene)
        return;
    if (scene)
        holdScene(scene);
    Scene* before = m_nextScene;
    m_nextScene = scene;
    if (before)
        letGoOfScene(before);
}

void Director::pushNow(Scene* scene)
{
    // The first change since a switch keeps the running scene under the pushed one; after others (a pop, a
    // replace) the running scene's fate is theirs.
    if (!m_nextScene && !m_scenesStack.empty())
        m_sendCleanupToScene = false;
    holdScene(scene);
    m_scenesStack.push_back(scene);
    setPendingScene(scene);
}

void Director::replaceNow(Scene* scene)
{
    // Replaced is what the changes before leave to run: the running scene, or the one pending.
    if (!m_runningScene && !m_nextScene) {
        pushNow(scene);
        startAnimation();
        return;
    }
    if (scene == m_nextScene)
        return;
    // The stack is empty after the last scene was popped while it still runs; the scene then becomes the bottom.
    // The scene takes its place before the old top leaves, so that a scene both lead to keeps a hold.
    Scene* old = takeTopOffStack();
    // The running transition's incoming scene in its place is its hand-over.
    const TransitionScene* transition = old == m_runningScene ? asTransition(old) : nullptr;
    if (transition && transition->getInScene() == scene)
        m_handingOver = old;
    holdScene(scene);
    m_scenesStack.push_back(scene);
    setPendingScene(scene);
    if (old)
        leaveStack(old);
}

void Director::popNow()
{
    Scene* popped = takeTopOffStack();
    if (m_scenesStack.empty())
        end();
    else
        setPendingScene(m_scenesStack.back());
    leaveStack(popped);
}

void Director::popToLevelNow(size_t level)
{
    if (m_scenesStack.size() <= level)
        return;
    popStackDownTo(level);
    if (level > 0) {
        setPendingScene(m_scenesStack.back());
        return;
    }
    // Nothing takes the running scene's place at a switch: it leaves now.
    leaveTheScreen();
}

void Director::popStackDownTo(size_t level)
{
    // No handler changes the stack: the changes they ask are held back or dropped.
    while (m_scenesStack.size() > level)
        leaveStack(takeTopOffStack());
}

Scene* Director::takeTopOffStack()
{
    if (m_scenesStack.empty())
        return nullptr;
    Scene* top = m_scenesStack.back();
    m_scenesStack.pop_back();
    // The pending scene is the top of the stack; the caller says which scene is pending now.
    if (top == m_nextScene)
        setPendingScene(nullptr);
    return top;
}

void Director::leaveStack(Scene* scene)
{
    if (scene == m_runningScene) {
        // It leaves at the switch, where its running hold goes.
        m_sendCleanupToScene = true;
    } else if (scene->getLife() == Scene::Life::Entered) {
        exitScene(scene, false);
    }
    letGoOfScene(scene);
}

void Director::leaveTheScreen()
{
    Scene* running = std::exchange(m_runningScene, nullptr);
    m_handingOver = nullptr;
    if (!running)
        return;
    if (running->getLife() == Scene::Life::Entered)
        exitScene(running, false);
    letGoOfScene(running);
}

void Director::enterTransitionScenes(TransitionScene* transition, bool shownAgain)
{
    if (!asTransition(transition))
        return;
    // Each scene is sent only what its life allows. The exit of the scene left starts only if it entered (nothing
    // ran when the transition started after the stack was emptied); the incoming scene enters only if it has not.
    Scene* out = transition->getOutScene();
    if (shownAgain && out->getLife() == Scene::Life::Left)
        out->onEnter();
    if (out->getLife() == Scene::Life::Entered)
        out->onExitTransitionDidStart();
    Scene* in = transition->getInScene();
    if (in->getLife() != Scene::Life::Entered)
        in->onEnter();
}

void Director::exitScene(Scene* scene, bool handsOver)
{
    scene->onExit();
    TransitionScene* transition = asTransition(scene);
    if (!transition || !transition->hasRun())
        return;
    // A transition takes its two scenes off the screen with it, unless it hands over to its incoming scene.
    Scene* out = transition->getOutScene();
    Scene* in = transition->getInScene();
    if (out->getLife() == Scene::Life::Entered)
        exitScene(out, false);
    if (handsOver)
        in->onEnterTransitionDidFinish();
    else if (in->getLife() == Scene::Life::Entered)
        exitScene(in, false);
}

void Director::setOutScene(TransitionScene* transition, Scene* scene)
{
    Scene* before = transition->m_heldOutScene;
    if (scene)
        transition->takeOutScene(scene);
    else
        transition->standInForOutScene();
    // The director's hold moves to the scene it leaves now.
    if (!before || transition->getOutScene() == before)
        return;
    transition->m_heldOutScene = transition->getOutScene();
    holdScene(transition->m_heldOutScene);
    letGoOfScene(before);
}

// ---- The switch

void Director::setNextScene()
{
    dispatchDirectorEvent(m_beforeSetNextScene);
    {
        // The switch is the change's last step: what its handlers ask applies once it is done.
        const ScopeFlag changing(m_changing);
        switchToNextScene();
    }
    askHeldBackSceneChanges();
    dispatchDirectorEvent(m_afterSetNextScene);
}

void Director::switchToNextScene()
{
    Scene* next = m_nextScene;
    Scene* leaving = m_runningScene;
    TransitionScene* newTransition = asTransition(next);
    // A transition starting leaves the scene that runs now, whatever ran when it was made, and the director holds
    // that one through it instead. Shown again, it keeps its own.
    if (newTransition && !newTransition->hasRun() && leaving && newTransition->getOutScene() != leaving)
        setOutScene(newTransition, leaving);

    // The scene left exits, unless the transition starting leaves it: that one's hand-over exits it.
    const bool handOver = leaving && leaving == m_handingOver;
    m_handingOver = nullptr;
    if (leaving && leaving->getLife() == Scene::Life::Entered &&
        !(newTransition && newTransition->getOutScene() == leaving)) {
        leaving->onExitTransitionDidStart();
        exitScene(leaving, handOver && next == asTransition(leaving)->getInScene());
    }

    // The pending scene's hold becomes its running hold; the scene left lets its own go.
    m_nextScene = nullptr;
    m_runningScene = next;
    if (leaving)
        letGoOfScene(leaving);

    // A scene a transition entered has had both its calls.
    if (next && next->getLife() != Scene::Life::Entered) {
        next->onEnter();
        if (next == m_runningScene)
            next->onEnterTransitionDidFinish();
    }
}

// ---- Ending every scene

void Director::endScenes()
{
    leaveTheScreen();
    // The scenes under it and one pending get their cleanup too.
    popStackDownTo(0);
    setPendingScene(nullptr);
    // Changes that never ran let their holds go as well, waiting ones first.
    SceneChangeList dropped;
    for (const SceneChangeAsk& ask : m_waitingSceneChanges)
        countWaiting(ask, -1);
    dropped.swap(m_waitingSceneChanges);
    dropped.insert(dropped.end(), m_heldBackSceneChanges.begin(), m_heldBackSceneChanges.end());
    m_heldBackSceneChanges.clear();
    for (const SceneChangeAsk& ask : dropped) {
        if (ask.scene)
            letGoOfScene(ask.scene);
    }
}

void Director::endEveryScene()
{
    {
        const ScopeFlag resetting(m_resetting);
        endScenes();
    }
    logDroppedSceneChanges("every scene ends");
}

void Director::logDroppedSceneChanges(const char* while_)
{
    if (m_droppedWhileResetting == 1)
        log("Director: a scene change asked while %s is dropped", while_);
    else if (m_droppedWhileResetting > 1)
        log("Director: %d scene changes asked while %s are dropped", m_droppedWhileResetting, while_);
    m_droppedWhileResetting = 0;
}

// ---- Reset, purge and restart

void Director::reset(bool keepFileSetUp)
{
    // Nothing queued is drawn any more: what the commands read may go with the reset.
    if (m_renderer)
        m_renderer->clean();
    {
        // The scenes' handlers run in a turn of their own: what they and the reset let go is destroyed when it
        // ends, while the services below still stand. Scene changes asked until then, by handlers that
        // destructors run too, are dropped.
        const ScopeFlag resetting(m_resetting);
        const Turn turn;
        endScenes();

        dispatchDirectorEvent(m_eventResetDirector);

        if (m_scheduler)
            m_scheduler->unscheduleAll();
        if (m_eventDispatcher)
            m_eventDispatcher->removeAllEventListeners();

        if (m_notificationNode) {
            m_notificationNode->onExit();
            m_notificationNode->cleanup();
            releaseAndClear(m_notificationNode);
        }

        m_invalid = true;
    }
    // Drawing kept while the application is inactive (also by the handlers above) is never done now.
    if (m_renderer)
        m_renderer->dropKeptDrawing("the director is reset");
    logDroppedSceneChanges("the director resets");

    if (!keepFileSetUp) {
        // A purge ends the scripts here: what only they held goes while the director and every service its
        // destructor reaches still stand, so none of it makes a director or a cache again.
        ScriptEngineManager::destroyInstance();
    }

    releaseStatsLabels();

    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    FontFreeType::shutdownFreeType();
    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    // Queued file work uses the file layer on the workers: stop the pool and the texture loading threads
    // before the file layer goes.
    AsyncTaskPool::destroyInstance();
    if (m_textureCache)
        m_textureCache->waitForQuit();
    if (keepFileSetUp) {
        // A restart keeps the launch's search paths, patch folders and repository mapping; only the
        // lookup caches go, so files the update replaced are found afresh.
        FileUtils::getInstance()->purgeCachedEntries();
    } else {
        FileUtils::destroyInstance();
    }
    if (s_workerPoolStop)
        s_workerPoolStop();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();
    RenderState::finalize();

    releaseAndClear(m_textureCache);
}

void Director::purgeDirector()
{
    const Turn::Teardown teardown("the director's purge");
    reset(false);
    // What the reset autoreleased (scenes made by exit handlers, a script's last calls) goes while the director
    // they point at still lives: the pool itself outlives it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (m_glView) {
        // The view's end gives back the reference the director held.
        m_glView->end();
        m_glView = nullptr;
    }
    release();
}

void Director::restartDirector()
{
    const Turn::Teardown teardown("the director's restart");
    reset(true);

    RenderState::initialize();
    m_textureCache = new (std::nothrow) TextureCache();
    if (m_scheduler && m_actionManager)
        m_scheduler->scheduleUpdate(m_actionManager, kSystemPriority, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    startAnimation();

    if (ScriptEngineProtocol* engine = scriptEngine()) {
        ScriptEvent event{kRestartGame, nullptr};
        engine->sendEvent(&event);
    }
}

} // namespace gx
