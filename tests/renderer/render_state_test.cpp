// Render state: modified bits, material-file text, and the GL calls of binding and restoring against the mirror.
#include "gx/renderer/render_state.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;
using StateBlock = RenderState::StateBlock;

// RenderState is the base of materials, techniques and passes; the tests need a plain one.
class ChainLink : public RenderState
{
public:
    ChainLink() = default;
};

// A fresh default state block for each test, holding the GL defaults.
class RenderStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        RenderState::finalize();
        RenderState::initialize();
        m_mirror = StateBlock::defaultState();
        ASSERT_NE(nullptr, m_mirror);
    }

    void TearDown() override
    {
        RenderState::finalize();
        RenderState::initialize();
    }

    test::HeadlessGL m_gl{4, 4};
    StateBlock* m_mirror = nullptr;
};

TEST_F(RenderStateTest, ModifiedBitsFollowTheDifferenceFromTheDefaults)
{
    struct Case
    {
        const char* title;
        std::function<void(StateBlock*)> change;
        int64_t bits;
    };
    const Case cases[] = {
        {"fresh", [](StateBlock*) {}, 0},
        {"depth test off", [](StateBlock* s) { s->setDepthTest(false); }, StateBlock::RS_DEPTH_TEST},
        {"depth test off and on again",
         [](StateBlock* s) {
             s->setDepthTest(false);
             s->setDepthTest(true);
         },
         0},
        {"culling on", [](StateBlock* s) { s->setCullFace(true); }, StateBlock::RS_CULL_FACE},
        {"blend off", [](StateBlock* s) { s->setBlend(false); }, StateBlock::RS_BLEND},
        {"one blend factor changed", [](StateBlock* s) { s->setBlendDst(GL_ONE); }, StateBlock::RS_BLEND_FUNC},
        {"blend pair back to ONE, ZERO",
         [](StateBlock* s) {
             s->setBlendSrc(GL_SRC_ALPHA);
             s->setBlendSrc(GL_ONE);
         },
         0},
        {"depth writes, function, cull side and winding",
         [](StateBlock* s) {
             s->setDepthWrite(true);
             s->setDepthFunction(GL_LEQUAL);
             s->setCullFaceSide(GL_FRONT);
             s->setFrontFace(GL_CW);
         },
         StateBlock::RS_DEPTH_WRITE | StateBlock::RS_DEPTH_FUNC | StateBlock::RS_CULL_FACE_SIDE |
             StateBlock::RS_FRONT_FACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        StateBlock* state = StateBlock::create();
        c.change(state);
        EXPECT_EQ(c.bits, state->getModifiedBits());
    }
}

TEST_F(RenderStateTest, SetStateReadsMaterialFileText)
{
    struct Case
    {
        const char* key;
        const char* value;
        std::function<bool(const StateBlock*)> holds;
    };
    const Case cases[] = {
        {"blend", "TRUE", [](const StateBlock* s) { return !s->isBlend(); }},
        {"blend", "true", [](const StateBlock* s) { return s->isBlend(); }},
        {"depthFunc", "lequal", [](const StateBlock* s) { return s->getDepthFunction() == GL_LEQUAL; }},
        {"depthFunc", "sometimes", [](const StateBlock* s) { return s->getDepthFunction() == GL_LESS; }},
        {"blendSrc", "one_minus_src_alpha",
         [](const StateBlock* s) { return s->getBlendSrc() == GL_ONE_MINUS_SRC_ALPHA; }},
        {"blendDst", "nothing", [](const StateBlock* s) { return s->getBlendDst() == GL_ONE; }},
        {"cullFaceSide", "front_and_back",
         [](const StateBlock* s) { return s->getCullFaceSide() == GL_FRONT_AND_BACK; }},
        {"frontFace", "cw", [](const StateBlock* s) { return s->getFrontFace() == GL_CW; }},
        {"depthWrite", "true", [](const StateBlock* s) { return s->isDepthWrite(); }},
        {"DepthWrite", "true",
         [](const StateBlock* s) { return !s->isDepthWrite() && s->getModifiedBits() == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        StateBlock* state = StateBlock::create();
        state->setState(c.key, c.value);
        EXPECT_TRUE(c.holds(state));
    }
}

TEST_F(RenderStateTest, BindingIssuesOnlyChangesAndRestoringUndoesThem)
{
    StateBlock* noBlend = StateBlock::create();
    noBlend->setBlend(false);

    struct Step
    {
        const char* title;
        std::function<void()> run;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {"bind with blend on in the mirror", [&] { noBlend->bind(); }, {gl("glDisable", GL_BLEND)}},
        {"bind again", [&] { noBlend->bind(); }, {}},
        {"restore without overrides", [] { StateBlock::restore(0); }, {gl("glEnable", GL_BLEND)}},
        {"restore again", [] { StateBlock::restore(0); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        test::GLCallRecorder recorder;
        step.run();
        EXPECT_EQ(step.calls, recorder.calls());
    }
    EXPECT_TRUE(m_mirror->isBlend());
    EXPECT_EQ(0, m_mirror->getModifiedBits());

    // Binding a block that changes something else resets what the previous one changed, in the fixed field order.
    StateBlock* depth = StateBlock::create();
    depth->setDepthWrite(true);
    depth->setDepthFunction(GL_LEQUAL);
    noBlend->bind();
    test::GLCallRecorder recorder;
    depth->bind();
    EXPECT_EQ((std::vector<std::string>{gl("glEnable", GL_BLEND), gl("glDepthMask", 1), gl("glDepthFunc", GL_LEQUAL)}),
              recorder.calls());
    EXPECT_EQ(StateBlock::RS_DEPTH_WRITE | StateBlock::RS_DEPTH_FUNC, m_mirror->getModifiedBits());
}

TEST_F(RenderStateTest, ChainBindsFromTheRootDown)
{
    ChainLink* material = new ChainLink();
    ChainLink* technique = new ChainLink();
    ChainLink* pass = new ChainLink();
    technique->setParent(material);
    pass->setParent(technique);
    technique->getStateBlock()->setDepthTest(false);
    pass->getStateBlock()->setDepthWrite(true);

    EXPECT_EQ(material, pass->getTopmost(nullptr));
    EXPECT_EQ(technique, pass->getTopmost(material));
    EXPECT_EQ(pass, pass->getTopmost(technique));
    EXPECT_EQ(nullptr, pass->getTopmost(pass));

    // Culling left on by earlier drawing is reset: no block of the chain sets it.
    m_mirror->setCullFace(true);
    test::GLCallRecorder recorder;
    pass->bind(nullptr);
    EXPECT_EQ((std::vector<std::string>{gl("glDisable", GL_CULL_FACE), gl("glDisable", GL_DEPTH_TEST),
                                        gl("glDepthMask", 1)}),
              recorder.calls());

    pass->release();
    technique->release();
    material->release();
}

} // namespace
} // namespace gx
