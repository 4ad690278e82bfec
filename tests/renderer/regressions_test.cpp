// Regressions: faults found in the engine, one test each.
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/nine_patch_image_parser.h"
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

// The mark scan includes the pixel at frame start + length: for a whole image that is one row past the last one
// (and one column into the next row), read from beyond the pixel buffer.
TEST(Regression, Issue18_NinePatchScanStaysInsideTheImage)
{
    const int side = 5;
    std::vector<unsigned char> pixels(side * side * 4, 0);
    // Marks reaching the last column and the last row.
    for (int i = 2; i < side; ++i) {
        pixels[static_cast<size_t>(i * 4 + 3)] = 255;
        pixels[static_cast<size_t>(i * side * 4 + 3)] = 255;
    }
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), side, side, 8));
    const Rect insets = NinePatchImageParser(&image, Rect(0, 0, side, side), false).parseCapInset();
    EXPECT_FLOAT_EQ(2.0f, insets.origin.x);
    EXPECT_FLOAT_EQ(-2.0f, insets.size.width);
    EXPECT_FLOAT_EQ(2.0f, insets.origin.y);
    EXPECT_FLOAT_EQ(-2.0f, insets.size.height);
}

} // namespace
} // namespace gx
