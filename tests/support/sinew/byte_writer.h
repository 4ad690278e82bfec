#pragma once
// gx::test::SkeletonByteWriter: the primitives of skeleton binaries, written plain or scrambled under the run-time
// reader's constants (the scrambling starts after a header written with scrambled set).

#include "gx/sinew/internal/scramble.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gx::test {

class SkeletonByteWriter
{
public:
    std::vector<unsigned char> bytes;

    void byte(unsigned b) { bytes.push_back(static_cast<unsigned char>(b)); }
    void varint(uint32_t v)
    {
        while (v >= 0x80) {
            byte((v & 0x7F) | 0x80);
            v >>= 7;
        }
        byte(v);
    }
    void signedVarint(int v) { varint((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31)); }
    void int32(uint32_t v)
    {
        if (m_key != 0)
            v ^= sinew::scramble::valueMask(m_key, m_hash.data(), m_hash.size(), m_counter++);
        for (int shift = 24; shift >= 0; shift -= 8)
            byte((v >> shift) & 0xFF);
    }
    void f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        int32(v);
    }
    /** A text, or none for null. */
    void text(const char* t)
    {
        const size_t length = t != nullptr ? std::strlen(t) : 0;
        if (m_key == 0) {
            varint(t != nullptr ? static_cast<uint32_t>(length + 1) : 0);
        } else {
            byte(sinew::scramble::leadByte(length, m_key));
            if (t == nullptr) {
                byte(0);
                return;
            }
            if (length == 0)
                byte(255);
        }
        if (t != nullptr)
            bytes.insert(bytes.end(), t, t + length);
        if (m_key != 0)
            byte(0);
    }
    /** The header; scrambled adds the marker and scrambles what follows. */
    void header(const char* hash, const char* version, float width, float height, bool scrambled)
    {
        text(hash);
        text(version);
        f32(width);
        f32(height);
        if (!scrambled)
            return;
        byte(sinew::scramble::kMarker);
        m_hash = hash != nullptr ? hash : "";
        m_key = sinew::scramble::deriveKey(hash, version, sinew::scramble::wholeOf(width),
                                           sinew::scramble::wholeOf(height));
    }

private:
    std::string m_hash;
    uint32_t m_key = 0;
    uint32_t m_counter = 0;
};

} // namespace gx::test
