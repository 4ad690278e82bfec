#pragma once
// sinew::SkeletonRenderer: the scene-graph node that shows one posed sinew skeleton.
//
// It loads a skeleton from a JSON or binary file and an atlas (binary data is cached and shared by every node of
// the same file, atlas and scale), advances the skeleton's clock, and every frame turns the visible slots into
// triangles commands taken from the calling thread's command pool.
//
// Thread mode (the director's thread-drawing flag on, and a call made off the frame-loop thread): a draw queues the
// commands a worker prepared for the node earlier and hands the next preparation to SkeletonWorkerPool, one task per
// node at a time. Work that must stay on the main thread (script events, listeners that reach scripts) is queued on the
// node by runOnMainThread and runs there once the task is over.

#include "gx/scene/blend_protocol.h"
#include "gx/scene/node.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct snAtlas;
struct snAttachmentLoader;
struct snBone;
struct snColor;
struct snMeshAttachment;
struct snRegionAttachment;
struct snSkeleton;
struct snSkeletonClipping;
struct snSkeletonData;

/** A per-vertex transform applied while commands are built: begin and end bracket one skeleton. */
struct snVertexEffect {
    void (*begin)(snVertexEffect* self, snSkeleton* skeleton);
    /** x, y and u, v of one vertex, and its light and dark colours (0 to 1), each changed in place. */
    void (*transform)(snVertexEffect* self, float& x, float& y, float& u, float& v, snColor& light, snColor& dark);
    void (*end)(snVertexEffect* self);
};

namespace sinew {

class AttachmentVertices;
class BatchThreadPool;

class SkeletonRenderer : public gx::Node, public gx::BlendProtocol
{
public:
    /** A node without a skeleton: one of the init operations must follow. */
    static SkeletonRenderer* create();
    static SkeletonRenderer* createWithSkeleton(snSkeleton* skeleton, bool ownsSkeleton = false);
    /** The JSON road; null when the skeleton or the atlas cannot be read. */
    static SkeletonRenderer* createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                            float scale = 1.0f);
    static SkeletonRenderer* createWithFile(const std::string& skeletonFile, snAtlas* atlas, float scale = 1.0f);

    SkeletonRenderer();
    /** The JSON road; a failed read leaves the node without a skeleton. */
    SkeletonRenderer(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1.0f);
    ~SkeletonRenderer() override;

    /** Adopts one reference of the skeleton's data. */
    bool initWithSkeleton(snSkeleton* skeleton, bool ownsSkeleton = false);
    /** A skeleton of the data; the node adopts one reference of it. */
    bool initWithData(snSkeletonData* data);
    /** Reads the JSON file with a new atlas; the data owns atlas and loader. False when a read fails. */
    bool initWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1.0f);
    bool initWithJsonFile(const std::string& skeletonFile, snAtlas* atlas, float scale = 1.0f);
    /** Reads the binary file, or shares the data already read for (file, atlas file, scale). */
    bool initWithBinaryFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1.0f);
    /** As above with the caller's atlas, which the caller keeps. */
    bool initWithBinaryFile(const std::string& skeletonFile, snAtlas* atlas, float scale = 1.0f);

    virtual void drawDebug(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags);
    /** Nothing here; the animation node applies its time. */
    virtual void forceUpdate();
    /** False here. */
    virtual bool isNeedUpdate();
    void setBlendFunc(const gx::BlendFunc& blendFunc) override;
    const gx::BlendFunc& getBlendFunc() const override;
    /** Clipper, default blend, premultiplied alpha, plain program and the setup pose; nothing without a skeleton. */
    virtual void initialize();
    virtual AttachmentVertices* getAttachmentVertices(snRegionAttachment* attachment) const;
    virtual AttachmentVertices* getAttachmentVertices(snMeshAttachment* attachment) const;

    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
    void visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) override;
    gx::Rect getBoundingBox() const override;
    /** Node's update, and the skeleton's clock when the node owns its skeleton. */
    void update(float deltaTime) override;
    void onEnter() override;
    void onExit() override;
    void setVisible(bool visible) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    /** Builds this frame's commands into the calling thread's pool and queues them (or keeps them, on a worker). */
    void renderSkeleton(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags);

    /** Installs the two-colour or the plain program for the texture of the first drawn attachment. */
    void setupGLProgramState(bool twoColorTint);
    void setTwoColorTint(bool enabled) { setupGLProgramState(enabled); }
    bool isTwoColorTint() const;

    /** An empty name clears the skin; false (skin unchanged) for an unknown one. */
    bool setSkin(const std::string& skinName);
    /** As above; in thread mode the change is queued for the worker and the answer is true. */
    bool setSkin(const char* skinName);
    /** Queued for the worker in thread mode. */
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    snBone* findBone(const std::string& boneName) const;
    snSkeleton* getSkeleton() const { return m_skeleton; }

    void setTimeScale(float scale) { m_timeScale = scale; }
    float getTimeScale() const { return m_timeScale; }
    void setDebugSlotsEnabled(bool enabled) { m_debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return m_debugSlots; }
    void setDebugBonesEnabled(bool enabled) { m_debugBones = enabled; }
    bool getDebugBonesEnabled() const { return m_debugBones; }
    void setDebugMeshesEnabled(bool enabled) { m_debugMeshes = enabled; }
    bool getDebugMeshesEnabled() const { return m_debugMeshes; }
    /** Draws from the slot whose data index is startSlotIndex through endSlotIndex; -1 leaves that end open. */
    void setSlotsRange(int startSlotIndex, int endSlotIndex);
    void setVertexEffect(snVertexEffect* effect) { m_effect = effect; }
    unsigned getLastVisitedFrame() const { return m_lastVisitedFrame; }

    /** Makes pool (or nothing) the prepared pool, releasing the one held. Any thread. */
    void swapPool(BatchThreadPool* pool);
    /** Thread drawing is on and the caller is not the director's recorded thread. */
    bool isInThread() const;
    /** Hands fn to a worker unless a task of this node is queued or running; the node stays alive meanwhile. */
    void runThread(std::function<void()> fn);
    /** Queues op for the start of the node's next worker task and marks the frame dirty. Any thread. */
    void appendOp(std::function<void()> op);
    /** Calls fn now, or, inside this node's worker task, once the task is over on the main thread. */
    void runOnMainThread(std::function<void()> fn);
    /** True on a worker while it runs a node's task. */
    static bool isInNodeTask();

    /** The process-wide scratch buffer for debug drawing and bounding boxes, grown to n floats when smaller. */
    static void ensureWorldVerticesCapacity(int n);
    /** Frees the scratch buffer only. */
    static void destroyScratchBuffers();
    /** How many skeleton data the binary cache holds. */
    static size_t getCachedSkeletonDataCount();

protected:
    /** The skeleton's clock advanced by deltaTime × time scale when the node owns its skeleton. */
    void advanceSkeletonClock(float deltaTime);

    bool m_ownsSkeleton = false;
    gx::BlendFunc m_blendFunc;
    bool m_premultipliedAlpha = false;
    snSkeleton* m_skeleton = nullptr;
    float m_timeScale = 1.0f;
    bool m_debugSlots = false;
    bool m_debugBones = false;
    bool m_debugMeshes = false;
    snSkeletonClipping* m_clipper = nullptr;
    snVertexEffect* m_effect = nullptr;
    int m_startSlotIndex = -1;
    int m_endSlotIndex = -1;
    unsigned m_lastVisitedFrame = 0;
    std::atomic<int> m_busy{0};
    std::mutex m_poolMutex;
    BatchThreadPool* m_preparedPool = nullptr;
    std::mutex m_opMutex;
    std::vector<std::function<void()>> m_ops;

private:
    bool readJson(const std::string& skeletonFile, snAtlas* atlas, snAtlas* ownedAtlas, float scale);
    bool readBinary(const std::string& skeletonFile, const std::string& atlasFile, snAtlas* atlas, float scale);
    /** Gives the read data its atlas and loader and adopts it; on a failed read disposes both. */
    bool own(snSkeletonData* data, snAtlas* ownedAtlas, snAttachmentLoader* loader);
    bool adopt(snSkeletonData* data);
    void drawInThread(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags);
    /** Runs what runOnMainThread kept back (main thread). */
    void runMainThreadQueue();

    std::mutex m_mainQueueMutex;
    std::vector<std::function<void()>> m_mainQueue;
};

} // namespace sinew
