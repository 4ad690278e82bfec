// PolygonInfo: signed areas, quads over the shared index table, and copies that own their arrays.
#include "gx/scene/polygon_info.h"

#include "gx/renderer/vertex_types.h"
#include "tests/scene/sprite_test_support.h"

#include <gtest/gtest.h>

#include <utility>

namespace gx {
namespace {

// Builds flat shapes of known size and checks what a PolygonInfo reports about them: signed area,
// index data and ownership of the vertices. setQuad and setQuads borrow the caller's vertices, so
// a quad has to outlive the info that points at it, while a copy gets arrays of its own. Squares
// start at the origin, which makes the expected area side × side.
V3F_C4B_T2F_Quad square(float side)
{
    V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices = Vec3(0, side, 0);
    quad.bl.vertices = Vec3(0, 0, 0);
    quad.tr.vertices = Vec3(side, side, 0);
    quad.br.vertices = Vec3(side, 0, 0);
    return quad;
}

TEST(PolygonInfo, AreasAreSignedByWinding)
{
    V3F_C4B_T2F_Quad quad = square(10);
    PolygonInfo onQuad;
    onQuad.setQuad(&quad);
    test::Triangle counterClockwise(Vec2(0, 0), Vec2(10, 0), Vec2(0, 10));
    test::Triangle clockwise(Vec2(0, 0), Vec2(0, 10), Vec2(10, 0));
    test::Triangle broken(Vec2(0, 0), Vec2(10, 0), Vec2(0, 10));
    // The shape has three vertices, so index 7 lies outside them; its only triangle is skipped and
    // the area is 0 instead of 50.
    broken.indices[2] = 7;
    const struct
    {
        const char* what;
        PolygonInfo info;
        float area;
    } cases[] = {
        {"10 × 10 quad, both triangles counter-clockwise", onQuad, 100},
        {"counter-clockwise triangle", counterClockwise.borrowed(), 50},
        {"clockwise triangle", clockwise.borrowed(), -50},
        {"index past the vertices skipped", broken.borrowed(), 0},
        {"empty", PolygonInfo(), 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.area, c.info.getArea()) << c.what;
}

TEST(PolygonInfo, QuadsShareOneIndexTable)
{
    V3F_C4B_T2F_Quad quads[10] = {square(1), square(2), square(3)};
    PolygonInfo info;
    info.setQuads(quads, 3);
    EXPECT_FALSE(info.isVertsOwner());
    EXPECT_EQ(12u, info.getVertCount());
    EXPECT_EQ(6u, info.getTrianglesCount());
    const unsigned short* indices = info.getTriangles().indices;
    // Four vertices per quad start the third quad at vertex 2 × 4 = 8, and six indices per quad
    // start its entries at 2 × 6 = 12.
    const unsigned short third[6] = {8, 9, 10, 11, 10, 9};
    EXPECT_TRUE(std::equal(third, third + 6, indices + 12));
    EXPECT_FLOAT_EQ(1 + 4 + 9, info.getArea());

    PolygonInfo other;
    other.setQuad(&quads[1]);
    EXPECT_EQ(indices, other.getTriangles().indices);

    // The refused call leaves the three earlier quads in place, hence still 3 × 4 = 12 vertices.
    info.setQuads(quads, 10);
    EXPECT_EQ(12u, info.getVertCount()) << "more quads than the table holds are refused";
}

TEST(PolygonInfo, CopiesOwnTheirArrays)
{
    V3F_C4B_T2F_Quad quad = square(4);
    PolygonInfo borrowed;
    borrowed.setQuad(&quad);
    borrowed.setRect(Rect(1, 2, 3, 4));
    borrowed.setFilename("pic.png");

    PolygonInfo copy(borrowed);
    EXPECT_TRUE(copy.isVertsOwner());
    EXPECT_NE(borrowed.getTriangles().verts, copy.getTriangles().verts);
    EXPECT_EQ("pic.png", copy.getFilename());
    EXPECT_FLOAT_EQ(16, copy.getArea());
    // This stretches the quad's own area from 16 to 24, so a copy that still shared its vertices
    // would show it.
    quad.tr.vertices.x = 8;
    EXPECT_FLOAT_EQ(16, copy.getArea()) << "later changes to the quad stay with it";

    const V3F_C4B_T2F* owned = copy.getTriangles().verts;
    copy = copy;
    EXPECT_EQ(owned, copy.getTriangles().verts) << "self-assignment changes nothing";
    PolygonInfo moved(std::move(copy));
    EXPECT_EQ(owned, moved.getTriangles().verts) << "owned arrays move";
    // The source has to give up the arrays, or two objects would own and free the same memory.
    EXPECT_EQ(0u, copy.getVertCount());

    moved = borrowed;
    EXPECT_TRUE(moved.isVertsOwner());
    EXPECT_EQ(4u, moved.getVertCount());
    PolygonInfo fromBorrowed(std::move(borrowed));
    EXPECT_TRUE(fromBorrowed.isVertsOwner()) << "borrowed arrays are copied, never adopted";
}

} // namespace
} // namespace gx
