#pragma once
// The binary reader's hook: every 4-byte value and every text of a skeleton binary is read through two
// process-wide reader functions, which the hook picks per file. The run-time reader reads plain files and files
// scrambled by our converter tool (marked by the byte 36 after the header). The runtime holds no writer: converting
// lives in the tool, which writes only where it is told.

#include <cstddef>
#include <cstdint>

struct snSkeletonData;

/** A bounded cursor over a skeleton binary: a read past end, or a malformed value, sets failure and reads 0. */
struct snBinaryInput {
    const unsigned char* start;
    const unsigned char* cursor;
    const unsigned char* end;
    const char* failure; // why reading stopped, or null

    size_t remaining() const { return static_cast<size_t>(end - cursor); }
    void fail(const char* why)
    {
        if (failure == nullptr)
            failure = why;
        cursor = end;
    }
    /** One byte, or 0 past the end. */
    unsigned char readByte()
    {
        if (cursor >= end) {
            fail("truncated data");
            return 0;
        }
        return *cursor++;
    }
    /** 4 bytes big-endian, or 0 past the end. */
    uint32_t readBigEndian32();
    /** A varint of at most 5 bytes. */
    uint32_t readVarint();
    /** The plain text form: a varint n, none for 0, else n − 1 bytes (copied from the hooks). */
    char* readPlainString();
};

using snIntReader = int (*)(snBinaryInput* input);
using snStringReader = char* (*)(snBinaryInput* input);

/** Replaces both process-wide reader functions. */
void _snSetBinaryReaders(snIntReader intReader, snStringReader stringReader);
/** Reads through the installed functions. */
int _snReadInt(snBinaryInput* input);
char* _snReadString(snBinaryInput* input);
/** The plain pair. */
int _snReadPlainInt(snBinaryInput* input);
char* _snReadPlainString(snBinaryInput* input);

/** The hook: begin before reading, readHeader right after the header, end after a successful read. */
class Hack
{
public:
    /** The process-wide run-time reader. */
    static Hack* instance();

    virtual ~Hack() = default;
    /** Resets the key and counter and installs the hooked readers, which read plain until the key is set. */
    virtual void begin(const char* path, snBinaryInput* input);
    /** Derives the key from the header held by data. */
    virtual void readHeader(const snSkeletonData* data, snBinaryInput* input);
    virtual void end(snBinaryInput* input);
    virtual int readInt(snBinaryInput* input);
    virtual char* readString(snBinaryInput* input);

    uint32_t getKey() const { return m_key; }
    uint32_t getCounter() const { return m_counter; }

protected:
    Hack() = default;
    /** Copies the header and derives the key; the counter starts at 0. */
    void deriveKey(const snSkeletonData* data);
    /** The mask of the next scrambled value (advances the counter). */
    uint32_t nextMask();

    const unsigned char* m_start = nullptr;
    const unsigned char* m_copyPosition = nullptr;
    char m_hash[256] = {};
    size_t m_hashLength = 0;
    uint32_t m_width = 0, m_height = 0;
    uint32_t m_key = 0;
    uint32_t m_counter = 0;
};

/** The run-time reader: plain or scrambled, told apart by the marker. */
class RuntimeHack : public Hack
{
public:
    RuntimeHack() = default;
    void readHeader(const snSkeletonData* data, snBinaryInput* input) override;
};
