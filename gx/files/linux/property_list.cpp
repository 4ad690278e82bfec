#include "gx/files/linux/property_list.h"

#include "gx/base/string_utils.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <utility>
#include <vector>

namespace gx::platform {
namespace {

// Deepest nesting the readers follow (the root is level 1); it bounds their recursion.
constexpr int kMaxDepth = 512;
// The XML parser refuses elements nested one short of its depth limit, and <plist> holds the root, so values
// may nest three levels less; the writer keeps to that, so whatever it writes reads back.
constexpr int kMaxXmlDepth = TINYXML2_MAX_ELEMENT_DEPTH - 3;

// Value copies a vector it is given; moving the items in keeps deep nesting linear instead of quadratic.
Value vectorValue(ValueVector&& items)
{
    Value value{ValueVector()};
    value.asValueVector().swap(items);
    return value;
}

// The readers hand over code points without surrogates, so the conversion cannot fail on them.
bool textValue(const std::u32string& codePoints, Value& out)
{
    std::string text;
    if (!StringUtils::UTF32ToUTF8(codePoints, text))
        return false;
    out = Value(text);
    return true;
}

// ---- Binary reader
//
// "bplist00" layout, every number big-endian:
//   [0, 8)                    "bplist00"
//   [8, offsetTableOffset)    objects: a marker byte (high nibble the type, low nibble a size, or 0xF when an
//                             integer object holding the size follows) and the payload
//   [offsetTableOffset, ...)  objectCount offsets of offsetSize bytes, indexed by object reference
//   last 32 bytes             6 unused, offsetSize, refSize, objectCount (8), topObject (8), offsetTableOffset (8)
// Containers hold refSize-byte references; a dict lists all its key references, then all its value references.
//
// Hostile input: any defect in what the reader must walk fails the whole parse (header, trailer, an offset or
// reference out of range, a payload running past the object area, a marker the format does not define, a dict
// key that is not a string, a reference cycle, nesting past kMaxDepth, expansion past the decode budget).
// Well-formed objects that have no value kind (null, fill, date, data, UID, sets) become NONE.

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// Shared references let a small file expand without end (an array holding the same array twice, nested), so
// decoding is charged per value and per text byte against a budget that honest files never reach.
constexpr uint64_t kBudgetBase = 16u << 20;
constexpr uint64_t kBudgetPerInputByte = 32;
constexpr uint64_t kValueCost = 32;

class BinaryReader
{
public:
    BinaryReader(const unsigned char* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool read(Value& outRoot)
    {
        if (m_size < kHeaderSize + 2 + kTrailerSize || std::memcmp(m_bytes, "bplist00", kHeaderSize) != 0)
            return false;
        const size_t trailer = m_size - kTrailerSize;
        m_offsetSize = m_bytes[trailer + 6];
        m_refSize = m_bytes[trailer + 7];
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        const uint64_t objectCount = readUInt(trailer + 8, 8);
        const uint64_t topObject = readUInt(trailer + 16, 8);
        const uint64_t tableOffset = readUInt(trailer + 24, 8);
        if (tableOffset <= kHeaderSize || tableOffset > trailer)
            return false;
        if (objectCount == 0 || objectCount > (trailer - tableOffset) / m_offsetSize || topObject >= objectCount)
            return false;
        m_objectCount = objectCount;
        m_objectsEnd = static_cast<size_t>(tableOffset);
        m_open.assign(static_cast<size_t>(objectCount), false);
        m_budget = kBudgetBase + kBudgetPerInputByte * m_size;

        Value root;
        if (!readObject(topObject, 1, root))
            return false;
        outRoot = std::move(root);
        return true;
    }

private:
    uint64_t readUInt(size_t pos, size_t width) const
    {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v = (v << 8) | m_bytes[pos + i];
        return v;
    }

    bool charge(uint64_t cost)
    {
        if (cost > m_budget)
            return false;
        m_budget -= cost;
        return true;
    }

    // The element count of a marker; advances pos past an extended count.
    bool readCount(unsigned char marker, size_t& pos, uint64_t& outCount) const
    {
        if ((marker & 0x0F) != 0x0F) {
            outCount = marker & 0x0F;
            return true;
        }
        if (pos >= m_objectsEnd)
            return false;
        const unsigned char intMarker = m_bytes[pos++];
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
            return false;
        const size_t width = size_t(1) << (intMarker & 0x0F);
        if (width > m_objectsEnd - pos)
            return false;
        outCount = readUInt(pos, width);
        pos += width;
        return true;
    }

    bool readObject(uint64_t ref, int depth, Value& out)
    {
        if (depth > kMaxDepth || ref >= m_objectCount || !charge(kValueCost))
            return false;
        const uint64_t offset = readUInt(m_objectsEnd + static_cast<size_t>(ref) * m_offsetSize, m_offsetSize);
        if (offset < kHeaderSize || offset >= m_objectsEnd)
            return false;
        size_t pos = static_cast<size_t>(offset);
        const unsigned char marker = m_bytes[pos++];
        const size_t left = m_objectsEnd - pos;
        uint64_t count = 0;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                out = Value(marker == 0x09);
                return true;
            }
            // Null and fill.
            out = Value();
            return marker == 0x00 || marker == 0x0F;
        case 0x1: {
            // Widths 1, 2, 4, 8 and 16 bytes; the 32-bit value is the last four bytes (or all of a shorter one).
            if ((marker & 0x0F) > 4)
                return false;
            const size_t width = size_t(1) << (marker & 0x0F);
            if (width > left)
                return false;
            const size_t low = std::min<size_t>(width, 4);
            out = Value(static_cast<int>(static_cast<uint32_t>(readUInt(pos + width - low, low))));
            return true;
        }
        case 0x2:
            if (marker == 0x22 && left >= 4) {
                const uint32_t bits = static_cast<uint32_t>(readUInt(pos, 4));
                float f;
                std::memcpy(&f, &bits, sizeof f);
                out = Value(f);
                return true;
            }
            if (marker == 0x23 && left >= 8) {
                const uint64_t bits = readUInt(pos, 8);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                out = Value(d);
                return true;
            }
            return false;
        case 0x3:
            out = Value();
            return marker == 0x33 && left >= 8;
        case 0x4:
            out = Value();
            return readCount(marker, pos, count) && count <= m_objectsEnd - pos;
        case 0x5:
            return readCount(marker, pos, count) && count <= m_objectsEnd - pos && charge(2 * count) &&
                   readAscii(pos, static_cast<size_t>(count), out);
        case 0x6:
            return readCount(marker, pos, count) && count <= (m_objectsEnd - pos) / 2 && charge(3 * count) &&
                   readUtf16(pos, static_cast<size_t>(count), out);
        case 0x8:
            out = Value();
            return (marker & 0x0F) + 1u <= left;
        case 0xA:
            return readCount(marker, pos, count) && count <= (m_objectsEnd - pos) / m_refSize &&
                   readArray(ref, pos, static_cast<size_t>(count), depth, out);
        case 0xB:
        case 0xC:
            // Ordered and unordered sets: checked for size, not read.
            out = Value();
            return readCount(marker, pos, count) && count <= (m_objectsEnd - pos) / m_refSize;
        case 0xD:
            return readCount(marker, pos, count) && count <= (m_objectsEnd - pos) / m_refSize / 2 &&
                   readDict(ref, pos, static_cast<size_t>(count), depth, out);
        default:
            return false;
        }
    }

    // Bytes above 0x7F are taken as Latin-1 so that the text is always UTF-8.
    bool readAscii(size_t pos, size_t count, Value& out) const
    {
        return textValue(std::u32string(m_bytes + pos, m_bytes + pos + count), out);
    }

    // Unpaired surrogates become U+FFFD.
    bool readUtf16(size_t pos, size_t count, Value& out) const
    {
        std::u32string codePoints;
        codePoints.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            auto unit = static_cast<char32_t>(readUInt(pos + 2 * i, 2));
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
                const auto next = static_cast<char32_t>(readUInt(pos + 2 * (i + 1), 2));
                if (next >= 0xDC00 && next < 0xE000) {
                    codePoints.push_back(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    ++i;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit < 0xE000)
                unit = 0xFFFD;
            codePoints.push_back(unit);
        }
        return textValue(codePoints, out);
    }

    uint64_t refAt(size_t pos, size_t index) const { return readUInt(pos + index * m_refSize, m_refSize); }

    bool readArray(uint64_t ref, size_t pos, size_t count, int depth, Value& out)
    {
        if (m_open[ref])
            return false;
        m_open[ref] = true;
        ValueVector items;
        items.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            Value item;
            if (!readObject(refAt(pos, i), depth + 1, item))
                return false;
            items.push_back(std::move(item));
        }
        m_open[ref] = false;
        out = vectorValue(std::move(items));
        return true;
    }

    // A key repeated in one dict keeps its last value.
    bool readDict(uint64_t ref, size_t pos, size_t count, int depth, Value& out)
    {
        if (m_open[ref])
            return false;
        m_open[ref] = true;
        ValueMap entries;
        for (size_t i = 0; i < count; ++i) {
            Value key;
            Value value;
            if (!readObject(refAt(pos, i), depth + 1, key) || key.getType() != Value::Type::STRING ||
                !readObject(refAt(pos, count + i), depth + 1, value))
                return false;
            entries[key.asString()] = std::move(value);
        }
        m_open[ref] = false;
        out = Value(std::move(entries));
        return true;
    }

    const unsigned char* m_bytes;
    size_t m_size;
    size_t m_offsetSize = 0;
    size_t m_refSize = 0;
    uint64_t m_objectCount = 0;
    // Where the object area ends and the offset table begins.
    size_t m_objectsEnd = 0;
    // Containers being read, to refuse cycles; a failed parse leaves marks behind, but the reader is then discarded.
    std::vector<bool> m_open;
    uint64_t m_budget = 0;
};

// ---- XML reader

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isXmlSpace(text[begin]))
        ++begin;
    while (end > begin && isXmlSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// All text of an element (CDATA included, comments skipped); false when it holds an element.
bool elementText(const tinyxml2::XMLElement* element, std::string& outText)
{
    outText.clear();
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (node->ToElement())
            return false;
        if (node->ToText())
            outText += node->Value();
    }
    return true;
}

// Decimal or 0x-hexadecimal, optionally signed, up to 64 bits; the 32-bit value wraps.
bool parseXmlInteger(const std::string& raw, int& outValue)
{
    const std::string text = trimmed(raw);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return false;
    uint64_t magnitude = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, magnitude, base);
    if (result.ec != std::errc() || result.ptr != last || (negative && magnitude > (uint64_t(1) << 63)))
        return false;
    const uint64_t value = negative ? uint64_t(0) - magnitude : magnitude;
    outValue = static_cast<int>(static_cast<uint32_t>(value));
    return true;
}

// strtod in the classic "C" locale, so a process locale with a decimal comma changes nothing.
bool parseXmlReal(const std::string& raw, double& outValue)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string text = trimmed(raw);
    if (text.empty() || !cLocale)
        return false;
    char* end = nullptr;
    outValue = strtod_l(text.c_str(), &end, cLocale);
    return end == text.c_str() + text.size();
}

bool readXmlObject(const tinyxml2::XMLElement* element, int depth, Value& out)
{
    if (depth > kMaxDepth)
        return false;
    const char* name = element->Name();
    std::string text;
    if (std::strcmp(name, "dict") == 0) {
        ValueMap entries;
        const tinyxml2::XMLElement* key = element->FirstChildElement();
        while (key) {
            const tinyxml2::XMLElement* valueElement = key->NextSiblingElement();
            Value value;
            if (std::strcmp(key->Name(), "key") != 0 || !elementText(key, text) || !valueElement ||
                !readXmlObject(valueElement, depth + 1, value))
                return false;
            entries[text] = std::move(value);
            key = valueElement->NextSiblingElement();
        }
        out = Value(std::move(entries));
        return true;
    }
    if (std::strcmp(name, "array") == 0) {
        ValueVector items;
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            Value item;
            if (!readXmlObject(child, depth + 1, item))
                return false;
            items.push_back(std::move(item));
        }
        out = vectorValue(std::move(items));
        return true;
    }
    if (std::strcmp(name, "string") == 0) {
        if (!elementText(element, text))
            return false;
        out = Value(text);
        return true;
    }
    if (std::strcmp(name, "integer") == 0) {
        int value = 0;
        if (!elementText(element, text) || !parseXmlInteger(text, value))
            return false;
        out = Value(value);
        return true;
    }
    if (std::strcmp(name, "real") == 0) {
        double value = 0.0;
        if (!elementText(element, text) || !parseXmlReal(text, value))
            return false;
        out = Value(value);
        return true;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out = Value(name[0] == 't');
        return true;
    }
    if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
        out = Value();
        return true;
    }
    return false;
}

// The root is <plist> holding one object, or a bare object element.
bool parseXml(const unsigned char* bytes, size_t size, Value& outRoot)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(bytes), size) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* object = document.RootElement();
    if (!object)
        return false;
    if (std::strcmp(object->Name(), "plist") == 0) {
        object = object->FirstChildElement();
        if (!object || object->NextSiblingElement())
            return false;
    }
    Value root;
    if (!readXmlObject(object, 1, root))
        return false;
    outRoot = std::move(root);
    return true;
}

// ---- XML writer

// False for text holding a NUL, which XML cannot carry (the parser would cut the text there).
bool appendEscaped(std::string& out, const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return false;
    // The parser drops text that is only blanks (by its own test, which counts VT and FF too), and folds a raw CR
    // into LF, so those go as character references.
    const bool allBlank =
        std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '\r' || (allBlank && !text.empty()))
            out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        else
            out += c;
    }
    return true;
}

template <typename T>
void appendNumber(std::string& out, T value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Shortest text that reads back to the same double; to_chars ignores the process locale.
void appendReal(std::string& out, double value)
{
    if (std::isnan(value))
        out += "nan";
    else if (std::isinf(value))
        out += value > 0 ? "+infinity" : "-infinity";
    else
        appendNumber(out, value);
}

bool writeXmlObject(std::string& out, const Value& value, int depth)
{
    if (depth > kMaxXmlDepth)
        return false;
    const std::string indent(static_cast<size_t>(depth - 1), '\t');
    out += indent;
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        out += "<integer>";
        appendNumber(out, value.asInt());
        out += "</integer>\n";
        return true;
    case Value::Type::UNSIGNED:
        out += "<integer>";
        appendNumber(out, value.asUnsignedInt());
        out += "</integer>\n";
        return true;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        // A float is written as its exact double value, which reads back to the same float.
        out += "<real>";
        appendReal(out, value.getType() == Value::Type::FLOAT ? double(value.asFloat()) : value.asDouble());
        out += "</real>\n";
        return true;
    case Value::Type::BOOLEAN:
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        return true;
    case Value::Type::STRING:
        out += "<string>";
        if (!appendEscaped(out, value.asString()))
            return false;
        out += "</string>\n";
        return true;
    case Value::Type::VECTOR: {
        const ValueVector& items = value.asValueVector();
        if (items.empty()) {
            out += "<array/>\n";
            return true;
        }
        out += "<array>\n";
        for (const Value& item : items) {
            if (!writeXmlObject(out, item, depth + 1))
                return false;
        }
        out += indent + "</array>\n";
        return true;
    }
    case Value::Type::MAP: {
        const ValueMap& entries = value.asValueMap();
        if (entries.empty()) {
            out += "<dict/>\n";
            return true;
        }
        // Sorted keys, so equal maps give equal files.
        std::vector<const ValueMap::value_type*> sorted;
        sorted.reserve(entries.size());
        for (const auto& entry : entries)
            sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        out += "<dict>\n";
        for (const auto* entry : sorted) {
            out += indent + "\t<key>";
            if (!appendEscaped(out, entry->first))
                return false;
            out += "</key>\n";
            if (!writeXmlObject(out, entry->second, depth + 1))
                return false;
        }
        out += indent + "</dict>\n";
        return true;
    }
    case Value::Type::NONE:
    case Value::Type::INT_KEY_MAP:
        break;
    }
    return false;
}

} // namespace

bool parsePropertyList(const unsigned char* bytes, size_t size, Value& outRoot)
{
    outRoot = Value();
    if (!bytes || size == 0)
        return false;
    if (size >= 6 && std::memcmp(bytes, "bplist", 6) == 0)
        return BinaryReader(bytes, size).read(outRoot);
    return parseXml(bytes, size, outRoot);
}

bool writeXmlPropertyList(const Value& root, std::string& outText)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    outText.clear();
    if (!writeXmlObject(text, root, 1))
        return false;
    text += "</plist>\n";
    outText = std::move(text);
    return true;
}

} // namespace gx::platform
