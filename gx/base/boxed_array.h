#pragma once
// gx::__Array: an ordered, retaining array of Ref pointers boxed in a reference-counted object.

#include "gx/base/clonable.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>

struct gxArray;

namespace gx {

class DataVisitor;

/**
 * An array of Ref pointers kept in a gxArray; it retains what it holds. Created autoreleased.
 * Indexes outside the array are refused: reads give null, changes do nothing.
 */
class __Array : public Ref, public Clonable
{
public:
    /** A new empty array of capacity 7. */
    static __Array* create();
    /** A new array holding the object. */
    static __Array* createWithObject(Ref* object);
    /** A new array holding the other's elements in order; null (an engine assertion) for a null array. */
    static __Array* createWithArray(const __Array* other);
    /** A new empty array of that capacity (7 when 0). */
    static __Array* createWithCapacity(int64_t capacity);
    /** A __String for each element of the property-list array in the file (containers give empty texts); defined
     *  by the file layer (gx/files). */
    static __Array* createWithContentsOfFile(const std::string& filename);

    /** Releases every element. */
    ~__Array() override;

    /** The number of elements. */
    int64_t count() const;
    /** The number of slots before the storage must grow. */
    int64_t capacity() const;
    /** The element at the index, or null outside the array; no reference change. */
    Ref* getObjectAtIndex(int64_t index) const;
    /** The last element, or null when empty. */
    Ref* getLastObject() const;
    /** Index of the first slot holding the object, or -1. */
    int64_t getIndexOfObject(Ref* object) const;
    /** Whether some slot holds exactly this object. */
    bool containsObject(Ref* object) const;
    /** A random element (from rand), or null when empty. */
    Ref* getRandomObject() const;
    /** True when other holds the very same object at every index of this array. */
    bool isEqualToArray(const __Array* other) const;

    /** Appends and retains, growing as needed. */
    void addObject(Ref* object);
    /** Appends and retains every element of the other array. */
    void addObjectsFromArray(const __Array* other);
    /** Inserts and retains at an index from 0 to count. */
    void insertObject(Ref* object, int64_t index);

    /** Removes the last element, releasing it when asked to. */
    void removeLastObject(bool releaseObject = true);
    /** Removes the first slot holding the object, keeping order. */
    void removeObject(Ref* object, bool releaseObject = true);
    /** Removes the slot keeping order, releasing its object when asked to. */
    void removeObjectAtIndex(int64_t index, bool releaseObject = true);
    /** Removes (and releases) the first slot of each object of the other array. */
    void removeObjectsInArray(const __Array* other);
    /** Releases every element, from the last to the first. */
    void removeAllObjects();
    /** Removes the slot by moving the last element into it; order is not kept. */
    void fastRemoveObjectAtIndex(int64_t index);
    /** Fast-removes the first slot holding the object, if any. */
    void fastRemoveObject(Ref* object);

    /** Swaps the slots of two objects; nothing when either is absent. */
    void exchangeObject(Ref* object1, Ref* object2);
    /** Swaps two slots. */
    void exchangeObjectAtIndex(int64_t index1, int64_t index2);
    /** Puts the object at the index (retaining it) and removes the element it replaces. */
    void replaceObjectAtIndex(int64_t index, Ref* object, bool releaseObject = true);
    /** Reverses the order of the elements. */
    void reverseObjects();
    /** Cuts the capacity down to the count. */
    void reduceMemoryFootprint();

    /** Calls the visitor's array operation. */
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased array of clones of the clonable elements; other elements are left out. */
    __Array* clone() const override;

private:
    __Array() = default;
    // Makes an array of that capacity; null (and nothing left behind) when memory runs out.
    static __Array* createEmpty(int64_t capacity);
    bool inRange(int64_t index) const;

    gxArray* m_data = nullptr;
};

} // namespace gx
