/*
 * Holds one value whose kind can change at run time: the tag m_type says which member of the union
 * m_field is live, with scalars kept in place and strings and containers owned through a pointer.
 * Construction from text or another Value goes through assignment, and assignment goes through
 * helpers that free the old payload before the tag changes, so a heap tag goes with a pointer that
 * is not null. Readers switch on the tag and convert, falling back to zero, false or empty text
 * where a kind has no such reading. Containers hold further Values, so copying, comparing,
 * describing and freeing recurse through the tree. Shared empty objects, built ahead of ordinary
 * static initialisation, serve as results when there is nothing to return.
 */
#include "gx/base/value.h"

#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "gx/base/utils.h"
#include "gx/base/math/saturating_cast.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <locale>
#include <new>
#include <sstream>
#include <utility>

namespace gx {

static_assert(sizeof(int) == 4, "INTEGER and UNSIGNED payloads are 32-bit");

namespace {

// Room for a shared empty container. Constant-initialised, so the names bound to it below are valid before
// any code runs; detail::ValueEmptiesInit builds the container in it. It is never destroyed, so static
// destructors that run late may still read it (an empty container owns no memory).
template <class T>
union EmptyStorage
{
    // Starting on the plain char lets the compiler lay the storage out without running T's
    // constructor, which need not be constexpr.
    constexpr EmptyStorage() noexcept : m_unset(0) {}
    // Must be written out: a union member with a destructor of its own would otherwise delete the
    // union's. The empty body leaves m_value alive.
    ~EmptyStorage() {}
    char m_unset;
    T m_value;
};

// A NONE value is built at compile time; never destroyed, for the same reason.
union NullStorage
{
    // Stays a compile-time initialisation only while Value's default constructor is constexpr.
    constexpr NullStorage() noexcept : m_value() {}
    ~NullStorage() {}
    Value m_value;
};

EmptyStorage<ValueVector> s_vectorEmpty;
EmptyStorage<ValueMap> s_mapEmpty;
EmptyStorage<ValueMapIntKey> s_intKeyMapEmpty;
NullStorage s_null;

// Digits after the decimal point, not significant digits: 1.5 prints as "1.5000000" from a FLOAT
// and with sixteen decimals from a DOUBLE.
constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 16;

bool isContainer(Value::Type type)
{
    // These kinds can have other Values inside them. STRING also owns heap memory but cannot
    // contain a Value, so it needs no overlap check on assignment.
    return type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP;
}

// True when `target` is an element somewhere inside `root`'s containers.
bool holds(const Value& root, const Value& target)
{
    // Compares addresses, not contents, and does not test root itself. The search is depth-first
    // and visits the whole tree when the target is absent, so its cost grows with the size of
    // root.
    switch (root.getType()) {
    case Value::Type::VECTOR:
        for (const Value& element : root.asValueVector()) {
            if (&element == &target || holds(element, target))
                return true;
        }
        return false;
    case Value::Type::MAP:
        for (const auto& entry : root.asValueMap()) {
            if (&entry.second == &target || holds(entry.second, target))
                return true;
        }
        return false;
    case Value::Type::INT_KEY_MAP:
        for (const auto& entry : root.asIntKeyMap()) {
            if (&entry.second == &target || holds(entry.second, target))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// Truncates toward zero, saturating at the limits; NaN and infinities have no integer reading and give 0.
int truncateToInt(double v)
{
    return std::isfinite(v) ? saturatingCast<int>(v) : 0;
}

// Here the lower limit is 0, so -3.5 gives 0, whereas asUnsignedInt wraps a negative INTEGER
// instead.
unsigned int truncateToUnsigned(double v)
{
    return std::isfinite(v) ? saturatingCast<unsigned int>(v) : 0;
}

// Reads like atoi for text in range, but clamps instead of overflowing.
int parseInt(const std::string& text)
{
    // Where long is 64 bits, "3000000000" is read in full and clamped below; where it is 32 bits,
    // strtol has already clamped it. Reading stops at the first character that does not fit, so
    // "12abc" gives 12 and "abc" gives 0.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

template <class Integer>
std::string formatInteger(Integer v)
{
    // A 32-bit number needs at most 11 characters ("-2147483648"), and a vector index of more than
    // 16 digits is beyond what memory can hold, so the error code is not examined. Widen the
    // buffer before formatting larger integers with this.
    char buffer[16];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), v);
    // to_chars writes no terminating NUL; the end of the text is result.ptr.
    return std::string(buffer, result.ptr);
}

// The classic locale is imbued so the process locale cannot change the decimal point or add grouping.
std::string formatFixed(double v, int digits)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << v;
    return out.str();
}

// Declared ahead because describeEntry and describe call each other, one level deeper each time.
void describe(const Value& value, int depth, std::string& out);

void openBlock(int depth, char bracket, std::string& out)
{
    // A nested block starts on the line after its key.
    if (depth >= 1)
        out += '\n';
    // At depth 0 no line break is added first, since getDescription has already written one.
    out += getTabs(depth);
    out += bracket;
    out += '\n';
}

void closeBlock(int depth, char bracket, std::string& out)
{
    out += getTabs(depth);
    out += bracket;
    out += '\n';
}

void describeEntry(const std::string& key, const Value& value, int depth, std::string& out)
{
    // The line is left open after the colon: a scalar finishes it, while a container, described at
    // depth 1 or more, breaks it in openBlock.
    out += getTabs(depth + 1);
    out += key;
    out += ": ";
    describe(value, depth + 1, out);
}

void describe(const Value& value, int depth, std::string& out)
{
    // A vector of 7 and true at depth 0 gives the lines "[", "0: 7", "1: true" and "]", the middle
    // two indented by getTabs(1). Vector elements use their index as key, so the three container
    // kinds share describeEntry.
    switch (value.getType()) {
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
    case Value::Type::STRING:
        out += value.asString();
        out += '\n';
        break;
    case Value::Type::VECTOR: {
        openBlock(depth, '[', out);
        std::size_t index = 0;
        for (const Value& element : value.asValueVector())
            describeEntry(formatInteger(index++), element, depth, out);
        closeBlock(depth, ']', out);
        break;
    }
    case Value::Type::MAP:
        openBlock(depth, '{', out);
        for (const auto& entry : value.asValueMap())
            describeEntry(entry.first, entry.second, depth, out);
        closeBlock(depth, '}', out);
        break;
    case Value::Type::INT_KEY_MAP:
        openBlock(depth, '{', out);
        for (const auto& entry : value.asIntKeyMap())
            describeEntry(formatInteger(entry.first), entry.second, depth, out);
        closeBlock(depth, '}', out);
        break;
    }
}

} // namespace

// Binding needs just an address, so these three names are valid early, but the containers behind
// them may be read only after a ValueEmptiesInit has been constructed. Value::Null needs no such
// step.
const ValueVector& ValueVectorNull = s_vectorEmpty.m_value;
const ValueMap& ValueMapNull = s_mapEmpty.m_value;
const ValueMapIntKey& ValueMapIntKeyNull = s_intKeyMapEmpty.m_value;
const Value& Value::Null = s_null.m_value;

detail::ValueEmptiesInit::ValueEmptiesInit() noexcept
{
    // Runs once, whichever unit's initialiser gets here first.
    static const bool s_built = [] {
        // Placement new turns m_value into the live member of each union. It must not happen
        // twice: a second run would overwrite containers that callers may already refer to, which
        // the function-local static prevents.
        new (&s_vectorEmpty.m_value) ValueVector();
        new (&s_mapEmpty.m_value) ValueMap();
        new (&s_intKeyMapEmpty.m_value) ValueMapIntKey();
        return true;
    }();
    (void)s_built;
}

// Heap payloads are allocated without throwing; when that fails the Value stays NONE rather than claiming a
// heap kind with no pointer.

Value::Value(unsigned char v) : m_field(), m_type(Type::BYTE)
{
    // The member written must match the tag set above, because every later read picks the union
    // member by m_type alone.
    m_field.byteVal = v;
}

Value::Value(int v) : m_field(), m_type(Type::INTEGER)
{
    m_field.intVal = v;
}

Value::Value(unsigned int v) : m_field(), m_type(Type::UNSIGNED)
{
    m_field.unsignedVal = v;
}

Value::Value(float v) : m_field(), m_type(Type::FLOAT)
{
    m_field.floatVal = v;
}

Value::Value(double v) : m_field(), m_type(Type::DOUBLE)
{
    m_field.doubleVal = v;
}

Value::Value(bool v) : m_field(), m_type(Type::BOOLEAN)
{
    m_field.boolVal = v;
}

// Delegating to Value() gives the assignment a valid NONE to replace; it reads m_type and may call
// clear(), so it cannot work on raw members.
Value::Value(const char* v) : Value()
{
    *this = v;
}

Value::Value(const std::string& v) : Value()
{
    *this = v;
}

Value::Value(const ValueVector& v) : Value()
{
    // The pointer is stored first and the tag set only when it is not null, so a failed allocation
    // leaves a NONE that clear() has nothing to free for.
    m_field.vectorVal = new (std::nothrow) ValueVector(v);
    if (m_field.vectorVal)
        m_type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value()
{
    m_field.mapVal = new (std::nothrow) ValueMap(v);
    if (m_field.mapVal)
        m_type = Type::MAP;
}

Value::Value(ValueMap&& v) : Value()
{
    // If the allocation returns null, the move does not take place and v keeps its entries.
    m_field.mapVal = new (std::nothrow) ValueMap(std::move(v));
    if (m_field.mapVal) {
        m_type = Type::MAP;
        // A moved-from map is only "valid"; the caller is promised an empty one.
        v.clear();
    }
}

Value::Value(const ValueMapIntKey& v) : Value()
{
    m_field.intKeyMapVal = new (std::nothrow) ValueMapIntKey(v);
    if (m_field.intKeyMapVal)
        m_type = Type::INT_KEY_MAP;
}

Value::Value(const Value& other) : Value()
{
    *this = other;
}

Value::Value(Value&& other) noexcept : Value()
{
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;

    // One may live inside the other (v = v.asValueMap()["sub"], or v.asValueVector()[0] = v); copying in
    // place would free or overwrite the source mid-copy, so copy it out first.
    if ((isContainer(m_type) && holds(*this, other)) || (isContainer(other.m_type) && holds(other, *this))) {
        // The copy is a separate local that neither side contains, so the second assignment passes
        // the overlap check and the recursion stops there.
        const Value copy(other);
        return *this = copy;
    }

    // When the kinds already match, the present string or container is kept and assigned into
    // below, rather than freed and allocated again.
    reset(other.m_type);
    if (m_type != other.m_type)
        return *this; // allocation failed: left NONE

    switch (m_type) {
    case Type::STRING:
        *m_field.strVal = *other.m_field.strVal;
        break;
    case Type::VECTOR:
        *m_field.vectorVal = *other.m_field.vectorVal;
        break;
    case Type::MAP:
        *m_field.mapVal = *other.m_field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        *m_field.intKeyMapVal = *other.m_field.intKeyMapVal;
        break;
    // Scalars and NONE own nothing, so copying the union whole is enough. A heap kind must never
    // reach this branch, or two Values would delete the same pointer.
    default:
        m_field = other.m_field;
        break;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;

    // Detach the payload before clear(): `other` may live inside this value.
    const Field field = other.m_field;
    const Type type = other.m_type;
    // If other sits in a container of this value, clear() below runs its destructor. It has to be
    // NONE by then, or that destructor would delete the payload just taken.
    other.m_field = Field();
    other.m_type = Type::NONE;

    clear();
    m_field = field;
    m_type = type;
    return *this;
}

Value& Value::operator=(int v)
{
    setScalarKind(Type::INTEGER);
    m_field.intVal = v;
    return *this;
}

Value& Value::operator=(float v)
{
    setScalarKind(Type::FLOAT);
    m_field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v)
{
    setScalarKind(Type::DOUBLE);
    m_field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v)
{
    setScalarKind(Type::BOOLEAN);
    m_field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v)
{
    // Null yields a STRING of length zero, not NONE. Other text ends at its first NUL.
    return v ? assignText(v, std::strlen(v)) : assignText("", 0);
}

Value& Value::operator=(const std::string& v)
{
    // The size is passed along, so NUL characters inside the string are kept.
    return assignText(v.data(), v.size());
}

bool Value::operator==(const Value& other) const
{
    // No conversion takes place: an INTEGER 1 differs from an UNSIGNED 1 and from a DOUBLE 1.0.
    // Containers compare element by element with this same operator, so the rule holds at every
    // depth.
    if (m_type != other.m_type)
        return false;

    switch (m_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return m_field.byteVal == other.m_field.byteVal;
    case Type::INTEGER:
        return m_field.intVal == other.m_field.intVal;
    case Type::UNSIGNED:
        return m_field.unsignedVal == other.m_field.unsignedVal;
    case Type::FLOAT:
        // Exact floating-point comparison: a NaN is unequal even to itself, and so is a container
        // holding one.
        return m_field.floatVal == other.m_field.floatVal;
    case Type::DOUBLE:
        return m_field.doubleVal == other.m_field.doubleVal;
    case Type::BOOLEAN:
        return m_field.boolVal == other.m_field.boolVal;
    case Type::STRING:
        return *m_field.strVal == *other.m_field.strVal;
    case Type::VECTOR:
        return *m_field.vectorVal == *other.m_field.vectorVal;
    case Type::MAP:
        return *m_field.mapVal == *other.m_field.mapVal;
    case Type::INT_KEY_MAP:
        return *m_field.intKeyMapVal == *other.m_field.intKeyMapVal;
    }
    return false;
}

namespace {

// A container accessor asked of another type asserts and hands out an empty scratch container, so callers that
// write into it corrupt nothing.
template <typename C>
C& scratchContainer(const char* message)
{
    GX_ASSERT(false, message);
    // One per container type and thread. Each wrong-kind access on the thread returns the same
    // object and empties it, so what was written through an earlier reference is gone after the
    // next such call.
    thread_local C s_scratch;
    s_scratch.clear();
    return s_scratch;
}

} // namespace

ValueVector& Value::asValueVector()
{
    // A NONE value does not become a vector here; assign one first. The shared ValueVectorNull
    // cannot be returned from this overload, as a write through it would show up for every other
    // reader.
    return m_type == Type::VECTOR ? *m_field.vectorVal
                                  : scratchContainer<ValueVector>("Value::asValueVector: the value is not a vector");
}

const ValueVector& Value::asValueVector() const
{
    GX_ASSERT(m_type == Type::VECTOR, "Value::asValueVector: the value is not a vector");
    // The result is read-only, so the shared empty vector can serve every caller.
    return m_type == Type::VECTOR ? *m_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap()
{
    return m_type == Type::MAP ? *m_field.mapVal
                               : scratchContainer<ValueMap>("Value::asValueMap: the value is not a map");
}

const ValueMap& Value::asValueMap() const
{
    GX_ASSERT(m_type == Type::MAP, "Value::asValueMap: the value is not a map");
    return m_type == Type::MAP ? *m_field.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    return m_type == Type::INT_KEY_MAP
               ? *m_field.intKeyMapVal
               : scratchContainer<ValueMapIntKey>("Value::asIntKeyMap: the value is not an integer-keyed map");
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    GX_ASSERT(m_type == Type::INT_KEY_MAP, "Value::asIntKeyMap: the value is not an integer-keyed map");
    return m_type == Type::INT_KEY_MAP ? *m_field.intKeyMapVal : ValueMapIntKeyNull;
}

unsigned char Value::asByte() const
{
    switch (m_type) {
    case Type::BYTE:
        return m_field.byteVal;
    case Type::INTEGER:
    case Type::UNSIGNED:
    case Type::FLOAT:
    case Type::DOUBLE:
    case Type::STRING:
        // Goes through asInt and keeps the low eight bits: 300 gives 44 and -1 gives 255.
        return static_cast<unsigned char>(asInt());
    case Type::BOOLEAN:
        return m_field.boolVal ? 1 : 0;
    default:
        return 0;
    }
}

int Value::asInt() const
{
    switch (m_type) {
    case Type::BYTE:
        return m_field.byteVal;
    case Type::INTEGER:
        return m_field.intVal;
    case Type::UNSIGNED:
        // Keeps the bits rather than clamping: 4294967295 reads as -1. asUnsignedInt does the
        // reverse for INTEGER, so a number survives the trip both ways, while FLOAT and DOUBLE
        // saturate.
        return static_cast<int>(m_field.unsignedVal);
    case Type::FLOAT:
        return truncateToInt(m_field.floatVal);
    case Type::DOUBLE:
        return truncateToInt(m_field.doubleVal);
    case Type::BOOLEAN:
        return m_field.boolVal ? 1 : 0;
    case Type::STRING:
        return parseInt(*m_field.strVal);
    default:
        return 0;
    }
}

unsigned int Value::asUnsignedInt() const
{
    switch (m_type) {
    case Type::BYTE:
        return m_field.byteVal;
    case Type::INTEGER:
        return static_cast<unsigned int>(m_field.intVal);
    case Type::UNSIGNED:
        return m_field.unsignedVal;
    case Type::FLOAT:
        return truncateToUnsigned(m_field.floatVal);
    case Type::DOUBLE:
        return truncateToUnsigned(m_field.doubleVal);
    case Type::BOOLEAN:
        return m_field.boolVal ? 1u : 0u;
    case Type::STRING:
        return static_cast<unsigned int>(std::strtoul(m_field.strVal->c_str(), nullptr, 10));
    default:
        return 0;
    }
}

float Value::asFloat() const
{
    switch (m_type) {
    case Type::FLOAT:
        return m_field.floatVal;
    case Type::DOUBLE:
        return static_cast<float>(m_field.doubleVal);
    case Type::STRING:
        // The text is parsed as a double and then narrowed, with the same limits on digits as in
        // asDouble.
        return static_cast<float>(utils::atof(m_field.strVal->c_str()));
    default:
        // Integers round to the nearest float from their exact double value.
        return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const
{
    switch (m_type) {
    case Type::BYTE:
        return m_field.byteVal;
    case Type::INTEGER:
        return m_field.intVal;
    case Type::UNSIGNED:
        // A double represents every 32-bit integer exactly, which asFloat relies on when it goes
        // through this method.
        return m_field.unsignedVal;
    case Type::FLOAT:
        return m_field.floatVal;
    case Type::DOUBLE:
        return m_field.doubleVal;
    case Type::BOOLEAN:
        return m_field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        // utils::atof keeps seven digits after the point, so "0.123456789" reads as 0.1234567. A
        // DOUBLE written by asString with sixteen decimals therefore loses digits when its text is
        // read back.
        return utils::atof(m_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (m_type) {
    case Type::BYTE:
        return m_field.byteVal != 0;
    case Type::INTEGER:
        return m_field.intVal != 0;
    case Type::UNSIGNED:
        return m_field.unsignedVal != 0;
    case Type::FLOAT:
        return m_field.floatVal != 0.0f;
    case Type::DOUBLE:
        return m_field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return m_field.boolVal;
    case Type::STRING:
        // Only these two exact spellings are false. The match is case-sensitive and not numeric,
        // so "False", "0.0" and text of length zero read as true.
        return *m_field.strVal != "0" && *m_field.strVal != "false";
    default:
        return false;
    }
}

std::string Value::asString() const
{
    switch (m_type) {
    case Type::STRING:
        return *m_field.strVal;
    case Type::BYTE:
        // The byte is a character code, not a number to print.
        return std::string(1, static_cast<char>(m_field.byteVal));
    case Type::INTEGER:
        return formatInteger(m_field.intVal);
    case Type::UNSIGNED:
        return formatInteger(m_field.unsignedVal);
    case Type::FLOAT:
        return formatFixed(m_field.floatVal, kFloatDigits);
    case Type::DOUBLE:
        return formatFixed(m_field.doubleVal, kDoubleDigits);
    case Type::BOOLEAN:
        return m_field.boolVal ? "true" : "false";
    // NONE and the containers have no text here; getDescription is the call that prints a
    // container's contents.
    default:
        return std::string();
    }
}

std::string Value::getDescription() const
{
    std::string out = "\n";
    // An INTEGER 5 comes out as a line break, "5" and another line break.
    describe(*this, 0, out);
    return out;
}

void Value::clear() noexcept
{
    // Deleting a container destroys its elements, whose destructors call clear() in turn, so the
    // whole tree below goes.
    switch (m_type) {
    case Type::STRING:
        delete m_field.strVal;
        break;
    case Type::VECTOR:
        delete m_field.vectorVal;
        break;
    case Type::MAP:
        delete m_field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete m_field.intKeyMapVal;
        break;
    default:
        break;
    }
    // Leaves no stale pointer behind, so a second clear(), such as the destructor's, frees
    // nothing.
    m_field = Field();
    m_type = Type::NONE;
}

void Value::reset(Type type)
{
    // An unchanged kind keeps its contents, so this does not empty the value; callers overwrite
    // the payload afterwards.
    if (m_type == type)
        return;

    clear();
    switch (type) {
    case Type::STRING:
        m_field.strVal = new (std::nothrow) std::string();
        if (!m_field.strVal)
            return;
        break;
    case Type::VECTOR:
        m_field.vectorVal = new (std::nothrow) ValueVector();
        if (!m_field.vectorVal)
            return;
        break;
    case Type::MAP:
        m_field.mapVal = new (std::nothrow) ValueMap();
        if (!m_field.mapVal)
            return;
        break;
    case Type::INT_KEY_MAP:
        m_field.intKeyMapVal = new (std::nothrow) ValueMapIntKey();
        if (!m_field.intKeyMapVal)
            return;
        break;
    default:
        break;
    }
    // Set last, so that each early return above leaves the value NONE.
    m_type = type;
}

void Value::setScalarKind(Type type)
{
    // Any heap payload has to be freed before the caller writes its scalar, since both share the
    // union and the pointer would be lost. Pass scalar kinds only: a heap kind would be tagged
    // here without a payload.
    if (m_type != type) {
        clear();
        m_type = type;
    }
}

Value& Value::assignText(const char* text, std::size_t length)
{
    if (m_type == Type::STRING) {
        // std::string::assign accepts text that points into the string itself, so assigning a
        // value part of its own text works.
        m_field.strVal->assign(text, length);
        return *this;
    }
    // Built before clear(): the text may belong to a container this value is about to free.
    std::string* copy = new (std::nothrow) std::string(text, length);
    clear();
    // When the allocation fails, the old payload is already gone and the value stays NONE.
    if (copy) {
        m_field.strVal = copy;
        m_type = Type::STRING;
    }
    return *this;
}

const Value& valueAt(const ValueMap& map, const std::string& key)
{
    // Uses find, so a missing key is not inserted. The reference points into the map or to
    // Value::Null: it lasts no longer than the entry does, and a stored NONE looks the same as a
    // missing key unless addresses are compared.
    const auto found = map.find(key);
    return found == map.end() ? Value::Null : found->second;
}

} // namespace gx
