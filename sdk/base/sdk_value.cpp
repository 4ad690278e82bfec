#include "sdk/base/sdk_value.h"

#include "gx/base/base64.h"
#include "gx/base/value.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace sdk {

namespace {

// First line of the stored form; a new layout gets a new number.
constexpr const char kStoredHeader[] = "gx-sdk-value 1\n";
// In the stored form, an object with one of these keys stands for a byte block or a non-finite double; keys of
// real dictionaries that start with "=" get one more "=".
constexpr const char kBytesMarker[] = "=bytes";
constexpr const char kDoubleMarker[] = "=double";

const SdkValue::Array& emptyArray()
{
    static const SdkValue::Array* s_empty = new SdkValue::Array();
    return *s_empty;
}

const SdkValue::Dictionary& emptyDictionary()
{
    static const SdkValue::Dictionary* s_empty = new SdkValue::Dictionary();
    return *s_empty;
}

std::string shortestDouble(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // Whole numbers in the integer range print without a fraction or exponent, as the platform does.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
        return std::string(digits, end);
    }
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

// Texts in a description are quoted unless they are plain words.
std::string describedText(const std::string& text)
{
    bool plain = !text.empty();
    for (const unsigned char c : text) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':'))
            plain = false;
    }
    if (plain)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

void describe(const SdkValue& value, int indent, std::string& out)
{
    const std::string pad(static_cast<size_t>(indent) * 4, ' ');
    switch (value.kind()) {
    case SdkValue::Kind::Array: {
        out += "(\n";
        const SdkValue::Array& items = value.arrayValue();
        for (size_t i = 0; i < items.size(); ++i) {
            out += pad + "    ";
            describe(items[i], indent + 1, out);
            out += i + 1 < items.size() ? ",\n" : "\n";
        }
        out += pad + ")";
        break;
    }
    case SdkValue::Kind::Dictionary:
        out += "{\n";
        for (const auto& entry : value.dictionaryValue()) {
            out += pad + "    " + describedText(entry.first) + " = ";
            describe(entry.second, indent + 1, out);
            out += ";\n";
        }
        out += pad + "}";
        break;
    case SdkValue::Kind::Text:
        out += indent > 0 ? describedText(value.textValue()) : value.textValue();
        break;
    default:
        out += value.textForm();
        break;
    }
}

std::string base64Of(const std::string& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    gx::base64EncodeInternal(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                             &text[0]);
    text.resize(text.size() - 1);
    return text;
}

bool bytesOfBase64(const std::string& text, std::string& out)
{
    out.assign(text.size() / 4 * 3 + 3, '\0');
    uint32_t length = 0;
    if (gx::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                         reinterpret_cast<unsigned char*>(&out[0]), &length) != 0)
        return false;
    out.resize(length);
    return true;
}

// Builds values from rapidjson's events with an explicit stack, so neither parsing nor building recurses.
class Builder
{
public:
    explicit Builder(bool stored) : m_stored(stored) {}

    bool Null() { return add(SdkValue()); }
    bool Bool(bool b) { return add(SdkValue::boolean(b)); }
    bool Int(int i) { return add(SdkValue::integer(i)); }
    bool Uint(unsigned u) { return add(SdkValue::integer(u)); }
    bool Int64(int64_t i) { return add(SdkValue::integer(i)); }
    bool Uint64(uint64_t u)
    {
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return add(SdkValue::number(static_cast<double>(u)));
        return add(SdkValue::integer(static_cast<int64_t>(u)));
    }
    bool Double(double d) { return add(SdkValue::number(d)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return add(SdkValue::text(std::string(text, length)));
    }
    bool StartObject() { return open(SdkValue::dictionary()); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        std::string key(text, length);
        Frame& frame = m_frames.back();
        if (m_stored && !key.empty() && key[0] == '=') {
            if (key.size() > 1 && key[1] == '=')
                key.erase(0, 1);
            else if (key == kBytesMarker || key == kDoubleMarker)
                frame.marked = true;
            else
                return false;
        }
        frame.key = std::move(key);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(SdkValue::array()); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    std::optional<SdkValue> take()
    {
        if (!m_done)
            return std::nullopt;
        return std::move(m_result);
    }

private:
    struct Frame
    {
        SdkValue value;
        std::string key;
        // A marker key of the stored form was read (not an escaped key of a real dictionary).
        bool marked = false;
    };

    bool open(SdkValue container)
    {
        if (m_frames.size() >= static_cast<size_t>(SdkValue::kMaxDepth))
            return false;
        m_frames.push_back(Frame{std::move(container), std::string()});
        return true;
    }

    bool close()
    {
        SdkValue value = std::move(m_frames.back().value);
        const bool marked = m_frames.back().marked;
        m_frames.pop_back();
        if (marked && !unmark(value))
            return false;
        return add(std::move(value));
    }

    // A marker object of the stored form back to its value; false for a malformed one.
    static bool unmark(SdkValue& value)
    {
        if (value.dictionaryValue().size() != 1)
            return false;
        const SdkValue* bytes = value.find(kBytesMarker);
        const SdkValue* number = value.find(kDoubleMarker);
        if (bytes) {
            std::string decoded;
            if (!bytes->isText() || !bytesOfBase64(bytes->textValue(), decoded))
                return false;
            value = SdkValue::bytes(std::move(decoded));
            return true;
        }
        const std::string text = number->textValue();
        if (text == "nan")
            value = SdkValue::number(std::numeric_limits<double>::quiet_NaN());
        else if (text == "inf")
            value = SdkValue::number(std::numeric_limits<double>::infinity());
        else if (text == "-inf")
            value = SdkValue::number(-std::numeric_limits<double>::infinity());
        else
            return false;
        return true;
    }

    bool add(SdkValue value)
    {
        if (m_frames.empty()) {
            // Only a container may stand at the top, as the platform's JSON reader requires.
            if (m_done || (!value.isArray() && !value.isDictionary()))
                return false;
            m_result = std::move(value);
            m_done = true;
            return true;
        }
        Frame& top = m_frames.back();
        if (top.value.isArray())
            top.value.mutableArray()->push_back(std::move(value));
        else
            (*top.value.mutableDictionary())[top.key] = std::move(value);
        return true;
    }

    bool m_stored = false;
    bool m_done = false;
    std::vector<Frame> m_frames;
    SdkValue m_result;
};

std::optional<SdkValue> parse(const char* text, size_t length, bool stored)
{
    Builder builder(stored);
    rapidjson::Reader reader;
    rapidjson::MemoryStream memory(text, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    if (reader.Parse<kFlags>(stream, builder).IsError())
        return std::nullopt;
    return builder.take();
}

template <typename Writer>
bool writeJson(const SdkValue& value, Writer& writer, bool stored)
{
    switch (value.kind()) {
    case SdkValue::Kind::Null:
        return writer.Null();
    case SdkValue::Kind::Bool:
        return writer.Bool(value.boolValue());
    case SdkValue::Kind::Integer:
        return writer.Int64(value.integerStored());
    case SdkValue::Kind::Double:
        if (!std::isfinite(value.doubleValue())) {
            if (!stored)
                return false;
            const std::string text = shortestDouble(value.doubleValue());
            return writer.StartObject() && writer.Key(kDoubleMarker) &&
                   writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size())) && writer.EndObject();
        }
        return writer.Double(value.doubleValue());
    case SdkValue::Kind::Text:
        return writer.String(value.textValue().data(), static_cast<rapidjson::SizeType>(value.textValue().size()));
    case SdkValue::Kind::Bytes: {
        if (!stored)
            return false;
        const std::string text = base64Of(value.textValue());
        return writer.StartObject() && writer.Key(kBytesMarker) &&
               writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size())) && writer.EndObject();
    }
    case SdkValue::Kind::Array:
        if (!writer.StartArray())
            return false;
        for (const SdkValue& item : value.arrayValue()) {
            if (!writeJson(item, writer, stored))
                return false;
        }
        return writer.EndArray();
    case SdkValue::Kind::Dictionary:
        if (!writer.StartObject())
            return false;
        for (const auto& entry : value.dictionaryValue()) {
            const std::string key = stored && !entry.first.empty() && entry.first[0] == '=' ? "=" + entry.first
                                                                                            : entry.first;
            if (!writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size())) ||
                !writeJson(entry.second, writer, stored))
                return false;
        }
        return writer.EndObject();
    }
    return false;
}

SdkValue fromValueAt(const gx::Value& value, int depth)
{
    using Type = gx::Value::Type;
    switch (value.getType()) {
    case Type::BYTE:
    case Type::INTEGER:
        return SdkValue::integer(value.asInt());
    case Type::UNSIGNED:
        return SdkValue::integer(value.asUnsignedInt());
    case Type::FLOAT:
    case Type::DOUBLE:
        return SdkValue::number(value.asDouble());
    case Type::BOOLEAN:
        return SdkValue::boolean(value.asBool());
    case Type::STRING:
        return SdkValue::text(value.asString());
    case Type::VECTOR: {
        SdkValue::Array items;
        if (depth < SdkValue::kMaxDepth) {
            for (const gx::Value& item : value.asValueVector()) {
                if (item.getType() != Type::NONE)
                    items.push_back(fromValueAt(item, depth + 1));
            }
        }
        return SdkValue::array(std::move(items));
    }
    case Type::MAP: {
        SdkValue::Dictionary entries;
        if (depth < SdkValue::kMaxDepth) {
            for (const auto& entry : value.asValueMap()) {
                if (entry.second.getType() != Type::NONE)
                    entries[entry.first] = fromValueAt(entry.second, depth + 1);
            }
        }
        return SdkValue::dictionary(std::move(entries));
    }
    case Type::INT_KEY_MAP: {
        SdkValue::Dictionary entries;
        if (depth < SdkValue::kMaxDepth) {
            for (const auto& entry : value.asIntKeyMap()) {
                if (entry.second.getType() != Type::NONE)
                    entries[std::to_string(entry.first)] = fromValueAt(entry.second, depth + 1);
            }
        }
        return SdkValue::dictionary(std::move(entries));
    }
    case Type::NONE:
        break;
    }
    return SdkValue();
}

} // namespace

SdkValue::SdkValue(const SdkValue& other)
    : m_kind(other.m_kind), m_bool(other.m_bool), m_integer(other.m_integer), m_double(other.m_double),
      m_text(other.m_text), m_array(other.m_array ? std::make_unique<Array>(*other.m_array) : nullptr),
      m_dictionary(other.m_dictionary ? std::make_unique<Dictionary>(*other.m_dictionary) : nullptr)
{
}

SdkValue& SdkValue::operator=(const SdkValue& other)
{
    if (this != &other) {
        SdkValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SdkValue::~SdkValue() = default;

SdkValue SdkValue::boolean(bool value)
{
    SdkValue v;
    v.m_kind = Kind::Bool;
    v.m_bool = value;
    return v;
}

SdkValue SdkValue::integer(int64_t value)
{
    SdkValue v;
    v.m_kind = Kind::Integer;
    v.m_integer = value;
    return v;
}

SdkValue SdkValue::number(double value)
{
    SdkValue v;
    v.m_kind = Kind::Double;
    v.m_double = value;
    return v;
}

SdkValue SdkValue::text(std::string value)
{
    SdkValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(value);
    return v;
}

SdkValue SdkValue::bytes(std::string value)
{
    SdkValue v;
    v.m_kind = Kind::Bytes;
    v.m_text = std::move(value);
    return v;
}

SdkValue SdkValue::array(Array value)
{
    SdkValue v;
    v.m_kind = Kind::Array;
    v.m_array = std::make_unique<Array>(std::move(value));
    return v;
}

SdkValue SdkValue::dictionary(Dictionary value)
{
    SdkValue v;
    v.m_kind = Kind::Dictionary;
    v.m_dictionary = std::make_unique<Dictionary>(std::move(value));
    return v;
}

const SdkValue::Array& SdkValue::arrayValue() const
{
    return m_array ? *m_array : emptyArray();
}

const SdkValue::Dictionary& SdkValue::dictionaryValue() const
{
    return m_dictionary ? *m_dictionary : emptyDictionary();
}

SdkValue::Array* SdkValue::mutableArray()
{
    return m_array.get();
}

SdkValue::Dictionary* SdkValue::mutableDictionary()
{
    return m_dictionary.get();
}

const SdkValue* SdkValue::find(const std::string& key) const
{
    if (!m_dictionary)
        return nullptr;
    const auto it = m_dictionary->find(key);
    return it == m_dictionary->end() ? nullptr : &it->second;
}

void SdkValue::set(const std::string& key, SdkValue value)
{
    if (!m_dictionary)
        *this = dictionary();
    (*m_dictionary)[key] = std::move(value);
}

std::string SdkValue::textForm() const
{
    switch (m_kind) {
    case Kind::Null:
        return "<null>";
    case Kind::Bool:
        return m_bool ? "1" : "0";
    case Kind::Integer:
        return std::to_string(m_integer);
    case Kind::Double:
        return shortestDouble(m_double);
    case Kind::Text:
        return m_text;
    case Kind::Bytes: {
        static const char kHex[] = "0123456789abcdef";
        std::string out = "<";
        for (const unsigned char c : m_text) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        return out + ">";
    }
    case Kind::Array:
    case Kind::Dictionary: {
        std::string out;
        describe(*this, 0, out);
        return out;
    }
    }
    return std::string();
}

std::string SdkValue::textForm(const SdkValue* value)
{
    return value ? value->textForm() : "(null)";
}

int64_t SdkValue::integerValue() const
{
    switch (m_kind) {
    case Kind::Bool:
        return m_bool ? 1 : 0;
    case Kind::Integer:
        return m_integer;
    case Kind::Double:
        if (std::isnan(m_double))
            return 0;
        if (m_double >= 9.2233720368547758e18)
            return LLONG_MAX;
        if (m_double <= -9.2233720368547758e18)
            return LLONG_MIN;
        return static_cast<int64_t>(m_double);
    case Kind::Text: {
        size_t i = 0;
        while (i < m_text.size() && (m_text[i] == ' ' || m_text[i] == '\t' || m_text[i] == '\n' || m_text[i] == '\r'))
            ++i;
        bool negative = false;
        if (i < m_text.size() && (m_text[i] == '-' || m_text[i] == '+'))
            negative = m_text[i++] == '-';
        int64_t value = 0;
        for (; i < m_text.size() && m_text[i] >= '0' && m_text[i] <= '9'; ++i) {
            const int digit = m_text[i] - '0';
            if (value > (LLONG_MAX - digit) / 10)
                return negative ? LLONG_MIN : LLONG_MAX;
            value = value * 10 + digit;
        }
        return negative ? -value : value;
    }
    default:
        return 0;
    }
}

std::optional<SdkValue> SdkValue::fromJson(const std::string& json)
{
    return parse(json.data(), json.size(), false);
}

std::optional<std::string> SdkValue::toJson(bool pretty) const
{
    rapidjson::StringBuffer buffer;
    bool written = false;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 2);
        written = writeJson(*this, writer, false);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        written = writeJson(*this, writer, false);
    }
    if (!written)
        return std::nullopt;
    return std::string(buffer.GetString(), buffer.GetSize());
}

SdkValue SdkValue::fromValue(const gx::Value& value)
{
    return fromValueAt(value, 0);
}

std::string SdkValue::toStoredForm() const
{
    // The stored form always has a container on top, so that any value goes through the same reader.
    SdkValue holder = array({*this});
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writeJson(holder, writer, true);
    return std::string(kStoredHeader) + std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<SdkValue> SdkValue::fromStoredForm(const std::string& bytes)
{
    const size_t header = sizeof(kStoredHeader) - 1;
    if (bytes.compare(0, header, kStoredHeader) != 0)
        return std::nullopt;
    std::optional<SdkValue> holder = parse(bytes.data() + header, bytes.size() - header, true);
    if (!holder || !holder->isArray() || holder->arrayValue().size() != 1)
        return std::nullopt;
    return std::move(holder->mutableArray()->front());
}

bool SdkValue::operator==(const SdkValue& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return m_bool == other.m_bool;
    case Kind::Integer:
        return m_integer == other.m_integer;
    case Kind::Double:
        return m_double == other.m_double || (std::isnan(m_double) && std::isnan(other.m_double));
    case Kind::Text:
    case Kind::Bytes:
        return m_text == other.m_text;
    case Kind::Array:
        return arrayValue() == other.arrayValue();
    case Kind::Dictionary:
        return dictionaryValue() == other.dictionaryValue();
    }
    return false;
}

} // namespace sdk
