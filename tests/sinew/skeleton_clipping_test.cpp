/*
 * Checks polygon clipping of skeleton triangles against a second clipper written here in double
 * precision, so that the expected areas do not come from the code under test. ClipRig builds a
 * small skeleton with a clipping polygon, starts the clipping at its first slot, feeds it
 * triangles and adds up the area of what comes out. Clipping has to be started before triangles
 * are clipped, and it stays active until its end slot arrives. Exact comparisons are used where
 * vertices are merely copied, areas where they are computed.
 */
#include "gx/sinew/skeleton_clipping.h"

#include "gx/sinew/array.h"
#include "gx/sinew/clipping_attachment.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/triangulator.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using gx::test::RigBuilder;
using Points = std::vector<double>; // x, y pairs

// Shoelace sum over x, y pairs, with the last point joined to the first. Positive for
// counter-clockwise points with y upwards, negative for clockwise ones, 0 for an empty list. The
// square 0,0 10,0 10,10 0,10 adds 0 + 100 + 100 + 0, halved to 100.
double signedArea(const Points& p)
{
    double area = 0;
    const size_t n = p.size();
    for (size_t i = 0; i < n; i += 2) {
        const size_t j = (i + 2) % n;
        area += p[i] * p[j + 1] - p[j] * p[i + 1];
    }
    return area / 2;
}

/** The part of subject inside the convex window, in double precision and by half-planes (any winding). */
Points clipByConvex(Points subject, const Points& window)
{
    // Turns the sign of side() so that inside is always the side at or above 0, whichever way the
    // window winds.
    const double orientation = signedArea(window) > 0 ? 1 : -1;
    const size_t n = window.size();
    // Each edge of the window cuts away what lies beyond it and hands the rest to the next edge.
    // This holds only for a convex window; the subject may be concave, as its signed area still
    // comes out right. Nothing left ends the loop early.
    for (size_t e = 0; e < n && !subject.empty(); e += 2) {
        const double ax = window[e], ay = window[e + 1];
        const double bx = window[(e + 2) % n], by = window[(e + 3) % n];
        auto side = [&](double x, double y) { return orientation * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)); };
        Points out;
        const size_t m = subject.size();
        for (size_t i = 0; i < m; i += 2) {
            const double px = subject[i], py = subject[i + 1];
            const double qx = subject[(i + 2) % m], qy = subject[(i + 3) % m];
            const double sp = side(px, py), sq = side(qx, qy);
            // Points exactly on the edge count as inside, so a shape that only touches it is not
            // cut.
            if (sp >= 0) {
                out.push_back(px);
                out.push_back(py);
            }
            if ((sp >= 0) != (sq >= 0)) {
                // One of sp and sq is at or above 0 and the other below, so the divisor cannot be
                // 0. With sp = 3 and sq = -1, t is 3 / 4: the crossing lies three quarters of the
                // way from p to q.
                const double t = sp / (sp - sq);
                out.push_back(px + (qx - px) * t);
                out.push_back(py + (qy - py) * t);
            }
        }
        subject = out;
    }
    return subject;
}

/** Point lists equal within 1/10000 (world transforms leave rounding noise). */
::testing::AssertionResult samePoints(const std::vector<float>& expected, const std::vector<float>& actual)
{
    bool same = expected.size() == actual.size();
    // Lists of different length make same false beforehand, so the loop does not run and neither
    // list is read past its end.
    for (size_t i = 0; same && i < expected.size(); ++i)
        same = std::fabs(expected[i] - actual[i]) < 1e-4f;
    if (same)
        return ::testing::AssertionSuccess();
    std::string text = "got";
    for (float f : actual)
        text += ' ' + std::to_string(f);
    return ::testing::AssertionFailure() << text;
}

/** A skeleton at the origin with slots "clip", "end" and "other", and a clipping polygon ending at "end". */
struct ClipRig {
    snSkeletonData* data = nullptr;
    snSkeleton* skeleton = nullptr;
    snClippingAttachment* clip = nullptr;
    snSkeletonClipping* clipping = snSkeletonClipping_create();

    explicit ClipRig(const std::vector<float>& polygon)
    {
        RigBuilder rig;
        rig.bone("root", nullptr, 0, 0, 0);
        rig.slot("clip", "root", nullptr);
        rig.slot("end", "root", nullptr);
        rig.slot("other", "root", nullptr);
        data = rig.build();
        skeleton = snSkeleton_create(data);
        // Needed before clipping starts, since the polygon is taken in world coordinates. The root
        // sits at the origin unrotated, so world and local points agree and the tests can compare
        // them directly.
        snSkeleton_updateWorldTransform(skeleton);
        clip = snClippingAttachment_create("clip");
        // The attachment frees its vertices when it is disposed, so it gets a copy of its own and
        // not the caller's vector.
        clip->super.vertices = gx::test::copyToHooks(polygon.data(), polygon.size());
        // Both fields count floats, not points: a square has 8.
        clip->super.verticesCount = clip->super.worldVerticesLength = static_cast<int>(polygon.size());
        // Slots are numbered in the order they were added above: 0 is "clip", 1 is "end", 2 is
        // "other". The tests rely on these numbers through slot().
        clip->endSlot = data->slots[1];
    }
    // Users go before what they point at: the clipping before its attachment, the skeleton before
    // its data.
    ~ClipRig()
    {
        snSkeletonClipping_dispose(clipping);
        snAttachment_dispose(&clip->super.super);
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }

    snSlot* slot(int i) const { return skeleton->slots[i]; }
    // Answers the number of convex parts, or 0 if a clipping is already active.
    int start() const { return snSkeletonClipping_clipStart(clipping, slot(0), clip); }

    /** Clips one triangle (x, y pairs) whose texture coordinates are an affine map of its points. */
    void clipTriangle(const std::vector<float>& points) const
    {
        std::vector<float> uvs;
        for (size_t i = 0; i < points.size(); i += 2) {
            uvs.push_back(u(points[i], points[i + 1]));
            uvs.push_back(v(points[i], points[i + 1]));
        }
        const unsigned short triangle[] = {0, 1, 2};
        // Lengths are in floats, so three points pass as 6; the last argument is the step from one
        // vertex to the next.
        snSkeletonClipping_clipTriangles(clipping, points.data(), static_cast<int>(points.size()), triangle, 3,
                                         uvs.data(), 2);
    }

    // Both coordinates are affine in x and y, and interpolation within a triangle reproduces such
    // a map. The right value for a new vertex therefore follows from its position alone: u(1, 3) =
    // 0.01 + 0.006 + 0.1 = 0.116.
    static float u(float x, float y) { return 0.01f * x + 0.002f * y + 0.1f; }
    static float v(float x, float y) { return -0.003f * x + 0.02f * y + 0.5f; }

    std::vector<float> polygon() const
    {
        const snFloatArray* p = clipping->clippingPolygon;
        return {p->items, p->items + p->size};
    }

    /** Total area of the clipped triangles, checking every texture coordinate against the map on the way. */
    double clippedArea() const
    {
        const float* xy = clipping->clippedVertices->items;
        const float* uv = clipping->clippedUVs->items;
        EXPECT_EQ(clipping->clippedVertices->size, clipping->clippedUVs->size);
        for (int i = 0; i < clipping->clippedVertices->size; i += 2) {
            EXPECT_NEAR(u(xy[i], xy[i + 1]), uv[i], 1e-4f);
            EXPECT_NEAR(v(xy[i], xy[i + 1]), uv[i + 1], 1e-4f);
        }
        double area = 0;
        const unsigned short* t = clipping->clippedTriangles->items;
        for (int i = 0; i < clipping->clippedTriangles->size; i += 3) {
            // The absolute value is taken per triangle so that opposite windings do not cancel
            // out. Overlapping triangles would be counted twice and show up as too large a sum.
            area += std::fabs(signedArea({xy[t[i] * 2], xy[t[i] * 2 + 1], xy[t[i + 1] * 2], xy[t[i + 1] * 2 + 1],
                                          xy[t[i + 2] * 2], xy[t[i + 2] * 2 + 1]}));
        }
        return area;
    }

    /** The first vertex of each fan: triangles (base, base + k, base + k + 1). */
    std::set<int> fanBases() const
    {
        std::set<int> bases;
        const unsigned short* t = clipping->clippedTriangles->items;
        for (int i = 0; i < clipping->clippedTriangles->size; i += 3) {
            // Every triangle of a fan shares its first index and has neighbours as the other two,
            // so the number of different first indices is the number of fans.
            EXPECT_EQ(t[i + 1] + 1, t[i + 2]);
            bases.insert(t[i]);
        }
        return bases;
    }
};

// Concave: a square with a notch cut into its top edge.
const std::vector<float> kNotch = {0, 0, 10, 0, 10, 10, 5, 5, 0, 10};

TEST(SinewClipping, PolygonsAreMadeClockwiseAndSplitIntoConvexParts)
{
    struct Case {
        const char* name;
        std::vector<float> polygon;
        std::vector<float> used; // the clipping polygon after the start
        int parts;
    };
    // Reversal works on points, not on single floats: the last point 0,10 comes first and its x
    // stays in front of its y.
    const Case cases[] = {
        {"counter-clockwise square is reversed", {0, 0, 10, 0, 10, 10, 0, 10}, {0, 10, 10, 10, 10, 0, 0, 0}, 1},
        {"clockwise square is kept", {0, 10, 10, 10, 10, 0, 0, 0}, {0, 10, 10, 10, 10, 0, 0, 0}, 1},
        {"convex hexagon is one part", {0, 0, 4, -2, 8, 0, 8, 6, 4, 8, 0, 6}, {0, 6, 4, 8, 8, 6, 8, 0, 4, -2, 0, 0}, 1},
        {"notched square", kNotch, {0, 10, 5, 5, 10, 10, 10, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipRig rig(c.polygon);
        EXPECT_EQ(c.parts, rig.start());
        EXPECT_TRUE(snSkeletonClipping_isClipping(rig.clipping));
        EXPECT_TRUE(samePoints(c.used, rig.polygon()));
        // Each part is clockwise, convex and closed by a copy of its first point.
        for (int i = 0; i < rig.clipping->clippingPolygons->size; ++i) {
            const snFloatArray* part = rig.clipping->clippingPolygons->items[i];
            // 8 floats are the least a part can have: three points and the closing copy of the
            // first.
            ASSERT_GE(part->size, 8);
            EXPECT_EQ(part->items[0], part->items[part->size - 2]);
            EXPECT_EQ(part->items[1], part->items[part->size - 1]);
            const Points open(part->items, part->items + part->size - 2);
            EXPECT_LT(signedArea(open), 0);
            // Clipping a convex shape by itself takes nothing away, while a concave one would lose
            // area, so equal areas show that the part is convex. The copy at the end is left out
            // first, as it would add an edge of no length.
            EXPECT_NEAR(signedArea(open), signedArea(clipByConvex(open, open)), 1e-6);
        }
    }
}

TEST(SinewClipping, TriangleInsideTheFirstPartIsCopiedUnchanged)
{
    ClipRig rig(kNotch);
    ASSERT_EQ(2, rig.start());
    // In the left arm of the notched square.
    const std::vector<float> triangle = {1, 3, 1, 5, 2, 4};
    const snFloatArray* first = rig.clipping->clippingPolygons->items[0];
    const Points firstPart(first->items, first->items + first->size - 2);
    const Points inside = clipByConvex({1, 3, 1, 5, 2, 4}, firstPart);
    // The triangle has a base of 2 and a height of 1, so its area is 1. If the part kept less, the
    // triangle would cross a border and the exact comparison below would test something else.
    ASSERT_NEAR(1.0, std::fabs(signedArea(inside)), 1e-6) << "the fixture triangle must lie in the first part";

    rig.clipTriangle(triangle);
    // Compared without tolerance, because the vertices of a triangle wholly inside are copied and
    // not computed.
    EXPECT_EQ(triangle, std::vector<float>(rig.clipping->clippedVertices->items,
                                           rig.clipping->clippedVertices->items + 6));
    // Exactly one triangle's worth: the second part of the polygon has added nothing after the
    // first one held it all.
    EXPECT_EQ(6, rig.clipping->clippedVertices->size);
    EXPECT_EQ(std::vector<float>({ClipRig::u(1, 3), ClipRig::v(1, 3), ClipRig::u(1, 5), ClipRig::v(1, 5),
                                  ClipRig::u(2, 4), ClipRig::v(2, 4)}),
              std::vector<float>(rig.clipping->clippedUVs->items, rig.clipping->clippedUVs->items + 6));
    EXPECT_EQ(std::vector<unsigned short>({0, 1, 2}),
              std::vector<unsigned short>(rig.clipping->clippedTriangles->items,
                                          rig.clipping->clippedTriangles->items + 3));
    EXPECT_EQ(3, rig.clipping->clippedTriangles->size);
}

TEST(SinewClipping, TriangleAcrossTwoPartsGivesOneFanPerPart)
{
    ClipRig rig(kNotch);
    ASSERT_EQ(2, rig.start());
    // Covers the notch's tip region, reaching into both arms.
    const std::vector<float> triangle = {-5, 2, 15, 2, 5, 14};
    rig.clipTriangle(triangle);
    EXPECT_EQ(2u, rig.fanBases().size());
    // The roles are swapped here: the triangle is the window, since clipByConvex needs a convex
    // one and the notched square is not. The shared area is the same either way.
    const Points expected = clipByConvex({0, 0, 10, 0, 10, 10, 5, 5, 0, 10}, {-5, 2, 15, 2, 5, 14});
    EXPECT_NEAR(std::fabs(signedArea(expected)), rig.clippedArea(), 1e-3);
}

TEST(SinewClipping, ClippedAreaMatchesTheIntersectionForConvexPolygons)
{
    // The fixed seed repeats the same rounds on every run with the same library, so the round
    // number in a failure message is enough to find the case.
    std::mt19937 random(117);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 200; ++round) {
        // A convex polygon: points on a circle at sorted random angles.
        std::vector<float> angles(3 + round % 6);
        for (float& a : angles)
            a = unit(random) * 6.2831855f;
        std::sort(angles.begin(), angles.end());
        const float radius = 5 + 20 * unit(random);
        std::vector<float> polygon;
        for (float a : angles) {
            // Multiples of 1/1024 of this size fit a float exactly, and so do the differences
            // between them, which keeps input rounding out of the comparison.
            polygon.push_back(std::round(radius * std::cos(a) * 1024) / 1024);
            polygon.push_back(std::round(radius * std::sin(a) * 1024) / 1024);
        }
        std::vector<float> triangle;
        // Coordinates from -30 to 30 against a radius of 5 to 25 let the triangle cover the
        // polygon, cross it, lie inside it or miss it.
        for (int i = 0; i < 6; ++i)
            triangle.push_back(std::round((unit(random) - 0.5f) * 60 * 1024) / 1024);
        const Points polygonD(polygon.begin(), polygon.end());
        const Points triangleD(triangle.begin(), triangle.end());
        // Shapes of almost no area are passed over, as rounding would weigh more than the result.
        if (std::fabs(signedArea(triangleD)) < 1 || std::fabs(signedArea(polygonD)) < 1)
            continue;

        ClipRig rig(polygon);
        // Nearly collinear points may leave a sliver part; the parts still cover the polygon once.
        ASSERT_GE(rig.start(), 1) << "round " << round;
        rig.clipTriangle(triangle);
        const double expected = std::fabs(signedArea(clipByConvex(triangleD, polygonD)));
        // The tolerance grows with the area: 0.001 where the shapes do not meet and the expected
        // area is 0, about 0.1 for an area of 100.
        EXPECT_NEAR(expected, rig.clippedArea(), 1e-3 * (1 + expected)) << "round " << round;
    }
}

TEST(SinewClipping, StartAndEndFollowTheActiveAttachment)
{
    ClipRig rig({0, 0, 10, 0, 10, 10, 0, 10});
    EXPECT_FALSE(snSkeletonClipping_isClipping(rig.clipping));
    snSkeletonClipping_clipEnd2(rig.clipping); // nothing to end
    ASSERT_EQ(1, rig.start());
    const std::vector<float> first = rig.polygon();

    // A second start is ignored and keeps the first polygon.
    snClippingAttachment* other = snClippingAttachment_create("other");
    gx::test::setRigVertices(&other->super, {}, {0, 0, 50, 0, 0, 50}, 6);
    EXPECT_EQ(0, snSkeletonClipping_clipStart(rig.clipping, rig.slot(2), other));
    // The refused attachment has not been taken over, so it can be disposed of right away while
    // the clipping goes on with the first.
    EXPECT_EQ(rig.clip, rig.clipping->clipAttachment);
    EXPECT_TRUE(samePoints(first, rig.polygon()));
    snAttachment_dispose(&other->super.super);

    // Produces some output first, so that the sizes of 0 checked after the end show a real
    // clearing.
    rig.clipTriangle({1, 1, 20, 1, 1, 20});
    EXPECT_GT(rig.clipping->clippedTriangles->size, 0);
    // Called for each slot as it is passed; only the end slot of the active attachment has an
    // effect.
    snSkeletonClipping_clipEnd(rig.clipping, rig.slot(0)); // the start slot is not the end slot
    snSkeletonClipping_clipEnd(rig.clipping, rig.slot(2));
    EXPECT_TRUE(snSkeletonClipping_isClipping(rig.clipping));

    snSkeletonClipping_clipEnd(rig.clipping, rig.slot(1));
    EXPECT_FALSE(snSkeletonClipping_isClipping(rig.clipping));
    // The list of parts is gone after the end, not merely empty, so it must not be read until the
    // next start. The output arrays remain and only drop to size 0.
    EXPECT_EQ(nullptr, rig.clipping->clippingPolygons);
    EXPECT_EQ(0, rig.clipping->clippedVertices->size);
    EXPECT_EQ(0, rig.clipping->clippedTriangles->size);
    EXPECT_EQ(0, rig.clipping->clippingPolygon->size);

    // The next start works again.
    EXPECT_EQ(1, rig.start());
}

TEST(SinewClipping, BadTrianglesAreSkippedAndRunsStopBeforeIndicesWrap)
{
    ClipRig rig({0, 0, 10, 0, 10, 10, 0, 10});
    ASSERT_EQ(1, rig.start());
    gx::test::LogCapture log;

    // Index 3 points past the three vertices given: skipped, the next triangle kept.
    const float vertices[] = {1, 1, 2, 1, 1, 2};
    // Index 3 would read floats 6 and 7 of an array of 6. Only that triangle is dropped, which
    // leaves the 3 indices of the second.
    const unsigned short triangles[] = {0, 1, 3, 0, 1, 2};
    snSkeletonClipping_clipTriangles(rig.clipping, vertices, 6, triangles, 6, vertices, 2);
    EXPECT_EQ(3, rig.clipping->clippedTriangles->size);
    EXPECT_NE(std::string::npos, log.text().find("triangle 0 points past the 6 vertex values"));

    // Each triangle cuts across a corner and becomes a 5-point fan: 13,108 of them would pass 65,536 vertices.
    log.restart();
    // The square cuts this triangle to 0,2 2,0 4.8,0 8,8 and 0,4.8, which makes five vertices each
    // time.
    const float corner[] = {-2, 4, 4, -2, 8, 8};
    std::vector<unsigned short> many(3 * 13108);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<unsigned short>(i % 3);
    snSkeletonClipping_clipTriangles(rig.clipping, corner, 6, many.data(), static_cast<int>(many.size()), corner, 2);
    const int vertexCount = rig.clipping->clippedVertices->size / 2;
    EXPECT_LE(vertexCount, 65536);
    EXPECT_EQ(0, vertexCount % 5);
    // 13,107 fans of 5 make 65,535 vertices; one more would make 65,540, past what 16-bit indices
    // can address. The fan that does not fit is left out whole. The 3 vertices of the call before
    // are not included, as each call starts its output anew.
    EXPECT_EQ(65535 / 5 * 5, vertexCount);
    int highest = 0;
    for (int i = 0; i < rig.clipping->clippedTriangles->size; ++i)
        highest = std::max<int>(highest, rig.clipping->clippedTriangles->items[i]);
    // The highest index is 65,534, the last vertex. Had an index wrapped round, it would point
    // back at an early vertex and the last fan would not reach this value.
    EXPECT_EQ(vertexCount - 1, highest);
    EXPECT_NE(std::string::npos, log.text().find("more than 65536 clipped vertices"));
}

} // namespace
