#include "gx/files/resizable_buffer.h"

#include "gx/files/pooled_buffer.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace gx {
namespace {

std::string contents(const ResizableBuffer& buffer)
{
    return buffer.buffer() == nullptr ? std::string()
                                      : std::string(static_cast<const char*>(buffer.buffer()), buffer.size());
}

void fill(ResizableBuffer& buffer, const std::string& text)
{
    buffer.resize(text.size());
    ASSERT_EQ(buffer.size(), text.size());
    std::memcpy(buffer.buffer(), text.data(), text.size());
}

// The three adapters must behave alike for everything callers rely on.
template <typename T>
void checkResizing(const char* name)
{
    SCOPED_TRACE(name);
    T target{};
    ResizableBufferAdapter<T> buffer(&target);
    EXPECT_EQ(buffer.size(), 0u);

    const std::string ten = "0123456789";
    fill(buffer, ten);
    buffer.resize(100);
    ASSERT_EQ(buffer.size(), 100u);
    EXPECT_EQ(contents(buffer).substr(0, 10), ten);

    // Shrinking keeps the first bytes.
    std::memset(static_cast<char*>(buffer.buffer()) + 10, 'x', 90);
    buffer.resize(10);
    EXPECT_EQ(contents(buffer), ten);
    buffer.resize(3);
    buffer.resize(10);
    EXPECT_EQ(contents(buffer).substr(0, 3), "012");

    buffer.resize(0);
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(ResizableBuffer, AdaptersResizeKeepingTheirFirstBytes)
{
    checkResizing<Data>("Data");
    checkResizing<std::string>("string");
    checkResizing<allocator::PooledBuffer>("PooledBuffer");
}

// Data and PooledBuffer keep their block when shrunk: a later grow within it needs no new allocation.
template <typename T>
void checkShrinkKeepsBlock(const char* name)
{
    SCOPED_TRACE(name);
    T target{};
    ResizableBufferAdapter<T> buffer(&target);
    fill(buffer, std::string(100, 'a'));
    void* const block = buffer.buffer();
    for (size_t size : {size_t{100}, size_t{10}, size_t{0}}) {
        buffer.resize(size);
        EXPECT_EQ(buffer.size(), size);
        EXPECT_EQ(buffer.buffer(), block) << "size " << size;
    }
}

TEST(ResizableBuffer, ShrinkingKeepsTheBlock)
{
    checkShrinkKeepsBlock<Data>("Data");
    checkShrinkKeepsBlock<allocator::PooledBuffer>("PooledBuffer");
}

TEST(ResizableBuffer, DataGrowsASystemBlockThroughThePool)
{
    // A copied Data holds a system block; growing it must not mix allocators.
    Data original;
    unsigned char seed[4] = {1, 2, 3, 4};
    original.copy(seed, 4);
    Data data(original);
    ResizableBufferAdapter<Data> buffer(&data);
    buffer.resize(1 << 20);
    ASSERT_EQ(data.getSize(), 1 << 20);
    EXPECT_EQ(std::memcmp(data.getBytes(), seed, 4), 0);
}

TEST(ResizableBuffer, StringBufferIsNullOnlyWhileEmpty)
{
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    EXPECT_EQ(buffer.buffer(), nullptr);
    buffer.resize(4);
    ASSERT_NE(buffer.buffer(), nullptr);
    EXPECT_EQ(text, std::string(4, '\0'));
}

TEST(ResizableBuffer, TakeBufferAdoptsOrCopiesThePoolBlock)
{
    const auto block = [] {
        auto* bytes = static_cast<unsigned char*>(MemoryPool::allocate(6));
        std::memcpy(bytes, "block", 6);
        return bytes;
    };

    Data data;
    ResizableBufferAdapter<Data> dataBuffer(&data);
    fill(dataBuffer, "old bytes");
    unsigned char* forData = block();
    dataBuffer.takeBuffer(forData, 5);
    EXPECT_EQ(data.getBytes(), forData);
    EXPECT_EQ(data.getSize(), 5);

    allocator::PooledBuffer mail;
    ResizableBufferAdapter<allocator::PooledBuffer> mailBuffer(&mail);
    fill(mailBuffer, "old bytes");
    unsigned char* forMail = block();
    mailBuffer.takeBuffer(forMail, 5);
    EXPECT_EQ(mail.data(), forMail);
    EXPECT_EQ(mail.size(), 5u);

    // The string copies the bytes and releases the block (a leak would show under the address sanitizer).
    std::string text = "old bytes";
    ResizableBufferAdapter<std::string> textBuffer(&text);
    textBuffer.takeBuffer(block(), 5);
    EXPECT_EQ(text, "block");
}

TEST(ResizableBuffer, TakingTheTargetsOwnBlockKeepsItsBytes)
{
    // A read that hands back the block it was given must not see it released first.
    Data data;
    ResizableBufferAdapter<Data> dataBuffer(&data);
    fill(dataBuffer, "0123456789");
    dataBuffer.takeBuffer(dataBuffer.buffer(), 4);
    EXPECT_EQ(contents(dataBuffer), "0123");

    allocator::PooledBuffer mail;
    ResizableBufferAdapter<allocator::PooledBuffer> mailBuffer(&mail);
    fill(mailBuffer, "0123456789");
    mailBuffer.takeBuffer(mailBuffer.buffer(), 4);
    EXPECT_EQ(contents(mailBuffer), "0123");
}

} // namespace
} // namespace gx
