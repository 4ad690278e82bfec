#include "gx/sinew/batch_thread_pool.h"

#include "gx/sinew/array.h"
#include "gx/sinew/skeleton_worker_pool.h"
#include "gx/base/log.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

namespace sinew {

namespace {

// Main-thread sizes, then worker sizes: commands of each kind, vertices of each kind, index capacity.
constexpr int kMainCommands = 1000, kMainVertices = 10000, kMainIndices = 6000;
constexpr int kWorkerCommands = 50, kWorkerVertices = 500, kWorkerIndices = 300;

uint64_t s_mainThreadHash = 0;
BatchThreadPool* s_mainPool = nullptr;
std::mutex s_poolListMutex;
// Both lists live as long as the process: pools stay in use by workers until exit, so they are never destroyed.
std::vector<BatchThreadPool*>& s_pools = *new std::vector<BatchThreadPool*>(); // guarded by s_poolListMutex
std::vector<BatchThreadPool*>& s_drawn = *new std::vector<BatchThreadPool*>(); // main thread only

/** Whether p points into the count items at base; compared as addresses, since base may be freed already. */
template <class T>
bool within(const T* p, uintptr_t base, size_t count)
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    return p != nullptr && address >= base && address < base + count * sizeof(T);
}

/** The same item of the storage now at newBase: its index is taken from the old base before the move. */
template <class T>
T* moved(const T* p, uintptr_t oldBase, T* newBase)
{
    return newBase + (reinterpret_cast<uintptr_t>(p) - oldBase) / sizeof(T);
}

/** Hands out the next command, growing the list to twice its size plus one when all are out. */
template <class Command>
Command* nextFree(std::vector<std::unique_ptr<Command>>& commands, unsigned& used)
{
    if (used >= commands.size()) {
        const size_t more = commands.size() + 1;
        for (size_t i = 0; i < more; ++i)
            commands.push_back(std::make_unique<Command>());
    }
    return commands[used++].get();
}

/** n items after the used ones, growing to 2 × (size + n) + 1 and moving the handed-out commands' vertices along. */
template <class Vertex, class Command>
Vertex* allocate(std::vector<Vertex>& vertices, unsigned& used, int n,
                 const std::vector<std::unique_ptr<Command>>& commands, unsigned commandsUsed)
{
    if (n < 0)
        return nullptr;
    if (vertices.size() - used < static_cast<size_t>(n)) {
        const uintptr_t oldBase = reinterpret_cast<uintptr_t>(vertices.data());
        const size_t oldSize = vertices.size();
        vertices.resize(2 * (vertices.size() + static_cast<size_t>(n)) + 1);
        if (reinterpret_cast<uintptr_t>(vertices.data()) != oldBase) {
            for (unsigned i = 0; i < commandsUsed; ++i) {
                Command& command = *commands[i];
                const auto& triangles = command.getTriangles();
                if (within(triangles.verts, oldBase, oldSize))
                    command.relocate(moved(triangles.verts, oldBase, vertices.data()), triangles.indices);
            }
        }
    }
    Vertex* first = vertices.data() + used;
    used += static_cast<unsigned>(n);
    return first;
}

template <class Command>
void moveIndices(const std::vector<std::unique_ptr<Command>>& commands, unsigned commandsUsed, uintptr_t oldBase,
                 size_t oldCapacity, unsigned short* newBase)
{
    for (unsigned i = 0; i < commandsUsed; ++i) {
        Command& command = *commands[i];
        const auto& triangles = command.getTriangles();
        if (within(triangles.indices, oldBase, oldCapacity))
            command.relocate(triangles.verts, moved(triangles.indices, oldBase, newBase));
    }
}

} // namespace

BatchThreadPool::BatchThreadPool(int commands, int vertices, int indices)
    : m_vertices(static_cast<size_t>(vertices)), m_twoColorVertices(static_cast<size_t>(vertices)),
      m_indices(snUnsignedShortArray_create(indices))
{
    m_commands.reserve(static_cast<size_t>(commands));
    m_twoColorCommands.reserve(static_cast<size_t>(commands));
    for (int i = 0; i < commands; ++i) {
        m_commands.push_back(std::make_unique<gx::TrianglesCommand>());
        m_twoColorCommands.push_back(std::make_unique<TwoColorTrianglesCommand>());
    }
}

BatchThreadPool::~BatchThreadPool()
{
    snUnsignedShortArray_dispose(m_indices);
}

uint64_t BatchThreadPool::currentThreadHash()
{
    return static_cast<uint64_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

void BatchThreadPool::createMainPool()
{
    if (s_mainPool != nullptr)
        return;
    s_mainThreadHash = currentThreadHash();
    s_mainPool = new BatchThreadPool(kMainCommands, kMainVertices, kMainIndices);
}

BatchThreadPool* BatchThreadPool::getMainPool()
{
    return s_mainPool;
}

uint64_t BatchThreadPool::getMainThreadHash()
{
    return s_mainThreadHash;
}

BatchThreadPool* BatchThreadPool::acquire(uint64_t threadHash, SkeletonRenderer* owner)
{
    if (s_mainPool != nullptr && threadHash == s_mainThreadHash)
        return s_mainPool;

    std::lock_guard<std::mutex> lock(s_poolListMutex);
    BatchThreadPool* taken = nullptr;
    for (BatchThreadPool* pool : s_pools) {
        int expected = kFree;
        if (pool->m_useCount.compare_exchange_strong(expected, 1)) {
            taken = pool;
            break;
        }
    }
    for (size_t i = 0; taken == nullptr && i < s_pools.size(); ++i) {
        BatchThreadPool* pool = s_pools[i];
        int expected = kReleased;
        if (pool->m_useCount.compare_exchange_strong(expected, kResetting)) {
            // Claimed before its deferred reset ran: that task will find it taken and leave it.
            pool->reset();
            taken = pool;
            break;
        }
        expected = kFree;
        if (pool->m_useCount.compare_exchange_strong(expected, 1))
            taken = pool;
    }
    if (taken == nullptr) {
        taken = new BatchThreadPool(kWorkerCommands, kWorkerVertices, kWorkerIndices);
        s_pools.push_back(taken);
    }
    taken->m_threadHash = threadHash;
    taken->m_owner = owner;
    taken->m_useCount.store(1);
    return taken;
}

void BatchThreadPool::release(BatchThreadPool* pool, bool resetNow)
{
    if (pool == nullptr || pool == s_mainPool)
        return;
    pool->m_useCount.fetch_sub(1);
    int expected = 0;
    if (!pool->m_useCount.compare_exchange_strong(expected, kReleased))
        return;

    if (resetNow) {
        expected = kReleased;
        if (pool->m_useCount.compare_exchange_strong(expected, kResetting))
            pool->reset();
        return;
    }
    SkeletonWorkerPool* workers = SkeletonWorkerPool::getInstance();
    if (workers == nullptr)
        return;
    workers->enqueue([pool] {
        {
            std::lock_guard<std::mutex> lock(s_poolListMutex);
            // Trimmed since, or claimed by acquire: nothing left to do.
            if (std::find(s_pools.begin(), s_pools.end(), pool) == s_pools.end())
                return;
            int claimed = kReleased;
            if (!pool->m_useCount.compare_exchange_strong(claimed, kResetting))
                return;
        }
        pool->reset();
    });
}

void BatchThreadPool::retain(BatchThreadPool* pool)
{
    if (pool != nullptr && pool != s_mainPool)
        pool->m_useCount.fetch_add(1);
}

void BatchThreadPool::markDrawn(BatchThreadPool* pool)
{
    s_drawn.push_back(pool);
}

void BatchThreadPool::releaseDrawn()
{
    for (BatchThreadPool* pool : s_drawn)
        release(pool, false);
    s_drawn.clear();
}

void BatchThreadPool::resetMainPool()
{
    if (s_mainPool != nullptr)
        s_mainPool->reset();
}

void BatchThreadPool::trim(bool threadDrawingOn)
{
    if (threadDrawingOn)
        return;
    std::lock_guard<std::mutex> lock(s_poolListMutex);
    size_t remaining = s_pools.size();
    for (size_t i = s_pools.size(); i-- > 0 && remaining > static_cast<size_t>(kKeptPools);) {
        BatchThreadPool* pool = s_pools[i];
        int state = pool->m_useCount.load();
        if (state != kFree && state != kReleased)
            continue;
        if (!pool->m_useCount.compare_exchange_strong(state, kResetting))
            continue;
        delete pool;
        s_pools[i] = nullptr;
        --remaining;
    }
    s_pools.erase(std::remove(s_pools.begin(), s_pools.end(), nullptr), s_pools.end());
}

std::vector<BatchThreadPool*> BatchThreadPool::pools()
{
    std::lock_guard<std::mutex> lock(s_poolListMutex);
    return s_pools;
}

void BatchThreadPool::reset()
{
    m_commandsUsed = 0;
    m_verticesUsed = 0;
    m_twoColorCommandsUsed = 0;
    m_twoColorVerticesUsed = 0;
    snUnsignedShortArray_setSize(m_indices, 0);
    m_prepared.clear();
    m_threadHash = 0;
    m_owner = nullptr;
    m_useCount.store(kFree, std::memory_order_release);
}

gx::TrianglesCommand* BatchThreadPool::nextFreeCommand()
{
    return nextFree(m_commands, m_commandsUsed);
}

gx::V3F_C4B_T2F* BatchThreadPool::allocateVertices(int n)
{
    return allocate(m_vertices, m_verticesUsed, n, m_commands, m_commandsUsed);
}

void BatchThreadPool::deallocateVertices(int n)
{
    m_verticesUsed -= std::min(m_verticesUsed, static_cast<unsigned>(std::max(n, 0)));
}

TwoColorTrianglesCommand* BatchThreadPool::nextFreeTwoColorCommand()
{
    TwoColorTrianglesCommand* command = nextFree(m_twoColorCommands, m_twoColorCommandsUsed);
    command->setForceFlush(false);
    return command;
}

TwoColorVertex* BatchThreadPool::allocateTwoColorVertices(int n)
{
    return allocate(m_twoColorVertices, m_twoColorVerticesUsed, n, m_twoColorCommands, m_twoColorCommandsUsed);
}

void BatchThreadPool::deallocateTwoColorVertices(int n)
{
    m_twoColorVerticesUsed -= std::min(m_twoColorVerticesUsed, static_cast<unsigned>(std::max(n, 0)));
}

unsigned short* BatchThreadPool::allocateIndices(int n)
{
    const int size = m_indices->size;
    if (n < 0)
        return nullptr;
    if (m_indices->capacity - size < n) {
        const uintptr_t oldBase = reinterpret_cast<uintptr_t>(m_indices->items);
        const auto oldCapacity = static_cast<size_t>(m_indices->capacity);
        snUnsignedShortArray_setSize(m_indices, size + n);
        if (m_indices->size != size + n) {
            gx::log("BatchThreadPool::allocateIndices: out of memory for %d indices", size + n);
            return nullptr;
        }
        if (reinterpret_cast<uintptr_t>(m_indices->items) != oldBase) {
            moveIndices(m_commands, m_commandsUsed, oldBase, oldCapacity, m_indices->items);
            moveIndices(m_twoColorCommands, m_twoColorCommandsUsed, oldBase, oldCapacity, m_indices->items);
        }
    } else {
        snUnsignedShortArray_setSize(m_indices, size + n);
    }
    return m_indices->items + size;
}

void BatchThreadPool::addPreparedCommand(gx::RenderCommand* command)
{
    m_prepared.push_back(command);
}

int BatchThreadPool::getIndicesUsed() const
{
    return m_indices->size;
}

} // namespace sinew
