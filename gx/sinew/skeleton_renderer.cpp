/*
 * Loads skeletons from JSON or binary files and turns their slots into triangle commands, on the
 * main thread or on workers. A successful init ends in initialize, which sets up the shared
 * batches and poses the skeleton. After that, draw either runs renderSkeleton at once or, in
 * thread mode, submits the commands the last task left in m_preparedPool and queues a task that
 * prepares the next ones. Binary skeleton data is shared between nodes through a cache that holds
 * no reference of its own. The prepared pool, the queued operations and the main-thread queue each
 * have their own mutex.
 */
#include "gx/sinew/skeleton_renderer.h"

#include "gx/sinew/array.h"
#include "gx/sinew/atlas.h"
#include "gx/sinew/attachment.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/attachment_vertices.h"
#include "gx/sinew/batch_thread_pool.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/gx_attachment_loader.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/skeleton_worker_pool.h"
#include "gx/sinew/region_attachment.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_batch.h"
#include "gx/sinew/skeleton_binary.h"
#include "gx/sinew/skeleton_clipping.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skeleton_json.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/vertex_attachment.h"
#include "gx/events/event_dispatcher.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/scene/draw_node.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <type_traits>
#include <unordered_map>

namespace sinew {

namespace {

// One buffer of x, y floats shared by all nodes for debug drawing and bounds. Each computation
// overwrites the last one, so results have to be used before the next call that fills it.
float* s_worldVertices = nullptr;
int s_worldVerticesCapacity = 0;
// The one-time set-up: batches, the main-thread pool and the director listeners. A director reset removes every
// listener, so its own listener clears the flag and the next node registers them again.
bool s_setUp = false;
// Raised when thread drawing is switched off and taken down at the end of the next drawn frame,
// which then asks once for the pools to be trimmed.
bool s_cleanUp = false;
// Set on a worker while it runs a node's task.
thread_local bool t_inNodeTask = false;
// The value of m_busy from the moment a task is accepted until its worker is done; 0 means idle.
// Only 0 lets runThread accept a task.
constexpr int kBusy = -999999;
// Binary skeleton data by (skeleton file, atlas, scale): a node asking for another scale gets its own data.
std::unordered_map<std::string, snSkeletonData*> s_skeletonDataCache;

// The newlines keep neighbouring parts apart, so "a" with "bc" and "ab" with "c" give different
// keys. A caller's atlas is told apart by its address, with an empty atlas file name; an atlas
// read by name has a null address here.
std::string cacheKey(const std::string& skeletonFile, const std::string& atlasFile, const snAtlas* atlas, float scale)
{
    char tail[64];
    // %a writes the scale exactly, in hexadecimal, so two scales that differ only in the last bit
    // do not share data as they could with rounded decimals.
    std::snprintf(tail, sizeof(tail), "\n%p\n%a", static_cast<const void*>(atlas), static_cast<double>(scale));
    return skeletonFile + "\n" + atlasFile + tail;
}

// Called from initialize and again from each direct draw; the flag makes every call but the first
// a plain return until a director reset clears it.
void setUpOnce(gx::EventDispatcher* dispatcher)
{
    if (s_setUp)
        return;
    s_setUp = true;
    // The buffer survives a director reset, so it is allocated only when there is none.
    if (s_worldVertices == nullptr)
        SkeletonRenderer::ensureWorldVerticesCapacity(1000);
    SkeletonBatch::getInstance();
    SkeletonTwoColorBatch::getInstance();
    BatchThreadPool::createMainPool();
    if (dispatcher == nullptr)
        return;
    // Runs once the frame is drawn: the pools that drawInThread marked as drawn are given back
    // here, not earlier, because the renderer held pointers to their commands until now.
    dispatcher->addCustomEventListener("director_after_draw", [](gx::EventCustom*) {
        BatchThreadPool::releaseDrawn();
        BatchThreadPool::resetMainPool();
        if (s_cleanUp) {
            s_cleanUp = false;
            // The trim is queued with the scheduler and reads the thread-draw setting when it
            // runs, so a setting changed in the meantime counts.
            gx::Director::getInstance()->getScheduler()->performFunctionInGxThread([] {
                BatchThreadPool::trim(gx::Director::getInstance()->isSinewThreadDrawEnabled());
            });
        }
    });
    // Waiting for the workers comes first, so that no task is still filling a pool when the flag
    // lets the next frame ask for the trim.
    dispatcher->addCustomEventListener("director_sinew_thread_disabled", [](gx::EventCustom*) {
        if (SkeletonWorkerPool* workers = SkeletonWorkerPool::getInstance())
            workers->waitForIdle();
        s_cleanUp = true;
    });
    dispatcher->addCustomEventListener("director_reset", [](gx::EventCustom*) { s_setUp = false; });
}

snAtlas* openAtlas(const std::string& atlasFile, const std::string& skeletonFile)
{
    // A game that set no atlas callbacks of its own reads atlases and page images through the engine; without
    // any, no atlas file could be read at all.
    const snAtlasCallbacks callbacks = snAtlas_getCallbacks();
    // A game that set even one of the three callbacks keeps its own set untouched.
    if (!callbacks.loadPageTexture && !callbacks.disposePageTexture && !callbacks.readFile)
        installEngineCallbacks();
    snAtlas* atlas = snAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (atlas == nullptr)
        gx::log("sinew: the atlas \"%s\" cannot be read; \"%s\" is not loaded", atlasFile.c_str(),
                skeletonFile.c_str());
    return atlas;
}

// Has to run before the reader is disposed, since the error text belongs to the reader.
void logFailedRead(const snSkeletonData* data, const std::string& skeletonFile, const char* error)
{
    if (data == nullptr)
        gx::log("sinew: \"%s\" is not loaded: %s", skeletonFile.c_str(), error != nullptr ? error : "no data");
}

bool isMesh(const snAttachment* attachment)
{
    return attachment->type == SN_ATTACHMENT_MESH || attachment->type == SN_ATTACHMENT_LINKED_MESH;
}

/** A colour component of 0 to 255 as a byte, truncated toward zero. */
GLubyte toByte(float value)
{
    // Written as a negated comparison so that NaN gives 0 as well, like zero and negative values;
    // the cast below then only sees values above 0 and below 255. 127.5 becomes 127.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<GLubyte>(value);
}

// Chooses the blend from the slot's mode and the premultiplied flag alone. With premultiplied
// colours the source factor is GL_ONE, because the alpha is already in the colour and GL_SRC_ALPHA
// would apply it twice. Multiply and screen use the same factors either way, and an unknown mode
// blends as normal.
gx::BlendFunc slotBlend(int blendMode, bool premultiplied)
{
    switch (blendMode) {
    case SN_BLEND_MODE_ADDITIVE:
        return {premultiplied ? static_cast<GLenum>(GL_ONE) : GL_SRC_ALPHA, GL_ONE};
    case SN_BLEND_MODE_MULTIPLY:
        return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case SN_BLEND_MODE_SCREEN:
        return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    default:
        return {premultiplied ? static_cast<GLenum>(GL_ONE) : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

} // namespace

// ---- Creation

SkeletonRenderer* SkeletonRenderer::create()
{
    return gx::detail::finishCreate(new (std::nothrow) SkeletonRenderer(), &SkeletonRenderer::init);
}

SkeletonRenderer* SkeletonRenderer::createWithSkeleton(snSkeleton* skeleton, bool ownsSkeleton)
{
    return gx::detail::finishCreate(new (std::nothrow) SkeletonRenderer(), &SkeletonRenderer::initWithSkeleton,
                                    skeleton, ownsSkeleton);
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                   float scale)
{
    using Init = bool (SkeletonRenderer::*)(const std::string&, const std::string&, float);
    // initWithJsonFile is overloaded, so the cast picks the overload whose address is passed on.
    return gx::detail::finishCreate(new (std::nothrow) SkeletonRenderer(),
                                    static_cast<Init>(&SkeletonRenderer::initWithJsonFile), skeletonFile, atlasFile,
                                    scale);
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonFile, snAtlas* atlas, float scale)
{
    using Init = bool (SkeletonRenderer::*)(const std::string&, snAtlas*, float);
    return gx::detail::finishCreate(new (std::nothrow) SkeletonRenderer(),
                                    static_cast<Init>(&SkeletonRenderer::initWithJsonFile), skeletonFile, atlas, scale);
}

SkeletonRenderer::SkeletonRenderer() = default;

// The result of the load is dropped here: after a failed read the node simply has no skeleton, a
// state that draw, the bounds and the pose methods check for.
SkeletonRenderer::SkeletonRenderer(const std::string& skeletonFile, const std::string& atlasFile, float scale)
{
    initWithJsonFile(skeletonFile, atlasFile, scale);
}

SkeletonRenderer::~SkeletonRenderer()
{
    if (m_skeleton != nullptr) {
        snSkeletonData* data = m_skeleton->data;
        // This node holds the last reference, so the data is about to be freed and its cache entry
        // would be left pointing at freed memory. The node does not keep its key, so the entry is
        // found by value; data read from JSON is never in the cache and the search then ends
        // without a match.
        if (data->referenceCount == 1) {
            for (auto it = s_skeletonDataCache.begin(); it != s_skeletonDataCache.end(); ++it) {
                if (it->second == data) {
                    s_skeletonDataCache.erase(it);
                    break;
                }
            }
        }
        // The data pointer was taken from the skeleton beforehand, because the skeleton may be
        // gone after this line.
        if (m_ownsSkeleton)
            snSkeleton_dispose(m_skeleton);
        snSkeletonData_dispose(data);
    }
    if (m_clipper != nullptr)
        snSkeletonClipping_dispose(m_clipper);
    // Gives back the reference to the last prepared commands. No task of this node can still be
    // running, since runThread keeps the node retained until its task has ended.
    swapPool(nullptr);
}

bool SkeletonRenderer::initWithSkeleton(snSkeleton* skeleton, bool ownsSkeleton)
{
    // A node takes one skeleton in its life: a second init is refused and leaves the first
    // skeleton in place.
    if (skeleton == nullptr || m_skeleton != nullptr)
        return false;
    m_skeleton = skeleton;
    m_ownsSkeleton = ownsSkeleton;
    initialize();
    return true;
}

bool SkeletonRenderer::initWithData(snSkeletonData* data)
{
    return adopt(data);
}

// Takes over the caller's reference to data: on success the destructor gives it back, and when no
// skeleton can be created it is given back here.
bool SkeletonRenderer::adopt(snSkeletonData* data)
{
    if (data == nullptr || m_skeleton != nullptr)
        return false;
    snSkeleton* skeleton = snSkeleton_create(data);
    if (skeleton == nullptr) {
        snSkeletonData_dispose(data);
        return false;
    }
    m_skeleton = skeleton;
    m_ownsSkeleton = true;
    initialize();
    return true;
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile, float scale)
{
    snAtlas* atlas = openAtlas(atlasFile, skeletonFile);
    // The atlas is passed twice, once to read with and once as owned, so it ends up belonging to
    // the data. The overload below passes null as the owned one, and the atlas stays the caller's.
    return atlas != nullptr && readJson(skeletonFile, atlas, atlas, scale);
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonFile, snAtlas* atlas, float scale)
{
    return atlas != nullptr && readJson(skeletonFile, atlas, nullptr, scale);
}

// The loader outlives the reader: it goes to own, which hands it to the data or disposes of it,
// while the reader is needed for this one read only.
bool SkeletonRenderer::readJson(const std::string& skeletonFile, snAtlas* atlas, snAtlas* ownedAtlas, float scale)
{
    snAttachmentLoader* loader = GxAttachmentLoader_create(atlas);
    snSkeletonJson* reader = snSkeletonJson_createWithLoader(loader);
    reader->scale = scale;
    snSkeletonData* data = snSkeletonJson_readSkeletonDataFile(reader, skeletonFile.c_str());
    logFailedRead(data, skeletonFile, reader->error);
    snSkeletonJson_dispose(reader);
    return own(data, ownedAtlas, loader);
}

bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonFile, const std::string& atlasFile, float scale)
{
    return readBinary(skeletonFile, atlasFile, nullptr, scale);
}

bool SkeletonRenderer::initWithBinaryFile(const std::string& skeletonFile, snAtlas* atlas, float scale)
{
    return atlas != nullptr && readBinary(skeletonFile, std::string(), atlas, scale);
}

// Either atlas is given and atlasFile is empty, or atlas is null and the file is opened here. The
// cache is asked first, so a hit opens neither the atlas nor the skeleton file.
bool SkeletonRenderer::readBinary(const std::string& skeletonFile, const std::string& atlasFile, snAtlas* atlas,
                                  float scale)
{
    // Tested before the cache lookup, so that a node already in use does not take a reference that
    // nobody would give back.
    if (m_skeleton != nullptr)
        return false;
    const std::string key = cacheKey(skeletonFile, atlasFile, atlas, scale);
    auto cached = s_skeletonDataCache.find(key);
    if (cached != s_skeletonDataCache.end()) {
        // The cache holds only a plain pointer, so the node needs a reference of its own before
        // adopt takes it over. With two nodes on one file the count is 2, and the entry goes when
        // the second of them is destroyed.
        snSkeletonData_retain(cached->second);
        return adopt(cached->second);
    }
    snAtlas* ownedAtlas = nullptr;
    if (atlas == nullptr) {
        // ownedAtlas is set only on this path; a caller's atlas leaves it null, so neither a
        // failed read nor the data's end touches that atlas.
        ownedAtlas = atlas = openAtlas(atlasFile, skeletonFile);
        if (atlas == nullptr)
            return false;
    }
    snAttachmentLoader* loader = GxAttachmentLoader_create(atlas);
    snSkeletonBinary* reader = snSkeletonBinary_create(loader);
    reader->scale = scale;
    snSkeletonData* data = snSkeletonBinary_readSkeletonDataFile(reader, skeletonFile.c_str());
    logFailedRead(data, skeletonFile, reader->error);
    snSkeletonBinary_dispose(reader);
    if (data != nullptr)
        s_skeletonDataCache[key] = data; // a failed read caches nothing
    return own(data, ownedAtlas, loader);
}

// Settles who owns the atlas and the loader after a read: with data they are attached to it and
// live as long as it does, shared by every node on the same data; without data they are disposed
// of here.
bool SkeletonRenderer::own(snSkeletonData* data, snAtlas* ownedAtlas, snAttachmentLoader* loader)
{
    if (data == nullptr) {
        // What the failed read made goes with it.
        snAttachmentLoader_dispose(loader);
        snAtlas_dispose(ownedAtlas);
        return false;
    }
    data->ownedAtlas = ownedAtlas;
    data->ownedAttachmentLoader = loader;
    return adopt(data);
}

void SkeletonRenderer::initialize()
{
    // Scripts may call this on a bare node: without a skeleton there is nothing to set up.
    if (m_skeleton == nullptr)
        return;
    setUpOnce(getEventDispatcher());
    // The node starts idle, so that its first threaded draw can queue a task.
    m_busy.store(0);
    // A repeated call keeps the clipper it has; the destructor disposes of just one.
    if (m_clipper == nullptr)
        m_clipper = snSkeletonClipping_create();
    m_blendFunc = gx::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setOpacityModifyRGB(true);
    setupGLProgramState(false);
    snSkeleton_setToSetupPose(m_skeleton);
    // World transforms are computed from the local pose, so this comes after the reset to the
    // setup pose. Without it, bounds asked for before the first update would use stale bones.
    snSkeleton_updateWorldTransform(m_skeleton);
}

// ---- Program state and blending

void SkeletonRenderer::setupGLProgramState(bool twoColorTint)
{
    gx::Texture2D* texture = nullptr;
    for (int i = 0; m_skeleton != nullptr && i < m_skeleton->slotsCount && texture == nullptr; ++i) {
        snAttachment* attachment = m_skeleton->drawOrder[i]->attachment;
        AttachmentVertices* vertices = nullptr;
        if (attachment == nullptr)
            continue;
        if (attachment->type == SN_ATTACHMENT_REGION)
            vertices = getAttachmentVertices(reinterpret_cast<snRegionAttachment*>(attachment));
        else if (isMesh(attachment))
            vertices = getAttachmentVertices(reinterpret_cast<snMeshAttachment*>(attachment));
        if (vertices != nullptr)
            texture = vertices->texture;
    }
    gx::GLProgramState* state =
        twoColorTint ? SkeletonTwoColorBatch::getInstance()->getTwoColorTintProgramState(texture)
                     : gx::GLProgramState::getOrCreateWithGLProgramName(
                           gx::GLProgram::kShaderPositionTextureColorNoMVP, texture);
    if (state != nullptr)
        setGLProgramState(state);
}

bool SkeletonRenderer::isTwoColorTint() const
{
    // There is no separate flag: the mode follows from the program state set on the node, so
    // replacing that state also changes the vertex format renderSkeleton builds.
    return SkeletonTwoColorBatch::getInstance()->isTwoColorTintProgramState(getGLProgramState());
}

void SkeletonRenderer::setBlendFunc(const gx::BlendFunc& blendFunc)
{
    m_blendFunc = blendFunc;
}

const gx::BlendFunc& SkeletonRenderer::getBlendFunc() const
{
    return m_blendFunc;
}

void SkeletonRenderer::setOpacityModifyRGB(bool value)
{
    // Decides three things in renderSkeleton: whether colours are multiplied by alpha, which
    // source blend factor is used, and the alpha byte of the dark colour.
    m_premultipliedAlpha = value;
}

bool SkeletonRenderer::isOpacityModifyRGB() const
{
    return m_premultipliedAlpha;
}

AttachmentVertices* SkeletonRenderer::getAttachmentVertices(snRegionAttachment* attachment) const
{
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

AttachmentVertices* SkeletonRenderer::getAttachmentVertices(snMeshAttachment* attachment) const
{
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

// ---- Frame operations

void SkeletonRenderer::visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags)
{
    Node::visit(renderer, parentTransform, parentFlags);
    m_lastVisitedFrame = gx::Director::getInstance()->getTotalFrames();
}

void SkeletonRenderer::update(float deltaTime)
{
    Node::update(deltaTime);
    advanceSkeletonClock(deltaTime);
}

void SkeletonRenderer::advanceSkeletonClock(float deltaTime)
{
    // The clock of a borrowed skeleton is left to its owner; several nodes showing the same
    // skeleton would otherwise advance it several times per frame. With a time scale of 0.5, a
    // step of 0.02 advances it by 0.01.
    if (m_skeleton != nullptr && m_ownsSkeleton)
        snSkeleton_update(m_skeleton, deltaTime * m_timeScale);
}

void SkeletonRenderer::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonRenderer::onExit()
{
    Node::onExit();
    unscheduleUpdate();
}

void SkeletonRenderer::setVisible(bool visible)
{
    Node::setVisible(visible);
    // Drops the commands prepared before hiding, so that the node does not show an outdated frame
    // when it becomes visible again.
    if (!visible)
        swapPool(nullptr);
}

void SkeletonRenderer::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    if (m_skeleton == nullptr)
        return;
    // In thread mode this call only submits finished work and asks for more; the direct path below
    // builds its commands within the call.
    if (isInThread()) {
        drawInThread(renderer, transform, flags);
        return;
    }
    // After a director reset the frame listeners are gone: registering them again keeps the main pool emptied.
    setUpOnce(getEventDispatcher());
    bool prepared;
    {
        // The lock is held in a block of its own because swapPool takes the same mutex, and a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_poolMutex);
        prepared = m_preparedPool != nullptr;
    }
    // Left over from a time when the node was drawn in thread mode; kept, those old commands would
    // be submitted once that mode comes back.
    if (prepared)
        swapPool(nullptr);
    renderSkeleton(renderer, transform, flags);
    if (m_debugSlots || m_debugBones || m_debugMeshes)
        drawDebug(renderer, transform, flags);
}

// The node owns one reference to the pool it holds, so the old pool is released as the new one
// moves in, both under the lock that drawInThread takes to read the commands. A null pool just
// drops the old one.
void SkeletonRenderer::swapPool(BatchThreadPool* pool)
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    if (m_preparedPool != nullptr)
        BatchThreadPool::release(m_preparedPool, false);
    m_preparedPool = pool;
}

// What reaches the renderer is the result of an earlier task, so the picture lags behind the state
// being prepared, and nothing is submitted until a first task has finished.
void SkeletonRenderer::drawInThread(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (m_preparedPool != nullptr) {
            // This extra reference belongs to the frame. The worker may swap in a new pool while
            // the renderer still holds these commands, and the old pool then stays alive until the
            // listener for the end of drawing gives it back.
            BatchThreadPool::retain(m_preparedPool);
            BatchThreadPool::markDrawn(m_preparedPool);
            for (gx::RenderCommand* command : m_preparedPool->getPreparedCommands())
                renderer->addCommand(command);
        }
    }
    // The transform is the caller's and gone by the time the task runs: the task keeps a copy.
    runThread([this, renderer, transform = gx::Mat4(transform), flags] {
        if (isRunning()) {
            std::vector<std::function<void()>> ops;
            {
                std::lock_guard<std::mutex> lock(m_opMutex);
                // The operations are moved out under the lock and run without it, so an operation
                // may itself call appendOp; what it adds waits for the next task.
                ops.swap(m_ops);
            }
            for (auto& op : ops)
                op();
        }
        // The queued operations have run by now even when no new frame is wanted, so skin and pose
        // changes are not held back by this test.
        if (!isNeedUpdate() || !isRunning())
            return;
        forceUpdate();
        // Asked again because the node may have left the scene while forceUpdate was running.
        if (isRunning())
            renderSkeleton(renderer, transform, flags);
    });
}

// True on any thread but the main one while thread drawing is on, which is wider than
// isInNodeTask: that one is true only inside a node's own task.
bool SkeletonRenderer::isInThread() const
{
    gx::Director* director = gx::Director::getInstance();
    return director->isSinewThreadDrawEnabled() && std::this_thread::get_id() != director->getMainThreadId();
}

bool SkeletonRenderer::isInNodeTask()
{
    return t_inNodeTask;
}

// Lets at most one task per node exist. While one is queued or running, a further fn is dropped,
// not kept: the node goes on showing its last prepared commands and a later draw tries again.
void SkeletonRenderer::runThread(std::function<void()> fn)
{
    int idle = 0;
    if (!m_busy.compare_exchange_strong(idle, kBusy))
        return;
    // Keeps the node alive until the function queued at the end of the task releases it. That
    // release happens on the engine's thread, so a node whose last reference this is gets
    // destroyed there and not on a worker.
    retain();
    SkeletonWorkerPool::getInstance()->enqueue([this, fn = std::move(fn)] {
        if (isRunning()) {
            t_inNodeTask = true;
            fn();
            t_inNodeTask = false;
        }
        // Idle again whether or not the node was running, so a node added back to the scene prepares again.
        m_busy.store(0, std::memory_order_release);
        gx::Director::getInstance()->getScheduler()->performFunctionInGxThread([this] {
            runMainThreadQueue();
            release();
        });
    });
}

void SkeletonRenderer::appendOp(std::function<void()> op)
{
    // Operations run only inside a draw task, so a frame is asked for to get one queued.
    gx::Director::getInstance()->markFrameDirty();
    std::lock_guard<std::mutex> lock(m_opMutex);
    m_ops.push_back(std::move(op));
}

// Outside a node task fn runs at once on the calling thread. Inside one it is put off until the
// task has ended, so the task must not count on its effects.
void SkeletonRenderer::runOnMainThread(std::function<void()> fn)
{
    if (!t_inNodeTask) {
        fn();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mainQueueMutex);
    m_mainQueue.push_back(std::move(fn));
}

// Empties the queue in one swap and calls the functions unlocked, so that one of them may queue
// another or a new task may add to the queue meanwhile.
void SkeletonRenderer::runMainThreadQueue()
{
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(m_mainQueueMutex);
        queued.swap(m_mainQueue);
    }
    for (auto& fn : queued)
        fn();
}

void SkeletonRenderer::forceUpdate() {}

bool SkeletonRenderer::isNeedUpdate()
{
    // With this answer the task of drawInThread stops after the queued operations and prepares no
    // commands.
    return false;
}

// ---- Command building

void SkeletonRenderer::renderSkeleton(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    if (m_skeleton == nullptr || m_clipper == nullptr)
        return;
    BatchThreadPool* pool = BatchThreadPool::acquire(BatchThreadPool::currentThreadHash(), this);
    const bool threaded = pool->getOwner() != nullptr;
    const bool twoColor = isTwoColorTint();
    const gx::Color3B& displayed = getDisplayedColor();
    const float nodeR = displayed.r / 255.0f;
    const float nodeG = displayed.g / 255.0f;
    const float nodeB = displayed.b / 255.0f;
    const float nodeA = getDisplayedOpacity() / 255.0f;
    const snColor& skeletonColor = m_skeleton->color;
    // Returns before the effect's begin, so begin and end stay paired. In thread mode the unused
    // pool goes back and the old prepared commands are dropped too, otherwise a node faded to zero
    // would keep showing its last visible frame.
    if (nodeA == 0.0f || skeletonColor.a == 0.0f) {
        if (threaded) {
            BatchThreadPool::release(pool, true);
            swapPool(nullptr);
        }
        return;
    }
    if (m_effect != nullptr)
        m_effect->begin(m_effect, m_skeleton);

    // Sizes in floats. A position takes 3, each packed colour 1 and the texture coordinates 2: 3 +
    // 1 + 2 = 6 with the coordinates at 4, or 3 + 1 + 1 + 2 = 7 with the coordinates at 5. They
    // have to match the vertex structs, which are written as plain floats below.
    const int stride = twoColor ? 7 : 6;
    const int uvOffset = twoColor ? 5 : 4;
    gx::GLProgramState* programState = getGLProgramState();
    const float globalOrder = getGlobalZOrder();
    TwoColorTrianglesCommand* lastTwoColorCommand = nullptr;
    bool inRange = m_startSlotIndex == -1 && m_endSlotIndex == -1;

    for (int i = 0; i < m_skeleton->slotsCount; ++i) {
        snSlot* slot = m_skeleton->drawOrder[i];
        const int slotIndex = slot->data->index;
        if (m_startSlotIndex >= 0 && m_startSlotIndex == slotIndex)
            inRange = true;
        if (!inRange) {
            // A slot that is passed over is still reported to the clipper, here and at the other
            // skips, so that a clip ending at this slot is closed and does not cut the slots after
            // it.
            snSkeletonClipping_clipEnd(m_clipper, slot);
            continue;
        }
        // Set for the next slot, so the end slot itself is still drawn. The range follows the draw
        // order, not the indices: with start 2, end 4 and the draw order 2, 5, 4, 3, slots 2, 5
        // and 4 are drawn. It is updated before the tests below, so an end slot without an
        // attachment closes the range as well.
        inRange = m_endSlotIndex < 0 || m_endSlotIndex != slotIndex;

        snAttachment* attachment = slot->attachment;
        if (attachment == nullptr || slot->color.a == 0.0f) {
            snSkeletonClipping_clipEnd(m_clipper, slot);
            continue;
        }
        if (attachment->type == SN_ATTACHMENT_CLIPPING) {
            snSkeletonClipping_clipStart(m_clipper, slot, reinterpret_cast<snClippingAttachment*>(attachment));
            // No clipEnd here: the clip has just begun and applies to the slots that follow.
            continue;
        }

        AttachmentVertices* attachmentVertices = nullptr;
        const snColor* attachmentColor = nullptr;
        snRegionAttachment* region = nullptr;
        snMeshAttachment* mesh = nullptr;
        if (attachment->type == SN_ATTACHMENT_REGION) {
            region = reinterpret_cast<snRegionAttachment*>(attachment);
            attachmentVertices = getAttachmentVertices(region);
            attachmentColor = &region->color;
        } else if (isMesh(attachment)) {
            mesh = reinterpret_cast<snMeshAttachment*>(attachment);
            attachmentVertices = getAttachmentVertices(mesh);
            attachmentColor = &mesh->color;
        }
        // Other kinds draw nothing, and neither does a region whose page has no texture.
        if (attachmentVertices == nullptr || attachmentVertices->texture == nullptr || attachmentColor->a == 0.0f) {
            snSkeletonClipping_clipEnd(m_clipper, slot);
            continue;
        }
        const gx::TrianglesCommand::Triangles& source = *attachmentVertices->triangles;

        // Positions in world space, texture coordinates from the attachment's vertices.
        void* vertices;
        if (twoColor) {
            TwoColorVertex* out = pool->allocateTwoColorVertices(source.vertCount);
            for (int k = 0; out != nullptr && k < source.vertCount; ++k)
                out[k].texCoords = source.verts[k].texCoords;
            vertices = out;
        } else {
            gx::V3F_C4B_T2F* out = pool->allocateVertices(source.vertCount);
            if (out != nullptr)
                std::copy(source.verts, source.verts + source.vertCount, out);
            vertices = out;
        }
        if (vertices == nullptr) {
            snSkeletonClipping_clipEnd(m_clipper, slot);
            continue;
        }
        // The position is the first member of both vertex types, so x and y are written at the
        // start of each vertex and the stride steps over the rest.
        auto* floats = static_cast<float*>(vertices);
        if (region != nullptr)
            snRegionAttachment_computeWorldVertices(region, slot->bone, floats, 0, stride);
        else
            snVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, mesh->super.worldVerticesLength, floats, 0,
                                                    stride);

        const float alpha = nodeA * skeletonColor.a * slot->color.a * attachmentColor->a * 255.0f;
        // Each factor was tested for zero above, so this catches a product too small for a float.
        // The vertices just taken go back to the pool, counted in the same format they were
        // allocated in.
        if (alpha == 0.0f) {
            if (twoColor)
                pool->deallocateTwoColorVertices(source.vertCount);
            else
                pool->deallocateVertices(source.vertCount);
            snSkeletonClipping_clipEnd(m_clipper, slot);
            continue;
        }
        // Colours are kept in the range 0 to 255. At full node opacity with a slot alpha of 0.5
        // and all else 1, alpha is 127.5: premultiplied red is 127.5 and ends as byte 127, without
        // premultiplying it stays 255.
        const float multiplier = m_premultipliedAlpha ? alpha : 255.0f;
        const float baseR = nodeR * skeletonColor.r * slot->color.r * multiplier;
        const float baseG = nodeG * skeletonColor.g * slot->color.g * multiplier;
        const float baseB = nodeB * skeletonColor.b * slot->color.b * multiplier;
        const snColor light{baseR * attachmentColor->r, baseG * attachmentColor->g, baseB * attachmentColor->b, alpha};
        snColor dark{0.0f, 0.0f, 0.0f, 0.0f};
        if (slot->darkColor != nullptr)
            dark = snColor{baseR * slot->darkColor->r, baseG * slot->darkColor->g, baseB * slot->darkColor->b, 0.0f};
        // This byte is no opacity: it carries the premultiplied flag along with the dark colour,
        // and the effect below cannot change it.
        const GLubyte darkAlpha = m_premultipliedAlpha ? 255 : 0;
        const gx::BlendFunc blend = slotBlend(slot->data->blendMode, m_premultipliedAlpha);

        int vertexCount = source.vertCount;
        unsigned short* indices = source.indices;
        int indexCount = source.indexCount;
        const bool clipped = snSkeletonClipping_isClipping(m_clipper);
        if (clipped) {
            // The result goes to the clipper's own arrays, which is why the unclipped vertices can
            // be returned to the pool right after, before room for the clipped ones is taken.
            snSkeletonClipping_clipTriangles(m_clipper, floats, vertexCount * stride, indices, indexCount,
                                             floats + uvOffset, stride);
            if (twoColor)
                pool->deallocateTwoColorVertices(vertexCount);
            else
                pool->deallocateVertices(vertexCount);
            const snUnsignedShortArray* triangles = m_clipper->clippedTriangles;
            // The attachment lies wholly outside the clip, so there is no command to make.
            if (triangles->size == 0) {
                snSkeletonClipping_clipEnd(m_clipper, slot);
                continue;
            }
            // The clipped vertices are x, y pairs: 10 floats are 5 vertices. Clipping can change
            // the count in both directions, so the old one must not be used past this point.
            vertexCount = m_clipper->clippedVertices->size / 2;
            vertices = twoColor ? static_cast<void*>(pool->allocateTwoColorVertices(vertexCount))
                                : static_cast<void*>(pool->allocateVertices(vertexCount));
            indexCount = triangles->size;
            indices = pool->allocateIndices(indexCount);
            if (vertices == nullptr || indices == nullptr) {
                snSkeletonClipping_clipEnd(m_clipper, slot);
                continue;
            }
            // Copied because the clipper's arrays are reused for the next clipped slot, while the
            // command is drawn later. An unclipped slot hands over the attachment's own indices
            // instead.
            std::copy(triangles->items, triangles->items + indexCount, indices);
        }

        const float* clippedXY = clipped ? m_clipper->clippedVertices->items : nullptr;
        const float* clippedUV = clipped ? m_clipper->clippedUVs->items : nullptr;
        // Written once for both vertex types; the if constexpr branches pick the member names. It
        // runs after the command is made and writes to the vertices the command reports. Unclipped
        // vertices already hold their positions and coordinates, so only clipped ones are filled
        // in here.
        const auto fill = [&](auto* out) {
            const gx::Color4B lightBytes{toByte(light.r), toByte(light.g), toByte(light.b), toByte(light.a)};
            const gx::Color4B darkBytes{toByte(dark.r), toByte(dark.g), toByte(dark.b), darkAlpha};
            using Vertex = std::remove_pointer_t<decltype(out)>;
            constexpr bool kTwoColor = std::is_same<Vertex, TwoColorVertex>::value;
            for (int k = 0; k < vertexCount; ++k) {
                Vertex& v = out[k];
                gx::Vec3& position = [&]() -> gx::Vec3& {
                    if constexpr (kTwoColor)
                        return v.position;
                    else
                        return v.vertices;
                }();
                if (clipped) {
                    position.x = clippedXY[2 * k];
                    position.y = clippedXY[2 * k + 1];
                    v.texCoords.u = clippedUV[2 * k];
                    v.texCoords.v = clippedUV[2 * k + 1];
                }
                gx::Color4B lightOut = lightBytes;
                gx::Color4B darkOut = darkBytes;
                if (m_effect != nullptr) {
                    // Effects work on colours from 0 to 1. Both colours are made anew for every
                    // vertex, so a change made at one vertex does not carry over to the next. With
                    // premultiplied alpha the effect sees colours already multiplied.
                    snColor effectLight{light.r / 255.0f, light.g / 255.0f, light.b / 255.0f, light.a / 255.0f};
                    snColor effectDark = kTwoColor ? snColor{dark.r / 255.0f, dark.g / 255.0f, dark.b / 255.0f,
                                                             darkAlpha / 255.0f}
                                                   : snColor{0.0f, 0.0f, 0.0f, 0.0f};
                    // May move the vertex and its texture coordinates in place, since both are
                    // passed from the vertex itself. For one-colour vertices the dark result is
                    // dropped.
                    m_effect->transform(m_effect, position.x, position.y, v.texCoords.u, v.texCoords.v, effectLight,
                                        effectDark);
                    lightOut = gx::Color4B{toByte(effectLight.r * 255.0f), toByte(effectLight.g * 255.0f),
                                           toByte(effectLight.b * 255.0f), toByte(effectLight.a * 255.0f)};
                    darkOut = gx::Color4B{toByte(effectDark.r * 255.0f), toByte(effectDark.g * 255.0f),
                                          toByte(effectDark.b * 255.0f), darkAlpha};
                }
                if constexpr (kTwoColor) {
                    v.color = lightOut;
                    v.color2 = darkOut;
                } else {
                    v.colors = lightOut;
                }
            }
        };

        if (twoColor) {
            const TwoColorTrianglesCommand::Triangles triangles{static_cast<TwoColorVertex*>(vertices), indices,
                                                                vertexCount, indexCount};
            SkeletonTwoColorBatch* batch = SkeletonTwoColorBatch::getInstance();
            TwoColorTrianglesCommand* command =
                threaded ? batch->addPreparedCommand(pool, renderer, globalOrder, attachmentVertices->texture,
                                                     programState, blend, triangles, transform, flags)
                         : batch->addCommand(pool, renderer, globalOrder, attachmentVertices->texture, programState,
                                             blend, triangles, transform, flags);
            fill(command->getTriangles().verts);
            lastTwoColorCommand = command;
        } else {
            const gx::TrianglesCommand::Triangles triangles{static_cast<gx::V3F_C4B_T2F*>(vertices), indices,
                                                            vertexCount, indexCount};
            SkeletonBatch* batch = SkeletonBatch::getInstance();
            gx::TrianglesCommand* command =
                threaded ? batch->addPreparedCommand(pool, renderer, globalOrder, attachmentVertices->texture,
                                                     programState, blend, triangles, transform, flags)
                         : batch->addCommand(pool, renderer, globalOrder, attachmentVertices->texture, programState,
                                             blend, triangles, transform, flags);
            fill(const_cast<gx::V3F_C4B_T2F*>(command->getVertices()));
        }
        snSkeletonClipping_clipEnd(m_clipper, slot);
    }
    // Closes a clip whose end slot never came up in the loop. The clipper is kept between frames,
    // so an open clip would cut the first slots of the next call.
    snSkeletonClipping_clipEnd2(m_clipper);
    // The batch draws a skeleton's two-colour run before the next skeleton's commands join it.
    if (lastTwoColorCommand != nullptr)
        lastTwoColorCommand->setForceFlush(true);
    if (m_effect != nullptr)
        m_effect->end(m_effect);
    // Hands the pool acquired above to the node, together with its reference. This comes last,
    // because from here on the drawing thread may submit the commands.
    if (threaded)
        swapPool(pool);
}

// ---- Debug drawing and bounds

void SkeletonRenderer::ensureWorldVerticesCapacity(int n)
{
    if (s_worldVertices != nullptr && s_worldVerticesCapacity >= n)
        return;
    delete[] s_worldVertices;
    s_worldVertices = new float[static_cast<size_t>(std::max(n, 1))];
    s_worldVerticesCapacity = std::max(n, 1);
}

// The buffer may be used again afterwards: with a null pointer the next request for capacity
// allocates a new one.
void SkeletonRenderer::destroyScratchBuffers()
{
    delete[] s_worldVertices;
    s_worldVertices = nullptr;
    s_worldVerticesCapacity = 0;
}

size_t SkeletonRenderer::getCachedSkeletonDataCount()
{
    return s_skeletonDataCache.size();
}

void SkeletonRenderer::drawDebug(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    if (m_skeleton == nullptr)
        return;
    gx::Director* director = gx::Director::getInstance();
    director->pushMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
    director->loadMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView, transform);
    gx::DrawNode* drawNode = gx::DrawNode::create(2.0f);

    if (m_debugSlots) {
        drawNode->setLineWidth(1.0f);
        // A region has four corners of x and y, 8 floats.
        ensureWorldVerticesCapacity(8);
        for (int i = 0; i < m_skeleton->slotsCount; ++i) {
            const snSlot* slot = m_skeleton->drawOrder[i];
            if (slot->attachment == nullptr || slot->attachment->type != SN_ATTACHMENT_REGION)
                continue;
            snRegionAttachment_computeWorldVertices(reinterpret_cast<snRegionAttachment*>(slot->attachment),
                                                    slot->bone, s_worldVertices, 0, 2);
            const gx::Vec2 corners[4] = {{s_worldVertices[0], s_worldVertices[1]},
                                         {s_worldVertices[2], s_worldVertices[3]},
                                         {s_worldVertices[4], s_worldVertices[5]},
                                         {s_worldVertices[6], s_worldVertices[7]}};
            drawNode->drawPoly(corners, 4, true, gx::Color4F(0, 0, 1, 1));
        }
    }
    if (m_debugBones) {
        drawNode->setLineWidth(2.0f);
        for (int i = 0; i < m_skeleton->bonesCount; ++i) {
            const snBone* bone = m_skeleton->bones[i];
            const float length = bone->data->length;
            // a and c are the bone's x axis in world space, so the tip lies length along it: a
            // bone at (5, 5) with length 10, a = 0 and c = 1 ends at (5, 15).
            drawNode->drawLine(gx::Vec2(bone->worldX, bone->worldY),
                               gx::Vec2(bone->worldX + length * bone->a, bone->worldY + length * bone->c),
                               gx::Color4F(1, 0, 0, 1));
        }
        for (int i = 0; i < m_skeleton->bonesCount; ++i) {
            const snBone* bone = m_skeleton->bones[i];
            // The first bone is marked blue, the others green.
            drawNode->drawPoint(gx::Vec2(bone->worldX, bone->worldY), 4,
                                i == 0 ? gx::Color4F(0, 0, 1, 1) : gx::Color4F(0, 1, 0, 1));
        }
    }
    if (m_debugMeshes) {
        drawNode->setLineWidth(1.0f);
        for (int i = 0; i < m_skeleton->slotsCount; ++i) {
            const snSlot* slot = m_skeleton->drawOrder[i];
            if (slot->attachment == nullptr || !isMesh(slot->attachment))
                continue;
            const auto* mesh = reinterpret_cast<const snMeshAttachment*>(slot->attachment);
            const int length = mesh->super.worldVerticesLength;
            ensureWorldVerticesCapacity(length);
            snVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, length, s_worldVertices, 0, 2);
            const auto point = [](int index) {
                return gx::Vec2(s_worldVertices[2 * index], s_worldVertices[2 * index + 1]);
            };
            for (int t = 0; t + 2 < mesh->trianglesCount; t += 3) {
                const int a = mesh->triangles[t], b = mesh->triangles[t + 1], c = mesh->triangles[t + 2];
                // Skips a triangle that points past the computed vertices. With a length of 8,
                // four vertices, index 3 needs float 7 and passes, while index 4 would need float
                // 9.
                if (2 * std::max({a, b, c}) + 1 >= length)
                    continue;
                drawNode->drawLine(point(a), point(b), gx::Color4F(1, 1, 0, 1));
                drawNode->drawLine(point(b), point(c), gx::Color4F(1, 1, 0, 1));
                drawNode->drawLine(point(c), point(a), gx::Color4F(1, 1, 0, 1));
            }
        }
    }
    drawNode->draw(renderer, transform, flags);
    director->popMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
}

// Bounds of the regions and meshes in their current pose, scaled and moved by the node's own scale
// and position. The attachments' colours and the slot range are not looked at, so slots that are
// not drawn count too.
gx::Rect SkeletonRenderer::getBoundingBox() const
{
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();
    // Starts at the largest float the wrong way round, so the first vertex replaces all four
    // limits.
    float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    bool seen = false;
    for (int i = 0; m_skeleton != nullptr && i < m_skeleton->slotsCount; ++i) {
        const snSlot* slot = m_skeleton->slots[i];
        const snAttachment* attachment = slot->attachment;
        if (attachment == nullptr)
            continue;
        int count = 0;
        if (attachment->type == SN_ATTACHMENT_REGION) {
            ensureWorldVerticesCapacity(8);
            snRegionAttachment_computeWorldVertices(reinterpret_cast<const snRegionAttachment*>(attachment),
                                                    slot->bone, s_worldVertices, 0, 2);
            count = 8;
        } else if (isMesh(attachment)) {
            const auto* mesh = reinterpret_cast<const snMeshAttachment*>(attachment);
            count = mesh->super.worldVerticesLength;
            if (count <= 0)
                continue;
            ensureWorldVerticesCapacity(count);
            snVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, count, s_worldVertices, 0, 2);
        }
        for (int k = 0; k + 1 < count; k += 2) {
            const float x = scaleX * s_worldVertices[k];
            const float y = scaleY * s_worldVertices[k + 1];
            // Compared after scaling, so a mirrored node still gets a positive size: x of 10 and
            // 20 with a scale of -1 becomes -10 and -20, giving a minimum of -20 and a width of
            // 10.
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            seen = true;
        }
    }
    const gx::Vec2& position = getPosition();
    // Without a vertex the limits are still the starting values, so the result is an empty
    // rectangle at the node's position.
    if (!seen)
        return gx::Rect(position.x, position.y, 0, 0);
    return gx::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

// ---- Skins and poses

bool SkeletonRenderer::setSkin(const std::string& skinName)
{
    if (m_skeleton == nullptr)
        return false;
    return snSkeleton_setSkinByName(m_skeleton, skinName.empty() ? nullptr : skinName.c_str()) != 0;
}

bool SkeletonRenderer::setSkin(const char* skinName)
{
    if (m_skeleton == nullptr)
        return false;
    if (isInThread()) {
        // The name is copied, because the caller's text may be gone when a later task runs the
        // operation. Null is carried as an empty string and turned back into null there.
        appendOp([this, name = skinName != nullptr ? std::string(skinName) : std::string()] {
            snSkeleton_setSkinByName(m_skeleton, name.empty() ? nullptr : name.c_str());
        });
        // Means only that the change is queued; whether the skin exists is not known yet.
        return true;
    }
    return snSkeleton_setSkinByName(m_skeleton, skinName) != 0;
}

void SkeletonRenderer::setToSetupPose()
{
    if (m_skeleton == nullptr)
        return;
    // Off the main thread in thread mode the reset is queued, so that it takes its turn with the
    // other operations before the next frame is prepared.
    if (isInThread())
        appendOp([this] { snSkeleton_setToSetupPose(m_skeleton); });
    else
        snSkeleton_setToSetupPose(m_skeleton);
}

void SkeletonRenderer::setBonesToSetupPose()
{
    if (m_skeleton != nullptr)
        snSkeleton_setBonesToSetupPose(m_skeleton);
}

void SkeletonRenderer::setSlotsToSetupPose()
{
    if (m_skeleton != nullptr)
        snSkeleton_setSlotsToSetupPose(m_skeleton);
}

snBone* SkeletonRenderer::findBone(const std::string& boneName) const
{
    return m_skeleton != nullptr ? snSkeleton_findBone(m_skeleton, boneName.c_str()) : nullptr;
}

// Both ends are slot indices and belong to the range; -1 for both draws every slot, and a start
// with an end of -1 draws from that slot to the last in draw order. In thread mode the change
// shows with the next prepared frame.
void SkeletonRenderer::setSlotsRange(int startSlotIndex, int endSlotIndex)
{
    m_startSlotIndex = startSlotIndex;
    m_endSlotIndex = endSlotIndex;
}

} // namespace sinew
