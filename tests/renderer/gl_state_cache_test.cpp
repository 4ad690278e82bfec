// GL state cache: which calls reach GL for a sequence of bindings, and what invalidating forgets.
#include "gx/renderer/gl_state_cache.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/render_state.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/counting_program_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;

class GLStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        Configuration::getInstance()->gatherGPUInfo();
        m_state = new test::CountingProgramState(GLProgram::kShaderPositionColorNoMVP);
        ASSERT_TRUE(m_state->isValid());
        if (Configuration::getInstance()->supportsShareableVAO())
            glext::genVertexArraysOES(1, &m_vao);
        glGenTextures(2, m_textures);
    }

    void TearDown() override
    {
        m_state->release();
        if (m_vao)
            glext::deleteVertexArraysOES(1, &m_vao);
        GL::invalidateStateCache();
    }

    test::HeadlessGL m_gl{4, 4};
    test::CountingProgramState* m_state = nullptr;
    GLuint m_vao = 0;
    GLuint m_textures[2] = {};
};

TEST_F(GLStateCacheTest, IssuesOnlyTheCallsThatChangeSomething)
{
    const GLuint program = m_state->getGLProgram()->getProgram();
    const GLuint t = m_textures[0];
    const GLuint u = m_textures[1];
    const GLuint vao = m_vao;
    const std::string unit0 = gl("glActiveTexture", GL_TEXTURE0);
    const std::string unit1 = gl("glActiveTexture", GL_TEXTURE1);
    struct Case
    {
        const char* title;
        std::function<void()> steps;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the same program twice",
         [&] {
             GL::useProgram(program);
             GL::useProgram(program);
         },
         {gl("glUseProgram", program)}},
        {"deleting the bound program forgets it",
         [&] {
             GL::useProgram(0);
             GL::deleteProgram(0);
             GL::useProgram(0);
         },
         {gl("glUseProgram", 0), gl("glDeleteProgram", 0), gl("glUseProgram", 0)}},
        {"the same blend pair twice",
         [] {
             GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         },
         {gl("glEnable", GL_BLEND), gl("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
        {"ONE, ZERO only disables blending", [] { GL::blendFunc(GL_ONE, GL_ZERO); }, {gl("glDisable", GL_BLEND)}},
        {"the same texture twice on one unit",
         [&] {
             GL::bindTexture2D(t);
             GL::bindTexture2D(t);
         },
         {unit0, gl("glBindTexture", GL_TEXTURE_2D, t)}},
        {"another unit switches the active unit; a bound name changes nothing, not even the unit",
         [&] {
             GL::bindTexture2D(t);
             GL::bindTexture2DN(1, t);
             GL::bindTexture2D(t);
             GL::bindTexture2DN(1, u);
         },
         {unit0, gl("glBindTexture", GL_TEXTURE_2D, t), unit1, gl("glBindTexture", GL_TEXTURE_2D, t),
          gl("glBindTexture", GL_TEXTURE_2D, u)}},
        {"rebinding after deleteTexture reaches GL",
         [&] {
             GL::bindTexture2D(t);
             GL::deleteTexture(t);
             GL::bindTexture2D(t);
         },
         {unit0, gl("glBindTexture", GL_TEXTURE_2D, t), gl("glDeleteTextures", 1, t),
          gl("glBindTexture", GL_TEXTURE_2D, t)}},
        {"units above 15 are refused", [&] { GL::bindTexture2DN(16, t); }, {}},
        {"calls after invalidateStateCache reach GL again",
         [&] {
             GL::useProgram(program);
             GL::blendFunc(GL_ONE, GL_ONE);
             GL::bindTexture2D(t);
             GL::invalidateStateCache();
             GL::useProgram(program);
             GL::blendFunc(GL_ONE, GL_ONE);
             GL::bindTexture2D(t);
         },
         {gl("glUseProgram", program), gl("glEnable", GL_BLEND), gl("glBlendFunc", GL_ONE, GL_ONE), unit0,
          gl("glBindTexture", GL_TEXTURE_2D, t), gl("glUseProgram", program), gl("glEnable", GL_BLEND),
          gl("glBlendFunc", GL_ONE, GL_ONE), unit0, gl("glBindTexture", GL_TEXTURE_2D, t)}},
        {"attributes: the vertex array object is unbound first, then only changed bits",
         [&] {
             GL::bindVAO(vao);
             GL::bindVAO(vao);
             GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
             GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
         },
         {gl("glBindVertexArrayOES", vao), gl("glBindVertexArrayOES", 0), gl("glEnableVertexAttribArray", 0),
          gl("glEnableVertexAttribArray", 1), gl("glEnableVertexAttribArray", 2),
          gl("glDisableVertexAttribArray", 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GL::invalidateStateCache();
        test::GLCallRecorder recorder;
        c.steps();
        EXPECT_EQ(c.calls, recorder.calls());
    }
}

TEST_F(GLStateCacheTest, BlendFunctionIsMirroredInTheDefaultStateBlock)
{
    RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState();
    ASSERT_NE(nullptr, mirror);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_TRUE(mirror->isBlend());
    EXPECT_EQ(static_cast<uint32_t>(GL_SRC_ALPHA), mirror->getBlendSrc());
    EXPECT_EQ(static_cast<uint32_t>(GL_ONE), mirror->getBlendDst());
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(mirror->isBlend());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, InvalidatingResetsTheDirectorsMatrixStacks)
{
    Director* director = Director::getInstance();
    Mat4 moved;
    Mat4::createTranslation(3.0f, 4.0f, 5.0f, &moved);
    director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, moved);
    director->loadMatrix(Director::MATRIX_STACK_TYPE::kProjection, moved);

    GL::invalidateStateCache();
    for (auto kind : {Director::MATRIX_STACK_TYPE::kModelView, Director::MATRIX_STACK_TYPE::kProjection}) {
        const Mat4& top = director->getMatrix(kind);
        EXPECT_TRUE(std::equal(top.m, top.m + 16, Mat4::IDENTITY.m));
    }
}

} // namespace
} // namespace gx
