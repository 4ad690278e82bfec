#pragma once
// ResizableBuffer: the byte-buffer interface that file reads fill, and its adapters for Data, strings and
// PooledBuffer.

#include <cstddef>
#include <string>

namespace gx {

class Data;

namespace allocator {
class PooledBuffer;
} // namespace allocator

/** A byte container that reads can size, fill and hand a memory-pool block to. */
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    /** The content size in bytes. */
    virtual size_t size() const = 0;
    /** Makes the content exactly size bytes, keeping the first ones; on allocation failure nothing changes. */
    virtual void resize(size_t size) = 0;
    /** The first content byte; may be null when the content is empty. */
    virtual void* buffer() const = 0;
    /** Replaces the content by a memory-pool block of size bytes; the block is no longer the caller's. */
    virtual void takeBuffer(void* block, size_t size) = 0;
};

/** Adapts one target object, referenced and not owned; only the three specialisations below exist. */
template <typename T>
class ResizableBufferAdapter;

/** Over a Data: grows its block through the memory pool, shrinks by size alone, adopts taken blocks. */
template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* target) : m_target(target) {}
    size_t size() const override;
    void resize(size_t size) override;
    void* buffer() const override;
    void takeBuffer(void* block, size_t size) override;

private:
    Data* m_target;
};

/** Over a byte string: new bytes are zero; taken blocks are copied in and released. */
template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* target) : m_target(target) {}
    size_t size() const override;
    void resize(size_t size) override;
    void* buffer() const override;
    void takeBuffer(void* block, size_t size) override;

private:
    std::string* m_target;
};

/** Over a PooledBuffer: its block only grows (through the memory pool); taken blocks are adopted. */
template <>
class ResizableBufferAdapter<allocator::PooledBuffer> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(allocator::PooledBuffer* target) : m_target(target) {}
    size_t size() const override;
    void resize(size_t size) override;
    void* buffer() const override;
    void takeBuffer(void* block, size_t size) override;

private:
    allocator::PooledBuffer* m_target;
};

} // namespace gx
