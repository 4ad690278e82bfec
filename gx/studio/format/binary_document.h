#pragma once
// studio::BinaryDocument and studio::BinaryNode: the tree of binary studio data (1.x UI, scene and armature files).

#include <cstddef>
#include <cstdint>

namespace studio {

class BinaryDocument;

/**
 * One 16-byte node record inside a loader's body, read byte by byte (records need no alignment):
 *
 *   0  int16  object index (negative: no object description)
 *   2  int16  attribute index (negative: no attribute description)
 *   4  uint8  child count; the type code instead for an array element with an attribute index
 *   5  3 bytes unused
 *   8  uint32 value text offset in the string pool
 *  12  uint32 first child offset in the node table; the key offset in the string pool for an array element
 *             with an attribute index
 *
 * The accessors take the loader that holds the record; a record the loader does not hold, or a damaged text, reads
 * as empty (type 0, "", no children).
 */
struct BinaryNode
{
    static constexpr size_t kSize = 16;

    /** Type code as rapidjson numbers them: 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number. */
    int getType(const BinaryDocument* loader) const;
    /** The node's key. */
    const char* getName(const BinaryDocument* loader) const;
    /** The node's value text; a string whose text is "null" reads as "". */
    const char* getValueText(const BinaryDocument* loader) const;
    /** The number of child records; 0 for a scalar array element, whose count byte holds its type. */
    int getChildNum() const;
    /** The first child record (the others follow it), or null when there are none. */
    const BinaryNode* getChildArray(const BinaryDocument* loader) const;

    unsigned char m_bytes[kSize];
};

/**
 * Reads one file of binary studio data: an 88-byte header (sizes at 64 and 68, table offsets at 76, 80 and 84),
 * then the body, stored or zlib-compressed. Every header field, record index, child range and text is checked when
 * the file is read or the node accessed, so a damaged file fails the read or reads as empty nodes. The table offsets
 * are copied at read time: the caller's bytes may go once readGxBinBuff returns. One thread at a time.
 */
class BinaryDocument
{
public:
    static constexpr size_t kHeaderSize = 88;
    /** Child ranges nest at most this deep, so a recursive reader cannot exhaust its stack. */
    static constexpr int kMaxDepth = 256;

    BinaryDocument() = default;
    ~BinaryDocument();
    BinaryDocument(const BinaryDocument&) = delete;
    BinaryDocument& operator=(const BinaryDocument&) = delete;

    /** Reads the file once; false (logged, loader left empty) for damaged data. A loaded loader keeps its tree. */
    bool readGxBinBuff(const unsigned char* bytes, size_t length);
    /** The first record of the node table, or null before a successful read. */
    const BinaryNode* getRootNode() const;

    // ---- Checked access for the node accessors.
    /** True when node is a whole record of this loader's node table. */
    bool holdsNode(const BinaryNode* node) const
    {
        const auto at = reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(m_body + m_nodeOffset);
        // A loaded table holds at least one record.
        return m_body != nullptr && at <= m_nodeEnd - m_nodeOffset - BinaryNode::kSize && at % BinaryNode::kSize == 0;
    }
    /** The NUL-terminated text at offset in the string pool, or null when it leaves the pool. */
    const char* poolText(uint32_t offset) const;
    /** Name text offset of object description index (checked at read time). */
    uint32_t objectNameOffset(int index) const;
    /** The attribute record of object index and attribute index (checked at read time). */
    const unsigned char* attribute(int objectIndex, int attributeIndex) const;
    /** The child record at offset in the node table (checked at read time). */
    const BinaryNode* nodeAt(uint32_t offset) const;

private:
    bool validate();
    void clear();

    unsigned char* m_body = nullptr;
    uint32_t m_bodySize = 0;
    uint32_t m_attributeOffset = 0;
    uint32_t m_attributeEnd = 0;
    uint32_t m_nodeOffset = 0;
    uint32_t m_nodeEnd = 0;
    uint32_t m_stringOffset = 0;
    uint32_t m_stringEnd = 0;
    uint32_t m_objectCount = 0;
    // Pool offsets below this start a NUL-terminated text inside the pool.
    uint32_t m_textLimit = 0;
};

} // namespace studio
