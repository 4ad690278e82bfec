// Triangles commands: material ids, index-count truncation and the material applied before a draw.
#include "gx/renderer/triangles_command.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_types.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/counting_program_state.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;

// Checks what a triangles command derives from its inputs: a material id hashed from texture,
// program state and blend function, an index count cut to whole triangles, and the GL calls that
// apply the material. The tests call init with the fixture's geometry and then read the getters,
// or record the calls of applyMaterial. The geometry struct and the two program states are shared
// by the commands of a test, and the fixture is built anew for each test.
class TrianglesCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        // Both states use the same program, so a difference between their ids comes from which
        // state object is used, not from the shader. The fixture owns one reference to each and
        // gives it back in TearDown, while the context still exists.
        m_stateA = new test::CountingProgramState(GLProgram::kShaderPositionColorNoMVP);
        m_stateB = new test::CountingProgramState(GLProgram::kShaderPositionColorNoMVP);
        m_triangles.verts = m_vertices;
        m_triangles.indices = m_indices;
        m_triangles.vertCount = 3;
        m_triangles.indexCount = 3;
    }

    void TearDown() override
    {
        m_stateA->release();
        m_stateB->release();
    }

    // A 1 × 1 texture with a GL name.
    static Texture2D* makeTexture()
    {
        // The caller owns the new texture and must release it.
        auto* texture = new Texture2D();
        const unsigned char pixel[4] = {255, 255, 255, 255};
        texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
        return texture;
    }

    test::HeadlessGL m_gl{4, 4};
    test::CountingProgramState* m_stateA = nullptr;
    test::CountingProgramState* m_stateB = nullptr;
    V3F_C4B_T2F m_vertices[3];
    // Six indices are stored although the default count is 3, so the test of index counts can ask
    // for up to 6 without leaving the array. Each index stays below the vertex count of 3.
    unsigned short m_indices[6] = {0, 1, 2, 0, 1, 2};
    TrianglesCommand::Triangles m_triangles;
};

TEST_F(TrianglesCommandTest, EqualMaterialsGetEqualIds)
{
    struct Material
    {
        uint32_t texture;
        GLProgramState* state;
        BlendFunc blend;
    };
    const Material base{7, m_stateA, BlendFunc::ALPHA_PREMULTIPLIED};
    struct Case
    {
        const char* title;
        Material other;
        bool equal;
    };
    // Each unequal case changes one input of the base, so a failure points at the input that was
    // left out of the id. The base blends with GL_ONE and GL_ONE_MINUS_SRC_ALPHA, so the fourth
    // case changes just the source and the fifth just the destination.
    const Case cases[] = {
        {"same texture, state and blend", base, true},
        {"another texture", {8, m_stateA, BlendFunc::ALPHA_PREMULTIPLIED}, false},
        {"another program state", {7, m_stateB, BlendFunc::ALPHA_PREMULTIPLIED}, false},
        {"another blend source", {7, m_stateA, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}, false},
        {"another blend destination", {7, m_stateA, {GL_ONE, GL_ONE}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TrianglesCommand a;
        TrianglesCommand b;
        a.init(0.0f, base.texture, base.state, base.blend, m_triangles, Mat4::IDENTITY, 0);
        // The first argument is 3 here and 0 above in every case, so the equal case also shows
        // that it takes no part in the id.
        b.init(3.0f, c.other.texture, c.other.state, c.other.blend, m_triangles, Mat4::IDENTITY, 0);
        EXPECT_EQ(c.equal, a.getMaterialID() == b.getMaterialID());
    }

    // The id is XXH32 (seed 0) of: state pointer (8 bytes), texture, source, destination, 4 zero bytes.
    unsigned char record[24] = {};
    // Widening to 64 bits makes the pointer fill its 8 bytes even where pointers are 4 bytes long.
    const uint64_t pointer = reinterpret_cast<uintptr_t>(base.state);
    std::memcpy(record, &pointer, 8);
    std::memcpy(record + 8, &base.texture, 4);
    std::memcpy(record + 12, &base.blend.src, 4);
    // The fields end at byte 20. Bytes 20 to 23 keep the zeros of the initialiser and are hashed
    // too, so the hash covers no undefined padding.
    std::memcpy(record + 16, &base.blend.dst, 4);
    TrianglesCommand command;
    command.init(0.0f, base.texture, base.state, base.blend, m_triangles, Mat4::IDENTITY, 0);
    EXPECT_EQ(XXH32(record, sizeof(record), 0), command.getMaterialID());
}

// Commands with equal ids can still need different alpha textures, so code that compares ids has
// to compare the alpha texture ids as well.
TEST_F(TrianglesCommandTest, TheAlphaTextureTakesNoPartInTheId)
{
    Texture2D* colour = makeTexture();
    Texture2D* alpha = makeTexture();
    ASSERT_NE(0u, colour->getName());

    TrianglesCommand plain;
    plain.init(0.0f, colour, m_stateA, BlendFunc::ALPHA_PREMULTIPLIED, m_triangles, Mat4::IDENTITY, 0);
    EXPECT_EQ(0u, plain.getAlphaTextureID());
    const uint32_t id = plain.getMaterialID();

    colour->setAlphaTexture(alpha);
    TrianglesCommand withAlpha;
    withAlpha.init(0.0f, colour, m_stateA, BlendFunc::ALPHA_PREMULTIPLIED, m_triangles, Mat4::IDENTITY, 0);
    EXPECT_EQ(alpha->getName(), withAlpha.getAlphaTextureID());
    EXPECT_EQ(id, withAlpha.getMaterialID());

    // Re-initialising with the same material keeps the id, also when only the alpha texture changed.
    plain.init(1.0f, colour, m_stateA, BlendFunc::ALPHA_PREMULTIPLIED, m_triangles, Mat4::IDENTITY, 0);
    EXPECT_EQ(id, plain.getMaterialID());
    EXPECT_EQ(alpha->getName(), plain.getAlphaTextureID());

    // Applying binds both textures, sets the blend function and applies the program state once.
    GL::invalidateStateCache();
    // The state cache was invalidated just before, because a binding or blend state it already
    // held could be skipped and would then be absent from the exact list below.
    test::GLCallRecorder recorder;
    withAlpha.applyMaterial();
    // The colour texture goes to unit 0 and the alpha texture to unit 1. The order of the calls is
    // compared too, with the program coming last.
    EXPECT_EQ((std::vector<std::string>{gl("glActiveTexture", GL_TEXTURE0),
                                        gl("glBindTexture", GL_TEXTURE_2D, colour->getName()),
                                        gl("glActiveTexture", GL_TEXTURE1),
                                        gl("glBindTexture", GL_TEXTURE_2D, alpha->getName()), gl("glEnable", GL_BLEND),
                                        gl("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA),
                                        gl("glUseProgram", m_stateA->getGLProgram()->getProgram())}),
              recorder.callsTo({"glActiveTexture", "glBindTexture", "glEnable", "glBlendFunc", "glUseProgram"}));
    EXPECT_EQ(1, m_stateA->getApplyCount());

    alpha->release();
    colour->release();
}

// The count becomes count - count % 3: 5 indices give 3, and 2 give 0, which is a valid empty
// command.
TEST_F(TrianglesCommandTest, IndexCountsDropTheirRemainderOfThree)
{
    const int counts[][2] = {{6, 6}, {5, 3}, {4, 3}, {2, 0}, {0, 0}};
    for (const auto& count : counts) {
        TrianglesCommand command;
        m_triangles.indexCount = count[0];
        // The suffix in 0u picks the overload that takes a GL texture name. A plain 0 would
        // convert equally well to a null texture pointer, and the call would be ambiguous.
        command.init(0.0f, 0u, m_stateA, BlendFunc::DISABLE, m_triangles, Mat4::IDENTITY, 0);
        EXPECT_EQ(count[1], command.getIndexCount()) << count[0] << " indices";
    }
}

} // namespace
} // namespace gx
