/*
 * Loads a binary document into one memory block and gives read access to its tree. readGxBinBuff
 * checks the header, copies or inflates the body and keeps it only if validate accepts its tables.
 * Nodes are not unpacked: a BinaryNode is a view of a record inside that block, and its methods
 * take the document to resolve names, values and children. The index lookups behind them do no
 * range checks of their own and rely on validate having passed. Node pointers and texts end with
 * the block, when clear runs.
 */
#include "gx/studio/format/binary_document.h"

#include "gx/files/zip_utils.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace studio {

namespace {

constexpr size_t kObjectRecordSize = 12;
constexpr size_t kAttributeRecordSize = 8;
// Marks a record that no parent has claimed yet; it must stay above kMaxDepth so that no real
// depth equals it.
constexpr uint16_t kUnclaimed = 0xFFFF;

// Little-endian, put together byte by byte, so neither the alignment of the record nor the byte
// order of the machine matters.
uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes FF FF give -1; a negative index means the record has none.
int16_t readI16(const unsigned char* p)
{
    return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

// The signs of the two indexes tell the kinds of node apart: object index alone, an object; both,
// a member of an object; neither, an array; attribute index alone, a scalar array element.
struct Fields
{
    int objectIndex;
    int attributeIndex;
    // The number of children, or the type code in a scalar array element.
    unsigned countOrType;
    uint32_t valueOffset;
    // Byte offset of the first child in the node table, or the pool offset of the key in a scalar
    // array element.
    uint32_t childOffset;
};

Fields fieldsOf(const unsigned char* record)
{
    return {readI16(record), readI16(record + 2), record[4], readU32(record + 8), readU32(record + 12)};
}

// An array element with an attribute index keeps its type in the count byte and its key at offset 12.
bool isScalarElement(const Fields& f)
{
    return f.objectIndex < 0 && f.attributeIndex >= 0;
}

// A table ends where the next table starts, or at the end of the body.
uint32_t tableEnd(uint32_t start, const uint32_t* starts, size_t count, uint32_t bodySize)
{
    // With starts 0, 120, 200 and 600 and a body of 1000 bytes, the table at 120 ends at 200 and
    // the one at 600 ends at 1000. Tables with the same start get the same end.
    uint32_t end = bodySize;
    for (size_t i = 0; i < count; ++i)
        if (starts[i] > start)
            end = std::min(end, starts[i]);
    return end;
}

// Booleans are stored with either letter; the value text decides.
int booleanType(const char* text)
{
    // Any text that does not begin with 0, the empty one included, gives 2.
    return text[0] == '0' ? 1 : 2;
}

} // namespace

// ---- BinaryNode

int BinaryNode::getType(const BinaryDocument* loader) const
{
    if (loader == nullptr || !loader->holdsNode(this))
        return 0;
    const Fields f = fieldsOf(m_bytes);
    const char* value = loader->poolText(f.valueOffset);
    // booleanType reads the first character, so a value outside the pool becomes an empty text.
    if (value == nullptr)
        value = "";
    if (f.objectIndex >= 0 && f.attributeIndex < 0)
        return 3;
    if (f.objectIndex >= 0) {
        const unsigned char letter = loader->attribute(f.objectIndex, f.attributeIndex)[0];
        if (letter == 'O' || letter == 'P')
            return booleanType(value);
        // The letters N to T map to 0 to 6, so S gives 5, the type getValueText treats as a
        // string; any other letter gives 0.
        return letter >= 'N' && letter <= 'T' ? letter - 'N' : 0;
    }
    if (f.attributeIndex < 0)
        return 4;
    if (f.countOrType == 1 || f.countOrType == 2)
        return booleanType(value);
    return f.countOrType <= 6 ? static_cast<int>(f.countOrType) : 0;
}

const char* BinaryNode::getName(const BinaryDocument* loader) const
{
    if (loader == nullptr || !loader->holdsNode(this))
        return "";
    const Fields f = fieldsOf(m_bytes);
    const char* name = nullptr;
    if (f.objectIndex >= 0 && f.attributeIndex >= 0) {
        name = loader->poolText(readU32(loader->attribute(f.objectIndex, f.attributeIndex) + 4));
    } else if (f.objectIndex >= 0) {
        name = loader->poolText(f.valueOffset);
        // An object without a text of its own takes the name kept in its object record.
        if (name == nullptr || name[0] == '\0')
            name = loader->poolText(loader->objectNameOffset(f.objectIndex));
    } else if (f.attributeIndex >= 0) {
        name = loader->poolText(f.childOffset);
    } else {
        name = loader->poolText(f.valueOffset);
    }
    return name != nullptr ? name : "";
}

const char* BinaryNode::getValueText(const BinaryDocument* loader) const
{
    if (loader == nullptr || !loader->holdsNode(this))
        return "";
    const char* text = loader->poolText(fieldsOf(m_bytes).valueOffset);
    if (text == nullptr)
        return "";
    // A string stored as "null" stands for no text; answering "" leaves the body untouched, so reads stay const.
    // Compared up to the text's own end: a shorter text may be the last bytes of the pool.
    if (std::strcmp(text, "null") == 0 && getType(loader) == 5)
        return "";
    return text;
}

// Reads the record without a document to check it against, so the node must belong to a document
// that is still loaded. A scalar element answers 0 because its count byte holds a type.
int BinaryNode::getChildNum() const
{
    const Fields f = fieldsOf(m_bytes);
    return isScalarElement(f) ? 0 : static_cast<int>(f.countOrType);
}

const BinaryNode* BinaryNode::getChildArray(const BinaryDocument* loader) const
{
    if (loader == nullptr || getChildNum() == 0 || !loader->holdsNode(this))
        return nullptr;
    // The children lie side by side from here, getChildNum() of them.
    return loader->nodeAt(fieldsOf(m_bytes).childOffset);
}

// ---- BinaryDocument

BinaryDocument::~BinaryDocument()
{
    clear();
}

void BinaryDocument::clear()
{
    gx::MemoryPool::free(m_body);
    m_body = nullptr;
    m_bodySize = m_attributeOffset = m_attributeEnd = m_nodeOffset = m_nodeEnd = m_stringOffset = m_stringEnd = 0;
    m_objectCount = m_textLimit = 0;
}

bool BinaryDocument::readGxBinBuff(const unsigned char* bytes, size_t length)
{
    // A loaded document is kept and the new bytes are not looked at; call clear first to load
    // another.
    if (m_body != nullptr)
        return true;
    if (bytes == nullptr || length < kHeaderSize) {
        gx::log("BinaryDocument: the data is shorter than its %zu-byte header", kHeaderSize);
        return false;
    }
    const uint32_t bodySize = readU32(bytes + 64);
    const uint32_t storedSize = readU32(bytes + 68);
    // Checked before anything is allocated, so a header cannot ask for more than the inflate
    // limit.
    if (bodySize == 0 || bodySize > gx::ZipUtils::kDefaultInflateLimit) {
        gx::log("BinaryDocument: body size %u is outside 1..%lld bytes", bodySize,
                static_cast<long long>(gx::ZipUtils::kDefaultInflateLimit));
        return false;
    }
    const size_t available = length - kHeaderSize;
    // A stored size of zero means the body is not compressed and takes bodySize bytes as it
    // stands.
    if ((storedSize == 0 ? bodySize : storedSize) > available) {
        gx::log("BinaryDocument: the header states %u bytes but %zu follow it", storedSize == 0 ? bodySize : storedSize,
                available);
        return false;
    }

    unsigned char* body = nullptr;
    if (storedSize == 0) {
        body = static_cast<unsigned char*>(gx::MemoryPool::allocate(bodySize));
        if (body != nullptr)
            std::memcpy(body, bytes + kHeaderSize, bodySize);
    } else {
        const int64_t inflated =
            gx::ZipUtils::inflateMemoryWithHint(bytes + kHeaderSize, storedSize, &body, bodySize, bodySize);
        // The table offsets are checked against bodySize, so a body of any other length is
        // refused.
        if (inflated != bodySize) {
            gx::MemoryPool::free(body);
            gx::log("BinaryDocument: the body inflates to %lld bytes, not the stated %u",
                    static_cast<long long>(inflated), bodySize);
            return false;
        }
    }
    if (body == nullptr) {
        gx::log("BinaryDocument: cannot allocate a body of %u bytes", bodySize);
        return false;
    }

    m_body = body;
    m_bodySize = bodySize;
    m_attributeOffset = readU32(bytes + 76);
    m_nodeOffset = readU32(bytes + 80);
    m_stringOffset = readU32(bytes + 84);
    // A refused body is dropped completely, which leaves the document empty and ready for another
    // attempt.
    if (!validate()) {
        clear();
        return false;
    }
    return true;
}

// Text offsets are not checked here: poolText tests them at each read and answers null for a bad
// one.
bool BinaryDocument::validate()
{
    if (m_attributeOffset > m_bodySize || m_nodeOffset > m_bodySize || m_stringOffset > m_bodySize) {
        gx::log("BinaryDocument: a table offset lies past the %u-byte body", m_bodySize);
        return false;
    }
    const uint32_t starts[] = {0, m_attributeOffset, m_nodeOffset, m_stringOffset};
    // The object table starts at the beginning of the body and ends at the nearest other table: a
    // smallest offset of 120 makes room for 10 records.
    m_objectCount = std::min({m_attributeOffset, m_nodeOffset, m_stringOffset}) / kObjectRecordSize;
    m_attributeEnd = tableEnd(m_attributeOffset, starts, 4, m_bodySize);
    m_nodeEnd = tableEnd(m_nodeOffset, starts, 4, m_bodySize);
    m_stringEnd = tableEnd(m_stringOffset, starts, 4, m_bodySize);
    const auto* pool = static_cast<const unsigned char*>(m_body + m_stringOffset);
    const void* lastNul = memrchr(pool, 0, m_stringEnd - m_stringOffset);
    // One past the last NUL. For a pool of "ab", NUL, "cd" the limit is 3, so the unterminated
    // "cd" cannot be reached; a pool without a NUL gives no text at all.
    m_textLimit = lastNul != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(lastNul) - pool) + 1 : 0;
    const size_t nodeCount = (m_nodeEnd - m_nodeOffset) / BinaryNode::kSize;
    if (nodeCount == 0) {
        gx::log("BinaryDocument: the node table holds no root node");
        return false;
    }

    // One pass over every record: indexes within their tables, and child ranges that form a tree (children after
    // their parent, each record the child of one parent at most, bounded depth), so any walk ends.
    std::vector<uint16_t> depth(nodeCount, kUnclaimed);
    depth[0] = 0;
    for (size_t r = 0; r < nodeCount; ++r) {
        const Fields f = fieldsOf(m_body + m_nodeOffset + r * BinaryNode::kSize);
        if (f.objectIndex >= 0 && static_cast<uint32_t>(f.objectIndex) >= m_objectCount) {
            gx::log("BinaryDocument: node %zu names object %d of %u", r, f.objectIndex, m_objectCount);
            return false;
        }
        if (f.objectIndex >= 0 && f.attributeIndex >= 0) {
            const uint64_t first = readU32(m_body + size_t(f.objectIndex) * kObjectRecordSize + 8);
            // Computed in 64 bits, so a large offset from the file cannot wrap round to a small
            // one and pass the test.
            const uint64_t at = uint64_t(m_attributeOffset) + first + uint64_t(f.attributeIndex) * kAttributeRecordSize;
            if (at + kAttributeRecordSize > m_attributeEnd) {
                gx::log("BinaryDocument: node %zu names attribute %d past its table", r, f.attributeIndex);
                return false;
            }
        }
        if (isScalarElement(f) || f.countOrType == 0)
            continue;
        const size_t firstChild = f.childOffset / BinaryNode::kSize;
        // Children must come after their parent, which rules out cycles and means a record's depth
        // is final when the pass reaches it. In a table of 10 nodes, 3 children from record 8
        // would end at 11 and are refused.
        if (f.childOffset % BinaryNode::kSize != 0 || firstChild <= r || firstChild + f.countOrType > nodeCount) {
            gx::log("BinaryDocument: node %zu has children outside the node table", r);
            return false;
        }
        // A record without a parent counts as depth 0, so the nodes below it are checked as well.
        const uint16_t childDepth = static_cast<uint16_t>((depth[r] == kUnclaimed ? 0 : depth[r]) + 1);
        if (childDepth > kMaxDepth) {
            gx::log("BinaryDocument: nodes nest deeper than %d levels", kMaxDepth);
            return false;
        }
        for (size_t c = firstChild; c < firstChild + f.countOrType; ++c) {
            if (depth[c] != kUnclaimed) {
                gx::log("BinaryDocument: node %zu is the child of two nodes", c);
                return false;
            }
            depth[c] = childDepth;
        }
    }
    return true;
}

// The root is the first record of the node table; validate has made sure there is one.
const BinaryNode* BinaryDocument::getRootNode() const
{
    return m_body != nullptr ? reinterpret_cast<const BinaryNode*>(m_body + m_nodeOffset) : nullptr;
}

const char* BinaryDocument::poolText(uint32_t offset) const
{
    // A text that starts at or before the pool's last NUL ends inside the pool.
    if (m_body == nullptr || offset >= m_textLimit)
        return nullptr;
    return reinterpret_cast<const char*>(m_body + m_stringOffset + offset);
}

// The index must come from a node of this document, whose object index validate has checked.
uint32_t BinaryDocument::objectNameOffset(int index) const
{
    return readU32(m_body + size_t(index) * kObjectRecordSize + 4);
}

// An object record holds the byte offset of its first attribute, counted from the start of the
// attribute table. The two indexes must come from the same node, since validate checks them as a
// pair.
const unsigned char* BinaryDocument::attribute(int objectIndex, int attributeIndex) const
{
    const uint32_t first = readU32(m_body + size_t(objectIndex) * kObjectRecordSize + 8);
    return m_body + m_attributeOffset + first + size_t(attributeIndex) * kAttributeRecordSize;
}

// The offset must be the child offset of a node that has children; validate has checked just
// those.
const BinaryNode* BinaryDocument::nodeAt(uint32_t offset) const
{
    return reinterpret_cast<const BinaryNode*>(m_body + m_nodeOffset + offset);
}

} // namespace studio
