// GL program cache: every built-in program builds on Mesa, reloading keeps the objects, entries keep one reference
// each, and the cache stops listening for configuration files once it is destroyed.
#include "gx/renderer/gl_program_cache.h"

#include "gx/events/event_dispatcher.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::GLCallRecorder;

// The keys the cache must hold once built. The list's size is also the expected number of links,
// so a built-in added to the cache without its key here fails the build and reload tests. The
// order does not matter, as programs are looked up by key.
const std::vector<std::string> kBuiltInKeys = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderUIGrayScale",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
    "Shader3DPositionBumpedNormalTexture",
    "Shader3DSkinPositionBumpedNormalTexture",
    "Shader3DParticleTexture",
    "Shader3DParticleColor",
    "Shader3DSkybox",
    "Shader3DTerrain",
    "ShaderCameraClear",
    "#ShaderETC1ASPositionTextureColor",
    "#ShaderETC1ASPositionTextureColor_noMVP",
    "#ShaderETC1ASPositionTextureGray",
    "#ShaderETC1ASPositionTextureGray_noMVP",
    "ShaderLayerRadialGradient",
};

// Counts GL calls around the cache to see when programs are linked, in a context of its own. The
// tests also rely on the director's dispatcher, through which the cache hears about configuration
// files.
class GLProgramCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        m_events = Director::getInstance()->getEventDispatcher();
        // The dispatcher belongs to the director and outlives the test, so its state is noted here
        // and put back in TearDown.
        m_wasEnabled = m_events->isEnabled();
        // The configuration event dispatched by a test has to reach the cache's listener.
        m_events->setEnabled(true);
    }
    void TearDown() override { m_events->setEnabled(m_wasEnabled); }

    // Declared before the pool: members are destroyed in reverse order, so pooled objects go while
    // the context still exists.
    test::HeadlessGL m_gl{4, 4};
    AutoreleasePool m_pool{"GLProgramCacheTest"};
    EventDispatcher* m_events = nullptr;
    bool m_wasEnabled = false;
};

TEST_F(GLProgramCacheTest, BuildsEveryBuiltInProgramUnderItsKey)
{
    // The log and the recorder must exist before the first getInstance, because that call builds
    // the programs. The link count also needs the cache to be absent when the test starts.
    test::LogCapture log;
    GLCallRecorder recorder;
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(kBuiltInKeys.size(), recorder.count("glLinkProgram"));
    EXPECT_EQ("", log.text()) << "every built-in compiles and links";
    for (const std::string& key : kBuiltInKeys) {
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(nullptr, program);
        EXPECT_NE(0u, program->getProgram());
        EXPECT_EQ("", program->getVertexShaderLog());
        EXPECT_EQ("", program->getFragmentShaderLog());
    }
    EXPECT_EQ(nullptr, cache->getGLProgram("ShaderUnknown"));
    // Asking again returns the same cache.
    EXPECT_EQ(cache, GLProgramCache::getInstance());

    // Draw nodes put their texture coordinates at the fixed texture-coordinate location.
    const VertexAttribInfo* texcoord =
        cache->getGLProgram("ShaderPositionLengthTextureColor")->getVertexAttrib("a_texcoord");
    ASSERT_NE(nullptr, texcoord);
    EXPECT_EQ(static_cast<uint32_t>(GLProgram::VERTEX_ATTRIB_TEX_COORD), texcoord->index);
}

TEST_F(GLProgramCacheTest, ReloadingRebuildsTheSameObjectsAndForgetsTheValuesSent)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Holders keep plain program pointers, so a reload has to refill these objects and not replace
    // them.
    std::vector<GLProgram*> before;
    for (const std::string& key : kBuiltInKeys)
        before.push_back(cache->getGLProgram(key));
    GLProgram* program = cache->getGLProgram("ShaderPosition_uColor");
    program->use();
    // Sends a value once so that the program remembers it; the same value after the reload would
    // be skipped if that memory survived.
    program->setUniformLocationF32(program->getUniformLocationForName("u_color"), 1.0f, 0.0f, 0.0f, 1.0f);

    // As after a lost context: the old GL objects are gone without being deleted.
    GLCallRecorder recorder;
    cache->reloadDefaultGLPrograms();
    EXPECT_EQ(kBuiltInKeys.size(), recorder.count("glLinkProgram"));
    // After a lost context the old names mean nothing, and deleting them could hit new objects
    // that were given the same numbers.
    EXPECT_EQ(0u, recorder.count("glDeleteProgram"));
    for (size_t i = 0; i < kBuiltInKeys.size(); ++i) {
        EXPECT_EQ(before[i], cache->getGLProgram(kBuiltInKeys[i])) << kBuiltInKeys[i];
        EXPECT_NE(0u, before[i]->getProgram()) << kBuiltInKeys[i];
    }

    recorder.clear();
    // glUniform calls act on the current program, so it must be made current again after the
    // rebuild.
    program->use();
    program->setUniformLocationF32(program->getUniformLocationForName("u_color"), 1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(1u, recorder.count("glUniform4f")) << "the first value after a reload reaches GL";

    // Only the five lit programs follow the light counts.
    recorder.clear();
    cache->reloadDefaultGLProgramsRelativeToLights();
    EXPECT_EQ(5u, recorder.count("glLinkProgram"));
}

TEST_F(GLProgramCacheTest, AddingKeepsOneReferencePerEntry)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* first = cache->getGLProgram("ShaderPositionColor");
    GLProgram* second = cache->getGLProgram("ShaderPositionTexture");
    // Counts are compared with these starting values, since the built-in entry already holds a
    // reference.
    const unsigned int firstCount = first->getReferenceCount();
    const unsigned int secondCount = second->getReferenceCount();

    cache->addGLProgram(first, "custom");
    EXPECT_EQ(first, cache->getGLProgram("custom"));
    EXPECT_EQ(firstCount + 1, first->getReferenceCount());
    cache->addGLProgram(first, "custom");
    EXPECT_EQ(firstCount + 1, first->getReferenceCount()) << "the same program again is not retained again";

    // Replacing an entry releases the old program and retains the new one: first returns to its
    // starting count, second rises by one.
    cache->addGLProgram(second, "custom");
    EXPECT_EQ(second, cache->getGLProgram("custom"));
    EXPECT_EQ(firstCount, first->getReferenceCount());
    EXPECT_EQ(secondCount + 1, second->getReferenceCount());

    // A null program empties the entry and gives back its reference; under a key that was not
    // there it leaves the lookup null.
    cache->addGLProgram(nullptr, "custom");
    EXPECT_EQ(nullptr, cache->getGLProgram("custom"));
    EXPECT_EQ(secondCount, second->getReferenceCount());
    cache->addGLProgram(nullptr, "absent");
    EXPECT_EQ(nullptr, cache->getGLProgram("absent"));
}

TEST_F(GLProgramCacheTest, ADestroyedCacheNoLongerAnswersConfigurationFiles)
{
    // Creates the cache, and with it the listener, before counting begins, so the links of the
    // first build are not counted.
    GLProgramCache::getInstance();
    {
        GLCallRecorder recorder;
        m_events->dispatchCustomEvent("config_file_loaded");
        EXPECT_EQ(5u, recorder.count("glLinkProgram")) << "the lit programs take the new light counts";
    }
    // From here the same event must link nothing: a listener that stayed would call into a deleted
    // cache.
    GLProgramCache::destroyInstance();
    GLCallRecorder recorder;
    m_events->dispatchCustomEvent("config_file_loaded");
    EXPECT_EQ(0u, recorder.count("glLinkProgram"));
    // Brings the dispatcher's listener lists up to date, so that a listener merely waiting for
    // removal does not count as present.
    m_events->updateListeners();
    EXPECT_FALSE(m_events->hasEventListener("config_file_loaded")) << "the cache's listener is gone";
}

} // namespace
} // namespace gx
