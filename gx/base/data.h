#pragma once
// Data: an owned byte buffer (pointer and signed 64-bit size) released through MemoryPool::free.

#include <cstdint>

namespace gx {

// Exclusively owned bytes; copies are deep, moves are cheap, destruction releases the block.
class Data {
public:
    Data() = default;
    // A fresh system block with the other's bytes; copying an empty Data gives an empty Data.
    Data(const Data& other);
    // Takes the other's block and leaves it empty.
    Data(Data&& other) noexcept;
    ~Data();
    // Replaces the contents with a fresh copy of the other's bytes and releases the old block.
    Data& operator=(const Data& other);
    // Takes the other's block; assigning a Data to itself changes nothing.
    Data& operator=(Data&& other) noexcept;

    // The bytes, still owned by the Data; null when empty.
    unsigned char* getBytes() const { return m_bytes; }
    // The byte count.
    int64_t getSize() const { return m_size; }
    // Copies size bytes into a fresh system block; returns the new size, or 0 (Data unchanged) when nothing was copied.
    int64_t copy(const unsigned char* bytes, int64_t size);
    // Adopts bytes as they are, without copying and without releasing the block held before.
    void fastSet(unsigned char* bytes, int64_t size);
    // Releases the block and empties the Data.
    void clear();
    // True when there are no bytes (null pointer or size 0).
    bool isNull() const { return m_bytes == nullptr || m_size == 0; }
    // Hands the block to the caller (release it with MemoryPool::free) and empties the Data.
    unsigned char* takeBuffer(int64_t* outSize = nullptr);

private:
    void move(Data& other);
    // Allocates and fills the new block before releasing the old one, so bytes may point into it.
    int64_t replaceWithCopy(const unsigned char* bytes, int64_t size);

    unsigned char* m_bytes = nullptr;
    int64_t m_size = 0;
};

}  // namespace gx
