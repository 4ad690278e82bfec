// AutoPolygon: meshes traced from the alpha of images made here, outlines that cannot be traced, and the steps'
// refusals.
#include "gx/scene/auto_polygon.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/vertex_types.h"
#include "gx/director/director.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/expect_rect.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

class AutoPolygonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    // A width × height RGBA picture, opaque where solid(x, y) (y from the top).
    void picture(const std::string& name, int width, int height, const std::function<bool(int, int)>& solid)
    {
        m_dir.write(name, test::rgbaPng(width, height, [&](int x, int y) {
            return solid(x, y) ? Color4B(200, 100, 50, 255) : Color4B(0, 0, 0, 0);
        }));
    }

    test::TempDir m_dir;
};

// Every vertex inside the rectangle (points), every texture coordinate inside the texture.
::testing::AssertionResult inside(const PolygonInfo& info, float width, float height)
{
    const TrianglesCommand::Triangles& t = info.getTriangles();
    for (int i = 0; i < t.vertCount; ++i) {
        const Vec3& p = t.verts[i].vertices;
        const Tex2F& uv = t.verts[i].texCoords;
        if (p.x < 0 || p.y < 0 || p.x > width || p.y > height || uv.u < 0 || uv.v < 0 || uv.u > 1 || uv.v > 1)
            return ::testing::AssertionFailure() << "vertex " << i << " at (" << p.x << ", " << p.y << ") uv ("
                                                 << uv.u << ", " << uv.v << ")";
    }
    return ::testing::AssertionSuccess();
}

float shoelace(const std::vector<Vec2>& outline)
{
    float twice = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[(i + 1) % outline.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

TEST_F(AutoPolygonTest, OpaqueRectangleGivesAMeshOfAboutItsAreaInsideThePicture)
{
    // 30 × 20 opaque pixels inside a 40 × 30 picture.
    picture("box.png", 40, 30, [](int x, int y) { return x >= 5 && x < 35 && y >= 5 && y < 25; });
    const PolygonInfo mesh = AutoPolygon::generatePolygon("box.png", Rect::ZERO, 1.0f);
    ASSERT_GT(mesh.getTrianglesCount(), 0u);
    EXPECT_TRUE(mesh.isVertsOwner());
    EXPECT_EQ("box.png", mesh.getFilename());
    test::expectRectNear(Rect(0, 0, 40, 30), mesh.getRect(), "the whole picture");
    EXPECT_TRUE(inside(mesh, 40, 30));
    // Grown by the margin of 1 on every side, at most.
    EXPECT_GE(mesh.getArea(), 600.0f);
    EXPECT_LE(mesh.getArea(), 32.0f * 22.0f);

    // A fully opaque picture: the margin is clipped to it.
    picture("full.png", 16, 16, [](int, int) { return true; });
    const PolygonInfo full = AutoPolygon::generatePolygon("full.png");
    EXPECT_TRUE(inside(full, 16, 16));
    EXPECT_FLOAT_EQ(256.0f, full.getArea());
}

TEST_F(AutoPolygonTest, LShapeTrianglesCoverTheOutlineExactly)
{
    // An upright bar 8 wide and a foot 8 high, meeting at the bottom-left.
    picture("ell.png", 32, 32, [](int x, int y) {
        return x >= 4 && y < 28 && ((x < 12 && y >= 4) || (x < 28 && y >= 20));
    });
    AutoPolygon polygon("ell.png");
    ASSERT_TRUE(polygon.isValid());
    const Rect rect(0, 0, 32, 32);
    const std::vector<Vec2> outline = polygon.trace(rect, 0.05f);
    ASSERT_GE(outline.size(), 6u);
    const std::vector<Vec2> expanded = polygon.expand(polygon.reduce(outline, rect, 2.0f), rect, 2.0f);
    ASSERT_GE(expanded.size(), 6u);
    PolygonInfo mesh;
    mesh.setOwnedTriangles(polygon.triangulate(expanded));
    EXPECT_GE(mesh.getTrianglesCount(), 4u);
    EXPECT_NEAR(shoelace(expanded), mesh.getArea(), 0.01f);
    // The L is concave: a mesh of its hull would cover the missing corner.
    EXPECT_LT(mesh.getArea(), 30.0f * 30.0f * 0.75f);
}

TEST_F(AutoPolygonTest, PicturesWithoutAnOutlineGiveEmptyMeshesAndEnd)
{
    const struct
    {
        const char* what;
        std::function<bool(int, int)> solid;
        const char* message;
    } cases[] = {
        {"nothing solid", [](int, int) { return false; }, "no pixel above the threshold"},
        // The walk leaves out the last column: its square has no direction.
        {"only the last column", [](int x, int y) { return x == 7 && y == 3; }, "no outline to trace"},
    };
    for (const auto& c : cases) {
        picture("empty.png", 8, 8, c.solid);
        test::LogCapture log;
        const PolygonInfo mesh = AutoPolygon::generatePolygon("empty.png");
        EXPECT_EQ(0u, mesh.getVertCount()) << c.what;
        EXPECT_EQ(0.0f, mesh.getArea()) << c.what;
        EXPECT_NE(std::string::npos, log.text().find(c.message)) << c.what << ": " << log.text();
    }
}

TEST_F(AutoPolygonTest, StepsKeepToThePictureAndSayWhenTheyCannotWork)
{
    picture("box.png", 16, 16, [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 14; });
    AutoPolygon polygon("box.png");
    // Straight runs give one point each: four corners, and the start point near the top of the left side, where the
    // walk closes.
    const std::vector<Vec2> expected = {{2, 2}, {14, 2}, {14, 14}, {2, 14}, {2, 13}};
    EXPECT_EQ(expected, polygon.trace(Rect(0, 0, 16, 16), 0.05f));

    // Points within epsilon of the line between kept points go (the farthest from the first chord is the first
    // split and stays); the open end near the start closes onto it.
    const std::vector<Vec2> jittered = {{0, 0},  {5, 0.5f}, {10, 0},     {10.5f, 5}, {10, 10},
                                        {5, 9.5f}, {0, 10},   {0.5f, 5}, {0, 0.5f}};
    const std::vector<Vec2> reduced = {{0, 0.5f}, {10, 0}, {10.5f, 5}, {10, 10}, {0, 10}};
    EXPECT_EQ(reduced, polygon.reduce(jittered, Rect(0, 0, 16, 16), 2.0f));

    test::LogCapture log;
    const std::vector<Vec2> five = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_EQ(five, polygon.reduce(five, Rect(0, 0, 16, 16), 2.0f));
    EXPECT_TRUE(polygon.reduce({{0, 0}, {1, 1}}, Rect(0, 0, 16, 16), 2.0f).empty());
    EXPECT_TRUE(polygon.expand({{0, 0}}, Rect(0, 0, 16, 16), 2.0f).empty());
    EXPECT_EQ(nullptr, polygon.triangulate({{0, 0}, {1, 1}}).verts);
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("AUTOPOLYGON: cannot reduce points for box.png e: 2.000000")) << text;
    EXPECT_NE(std::string::npos, text.find("less than 3 points in input")) << text;
    EXPECT_NE(std::string::npos, text.find("cannot expand points for box.png")) << text;
    EXPECT_NE(std::string::npos, text.find("cannot triangulate box.png")) << text;
}

} // namespace
} // namespace gx
