// Draw nodes: vertices per shape, refused arguments, uploads only after changes, and the shapes' pixels in both
// buffer modes.
#include "gx/scene/draw_node.h"

#include "gx/actions/point_array.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using Rgba = std::array<int, 4>;
using test::gl;

// The colour of untouched pixels, matching the opaque black clear colour set in SetUp. Read-back
// colours are compared exactly, without a tolerance.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
const Color4F kRedF(1, 0, 0, 1);
const Color4F kGreenF(0, 1, 0, 1);
const Color4F kBlueF(0, 0, 1, 1);

// Fixture that checks draw nodes in two ways on a real off-screen context: by the GL calls a frame
// makes and by the pixels it leaves. drawTree produces a frame; drawCalls wraps it in a recorder
// and returns its glDrawArrays calls.
class DrawNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        ASSERT_TRUE(m_gl.isValid());
        // Needs the current context that m_gl holds. What is gathered here decides whether new
        // draw nodes use vertex array objects.
        Configuration::getInstance()->gatherGPUInfo();
        // Makes one unit one pixel, so shape coordinates and readPixel positions can be compared
        // directly.
        m_gl.loadPixelProjection();
        m_renderer.initGLView();
        m_renderer.setClearColor(Color4F(0, 0, 0, 1));
    }

    void TearDown() override
    {
        // Draw nodes delete their GL objects when they die. The pool is emptied here because m_gl
        // is destroyed only after TearDown, so the context still exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // A test may have destroyed the configuration and returned early; gathering again gives
        // the next test the full facts.
        Configuration::getInstance()->gatherGPUInfo();
    }

    void drawTree(Node* root)
    {
        // visit only queues commands and render carries them out, so the clear comes before both
        // and pixels of an earlier frame can't pass for new ones.
        m_renderer.clear();
        root->visit(&m_renderer, Mat4::IDENTITY, 0);
        m_renderer.render();
    }

    // The draw calls one frame of the node makes.
    std::vector<std::string> drawCalls(Node* node)
    {
        // Created after the node, so calls made while the node was set up are not in the list.
        test::GLCallRecorder recorder;
        drawTree(node);
        return recorder.callsTo({"glDrawArrays"});
    }

    // Declared before the renderer on purpose: members are built in this order and destroyed in
    // reverse, so the context exists for the renderer's whole life.
    test::HeadlessGL m_gl{32, 32};
    Renderer m_renderer;
};

// The recorded text of one triangle draw. The first vertex is 0 because a node draws the whole
// array in one call; lines and points below follow the same pattern.
std::string triangles(int count)
{
    return gl("glDrawArrays", GL_TRIANGLES, 0, count);
}
std::string lines(int count)
{
    return gl("glDrawArrays", GL_LINES, 0, count);
}
std::string points(int count)
{
    return gl("glDrawArrays", GL_POINTS, 0, count);
}

TEST_F(DrawNodeTest, EachShapeAddsItsVerticesToItsOwnArray)
{
    const Vec2 tri[] = {{0, 0}, {10, 0}, {5, 8}};
    const Vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The three corners again as control points, for the two spline cases.
    PointArray* spline = PointArray::create(3);
    for (const Vec2& p : tri)
        spline->addControlPoint(p);
    const struct
    {
        // Names the case in a failure, since all the cases run in one loop.
        const char* what;
        std::function<void(DrawNode*)> draw;
        // Lines take two vertices per piece: three points closed give 3 pieces and 6 vertices,
        // open 2 and 4. A circle of 4 segments gives 5 pieces and 10, with the line to the centre
        // 12. A filled polygon of n points is n - 2 triangles: 4 points give 6 vertices, 8 give
        // 18. A border adds 6 vertices per edge, so the bordered square has 6 + 4 * 6 = 30.
        std::vector<std::string> calls;
    } cases[] = {
        {"nothing", [](DrawNode*) {}, {}},
        {"dot", [](DrawNode* n) { n->drawDot({5, 5}, 2, kRedF); }, {triangles(6)}},
        {"closed poly", [&](DrawNode* n) { n->drawPoly(tri, 3, true, kRedF); }, {lines(6)}},
        {"open poly", [&](DrawNode* n) { n->drawPoly(tri, 3, false, kRedF); }, {lines(4)}},
        {"closed poly of one point", [&](DrawNode* n) { n->drawPoly(tri, 1, true, kRedF); }, {lines(2)}},
        {"circle", [](DrawNode* n) { n->drawCircle({5, 5}, 3, 0, 4, false, kRedF); }, {lines(10)}},
        {"circle to centre", [](DrawNode* n) { n->drawCircle({5, 5}, 3, 0, 4, true, kRedF); }, {lines(12)}},
        {"polygon, border", [&](DrawNode* n) { n->drawPolygon(square, 4, kRedF, 1, kBlueF); }, {triangles(30)}},
        {"polygon, clear border",
         [&](DrawNode* n) { n->drawPolygon(square, 4, kRedF, 1, Color4F(0, 0, 1, 0)); },
         {triangles(6)}},
        {"polygon, no border width", [&](DrawNode* n) { n->drawPolygon(square, 4, kRedF, 0, kBlueF); }, {triangles(6)}},
        {"segment", [](DrawNode* n) { n->drawSegment({1, 1}, {9, 9}, 2, kRedF); }, {triangles(18)}},
        {"solid rect", [](DrawNode* n) { n->drawSolidRect({1, 1}, {9, 9}, kRedF); }, {triangles(6)}},
        {"solid circle", [](DrawNode* n) { n->drawSolidCircle({5, 5}, 3, 0, 8, kRedF); }, {triangles(18)}},
        {"solid sector", [](DrawNode* n) { n->drawSolidSector({5, 5}, {0, 90}, 0, 4, 3.1415927f, 2, kRedF); },
         {triangles(12)}},
        {"quad bezier", [](DrawNode* n) { n->drawQuadBezier({0, 0}, {5, 9}, {9, 0}, 5, kRedF); }, {lines(10)}},
        {"cubic bezier", [](DrawNode* n) { n->drawCubicBezier({0, 0}, {2, 9}, {7, 9}, {9, 0}, 3, kRedF); },
         {lines(6)}},
        {"rect", [](DrawNode* n) { n->drawRect({1, 1}, {9, 9}, kRedF); }, {lines(8)}},
        {"cardinal spline", [&](DrawNode* n) { n->drawCardinalSpline(spline, 0.2f, 7, kRedF); }, {lines(14)}},
        {"Catmull-Rom", [&](DrawNode* n) { n->drawCatmullRom(spline, 4, kRedF); }, {lines(8)}},
        {"points", [&](DrawNode* n) { n->drawPoints(square, 4, 3, kRedF); }, {points(4)}},
        // One draw per array, triangles first, then points, then lines, whatever the order of the calls.
        {"mixed",
         [](DrawNode* n) {
             // The calls alternate between kinds on purpose. The triangle's 3 and the dot's 6
             // vertices end up in one draw of 9, and the two lines in one draw of 4.
             n->drawLine({0, 0}, {9, 9}, kRedF);
             n->drawPoint({3, 3}, 2, kRedF);
             n->drawTriangle({0, 0}, {4, 0}, {0, 4}, kRedF);
             n->drawLine({0, 9}, {9, 0}, kRedF);
             n->drawDot({5, 5}, 1, kRedF);
         },
         {triangles(9), points(1), lines(4)}},
    };
    for (const auto& c : cases) {
        // A fresh node per case, because shapes add up in a node until it is cleared.
        DrawNode* node = DrawNode::create();
        c.draw(node);
        EXPECT_EQ(c.calls, drawCalls(node)) << c.what;
    }
}

TEST_F(DrawNodeTest, ArgumentsBelowTheMinimumOrPastTheLimitDrawNothing)
{
    // Just four points exist. Larger counts passed with this array have to be refused before a
    // fifth point is read.
    const Vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // One control point is enough for a spline, so the cases using it can be refused for their
    // segment count alone.
    PointArray* spline = PointArray::create(1);
    spline->addControlPoint({1, 1});
    const struct
    {
        const char* what;
        std::function<void(DrawNode*)> draw;
        // Part of the expected message. It names the method that refused, which can differ from
        // the one called: drawSolidPoly reports as drawPolygon, and drawCatmullRom as
        // drawCardinalSpline.
        const char* logged;
    } cases[] = {
        {"closed poly of no point", [&](DrawNode* n) { n->drawPoly(square, 0, true, kRedF); }, "drawPoly: 0 points"},
        {"open poly of one point", [&](DrawNode* n) { n->drawPoly(square, 1, false, kRedF); }, "drawPoly: 1 points"},
        {"poly without points", [](DrawNode* n) { n->drawPoly(nullptr, 3, true, kRedF); }, "drawPoly: no points"},
        {"points without points", [](DrawNode* n) { n->drawPoints(nullptr, 3, kRedF); }, "drawPoints: no points"},
        {"polygon of two", [&](DrawNode* n) { n->drawPolygon(square, 2, kRedF, 1, kBlueF); }, "drawPolygon: 2"},
        {"polygon of a negative count", [&](DrawNode* n) { n->drawPolygon(square, -1, kRedF, 0, kBlueF); },
         "drawPolygon: -1"},
        {"solid poly of two", [&](DrawNode* n) { n->drawSolidPoly(square, 2, kRedF); }, "drawPolygon: 2"},
        {"circle of no segment", [](DrawNode* n) { n->drawCircle({5, 5}, 3, 0, 0, true, kRedF); },
         "drawCircle: 0 segments"},
        {"solid circle of two segments", [](DrawNode* n) { n->drawSolidCircle({5, 5}, 3, 0, 2, kRedF); },
         "drawSolidCircle: 2 segments"},
        {"quad bezier of no segment", [](DrawNode* n) { n->drawQuadBezier({0, 0}, {1, 1}, {2, 0}, 0, kRedF); },
         "drawQuadBezier: 0 segments"},
        {"cubic bezier of no segment",
         [](DrawNode* n) { n->drawCubicBezier({0, 0}, {1, 1}, {2, 1}, {3, 0}, 0, kRedF); },
         "drawCubicBezier: 0 segments"},
        {"spline of no segment", [&](DrawNode* n) { n->drawCatmullRom(spline, 0, kRedF); },
         "drawCardinalSpline: 0 segments"},
        {"spline without points", [](DrawNode* n) { n->drawCatmullRom(PointArray::create(0), 4, kRedF); },
         "drawCardinalSpline: 0 control points"},
        {"spline without an array", [](DrawNode* n) { n->drawCardinalSpline(nullptr, 0.5f, 4, kRedF); },
         "drawCardinalSpline: no points given"},
        {"sector of no segment", [](DrawNode* n) { n->drawSolidSector({5, 5}, {0, 90}, 0, 4, 3.14f, 0, kRedF); },
         "drawSolidSector: 0 segments"},
        // Counts that would wrap 32-bit arithmetic or exhaust memory are refused before anything is allocated or
        // read past the four points given.
        {"circle of 2^32 − 1 segments", [](DrawNode* n) { n->drawCircle({5, 5}, 3, 0, UINT_MAX, true, kRedF); },
         "drawCircle: 4294967295 segments, at most 4096"},
        {"solid circle of 2^32 − 1 segments", [](DrawNode* n) { n->drawSolidCircle({5, 5}, 3, 0, UINT_MAX, kRedF); },
         "drawSolidCircle: 4294967295 segments, at most 4096"},
        // Scripts choose segment counts: one past the cap is refused even where the arrays could hold it.
        {"circle one segment past the cap",
         [](DrawNode* n) { n->drawCircle({5, 5}, 3, 0, DrawNode::kMaxSegments + 1, false, kRedF); },
         "drawCircle: 4097 segments, at most 4096"},
        {"quad bezier one segment past the cap",
         [](DrawNode* n) { n->drawQuadBezier({0, 0}, {1, 1}, {2, 0}, DrawNode::kMaxSegments + 1, kRedF); },
         "drawQuadBezier: 4097 segments"},
        {"cubic bezier one segment past the cap",
         [](DrawNode* n) { n->drawCubicBezier({0, 0}, {1, 1}, {2, 1}, {3, 0}, DrawNode::kMaxSegments + 1, kRedF); },
         "drawCubicBezier: 4097 segments"},
        {"spline one segment past the cap",
         [&](DrawNode* n) { n->drawCatmullRom(spline, DrawNode::kMaxSegments + 1, kRedF); },
         "drawCardinalSpline: 4097 segments"},
        {"solid poly of 2^32 − 1 points", [&](DrawNode* n) { n->drawSolidPoly(square, UINT_MAX, kRedF); },
         "triangle vertices exceed the limit"},
        {"points past the limit", [&](DrawNode* n) { n->drawPoints(square, 1u << 31, kRedF); },
         "point vertices exceed the limit"},
        {"sector of 2^32 − 1 segments",
         [](DrawNode* n) { n->drawSolidSector({5, 5}, {0, 90}, 0, 4, 3.14f, UINT_MAX, kRedF); },
         "drawSolidSector: 4294967295 segments, at most 4096"},
    };
    for (const auto& c : cases) {
        DrawNode* node = DrawNode::create();
        // One capture per case, so a message from an earlier case can't satisfy this one.
        test::LogCapture log;
        c.draw(node);
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << c.what << ": " << log.text();
        EXPECT_TRUE(drawCalls(node).empty()) << c.what;
        // The node still takes shapes afterwards.
        node->drawDot({5, 5}, 1, kRedF);
        // Exactly the dot's six vertices: a refused shape that had already stored part of its
        // vertices would raise the count.
        EXPECT_EQ(std::vector<std::string>{triangles(6)}, drawCalls(node)) << c.what;
    }
    // The cap itself is allowed.
    DrawNode* atCap = DrawNode::create();
    // The limit is inclusive: 4096 segments pass where 4097 were refused above. They give 4097
    // line pieces, so 8194 vertices.
    atCap->drawCircle({5, 5}, 3, 0, DrawNode::kMaxSegments, false, kRedF);
    EXPECT_EQ(std::vector<std::string>{lines(2 * (static_cast<int>(DrawNode::kMaxSegments) + 1))}, drawCalls(atCap));
}

TEST_F(DrawNodeTest, ArraysUploadOnlyAfterTheyChangeAndGrowPastTheirFirstRoom)
{
    DrawNode* node = DrawNode::create();
    node->drawDot({4, 4}, 3, kRedF);
    test::GLCallRecorder recorder;
    // Draws one frame and returns its number of buffer uploads. The recorder is cleared first, so
    // earlier frames don't count.
    const auto uploads = [&] {
        recorder.clear();
        drawTree(node);
        return recorder.count("glBufferData");
    };
    // One upload and not three: the point and line arrays are empty and are not sent.
    EXPECT_EQ(1u, uploads()) << "the first frame uploads the triangles";
    EXPECT_EQ(0u, uploads()) << "an unchanged node sends nothing";
    EXPECT_EQ(test::readPixel(4, 4), kRed);

    // A line added after the first frame reaches the screen at the next one; the triangles are not sent again.
    node->drawLine({0, 20}, {32, 20}, kGreenF);
    // The count of 1 is the line array alone; the triangles drawn in the same frame come from the
    // buffer sent earlier.
    EXPECT_EQ(1u, uploads());
    EXPECT_EQ(test::readPixel(16, 20), kGreen);
    EXPECT_EQ(test::readPixel(4, 4), kRed);

    // 100 capsules need 1,800 vertices, past the 512 reserved at creation.
    node->clear();
    // The capsules climb by 0.1 from y = 2 to y = 11.9 with radius 1, so the last one reaches
    // 12.9. Row 12 is therefore blue and row 14 stays black. At 18 vertices each they make the
    // 1,800 expected below.
    for (int i = 0; i < 100; ++i)
        node->drawSegment({2, 2 + 0.1f * i}, {30, 2 + 0.1f * i}, 1, kBlueF);
    recorder.clear();
    drawTree(node);
    EXPECT_EQ(std::vector<std::string>{triangles(1800)}, recorder.callsTo({"glDrawArrays"}));
    EXPECT_EQ(test::readPixel(16, 12), kBlue) << "the last capsules, written after the arrays grew";
    EXPECT_EQ(test::readPixel(16, 14), kBlack);
    EXPECT_EQ(test::readPixel(16, 20), kBlack) << "the line is gone with clear";
}

TEST_F(DrawNodeTest, ClearRestoresTheLineWidthAndBadWidthsLeaveNoGLError)
{
    // The argument is the node's default line width, the value clear has to return to.
    DrawNode* node = DrawNode::create(2);
    node->setLineWidth(5);
    // Five pixels around y = 16 reach from 13.5 to 18.5. The centre of row 17 lies inside, that of
    // row 19 outside.
    node->drawLine({0, 16}, {32, 16}, kRedF);
    test::GLCallRecorder recorder;
    drawTree(node);
    EXPECT_EQ(std::vector<std::string>{gl("glLineWidth", 5.0f)}, recorder.callsTo({"glLineWidth"}));
    EXPECT_EQ(test::readPixel(16, 17), kRed) << "five pixels wide";
    EXPECT_EQ(test::readPixel(16, 19), kBlack);

    node->clear();
    EXPECT_EQ(2.0f, node->getLineWidth());

    // GL answers a width of 0 or NaN with an error that the next upload would take for its own.
    for (float width : {0.0f, -1.0f, std::nanf("")}) {
        // NaN compares false with any number, so a check for widths of 0 or less would miss it; it
        // has to be refused as well.
        node->setLineWidth(width);
        node->drawLine({0, 16}, {32, 16}, kRedF);
        recorder.clear();
        drawTree(node);
        // Both calls must be missing: skipping the width alone would draw the line with whatever
        // width GL had last.
        EXPECT_TRUE(recorder.callsTo({"glLineWidth", "glDrawArrays"}).empty()) << width;
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError()) << width;
        EXPECT_EQ(test::readPixel(16, 16), kBlack) << width;
    }
}

TEST_F(DrawNodeTest, GLErrorAtUploadSkipsTheDrawAndRetriesNextFrame)
{
    DrawNode* node = DrawNode::create();
    node->drawDot({16, 16}, 4, kRedF);
    test::GLCallRecorder recorder;
    // Makes GL report a failure in a frame that is otherwise normal. 0x0505 in the log check below
    // is the value of GL_OUT_OF_MEMORY.
    recorder.injectErrors({GL_OUT_OF_MEMORY});
    test::LogCapture log;
    drawTree(node);
    // After a failed upload the buffer's contents can't be relied on, so drawing from it has to
    // wait.
    EXPECT_EQ(0u, recorder.count("glDrawArrays"));
    EXPECT_NE(std::string::npos, log.text().find("OpenGL error 0x0505")) << log.text();
    EXPECT_EQ(test::readPixel(16, 16), kBlack);

    recorder.clear();
    drawTree(node);
    // No shape was added in between, so this upload proves that the array still counted as changed
    // after the failure.
    EXPECT_EQ(1u, recorder.count("glBufferData"));
    EXPECT_EQ(test::readPixel(16, 16), kRed);
}

// Shapes and where their pixels land, with vertex array objects and with client-side attribute set-up.
TEST_F(DrawNodeTest, ShapesLandOnTheirPixelsInBothBufferModes)
{
    // The same table runs in both modes, as the pixels must not depend on how the vertex
    // attributes are set up.
    for (const bool vao : {true, false}) {
        SCOPED_TRACE(vao ? "VAO" : "client");
        // Without gathered GPU facts the configuration reports no VAO support; the node keeps what it saw.
        if (!vao)
            Configuration::destroyInstance();
        const bool configured = Configuration::getInstance()->supportsShareableVAO();
        // Stops the test if the wanted mode was not reached; otherwise both rounds could run the
        // same way and still pass.
        ASSERT_EQ(vao, configured);

        const struct
        {
            const char* what;
            std::function<void(DrawNode*)> draw;
            // Pixel positions with their exact colour. A pixel is sampled at its centre, so 9
            // stands for 9.5. For the dot of radius 8 at (16, 16), pixel (16, 9) is about 6.5 away
            // and red, while (9, 9) is about 9.2 away and black, although it lies inside the
            // square around the disc.
            std::vector<std::pair<std::array<int, 2>, Rgba>> probes;
        } cases[] = {
            // Round: the square's corner stays clear; the texture coordinates cut the disc.
            {"dot",
             [](DrawNode* n) { n->drawDot({16, 16}, 8, kRedF); },
             {{{16, 16}, kRed}, {{16, 9}, kRed}, {{9, 9}, kBlack}, {{22, 22}, kBlack}, {{25, 16}, kBlack}}},
            // Body and round caps: 3 beyond the ends on the axis, not at the caps' square corners.
            {"segment",
             [](DrawNode* n) { n->drawSegment({8, 16}, {24, 16}, 3, kRedF); },
             {{{16, 16}, kRed}, {{16, 18}, kRed}, {{16, 20}, kBlack}, {{5, 16}, kRed}, {{5, 13}, kBlack},
              {{26, 16}, kRed}, {{26, 18}, kBlack}}},
            {"zero-length segment", [](DrawNode* n) { n->drawSegment({16, 16}, {16, 16}, 5, kRedF); },
             {{{16, 16}, kBlack}, {{14, 16}, kBlack}}},
            // The border straddles the outline: 2 in and 2 out.
            {"polygon with border",
             [](DrawNode* n) {
                 // The outline runs from 8 to 24 and the border reaches 2 to both sides: green up
                 // to 22, blue from 22 to 26. So row 20 is green, rows 22 and 25 are blue and row
                 // 27 is black; on the left, column 6 is blue and column 4 black.
                 const Vec2 square[] = {{8, 8}, {24, 8}, {24, 24}, {8, 24}};
                 n->drawPolygon(square, 4, kGreenF, 2, kBlueF);
             },
             {{{16, 16}, kGreen}, {{16, 20}, kGreen}, {{16, 22}, kBlue}, {{16, 25}, kBlue}, {{16, 27}, kBlack},
              {{6, 16}, kBlue}, {{4, 16}, kBlack}}},
            // From the +y axis clockwise to +x, a pie of radius 10.
            {"sector",
             [](DrawNode* n) { n->drawSolidSector({16, 16}, {0, 90}, 0, 10, 3.1415927f, 2, kRedF); },
             {{{19, 19}, kRed}, {{16, 24}, kRed}, {{24, 16}, kRed}, {{13, 19}, kBlack}, {{19, 13}, kBlack}}},
            {"line and point",
             [](DrawNode* n) {
                 // The line is two pixels wide around y = 16, so it fills rows 15 and 16. The
                 // point of size 3 sits on a pixel centre and covers rows 23 to 25, which leaves
                 // row 27 black.
                 n->drawLine({0, 16}, {32, 16}, kGreenF);
                 n->drawPoint({8.5f, 24.5f}, 3, kBlueF);
             },
             {{{20, 16}, kGreen}, {{20, 15}, kGreen}, {{20, 18}, kBlack}, {{8, 24}, kBlue}, {{8, 27}, kBlack}}},
            // Tension 1: straight between the control points, each point reached.
            {"spline",
             [](DrawNode* n) {
                 // The halves put the control points on pixel centres, so the thin curve runs
                 // through the middle of the probed pixels. The path goes right along row 8, then
                 // up column 28; pixel (16, 16) lies off both legs.
                 PointArray* points = PointArray::create(3);
                 for (const Vec2& p : {Vec2(4.5f, 8.5f), Vec2(28.5f, 8.5f), Vec2(28.5f, 28.5f)})
                     points->addControlPoint(p);
                 n->drawCardinalSpline(points, 1.0f, 30, kGreenF);
             },
             {{{16, 8}, kGreen}, {{28, 12}, kGreen}, {{16, 16}, kBlack}}},
            {"half opacity premultiplies", [](DrawNode* n) {
                 // 128 / 255 of full red gives 128. Alpha reads 255 because the opaque background
                 // fills the rest: 128 + 127.
                 n->setOpacity(128);
                 n->drawSolidRect({0, 0}, {32, 32}, kRedF);
             },
             {{{16, 16}, {128, 0, 0, 255}}}},
        };
        for (const auto& c : cases) {
            // The node settles its buffer mode here, at creation, so in the client round the
            // configuration must still be without facts at this point.
            DrawNode* node = DrawNode::create();
            c.draw(node);
            // Restores the GPU facts before the frame. The node has to stay in client mode even
            // though the configuration now reports support.
            if (!vao)
                Configuration::getInstance()->gatherGPUInfo();
            test::GLCallRecorder recorder;
            drawTree(node);
            // Confirms the mode by the calls made, since the pixels look the same in both.
            EXPECT_EQ(vao, recorder.count("glBindVertexArrayOES") > 0) << c.what;
            for (const auto& probe : c.probes)
                EXPECT_EQ(probe.second, test::readPixel(probe.first[0], probe.first[1]))
                    << c.what << " at " << probe.first[0] << ", " << probe.first[1];
            // Forgets the facts again, so that the next case's node is also created without vertex
            // array support.
            if (!vao)
                Configuration::destroyInstance();
        }
        // Leaves the configuration complete after the round, whichever mode it ran in.
        Configuration::getInstance()->gatherGPUInfo();
    }
}

TEST_F(DrawNodeTest, IsolatedNodeIgnoresItsParentsTransform)
{
    // The parent moves its children by 12, so the dot at (4, 4) appears at (16, 16) unless the
    // node is isolated. The two probes tell which transform was used.
    Node* parent = Node::create();
    parent->setPosition(12, 12);
    DrawNode* node = DrawNode::create();
    node->drawDot({4, 4}, 3, kRedF);
    parent->addChild(node);

    // The steps reuse one node and run in order, because the switch from one state to the other is
    // what is tested.
    const struct
    {
        bool isolated;
        Rgba atOrigin, atParent;
    } steps[] = {
        {false, kBlack, kRed},
        {true, kRed, kBlack},
        // Switching back alone, with nothing else moving, is enough.
        {false, kBlack, kRed},
    };
    for (const auto& s : steps) {
        // Neither node moves between the steps, so this call alone must make the next visit work
        // out the transform again.
        node->setIsolated(s.isolated);
        drawTree(parent);
        EXPECT_EQ(s.atOrigin, test::readPixel(4, 4)) << s.isolated;
        EXPECT_EQ(s.atParent, test::readPixel(16, 16)) << s.isolated;
    }
}

TEST_F(DrawNodeTest, DestructionDeletesTheGLObjects)
{
    DrawNode* node = DrawNode::create();
    // Emptying the pool next drops the reference from create, which leaves this one as the last;
    // release then destroys the node at a known moment.
    node->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Starts after the pool is emptied, so that deletions by other objects are not counted.
    test::GLCallRecorder recorder;
    node->release();
    // Three of each kind: one buffer and one vertex array object for triangles, points and lines,
    // deleted even though the node never drew a shape.
    EXPECT_EQ(3u, recorder.count("glDeleteBuffers"));
    EXPECT_EQ(3u, recorder.count("glDeleteVertexArraysOES"));
}

} // namespace
} // namespace gx
