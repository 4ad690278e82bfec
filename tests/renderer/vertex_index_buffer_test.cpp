// Vertex and index buffers: creation limits and how updates are clamped to the capacity.
#include "gx/renderer/vertex_index_buffer.h"

#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;

// Checks that vertex and index buffers refuse unusable sizes, reserve their whole capacity when
// created, keep updates within it and delete their GL buffer when destroyed. Expected calls are
// compared with a recorder that is started just before the step under test. Buffers from create
// belong to the current autorelease pool, so clearing the pool is what destroys them.
class GPUBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        ASSERT_TRUE(m_gl.isValid());
    }
    // Buffers go while their context lives.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    test::HeadlessGL m_gl{1, 1};
};

// A zero or negative size or count yields null instead of an empty buffer. An index buffer takes
// its element size from its type, so just its capacity is tried.
TEST_F(GPUBufferTest, CreationNeedsASizeAndACapacity)
{
    EXPECT_EQ(nullptr, VertexBuffer::create(0, 10, GL_STATIC_DRAW));
    EXPECT_EQ(nullptr, VertexBuffer::create(24, 0, GL_STATIC_DRAW));
    EXPECT_EQ(nullptr, VertexBuffer::create(-24, 10, GL_STATIC_DRAW));
    EXPECT_EQ(nullptr, IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0, GL_STATIC_DRAW));

    test::GLCallRecorder recorder;
    VertexBuffer* vertices = VertexBuffer::create(24, 10, GL_DYNAMIC_DRAW);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6, GL_STATIC_DRAW);
    ASSERT_NE(nullptr, vertices);
    ASSERT_NE(nullptr, indices);
    EXPECT_EQ(4, indices->getSizePerIndex());
    // Storage for the full capacity is reserved at creation: 24 × 10 = 240 bytes of vertices and 4
    // × 6 = 24 bytes of indices.
    EXPECT_EQ((std::vector<std::string>{gl("glBufferData", GL_ARRAY_BUFFER, 240, GL_DYNAMIC_DRAW),
                                        gl("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 24, GL_STATIC_DRAW)}),
              recorder.callsTo({"glBufferData"}));
}

// A negative begin moves to 0 without shortening the count, so 4 at -5 writes elements 0 to 3. A
// count past the end is cut to what remains: 8 at 6 leaves 10 - 6 = 4. The count has to be
// compared with capacity - begin, because begin + count would overflow for 0x7FFFFFFF at 5, where
// 5 elements are expected.
TEST_F(GPUBufferTest, UpdatesAreClampedToTheCapacity)
{
    struct Case
    {
        int count;
        int begin;
        bool accepted;
        long long offset; // bytes
        long long size;   // bytes
    };
    // Capacity 10 vertices of 24 bytes, or 10 16-bit indices.
    const Case cases[] = {
        {4, 2, true, 2, 4},     // inside
        {4, -5, true, 0, 4},    // a negative begin writes at 0
        {8, 6, true, 6, 4},     // past the end: cut at the capacity
        {1, 9, true, 9, 1},     // the last slot
        {0, 0, false, 0, 0},    // nothing to write
        {-2, 0, false, 0, 0},
        {0x7FFFFFFF, 5, true, 5, 5}, // begin + count overflows an int
    };
    VertexBuffer* vertices = VertexBuffer::create(24, 10, GL_STATIC_DRAW);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 10, GL_STATIC_DRAW);
    ASSERT_NE(nullptr, vertices);
    ASSERT_NE(nullptr, indices);
    // The data is never read past what the clamped count covers.
    const std::vector<unsigned char> data(24 * 10);
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps the calls of earlier cases out of the comparison,
        // so a refused update must leave it empty.
        test::GLCallRecorder recorder;
        EXPECT_EQ(c.accepted, vertices->updateVertices(data.data(), c.count, c.begin)) << c.count << "@" << c.begin;
        EXPECT_EQ(c.accepted, indices->updateIndices(data.data(), c.count, c.begin)) << c.count << "@" << c.begin;
        // The table counts in elements and is scaled here, so one row serves both buffers. For 8
        // at 6 the vertices expect offset 144 and size 96, and the indices offset 12 and size 8.
        const std::vector<std::string> expected =
            c.accepted ? std::vector<std::string>{gl("glBufferSubData", GL_ARRAY_BUFFER, c.offset * 24, c.size * 24),
                                                  gl("glBufferSubData", GL_ELEMENT_ARRAY_BUFFER, c.offset * 2,
                                                     c.size * 2)}
                       : std::vector<std::string>{};
        EXPECT_EQ(expected, recorder.callsTo({"glBufferSubData"})) << c.count << "@" << c.begin;
    }
    // Null data is refused even though the count and begin are valid.
    EXPECT_FALSE(vertices->updateVertices(nullptr, 1, 0));
}

TEST_F(GPUBufferTest, DestructionDeletesTheGLBuffer)
{
    VertexBuffer* vertices = VertexBuffer::create(8, 4, GL_STATIC_DRAW);
    ASSERT_NE(nullptr, vertices);
    // The name is copied now because the pool holds the only reference, and vertices dangles once
    // the pool is cleared.
    const uint32_t name = vertices->getVBO();
    test::GLCallRecorder recorder;
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ((std::vector<std::string>{gl("glDeleteBuffers", 1, name)}), recorder.callsTo({"glDeleteBuffers"}));
    // The recorded call shows that deletion was requested once, and this asks the context itself
    // whether the name is gone.
    EXPECT_FALSE(glIsBuffer(name));
}

} // namespace
} // namespace gx
