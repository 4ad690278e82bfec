#pragma once
// gx::Vector<T>: an ordered sequence of Ref pointers that holds one reference per slot.

#include "gx/base/log.h"
#include "gx/base/ref.h"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace gx {

/**
 * Ordered sequence of pointers to Ref-derived objects, retaining each object once per slot that holds it.
 * T names the class (gx::Vector<Node>) or its pointer (gx::Vector<Node*>); either way the slots hold Node*.
 *
 * eraseLater releases an object at once but leaves its emptied slot until the next access that reads by position,
 * so a run of removals from anywhere in a long sequence costs one pass instead of one shift each. Until then
 * slotCount/slotAt still see the old positions; every other call sees the sequence without the emptied slots.
 */
template <class T>
class Vector
{
public:
    using element_type = std::remove_cv_t<std::remove_pointer_t<T>>;
    using value_type = element_type*;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using const_reverse_iterator = typename std::vector<value_type>::const_reverse_iterator;

    /** An empty Vector. */
    Vector() = default;
    /** An empty Vector with room for capacity pointers. */
    explicit Vector(std::size_t capacity) { m_data.reserve(capacity); }
    /** Copies the other's pointers and retains each once per slot. */
    Vector(const Vector& other) : m_data((other.settle(), other.m_data)) { addRefForAllObjects(); }
    /** Takes the other's pointers and references; the other ends empty. */
    Vector(Vector&& other) noexcept : m_data(std::move(other.m_data)), m_emptied(other.m_emptied)
    {
        other.m_data.clear();
        other.m_emptied = 0;
    }
    /** Releases every object, then frees the storage. */
    ~Vector() { clear(); }

    /** Retains the other's objects and then releases the old ones; nothing when both are the same Vector. */
    Vector& operator=(const Vector& other)
    {
        if (this == &other)
            return *this;
        // Retaining first keeps the other alive when it is owned by one of our own objects.
        other.settle();
        std::vector<value_type> old = std::move(m_data);
        m_data = other.m_data;
        m_emptied = 0;
        addRefForAllObjects();
        releaseAll(old);
        return *this;
    }

    /** Takes the other's pointers and references after releasing the old ones. */
    Vector& operator=(Vector&& other) noexcept
    {
        if (this == &other)
            return *this;
        std::vector<value_type> old = std::move(m_data);
        m_data = std::move(other.m_data);
        m_emptied = other.m_emptied;
        other.m_data.clear();
        other.m_emptied = 0;
        releaseAll(old);
        return *this;
    }

    /** Grows the capacity; no reference change. */
    void reserve(std::size_t capacity) { m_data.reserve(capacity); }
    /** Number of pointers the storage holds without growing. */
    std::size_t capacity() const { return m_data.capacity(); }
    /** Gives back spare capacity. */
    void shrinkToFit()
    {
        settle();
        m_data.shrink_to_fit();
    }
    /** Number of slots. */
    std::size_t size() const { return m_data.size() - m_emptied; }
    /** Whether there are no slots. */
    bool empty() const { return size() == 0; }

    /** The object at the index (still owned by the Vector); null with an assertion when out of range. */
    value_type at(std::size_t index) const
    {
        settle();
        if (index >= m_data.size()) {
            GX_ASSERT(false, "Index out of range in Vector::at");
            return nullptr;
        }
        return m_data[index];
    }
    /** The first object, or null when empty. */
    value_type front() const
    {
        settle();
        return m_data.empty() ? nullptr : m_data.front();
    }
    /** The last object, or null when empty. */
    value_type back() const
    {
        settle();
        return m_data.empty() ? nullptr : m_data.back();
    }

    /** Index of the first slot holding the object, or -1. */
    std::ptrdiff_t getIndex(const element_type* object) const
    {
        settle();
        for (std::size_t i = 0; i < m_data.size(); ++i)
            if (m_data[i] == object)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    /** Whether some slot holds the object. */
    bool contains(const element_type* object) const { return getIndex(object) >= 0; }

    // Iterators are read-only: writing through them would bypass the counts.
    const_iterator begin() const
    {
        settle();
        return m_data.begin();
    }
    const_iterator end() const
    {
        settle();
        return m_data.end();
    }
    const_reverse_iterator rbegin() const
    {
        settle();
        return m_data.rbegin();
    }
    const_reverse_iterator rend() const
    {
        settle();
        return m_data.rend();
    }

    /** Appends the object and retains it; a null object is refused with an assertion. */
    void pushBack(value_type object)
    {
        if (!object) {
            GX_ASSERT(false, "The object should not be nullptr");
            return;
        }
        m_data.push_back(object);
        asRef(object)->retain();
    }

    /** Inserts the object before the index (size() appends) and retains it; bad input is refused. */
    void insert(std::size_t index, value_type object)
    {
        if (!object) {
            GX_ASSERT(false, "The object should not be nullptr");
            return;
        }
        settle();
        if (index > m_data.size()) {
            GX_ASSERT(false, "Index out of range in Vector::insert");
            return;
        }
        m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(index), object);
        asRef(object)->retain();
    }

    /** Removes the slot at the index, then releases its object; later slots move down. */
    void erase(std::size_t index)
    {
        settle();
        if (index >= m_data.size()) {
            GX_ASSERT(false, "Index out of range in Vector::erase");
            return;
        }
        // The slot goes first so that a destructor run by the release never sees it.
        value_type object = m_data[index];
        m_data.erase(m_data.begin() + static_cast<std::ptrdiff_t>(index));
        asRef(object)->release();
    }

    /** Removes the last slot, then releases its object; nothing, with an assertion, when empty. */
    void popBack()
    {
        settle();
        if (m_data.empty()) {
            GX_ASSERT(false, "Vector::popBack on an empty Vector");
            return;
        }
        value_type object = m_data.back();
        m_data.pop_back();
        asRef(object)->release();
    }

    /** Stores the object at the index in place of the old one; the same object keeps its count. */
    void replace(std::size_t index, value_type object)
    {
        if (!object) {
            GX_ASSERT(false, "The object should not be nullptr");
            return;
        }
        settle();
        if (index >= m_data.size()) {
            GX_ASSERT(false, "Index out of range in Vector::replace");
            return;
        }
        // Retain before release: the same object stays alive, and the old one leaves the slot before it can die.
        asRef(object)->retain();
        value_type old = m_data[index];
        m_data[index] = object;
        asRef(old)->release();
    }

    /** Empties the sequence, then releases every former object from the first slot to the last. */
    void clear()
    {
        std::vector<value_type> old = std::move(m_data);
        m_data.clear();
        m_emptied = 0;
        releaseAll(old);
    }

    /** Retains every object once per slot; makes a copied pointer list owned. */
    void addRefForAllObjects()
    {
        settle();
        for (value_type object : m_data)
            asRef(object)->retain();
    }

    /** Releases the object at the slot now and empties the slot; the slot itself goes at the next access by
     *  position. Slot indexes are those of slotCount/slotAt. */
    void eraseLater(std::size_t slot)
    {
        if (slot >= m_data.size() || !m_data[slot]) {
            GX_ASSERT(false, "Slot out of range or already emptied in Vector::eraseLater");
            return;
        }
        // Emptied first so that a destructor run by the release never sees it.
        value_type object = m_data[slot];
        m_data[slot] = nullptr;
        ++m_emptied;
        asRef(object)->release();
    }
    /** Number of slots, emptied ones included; does not close the gaps eraseLater left. */
    std::size_t slotCount() const { return m_data.size(); }
    /** The object at the slot, null for an emptied one; does not close the gaps eraseLater left. */
    value_type slotAt(std::size_t slot) const { return slot < m_data.size() ? m_data[slot] : nullptr; }
    /** Closes the gaps eraseLater left, keeping the order of the rest; every access by position does it first. */
    void settle() const
    {
        if (m_emptied == 0)
            return;
        std::size_t kept = 0;
        for (value_type object : m_data) {
            if (object)
                m_data[kept++] = object;
        }
        m_data.resize(kept);
        m_emptied = 0;
    }

private:
    // Converting here, not in the class body, lets the Vector be declared over forward-declared classes.
    static Ref* asRef(value_type object)
    {
        static_assert(std::is_base_of<Ref, element_type>::value, "gx::Vector holds gx::Ref objects only");
        return object;
    }

    static void releaseAll(const std::vector<value_type>& objects)
    {
        for (value_type object : objects) {
            if (object)
                asRef(object)->release();
        }
    }


    // Mutable: reading by position closes the gaps first, which changes no element the reader can see.
    mutable std::vector<value_type> m_data;
    mutable std::size_t m_emptied = 0;
};

} // namespace gx
