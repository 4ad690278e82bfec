/*
 * Encodes JSON in two stages, so that a test can damage the result in between. The encoder walks
 * the tree breadth-first through a queue, gathers objects, attributes, nodes and strings in
 * separate buffers, and joins them in that order once the queue is empty. All links between the
 * tables are offsets or indexes, not pointers. The body can then be patched in place, and the
 * header is built last from the body's offsets.
 */
#pragma once
// The fixture writer of binary studio data: turns a JSON tree into the 88-byte header, the object, attribute and
// node tables and the string pool, with the body stored or zlib-compressed. Tests patch the body before wrapping it.

#include "tests/files/resource_packer.h"

#include <rapidjson/document.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace gx::test {

/** An encoded body and where its tables start; node i sits at nodeOffset + 16 * i, in breadth-first order. */
struct GxBody
{
    // The object table comes first and so starts at 0, which is why it has no offset field. The
    // other offsets count from the start of the body.
    std::string bytes;
    uint32_t attributeOffset = 0;
    uint32_t nodeOffset = 0;
    uint32_t stringOffset = 0;
    // Maps a text to its offset inside the pool; add stringOffset to get its place in the body.
    std::map<std::string, uint32_t> strings;

    uint32_t nodeAt(size_t index) const { return nodeOffset + static_cast<uint32_t>(index * 16); }
    // Writes the low byte first whatever the machine's own order, over existing bytes: the body
    // does not grow, so at + 3 must lie inside it.
    void putU32(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
    // Negative values go in as two's complement, so -1 becomes FF FF, the mark for "no object" or
    // "no attribute" in a node.
    void putI16(size_t at, int16_t value)
    {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>((uint16_t(value) >> 8) & 0xFF);
    }
};

namespace detail {

inline std::string le32(uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

// The tables only ever grow, so an encoder serves for one encode() call. The element key is kept
// as a pointer and must outlive it.
class GxEncoder
{
public:
    /** An object element of an array takes the string member of this name (when it has one) as its value text. */
    explicit GxEncoder(const char* elementTextKey = nullptr) : m_elementTextKey(elementTextKey) {}

    GxBody encode(const rapidjson::Value& root)
    {
        if (!root.IsObject())
            throw std::invalid_argument("the root must be an object");
        // The empty text is interned first, so it owns pool offset 0.
        intern("");
        const int rootObject = describe(root, "");
        m_nodes.push_back(record(rootObject, -1, count(root.MemberCount()), intern("")));
        m_queue.push_back({0, &root, rootObject});
        while (!m_queue.empty()) {
            const Pending pending = m_queue.front();
            // The entry is copied before it is removed, because addChildren pushes onto the same
            // queue.
            m_queue.pop_front();
            addChildren(pending);
        }

        GxBody body;
        std::string objects, attributes, nodes;
        for (const auto& o : m_objects)
            objects += le32(o[0]) + le32(o[1]) + le32(o[2]);
        for (const auto& a : m_attributes)
            attributes += std::string(1, static_cast<char>(a.first)) + std::string(3, '\0') + le32(a.second);
        for (const auto& n : m_nodes)
            nodes.append(reinterpret_cast<const char*>(n.data()), n.size());
        // Records take 12, 8 and 16 bytes. {"version": "1"} has one object, one attribute and two
        // nodes, so the offsets are 12, 20 and 52.
        body.attributeOffset = static_cast<uint32_t>(objects.size());
        body.nodeOffset = body.attributeOffset + static_cast<uint32_t>(attributes.size());
        body.stringOffset = body.nodeOffset + static_cast<uint32_t>(nodes.size());
        body.bytes = objects + attributes + nodes + m_pool;
        body.strings = m_strings;
        return body;
    }

private:
    using Record = std::array<unsigned char, 16>;
    struct Pending
    {
        // An index and not a pointer, since m_nodes moves its records as it grows. The value
        // points into the caller's JSON, which must stay alive until encoding ends.
        size_t node;
        const rapidjson::Value* value;
        int object;
    };

    static Record record(int object, int attribute, unsigned countOrType, uint32_t value, uint32_t child = 0)
    {
        // Bytes 0-1 hold the object, 2-3 the attribute, 4 the count or type, 8-11 the value text
        // and 12-15 the first child; 5-7 stay zero.
        Record r{};
        r[0] = static_cast<unsigned char>(object & 0xFF);
        r[1] = static_cast<unsigned char>((uint16_t(object) >> 8) & 0xFF);
        r[2] = static_cast<unsigned char>(attribute & 0xFF);
        r[3] = static_cast<unsigned char>((uint16_t(attribute) >> 8) & 0xFF);
        r[4] = static_cast<unsigned char>(countOrType);
        for (int i = 0; i < 4; ++i) {
            r[8 + i] = static_cast<unsigned char>(value >> (8 * i));
            r[12 + i] = static_cast<unsigned char>(child >> (8 * i));
        }
        return r;
    }

    // Equal texts share one entry. After the empty text, "version" lies at 1 and, with its closing
    // zero, pushes the next text to 9.
    uint32_t intern(const std::string& text)
    {
        auto found = m_strings.find(text);
        if (found != m_strings.end())
            return found->second;
        const auto offset = static_cast<uint32_t>(m_pool.size());
        m_pool.append(text).push_back('\0');
        m_strings.emplace(text, offset);
        return offset;
    }

    std::string elementText(const rapidjson::Value& element) const
    {
        if (!m_elementTextKey)
            return std::string();
        auto it = element.FindMember(m_elementTextKey);
        return it != element.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
    }

    // The number is rapidjson's own type code. Added to 'N' it gives the attribute's type letter:
    // a string, code 5, becomes 'S'.
    static int typeCode(const rapidjson::Value& v) { return static_cast<int>(v.GetType()); }

    static std::string valueText(const rapidjson::Value& v)
    {
        char buffer[64] = "";
        if (v.IsString())
            return std::string(v.GetString(), v.GetStringLength());
        if (v.IsBool())
            return v.IsTrue() ? "1" : "0";
        // Whole numbers are taken before the general case, as nine digits would turn 12345678901
        // into 1.23456789e+10. Null, objects and arrays match no case and give an empty text.
        if (v.IsInt64())
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v.GetInt64()));
        else if (v.IsNumber())
            std::snprintf(buffer, sizeof buffer, "%.9g", v.GetDouble());
        return buffer;
    }

    // One object description per JSON object: its members become consecutive attribute records.
    int describe(const rapidjson::Value& object, const std::string& name)
    {
        const auto index = static_cast<uint32_t>(m_objects.size());
        // The start of the attributes is taken before any is added: after an object with three
        // members the next one begins at 3 * 8 = 24.
        m_objects.push_back({object.MemberCount(), intern(name), static_cast<uint32_t>(m_attributes.size() * 8)});
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
            m_attributes.emplace_back(static_cast<unsigned char>('N' + typeCode(it->value)),
                                      intern(it->name.GetString()));
        return static_cast<int>(index);
    }

    // The count is stored in a single byte, so a larger one is refused instead of wrapping.
    static unsigned count(size_t n)
    {
        if (n > 255)
            throw std::invalid_argument("a node holds at most 255 children");
        return static_cast<unsigned>(n);
    }

    void addChildren(const Pending& p)
    {
        const rapidjson::Value& value = *p.value;
        // Children are appended here while grandchildren are only queued, so the children of one
        // node always lie side by side and one offset plus a count finds them.
        const size_t first = m_nodes.size();
        if (value.IsObject()) {
            unsigned i = 0;
            for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it, ++i) {
                const rapidjson::Value& member = it->value;
                const unsigned n = member.IsObject() ? count(member.MemberCount())
                                   : member.IsArray() ? count(member.Size())
                                                      : 0;
                // A member finds its name and type through its parent's object and its own
                // position there. For a nested object the new description goes into the queue, for
                // use by its children.
                m_nodes.push_back(record(p.object, static_cast<int>(i), n, intern(valueText(member))));
                if (member.IsObject())
                    m_queue.push_back({m_nodes.size() - 1, &member, describe(member, it->name.GetString())});
                else if (member.IsArray())
                    m_queue.push_back({m_nodes.size() - 1, &member, -1});
            }
        } else {
            for (const rapidjson::Value& element : value.GetArray()) {
                if (element.IsObject()) {
                    // An array element has no member name, so its attribute is -1 and the node
                    // carries the element's own description.
                    const int object = describe(element, "");
                    m_nodes.push_back(record(object, -1, count(element.MemberCount()), intern(elementText(element))));
                    m_queue.push_back({m_nodes.size() - 1, &element, object});
                } else if (element.IsArray()) {
                    m_nodes.push_back(record(-1, -1, count(element.Size()), intern("")));
                    m_queue.push_back({m_nodes.size() - 1, &element, -1});
                } else {
                    // A plain element has no attribute record to tell its type, so the type code
                    // takes the place of the count.
                    m_nodes.push_back(record(-1, 0, static_cast<unsigned>(typeCode(element)),
                                             intern(valueText(element)), intern("")));
                }
            }
        }
        // The offset counts from the start of the node table: a first child at index 3 gives 48. A
        // node without children gets one too, but its count of 0 says that nothing follows.
        const auto childOffset = static_cast<uint32_t>(first * 16);
        for (int i = 0; i < 4; ++i)
            m_nodes[p.node][12 + i] = static_cast<unsigned char>(childOffset >> (8 * i));
    }

    std::vector<std::array<uint32_t, 3>> m_objects;
    std::vector<std::pair<unsigned char, uint32_t>> m_attributes;
    std::vector<Record> m_nodes;
    std::deque<Pending> m_queue;
    std::string m_pool;
    std::map<std::string, uint32_t> m_strings;
    const char* m_elementTextKey = nullptr;
};

} // namespace detail

/** Encodes a JSON object tree (at most 255 members or elements per value). */
inline GxBody encodeGxBody(const rapidjson::Value& root, const char* elementTextKey = nullptr)
{
    return detail::GxEncoder(elementTextKey).encode(root);
}

/** Parses JSON text and encodes it. */
inline GxBody encodeGxBody(const std::string& json)
{
    rapidjson::Document document;
    document.Parse(json.c_str());
    if (document.HasParseError())
        throw std::invalid_argument("bad JSON fixture");
    // The encoder reads from the document through pointers, and the returned body owns its bytes,
    // so the document may end here.
    return encodeGxBody(document);
}

/** Header plus body; the stated body size defaults to the real one. */
inline std::string gxFile(const GxBody& body, bool compressed, int64_t statedBodySize = -1)
{
    // A stated size of 0 or more replaces the real one, which lets a test write a header that
    // disagrees with its body.
    const std::string stored = compressed ? packer::zlibStream(body.bytes) : body.bytes;
    std::string header(64, '\0');
    std::memcpy(&header[0], "gx test data", 12);
    header += detail::le32(statedBodySize >= 0 ? static_cast<uint32_t>(statedBodySize)
                                                    : static_cast<uint32_t>(body.bytes.size()));
    // A stored body is marked by a packed size of 0. The 64 bytes of text and padding plus six
    // numbers of four bytes make up the 88-byte header.
    header += detail::le32(compressed ? static_cast<uint32_t>(stored.size()) : 0);
    header += detail::le32(0);
    header += detail::le32(body.attributeOffset);
    header += detail::le32(body.nodeOffset);
    header += detail::le32(body.stringOffset);
    return header + stored;
}

} // namespace gx::test
