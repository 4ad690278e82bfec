// Cube textures: six faces uploaded as cube-map faces, and their parameters.
#include "gx/renderer/texture_cube.h"

#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::Bytes;
using test::gl;
using test::PngColour;

// Checks through recorded GL calls that a cube texture made from six image files uploads one image
// to each cube face and hands its parameters to the cube target. Before each test the fixture
// writes six equal 2 × 2 RGB files named after the faces. cube() then passes their paths in the
// order px, nx, py, ny, pz, nz. A recorder has to be in place before cube() is called, because the
// uploads happen inside that call.
std::string png(int width, int height, PngColour colour, const Bytes& pixel)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    const Bytes encoded = test::encodePng(width, height, colour, pixels);
    return std::string(encoded.begin(), encoded.end());
}

// Builds the tightly packed bytes expected for a one-colour face: a 3-byte pixel taken 4 times
// gives the 12 bytes of a 2 × 2 RGB image.
Bytes repeated(const Bytes& pixel, int times)
{
    Bytes bytes;
    for (int i = 0; i < times; ++i)
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

class TextureCubeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        ASSERT_TRUE(m_gl.isValid());
        for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
            m_dir.write(std::string(face) + ".png", png(2, 2, PngColour::Rgb, {10, 20, 30}));
    }
    // TearDown runs before the fixture's members are destroyed, so objects released by the pool
    // can still delete their GL names in the context of m_gl.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The files are read during the call, so a test changes a face by rewriting its file first.
    TextureCube* cube()
    {
        return TextureCube::create(m_dir.at("px.png"), m_dir.at("nx.png"), m_dir.at("py.png"), m_dir.at("ny.png"),
                                   m_dir.at("pz.png"), m_dir.at("nz.png"));
    }

    test::HeadlessGL m_gl{1, 1};
    test::TempDir m_dir;
};

TEST_F(TextureCubeTest, UploadsSixFacesAndSetsTheirParameters)
{
    test::GLCallRecorder recorder;
    TextureCube* cubeMap = cube();
    ASSERT_NE(nullptr, cubeMap);
    EXPECT_NE(0u, cubeMap->getName());
    EXPECT_EQ(m_dir.at("py.png"), cubeMap->getImagePaths()[2]);
    std::vector<std::string> expected;
    // The face targets are consecutive, in the order +X, -X, +Y, -Y, +Z, -Z. Adding 2 therefore
    // gives positive Y, which matches py as the third path.
    for (GLenum face = 0; face < 6; ++face)
        expected.push_back(
            gl("glTexImage2D", GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE));
    EXPECT_EQ(expected, recorder.callsTo({"glTexImage2D"}));
    EXPECT_EQ(repeated({10, 20, 30}, 4), recorder.texImages()[5]);

    // Drops what was recorded during creation, so the exact list below holds only the calls of
    // setTexParameters.
    recorder.clear();
    // The two filters differ and so do the two wrap modes, so swapping either pair would fail the
    // comparison.
    cubeMap->setTexParameters({GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE});
    EXPECT_EQ((std::vector<std::string>{gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST),
                                        gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                                        gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_REPEAT),
                                        gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T,
                                           GL_CLAMP_TO_EDGE)}),
              recorder.callsTo({"glTexParameteri"}));
}

// The face with alpha is the last one, yet the first upload must already be RGBA, and just six
// uploads are accepted. The common format therefore has to be settled from all the images before
// any of them is uploaded.
TEST_F(TextureCubeTest, OneFaceWithAlphaTakesEveryFaceToRGBA)
{
    // GL samples a cube only when its faces share one format.
    m_dir.write("nz.png", png(2, 2, PngColour::Rgba, {90, 60, 30, 255}));
    test::GLCallRecorder recorder;
    ASSERT_NE(nullptr, cube());
    const std::vector<std::string> uploads = recorder.callsTo({"glTexImage2D"});
    ASSERT_EQ(6u, uploads.size());
    for (GLenum face = 0; face < 6; ++face) {
        EXPECT_EQ(gl("glTexImage2D", GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 2, 2, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE),
                  uploads[face]);
    }
    // A face without alpha is widened with an opaque 255, so 10, 20, 30 becomes 10, 20, 30, 255.
    EXPECT_EQ(repeated({10, 20, 30, 255}, 4), recorder.texImages()[0]);
    EXPECT_EQ(repeated({90, 60, 30, 255}, 4), recorder.texImages()[5]);
}

} // namespace
} // namespace gx
