/*
 * Implements the life cycle of a tagged union whose text, table and object kinds own what their
 * pointer refers to. The factories start from the default integer 0, set the tag and fill the
 * matching field. Copying goes through copyFrom and freeing through reset, which both switch on
 * the tag, so a new owning kind needs a case in each. Copy assignment makes a copy and hands it to
 * move assignment, which leaves its source as the integer 0.
 */
#include "gx/scripting/lua/lua_value.h"

#include "gx/base/ref.h"

#include <new>
#include <utility>

namespace gx {

namespace {

// The getters return references, so their fallback has to be an object that outlives the call.
const std::string kEmptyText;

} // namespace

LuaValue LuaValue::intValue(int value)
{
    LuaValue result;
    result.m_field.intValue = value;
    return result;
}

LuaValue LuaValue::floatValue(float value)
{
    LuaValue result;
    result.m_type = LuaValueType::Float;
    result.m_field.floatValue = value;
    return result;
}

LuaValue LuaValue::booleanValue(bool value)
{
    LuaValue result;
    result.m_type = LuaValueType::Boolean;
    result.m_field.booleanValue = value;
    return result;
}

LuaValue LuaValue::stringValue(const char* value)
{
    // The explicit std::string selects the other overload; building one from a null pointer would
    // be undefined.
    return stringValue(std::string(value ? value : ""));
}

LuaValue LuaValue::stringValue(const std::string& value)
{
    LuaValue result;
    result.m_type = LuaValueType::String;
    // Holds null if the string object can't be allocated; getString and copyFrom test for that.
    result.m_field.stringValue = new (std::nothrow) std::string(value);
    return result;
}

LuaValue LuaValue::dictValue(const LuaValueDict& dict)
{
    LuaValue result;
    result.m_type = LuaValueType::Dict;
    result.m_field.dictValue = new (std::nothrow) LuaValueDict(dict);
    return result;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& array)
{
    LuaValue result;
    result.m_type = LuaValueType::Array;
    result.m_field.arrayValue = new (std::nothrow) LuaValueArray(array);
    return result;
}

LuaValue LuaValue::objectValue(Ref* object, const char* typeName)
{
    LuaValue result;
    result.m_type = LuaValueType::Object;
    result.m_field.objectValue = object;
    // A null object still gives an Object value. The reference taken here is the one reset gives
    // back.
    if (object)
        object->retain();
    result.m_objectTypename = new (std::nothrow) std::string(typeName ? typeName : "");
    return result;
}

LuaValue::LuaValue(const LuaValue& other)
{
    // copyFrom frees nothing, so it relies on the members still having their defaults.
    copyFrom(other);
}

LuaValue::LuaValue(LuaValue&& other) noexcept
    : m_field(other.m_field), m_type(other.m_type), m_objectTypename(other.m_objectTypename)
{
    // other keeps nothing: it becomes the integer 0.
    other.m_type = LuaValueType::Int;
    other.m_field.intValue = 0;
    // reset deletes the type name whatever the tag says, so leaving it here would free it twice.
    other.m_objectTypename = nullptr;
}

LuaValue& LuaValue::operator=(const LuaValue& other)
{
    if (this != &other) {
        // Copy first: other may live inside what this value owns.
        LuaValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LuaValue& LuaValue::operator=(LuaValue&& other) noexcept
{
    if (this != &other) {
        // Detach other before dropping what this value owns: other may live inside it.
        const Field field = other.m_field;
        const LuaValueType type = other.m_type;
        std::string* objectTypename = other.m_objectTypename;
        other.m_type = LuaValueType::Int;
        other.m_field.intValue = 0;
        other.m_objectTypename = nullptr;
        // With v = std::move(element), where element sits in v's own array, this deletes the array
        // and element with it. By then element is a plain 0 and its contents are in the locals.
        reset();
        m_field = field;
        m_type = type;
        m_objectTypename = objectTypename;
    }
    return *this;
}

LuaValue::~LuaValue()
{
    reset();
}

const std::string& LuaValue::getString() const
{
    return m_type == LuaValueType::String && m_field.stringValue ? *m_field.stringValue : kEmptyText;
}

const std::string& LuaValue::getObjectTypename() const
{
    return m_objectTypename ? *m_objectTypename : kEmptyText;
}

void LuaValue::copyFrom(const LuaValue& other)
{
    m_type = other.m_type;
    // For owning kinds this briefly shares other's pointer; the cases below replace it with a copy
    // or, for objects, take another reference. A null pointer stays null.
    m_field = other.m_field;
    switch (m_type) {
    case LuaValueType::String:
        if (other.m_field.stringValue)
            m_field.stringValue = new (std::nothrow) std::string(*other.m_field.stringValue);
        break;
    case LuaValueType::Dict:
        if (other.m_field.dictValue)
            m_field.dictValue = new (std::nothrow) LuaValueDict(*other.m_field.dictValue);
        break;
    case LuaValueType::Array:
        if (other.m_field.arrayValue)
            m_field.arrayValue = new (std::nothrow) LuaValueArray(*other.m_field.arrayValue);
        break;
    case LuaValueType::Object:
        if (m_field.objectValue)
            m_field.objectValue->retain();
        if (other.m_objectTypename)
            m_objectTypename = new (std::nothrow) std::string(*other.m_objectTypename);
        break;
    default:
        break;
    }
}

void LuaValue::reset()
{
    switch (m_type) {
    case LuaValueType::String:
        delete m_field.stringValue;
        break;
    case LuaValueType::Dict:
        delete m_field.dictValue;
        break;
    case LuaValueType::Array:
        delete m_field.arrayValue;
        break;
    case LuaValueType::Object:
        if (m_field.objectValue)
            m_field.objectValue->release();
        break;
    default:
        break;
    }
    delete m_objectTypename;
    m_objectTypename = nullptr;
    // Back to the integer kind, so a second reset finds nothing to free.
    m_type = LuaValueType::Int;
    m_field.intValue = 0;
}

} // namespace gx
