#pragma once
// gx::Director: the singleton that owns the scene stack and the engine services and turns each refresh into a frame.

#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec2.h"
#include "gx/base/matrix_stack.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gx {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;
class TransitionScene;

namespace detail {
// Defined only by tests that read the statistics labels.
struct DirectorTestAccess;
} // namespace detail

/** Owns the running scene, the scene stack, the scheduler, the dispatcher and the renderer; runs one frame per refresh. */
class Director : public Ref
{
public:
    /** Kinds of projection; other values pass through setProjection untouched. */
    enum class Projection : int32_t
    {
        k2D = 0,
        k3D = 1,
        kCustom = 2,
    };

    /** The three kinds of matrix stack; other values make the stack operations do nothing. */
    enum class MATRIX_STACK_TYPE : int32_t
    {
        kModelView = 0,
        kProjection = 1,
        kTexture = 2,
    };

    /** Called where the purge ends the process; the default exits with status 0. */
    using ExitHook = std::function<void()>;
    /** Where the frame clock reads the time. */
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /** The singleton; the first call constructs it and runs init. */
    static Director* getInstance();
    /** Replaces what the purge calls to end the process (null restores the default exit(0)). */
    static void setExitHook(ExitHook hook);
    /**
     * The skeleton runtime's worker pool, registered by that runtime when it first starts the pool: init starts it
     * and the director's end stops it, so the director needs nothing of the runtime. Null hooks do nothing.
     */
    static void setWorkerPoolHooks(std::function<void()> start, std::function<void()> stop);

    ~Director() override;

    /** Creates the scheduler, action manager, dispatcher, custom events, texture cache, matrix stacks and renderer. */
    bool init();

    // ---- Frame loop

    /** Runs one frame with the caller's delta time in seconds. Both forms, like drawScene, are refused (a Lua error
     *  or a log line) from inside a frame: from a callback, draw handler or exit handler one runs. */
    void mainLoop(float dt);
    /** Runs one frame: a pending purge or restart, else draws the scene and clears the autorelease pool. A purge
     *  asked is run only from a pass outside any turn (the host's); a pass from inside one (a script's own) does
     *  nothing while the end is asked. */
    void mainLoop();
    /** Computes the delta, updates, and unless the dirty-draw rule skips the frame, visits, renders and presents. */
    void drawScene();
    /** Asks for a purge (reset and end of the process) in the next main-loop pass. */
    void end();
    /** True from end() (or popping the last scene) until the purge it asked for. */
    bool isEnding() const { return m_purgeDirectorInNextLoop; }
    /** Asks for a reset in the next main-loop pass: every scene, scheduled callback and listener goes, the animation
     *  starts again and the script engine is sent the restart event. The Lua engine ignores that event, so a Lua
     *  game is left with no scene and nothing scheduled: nothing of its scripts runs again by itself. */
    void restart();

    /** Restarts the frame clock and marks the director valid; the display link keeps calling mainLoop. */
    void startAnimation();
    /** Makes mainLoop do nothing until startAnimation. */
    void stopAnimation();
    /** Sets the seconds per refresh; restarts the animation when it runs. */
    void setAnimationInterval(float interval);
    /** Drops to 4 frames per second and runs "onPausedUpdate" instead of the update phase. */
    void pause();
    /** Returns to the interval before pause; the next delta time is 0. */
    void resume();
    /** Makes the next frame's delta time 0. */
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { m_nextDeltaTimeZero = nextDeltaTimeZero; }

    /** Marks the frame dirty, so the dirty-draw rule draws the next frames. */
    void setDirtyDraw();
    /** Same as setDirtyDraw; the name nodes and particles use. */
    void markFrameDirty() { setDirtyDraw(); }
    /** Switches frame skipping on idle frames on or off. */
    void setDirtyDrawEnable(bool enabled) { m_dirtyDrawEnabled = enabled; }
    /** True while idle frames are being skipped (dirty-draw on, more than 10 unmarked frames). */
    bool isInDrawSkipping() const;

    // ---- Accessors

    /** Seconds of the current frame's step. */
    float getDeltaTime() const { return m_deltaTime; }
    /** Seconds per refresh. */
    float getAnimationInterval() const { return m_animationInterval; }
    /** 1 ÷ the delta time of the last drawn frame. */
    float getFrameRate() const { return m_frameRate; }
    /** Smoothed seconds per frame, updated while statistics are shown. */
    float getSecondsPerFrame() const { return m_secondsPerFrame; }
    /** Frames drawn so far. */
    unsigned int getTotalFrames() const { return m_totalFrames; }
    /** Between pause and resume. */
    bool isPaused() const { return m_paused; }
    /** False after stopAnimation until startAnimation. */
    bool isValid() const { return !m_invalid; }
    /** Whether the next frame steps by 0. */
    bool isNextDeltaTimeZero() const { return m_nextDeltaTimeZero; }
    /** Whether the scene being left gets cleanup at the next switch. */
    bool isSendCleanupToScene() const { return m_sendCleanupToScene; }
    /** The scene drawn now, or null. */
    Scene* getRunningScene() const { return m_runningScene; }
    /** The node drawn over every scene, or null. */
    Node* getNotificationNode() const { return m_notificationNode; }
    /** The installed view, or null. */
    GLView* getOpenGLView() const { return m_glView; }
    /** The scheduler updated every frame. */
    Scheduler* getScheduler() const { return m_scheduler; }
    /** The action manager, updated first every frame. */
    ActionManager* getActionManager() const { return m_actionManager; }
    /** The one event dispatcher. */
    EventDispatcher* getEventDispatcher() const { return m_eventDispatcher; }
    /** The texture cache. */
    TextureCache* getTextureCache() const { return m_textureCache; }
    /** The renderer the frame is queued in. */
    Renderer* getRenderer() const { return m_renderer; }
    /** The debug console, or null while there is none. */
    Console* getConsole() const { return m_console; }
    /** Whether the statistics labels are drawn. */
    bool isDisplayStats() const { return m_displayStats; }
    /** Shows or hides the statistics labels. */
    void setDisplayStats(bool displayStats) { m_displayStats = displayStats; }
    /** The thread that last ran startAnimation (the frame-loop thread). */
    std::thread::id getMainThreadId() const { return m_mainThreadId; }
    /** The time the current frame started (also set by init and startAnimation); textures stamp their use with it. */
    std::chrono::steady_clock::time_point getLastUpdateTime() const { return m_lastUpdate; }
    /** Replaces the frame clock (null restores the steady clock), so idle times can be stepped by hand. */
    void setClock(Clock clock) { m_clock = std::move(clock); }

    /** Replaces the scheduler (retained); the old one is autoreleased, as it may be running its update. */
    void setScheduler(Scheduler* scheduler);
    /** Replaces the action manager (retained); the new one takes over its first-of-frame update. */
    void setActionManager(ActionManager* actionManager);
    /** Replaces the event dispatcher (retained). */
    void setEventDispatcher(EventDispatcher* dispatcher);

    // ---- Scene stack
    //
    // Every change passes askSceneChange, and one model decides what it does to each scene (docs/ARCHITECTURE.md,
    // "What lives where"): a scene's life is kept on the scene, the director counts its holds on it, sends every
    // scene's events (a transition's two scenes included) and refuses at the ask what would break a life. Changes
    // apply at the switch of the frame they are asked in, in order; those asked while a change applies are asked
    // again once it is done, those asked behind a transition wait for its hand-over, a replace asked before a
    // transition starts takes its place, and those asked while every scene ends are dropped with one log line.

    /** Pushes the first scene and starts the animation. */
    void runWithScene(Scene* scene);
    /** Pushes a scene over the top of the stack; the scene under it stays on the stack. */
    void pushScene(Scene* scene);
    /** Replaces the top of the stack; the old scene gets cleanup. With nothing running or pending it is
     *  runWithScene; the running transition's own incoming scene is its hand-over (TransitionScene::finishNow). */
    void replaceScene(Scene* scene);
    /** Pops the top scene; popping the last one ends the process at the next main-loop pass. */
    void popScene();
    /** Pops down to the bottom scene. */
    void popToRootScene();
    /** Pops until the stack holds level scenes; 0 leaves the director running without a scene at once. */
    void popToSceneStackLevel(int level);
    /** A transition's hand-over: the running transition is replaced by scene at once, not after itself; any other
     *  caller's call is a plain replaceScene. */
    void replaceSceneFromTransition(Scene* transition, Scene* scene);
    /** What a transition's entry (TransitionScene::onEnter) sends its two scenes: the exit of the one it leaves
     *  starts, the incoming one enters; shown again, it first enters again the scene it leaves, which left with it. */
    void enterTransitionScenes(TransitionScene* transition, bool shownAgain);
    /** Ends every scene now, whatever transition is asked or runs: the running scene exits, every change waiting or
     *  held back is dropped, and each scene the director held gets its cleanup as its last hold goes. Changes their
     *  handlers ask are dropped with one log line. The director goes on with no scene, as after
     *  popToSceneStackLevel(0), until a scene is run again. */
    void endEveryScene();

    // ---- Settings and GL view

    /** Reads the start-up settings ("gx.fps", "gx.display_fps", "gx.gl.projection", texture settings). */
    void setDefaultValues();
    /** Applies start-up settings from a dictionary; missing keys take their defaults. */
    void applyDefaultValues(const ValueMap& settings);
    /** Installs the GL view (retained): window size, GL defaults, renderer GL objects, dispatcher enabled. */
    void setOpenGLView(GLView* glView);
    /** Alpha blending on, depth test off, the current projection applied again. */
    void setGLDefaultValues();
    /** Premultiplied-alpha blending when on, plain copy when off. */
    void setAlphaBlending(bool on);
    /** Depth test on or off, through the renderer. */
    void setDepthTest(bool on);
    /** The renderer's clear colour. */
    void setClearColor(const Color4F& clearColor);
    /** The renderer's clear colour. */
    Color4F getClearColor() const;
    /** Pixels per point; the statistics labels are rebuilt when it changes. */
    void setContentScaleFactor(float scaleFactor);
    /** Pixels per point. */
    float getContentScaleFactor() const { return m_contentScaleFactor; }
    /** Sets the view's viewport to the whole window in points. */
    void setViewport();
    /** Accepted and ignored. */
    void setLogColor(bool) {}
    /** Replaces the node drawn over every scene (retained; it is entered and exited here). */
    void setNotificationNode(Node* node);
    /** Told by the GL view when its design resolution changed: new window size and projection. */
    void onDesignResolutionChanged();

    // ---- Projection and coordinates

    /** Loads the 2D or 3D projection for the window size; custom leaves the matrices alone. */
    void setProjection(Projection projection);
    /** The projection last set. */
    Projection getProjection() const { return m_projection; }
    /** Eye distance of the 3D projection: window height ÷ 1.1547005. */
    float getZEye() const;
    /** Screen point (origin top left, design units) to scene coordinates; unchanged without a GL view. */
    Vec2 convertToGL(const Vec2& uiPoint);
    /** Scene coordinates to a screen point (origin top left); unchanged without a GL view. */
    Vec2 convertToUI(const Vec2& glPoint);
    /** Window size in points. */
    const Size& getWinSize() const { return m_winSizeInPoints; }
    /** Window size × content scale factor. */
    Size getWinSizeInPixels() const;
    /** The view's visible size; zero without a view. */
    Size getVisibleSize() const;
    /** The view's visible origin; zero without a view. */
    Vec2 getVisibleOrigin() const;
    /** The view's safe area; zero without a view. */
    Rect getSafeAreaRect() const;

    // ---- Matrix stacks

    /** Pushes a copy of the top of the stack. */
    void pushMatrix(MATRIX_STACK_TYPE type);
    /** Pushes the matrix on the stack. */
    void pushMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix);
    /** Removes the top of the stack. */
    void popMatrix(MATRIX_STACK_TYPE type);
    /** The top becomes the identity. */
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    /** The top becomes the matrix. */
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix);
    /** top = top × matrix. */
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix);
    /** The top of the stack; the model-view stack for unknown types. */
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    /** Pushes a copy of the top of the projection stack at index. */
    void pushProjectionMatrix(size_t index);
    /** Removes the top of the projection stack at index. */
    void popProjectionMatrix(size_t index);
    /** The top of the projection stack at index becomes the identity. */
    void loadProjectionIdentityMatrix(size_t index);
    /** The top of the projection stack at index becomes the matrix. */
    void loadProjectionMatrix(const Mat4& matrix, size_t index);
    /** top = top × matrix on the projection stack at index. */
    void multiplyProjectionMatrix(const Mat4& matrix, size_t index);
    /** Top of the projection stack at index. */
    const Mat4& getProjectionMatrix(size_t index) const;
    /** Replaces the projection stacks with count stacks holding the identity. */
    void initProjectionMatrixStack(size_t stackCount);
    /** Number of projection stacks. */
    size_t getProjectionMatrixStackSize() const { return m_projectionMatrixStackList.size(); }
    /** Every stack back to one identity, one projection stack. */
    void resetMatrixStack();
    /** Same as resetMatrixStack. */
    void initMatrixStack();

    // ---- Statistics

    /** Six lines: seconds per frame, GL calls, GL verts, textures, attached nodes, memory pool. */
    std::string getStats();

    // ---- Engine hooks

    /** Drops unused fonts, sprite frames and textures and the file-lookup caches. */
    void purgeCachedData();
    /** purgeCachedData, then the Lua global "memoryWarning". */
    void notifyLuaMemoryWarning();
    /** Calls the Lua global "applicationScreenSizeChange" with the new size. */
    void onScreenSizeChanged(int width, int height);
    /** 1 calls "revert_back_patch", 2 "revert_forward_patch"; other values nothing. */
    void notifyChangeShenheState(int state);
    /** Shuts FreeType down; fonts start it again on demand. */
    void purgeFontFreeType();
    /** Switches threaded skeleton drawing; switching it off announces "director_sinew_thread_disabled". */
    void setSinewThreadDrawEnabled(bool enabled);
    /** Whether skeletons are prepared on the worker pool. */
    bool isSinewThreadDrawEnabled() const { return m_sinewThreadDrawEnabled.load(); }
    /** Version of the threaded skeleton drawing: 2. */
    int getSinewThreadDrawVersion() const { return 2; }
    /** Seconds per skeleton step; startAnimation resets it to the animation interval. */
    void setSinewInterval(float interval) { m_sinewInterval = interval; }
    /** The sinew interval less FLT_EPSILON. */
    float getSinewInterval() const;
    /** Forgets the GL view without releasing it; later frames leave the view alone. */
    void onCrashDump();
    /** Sprites outline their triangles while set. */
    void setHierarchyDebugDraw(bool enabled) { m_hierarchyDebugDraw = enabled; }
    /** Whether sprites outline their triangles. */
    bool isHierarchyDebugDraw() const { return m_hierarchyDebugDraw; }
    /** Labels halve large even TrueType sizes on small design scales while set. */
    void setFontAutoScaleDownEnabled(bool enabled) { m_fontAutoScaleDownEnabled = enabled; }
    /** Whether labels halve large TrueType sizes on small design scales. */
    bool isFontAutoScaleDownEnabled() const { return m_fontAutoScaleDownEnabled; }

private:
    friend struct detail::DirectorTestAccess;

    enum class SceneChange : int8_t
    {
        Replace,
        Push,
        Pop,
        PopToLevel,
    };

    Director();

    // drawScene's frame, run once the check that no frame runs has passed.
    void drawFrame();
    // True, with a Lua error or a log line giving the message, while a frame runs.
    bool refuseNestedFrame(const char* message) const;
    void computeDeltaTime();
    std::chrono::steady_clock::time_point now() const;
    // A running animation takes a new interval at once; a stopped one when it starts.
    void restartAnimationIfRunning();
    float framesPerSecond() const { return 1.0f / m_animationInterval; }
    // The switch at a frame's start, with the events around it; what its handlers ask applies once it is done.
    void setNextScene();
    void switchToNextScene();
    // True while the running scene is a transition that hands over by itself and has not yet.
    bool transitionRuns() const;
    struct SceneChangeAsk;
    using SceneChangeList = std::deque<SceneChangeAsk>;
    // Every scene change passes here: dropped during a reset, refused when it would break a scene's life, held back
    // while another change applies, filed to wait for a transition's hand-over, otherwise applied now.
    void askSceneChange(const SceneChangeAsk& ask);
    // Where the ask goes instead of applying now: the held-back or the waiting changes, or null.
    SceneChangeList* filedListFor(const SceneChangeAsk& ask);
    // Why the ask of a transition would break a scene's life, or null: asked again (beyond the ask's own hold), after
    // it ran, to a transition, to a scene that runs, or, filed, to the scene that switches in before it.
    const char* transitionRefusal(const SceneChangeAsk& ask, const SceneChangeList* filed,
                                  bool askHoldsIt) const;
    // Logs the refusal and lets go of what the ask held.
    void refuseSceneChange(const SceneChangeAsk& ask, const char* why, bool askHoldsIt);
    // Files the ask, which holds its scene, or applies it now.
    void fileOrApplySceneChange(const SceneChangeAsk& ask, SceneChangeList* filed, bool waited);
    // Applies the change (waited: it was filed, so a pop may find the stack emptied meanwhile), lets go of its hold
    // and asks again what its handlers asked meanwhile.
    void applySceneChange(const SceneChangeAsk& ask, bool waited);
    // Takes the first waiting change out of the list.
    SceneChangeAsk takeFirstWaiting();
    // Counts a change joining (1) or leaving (-1) the waiting ones, on what it switches in.
    void countWaiting(const SceneChangeAsk& ask, int by);
    void pushNow(Scene* scene);
    void replaceNow(Scene* scene);
    void popNow();
    void popToLevelNow(size_t level);
    // Asks again, in order, the changes held back while a change or a switch applied.
    void askHeldBackSceneChanges();
    // Takes the top off the stack; the caller owns its hold there (leaveStack gives it back). Null when empty.
    Scene* takeTopOffStack();
    // What a scene taken off the stack is owed: the running one leaves at the switch, any other exits now (when it
    // has entered); then its place's hold goes.
    void leaveStack(Scene* scene);
    // The running scene leaves with nothing in its place: it exits, and its running hold goes.
    void leaveTheScreen();
    // Makes scene (null: an empty one standing in) the outgoing scene of a transition that has not started; the
    // director's hold on what it leaves moves with it.
    void setOutScene(TransitionScene* transition, Scene* scene);
    // Every exit of a scene the director sends: a transition takes its two scenes with it, unless it hands over
    // (its incoming scene then finishes entering).
    void exitScene(Scene* scene, bool handsOver);
    // Takes scenes off the top of the stack, each through leaveStack, until it holds level scenes.
    void popStackDownTo(size_t level);
    // The pending scene, held as such; null lets the one before go.
    void setPendingScene(Scene* scene);
    void applyWaitingSceneChanges();
    // Ends every scene and lets every hold go, in order: the running scene, the stack from the top, the changes
    // waiting and held back. The caller drops the changes handlers ask meanwhile.
    void endScenes();
    // Logs the changes dropped while every scene ended, once, and starts counting again.
    void logDroppedSceneChanges(const char* while_);

    // The director's holds, counted on the scene: each retains it. A transition's first hold holds its two scenes
    // (as they were then) until its last goes; at the last hold a scene that has not entered, or has left, gets its
    // cleanup, unless the hold goes without ending a life (the director's own end).
    void holdScene(Scene* scene);
    void letGoOfScene(Scene* scene, bool endsLife = true);
    // letGoOfScene inside a change: what the cleanups' handlers ask is held back and asked again after.
    void letGoOfSceneAsAChange(Scene* scene);
    // Gives every hold back without a call to any scene: the director's own end.
    void dropHoldsQuietly();

    void reset(bool keepFileSetUp);
    void purgeDirector();
    void restartDirector();
    void dispatchDirectorEvent(EventCustom* event);
    void releaseStatsLabels();
    void createStatsLabel();
    void showStats();
    MatrixStack* stackFor(MATRIX_STACK_TYPE type);
    MatrixStack* projectionStackAt(size_t index);

    bool m_purgeDirectorInNextLoop = false;
    bool m_purgeWaitLogged = false;
    bool m_restartDirectorInNextLoop = false;
    // Set while a frame (a draw, a restart or the purge) runs: one started from inside it is refused.
    bool m_inFrame = false;

    MatrixStack m_modelViewMatrixStack;
    std::vector<MatrixStack> m_projectionMatrixStackList;
    MatrixStack m_textureMatrixStack;

    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    EventDispatcher* m_eventDispatcher = nullptr;

    EventCustom* m_eventProjectionChanged = nullptr;
    EventCustom* m_eventBeforeDraw = nullptr;
    EventCustom* m_eventAfterDraw = nullptr;
    EventCustom* m_eventAfterVisit = nullptr;
    EventCustom* m_eventBeforeUpdate = nullptr;
    EventCustom* m_eventAfterUpdate = nullptr;
    EventCustom* m_eventResetDirector = nullptr;
    EventCustom* m_beforeSetNextScene = nullptr;
    EventCustom* m_afterSetNextScene = nullptr;
    EventCustom* m_eventSinewThreadDisabled = nullptr;

    float m_deltaTime = 0.0f;
    bool m_deltaTimePassedByCaller = false;

    GLView* m_glView = nullptr;
    TextureCache* m_textureCache = nullptr;

    float m_animationInterval = 0.0f;
    float m_oldAnimationInterval = 0.0f;
    float m_sinewInterval = 0.0f;

    bool m_displayStats = false;
    float m_frameRate = 0.0f;

    // Statistics labels, in this order: FPS, draw calls, vertices, texture memory, attached nodes, memory pool, Lua.
    LabelAtlas* m_FPSLabel = nullptr;
    LabelAtlas* m_drawnBatchesLabel = nullptr;
    LabelAtlas* m_drawnVerticesLabel = nullptr;
    LabelAtlas* m_textureMemoryLabel = nullptr;
    LabelAtlas* m_attachedNodesLabel = nullptr;
    LabelAtlas* m_memoryPoolLabel = nullptr;
    LabelAtlas* m_luaMemoryLabel = nullptr;

    bool m_paused = false;
    unsigned int m_totalFrames = 0;
    float m_secondsPerFrame = 1.0f;

    // The running and the pending scene, and the stack (the pending scene is its top): each place a hold.
    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;
    bool m_sendCleanupToScene = false;

    std::vector<Scene*> m_scenesStack;

    // A scene change as asked: the scene for a push or replace (held from the ask until it applies or goes), the
    // level for a pop to one; a transition's hand-over does not wait for the transition.
    struct SceneChangeAsk
    {
        SceneChange change;
        Scene* scene;
        int level;
        bool handOver;
    };
    // Scene changes waiting for a transition's hand-over, in the order asked.
    SceneChangeList m_waitingSceneChanges;
    // The running transition when its incoming scene took its place on the stack: the next switch is its hand-over.
    Scene* m_handingOver = nullptr;
    // Scene changes asked while another applied, in the order asked.
    SceneChangeList m_heldBackSceneChanges;
    // Set while a change or a switch applies: the changes its handlers ask are held back until it is done.
    bool m_changing = false;
    // Set while the held-back changes are asked again: a change applied meanwhile leaves the rest to that loop.
    bool m_askingHeldBack = false;
    // Set while a reset or endEveryScene runs its handlers: the scene changes they ask for are dropped and counted.
    bool m_resetting = false;
    int m_droppedWhileResetting = 0;

    std::chrono::steady_clock::time_point m_lastUpdate;
    Clock m_clock;
    bool m_nextDeltaTimeZero = false;

    Projection m_projection = Projection::k3D;
    Size m_winSizeInPoints;
    float m_contentScaleFactor = 1.0f;

    Node* m_notificationNode = nullptr;
    Renderer* m_renderer = nullptr;
    Console* m_console = nullptr;

    bool m_isStatusLabelUpdated = true;
    std::thread::id m_mainThreadId;

    bool m_invalid = false;
    bool m_fontAutoScaleDownEnabled = false;
    bool m_hierarchyDebugDraw = false;

    bool m_dirtyDrawEnabled = true;
    // Skeleton tasks mark frames dirty on worker threads and read the thread-drawing flag there.
    std::atomic<int32_t> m_dirtyCounter{1};
    std::atomic<int32_t> m_idleCounter{0};

    std::atomic<bool> m_sinewThreadDrawEnabled{false};

    // Dirty-draw skip counter and the statistics' running values. One director lives per process, so these
    // behave as process-wide values; keeping them here lets a new director start from zero.
    uint32_t m_skipCounter = 0;
    float m_previousSecondsPerFrame = 0.0f;
    uint32_t m_statsFrames = 0;
    float m_statsAccumulatedTime = 0.0f;
    uint32_t m_statsInSkipping = 0;
    uint64_t m_statsShownDrawCalls = 0;
    uint64_t m_statsShownVertices = 0;
};

/** Pushes a copy of the top of the director's model-view stack. */
void kmGLPushMatrix();
/** Pops the director's model-view stack. */
void kmGLPopMatrix();
/** Replaces the top of the director's model-view stack. */
void kmGLLoadMatrix(const Mat4& matrix);
/** Multiplies the top of the director's model-view stack by the translation (x, y, z). */
void kmGLTranslatef(float x, float y, float z);

} // namespace gx
