#pragma once
// sinew::BatchThreadPool: preallocated commands, vertices and indices for one thread that builds skeleton drawing.
//
// The main thread has its own pool, handed out without counting and cleared after every frame. Worker pools are
// shared through a list and recycled by an atomic use count:
//
//   free (-1) --acquire--> held (1..n) --last release--> released (-9999) --reset claims--> resetting (-10000)
//        ^                                                                                        |
//        +---------------------------------------- reset done ------------------------------------+
//
// Only the thread that wins a compare-and-swap out of -1 takes a pool, and only the one that wins -9999 → -10000
// resets it, so a pool is never handed to two threads nor reset twice.

#include "gx/sinew/two_color_triangles_command.h"
#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct snUnsignedShortArray;

namespace gx {
class RenderCommand;
}

namespace sinew {

class SkeletonRenderer;

class BatchThreadPool
{
public:
    static constexpr int kFree = -1;
    static constexpr int kReleased = -9999;
    static constexpr int kResetting = -10000;
    /** Trimming keeps at least this many worker pools. */
    static constexpr int kKeptPools = 10;

    BatchThreadPool(int commands, int vertices, int indices);
    virtual ~BatchThreadPool();

    /** The hash of the calling thread's identity. */
    static uint64_t currentThreadHash();
    /** Makes the main-thread pool for the calling thread (once; later calls keep the first). */
    static void createMainPool();
    static BatchThreadPool* getMainPool();
    static uint64_t getMainThreadHash();

    /** The main pool for the main thread's hash; else a free or reset worker pool, or a new one, held once. */
    static BatchThreadPool* acquire(uint64_t threadHash, SkeletonRenderer* owner);
    /** Lets go of one hold; the last one resets the pool now or on the worker pool. The main pool is ignored. */
    static void release(BatchThreadPool* pool, bool resetNow);
    /** One more hold, for a frame that draws the pool's prepared commands. */
    static void retain(BatchThreadPool* pool);
    /** Remembers a pool whose commands were queued this frame (main thread). */
    static void markDrawn(BatchThreadPool* pool);
    /** Releases (deferred) every pool drawn this frame and forgets them. */
    static void releaseDrawn();
    /** Clears the main-thread pool after a frame. */
    static void resetMainPool();
    /**
     * Deletes idle worker pools, last first, while more than kKeptPools remain; nothing while thread drawing is
     * on. A pool is deleted only once claimed from free or released, so a release in progress keeps its pool.
     */
    static void trim(bool threadDrawingOn);
    /** The worker pools, in creation order (a copy, taken under the list's lock). */
    static std::vector<BatchThreadPool*> pools();

    /** Empties every counter and the prepared list, forgets thread and owner, and marks the pool free. */
    void reset();

    gx::TrianglesCommand* nextFreeCommand();
    /** n vertices after those used; moving the storage moves the commands handed out with it. Null when out of memory. */
    gx::V3F_C4B_T2F* allocateVertices(int n);
    void deallocateVertices(int n);
    TwoColorTrianglesCommand* nextFreeTwoColorCommand();
    TwoColorVertex* allocateTwoColorVertices(int n);
    void deallocateTwoColorVertices(int n);
    /** n indices after those used; commands pointing into the moved storage follow it. Null when out of memory. */
    unsigned short* allocateIndices(int n);
    void addPreparedCommand(gx::RenderCommand* command);

    int getUseCount() const { return m_useCount.load(); }
    unsigned getCommandsUsed() const { return m_commandsUsed; }
    unsigned getCommandCount() const { return static_cast<unsigned>(m_commands.size()); }
    unsigned getVerticesUsed() const { return m_verticesUsed; }
    size_t getVertexCapacity() const { return m_vertices.size(); }
    unsigned getTwoColorCommandsUsed() const { return m_twoColorCommandsUsed; }
    unsigned getTwoColorVerticesUsed() const { return m_twoColorVerticesUsed; }
    int getIndicesUsed() const;
    const std::vector<gx::RenderCommand*>& getPreparedCommands() const { return m_prepared; }
    uint64_t getThreadHash() const { return m_threadHash; }
    SkeletonRenderer* getOwner() const { return m_owner; }

private:
    BatchThreadPool(const BatchThreadPool&) = delete;
    BatchThreadPool& operator=(const BatchThreadPool&) = delete;

    std::vector<std::unique_ptr<gx::TrianglesCommand>> m_commands;
    unsigned m_commandsUsed = 0;
    std::vector<gx::V3F_C4B_T2F> m_vertices;
    unsigned m_verticesUsed = 0;
    std::vector<std::unique_ptr<TwoColorTrianglesCommand>> m_twoColorCommands;
    unsigned m_twoColorCommandsUsed = 0;
    std::vector<TwoColorVertex> m_twoColorVertices;
    unsigned m_twoColorVerticesUsed = 0;
    snUnsignedShortArray* m_indices = nullptr;
    std::atomic<int> m_useCount{kFree};
    std::vector<gx::RenderCommand*> m_prepared;
    uint64_t m_threadHash = 0;
    SkeletonRenderer* m_owner = nullptr;
};

} // namespace sinew
