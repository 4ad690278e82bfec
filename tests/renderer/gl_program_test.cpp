// GL programs: the text each shader is compiled from, what linking records, the uniform value cache, the built-in
// uniforms taken from the director, and programs that fail to build.
#include "gx/renderer/gl_program.h"

#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;
using test::GLCallRecorder;

constexpr const char* kVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform vec4 u_palette[3];
varying vec4 v_color;
void main()
{
    v_color = a_color + u_palette[0] + u_palette[1] + u_palette[2];
    gl_Position = GX_MVPMatrix * a_position;
}
)";

constexpr const char* kFragment = R"(
varying vec4 v_color;
uniform vec4 u_tint;
uniform float u_scale;
void main()
{
    gl_FragColor = v_color * u_tint * u_scale;
}
)";

// Uses the built-ins whose values the director decides.
constexpr const char* kBuiltInsVertex = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec4 v_value;
void main()
{
    v_value = GX_Time + GX_SinTime + GX_CosTime + vec4(GX_NormalMatrix * a_normal, 0.0);
    gl_Position = GX_MultiViewPMatrix[0] * GX_MultiViewPMatrix[1] * GX_MultiViewPMatrix[2] *
                  GX_MultiViewPMatrix[3] * GX_MVPMatrix * a_position;
}
)";

constexpr const char* kValueFragment = R"(
varying vec4 v_value;
void main()
{
    gl_FragColor = v_value;
}
)";

class GLProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_gl.isValid()); }

    // The values GL holds for a uniform (count floats).
    static std::vector<float> uniformValues(GLProgram* program, const char* name, size_t count)
    {
        std::vector<float> values(count);
        glGetUniformfv(program->getProgram(), program->getUniformLocationForName(name), values.data());
        return values;
    }

    test::HeadlessGL m_gl{4, 4};
    AutoreleasePool m_pool{"GLProgramTest"};
};

TEST_F(GLProgramTest, CompilesEachShaderFromHeaderBuiltInsDefinesAndSource)
{
    const std::string defaultVertexHeader = "precision highp float;\n precision highp int;\n";
    const std::string defaultFragmentHeader = "precision mediump float;\n precision mediump int;\n";
    struct Case
    {
        const char* title;
        std::string headers;
        std::string defines;
        std::string vertexHeader;
        std::string fragmentHeader;
        std::string convertedDefines;
    };
    const std::string twoDefines = "\n#define HAS_TINT\n#define SCALE 2.0\n";
    const Case cases[] = {
        {"no defines", "", "", defaultVertexHeader, defaultFragmentHeader, ""},
        {"two items", "", "HAS_TINT;SCALE 2.0", defaultVertexHeader, defaultFragmentHeader, twoDefines},
        {"a final separator", "", "HAS_TINT;SCALE 2.0;", defaultVertexHeader, defaultFragmentHeader, twoDefines},
        {"empty items", "", ";HAS_TINT;;SCALE 2.0;;", defaultVertexHeader, defaultFragmentHeader, twoDefines},
        {"a header of our own", "precision lowp float;\n", "HAS_TINT", "precision lowp float;\n",
         "precision lowp float;\n", "\n#define HAS_TINT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GLCallRecorder recorder;
        GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment, c.headers, c.defines);
        ASSERT_NE(nullptr, program);
        const auto& sources = recorder.shaderSources();
        ASSERT_EQ(2u, sources.size());
        ASSERT_EQ(4u, sources[0].size());
        EXPECT_EQ(c.vertexHeader, sources[0][0]);
        EXPECT_EQ(c.fragmentHeader, sources[1][0]);
        for (const auto& shader : sources) {
            EXPECT_EQ(0u, shader[1].find("uniform mat4 GX_PMatrix;\n"));
            EXPECT_NE(std::string::npos, shader[1].find("uniform sampler2D GX_Texture3;\n//GX INCLUDES END\n\n"));
            EXPECT_EQ(c.convertedDefines, shader[2]);
        }
        EXPECT_EQ(kVertex, sources[0][3]);
        EXPECT_EQ(kFragment, sources[1][3]);
    }
}

TEST_F(GLProgramTest, LinkingRecordsAttributesAndUserUniformsAtTheirLocations)
{
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(nullptr, program);
    EXPECT_NE(0u, program->getProgram());
    EXPECT_EQ("", program->getVertexShaderLog());
    EXPECT_EQ("", program->getFragmentShaderLog());

    // Fixed locations, bound before linking.
    ASSERT_NE(nullptr, program->getVertexAttrib("a_position"));
    EXPECT_EQ(0u, program->getVertexAttrib("a_position")->index);
    ASSERT_NE(nullptr, program->getVertexAttrib("a_color"));
    EXPECT_EQ(1u, program->getVertexAttrib("a_color")->index);
    EXPECT_EQ(nullptr, program->getVertexAttrib("a_texCoord")) << "not in the shader";

    // An array under its bare name; built-ins are never user uniforms.
    const UniformInfo* palette = program->getUniform("u_palette");
    ASSERT_NE(nullptr, palette);
    EXPECT_EQ(3, palette->size);
    EXPECT_EQ(static_cast<uint32_t>(GL_FLOAT_VEC4), palette->type);
    EXPECT_EQ(program->getUniformLocationForName("u_palette"), palette->location);
    EXPECT_EQ(nullptr, program->getUniform("u_palette[0]"));
    EXPECT_EQ(nullptr, program->getUniform("GX_MVPMatrix"));
    EXPECT_NE(-1, program->getUniformLocationForName("GX_MVPMatrix"));
    ASSERT_NE(nullptr, program->getUniform("u_scale"));
    EXPECT_EQ(static_cast<uint32_t>(GL_FLOAT), program->getUniform("u_scale")->type);

    EXPECT_NE(std::string::npos, program->getDescription().find("| Program = " +
                                                                std::to_string(program->getProgram()) +
                                                                ", VertexShader = 0, FragmentShader = 0>"));
}

TEST_F(GLProgramTest, SendsAUniformOnlyWhenItsBytesChange)
{
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    ASSERT_NE(nullptr, program);
    program->use();
    const int32_t scale = program->getUniformLocationForName("u_scale");
    const int32_t tint = program->getUniformLocationForName("u_tint");
    const float rgba[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    struct Case
    {
        const char* title;
        std::function<void()> steps;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the same value twice",
         [&] {
             program->setUniformLocationF32(scale, 0.5f);
             program->setUniformLocationF32(scale, 0.5f);
         },
         {gl("glUniform1f", scale, 0.5f)}},
        {"1, 2, 1",
         [&] {
             program->setUniformLocationF32(scale, 1.0f);
             program->setUniformLocationF32(scale, 2.0f);
             program->setUniformLocationF32(scale, 1.0f);
         },
         {gl("glUniform1f", scale, 1.0f), gl("glUniform1f", scale, 2.0f), gl("glUniform1f", scale, 1.0f)}},
        {"16 bytes, then 4 equal to their first 4, then 4 others",
         [&] {
             program->setUniformLocationWith4fv(tint, rgba, 1);
             program->setUniformLocationF32(tint, 1.0f);
             program->setUniformLocationF32(tint, 9.0f);
             program->setUniformLocationWith4fv(tint, rgba, 1);
         },
         {gl("glUniform4fv", tint, 1), gl("glUniform1f", tint, 9.0f), gl("glUniform4fv", tint, 1)}},
        {"a location the program lacks",
         [&] {
             program->setUniformLocationF32(-1, 3.0f);
             program->setUniformLocationWithMatrix4fv(-1, Mat4::IDENTITY.m, 1);
         },
         {}},
        {"a null array or no elements",
         [&] {
             program->setUniformLocationWith4fv(tint, nullptr, 1);
             program->setUniformLocationWith4fv(tint, rgba, 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GLCallRecorder recorder;
        c.steps();
        EXPECT_EQ(c.calls, recorder.callsTo({"glUniform1f", "glUniform4fv", "glUniformMatrix4fv"}));
        // Leave both locations at a value no case starts with.
        program->setUniformLocationF32(scale, -1.0f);
        program->setUniformLocationF32(tint, -1.0f, -1.0f, -1.0f, -1.0f);
    }
    EXPECT_EQ((std::vector<float>{-1.0f, -1.0f, -1.0f, -1.0f}), uniformValues(program, "u_tint", 4));
}

TEST_F(GLProgramTest, BuiltInUniformsComeFromTheDirectorsStacksAndClock)
{
    Director* director = Director::getInstance();
    ASSERT_EQ(0u, director->getTotalFrames());
    ASSERT_EQ(1u, director->getProjectionMatrixStackSize());
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0.0f, 4.0f, 0.0f, 4.0f, -1.0f, 1.0f, &projection);
    director->loadMatrix(Director::MATRIX_STACK_TYPE::kProjection, projection);

    GLProgram* program = GLProgram::createWithByteArrays(kBuiltInsVertex, kValueFragment);
    ASSERT_NE(nullptr, program);
    // Model-view: translate, rotate a quarter turn about z, scale by 2.
    Mat4 translation;
    Mat4 rotation;
    Mat4 scale;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &translation);
    Mat4::createRotationZ(static_cast<float>(M_PI / 2.0), &rotation);
    Mat4::createScale(2.0f, 2.0f, 2.0f, &scale);
    const Mat4 modelView = translation * rotation * scale;
    program->use();
    program->setUniformsForBuiltins(modelView);

    const std::vector<float> identity(Mat4::IDENTITY.m, Mat4::IDENTITY.m + 16);
    EXPECT_EQ(std::vector<float>(projection.m, projection.m + 16),
              uniformValues(program, "GX_MultiViewPMatrix[0]", 16));
    for (const char* name : {"GX_MultiViewPMatrix[1]", "GX_MultiViewPMatrix[2]", "GX_MultiViewPMatrix[3]"})
        EXPECT_EQ(identity, uniformValues(program, name, 16)) << name;
    const Mat4 mvp = projection * modelView;
    EXPECT_EQ(std::vector<float>(mvp.m, mvp.m + 16), uniformValues(program, "GX_MVPMatrix", 16));

    // Frame 0: t = 0.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), uniformValues(program, "GX_Time", 4));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), uniformValues(program, "GX_SinTime", 4));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), uniformValues(program, "GX_CosTime", 4));

    // The inverse transpose of (rotation × 2) is the rotation ÷ 2; the translation plays no part.
    const float expected[9] = {0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
    const std::vector<float> normal = uniformValues(program, "GX_NormalMatrix", 9);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(expected[i], normal[i], 1e-6f) << "element " << i;

    // The same model-view again sends nothing.
    GLCallRecorder recorder;
    program->setUniformsForBuiltins(modelView);
    EXPECT_EQ(0u,
              recorder.callsTo({"glUniform1f", "glUniform4f", "glUniformMatrix3fv", "glUniformMatrix4fv"}).size());
}

TEST_F(GLProgramTest, ProgramsThatDoNotBuildAreRefusedWithALogLine)
{
    test::TempDir dir;
    dir.write("plain.vsh", kVertex);
    struct Case
    {
        const char* title;
        std::function<GLProgram*()> create;
        const char* logged;
    };
    const Case cases[] = {
        {"a vertex shader that does not compile",
         [] { return GLProgram::createWithByteArrays("void main() { gl_Position = vec4(1.0) }", kFragment); },
         "the vertex shader does not compile"},
        {"a fragment shader that does not compile",
         [] { return GLProgram::createWithByteArrays(kVertex, "void main() { gl_FragColor = 1.0; }"); },
         "the fragment shader does not compile"},
        {"varyings that do not match",
         [] {
             return GLProgram::createWithByteArrays(
                 kVertex, "varying vec3 v_color;\nvoid main() { gl_FragColor = vec4(v_color, 1.0); }");
         },
         "does not link"},
        {"no sources", [] { return GLProgram::createWithByteArrays(nullptr, nullptr); }, "does not link"},
        {"a missing file",
         [&] { return GLProgram::createWithFilenames(dir.at("plain.vsh"), dir.at("missing.fsh")); },
         "does not link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        test::LogCapture log;
        EXPECT_EQ(nullptr, c.create());
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    }

    // The program object of a failed build keeps no GL program and draws with none.
    GLProgram failed;
    EXPECT_FALSE(failed.initWithByteArrays("void main() {", kFragment));
    EXPECT_NE("", failed.getVertexShaderLog());
    EXPECT_FALSE(failed.link());
    EXPECT_EQ(0u, failed.getProgram());
}

} // namespace
} // namespace gx
