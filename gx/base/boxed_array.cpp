#include "gx/base/boxed_array.h"

#include "gx/base/boxed_string.h"
#include "gx/base/data_visitor.h"
#include "gx/base/gx_array.h"
#include "gx/base/log.h"

#include <cstdlib>
#include <new>

namespace gx {

namespace {

constexpr int64_t kDefaultCapacity = 7;

} // namespace

__Array* __Array::createEmpty(int64_t capacity)
{
    __Array* array = new (std::nothrow) __Array();
    if (array == nullptr)
        return nullptr;
    array->m_data = gxArrayNew(capacity);
    if (array->m_data == nullptr) {
        array->release();
        return nullptr;
    }
    array->autorelease();
    return array;
}

__Array* __Array::create()
{
    return createEmpty(kDefaultCapacity);
}

__Array* __Array::createWithObject(Ref* object)
{
    __Array* array = create();
    if (array != nullptr)
        array->addObject(object);
    return array;
}

__Array* __Array::createWithArray(const __Array* other)
{
    if (other == nullptr) {
        GX_ASSERT(false, "__Array::createWithArray: null array");
        return nullptr;
    }
    __Array* array = createWithCapacity(other->count());
    if (array != nullptr)
        array->addObjectsFromArray(other);
    return array;
}

__Array* __Array::createWithCapacity(int64_t capacity)
{
    return createEmpty(capacity > 0 ? capacity : kDefaultCapacity);
}

__Array::~__Array()
{
    gxArrayFree(m_data);
}

bool __Array::inRange(int64_t index) const
{
    return index >= 0 && index < m_data->num;
}

int64_t __Array::count() const
{
    return m_data->num;
}

int64_t __Array::capacity() const
{
    return m_data->max;
}

Ref* __Array::getObjectAtIndex(int64_t index) const
{
    if (!inRange(index)) {
        GX_ASSERT(false, "__Array::getObjectAtIndex: index out of range");
        return nullptr;
    }
    return m_data->arr[index];
}

Ref* __Array::getLastObject() const
{
    return m_data->num > 0 ? m_data->arr[m_data->num - 1] : nullptr;
}

int64_t __Array::getIndexOfObject(Ref* object) const
{
    return gxArrayGetIndexOfObject(m_data, object);
}

bool __Array::containsObject(Ref* object) const
{
    return gxArrayContainsObject(m_data, object);
}

Ref* __Array::getRandomObject() const
{
    if (m_data->num == 0)
        return nullptr;
    // rand() / RAND_MAX in single precision, where RAND_MAX rounds to 2^31.
    float r = float(std::rand()) * (1.0f / 2147483648.0f);
    if (r == 1.0f)
        r = 0.0f;
    int64_t index = int64_t(float(m_data->num) * r);
    // Past 2^24 elements the float product can round up to the count.
    if (index >= m_data->num)
        index = m_data->num - 1;
    return m_data->arr[index];
}

bool __Array::isEqualToArray(const __Array* other) const
{
    if (other == nullptr || other->m_data->num < m_data->num)
        return false;
    for (int64_t i = 0; i < m_data->num; ++i) {
        if (m_data->arr[i] != other->m_data->arr[i])
            return false;
    }
    return true;
}

void __Array::addObject(Ref* object)
{
    gxArrayAppendObjectWithResize(m_data, object);
}

void __Array::addObjectsFromArray(const __Array* other)
{
    if (other != nullptr)
        gxArrayAppendArrayWithResize(m_data, other->m_data);
}

void __Array::insertObject(Ref* object, int64_t index)
{
    gxArrayInsertObjectAtIndex(m_data, object, index);
}

void __Array::removeLastObject(bool releaseObject)
{
    if (m_data->num == 0) {
        GX_ASSERT(false, "__Array::removeLastObject: the array is empty");
        return;
    }
    gxArrayRemoveObjectAtIndex(m_data, m_data->num - 1, releaseObject);
}

void __Array::removeObject(Ref* object, bool releaseObject)
{
    gxArrayRemoveObject(m_data, object, releaseObject);
}

void __Array::removeObjectAtIndex(int64_t index, bool releaseObject)
{
    gxArrayRemoveObjectAtIndex(m_data, index, releaseObject);
}

void __Array::removeObjectsInArray(const __Array* other)
{
    if (other != nullptr)
        gxArrayRemoveArray(m_data, other->m_data);
}

void __Array::removeAllObjects()
{
    gxArrayRemoveAllObjects(m_data);
}

void __Array::fastRemoveObjectAtIndex(int64_t index)
{
    gxArrayFastRemoveObjectAtIndex(m_data, index);
}

void __Array::fastRemoveObject(Ref* object)
{
    gxArrayFastRemoveObject(m_data, object);
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    const int64_t index1 = gxArrayGetIndexOfObject(m_data, object1);
    const int64_t index2 = gxArrayGetIndexOfObject(m_data, object2);
    if (index1 == -1 || index2 == -1)
        return;
    gxArraySwapObjectsAtIndexes(m_data, index1, index2);
}

void __Array::exchangeObjectAtIndex(int64_t index1, int64_t index2)
{
    gxArraySwapObjectsAtIndexes(m_data, index1, index2);
}

void __Array::replaceObjectAtIndex(int64_t index, Ref* object, bool releaseObject)
{
    // Checked first: at index == count the insertion alone would succeed and append.
    if (!inRange(index) || object == nullptr) {
        GX_ASSERT(false, "__Array::replaceObjectAtIndex: index out of range or null object");
        return;
    }
    gxArrayInsertObjectAtIndex(m_data, object, index);
    gxArrayRemoveObjectAtIndex(m_data, index + 1, releaseObject);
}

void __Array::reverseObjects()
{
    const int64_t count = m_data->num;
    for (int64_t i = 0; i < count / 2; ++i)
        gxArraySwapObjectsAtIndexes(m_data, i, count - 1 - i);
}

void __Array::reduceMemoryFootprint()
{
    gxArrayShrink(m_data);
}

void __Array::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Array* __Array::clone() const
{
    __Array* copy = createWithCapacity(m_data->num < 2 ? 1 : m_data->num);
    if (copy == nullptr)
        return nullptr;
    for (int64_t i = 0; i < m_data->num; ++i) {
        Ref* object = m_data->arr[i];
        if (object == nullptr)
            break;
        const auto* clonable = dynamic_cast<const Clonable*>(object);
        if (clonable == nullptr)
            continue;
        if (Ref* element = dynamic_cast<Ref*>(clonable->clone()))
            copy->addObject(element);
    }
    return copy;
}

} // namespace gx
