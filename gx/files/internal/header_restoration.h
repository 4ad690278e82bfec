#pragma once
// Restoration of scrambled file headers (the tag kinds and the body descrambler of resource_format.h).

#include <cstddef>
#include <cstdint>

namespace gx::detail {

/** Puts a tagged file's real first bytes back and descrambles its body in place; returns how many bytes the
 *  caller must drop from the end (4 for a tail tag, else 0). Untagged data and data under 4 bytes stay as they are. */
int restoreFileHeader(unsigned char* bytes, int64_t length);

/**
 * Restores any stretch of a stored file without the rest of it. A byte's restored value depends only on the
 * stored byte, its offset, the file's length, the first word and first 128-byte block of the body and, for a
 * tail tag, the file's last word; so the restorer is built from the file's first kHeadBytes bytes (fewer when
 * the file is shorter) and its last four, and restores each stretch exactly as restoreFileHeader restores the
 * whole file (the four bytes a tail tag drops read as its filler).
 */
class FileRestorer
{
public:
    static constexpr size_t kHeadBytes = 4 + 128;

    /** head: the stored file's first min(length, kHeadBytes) bytes; lastWord: its last four, needed only when
     *  movesLastWord says so (may be null otherwise). */
    FileRestorer(const unsigned char* head, const unsigned char* lastWord, uint64_t length);
    /** A restorer that changes nothing. */
    FileRestorer() = default;

    /** The restorer for a stored file, kept per thread while that thread reads more of the same file (same
     *  length, first bytes and last word): making one costs about as much as restoring 64 KiB. */
    static const FileRestorer& forFile(const unsigned char* head, const unsigned char* lastWord, uint64_t length);

    /** True when the file's first word is a tail tag, so restoring needs the file's last word. */
    static bool movesLastWord(const unsigned char* head, uint64_t length);

    /** False when restoration leaves the file as it is (untagged, or under four bytes). */
    bool changesBytes() const { return m_kind != Kind::None; }
    /** How many bytes the whole-file restoration drops from the end. */
    int droppedBytes() const { return m_kind == Kind::Tail ? 4 : 0; }
    /** Restores in place the count stored bytes found at offset (offset + count <= length). */
    void restore(unsigned char* bytes, uint64_t offset, size_t count) const;

private:
    enum class Kind : uint8_t { None, Plain, Prefix, Tail, Masked };
    static constexpr size_t kBlock = 128;
    static constexpr size_t kSelectors = 9;

    // The body: bytes 4.. of the file (from byte 0 for a tail tag) as the descrambler sees them.
    void descramble(unsigned char* body, uint64_t at, size_t count) const;

    Kind m_kind = Kind::None;
    uint64_t m_length = 0;
    uint64_t m_bodyLength = 0;
    // Restored first word (head kinds) or the moved last word (tail kind), and the tail kind's filler.
    unsigned char m_word[4] = {};
    unsigned char m_filler[4] = {};
    unsigned char m_bodyMask = 0;
    // Keys the first block's keystream. XOR values: per block index modulo 9 the masks of a later whole block;
    // the masks of the last partial block.
    uint32_t m_seed = 0;
    unsigned char m_blockMasks[kSelectors][kBlock] = {};
    unsigned char m_tailMasks[kBlock] = {};
};

} // namespace gx::detail
