// Materials: a material file read into techniques and passes (uniforms, samplers, render state), technique choice,
// clones and their parents, and binding along the chain.
#include "gx/renderer/material.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/pass.h"
#include "gx/renderer/technique.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_attrib_binding.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/services/properties.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;

constexpr const char* kVertex = R"(
attribute vec4 a_position;
uniform float u_scale;
uniform vec2 u_offset;
uniform mat4 u_matrix;
varying vec2 v_texCoord;
void main()
{
    v_texCoord = a_position.xy;
    gl_Position = u_matrix * vec4(a_position.xy * u_scale + u_offset, 0.0, 1.0);
}
)";

constexpr const char* kFragment = R"(
uniform sampler2D u_texture;
uniform vec4 u_tint;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(u_texture, v_texCoord) * u_tint;
}
)";

// "@" stands for the fixture folder.
constexpr const char* kMaterial = R"(
material ruby
{
    renderState
    {
        blendSrc = ONE
        blendDst = ONE_MINUS_SRC_ALPHA
    }
    decoration ignored
    {
        x = 1
    }
    technique lit
    {
        renderState
        {
            cullFace = true
        }
        pass
        {
            shader
            {
                vertexShader = @tint.vsh
                fragmentShader = @tint.fsh
                defines = TINTED
                u_scale = 0.5
                u_offset = 1, 2
                u_tint = 1, 0.5, 0.25, 1
                u_matrix = 1,0,0,0, 0,1,0,0, 0,0,1,0, 3,4,5,1
                u_auto = WORLD_VIEW_PROJECTION_MATRIX
                sampler u_texture
                {
                    path = @wood.png
                    mipmap = TRUE
                    wrapS = REPEAT
                    wrapT = SIDEWAYS
                }
                sampler u_missing
                {
                    path = @missing.png
                }
            }
            renderState
            {
                depthWrite = true
            }
        }
        pass
        {
            shader
            {
                vertexShader = @tint.vsh
            }
        }
        pass
        {
            shader
            {
                vertexShader = @tint.vsh
                fragmentShader = @absent.fsh
            }
        }
        pass
        {
            renderState
            {
                depthTest = false
            }
            stray
            {
            }
            shader
            {
                vertexShader = @tint.vsh
                fragmentShader = @tint.fsh
            }
        }
    }
    technique plain
    {
        pass
        {
            shader
            {
                vertexShader = @tint.vsh
                fragmentShader = @tint.fsh
            }
        }
    }
}
)";

std::string withFolder(std::string text, const std::string& folder)
{
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        ASSERT_TRUE(m_gl.isValid());
        GL::invalidateStateCache();
        m_dir.write("tint.vsh", kVertex);
        m_dir.write("tint.fsh", kFragment);
        const test::Bytes png = test::encodePng(2, 2, test::PngColour::Rgb, test::Bytes(2 * 2 * 3, 200));
        m_dir.write("wood.png", std::string(png.begin(), png.end()));
        m_dir.write("ruby.material", withFolder(kMaterial, m_dir.path()));
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->getTextureCache()->removeAllTextures();
    }

    Material* ruby() { return Material::createWithFilename(m_dir.at("ruby.material")); }

    test::HeadlessGL m_gl{1, 1};
    test::TempDir m_dir;
};

TEST_F(MaterialTest, ReadsTechniquesPassesAndRenderState)
{
    test::LogCapture log;
    Material* material = ruby();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ("ruby", material->getName());
    ASSERT_EQ(2, material->getTechniqueCount()) << "the unknown block is skipped";
    Technique* lit = material->getTechniqueByIndex(0);
    EXPECT_EQ(lit, material->getTechnique()) << "the first technique is current";
    EXPECT_EQ("lit", lit->getName());
    EXPECT_EQ("plain", material->getTechniqueByIndex(1)->getName());
    EXPECT_EQ(material, lit->getParent());
    ASSERT_EQ(4, lit->getPassCount());
    for (Pass* pass : lit->getPasses())
        EXPECT_EQ(lit, pass->getParent());

    EXPECT_EQ(RenderState::StateBlock::RS_BLEND_FUNC, material->getStateBlock()->getModifiedBits());
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, material->getStateBlock()->getBlendDst());
    EXPECT_TRUE(lit->getStateBlock()->isCullFace());

    Pass* full = lit->getPassByIndex(0);
    ASSERT_NE(nullptr, full->getGLProgramState());
    EXPECT_TRUE(full->getStateBlock()->isDepthWrite());
    EXPECT_EQ(nullptr, lit->getPassByIndex(1)->getGLProgramState()) << "no fragmentShader";
    EXPECT_NE(std::string::npos, log.text().find("a shader block without fragmentShader is ignored"));
    EXPECT_EQ(nullptr, lit->getPassByIndex(2)->getGLProgramState()) << "a shader file that is not there";
    EXPECT_NE(std::string::npos, log.text().find("do not build a program"));

    // An unknown block ends a pass: its render state is read, the shader after the block is not.
    Pass* cut = lit->getPassByIndex(3);
    EXPECT_FALSE(cut->getStateBlock()->isDepthTest());
    EXPECT_EQ(nullptr, cut->getGLProgramState());
    EXPECT_NE(nullptr, material->getTechniqueByIndex(1)->getPassByIndex(0)->getGLProgramState());

    // The program the files build, with TINTED defined.
    EXPECT_EQ(full->getGLProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(m_dir.at("tint.vsh") + "+" + m_dir.at("tint.fsh") +
                                                          "+TINTED"));
}

TEST_F(MaterialTest, UniformsAreTypedByTheirValues)
{
    Material* material = ruby();
    ASSERT_NE(nullptr, material);
    GLProgramState* state = material->getTechnique()->getPassByIndex(0)->getGLProgramState();
    ASSERT_NE(nullptr, state);
    state->apply(Mat4::IDENTITY);
    GLProgram* program = state->getGLProgram();

    // What GL holds after the values are sent, read back from the program.
    const auto uniform = [program](const char* name, int count) {
        std::vector<float> values(16, -1.0f);
        glGetUniformfv(program->getProgram(), program->getUniformLocationForName(name), values.data());
        values.resize(static_cast<size_t>(count));
        return values;
    };
    EXPECT_EQ((std::vector<float>{0.5f}), uniform("u_scale", 1));
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), uniform("u_offset", 2));
    EXPECT_EQ((std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}), uniform("u_tint", 4));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}), uniform("u_matrix", 16));
    ASSERT_EQ(1u, state->getAutoBindings().count("u_auto"));
    EXPECT_EQ("WORLD_VIEW_PROJECTION_MATRIX", state->getAutoBindings().at("u_auto"));
}

TEST_F(MaterialTest, SamplersSetTheirTextureParameters)
{
    test::LogCapture log;
    test::GLCallRecorder recorder;
    Material* material = ruby();
    ASSERT_NE(nullptr, material);
    Texture2D* wood = Director::getInstance()->getTextureCache()->getTextureForKey(m_dir.at("wood.png"));
    ASSERT_NE(nullptr, wood);
    EXPECT_TRUE(wood->hasMipmaps()) << "mipmap TRUE, in any case";
    // "SIDEWAYS" is no wrap mode: the default stands, with a log line.
    EXPECT_EQ((std::vector<std::string>{gl("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                           GL_LINEAR_MIPMAP_NEAREST),
                                        gl("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                                        gl("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
                                        gl("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE)}),
              [&] {
                  // The sampler's four parameters are the last ones set on the wood texture.
                  std::vector<std::string> calls = recorder.callsTo({"glTexParameteri"});
                  return std::vector<std::string>(calls.end() - 4, calls.end());
              }());
    EXPECT_NE(std::string::npos, log.text().find("wrapT \"SIDEWAYS\" is not a known value"));
    EXPECT_NE(std::string::npos, log.text().find("sampler \"u_missing\": image"));

    GLProgramState* state = material->getTechnique()->getPassByIndex(0)->getGLProgramState();
    recorder.clear();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(1u, recorder.callsTo({"glBindTexture"}).size());
    EXPECT_EQ(gl("glBindTexture", GL_TEXTURE_2D, wood->getName()), recorder.callsTo({"glBindTexture"}).front());
}

TEST_F(MaterialTest, TechniquesAreChosenByName)
{
    Material* material = ruby();
    ASSERT_NE(nullptr, material);
    material->setTechnique("plain");
    EXPECT_EQ("plain", material->getTechnique()->getName());
    material->setTechnique("no such technique");
    EXPECT_EQ("plain", material->getTechnique()->getName());
    EXPECT_EQ(nullptr, material->getTechniqueByName("no such technique"));
}

TEST_F(MaterialTest, ClonesAreTheParentsOfTheirCopies)
{
    Material* material = ruby();
    ASSERT_NE(nullptr, material);
    material->setTechnique("plain");
    Material* copy = material->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("ruby", copy->getName());
    ASSERT_EQ(2, copy->getTechniqueCount());
    EXPECT_EQ(copy->getTechniqueByIndex(1), copy->getTechnique()) << "current by name";
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, copy->getStateBlock()->getBlendDst());
    for (Technique* technique : copy->getTechniques()) {
        EXPECT_EQ(copy, technique->getParent());
        for (Pass* pass : technique->getPasses())
            EXPECT_EQ(technique, pass->getParent());
    }
    Pass* original = material->getTechniqueByIndex(0)->getPassByIndex(0);
    Pass* cloned = copy->getTechniqueByIndex(0)->getPassByIndex(0);
    ASSERT_NE(nullptr, cloned->getGLProgramState());
    EXPECT_NE(original->getGLProgramState(), cloned->getGLProgramState()) << "the program state is cloned";
    EXPECT_EQ(original->getGLProgramState()->getGLProgram(), cloned->getGLProgramState()->getGLProgram());
    EXPECT_TRUE(cloned->getStateBlock()->isDepthWrite());
}

TEST_F(MaterialTest, PassesBindTheChainFromTheMaterialDown)
{
    Material* material = ruby();
    ASSERT_NE(nullptr, material);
    // GL at its defaults: putting back the blend pair switches blending off, so a second pass switches it on.
    RenderState::StateBlock::restore(0);
    RenderState::StateBlock::restore(0);
    ASSERT_EQ(0, RenderState::StateBlock::defaultState()->getModifiedBits());
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    test::GLCallRecorder recorder;
    pass->bind(Mat4::IDENTITY);
    EXPECT_EQ((std::vector<std::string>{gl("glEnable", GL_BLEND), gl("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA),
                                        gl("glEnable", GL_CULL_FACE), gl("glDepthMask", 1)}),
              recorder.callsTo({"glEnable", "glDisable", "glBlendFunc", "glDepthMask"}));
    EXPECT_EQ(1u, recorder.count("glUseProgram"));

    pass->unbind();
    // Putting back the blend pair (ONE, ZERO) switches blending off, which the mirror records as such.
    EXPECT_EQ(RenderState::StateBlock::RS_BLEND, RenderState::StateBlock::defaultState()->getModifiedBits());

    // A material around one program state.
    Material* simple = Material::createWithGLStateProgram(pass->getGLProgramState());
    ASSERT_NE(nullptr, simple);
    ASSERT_EQ(1, simple->getTechniqueCount());
    EXPECT_EQ(simple->getTechniqueByIndex(0), simple->getTechnique());
    ASSERT_EQ(1, simple->getTechnique()->getPassCount());
    EXPECT_EQ(pass->getGLProgramState(), simple->getTechnique()->getPassByIndex(0)->getGLProgramState());
}

TEST_F(MaterialTest, PassesHoldAndShareTheirVertexAttributeBinding)
{
    Material* material = ruby();
    ASSERT_NE(nullptr, material);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    VertexAttribBinding* binding = VertexAttribBinding::create();
    ASSERT_NE(nullptr, binding);
    pass->setVertexAttribBinding(binding);
    pass->setVertexAttribBinding(binding);
    EXPECT_EQ(2u, binding->getReferenceCount()) << "held once, beside the pool";
    Pass* copy = pass->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(binding, copy->getVertexAttributeBinding()) << "shared, not copied";

    // Without a vertex array object the binding sets its (empty) attribute mask and unbinds the buffers.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    {
        test::GLCallRecorder recorder;
        pass->bind(Mat4::IDENTITY, false);
        EXPECT_EQ(0u, recorder.count("glDisableVertexAttribArray")) << "attributes left alone when not asked";
    }
    test::GLCallRecorder recorder;
    pass->bind(Mat4::IDENTITY);
    EXPECT_EQ((std::vector<std::string>{gl("glDisableVertexAttribArray", 0)}),
              recorder.callsTo({"glDisableVertexAttribArray"}));
    pass->unbind();
    EXPECT_EQ((std::vector<std::string>{gl("glBindBuffer", GL_ARRAY_BUFFER, 0),
                                        gl("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 0)}),
              recorder.callsTo({"glBindBuffer"}));

    pass->setVertexAttribBinding(nullptr);
    EXPECT_EQ(nullptr, pass->getVertexAttributeBinding());
    EXPECT_EQ(2u, binding->getReferenceCount()) << "the clone still holds it";
}

TEST_F(MaterialTest, APathOrATreeMayNameTheMaterialBlock)
{
    Material* named = Material::createWithFilename(m_dir.at("ruby.material#ruby"));
    ASSERT_NE(nullptr, named);
    EXPECT_EQ(2, named->getTechniqueCount());
    std::unique_ptr<Properties> tree(Properties::createNonRefCounted(m_dir.at("ruby.material")));
    ASSERT_NE(nullptr, tree);
    Material* fromTree = Material::createWithProperties(tree.get());
    ASSERT_NE(nullptr, fromTree);
    EXPECT_EQ("ruby", fromTree->getName());
    EXPECT_EQ(nullptr, Material::createWithProperties(nullptr));
}

} // namespace
} // namespace gx
