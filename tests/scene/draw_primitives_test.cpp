// Immediate draw primitives: GL draws and counted vertices per call, refused counts, point size by content scale,
// colours, and the shared program taken again after free.
#include "gx/scene/draw_primitives.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/director/director.h"
#include "gx/actions/point_array.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

using Rgba = std::array<int, 4>;
using test::gl;
namespace DP = DrawPrimitives;

// Draws on a 32 × 32 black surface and reads back GL calls, counters and pixels. gtest builds a
// new fixture for each test, but the primitives' colour and point size outlive it, so SetUp puts
// them back to known values.
class DrawPrimitivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no GL call below
        // runs on an invalid surface.
        ASSERT_TRUE(m_gl.isValid());
        // What the state cache remembered from earlier GL work need not match this test's surface;
        // a stale entry could make it skip a state change the draw needs.
        GL::invalidateStateCache();
        // The tests read pixels at the coordinates they draw at, which relies on one unit being
        // one pixel across the viewport.
        m_gl.loadPixelProjection();
        glViewport(0, 0, 32, 32);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Without this the red colour and the four-pixel point of PointSizeFollowsTheContentScale
        // would carry over into the next test.
        DP::setDrawColor4F(1, 1, 1, 1);
        DP::setPointSize(1);
    }

    Renderer* renderer() const { return Director::getInstance()->getRenderer(); }

    test::HeadlessGL m_gl{32, 32};
};

TEST_F(DrawPrimitivesTest, EachCallDrawsAtOnceAndCountsItsVertices)
{
    // The first four points are the square's corners; the fifth, above the top edge, turns it into
    // a pentagon. A row picks its shape by the count it passes.
    const Vec2 square[] = {{4, 4}, {28, 4}, {28, 28}, {4, 28}, {16, 30}};
    PointArray* splinePoints = PointArray::create(3);
    for (const Vec2& p : {Vec2(4, 4), Vec2(16, 28), Vec2(28, 4)})
        splinePoints->addControlPoint(p);
    PointArray* onePoint = PointArray::create(1);
    onePoint->addControlPoint(Vec2(3, 3));
    PointArray* noPoints = PointArray::create(0);
    // An empty draws list marks a refused call, and the loop then also expects a log message. The
    // lambdas capture the locals above by reference, so they must run within this test.
    const struct
    {
        const char* what;
        std::function<void()> draw;
        std::vector<std::string> draws;
        // The sum over the row's draws: a rect is 4 draws of 2 vertices, so 8. A strip needs one
        // vertex more than its segments: 8 circle segments take 9, the line to the centre makes
        // 10, and 10 curve segments take 11. The refused 0xFFFFFFFF segments would wrap to 0 in 32
        // bits once that one is added.
        size_t vertices;
    } cases[] = {
        {"point", [] { DP::drawPoint(Vec2(1, 1)); }, {gl("glDrawArrays", GL_POINTS, 0, 1)}, 1},
        {"points", [&] { DP::drawPoints(square, 3); }, {gl("glDrawArrays", GL_POINTS, 0, 3)}, 3},
        {"line", [] { DP::drawLine(Vec2(0, 0), Vec2(5, 5)); }, {gl("glDrawArrays", GL_LINES, 0, 2)}, 2},
        {"rect: four lines", [] { DP::drawRect(Vec2(2, 2), Vec2(8, 8)); },
         std::vector<std::string>(4, gl("glDrawArrays", GL_LINES, 0, 2)), 8},
        {"solid rect", [] { DP::drawSolidRect(Vec2(2, 2), Vec2(8, 8), Color4F(1, 0, 0, 1)); },
         {gl("glDrawArrays", GL_TRIANGLE_FAN, 0, 4)}, 4},
        {"open poly: 3 segments", [&] { DP::drawPoly(square, 4, false); }, {gl("glDrawArrays", GL_LINE_STRIP, 0, 4)},
         4},
        {"closed poly: 4 segments", [&] { DP::drawPoly(square, 4, true); }, {gl("glDrawArrays", GL_LINE_LOOP, 0, 4)},
         4},
        {"solid poly", [&] { DP::drawSolidPoly(square, 5, Color4F(0, 1, 0, 1)); },
         {gl("glDrawArrays", GL_TRIANGLE_FAN, 0, 5)}, 5},
        {"circle with the line to the centre", [] { DP::drawCircle(Vec2(16, 16), 8, 0, 8, true, 1, 1); },
         {gl("glDrawArrays", GL_LINE_STRIP, 0, 10)}, 10},
        {"circle", [] { DP::drawCircle(Vec2(16, 16), 8, 0, 8, false, 1, 1); },
         {gl("glDrawArrays", GL_LINE_STRIP, 0, 9)}, 9},
        {"solid circle", [] { DP::drawSolidCircle(Vec2(16, 16), 8, 0, 8, 1, 1); },
         {gl("glDrawArrays", GL_TRIANGLE_FAN, 0, 9)}, 9},
        {"quadratic Bezier", [] { DP::drawQuadBezier(Vec2(0, 0), Vec2(8, 16), Vec2(16, 0), 10); },
         {gl("glDrawArrays", GL_LINE_STRIP, 0, 11)}, 11},
        {"cubic Bezier", [] { DP::drawCubicBezier(Vec2(0, 0), Vec2(4, 16), Vec2(12, 16), Vec2(16, 0), 10); },
         {gl("glDrawArrays", GL_LINE_STRIP, 0, 11)}, 11},
        {"Catmull-Rom spline", [&] { DP::drawCatmullRom(splinePoints, 10); },
         {gl("glDrawArrays", GL_LINE_STRIP, 0, 11)}, 11},
        {"spline of one control point", [&] { DP::drawCardinalSpline(onePoint, 1, 4); },
         {gl("glDrawArrays", GL_LINE_STRIP, 0, 5)}, 5},
        // Refused: too few points or segments, no points, or more vertices than allowed.
        {"spline of no control points", [&] { DP::drawCatmullRom(noPoints, 10); }, {}, 0},
        {"spline without an array", [] { DP::drawCardinalSpline(nullptr, 0.5f, 10); }, {}, 0},
        {"spline of no segments", [&] { DP::drawCatmullRom(splinePoints, 0); }, {}, 0},
        {"circle of no segments", [] { DP::drawCircle(Vec2(16, 16), 8, 0, 0, true, 1, 1); }, {}, 0},
        {"Bezier of no segments", [] { DP::drawQuadBezier(Vec2(0, 0), Vec2(8, 16), Vec2(16, 0), 0); }, {}, 0},
        {"poly of one point", [&] { DP::drawPoly(square, 1, true); }, {}, 0},
        {"solid poly of two points", [&] { DP::drawSolidPoly(square, 2, Color4F(0, 1, 0, 1)); }, {}, 0},
        {"no points", [] { DP::drawPoints(nullptr, 3); }, {}, 0},
        {"circle past the limit", [] { DP::drawCircle(Vec2(16, 16), 8, 0, 0xFFFFFFFFu, false, 1, 1); }, {}, 0},
    };
    for (const auto& c : cases) {
        // The counters add up across draws, so without the reset a row would also see the vertices
        // of the rows before it.
        renderer()->clearDrawStats();
        test::LogCapture log;
        // Log and recorder are made anew per row and must exist before the draw, as they catch
        // what happens during their lifetime.
        test::GLCallRecorder recorder;
        c.draw();
        EXPECT_EQ(c.draws, recorder.callsTo({"glDrawArrays"})) << c.what;
        EXPECT_EQ(c.draws.size(), renderer()->getDrawnBatches()) << c.what;
        EXPECT_EQ(c.vertices, renderer()->getDrawnVertices()) << c.what;
        // With a buffer bound, GL would take the vertex pointer as an offset into that buffer
        // instead of an address.
        EXPECT_EQ(0u, recorder.count("glBindBuffer")) << "client arrays: " << c.what;
        // Compares two truths: a refused row must log a message with this prefix, and a row that
        // draws must log none.
        EXPECT_EQ(c.draws.empty(), log.text().find("DrawPrimitives::") != std::string::npos) << c.what;
    }
}

TEST_F(DrawPrimitivesTest, PointSizeFollowsTheContentScale)
{
    Director* director = Director::getInstance();
    const float savedScale = director->getContentScaleFactor();
    director->setContentScaleFactor(2.0f);
    DP::setPointSize(2);
    // Put back before drawing, so the four pixels checked below must come from the scale in force
    // at setPointSize: 2 × 2. The director is shared, so the scale would otherwise leak into later
    // tests.
    director->setContentScaleFactor(savedScale);

    DP::setDrawColor4B(255, 0, 0, 255);
    DP::drawPoint(Vec2(16, 16));
    // Four pixels wide around the point: 14 to 17.
    const Rgba red{255, 0, 0, 255};
    const Rgba black{0, 0, 0, 255};
    EXPECT_EQ(red, test::readPixel(14, 16));
    EXPECT_EQ(red, test::readPixel(17, 17));
    // The point spans 16 ± 2, from 14 up to 18, so columns 13 and 18 are the first ones outside
    // it.
    EXPECT_EQ(black, test::readPixel(13, 16));
    EXPECT_EQ(black, test::readPixel(18, 16));
}

TEST_F(DrawPrimitivesTest, ColoursAndShapesLandOnTheirPixels)
{
    DP::setDrawColor4F(0, 0, 1, 1);
    DP::drawSolidRect(Vec2(0, 0), Vec2(16, 32), Color4F(0, 1, 0, 1));
    // Drawn after the rectangle on purpose: had that changed the shared colour, this line would be
    // green. 24.5 is the centre of pixel column 24, while 24 would lie on the border between two
    // columns.
    DP::drawLine(Vec2(24.5f, 0), Vec2(24.5f, 32));
    EXPECT_EQ((Rgba{0, 255, 0, 255}), test::readPixel(8, 8)) << "the rectangle's own colour";
    EXPECT_EQ((Rgba{0, 0, 255, 255}), test::readPixel(24, 16)) << "the shared colour, untouched by the rectangle";
    EXPECT_EQ((Rgba{0, 0, 0, 255}), test::readPixel(20, 16));
}

// With tension 1 the spline runs straight between its control points.
TEST_F(DrawPrimitivesTest, SplinesPassTheirControlPoints)
{
    PointArray* points = PointArray::create(3);
    for (const Vec2& p : {Vec2(4.5f, 8.5f), Vec2(28.5f, 8.5f), Vec2(28.5f, 28.5f)})
        points->addControlPoint(p);
    DP::drawCardinalSpline(points, 1.0f, 30);
    // The path runs right along row 8, then up column 28. One sample lies on each leg, and the
    // third, inside the bend, must stay black.
    EXPECT_EQ((Rgba{255, 255, 255, 255}), test::readPixel(16, 8));
    EXPECT_EQ((Rgba{255, 255, 255, 255}), test::readPixel(28, 12));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), test::readPixel(16, 16));
}

TEST_F(DrawPrimitivesTest, FreeLetsGoOfTheProgramAndTheNextCallTakesItAgain)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionUColor);
    ASSERT_NE(nullptr, program);
    // Makes sure the primitives hold the program before the count is taken, so that free has a
    // reference to give back.
    DP::drawPoint(Vec2(1, 1));
    const unsigned int held = program->getReferenceCount();
    DP::free();
    // Reading the count after free needs another holder: if the primitives had the last reference,
    // the program would already be destroyed.
    EXPECT_EQ(held - 1, program->getReferenceCount());
    test::GLCallRecorder recorder;
    // No set-up call comes between free and this draw, so the draw itself has to take the program
    // again, adding exactly one reference.
    DP::drawPoint(Vec2(1, 1));
    EXPECT_EQ(held, program->getReferenceCount());
    EXPECT_EQ(1u, recorder.count("glDrawArrays"));
}

} // namespace
} // namespace gx
