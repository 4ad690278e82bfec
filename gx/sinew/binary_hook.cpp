#include "gx/sinew/binary_hook.h"

#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/scramble.h"
#include "gx/sinew/skeleton_data.h"

#include <cstring>

namespace {

snIntReader s_intReader = _snReadPlainInt;
snStringReader s_stringReader = _snReadPlainString;
Hack* s_active = nullptr;

int readHookedInt(snBinaryInput* input)
{
    return s_active->readInt(input);
}

char* readHookedString(snBinaryInput* input)
{
    return s_active->readString(input);
}

} // namespace

uint32_t snBinaryInput::readBigEndian32()
{
    if (remaining() < 4) {
        fail("truncated data");
        return 0;
    }
    const uint32_t value = (static_cast<uint32_t>(cursor[0]) << 24) | (static_cast<uint32_t>(cursor[1]) << 16)
        | (static_cast<uint32_t>(cursor[2]) << 8) | cursor[3];
    cursor += 4;
    return value;
}

uint32_t snBinaryInput::readVarint()
{
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const unsigned char b = readByte();
        value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0)
            return value;
    }
    fail("varint longer than 5 bytes");
    return 0;
}

char* snBinaryInput::readPlainString()
{
    const uint32_t n = readVarint();
    if (n == 0)
        return nullptr;
    if (n - 1 > remaining()) {
        fail("truncated data");
        return nullptr;
    }
    char* text = sinew::detail::copyText(reinterpret_cast<const char*>(cursor), n - 1);
    cursor += n - 1;
    return text;
}

void _snSetBinaryReaders(snIntReader intReader, snStringReader stringReader)
{
    s_intReader = intReader;
    s_stringReader = stringReader;
}

int _snReadInt(snBinaryInput* input)
{
    return s_intReader(input);
}

char* _snReadString(snBinaryInput* input)
{
    return s_stringReader(input);
}

int _snReadPlainInt(snBinaryInput* input)
{
    return static_cast<int>(input->readBigEndian32());
}

char* _snReadPlainString(snBinaryInput* input)
{
    return input->readPlainString();
}

Hack* Hack::instance()
{
    static RuntimeHack runtime;
    return &runtime;
}

void Hack::begin(const char*, snBinaryInput* input)
{
    m_start = input->cursor;
    m_copyPosition = input->cursor;
    m_key = 0;
    m_counter = 0;
    s_active = this;
    _snSetBinaryReaders(readHookedInt, readHookedString);
}

void Hack::deriveKey(const snSkeletonData* data)
{
    const char* hash = data->hash != nullptr ? data->hash : "";
    m_hashLength = std::strlen(hash);
    if (m_hashLength >= sizeof(m_hash))
        m_hashLength = sizeof(m_hash) - 1;
    std::memcpy(m_hash, hash, m_hashLength);
    m_hash[m_hashLength] = '\0';
    m_width = sinew::scramble::wholeOf(data->width);
    m_height = sinew::scramble::wholeOf(data->height);
    m_key = sinew::scramble::deriveKey(hash, data->version, m_width, m_height);
    m_counter = 0;
}

uint32_t Hack::nextMask()
{
    return sinew::scramble::valueMask(m_key, m_hash, m_hashLength, m_counter++);
}

void Hack::readHeader(const snSkeletonData* data, snBinaryInput*)
{
    deriveKey(data);
}

void Hack::end(snBinaryInput*)
{
    m_start = nullptr;
    m_copyPosition = nullptr;
}

int Hack::readInt(snBinaryInput* input)
{
    const uint32_t stored = input->readBigEndian32();
    if (m_key == 0)
        return static_cast<int>(stored);
    return static_cast<int>(stored ^ nextMask());
}

char* Hack::readString(snBinaryInput* input)
{
    if (m_key == 0)
        return input->readPlainString();
    input->readByte(); // the leading byte carries nothing the reader needs
    if (input->remaining() == 0) {
        input->fail("truncated data");
        return nullptr;
    }
    if (input->cursor[0] == 0) {
        ++input->cursor;
        return nullptr;
    }
    if (input->remaining() >= 2 && input->cursor[0] == 255 && input->cursor[1] == 0) {
        input->cursor += 2;
        return sinew::detail::copyText("");
    }
    const void* terminator = std::memchr(input->cursor, 0, input->remaining());
    if (terminator == nullptr) {
        input->fail("truncated data");
        return nullptr;
    }
    const auto length = static_cast<size_t>(static_cast<const unsigned char*>(terminator) - input->cursor);
    char* text = sinew::detail::copyText(reinterpret_cast<const char*>(input->cursor), length);
    input->cursor += length + 1;
    return text;
}

void RuntimeHack::readHeader(const snSkeletonData* data, snBinaryInput* input)
{
    deriveKey(data);
    if (input->remaining() > 0 && input->cursor[0] == sinew::scramble::kMarker) {
        ++input->cursor;
        return;
    }
    m_key = 0;
    _snSetBinaryReaders(_snReadPlainInt, _snReadPlainString);
}
