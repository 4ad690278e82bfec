#include "gx/base/boxed_dictionary.h"

#include "gx/base/boxed_array.h"
#include "gx/base/boxed_string.h"
#include "gx/base/data_visitor.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"

// The table's bucket arrays come from the engine's pool like its other raw memory.
#define uthash_malloc(size) ::gx::MemoryPool::allocate(size)
#define uthash_free(block, size) ::gx::MemoryPool::free(block)
#include <uthash.h>

#include <new>

namespace gx {

namespace detail {

// One key and its retained object. The full key text is kept, so every key finds its element again.
struct DictElement
{
    std::string textKey;
    int64_t intKey = 0;
    Ref* object = nullptr;
    UT_hash_handle hh;
};

} // namespace detail

using detail::DictElement;

namespace {

DictElement* findText(DictElement* head, const std::string& key)
{
    DictElement* found = nullptr;
    HASH_FIND(hh, head, key.data(), unsigned(key.size()), found);
    return found;
}

DictElement* findInteger(DictElement* head, int64_t key)
{
    DictElement* found = nullptr;
    HASH_FIND(hh, head, &key, unsigned(sizeof(key)), found);
    return found;
}

} // namespace

__Dictionary* __Dictionary::create()
{
    __Dictionary* dictionary = new (std::nothrow) __Dictionary();
    if (dictionary != nullptr)
        dictionary->autorelease();
    return dictionary;
}

__Dictionary::~__Dictionary()
{
    DictElement* element = nullptr;
    DictElement* next = nullptr;
    HASH_ITER(hh, m_elements, element, next) {
        removeElement(element);
    }
}

bool __Dictionary::takeKeyKind(KeyKind kind)
{
    if (m_keyKind == KeyKind::UNDECIDED)
        m_keyKind = kind;
    if (m_keyKind != kind) {
        GX_ASSERT(false, "__Dictionary: text and integer keys cannot be mixed in one dictionary");
        return false;
    }
    return true;
}

void __Dictionary::removeElement(DictElement* element)
{
    HASH_DEL(m_elements, element);
    Ref* object = element->object;
    delete element;
    object->release();
}

void __Dictionary::store(DictElement* found, Ref* object, const std::string* textKey, int64_t intKey)
{
    if (found != nullptr && found->object == object)
        return;
    // The old object stays alive until the new element is in, in case it owns the new one.
    Ref* old = found != nullptr ? found->object : nullptr;
    if (old != nullptr) {
        old->retain();
        removeElement(found);
    }
    DictElement* element = new (std::nothrow) DictElement();
    if (element != nullptr) {
        object->retain();
        element->object = object;
        if (textKey != nullptr) {
            element->textKey = *textKey;
            HASH_ADD_KEYPTR(hh, m_elements, element->textKey.data(), unsigned(element->textKey.size()), element);
        } else {
            element->intKey = intKey;
            HASH_ADD_KEYPTR(hh, m_elements, &element->intKey, unsigned(sizeof(element->intKey)), element);
        }
    }
    if (old != nullptr)
        old->release();
}

void __Dictionary::setObject(Ref* object, const std::string& key)
{
    if (object == nullptr) {
        GX_ASSERT(false, "__Dictionary::setObject: null object");
        return;
    }
    if (takeKeyKind(KeyKind::TEXT))
        store(findText(m_elements, key), object, &key, 0);
}

void __Dictionary::setObject(Ref* object, int64_t key)
{
    if (object == nullptr) {
        GX_ASSERT(false, "__Dictionary::setObject: null object");
        return;
    }
    if (takeKeyKind(KeyKind::INTEGER))
        store(findInteger(m_elements, key), object, nullptr, key);
}

Ref* __Dictionary::objectForKey(const std::string& key) const
{
    if (m_keyKind != KeyKind::TEXT)
        return nullptr;
    DictElement* found = findText(m_elements, key);
    return found != nullptr ? found->object : nullptr;
}

Ref* __Dictionary::objectForKey(int64_t key) const
{
    if (m_keyKind != KeyKind::INTEGER)
        return nullptr;
    DictElement* found = findInteger(m_elements, key);
    return found != nullptr ? found->object : nullptr;
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    if (m_keyKind != KeyKind::TEXT)
        return;
    if (DictElement* found = findText(m_elements, key))
        removeElement(found);
}

int64_t __Dictionary::count() const
{
    return int64_t(HASH_COUNT(m_elements));
}

__Array* __Dictionary::allKeys() const
{
    __Array* keys = __Array::createWithCapacity(count());
    if (keys == nullptr || m_keyKind != KeyKind::TEXT)
        return keys;
    for (DictElement* element = m_elements; element != nullptr; element = static_cast<DictElement*>(element->hh.next)) {
        if (__String* key = __String::create(element->textKey))
            keys->addObject(key);
    }
    return keys;
}

void __Dictionary::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* copy = create();
    if (copy == nullptr)
        return nullptr;
    for (DictElement* element = m_elements; element != nullptr; element = static_cast<DictElement*>(element->hh.next)) {
        const auto* clonable = dynamic_cast<const Clonable*>(element->object);
        if (clonable == nullptr)
            continue;
        Ref* object = dynamic_cast<Ref*>(clonable->clone());
        if (object == nullptr)
            continue;
        if (m_keyKind == KeyKind::TEXT)
            copy->setObject(object, element->textKey);
        else
            copy->setObject(object, element->intKey);
    }
    return copy;
}

} // namespace gx
