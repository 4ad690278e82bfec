// Program states and their cache: sharing and private copies, the two-texture key substitution, texture units,
// states from shader files, attribute pointers, values that reach GL, and what the cache keeps.
#include "gx/renderer/gl_program_state.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec4.h"
#include "gx/scene/node.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;
using test::GLCallRecorder;

// Two samplers of its own, a float array, a vec4 and a matrix.
constexpr const char* kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_matrix;
varying vec2 v_texCoord;
void main()
{
    v_texCoord = a_texCoord;
    gl_Position = u_matrix * a_position;
}
)";

// The result depends on each uniform, because a GLSL compiler may drop one that has no effect, and
// it would then have no location to set or read.
constexpr const char* kFragment = R"(
uniform sampler2D u_first;
uniform sampler2D u_second;
uniform vec4 u_tint;
uniform float u_weights[4];
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = (texture2D(u_first, v_texCoord) + texture2D(u_second, v_texCoord)) * u_tint *
                   (u_weights[0] + u_weights[1] + u_weights[2] + u_weights[3]);
}
)";

// The same names but one sampler swapped for another.
constexpr const char* kOtherFragment = R"(
uniform sampler2D u_first;
uniform sampler2D u_third;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(u_first, v_texCoord) * texture2D(u_third, v_texCoord);
}
)";

// Sets values on program states, applies them, then checks either what GL holds or which GL calls
// were made. m_program is a private program with user uniforms; tests of sharing and key
// substitution use the built-in programs of the cache.
class GLProgramStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        // Compiled afresh for each test, so no uniform value carries over from another one.
        m_program = GLProgram::createWithByteArrays(kVertex, kFragment);
        ASSERT_NE(nullptr, m_program);
    }

    // Creates one white pixel: 1 × 1 × 4 bytes. The reference from new passes to the pool, so an
    // otherwise unused texture has a count of 1, which the reference checks below build on.
    static Texture2D* makeTexture()
    {
        auto* texture = new Texture2D();
        const unsigned char pixel[4] = {255, 255, 255, 255};
        texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
        texture->autorelease();
        return texture;
    }

    // The values GL holds for a uniform of the program.
    std::vector<float> uniformValues(const char* name, size_t count) const
    {
        std::vector<float> values(count);
        // GL writes as many floats as the uniform has, whatever count says, so count must cover
        // its type: 4 for a vec4, 16 for a mat4, 1 for an array element.
        glGetUniformfv(m_program->getProgram(), m_program->getUniformLocationForName(name), values.data());
        return values;
    }

    int32_t location(const char* name) const { return m_program->getUniformLocationForName(name); }

    // Declared before the pool, which is therefore destroyed first, while its programs and
    // textures can still be deleted in this context.
    test::HeadlessGL m_gl{4, 4};
    AutoreleasePool m_pool{"GLProgramStateTest"};
    GLProgram* m_program = nullptr;
};

TEST_F(GLProgramStateTest, BuiltInKeysShareOneStateWhileCreateAndCloneKeepTheirOwnValues)
{
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor"));
    // Lookup by name and lookup by program end at the same shared state.
    EXPECT_EQ(shared, GLProgramState::getOrCreateWithGLProgram(shared->getGLProgram()));
    EXPECT_NE(shared, GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture"));
    EXPECT_EQ(nullptr, GLProgramState::getOrCreateWithGLProgramName("ShaderUnknown"));

    GLProgramState* own = GLProgramState::create(m_program);
    own->setUniformVec4("u_tint", Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    GLProgramState* copy = own->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(m_program, copy->getGLProgram());
    EXPECT_EQ(own->getUniformCount(), copy->getUniformCount());
    // The copy starts with the values of own; changing it afterwards must not reach back.
    copy->setUniformVec4("u_tint", Vec4(1.0f, 0.0f, 0.0f, 1.0f));

    own->apply(Mat4::IDENTITY);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}), uniformValues("u_tint", 4));
    copy->apply(Mat4::IDENTITY);
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}), uniformValues("u_tint", 4));
    // Both states use one GL program, whose uniforms hold the last values sent. Going back to own
    // shows that apply sends its values again after another state has overwritten them.
    own->apply(Mat4::IDENTITY);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}), uniformValues("u_tint", 4)) << "values are private";

    EXPECT_EQ(nullptr, GLProgramState::create(nullptr));
}

// States do not retain the node they are bound to: shared states outlive their nodes and must not keep them.
TEST_F(GLProgramStateTest, ABindingEndsWhenItsNodeOrItsStateGoes)
{
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(m_program);
    GLProgramState* own = GLProgramState::create(m_program);
    own->retain();
    // Nodes are created with new and kept out of the pool, so each release below ends its node at
    // a known point.
    auto* first = new Node();
    auto* second = new Node();
    first->setGLProgramState(shared);
    own->setNodeBinding(first);
    // A state has one binding at a time: the shared state moves from first to second here.
    second->setGLProgramState(shared);
    EXPECT_EQ(second, shared->getNodeBinding());
    // A clone copies values but not the binding.
    EXPECT_EQ(nullptr, own->clone()->getNodeBinding());

    first->release();
    EXPECT_EQ(nullptr, own->getNodeBinding());
    // The end of first must clear the binding in own, which still points to it, but leave the
    // shared state alone, because that one has since been bound to second.
    EXPECT_EQ(second, shared->getNodeBinding());
    // A state that dies while bound leaves nothing for the node's end to touch.
    own->setNodeBinding(second);
    own->release();
    second->release();
    EXPECT_EQ(nullptr, shared->getNodeBinding());
}

TEST_F(GLProgramStateTest, TexturesWithASeparateAlphaTakeTheTwoTextureKeys)
{
    Texture2D* plain = makeTexture();
    Texture2D* split = makeTexture();
    // The alpha texture is what sets split apart from plain and triggers the substitution.
    split->setAlphaTexture(makeTexture());
    struct Case
    {
        const char* key;
        Texture2D* texture;
        const char* expected;
    };
    // Three keys have a two-texture counterpart. Any other key, a texture without separate alpha
    // and a null texture keep the key as given. The gray shader maps to the _noMVP variant
    // although its own key does not say so.
    const Case cases[] = {
        {"ShaderPositionTextureColor", split, "#ShaderETC1ASPositionTextureColor"},
        {"ShaderPositionTextureColor_noMVP", split, "#ShaderETC1ASPositionTextureColor_noMVP"},
        {"ShaderUIGrayScale", split, "#ShaderETC1ASPositionTextureGray_noMVP"},
        {"ShaderPositionTexture", split, "ShaderPositionTexture"},
        {"ShaderUIGrayScale", plain, "ShaderUIGrayScale"},
        {"ShaderPositionTextureColor", nullptr, "ShaderPositionTextureColor"},
    };
    GLProgramCache* programs = GLProgramCache::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.texture == split ? " with alpha texture" : ""));
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(c.key, c.texture);
        ASSERT_NE(nullptr, state);
        // Compares programs and not states, since the program is what the substituted key selects.
        EXPECT_EQ(programs->getGLProgram(c.expected), state->getGLProgram());
    }
}

TEST_F(GLProgramStateTest, TextureUniformsGetUnitsFromFourAndKeepThem)
{
    Texture2D* a = makeTexture();
    Texture2D* b = makeTexture();
    // Uniform setters act on the current program; textures take theirs from the program cache.
    m_program->use();
    GLProgramState* state = GLProgramState::create(m_program);
    // The recorder lives for one applyUniforms, so calls made earlier by setters or reads are not
    // counted.
    const auto samplerCalls = [&] {
        GLCallRecorder recorder;
        state->applyUniforms();
        return recorder.callsTo({"glUniform1i", "glActiveTexture", "glBindTexture"});
    };
    // The integer value of a sampler uniform is the texture unit it reads from.
    const auto unitOf = [&](const char* name) {
        GLint unit = -1;
        glGetUniformiv(m_program->getProgram(), location(name), &unit);
        return unit;
    };

    // One sampler is set by name and the other by location; both draw units from the same counter,
    // giving 4 and then 5.
    state->setUniformTexture("u_first", a);
    state->setUniformTexture(location("u_second"), b);
    state->applyUniforms();
    EXPECT_EQ(4, unitOf("u_first"));
    EXPECT_EQ(5, unitOf("u_second"));

    // Another texture keeps the name's unit; the texture held already changes nothing; null is ignored.
    state->setUniformTexture("u_first", b);
    // Just the changed sampler is bound again. Its unit number 4 is already in the program, so no
    // glUniform1i is sent, and b on unit 5 is untouched.
    EXPECT_EQ((std::vector<std::string>{gl("glActiveTexture", GL_TEXTURE4),
                                        gl("glBindTexture", GL_TEXTURE_2D, b->getName())}),
              samplerCalls());
    state->setUniformTexture("u_first", b);
    state->setUniformTexture("u_first", nullptr);
    state->setUniformTexture(location("u_second"), nullptr);
    EXPECT_EQ(std::vector<std::string>{}, samplerCalls());
    EXPECT_EQ(3u, b->getReferenceCount()) << "the pool's and both samplers'";

    // Another program: names seen keep their units, new names count from 1.
    GLProgram* other = GLProgram::createWithByteArrays(kVertex, kOtherFragment);
    ASSERT_NE(nullptr, other);
    // Switching programs drops the values held for the old one, including both references to b.
    state->setGLProgram(other);
    // The new name is set first and gets unit 1; u_first, set after it, still has 4, so units
    // follow names and not the order of setting.
    state->setUniformTexture("u_third", a);
    state->setUniformTexture("u_first", a);
    state->applyUniforms();
    GLint unit = -1;
    glGetUniformiv(other->getProgram(), other->getUniformLocationForName("u_first"), &unit);
    EXPECT_EQ(4, unit);
    glGetUniformiv(other->getProgram(), other->getUniformLocationForName("u_third"), &unit);
    EXPECT_EQ(1, unit);
    EXPECT_EQ(1u, b->getReferenceCount()) << "the old program's values let go of their textures";
}

TEST_F(GLProgramStateTest, ValuesReachGLOnceAndBadInputIsIgnored)
{
    GLProgramState* state = GLProgramState::create(m_program);
    float weights[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    Mat4 matrix;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &matrix);
    state->setUniformMat4("u_matrix", matrix);
    state->setUniformFloatv("u_weights", 4, weights);
    state->setUniformVec4(location("u_tint"), Vec4(1.0f, 1.0f, 1.0f, 0.5f));
    // Ignored: null or empty arrays, unknown names and locations, names that are not user uniforms.
    state->setUniformFloatv("u_weights", 4, nullptr);
    state->setUniformFloatv("u_weights", 0, weights);
    state->setUniformFloatv(location("u_weights"), -3, weights);
    state->setUniformFloat("u_missing", 1.0f);
    state->setUniformFloat(12345, 1.0f);
    state->setUniformMat4("GX_MVPMatrix", matrix);
    // The values were copied: the caller's array may change or go.
    weights[0] = 100.0f;

    GLCallRecorder recorder;
    // Unlike applyUniforms in the texture test, this needs no use call beforehand: apply makes the
    // program current itself.
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ((std::vector<float>(matrix.m, matrix.m + 16)), uniformValues("u_matrix", 16));
    for (int i = 0; i < 4; ++i) {
        // GL returns one array element per query, each under its own name. Element 0 reads 1 and
        // not 100, which shows the copy was taken when the value was set.
        const std::string element = "u_weights[" + std::to_string(i) + "]";
        EXPECT_EQ(std::vector<float>{i + 1.0f}, uniformValues(element.c_str(), 1)) << element;
    }
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f, 1.0f, 0.5f}), uniformValues("u_tint", 4));
    // The array goes out in one call with count 4. With no such call at() throws and the test
    // fails.
    EXPECT_EQ(gl("glUniform1fv", location("u_weights"), 4), recorder.callsTo({"glUniform1fv"}).at(0));

    // A frame that repeats every value sends none.
    recorder.clear();
    state->apply(Mat4::IDENTITY);
    // Every kind of uniform call the state could use is counted, so a single value sent again
    // makes the size nonzero.
    EXPECT_EQ(0u, recorder.callsTo({"glUniform1i", "glUniform1f", "glUniform4f", "glUniform1fv", "glUniform4fv",
                                    "glUniformMatrix4fv"})
                      .size());
}

TEST_F(GLProgramStateTest, AttributesAreSetOnlyWhenPointersWereGiven)
{
    GLProgramState* state = GLProgramState::create(m_program);
    // The contents are never drawn; the array just supplies an address to look for in the recorded
    // call.
    const float positions[8] = {};
    {
        // The renderer's own pointers stay as they are.
        GLCallRecorder recorder;
        // The program has no a_normal attribute, so the pointer is ignored, the flags stay 0 and
        // applying makes no attribute call at all.
        state->setVertexAttribPointer("a_normal", 3, GL_FLOAT, false, 0, positions);
        state->applyAttributes();
        EXPECT_EQ(0u, state->getVertexAttribsFlags());
        const auto calls =
            recorder.callsTo({"glEnableVertexAttribArray", "glDisableVertexAttribArray", "glVertexAttribPointer"});
        EXPECT_EQ(std::vector<std::string>{}, calls);
    }
    GLCallRecorder recorder;
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, false, 8, positions);
    // The flags hold one bit per attribute location, set once a pointer is given.
    EXPECT_EQ(1u << GLProgram::VERTEX_ATTRIB_POSITION, state->getVertexAttribsFlags());
    // With false the state sets the pointer but leaves enabling the array to the caller, so the
    // expected list has no glEnableVertexAttribArray although the filter would show it.
    state->applyAttributes(false);
    // Location 0, two floats, not normalized, and a stride of 8 bytes, which is 2 × 4.
    EXPECT_EQ((std::vector<std::string>{gl("glVertexAttribPointer", 0, 2, GL_FLOAT, 0, 8,
                                           static_cast<long long>(reinterpret_cast<uintptr_t>(positions)))}),
              recorder.callsTo({"glEnableVertexAttribArray", "glVertexAttribPointer"}));
}

TEST_F(GLProgramStateTest, StatesFromShaderFilesShareOneCompiledProgram)
{
    test::TempDir dir;
    dir.write("tint.vsh", kVertex);
    dir.write("tint.fsh", kFragment);
    // Builds the cache before the recorder starts, so the links of the built-ins stay out of the
    // count of 1 below.
    GLProgramCache::getInstance();
    GLCallRecorder recorder;
    GLProgramState* first = GLProgramState::getOrCreateWithShaders(dir.at("tint.vsh"), dir.at("tint.fsh"), "TINT");
    GLProgramState* second = GLProgramState::getOrCreateWithShaders(dir.at("tint.vsh"), dir.at("tint.fsh"), "TINT");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Each call gives a state with values of its own; what the two share is the compiled program.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getGLProgram(), second->getGLProgram());
    EXPECT_EQ(1u, recorder.count("glLinkProgram"));
    // The program is cached under both paths and the defines, joined with plus signs, so other
    // defines for the same files make another entry.
    EXPECT_EQ(first->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(
                                         dir.at("tint.vsh") + "+" + dir.at("tint.fsh") + "+TINT"));

    test::LogCapture log;
    // A file that cannot be read gives null and a log line instead of a state with a broken
    // program.
    EXPECT_EQ(nullptr, GLProgramState::getOrCreateWithShaders(dir.at("tint.vsh"), dir.at("missing.fsh"), ""));
    EXPECT_NE("", log.text());
}

TEST_F(GLProgramStateTest, TheCacheDropsOnlyStatesNobodyElseHolds)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgramStateCache* states = GLProgramStateCache::getInstance();
    GLProgram* heldProgram = programs->getGLProgram("ShaderPositionColor");
    GLProgram* freeProgram = programs->getGLProgram("ShaderPositionTexture");
    GLProgramState* held = states->getGLProgramState(heldProgram);
    // Creates a state that nobody outside the cache holds, the one the clean-up below should drop.
    states->getGLProgramState(freeProgram);
    EXPECT_EQ(1u, held->getReferenceCount()) << "the cache's reference only";
    EXPECT_EQ(nullptr, states->getGLProgramState(nullptr));
    // The cache recognises use by the reference count: this raises it to 2, so the state survives
    // the clean-up, while a state at 1 is dropped.
    held->retain();

    states->removeUnusedGLProgramState();
    EXPECT_EQ(held, states->getGLProgramState(heldProgram));
    EXPECT_EQ(1u, freeProgram->getReferenceCount()) << "the dropped state let go of its program";
    // Asking again after the drop makes a new state for the same program.
    EXPECT_NE(nullptr, states->getGLProgramState(freeProgram));

    states->removeAllGLProgramState();
    // The cache has let go of its reference, and the one left is the test's own.
    EXPECT_EQ(1u, held->getReferenceCount());
    EXPECT_EQ(heldProgram, held->getGLProgram()) << "its holder can still draw with it";
    // The held state is still alive, so its address cannot be reused and a different pointer
    // really means a new state.
    EXPECT_NE(held, states->getGLProgramState(heldProgram));
    held->release();
}

} // namespace
} // namespace gx
