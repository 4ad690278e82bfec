#pragma once
// gx::Map<K,V>: a hash map from keys to Ref pointers that holds one reference per stored value.

#include "gx/base/log.h"
#include "gx/base/ref.h"

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gx {

/**
 * Hash map from keys to pointers to Ref-derived objects, retaining each stored value once.
 * V names the class (gx::Map<std::string, SpriteFrame>) or its pointer; either way the values are SpriteFrame*.
 */
template <class K, class V>
class Map
{
public:
    using key_type = K;
    using element_type = std::remove_cv_t<std::remove_pointer_t<V>>;
    using mapped_type = element_type*;
    using const_iterator = typename std::unordered_map<K, mapped_type>::const_iterator;

    /** An empty Map. */
    Map() = default;
    /** An empty Map with buckets for capacity entries. */
    explicit Map(std::size_t capacity) { m_data.reserve(capacity); }
    /** Copies the other's entries and retains each value. */
    Map(const Map& other) : m_data(other.m_data) { addRefForAllObjects(); }
    /** Takes the other's entries and references; the other ends empty. */
    Map(Map&& other) noexcept : m_data(std::move(other.m_data)) { other.m_data.clear(); }
    /** Releases every value. */
    ~Map() { clear(); }

    /** Retains the other's values and then releases the old ones; nothing when both are the same Map. */
    Map& operator=(const Map& other)
    {
        if (this == &other)
            return *this;
        std::unordered_map<K, mapped_type> old = std::move(m_data);
        m_data = other.m_data;
        addRefForAllObjects();
        releaseAll(old);
        return *this;
    }

    /** Takes the other's entries and references after releasing the old ones. */
    Map& operator=(Map&& other) noexcept
    {
        if (this == &other)
            return *this;
        std::unordered_map<K, mapped_type> old = std::move(m_data);
        m_data = std::move(other.m_data);
        other.m_data.clear();
        releaseAll(old);
        return *this;
    }

    /** Prepares buckets for count entries; no reference change. */
    void reserve(std::size_t count) { m_data.reserve(count); }
    /** Number of entries. */
    std::size_t size() const { return m_data.size(); }
    /** Whether there are no entries. */
    bool empty() const { return m_data.empty(); }

    /** The value stored under the key (still owned by the Map), or null. */
    mapped_type at(const K& key) const
    {
        auto it = m_data.find(key);
        return it == m_data.end() ? nullptr : it->second;
    }
    /** Whether the key is present. */
    bool contains(const K& key) const { return m_data.find(key) != m_data.end(); }
    /** The keys, in iteration order. */
    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(m_data.size());
        for (const auto& entry : m_data)
            result.push_back(entry.first);
        return result;
    }

    // Iterators are read-only: writing through them would bypass the counts.
    const_iterator begin() const { return m_data.begin(); }
    const_iterator end() const { return m_data.end(); }
    const_iterator find(const K& key) const { return m_data.find(key); }

    /** Stores the object under the key, releasing any other value stored there; a null object is refused. */
    void insert(const K& key, mapped_type object)
    {
        if (!object) {
            GX_ASSERT(false, "The object should not be nullptr");
            return;
        }
        asRef(object)->retain();
        auto it = m_data.find(key);
        if (it == m_data.end()) {
            m_data.emplace(key, object);
            return;
        }
        // The new value is in place before the old one can die, so its destructor sees a consistent Map.
        mapped_type old = it->second;
        it->second = object;
        asRef(old)->release();
    }

    /** Removes the entry, then releases its value; the number of entries removed (0 or 1). */
    std::size_t erase(const K& key)
    {
        auto it = m_data.find(key);
        if (it == m_data.end())
            return 0;
        mapped_type old = it->second;
        m_data.erase(it);
        asRef(old)->release();
        return 1;
    }

    /** Empties the map, then releases every former value. */
    void clear()
    {
        std::unordered_map<K, mapped_type> old = std::move(m_data);
        m_data.clear();
        releaseAll(old);
    }

private:
    static Ref* asRef(mapped_type object)
    {
        static_assert(std::is_base_of<Ref, element_type>::value, "gx::Map holds gx::Ref objects only");
        return object;
    }

    void addRefForAllObjects()
    {
        for (const auto& entry : m_data)
            asRef(entry.second)->retain();
    }

    static void releaseAll(const std::unordered_map<K, mapped_type>& entries)
    {
        for (const auto& entry : entries)
            asRef(entry.second)->release();
    }

    std::unordered_map<K, mapped_type> m_data;
};

} // namespace gx
