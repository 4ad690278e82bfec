#pragma once
// SdkValue: the SDK's value type (what its JSON replies, property lists and stored settings hold), its text form and
// its JSON and stored forms.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gx {
class Value;
} // namespace gx

namespace sdk {

/** Null, boolean, integer, double, text, bytes, array or dictionary; copied by value (containers share nothing). */
class SdkValue
{
public:
    enum class Kind
    {
        Null,
        Bool,
        Integer,
        Double,
        Text,
        Bytes,
        Array,
        Dictionary,
    };
    using Array = std::vector<SdkValue>;
    using Dictionary = std::map<std::string, SdkValue>;

    /** Containers nested deeper than this are refused by the readers, so no reader or destructor recurses without
     *  bound. */
    static constexpr int kMaxDepth = 128;

    /** Null. */
    SdkValue() = default;
    SdkValue(const SdkValue& other);
    SdkValue(SdkValue&& other) noexcept = default;
    SdkValue& operator=(const SdkValue& other);
    SdkValue& operator=(SdkValue&& other) noexcept = default;
    ~SdkValue();
    static SdkValue boolean(bool value);
    static SdkValue integer(int64_t value);
    static SdkValue number(double value);
    static SdkValue text(std::string value);
    static SdkValue bytes(std::string value);
    static SdkValue array(Array value = Array());
    static SdkValue dictionary(Dictionary value = Dictionary());

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isDictionary() const { return m_kind == Kind::Dictionary; }
    bool isArray() const { return m_kind == Kind::Array; }

    bool boolValue() const { return m_bool; }
    int64_t integerStored() const { return m_integer; }
    double doubleValue() const { return m_double; }
    /** The text of a text, the bytes of a byte block; empty otherwise. */
    const std::string& textValue() const { return m_text; }
    /** The elements of an array, else an empty list. */
    const Array& arrayValue() const;
    /** The entries of a dictionary, else an empty one. */
    const Dictionary& dictionaryValue() const;
    /** Mutable containers; null for other kinds. */
    Array* mutableArray();
    Dictionary* mutableDictionary();

    /** The dictionary's value for the key; null when absent or when this is no dictionary. */
    const SdkValue* find(const std::string& key) const;
    /** Sets a dictionary entry; turns a value of another kind into a dictionary first. */
    void set(const std::string& key, SdkValue value);

    /**
     * The text a value gets where the SDK formats it with "%@": a text as it is, 1000 and 1000.0 as "1000", 4.99 as
     * "4.99" (doubles in their shortest round-trip form), true as "1", null as "<null>"; arrays and dictionaries in
     * the platform's description form.
     */
    std::string textForm() const;
    /** The text form of a value that may be missing: "(null)" for none. */
    static std::string textForm(const SdkValue* value);
    /** The integer reading of the value: numbers cut to integers, booleans 0 or 1, texts by their leading blanks,
     *  sign and digits (saturated), anything else 0. */
    int64_t integerValue() const;

    /** Reads a JSON text whose top level is an object or array (valid UTF-8, nesting within kMaxDepth). Whole
     *  numbers are integers, others doubles. Nothing when the text is not such JSON. */
    static std::optional<SdkValue> fromJson(const std::string& json);
    /** The value as JSON text (indented when pretty); nothing for bytes, or doubles that are not finite. */
    std::optional<std::string> toJson(bool pretty = false) const;

    /** A property-list value of the engine: numbers keep integer or double kind, booleans stay booleans; entries
     *  of no kind (dates, data) are left out. */
    static SdkValue fromValue(const gx::Value& value);

    /** The form the SDK stores values in: versioned JSON that keeps every kind (bytes, integers against doubles,
     *  non-finite doubles). */
    std::string toStoredForm() const;
    /** Reads the stored form back; nothing when the bytes are not one. */
    static std::optional<SdkValue> fromStoredForm(const std::string& bytes);

    bool operator==(const SdkValue& other) const;
    bool operator!=(const SdkValue& other) const { return !(*this == other); }

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    int64_t m_integer = 0;
    double m_double = 0.0;
    std::string m_text;
    // Containers behind a pointer keep the type small; copies are deep.
    std::unique_ptr<Array> m_array;
    std::unique_ptr<Dictionary> m_dictionary;
};

} // namespace sdk
