#pragma once
// gx::Value, the engine's dynamically typed value, its three container kinds and their shared empties.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class Value;

/** Values in insertion order. */
using ValueVector = std::vector<Value>;
/** Values keyed by text. */
using ValueMap = std::unordered_map<std::string, Value>;
/** Values keyed by signed 32-bit integers. */
using ValueMapIntKey = std::unordered_map<int, Value>;

/** Shared read-only empty vector. */
extern const ValueVector& ValueVectorNull;
/** Shared read-only empty map. */
extern const ValueMap& ValueMapNull;
/** Shared read-only empty integer-keyed map. */
extern const ValueMapIntKey& ValueMapIntKeyNull;

/** One of eleven kinds of value; held by value, copied deeply, moved cheaply. */
class Value
{
public:
    /** The kind; the numbers are stored and compared as such. */
    enum class Type : std::int32_t
    {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        UNSIGNED = 3,
        FLOAT = 4,
        DOUBLE = 5,
        BOOLEAN = 6,
        STRING = 7,
        VECTOR = 8,
        MAP = 9,
        INT_KEY_MAP = 10,
    };

    /** Shared read-only Value of kind NONE. */
    static const Value& Null;

    /** A NONE value. */
    constexpr Value() noexcept : m_field(), m_type(Type::NONE) {}
    /** A BYTE value. */
    explicit Value(unsigned char v);
    /** An INTEGER value. */
    explicit Value(int v);
    /** An UNSIGNED value. */
    explicit Value(unsigned int v);
    /** A FLOAT value. */
    explicit Value(float v);
    /** A DOUBLE value. */
    explicit Value(double v);
    /** A BOOLEAN value. */
    explicit Value(bool v);
    /** A STRING value holding a copy of the text; null gives the empty text. */
    explicit Value(const char* v);
    /** A STRING value holding a copy of the text. */
    explicit Value(const std::string& v);
    /** A VECTOR value holding a deep copy. */
    explicit Value(const ValueVector& v);
    /** A MAP value holding a deep copy. */
    explicit Value(const ValueMap& v);
    /** A MAP value that takes over the map's entries, leaving it empty. */
    explicit Value(ValueMap&& v);
    /** An INT_KEY_MAP value holding a deep copy. */
    explicit Value(const ValueMapIntKey& v);

    /** A deep copy. */
    Value(const Value& other);
    /** Takes over the other's payload; the other is left NONE. */
    Value(Value&& other) noexcept;
    ~Value();

    /** Deep copy; a text or container of the same kind is reused. */
    Value& operator=(const Value& other);
    /** Takes over the other's payload; the other is left NONE. Moving a value into its own element is not supported. */
    Value& operator=(Value&& other) noexcept;
    /** Becomes an INTEGER. */
    Value& operator=(int v);
    /** Becomes a FLOAT. */
    Value& operator=(float v);
    /** Becomes a DOUBLE. */
    Value& operator=(double v);
    /** Becomes a BOOLEAN. */
    Value& operator=(bool v);
    /** Becomes a STRING; null gives the empty text. */
    Value& operator=(const char* v);
    /** Becomes a STRING. */
    Value& operator=(const std::string& v);

    /** Same kind and equal payload (containers compared element by element). */
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    /** The kind. */
    Type getType() const { return m_type; }

    /** The held vector; the caller tests the kind first (another kind gets a scratch empty). */
    ValueVector& asValueVector();
    /** The held vector; another kind gets `ValueVectorNull`. */
    const ValueVector& asValueVector() const;
    /** The held map; the caller tests the kind first (another kind gets a scratch empty). */
    ValueMap& asValueMap();
    /** The held map; another kind gets `ValueMapNull`. */
    const ValueMap& asValueMap() const;
    /** The held integer-keyed map; the caller tests the kind first (another kind gets a scratch empty). */
    ValueMapIntKey& asIntKeyMap();
    /** The held integer-keyed map; another kind gets `ValueMapIntKeyNull`. */
    const ValueMapIntKey& asIntKeyMap() const;

    /** As an unsigned 8-bit integer (low 8 bits of the 32-bit reading). */
    unsigned char asByte() const;
    /** As a signed 32-bit integer; floats truncate and saturate, text parses in base 10 and clamps. */
    int asInt() const;
    /** As an unsigned 32-bit integer; negative floats give 0. */
    unsigned int asUnsignedInt() const;
    /** As a float. */
    float asFloat() const;
    /** As a double. */
    double asDouble() const;
    /** As a boolean; text is false only when it is "0" or "false". */
    bool asBool() const;
    /** As text; numbers in the classic "C" locale, whatever the process locale. */
    std::string asString() const;

    /** A multi-line dump for logs: a line break, then the value nested by tabs. */
    std::string getDescription() const;

private:
    // Only the member of the current kind is meaningful; heap kinds own their pointer.
    union Field
    {
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    // Frees the text or container, zeroes the payload and sets NONE.
    void clear() noexcept;
    // Switches to the kind with a fresh empty text or container (NONE if that allocation fails); no-op when the
    // kind is already held.
    void reset(Type type);
    void setScalarKind(Type type);
    Value& assignText(const char* text, std::size_t length);

    Field m_field;
    Type m_type;
};

/** The value under key in map, or Value::Null. */
const Value& valueAt(const ValueMap& map, const std::string& key);

namespace detail {
/** Builds the shared empties once, before any static object of a unit that includes this header is built. */
struct ValueEmptiesInit
{
    ValueEmptiesInit() noexcept;
};
// One per including unit, defined ahead of that unit's own statics, so their initialisers may read the empties
// even when value.cpp's unit has not been initialised yet.
static const ValueEmptiesInit s_valueEmptiesInit;
} // namespace detail

} // namespace gx
