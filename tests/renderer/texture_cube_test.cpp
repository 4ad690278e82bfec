// Cube textures: six faces uploaded in one format (grey faces widened), and faces that cannot make a cube.
#include "gx/renderer/texture_cube.h"

#include "gx/renderer/gl.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::Bytes;
using test::gl;
using test::PngColour;

std::string png(int width, int height, PngColour colour, const Bytes& pixel)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    const Bytes encoded = test::encodePng(width, height, colour, pixels);
    return std::string(encoded.begin(), encoded.end());
}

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
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    TextureCube* cube()
    {
        return TextureCube::create(m_dir.at("px.png"), m_dir.at("nx.png"), m_dir.at("py.png"), m_dir.at("ny.png"),
                                   m_dir.at("pz.png"), m_dir.at("nz.png"));
    }

    test::HeadlessGL m_gl{1, 1};
    test::TempDir m_dir;
};

TEST_F(TextureCubeTest, UploadsSixFacesInOneFormat)
{
    {
        test::GLCallRecorder recorder;
        TextureCube* rgb = cube();
        ASSERT_NE(nullptr, rgb);
        EXPECT_NE(0u, rgb->getName());
        std::vector<std::string> expected;
        for (GLenum face = 0; face < 6; ++face)
            expected.push_back(gl("glTexImage2D", GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, 2, 2, 0, GL_RGB,
                                  GL_UNSIGNED_BYTE));
        EXPECT_EQ(expected, recorder.callsTo({"glTexImage2D"}));
        EXPECT_EQ(repeated({10, 20, 30}, 4), recorder.texImages()[5]);
    }

    // A grey face and a grey face with alpha: every face goes up as RGBA, the grey ones widened, not read raw.
    m_dir.write("nx.png", png(2, 2, PngColour::Grey, {128}));
    m_dir.write("py.png", png(2, 2, PngColour::GreyAlpha, {200, 64}));
    test::GLCallRecorder recorder;
    TextureCube* mixed = cube();
    ASSERT_NE(nullptr, mixed);
    const std::vector<std::string> uploads = recorder.callsTo({"glTexImage2D"});
    ASSERT_EQ(6u, uploads.size());
    EXPECT_EQ(gl("glTexImage2D", GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE),
              uploads[2]);
    ASSERT_EQ(6u, recorder.texImages().size());
    EXPECT_EQ(repeated({10, 20, 30, 255}, 4), recorder.texImages()[0]);
    EXPECT_EQ(repeated({128, 128, 128, 255}, 4), recorder.texImages()[1]);
    EXPECT_EQ(repeated({200, 200, 200, 64}, 4), recorder.texImages()[2]);
    EXPECT_EQ(m_dir.at("py.png"), mixed->getImagePaths()[2]);

    recorder.clear();
    mixed->setTexParameters({GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE});
    EXPECT_EQ((std::vector<std::string>{gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST),
                                        gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                                        gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_REPEAT),
                                        gl("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T,
                                           GL_CLAMP_TO_EDGE)}),
              recorder.callsTo({"glTexParameteri"}));
}

TEST_F(TextureCubeTest, FacesThatCannotMakeACubeGiveNull)
{
    const struct
    {
        const char* face;
        std::string bytes; // empty: the file is removed
        const char* logged;
    } cases[] = {
        {"pz.png", "", "face +Z image"},
        {"ny.png", "not an image", "face -Y image"},
        {"nx.png", png(2, 4, PngColour::Rgb, {1, 2, 3}), "(2 x 4) is not a plain square"},
        {"nz.png", png(4, 4, PngColour::Rgba, {1, 2, 3, 4}), "(4 x 4) is not a plain square"},
    };
    for (const auto& c : cases) {
        const std::string good = png(2, 2, PngColour::Rgb, {10, 20, 30});
        if (c.bytes.empty())
            std::remove(m_dir.at(c.face).c_str());
        else
            m_dir.write(c.face, c.bytes);
        test::LogCapture log;
        test::GLCallRecorder recorder;
        EXPECT_EQ(nullptr, cube()) << c.face;
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_EQ(0u, recorder.count("glTexImage2D")) << "nothing reaches GL";
        m_dir.write(c.face, good);
    }
}

} // namespace
} // namespace gx
