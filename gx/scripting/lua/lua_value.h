#pragma once
// gx::LuaValue: a tagged value (number, text, table or engine object) that native code builds for a Lua function.

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace gx {

class LuaValue;
class Ref;

/** Text-keyed table; pushed in key order. */
using LuaValueDict = std::map<std::string, LuaValue>;
/** Array table; pushed at 1, 2, 3, ... in list order. */
using LuaValueArray = std::list<LuaValue>;

/** Kinds of LuaValue. */
enum class LuaValueType : int32_t
{
    Int = 0,
    Float = 1,
    Boolean = 2,
    String = 3,
    Dict = 4,
    Array = 5,
    Object = 6,
};

/**
 * A value owning its text, its table (deep-copied with the value) and one reference on its engine object.
 * LuaStack::pushLuaValue turns it into the matching Lua value. The default value is the integer 0.
 */
class LuaValue
{
public:
    static LuaValue intValue(int value);
    static LuaValue floatValue(float value);
    static LuaValue booleanValue(bool value);
    /** A copy of the text; null gives the empty text. */
    static LuaValue stringValue(const char* value);
    static LuaValue stringValue(const std::string& value);
    /** A deep copy of the dictionary. */
    static LuaValue dictValue(const LuaValueDict& dict);
    /** A deep copy of the array. */
    static LuaValue arrayValue(const LuaValueArray& array);
    /** Retains the object; it is pushed as the Lua class typeName unless its own class is registered. */
    static LuaValue objectValue(Ref* object, const char* typeName);

    LuaValue() = default;
    LuaValue(const LuaValue& other);
    LuaValue(LuaValue&& other) noexcept;
    LuaValue& operator=(const LuaValue& other);
    LuaValue& operator=(LuaValue&& other) noexcept;
    ~LuaValue();

    LuaValueType getType() const { return m_type; }
    int getInt() const { return m_type == LuaValueType::Int ? m_field.intValue : 0; }
    float getFloat() const { return m_type == LuaValueType::Float ? m_field.floatValue : 0.0f; }
    bool getBoolean() const { return m_type == LuaValueType::Boolean && m_field.booleanValue; }
    /** The text; empty unless a string value. */
    const std::string& getString() const;
    /** The table; null unless a dictionary value (or when its copy could not be allocated). */
    const LuaValueDict* getDict() const { return m_type == LuaValueType::Dict ? m_field.dictValue : nullptr; }
    /** The array; null unless an array value (or when its copy could not be allocated). */
    const LuaValueArray* getArray() const { return m_type == LuaValueType::Array ? m_field.arrayValue : nullptr; }
    /** The engine object; null unless an object value. */
    Ref* getObject() const { return m_type == LuaValueType::Object ? m_field.objectValue : nullptr; }
    /** The Lua class name of an object value; empty otherwise. */
    const std::string& getObjectTypename() const;

private:
    // Takes other's kind and a copy of what it owns.
    void copyFrom(const LuaValue& other);
    // Releases what this value owns; it becomes the integer 0.
    void reset();

    union Field
    {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        LuaValueDict* dictValue;
        LuaValueArray* arrayValue;
        Ref* objectValue;
    };

    Field m_field{0};
    LuaValueType m_type = LuaValueType::Int;
    // Owned; set only for object values.
    std::string* m_objectTypename = nullptr;
};

} // namespace gx
