/*
 * Checks a property list reader and XML writer against input built in memory. Binary files come
 * from BinaryPlist, where add() hands out the index that containers store as a reference and
 * build() lays out header, objects, offset table and trailer; XML text is written by hand or
 * wrapped by plist(). Both formats go through the parse() overloads into parsePropertyList, and
 * the result is compared with a Value, or written as XML and read again. Refusal tests that start
 * from Value(1) also show that a failed read resets the root to NONE. Two tests mutate valid input
 * with seeded generators, and the last one changes the process locale, so it restores it before
 * asserting.
 */
#include "gx/files/linux/property_list.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace gx::platform {
namespace {

using Bytes = std::vector<unsigned char>;
using Type = Value::Type;

// Overwrites bytes in place and does not check bounds, so pos + width must lie within the vector.
// Width may be at most 8, because a larger one would shift a 64-bit value by 64 or more. With
// width 2, the value 0x1234 is stored as 0x12, 0x34; bits above the width are dropped.
void putBigEndian(Bytes& bytes, size_t pos, size_t width, uint64_t value)
{
    for (size_t i = 0; i < width; ++i)
        bytes[pos + i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
}

void appendBigEndian(Bytes& bytes, size_t width, uint64_t value)
{
    // The vector grows first, so that size() - width on the next line is the old end, where the
    // new field starts.
    bytes.resize(bytes.size() + width);
    putBigEndian(bytes, bytes.size() - width, width, value);
}

// Fixture encoder for "bplist00" files: objects are appended as encoded bytes and referred to by their index.
class BinaryPlist
{
public:
    // The reference size limits how many objects a file can refer to: with 1 byte, indexes stop at
    // 255. Larger indexes are cut without a message, so big fixtures need 2 or more.
    explicit BinaryPlist(size_t refSize = 1) : m_refSize(refSize) {}

    // The returned index is also the object's position in the offset table. It stays valid because
    // objects are only appended. References are not checked against it, which lets tests build
    // cycles and dangling references.
    size_t add(Bytes object)
    {
        m_objects.push_back(std::move(object));
        return m_objects.size() - 1;
    }
    size_t null() { return add({0x00}); }
    size_t fill() { return add({0x0F}); }
    size_t boolean(bool b) { return add({static_cast<unsigned char>(b ? 0x09 : 0x08)}); }
    // 2^widthLog2 bytes; a 16-byte integer carries the value in its low half.
    size_t integer(unsigned widthLog2, uint64_t value)
    {
        // The low half of the marker holds the power of two, so integer(3, v) starts with 0x13 and
        // is followed by 8 bytes.
        Bytes object{static_cast<unsigned char>(0x10 | widthLog2)};
        const size_t width = size_t(1) << widthLog2;
        if (width == 16)
            appendBigEndian(object, 8, 0);
        // For the 16-byte form the high eight zero bytes are already in place, so at most 8 bytes
        // remain. The cap also keeps the shift in putBigEndian below 64.
        appendBigEndian(object, std::min<size_t>(width, 8), value);
        return add(object);
    }
    size_t real32(float f)
    {
        uint32_t bits;
        // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules;
        // appendBigEndian then fixes the byte order whatever the host uses.
        std::memcpy(&bits, &f, sizeof bits);
        Bytes object{0x22};
        appendBigEndian(object, 4, bits);
        return add(object);
    }
    size_t real64(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Bytes object{0x23};
        appendBigEndian(object, 8, bits);
        return add(object);
    }
    size_t date() { return add({0x33, 0x41, 0xC0, 0, 0, 0, 0, 0, 0}); }
    // A length from 15 on takes the extended count: 20 bytes of data start with 0x4F, 0x10, 0x14.
    size_t data(size_t length)
    {
        Bytes object = sized(0x4, length);
        object.resize(object.size() + length, 0xAB);
        return add(object);
    }
    // Bytes go in as they are, even above 0x7F. The "latin-1" entry relies on this to store a lone
    // 0xE9.
    size_t ascii(const std::string& text)
    {
        Bytes object = sized(0x5, text.size());
        object.insert(object.end(), text.begin(), text.end());
        return add(object);
    }
    size_t utf16(const std::u16string& text)
    {
        // The count is in 16-bit units, not bytes or characters. A character outside the basic
        // plane is a surrogate pair and counts as two.
        Bytes object = sized(0x6, text.size());
        for (const char16_t unit : text)
            appendBigEndian(object, 2, unit);
        return add(object);
    }
    size_t uid(uint8_t value) { return add({0x80, value}); }
    size_t array(const std::vector<size_t>& refs) { return add(withRefs(sized(0xA, refs.size()), refs)); }
    size_t set(const std::vector<size_t>& refs) { return add(withRefs(sized(0xC, refs.size()), refs)); }
    // All key references come first, then all value references in the same order, and the count is
    // the number of pairs. The entries {0,1} and {2,3} become 0xD2, 0, 2, 1, 3 with one-byte
    // references.
    size_t dict(const std::vector<std::pair<size_t, size_t>>& entries)
    {
        std::vector<size_t> refs;
        for (const auto& entry : entries)
            refs.push_back(entry.first);
        for (const auto& entry : entries)
            refs.push_back(entry.second);
        return add(withRefs(sized(0xD, entries.size()), refs));
    }

    // Leaves the builder unchanged. The top index is written unchecked, and objects that nothing
    // refers to are still stored and counted.
    Bytes build(size_t top, size_t offsetSize = 1) const
    {
        Bytes file{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<size_t> offsets;
        for (const Bytes& object : m_objects) {
            // Taken before the object is inserted, so it is the position of the marker byte; the
            // first object is at 8, right after the header.
            offsets.push_back(file.size());
            file.insert(file.end(), object.begin(), object.end());
        }
        const size_t tableOffset = file.size();
        for (const size_t offset : offsets) {
            // The test for 8 comes first because shifting a 64-bit offset by 64 is undefined.
            // EXPECT is used since ASSERT cannot return from a function that yields a value.
            EXPECT_TRUE(offsetSize == 8 || offset >> (8 * offsetSize) == 0) << "offset size too small for the fixture";
            appendBigEndian(file, offsetSize, offset);
        }
        // The trailer is 32 bytes: six zero bytes, two one-byte sizes and three eight-byte
        // numbers. The position constants below depend on this order.
        appendBigEndian(file, 6, 0);
        file.push_back(static_cast<unsigned char>(offsetSize));
        file.push_back(static_cast<unsigned char>(m_refSize));
        appendBigEndian(file, 8, m_objects.size());
        appendBigEndian(file, 8, top);
        appendBigEndian(file, 8, tableOffset);
        return file;
    }

    // A marker with its count, extended by an integer object from 15 on.
    static Bytes sized(unsigned type, uint64_t count)
    {
        // Only 0 to 14 fit in the marker, as a low half of 0xF announces that an integer with the
        // count follows.
        if (count < 15)
            return {static_cast<unsigned char>(type << 4 | count)};
        Bytes bytes{static_cast<unsigned char>(type << 4 | 0xF)};
        // Picks the narrowest width that holds the count: 255 is written as 0x10, 0xFF and 256 as
        // 0x11, 0x01, 0x00.
        const unsigned widthLog2 = count < 0x100 ? 0 : count < 0x10000 ? 1 : count < 0x100000000 ? 2 : 3;
        bytes.push_back(static_cast<unsigned char>(0x10 | widthLog2));
        appendBigEndian(bytes, size_t(1) << widthLog2, count);
        return bytes;
    }

private:
    // Cuts each index to the low m_refSize bytes; an index out of range for the file is written as
    // it is when it fits.
    Bytes withRefs(Bytes object, const std::vector<size_t>& refs) const
    {
        for (const size_t ref : refs)
            appendBigEndian(object, m_refSize, ref);
        return object;
    }

    // Used both for encoding references and for the trailer field. The two have to agree, so it is
    // set once for the whole builder.
    size_t m_refSize;
    // Encoded objects in index order; build() writes them, and their offsets, in this same order.
    std::vector<Bytes> m_objects;
};

// Trailer field positions, counted from the end of the file.
constexpr size_t kOffsetSizeAt = 32 - 6;
// Like the offset size before it, this field is one byte wide, so it is patched with width 1.
constexpr size_t kRefSizeAt = 32 - 7;
// This field and the two after it are eight bytes wide and have to be patched with width 8.
constexpr size_t kObjectCountAt = 32 - 8;
constexpr size_t kTopObjectAt = 32 - 16;
constexpr size_t kTableOffsetAt = 32 - 24;

bool parse(const Bytes& bytes, Value& outRoot)
{
    return parsePropertyList(bytes.data(), bytes.size(), outRoot);
}

// Passes the length along with the pointer, so a NUL inside the text does not end it early.
bool parse(const std::string& text, Value& outRoot)
{
    return parsePropertyList(reinterpret_cast<const unsigned char*>(text.data()), text.size(), outRoot);
}

ValueVector vec(std::initializer_list<Value> items)
{
    return ValueVector(items);
}

// One object of every kind the binary reader knows, in a root dict, with the value each must read as.
struct Fixture
{
    Bytes file;
    // Keys and strings are in UTF-8 here, whichever string encoding the file uses for them.
    ValueMap expected;
};

// Builds the file and its expected content side by side. The objects take more than 255 bytes, so
// offsetSize must be at least 2, while one-byte references are enough for the number of objects.
Fixture richBinary(size_t refSize, size_t offsetSize)
{
    BinaryPlist p(refSize);
    std::vector<std::pair<size_t, size_t>> entries;
    ValueMap expected;
    // The value object gets its index before the key does, because the argument is evaluated
    // before this body adds the key. Keys must differ, or a later one would replace the expected
    // value of an earlier one.
    auto put = [&](const std::string& key, size_t object, Value value) {
        entries.emplace_back(p.ascii(key), object);
        expected[key] = std::move(value);
    };
    put("true", p.boolean(true), Value(true));
    put("false", p.boolean(false), Value(false));
    // One-byte integers count as unsigned: 0xFF is 255, not -1.
    put("int1", p.integer(0, 0xFF), Value(255));
    put("int2", p.integer(1, 0x1234), Value(0x1234));
    // Wider integers keep their low 32 bits, read as signed: 0xFFFFFFFF is -1, 0x100000007 is 7
    // and 0x80000000 is the smallest int.
    put("int4 wraps", p.integer(2, 0xFFFFFFFFu), Value(-1));
    put("int8 negative", p.integer(3, uint64_t(-5)), Value(-5));
    put("int8 wraps", p.integer(3, 0x100000007ull), Value(7));
    put("int16", p.integer(4, 0x80000000ull), Value(std::numeric_limits<int>::min()));
    // A four-byte real is expected as a float, whereas a float written as XML comes back as a
    // double.
    put("real4", p.real32(1.1f), Value(1.1f));
    put("real8", p.real64(-2.5e-300), Value(-2.5e-300));
    // From here through "set", the objects read as an empty Value. The key has to stay in the map
    // and the file as a whole still has to parse.
    put("date", p.date(), Value());
    put("data", p.data(20), Value());
    put("uid", p.uid(3), Value());
    put("null", p.null(), Value());
    put("fill", p.fill(), Value());
    put("set", p.set({p.boolean(true)}), Value());
    put("ascii long", p.ascii("a string longer than fifteen bytes"), Value("a string longer than fifteen bytes"));
    // The single byte 0xE9 is taken as Latin-1 and becomes the two UTF-8 bytes 0xC3, 0xA9.
    put("latin-1", p.ascii("caf\xE9"), Value("caf\xC3\xA9"));
    put("utf16", p.utf16(u"h\u00e9\u4e2d\U0001F600"), Value("h\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    // A surrogate without its partner turns into U+FFFD, bytes EF BF BD, instead of failing the
    // file. The literal is split because "b" would otherwise be read as part of the hexadecimal
    // escape.
    put("lone surrogate", p.utf16(std::u16string(u"a") + char16_t(0xD800) + u"b"), Value("a\xEF\xBF\xBD" "b"));
    put("empty string", p.ascii(""), Value(""));
    put("empty array", p.array({}), Value(ValueVector{}));
    put("empty dict", p.dict({}), Value(ValueMap{}));
    // Referred to twice by the array and once by the inner dict. Repeated use of an object is
    // legal and must not be mistaken for a cycle.
    const size_t shared = p.utf16(u"shared");
    const size_t inner = p.dict({{p.ascii("k"), shared}, {p.utf16(u"\u00fc"), p.integer(0, 1)}});
    put("nested", p.array({shared, inner, shared, p.array({p.array({})})}),
        Value(vec({Value("shared"), Value(ValueMap{{"k", Value("shared")}, {"\xC3\xBC", Value(1)}}), Value("shared"),
                   Value(vec({Value(ValueVector{})}))})));
    // Added last, when all the keys and values it refers to have their indexes.
    const size_t root = p.dict(entries);
    return {p.build(root, offsetSize), expected};
}

TEST(PropertyList, ReadsEveryBinaryObjectKind)
{
    const Fixture fixture = richBinary(1, 2);
    Value root;
    ASSERT_TRUE(parse(fixture.file, root));
    ASSERT_EQ(Type::MAP, root.getType());
    const ValueMap& map = root.asValueMap();
    // The loop below looks up expected keys only, so this size check is what catches surplus ones.
    EXPECT_EQ(fixture.expected.size(), map.size());
    for (const auto& [key, expected] : fixture.expected) {
        SCOPED_TRACE(key);
        const auto found = map.find(key);
        ASSERT_NE(map.end(), found);
        EXPECT_EQ(expected.getType(), found->second.getType());
        EXPECT_EQ(expected, found->second);
    }
}

TEST(PropertyList, ReadsEveryOffsetAndReferenceSize)
{
    // Sizes of 3 are included because references and offsets need not be a power of two wide. None
    // of the offset sizes is 1, which would be too small for this fixture.
    const std::pair<size_t, size_t> sizes[] = {{1, 2}, {2, 2}, {3, 4}, {4, 3}, {8, 8}, {1, 8}};
    for (const auto& [refSize, offsetSize] : sizes) {
        SCOPED_TRACE(testing::Message() << "refs " << refSize << ", offsets " << offsetSize);
        const Fixture fixture = richBinary(refSize, offsetSize);
        Value root;
        ASSERT_TRUE(parse(fixture.file, root));
        EXPECT_EQ(Value(fixture.expected), root);
    }
}

// The root may be a scalar or even a kind that reads as empty. Starting from Value(1) matters for
// the date: its expected result is an empty Value, which an untouched root would otherwise already
// equal.
TEST(PropertyList, BinaryRootMayBeAnyObject)
{
    struct Case
    {
        const char* name;
        std::function<size_t(BinaryPlist&)> make;
        Value expected;
    };
    const Case cases[] = {
        {"string", [](BinaryPlist& p) { return p.ascii("top"); }, Value("top")},
        {"integer", [](BinaryPlist& p) { return p.integer(0, 9); }, Value(9)},
        {"date", [](BinaryPlist& p) { return p.date(); }, Value()},
        {"array", [](BinaryPlist& p) { return p.array({p.boolean(false)}); }, Value(vec({Value(false)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryPlist p;
        const size_t top = c.make(p);
        Value root(1);
        EXPECT_TRUE(parse(p.build(top), root));
        EXPECT_EQ(c.expected, root);
    }
}

TEST(PropertyList, BinaryNestingIsCappedAt512)
{
    // The empty array is level 1 and the loop wraps it depth - 1 times, giving one object per
    // level. At 513 levels the indexes pass 255, hence the two-byte references.
    auto nested = [](int depth) {
        BinaryPlist p(2);
        size_t object = p.array({});
        for (int i = 1; i < depth; ++i)
            object = p.array({object});
        return p.build(object, 2);
    };
    Value root;
    EXPECT_TRUE(parse(nested(512), root));
    EXPECT_EQ(Type::VECTOR, root.getType());
    // The root still holds the 512-level result here, so the check for NONE shows that a refused
    // read discards it.
    EXPECT_FALSE(parse(nested(513), root));
    EXPECT_EQ(Type::NONE, root.getType());
}

// The inverse of putBigEndian, likewise without a bounds check. Above 8 bytes the leading ones
// would be shifted out.
uint64_t readBigEndian(const Bytes& bytes, size_t pos, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | bytes[pos + i];
    return value;
}

// {"a": [1, "x"], "b": true}
Bytes smallBinary()
{
    // Braced lists are evaluated from left to right, so the indexes are fixed: 1, "x", the list,
    // "a", "b", true and the root dict are objects 0 to 6. The corrupt cases below count on there
    // being seven.
    BinaryPlist p;
    const size_t list = p.array({p.integer(0, 1), p.ascii("x")});
    return p.build(p.dict({{p.ascii("a"), list}, {p.ascii("b"), p.boolean(true)}}));
}

// Where the offset table holds the top object's offset.
size_t topEntryAt(const Bytes& file)
{
    // Reads the fields from the trailer itself. For smallBinary the table starts at 25, the top
    // object is 6 and offsets are one byte, so the entry is at 25 + 6 * 1 = 31.
    const size_t trailer = file.size() - 32;
    return readBigEndian(file, trailer + 24, 8) + readBigEndian(file, trailer + 16, 8) * file[trailer + 6];
}

// A file whose top object is the given raw bytes followed by padding, so only the bytes themselves can be wrong.
Bytes rootObject(Bytes object)
{
    // The 24 zero bytes are enough to complete a 16-byte count after a two-byte start, so that
    // case is refused for the count's size and not because the bytes run out.
    object.resize(object.size() + 24, 0);
    BinaryPlist p;
    return p.build(p.add(object));
}

TEST(PropertyList, RefusesCorruptBinary)
{
    const Bytes valid = smallBinary();
    Value check;
    // The unpatched file has to read correctly first; otherwise the refusals below could have a
    // cause other than the patch.
    ASSERT_TRUE(parse(valid, check));
    ASSERT_EQ(Value(ValueMap{{"a", Value(vec({Value(1), Value("x")}))}, {"b", Value(true)}}), check);

    // Works on a copy of the valid file, so patches do not add up. The position is counted back
    // from the end, as in the trailer constants.
    auto patched = [&valid](size_t fromEnd, size_t width, uint64_t value) {
        Bytes file = valid;
        putBigEndian(file, file.size() - fromEnd, width, value);
        return file;
    };
    // Redirects the top object by changing a single byte, which is enough because smallBinary uses
    // one-byte offsets.
    auto entry = [&valid](uint64_t offset) {
        Bytes file = valid;
        file[topEntryAt(file)] = static_cast<unsigned char>(offset);
        return file;
    };
    const uint64_t tableOffset = readBigEndian(valid, valid.size() - 8, 8);
    struct Case
    {
        std::string name;
        Bytes file;
    };
    // Many values sit just past a limit: top object 7 is the first index after 0 to 6, and sizes 0
    // and 9 enclose the range 1 to 8. The huge ones aim at arithmetic: a UTF-16 length of 2^63
    // units doubles to 2^64 bytes, which is 0 in 64 bits, so a check on the product alone would
    // accept it.
    std::vector<Case> cases = {
        {"other version", [&] { Bytes f = valid; f[7] = '1'; return f; }()},
        {"offset size 0", patched(kOffsetSizeAt, 1, 0)},
        {"offset size 9", patched(kOffsetSizeAt, 1, 9)},
        {"ref size 0", patched(kRefSizeAt, 1, 0)},
        {"ref size 9", patched(kRefSizeAt, 1, 9)},
        {"no objects", patched(kObjectCountAt, 8, 0)},
        {"more objects than the table holds", patched(kObjectCountAt, 8, 9)},
        {"huge object count", patched(kObjectCountAt, 8, uint64_t(1) << 63)},
        {"top object out of range", patched(kTopObjectAt, 8, 7)},
        {"huge top object", patched(kTopObjectAt, 8, ~uint64_t(0))},
        {"table in the header", patched(kTableOffsetAt, 8, 4)},
        {"table in the trailer", patched(kTableOffsetAt, 8, valid.size() - 8)},
        {"huge table offset", patched(kTableOffsetAt, 8, ~uint64_t(0))},
        {"object in the header", entry(3)},
        {"object in the offset table", entry(tableOffset)},
        {"reference out of range",
         [] {
             BinaryPlist p;
             const size_t one = p.integer(0, 1);
             return p.build(p.array({one, 200}));
         }()},
        {"array itself", [] { BinaryPlist p; return p.build(p.array({0})); }()},
        {"dict cycle",
         [] {
             BinaryPlist p;
             // Object 0 is a one-element array that refers to object 2 before that exists. The key
             // becomes object 1 and the dict object 2, whose value is object 0, so the path runs
             // 0, 2, 0 through two kinds of container.
             p.add({0xA1, 2});
             const size_t key = p.ascii("k");
             p.dict({{key, 0}});
             return p.build(0);
         }()},
        {"integer key", [] { BinaryPlist p; return p.build(p.dict({{p.integer(0, 1), p.integer(0, 2)}})); }()},
        {"huge array count", rootObject({0xAF, 0x13, 0x40, 0, 0, 0, 0, 0, 0, 0})},
        {"huge dict count", rootObject({0xDF, 0x13, 0x20, 0, 0, 0, 0, 0, 0, 0})},
        {"huge data length", rootObject({0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"huge string length", rootObject({0x5F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"huge UTF-16 length", rootObject({0x6F, 0x13, 0x80, 0, 0, 0, 0, 0, 0, 0})},
        {"count not an integer", rootObject({0x5F, 0x23})},
        {"count of 16 bytes", rootObject({0x5F, 0x14})},
        {"string past its area", [] { BinaryPlist p; return p.build(p.add({0x5E, 'a', 'b'})); }()},
        {"UTF-16 past its area", [] { BinaryPlist p; return p.build(p.add({0x62, 0, 'a', 0})); }()},
        {"integer past its area", [] { BinaryPlist p; return p.build(p.add({0x13, 0, 0, 0, 0})); }()},
        {"UID past its area", [] { BinaryPlist p; return p.build(p.add({0x83, 1})); }()},
    };
    // Markers the format leaves undefined, and defined types with sizes it does not allow.
    for (const unsigned char marker : {0x01, 0x0C, 0x15, 0x20, 0x21, 0x24, 0x30, 0x32, 0x70, 0x90, 0xE0, 0xF0, 0xFF})
        cases.push_back({"marker " + std::to_string(marker), rootObject({marker})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value root(1);
        EXPECT_FALSE(parse(c.file, root));
        EXPECT_EQ(Type::NONE, root.getType());
    }
}

// Tries each proper prefix, from no bytes up to one byte short. The trailer is located from the
// end, so a shorter length makes other bytes take its place, and these must not pass for a valid
// one.
TEST(PropertyList, RefusesEveryTruncationOfBinary)
{
    const Bytes valid = richBinary(2, 2).file;
    for (size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        Value root(1);
        EXPECT_FALSE(parsePropertyList(valid.data(), length, root));
        EXPECT_EQ(Type::NONE, root.getType());
    }
}

// Shared references in a tree 64 levels deep would expand to 2^64 values; the reader gives up instead.
TEST(PropertyList, RefusesExpansionThroughSharedReferences)
{
    BinaryPlist p(2);
    size_t level = p.ascii("a string that costs something to copy each time");
    // This takes just 65 objects, and the 64 levels of arrays are far below the nesting cap of
    // 512. The refusal therefore has to come from the amount of expansion, not from depth.
    for (int i = 0; i < 64; ++i)
        level = p.array({level, level});
    Value root;
    EXPECT_FALSE(parse(p.build(level, 2), root));
    EXPECT_EQ(Type::NONE, root.getType());
}

// Only kinds the writer takes, so that mutations which still parse can be written and read back.
Bytes writableBinary()
{
    // The other base, richBinary, contains dates and similar objects that read as empty, and the
    // writer refuses an empty Value. Without this base few mutations would get as far as the
    // read-back check.
    BinaryPlist p;
    const size_t shared = p.utf16(u"\u00e9t\u00e9");
    const size_t list = p.array({p.integer(0, 7), p.integer(3, uint64_t(-2)), p.real32(0.5f), p.real64(1e10), shared,
                                 p.array({p.boolean(true), p.boolean(false)}), p.ascii("  ")});
    return p.build(p.dict({{p.ascii("list"), list}, {p.ascii("key"), shared}, {p.utf16(u"k2"), p.dict({})}}), 2);
}

// Deterministic: a fixed seed, so a failure reproduces.
TEST(PropertyList, SurvivesMutatedBinary)
{
    const Bytes bases[] = {richBinary(1, 2).file, writableBinary()};
    std::mt19937 random(20240611);
    // Yields 0 to bound - 1. The bound must not be 0, as the subtraction would wrap to the largest
    // size_t.
    auto pick = [&random](size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random); };
    // Counts violations over all rounds, so one expectation at the end covers them.
    int broken = 0;
    int readBack = 0;
    for (int round = 0; round < 20000; ++round) {
        Bytes file = bases[round % 2];
        switch (pick(4)) {
        case 0:
            // Replaces one to four bytes anywhere in the file, including the header.
            for (size_t n = 1 + pick(4); n > 0; --n)
                file[pick(file.size())] = static_cast<unsigned char>(pick(256));
            break;
        case 1:
            // Hits one of the last 32 bytes, so the sizes, counts and offsets in the trailer get
            // their share of damage.
            file[file.size() - 1 - pick(32)] = static_cast<unsigned char>(pick(256));
            break;
        case 2:
            // Leaves out the 8 header bytes and the 32 trailer bytes, which together make 40, so
            // the change lands in an object or in the offset table. The two halves of the byte
            // match a marker's type and count.
            file[8 + pick(file.size() - 40)] = static_cast<unsigned char>(pick(16) << 4 | pick(16));
            break;
        default:
            // Dropping a byte moves everything behind it, so the stored offsets past that point
            // are off by one.
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(pick(file.size())));
            break;
        }
        Value root(1);
        if (!parse(file, root)) {
            broken += root.getType() != Type::NONE;
            continue;
        }
        // Whatever is read and can be written must read back to the same text.
        std::string text;
        if (writeXmlPropertyList(root, text)) {
            Value again;
            std::string textAgain;
            // The order matters: the second text is compared only after it has been read and
            // written successfully. Comparing texts instead of values tolerates a float that comes
            // back as a double.
            broken += !parse(text, again) || !writeXmlPropertyList(again, textAgain) || textAgain != text;
            ++readBack;
        }
    }
    EXPECT_EQ(0, broken);
    // Guards against an empty success: if nothing had been read and written again, broken would be
    // 0 as well.
    EXPECT_GT(readBack, 0);
}

// ---- XML

std::string plist(const std::string& body)
{
    // The closing tag follows the body directly, so a body meant to match the writer's output
    // exactly must end with a newline.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "</plist>\n";
}

TEST(PropertyList, WritesSortedIndentedXml)
{
    // The entries are given as b, a, c and expected as a, b, c. Empty containers become a single
    // self-closing tag, and the root object is not indented within the plist element.
    const Value root(ValueMap{
        {"b", Value(vec({Value(1), Value(ValueMap{}), Value(ValueVector{})}))},
        {"a", Value(ValueMap{{"x & y", Value("<tag>")}})},
        {"c", Value(true)},
    });
    std::string text;
    ASSERT_TRUE(writeXmlPropertyList(root, text));
    EXPECT_EQ(plist("<dict>\n"
                    "\t<key>a</key>\n"
                    "\t<dict>\n"
                    "\t\t<key>x &amp; y</key>\n"
                    "\t\t<string>&lt;tag&gt;</string>\n"
                    "\t</dict>\n"
                    "\t<key>b</key>\n"
                    "\t<array>\n"
                    "\t\t<integer>1</integer>\n"
                    "\t\t<dict/>\n"
                    "\t\t<array/>\n"
                    "\t</array>\n"
                    "\t<key>c</key>\n"
                    "\t<true/>\n"
                    "</dict>\n"),
              text);
}

TEST(PropertyList, XmlRoundTripsEveryKind)
{
    // Whitespace has to survive as content, although between elements it is mere layout. A raw
    // "\r\n" would reach an XML reader as "\n" by the line-end rules, so getting it back requires
    // the writer to escape the carriage return.
    const std::string texts[] = {"", " ", "\t\n", "\r\n", "\v\f", " padded ", "a&b<c>d\"e'f", "caf\xC3\xA9 \xF0\x9F\x98\x80",
                                 "]]>", "&amp;", "tab\tinside", "\x01control"};
    ValueVector strings;
    for (const std::string& text : texts)
        strings.emplace_back(text);
    // Matched by position with the expected list below: 4000000000u comes back as 4000000000 -
    // 2^32 = -294967296, and item 7 is the -0.0 that is looked up by index later. The last map is
    // reused as its own expectation.
    const ValueVector written = {
        Value(static_cast<unsigned char>(200)),
        Value(std::numeric_limits<int>::min()),
        Value(std::numeric_limits<int>::max()),
        Value(4000000000u),
        Value(0.1f),
        Value(-1.0e-40f),
        Value(0.1),
        Value(-0.0),
        Value(5e-324),
        Value(1.7976931348623157e308),
        Value(std::numeric_limits<double>::infinity()),
        Value(-std::numeric_limits<double>::infinity()),
        Value(true),
        Value(false),
        Value(strings),
        Value(ValueMap{{"", Value(1)}, {" ", Value(2)}, {"\r", Value(3)}, {"<&>", Value(ValueVector{})}}),
    };
    // What each reads back as: integers are INTEGER through 32 bits, reals DOUBLE (a float's exact double).
    const ValueVector expected = {
        Value(200),
        Value(std::numeric_limits<int>::min()),
        Value(std::numeric_limits<int>::max()),
        Value(static_cast<int>(4000000000u - 4294967296ll)),
        Value(static_cast<double>(0.1f)),
        Value(static_cast<double>(-1.0e-40f)),
        Value(0.1),
        Value(-0.0),
        Value(5e-324),
        Value(1.7976931348623157e308),
        Value(std::numeric_limits<double>::infinity()),
        Value(-std::numeric_limits<double>::infinity()),
        Value(true),
        Value(false),
        Value(strings),
        written[15],
    };
    // The same items appear at two depths, so different indentation must not change what is read.
    const Value root(ValueMap{{"list", Value(written)}, {"nested", Value(ValueMap{{"again", Value(written)}})}});
    std::string text;
    ASSERT_TRUE(writeXmlPropertyList(root, text));
    Value back;
    ASSERT_TRUE(parse(text, back));
    const Value want(ValueMap{{"list", Value(expected)}, {"nested", Value(ValueMap{{"again", Value(expected)}})}});
    EXPECT_EQ(want, back);
    // The comparison above cannot see a lost sign, because -0.0 equals 0.0.
    EXPECT_TRUE(std::signbit(back.asValueMap().at("list").asValueVector()[7].asDouble()));

    // Kept out of the lists above, since NaN is unequal even to itself and would make the whole
    // comparison fail.
    ValueVector withNan = {Value(std::nan(""))};
    ASSERT_TRUE(writeXmlPropertyList(Value(withNan), text));
    ASSERT_TRUE(parse(text, back));
    ASSERT_EQ(Type::VECTOR, back.getType());
    EXPECT_TRUE(std::isnan(back.asValueVector().at(0).asDouble()));
}

TEST(PropertyList, ReadsHandWrittenXml)
{
    const std::string text = plist(
        "<!-- settings -->\n"
        "<dict>\n"
        "  <key>flag</key><true/>\n"
        "  <key>count</key><integer> 7 </integer>\n"
        "  <key>ratio</key><real>2.5</real>\n"
        "  <key>when</key><date>2024-06-11T10:00:00Z</date>\n"
        "  <key>blob</key><data>AAEC</data>\n"
        "  <key>text</key><string>a &lt;b&gt; &amp; &#x41;&#66; <![CDATA[<raw>]]><!-- gone -->c</string>\n"
        "  <key>empty</key><string/>\n"
        "  <key>list</key><array><integer>0x1F</integer><integer>+3</integer><integer>-0x10</integer>"
        "<real>1E3</real><real>-Infinity</real><false/></array>\n"
        "  <key>count</key><integer>8</integer>\n"
        "</dict>\n");
    Value root;
    ASSERT_TRUE(parse(text, root));
    // A repeated key keeps its last value, so "count" is 8 and not 7. Dates and data read as
    // empty, as in the binary form. In the text, &#x41; and &#66; give A and B, CDATA is taken
    // literally and the comment vanishes without splitting the string.
    const Value expected(ValueMap{
        {"flag", Value(true)},
        {"count", Value(8)},
        {"ratio", Value(2.5)},
        {"when", Value()},
        {"blob", Value()},
        {"text", Value("a <b> & AB <raw>c")},
        {"empty", Value("")},
        {"list", Value(vec({Value(31), Value(3), Value(-16), Value(1000.0),
                            Value(-std::numeric_limits<double>::infinity()), Value(false)}))},
    });
    EXPECT_EQ(expected, root);

    // A bare object without the <plist> element is read too.
    ASSERT_TRUE(parse(std::string("<array><string>x</string></array>"), root));
    EXPECT_EQ(Value(vec({Value("x")})), root);
}

TEST(PropertyList, XmlIntegersKeepTheir32BitValue)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    };
    // Accepted numbers range from -2^63 to 2^64 - 1 and keep their low 32 bits: -2147483649 + 2^32
    // is 2147483647, and -2^63 leaves 0. One step outside that range is refused, as is text that
    // is not entirely a number.
    const Case cases[] = {
        {"4294967295", true, -1},
        {"2147483648", true, std::numeric_limits<int>::min()},
        {"-2147483649", true, std::numeric_limits<int>::max()},
        {"18446744073709551615", true, -1},
        {"0x100000002", true, 2},
        {"-9223372036854775808", true, 0},
        {"18446744073709551616", false, 0},
        {"-9223372036854775809", false, 0},
        {"", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"0x", false, 0},
        {"12abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value root;
        const bool ok = parse(plist(std::string("<integer>") + c.text + "</integer>"), root);
        EXPECT_EQ(c.ok, ok);
        EXPECT_EQ(c.ok ? Value(c.value) : Value(), root);
    }
}

TEST(PropertyList, RefusesMalformedXml)
{
    // Covers the structure as well as the syntax: exactly one object in the plist, keys only in a
    // dict and each followed by a value, and no elements inside strings or keys. The last case is
    // a complete object with a stray "<" behind it, so the text has to be checked through to its
    // end.
    const char* const cases[] = {
        "",
        "plain words",
        "<plist version=\"1.0\">",
        "<plist><dict><key>a</key><string>unclosed</dict></plist>",
        "<plist></plist>",
        "<plist><true/><false/></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><integer>1</integer></dict></plist>",
        "<plist><dict><key>a</key><key>b</key></dict></plist>",
        "<plist><dict><key><b/></key><true/></dict></plist>",
        "<plist><array><key>k</key></array></plist>",
        "<plist><string>a<b/></string></plist>",
        "<plist><real>1.5x</real></plist>",
        "<plist><real></real></plist>",
        "<plist><integer>seven</integer></plist>",
        "<plist><unknown/></plist>",
        "<dict><key>a</key><string>x</string></dict><!-- fine so far --><",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Value root(1);
        EXPECT_FALSE(parse(std::string(text), root));
        EXPECT_EQ(Type::NONE, root.getType());
    }
    Value root(1);
    // A null pointer is refused even with a non-zero length, and the root is reset here too.
    EXPECT_FALSE(parsePropertyList(nullptr, 10, root));
    EXPECT_EQ(Type::NONE, root.getType());
}

// Deterministic: a fixed seed, so a failure reproduces.
TEST(PropertyList, SurvivesMutatedXml)
{
    std::string valid;
    ASSERT_TRUE(writeXmlPropertyList(Value(ValueMap{{"a", Value(vec({Value(1), Value(2.5), Value("x&y")}))},
                                                    {"b", Value(ValueMap{{"c", Value(false)}})}}),
                                     valid));
    std::mt19937 random(7);
    auto pick = [&random](size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random); };
    // Mostly markup characters and letters from the tag names, so that a replacement has a fair
    // chance of forming other markup instead of plain damage.
    const char alphabet[] = "<>/&;#x0123456789abcdefiknrstuy \"=!?[]-\t\n";
    int broken = 0;
    int readBack = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text = valid;
        for (size_t n = 1 + pick(3); n > 0; --n) {
            // The text cannot become empty, which pick() would not allow: three rounds remove at
            // most 24 characters, far fewer than the XML header alone has.
            const size_t at = pick(text.size());
            // About one change in three removes 1 to 8 characters; near the end, erase stops at
            // the last one. The others replace a character, and the - 1 there excludes the
            // literal's terminating NUL.
            if (pick(3) == 0)
                text.erase(at, 1 + pick(8));
            else
                text[at] = alphabet[pick(sizeof alphabet - 1)];
        }
        Value root(1);
        if (!parse(text, root)) {
            broken += root.getType() != Type::NONE;
            continue;
        }
        std::string written;
        if (writeXmlPropertyList(root, written)) {
            Value again;
            std::string writtenAgain;
            // As in the binary test, the first written text must be a fixed point: reading it and
            // writing the result gives the same text.
            broken += !parse(written, again) || !writeXmlPropertyList(again, writtenAgain) || writtenAgain != written;
            ++readBack;
        }
    }
    EXPECT_EQ(0, broken);
    EXPECT_GT(readBack, 0);
}

TEST(PropertyList, WriterRefusesWhatAPropertyListCannotHold)
{
    const ValueMapIntKey intKeys{{1, Value(1)}};
    // Unsupported values are placed at the root, in a vector and deep in nested containers, as the
    // whole tree has to be checked. The strings with a NUL are built with an explicit length,
    // because the literal would otherwise end at it.
    const struct
    {
        const char* name;
        Value root;
    } cases[] = {
        {"none", Value()},
        {"int-key map", Value(intKeys)},
        {"none in a vector", Value(vec({Value(1), Value()}))},
        {"int-key map deep in a map",
         Value(ValueMap{{"a", Value(vec({Value(ValueMap{{"b", Value(intKeys)}})}))}})},
        {"NUL in a string", Value(vec({Value(std::string("a\0b", 3))}))},
        {"NUL in a key", Value(ValueMap{{std::string("k\0", 2), Value(1)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with text shows that a refused write clears the output and leaves no partial
        // document in it.
        std::string text = "previous";
        EXPECT_FALSE(writeXmlPropertyList(c.root, text));
        EXPECT_EQ("", text);
    }
}

// The writer stops where the XML reader would, so a written file always reads back.
TEST(PropertyList, WriterNestsOnlyAsDeepAsTheReaderReads)
{
    Value deepest;
    Value root(ValueVector{});
    std::string text;
    int depth = 1;
    // On entry to each round, root is depth levels deep and deepest is the last value that was
    // written. The limit of 1000 ends the loop if the writer never refuses.
    while (writeXmlPropertyList(root, text) && depth < 1000) {
        deepest = root;
        root = Value(vec({root}));
        ++depth;
    }
    // The loop normally stops at the first refused depth, so 64 here means that at least 63 levels
    // could be written.
    EXPECT_GE(depth, 64);
    // The text has to be produced again, because the refused write that ended the loop cleared it.
    ASSERT_TRUE(writeXmlPropertyList(deepest, text));
    Value back;
    ASSERT_TRUE(parse(text, back));
    EXPECT_EQ(deepest, back);
    // Two levels further than the value the loop stopped at, so refusal must also hold beyond the
    // limit and not just at it.
    EXPECT_FALSE(writeXmlPropertyList(Value(vec({Value(vec({root}))})), text));
}

// Makes a decimal-comma locale at test time (localedef into a temporary folder) and reads and writes under it. The
// locale defines numbers alone, over an ASCII character map: building de_DE.UTF-8 took seconds.
TEST(PropertyList, RealsIgnoreTheProcessLocale)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("gx_property_list_locale_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loop below appends to the file.
    std::ofstream(folder / "comma.src") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                           "grouping 3;3\nEND LC_NUMERIC\n";
    for (const char* category : {"LC_CTYPE", "LC_COLLATE", "LC_MONETARY", "LC_TIME", "LC_MESSAGES"})
        std::ofstream(folder / "comma.src", std::ios::app) << category << "\ncopy \"POSIX\"\nEND " << category << "\n";
    // Exit status 1 only warns of the categories left undefined; the locale is written.
    const std::string command = "localedef -c -i '" + (folder / "comma.src").string() + "' -f ANSI_X3.4-1968 '" +
                                (folder / "comma").string() + "' >/dev/null 2>&1";
    // The exit status is ignored on purpose; whether setlocale can load the result decides if the
    // locale was made.
    std::system(command.c_str());
    // Has to come before setlocale, which searches this folder for the name "comma".
    setenv("LOCPATH", folder.c_str(), 1);
    const bool made = std::setlocale(LC_ALL, "comma") != nullptr;
    // Cleans up before the requirement below is evaluated, so the variable and the folder do not
    // outlast the test if it ends there.
    if (!made) {
        unsetenv("LOCPATH");
        std::filesystem::remove_all(folder);
    }
    GX_REQUIRE_LOCALE(made);
    // This and the printed sample prove that the decimal comma is really in force. Without them
    // the test could pass under an ordinary locale and show nothing.
    const bool switched = std::localeconv()->decimal_point[0] == ',';
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);

    std::string text;
    // Results are stored and not asserted yet, because a failing ASSERT returns at once and would
    // leave the rest of the process with a decimal comma.
    const bool written = writeXmlPropertyList(Value(vec({Value(1.5), Value(0.25f)})), text);
    Value back;
    const bool read = parse(plist("<array><real>2.75</real></array>"), back);

    // Locale and environment belong to the whole process, so both are put back before the first
    // assertion. "C" is the locale a program starts with.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);

    ASSERT_TRUE(switched);
    ASSERT_STREQ("1,5", printed);
    ASSERT_TRUE(written);
    // Both numbers are exact in binary, so their shortest text is certain and only the decimal
    // separator is in question.
    EXPECT_NE(std::string::npos, text.find("<real>1.5</real>"));
    EXPECT_NE(std::string::npos, text.find("<real>0.25</real>"));
    ASSERT_TRUE(read);
    EXPECT_EQ(Value(vec({Value(2.75)})), back);
}

}  // namespace
}  // namespace gx::platform
