#pragma once
// Autorelease pools and the pool manager that keeps their stack.

#include <string>
#include <vector>

namespace gx {

class Ref;

/** A list of pending releases; clearing it releases each entry once, in order of addition. */
class AutoreleasePool
{
public:
    /** Pushes the new pool on the manager's stack, making it current. */
    explicit AutoreleasePool(const std::string& name);
    /** Clears the pool, then pops it from the manager's stack. */
    ~AutoreleasePool();

    /** Appends the object; the same object may be added more than once. */
    void addObject(Ref* object);
    /** Releases every pending object once; objects added meanwhile wait for the next clear. */
    void clear();

    const std::string& getName() const { return m_name; }
    size_t getPendingCount() const { return m_managedObjects.size(); }
    /** How many of the pending releases are the object's. */
    size_t getPendingCount(const Ref* object) const;

private:
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    std::vector<Ref*> m_managedObjects;
    std::string m_name;
};

/** Singleton holding the stack of autorelease pools; the top one is current. */
class PoolManager
{
public:
    /** The singleton; the first call creates it with the pool "gx autorelease pool". */
    static PoolManager* getInstance();
    /** Deletes the singleton, clearing and popping its pools from the top down. */
    static void destroyInstance();

    /** The pool on top of the stack. */
    AutoreleasePool* getCurrentPool() const;
    /** How many releases of the object all pools still hold: a count no higher than this dies at a drain. */
    size_t getPendingCount(const Ref* object) const;

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> m_releasePoolStack;
};

} // namespace gx
