// Primitives: vertex streams set up in semantic order, indexed ranges, and a primitive drawn by the renderer.
#include "gx/renderer/primitive.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/primitive_command.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/vertex_data.h"
#include "gx/renderer/vertex_index_buffer.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;
using Rgba = std::array<int, 4>;

VertexStreamFormat stream(int semantic, int size, GLenum type, bool normalize, int offset)
{
    VertexStreamFormat format;
    format.semantic = semantic;
    format.size = size;
    format.type = type;
    format.normalize = normalize;
    format.offset = offset;
    return format;
}

class PrimitiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        ASSERT_TRUE(m_gl.isValid());
        Configuration::getInstance()->gatherGPUInfo();
        GL::invalidateStateCache();
        m_gl.loadPixelProjection();
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A red square from (8, 8) to (24, 24) as two triangles over one buffer of 24-byte vertices.
    Primitive* square(IndexBuffer::IndexType type)
    {
        const Color4B red(255, 0, 0, 255);
        const V3F_C4B_T2F vertices[4] = {{Vec3(8, 24, 0), red, Tex2F(0, 1)},
                                         {Vec3(8, 8, 0), red, Tex2F(0, 0)},
                                         {Vec3(24, 24, 0), red, Tex2F(1, 1)},
                                         {Vec3(24, 8, 0), red, Tex2F(1, 0)}};
        VertexBuffer* buffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), 4, GL_STATIC_DRAW);
        buffer->updateVertices(vertices, 4, 0);
        VertexData* data = VertexData::create();
        data->setStream(buffer, stream(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, false, 0));
        data->setStream(buffer, stream(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, 12));
        IndexBuffer* indices = IndexBuffer::create(type, 6, GL_STATIC_DRAW);
        const unsigned short shorts[6] = {0, 1, 2, 3, 2, 1};
        const unsigned int ints[6] = {0, 1, 2, 3, 2, 1};
        if (type == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16)
            indices->updateIndices(shorts, 6, 0);
        else
            indices->updateIndices(ints, 6, 0);
        Primitive* primitive = Primitive::create(data, indices, GL_TRIANGLES);
        primitive->setCount(6);
        return primitive;
    }

    test::HeadlessGL m_gl{32, 32};
};

TEST_F(PrimitiveTest, StreamsAreSetInSemanticOrderWithASharedBufferBoundOnce)
{
    VertexBuffer* shared = VertexBuffer::create(24, 4, GL_STATIC_DRAW);
    VertexBuffer* own = VertexBuffer::create(8, 4, GL_STATIC_DRAW);
    VertexBuffer* replaced = VertexBuffer::create(8, 4, GL_STATIC_DRAW);
    VertexData* data = VertexData::create();
    EXPECT_TRUE(data->setStream(replaced, stream(2, 2, GL_FLOAT, false, 0)));
    EXPECT_EQ(2u, replaced->getReferenceCount());
    EXPECT_TRUE(data->setStream(own, stream(2, 2, GL_FLOAT, false, 0)));
    EXPECT_EQ(1u, replaced->getReferenceCount()) << "the earlier buffer of semantic 2 is let go";
    EXPECT_TRUE(data->setStream(shared, stream(0, 3, GL_FLOAT, false, 0)));
    EXPECT_TRUE(data->setStream(shared, stream(1, 4, GL_UNSIGNED_BYTE, true, 12)));
    EXPECT_EQ(3, data->getVertexStreamCount());

    EXPECT_FALSE(data->setStream(nullptr, stream(3, 2, GL_FLOAT, false, 0)));
    EXPECT_EQ(3, data->getVertexStreamCount());

    test::GLCallRecorder recorder;
    data->use();
    EXPECT_EQ((std::vector<std::string>{
                  gl("glEnableVertexAttribArray", 0),
                  gl("glEnableVertexAttribArray", 1),
                  gl("glEnableVertexAttribArray", 2),
                  gl("glBindBuffer", GL_ARRAY_BUFFER, shared->getVBO()),
                  gl("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 24, 0),
                  gl("glVertexAttribPointer", 1, 4, GL_UNSIGNED_BYTE, 1, 24, 12),
                  gl("glBindBuffer", GL_ARRAY_BUFFER, own->getVBO()),
                  gl("glVertexAttribPointer", 2, 2, GL_FLOAT, 0, 8, 0),
              }),
              recorder.callsTo({"glEnableVertexAttribArray", "glBindBuffer", "glVertexAttribPointer"}));
}

TEST_F(PrimitiveTest, IndexedRangesStartAtTheirByteOffset)
{
    EXPECT_EQ(nullptr, Primitive::create(nullptr, nullptr, GL_TRIANGLES));

    struct Case
    {
        IndexBuffer::IndexType type;
        GLenum glType;
        int start;
        int count;
        long long offset;
    };
    const Case cases[] = {
        {IndexBuffer::IndexType::INDEX_TYPE_UINT_32, GL_UNSIGNED_INT, 3, 3, 12},
        {IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, GL_UNSIGNED_SHORT, 3, 3, 6},
        {IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, GL_UNSIGNED_SHORT, 0, 6, 0},
    };
    for (const Case& c : cases) {
        Primitive* primitive = square(c.type);
        primitive->setStart(c.start);
        primitive->setCount(c.count);
        test::GLCallRecorder recorder;
        primitive->draw();
        EXPECT_EQ((std::vector<std::string>{gl("glDrawElements", GL_TRIANGLES, c.count, c.glType, c.offset)}),
                  recorder.callsTo({"glDrawElements"}));
        const std::vector<std::string> unbinds = recorder.callsTo({"glBindBuffer"});
        ASSERT_GE(unbinds.size(), 2u);
        EXPECT_EQ(gl("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 0), unbinds[unbinds.size() - 2]);
        EXPECT_EQ(gl("glBindBuffer", GL_ARRAY_BUFFER, 0), unbinds.back());
    }

    // Without indices the range counts vertices.
    VertexBuffer* buffer = VertexBuffer::create(12, 4, GL_STATIC_DRAW);
    VertexData* data = VertexData::create();
    data->setStream(buffer, stream(0, 3, GL_FLOAT, false, 0));
    Primitive* strip = Primitive::create(data, nullptr, GL_TRIANGLE_STRIP);
    strip->setStart(1);
    strip->setCount(3);
    test::GLCallRecorder recorder;
    strip->draw();
    EXPECT_EQ((std::vector<std::string>{gl("glDrawArrays", GL_TRIANGLE_STRIP, 1, 3)}),
              recorder.callsTo({"glDrawArrays"}));
}

TEST_F(PrimitiveTest, APrimitiveCommandDrawsThroughTheRenderer)
{
    Renderer renderer;
    renderer.initGLView();
    renderer.setClearColor(Color4F(0, 0, 0, 1));
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionColor);
    ASSERT_NE(nullptr, state);

    struct Case
    {
        int start;
        int count;
        Rgba upperLeft; // at (12, 20): only in the first triangle
        Rgba lowerRight; // at (20, 12): only in the second
    };
    const Rgba red{255, 0, 0, 255};
    const Rgba black{0, 0, 0, 255};
    const Case cases[] = {{0, 6, red, red}, {3, 3, black, red}, {0, 3, red, black}};
    for (const Case& c : cases) {
        Primitive* primitive = square(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16);
        primitive->setStart(c.start);
        primitive->setCount(c.count);
        PrimitiveCommand command;
        command.init(0.0f, 0, state, BlendFunc::DISABLE, primitive, Mat4::IDENTITY, 0);
        renderer.clear();
        renderer.clearDrawStats();
        renderer.addCommand(&command);
        renderer.render();
        EXPECT_EQ(c.upperLeft, test::readPixel(12, 20)) << c.start << "+" << c.count;
        EXPECT_EQ(c.lowerRight, test::readPixel(20, 12)) << c.start << "+" << c.count;
        EXPECT_EQ(black, test::readPixel(2, 2));
        EXPECT_EQ(1u, renderer.getDrawnBatches());
        EXPECT_EQ(static_cast<size_t>(c.count), renderer.getDrawnVertices());
    }
}

} // namespace
} // namespace gx
