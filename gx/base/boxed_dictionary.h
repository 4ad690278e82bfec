#pragma once
// gx::__Dictionary: a retaining hash table from text or integer keys to Ref pointers, boxed in a Ref.

#include "gx/base/clonable.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>

namespace gx {

class DataVisitor;
class __Array;

namespace detail {
struct DictElement;
} // namespace detail

/**
 * Maps text keys, or integer keys, to retained objects; iteration follows insertion order. The first setObject
 * decides the key kind; a key of the other kind is refused afterwards. Created autoreleased.
 */
class __Dictionary : public Ref, public Clonable
{
public:
    /** A new empty dictionary whose key kind is not decided yet. */
    static __Dictionary* create();

    /** Unlinks every element in insertion order, releasing its object. */
    ~__Dictionary() override;

    /** Stores and retains the object; a key that held another object releases it and moves to the end. */
    void setObject(Ref* object, const std::string& key);
    /** The same with an integer key. */
    void setObject(Ref* object, int64_t key);
    /** The object stored under the text, or null; no reference change. */
    Ref* objectForKey(const std::string& key) const;
    /** The object stored under the integer, or null; no reference change. */
    Ref* objectForKey(int64_t key) const;
    /** Unlinks the element and releases its object; nothing when the key is absent. */
    void removeObjectForKey(const std::string& key);

    /** The number of elements. */
    int64_t count() const;
    /** The text keys in iteration order as __String objects; empty unless the keys are texts. */
    __Array* allKeys() const;

    /** Calls the visitor's dictionary operation. */
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased dictionary of clones of the clonable objects under the same keys. */
    __Dictionary* clone() const override;

protected:
    /** Subclasses are dictionaries with a duty of their own on the side (see the script layer's input state). */
    __Dictionary() = default;

private:
    enum class KeyKind : int32_t
    {
        UNDECIDED = 0,
        TEXT = 1,
        INTEGER = 2,
    };

    bool takeKeyKind(KeyKind kind);
    void store(detail::DictElement* found, Ref* object, const std::string* textKey, int64_t intKey);
    void removeElement(detail::DictElement* element);

    // The first element in insertion order, which is also the hash table's handle; null when empty.
    detail::DictElement* m_elements = nullptr;
    KeyKind m_keyKind = KeyKind::UNDECIDED;
};

} // namespace gx
