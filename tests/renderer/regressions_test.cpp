// Regressions: faults found in the engine, one test each.
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::gl;

// Outside code switched the active unit behind the cache; after an invalidation the next bind must select its unit
// again instead of trusting the remembered one.
TEST(Regression, Issue14_InvalidatingForgetsTheActiveTextureUnit)
{
    test::HeadlessGL context(4, 4);
    ASSERT_TRUE(context.isValid());
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    GL::bindTexture2DN(1, textures[0]);
    glActiveTexture(GL_TEXTURE0);
    GL::invalidateStateCache();

    test::GLCallRecorder recorder;
    GL::bindTexture2DN(1, textures[1]);
    EXPECT_EQ((std::vector<std::string>{gl("glActiveTexture", GL_TEXTURE1),
                                        gl("glBindTexture", GL_TEXTURE_2D, textures[1])}),
              recorder.calls());
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(GL_TEXTURE1, unit);
}

} // namespace
} // namespace gx
