#pragma once
// Fixtures of the sprite tests: a director drawing onto a 64 × 64 screen in 2D, image and sheet files in a
// temporary folder that is the only search path, and pixel reads.

#include "gx/files/file_utils.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/color.h"
#include "gx/director/director.h"
#include "gx/scene/polygon_info.h"
#include "gx/scene/scene.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gx::test {

using Pixel = std::array<int, 4>;

/** An RGBA PNG whose pixel (x, y from the top-left) is colourAt(x, y). */
inline std::string rgbaPng(int width, int height, const std::function<Color4B(int, int)>& colourAt)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color4B c = colourAt(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    }
    const Bytes png = encodePng(width, height, PngColour::Rgba, pixels);
    return std::string(png.begin(), png.end());
}

/** A property list whose root dictionary holds the XML body. */
inline std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

/** One "<key>name</key><type>value</type>" entry of a property-list dictionary. */
inline std::string plistKey(const std::string& name, const std::string& type, const std::string& value)
{
    return "<key>" + name + "</key><" + type + ">" + value + "</" + type + ">";
}

/** A format-2 sheet over the texture holding one square frame of the side at its top-left corner. */
inline std::string oneFrameSheet(const std::string& frame, int side, const std::string& texture)
{
    const std::string size = std::to_string(side);
    return plist("<key>frames</key><dict><key>" + frame + "</key><dict>" +
                 plistKey("frame", "string", "{{0,0},{" + size + "," + size + "}}") +
                 plistKey("offset", "string", "{0,0}") + "<key>rotated</key><false/>" +
                 plistKey("sourceSize", "string", "{" + size + "," + size + "}") +
                 "</dict></dict><key>metadata</key><dict>" + plistKey("format", "integer", "2") +
                 plistKey("textureFileName", "string", texture) + "</dict>");
}

/** Channels within tolerance of each other. */
inline ::testing::AssertionResult near(const Pixel& expected, const Pixel& actual, int tolerance = 3)
{
    for (int i = 0; i < 4; ++i) {
        if (std::abs(expected[i] - actual[i]) > tolerance) {
            std::ostringstream out;
            out << "expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3]
                << "), read (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << ")";
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

/** One triangle a polygon info can point at. */
struct Triangle
{
    Triangle(const Vec2& a, const Vec2& b, const Vec2& c)
    {
        corners[0].vertices = Vec3(a.x, a.y, 0.0f);
        corners[1].vertices = Vec3(b.x, b.y, 0.0f);
        corners[2].vertices = Vec3(c.x, c.y, 0.0f);
    }
    /** A polygon info pointing at the corners (not owning them). */
    PolygonInfo borrowed()
    {
        TrianglesCommand::Triangles triangles;
        triangles.verts = corners;
        triangles.indices = indices;
        triangles.vertCount = 3;
        triangles.indexCount = 3;
        PolygonInfo info;
        info.setTriangles(triangles);
        return info;
    }

    V3F_C4B_T2F corners[3] = {};
    unsigned short indices[3] = {0, 1, 2};
};

/** A running director over a 64 × 64 screen, 2D projection, files from a fresh folder that is the only search
 *  path; the end puts the file utilities back. */
class SpriteScreen
{
public:
    SpriteScreen()
    {
        if (!isValid())
            return;
        screen.director()->setProjection(Director::Projection::k2D);
        FileUtils::getInstance()->setSearchPaths({dir.path()});
    }
    ~SpriteScreen() { FileUtils::destroyInstance(); }
    SpriteScreen(const SpriteScreen&) = delete;
    SpriteScreen& operator=(const SpriteScreen&) = delete;

    bool isValid() const { return screen.isValid(); }
    void write(const std::string& name, const std::string& bytes) const { dir.write(name, bytes); }

    ScreenDirector screen{64.0f, 64.0f};
    TempDir dir;
};

/** SpriteScreen for a test fixture; tests skip themselves without GL. */
class SpriteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_files.isValid());
    }

    void write(const std::string& name, const std::string& bytes) { m_files.write(name, bytes); }

    /** Runs the scene, then renders it once more into the buffer the probes read. */
    void render(Scene* scene)
    {
        m_screen.run(scene);
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        renderer->clearDrawStats();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }

    SpriteScreen m_files;
    ScreenDirector& m_screen = m_files.screen;
    TempDir& m_dir = m_files.dir;
};

} // namespace gx::test
