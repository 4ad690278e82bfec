#include "gx/base/autorelease_pool.h"

#include "gx/base/ref.h"

#include <algorithm>

namespace gx {

namespace {
PoolManager* s_poolManager = nullptr;
} // namespace

AutoreleasePool::AutoreleasePool(const std::string& name) : m_name(name)
{
    m_managedObjects.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    // Releases made by destructors may queue more; a dying pool lets none of them leak.
    while (!m_managedObjects.empty())
        clear();
    if (s_poolManager)
        s_poolManager->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    m_managedObjects.push_back(object);
}

void AutoreleasePool::clear()
{
    // Objects autoreleased by the destructors that run here land in the fresh list.
    std::vector<Ref*> releasing;
    releasing.swap(m_managedObjects);
    for (Ref* object : releasing)
        object->release();
    // The list keeps its capacity: a pool drained every frame does not regrow it every frame.
    if (m_managedObjects.empty()) {
        releasing.clear();
        m_managedObjects.swap(releasing);
    }
}

size_t AutoreleasePool::getPendingCount(const Ref* object) const
{
    return static_cast<size_t>(std::count(m_managedObjects.begin(), m_managedObjects.end(), object));
}

PoolManager* PoolManager::getInstance()
{
    if (!s_poolManager) {
        s_poolManager = new PoolManager();
        new AutoreleasePool("gx autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance()
{
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::PoolManager()
{
    m_releasePoolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    while (!m_releasePoolStack.empty())
        delete m_releasePoolStack.back();
}

AutoreleasePool* PoolManager::getCurrentPool() const
{
    return m_releasePoolStack.back();
}

size_t PoolManager::getPendingCount(const Ref* object) const
{
    size_t pending = 0;
    for (const AutoreleasePool* pool : m_releasePoolStack)
        pending += pool->getPendingCount(object);
    return pending;
}

void PoolManager::push(AutoreleasePool* pool)
{
    m_releasePoolStack.push_back(pool);
}

void PoolManager::pop()
{
    if (!m_releasePoolStack.empty())
        m_releasePoolStack.pop_back();
}

} // namespace gx
